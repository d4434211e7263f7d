#pragma once
// TRecSimpleAnima: a frame animation from one picture strip of a skin resource file; the
// frames stand side by side, each (strip width / Numframes, rounded down) wide.
// The strip's entry name is a Windows-1252 byte string (std::string), looked up with kind 2.
#include "skin/TRecControl.h"

#include <QTimer>
#include <optional>
#include <string>

namespace skin {

class TRecSimpleAnima : public TRecControl {
    Q_OBJECT
public:
    // 100 x 100, stopped on frame 0, no resource file, no strip. Numframes 1, Intervalo 100.
    explicit TRecSimpleAnima(QWidget* parent = nullptr);
    ~TRecSimpleAnima() override;

    // Stores the reference, loads the strip again under its stored name, redraws.
    void SetRecFile(TRecFile* file) override;

    // Writing stores the name, loads the strip (kind 2; its info text places the control
    // as for TRecImagen's normal picture) and redraws. Throws ConversionError (name
    // stored, strip unchanged, no redraw) and platform::JpegError (name stored, strip
    // absent, no redraw). A missing strip empties the frame picture.
    const std::string& NomGraphic() const { return name_; }
    void SetNomGraphic(const std::string& name);

    // true: the timer starts with the current Intervalo and the control redraws; false:
    // the timer stops, the current frame becomes 0, the control redraws. Writing the value
    // it has does the same. An Intervalo of 0 or less runs no timer (the frame stands).
    // The redraw may throw platform::ResampleError (stretching an empty frame).
    bool Active() const { return active_; }
    void SetActive(bool active);

    // Frames in the strip. 0 or less is taken as 1: the whole strip is one frame.
    int Numframes() const { return numframes_; }
    void SetNumframes(int n) { numframes_ = n; }
    // Milliseconds per frame; takes effect when Active is next written true.
    int Intervalo() const { return intervalo_; }
    void SetIntervalo(int ms) { intervalo_ = ms; }

    // The strip (absent after a failed load), the frame on show, the frame picture.
    const std::optional<QImage>& Strip() const { return strip_; }
    int CurrentFrame() const { return frame_; }
    const QImage& Shown() const override { return framePicture_; }

    // One timer tick: the next frame (after the last, frame 0) and a redraw.
    void Tick();

protected:
    void Redraw() override;

private:
    std::string name_;
    std::optional<QImage> strip_;
    QImage framePicture_;
    bool active_ = false;
    int numframes_ = 1;
    int intervalo_ = 100;
    int frame_ = 0;
    QTimer timer_;
};

} // namespace skin
