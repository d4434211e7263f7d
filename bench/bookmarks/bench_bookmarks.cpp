// Store operations on a big folder beside the file copies they should cost about as much as.
//   BM_PutRecord            a new record placed in the middle of a 10,000-record folder
//   BM_RewriteRecordFile    one sequential rewrite of that record file (open, write, close)
//   BM_RewriteRecordFileSafely   the same, as a replacement that survives a crash (temp
//                           file, flush to disk, rename): what a safe save costs
//   BM_CompactFolder        compaction of 10,000 records with 50 MB of pictures
//   BM_CpBothFiles          `cp` of that folder's two files
//   BM_CpBothFilesAndFlush  the same with the copies flushed to disk
// The folders live in $TMPDIR (default /tmp), on the disk the bookmarks would be on.
#include "bookmarks/store/BookmarkFolders.h"
#include "bookmarks/store/TBookmarkFolder.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace bookmarks;

namespace {

constexpr int kRecords = 10000;
constexpr int kPictureSize = 5000; // 10,000 x 5,000 bytes = 50 MB of blobs

std::string Description(int k) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "Bookmark %05d", k);
    return buf;
}

// A folder of kRecords records in order, with or without a picture each.
void MakeFolder(const QString& dir, const QString& name, bool pictures) {
    QByteArray dbb, mbb;
    dbb.reserve(kRecords * kRecordSize);
    const std::string picture(kPictureSize, 'j');
    for (int k = 0; k < kRecords; ++k) {
        TBookmarkRecord r = BlankRecord();
        r.Description = Description(k);
        r.Address = "https://example.org/page/" + std::to_string(k);
        if (pictures) {
            r.PictureOffset = int32_t(mbb.size());
            r.PictureSize = kPictureSize;
            mbb.append(picture.data(), kPictureSize);
        }
        const TRecordBytes b = PackRecord(r);
        dbb.append(b.data(), kRecordSize);
    }
    for (const auto& [ext, bytes] : {std::pair{".dbb", &dbb}, std::pair{".mbb", &mbb}}) {
        QFile f(dir + "/" + name + ext);
        if (!f.open(QIODevice::WriteOnly) || f.write(*bytes) != bytes->size()) std::abort();
    }
}

void WriteFile(const std::string& path, const QByteArray& bytes, bool safely) {
    const std::string target = safely ? path + ".tmp" : path;
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size()) std::abort();
    if (safely && ::fdatasync(fd) != 0) std::abort();
    ::close(fd);
    if (safely && ::rename(target.c_str(), path.c_str()) != 0) std::abort();
}

void BM_PutRecord(benchmark::State& state) {
    QTemporaryDir dir;
    MakeFolder(dir.path(), "f", false);
    TBookmarkFolder folder(dir.path());
    folder.OpenFolder("f");
    int k = 0;
    for (auto _ : state) {
        TBookmarkRecord r = BlankRecord();
        r.Description = Description(kRecords / 2) + " " + std::to_string(k++);
        r.Address = "https://example.org/new";
        benchmark::DoNotOptimize(folder.PutRecord(r, folder.Count()));
    }
}

void RewriteRecordFile(benchmark::State& state, bool safely) {
    QTemporaryDir dir;
    MakeFolder(dir.path(), "f", false);
    QFile f(dir.path() + "/f.dbb");
    if (!f.open(QIODevice::ReadOnly)) std::abort();
    const QByteArray bytes = f.readAll();
    const std::string path = (dir.path() + "/f.dbb").toStdString();
    for (auto _ : state) WriteFile(path, bytes, safely);
}

void BM_RewriteRecordFile(benchmark::State& state) { RewriteRecordFile(state, false); }
void BM_RewriteRecordFileSafely(benchmark::State& state) { RewriteRecordFile(state, true); }

void BM_CompactFolder(benchmark::State& state) {
    QTemporaryDir dir;
    MakeFolder(dir.path(), "f", true);
    for (auto _ : state) CompactFolder(dir.path(), "f");
}

void CpBothFiles(benchmark::State& state, bool flush) {
    QTemporaryDir dir;
    MakeFolder(dir.path(), "f", true);
    const std::string from = dir.path().toStdString(), to = from + "/copia";
    ::mkdir(to.c_str(), 0755);
    const std::string dbb = from + "/f.dbb", mbb = from + "/f.mbb";
    char* argv[] = {const_cast<char*>("cp"), const_cast<char*>(dbb.c_str()), const_cast<char*>(mbb.c_str()),
                    const_cast<char*>(to.c_str()), nullptr};
    for (auto _ : state) {
        pid_t pid;
        int status = 0;
        if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv, environ) != 0 || ::waitpid(pid, &status, 0) != pid ||
            status != 0)
            std::abort();
        if (flush) {
            for (const char* name : {"/f.dbb", "/f.mbb"}) {
                const int fd = ::open((to + name).c_str(), O_RDONLY | O_CLOEXEC);
                if (fd < 0 || ::fdatasync(fd) != 0) std::abort();
                ::close(fd);
            }
        }
    }
}

void BM_CpBothFiles(benchmark::State& state) { CpBothFiles(state, false); }
void BM_CpBothFilesAndFlush(benchmark::State& state) { CpBothFiles(state, true); }

BENCHMARK(BM_PutRecord)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RewriteRecordFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RewriteRecordFileSafely)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompactFolder)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CpBothFiles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CpBothFilesAndFlush)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
