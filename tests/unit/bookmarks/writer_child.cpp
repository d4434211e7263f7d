// A writer of a bookmark folder in a process of its own, as another korrix, tessaro or a
// tool would be: adds COUNT bookmarks "TAG k" to folder NAME of DIR, each with a picture
// that names it, with the folder opened once. A write the store refuses because another
// writer changed the folder is done again on the folder read anew.
//   bookmarks_writer_child DIR NAME TAG COUNT
// Exits 0 when every bookmark was added, 3 when the store kept refusing.
#include "bookmarks/store/TBookmarkFolder.h"

#include <cstdlib>
#include <string>

using namespace bookmarks;

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    const QString dir = QString::fromUtf8(argv[1]), name = QString::fromUtf8(argv[2]);
    const std::string tag = argv[3];
    const int count = std::atoi(argv[4]);
    TBookmarkFolder folder(dir);
    folder.OpenFolder(name);
    for (int k = 0; k < count; ++k) {
        const std::string description = tag + " " + std::to_string(1000 + k);
        int attempts = 0;
        for (;;) {
            try {
                TBookmarkRecord r = BlankRecord();
                r.Description = description;
                r.Address = "http://" + tag + "/" + std::to_string(k);
                folder.StoreBlob(TBlobKind::Picture, "picture of " + description, r);
                folder.PutRecord(r, folder.Count());
                break;
            } catch (const BookmarkError&) {
                if (++attempts > 1000) return 3;
                folder.OpenFolder(name);
            }
        }
    }
    return 0;
}
