#include "skin/SkinAhead.h"

#include "platform/jpeg.h"
#include "platform/paths.h"
#include "skin/SkinBudget.h"
#include "skin/SkinPictures.h"
#include "skin/TRecFile.h"


namespace skin {

TDecodedSkin::FileStamp TDecodedSkin::Stamp(const QString& path) { return {path, platform::StampOf(path)}; }

std::shared_ptr<const TDecodedSkin> TDecodedSkin::Decode(const QString& indexPath) {
    auto decoded = std::make_shared<TDecodedSkin>();
    decoded->indexPath_ = indexPath;
    try {
        // The files are stamped before they are read: a skin replaced while it is being
        // decoded no longer matches its stamps, and is read again the ordinary way.
        const QString index = platform::ResolveCaseBlind(indexPath);
        const QString data = platform::ResolveCaseBlind(TRecFile::DataPathFor(index));
        decoded->index_ = Stamp(index);
        decoded->data_ = Stamp(data);
        if (!decoded->index_.Stamp.present || !decoded->data_.Stamp.present) return decoded;
        CheckSkinBudget(indexPath);
        CheckSkinPictures(indexPath);
        TRecFile file;
        file.SetFilename(indexPath);
        file.SetActive(true);
        if (!file.Active()) return decoded;
        for (const std::string& name : LoadedPictures()) {
            if (decoded->pictures_.count(name)) continue;
            TDecodedPicture picture;
            QByteArray bytes;
            file.LoadEntry(name, kPictureKind, bytes, picture.Info);
            if (!bytes.isEmpty()) picture.Image = platform::DecodeJpeg(bytes, platform::JpegDecode::Accurate);
            decoded->pictures_.emplace(name, std::move(picture));
        }
        decoded->usable_ = true;
    } catch (const std::exception&) {
        // A skin the checks refuse, or whose files fail while they are read: nothing is
        // decoded ahead, and applying it meets the same refusal.
        decoded->pictures_.clear();
        decoded->usable_ = false;
    }
    return decoded;
}

std::shared_future<std::shared_ptr<const TDecodedSkin>> TDecodedSkin::DecodeAhead(const QString& indexPath) {
    return std::async(std::launch::async, [indexPath] { return Decode(indexPath); }).share();
}

bool TDecodedSkin::Of(const QString& indexPath, const QString& dataPath) const {
    return usable_ && Stamp(indexPath) == index_ && Stamp(dataPath) == data_;
}

bool TDecodedSkin::StillOf(const QString& indexPath) const {
    if (!usable_) return false;
    const QString index = platform::ResolveCaseBlind(indexPath);
    return Of(index, platform::ResolveCaseBlind(TRecFile::DataPathFor(index)));
}

const TDecodedPicture* TDecodedSkin::Find(std::string_view name) const {
    if (!usable_) return nullptr;
    const auto it = pictures_.find(name);
    return it == pictures_.end() ? nullptr : &it->second;
}

} // namespace skin
