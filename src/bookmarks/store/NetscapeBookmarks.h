#pragma once
// Bookmarks that travel between browsers: the Netscape bookmark file every desktop browser
// imports and exports, read into folders of the store and written from them.
//
// The file is loose HTML:
//     <!DOCTYPE NETSCAPE-Bookmark-file-1>
//     <META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=UTF-8">
//     <TITLE>Bookmarks</TITLE><H1>Bookmarks</H1>
//     <DL><p>
//         <DT><H3 ADD_DATE="...">Folder</H3>
//         <DL><p>
//             <DT><A HREF="https://..." ADD_DATE="...">Title</A>
//             <DD>Description
//             <HR>
//         </DL><p>
//     </DL><p>
// Tags and attribute names in any case, <DT> and <p> never closed, entities in text and
// attribute values, UTF-8 or the charset the META names. Our export adds two attributes
// to a link that other browsers ignore: KORRIX_CHECKED="1" (opened at start) and
// KORRIX_PICTURE (the thumbnail as a data: address of a JPEG).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

namespace bookmarks {

struct TTravelLink {
    QString Title;
    QString Address;
    QString Notes; // lines separated by "\n"
    bool Checked = false;
    QByteArray Picture; // a JPEG, or empty
};

// The links of one folder of the file, in file order; Path is the chain of folder names
// from the top ("" for links outside any folder, named by the file's heading).
struct TTravelFolder {
    QStringList Path;
    std::vector<TTravelLink> Links;
};

struct TTravelFile {
    QString Heading; // the <H1> text
    std::vector<TTravelFolder> Folders; // each folder once, in the order first met
};

// Reads a Netscape bookmark file. Never throws on malformed input: what cannot be
// understood is passed over. Folders without links are left out. Folders nested deeper
// than 32 levels are not kept as folders: their links go into their ancestor at level 32.
// Time and memory grow linearly with the file.
TTravelFile ParseNetscapeBookmarks(const QByteArray& bytes);

// A Netscape bookmark file holding folders, one <H3> each, with their links.
QByteArray WriteNetscapeBookmarks(const std::vector<TTravelFolder>& folders);

// The folder name a path of nested folders gets in the store: the names joined by
// " - ", characters a file name cannot hold replaced by "_", cut to fit a file name;
// heading names the links outside any folder (path empty).
QString TravelFolderName(const QStringList& path, const QString& heading);

// An address as the store keeps it: its encoded ASCII form (percent escapes, punycode).
std::string StoredAddress(const QString& address);

// True when bytes are a Netscape bookmark file: the file's doctype names it in its first
// kilobyte, or, without it, the file holds a <DL> list whose links ParseNetscapeBookmarks
// finds. A page of some other kind, a picture or an empty file is none.
bool IsNetscapeBookmarkFile(const QByteArray& bytes);

// What an import did.
struct TImportReport {
    int Imported = 0;  // bookmarks added
    int Folders = 0;   // folders that received bookmarks (new or merged into)
    int Skipped = 0;   // links refused: script or internal addresses, too long, duplicates
    QStringList Names; // the folders that received bookmarks, in the file's order

    // "N favoritos en M carpetas; K omitidos"
    QString Text() const;
};

// Imports the Netscape bookmark file bytes into bookmarksDir: each folder of the file
// becomes the store folder TravelFolderName gives, merged into one of that name when it
// exists (nothing there is replaced or removed). A link is skipped and counted when its
// address is empty, a script or an internal place (javascript:, place:, data:), longer
// than a record holds, or already in the folder. Each folder is written whole beside the
// bookmarks and then put in place as one step, so a failure leaves every folder as it
// was before or after its own import. The writers' lock is held from the read of a folder
// to the install of its merge, so nothing another writer adds meanwhile is lost. merged,
// when given, is called with a folder's name once its merge is written, right before the
// install (the lock held). Throws what the store throws.
TImportReport ImportNetscapeBookmarks(const QString& bookmarksDir, const QByteArray& bytes,
                                     const std::function<void(const QString&)>& merged = {});

// Removes the work folders that imports killed midway left in bookmarksDir (".importar-"
// and six letters or digits), with the files in them; the work folder of an import still
// running (in any process) stays. Links are never followed.
void SweepImportLeftovers(const QString& bookmarksDir);

// The given folders of bookmarksDir (all of them, in listing order, when names is empty)
// with their live bookmarks, notes, checked marks and pictures, as a Netscape file.
// Throws BookmarkError for a folder that does not exist.
QByteArray ExportNetscapeBookmarks(const QString& bookmarksDir, const QStringList& names = {});

} // namespace bookmarks
