/*
 * Exercises the bookmark folder store through real files: a test lays out record and blob files in
 * a temporary folder, opens them through TBookmarkFolder, and checks the results, the records read
 * back and often the sizes, bytes or names on disk. Record placement is checked twice, by a table
 * of named cases and by random folders compared with ModelPut, a plain list model of the same
 * rule. The later parts cover removal, index limits, address search, blob runs, and how folder
 * names are matched or refused.
 */
#include "BookmarkTestUtil.h"
#include "TempDir.h"
#include "bookmarks/store/BookmarkFolders.h"
#include "bookmarks/store/TBookmarkFolder.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <random>

using namespace bookmarks;
using bookmark_tests::Descriptions;
using bookmark_tests::FilesIn;
using bookmark_tests::Noise;
using bookmark_tests::Rec;
using bookmark_tests::WriteFolder;
using testing_helpers::ReadFile;
using testing_helpers::TempDir;
using testing_helpers::WriteFile;

namespace {

// "desc/tag" for each record: the tag (kept in Address) tells records with equal
// descriptions apart.
std::vector<std::string> Tagged(const TBookmarkFolder& folder) {
    std::vector<std::string> out;
    for (int i = 0; i < folder.Count(); ++i) {
        const TBookmarkRecord r = folder.ReadRecord(i);
        out.push_back(r.Description + "/" + r.Address);
    }
    return out;
}

// The inverse of Tagged. The split is at the first slash, so a description cannot hold one while a
// tag can. Without a slash, find gives npos and npos + 1 wraps to 0, so the whole text becomes
// both description and tag.
std::vector<TBookmarkRecord> FromTagged(const std::vector<std::string>& tagged) {
    std::vector<TBookmarkRecord> out;
    for (const std::string& t : tagged) {
        const size_t slash = t.find('/');
        out.push_back(Rec(t.substr(0, slash), t.substr(slash + 1)));
    }
    return out;
}

// ---------------------------------------------------------------- placing records

struct PutCase {
    const char* name;
    std::vector<std::string> before;
    int index; // record replaced, or >= Count() for a new record
    std::string placed;
    std::vector<std::string> after;
    // The index PutRecord must answer: where the record ends up, which for a replacement can
    // differ from the index passed in.
    int result;
};

class PutRecordTest : public ::testing::TestWithParam<PutCase> {};

TEST_P(PutRecordTest, PlacesInDescriptionOrder) {
    const PutCase& c = GetParam();
    TempDir tmp;
    WriteFolder(tmp.path(), "f", FromTagged(c.before), "");
    TBookmarkFolder folder(tmp.path());
    folder.OpenFolder("f");
    const TBookmarkRecord r = FromTagged({c.placed})[0];
    EXPECT_EQ(folder.PutRecord(r, c.index), c.result);
    EXPECT_EQ(Tagged(folder), c.after);
    folder.CloseFolder();
    // The rewrite leaves no work file behind.
    EXPECT_EQ(FilesIn(tmp.path()), (std::vector<std::string>{"f.dbb", "f.mbb"}));
}

// Descriptions order by byte value: capitals come before small letters, and 0xF1 sorts above z, so
// the accented name falls after Azul but before azul. A placed record goes behind those with an
// equal description. Index 7 over two records still means a new record, just as 2 does.
INSTANTIATE_TEST_SUITE_P(
    Cases, PutRecordTest,
    ::testing::Values(
        PutCase{"new_into_empty", {}, 0, "A/n", {"A/n"}, 0},
        PutCase{"new_before_all_shifts_all", {"B/1", "C/2"}, 2, "A/n", {"A/n", "B/1", "C/2"}, 0},
        PutCase{"new_after_all_appended", {"B/1", "C/2"}, 2, "D/n", {"B/1", "C/2", "D/n"}, 2},
        PutCase{"new_equal_to_last_appended", {"B/1", "C/2"}, 7, "C/n", {"B/1", "C/2", "C/n"}, 2},
        PutCase{"new_in_the_middle", {"B/1", "C/2"}, 2, "Bb/n", {"B/1", "Bb/n", "C/2"}, 1},
        PutCase{"new_after_its_equals", {"A/1", "B/2", "B/3", "C/4"}, 4, "B/n", {"A/1", "B/2", "B/3", "B/n", "C/4"}, 3},
        PutCase{"capitals_before_small", {"Zeta/1", "alfa/2"}, 2, "Yo/n", {"Yo/n", "Zeta/1", "alfa/2"}, 0},
        PutCase{"accented_between", {"Azul/1", "azul/2"}, 2, "A\xF1o/n", {"Azul/1", "A\xF1o/n", "azul/2"}, 1},
        PutCase{"same_description_in_place", {"A/1", "C/2", "E/3"}, 1, "C/n", {"A/1", "C/n", "E/3"}, 1},
        PutCase{"C_to_D_stays", {"A/1", "C/2", "E/3"}, 1, "D/n", {"A/1", "D/n", "E/3"}, 1},
        PutCase{"C_to_F_moves_later", {"A/1", "C/2", "E/3"}, 1, "F/n", {"A/1", "E/3", "F/n"}, 2},
        PutCase{"E_to_B_moves_earlier", {"A/1", "C/2", "E/3"}, 2, "B/n", {"A/1", "B/n", "C/2"}, 1},
        PutCase{"first_to_last", {"A/1", "C/2", "E/3"}, 0, "Z/n", {"C/2", "E/3", "Z/n"}, 2},
        PutCase{"last_to_first", {"A/1", "C/2", "E/3"}, 2, "0/n", {"0/n", "A/1", "C/2"}, 0},
        PutCase{"replacement_goes_after_equals", {"A/1", "B/2", "B/3", "C/4"}, 0, "B/n", {"B/2", "B/3", "B/n", "C/4"}, 2},
        PutCase{"last_becomes_equal_of_previous", {"A/1", "B/2", "B/3", "C/4"}, 3, "B/n", {"A/1", "B/2", "B/3", "B/n"}, 3},
        PutCase{"only_record_replaced", {"M/1"}, 0, "A/n", {"A/n"}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The placement rule as a record-by-record procedure on a list: each record moved is read
// and written on its own, last first when moving later.
int ModelPut(std::vector<TBookmarkRecord>& v, const TBookmarkRecord& r, int i) {
    const int n = int(v.size());
    // Finds the first record strictly greater than the new one, or -1. Being strict, it passes
    // over equal descriptions, which is what puts the new record behind them. It scans from the
    // front and does not rely on the list being sorted, since the random folders may not be.
    auto firstGreater = [&] {
        for (int k = 0; k < n; ++k)
            if (CompareDescriptions(v[k].Description, r.Description) > 0) return k;
        return -1;
    };
    if (i >= n) {
        const int p = firstGreater();
        if (p < 0) {
            v.push_back(r);
            return n;
        }
        // Repeating the last record makes room for one more, then the records shift up from the
        // end. With B, C and p = 0 the list goes B, C, C, then B, B, C, and slot 0 takes the new
        // record. Shifting from the front would copy B over everything behind it.
        v.push_back(v[n - 1]);
        for (int k = n - 1; k >= p; --k) v[k + 1] = v[k];
        v[p] = r;
        return p;
    }
    // An unchanged description keeps its slot. Without this case, a record that has equals behind
    // it would be moved past them merely because its address or flags changed.
    if (v[i].Description == r.Description) {
        v[i] = r;
        return i;
    }
    // The record being replaced still takes part in this search, so the answer can be its own
    // index, in which case nothing has to move.
    int b = firstGreater();
    const bool found = b >= 0;
    // Nothing is greater, so the record belongs in the last slot; the count stays the same, and
    // that slot is n - 1, not n.
    if (!found) b = n - 1;
    if (i < b) {
        for (int k = i + 1; k <= b; ++k) v[k - 1] = v[k];
        // When a greater record was found, the loop has also copied it one slot too early;
        // stepping back lets the new record overwrite that copy while the original stays in place.
        // For A, C, E with C becoming D: i = 1 and b = 2, slot 1 briefly holds E, then b drops to
        // 1 and D replaces it, giving A, D, E.
        if (found) --b;
        v[b] = r;
    } else if (b < i) {
        // Moving earlier shifts the records between up by one, last first so that none is
        // overwritten before it is copied. For A, C, E with E becoming B: i = 2 and b = 1, C goes
        // to slot 2 and B to slot 1.
        for (int k = i - 1; k >= b; --k) v[k + 1] = v[k];
        v[b] = r;
    } else {
        // Reached when the old record is itself the first greater one, or when it is the last and
        // nothing is greater.
        v[i] = r;
    }
    return b;
}

TEST(PutRecord, AgreesWithTheRecordByRecordProcedureOnRandomFolders) {
    // Small alphabets give many equal descriptions; folders made elsewhere may be unsorted.
    const std::vector<std::string> words = {"", "A", "B", "Ab", "a", "b", "\xF1"};
    // The fixed seed repeats the same 300 folders in each run, so the round number in a failure
    // message is enough to find the case again.
    std::mt19937 gen(4711);
    TempDir tmp;
    for (int round = 0; round < 300; ++round) {
        const int n = int(gen() % 9);
        std::vector<TBookmarkRecord> model;
        for (int k = 0; k < n; ++k) model.push_back(Rec(words[gen() % words.size()], "r" + std::to_string(k)));
        // About half of the folders are sorted first. The sort is stable, so equal descriptions
        // keep their tags in order; the others stay as drawn, to cover unsorted files.
        if (gen() % 2) std::stable_sort(model.begin(), model.end(), [](auto& x, auto& y) {
                return CompareDescriptions(x.Description, y.Description) < 0;
            });
        // Has to come before ModelPut, which changes model in place: the file must hold the state
        // before the operation.
        WriteFolder(tmp.path(), "f", model, "");
        TBookmarkFolder folder(tmp.path());
        folder.OpenFolder("f");
        // Runs from 0 to n + 1, so both Count() and an index beyond it occur as requests for a new
        // record, and an empty folder gets nothing but those.
        const int index = int(gen() % (n + 2));
        const TBookmarkRecord r = Rec(words[gen() % words.size()], "new");
        const int expected = ModelPut(model, r, index);
        ASSERT_EQ(folder.PutRecord(r, index), expected) << "round " << round;
        std::vector<TBookmarkRecord> got;
        for (int k = 0; k < folder.Count(); ++k) got.push_back(folder.ReadRecord(k));
        ASSERT_EQ(got, model) << "round " << round;
    }
}

TEST(PutRecord, KeepsRunsAndFlagsAndCutsTexts) {
    TempDir tmp;
    WriteFolder(tmp.path(), "f", {Rec("A"), Rec("C")}, "");
    TBookmarkFolder folder(tmp.path());
    folder.OpenFolder("f");
    // Both texts exceed the 255 bytes a record keeps: the description is 301 bytes long and comes
    // back as B and 254 x, the address as 255 h.
    TBookmarkRecord r = Rec("B" + std::string(300, 'x'), std::string(300, 'h'));
    // This run lies outside the empty blob file on purpose: PutRecord must carry the offset and
    // size through as given, without checking them against the blobs.
    r.PictureOffset = 12;
    r.PictureSize = 34;
    r.Checked = 1;
    ASSERT_EQ(folder.PutRecord(r, 2), 1);
    const TBookmarkRecord back = folder.ReadRecord(1);
    EXPECT_EQ(back.Description, "B" + std::string(254, 'x'));
    EXPECT_EQ(back.Address, std::string(255, 'h'));
    EXPECT_EQ(back.PictureOffset, 12);
    EXPECT_EQ(back.PictureSize, 34);
    EXPECT_EQ(back.Checked, 1);
}

TEST(PutRecord, IgnoresAndDropsAPartialTrailingRecord) {
    TempDir tmp;
    WriteFolder(tmp.path(), "f", {Rec("B")}, "");
    QFile dbb(tmp.file("f.dbb"));
    ASSERT_TRUE(dbb.open(QIODevice::Append));
    // These 100 bytes are less than a record, so Count() must not include them. After the
    // insertion the file must be exactly two records long, which shows that the tail was neither
    // kept nor shifted along.
    dbb.write(QByteArray(100, 'z'));
    dbb.close();
    TBookmarkFolder folder(tmp.path());
    folder.OpenFolder("f");
    EXPECT_EQ(folder.Count(), 1);
    EXPECT_EQ(folder.PutRecord(Rec("A"), 1), 0);
    EXPECT_EQ(Descriptions(folder), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(QFileInfo(tmp.file("f.dbb")).size(), 2 * kRecordSize);
}

// ---------------------------------------------------------------- removing, writing

TEST(RemoveRecord, RemovingTheOnlyRecordEmptiesTheRecordFileAndKeepsTheBlobs) {
    TempDir tmp;
    TBookmarkRecord r = Rec("Solo");
    r.PictureOffset = 0;
    r.PictureSize = 5;
    WriteFolder(tmp.path(), "f", {r}, "JPEG!");
    TBookmarkFolder folder(tmp.path());
    folder.OpenFolder("f");
    folder.RemoveRecord(0);
    EXPECT_EQ(folder.Count(), 0);
    folder.CloseFolder();
    EXPECT_EQ(ReadFile(tmp.file("f.dbb")).size(), 0);
    // Removing a record does not reclaim its run: the five bytes stay in the blob file though no
    // record refers to them any more.
    EXPECT_EQ(ReadFile(tmp.file("f.mbb")), QByteArray("JPEG!"));
}

struct RemoveCase {
    const char* name;
    int index;
    std::vector<std::string> after;
};

class RemoveRecordTest : public ::testing::TestWithParam<RemoveCase> {};

TEST_P(RemoveRecordTest, ClosesTheGap) {
    const RemoveCase& c = GetParam();
    TempDir tmp;
    WriteFolder(tmp.path(), "f", {Rec("A"), Rec("B"), Rec("C")}, "");
    TBookmarkFolder folder(tmp.path());
    folder.OpenFolder("f");
    folder.RemoveRecord(c.index);
    EXPECT_EQ(Descriptions(folder), c.after);
    // The size shows that the record is really cut out of the file, not just marked as Deleted.
    EXPECT_EQ(QFileInfo(tmp.file("f.dbb")).size(), 2 * kRecordSize);
}

INSTANTIATE_TEST_SUITE_P(Cases, RemoveRecordTest,
                         ::testing::Values(RemoveCase{"first", 0, {"B", "C"}}, RemoveCase{"middle", 1, {"A", "C"}},
                                           RemoveCase{"last", 2, {"A", "B"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FolderRecords, IndexesOutsideTheFileThrowAndChangeNothing) {
    TempDir tmp;
    WriteFolder(tmp.path(), "f", {Rec("A")}, "");
    TBookmarkFolder folder(tmp.path());
    folder.OpenFolder("f");
    // The limits differ by operation: reading and removing accept 0 to Count() - 1, while writing
    // also accepts Count() itself, which appends. PutRecord takes anything from 0 up, so only the
    // negative index is refused there.
    EXPECT_THROW(folder.ReadRecord(1), BookmarkFileError);
    EXPECT_THROW(folder.ReadRecord(-1), BookmarkFileError);
    EXPECT_THROW(folder.WriteRecord(2, Rec("X")), BookmarkFileError);
    EXPECT_THROW(folder.RemoveRecord(1), BookmarkFileError);
    EXPECT_THROW(folder.PutRecord(Rec("X"), -1), BookmarkFileError);
    EXPECT_EQ(Descriptions(folder), std::vector<std::string>{"A"});
    folder.WriteRecord(1, Rec("Z")); // at Count() it appends
    folder.WriteRecord(0, Rec("B"));
    EXPECT_EQ(Descriptions(folder), (std::vector<std::string>{"B", "Z"}));
}

TEST(FolderRecords, AClosedFolderRefusesEveryRecordOperation) {
    TempDir tmp;
    // Constructing the object only names the directory; until OpenFolder succeeds, the record and
    // blob operations below must throw FolderNotOpenError.
    TBookmarkFolder folder(tmp.path());
    TBookmarkRecord r = Rec("A");
    EXPECT_THROW(folder.Count(), FolderNotOpenError);
    EXPECT_THROW(folder.ReadRecord(0), FolderNotOpenError);
    EXPECT_THROW(folder.WriteRecord(0, r), FolderNotOpenError);
    EXPECT_THROW(folder.FindAddress("x"), FolderNotOpenError);
    EXPECT_THROW(folder.PutRecord(r, 0), FolderNotOpenError);
    EXPECT_THROW(folder.RemoveRecord(0), FolderNotOpenError);
    EXPECT_THROW(folder.StoreBlob(TBlobKind::Notes, "n", r), FolderNotOpenError);
    EXPECT_THROW(folder.ReadBlob(0, 1), FolderNotOpenError);
    folder.CloseFolder(); // closing a closed folder does nothing
    EXPECT_FALSE(folder.IsOpen());
}

// ---------------------------------------------------------------- finding addresses

struct FindCase {
    const char* name;
    std::vector<TBookmarkRecord> records;
    std::string sought;
    int expected;
};

class FindAddressTest : public ::testing::TestWithParam<FindCase> {};

// The match is on the whole address with case counting, and any nonzero Deleted value hides a
// record, as the case with 9 shows. A sought address is compared as a record would store it: 300 w
// finds the record holding 255 of them.
TEST_P(FindAddressTest, FirstLiveRecordWithTheExactAddress) {
    const FindCase& c = GetParam();
    TempDir tmp;
    WriteFolder(tmp.path(), "f", c.records, "");
    TBookmarkFolder folder(tmp.path());
    folder.OpenFolder("f");
    EXPECT_EQ(folder.FindAddress(c.sought), c.expected);
}

// The cases built on this address probe lengths on both sides of 100 bytes. Seeking it with a v
// added must skip record 0, which holds only the first 100 bytes, and find record 1.
const std::string k100(100, 'u');

INSTANTIATE_TEST_SUITE_P(
    Cases, FindAddressTest,
    ::testing::Values(
        FindCase{"empty_folder", {}, "http://a/", -1},
        FindCase{"first_of_two", {Rec("x", "http://b/"), Rec("y", "http://a/"), Rec("z", "http://a/")}, "http://a/", 1},
        FindCase{"case_counts", {Rec("x", "http://A/")}, "http://a/", -1},
        FindCase{"no_prefix_match", {Rec("x", "http://a/b")}, "http://a/", -1},
        FindCase{"deleted_skipped", {Rec("x", "http://a/", 1), Rec("y", "http://a/")}, "http://a/", 1},
        FindCase{"only_deleted", {Rec("x", "http://a/", 9)}, "http://a/", -1},
        // The slips: the sought address cut to 100 bytes never finds a longer one, and
        // finds a bookmark whose address is only its beginning.
        FindCase{"exactly_100_found", {Rec("x", k100)}, k100, 0},
        FindCase{"over_100_found", {Rec("x", k100), Rec("y", k100 + "v")}, k100 + "v", 1},
        FindCase{"its_beginning_not_found", {Rec("x", k100)}, k100 + "vwxyz", -1},
        FindCase{"longer_than_a_record_holds_found_as_stored", {Rec("x", std::string(255, 'w'))}, std::string(300, 'w'), 0},
        FindCase{"empty_address", {Rec("x", "a"), Rec("y", "")}, "", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- blobs

struct StoreCase {
    const char* name;
    int32_t oldOffset, oldSize; // the record's picture run in a 30 000-byte blob file
    size_t newSize;
    bool inPlace;
};

class StoreBlobTest : public ::testing::TestWithParam<StoreCase> {};

TEST_P(StoreBlobTest, InPlaceWhenNotLongerElseAppended) {
    const StoreCase& c = GetParam();
    TempDir tmp;
    const std::string blob = Noise(30000, 1);
    TBookmarkRecord r = Rec("A");
    r.PictureOffset = c.oldOffset;
    r.PictureSize = c.oldSize;
    WriteFolder(tmp.path(), "f", {r}, blob);
    TBookmarkFolder folder(tmp.path());
    folder.OpenFolder("f");
    const std::string picture = Noise(c.newSize, 2);
    // StoreBlob takes r by reference and puts the new offset and size into it; the checks below
    // read them from there.
    folder.StoreBlob(TBlobKind::Picture, picture, r);
    EXPECT_EQ(r.PictureSize, int32_t(c.newSize));
    // 30000 is the old end of the blob file, so an appended run starts exactly there.
    EXPECT_EQ(r.PictureOffset, c.inPlace ? c.oldOffset : 30000);
    EXPECT_EQ(folder.ReadBlob(r.PictureOffset, r.PictureSize), picture);
    EXPECT_EQ(r.NotesOffset, -1); // the other kind is left alone
    folder.CloseFolder();
    const QByteArray after = ReadFile(tmp.file("f.mbb"));
    EXPECT_EQ(after.size(), c.inPlace ? 30000 : qsizetype(30000 + c.newSize));
    // Bytes outside the written run are untouched.
    const int32_t at = r.PictureOffset;
    EXPECT_EQ(after.left(std::min(at, 30000)), QByteArray(blob.data(), std::min(at, 30000)));
    if (c.inPlace) {
        // For a shorter picture this range includes the rest of the old run. With offset 5000 and
        // 8000 new bytes, end is 13000: the 2000 bytes left over from the old run must survive,
        // like everything after them.
        const qsizetype end = at + qsizetype(c.newSize);
        EXPECT_EQ(after.mid(end), QByteArray(blob.data() + end, 30000 - end));
    }
}

// A run is reused only if it lies wholly inside the file and the new bytes fit in it. The run at
// 25000 with size 10000 would end at 35000, past 30000, so even 100 bytes are appended. With a
// size of -5, storing nothing still moves the offset to 30000 while the file keeps its length.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoreBlobTest,
    ::testing::Values(StoreCase{"shorter_in_place", 5000, 10000, 8000, true},
                      StoreCase{"same_length_in_place", 5000, 10000, 10000, true},
                      StoreCase{"longer_appended", 5000, 10000, 12000, false},
                      StoreCase{"no_run_appended", -1, -1, 100, false},
                      StoreCase{"no_run_but_size_set_appended", -1, 50000, 100, false},
                      StoreCase{"run_past_the_end_appended", 25000, 10000, 100, false},
                      StoreCase{"negative_offset_appended", -7, 10000, 100, false},
                      StoreCase{"negative_size_appended", 100, -5, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Both kinds share one blob file: the notes take bytes 0 to 9, four of them line-break bytes, and
// the picture follows at 10. Each call must change only the offset and size of its own kind.
TEST(StoreBlob, NotesAndPictureRunsAreSeparate) {
    TempDir tmp;
    WriteFolder(tmp.path(), "f", {}, "");
    TBookmarkFolder folder(tmp.path());
    folder.OpenFolder("f");
    TBookmarkRecord r = BlankRecord();
    folder.StoreBlob(TBlobKind::Notes, "uno\r\ndos\r\n", r);
    folder.StoreBlob(TBlobKind::Picture, "\xFF\xD8\xFF", r);
    EXPECT_EQ(r.NotesOffset, 0);
    EXPECT_EQ(r.NotesSize, 10);
    EXPECT_EQ(r.PictureOffset, 10);
    EXPECT_EQ(r.PictureSize, 3);
    EXPECT_EQ(folder.ReadBlob(r.NotesOffset, r.NotesSize), "uno\r\ndos\r\n");
}

struct ReadBlobCase {
    const char* name;
    int32_t offset, size;
    std::string expected;
};

class ReadBlobTest : public ::testing::TestWithParam<ReadBlobCase> {};

// A read is cut to what the file holds instead of failing: offset 7 with size 100 gives the last
// three bytes, and a start at or past the end gives an empty string, as does a negative size.
TEST_P(ReadBlobTest, GivesTheBytesThereAre) {
    const ReadBlobCase& c = GetParam();
    TempDir tmp;
    WriteFolder(tmp.path(), "f", {}, "0123456789");
    TBookmarkFolder folder(tmp.path());
    folder.OpenFolder("f");
    EXPECT_EQ(folder.ReadBlob(c.offset, c.size), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadBlobTest,
                         ::testing::Values(ReadBlobCase{"inside", 2, 3, "234"},
                                           ReadBlobCase{"cut_at_the_end", 7, 100, "789"},
                                           ReadBlobCase{"at_the_end", 10, 5, ""},
                                           ReadBlobCase{"beyond_the_end", 2000000000, 5, ""},
                                           ReadBlobCase{"zero_size", 0, 0, ""},
                                           ReadBlobCase{"negative_size", 0, -1, ""},
                                           ReadBlobCase{"huge_size", 0, INT32_MAX, "0123456789"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadBlob, ANegativeOffsetThrows) {
    TempDir tmp;
    TBookmarkFolder folder(tmp.path());
    // Opening creates the missing folder, so the throw below comes from the negative offset and
    // not from a closed folder.
    folder.OpenFolder("f");
    EXPECT_THROW(folder.ReadBlob(-1, 5), BookmarkFileError);
}

// ---------------------------------------------------------------- opening

TEST(OpenFolder, AMissingRecordFileCreatesBothFilesEmpty) {
    TempDir tmp;
    // A blob file without its record file belongs to no records, so opening must empty it instead
    // of taking over its bytes.
    WriteFile(tmp.file("nueva.mbb"), "stale bytes of a removed folder");
    TBookmarkFolder folder(tmp.path());
    folder.OpenFolder("nueva");
    EXPECT_TRUE(folder.IsOpen());
    EXPECT_EQ(folder.Name(), "nueva");
    EXPECT_EQ(folder.Count(), 0);
    folder.CloseFolder();
    EXPECT_EQ(ReadFile(tmp.file("nueva.dbb")).size(), 0);
    EXPECT_EQ(ReadFile(tmp.file("nueva.mbb")).size(), 0);
}

TEST(OpenFolder, ARecordFileWithoutBlobFileKeepsItsRecords) {
    TempDir tmp;
    TBookmarkRecord r = Rec("A", "http://a/");
    r.PictureOffset = 0;
    r.PictureSize = 10;
    WriteFolder(tmp.path(), "f", {r, Rec("B")}, "");
    // The reverse of the case above: here the records are what counts and must survive. The run in
    // A now points at bytes that are gone, and reading it gives an empty string, not an error.
    QFile::remove(tmp.file("f.mbb"));
    TBookmarkFolder folder(tmp.path());
    folder.OpenFolder("f");
    EXPECT_EQ(Descriptions(folder), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(folder.ReadBlob(0, 10), "");
    folder.CloseFolder();
    EXPECT_EQ(ReadFile(tmp.file("f.dbb")).size(), 2 * kRecordSize);
    EXPECT_TRUE(QFileInfo::exists(tmp.file("f.mbb")));
}

TEST(OpenFolder, OpeningWritesNothing) {
    TempDir tmp;
    WriteFolder(tmp.path(), "f", {Rec("A")}, "blob");
    // The files were written a moment ago, so a further write could leave the same time in
    // seconds; moving them back 30 days makes any write show.
    const QDateTime old = QDateTime::currentDateTime().addDays(-30);
    for (const char* f : {"f.dbb", "f.mbb"}) {
        QFile file(tmp.file(f));
        // ReadWrite gives the open handle that setFileTime needs without truncating the file,
        // which WriteOnly alone would do.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    TBookmarkFolder folder(tmp.path());
    folder.OpenFolder("f");
    EXPECT_EQ(folder.FindAddress("nothing"), -1);
    folder.ReadRecord(0);
    folder.CloseFolder();
    for (const char* f : {"f.dbb", "f.mbb"})
        EXPECT_EQ(QFileInfo(tmp.file(f)).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch()) << f;
}

struct NameCase {
    const char* name;
    QString asked;
    std::vector<std::string> onDisk; // folders written before opening
    std::vector<std::string> descriptions; // what the opened folder holds
    std::vector<std::string> filesAfter;
};

class OpenByNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(OpenByNameTest, NamesMatchWhenOnlyAtoZFold) {
    const NameCase& c = GetParam();
    TempDir tmp;
    // Each folder holds one record named after the folder itself, so the descriptions read back
    // tell which one was opened.
    for (const std::string& n : c.onDisk) WriteFolder(tmp.path(), QString::fromStdString(n), {Rec(n)}, "");
    TBookmarkFolder folder(tmp.path());
    folder.OpenFolder(c.asked);
    EXPECT_EQ(Descriptions(folder), c.descriptions);
    folder.CloseFolder();
    EXPECT_EQ(FilesIn(tmp.path()), c.filesAfter);
}

// An exact name wins over one that matches only by folding, so Sms opens Sms although SMS is there
// too. Only A to Z fold: the accented capital name matches nothing and a new empty folder appears
// beside the old one. These cases need a file system that tells capitals from small letters.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenByNameTest,
    ::testing::Values(
        NameCase{"exact", "sms", {"sms"}, {"sms"}, {"sms.dbb", "sms.mbb"}},
        NameCase{"capitals_fold", "SMS", {"sms"}, {"sms"}, {"sms.dbb", "sms.mbb"}},
        NameCase{"exact_before_folded", "Sms", {"SMS", "Sms"}, {"Sms"}, {"SMS.dbb", "SMS.mbb", "Sms.dbb", "Sms.mbb"}},
        NameCase{"accents_do_not_fold", QString::fromUtf8("AÑO"), {"a\xC3\xB1o"}, {},
                 {"A\xC3\x91O.dbb", "A\xC3\x91O.mbb", "a\xC3\xB1o.dbb", "a\xC3\xB1o.mbb"}},
        NameCase{"dot_in_name", "v1.2", {"v1.2"}, {"v1.2"}, {"v1.2.dbb", "v1.2.mbb"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OpenFolder, BlobFileFoundByItsOwnCase) {
    TempDir tmp;
    TBookmarkRecord r = Rec("A");
    r.NotesOffset = 0;
    r.NotesSize = 4;
    WriteFolder(tmp.path(), "Mix", {r}, "nota");
    // Record and blob file now differ in case from each other and from the name asked for. Each
    // must be found on its own; otherwise a second, empty blob file would appear and the note
    // would be lost from view.
    ASSERT_TRUE(QFile::rename(tmp.file("Mix.mbb"), tmp.file("mix.MBB")));
    TBookmarkFolder folder(tmp.path());
    folder.OpenFolder("MIX");
    EXPECT_EQ(folder.ReadBlob(0, 4), "nota");
    folder.CloseFolder();
    EXPECT_EQ(FilesIn(tmp.path()), (std::vector<std::string>{"Mix.dbb", "mix.MBB"}));
}

TEST(OpenFolder, AFolderFileThatIsADirectoryIsAnErrorNotAnEmptyFolder) {
    TempDir tmp;
    ASSERT_TRUE(QDir(tmp.path()).mkdir("raro.dbb"));
    TBookmarkFolder folder(tmp.path());
    EXPECT_THROW(folder.OpenFolder("raro"), BookmarkFileError);
    EXPECT_FALSE(folder.IsOpen());
    // The directory is still the only entry, so the failed opening did not leave a blob file
    // behind either.
    EXPECT_EQ(FilesIn(tmp.path()), std::vector<std::string>{"raro.dbb"});
}

TEST(OpenFolder, AMissingBookmarksDirectoryIsAnError) {
    TempDir tmp;
    TBookmarkFolder folder(tmp.file("no/such/dir"));
    EXPECT_THROW(folder.OpenFolder("f"), BookmarkFileError);
}

TEST(OpenFolder, OpeningAnotherFolderClosesTheFirst) {
    TempDir tmp;
    WriteFolder(tmp.path(), "a", {Rec("A")}, "");
    WriteFolder(tmp.path(), "b", {Rec("B1"), Rec("B2")}, "");
    TBookmarkFolder folder(tmp.path());
    folder.OpenFolder("a");
    folder.OpenFolder("b");
    EXPECT_EQ(folder.Name(), "b");
    EXPECT_EQ(folder.Count(), 2);
}

struct BadName {
    const char* name;
    QString folder;
};

class BadNameTest : public ::testing::TestWithParam<BadName> {};

TEST_P(BadNameTest, IsRefusedAndCreatesNothing) {
    const QString& name = GetParam().folder;
    TempDir tmp;
    TBookmarkFolder folder(tmp.path());
    EXPECT_FALSE(IsValidFolderName(name));
    EXPECT_THROW(folder.OpenFolder(name), FolderNameError);
    EXPECT_THROW(CompactFolder(tmp.path(), name), FolderNameError);
    // The target name is valid, so the refusal can only come from the source name.
    EXPECT_THROW(CopyFolder(tmp.path(), name, "x"), FolderNameError);
    EXPECT_FALSE(folder.IsOpen());
    EXPECT_TRUE(FilesIn(tmp.path()).empty());
}

// The length limit counts UTF-8 bytes together with the four of the extension: 252 + 4 makes 256,
// one more than the 255 a file name may take. 126 characters of two bytes each reach the same 252,
// and a lone surrogate has no valid UTF-8 form at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadNameTest,
    ::testing::Values(BadName{"empty", QString()}, BadName{"dot", "."}, BadName{"dot_dot", ".."},
                      BadName{"slash", "a/b"}, BadName{"parent_slash", "../fuera"}, BadName{"backslash", "a\\b"},
                      BadName{"parent_backslash", "..\\fuera"}, BadName{"drive_letter", "C:carpeta"},
                      BadName{"tab", "tab\there"}, BadName{"line_break", "line\nbreak"},
                      BadName{"lone_surrogate", QString(QChar(0xD800))}, BadName{"too_long", QString(252, 'x')},
                      BadName{"too_long_in_utf8", QString(126, QChar(0xF1))}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FolderNames, PlainNamesUpToTheFileSystemLimitAreValid) {
    // The longest name here is 251 bytes, which with its extension fills the 255 exactly. Dots are
    // refused only when they are the whole name, so a leading dot or two in the middle are fine.
    for (const QString& name : {QString("buscadores"), QString("v1.2"), QString(".oculta"), QString::fromUtf8("Año €"),
                                QString("a..b"), QString(251, 'x'), QString(125, QChar(0xF1))})
        EXPECT_TRUE(IsValidFolderName(name)) << name.toStdString();
}

} // namespace
