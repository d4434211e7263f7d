// Input: two bytes (little-endian) giving the index file's length, the index file, then
// the data file. Both are written to a private folder and read through TRecFile the way
// the skin controls and korrix-skin do.
#include "skin/TRecFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

namespace {
void Write(const QString& path, const char* bytes, qsizetype size) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) abort();
    f.write(bytes, size);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    if (size < 2) return 0;
    const size_t indexSize = std::min<size_t>(size - 2, size_t(data[0]) | size_t(data[1]) << 8);
    const char* bytes = reinterpret_cast<const char*>(data) + 2;
    Write(dir.filePath("s.dbr"), bytes, qsizetype(indexSize));
    Write(dir.filePath("s.mbr"), bytes + indexSize, qsizetype(size - 2 - indexSize));

    skin::TRecFile file;
    file.SetFilename(dir.filePath("S.DBR"));
    file.SetActive(true);
    if (!file.Active()) abort(); // both files exist: opening must succeed
    const qint64 dataSize = qint64(size - 2 - indexSize);
    for (int i = 0; i < file.RecordCount(); ++i) {
        const skin::TRecEntry e = file.Record(i);
        if (e.Name.size() > 50 || e.Info.size() > 50) abort();
        QByteArray got = "untouched";
        std::string info;
        file.LoadEntry(e.Name, e.Kind, got, info);
        if (got.size() > dataSize && got != "untouched") abort();
        if (file.FindEntry(e.Name, e.Kind) > i) abort(); // the first match is never later
        if (file.EntryInfo(i) != e.Info) abort();
        QByteArray byNumber;
        file.RecordData(i, byNumber);
        if (byNumber.size() > dataSize) abort();
    }
    file.FindEntry(std::string(60, 'A'), 2);
    try {
        file.EntryInfo(file.RecordCount());
        abort(); // no such record
    } catch (const skin::RecFileError&) {
    }
    return 0;
}
