// A process changing a folder is killed with SIGKILL at random moments; every time, the
// folder must then open holding exactly what it held before the operation or after it.
#include "BookmarkTestUtil.h"
#include "TempDir.h"
#include "bookmarks/store/TBookmarkFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cerrno>
#include <csignal>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace bookmarks;
using bookmark_tests::FilesIn;
using bookmark_tests::Noise;
using bookmark_tests::SeeFolder;
using bookmark_tests::SeenRecord;

namespace {

struct Outcome {
    int status = 0;
    std::string output;
};

// Runs the child to its end (delay 0) or until its timer kills it.
Outcome RunChild(const std::string& op, const QString& dir, long long delayNs) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    const std::string path = BOOKMARKS_CRASH_CHILD, dirArg = dir.toStdString(), delayArg = std::to_string(delayNs);
    char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>(op.c_str()), const_cast<char*>(dirArg.c_str()),
                    const_cast<char*>(delayArg.c_str()), nullptr};
    pid_t pid;
    const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (rc != 0) {
        ::close(pipeFds[0]);
        throw std::runtime_error("cannot start " + path);
    }
    Outcome out;
    char buf[256];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) out.output.append(buf, size_t(n));
    ::close(pipeFds[0]);
    while (::waitpid(pid, &out.status, 0) < 0 && errno == EINTR) {
    }
    return out;
}

// Folder "f": 240 records in no order, some Deleted, pictures and notes, dead bytes and
// two records sharing a run; folder "otra" is the target of the copy.
void MakeFixture(const QString& dir) {
    std::mt19937 gen(99);
    std::string blob = Noise(5000, 1); // dead bytes
    std::vector<TBookmarkRecord> records;
    for (int k = 0; k < 240; ++k) {
        TBookmarkRecord r = BlankRecord();
        r.Description = std::string(1, char('A' + gen() % 26)) + std::to_string(gen() % 1000);
        r.Address = "http://r" + std::to_string(k) + "/";
        r.Deleted = gen() % 10 == 0 ? 1 : 0;
        r.Checked = gen() % 7 == 0 ? 1 : 0;
        if (gen() % 3 == 0) {
            const std::string notes = "nota " + std::to_string(k) + "\r\n";
            r.NotesOffset = int32_t(blob.size());
            r.NotesSize = int32_t(notes.size());
            blob += notes;
        }
        const std::string picture = Noise(3000 + gen() % 6000, 100 + k);
        r.PictureOffset = int32_t(blob.size());
        r.PictureSize = int32_t(picture.size());
        blob += picture;
        records.push_back(r);
    }
    records[7].PictureOffset = records[8].PictureOffset;
    records[7].PictureSize = records[8].PictureSize;
    records[3].Deleted = 0;
    bookmark_tests::WriteFolder(dir, "f", records, blob);
    bookmark_tests::WriteFolder(dir, "otra", {bookmark_tests::Rec("vieja", "http://vieja/")}, "old");
}

void CopyFixture(const QString& from, const QString& to) {
    for (const char* f : {"f.dbb", "f.mbb", "otra.dbb", "otra.mbb"})
        if (!QFile::copy(from + "/" + f, to + "/" + f)) throw std::runtime_error("copy");
}

// Runs on a memory file system when there is one: a SIGKILL leaves the same files on any
// file system, and the many runs stay quick without waiting for the disk.
class RunDir {
public:
    RunDir() : dir_(QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm/korrix-crash-XXXXXX")
                                                                        : QDir::tempPath() + "/korrix-crash-XXXXXX") {
        if (!dir_.isValid()) throw std::runtime_error("cannot create a temporary folder");
    }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

struct CrashCase {
    const char* op;
    const char* folder; // the folder the operation changes
    int runs;
};

class KilledMidwayTest : public ::testing::TestWithParam<CrashCase> {};

TEST_P(KilledMidwayTest, LeavesTheFolderAsBeforeOrAsAfter) {
    const CrashCase& c = GetParam();
    RunDir fixture;
    MakeFixture(fixture.path());
    const std::vector<SeenRecord> before = SeeFolder(fixture.path(), c.folder);
    const std::vector<SeenRecord> source = SeeFolder(fixture.path(), "f");

    RunDir whole;
    CopyFixture(fixture.path(), whole.path());
    const Outcome done = RunChild(c.op, whole.path(), 0);
    ASSERT_TRUE(WIFEXITED(done.status) && WEXITSTATUS(done.status) == 0) << "status " << done.status;
    const long long took = std::atoll(done.output.c_str());
    ASSERT_GT(took, 0);
    const std::vector<SeenRecord> after = SeeFolder(whole.path(), c.folder);
    ASSERT_NE(before, after);

    std::mt19937_64 gen(12345);
    // Moments spread over the operation and a little past it.
    std::uniform_int_distribution<long long> moment(1, took + took / 2);
    int killed = 0, asBefore = 0, asAfter = 0;
    for (int run = 0; run < c.runs; ++run) {
        RunDir dir;
        CopyFixture(fixture.path(), dir.path());
        const long long delay = run == 0 ? 1 : moment(gen);
        const Outcome o = RunChild(c.op, dir.path(), delay);
        const bool wasKilled = WIFSIGNALED(o.status) && WTERMSIG(o.status) == SIGKILL;
        ASSERT_TRUE(wasKilled || (WIFEXITED(o.status) && WEXITSTATUS(o.status) == 0))
            << "run " << run << " status " << o.status;
        killed += wasKilled;
        const std::vector<SeenRecord> seen = SeeFolder(dir.path(), c.folder);
        const bool isBefore = seen == before, isAfter = seen == after;
        ASSERT_TRUE(isBefore || isAfter) << "run " << run << " killed after " << delay << " ns of " << took;
        asBefore += isBefore;
        asAfter += isAfter;
        // Opening put every interrupted replacement right: only the folders' files remain.
        ASSERT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"f.dbb", "f.mbb", "otra.dbb", "otra.mbb"}))
            << "run " << run;
        // A copy never changes its source.
        if (std::string(c.folder) != "f") {
            ASSERT_EQ(SeeFolder(dir.path(), "f"), source) << "run " << run;
        }
    }
    // The first run dies before the operation can finish.
    EXPECT_GE(killed, 1);
    std::printf("%s: %d runs, %d killed, %d as before, %d as after (operation %lld us)\n", c.op, c.runs, killed,
                asBefore, asAfter, took / 1000);
}

INSTANTIATE_TEST_SUITE_P(Cases, KilledMidwayTest,
                         ::testing::Values(CrashCase{"compact", "f", 100}, CrashCase{"put", "f", 30},
                                           CrashCase{"replace", "f", 30}, CrashCase{"remove", "f", 30},
                                           CrashCase{"copy", "otra", 30}),
                         [](const auto& info) { return std::string(info.param.op); });

} // namespace
