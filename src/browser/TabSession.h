#pragma once
// The tabs kept across runs and across closing: the session file of an installation (the
// tabs open, written while the program runs and when it ends) and the list of tabs closed
// in this run. Qt Core only; the main window fills them from its tabs (TVPrincipalTabs.cpp).
//
// Session file (SessionFilePath), all integers little-endian:
//   "KRXS"                      4 bytes, the mark of the format
//   version                     u32, 1
//   ended                       u32, 1 when the run that wrote it ended normally, 0 while it
//                               runs (a file left with 0 was left by a crash or a kill)
//   active                      u32, the position of the tab that was active
//   count                       u32, at most kSessionMaxTabs
//   count times:
//     address                   u32 length + that many bytes (UTF-8), at most kSessionMaxAddress
//     origin                    u32 length + bytes (UTF-8): the start-up bookmark the tab was
//                               opened for ("" for any other tab), at most kSessionMaxAddress
//     history                   u32 length + bytes: the engine's saved history of the tab
//                               (BrowserControl::SaveHistory), at most kSessionMaxHistory
//   digest                      32 bytes, SHA-256 of every byte before it
// A file that breaks any of these rules, is longer than kSessionMaxBytes or whose digest does
// not match is damaged and read as no session. Writing replaces the file atomically (a
// temporary file in the same folder, flushed to the disk, renamed over it).
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The most tabs a session keeps (the window's limit).
inline constexpr int kSessionMaxTabs = 255;
// The longest address kept (bytes of UTF-8); a tab with a longer one is left out.
inline constexpr int kSessionMaxAddress = 8 * 1024;
// The largest saved history kept for one tab; a larger one is dropped (the tab reopens its
// page without its back and forward list).
inline constexpr int kSessionMaxHistory = 64 * 1024;
// The bound of the whole file: a session of larger tabs keeps the histories that fit.
inline constexpr qint64 kSessionMaxBytes = 4 * 1024 * 1024;
// The most closed tabs kept for reopening.
inline constexpr int kClosedTabsMax = 10;

// The session file of the installation at installPath: one per installation, kept with the
// user's settings ($XDG_CONFIG_HOME/korrix/sesion-<digest>.dat, the digest of
// platform::InstallationDigest), so that a copy of an installation starts without one.
QString SessionFilePath(const QString& installPath);

// One tab as it is kept.
struct TKeptTab {
    QString Address;
    // The start-up bookmark address the tab was opened for, "" for any other tab.
    QString Origin;
    QByteArray History;
    bool operator==(const TKeptTab&) const = default;
};

struct TSession {
    QList<TKeptTab> Tabs;
    int Active = 0;
    // True when the run that wrote it ended normally.
    bool Ended = false;
    bool operator==(const TSession&) const = default;
};

// The file's bytes for session, within the bounds above: tabs past kSessionMaxTabs, and those
// without an address or with one longer than kSessionMaxAddress, are left out (Active then
// points at the same tab, or at 0 when it was left out); histories over kSessionMaxHistory,
// or that would take the file past kSessionMaxBytes, are kept empty.
QByteArray EncodeSession(const TSession& session);
// The session bytes hold, or nothing when they are damaged (any rule of the format broken).
std::optional<TSession> DecodeSession(const QByteArray& bytes);

// Reads the session file at path: nothing when it is missing, unreadable or damaged.
std::optional<TSession> ReadSessionFile(const QString& path);
// Replaces the file at path with session (EncodeSession), atomically: on failure the old
// file stays whole and false comes back; no temporary file is left behind.
bool WriteSessionFile(const QString& path, const TSession& session);

// The tabs closed in this run, the last closed first, at most kClosedTabsMax (the oldest
// goes when an eleventh comes).
class TClosedTabs {
public:
    // Keeps tab (one without an address is not kept).
    void Push(TKeptTab tab);
    // The last closed tab, taken off the list; nothing when the list is empty.
    std::optional<TKeptTab> Pop();
    int Count() const { return int(tabs_.size()); }

private:
    QList<TKeptTab> tabs_;
};
