#pragma once
// The publisher's side of the update check: the files an update server holds, made from
// bookmark folders. An output folder gets one package per folder and the list uploads.cfg
// naming them, ready to copy to any static web server.
//
// A package is a cabinet holding a compacted copy of the folder's pair (name.dbb and
// name.mbb, the folder's own name, UTF-8 in the cabinet where it is not ASCII). Its file
// name is ASCII with no spaces or dots before the extension, so every server and every
// URL carries it as it is: the folder's name transliterated (accents dropped, other
// characters as "_"), a "-", 12 hexadecimal digits of a digest of the folder's name and
// its compacted files, and ".twb" ("Econom\u00eda" with some content gives
// "Economia-3fa4c2e19b07.twb"). A folder that changes gets a new name, which the check
// fetches because it has not received it; one that stays keeps its name, and its file
// is not written again.
//
// The list is rewritten only when its bytes change, and names exactly the folders
// published, in the order given: "[bookmarks]" then "1=<package>", "2=..." (CR LF line
// ends). Packages that the previous list named and this one does not are withdrawn: they
// leave the list, and the file goes too when it has the form of a published package.
// Writes come in an order that keeps the folder sound for a reader at every moment: the
// new packages, then the list (replaced atomically), then the withdrawn packages.
// A new list never bears the same time in whole seconds as the one it replaced (servers
// tell versions apart by it): one written within the same second is dated a second later.
#include "platform/errors.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// Publishing refused (a folder that does not exist, an output folder that cannot be
// written, too many folders); what() says why, in Spanish, for the person.
class PublishError : public platform::KorrixError {
public:
    using platform::KorrixError::KorrixError;
};

// What publishing did, or with a dry run would do, to one folder.
struct TPublishedFolder {
    QString Folder;   // the folder's name as its files spell it
    QString Package;  // its package's file name in the output folder
    bool Made = false; // a new package; false: the folder's package was already there
};

struct TPublishReport {
    std::vector<TPublishedFolder> Folders; // in list order
    QStringList Withdrawn;                 // names of the previous list that leave it
    QStringList Removed;                   // of those, the package files removed
    bool ListChanged = false;              // uploads.cfg written (its bytes changed)
};

// The ASCII part of a package name for folder: letters without their accents (and a few
// letters spelt out: "\u00df" as "ss", "\u00e6" as "ae" ...), digits, "-" and "_"; any other
// run of characters becomes one "_", none at either end; at most 48 characters;
// "carpeta" when nothing is left.
QString AsciiFolderName(const QString& folder);

// The package name of folder whose compacted files have the store's digest folderDigest
// (bookmarks::FolderDigest): AsciiFolderName, "-", 12 hex digits, ".twb".
QString PublishedPackageName(const QString& folder, const QString& folderDigest);

// The bytes of an update list naming packages in order.
QByteArray UpdateListBytes(const QStringList& packages);

// Publishes folders of bookmarksDir (all of its folders, in listing order, when empty)
// into outDir (made, with its parents, when missing) as the header says. Each folder is
// read under the writers' lock of bookmarksDir (whose lock file is made when missing), and
// nothing of it is changed. With dryRun nothing is written but a scratch copy in the
// system's temporary folder, and the report says what a real run would do. Throws PublishError or the store's errors
// (bookmarks::BookmarkError) and cab::CabWriteError; what was written before the failure
// is sound (the list names only packages that are there).
TPublishReport PublishFolders(const QString& bookmarksDir, const QString& outDir, const QStringList& folders,
                              bool dryRun);
