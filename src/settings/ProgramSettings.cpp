/*
 * Gives typed access to one section of an INI file through the private Read and Write, which
 * resolve the path again on each call, so the object holds nothing but that path. Text getters
 * pass the optional on unchanged, switches compare it with a fixed word, and the numeric getters
 * parse digits by hand and fall back to a default on malformed text. Path is read apart from Read,
 * because it needs decoded text rather than bytes.
 */
#include "settings/ProgramSettings.h"

#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/text.h"

#include <algorithm>

namespace settings {

// n is not checked; TypedHistory passes 1 to kTypedAddressCount, so its list index 0 is stored as
// "url1".
std::string key::TypedAddress(int n) { return "url" + std::to_string(n); }

ProgramSettings::ProgramSettings(QString prefsPath) : prefsPath_(std::move(prefsPath)) {}

std::optional<std::string> ProgramSettings::Read(std::string_view key) const {
    return platform::IniRead(platform::ResolveCaseBlind(prefsPath_), kProgramSection, key);
}

void ProgramSettings::Write(std::string_view key, std::string_view value) const {
    // Resolved like the reader, so "prefs.ini" on disk is updated rather than joined by a
    // second "Prefs.ini".
    platform::IniWrite(platform::ResolveCaseBlind(prefsPath_), kProgramSection, key, value);
}

namespace {

constexpr std::string_view kYes = "SI";
constexpr std::string_view kNo = "NO";

} // namespace

std::optional<QString> ProgramSettings::Path() const {
    return platform::IniReadText(platform::ResolveCaseBlind(prefsPath_), kProgramSection, key::kPath);
}

void ProgramSettings::SetPath(const QString& folder) { Write(key::kPath, platform::ToAnsi(folder)); }

std::optional<std::string> ProgramSettings::Skin() const { return Read(key::kSkin); }
void ProgramSettings::SetSkin(std::string_view name) { Write(key::kSkin, name); }

std::optional<std::string> ProgramSettings::Title() const { return Read(key::kTitle); }
void ProgramSettings::SetTitle(std::string_view caption) { Write(key::kTitle, caption); }

// An absent key is an empty optional, which equals no text, so it reads as false. The match is
// exact: "si" is false as well.
bool ProgramSettings::UpdateAtStart() const { return Read(key::kUpdateAtStart) == kYes; }
void ProgramSettings::SetUpdateAtStart(bool on) { Write(key::kUpdateAtStart, on ? kYes : kNo); }

bool ProgramSettings::CheckDefaultBrowser() const { return Read(key::kCheckDefault) == kYes; }
void ProgramSettings::SetCheckDefaultBrowser(bool on) { Write(key::kCheckDefault, on ? kYes : kNo); }

std::optional<std::string> ProgramSettings::ShellClass() const { return Read(key::kShellClass); }
void ProgramSettings::SetShellClass(std::string_view name) { Write(key::kShellClass, name); }

std::optional<std::string> ProgramSettings::ChangeCounter() const { return Read(key::kChangeCounter); }
void ProgramSettings::SetChangeCounter(std::string_view value) { Write(key::kChangeCounter, value); }

std::optional<std::string> ProgramSettings::UpdateServer() const { return Read(key::kUpdateServer); }
std::optional<std::string> ProgramSettings::UpdateFolder() const { return Read(key::kUpdateFolder); }

namespace {
constexpr std::string_view kGridValue = "favoritos";
constexpr std::string_view kBlankValue = "blanco";
constexpr int kRenewPicturesMax = 3650;
} // namespace

bool ProgramSettings::GridInNewTabs() const {
    const std::optional<std::string> value = Read(key::kNewTab);
    // Lowercased first, so "Favoritos" matches too, unlike the "SI" switches.
    return value && platform::LowerAZ(*value) == kGridValue;
}

void ProgramSettings::SetGridInNewTabs(bool on) { Write(key::kNewTab, on ? kGridValue : kBlankValue); }

int ProgramSettings::RenewPicturesDays() const {
    const std::optional<std::string> value = Read(key::kRenewPictures);
    // Four characters hold at most 9999, so the sum below cannot overflow. Leading zeros count
    // towards the length: "0030" gives 30, but "00030" gives the default.
    if (!value || value->empty() || value->size() > 4) return kRenewPicturesDefault;
    int days = 0;
    for (const char c : *value) {
        if (c < '0' || c > '9') return kRenewPicturesDefault;
        days = days * 10 + (c - '0');
    }
    // Too large a number falls back to the default rather than to the limit: "3650" stays 3650,
    // "3651" gives 7.
    return days <= kRenewPicturesMax ? days : kRenewPicturesDefault;
}

void ProgramSettings::SetRenewPicturesDays(int days) {
    // Clamped to the range the getter accepts, so what is written reads back as a number: 5000 is
    // stored as 3650, and -5 as 0, which turns renewing off.
    Write(key::kRenewPictures, std::to_string(std::clamp(days, 0, kRenewPicturesMax)));
}

std::optional<std::string> ProgramSettings::SearchUrl() const { return Read(key::kSearch); }
void ProgramSettings::SetSearchUrl(std::string_view url) { Write(key::kSearch, url); }

bool ProgramSettings::RestoreSession() const { return Read(key::kRestore) == kYes; }
void ProgramSettings::SetRestoreSession(bool on) { Write(key::kRestore, on ? kYes : kNo); }

int ProgramSettings::DiscardMinutes() const {
    const std::optional<std::string> value = Read(key::kDiscardMinutes);
    if (!value) return key::kDefaultDiscardMinutes;
    // The INI reader has trimmed the value already; only digits make a number of minutes.
    if (value->empty() || value->find_first_not_of("0123456789") != std::string::npos)
        return key::kDefaultDiscardMinutes;
    long long minutes = 0;
    // Capping after each digit keeps the running value at 43200 or less, so digits of whatever
    // length cannot overflow: "50000" runs 5, 50, 500, 5000, then 43200.
    for (const char c : *value) minutes = std::min<long long>(key::kMostDiscardMinutes, minutes * 10 + (c - '0'));
    return int(minutes);
}

} // namespace settings
