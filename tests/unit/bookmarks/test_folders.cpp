/*
 * Plants small bookmark folders in a fresh temporary directory, runs store operations on them and
 * checks the records, the blob bytes and the file names left behind. A folder is a pair of files:
 * .dbb holds the records and .mbb the notes and pictures, which records point to by offset and
 * size. WriteFolder puts exact records and bytes on disk, so a test can start from a broken or
 * half-replaced state; SeeFolder and TBookmarkFolder then read the result through the store.
 * Opening and listing also settle leftover work files, so the interruption tests look at the
 * directory only after such a call.
 */
#include "BookmarkTestUtil.h"
#include "TempDir.h"
#include "bookmarks/store/BookmarkFolders.h"
#include "bookmarks/store/TBookmarkFolder.h"
#include "platform/ini.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace bookmarks;
using bookmark_tests::Descriptions;
using bookmark_tests::FilesIn;
using bookmark_tests::Noise;
using bookmark_tests::Rec;
using bookmark_tests::SeeFolder;
using bookmark_tests::SeenRecord;
using bookmark_tests::WriteFolder;
using testing_helpers::ReadFile;
using testing_helpers::TempDir;
using testing_helpers::WriteFile;

namespace {

// Takes the record by value and returns the changed copy, so calls can be nested inside a record
// list. Offsets count bytes from the start of the .mbb file, and -1, -1 stands for no run.
TBookmarkRecord WithRuns(TBookmarkRecord r, int32_t notesAt, int32_t notesSize, int32_t pictureAt, int32_t pictureSize) {
    r.NotesOffset = notesAt;
    r.NotesSize = notesSize;
    r.PictureOffset = pictureAt;
    r.PictureSize = pictureSize;
    return r;
}

// Sets the date that the seven-day mark is computed from. It must come after the last write to the
// file, since writing would move the date again. The return type is void because a failing
// ASSERT_TRUE returns from this helper only, not from the calling test.
void SetWritten(const QString& path, const QDateTime& when) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

// Raw bytes of the .mbb file, read without opening the folder, so no recovery or cleanup runs
// first. The name must match the file's case exactly wherever the file system tells cases apart.
std::string Blob(const QString& dir, const QString& name) { return ReadFile(dir + "/" + name + ".mbb").toStdString(); }

// ---------------------------------------------------------------- compaction

TEST(CompactFolder, KeepsASeparateCopyOfEachLiveRunInOldRecordOrderAndNothingElse) {
    TempDir tmp;
    // Blob: dead bytes, then runs; "b" and "c" share one picture; "x" is Deleted.
    const std::string blob = std::string("DEAD") + "notasB" + "PICTURE" + "zz" + "picA" + "xxxx";
    //                                      0        4         10        17    19     23
    WriteFolder(tmp.path(), "f",
                {WithRuns(Rec("c", "http://c/"), -1, -1, 10, 7), WithRuns(Rec("x", "http://x/", 1), 23, 4, -1, -1),
                 WithRuns(Rec("b", "http://b/"), 4, 6, 10, 7), WithRuns(Rec("a", "http://a/"), -1, -1, 19, 4)},
                blob);
    CompactFolder(tmp.path(), "f");
    // Runs are copied in the order the records had before sorting: c's picture at 0, b's notes at
    // 7, b's picture at 13, a's picture at 20, 24 bytes in all. The picture that b and c shared is
    // written twice, and DEAD, zz and the deleted record's xxxx are dropped.
    EXPECT_EQ(Blob(tmp.path(), "f"), "PICTURE" "notasB" "PICTURE" "picA");
    TBookmarkFolder folder(tmp.path());
    folder.OpenFolder("f");
    // Descriptions come back sorted although the blob is not, so the order of the runs and the
    // order of the records are independent after a compaction.
    ASSERT_EQ(Descriptions(folder), (std::vector<std::string>{"a", "b", "c"}));
    // The whole record is compared, so the -1, -1 of the missing notes must survive too and not
    // become 0, 0.
    EXPECT_EQ(folder.ReadRecord(0), WithRuns(Rec("a", "http://a/"), -1, -1, 20, 4));
    EXPECT_EQ(folder.ReadRecord(1), WithRuns(Rec("b", "http://b/"), 7, 6, 13, 7));
    EXPECT_EQ(folder.ReadRecord(2), WithRuns(Rec("c", "http://c/"), -1, -1, 0, 7));
    folder.CloseFolder();
    EXPECT_EQ(FilesIn(tmp.path()), (std::vector<std::string>{"f.dbb", "f.mbb"}));
}

// The address holds each record's original position, which makes the order of equal descriptions
// visible.
TEST(CompactFolder, RestoresOrderStablyAndKeepsFlags) {
    TempDir tmp;
    TBookmarkRecord checked = Rec("B", "2");
    checked.Checked = 5;
    WriteFolder(tmp.path(), "f", {Rec("b", "1"), checked, Rec("A", "3"), Rec("B", "4"), Rec("", "5")}, "");
    CompactFolder(tmp.path(), "f");
    const std::vector<SeenRecord> seen = SeeFolder(tmp.path(), "f");
    std::vector<std::string> order;
    for (const SeenRecord& s : seen) order.push_back(s.Description + "/" + s.Address);
    // Comparison is by byte value and not by letter: the empty text comes first and capitals come
    // before small letters, so b goes last although it was written first. The two B records keep
    // their old order, 2 before 4.
    EXPECT_EQ(order, (std::vector<std::string>{"/5", "A/3", "B/2", "B/4", "b/1"}));
    EXPECT_EQ(seen[2].Checked, 5);
}

TEST(CompactFolder, ADeletedRecordGoesWithItsRuns) {
    TempDir tmp;
    // The blob splits into abc at 0, NOTAS at 3 and FOTO!! at 8. The last two belong to the
    // deleted record, so three of the fourteen bytes remain.
    WriteFolder(tmp.path(), "f",
                {WithRuns(Rec("vivo"), 0, 3, -1, -1), WithRuns(Rec("muerto", "", 1), 3, 5, 8, 6)}, "abcNOTASFOTO!!");
    CompactFolder(tmp.path(), "f");
    EXPECT_EQ(SeeFolder(tmp.path(), "f"), (std::vector<SeenRecord>{{"vivo", "", 0, 0, "abc", std::nullopt}}));
    EXPECT_EQ(Blob(tmp.path(), "f"), "abc");
}

struct BrokenRunCase {
    const char* name;
    int32_t offset, size;
    // No value means the record ends up without a picture; an empty string means it still has one,
    // of zero bytes. The two outcomes are kept apart on purpose in the cases below.
    std::optional<std::string> seenAfter; // what a reader gets of the picture afterwards
};

class CompactBrokenRunTest : public ::testing::TestWithParam<BrokenRunCase> {};

// The first record has good notes and a broken picture, the second a good picture. Compaction must
// not throw, must keep the good runs of both records, and must not let the broken run shift the
// offsets of the run copied after it.
TEST_P(CompactBrokenRunTest, KeepsTheRecordWithWhatCouldBeRead) {
    const BrokenRunCase& c = GetParam();
    TempDir tmp;
    WriteFolder(tmp.path(), "f", {WithRuns(Rec("r"), 0, 2, c.offset, c.size), WithRuns(Rec("s"), -1, -1, 2, 3)},
                "NN0123456789");
    CompactFolder(tmp.path(), "f");
    const std::vector<SeenRecord> seen = SeeFolder(tmp.path(), "f");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].Notes, "NN");
    EXPECT_EQ(seen[0].Picture, c.seenAfter);
    EXPECT_EQ(seen[1].Picture, "012");
}

// The blob is 12 bytes long, so offset 12 is the first one with nothing to read. At offset 10 only
// two bytes are left of the 50 asked for, and those two, 89, are kept with the size cut to fit. A
// size of zero or less at a readable offset gives an empty picture, not a missing one.
INSTANTIATE_TEST_SUITE_P(Cases, CompactBrokenRunTest,
                         ::testing::Values(BrokenRunCase{"offset_at_the_end", 12, 4, std::nullopt},
                                           BrokenRunCase{"offset_far_beyond", 1000000, 4, std::nullopt},
                                           BrokenRunCase{"negative_offset", -9, 4, std::nullopt},
                                           BrokenRunCase{"cut_short", 10, 50, "89"},
                                           BrokenRunCase{"negative_size", 4, -1, ""},
                                           BrokenRunCase{"zero_size", 4, 0, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without the blob file there is nothing to copy, so both runs of b are cleared, yet the records
// are still sorted and the folder is a usable pair afterwards.
TEST(CompactFolder, AMissingBlobFileKeepsTheRecordsWithoutRuns) {
    TempDir tmp;
    WriteFolder(tmp.path(), "f", {WithRuns(Rec("b"), 0, 4, 4, 4), Rec("a")}, "");
    QFile::remove(tmp.file("f.mbb"));
    CompactFolder(tmp.path(), "f");
    EXPECT_EQ(SeeFolder(tmp.path(), "f"),
              (std::vector<SeenRecord>{{"a", "", 0, 0, std::nullopt, std::nullopt},
                                       {"b", "", 0, 0, std::nullopt, std::nullopt}}));
    EXPECT_EQ(ReadFile(tmp.file("f.mbb")).size(), 0);
}

TEST(CompactFolder, AFailureLeavesTheFolderAsItWas) {
    TempDir tmp;
    // The folder has dead bytes, a deleted record and unsorted entries, so a pass that took effect
    // even partly would change the bytes compared below.
    WriteFolder(tmp.path(), "f", {WithRuns(Rec("b"), 4, 2, -1, -1), Rec("a", "", 1)}, "deadNN");
    const QByteArray dbb = ReadFile(tmp.file("f.dbb"));
    // A directory where the new blob file must go makes the pass fail half-way.
    ASSERT_TRUE(QDir(tmp.path()).mkdir("f.mb2"));
    EXPECT_THROW(CompactFolder(tmp.path(), "f"), BookmarkFileError);
    EXPECT_EQ(ReadFile(tmp.file("f.dbb")), dbb);
    EXPECT_EQ(ReadFile(tmp.file("f.mbb")), QByteArray("deadNN"));
    // The new record file must be gone as well: the failed pass removes its own work file and does
    // not leave it for the next opening.
    EXPECT_FALSE(QFileInfo::exists(tmp.file("f.db2")));
}

TEST(CompactFolder, AnAbsentFolderIsAnErrorAndCreatesNothing) {
    TempDir tmp;
    // The folder must not be created by the attempt, unlike with TBookmarkFolder::OpenFolder,
    // which other tests use to start a new folder.
    EXPECT_THROW(CompactFolder(tmp.path(), "nada"), BookmarkFileError);
    EXPECT_TRUE(FilesIn(tmp.path()).empty());
}

TEST(CompactFolder, RecordsSharingOneHugeRunAreRefusedBeforeAnythingIsWritten) {
    TempDir tmp;
    // 600 records x 4 MB of shared picture would need 2.4 GB of copies.
    std::vector<TBookmarkRecord> records(600, WithRuns(Rec("r"), -1, -1, 0, 4 << 20));
    WriteFolder(tmp.path(), "f", records, std::string(4 << 20, 'p'));
    EXPECT_THROW(CompactFolder(tmp.path(), "f"), BookmarkFileError);
    // Neither work file may exist, which shows that the total is checked before the first one is
    // created.
    EXPECT_EQ(FilesIn(tmp.path()), (std::vector<std::string>{"f.dbb", "f.mbb"}));
}

// ---------------------------------------------------------------- interrupted replacements

struct CrashStateCase {
    const char* name;
    // .db2 and .mb2 are the new record and blob files while they are being written. .dbn is the
    // finished record file under its committed name, and its presence alone decides whether the
    // new folder wins.
    bool newDb2, newMb2, newDbn;  // work files present when the process died
    bool mbbAlreadyNew;          // the new blob file already renamed into place
    bool expectNew;
};

class InterruptedCompactionTest : public ::testing::TestWithParam<CrashStateCase> {};

// Builds the finished pair in a second directory and lays its files beside the old pair under the
// work names. Opening must then give exactly the old or the new contents, never new records over
// old blob bytes or the reverse.
TEST_P(InterruptedCompactionTest, OpeningGivesTheOldOrTheNewFolderWhole) {
    const CrashStateCase& c = GetParam();
    TempDir tmp;
    const std::vector<TBookmarkRecord> old = {WithRuns(Rec("b"), 3, 2, -1, -1), Rec("x", "", 1), Rec("a")};
    WriteFolder(tmp.path(), "f", old, "___NB");
    const std::vector<SeenRecord> before = SeeFolder(tmp.path(), "f");
    // The new pair, made by a compaction elsewhere.
    TempDir other;
    WriteFolder(other.path(), "f", old, "___NB");
    CompactFolder(other.path(), "f");
    const std::vector<SeenRecord> after = SeeFolder(other.path(), "f");
    // If compaction changed nothing visible, old and new could not be told apart and every case
    // would pass.
    ASSERT_NE(before, after);
    const QByteArray newDbb = ReadFile(other.file("f.dbb")), newMbb = ReadFile(other.file("f.mbb"));
    if (c.newDb2) WriteFile(tmp.file("f.db2"), newDbb);
    if (c.newDbn) WriteFile(tmp.file("f.dbn"), newDbb);
    if (c.newMb2) WriteFile(tmp.file("f.mb2"), newMbb);
    // In this state .dbb still holds old records whose offsets do not fit the new blob: b's notes
    // are at 3 in the old file and at 0 in the new one. Only finishing the replacement makes the
    // pair match.
    if (c.mbbAlreadyNew) WriteFile(tmp.file("f.mbb"), newMbb);

    // SeeFolder opens the folder, which is what triggers the recovery. The file list has to be
    // checked after it, not before.
    EXPECT_EQ(SeeFolder(tmp.path(), "f"), c.expectNew ? after : before);
    EXPECT_EQ(FilesIn(tmp.path()), (std::vector<std::string>{"f.dbb", "f.mbb"}));
}

// The first two states lack .dbn, so the work files are thrown away, however complete they are.
// The last two have it, so the replacement is carried through from whichever step had been
// reached.
INSTANTIATE_TEST_SUITE_P(
    Cases, InterruptedCompactionTest,
    ::testing::Values(CrashStateCase{"writing_work_files", true, true, false, false, false},
                      CrashStateCase{"only_blob_work_file", false, true, false, false, false},
                      CrashStateCase{"committed", false, true, true, false, true},
                      CrashStateCase{"blob_file_replaced", false, false, true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InterruptedCompaction, ListingFinishesACommittedReplacement) {
    TempDir tmp;
    WriteFolder(tmp.path(), "g", {Rec("b"), Rec("a")}, "");
    TempDir other;
    WriteFolder(other.path(), "g", {Rec("b"), Rec("a")}, "");
    CompactFolder(other.path(), "g");
    ASSERT_TRUE(QFile::copy(other.file("g.dbb"), tmp.file("g.dbn")));
    ASSERT_TRUE(QFile::copy(other.file("g.mbb"), tmp.file("g.mb2")));
    // A folder whose new record file is committed but not yet renamed is listed.
    const std::vector<TFolderEntry> entries = ListFolderEntries(tmp.path());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Name, "g");
    EXPECT_EQ(FilesIn(tmp.path()), (std::vector<std::string>{"g.dbb", "g.mbb"}));
    // The old .dbb starts with b and the committed one with a, so this tells which of them ended
    // up in place.
    EXPECT_EQ(ReadFolderRecords(tmp.path(), "g").front().Description, "a");
}

TEST(InterruptedPlacement, ALeftoverRewriteIsDiscardedOnOpening) {
    TempDir tmp;
    WriteFolder(tmp.path(), "f", {Rec("A"), Rec("C")}, "");
    // One record's worth of filler under .dbt, the work name of a rewrite. It has no committed
    // stage here: whatever it holds, opening removes it and keeps the two records of .dbb.
    WriteFile(tmp.file("f.dbt"), QByteArray(kRecordSize, 'q'));
    EXPECT_EQ(SeeFolder(tmp.path(), "f").size(), 2u);
    EXPECT_EQ(FilesIn(tmp.path()), (std::vector<std::string>{"f.dbb", "f.mbb"}));
}

// ---------------------------------------------------------------- listing and the counter

TEST(ListFolderEntries, NamesComeFromTheFileNamesAndMarksFromTheirDates) {
    TempDir tmp;
    const QDateTime now = QDateTime::currentDateTime();
    WriteFolder(tmp.path(), "viejo", {}, "");
    WriteFolder(tmp.path(), "reciente", {}, "");
    WriteFolder(tmp.path(), "v1.2", {}, "");
    WriteFolder(tmp.path(), "limite", {}, "");
    WriteFile(tmp.file("MAYUS.DBB"), "");
    WriteFile(tmp.file(".dbb"), "");            // no name
    WriteFile(tmp.file("raro\\x.dbb"), "");     // not a plain name here
    WriteFile(tmp.file("suelto.mbb"), "");      // a blob file alone is no folder
    WriteFile(tmp.file("notas.txt"), "");
    ASSERT_TRUE(QDir(tmp.path()).mkdir("dir.dbb"));
    // The limit is 7 x 24 x 3600 = 604,800 seconds before now. This file lies a minute beyond it
    // and the next one a minute within it, far enough from the edge for coarse file times.
    SetWritten(tmp.file("viejo.dbb"), now.addSecs(-7 * 24 * 3600 - 60));
    SetWritten(tmp.file("limite.dbb"), now.addSecs(-7 * 24 * 3600 + 60));
    SetWritten(tmp.file("reciente.dbb"), now.addDays(-1));
    SetWritten(tmp.file("MAYUS.DBB"), now.addDays(-100));
    SetWritten(tmp.file("v1.2.dbb"), now.addDays(1)); // a date in the future counts as recent
    // Passing now fixes the reference time, so the result doesn't depend on how long the setup
    // took. The list is in byte order, capitals first. Only the last suffix is removed, in any
    // case, so v1.2 keeps its dot.
    EXPECT_EQ(ListFolderEntries(tmp.path(), now),
              (std::vector<TFolderEntry>{{"MAYUS", false}, {"limite", true}, {"reciente", true}, {"v1.2", true},
                                         {"viejo", false}}));
}

TEST(ListFolderEntries, AMissingDirectoryListsNothing) {
    TempDir tmp;
    EXPECT_TRUE(ListFolderEntries(tmp.file("nope")).empty());
}

struct CounterCase {
    const char* name;
    std::optional<std::string> stored; // absent when nullopt
    std::string after;
    // Tells whether the listing compacts the folders, which sorts records and drops dead bytes and
    // deleted records.
    bool compacts;
};

class ListFoldersCounterTest : public ::testing::TestWithParam<CounterCase> {};

// Both folders are left in a state that compaction visibly changes, so records and blobs show
// whether it ran. The directory is separate from the preferences file, which the same call reads
// and may reset.
TEST_P(ListFoldersCounterTest, CompactsOnlyAboveTwenty) {
    const CounterCase& c = GetParam();
    TempDir tmp;
    const QString prefs = tmp.file("Prefs.ini");
    WriteFile(prefs, "[Korrix]\r\nPath=/x\r\n");
    if (c.stored) platform::IniWrite(prefs, "Korrix", "Bookmark Updates", *c.stored);
    const QString dir = tmp.file("bookmarks");
    ASSERT_TRUE(QDir().mkpath(dir));
    // Two folders with dead bytes and unsorted records; one old, one recent.
    WriteFolder(dir, "uno", {WithRuns(Rec("b"), 4, 2, -1, -1), Rec("a")}, "deadNN");
    WriteFolder(dir, "dos", {Rec("z"), Rec("y", "", 1)}, "dead");
    const QDateTime now = QDateTime::currentDateTime();
    SetWritten(dir + "/uno.dbb", now.addDays(-30));
    SetWritten(dir + "/dos.dbb", now.addDays(-2));

    const std::vector<TFolderEntry> entries = ListFolders(dir, prefs, now);

    // The marks are those of the files before any compaction.
    EXPECT_EQ(entries, (std::vector<TFolderEntry>{{"dos", true}, {"uno", false}}));
    EXPECT_EQ(ReadChangeCounter(prefs), c.after);
    TBookmarkFolder uno(dir);
    uno.OpenFolder("uno");
    const std::vector<std::string> sorted = {"a", "b"}, unsorted = {"b", "a"};
    // Opening a folder does not sort it, so the unsorted order shows that no compaction took
    // place.
    EXPECT_EQ(Descriptions(uno), c.compacts ? sorted : unsorted);
    uno.CloseFolder();
    EXPECT_EQ(Blob(dir, "uno"), c.compacts ? "NN" : "deadNN");
    EXPECT_EQ(Blob(dir, "dos"), c.compacts ? "" : "dead");
    EXPECT_EQ(ReadFolderRecords(dir, "dos").size(), c.compacts ? 1u : 2u);
    // A compacted folder's record file is new: it shows as recent from now on.
    EXPECT_EQ(ListFolderEntries(dir, now)[1].RecentlyChanged, c.compacts);
}

// Twenty is still below the threshold and 21 is the first value to trigger a pass, after which the
// counter is 0. A number too large for an integer counts as above the limit. Text that isn't
// wholly a number counts as 0, so 25x does not compact despite its leading 25, and a negative
// value is left as it stands.
INSTANTIATE_TEST_SUITE_P(Cases, ListFoldersCounterTest,
                         ::testing::Values(CounterCase{"absent", std::nullopt, "0", false},
                                           CounterCase{"twenty", "20", "20", false},
                                           CounterCase{"twenty_one", "21", "0", true},
                                           CounterCase{"zero", "0", "0", false},
                                           CounterCase{"negative", "-4", "-4", false},
                                           CounterCase{"huge", "99999999999999999999999", "0", true},
                                           CounterCase{"not_a_number", "muchos", "0", false},
                                           CounterCase{"trailing_text", "25x", "0", false},
                                           CounterCase{"empty", "", "0", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ListFolders, AFolderThatCannotBeCompactedIsListedUnchanged) {
    TempDir tmp;
    const QString prefs = tmp.file("Prefs.ini");
    WriteFile(prefs, "[Korrix]\r\nBookmark Updates=21\r\n");
    WriteFolder(tmp.path(), "roto", {Rec("b"), Rec("a")}, "");
    WriteFolder(tmp.path(), "sano", {Rec("b"), Rec("a")}, "");
    // A directory in the place of the new record file makes compaction of this one folder fail.
    ASSERT_TRUE(QDir(tmp.path()).mkdir("roto.db2"));
    const std::vector<TFolderEntry> entries = ListFolders(tmp.path(), prefs);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(ReadFolderRecords(tmp.path(), "roto").front().Description, "b");
    EXPECT_EQ(ReadFolderRecords(tmp.path(), "sano").front().Description, "a");
    // The counter is reset although one folder failed, so that folder is tried again only after
    // the counter has passed twenty once more, not on each listing.
    EXPECT_EQ(ReadChangeCounter(prefs), "0");
}

struct AddCase {
    const char* name;
    std::optional<std::string> stored;
    std::string after;
};

class AddToCounterTest : public ::testing::TestWithParam<AddCase> {};

// The other key of the section must survive the update, so Path is read back as well.
TEST_P(AddToCounterTest, AddsOne) {
    const AddCase& c = GetParam();
    TempDir tmp;
    const QString prefs = tmp.file("Prefs.ini");
    WriteFile(prefs, "[Korrix]\r\nPath=/x\r\n");
    if (c.stored) platform::IniWrite(prefs, "Korrix", "Bookmark Updates", *c.stored);
    AddToChangeCounter(prefs);
    EXPECT_EQ(ReadChangeCounter(prefs), c.after);
    EXPECT_EQ(platform::IniRead(prefs, "Korrix", "Path"), "/x");
}

// Adding starts from the same reading of the stored text as listing does: absent or unreadable
// counts as 0 and gives 1, while -1 is a valid number and gives 0.
INSTANTIATE_TEST_SUITE_P(Cases, AddToCounterTest,
                         ::testing::Values(AddCase{"absent", std::nullopt, "1"}, AddCase{"five", "5", "6"},
                                           AddCase{"twenty", "20", "21"}, AddCase{"not_a_number", "x", "1"},
                                           AddCase{"negative", "-1", "0"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChangeCounter, ThePrefsFileIsFoundWhateverItsCase) {
    TempDir tmp;
    WriteFile(tmp.file("prefs.INI"), "[KORRIX]\r\nbookmark updates=7\r\n");
    // File name, section and key all differ in case from what is asked for, so the lookup has to
    // ignore case at all three levels.
    EXPECT_EQ(ReadChangeCounter(tmp.file("Prefs.ini")), "7");
}

// ---------------------------------------------------------------- folder operations

TEST(FolderOperations, DeleteRemovesBothFiles) {
    TempDir tmp;
    WriteFolder(tmp.path(), "Ejemplo", {Rec("a")}, "x");
    WriteFolder(tmp.path(), "otra", {Rec("a")}, "x");
    // The name is asked for in another case than the files have, so the store must look up the
    // real file names before it removes them.
    DeleteFolder(tmp.path(), "ejemplo");
    EXPECT_EQ(FilesIn(tmp.path()), (std::vector<std::string>{"otra.dbb", "otra.mbb"}));
    DeleteFolder(tmp.path(), "ejemplo"); // an absent folder: nothing to do
    EXPECT_FALSE(FolderExists(tmp.path(), "Ejemplo"));
    EXPECT_TRUE(FolderExists(tmp.path(), "OTRA"));
}

struct RenameCase {
    const char* name;
    QString from, to;
    std::vector<std::string> filesAfter;
};

class RenameFolderTest : public ::testing::TestWithParam<RenameCase> {};

TEST_P(RenameFolderTest, MovesBothFiles) {
    const RenameCase& c = GetParam();
    TempDir tmp;
    WriteFolder(tmp.path(), "viaje", {WithRuns(Rec("a"), 0, 4, -1, -1)}, "nota");
    RenameFolder(tmp.path(), c.from, c.to);
    EXPECT_EQ(FilesIn(tmp.path()), c.filesAfter);
    // The notes are read through the new name, which shows that the blob file moved together with
    // its records.
    EXPECT_EQ(SeeFolder(tmp.path(), c.to), (std::vector<SeenRecord>{{"a", "", 0, 0, "nota", std::nullopt}}));
}

// A change of case only finds the folder itself under the new name, and that must not be taken for
// a clash with another folder. Renaming to the identical name must leave both files in place.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenameFolderTest,
    ::testing::Values(RenameCase{"new_name", "viaje", "vacaciones", {"vacaciones.dbb", "vacaciones.mbb"}},
                      RenameCase{"asked_in_other_case", "VIAJE", "ruta", {"ruta.dbb", "ruta.mbb"}},
                      RenameCase{"case_only", "viaje", "Viaje", {"Viaje.dbb", "Viaje.mbb"}},
                      RenameCase{"same_name", "viaje", "viaje", {"viaje.dbb", "viaje.mbb"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FolderOperations, RenameOntoAnotherFolderIsRefused) {
    TempDir tmp;
    WriteFolder(tmp.path(), "a", {Rec("a")}, "A");
    WriteFolder(tmp.path(), "b", {Rec("b")}, "B");
    // B differs from b only in case and so names an existing folder. The error type separates a
    // clash of names from a source that isn't there.
    EXPECT_THROW(RenameFolder(tmp.path(), "a", "B"), BookmarkError);
    EXPECT_THROW(RenameFolder(tmp.path(), "nada", "c"), BookmarkFileError);
    EXPECT_EQ(FilesIn(tmp.path()), (std::vector<std::string>{"a.dbb", "a.mbb", "b.dbb", "b.mbb"}));
    EXPECT_EQ(Blob(tmp.path(), "b"), "B");
}

TEST(FolderOperations, RenameDropsAStrayBlobFileOfTheNewName) {
    TempDir tmp;
    WriteFolder(tmp.path(), "a", {WithRuns(Rec("a"), 0, 1, -1, -1)}, "A");
    // With no b.dbb beside it this file is not a folder, so it doesn't block the rename. It must
    // be replaced, or the renamed records would point into foreign bytes.
    WriteFile(tmp.file("b.mbb"), "stray");
    RenameFolder(tmp.path(), "a", "b");
    EXPECT_EQ(FilesIn(tmp.path()), (std::vector<std::string>{"b.dbb", "b.mbb"}));
    EXPECT_EQ(Blob(tmp.path(), "b"), "A");
}

TEST(FolderOperations, CopyLeavesTwoEqualFoldersAndReplacesTheTarget) {
    TempDir tmp;
    WriteFolder(tmp.path(), "origen", {WithRuns(Rec("a"), 0, 4, -1, -1), Rec("b")}, "nota");
    WriteFolder(tmp.path(), "Destino", {Rec("viejo")}, "old");
    CopyFolder(tmp.path(), "ORIGEN", "destino");
    // The replaced target keeps the spelling of its existing files, Destino, and not the one in
    // the call. Otherwise a case-sensitive file system would hold two folders of the same name.
    EXPECT_EQ(FilesIn(tmp.path()), (std::vector<std::string>{"Destino.dbb", "Destino.mbb", "origen.dbb", "origen.mbb"}));
    EXPECT_EQ(SeeFolder(tmp.path(), "destino"), SeeFolder(tmp.path(), "origen"));
    EXPECT_EQ(ReadFile(tmp.file("Destino.dbb")), ReadFile(tmp.file("origen.dbb")));
    CopyFolder(tmp.path(), "origen", "nueva");
    EXPECT_EQ(SeeFolder(tmp.path(), "nueva"), SeeFolder(tmp.path(), "origen"));
}

TEST(FolderOperations, CopyOntoItselfOrFromNothingIsRefused) {
    TempDir tmp;
    WriteFolder(tmp.path(), "a", {Rec("a")}, "A");
    // Names equal but for case are one folder, so replacing the target would destroy the source.
    EXPECT_THROW(CopyFolder(tmp.path(), "a", "A"), BookmarkError);
    EXPECT_THROW(CopyFolder(tmp.path(), "nada", "b"), BookmarkFileError);
    EXPECT_EQ(FilesIn(tmp.path()), (std::vector<std::string>{"a.dbb", "a.mbb"}));
}

TEST(FolderOperations, ProtectedFoldersAreKnownInAnyCase) {
    EXPECT_TRUE(IsProtectedFolder("SMS"));
    EXPECT_TRUE(IsProtectedFolder("Buscadores"));
    EXPECT_FALSE(IsProtectedFolder("sms2"));
    EXPECT_FALSE(IsProtectedFolder(QString::fromUtf8("ſms"))); // only A-Z fold
    // A and a fold, but the accented letters do not, so these stay two different folders.
    EXPECT_FALSE(SameFolderName("Año", "aÑo"));
    EXPECT_TRUE(SameFolderName("ABC", "abc"));
}

TEST(ReadFolderRecords, AnAbsentFolderIsEmptyAndNothingIsCreated) {
    TempDir tmp;
    EXPECT_TRUE(ReadFolderRecords(tmp.path(), "buscadores").empty());
    EXPECT_TRUE(FilesIn(tmp.path()).empty());
    WriteFolder(tmp.path(), "Buscadores", {Rec("a", "", 1), Rec("b")}, "");
    // Deleted records are included in the result, so callers have to check the flag themselves.
    EXPECT_EQ(ReadFolderRecords(tmp.path(), "buscadores").size(), 2u);
}

} // namespace
