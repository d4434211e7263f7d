/*
 * Translates between a bookmark in memory and its fixed 530 bytes on disk, and defines the order
 * in which records are sorted. Packing and unpacking share one set of field positions and go byte
 * by byte, so the result does not depend on the machine's byte order or struct padding. The field
 * readers return views into the caller's buffer, which lets scans compare records without copying
 * but ties the views to that buffer's life.
 */
#include "bookmarks/store/TBookmarkRecord.h"

#include "bookmarks/store/StoredText.h"

#include <algorithm>
#include <cstring>

namespace bookmarks {
namespace {

constexpr int kDescriptionAt = 0;
constexpr int kAddressAt = 256;
constexpr int kNotesOffsetAt = 512;
constexpr int kNotesSizeAt = 516;
constexpr int kPictureOffsetAt = 520;
constexpr int kPictureSizeAt = 524;
constexpr int kCheckedAt = 528;
constexpr int kDeletedAt = 529;

// The cut to at most 255 bytes keeps the length within its single byte and the text within its
// 256-byte field.
void PutText(char* at, std::string_view text) {
    const std::string cut = CutText(text);
    at[0] = char(uint8_t(cut.size()));
    std::memcpy(at + 1, cut.data(), cut.size());
}

// Without the unsigned cast, a length of 200 would be read as -56 where char is signed.
std::string_view TextAt(const char* at) { return std::string_view(at + 1, uint8_t(at[0])); }

void PutInt(char* at, int32_t v) {
    const uint32_t u = uint32_t(v);
    for (int k = 0; k < 4; ++k) at[k] = char(uint8_t(u >> (8 * k)));
}

int32_t IntAt(const char* at) {
    uint32_t u = 0;
    // Each byte is made unsigned before the shift; a sign-extended one would overwrite the higher
    // bytes with ones.
    for (int k = 0; k < 4; ++k) u |= uint32_t(uint8_t(at[k])) << (8 * k);
    return int32_t(u);
}

} // namespace

TBookmarkRecord BlankRecord() { return TBookmarkRecord{}; }

TRecordBytes PackRecord(const TBookmarkRecord& r) {
    // Zeroed first, so equal records pack to equal bytes whatever follows their texts.
    TRecordBytes b{};
    PutText(b.data() + kDescriptionAt, r.Description);
    PutText(b.data() + kAddressAt, r.Address);
    PutInt(b.data() + kNotesOffsetAt, r.NotesOffset);
    PutInt(b.data() + kNotesSizeAt, r.NotesSize);
    PutInt(b.data() + kPictureOffsetAt, r.PictureOffset);
    PutInt(b.data() + kPictureSizeAt, r.PictureSize);
    b[kCheckedAt] = char(r.Checked);
    b[kDeletedAt] = char(r.Deleted);
    return b;
}

TBookmarkRecord UnpackRecord(const char* b) {
    TBookmarkRecord r;
    r.Description = std::string(TextAt(b + kDescriptionAt));
    r.Address = std::string(TextAt(b + kAddressAt));
    r.NotesOffset = IntAt(b + kNotesOffsetAt);
    r.NotesSize = IntAt(b + kNotesSizeAt);
    r.PictureOffset = IntAt(b + kPictureOffsetAt);
    r.PictureSize = IntAt(b + kPictureSizeAt);
    r.Checked = uint8_t(b[kCheckedAt]);
    r.Deleted = uint8_t(b[kDeletedAt]);
    return r;
}

std::string_view DescriptionOf(const char* bytes) { return TextAt(bytes + kDescriptionAt); }
std::string_view AddressOf(const char* bytes) { return TextAt(bytes + kAddressAt); }
bool IsDeletedAt(const char* bytes) { return bytes[kDeletedAt] != 0; }

int CompareDescriptions(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t k = 0; k < n; ++k) {
        // Compared unsigned, so byte 0xE9 sorts after 'z' (0x7A) on every platform.
        const uint8_t x = uint8_t(a[k]), y = uint8_t(b[k]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::string CutText(std::string_view text) { return CutStored(text, size_t(kTextMax)); }

} // namespace bookmarks
