// korrix-skinshot SKIN MODE OUT.png
// Lays a skin's pictures out the way the browser's windows do and saves the result, so a
// skin author can look at a skin without starting the browser.
//   SKIN  a skin index file (NAME.dbr, read through TRecFile, settings from NAME.ini) or
//         a korrix-skin manifest (NAME.manifest, settings from NAME.ini beside it)
//   MODE  800, 1024 or 1280: the main window on a screen that wide, scaled by width/800;
//         book: the bookmarks window; logo: the splash picture; sheet: every button in
//         every state, one row per button.
#include "platform/jpeg.h"
#include "platform/resample.h"
#include "platform/text.h"
#include "skin/SkinPictures.h"
#include "skin/TRecFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <QSettings>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

// Qt warns on every start without a session's runtime folder, which these tools never use.
void QuietRuntimeDir(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
    // An installed handler replaces Qt's own output, so each message other than this one has to be
    // printed here.
    if (msg.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR"))) return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, ctx, msg)));
}

// Where the pictures come from: the packed skin or the manifest it was built from.
class Source {
public:
    // main deletes the chosen source through a pointer to this base, which needs a virtual
    // destructor.
    virtual ~Source() = default;
    // The entry's bytes and info text; nothing when the skin lacks the entry.
    virtual std::optional<std::pair<QByteArray, QString>> Entry(const QString& name) = 0;
};

// Reads entries from the packed index file, which is opened once in the constructor and kept as a
// member for the later lookups.
class DbrSource : public Source {
public:
    explicit DbrSource(const QString& path) {
        rec_.SetFilename(path);
        rec_.SetActive(true);
        // The outcome of opening is read back from Active(), so a file that can't be opened stops
        // the run before anything is drawn.
        if (!rec_.Active()) throw std::runtime_error(("cannot open " + path).toStdString());
    }
    std::optional<std::pair<QByteArray, QString>> Entry(const QString& name) override {
        const std::string n = platform::ToAnsi(name);
        // A negative index means the entry is absent. That is an ordinary answer, not an error,
        // since the drawing code copes with missing pictures.
        if (rec_.FindEntry(n, skin::kPictureKind) < 0) return std::nullopt;
        QByteArray data;
        std::string info;
        rec_.LoadEntry(n, skin::kPictureKind, data, info);
        return std::make_pair(data, platform::FromAnsi(info));
    }

private:
    skin::TRecFile rec_;
};

// Keeps just the list in memory and opens a picture file when its entry is asked for. An unlisted
// name gives nothing, but a listed file that can't be read throws.
class ManifestSource : public Source {
public:
    explicit ManifestSource(const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(("cannot read " + path).toStdString());
        // File fields are relative to the manifest's folder, so the result doesn't depend on the
        // directory the tool is started from.
        const QDir dir = QFileInfo(path).dir();
        for (const QByteArray& raw : f.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).remove(QLatin1Char('\r'));
            if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
            const QStringList fields = line.split(QLatin1Char('\t'));
            // The split keeps empty parts, so a line with an empty info field still counts four.
            if (fields.size() != 4) throw std::runtime_error(("bad manifest line: " + line).toStdString());
            // Other kinds are passed over, and the first line for a name wins over later ones. The
            // stored pair is path then info, the reverse of the field order.
            if (fields[1] == "2" && !entries_.contains(fields[0])) entries_.insert(fields[0], {dir.filePath(fields[3]), fields[2]});
        }
    }
    std::optional<std::pair<QByteArray, QString>> Entry(const QString& name) override {
        auto it = entries_.find(name);
        if (it == entries_.end()) return std::nullopt;
        QFile f(it->first);
        if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(("cannot read " + it->first).toStdString());
        return std::make_pair(f.readAll(), it->second);
    }

private:
    QMap<QString, std::pair<QString, QString>> entries_;
};

// One decoded entry. When the skin lacks it, the image is null and the position stays at (0,0).
struct Pic {
    QImage image;
    QPoint at;     // from the info text
    bool placed = false;
};

// Draws the views from one source and one settings file. It holds the source by reference, so the
// source must outlive it; main declares the source first for that reason.
class Shot {
public:
    Shot(Source& src, const QString& settingsPath) : src_(src), ini_(settingsPath, QSettings::IniFormat) {}

    // Fetches and decodes a picture afresh on each call, with nothing cached. The position comes
    // from the info text: in "12,40*home" the comma is at 2 and the star at 5, so x is "12" and y
    // is the two characters "40". Without a star, y runs to the end.
    Pic Get(const QString& name) {
        Pic pic;
        const auto e = src_.Entry(name);
        if (!e) return pic;
        pic.image = platform::DecodeJpeg(e->first, platform::JpegDecode::Accurate);
        const QString info = e->second;
        const int comma = info.indexOf(QLatin1Char(','));
        if (comma > 0) {
            const int star = info.indexOf(QLatin1Char('*'));
            pic.at = QPoint(info.left(comma).toInt(), info.mid(comma + 1, star < 0 ? -1 : star - comma - 1).toInt());
            pic.placed = true;
        }
        return pic;
    }
    // Takes a number in hex after "$" or else in decimal, with red in the lowest byte. "$00FF8040"
    // gives red 64, green 128 and blue 255, and decimal 255 is pure red. A missing or unreadable
    // value gives the fallback.
    QColor IniColor(const QString& key, QColor fallback) {
        QString v = ini_.value(key).toString();
        if (v.isEmpty()) return fallback;
        bool ok = false;
        const unsigned x = v.startsWith('$') ? v.mid(1).toUInt(&ok, 16) : v.toUInt(&ok);
        if (!ok) return fallback;
        return QColor(x & 0xff, (x >> 8) & 0xff, (x >> 16) & 0xff);
    }
    // A missing key reads as 0.
    int IniInt(const QString& key) { return ini_.value(key).toInt(); }

    QImage Main(int width);
    QImage Book();
    QImage Sheet();

private:
    Source& src_;
    QSettings ini_;
};

// A string_view need not end in a zero byte, so its length is passed along.
QString Name(std::string_view stem) { return QString::fromLatin1(stem.data(), qsizetype(stem.size())); }

// Half-to-even rounding, as the browser scales its layout.
int Scale(int v, double f) {
    // nearbyint follows the current rounding mode, which is half-to-even by default. At width 1000
    // the factor is 1.25, so 2 becomes 2.5 and rounds to 2, while 6 becomes 7.5 and rounds to 8.
    return int(std::nearbyint(v * f));
}

QImage Stretch(const QImage& img, double f) {
    // At factor 1 the pixels are left exactly as decoded, and a null image is passed through
    // instead of being resampled.
    if (f == 1.0 || img.isNull()) return img;
    return platform::Resampled(img, QSize(Scale(img.width(), f), Scale(img.height(), f)), platform::ResampleFilter::Mitchell);
}

// The point is the left end of the text's baseline, not its top corner, so callers add roughly the
// letter height to y.
void Caption(QPainter& p, const QString& text, QPoint at, int px, QColor c, bool bold = false) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(px);
    font.setBold(bold);
    p.setFont(font);
    p.setPen(c);
    p.drawText(at, text);
}

// Paints from the back to the front: top panel and buttons, address box, side strips, bottom
// panel, then the tab area in the space left over. Places are given for an 800-pixel layout and
// scaled by f.
QImage Shot::Main(int width) {
    const double f = width / 800.0;
    // The three usual screens have fixed heights, and 1280 is 5:4 rather than 4:3. Other widths
    // use three quarters, so 1000 gives 750.
    const int height = width == 800 ? 600 : width == 1024 ? 768 : width == 1280 ? 1024 : width * 3 / 4;
    QImage out(width, height, QImage::Format_RGB32);
    const QColor back = IniColor("Estado/ColorFondo", Qt::darkGray), text = IniColor("Estado/ColorFuente", Qt::white);
    out.fill(IniColor("Ventana/Color", Qt::black));
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const QImage top = Stretch(Get("ARRIBA").image, f);
    const QImage bottom = Stretch(Get("ABAJO").image, f);
    const QImage left = Get("IZQUIERDA").image, right = Get("DERECHA").image;
    // Fetched a second time because the tab headers use this picture unscaled, whereas bottom has
    // been stretched.
    const QImage tabBackground = Get("ABAJO").image;

    // the top panel's pictures (skinned controls never overlap, so any order will do); a
    // few buttons are shown in their other states so one picture shows them all
    p.drawImage(0, 0, top);
    const QMap<QString, QString> demo = {{"BFORWARD", "_D"}, {"BRELOAD", "_I"}, {"BHOME", "_P"}, {"PERSO02", "_I"}};
    QStringList order;
    for (const skin::ButtonPictures& b : skin::kMainButtons) order << Name(b.stem);
    for (int n = 1; n <= skin::kCustomButtonCount; ++n) order << QString::fromStdString(skin::CustomButtonStem(n));
    order << Name(skin::kAnimation);
    for (const QString& base : order) {
        // The animation has a single entry without a state suffix. Only the leftmost fifth of its
        // width is drawn.
        const bool anim = base == "ANIM";
        const Pic normal = Get(anim ? base : base + "_N");
        // The place is read from the normal picture, so a button without one is left out even if
        // its other states exist.
        if (normal.image.isNull()) continue;
        QImage img = anim ? normal.image.copy(0, 0, normal.image.width() / 5, normal.image.height()) : normal.image;
        if (demo.contains(base)) {
            // The other state replaces only the image; the button stays where its normal picture
            // puts it. If that state is missing, the normal picture remains.
            const Pic other = Get(base + demo[base]);
            if (!other.image.isNull()) img = other.image;
        }
        p.drawImage(Scale(normal.at.x(), f), Scale(normal.at.y(), f), Stretch(img, f));
    }
    // the address box (its place from the settings file)
    const QRect url(Scale(IniInt("Direcciones/Left"), f), Scale(IniInt("Direcciones/Top"), f),
                    Scale(IniInt("Direcciones/Width"), f), Scale(IniInt("Direcciones/height"), f));
    p.fillRect(url, Qt::white);
    p.setPen(QColor(120, 120, 120));
    // A one-pixel outline covers one column and row more than the rectangle's size, so it is
    // shrunk to stay inside the box.
    p.drawRect(url.adjusted(0, 0, -1, -1));
    // A square at the right end that leaves the outline visible. For a box 300 wide and 20 high at
    // x 100, right() is 399, so the arrow field covers columns 380 to 398.
    const QRect arrow(url.right() - url.height() + 1, url.top() + 1, url.height() - 1, url.height() - 2);
    p.fillRect(arrow, QColor(225, 225, 225));
    p.setBrush(QColor(60, 60, 60));
    p.setPen(Qt::NoPen);
    const QPointF c = QRectF(arrow).center();
    const qreal a = arrow.height() * 0.18;
    // Two corners above the centre and one below make a triangle pointing down. Its size follows
    // the field's height, so it scales with the box.
    p.drawPolygon(QPolygonF({c + QPointF(-a * 1.5, -a * 0.7), c + QPointF(a * 1.5, -a * 0.7), c + QPointF(0, a * 0.9)}));
    Caption(p, "https://www.example.org/", url.topLeft() + QPoint(5, url.height() * 0.72), url.height() * 0.6, Qt::black);

    // side strips, never scaled, and the bottom panel one pixel above the bottom edge
    const int topH = top.height();
    p.drawImage(0, topH, left);
    p.drawImage(width - right.width(), topH, right);
    // With a 600-pixel window and a panel 60 high this is 539, so the panel ends at row 598 and
    // the last row stays in the window colour.
    const int bottomY = height - bottom.height() - 1;
    p.drawImage(0, bottomY, bottom);
    // Offsets inside the panel are scaled first and then added to bottomY, which is already in
    // window pixels.
    const QRect status(Scale(8, f), bottomY + Scale(5, f), Scale(560, f), Scale(15, f));
    p.fillRect(status, back);
    Caption(p, "  Listo", status.bottomLeft() + QPoint(0, -Scale(3, f)), Scale(11, f), text);
    const QRect gauge(Scale(600, f), bottomY + Scale(7, f), Scale(190, f), Scale(11, f));
    p.fillRect(gauge, back);
    // Trims two fifths from the right to show a partly filled gauge: 190 wide loses 76 there and 1
    // on the left, leaving 113.
    p.fillRect(gauge.adjusted(1, 1, -gauge.width() * 2 / 5, -1), QColor(80, 190, 90));

    // the tab control between the panels: two tab headers drawn over the tab background
    const QRect control(left.width(), topH, width - left.width() - right.width(), bottomY - topH);
    p.fillRect(control, QColor(236, 236, 236));
    const int tabH = 24, tabW = 170;
    for (int t = 0; t < 2; ++t) {
        const QRect r(control.left() + 2 + t * (tabW + 2), control.top() + 2, tabW, tabH);
        // Both headers are cut from the picture's top left corner and so show the same piece of
        // it.
        p.drawImage(r.topLeft(), tabBackground.copy(0, 0, r.width(), r.height()));
        p.setPen(Qt::NoPen);
        p.setBrush(t == 0 ? QColor(40, 190, 60) : QColor(235, 200, 30));
        p.drawEllipse(QRect(r.left() + 4, r.top() + 4, 15, 15));
        const QString cap = t == 0 ? "Belvane Club - Inicio" : "Ejemplo de página";
        // The caption is drawn first in the background colour, one pixel right and down, as a
        // shadow. The text colour must come second to lie on top.
        Caption(p, cap, r.topLeft() + QPoint(26, 5 + 11), 11, back);
        Caption(p, cap, r.topLeft() + QPoint(25, 4 + 11), 11, text);
    }
    // The headers take rows 2 to 25 of the control, so the page starts right below them at row 26.
    const QRect page = control.adjusted(2, tabH + 2, -2, -2);
    p.fillRect(page, Qt::white);
    Caption(p, "Bienvenido a Belvane Club", page.topLeft() + QPoint(30, 50), 22, QColor(40, 40, 40), true);
    // Grey bars stand in for paragraphs; each third one is cut to 60 percent, like the last line
    // of a paragraph.
    for (int i = 0; i < 8; ++i)
        p.fillRect(QRect(page.left() + 30, page.top() + 80 + i * 18, (page.width() - 60) * (i % 3 == 2 ? 6 : 10) / 10, 8),
                   QColor(215, 215, 215));
    return out;
}

// The bookmarks window has one fixed size, so nothing here is scaled.
QImage Shot::Book() {
    QImage out(501, 350, QImage::Format_RGB32);
    out.fill(Qt::magenta); // uncovered pixels stand out
    QPainter p(&out);
    const Pic fondo = Get("VBOOKMARK");
    // Starting at -1 pushes the picture's first column out of view, so it must be 502 pixels wide
    // to reach the right edge.
    p.drawImage(-1, 0, fondo.image);
    // the lists, the notes and the thumbnail as the window's own controls cover them
    p.fillRect(QRect(9, 97, 215, 67), Qt::white);
    Caption(p, "Notas de la página", {13, 112}, 12, Qt::black);
    // The grey rectangle is one pixel larger on each side than the gradient painted over it, which
    // leaves a thin frame.
    p.fillRect(QRect(232, 5, 260, 158), QColor(160, 160, 160));
    QLinearGradient g(233, 6, 233, 162);
    g.setColorAt(0, QColor(90, 140, 200));
    g.setColorAt(1, QColor(230, 240, 250));
    p.fillRect(QRect(233, 6, 258, 156), g);
    p.fillRect(QRect(9, 201, 156, 118), Qt::white);
    p.fillRect(QRect(168, 201, 325, 118), Qt::white);
    const QStringList folders = {"buscadores", "noticias", "sms", "viajes"};
    // Rows are 17 pixels apart, and the text baseline lies on the last pixel row of the folder
    // mark.
    for (int i = 0; i < folders.size(); ++i) {
        p.fillRect(QRect(13, 205 + i * 17, 13, 11), QColor(240, 200, 60));
        Caption(p, folders[i], {30, 215 + i * 17}, 11, Qt::black);
    }
    for (int i = 0; i < 5; ++i) {
        p.setPen(Qt::gray);
        p.drawRect(QRect(172, 205 + i * 15, 10, 10));
        Caption(p, QString("Página de ejemplo %1").arg(i + 1), {188, 214 + i * 15}, 11, Qt::black);
    }
    // Buttons come last so that the lists can't cover them. Their places are window pixels and
    // don't take the background's shift by one. A missing picture draws nothing.
    for (const skin::ButtonPictures& b : skin::kBookButtons) {
        const QString base = Name(b.stem);
        const Pic pic = Get(base + "_N");
        p.drawImage(pic.at, pic.image);
    }
    return out;
}

QImage Shot::Sheet() {
    QStringList bases;
    for (const skin::ButtonPictures& b : skin::kMainButtons) bases << Name(b.stem);
    for (int n = 1; n <= skin::kCustomButtonCount; ++n) bases << QString::fromStdString(skin::CustomButtonStem(n));
    for (const skin::ButtonPictures& b : skin::kBookButtons) bases << Name(b.stem);
    // Rounds up for an odd count: 41 buttons make 21 rows, with 21 in the left column and 20 in
    // the right.
    const int cell = 56, rows = (bases.size() + 1) / 2;
    // The extra 80 pixels at the bottom hold the animation.
    QImage out(2 * (110 + 4 * cell), rows * cell + 80, QImage::Format_RGB32);
    out.fill(QColor(250, 250, 250));
    QPainter p(&out);
    for (int i = 0; i < bases.size(); ++i) {
        // Fills the left column from top to bottom, then the right. With 21 rows, index 21 lands
        // in column 1, row 0.
        const int x0 = (i / rows) * (110 + 4 * cell), y = (i % rows) * cell;
        Caption(p, bases[i], {x0 + 4, y + cell / 2 + 4}, 10, Qt::black);
        const char* states[] = {"_N", "_I", "_P", "_D"};
        for (int s = 0; s < 4; ++s) {
            const Pic pic = Get(bases[i] + states[s]);
            // A missing state leaves its cell blank, so gaps in a skin show up at a glance.
            if (pic.image.isNull()) continue;
            // Centres the picture in its cell: 40 pixels leave 8 on each side. One larger than the
            // cell gets a negative margin and runs over its neighbours.
            p.drawImage(x0 + 110 + s * cell + (cell - pic.image.width()) / 2, y + (cell - pic.image.height()) / 2, pic.image);
        }
    }
    const QImage anim = Get("ANIM").image;
    p.drawImage(10, rows * cell + 10, anim);
    return out;
}

} // namespace

int main(int argc, char** argv) {
    // Must be set before the application object exists, because that object loads the platform
    // plugin. A value chosen by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietRuntimeDir);
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: korrix-skinshot SKIN.dbr|SKIN.manifest 800|1024|1280|book|logo|sheet OUT.png\n");
        return 2;
    }
    try {
        const QString skinPath = args[1];
        std::unique_ptr<Source> src;
        // The ending alone decides the reader, whatever its letter case; any other name is opened
        // as an index file.
        if (skinPath.endsWith(".manifest", Qt::CaseInsensitive)) src = std::make_unique<ManifestSource>(skinPath);
        else src = std::make_unique<DbrSource>(skinPath);
        Shot shot(*src, skin::TRecFile::SiblingPath(skinPath, "ini"));
        QImage img;
        const QString mode = args[2];
        if (mode == "book") img = shot.Book();
        else if (mode == "logo") img = shot.Get("LOGO").image;
        else if (mode == "sheet") img = shot.Sheet();
        else {
            bool ok = false;
            const int w = mode.toInt(&ok);
            // Widths between the usual three are accepted too: 900 gives a factor of 1.125 and a
            // height of 675.
            if (!ok || w < 800 || w > 1280) throw std::runtime_error("mode must be 800..1280, book, logo or sheet");
            img = shot.Main(w);
        }
        // The format is fixed to PNG, whatever ending the output name has.
        if (img.isNull() || !img.save(args[3], "PNG")) throw std::runtime_error(("cannot write " + args[3]).toStdString());
    } catch (const std::exception& e) {
        // A failure while reading or drawing exits with 1, apart from the 2 for wrong usage, so
        // scripts can tell them apart.
        std::fprintf(stderr, "korrix-skinshot: %s\n", e.what());
        return 1;
    }
    return 0;
}
