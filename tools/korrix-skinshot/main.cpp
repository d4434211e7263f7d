// korrix-skinshot SKIN MODE OUT.png
// Lays a skin's pictures out the way the browser's windows do and saves the result, so a
// skin author can look at a skin without starting the browser.
//   SKIN  a skin index file (NAME.dbr, read through TRecFile, settings from NAME.ini) or
//         a korrix-skin manifest (NAME.manifest, settings from NAME.ini beside it)
//   MODE  800, 1024 or 1280: the main window on a screen that wide, scaled by width/800;
//         book: the bookmarks window; logo: the splash picture; sheet: every button in
//         every state, one row per button.
#include "platform/paths.h"
#include "platform/text.h"
#include "skin/SkinPictures.h"
#include "skin/SkinPreview.h"
#include "skin/TRecFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QMap>
#include <QPainter>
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

// The manifest a packed skin is built from, as a source of its pictures.
class ManifestSource : public skin::SkinPictureSource {
public:
    explicit ManifestSource(const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(("cannot read " + path).toStdString());
        const QDir dir = QFileInfo(path).dir();
        for (const QByteArray& raw : f.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).remove(QLatin1Char('\r'));
            if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
            const QStringList fields = line.split(QLatin1Char('\t'));
            if (fields.size() != 4) throw std::runtime_error(("bad manifest line: " + line).toStdString());
            if (fields[1] == "2" && !entries_.contains(fields[0])) entries_.insert(fields[0], {dir.filePath(fields[3]), fields[2]});
        }
    }
    std::optional<std::pair<QByteArray, std::string>> Picture(std::string_view name) override {
        auto it = entries_.find(platform::FromAnsi(std::string(name)));
        if (it == entries_.end()) return std::nullopt;
        QFile f(it->first);
        if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(("cannot read " + it->first).toStdString());
        return std::make_pair(f.readAll(), platform::ToAnsi(it->second));
    }

private:
    QMap<QString, std::pair<QString, QString>> entries_;
};

class Shot {
public:
    Shot(skin::SkinPictureSource& src, QString settingsPath) : src_(src), settingsPath_(std::move(settingsPath)) {}

    skin::PlacedPicture Get(const QString& name) { return skin::LoadPlacedPicture(src_, platform::ToAnsi(name)); }

    // The main window on a screen width pixels wide, with a few buttons in other states
    // so that one picture shows them all.
    QImage Main(int width) {
        const int height = width == 800 ? 600 : width == 1024 ? 768 : width == 1280 ? 1024 : width * 3 / 4;
        return skin::ComposeMainWindow(src_, settingsPath_, QSize(width, height), true);
    }
    QImage Book();
    QImage Sheet();

private:
    skin::SkinPictureSource& src_;
    QString settingsPath_;
};

// A string_view need not end in a zero byte, so its length is passed along.
QString Name(std::string_view stem) { return QString::fromLatin1(stem.data(), qsizetype(stem.size())); }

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

QImage Shot::Book() {
    QImage out(501, 350, QImage::Format_RGB32);
    out.fill(Qt::magenta); // uncovered pixels stand out
    QPainter p(&out);
    const skin::PlacedPicture fondo = Get("VBOOKMARK");
    p.drawImage(-1, 0, fondo.image);
    // the lists, the notes and the thumbnail as the window's own controls cover them
    p.fillRect(QRect(9, 97, 215, 67), Qt::white);
    Caption(p, "Notas de la página", {13, 112}, 12, Qt::black);
    p.fillRect(QRect(232, 5, 260, 158), QColor(160, 160, 160));
    QLinearGradient g(233, 6, 233, 162);
    g.setColorAt(0, QColor(90, 140, 200));
    g.setColorAt(1, QColor(230, 240, 250));
    p.fillRect(QRect(233, 6, 258, 156), g);
    p.fillRect(QRect(9, 201, 156, 118), Qt::white);
    p.fillRect(QRect(168, 201, 325, 118), Qt::white);
    const QStringList folders = {"buscadores", "noticias", "sms", "viajes"};
    for (int i = 0; i < folders.size(); ++i) {
        p.fillRect(QRect(13, 205 + i * 17, 13, 11), QColor(240, 200, 60));
        Caption(p, folders[i], {30, 215 + i * 17}, 11, Qt::black);
    }
    for (int i = 0; i < 5; ++i) {
        p.setPen(Qt::gray);
        p.drawRect(QRect(172, 205 + i * 15, 10, 10));
        Caption(p, QString("Página de ejemplo %1").arg(i + 1), {188, 214 + i * 15}, 11, Qt::black);
    }
    for (const skin::ButtonPictures& b : skin::kBookButtons) {
        const QString base = Name(b.stem);
        const skin::PlacedPicture pic = Get(base + "_N");
        p.drawImage(pic.at, pic.image);
    }
    return out;
}

QImage Shot::Sheet() {
    QStringList bases;
    for (const skin::ButtonPictures& b : skin::kMainButtons) bases << Name(b.stem);
    for (int n = 1; n <= skin::kCustomButtonCount; ++n) bases << QString::fromStdString(skin::CustomButtonStem(n));
    for (const skin::ButtonPictures& b : skin::kBookButtons) bases << Name(b.stem);
    const int cell = 56, rows = (bases.size() + 1) / 2;
    QImage out(2 * (110 + 4 * cell), rows * cell + 80, QImage::Format_RGB32);
    out.fill(QColor(250, 250, 250));
    QPainter p(&out);
    for (int i = 0; i < bases.size(); ++i) {
        const int x0 = (i / rows) * (110 + 4 * cell), y = (i % rows) * cell;
        Caption(p, bases[i], {x0 + 4, y + cell / 2 + 4}, 10, Qt::black);
        const char* states[] = {"_N", "_I", "_P", "_D"};
        for (int s = 0; s < 4; ++s) {
            const skin::PlacedPicture pic = Get(bases[i] + states[s]);
            if (pic.image.isNull()) continue;
            p.drawImage(x0 + 110 + s * cell + (cell - pic.image.width()) / 2, y + (cell - pic.image.height()) / 2, pic.image);
        }
    }
    const QImage anim = Get("ANIM").image;
    p.drawImage(10, rows * cell + 10, anim);
    return out;
}

} // namespace

int main(int argc, char** argv) {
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
        skin::TRecFile rec;
        std::unique_ptr<skin::SkinPictureSource> src;
        if (skinPath.endsWith(".manifest", Qt::CaseInsensitive)) {
            src = std::make_unique<ManifestSource>(skinPath);
        } else {
            rec.SetFilename(skinPath);
            rec.SetActive(true);
            if (!rec.Active()) throw std::runtime_error(("cannot open " + skinPath).toStdString());
            src = std::make_unique<skin::RecFilePictures>(rec);
        }
        Shot shot(*src, platform::ResolveCaseBlind(skin::TRecFile::SiblingPath(skinPath, "ini")));
        QImage img;
        const QString mode = args[2];
        if (mode == "book") img = shot.Book();
        else if (mode == "logo") img = shot.Get("LOGO").image;
        else if (mode == "sheet") img = shot.Sheet();
        else {
            bool ok = false;
            const int w = mode.toInt(&ok);
            if (!ok || w < 800 || w > 1280) throw std::runtime_error("mode must be 800..1280, book, logo or sheet");
            img = shot.Main(w);
        }
        if (img.isNull() || !img.save(args[3], "PNG")) throw std::runtime_error(("cannot write " + args[3]).toStdString());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "korrix-skinshot: %s\n", e.what());
        return 1;
    }
    return 0;
}
