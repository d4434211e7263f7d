#pragma once
// The rewriting of local-file addresses for the bookmarks window. (The typed-address
// history is settings/TypedHistory.h; the drawing lock is platform/updatelock.h.)
#include <QString>
#include <QStringList>
#include <string>
#include <string_view>

// Rewrites a "file:///" address with a drive letter into the two-slash form:
// "file:///C:/docs/a.htm" and "file:///C|/docs/a.htm" give "file://C:/docs/a.htm".
// Every other address (no "file:///" at the start, or no letter followed by ":" or "|"
// after it, as with "file:///home/...") comes back unchanged.
QString FileUrlToPath(const QString& address);

// ---- Old names, until the main window is retargeted ---------------------------------------
// browser/TVPrincipal.cpp and TVPrincipalCommands.cpp still call these; this block goes
// once they use platform::LockDrawing / platform::UnlockDrawing and own a
// settings::TypedHistory. Nothing else may use it.
#include "platform/updatelock.h"
#include "settings/TypedHistory.h"

using platform::LockDrawing;
using platform::UnlockDrawing;

inline void LoadTypedHistory(const QString& prefsPath, QStringList& list) {
    settings::TypedHistory history(prefsPath);
    history.Load();
    list.append(history.Addresses());
}

inline bool AddTypedAddress(QStringList& list, const QString& address) {
    return settings::TypedHistory::AddTo(list, address);
}

inline void SaveTypedHistory(const QString& prefsPath, std::string_view, const QStringList& list) {
    settings::TypedHistory history(prefsPath);
    history.Assign(list);
    history.Save();
}

inline void ClearTypedHistory(const QString& prefsPath, std::string_view) { settings::TypedHistory(prefsPath).Clear(); }
