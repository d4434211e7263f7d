#pragma once
// The resampling seam: one picture into another size with a named filter and support
// radius, computed in two separable passes (horizontal, vertical). When shrinking the
// filter is widened by the scale, so every source pixel contributes; at the picture's
// edges the filter window is cut to the picture and its weights renormalised.
#include "platform/errors.h"

#include <QImage>
#include <QSize>

namespace platform {

// The resampler refuses an empty source picture.
class ResampleError : public KorrixError {
public:
    using KorrixError::KorrixError;
};

enum class ResampleFilter {
    Mitchell, // Mitchell-Netravali cubic, B = C = 1/3; usual radius 2.0
    Lanczos3, // sinc windowed by sinc(x/3); usual radius 3.0
};

// The usual support radius of a filter (2.0 for Mitchell, 3.0 for Lanczos3).
double DefaultRadius(ResampleFilter filter);

// Resamples source into target, whose current size is the size wanted (its pixels are
// replaced). A large target is made on several threads, pixel for pixel as on one; the
// call returns when it is whole. Safe to call from several threads at once. The result is RGB32 for an opaque source, else ARGB32_Premultiplied (alpha
// is filtered premultiplied). An empty target is left as it is.
// Throws ResampleError when source is empty (null, or zero width or height).
void Resample(const QImage& source, QImage& target, ResampleFilter filter, double radius);

// Convenience: a new picture of size with the filter's usual radius.
QImage Resampled(const QImage& source, QSize size, ResampleFilter filter);

} // namespace platform
