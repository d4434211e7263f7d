#pragma once
// Pictures of the main window as a skin draws it, composed from the skin's own pictures
// without a window: the skin chooser's preview and the authoring tools' shots draw them
// here, one way.
#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace skin {

class TRecFile;

// Where a skin's pictures come from: a packed skin, or the files an authoring tool packs.
class SkinPictureSource {
public:
    virtual ~SkinPictureSource() = default;
    // The data and info text (Windows-1252) of the picture entry called name (kind 2), the
    // first of that name; nullopt when the skin has none. May throw the source's read errors.
    virtual std::optional<std::pair<QByteArray, std::string>> Picture(std::string_view name) = 0;
};

// The pictures of a TRecFile, which must stay alive (and open) while this is used; none
// while it is closed.
class RecFilePictures final : public SkinPictureSource {
public:
    explicit RecFilePictures(TRecFile& file) : file_(file) {}
    std::optional<std::pair<QByteArray, std::string>> Picture(std::string_view name) override;

private:
    TRecFile& file_;
};

// One decoded picture and the place its info text gives ("left,top"); placed is false for
// an info text that gives none, image is null when the skin lacks the picture.
struct PlacedPicture {
    QImage image;
    QPoint at;
    bool placed = false;
};

// The picture called name, decoded as the windows decode skin pictures. Throws
// platform::JpegError when its data do not decode.
PlacedPicture LoadPlacedPicture(SkinPictureSource& pictures, std::string_view name);

// The main window covering a screen of size screen as the skin draws it: the frame pieces,
// the buttons and the animation's first frame where their info texts place them, scaled by
// ScaleFactor(screen width) as ApplySkin scales them (the side strips keep their size), the
// address box where the settings file puts it, the status line and gauge in its colours,
// two tab headers over the tab background and a page. settingsFile is the skin's settings
// file (SkinSettings.h); without one (or a value) the colours are neutral ones. showStates
// draws a few buttons lit, pressed or disabled, so that one picture shows every state.
// Throws platform::JpegError when a picture it draws does not decode.
QImage ComposeMainWindow(SkinPictureSource& pictures, const QString& settingsFile, QSize screen,
                         bool showStates = false);

// The skin whose index file is indexPath as the main window wears it on a screen of size
// screen, shrunk to fit box with the screen's proportions. A null picture when the main
// window would refuse the skin (SkinApplicable: missing, a picture that does not decode,
// too large, its settings file lacking a value) or box or screen is empty.
QImage SkinPreview(const QString& indexPath, QSize screen, QSize box);

} // namespace skin
