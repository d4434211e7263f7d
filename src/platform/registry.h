#pragma once
// The registry seam: the roots HKEY_CLASSES_ROOT, HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE
// with their keys and values, kept in one text file in the .reg export format
// ("Windows Registry Editor Version 5.00", written as UTF-8).
//
// Names and texts are Windows-1252 byte strings. Key and value names match case-blind
// and keep the spelling they were created with; the empty value name is the key's default
// value. Key paths take '\' between levels; a leading '\' is ignored; "" is the root.
//
// Every operation reads the file afresh and keeps nothing. Every change is a
// read-modify-write under an exclusive lock across processes (the FileLock of
// "<file>.lock": no link followed, at most kFileLockWaitMs of waiting) ending in an atomic replace, so concurrent writers lose nothing. A file that cannot be
// parsed is renamed "<file>.damaged-YYYYMMDD-HHMMSS" and an empty registry starts afresh.
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class RegRoot { ClassesRoot, CurrentUser, LocalMachine };

// "HKEY_CLASSES_ROOT" / "HKCR", "HKEY_CURRENT_USER" / "HKCU", "HKEY_LOCAL_MACHINE" / "HKLM",
// any letter case; nothing for other names.
std::optional<RegRoot> RegRootFromName(std::string_view name);
// The long name ("HKEY_CURRENT_USER").
std::string RegRootName(RegRoot root);

// Value types with their Windows numbers; the store keeps other numbers as raw bytes.
enum class RegType : uint32_t {
    None = 0, String = 1, ExpandString = 2, Binary = 3, DWord = 4, MultiString = 7, QWord = 11
};

// "REG_SZ", "REG_EXPAND_SZ", "REG_DWORD", ... ("REG_0x<hex>" for numbers without a name).
std::string RegTypeName(RegType type);

struct RegValue {
    std::string name;       // "" for the default value
    RegType type = RegType::String;
    // String and ExpandString: the text, without terminator. Other types: the raw bytes
    // (a DWord is 4 bytes, little-endian).
    std::string data;

    // The number of a DWord value (0 when data is not 4 bytes).
    uint32_t dword() const;
    static RegValue Text(std::string name, std::string text, RegType type = RegType::String);
    static RegValue Number(std::string name, uint32_t number);
};

// The registry held in memory: what the file says, and what a change does to it.
class RegistryTree {
public:
    RegistryTree();
    ~RegistryTree();
    RegistryTree(const RegistryTree& other);
    RegistryTree& operator=(const RegistryTree& other);
    RegistryTree(RegistryTree&&) noexcept;
    RegistryTree& operator=(RegistryTree&&) noexcept;

    // Parses the file's bytes (UTF-8 with or without BOM, or UTF-16LE with BOM; "REGEDIT4"
    // files as Windows-1252). Empty input is an empty registry. Nothing on malformed input;
    // error then says why and on which line.
    static std::optional<RegistryTree> Parse(std::string_view bytes, std::string* error = nullptr);

    // The .reg text of the whole registry (UTF-8, CRLF): the header, then every key that
    // exists, parents before children, sub-keys sorted case-blind, values in stored order.
    std::string Serialize() const;
    // The same for one key and everything below it; nothing when the key does not exist.
    std::optional<std::string> SerializeKey(RegRoot root, std::string_view path) const;

    bool KeyExists(RegRoot root, std::string_view path) const;
    std::optional<RegValue> FindValue(RegRoot root, std::string_view path, std::string_view name) const;

    // Creates the key and its missing parents. Throws RegistryError for a path with an
    // empty level, a name with control characters or longer than 255 characters, or a
    // key deeper than 512 levels.
    void CreateKey(RegRoot root, std::string_view path);
    // Creates the key as needed and sets the value (replacing one of the same name, which
    // keeps its spelling). Throws RegistryError as CreateKey, and for a value name with
    // control characters.
    void SetValue(RegRoot root, std::string_view path, RegValue value);
    // False when the key or the value does not exist.
    bool DeleteValue(RegRoot root, std::string_view path, std::string_view name);
    // Deletes the key with its values and sub-keys; false when it does not exist or is a root.
    bool DeleteKey(RegRoot root, std::string_view path);

    // Names of the sub-keys (sorted case-blind) and the values (stored order) of a key;
    // empty when the key does not exist.
    std::vector<std::string> SubKeys(RegRoot root, std::string_view path) const;
    std::vector<RegValue> Values(RegRoot root, std::string_view path) const;

    struct Key;

private:
    std::unique_ptr<Key> roots_[3];
};

// The registry file of this user: $KORRIX_REGISTRY, else $XDG_CONFIG_HOME/korrix/registry.reg,
// else ~/.config/korrix/registry.reg. Read at every call (a test points it elsewhere by
// setting KORRIX_REGISTRY).
QString DefaultRegistryFile();

// One registry file, opened anew for every call.
class Registry {
public:
    explicit Registry(QString file = DefaultRegistryFile());
    const QString& file() const { return file_; }

    // What the file holds now (an empty registry when there is no file). A damaged file is
    // moved aside first. Throws RegistryError only when the file exists but cannot be read.
    RegistryTree Load() const;

    // Runs change on the current contents under the lock and saves the result atomically
    // when change returns true; returns what change returned. Throws RegistryError when the
    // file cannot be locked (another writer held the lock for the whole wait included) or
    // saved (the old file then stays as it was).
    bool Update(const std::function<bool(RegistryTree&)>& change);

    bool KeyExists(RegRoot root, std::string_view path) const;
    std::optional<RegValue> ReadValue(RegRoot root, std::string_view path, std::string_view name) const;
    void CreateKey(RegRoot root, std::string_view path);
    void SetString(RegRoot root, std::string_view path, std::string_view name, std::string_view text);
    void SetExpandString(RegRoot root, std::string_view path, std::string_view name, std::string_view text);
    void SetDWord(RegRoot root, std::string_view path, std::string_view name, uint32_t number);
    // The file is left untouched when the value is already stored with that type and data.
    void SetValue(RegRoot root, std::string_view path, RegValue value);
    // False (and the file untouched) when the key or the value does not exist.
    bool DeleteValue(RegRoot root, std::string_view path, std::string_view name);
    bool DeleteKey(RegRoot root, std::string_view path);
    std::vector<std::string> SubKeys(RegRoot root, std::string_view path) const;
    std::vector<RegValue> Values(RegRoot root, std::string_view path) const;

    // The .reg text of the whole registry as it stands.
    std::string Export() const;

private:
    QString file_;
};

} // namespace platform
