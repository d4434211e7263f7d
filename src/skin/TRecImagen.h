#pragma once
// TRecImagen: a picture from a skin resource file that doubles as a push button, with a
// picture for each of four states. Frame pieces are TRecImagen controls that stay
// disabled and show only their disabled picture.
//
// Picture entry names are Windows-1252 byte strings (std::string), exactly as stored in
// the resource file; they are looked up with kind 2.
//
// States: entering sets sLight, leaving sNormal (both unless sDisabled); a left press sets
// sDown and a left release sNormal while Enabled (a double click is a second press);
// OnClick only for a release inside the control after a press on it.
#include "skin/TRecControl.h"

#include <array>
#include <optional>
#include <string>

namespace skin {

enum TStatus { sNormal = 0, sLight = 1, sDown = 2, sDisabled = 3 };

class TRecImagen : public TRecControl {
    Q_OBJECT
public:
    // 100 x 100, sNormal, Enabled, no resource file, no pictures. objectName is the
    // control's name.
    explicit TRecImagen(QWidget* parent = nullptr);
    ~TRecImagen() override;

    // Stores the reference and loads the four pictures again under their stored names
    // (normal, light, down, disabled), then redraws. May throw as the name setters.
    void SetRecFile(TRecFile* file) override;

    // Stores the state, makes Enabled false for sDisabled and true otherwise, redraws.
    TStatus Status() const { return status_; }
    void SetStatus(TStatus status);

    // Whether presses are accepted: this class's own flag, not QWidget's enabled state.
    // Writing stores the flag only (no redraw, Status unchanged).
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }

    // Writing a name stores it, loads that picture (kind 2) and redraws. The normal
    // picture's info text "left,top[*link]" also moves the control.
    // A picture that is missing (empty name, no or closed file, no entry, no data) becomes
    // absent and the display picture is emptied.
    // Throws ConversionError for a normal picture whose info text has no integer left/top
    // (the name is stored, the pictures stay as they were, no redraw), and
    // platform::JpegError for data that is not a JPEG (the name is stored, that state's
    // picture becomes absent, no redraw).
    const std::string& INormalGraphic() const { return names_[sNormal]; }
    void SetINormalGraphic(const std::string& name) { LoadPicture(sNormal, name); }
    const std::string& ILightGraphic() const { return names_[sLight]; }
    void SetILightGraphic(const std::string& name) { LoadPicture(sLight, name); }
    const std::string& IDownGraphic() const { return names_[sDown]; }
    void SetIDownGraphic(const std::string& name) { LoadPicture(sDown, name); }
    const std::string& IDisabledGraphic() const { return names_[sDisabled]; }
    void SetIDisabledGraphic(const std::string& name) { LoadPicture(sDisabled, name); }

    // The decoded picture of a state, if present.
    const std::optional<QImage>& Picture(TStatus state) const { return pictures_[state]; }
    // The display picture: a copy of the current state's picture, or what was shown last
    // when that picture is absent (empty after a failed load).
    const QImage& Shown() const override { return display_; }

protected:
    void Redraw() override;
    void PointerEntered() override;
    void PointerLeft() override;
    void LeftPressed(Qt::KeyboardModifiers modifiers, QPoint pos) override;
    void LeftReleased(Qt::KeyboardModifiers modifiers, QPoint pos) override;

private:
    void LoadPicture(TStatus state, const std::string& name);

    TStatus status_ = sNormal;
    bool enabled_ = true;
    std::array<std::string, 4> names_;
    std::array<std::optional<QImage>, 4> pictures_;
    QImage display_;
};

} // namespace skin
