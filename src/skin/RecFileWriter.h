#pragma once
// Writing a skin resource file (the authoring side of TRecFile): records in the given
// order, their data laid out one after the other from offset 0 of the data file; unused
// name/info bytes, padding and reserved bytes zero.
#include "skin/SkinErrors.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace skin {

struct RecFileItem {
    std::string name; // Windows-1252 bytes, at most 50
    std::string info; // Windows-1252 bytes, at most 50
    uint8_t kind = 2;
    QByteArray data;
};

// Writes indexPath and its data file (TRecFile::DataPathFor) atomically, each replacing
// any file of that name. Throws RecFileError for a name or info above 50 bytes, data past
// 2 GiB in all, an index path that is its own data path, or a failed write (then neither
// file has been replaced, unless the data file was and the index write failed).
void WriteRecFile(const QString& indexPath, const std::vector<RecFileItem>& items);

// The 116 bytes of one record exactly as given (tests and tools build odd files with it);
// nameLength/infoLength are stored as given, the texts cut to 50 bytes.
QByteArray RecordBytes(const std::string& name, const std::string& info, uint8_t kind, int32_t dataOffset,
                       int32_t dataSize, int nameLength = -1, int infoLength = -1);

} // namespace skin
