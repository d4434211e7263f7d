/*
 * Builds both halves of a skin resource in memory and then saves them. Each item is checked, its
 * record appended to the index and its data to the data buffer, so a refused item throws before
 * anything reaches the disk. The buffer's length just before an append is that item's offset:
 * items of 10 and 5 bytes start at 0 and 10.
 */
#include "skin/RecFileWriter.h"

#include "skin/TRecFile.h"

#include <QSaveFile>
#include <algorithm>
#include <cstring>

namespace skin {
namespace {
void PutLe32(char* p, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    p[0] = char(u & 0xFF);
    p[1] = char((u >> 8) & 0xFF);
    p[2] = char((u >> 16) & 0xFF);
    p[3] = char((u >> 24) & 0xFF);
}

// QSaveFile writes to a temporary file and replaces the target only in commit(), so a throw here
// leaves an earlier file as it was.
void SaveAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw RecFileError("Cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
}
} // namespace

QByteArray RecordBytes(const std::string& name, const std::string& info, uint8_t kind, int32_t dataOffset,
                       int32_t dataSize, int nameLength, int infoLength) {
    // Zero filling covers what is not set below: text tails, byte 103 and everything from byte 112
    // on.
    QByteArray r(kRecEntrySize, '\0');
    const size_t n = std::min<size_t>(name.size(), kRecNameMax), i = std::min<size_t>(info.size(), kRecNameMax);
    r[0] = char(nameLength < 0 ? int(n) : nameLength);
    std::memcpy(r.data() + 1, name.data(), n);
    r[51] = char(infoLength < 0 ? int(i) : infoLength);
    std::memcpy(r.data() + 52, info.data(), i);
    r[102] = char(kind);
    PutLe32(r.data() + 104, dataOffset);
    PutLe32(r.data() + 108, dataSize);
    return r;
}

void WriteRecFile(const QString& indexPath, const std::vector<RecFileItem>& items) {
    const QString dataPath = TRecFile::DataPathFor(indexPath);
    if (dataPath == indexPath) throw RecFileError("The index file cannot be named like its data file: " + indexPath.toStdString());
    QByteArray index, data;
    for (const RecFileItem& item : items) {
        if (item.name.size() > size_t(kRecNameMax))
            throw RecFileError("Entry name longer than 50 bytes: " + item.name);
        if (item.info.size() > size_t(kRecNameMax))
            throw RecFileError("Info text longer than 50 bytes: " + item.info);
        // Summed in 64 bits before the int32_t casts below, which would otherwise wrap.
        if (qint64(data.size()) + item.data.size() > INT32_MAX) throw RecFileError("Data file larger than 2 GiB");
        index += RecordBytes(item.name, item.info, item.kind, int32_t(data.size()), int32_t(item.data.size()));
        data += item.data;
    }
    // The data first: a reader never finds an index pointing into a data file not yet written.
    SaveAtomically(dataPath, data);
    SaveAtomically(indexPath, index);
}

} // namespace skin
