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

// The bytes the windows hold for the pictures they load from the skin whose index file is
// indexPath (LoadedPictures), weighed from the pictures' headers without decoding them: 4 a
// pixel decoded, and as much again for the copy fitted to the screen and the work of
// fitting it (every skinned control is stretched once the layout is scaled); the bottom
// frame counts twice, since the tabs' background decodes it again. Each name weighs as
// its first record of that name. A picture whose header cannot be read counts 0 (loading
// it fails as a damaged picture does), and so does a skin that cannot be opened. Throws
// RecFileError when the open skin cannot be read.
int64_t SkinDecodedBytes(const QString& indexPath);

// The most records a skin's index may hold: a skin has a picture table of a few hundred
// names; an index far larger is no skin (and each lookup would read all of it).
inline constexpr int kSkinMaxRecords = 4096;

// Throws SkinBudgetError when SkinDecodedBytes(indexPath) is above budget, or when the
// index holds more than kSkinMaxRecords records.
void CheckSkinBudget(const QString& indexPath, int64_t budget = kSkinMemoryBudget);

// True when CheckSkinBudget(indexPath, budget) would not throw SkinBudgetError.
bool WithinSkinBudget(const QString& indexPath, int64_t budget = kSkinMemoryBudget);

// Throws SkinPictureError naming the first picture the windows load (LoadedPictures) that
// the skin at indexPath holds but that does not decode as the windows decode it (damaged,
// truncated, no picture at all), or whose info text, read to place its control (a
// button's normal picture, the animation strip), places nothing; a name the skin lacks is
// no fault. Nothing for a skin that cannot be opened. Throws RecFileError when the open
// skin cannot be read.
void CheckSkinPictures(const QString& indexPath);

// True when the main window can wear the skin at indexPath whole: its index opens, and
// neither CheckSkinBudget, CheckSkinPictures nor CheckSkinSettings (SkinSettings.h)
// refuses it.
bool SkinApplicable(const QString& indexPath);

} // namespace skin
