// TCABFile against real cabinets: gcab-made ones compared file by file with what cabextract
// extracts from the same cabinet, and hand-built ones for dates, names and broken data.
#include "cab/TCABFile.h"

#include "CabBuilder.h"
#include "HostileCabinets.h"
#include "MessageBoxRecorder.h"
#include "TempDir.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace testing_helpers;
using cab::TCABFile;
using Tree = std::vector<std::pair<QString, QByteArray>>;

namespace {

// A xorshift generator with a fixed start: the same size and seed give the same bytes on each run,
// so a test can call this again for the expected contents instead of keeping a copy. The state
// must not be zero, or it would stay zero; the small seeds used here are far from that.
QByteArray Bytes(int size, int seed) {
    QByteArray b(size, Qt::Uninitialized);
    uint32_t x = 2463534242u + uint32_t(seed);
    for (int i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        // The pattern letter changes every seven bytes: byte 7 gives 'a' + 1, which is 'b', while
        // byte 8 is a multiple of four and comes from the generator.
        x ^= x << 5;
        // Every fourth byte random, the rest a pattern: compressible, but not trivially.
        b[i] = (i % 4 == 0) ? char(x) : char('a' + (i / 7) % 26);
    }
    return b;
}

// Writes files (relative path -> contents) under folder.
void WriteTree(const QString& folder, const std::vector<std::pair<QString, QByteArray>>& files) {
    for (const auto& [rel, data] : files) {
        const QString path = folder + "/" + rel;
        QDir().mkpath(QFileInfo(path).path());
        WriteFile(path, data);
    }
}

QStringList Names(const std::vector<std::pair<QString, QByteArray>>& files) {
    QStringList out;
    for (const auto& f : files) out << f.first;
    return out;
}

// The result keeps the order of the tree, not of the list, so expected names may be written in any
// order. A name that the tree lacks is dropped without notice, which is why the reference tree has
// to be complete first.
Tree Only(const Tree& tree, const QStringList& keep) {
    Tree out;
    for (const auto& e : tree)
        if (keep.contains(e.first)) out.push_back(e);
    return out;
}

// Whole seconds are enough, because cabinet dates count in steps of two. lstat reads the entry
// itself and would not follow a link; a missing file gives -1, which no expected time in the tests
// equals.
int64_t MTime(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return st.st_mtim.tv_sec;
}

class TCABFileTest : public ::testing::Test {
protected:
    // Must stay the first member: the paths below are initialised from it, and members are
    // initialised in the order they are declared.
    TempDir tmp;
    MessageBoxRecorder boxes;
    QString src = tmp.file("src");
    QString cabPath = tmp.file("pkg.cab");
    QString target = tmp.file("target");
    QString reference = tmp.file("reference");

    // A gcab cabinet of files, and cabextract's view of it in `reference`.
    void MakeCab(const std::vector<std::pair<QString, QByteArray>>& files) {
        // Neither src nor reference is emptied here. Only the named files are packed, but old
        // files would stay in the reference tree, so a test that calls this more than once clears
        // the folders and the cabinet itself.
        WriteTree(src, files);
        MakeGcabCabinet(src, cabPath, Names(files));
        Cabextract(cabPath, reference);
    }
    // badChecksumAt is the index, from 0, of the data block whose checksum is spoiled; -1 spoils
    // none.
    void WriteStored(const std::vector<StoredEntry>& entries, int badChecksumAt = -1) {
        WriteFile(cabPath, StoredCabinet(entries, badChecksumAt));
    }
};

// A small file, one in a folder that spans more than two blocks of 32 KiB (70000 is over 65536),
// and an empty one.
const std::vector<std::pair<QString, QByteArray>> kThreeFiles = {
    {"a.txt", Bytes(1000, 1)}, {"sub/b.bin", Bytes(70000, 2)}, {"c.dat", QByteArray()}};

TEST_F(TCABFileTest, ModesExtractWhatTheySelect) {
    MakeCab(kThreeFiles);
    const Tree all = TreeContents(reference);
    ASSERT_EQ(all.size(), 3u);

    struct Case {
        const char* what;
        uint8_t mode;
        std::string single;
        // Matters to modeSelected only, where it is the input that says which files to take.
        // Listing fills the same vector as its output.
        std::vector<std::pair<std::string, bool>> contents; // names and Selected
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"all", TCABFile::modeAll, "", {}, {"a.txt", "sub/b.bin", "c.dat"}},
        {"single, other letter case", TCABFile::modeSingle, "A.TXT", {}, {"a.txt"}},
        {"single with folder", TCABFile::modeSingle, "SUB\\b.BIN", {}, {"sub/b.bin"}},
        {"single, no such file", TCABFile::modeSingle, "zzz.txt", {}, {}},
        {"single, slash is not the cabinet's separator", TCABFile::modeSingle, "sub/b.bin", {}, {}},
        {"selected, names compared A-Z case-blind", TCABFile::modeSelected, "",
         {{"SUB\\B.bin", true}, {"c.DAT", true}, {"a.txt", false}}, {"sub/b.bin", "c.dat"}},
        {"selected, the first entry of a name decides", TCABFile::modeSelected, "",
         {{"A.TXT", false}, {"a.txt", true}}, {}},
        {"selected, nothing listed", TCABFile::modeSelected, "", {}, {}},
        {"list writes nothing", TCABFile::modeList, "", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without a fresh target, files from the case before would be counted as written by this
        // one.
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        TCABFile cabfile;
        cabfile.CABFile = cabPath;
        cabfile.TargetPath = target;
        for (const auto& [name, selected] : c.contents) {
            cab::TCABFileEntry e;
            e.Name = name;
            e.Selected = selected;
            cabfile.CABFileContents.push_back(e);
        }
        cabfile.ExtractMode = c.mode;
        cabfile.SingleFile = c.single;
        // A selection that matches nothing is no failure: the result is 0 and the target stays
        // empty.
        EXPECT_EQ(cabfile.RunCabinet(), 0);
        EXPECT_EQ(TreeContents(target), Only(all, c.expected));
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(TCABFileTest, ListModeFillsTheContents) {
    WriteTree(src, kThreeFiles);
    // Cabinet times have a resolution of two seconds, so the second is even; an odd one could not
    // come back unchanged. The leap day checks the date conversion as well.
    const QDateTime stamp(QDate(2004, 2, 29), QTime(13, 14, 16), Qt::UTC);
    for (const auto& f : kThreeFiles) {
        QFile file(src + "/" + f.first);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    // The cabinet is made directly, not with MakeCab, which would write the files again and lose
    // the times just set.
    MakeGcabCabinet(src, cabPath, Names(kThreeFiles));

    TCABFile cabfile;
    cabfile.CABFile = cabPath;
    cabfile.TargetPath = target;
    ASSERT_EQ(cabfile.RunCabinet(), 0); // the mode after creation is the listing
    ASSERT_EQ(cabfile.CABFileContents.size(), 3u);
    // Names are listed as the cabinet stores them, with a backslash between folder and file, not
    // as paths of this system.
    const std::vector<std::pair<std::string, int>> expected = {{"a.txt", 1000}, {"sub\\b.bin", 70000}, {"c.dat", 0}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(cabfile.CABFileContents[i].Name, expected[i].first);
        EXPECT_EQ(cabfile.CABFileContents[i].Size, expected[i].second);
        EXPECT_EQ(cabfile.CABFileContents[i].Date, stamp);
        EXPECT_FALSE(cabfile.CABFileContents[i].Selected);
    }
    // The target was never created, so this shows that listing does not create it either.
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(TCABFileTest, TrailingSeparatorGivesTheSamePaths) {
    MakeCab(kThreeFiles);
    for (const QString& suffix : {QString(), QStringLiteral("/"), QStringLiteral("\\")}) {
        SCOPED_TRACE(suffix.toStdString());
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        TCABFile cabfile;
        cabfile.CABFile = cabPath;
        // A backslash is an ordinary name character on Linux. It has to be taken as a separator
        // here, or the files would land in a different folder whose name ends in one.
        cabfile.TargetPath = target + suffix;
        EXPECT_TRUE(cabfile.ExtractAll());
        EXPECT_EQ(TreeContents(target), TreeContents(reference));
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(TCABFileTest, EmptyTargetPathExtractsIntoTheCurrentDirectory) {
    MakeCab(kThreeFiles);
    QDir().mkpath(target);
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(target));
    TCABFile cabfile;
    cabfile.CABFile = cabPath;
    // The result is kept and checked only after the current directory is put back. That directory
    // belongs to the whole process, and later tests must not inherit this one.
    const bool ok = cabfile.ExtractAll();
    QDir::setCurrent(before);
    EXPECT_TRUE(ok);
    EXPECT_EQ(TreeContents(target), TreeContents(reference));
}

// Folders are created one level at a time at most. For "sub/f.txt" with no target, both the target
// and sub are missing, so the copy fails; a plain "f.txt" needs only the target.
TEST_F(TCABFileTest, OnlyOneMissingFolderLevelIsCreated) {
    struct Case {
        const char* what;
        std::vector<std::pair<QString, QByteArray>> files;
        QStringList existingFolders; // under target; "-" for no target folder at all
        bool ok;
        QStringList written;
    };
    const std::vector<Case> cases = {
        {"one level inside the target", {{"sub/f.txt", "1"}}, {""}, true, {"sub/f.txt"}},
        {"two levels", {{"a/b/f.txt", "1"}}, {""}, false, {}},
        {"two levels, the first exists", {{"a/b/f.txt", "1"}}, {"a"}, true, {"a/b/f.txt"}},
        {"missing target, plain names", {{"f.txt", "1"}, {"g.txt", "2"}}, {"-"}, true, {"f.txt", "g.txt"}},
        {"missing target, one folder level", {{"sub/f.txt", "1"}}, {"-"}, false, {}},
        {"the copy stops at the failing file",
         {{"x.txt", "1"}, {"a/b/f.txt", "2"}, {"y.txt", "3"}}, {""}, false, {"x.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(src).removeRecursively();
        QDir(target).removeRecursively();
        QDir(reference).removeRecursively();
        QFile::remove(cabPath);
        MakeCab(c.files);
        // An empty name makes the target itself, "a" makes the target and one folder in it, and
        // "-" leaves even the target missing.
        for (const QString& f : c.existingFolders)
            if (f != "-") QDir().mkpath(target + "/" + f);
        TCABFile cabfile;
        cabfile.CABFile = cabPath;
        cabfile.TargetPath = target;
        EXPECT_EQ(cabfile.ExtractAll(), c.ok);
        // A failure does not undo what came before it: x.txt stays, a/b/f.txt cannot be written
        // and y.txt is never reached.
        EXPECT_EQ(TreeContents(target), Only(TreeContents(reference), c.written));
    }
}

TEST_F(TCABFileTest, OverwriteQuestion) {
    MakeCab({{"a.txt", "new a"}, {"b.txt", "new b"}});
    enum Handler { None, Allows, Refuses };
    struct Case {
        const char* what;
        Handler handler;
        QByteArray a;
    };
    for (const Case& c : {Case{"no handler replaces", None, "new a"}, Case{"Allow left true replaces", Allows, "new a"},
                          Case{"Allow false keeps the file and goes on", Refuses, "old a"}}) {
        SCOPED_TRACE(c.what);
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        WriteFile(target + "/a.txt", "old a");
        TCABFile cabfile;
        cabfile.CABFile = cabPath;
        cabfile.TargetPath = target;
        QStringList asked;
        if (c.handler != None)
            cabfile.OnOverWriteFile = [&](TCABFile* sender, const QString& name, bool& Allow) {
                EXPECT_EQ(sender, &cabfile);
                // The handler receives Allow already true, so one that does nothing lets the file
                // be replaced.
                EXPECT_TRUE(Allow);
                asked << name;
                if (c.handler == Refuses) Allow = false;
            };
        // Refusing a file is the caller's choice and not an error, so the extraction still reports
        // success and goes on to b.txt.
        EXPECT_TRUE(cabfile.ExtractAll());
        EXPECT_EQ(TreeContents(target), (Tree{{"a.txt", c.a}, {"b.txt", "new b"}}));
        if (c.handler != None) {
            // Asked once, with the full path, and only for the file that existed; b.txt is new and
            // raises no question.
            EXPECT_EQ(asked, QStringList{target + "/a.txt"});
        }
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(TCABFileTest, ExistingFileInAnotherLetterCaseIsReplaced) {
    MakeCab({{"Skin.dbr", "new"}});
    QDir().mkpath(target);
    WriteFile(target + "/SKIN.DBR", "old");
    TCABFile cabfile;
    cabfile.CABFile = cabPath;
    cabfile.TargetPath = target;
    QStringList asked;
    cabfile.OnOverWriteFile = [&](TCABFile*, const QString& name, bool&) { asked << name; };
    EXPECT_TRUE(cabfile.ExtractAll());
    // The question names the file as it stands on disk, while the file left afterwards has the
    // cabinet's spelling. On a file system that tells cases apart, both would remain if the old
    // one were not removed.
    EXPECT_EQ(asked, QStringList{target + "/SKIN.DBR"});
    EXPECT_EQ(TreeContents(target), (Tree{{"Skin.dbr", "new"}}));
}

TEST_F(TCABFileTest, AFolderInTheWayFailsTheCopy) {
    MakeCab({{"a.txt", "x"}});
    QDir().mkpath(target + "/a.txt");
    // The folder is given contents, so the check below can tell that it was left whole and not
    // cleared to make room for the file.
    WriteFile(target + "/a.txt/keep", "k");
    TCABFile cabfile;
    cabfile.CABFile = cabPath;
    cabfile.TargetPath = target;
    EXPECT_FALSE(cabfile.ExtractAll());
    EXPECT_EQ(TreeContents(target), (Tree{{"a.txt/keep", "k"}}));
}

TEST_F(TCABFileTest, WhatIsNotAReadableCabinetWritesNothing) {
    MakeCab({{"a.txt", Bytes(5000, 3)}});
    const QByteArray good = ReadFile(cabPath);
    struct Case {
        const char* what;
        QString cab;
    };
    WriteFile(tmp.file("text.cab"), "just some text, not a cabinet at all");
    WriteFile(tmp.file("empty.cab"), "");
    // Forty bytes keep the signature and the fixed header but none of the file data.
    WriteFile(tmp.file("header-only.cab"), good.left(40));
    // The start of the cabinet is intact and only the end of the data is missing, so this fault
    // cannot be seen from the signature.
    WriteFile(tmp.file("truncated.cab"), good.left(good.size() - 100));
    QDir().mkpath(tmp.file("folder.cab"));
    // Opening a FIFO to read normally waits for a writer, and none ever comes here. The extraction
    // has to turn it down without waiting, or the test would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(tmp.file("fifo.cab")).constData(), 0600), 0);
    const std::vector<Case> cases = {
        {"missing", tmp.file("missing.cab")}, {"text", tmp.file("text.cab")},
        {"empty", tmp.file("empty.cab")},     {"header only", tmp.file("header-only.cab")},
        {"truncated", tmp.file("truncated.cab")}, {"a folder", tmp.file("folder.cab")},
        {"a FIFO", tmp.file("fifo.cab")},     {"empty name", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        TCABFile cabfile;
        cabfile.CABFile = c.cab;
        cabfile.TargetPath = target;
        EXPECT_FALSE(cabfile.ExtractAll());
        // Hidden entries are included, so a temporary file left behind would show too.
        EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(TCABFileTest, DatesAreTakenAsUtc) {
    // A zone far from UTC, so that reading the date as local time would show.
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "America/New_York");
    // The C library takes up a changed TZ reliably only after this call, which is why it is
    // repeated when the old zone is put back.
    tzset();
    struct Case {
        std::string name;
        uint16_t date, time;
        int64_t expected; // -1: not restored (the time of writing stays)
    };
    // The first row is 06:07:08 UTC; read as New York time it would be 18000 seconds later. The
    // last row is past the range of 32 bits. In month0 the mask clears bits 5 to 8, the month of a
    // DOS date, and hour25 puts 25 in the five hour bits, which can hold it though no day has that
    // hour.
    const std::vector<Case> cases = {
        {"a.txt", DosDate(2003, 4, 5), DosTime(6, 7, 8), 1049522828},
        {"first.txt", DosDate(1980, 1, 1), DosTime(0, 0, 0), 315532800},
        {"last.txt", DosDate(2107, 12, 31), DosTime(23, 59, 58), 4354819198},
        {"month0.txt", uint16_t(DosDate(2003, 1, 5) & ~0x01E0), DosTime(6, 7, 8), -1},
        {"hour25.txt", DosDate(2003, 4, 5), uint16_t(25 << 11), -1},
    };
    std::vector<StoredEntry> entries;
    for (const Case& c : cases) entries.push_back({c.name, "data", c.date, c.time});
    WriteStored(entries);
    // Taken before the extraction, as the lower bound for files whose stored date is invalid and
    // which keep the time they were written.
    const int64_t started = std::time(nullptr);
    TCABFile cabfile;
    cabfile.CABFile = cabPath;
    cabfile.TargetPath = target;
    const bool ok = cabfile.ExtractAll();
    // The same object is run again as a listing, so the dates it reports can be compared with
    // those set on the files.
    cabfile.ExtractMode = TCABFile::modeList;
    cabfile.RunCabinet();
    // A null value means that TZ was not set at all, which differs from set but empty. The zone is
    // restored before the first ASSERT, because a failing one leaves the function at once.
    if (oldTz.isNull()) qunsetenv("TZ"); else qputenv("TZ", oldTz);
    tzset();
    ASSERT_TRUE(ok);
    EXPECT_TRUE(cab::RestoreFileDates());
    ASSERT_EQ(cabfile.CABFileContents.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const int64_t m = MTime(target + "/" + QString::fromStdString(cases[i].name));
        if (cases[i].expected >= 0) {
            EXPECT_EQ(m, cases[i].expected);
            EXPECT_EQ(cabfile.CABFileContents[i].Date.toSecsSinceEpoch(), cases[i].expected);
        } else {
            EXPECT_GE(m, started);
            EXPECT_FALSE(cabfile.CABFileContents[i].Date.isValid());
        }
    }
}

TEST_F(TCABFileTest, ProgressAfterEveryBlockWithTheFilesNumbers) {
    MakeCab({{"big.bin", Bytes(100000, 4)}, {"empty.txt", QByteArray()}, {"sub/five.txt", "12345"}});
    TCABFile cabfile;
    cabfile.CABFile = cabPath;
    cabfile.TargetPath = target;
    struct Event {
        QString name;
        int pos, tot;
    };
    std::vector<Event> events;
    cabfile.OnDecompressProgress = [&](TCABFile* sender, const QString& name, int pos, int tot) {
        EXPECT_EQ(sender, &cabfile);
        EXPECT_EQ(cab::CurrentCABFile(), &cabfile);
        events.push_back({name, pos, tot});
    };
    ASSERT_TRUE(cabfile.ExtractAll());
    // 100000 bytes in blocks of at most 32768 need four or more calls, and five.txt adds one.
    ASSERT_GE(events.size(), 5u);
    // big.bin: blocks of at most 32 KiB, growing to its size; nothing for the empty file.
    int last = 0;
    size_t i = 0;
    for (; i < events.size() && events[i].name == "big.bin"; ++i) {
        EXPECT_EQ(events[i].tot, 100000);
        // The position is the total written so far for this file, so it must grow with each call;
        // a call that brought nothing new would fail here.
        EXPECT_GT(events[i].pos, last);
        EXPECT_LE(events[i].pos - last, 32768);
        last = events[i].pos;
    }
    EXPECT_EQ(last, 100000);
    // Exactly one event is left after those of big.bin. It belongs to five.txt, so the empty file
    // between them had none.
    ASSERT_EQ(i + 1, events.size());
    EXPECT_EQ(events[i].name, "sub\\five.txt");
    EXPECT_EQ(events[i].pos, 5);
    EXPECT_EQ(events[i].tot, 5);
    EXPECT_EQ(TreeContents(target), TreeContents(reference));
}

TEST_F(TCABFileTest, CurrentCABFileFollowsTheWritingComponent) {
    MakeCab({{"a.txt", "x"}});
    QDir().mkpath(target);
    {
        TCABFile first;
        first.CABFile = cabPath;
        first.TargetPath = target;
        ASSERT_TRUE(first.ExtractAll());
        // The pointer is still set after the extraction has returned. It is cleared once the
        // component is gone, as the check after the block shows.
        EXPECT_EQ(cab::CurrentCABFile(), &first);
        TCABFile lister;
        lister.CABFile = cabPath;
        ASSERT_EQ(lister.RunCabinet(), 0);
        EXPECT_EQ(cab::CurrentCABFile(), &first); // listing writes nothing
    }
    EXPECT_EQ(cab::CurrentCABFile(), nullptr);
}

TEST_F(TCABFileTest, ABrokenCopyLeavesNoPartialFileAndKeepsTheOldOne) {
    // one.txt fills blocks 0 and 1; two.txt's last block (2) fails its checksum.
    WriteStored({{"one.txt", Bytes(40000, 5)}, {"two.txt", Bytes(40000, 6)}, {"three.txt", "3"}}, 2);
    // With blocks of 32768 bytes, one.txt ends 7232 bytes into block 1 and two.txt takes the other
    // 25536. Its last 14464 bytes are in the bad block 2, so the failure comes when part of the
    // file has already been decoded.
    QDir().mkpath(target);
    WriteFile(target + "/two.txt", "old two");
    TCABFile cabfile;
    cabfile.CABFile = cabPath;
    cabfile.TargetPath = target;
    EXPECT_FALSE(cabfile.ExtractAll());
    // The old two.txt survives because the new one never became complete, and three.txt, which
    // lies in the same bad block, is not written.
    EXPECT_EQ(TreeContents(target), (Tree{{"one.txt", Bytes(40000, 5)}, {"two.txt", "old two"}}));
    EXPECT_TRUE(boxes.boxes.empty()); // bad data is no system error
}

TEST_F(TCABFileTest, AWriteErrorShowsTheSystemTextOnce) {
    // The cabinet is made before the limit is lowered: the source file alone has 200000 bytes, and
    // programs started later would inherit the limit.
    MakeCab({{"big.bin", Bytes(200000, 7)}});
    QDir().mkpath(target);
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard one stays as it was, so the process may raise the
    // soft limit again afterwards.
    small.rlim_cur = 50000;
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with EFBIG, the error whose text is expected in the box.
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    TCABFile cabfile;
    cabfile.CABFile = cabPath;
    cabfile.TargetPath = target;
    const bool ok = cabfile.ExtractAll();
    ::setrlimit(RLIMIT_FSIZE, &old);
    // The limit and the handler are both back before anything is checked, since a failing ASSERT
    // would return and leave them changed for later tests.
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(ok);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "Error");
    EXPECT_EQ(boxes.boxes[0].text, QString::fromLocal8Bit(strerror(EFBIG)));
    EXPECT_EQ(boxes.boxes[0].icon, platform::MbIcon::Warning);
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(TCABFileTest, ExtractionsAreBounded) {
    MakeCab({{"a.txt", Bytes(1000, 1)}, {"sub/b.bin", Bytes(70000, 2)}}); // 71000 bytes declared
    // About 4.6 * 10^18 bytes, more than a disk has free, so a case that keeps this much must be
    // refused if anything is to be written.
    const int64_t huge = int64_t(1) << 62;
    struct Case {
        const char* what;
        uint8_t mode;
        std::string single;
        int64_t maxBytes, keepFree;
        bool ok;
        QStringList written;
    };
    const std::vector<Case> cases = {
        {"the defaults", TCABFile::modeAll, "", cab::kDefaultMaxExtractBytes, cab::kDefaultKeepFreeBytes, true,
         {"a.txt", "sub/b.bin"}},
        {"exactly the cap", TCABFile::modeAll, "", 71000, 0, true, {"a.txt", "sub/b.bin"}},
        {"a byte past the cap", TCABFile::modeAll, "", 70999, 0, false, {}},
        {"only the selected file counts", TCABFile::modeSingle, "a.txt", 1000, 0, true, {"a.txt"}},
        {"more than the free space less what is kept", TCABFile::modeAll, "", cab::kDefaultMaxExtractBytes, huge,
         false, {}},
        {"nothing selected, nothing weighed", TCABFile::modeSingle, "zzz.txt", 0, huge, true, {}},
        {"listing writes nothing", TCABFile::modeList, "", 0, huge, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The target is removed and not made again. In the cabinet a.txt comes first and creates
        // it, which leaves a single missing level for sub/b.bin; in the other order the copy would
        // fail.
        QDir(target).removeRecursively();
        TCABFile cabfile;
        cabfile.CABFile = cabPath;
        cabfile.TargetPath = target;
        cabfile.ExtractMode = c.mode;
        cabfile.SingleFile = c.single;
        cabfile.MaxExtractBytes = c.maxBytes;
        cabfile.KeepFreeBytes = c.keepFree;
        EXPECT_EQ(cabfile.RunCabinet() == 0, c.ok);
        // A refused cabinet writes nothing at all: no file, no temporary file, no folder.
        EXPECT_EQ(TreeContents(target), Only(TreeContents(reference), c.written));
        if (!c.ok) {
            // The tree comparison covers files and would not show an empty folder, so the folder
            // is looked for separately.
            EXPECT_FALSE(QFileInfo::exists(target + "/sub"));
        }
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

// What a cabinet may make the extraction do beyond what it writes: the count of its entries,
// and the bytes decoded to reach the selected files. Past either it is refused whole, with
// nothing written and no box.
TEST_F(TCABFileTest, EntriesAndDecodingAreBounded) {
    struct Case {
        const char* what;
        QByteArray cabinet;
        int64_t maxEntries;
        bool ok;
    };
    // The entry limit is inclusive: with a limit of 3, three entries pass and four are refused.
    // The deep files are placed on both sides of kDecodeSlackBytes in the same way, so a change of
    // that constant moves the cases with it.
    const std::vector<Case> cases = {
        {"as many entries as allowed", ManyEmptyFilesCabinet(3), 3, true},
        {"one entry more", ManyEmptyFilesCabinet(4), 3, false},
        {"65,535 empty files", ManyEmptyFilesCabinet(65535), cab::kDefaultMaxEntries, false},
        {"a byte just past the slack", DeepFileCabinet(int(cab::kDecodeSlackBytes) + 2), cab::kDefaultMaxEntries,
         false},
        {"a byte deep in its folder", DeepFileCabinet(8 << 20), cab::kDefaultMaxEntries, false},
        {"a byte within the slack", DeepFileCabinet(int(cab::kDecodeSlackBytes) - 1), cab::kDefaultMaxEntries, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(target).removeRecursively();
        WriteFile(cabPath, c.cabinet);
        TCABFile cabfile;
        cabfile.CABFile = cabPath;
        cabfile.TargetPath = target;
        cabfile.MaxEntries = c.maxEntries;
        EXPECT_EQ(cabfile.ExtractAll(), c.ok);
        if (!c.ok) {
            // Only refusals are compared with an empty tree; for the accepted cabinets the result
            // alone is checked.
            EXPECT_EQ(TreeContents(target), Tree());
        }
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(TCABFileTest, CancelStopsTheExtractionAtItsNextBlock) {
    MakeCab({{"first.txt", "1"}, {"big.bin", Bytes(300000, 8)}, {"last.txt", "3"}});
    QDir().mkpath(target);
    WriteFile(target + "/big.bin", "old big");
    // Declared before the component, which keeps a pointer to it, so the flag is destroyed after
    // its user.
    std::atomic<bool> cancel{false};
    TCABFile cabfile;
    cabfile.CABFile = cabPath;
    cabfile.TargetPath = target;
    cabfile.CancelFlag = &cancel;
    int blocks = 0;
    cabfile.OnDecompressProgress = [&](TCABFile*, const QString& name, int, int) {
        // Calls for other files do not reach the increment, so this counts blocks of big.bin
        // alone. Its 300000 bytes take at least ten, which leaves plenty to decode when the second
        // one sets the flag.
        if (name == "big.bin" && ++blocks == 2) cancel = true;
    };
    EXPECT_FALSE(cabfile.ExtractAll());
    // No further progress call came after the flag was set, so the flag is looked at before the
    // next block is reported.
    EXPECT_EQ(blocks, 2);
    // The file being written is dropped and the one it would replace kept; what came
    // before stays; nothing after it is written.
    EXPECT_EQ(TreeContents(target), (Tree{{"big.bin", "old big"}, {"first.txt", "1"}}));
    EXPECT_TRUE(boxes.boxes.empty());

    // Cancelled before it starts, an extraction writes nothing.
    QDir(target).removeRecursively();
    // The flag is still true from the first run and is left so on purpose: that makes this second
    // run one cancelled before its start.
    blocks = 0;
    EXPECT_FALSE(cabfile.ExtractAll());
    EXPECT_EQ(blocks, 0);
    EXPECT_EQ(TreeContents(target), Tree{});
    EXPECT_TRUE(boxes.boxes.empty());
}

} // namespace

namespace {

// The update download extracts on a worker thread: its error box is shown by the
// application's thread while the worker waits.
TEST(ShowLastErrorBox, FromAWorkerThreadTheApplicationThreadShowsIt) {
    struct ThreadRecorder : MessageBoxRecorder {
        std::vector<std::thread::id> threads;
        platform::MbAnswer Show(QWidget* w, const QString& c, const QString& t, platform::MbButtons b,
                                platform::MbIcon i) override {
            // Notes the calling thread, then passes the call on, so the box is also recorded in
            // the usual list.
            threads.push_back(std::this_thread::get_id());
            return MessageBoxRecorder::Show(w, c, t, b, i);
        }
    } boxes;
    int argc = 1;
    char name[] = "unit_cab";
    char* argv[] = {name, nullptr};
    // The application keeps references to argc and argv, so both are locals that outlive it. The
    // thread that creates it is the one expected to show the box.
    QCoreApplication app(argc, argv);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // Error 0 must show nothing; if it did, the count of one box below would be two.
        cab::ShowLastErrorBox(0); // no error: no box
        cab::ShowLastErrorBox(ENOSPC);
        done = true;
    });
    // This thread has to process events while the worker waits for its box. Joining at once would
    // leave the two waiting for each other.
    QDeadlineTimer deadline(30000);
    while (!done && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // After the join the worker has finished, so the recorded boxes can be read without a race.
    worker.join();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "Error");
    EXPECT_EQ(boxes.boxes[0].text, QString::fromLocal8Bit(strerror(ENOSPC)));
    EXPECT_EQ(boxes.threads[0], std::this_thread::get_id());
}

// A program that ends cancels its extraction: an error box that extraction asked for is
// not shown, whether it was cancelled before asking or while the box waited its turn.
TEST(ShowLastErrorBox, NoneForACancelledExtraction) {
    MessageBoxRecorder boxes;
    int argc = 1;
    char name[] = "unit_cab";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    std::atomic<bool> cancelled{true};
    // The first half needs no worker: the flag is already set when the box is asked for, so the
    // call returns without one.
    cab::ShowLastErrorBox(ENOSPC, &cancelled);
    EXPECT_TRUE(boxes.boxes.empty());

    // The cancel lands when the application's thread takes up the worker's request.
    struct CancelOnDelivery : QObject {
        std::atomic<bool>* flag = nullptr;
        bool eventFilter(QObject*, QEvent* e) override {
            // MetaCall is the event that carries a call queued from another thread. The filter
            // runs before the event reaches its receiver, so the flag changes after the worker
            // asked and before a box could be shown.
            if (e->type() == QEvent::MetaCall) *flag = true;
            // False lets the event go on to its receiver; true would swallow the request and the
            // test would prove nothing.
            return false;
        }
    } filter;
    filter.flag = &cancelled;
    // Cleared again after the first half, so that from here on the filter alone can set it and the
    // check at the end proves that the request came through.
    cancelled = false;
    // A filter on the application object sees events for the other objects of this thread too, so
    // the test need not know which object receives the request.
    app.installEventFilter(&filter);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        cab::ShowLastErrorBox(ENOSPC, &cancelled);
        done = true;
    });
    QDeadlineTimer deadline(30000);
    while (!done && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    worker.join();
    EXPECT_TRUE(cancelled);  // the request did arrive
    EXPECT_TRUE(boxes.boxes.empty());
}

} // namespace
