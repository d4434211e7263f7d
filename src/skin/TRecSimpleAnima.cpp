#include "skin/TRecSimpleAnima.h"

#include "platform/debug.h"
#include "platform/jpeg.h"
#include "skin/SkinAhead.h"

namespace skin {

TRecSimpleAnima::TRecSimpleAnima(QWidget* parent) : TRecControl(parent) {
    connect(&timer_, &QTimer::timeout, this, [this] {
        try {
            Tick();
        } catch (const std::exception& e) {
            // A tick has no caller to hand the resampler's refusal to (an empty frame
            // stretched); the frame simply is not drawn.
            platform::DropError("TRecSimpleAnima timer", &e);
        }
    });
}

TRecSimpleAnima::~TRecSimpleAnima() = default;

void TRecSimpleAnima::SetRecFile(TRecFile* file) {
    recFile_ = file;
    SetNomGraphic(name_);
}

void TRecSimpleAnima::SetNomGraphic(const std::string& name) {
    name_ = name;
    QByteArray stream;
    std::string info;
    TRecFile* file = recFile_.data();
    const bool open = file && file->Active() && !name.empty();
    // A strip decoded ahead (the start decodes its skin while the engine starts) is taken
    // as it was decoded.
    if (const TDecodedPicture* ahead = open ? file->DecodedAhead(name) : nullptr) {
        PlaceFromInfo(ahead->Info);
        strip_ = ahead->Image;
        if (!ahead->Image) framePicture_ = QImage();
        Redraw();
        return;
    }
    if (open) file->LoadEntry(name, kPictureKind, stream, info);
    PlaceFromInfo(info);
    if (!stream.isEmpty()) {
        strip_.reset();
        strip_ = platform::DecodeJpeg(stream, platform::JpegDecode::Accurate);
    } else {
        framePicture_ = QImage();
        strip_.reset();
    }
    Redraw();
}

void TRecSimpleAnima::SetActive(bool active) {
    active_ = active;
    if (active) {
        // A timer of 0 ms would fire without pause: like a timer without interval, it
        // never fires.
        if (intervalo_ > 0)
            timer_.start(intervalo_);
        else
            timer_.stop();
    } else {
        timer_.stop();
        frame_ = 0;
    }
    Redraw();
}

void TRecSimpleAnima::Tick() {
    ++frame_;
    // ">=" rather than "==": Numframes may have been lowered below the current frame.
    if (frame_ >= std::max(numframes_, 1)) frame_ = 0;
    Redraw();
}

void TRecSimpleAnima::Redraw() {
    if (strip_) {
        const int frameWidth = strip_->width() / std::max(numframes_, 1);
        framePicture_ = frameWidth > 0 ? strip_->copy(frameWidth * frame_, 0, frameWidth, strip_->height()) : QImage();
    }
    PrepareDrawing(framePicture_);
    update();
}

} // namespace skin
