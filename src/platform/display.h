#pragma once
// The display seam: what the start-up checks and the skin scaling read of the screen.
#include <optional>

namespace platform {

// Platform families as the design's version check knew them: 1 = the 95/98 family,
// 2 = the NT family. This build reports 1, so the default-browser check can run.
constexpr int kPlatformFamilyWin9x = 1;
constexpr int kPlatformFamilyNT = 2;

struct DisplayInfo {
    int width = 0;          // primary screen width in device pixels
    int height = 0;         // primary screen height in device pixels
    int bitsPerPixel = 0;   // colour depth
    int logicalDpi = 0;     // horizontal logical dots per inch in device pixels (96 = small fonts)
    int platformFamily = kPlatformFamilyWin9x;
};

// The primary screen as the running QGuiApplication sees it, or the values a test set.
DisplayInfo CurrentDisplay();
void SetDisplayForTests(std::optional<DisplayInfo> info);

} // namespace platform
