// Skin resource file.
//
// Index file (.dbr): records of 116 bytes, numbered from 0, no header, no trailer; bytes
// after the last whole record are ignored. Integers are little-endian.
//   0   1  length of Name (0..50; larger values are read as 50)
//   1  50  Name, Windows-1252 bytes; only the first `length` count
//  51   1  length of Info (0..50; as above)
//  52  50  Info, stored like Name
// 102   1  Kind (2 = picture)
// 103   1  padding
// 104   4  DataOffset, int32: where the entry's data begin in the data file
// 108   4  DataSize, int32: how many bytes they take
// 112   4  reserved
// Data file (.mbr): raw bytes, no header; a picture entry's data are one JPEG image.
//
// Nothing in either file is trusted: offsets and sizes are checked against the data file
// before anything is allocated or read.
#include "skin/TRecFile.h"

#include "platform/messagebox.h"
#include "platform/paths.h"
#include "platform/product.h"
#include "skin/SkinAhead.h"

#include <QFileInfo>
#include <algorithm>
#include <vector>

namespace skin {
namespace {
constexpr int kNameLenAt = 0, kNameAt = 1, kInfoLenAt = 51, kInfoAt = 52, kKindAt = 102, kOffsetAt = 104,
              kSizeAt = 108;

int32_t ReadLe32(const unsigned char* p) {
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

std::string CountedString(const unsigned char* record, int lenAt, int textAt) {
    const int len = std::min<int>(record[lenAt], kRecNameMax);
    return std::string(reinterpret_cast<const char*>(record + textAt), size_t(len));
}

TRecEntry ParseEntry(const unsigned char* raw) {
    TRecEntry e;
    e.Name = CountedString(raw, kNameLenAt, kNameAt);
    e.Info = CountedString(raw, kInfoLenAt, kInfoAt);
    e.Kind = raw[kKindAt];
    e.DataOffset = ReadLe32(raw + kOffsetAt);
    e.DataSize = ReadLe32(raw + kSizeAt);
    return e;
}
} // namespace

TRecFile::TRecFile(QObject* owner) : QObject(owner) {}

TRecFile::~TRecFile() { SetActive(false); }

void TRecFile::SetFilename(const QString& filename) {
    if (active_) {
        DesignMessage("No se puede cambiar el Filename si RecFile está activo");
        return;
    }
    filename_ = filename;
}

void TRecFile::SetActive(bool active) {
    if (active == active_) return;
    if (!active) {
        index_.close();
        data_.close();
        active_ = false;
        firstOf_.clear();
        indexed_ = false;
        aheadOfOpenFiles_ = false;
        return;
    }
    if (filename_.isEmpty()) return;
    const QString indexPath = platform::ResolveCaseBlind(filename_);
    if (!QFileInfo(indexPath).isFile()) return;
    const QString dataPath = platform::ResolveCaseBlind(DataPathFor(indexPath));
    index_.setFileName(indexPath);
    data_.setFileName(dataPath);
    // A folder opens as a file on some systems: only regular files pair.
    if (!index_.open(QIODevice::ReadOnly) || !QFileInfo(dataPath).isFile() || !data_.open(QIODevice::ReadOnly)) {
        index_.close();
        data_.close();
        DesignMessage("Ha ocurrido un error al abrir el fichero");
        return;
    }
    active_ = true;
    aheadOfOpenFiles_ = ahead_ && ahead_->Of(indexPath, dataPath);
}

void TRecFile::SetDecodedAhead(std::shared_ptr<const TDecodedSkin> decoded) {
    ahead_ = std::move(decoded);
    aheadOfOpenFiles_ = active_ && ahead_ && ahead_->Of(index_.fileName(), data_.fileName());
}

const TDecodedPicture* TRecFile::DecodedAhead(std::string_view name) const {
    return active_ && aheadOfOpenFiles_ ? ahead_->Find(name) : nullptr;
}

int TRecFile::RecordCount() const { return active_ ? int(std::min<qint64>(index_.size() / kRecEntrySize, INT32_MAX)) : 0; }

void TRecFile::ReadRecord(int number) {
    if (!active_) throw RecFileError("File not open");
    if (number < 0 || number >= RecordCount()) throw RecFileError("Read beyond end of file");
    unsigned char raw[kRecEntrySize];
    if (!index_.seek(qint64(number) * kRecEntrySize) ||
        index_.read(reinterpret_cast<char*>(raw), kRecEntrySize) != kRecEntrySize)
        throw RecFileError("Read beyond end of file");
    record_ = ParseEntry(raw);
}

int TRecFile::FindEntry(std::string_view name, uint8_t kind) {
    if (!active_) {
        DesignMessage("El Fichero no está abierto");
        return -1;
    }
    name = name.substr(0, std::min<size_t>(name.size(), kRecNameMax));
    const int count = RecordCount();
    if (!indexed_) {
        // One pass over the index, a block of records at a time (one read instead of a
        // seek and a read per record), keeping the first record of each kind and name:
        // every lookup after it is one probe, however many pictures a window asks for.
        constexpr int kBlock = 128;
        std::vector<unsigned char> block(size_t(kBlock) * kRecEntrySize);
        if (count > 0 && !index_.seek(0)) throw RecFileError("Read beyond end of file");
        for (qint64 first = 0; first < count; first += kBlock) {
            const int n = int(std::min<qint64>(kBlock, count - first));
            const qint64 want = qint64(n) * kRecEntrySize;
            if (index_.read(reinterpret_cast<char*>(block.data()), want) != want)
                throw RecFileError("Read beyond end of file");
            for (int k = 0; k < n; ++k) {
                const unsigned char* raw = block.data() + size_t(k) * kRecEntrySize;
                firstOf_.try_emplace(char(raw[kKindAt]) + CountedString(raw, kNameLenAt, kNameAt), int(first + k));
            }
        }
        indexed_ = true;
    }
    const auto found = firstOf_.find(char(kind) + std::string(name));
    // The entry found, else the last one, becomes the current record, as reading the index
    // one record after another leaves it.
    if (found != firstOf_.end()) {
        ReadRecord(found->second);
        return found->second;
    }
    if (count > 0) ReadRecord(count - 1);
    return -1;
}

void TRecFile::DeliverData(QByteArray& data) {
    const qint64 offset = record_.DataOffset, size = record_.DataSize;
    if (offset < 0 || size <= 0) return;
    const qint64 available = data_.size() - offset;
    if (available <= 0) return;
    if (!data_.seek(offset)) throw RecFileError("Seek error");
    QByteArray buffer(qsizetype(std::min(size, available)), Qt::Uninitialized);
    const qint64 got = data_.read(buffer.data(), buffer.size());
    if (got < 0) throw RecFileError("Read error");
    if (got == 0) return;
    buffer.truncate(qsizetype(got));
    data = std::move(buffer);
}

void TRecFile::LoadEntry(std::string_view name, uint8_t kind, QByteArray& data, std::string& info) {
    info.clear();
    if (!active_) return;
    const int number = FindEntry(name, kind);
    if (number < 0) return;
    ReadRecord(number);
    DeliverData(data);
    info = record_.Info;
}

std::string TRecFile::EntryInfo(int number) {
    ReadRecord(number);
    return record_.Info;
}

TRecEntry TRecFile::Record(int number) {
    ReadRecord(number);
    return record_;
}

void TRecFile::RecordData(int number, QByteArray& data) {
    ReadRecord(number);
    DeliverData(data);
}

QString TRecFile::SiblingPath(const QString& indexPath, const QString& extension) {
    const qsizetype slash = indexPath.lastIndexOf('/');
    const qsizetype dot = indexPath.indexOf('.', slash + 1);
    if (dot < 0) return indexPath + '.' + extension;
    return indexPath.left(dot + 1) + extension;
}

QString TRecFile::DataPathFor(const QString& indexPath) { return SiblingPath(indexPath, QStringLiteral("mbr")); }

void TRecFile::DesignMessage(const char* text) {
    if (!designMode_) return;
    platform::ShowMessage(nullptr, QString::fromLatin1(platform::kProductName), QString::fromUtf8(text));
}

} // namespace skin
