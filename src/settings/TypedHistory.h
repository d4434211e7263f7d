#pragma once
// The address box's typed-address history: the addresses a person typed and reached, the
// newest first, at most kTypedAddressCount of them, kept in the program section of
// Prefs.ini as url1 .. url20 (settings/ProgramSettings.h). The object owns the list; the
// address box shows it. Every store of the list is one replacement of the file, so
// another reader finds the old list or the new one, never a mix of both.
#include "settings/ProgramSettings.h"

#include <QString>
#include <QStringList>
#include <string>

namespace settings {

class TypedHistory {
public:
    // The history of prefsPath, empty until Load().
    explicit TypedHistory(QString prefsPath);

    // Reads the stored list from one read of the file: url1, url2, ... in that order, up to
    // the first missing key or url20. The list read replaces the one held.
    void Load();

    // The list, newest first.
    const QStringList& Addresses() const { return addresses_; }

    // Replaces the list held (the entries beyond kTypedAddressCount dropped); nothing is
    // stored until Save().
    void Assign(QStringList addresses);

    // Puts address at the top of the list held: false (the list unchanged) when it holds
    // address already, letter case included; otherwise the entries beyond
    // kTypedAddressCount are dropped and true is returned. Nothing is stored until Save().
    bool Add(const QString& address);

    // Stores the list held: the old registry key (RegistryKey()) is deleted, its result
    // ignored, and url1..urlN are written in one replacement of the file; keys above N are
    // left alone. Throws platform::IniError when the file cannot be written; it then keeps
    // its old list whole.
    void Save() const;

    // Forgets the history: the list held is emptied, the registry key deleted (its result
    // ignored) and url1..url20 are removed from the file in one replacement (no file is
    // made, nothing is written when none is there). Throws platform::IniError when the file
    // cannot be written; it then keeps its old list whole.
    void Clear();

    // The registry key where an older version kept the history,
    // HKEY_CURRENT_USER\Software\Dunmarel\Korrix\Typed.
    static std::string RegistryKey();

    // The rule of Add on any list.
    static bool AddTo(QStringList& list, const QString& address);

private:
    QString prefsPath_;
    QStringList addresses_;
};

} // namespace settings
