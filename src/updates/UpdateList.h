#pragma once
// The update list uploads.cfg as the check reads it and the publisher writes it: an INI
// text whose section "bookmarks" names the packages under the keys "1", "2", ... .
#include <QtGlobal>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The list's name on the server and in the download folder.
inline constexpr char kUploadsList[] = "uploads.cfg";
// A list larger than this is not read (it yields no packages); its download stops here.
inline constexpr qint64 kUploadsListMaxBytes = 4 * 1024 * 1024;

// The most packages a list may name; a list naming more yields none.
inline constexpr size_t kListedPackagesMax = 1000;

// The package names of an update list's bytes: N = the distinct keys of section
// "bookmarks" with a non-empty value, then the values of the keys "1" to "N" in that order
// (empty for a missing key); nothing when N exceeds kListedPackagesMax. The settings-file
// reading rules apply (platform::IniSectionBytes). Linear in the size of the list.
std::vector<std::string> ListedPackages(std::string_view listBytes);
