#pragma once
// The memory a skin's pictures take once decoded, and the most a skin may take. The JPEG
// seam caps each picture; this caps the whole skin, so that a small skin package of many
// large plain pictures is refused before any of them is decoded, not after it has taken
// the machine's memory.
#include <QString>
#include <cstdint>

namespace skin {

// The most a skin's pictures may take decoded, in bytes of 32-bit pixels. The shipped
// skins take about 2 MiB each.
inline constexpr int64_t kSkinMemoryBudget = 128LL * 1024 * 1024;

// The bytes the pictures the windows load from the skin whose index file is indexPath
// (LoadedPictures) take decoded, 4 a pixel, weighed from their headers without decoding
// them; each name counts once, as the first record of that name. A picture whose header
// cannot be read counts 0 (loading it fails as a damaged picture does), and so does a
// skin that cannot be opened. Throws RecFileError when the open skin cannot be read.
int64_t SkinDecodedBytes(const QString& indexPath);

// Throws SkinBudgetError when SkinDecodedBytes(indexPath) is above budget.
void CheckSkinBudget(const QString& indexPath, int64_t budget = kSkinMemoryBudget);

} // namespace skin
