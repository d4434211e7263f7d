#pragma once
// The validators of the update list: what the server said identifies the copy of
// uploads.cfg that the check keeps in the download folder (its ETag and Last-Modified),
// sent back with the next check's request (If-None-Match, If-Modified-Since) so that a
// list that has not changed is answered with a bodiless 304.
//
// They are kept beside the list in kListValidatorsFile, a text of LF-ended lines:
//   korrix-validadores 1
//   sha256 <64 lower-case hex digits: the digest of the list's bytes they came with>
//   etag <the ETag as the server sent it>                (absent when it sent none)
//   last-modified <the Last-Modified as the server sent it>  (absent likewise)
// replaced atomically (a temporary file renamed over it, a link replaced, never written
// through). They count only while the list beside them is the one they came with (its
// digest): a list replaced, damaged or cut short since is asked for whole.
#include <QByteArray>
#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The file beside the list in the download folder.
inline constexpr char kListValidatorsFile[] = ".korrix-validadores";
// The longest validator kept and sent back.
inline constexpr size_t kValidatorMaxBytes = 512;

struct TListValidators {
    std::string ETag;
    std::string LastModified;
    bool Empty() const { return ETag.empty() && LastModified.empty(); }
    bool operator==(const TListValidators&) const = default;
};

// True when value can go back to the server as a header value: 1 to kValidatorMaxBytes
// bytes of printable ASCII (spaces inside), nothing a header line could break on.
bool UsableValidator(std::string_view value);

// The validators' file for the list bytes listBytes.
QByteArray ListValidatorsText(const QByteArray& listBytes, const TListValidators& validators);
// The validators text holds for listBytes; nothing when it does not parse, belongs to
// other bytes, or holds no usable validator (an unusable one is left out).
std::optional<TListValidators> ParseListValidators(const QByteArray& text, const QByteArray& listBytes);

// The validators of the list kept in downloadDir, when they belong to it.
std::optional<TListValidators> KeptListValidators(const QString& downloadDir);
// Keeps validators as those of the list now in downloadDir; empty ones remove the file.
// False when the file could not be written (the next check then asks for the whole list).
bool KeepListValidators(const QString& downloadDir, const TListValidators& validators);

// The request's header lines that ask for the list only when it changed.
std::vector<std::string> ConditionalHeaders(const TListValidators& validators);
