/*
 * Paints a skinned main window into a QImage without creating a widget. SkinPreview checks the
 * skin, opens its record file, has ComposeMainWindow paint at full screen size, then shrinks the
 * result into the box. ComposeMainWindow fetches pictures through LoadPlacedPicture from a
 * SkinPictureSource, so it does not depend on where they are stored. One factor, taken from the
 * screen width, scales the panels, buttons and address box, while the side strips and tab headers
 * keep fixed sizes.
 */
#include "skin/SkinPreview.h"

#include "platform/jpeg.h"
#include "platform/paths.h"
#include "platform/resample.h"
#include "settings/Prefs.h"
#include "skin/SkinBudget.h"
#include "skin/SkinErrors.h"
#include "skin/SkinPictures.h"
#include "skin/SkinSettings.h"
#include "skin/TRecFile.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPolygonF>
#include <cmath>

namespace skin {

namespace {

// The status line and the gauge as the bottom panel's form places them, in the 800-pixel
// layout.
constexpr QRect kStatusLine(8, 5, 560, 15);
constexpr QRect kGauge(600, 7, 190, 11);

// A colour of the settings file, or fallback when the file or the value is not there.
QColor SettingColor(const QString& settingsFile, const char* section, const char* key, QColor fallback) {
    const std::string text = settings::ReadIniValue(settingsFile, section, key);
    if (text == settings::kRegError) return fallback;
    try {
        return FromColorRef(StrToInt(text));
    } catch (const ConversionError&) {
        return fallback;
    }
}

// Layout numbers become screen pixels here, halves going to the even neighbour: at a width of 1200
// (factor 1.5) 15 gives 22.5 and so 22, while 5 gives 7.5 and so 8.
int Scaled(int v, double f) { return RoundHalfEven(v * f); }

QImage Stretched(const QImage& image, double f) {
    // At 800 pixels wide the picture passes through untouched, sparing it the softening of a
    // filter.
    if (f == 1.0 || image.isNull()) return image;
    const QSize size(Scaled(image.width(), f), Scaled(image.height(), f));
    // A tiny picture can round away: 1 pixel at factor 0.5 gives 0. The null image returned then
    // draws as nothing.
    if (size.isEmpty()) return {};
    return platform::Resampled(image, size, platform::ResampleFilter::Mitchell);
}

// at is the left end of the text's baseline, not its top corner, so callers add the height of the
// letters to a rectangle's top.
void Caption(QPainter& p, const QString& text, QPoint at, int px, QColor c, bool bold = false) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(std::max(1, px));
    font.setBold(bold);
    p.setFont(font);
    p.setPen(c);
    p.drawText(at, text);
}

} // namespace

std::optional<std::pair<QByteArray, std::string>> RecFilePictures::Picture(std::string_view name) {
    // The index serves only as a presence test, LoadEntry being given the name and kind again. A
    // missing entry thus becomes nullopt before any load is tried.
    if (file_.FindEntry(name, kPictureKind) < 0) return std::nullopt;
    QByteArray data;
    std::string info;
    file_.LoadEntry(name, kPictureKind, data, info);
    return std::make_pair(data, info);
}

PlacedPicture LoadPlacedPicture(SkinPictureSource& pictures, std::string_view name) {
    PlacedPicture pic;
    const auto entry = pictures.Picture(name);
    // An empty record loads as no picture, as in the windows.
    if (!entry || entry->first.isEmpty()) return pic;
    // Decoding stands outside the try below, so bad picture data reach the caller as an exception,
    // while a bad info text is swallowed.
    pic.image = platform::DecodeJpeg(entry->first, platform::JpegDecode::Accurate);
    if (!entry->second.empty()) {
        try {
            const InfoPlacement at = ParseInfoPlacement(entry->second);
            // Both fields are set only after the whole text has parsed; a failure leaves at (0, 0)
            // and placed false.
            pic.at = QPoint(at.left, at.top);
            pic.placed = true;
        } catch (const ConversionError&) {
            // An info text that places nothing: the picture stands where its control does.
        }
    }
    return pic;
}

QImage ComposeMainWindow(SkinPictureSource& pictures, const QString& settingsFile, QSize screen, bool showStates) {
    const int width = screen.width(), height = screen.height();
    const double f = ScaleFactor(width);
    QImage out(screen, QImage::Format_RGB32);
    const QColor back = SettingColor(settingsFile, "Estado", "ColorFondo", Qt::darkGray);
    const QColor text = SettingColor(settingsFile, "Estado", "ColorFuente", Qt::white);
    // A new QImage holds undefined pixels, so this fill must come before any drawing. It also
    // shows wherever no picture covers the window.
    out.fill(SettingColor(settingsFile, "Ventana", "Color", Qt::black));
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Kept at its own size as well as stretched, because the tab headers further down are cut from
    // the unscaled picture.
    const QImage bottomPicture = LoadPlacedPicture(pictures, kBottomFrame).image;
    const QImage top = Stretched(LoadPlacedPicture(pictures, kTopFrame).image, f);
    const QImage bottom = Stretched(bottomPicture, f);
    const QImage left = LoadPlacedPicture(pictures, kLeftFrame).image;
    const QImage right = LoadPlacedPicture(pictures, kRightFrame).image;

    // The top panel's pictures (skinned controls do not overlap, so any order will do).
    p.drawImage(0, 0, top);
    std::vector<std::pair<std::string, std::string_view>> buttons; // stem, state shown
    for (const ButtonPictures& b : kMainButtons) {
        std::string_view state = kNormalSuffix;
        if (showStates && b.stem == "BFORWARD") state = kDisabledSuffix;
        if (showStates && b.stem == "BRELOAD") state = kLightSuffix;
        if (showStates && b.stem == "BHOME") state = kDownSuffix;
        buttons.emplace_back(std::string(b.stem), state);
    }
    for (int n = 1; n <= kCustomButtonCount; ++n)
        buttons.emplace_back(CustomButtonStem(n), showStates && n == 2 ? kLightSuffix : kNormalSuffix);
    for (const auto& [stem, state] : buttons) {
        // The normal picture places the button; another state is drawn in its place.
        const PlacedPicture normal = LoadPlacedPicture(pictures, PictureName(stem, kNormalSuffix));
        // The position comes from the normal picture alone, so a button lacking it is left out
        // even if its other states exist.
        if (normal.image.isNull()) continue;
        QImage shown = normal.image;
        if (state != kNormalSuffix) {
            const QImage other = LoadPlacedPicture(pictures, PictureName(stem, state)).image;
            if (!other.isNull()) shown = other;
        }
        p.drawImage(Scaled(normal.at.x(), f), Scaled(normal.at.y(), f), Stretched(shown, f));
    }
    const PlacedPicture strip = LoadPlacedPicture(pictures, kAnimation);
    if (!strip.image.isNull()) {
        // The frames lie side by side, and the first is cut out before stretching so that the
        // filter cannot blend in pixels of the second. The minimum of 1 keeps the cut from being
        // empty when the strip has fewer columns than frames.
        const QImage frame = strip.image.copy(0, 0, std::max(1, strip.image.width() / kAnimationFrames), strip.image.height());
        p.drawImage(Scaled(strip.at.x(), f), Scaled(strip.at.y(), f), Stretched(frame, f));
    }

    // The address box where the settings file puts it.
    const QRect url(Scaled(OptionalSkinInt(settingsFile, "Direcciones", "Left"), f),
                    Scaled(OptionalSkinInt(settingsFile, "Direcciones", "Top"), f),
                    Scaled(OptionalSkinInt(settingsFile, "Direcciones", "Width"), f),
                    Scaled(OptionalSkinInt(settingsFile, "Direcciones", "height"), f));
    // Missing keys read as 0, which skips the box; a size of 2 or less would leave no room inside
    // the one-pixel border.
    if (url.width() > 2 && url.height() > 2) {
        p.fillRect(url, Qt::white);
        p.setPen(QColor(120, 120, 120));
        // With a one-pixel pen drawRect covers one column and row more than the rectangle's size,
        // hence the -1.
        p.drawRect(url.adjusted(0, 0, -1, -1));
        // The button sits inside the border: for a 200 by 20 box at (0, 0) it covers columns 180
        // to 198 and rows 1 to 18.
        const QRect arrow(url.right() - url.height() + 1, url.top() + 1, url.height() - 1, url.height() - 2);
        p.fillRect(arrow, QColor(225, 225, 225));
        p.setBrush(QColor(60, 60, 60));
        p.setPen(Qt::NoPen);
        const QPointF c = QRectF(arrow).center();
        const qreal a = arrow.height() * 0.18;
        p.drawPolygon(QPolygonF({c + QPointF(-a * 1.5, -a * 0.7), c + QPointF(a * 1.5, -a * 0.7), c + QPointF(0, a * 0.9)}));
        Caption(p, QStringLiteral("https://www.example.org/"), url.topLeft() + QPoint(5, int(url.height() * 0.72)),
                int(url.height() * 0.6), Qt::black);
    }

    // The side strips keep their size; the bottom panel stands one pixel above the bottom
    // edge, as ApplySkin places it.
    const int topH = top.height();
    p.drawImage(0, topH, left);
    p.drawImage(width - right.width(), topH, right);
    // A missing panel has height 0, so the layout closes up around it. With a height of 600 and a
    // panel of 25 this gives 574, leaving row 599 in the window colour.
    const int bottomY = height - bottom.height() - 1;
    p.drawImage(0, bottomY, bottom);
    // The form's coordinates are relative to the bottom panel, so bottomY is added after scaling.
    // At 1024 wide the line is 717 by 19 pixels, 10 from the left and 6 below the panel's top.
    const QRect status(Scaled(kStatusLine.x(), f), bottomY + Scaled(kStatusLine.y(), f), Scaled(kStatusLine.width(), f),
                       Scaled(kStatusLine.height(), f));
    p.fillRect(status, back);
    Caption(p, QStringLiteral("  Listo"), status.bottomLeft() + QPoint(0, -Scaled(3, f)), Scaled(11, f), text);
    const QRect gauge(Scaled(kGauge.x(), f), bottomY + Scaled(kGauge.y(), f), Scaled(kGauge.width(), f),
                      Scaled(kGauge.height(), f));
    p.fillRect(gauge, back);
    // Fills about three fifths, inside a one-pixel rim: at factor 1 the right edge moves in by 190
    // * 2 / 5 = 76, leaving a bar 113 wide.
    p.fillRect(gauge.adjusted(1, 1, -gauge.width() * 2 / 5, -1), QColor(80, 190, 90));

    // The tab control between the panels: two tab headers over the tab background.
    const QRect control(left.width(), topH, width - left.width() - right.width(), bottomY - topH);
    p.fillRect(control, QColor(236, 236, 236));
    const int tabH = 24, tabW = 170;
    for (int t = 0; t < 2; ++t) {
        const QRect r(control.left() + 2 + t * (tabW + 2), control.top() + 2, tabW, tabH);
        // Where the picture is smaller than the header, copy pads with zero pixels instead of
        // returning a smaller piece.
        if (!bottomPicture.isNull()) p.drawImage(r.topLeft(), bottomPicture.copy(0, 0, r.width(), r.height()));
        p.setPen(Qt::NoPen);
        p.setBrush(t == 0 ? QColor(40, 190, 60) : QColor(235, 200, 30));
        p.drawEllipse(QRect(r.left() + 4, r.top() + 4, 15, 15));
        const QString cap = t == 0 ? QStringLiteral("Belvane Club - Inicio") : QStringLiteral("Ejemplo de página");
        // Drawn first, one pixel right and down in the background colour, this is the shadow of
        // the caption that follows.
        Caption(p, cap, r.topLeft() + QPoint(26, 5 + 11), 11, back);
        Caption(p, cap, r.topLeft() + QPoint(25, 4 + 11), 11, text);
    }
    // The top offset of 26 is the 2-pixel gap plus the 24-pixel header, so the page begins right
    // under the tabs.
    const QRect page = control.adjusted(2, tabH + 2, -2, -2);
    p.fillRect(page, Qt::white);
    Caption(p, QStringLiteral("Bienvenido a Belvane Club"), page.topLeft() + QPoint(30, 50), 22, QColor(40, 40, 40), true);
    // Grey bars stand for lines of text, every third one cut to six tenths: on a page 700 wide,
    // 640, 640, then 384.
    for (int i = 0; i < 8; ++i)
        p.fillRect(QRect(page.left() + 30, page.top() + 80 + i * 18, (page.width() - 60) * (i % 3 == 2 ? 6 : 10) / 10, 8),
                   QColor(215, 215, 215));
    return out;
}

QImage SkinPreview(const QString& indexPath, QSize screen, QSize box) {
    if (screen.isEmpty() || box.isEmpty() || !SkinApplicable(indexPath)) return {};
    // Declared before pictures, which keeps a reference to it, and opened before composing, since
    // a closed file yields no pictures.
    TRecFile file;
    file.SetFilename(indexPath);
    file.SetActive(true);
    RecFilePictures pictures(file);
    // Found the same way as in CheckSkinSettings, so the preview reads the file which that check
    // reads.
    const QString settingsFile = platform::ResolveCaseBlind(TRecFile::SiblingPath(indexPath, QStringLiteral("ini")));
    // Composed at the real screen size first, so scaling and rounding match that screen rather
    // than the small box.
    const QImage window = ComposeMainWindow(pictures, settingsFile, screen);
    const QSize fitted = screen.scaled(box, Qt::KeepAspectRatio);
    // Extreme proportions can round a side to 0: a 1000 by 10 screen in a 50 by 50 box gives 50 by
    // 0.
    if (fitted.isEmpty()) return {};
    return platform::Resampled(window, fitted, platform::ResampleFilter::Mitchell);
}

} // namespace skin
