// A process that changes a bookmark folder and is killed part-way by its own timer
// (SIGKILL after the given number of nanoseconds); the crash test looks at what it left.
//   bookmarks_crash_child OP DIR DELAY_NS
// OP: compact | put | replace | remove | copy, on the folder "f" ("copy" copies it over
// "otra"). DELAY_NS 0 runs to the end. Prints the nanoseconds the operation took.
#include "bookmarks/store/BookmarkFolders.h"
#include "bookmarks/store/TBookmarkFolder.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

using namespace bookmarks;

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const std::string op = argv[1];
    const QString dir = QString::fromUtf8(argv[2]);
    const long long delay = std::atoll(argv[3]);

    TBookmarkFolder folder(dir);
    if (op == "put" || op == "replace" || op == "remove") folder.OpenFolder("f");
    const std::string picture(20000, 'P');

    if (delay > 0) {
        timer_t timer;
        sigevent ev{};
        ev.sigev_notify = SIGEV_SIGNAL;
        ev.sigev_signo = SIGKILL;
        if (timer_create(CLOCK_MONOTONIC, &ev, &timer) != 0) return 3;
        itimerspec when{};
        when.it_value.tv_sec = time_t(delay / 1000000000);
        when.it_value.tv_nsec = long(delay % 1000000000);
        if (timer_settime(timer, 0, &when, nullptr) != 0) return 3;
    }
    const auto start = std::chrono::steady_clock::now();
    if (op == "compact") {
        CompactFolder(dir, "f");
    } else if (op == "put") {
        // The window's add: the picture appended, then the record placed.
        TBookmarkRecord r = BlankRecord();
        r.Description = "Nuevo en medio";
        r.Address = "http://nuevo/";
        folder.StoreBlob(TBlobKind::Picture, picture, r);
        folder.PutRecord(r, folder.Count());
    } else if (op == "replace") {
        TBookmarkRecord r = folder.ReadRecord(3);
        r.Description = "~ al final";
        folder.PutRecord(r, 3);
    } else if (op == "remove") {
        folder.RemoveRecord(folder.Count() / 3);
    } else if (op == "copy") {
        CopyFolder(dir, "f", "otra");
    } else {
        return 2;
    }
    const auto took = std::chrono::steady_clock::now() - start;
    std::printf("%lld\n", (long long)std::chrono::duration_cast<std::chrono::nanoseconds>(took).count());
    return 0;
}
