#pragma once
// Addresses as the main window reads them: whether a typed one loads anything, and the
// rewriting of local-file addresses for the bookmarks window. (The typed-address history
// is settings/TypedHistory.h; the drawing lock is platform/updatelock.h.)
#include <QString>

// True when Enter on typed, over the page at shown, starts no load of a document: typed
// is empty or blank, is a bare "#fragment", or names shown's document with a fragment
// ("http://h/p.html#b" over "http://h/p.html" or "http://h/p.html#a"; compared as the
// engine resolves typed addresses).
bool TypedStartsNoLoad(const QString& shown, const QString& typed);

// Rewrites a "file:///" address with a drive letter into the two-slash form:
// "file:///C:/docs/a.htm" and "file:///C|/docs/a.htm" give "file://C:/docs/a.htm".
// Every other address (no "file:///" at the start, or no letter followed by ":" or "|"
// after it, as with "file:///home/...") comes back unchanged.
QString FileUrlToPath(const QString& address);
