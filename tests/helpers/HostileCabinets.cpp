/*
 * Builds cabinets in memory that are cheap to make but costly to extract. One function hands many
 * empty entries to StoredCabinet; the other writes the format field by field, because its single
 * file must start far inside the folder's data.
 */
#include "HostileCabinets.h"

#include "CabBuilder.h"

#include <cstdint>
#include <string>

namespace testing_helpers {

QByteArray ManyEmptyFilesCabinet(int count) {
    std::vector<StoredEntry> entries;
    entries.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        char name[16];
        // Numbers are padded to at least five digits, and the buffer has room for the ten digits
        // of the largest int.
        std::snprintf(name, sizeof name, "f%05d", i);
        entries.push_back({name, QByteArray()});
    }
    return StoredCabinet(entries);
}

QByteArray DeepFileCabinet(int depth) {
    // The layout of CabBuilder's stored cabinets: header, one CFFOLDER, one CFFILE, then
    // the data blocks (no checksum) of the whole folder.
    const QByteArray name("tarde.txt");
    const uint32_t filesAt = 36 + 8;
    // With the nine-letter name this is 44 + 16 + 9 + 1 = 70, the final 1 being the name's
    // terminator.
    const uint32_t dataAt = filesAt + 16 + uint32_t(name.size()) + 1;
    const int64_t folderSize = int64_t(depth) + 1;
    // Rounds up: depth 32768 gives 32769 bytes, hence two blocks, of 32768 bytes and 1 byte.
    const int blocks = int((folderSize + 32767) / 32768);
    QByteArray cab;
    cab.append("MSCF", 4);
    U32(cab, 0);
    U32(cab, 0); // size, set below
    U32(cab, 0);
    U32(cab, filesAt);
    U32(cab, 0);
    U8(cab, 3);
    U8(cab, 1);
    U16(cab, 1); // folders
    U16(cab, 1); // files
    U16(cab, 0);
    U16(cab, 0x4B52);
    U16(cab, 0);
    U32(cab, dataAt);
    U16(cab, uint16_t(blocks));
    U16(cab, 0); // stored
    U32(cab, 1);
    U32(cab, uint32_t(depth));
    U16(cab, 0);
    U16(cab, 0x2E85);
    U16(cab, 0x30E4);
    U16(cab, 0x20);
    cab += name;
    U8(cab, 0);
    for (int i = 0; i < blocks; ++i) {
        const int size = int(std::min<int64_t>(32768, folderSize - int64_t(i) * 32768));
        U32(cab, 0);
        // Packed and unpacked sizes are equal because the data is stored.
        U16(cab, uint16_t(size));
        U16(cab, uint16_t(size));
        cab += QByteArray(size, '\0');
    }
    const uint32_t total = uint32_t(cab.size());
    // Fills in the size field at offset 8, low byte first, now that the length is known.
    for (int k = 0; k < 4; ++k) cab[8 + k] = char((total >> (8 * k)) & 0xFF);
    return cab;
}

} // namespace testing_helpers
