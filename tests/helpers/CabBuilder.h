#pragma once
// Cabinets for tests. StoredCabinet writes what gcab will not: any name bytes, any DOS date
// and time, any attributes, a wrong block checksum. MakeGcabCabinet runs the real gcab.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

namespace testing_helpers {

// Little-endian integers appended to b, as cabinet headers store them.
inline void U8(QByteArray& b, uint8_t v) { b.append(char(v)); }
inline void U16(QByteArray& b, uint16_t v) {
    U8(b, uint8_t(v));
    U8(b, uint8_t(v >> 8));
}
inline void U32(QByteArray& b, uint32_t v) {
    U16(b, uint16_t(v));
    U16(b, uint16_t(v >> 16));
}

struct StoredEntry {
    std::string name;          // bytes written as they are, then a NUL
    QByteArray data;
    uint16_t date = 0x2E85;    // 2003-04-05
    uint16_t time = 0x30E4;    // 06:07:08
    uint16_t attributes = 0x20;
};

// A cabinet of one uncompressed folder holding entries in order, data blocks of at most
// 32768 bytes. With badChecksumAt >= 0, that data block carries a wrong checksum.
QByteArray StoredCabinet(const std::vector<StoredEntry>& entries, int badChecksumAt = -1);

// MS-DOS date and time words.
uint16_t DosDate(int year, int month, int day);
uint16_t DosTime(int hour, int minute, int second);

// Runs `gcab -c -z cab names...` in folder (names relative to it, "/" becomes "\" in the
// cabinet); throws when gcab fails.
void MakeGcabCabinet(const QString& folder, const QString& cab, const QStringList& names);

// Runs `cabextract -q -d dir cab`; throws when it fails.
void Cabextract(const QString& cab, const QString& dir);

// Every file under root as "relative/path" -> contents, and symbolic links as
// "relative/path" -> "-> target", sorted; folders only through their contents.
std::vector<std::pair<QString, QByteArray>> TreeContents(const QString& root);

} // namespace testing_helpers
