#pragma once
// One bookmark of a folder's record file (.dbb), 530 bytes on disk.
//
// Record layout, packed, integers little-endian:
//     0  256  Description    counted string
//   256  256  Address        counted string
//   512    4  NotesOffset    int32, byte offset of the notes run in the .mbb; -1 = no notes
//   516    4  NotesSize      int32, byte length of the notes run (-1 when there are none)
//   520    4  PictureOffset  int32, byte offset of the JPEG thumbnail; -1 = no picture
//   524    4  PictureSize    int32, byte length of the thumbnail (-1 when there is none)
//   528    1  Checked        flag byte: 0 off, anything else on (opened in a tab at start)
//   529    1  Deleted        flag byte: 0 off, anything else on (every reader skips it)
// A counted string is one length byte (0..255) and 255 Windows-1252 character bytes of
// which only the first `length` count; characters beyond Windows-1252 are stored as
// numeric character references (StoredText.h). The record file is these records back to back,
// without header; a trailing partial record is not counted.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace bookmarks {

// The size of a bookmark's picture: the page's thumbnail is made at this size.
inline constexpr int kThumbnailWidth = 258;
inline constexpr int kThumbnailHeight = 156;

inline constexpr int kRecordSize = 530;
inline constexpr int kTextMax = 255;

struct TBookmarkRecord {
    std::string Description; // stored text (StoredText.h); cut to 255 bytes when packed
    std::string Address;     // Windows-1252 (addresses are stored encoded, in ASCII)
    int32_t NotesOffset = -1;
    int32_t NotesSize = -1;
    int32_t PictureOffset = -1;
    int32_t PictureSize = -1;
    uint8_t Checked = 0; // a copied record keeps the byte it had
    uint8_t Deleted = 0;

    // Presence of a run is decided by its offset alone.
    bool HasNotes() const { return NotesOffset != -1; }
    bool HasPicture() const { return PictureOffset != -1; }
    bool IsChecked() const { return Checked != 0; }
    bool IsDeleted() const { return Deleted != 0; }

    bool operator==(const TBookmarkRecord&) const = default;
};

using TRecordBytes = std::array<char, kRecordSize>;

// Empty texts, -1 in the four offset and size fields, both flags 0.
TBookmarkRecord BlankRecord();

// The 530 bytes of a record: texts cut as CutText does, unused character bytes zero.
TRecordBytes PackRecord(const TBookmarkRecord& record);

// The record held in the 530 bytes at bytes (every byte pattern is a record).
TBookmarkRecord UnpackRecord(const char* bytes);

// Fields of the record at bytes, without unpacking the rest.
std::string_view DescriptionOf(const char* bytes);
std::string_view AddressOf(const char* bytes);
bool IsDeletedAt(const char* bytes);

// The order of records in a folder: byte by byte as unsigned values, the shorter first
// when one is a prefix of the other. <0, 0, >0 as for memcmp.
int CompareDescriptions(std::string_view a, std::string_view b);

// text cut to its first 255 bytes, as a counted string holds it; a character reference
// (StoredText.h) that would be split there goes whole.
std::string CutText(std::string_view text);

} // namespace bookmarks
