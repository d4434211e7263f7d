#pragma once
// What the two halves of the bookmarks window share (TBook.cpp, its behaviour, and
// TBookForm.cpp, its form and lists): the data a bookmark line carries, the search box's
// height, and the guards of a command.
#include "bookmarks/TBookHost.h"

#include <QApplication>

namespace bookmarks::book_parts {

// The height of the search box `buscar`; its results fill the rest of the lists' panel.
inline constexpr int kSearchBoxHeight = 21;

// What a line of `Browse` carries: the record it shows, and that record's description and
// address as stored when the line was filled.
inline constexpr int kRecordRole = Qt::UserRole;
inline constexpr int kDescriptionRole = Qt::UserRole + 1;
inline constexpr int kAddressRole = Qt::UserRole + 2;

// The screen lock of the host, released on every way out.
class ScreenLock {
public:
    explicit ScreenLock(TBookHost* host) : host_(host) { host_->LockScreen(true); }
    ~ScreenLock() { host_->LockScreen(false); }
    ScreenLock(const ScreenLock&) = delete;
    ScreenLock& operator=(const ScreenLock&) = delete;

private:
    TBookHost* host_;
};

// The hourglass for the length of a command.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Detaches the folder-change handling and attaches it again as it was.
class Detach {
public:
    explicit Detach(bool& attached) : attached_(attached), was_(attached) { attached_ = false; }
    ~Detach() { attached_ = was_; }
    Detach(const Detach&) = delete;
    Detach& operator=(const Detach&) = delete;

private:
    bool& attached_;
    bool was_;
};

} // namespace bookmarks::book_parts
