#pragma once
// The error family of the skin engine.
#include "platform/errors.h"

#include <string>
#include <string_view>

namespace skin {

// A read of an open skin resource file failed (a record or a position past the end).
class RecFileError : public platform::KorrixError {
public:
    using KorrixError::KorrixError;
};

// A text that should hold an integer does not (a picture's info text left/top).
// The message is the design's: "'<text>' is not a valid integer value".
class ConversionError : public platform::KorrixError {
public:
    using KorrixError::KorrixError;
};

// A skin whose pictures would take more memory decoded than a skin may (SkinBudget.h):
// refused before anything of it is loaded.
class SkinBudgetError : public platform::KorrixError {
public:
    using KorrixError::KorrixError;
};
// A skin one of whose pictures does not decode (SkinBudget.h): refused before anything of
// it is loaded, so no window wears half of it.
class SkinPictureError : public platform::KorrixError {
public:
    using KorrixError::KorrixError;
};

// Reads text as an integer the way the design's conversion does: optional leading blanks,
// optional sign, then decimal digits or "$"/"0x" and hex digits, nothing after, 32 bits.
// Throws ConversionError otherwise.
int StrToInt(std::string_view text);

// Placement of a control from its picture's info text "left,top" or "left,top*link":
// left is the text before the first ",", top the text after it up to the first "*".
// Throws ConversionError when either is not an integer (also for a text without ",").
struct InfoPlacement {
    int left = 0;
    int top = 0;
};
InfoPlacement ParseInfoPlacement(std::string_view info);

// The link of an info text: what follows the first "*", empty without one.
std::string InfoLink(std::string_view info);

} // namespace skin
