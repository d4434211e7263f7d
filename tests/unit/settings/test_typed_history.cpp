// The typed-address history in Prefs.ini: loading url1..url20, the rule of a new address,
// a save as one replacement of the file (the rest of it byte for byte), and clearing.
#include "settings/TypedHistory.h"

#include "platform/errors.h"
#include "platform/registry.h"
#include "settings/Prefs.h"
#include "TempDir.h"
#include "TempRegistry.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using testing_helpers::ReadFile;
using testing_helpers::TempDir;
using testing_helpers::TempRegistry;
using testing_helpers::WriteFile;

namespace {

// The tests plant a value under this key to see that Save and Clear remove it. It has to equal
// TypedHistory::RegistryKey(), which the first save test checks.
constexpr char kOldKey[] = "Software\\Dunmarel\\Korrix\\Typed";

// A new object is made for each call, so the result comes from the disk and not from a list
// already held. It also lets the reader thread below share nothing with the writer but the file.
QStringList Loaded(const QString& prefs) {
    settings::TypedHistory history(prefs);
    history.Load();
    return history.Addresses();
}

// Both ends are included: Numbered(1, 3) gives u1, u2, u3. It gives an empty list when from is
// above to.
QStringList Numbered(int from, int to) {
    QStringList list;
    for (int i = from; i <= to; ++i) list << QString("u%1").arg(i);
    return list;
}

// ---- Load ----------------------------------------------------------------------------------

struct LoadCase {
    const char* name;
    QByteArray prefs; // null: no file
    QStringList expected;
};

// Two keys more than the history holds, so that url21 and url22 must be left out by the limit and
// not by a gap.
QByteArray TwentyTwo() {
    QByteArray many = "[Korrix]\r\n";
    for (int i = 1; i <= 22; ++i) many += QString("url%1=u%1\r\n").arg(i).toLatin1();
    return many;
}

class LoadTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadTest, ReadsUpToTheFirstGapOrTwenty) {
    TempDir dir;
    const QString prefs = dir.file("Prefs.ini");
    // isNull, not isEmpty: a default QByteArray means no file, whereas an empty literal would
    // still create one.
    if (!GetParam().prefs.isNull()) WriteFile(prefs, GetParam().prefs);
    EXPECT_EQ(Loaded(prefs), GetParam().expected);
}

// The key's number sets the order, not its place in the file: URL2 before Url1 still loads as a,
// b. With url2 missing, url3 is never reached, while an empty url1 is an entry and does not end
// the list. The byte F1 is decoded to the character U+00F1.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadTest,
    ::testing::Values(LoadCase{"no_file", QByteArray(), {}},
                      LoadCase{"no_history", "[Korrix]\r\nPath=x\r\n", {}},
                      LoadCase{"three", "[Korrix]\r\nurl1=a\r\nurl2=b\r\nurl3=c\r\n", {"a", "b", "c"}},
                      LoadCase{"stops_at_a_gap", "[Korrix]\r\nurl1=a\r\nurl3=c\r\n", {"a"}},
                      LoadCase{"present_but_empty_value_counts", "[Korrix]\r\nurl1=\r\nurl2=b\r\n", {"", "b"}},
                      LoadCase{"other_section_ignored", "[Otro]\r\nurl1=a\r\n", {}},
                      LoadCase{"key_case_ignored_order_kept", "[korrix]\r\nURL2=b\r\nUrl1=a\r\n", {"a", "b"}},
                      LoadCase{"windows_1252_text", "[Korrix]\r\nurl1=http://a\xf1o/\r\n", {"http://a\u00f1o/"}},
                      LoadCase{"at_most_twenty", TwentyTwo(), Numbered(1, 20)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TypedHistory, LoadReplacesTheListHeld) {
    TempDir dir;
    WriteFile(dir.file("Prefs.ini"), "[Korrix]\r\nurl1=a\r\n");
    settings::TypedHistory history(dir.file("Prefs.ini"));
    // Two entries are held against one in the file, so a Load that only overwrote the first places
    // would leave "y" behind.
    history.Assign({"x", "y"});
    history.Load();
    EXPECT_EQ(history.Addresses(), QStringList{"a"});
}

// ---- Add -----------------------------------------------------------------------------------

struct AddCase {
    const char* name;
    QStringList before;
    QString address;
    // What Add returns; when it is false the list must be unchanged.
    bool added;
    QStringList after;
};

class AddTest : public ::testing::TestWithParam<AddCase> {};

TEST_P(AddTest, NewAddressGoesOnTop) {
    const AddCase& c = GetParam();
    // The braces matter: with QString() this line would declare a function. Neither Load nor Save
    // is called, so only the list in memory is compared.
    settings::TypedHistory history(QString{});
    history.Assign(c.before);
    EXPECT_EQ(history.Add(c.address), c.added);
    EXPECT_EQ(history.Addresses(), c.after);
}

// Duplicates are matched exactly, so "B" is new beside "b", and a known address is not moved to
// the top. In a full list, adding "nuevo" to u1..u20 leaves nuevo, u1..u19.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddTest,
    ::testing::Values(AddCase{"empty", {}, "a", true, {"a"}},
                      AddCase{"goes_on_top", {"a", "b"}, "c", true, {"c", "a", "b"}},
                      AddCase{"exact_duplicate_keeps_its_place", {"a", "b"}, "b", false, {"a", "b"}},
                      AddCase{"other_case_is_new", {"a", "b"}, "B", true, {"B", "a", "b"}},
                      AddCase{"twentyfirst_drops_the_oldest", Numbered(1, 20), "nuevo", true,
                              QStringList{"nuevo"} + Numbered(1, 19)},
                      AddCase{"duplicate_in_a_full_list", Numbered(1, 20), "u20", false, Numbered(1, 20)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TypedHistory, AssignKeepsTwenty) {
    settings::TypedHistory history(QString{});
    // The front of the list is kept, which is where Add puts the newest, so u21 to u25 are the
    // ones dropped.
    history.Assign(Numbered(1, 25));
    EXPECT_EQ(history.Addresses(), Numbered(1, 20));
}

// ---- Save ----------------------------------------------------------------------------------

TEST(TypedHistory, SaveWritesTheListAndKeepsTheRestByteForByte) {
    TempDir dir;
    // Save and Clear also remove the old registry key, so each test here that calls them holds a
    // TempRegistry.
    TempRegistry registry;
    const QString prefs = dir.file("Prefs.ini");
    WriteFile(prefs, "; notas\n[Korrix]\r\nPath=/x\r\nurl1=viejo1\r\nurl2=viejo2\r\nurl3=viejo3\r\nSkin=belvane\r\n"
                     "[Otra]\nurl1=otra\n");
    platform::Registry reg = registry.registry();
    reg.SetString(settings::HKEY_CURRENT_USER, kOldKey, "url1", "x");
    // A value in the parent key shows whether the removal reaches further than the old key itself.
    reg.SetString(settings::HKEY_CURRENT_USER, "Software\\Dunmarel\\Korrix", "Otro", "se queda");

    settings::TypedHistory history(prefs);
    history.Assign({"http://nuevo/", "http://a\u00f1o/"});
    history.Save();
    // Two addresses go over three stored keys: url1 and url2 change in their places and url3 keeps
    // its old value, because a save writes only as many keys as the list has entries. The ñ is
    // stored as the single byte F1, and url1 of [Otra] is not touched.
    EXPECT_EQ(ReadFile(prefs), QByteArray("; notas\n[Korrix]\r\nPath=/x\r\nurl1=http://nuevo/\r\nurl2=http://a\xf1o/\r\n"
                                          "url3=viejo3\r\nSkin=belvane\r\n[Otra]\nurl1=otra\n"));
    EXPECT_FALSE(reg.KeyExists(settings::HKEY_CURRENT_USER, kOldKey));
    EXPECT_TRUE(reg.ReadValue(settings::HKEY_CURRENT_USER, "Software\\Dunmarel\\Korrix", "Otro").has_value());
    EXPECT_EQ(settings::TypedHistory::RegistryKey(), kOldKey);

    // Without the old key the save goes on all the same.
    history.Assign({"http://solo/"});
    history.Save();
    EXPECT_EQ(settings::ReadIniValue(prefs, "Korrix", "url1"), "http://solo/");
    // Left from the first save, since the second list had one entry. ReadIniValue returns the
    // stored bytes, hence \xf1 and not the decoded character.
    EXPECT_EQ(settings::ReadIniValue(prefs, "Korrix", "url2"), "http://a\xf1o/");
}

TEST(TypedHistory, EmptyListWritesNothing) {
    TempDir dir;
    TempRegistry registry;
    settings::TypedHistory(dir.file("Prefs.ini")).Save();
    EXPECT_FALSE(QFile::exists(dir.file("Prefs.ini")));
}

// The names of the files renamed onto the folder's entries (one per atomic replacement)
// since the watch began.
class Replacements {
public:
    explicit Replacements(const QString& folder) {
        // Non-blocking, so that Of can read until the queue is empty and return; a blocking read
        // would wait for an event that may never come.
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // A rename onto a name raises IN_MOVED_TO and a write in place raises IN_CLOSE_WRITE, so
        // either way of saving is counted. A scratch file raises events too, but under its own
        // name, which Of leaves out.
        if (fd_ >= 0) inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    ~Replacements() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool Watching() const { return fd_ >= 0; }
    // Every replacement or write in place of name, in order.
    int Of(const QString& name) {
        // Reading takes the events off the queue, so each call counts only what happened since the
        // call before. Events for other names are lost as well.
        int count = 0;
        // The kernel fills the buffer with inotify_event records that are read in place through a
        // cast, so it needs their alignment.
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            // An empty queue ends the loop here, as read then returns -1 with EAGAIN.
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                // An event without a name has len 0, and its name field must not be read.
                if (e->len && QFile::decodeName(e->name) == name) ++count;
                // Records vary in length: len counts the name with its closing NUL and any
                // padding, so the step comes from len and not from the length of the text.
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
        return count;
    }

private:
    int fd_ = -1;
};

// The fault: one WriteIniValue per address rewrote the file once per key, so a reader
// between two writes found a list that was never typed (new url1, old url2...).
TEST(TypedHistory, SaveReplacesTheFileOnce) {
    TempDir dir;
    TempRegistry registry;
    const QString prefs = dir.file("Prefs.ini");
    QByteArray old = "[Korrix]\r\nPath=/x\r\n";
    for (int i = 1; i <= 20; ++i) old += QString("url%1=viejo%1\r\n").arg(i).toLatin1();
    WriteFile(prefs, old);
    struct stat st0;
    ASSERT_EQ(::stat(QFile::encodeName(prefs).constData(), &st0), 0);

    // The watch starts after the old file is written; otherwise that write would be counted too.
    Replacements watch(dir.path());
    ASSERT_TRUE(watch.Watching());
    settings::TypedHistory history(prefs);
    history.Load();
    // The list is full after Load, so this drops viejo20, and the save has to change all twenty
    // keys.
    ASSERT_TRUE(history.Add("http://nuevo/"));
    history.Save();
    EXPECT_EQ(watch.Of("Prefs.ini"), 1) << "one replacement for the whole list";

    struct stat st1;
    ASSERT_EQ(::stat(QFile::encodeName(prefs).constData(), &st1), 0);
    // Old and new file exist side by side until the rename, so their inode numbers cannot be
    // equal.
    EXPECT_NE(st0.st_ino, st1.st_ino) << "replaced, not rewritten in place";
    QStringList expected = QStringList{"http://nuevo/"};
    for (int i = 1; i <= 19; ++i) expected << QString("viejo%1").arg(i);
    EXPECT_EQ(Loaded(prefs), expected);

    history.Clear();
    // Again 1 and not 2, because the earlier call emptied the queue.
    EXPECT_EQ(watch.Of("Prefs.ini"), 1) << "one replacement to forget twenty keys";
    EXPECT_EQ(ReadFile(prefs), QByteArray("[Korrix]\r\nPath=/x\r\n"));
}

// A reader running beside many saves only ever finds a whole list: every address of one
// save, none of another.
TEST(TypedHistory, ReaderNeverSeesAHalfList) {
    TempDir dir;
    TempRegistry registry;
    const QString prefs = dir.file("Prefs.ini");
    // The reader may start before the first save, when the list is empty and has nothing to
    // compare.
    WriteFile(prefs, "[Korrix]\r\n");
    std::atomic<bool> done{false};
    std::atomic<int> mixed{0};
    std::atomic<int> reads{0};
    // The lambda uses locals of this test by reference, so the thread must have ended before they
    // go. QThread::create returns a thread that is not yet started and belongs to the caller.
    QThread* reader = QThread::create([&] {
        while (!done.load()) {
            const QStringList list = Loaded(prefs);
            ++reads;
            // Every address of one save carries that save's number.
            for (const QString& a : list)
                if (a.section('-', 0, 0) != list.value(0).section('-', 0, 0)) ++mixed;
        }
    });
    reader->start();
    settings::TypedHistory history(prefs);
    // Goes on until there have been both 200 saves and 20 reads, so a reader that starts late
    // still runs beside some saves.
    for (int round = 0; round < 200 || reads.load() < 20; ++round) {
        QStringList list;
        for (int i = 0; i < 20; ++i) list << QString("%1-%2").arg(round).arg(i);
        history.Assign(list);
        history.Save();
        // An upper bound, so a reader that never gets its turn cannot keep the test running for
        // ever.
        if (round > 100000) break;
    }
    // Has to come before wait(), since the reader loops until it sees this flag. The thread may be
    // deleted only after it has finished.
    done = true;
    reader->wait();
    delete reader;
    EXPECT_EQ(mixed.load(), 0);
}

TEST(TypedHistory, SaveThatCannotWriteThrowsAndKeepsTheFile) {
    TempDir dir;
    TempRegistry registry;
    // A "folder" that is a file: no one, root included, can write below it.
    WriteFile(dir.file("no-es-carpeta"), "x");
    settings::TypedHistory lost(dir.file("no-es-carpeta/Prefs.ini"));
    lost.Assign({"a", "b"});
    EXPECT_THROW(lost.Save(), platform::KorrixError);

    // A read-only file keeps its old list whole.
    const QString prefs = dir.file("Prefs.ini");
    WriteFile(prefs, "[Korrix]\r\nurl1=viejo1\r\nurl2=viejo2\r\n");
    // A rename needs write access to the folder and not to the file it replaces, so a save that
    // works by replacement has to heed the file's own mode to refuse here.
    QFile::setPermissions(prefs, QFileDevice::ReadOwner);
    settings::TypedHistory history(prefs);
    history.Assign({"a", "b"});
    EXPECT_THROW(history.Save(), platform::IniError);
    EXPECT_EQ(Loaded(prefs), (QStringList{"viejo1", "viejo2"}));
}

// ---- Clear ---------------------------------------------------------------------------------

class ClearTest : public ::testing::TestWithParam<const char*> {};

// Clearing forgets url1..url20 wherever the settings file is found, as every other access
// to it finds it: letter case aside. The rest of the file stays, and no second file appears.
TEST_P(ClearTest, ForgetsEveryKeyOfTheFileFoundCaseBlind) {
    TempDir dir;
    TempRegistry registry;
    // Only the name on disk varies; the history is opened as "Prefs.ini" for each spelling.
    const QString onDisk = GetParam();
    const QString file = dir.file(onDisk);
    QByteArray content = "[Korrix]\r\nPath=/x\r\n";
    for (int n = 1; n <= 20; ++n) content += "url" + QByteArray::number(n) + "=http://" + QByteArray::number(n) + "/\r\n";
    // url21 lies beyond the twenty keys of the history, so Clear must leave it in place.
    content += "url21=http://fuera/\r\nSkin=belvane\r\n";
    WriteFile(file, content);
    registry.registry().SetString(settings::HKEY_CURRENT_USER, kOldKey, "url1", "x");

    settings::TypedHistory history(dir.file("Prefs.ini"));
    history.Load();
    // Shows that the file was found under its other spelling; without this, an empty list after
    // Clear would prove nothing.
    ASSERT_EQ(history.Addresses().size(), 20);
    history.Clear();
    EXPECT_TRUE(history.Addresses().isEmpty());
    EXPECT_EQ(ReadFile(file), QByteArray("[Korrix]\r\nPath=/x\r\nurl21=http://fuera/\r\nSkin=belvane\r\n"));
    // QDir matches name filters without regard to case by default, so "*.ini" also lists PREFS.INI
    // and would show a second file in either spelling.
    EXPECT_EQ(QDir(dir.path()).entryList({"*.ini"}, QDir::Files, QDir::Name), QStringList{onDisk});
    EXPECT_FALSE(registry.registry().KeyExists(settings::HKEY_CURRENT_USER, kOldKey));
    EXPECT_TRUE(Loaded(dir.file("Prefs.ini")).isEmpty());
}

// A dot is not allowed in a test name, so "Prefs.ini" becomes "Prefs_ini".
INSTANTIATE_TEST_SUITE_P(Spellings, ClearTest, ::testing::Values("Prefs.ini", "prefs.ini", "PREFS.INI"),
                         [](const auto& info) {
                             std::string n = info.param;
                             for (char& c : n)
                                 if (c == '.') c = '_';
                             return n;
                         });

TEST(TypedHistory, ClearWithoutHistoryTouchesNothing) {
    TempDir dir;
    TempRegistry registry;
    // No Load comes first here, so the list held is empty and Clear has to cope with a file that
    // is not there.
    settings::TypedHistory(dir.file("Prefs.ini")).Clear();
    EXPECT_FALSE(QFile::exists(dir.file("Prefs.ini"))) << "no file is made";
    // A read-only file without a history is no error.
    WriteFile(dir.file("Prefs.ini"), "[Korrix]\r\nPath=/x\r\n");
    QFile::setPermissions(dir.file("Prefs.ini"), QFileDevice::ReadOwner);
    // Save throws on a read-only file, but Clear finds no key to remove and so has nothing to
    // write.
    EXPECT_NO_THROW(settings::TypedHistory(dir.file("Prefs.ini")).Clear());
    EXPECT_EQ(ReadFile(dir.file("Prefs.ini")), QByteArray("[Korrix]\r\nPath=/x\r\n"));
}

} // namespace
