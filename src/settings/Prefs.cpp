/*
 * Gives the INI file and the registry one convention, absence as a sentinel text, and copies files
 * in blocks. The INI calls resolve the file name case-blind first, and the pref calls go through
 * them with the section fixed. When the registry store fails, a read gives the sentinel and a
 * delete gives false, but a write throws again with the value's name in the message. CopyFileData
 * follows the block plan of CopyBlockSizes. No state is kept here between calls.
 */
#include "settings/Prefs.h"

#include "platform/errors.h"
#include "platform/ini.h"
#include "platform/paths.h"

#include <QFile>
#include <QFileInfo>
#include <vector>

std::string ReadIniValue(const QString& file, std::string_view section, std::string_view key) {
    auto value = platform::IniRead(platform::ResolveCaseBlind(file), section, key);
    return value ? *value : std::string(kRegError);
}

QString ReadIniText(const QString& file, std::string_view section, std::string_view key) {
    auto value = platform::IniReadText(platform::ResolveCaseBlind(file), section, key);
    return value ? *value : QString::fromLatin1(kRegError.data(), qsizetype(kRegError.size()));
}

void WriteIniValue(const QString& file, std::string_view section, std::string_view key, std::string_view value) {
    // Resolved like the reader, so "prefs.ini" on disk is updated rather than joined by a
    // second "Prefs.ini".
    platform::IniWrite(platform::ResolveCaseBlind(file), section, key, value);
}

std::string ReadPref(const QString& file, std::string_view key) { return ReadIniValue(file, ProgramSection, key); }

void WritePref(const QString& file, std::string_view key, std::string_view value) {
    WriteIniValue(file, ProgramSection, key, value);
}

std::string ReadRegValue(HKEY root, std::string_view keyPath, std::string_view name) {
    // Declared outside the try so that the type check runs after the catch: its RegistryError must
    // reach the caller and not turn into the sentinel.
    std::optional<platform::RegValue> value;
    try {
        value = platform::Registry().ReadValue(root, keyPath, name);
    } catch (const platform::RegistryError&) {
        // A registry file that cannot be read is a key that cannot be opened.
        return std::string(kRegError);
    }
    if (!value) return std::string(kRegError);
    if (value->type != platform::RegType::String && value->type != platform::RegType::ExpandString)
        throw platform::RegistryError("Invalid data type for '" + std::string(name) + "'");
    // Differs from ReadIniValue, which hands back a present empty value as "".
    if (value->data.empty()) return std::string(kRegError);
    return value->data;
}

namespace {
void SetRegValue(HKEY root, std::string_view keyPath, const platform::RegValue& value) {
    try {
        platform::Registry().SetValue(root, keyPath, value);
    } catch (const platform::RegistryError&) {
        throw platform::RegistryError("Failed to set data for '" + value.name + "'");
    }
}
} // namespace

void WriteRegValue(HKEY root, std::string_view keyPath, std::string_view name, std::string_view text) {
    SetRegValue(root, keyPath, platform::RegValue::Text(std::string(name), std::string(text)));
}

void WriteRegInteger(HKEY root, std::string_view keyPath, std::string_view name, int32_t number) {
    // The cast keeps the bit pattern, so -1 is stored as 0xFFFFFFFF.
    SetRegValue(root, keyPath, platform::RegValue::Number(std::string(name), static_cast<uint32_t>(number)));
}

bool DeleteRegKey(HKEY root, std::string_view keyPath) {
    try {
        return platform::Registry().DeleteKey(root, keyPath);
    } catch (const platform::RegistryError&) {
        return false;
    }
}

bool DeleteRegValue(HKEY root, std::string_view keyPath, std::string_view name) {
    try {
        return platform::Registry().DeleteValue(root, keyPath, name);
    } catch (const platform::RegistryError&) {
        return false;
    }
}

std::vector<std::int64_t> CopyBlockSizes(std::int64_t size) {
    // A negative size counts as 0, so the result holds at least one block.
    if (size < kCopyBlockSize) return {size < 0 ? 0 : size};
    std::vector<std::int64_t> blocks;
    std::int64_t done = 0;
    // A size of 250000 gives 102400, 102400 and 45200; a size of exactly 102400 gives 102400 and a
    // last block of 0.
    while (size - done >= kCopyBlockSize) {
        blocks.push_back(kCopyBlockSize);
        done += kCopyBlockSize;
    }
    blocks.push_back(size - done);
    return blocks;
}

void CopyFileData(const QString& source, const QString& target) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw platform::FileError("Cannot open file \"" + source.toStdString() + "\". " + in.errorString().toStdString());
    // The design's source handle shut out writers, so copying a file onto itself failed
    // when the target was created; emptying it here would lose the data instead.
    const QFileInfo sourceInfo(source), targetInfo(target);
    // Canonical paths follow symbolic links, so a link to the source is caught too. This must come
    // before the open below, which truncates.
    if (targetInfo.exists() && sourceInfo.canonicalFilePath() == targetInfo.canonicalFilePath())
        throw platform::FileError("Cannot create file \"" + target.toStdString() + "\". The file is in use.");
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw platform::FileError("Cannot create file \"" + target.toStdString() + "\". " + out.errorString().toStdString());
    // The size is taken once: a source that shrinks during the copy ends in a short read and
    // throws, and bytes appended later are not copied.
    for (const std::int64_t size : CopyBlockSizes(in.size())) {
        if (size == 0) continue; // the empty last block moves nothing
        std::vector<char> block(static_cast<size_t>(size));
        if (in.read(block.data(), size) != size) throw platform::FileError("Stream read error");
        if (out.write(block.data(), size) != size) throw platform::FileError("Stream write error");
    }
    // QFile buffers its writes, so a full disk may show only at the flush or the close; both are
    // checked before the copy counts as done.
    if (!out.flush()) throw platform::FileError("Stream write error");
    out.close();
    if (out.error() != QFileDevice::NoError) throw platform::FileError("Stream write error");
}

bool IsDirectory(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }
