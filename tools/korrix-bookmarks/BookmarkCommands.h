#pragma once
// The subcommands of korrix-bookmarks. Each gets the arguments after its name (UTF-8
// decoded) and answers the exit code; bad usage throws UsageError, store failures throw
// their own errors. Texts are UTF-8 here and Windows-1252 in the folder files; what the
// tool shows of a folder reads character references as the windows do (StoredText.h).
// A command that writes holds off the folder's other writers from reading to writing.
#include <QStringList>
#include <stdexcept>

namespace bookmark_tool {

// Wrong number or form of arguments: main prints the command's usage and exits with 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A refusal the user can act on (no such folder, no picture ...): exit code 1.
class ToolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Command {
    const char* name;
    const char* usage; // arguments after the name
    const char* help;  // one line, Spanish
    int (*run)(const QStringList& args);
};

// One line per record: index, checked, deleted, description, address, notes size and
// picture size ("-" when the run is absent), separated by tabs.
int RunList(const QStringList& args);
// A new record through PutRecord; prints its index.
int RunAdd(const QStringList& args);
// A new description through PutRecord; prints the record's new index.
int RunDescribe(const QStringList& args);
int RunRemove(const QStringList& args);
// Writes the record's notes (LF line ends, UTF-8) to FILE, or to standard output for "-".
int RunNotes(const QStringList& args);
// Writes the record's picture to OUT.jpg.
int RunPicture(const QStringList& args);
int RunCompact(const QStringList& args);
// One line per folder: name, then "reciente" or "-"; the change counter is not touched.
int RunFolders(const QStringList& args);
// Imports a Netscape bookmark file (what browsers export) into DIR; prints what it did.
int RunImport(const QStringList& args);
// Writes DIR's folders (all, or those named) as a Netscape bookmark file.
int RunExport(const QStringList& args);
// Writes an update server's files for DIR's folders (all, or those named) into OUT: one
// package per folder and uploads.cfg (updates/UpdatePublishing.h); one line per folder
// ("nuevo" or "igual", package, folder), per withdrawn package and for the list.
// --dry-run says the same and writes nothing.
int RunPublish(const QStringList& args);

} // namespace bookmark_tool
