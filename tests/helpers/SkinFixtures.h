#pragma once
// Pictures for skin tests that must be large on paper only.
#include <QByteArray>

namespace testing_helpers {

// A JPEG whose frame header claims width x height over the data of a 16 x 16 picture:
// what a header tells (the size a skin's pictures take decoded is weighed from it)
// without the memory a real picture of that size takes. Decoding it fails: its data end
// long before its rows do.
QByteArray JpegClaiming(int width, int height);

} // namespace testing_helpers
