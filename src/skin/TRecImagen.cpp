#include "skin/TRecImagen.h"

#include "platform/jpeg.h"
#include "skin/SkinAhead.h"

namespace skin {

TRecImagen::TRecImagen(QWidget* parent) : TRecControl(parent) {}

TRecImagen::~TRecImagen() = default;

void TRecImagen::SetRecFile(TRecFile* file) {
    recFile_ = file;
    for (TStatus s : {sNormal, sLight, sDown, sDisabled}) LoadPicture(s, names_[s]);
    Redraw();
}

void TRecImagen::SetStatus(TStatus status) {
    // status_ indexes the four-element arrays, so values outside 0..3 are dropped.
    if (status < sNormal || status > sDisabled) return;
    status_ = status;
    enabled_ = status != sDisabled;
    Redraw();
}

void TRecImagen::LoadPicture(TStatus state, const std::string& name) {
    names_[state] = name;
    QByteArray stream;
    std::string info;
    TRecFile* file = recFile_.data();
    const bool open = file && file->Active() && !name.empty();
    // A picture decoded ahead (the start decodes its skin while the engine starts) is taken
    // as it was decoded; everything else is read and decoded here.
    if (const TDecodedPicture* ahead = open ? file->DecodedAhead(name) : nullptr) {
        if (state == sNormal) PlaceFromInfo(ahead->Info);
        pictures_[state] = ahead->Image;
        if (!ahead->Image) display_ = QImage();
        Redraw();
        return;
    }
    if (open) file->LoadEntry(name, kPictureKind, stream, info);
    // Only the normal picture places the control.
    if (state == sNormal) PlaceFromInfo(info);
    if (!stream.isEmpty()) {
        pictures_[state].reset();
        pictures_[state] = platform::DecodeJpeg(stream, platform::JpegDecode::Accurate);
    } else {
        display_ = QImage();
        pictures_[state].reset();
    }
    Redraw();
}

void TRecImagen::Redraw() {
    if (pictures_[status_]) display_ = *pictures_[status_];
    // The size follows at once; the stretched picture is made when it is painted, so a
    // skin that loads pictures and then scales the control resamples each picture once.
    ApplyAutosize(display_);
    update();
}

void TRecImagen::PointerEntered() {
    if (status_ != sDisabled) {
        status_ = sLight;
        Redraw();
    }
    emit OnMouseEnter(this);
}

void TRecImagen::PointerLeft() {
    if (status_ != sDisabled) {
        status_ = sNormal;
        Redraw();
    }
    emit OnMouseLeave(this);
}

void TRecImagen::LeftPressed(Qt::KeyboardModifiers modifiers, QPoint pos) {
    if (!enabled_) return;
    status_ = sDown;
    Redraw();
    OrdinaryPress(Qt::LeftButton, modifiers, pos);
}

void TRecImagen::LeftReleased(Qt::KeyboardModifiers modifiers, QPoint pos) {
    if (!enabled_) return;
    // Set before the signals go out, so an OnClick handler that sets sDisabled has the last word.
    status_ = sNormal;
    Redraw();
    OrdinaryRelease(Qt::LeftButton, modifiers, pos);
}

} // namespace skin
