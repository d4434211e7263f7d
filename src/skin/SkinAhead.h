#pragma once
// A skin's pictures decoded ahead of their use, on a worker thread. The main window starts
// the decoding of the skin it will wear before it makes the web engine's profile (whose
// making waits for the engine's helper processes) and then wears the skin from what was
// decoded: the checks a skin passes before it is applied (SkinBudget.h) and the pictures
// its controls load (TRecFile::DecodedAhead) are answered from the decoding, as long as
// the skin's files are the ones that were decoded.
#include "platform/paths.h"

#include <QImage>
#include <QString>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace skin {

// One picture the windows load (LoadedPictures), as TRecFile::LoadEntry and an accurate
// decoding give it: Info is the entry's info text ("" without an entry), Image the
// decoded data (nullopt without an entry or with an empty one).
struct TDecodedPicture {
    std::string Info;
    std::optional<QImage> Image;
};

// The pictures of one skin, decoded once and never changed afterwards: safe to read from
// any thread.
class TDecodedSkin {
public:
    // Decodes every picture the windows load from the skin at indexPath, after the checks
    // ApplySkin makes first: the skin must open, keep within its memory budget
    // (CheckSkinBudget) and have every picture decode and every placing info text read
    // (CheckSkinPictures). A skin refused by any of them, or whose files cannot be read,
    // gives a decoding that is not Usable (nothing decoded: its user goes the ordinary
    // way, and meets the refusal there). Never throws.
    static std::shared_ptr<const TDecodedSkin> Decode(const QString& indexPath);

    // Decode(indexPath) started on a worker thread; get() waits for it.
    static std::shared_future<std::shared_ptr<const TDecodedSkin>> DecodeAhead(const QString& indexPath);

    // The index path Decode was given.
    const QString& IndexPath() const { return indexPath_; }

    // True when the skin passed the checks and every picture was decoded.
    bool Usable() const { return usable_; }

    // True when Usable and the index and data files at indexPath and dataPath (as a
    // TRecFile opens them, case-blind names resolved) are the files that were decoded:
    // same paths, sizes and modification times.
    bool Of(const QString& indexPath, const QString& dataPath) const;

    // True when Usable and indexPath, resolved as TRecFile resolves it, still names the
    // files that were decoded.
    bool StillOf(const QString& indexPath) const;

    // The decoded picture of that name, or nullptr when the name is not one the windows
    // load or the decoding is not Usable.
    const TDecodedPicture* Find(std::string_view name) const;

private:
    // A file as it was decoded: its path as TRecFile opens it, and its stamp.
    struct FileStamp {
        QString Path;
        platform::FileStamp Stamp;
        bool operator==(const FileStamp&) const = default;
    };
    static FileStamp Stamp(const QString& path);

    QString indexPath_;
    bool usable_ = false;
    FileStamp index_, data_;
    std::map<std::string, TDecodedPicture, std::less<>> pictures_;
};

} // namespace skin
