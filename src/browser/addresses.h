#pragma once
// The address box's typed-address history (kept in Prefs.ini as url1..url20), the
// rewriting of local-file addresses for the bookmarks window, and the drawing locks.
#include <QString>
#include <QStringList>
#include <string>
#include <string_view>

class QWidget;

// The most addresses the history keeps.
inline constexpr int kTypedHistoryMax = 20;

// Appends to list the values of url1, url2, ... of ProgramSection in prefsPath, in that
// order, stopping at the first missing key or after url20.
void LoadTypedHistory(const QString& prefsPath, QStringList& list);

// Records a completed address at the top of list: false (list unchanged) when list already
// holds it exactly, letter case included; otherwise it is inserted at position 0, the
// entries beyond kTypedHistoryMax are dropped, and true is returned.
bool AddTypedAddress(QStringList& list, const QString& address);

// True when Enter on typed, over the page at shown, starts no load of a document: typed
// is empty or blank, is a bare "#fragment", or names shown's document with a fragment
// ("http://h/p.html#b" over "http://h/p.html" or "http://h/p.html#a"; compared as the
// engine resolves typed addresses).
bool TypedStartsNoLoad(const QString& shown, const QString& typed);

// Replaces the stored history by list: the old registry key
// HKEY_CURRENT_USER\Software\Dunmarel\<section>\Typed is deleted (its result ignored),
// then url1..urlN are written in section of prefsPath. Keys above N are left alone.
// Throws what WriteIniValue throws; the keys before the failing one stay written.
void SaveTypedHistory(const QString& prefsPath, std::string_view section, const QStringList& list);

// Forgets the stored history: the registry key of SaveTypedHistory is deleted (its result
// ignored) and url1..url20 are removed from section of prefsPath (the file found
// case-blind, as ReadIniValue finds it). Throws what the settings file's writes throw;
// the keys before the failing one stay removed.
void ClearTypedHistory(const QString& prefsPath, std::string_view section);

// The registry key SaveTypedHistory deletes for section.
std::string TypedHistoryRegKey(std::string_view section);

// Rewrites a "file:///" address with a drive letter into the two-slash form:
// "file:///C:/docs/a.htm" and "file:///C|/docs/a.htm" give "file://C:/docs/a.htm".
// Every other address (no "file:///" at the start, or no letter followed by ":" or "|"
// after it, as with "file:///home/...") comes back unchanged.
QString FileUrlToPath(const QString& address);

// The program's one drawing lock: LockDrawing(window) stops window repainting (a lock
// another window held is released first); UnlockDrawing() releases it, whichever window
// holds it. Nothing when nothing is locked.
void LockDrawing(QWidget* window);
void UnlockDrawing();
// The window LockDrawing holds, or nullptr.
QWidget* DrawingLockHolder();

// With true, stops every top-level window of the program repainting; with false,
// releases that lock or the one LockDrawing holds.
void LockScreen(bool on);
