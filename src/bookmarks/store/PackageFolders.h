#pragma once
// Bookmark folders that packages bring: tessaro's ".twb" packages and the update check's.
// A package is first unpacked whole into a scratch folder; InstallPackageFolders then puts
// each of its folders into the bookmarks directory, one commit each (BookmarkFolders.h):
//   - a folder the directory does not have, or one still exactly as a package put it in
//     place (its files' digest is the one the package record holds), is replaced by the
//     package's files: the publisher keeps authority over what it published;
//   - any other folder of that name (the person changed it since, or it never came from a
//     package) is merged: every live bookmark of the package goes in, replacing the
//     person's first live bookmark of the same whole address; the person's other bookmarks
//     stay with their notes and pictures. A replaced bookmark takes the package's
//     description, address and picture, and keeps the person's notes and start-up mark
//     (the package's notes, and the person's picture, only where the other has none).
// Nothing the person added is lost; a merged folder is the person's from then on.
//
// The package record, kPackageRecordName in the bookmarks directory: one line per folder a
// package put in place, "<digest> <folder name>\n" (the digest in lower-case hex, the name
// in UTF-8), where the digest is SHA-256 over the record file's length (8 bytes,
// little-endian), its bytes, the blob file's length and its bytes (an absent blob file is
// empty). It is replaced atomically (a work file beside it, renamed over it, never written
// through a link); a missing, oversized or unreadable record counts as empty, and a line
// that does not parse is left out.
#include "platform/folderlock.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace bookmarks {

// The package record's file name in the bookmarks directory.
inline constexpr char kPackageRecordName[] = ".korrix-paquetes";

// True when the entry of a bookmark package at parts (its folders, then its file name) is
// a file of one of the package's folders: a name ending in ".dbb" or ".mbb" (any case) at
// the package's top. The other entries are plain files the package also brings.
bool IsPackageFolderFile(const QStringList& parts);

// Puts the folders of the package unpacked in unpackedDir (each top-level "*.dbb", any
// case, with the ".mbb" of the same folder name) into bookmarksDir (created, one level,
// when missing), as the header says, and updates the package record. held is the writers'
// lock of bookmarksDir that the caller holds for the whole installation (and advances
// afterwards). Answers the names of the folders that arrived, in file-name order.
// Throws FolderNameError, before anything is written, when the package holds a top-level
// ".mbb" without its ".dbb", a store work file (".dbn", ".db2", ".mb2", ".dbt") or a
// folder file whose name is no valid folder name; BookmarkFileError when a folder could not
// be put in place (the folders before it have arrived and are recorded, it stays as it was).
std::vector<QString> InstallPackageFolders(const platform::FolderLock& held, const QString& bookmarksDir,
                                           const QString& unpackedDir);

// The digest the package record holds for folder name of bookmarksDir as it is now (empty
// when the folder does not exist).
QString FolderDigest(const QString& bookmarksDir, const QString& name);

} // namespace bookmarks
