#include "skin/SkinBudget.h"

#include "platform/jpeg.h"
#include "skin/SkinErrors.h"
#include "skin/SkinPictures.h"
#include "skin/SkinSettings.h"
#include "skin/TRecFile.h"

#include <functional>
#include <set>

namespace skin {

namespace {

// Hands visit the record of each picture the windows load from the skin at indexPath, each
// name once as its first record, with its data (empty for an empty record); names without
// a record are passed over. Nothing for a skin that cannot be opened.
void ForEachLoadedPicture(
    const QString& indexPath,
    const std::function<void(const std::string& name, const TRecEntry& record, const QByteArray& data)>& visit) {
    TRecFile file;
    file.SetFilename(indexPath);
    file.SetActive(true);
    if (!file.Active()) return;
    std::set<std::string> seen;
    for (const std::string& name : LoadedPictures()) {
        if (!seen.insert(name).second) continue;
        const int number = file.FindEntry(name, kPictureKind);
        if (number < 0) continue;
        QByteArray data;
        file.RecordData(number, data);
        visit(name, file.Record(number), data);
    }
}

// True for the pictures whose info text places their control when a window loads them:
// the buttons' normal pictures and the animation strip.
bool PlacesItsControl(const std::string& name) {
    return name == kAnimation || std::string_view(name).ends_with(kNormalSuffix);
}

} // namespace

int64_t SkinDecodedBytes(const QString& indexPath) {
    int64_t total = 0;
    ForEachLoadedPicture(indexPath, [&](const std::string& name, const TRecEntry&, const QByteArray& data) {
        // An empty record loads as no picture and takes nothing.
        if (data.isEmpty()) return;
        try {
            const QSize size = platform::JpegSize(data);
            // Decoded, and the copy fitted to the screen with the work of fitting it.
            const int64_t held = int64_t(size.width()) * int64_t(size.height()) * 4 * 2;
            // The tabs' background is a second decoding of the bottom frame.
            total += name == kBottomFrame ? held + held / 2 : held;
        } catch (const platform::JpegError&) {
            // A header that cannot be read is a damaged picture: decoding it fails and
            // takes nothing.
        }
    });
    return total;
}

void CheckSkinBudget(const QString& indexPath, int64_t budget) {
    {
        TRecFile file;
        file.SetFilename(indexPath);
        file.SetActive(true);
        if (file.RecordCount() > kSkinMaxRecords)
            throw SkinBudgetError("Skin index too large: " + std::to_string(file.RecordCount()) +
                                  " records, more than the " + std::to_string(kSkinMaxRecords) + " a skin may hold");
    }
    const int64_t bytes = SkinDecodedBytes(indexPath);
    if (bytes <= budget) return;
    constexpr int64_t MiB = 1024 * 1024;
    throw SkinBudgetError("Skin too large: its pictures take " + std::to_string((bytes + MiB - 1) / MiB) +
                          " MiB decoded, more than the " + std::to_string(budget / MiB) + " MiB a skin may take");
}

bool WithinSkinBudget(const QString& indexPath, int64_t budget) {
    try {
        CheckSkinBudget(indexPath, budget);
        return true;
    } catch (const SkinBudgetError&) {
        return false;
    }
}

void CheckSkinPictures(const QString& indexPath) {
    ForEachLoadedPicture(indexPath, [](const std::string& name, const TRecEntry& record, const QByteArray& data) {
        // The control is placed before its picture is decoded, even from an empty record: a
        // place that does not read would stop the skin halfway.
        if (PlacesItsControl(name) && !record.Info.empty()) {
            try {
                (void)ParseInfoPlacement(record.Info);
            } catch (const ConversionError& e) {
                throw SkinPictureError("Skin picture " + name + " places nothing: " + e.what());
            }
        }
        if (data.isEmpty()) return;
        try {
            (void)platform::DecodeJpeg(data, platform::JpegDecode::Accurate);
        } catch (const platform::JpegError& e) {
            throw SkinPictureError("Skin picture " + name + " does not decode: " + e.what());
        }
    });
}

bool SkinApplicable(const QString& indexPath) {
    try {
        TRecFile file;
        file.SetFilename(indexPath);
        file.SetActive(true);
        if (!file.Active()) return false;
        CheckSkinBudget(indexPath);
        CheckSkinPictures(indexPath);
        CheckSkinSettings(indexPath);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace skin
