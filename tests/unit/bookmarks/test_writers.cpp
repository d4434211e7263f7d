// Several writers, one folder: other processes and other folder objects write the folder
// while one holds it open. Nothing any of them wrote may be lost, and no write may come
// from a view of files that another writer has changed since.
#include "BookmarkTestUtil.h"
#include "TempDir.h"
#include "bookmarks/store/BookmarkFolders.h"
#include "bookmarks/store/TBookmarkFolder.h"
#include "platform/folderlock.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <set>

using namespace bookmarks;
using bookmark_tests::FilesIn;
using bookmark_tests::Rec;
using bookmark_tests::SeeFolder;
using bookmark_tests::SeenRecord;
using testing_helpers::TempDir;

namespace {

std::string Str(const QString& s) { return s.toStdString(); }

// What the bookmarks window does with a command: act on what it read; when the store
// refuses because another writer changed the folder, read the folder again and act anew.
void ActAsAWindow(TBookmarkFolder& folder, const std::function<void(bool again)>& act) {
    // The catch takes any BookmarkError, and the act is repeated once only: a refusal of the
    // second act is not caught here and ends the test. An act can therefore run twice, so it must
    // build its records inside itself and take nothing over from the first attempt unless it looks
    // it up again when told so.
    try {
        act(false);
    } catch (const BookmarkError&) {
        folder.OpenFolder(folder.Name());
        act(true);
    }
}

// Reads the records from the first on and gives the first match, or -1 when none has that
// description. The index holds only for the folder as it was last read, since a rewrite can move
// records.
int IndexOf(const TBookmarkFolder& folder, const std::string& description) {
    for (int i = 0; i < folder.Count(); ++i)
        if (folder.ReadRecord(i).Description == description) return i;
    return -1;
}

TEST(BookmarkWriters, WritersInThreeProcessesLoseNothing) {
    TempDir tmp;
    bookmark_tests::WriteFolder(tmp.path(), "f", {Rec("M medio", "http://m/"), Rec("zz final", "http://z/")}, "");
    constexpr int kEach = 120;
    std::vector<std::unique_ptr<QProcess>> others;
    // Both children are known to run before this process opens the folder. They are held by
    // pointer because a QProcess can be neither copied nor moved.
    for (const char* tag : {"uno", "dos"}) {
        others.push_back(std::make_unique<QProcess>());
        others.back()->start(QString::fromLatin1(BOOKMARKS_WRITER_CHILD),
                             {tmp.path(), "f", QString::fromLatin1(tag), QString::number(kEach)});
        ASSERT_TRUE(others.back()->waitForStarted());
    }
    // This process writes too, through the same folder at the same time.
    TBookmarkFolder folder(tmp.path());
    folder.OpenFolder("f");
    for (int k = 0; k < kEach; ++k) {
        // Numbers from 1000 to 1119 all have four digits, so their order as text is their order as
        // numbers. The children name their records the same way.
        const std::string description = "tres " + std::to_string(1000 + k);
        ActAsAWindow(folder, [&](bool) {
            // A blank record for each attempt: StoreBlob is given the record so that it refers to
            // the picture just stored, and a reference made on the old view must not reach the
            // folder read anew. The picture goes first because PutRecord writes the record as it
            // then stands.
            TBookmarkRecord r = BlankRecord();
            r.Description = description;
            r.Address = "http://tres/" + std::to_string(k);
            folder.StoreBlob(TBlobKind::Picture, "picture of " + description, r);
            folder.PutRecord(r, folder.Count());
        });
    }
    folder.CloseFolder();
    for (auto& p : others) {
        ASSERT_TRUE(p->waitForFinished(120000));
        ASSERT_EQ(p->exitStatus(), QProcess::NormalExit);
        // The child's own exit codes tell the failures apart: 3 when one bookmark was refused more
        // than 1000 times, 2 when its arguments were wrong.
        ASSERT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }

    const std::vector<SeenRecord> seen = SeeFolder(tmp.path(), "f");
    // A multiset, so that a bookmark added twice by a repeated act fails the comparison as a lost
    // one does. The expected one holds 2 + 3 * 120 = 362 descriptions.
    std::multiset<std::string> descriptions;
    for (const SeenRecord& r : seen) descriptions.insert(r.Description);
    std::multiset<std::string> expected = {"M medio", "zz final"};
    for (const char* tag : {"uno", "dos", "tres"})
        for (int k = 0; k < kEach; ++k) expected.insert(std::string(tag) + " " + std::to_string(1000 + k));
    EXPECT_EQ(descriptions, expected);
    for (size_t i = 0; i < seen.size(); ++i) {
        if (i > 0) {
            // Each writer asked for the end of the folder with Count(), yet the records must stand
            // in description order. Comparing neighbours is enough to show it, and equal ones are
            // allowed.
            EXPECT_LE(CompareDescriptions(seen[i - 1].Description, seen[i].Description), 0) << i;
        }
        const std::string& d = seen[i].Description;
        if (d != "M medio" && d != "zz final") {
            // Each picture names its record, so one that ended up with another writer's picture
            // shows here. The two records of the start have none.
            EXPECT_EQ(seen[i].Picture, "picture of " + d) << i;
        }
    }
    EXPECT_EQ(FilesIn(tmp.path()), (std::vector<std::string>{"f.dbb", "f.mbb"}));
}

struct OtherWriterCase {
    const char* name;
    // What the other writer does to folder "f" of dir, which holds A, C and a Deleted X.
    std::function<void(const QString& dir)> change;
    // The folder afterwards, once this writer has checked A and added B.
    std::vector<std::string> after;
    // The notes A has afterwards.
    std::optional<std::string> notesOfA;
};

class OtherWriterTest : public ::testing::TestWithParam<OtherWriterCase> {};

TEST_P(OtherWriterTest, AWriteActsOnTheFolderAsItNowIs) {
    const OtherWriterCase& c = GetParam();
    TempDir tmp;
    bookmark_tests::WriteFolder(tmp.path(), "f", {Rec("A", "http://a/"), Rec("C", "http://c/"), Rec("X", "http://x/", 1)},
                                "");
    TBookmarkFolder folder(tmp.path());
    folder.OpenFolder("f");
    // What the window showed: A on the first line.
    int a = 0;
    TBookmarkRecord seenA = folder.ReadRecord(a);
    ASSERT_EQ(seenA.Description, "A");

    // The change comes between the reading of A and the write to it, so both the index and the
    // record held by this writer are from before it.
    c.change(tmp.path());

    ActAsAWindow(folder, [&](bool again) {
        if (again) {
            // Both are taken anew: a rewrite may have moved A, and the old record carries the old
            // place of its notes. Writing it back would, in the package case, lose the 7 bytes of
            // notes that came with the new A.
            a = IndexOf(folder, "A");
            ASSERT_GE(a, 0);
            seenA = folder.ReadRecord(a);
        }
        seenA.Checked = 1;
        // This write comes first, so when it is refused B has not been added yet, and the second
        // attempt leaves one B rather than two.
        folder.WriteRecord(a, seenA);
        TBookmarkRecord b = Rec("B", "http://b/");
        folder.PutRecord(b, folder.Count());
    });
    folder.CloseFolder();

    std::vector<std::string> descriptions;
    // Stays empty both when A has no notes and when there is no A; the list of descriptions tells
    // the two apart.
    std::optional<std::string> notesOfA;
    bool checkedA = false;
    for (const SeenRecord& r : SeeFolder(tmp.path(), "f")) {
        descriptions.push_back(r.Description);
        if (r.Description == "A") {
            notesOfA = r.Notes;
            checkedA = r.Checked != 0;
        }
    }
    EXPECT_EQ(descriptions, c.after);
    EXPECT_TRUE(checkedA);
    EXPECT_EQ(notesOfA, c.notesOfA);
    EXPECT_EQ(FilesIn(tmp.path()), (std::vector<std::string>{"f.dbb", "f.mbb"}));
}

void Replace(const QString& dir, const std::vector<TBookmarkRecord>& records, const std::string& blob) {
    // As a package does it: new files under other names, renamed over the folder's.
    bookmark_tests::WriteFolder(dir, "nuevo", records, blob);
    // On POSIX systems rename replaces the file of that name, while a file already open stays the
    // old one. A folder object that went on with its open files would act on the replaced folder.
    ASSERT_TRUE(std::rename(Str(dir + "/nuevo.mbb").c_str(), Str(dir + "/f.mbb").c_str()) == 0);
    ASSERT_TRUE(std::rename(Str(dir + "/nuevo.dbb").c_str(), Str(dir + "/f.dbb").c_str()) == 0);
}

TBookmarkRecord WithNotes(TBookmarkRecord r, int32_t offset, int32_t size) {
    r.NotesOffset = offset;
    r.NotesSize = size;
    return r;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OtherWriterTest,
    ::testing::Values(
        OtherWriterCase{"replaced_by_a_package",
                        [](const QString& dir) {
                            // Offset 0 and size 7 cover the whole blob "paquete". The package
                            // brings neither C nor X, so only its own A and P are left beside the
                            // B added later.
                            Replace(dir, {WithNotes(Rec("A", "http://a/"), 0, 7), Rec("P", "http://p/")}, "paquete");
                        },
                        {"A", "B", "P"},
                        "paquete"},
        OtherWriterCase{"rewritten_by_another_folder_object",
                        [](const QString& dir) {
                            TBookmarkFolder other(dir);
                            other.OpenFolder("f");
                            other.PutRecord(Rec("AB", "http://ab/"), other.Count());
                        },
                        {"A", "AB", "B", "C", "X"},
                        std::nullopt},
        OtherWriterCase{"changed_in_place_by_another_folder_object",
                        [](const QString& dir) {
                            TBookmarkFolder other(dir);
                            other.OpenFolder("f");
                            // Record 0 is A. Only its notes change, while the number and order of
                            // the records stay, so a check that looked at those alone would miss
                            // this write.
                            TBookmarkRecord r = other.ReadRecord(0);
                            other.StoreBlob(TBlobKind::Notes, "otra nota\r\n", r);
                            other.WriteRecord(0, r);
                        },
                        {"A", "B", "C", "X"},
                        "otra nota\r\n"},
        OtherWriterCase{"compacted", [](const QString& dir) { CompactFolder(dir, "f"); }, {"A", "B", "C"}, std::nullopt},
        OtherWriterCase{"written_by_the_tool_in_another_process",
                        [](const QString& dir) {
                            QProcess p;
                            p.start(testing_helpers::Tool("korrix-bookmarks"),
                                    {"add", dir, "f", "--description", "AA", "--address", "http://aa/"});
                            ASSERT_TRUE(p.waitForFinished(30000));
                            ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
                        },
                        {"A", "AA", "B", "C", "X"},
                        std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BookmarkWriters, OnlyWritesMoveTheGenerationOfTheFolder) {
    TempDir tmp;
    bookmark_tests::WriteFolder(tmp.path(), "f", {Rec("A", "http://a/")}, "");
    // Makes a new lock object at each call, so the number comes from the folder and not from one
    // the test keeps. Asking for it does not move it, as the two calls below show.
    auto generation = [&] { return platform::FolderLock(tmp.path()).Generation(); };
    TBookmarkFolder folder(tmp.path());
    folder.OpenFolder("f");
    folder.ReadRecord(0);
    folder.FindAddress("http://a/");
    EXPECT_FALSE(folder.Changed());
    const uint64_t start = generation();
    EXPECT_EQ(generation(), start);
    folder.PutRecord(Rec("B", "http://b/"), folder.Count());
    EXPECT_EQ(generation(), start + 1);
    // Its own writes leave the folder object's view current.
    EXPECT_FALSE(folder.Changed());

    TBookmarkFolder other(tmp.path());
    other.OpenFolder("f");
    EXPECT_EQ(generation(), start + 1);
    EXPECT_FALSE(folder.Changed());
    // A write in place within the same tick of the clock shows through the generation.
    TBookmarkRecord r = other.ReadRecord(0);
    r.Checked = 1;
    other.WriteRecord(0, r);
    EXPECT_EQ(generation(), start + 2);
    EXPECT_TRUE(folder.Changed());
    // The index is valid and the record is there; the write is refused only because the view is
    // old.
    EXPECT_THROW(folder.WriteRecord(1, Rec("B", "http://b/")), FolderChangedError);
    // Reading is not refused on an old view, and it already shows the mark the other object wrote
    // in place.
    EXPECT_TRUE(folder.ReadRecord(0).IsChecked());
    folder.OpenFolder("f");
    EXPECT_FALSE(folder.Changed());

    // Folder-level operations move it too; a listing without work to do does not.
    CopyFolder(tmp.path(), "f", "g");
    // One more than before the refused write, so neither that write nor opening the folder again
    // moved the generation.
    EXPECT_EQ(generation(), start + 3);
    ListFolderEntries(tmp.path());
    EXPECT_EQ(generation(), start + 3);
    // The generation belongs to the directory, not to one bookmark folder: copying "f" to "g"
    // makes the view of "f" old although its records are the same.
    EXPECT_TRUE(folder.Changed());
}

TEST(BookmarkWriters, ASeriesOfWritesHoldsTheLockAndMayReadTheFolderAgain) {
    TempDir tmp;
    bookmark_tests::WriteFolder(tmp.path(), "f", {Rec("A", "http://a/")}, "");
    TBookmarkFolder folder(tmp.path());
    folder.OpenFolder("f");
    TBookmarkFolder other(tmp.path());
    other.OpenFolder("f");
    // Makes the first object's view old before its series begins. "0" sorts before "A", so A moves
    // from index 0 to 1.
    other.PutRecord(Rec("0", "http://0/"), other.Count());
    {
        // A series may begin on an old view; it reports the change instead of throwing. It lasts
        // until the end of this block.
        TFolderWrite write(folder);
        EXPECT_TRUE(write.Changed());
        EXPECT_THROW(folder.PutRecord(Rec("B", "http://b/"), folder.Count()), FolderChangedError);
        // Nested series of one folder object are refused with their own error, rather than
        // left waiting for the lock this very series holds (which fails only after the wait,
        // with the lock's error).
        try {
            TFolderWrite again(folder);
            ADD_FAILURE() << "a nested series was let in";
        } catch (const BookmarkError& e) {
            EXPECT_STREQ(e.what(), "A series of writes to this folder is already under way");
        }
        // Holding the lock does not renew the view: writes are refused until the folder is read
        // again, which the series allows.
        folder.OpenFolder("f");
        EXPECT_FALSE(write.Changed());
        folder.PutRecord(Rec("B", "http://b/"), folder.Count());
        // The folder now holds "0", "A", "B", so index 1 is A.
        TBookmarkRecord r = folder.ReadRecord(1);
        folder.StoreBlob(TBlobKind::Notes, "n\r\n", r);
        folder.WriteRecord(1, r);
        EXPECT_FALSE(write.Changed());
    }
    EXPECT_TRUE(other.Changed());
    EXPECT_EQ(bookmark_tests::Descriptions(folder), (std::vector<std::string>{"0", "A", "B"}));
}

struct LockFileCase {
    const char* name;
    std::function<void(const QString& dir)> plant;
};

class LockFileTest : public ::testing::TestWithParam<LockFileCase> {};

TEST_P(LockFileTest, AStrangeLockFileStopsTheWritesAndIsNeverFollowed) {
    TempDir tmp;
    bookmark_tests::WriteFolder(tmp.path(), "f", {Rec("A", "http://a/")}, "");
    // What the planted link leads to. A lock file opened through the link would change these
    // bytes.
    testing_helpers::WriteFile(tmp.file("target"), "keep me");
    GetParam().plant(tmp.path());
    const QByteArray dbb = testing_helpers::ReadFile(tmp.file("f.dbb"));
    TBookmarkFolder folder(tmp.path());
    EXPECT_THROW(folder.OpenFolder("f"), BookmarkFileError);
    // Compacting works on the folder by name, without the object above, and must stop at the same
    // lock file.
    EXPECT_THROW(CompactFolder(tmp.path(), "f"), BookmarkFileError);
    EXPECT_EQ(testing_helpers::ReadFile(tmp.file("target")), QByteArray("keep me"));
    EXPECT_EQ(testing_helpers::ReadFile(tmp.file("f.dbb")), dbb);
    // Readers need no lock.
    EXPECT_EQ(ReadFolderRecords(tmp.path(), "f").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LockFileTest,
    ::testing::Values(LockFileCase{"link_to_another_file",
                                   [](const QString& dir) {
                                       // A failed ASSERT leaves only this lambda, not the test
                                       // that called it.
                                       ASSERT_TRUE(QFile::link(dir + "/target", dir + "/" + bookmark_tests::kWritersLockFile));
                                   }},
                      LockFileCase{"folder", [](const QString& dir) {
                                       ASSERT_TRUE(QDir(dir).mkdir(bookmark_tests::kWritersLockFile));
                                   }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
