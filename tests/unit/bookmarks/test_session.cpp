// The bookmark session without a window: a bookmark is found again by its mark after
// another writer (a process of its own, or another folder object) changed the folder; a
// command on a bookmark another writer deleted writes nothing; copies and moves between
// folders; the search; the auto-update switch; the signals the views subscribe to; and
// the picture refresh with a taker that answers when told.
#include "BookmarkTestUtil.h"
#include "FakePictureTaker.h"
#include "TempDir.h"
#include "bookmarks/session/TBookSession.h"
#include "bookmarks/session/TPictureRefresh.h"
#include "bookmarks/store/BookmarkFolders.h"
#include "bookmarks/store/PictureDates.h"
#include "bookmarks/store/TBookmarkFolder.h"
#include "platform/ini.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <optional>

using namespace bookmarks;
using bookmark_tests::SeeFolder;
using bookmark_tests::SeenRecord;
using testing_helpers::FakePictureTaker;
using testing_helpers::TempDir;

namespace {

// The event loop queued signals and QSignalSpy need.
void EnsureApplication() {
    static int argc = 1;
    static char name[] = "unit_bookmarks_session";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

struct Made {
    std::string Description, Address;
    std::optional<std::string> Notes = std::nullopt, Picture = std::nullopt;
};

// Writes folder name of dir with these bookmarks (placed in description order).
void MakeFolder(const QString& dir, const QString& name, const std::vector<Made>& bookmarks) {
    TBookmarkFolder folder(dir);
    folder.OpenFolder(name);
    for (const Made& m : bookmarks) {
        TBookmarkRecord r = BlankRecord();
        r.Description = m.Description;
        r.Address = m.Address;
        if (m.Notes) folder.StoreBlob(TBlobKind::Notes, *m.Notes, r);
        if (m.Picture) folder.StoreBlob(TBlobKind::Picture, *m.Picture, r);
        folder.PutRecord(r, folder.Count());
    }
}

// The live bookmarks of folder name as (description, what) pairs, what picked by get.
std::vector<std::string> Live(const QString& dir, const QString& name,
                              const std::function<std::string(const SeenRecord&)>& get) {
    std::vector<std::string> out;
    for (const SeenRecord& r : SeeFolder(dir, name))
        if (!r.Deleted) out.push_back(r.Description + "=" + get(r));
    return out;
}
std::vector<std::string> Live(const QString& dir, const QString& name) {
    return Live(dir, name, [](const SeenRecord& r) { return r.Address; });
}

// The other writer in a process of its own: adds count bookmarks "tag k" to folder name.
void WriteFromAnotherProcess(const QString& dir, const QString& name, const QString& tag, int count) {
    QProcess child;
    child.start(QString::fromLatin1(BOOKMARKS_WRITER_CHILD), {dir, name, tag, QString::number(count)});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
}

// The other writer as another folder object: removes the bookmark described so.
void RemoveFromAnotherWriter(const QString& dir, const QString& name, const std::string& description) {
    TBookmarkFolder other(dir);
    other.OpenFolder(name);
    for (int i = 0; i < other.Count(); ++i) {
        if (other.ReadRecord(i).Description == description) {
            other.RemoveRecord(i);
            return;
        }
    }
    FAIL() << "no bookmark " << description;
}

// The mark of the live bookmark described so in the session's open folder.
TLineMark MarkOf(const TBookSession& session, const std::string& description) {
    for (int i = 0; i < session.Folder().Count(); ++i) {
        const TBookmarkRecord r = session.Folder().ReadRecord(i);
        if (!r.IsDeleted() && r.Description == description) return {i, r.Description, r.Address};
    }
    ADD_FAILURE() << "no bookmark " << description;
    return {};
}

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        dir_ = tmp_.file("bookmarks");
        prefs_ = tmp_.file("Prefs.ini");
        Reset();
    }
    // A fresh bookmarks folder holding folder "f" (m medio, p pivote, z final), open in a
    // fresh session.
    void Reset() {
        session_.reset();
        QDir(dir_).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir_));
        testing_helpers::WriteFile(prefs_, "[Korrix]\r\nBookmark Updates=3\r\n");
        MakeFolder(dir_, "f", {{"m medio", "http://m/"}, {"p pivote", "http://p/"}, {"z final", "http://z/"}});
        session_.emplace(dir_, prefs_);
        session_->OpenFolder("f");
    }
    std::string Counter() const { return platform::IniRead(prefs_, "Korrix", "Bookmark Updates").value_or(""); }

    TempDir tmp_;
    QString dir_, prefs_;
    std::optional<TBookSession> session_;
};

// --- a command finds its bookmark after another writer --------------------------------------

// What another writer does between the view's reading of a line and the command.
enum class Other { Nothing, InsertsBefore, RemovesOneBefore, RemovesTheBookmark };

struct CommandCase {
    const char* name;
    // The command on the mark of "p pivote"; answers what it said.
    std::function<TMarkChange(TBookSession&, const TLineMark&)> command;
    // What the command leaves in "p pivote"'s place (read from a seen record).
    std::function<std::string(const SeenRecord&)> shown;
    std::string before, after; // shown of "p pivote" before and after the command
    std::string changedDescription; // the description it has afterwards ("" : unchanged)
};

std::vector<CommandCase> Commands() {
    auto notes = [](const SeenRecord& r) { return r.Notes.value_or("-"); };
    auto picture = [](const SeenRecord& r) { return r.Picture.value_or("-"); };
    auto checked = [](const SeenRecord& r) { return std::to_string(r.Checked); };
    auto address = [](const SeenRecord& r) { return r.Address; };
    return {
        {"describe", [](TBookSession& s, const TLineMark& m) { return s.Describe(m, "q nueva"); }, address,
         "http://p/", "http://p/", "q nueva"},
        {"notes", [](TBookSession& s, const TLineMark& m) { return s.SaveNotes(m, "uno\ndos"); }, notes, "-",
         "uno\r\ndos\r\n", ""},
        {"check", [](TBookSession& s, const TLineMark& m) { return s.Check(m, true); }, checked, "0", "1", ""},
        {"picture", [](TBookSession& s, const TLineMark& m) { return s.StorePicture(m, "JPEG de p"); }, picture,
         "-", "JPEG de p", ""},
    };
}

TEST_F(SessionTest, ACommandActsOnTheBookmarkItsMarkNamesWhateverAnotherWriterDid) {
    // The slip each case catches: a command that takes the mark's record number as it is
    // after another writer changed the folder writes over a neighbour ("inserts before",
    // "removes one before"), or brings a deleted bookmark's neighbour the change
    // ("removes the bookmark").
    for (const CommandCase& c : Commands()) {
        for (Other other : {Other::Nothing, Other::InsertsBefore, Other::RemovesOneBefore, Other::RemovesTheBookmark}) {
            SCOPED_TRACE(std::string(c.name) + " / other writer " + std::to_string(int(other)));
            Reset();
            const TLineMark mark = MarkOf(*session_, "p pivote");
            if (other == Other::InsertsBefore) WriteFromAnotherProcess(dir_, "f", "a", 3);
            if (other == Other::RemovesOneBefore) RemoveFromAnotherWriter(dir_, "f", "m medio");
            if (other == Other::RemovesTheBookmark) RemoveFromAnotherWriter(dir_, "f", "p pivote");
            const std::vector<std::string> othersWrote = Live(dir_, "f", c.shown);
            QSignalSpy reread(&*session_, &TBookSession::FolderReread);

            const TMarkChange change = c.command(*session_, mark);

            EXPECT_EQ(change.Reread, other != Other::Nothing);
            EXPECT_EQ(reread.count(), other != Other::Nothing ? 1 : 0);
            std::vector<std::string> expected = othersWrote;
            if (other == Other::RemovesTheBookmark) {
                EXPECT_EQ(change.Record, -1);
            } else {
                const std::string description = c.changedDescription.empty() ? "p pivote" : c.changedDescription;
                EXPECT_GE(change.Record, 0);
                EXPECT_EQ(session_->Folder().ReadRecord(change.Record).Description, description);
                for (std::string& line : expected) {
                    if (line == "p pivote=" + c.before) line = description + "=" + c.after;
                }
                std::sort(expected.begin(), expected.end());
            }
            std::vector<std::string> seen = Live(dir_, "f", c.shown);
            std::sort(seen.begin(), seen.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(seen, expected);
            session_.reset();
        }
    }
}

TEST_F(SessionTest, NotesKeptAreWrittenOnlyWhenTheyDifferAndOnlyToTheirBookmark) {
    struct Case {
        const char* name;
        std::optional<std::string> stored; // p pivote's notes before
        const char* text;                  // what the memo holds
        Other other;
        std::string after;                 // p pivote's notes after ("-": none; "gone")
        bool written;                      // the files changed, RecordChanged sent
    } cases[] = {
        // The slips: writing notes the bookmark already holds (a blob appended at every
        // pick of another line), an empty memo not removing notes, and the record number
        // of the mark taken on trust after another writer moved or removed the bookmark.
        {"none, empty memo", std::nullopt, "", Other::Nothing, "-", false},
        {"the same notes", std::string("uno\r\ndos\r\n"), "uno\ndos", Other::Nothing, "uno\r\ndos\r\n", false},
        {"new notes", std::nullopt, "nota", Other::Nothing, "nota\r\n", true},
        {"changed notes", std::string("uno\r\n"), "uno y medio", Other::Nothing, "uno y medio\r\n", true},
        {"notes emptied", std::string("uno\r\n"), "", Other::Nothing, "-", true},
        {"moved by another writer", std::nullopt, "nota", Other::InsertsBefore, "nota\r\n", true},
        {"one before removed", std::nullopt, "nota", Other::RemovesOneBefore, "nota\r\n", true},
        {"removed by another writer", std::nullopt, "nota", Other::RemovesTheBookmark, "gone", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session_.reset();
        QDir(dir_).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir_));
        MakeFolder(dir_, "f", {{"m medio", "http://m/"}, {"p pivote", "http://p/", c.stored}, {"z final", "http://z/"}});
        session_.emplace(dir_, prefs_);
        session_->OpenFolder("f");
        const TLineMark mark = MarkOf(*session_, "p pivote");
        if (c.other == Other::InsertsBefore) WriteFromAnotherProcess(dir_, "f", "a", 3);
        if (c.other == Other::RemovesOneBefore) RemoveFromAnotherWriter(dir_, "f", "m medio");
        if (c.other == Other::RemovesTheBookmark) RemoveFromAnotherWriter(dir_, "f", "p pivote");
        auto notes = [](const SeenRecord& r) { return r.Notes.value_or("-"); };
        std::vector<std::string> expected = Live(dir_, "f", notes);
        for (std::string& line : expected)
            if (line.rfind("p pivote=", 0) == 0) line = "p pivote=" + c.after;
        const QByteArray dbb = testing_helpers::ReadFile(dir_ + "/f.dbb"), mbb = testing_helpers::ReadFile(dir_ + "/f.mbb");
        QSignalSpy changed(&*session_, &TBookSession::RecordChanged);

        const TMarkChange change = session_->KeepNotes(mark, QString::fromLatin1(c.text));

        EXPECT_EQ(Live(dir_, "f", notes), expected);
        EXPECT_EQ(changed.count(), c.written ? 1 : 0);
        EXPECT_EQ(change.Reread, c.other != Other::Nothing);
        if (std::string(c.after) == "gone") {
            EXPECT_EQ(change.Record, -1);
        }
        if (!c.written) {
            if (c.other == Other::Nothing) {
                EXPECT_EQ(testing_helpers::ReadFile(dir_ + "/f.dbb"), dbb);
                EXPECT_EQ(testing_helpers::ReadFile(dir_ + "/f.mbb"), mbb);
            }
        } else {
            EXPECT_EQ(session_->Folder().ReadRecord(change.Record).Description, "p pivote");
        }
    }
}

TEST_F(SessionTest, RemoveTakesOutTheMarkedBookmarkOnlyAndCountsAChange) {
    // The slip: removing the mark's old record number after another process put three
    // bookmarks before it would remove "a 1002".
    const TLineMark mark = MarkOf(*session_, "p pivote");
    WriteFromAnotherProcess(dir_, "f", "a", 3);
    QSignalSpy removed(&*session_, &TBookSession::RecordRemoved);
    const TMarkChange change = session_->Remove(mark);
    EXPECT_EQ(change.Record, 4);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(Live(dir_, "f"), (std::vector<std::string>{"a 1000=http://a/0", "a 1001=http://a/1", "a 1002=http://a/2",
                                                          "m medio=http://m/", "z final=http://z/"}));
    EXPECT_EQ(Counter(), "4");

    // Gone since: nothing is removed, nothing counted.
    RemoveFromAnotherWriter(dir_, "f", "m medio");
    EXPECT_EQ(session_->Remove(mark).Record, -1);
    EXPECT_EQ(Live(dir_, "f").size(), 4u);
    EXPECT_EQ(Counter(), "4");
}

TEST_F(SessionTest, AStaleMarkIsSoughtByItsBookmarkAfterTheFolderWasOpenedAgain) {
    // An update closed the folder; another writer then put bookmarks before the marked one.
    // The slip: trusting the mark's record number because nothing changed since the
    // folder was opened again would check "a 1001".
    const TLineMark mark = MarkOf(*session_, "p pivote");
    session_->CloseFolder();
    WriteFromAnotherProcess(dir_, "f", "a", 2);
    ASSERT_TRUE(session_->EnsureOpen());
    EXPECT_FALSE(session_->EnsureOpen());
    const TMarkChange change = session_->Check(mark, true, /*stale=*/true);
    EXPECT_EQ(change.Record, 3);
    EXPECT_EQ(Live(dir_, "f", [](const SeenRecord& r) { return std::to_string(r.Checked); }),
              (std::vector<std::string>{"a 1000=0", "a 1001=0", "m medio=0", "p pivote=1", "z final=0"}));
}

TEST_F(SessionTest, AFolderWhoseFilesWentIsNotBroughtBackAndTheViewsAreTold) {
    // The slip: opening the folder again under the command would create it empty.
    QSignalSpy gone(&*session_, &TBookSession::FolderGone);
    const TLineMark mark = MarkOf(*session_, "p pivote");
    {
        TBookSession other(dir_, prefs_);
        other.SetCurrentFolder("f");
        other.DeleteFolder();
    }
    EXPECT_THROW(session_->Describe(mark, "x"), std::exception);
    EXPECT_FALSE(FolderExists(dir_, "f"));
    EXPECT_FALSE(session_->Folder().IsOpen());
    // Told once the command is over, not from inside it.
    EXPECT_EQ(gone.count(), 0);
    EXPECT_TRUE(gone.wait(5000));
    EXPECT_THROW(session_->EnsureOpen(), std::exception);
    EXPECT_FALSE(FolderExists(dir_, "f"));
}

TEST_F(SessionTest, AFolderAnotherWriterChangedIsReadAgainAtOnce) {
    // What another writer does to the open folder "f", and the live bookmarks the
    // session's folder then shows (descriptions), or none when it is gone.
    struct Case {
        const char* name;
        std::function<void(const QString& dir)> other;
        std::vector<std::string> shown;
        bool gone;
    } cases[] = {
        // The slips: no watch at all (the folder is read only at the next write), a
        // watch on the files that misses a change counted in the lock file only, and a
        // folder replaced by a package (files renamed over it) never noticed.
        {"another process adds",
         [](const QString& dir) { WriteFromAnotherProcess(dir, "f", "a", 2); },
         {"a 1000", "a 1001", "m medio", "p pivote", "z final"}, false},
        {"another folder object removes",
         [](const QString& dir) { RemoveFromAnotherWriter(dir, "f", "m medio"); },
         {"p pivote", "z final"}, false},
        {"a package replaces the files",
         [](const QString& dir) {
             const QString made = dir + "/../made";
             QDir().mkpath(made);
             MakeFolder(made, "f", {{"paquete", "http://paquete/"}});
             for (const char* ext : {".dbb", ".mbb"}) {
                 ASSERT_TRUE(QFile::copy(made + "/f" + ext, dir + "/nuevo" + ext));
                 ASSERT_EQ(::rename(QFile::encodeName(dir + "/nuevo" + ext).constData(),
                                    QFile::encodeName(dir + "/f" + ext).constData()), 0);
             }
         },
         {"paquete"}, false},
        {"the folder deleted",
         [this](const QString&) {
             TBookSession other(dir_, prefs_);
             other.SetCurrentFolder("f");
             other.DeleteFolder();
         },
         {}, true},
    };
    auto live = [this] {
        std::vector<std::string> out;
        for (int i = 0; i < session_->Folder().Count(); ++i) {
            const TBookmarkRecord r = session_->Folder().ReadRecord(i);
            if (!r.IsDeleted()) out.push_back(r.Description);
        }
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        QSignalSpy changed(&*session_, &TBookSession::FolderChangedByOther);
        QSignalSpy gone(&*session_, &TBookSession::FolderGone);
        const TLineMark mark = MarkOf(*session_, "p pivote");
        c.other(dir_);
        if (c.gone) {
            ASSERT_TRUE(gone.wait(10000));
            EXPECT_FALSE(session_->Folder().IsOpen());
            EXPECT_EQ(changed.count(), 0);
            continue;
        }
        // Every change of the other writer is made before the session sees the first.
        ASSERT_TRUE(changed.count() > 0 || changed.wait(10000));
        std::vector<std::string> expected = c.shown;
        std::vector<std::string> seen = live();
        std::sort(expected.begin(), expected.end());
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, expected);
        EXPECT_TRUE(session_->Folder().IsOpen());
        EXPECT_EQ(gone.count(), 0);
        // A mark the view took before the reading still names its bookmark, not the one
        // its record number now holds; nothing is written when the bookmark is gone.
        const TMarkChange change = session_->Check(mark, true);
        const bool held = std::count(c.shown.begin(), c.shown.end(), "p pivote") > 0;
        EXPECT_EQ(change.Record >= 0, held);
        for (const SeenRecord& r : SeeFolder(dir_, "f"))
            if (!r.Deleted) {
                EXPECT_EQ(r.Checked != 0, r.Description == "p pivote") << r.Description;
            }
    }
}

TEST_F(SessionTest, FoldersAnotherWriterAddsOrRemovesAreToldToTheViews) {
    // The slip: only the open folder watched, so a folder a package brings (or one another
    // writer deletes) shows only when the window is opened again.
    struct Case {
        const char* name;
        std::function<void(const QString& dir)> other;
        QStringList after;
    } cases[] = {
        {"a folder added", [](const QString& dir) { MakeFolder(dir, "h", {{"h uno", "http://h/"}}); }, {"f", "g", "h"}},
        {"a folder deleted", [](const QString& dir) { DeleteFolder(dir, "g"); }, {"f"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        MakeFolder(dir_, "g", {{"g uno", "http://g/"}});
        session_->ListFolders();
        session_->OpenFolder("f");
        QSignalSpy replaced(&*session_, &TBookSession::FoldersReplaced);
        c.other(dir_);
        ASSERT_TRUE(replaced.wait(10000));
        QStringList names;
        for (const TFolderEntry& e : session_->ListFolders()) names << e.Name;
        EXPECT_EQ(names, c.after);
    }
}

// --- adding a page ----------------------------------------------------------------------------

TEST_F(SessionTest, AddingAPageAddsItOnceAndGivesAKnownPageThePictureOnly) {
    struct Case {
        const char* address;
        const char* caption;
        const char* picture;
        std::vector<std::string> after; // description=picture
        int placed;
    } cases[] = {
        // The slip: a page looked up in the folder as first read would be added twice
        // when another writer added it meanwhile ("a 1000"), or not at all.
        {"http://a/0", "otro título", "nueva", {"a 1000=nueva", "m medio=-", "p pivote=-", "z final=-"}, 0},
        {"http://p/", "otro título", "nueva", {"a 1000=picture of a 1000", "m medio=-", "p pivote=nueva", "z final=-"}, 2},
        {"http://n/", "n nueva", "foto", {"a 1000=picture of a 1000", "m medio=-", "n nueva=foto", "p pivote=-", "z final=-"}, 2},
        {"http://o/", "o sin foto", "", {"a 1000=picture of a 1000", "m medio=-", "o sin foto=-", "p pivote=-", "z final=-"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        Reset();
        // Another process wrote the folder since the session read it.
        WriteFromAnotherProcess(dir_, "f", "a", 1);
        QSignalSpy changed(&*session_, &TBookSession::RecordChanged);
        EXPECT_EQ(session_->AddPage(QString::fromLatin1(c.address), QString::fromUtf8(c.caption), QByteArray(c.picture)),
                  c.placed);
        EXPECT_EQ(Live(dir_, "f", [](const SeenRecord& r) { return r.Picture.value_or("-"); }), c.after);
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(Counter(), "4");
        session_.reset();
    }
    for (const char* location : {"", "about:blank", "ABOUT:config", "http://x/about:y"})
        EXPECT_FALSE(TBookSession::IsBookmarkable(QString::fromLatin1(location))) << location;
    EXPECT_TRUE(TBookSession::IsBookmarkable("http://example.test/"));
}

TEST_F(SessionTest, AddressesLongerThanAHundredBytesAreFoundWhole) {
    const std::string hundred = "http://l/" + std::string(91, 'c');
    const std::string longer = hundred + "/y/mas";
    ASSERT_EQ(hundred.size(), 100u);
    auto pictures = [this] { return Live(dir_, "g", [](const SeenRecord& r) { return r.Address.substr(100) + ":" + r.Picture.value_or("-"); }); };
    struct Case {
        const char* name;
        std::vector<std::string> held; // addresses of folder "g" (descriptions "g0", "g1")
        std::function<void(TBookSession&)> act;
        std::vector<std::string> after; // description=address past 100 bytes:picture
    } cases[] = {
        // The slips: the address sought cut to 100 bytes adds a long page again as a
        // duplicate; gives the picture to the bookmark whose address is the new one's
        // beginning; never finds the folder of a long page; lets a copy in twice.
        {"adding a long page again", {longer},
         [&](TBookSession& s) { s.OpenFolder("g"); s.AddPage(QString::fromStdString(longer), "otra", "nueva"); },
         {"g0=/y/mas:nueva"}},
        {"adding a page that begins with another's address", {hundred},
         [&](TBookSession& s) { s.OpenFolder("g"); s.AddPage(QString::fromStdString(longer), "h", "nueva"); },
         {"g0=:-", "h=/y/mas:nueva"}},
        {"finding a long page", {hundred, longer},
         [&](TBookSession& s) {
             EXPECT_EQ(s.FindPage(QString::fromStdString(longer), {"f", "g"}), std::optional<int>(1));
             EXPECT_EQ(s.CurrentFolder(), QString("g"));
         },
         {"g0=:-", "g1=/y/mas:-"}},
        {"copying a long page where it is", {longer},
         [&](TBookSession& s) {
             s.OpenFolder("f");
             const int placed = s.AddPage(QString::fromStdString(longer), "desde f", "");
             const TMoveResult copied = s.CopyTo({placed, "desde f", longer}, "g", true);
             EXPECT_FALSE(copied.Done);
             EXPECT_EQ(copied.HeldAddress, std::optional<std::string>(longer));
         },
         {"g0=/y/mas:-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        std::vector<Made> made;
        for (size_t i = 0; i < c.held.size(); ++i) made.push_back({"g" + std::to_string(i), c.held[i]});
        MakeFolder(dir_, "g", made);
        c.act(*session_);
        EXPECT_EQ(pictures(), c.after);
        session_.reset();
    }
}

// --- copy and move ------------------------------------------------------------------------------

TEST_F(SessionTest, CopyAndMoveCarryTheBookmarkWholeAndLeaveATargetThatHasItAlone) {
    struct Case {
        const char* name;
        bool copy;
        bool targetHasIt;
        std::vector<std::string> source, target; // description=address
    } cases[] = {
        {"copy", true, false, {"m medio=http://m/", "p pivote=http://p/", "z final=http://z/"},
         {"b otro=http://b/", "p pivote=http://p/"}},
        // The slip: removing the source's old record number after another process put
        // bookmarks before it would move one bookmark and remove another.
        {"move", false, false, {"a 1000=http://a/0", "m medio=http://m/", "z final=http://z/"},
         {"b otro=http://b/", "p pivote=http://p/"}},
        {"move to a folder that has it", false, true, {"a 1000=http://a/0", "m medio=http://m/", "p pivote=http://p/", "z final=http://z/"},
         {"b otro=http://b/", "p aquí=http://p/"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        {
            TBookmarkFolder f(dir_);
            f.OpenFolder("f");
            const int i = 1;
            TBookmarkRecord r = f.ReadRecord(i);
            f.StoreBlob(TBlobKind::Notes, "notas\r\n", r);
            f.StoreBlob(TBlobKind::Picture, "JPEG p", r);
            r.Checked = 1;
            f.WriteRecord(i, r);
        }
        std::vector<Made> target = {{"b otro", "http://b/"}};
        if (c.targetHasIt) target.push_back({"p aquí", "http://p/"});
        MakeFolder(dir_, "g", target);
        session_->OpenFolder("f");
        const TLineMark mark = MarkOf(*session_, "p pivote");
        if (!c.copy) WriteFromAnotherProcess(dir_, "f", "a", 1);

        const TMoveResult moved = session_->CopyTo(mark, "g", c.copy);

        EXPECT_EQ(moved.Done, !c.targetHasIt);
        EXPECT_EQ(moved.HeldAddress.has_value(), c.targetHasIt);
        EXPECT_EQ(moved.Reread, !c.copy);
        EXPECT_EQ(Live(dir_, "f"), c.source);
        EXPECT_EQ(Live(dir_, "g"), c.target);
        // The open folder is the session's own afterwards.
        EXPECT_EQ(session_->Folder().Name(), QString("f"));
        if (!c.targetHasIt) {
            const std::vector<std::string> carried =
                Live(dir_, "g", [](const SeenRecord& r) { return r.Notes.value_or("-") + "|" + r.Picture.value_or("-") + "|" + std::to_string(r.Checked); });
            EXPECT_EQ(carried[1], "p pivote=notas\r\n|JPEG p|1");
        }
        session_.reset();
    }
}

// --- finding and searching ----------------------------------------------------------------------

TEST_F(SessionTest, TheSearchFindsLiveBookmarksByDescriptionAddressOrNotesInEveryFolder) {
    MakeFolder(dir_, "g", {{"Pivote grande", "http://g/"}, {"otro", "http://medio.test/"},
                           {"\xc1rbol del pan", "http://arbol/"}, {"receta", "http://r/", std::string("La abuela Ma\xf1" "a\r\n")}});
    {
        TBookmarkFolder g(dir_);
        g.OpenFolder("g");
        TBookmarkRecord r = BlankRecord();
        r.Description = "pivote borrado";
        r.Address = "http://x/";
        r.Deleted = 1;
        g.StoreBlob(TBlobKind::Notes, "abuela\r\n", r);
        g.PutRecord(r, g.Count());
    }
    const QStringList folders = {"g", "no existe", "f"};
    struct Case {
        const char* text;
        std::vector<std::string> hits; // folder:description
    } cases[] = {
        {"", {}},
        // The slips: letter case heeded, Deleted records found, the address not looked at,
        // the folders' order not kept, an unreadable folder ending the search.
        {"PIVOTE", {"g:Pivote grande", "f:p pivote"}},
        {"medio", {"g:otro", "f:m medio"}},
        {"nada", {}},
        // The slips: accents heeded (either way round), the notes not searched, a
        // Deleted bookmark's notes searched.
        {"arbol", {"g:\xc1rbol del pan"}},
        {"\xc1RBOL", {"g:\xc1rbol del pan"}},
        {"abuela", {"g:receta"}},
        {"mana", {"g:receta"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> hits;
        for (const TBookSearchHit& h : session_->Search(folders, QString::fromLatin1(c.text)))
            hits.push_back(h.Folder.toStdString() + ":" + h.Description);
        EXPECT_EQ(hits, c.hits);
    }
    // A hit is found again where a change since the search put it.
    const TBookSearchHit hit = session_->Search({"f"}, "pivote").at(0);
    WriteFromAnotherProcess(dir_, "f", "a", 2);
    session_->OpenFolder("f");
    EXPECT_EQ(session_->RecordOfHit(hit), 3);
}

TEST_F(SessionTest, FindingAPageOpensTheFirstFolderThatHoldsIt) {
    MakeFolder(dir_, "g", {{"g uno", "http://z/"}, {"g dos", "http://g/"}});
    EXPECT_EQ(session_->FindPage("http://g/", {"f", "g"}), std::optional<int>(0));
    EXPECT_EQ(session_->CurrentFolder(), QString("g"));
    EXPECT_EQ(session_->FindPage("http://z/", {"f", "g"}), std::optional<int>(2));
    EXPECT_EQ(session_->CurrentFolder(), QString("f"));
    EXPECT_EQ(session_->FindPage("http://nada/", {"f", "g"}), std::nullopt);
    EXPECT_EQ(session_->FindPage("", {"f", "g"}), std::nullopt);
}

// --- the auto-update switch -----------------------------------------------------------------------

TEST_F(SessionTest, TheAutoUpdateSwitchIsActualizarSiOrNo) {
    struct Case {
        const char* prefs;
        bool on;
    } cases[] = {
        {"[Korrix]\r\n", false},
        {"[Korrix]\r\nActualizar=SI\r\n", true},
        {"[Korrix]\r\nActualizar=NO\r\n", false},
        // The slip: reading the switch letter-case blind, or from another section.
        {"[Korrix]\r\nActualizar=si\r\n", false},
        {"[Otro]\r\nActualizar=SI\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefs);
        testing_helpers::WriteFile(prefs_, c.prefs);
        EXPECT_EQ(session_->AutoUpdate(), c.on);
    }
    for (bool on : {true, false}) {
        session_->SetAutoUpdate(on);
        EXPECT_EQ(platform::IniRead(prefs_, "Korrix", "Actualizar"), std::optional<std::string>(on ? "SI" : "NO"));
        EXPECT_EQ(session_->AutoUpdate(), on);
    }
}

// --- folders --------------------------------------------------------------------------------------

TEST_F(SessionTest, FolderCommandsChangeTheFilesAndTellTheViews) {
    QSignalSpy changed(&*session_, &TBookSession::FoldersChanged);
    QSignalSpy replaced(&*session_, &TBookSession::FoldersReplaced);
    session_->AddFolder("nueva");
    EXPECT_TRUE(FolderExists(dir_, "nueva"));
    EXPECT_EQ(session_->CurrentFolder(), QString("nueva"));
    session_->RenameFolder("otra", /*copy=*/false);
    EXPECT_FALSE(FolderExists(dir_, "nueva"));
    EXPECT_TRUE(FolderExists(dir_, "otra"));
    session_->OpenFolder("f");
    session_->RenameFolder("copia", /*copy=*/true);
    EXPECT_EQ(Live(dir_, "copia"), Live(dir_, "f"));
    EXPECT_EQ(session_->CurrentFolder(), QString("copia"));
    session_->DeleteFolder();
    EXPECT_FALSE(FolderExists(dir_, "copia"));
    EXPECT_FALSE(session_->Folder().IsOpen());
    EXPECT_EQ(changed.count(), 4);
    EXPECT_EQ(replaced.count(), 0);
    session_->NotifyFoldersReplaced();
    EXPECT_EQ(replaced.count(), 1);
    std::vector<QString> names;
    for (const TFolderEntry& e : session_->ListFolders()) names.push_back(e.Name);
    EXPECT_EQ(names, (std::vector<QString>{"f", "otra"}));
}

TEST_F(SessionTest, AnImportIsCheckedBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        QByteArray bytes; // empty name: no file
        TImportCheck check;
    } cases[] = {
        {"missing", {}, TImportCheck::Unreadable},
        {"no bookmarks", "hola", TImportCheck::NotBookmarks},
        {"bookmarks",
         "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><H3>Viajes</H3>\n<DL><p>\n"
         "<DT><A HREF=\"http://v/\">Ver</A>\n</DL><p>\n</DL><p>\n",
         TImportCheck::Readable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = tmp_.file(QString::fromLatin1(c.name) + ".html");
        if (!c.bytes.isEmpty()) testing_helpers::WriteFile(path, c.bytes);
        QByteArray read;
        EXPECT_EQ(TBookSession::ReadImportFile(path, &read), c.check);
        if (c.check != TImportCheck::Readable) continue;
        QSignalSpy changed(&*session_, &TBookSession::FoldersChanged);
        const TImportReport report = session_->Import(read);
        EXPECT_EQ(report.Imported, 1);
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(Live(dir_, "Viajes"), (std::vector<std::string>{"Ver=http://v/"}));
    }
    EXPECT_TRUE(session_->Export(tmp_.file("out.html")));
    EXPECT_TRUE(testing_helpers::ReadFile(tmp_.file("out.html")).contains("http://v/"));
    EXPECT_FALSE(session_->Export(tmp_.file("no/such/dir/out.html")));
}

// --- the picture refresh ----------------------------------------------------------------------

class RefreshTest : public SessionTest {
protected:
    std::vector<TLineMark> Marks() {
        return {MarkOf(*session_, "m medio"), MarkOf(*session_, "p pivote"), MarkOf(*session_, "z final")};
    }
    std::vector<std::string> Pictures() {
        return Live(dir_, "f", [](const SeenRecord& r) { return r.Picture.value_or("-"); });
    }
    FakePictureTaker taker_;
};

TEST_F(RefreshTest, EachPageGivesItsOwnBookmarkItsPicture) {
    // What happens to each page in turn, and what the folder holds afterwards.
    enum Step { Answer, Fail, DeleteThenAnswer, Cancel };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> pictures;
        int refreshed, failed;
        QStringList asked;
    } cases[] = {
        {"all taken", {Answer, Answer, Answer}, {"m medio=jpeg 0", "p pivote=jpeg 1", "z final=jpeg 2"}, 3, 0,
         {"http://m/", "http://p/", "http://z/"}},
        // The slip: a failed page storing something, or not being counted.
        {"one fails", {Answer, Fail, Answer}, {"m medio=jpeg 0", "p pivote=-", "z final=jpeg 2"}, 2, 1,
         {"http://m/", "http://p/", "http://z/"}},
        // The slip: storing at the mark's old record number gives "z final" the picture
        // of "p pivote", and "z final"'s own picture goes past the end.
        {"bookmark deleted meanwhile", {Answer, DeleteThenAnswer, Answer}, {"m medio=jpeg 0", "z final=jpeg 2"}, 2, 0,
         {"http://m/", "http://p/", "http://z/"}},
        // The slip: going on after a stop, or losing what was stored before it.
        {"cancelled", {Answer, Cancel}, {"m medio=jpeg 0", "p pivote=-", "z final=-"}, 1, 0,
         {"http://m/", "http://p/"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        taker_.asked.clear();
        taker_.cancels = 0;
        TPictureRefresh refresh(&*session_);
        QSignalSpy ended(&refresh, &TPictureRefresh::Ended);
        QSignalSpy progress(&refresh, &TPictureRefresh::Progress);
        ASSERT_TRUE(refresh.Start(&taker_, Marks(), 1234));
        EXPECT_FALSE(refresh.Start(&taker_, Marks(), 1234));
        for (size_t k = 0; k < c.steps.size(); ++k) {
            ASSERT_TRUE(refresh.Running());
            switch (c.steps[k]) {
            case Answer: taker_.Answer("jpeg " + QByteArray::number(int(k))); break;
            case Fail: taker_.Fail(); break;
            case DeleteThenAnswer:
                RemoveFromAnotherWriter(dir_, "f", "p pivote");
                taker_.Answer("jpeg " + QByteArray::number(int(k)));
                break;
            case Cancel: refresh.Stop(true); break;
            }
        }
        EXPECT_FALSE(refresh.Running());
        EXPECT_EQ(Pictures(), c.pictures);
        ASSERT_EQ(ended.count(), 1);
        EXPECT_EQ(ended[0][0].toInt(), c.refreshed);
        EXPECT_EQ(ended[0][1].toInt(), c.failed);
        EXPECT_TRUE(ended[0][2].toBool());
        EXPECT_EQ(taker_.asked, c.asked);
        EXPECT_EQ(taker_.timeouts.value(0), 1234);
        EXPECT_EQ(taker_.cancels, c.steps.back() == Cancel ? 1 : 0);
        EXPECT_EQ(progress.count(), c.steps.back() == Cancel ? int(c.steps.size()) - 1 : int(c.steps.size()));
        session_.reset();
    }
}

TEST_F(RefreshTest, ARefreshEndsWhenItsFolderIsNoLongerShownAndStoresNothingMore) {
    // The folder shown next holds the same bookmark as the one whose page is being taken.
    MakeFolder(dir_, "g", {{"m medio", "http://m/"}});
    TPictureRefresh refresh(&*session_);
    QSignalSpy ended(&refresh, &TPictureRefresh::Ended);
    ASSERT_TRUE(refresh.Start(&taker_, Marks(), 1000));
    session_->OpenFolder("g");
    // The slip: storing the answer in the folder now shown.
    taker_.Answer("tarde");
    EXPECT_FALSE(refresh.Running());
    ASSERT_EQ(ended.count(), 1);
    EXPECT_FALSE(ended[0][2].toBool());
    EXPECT_EQ(Live(dir_, "g", [](const SeenRecord& r) { return r.Picture.value_or("-"); }),
              (std::vector<std::string>{"m medio=-"}));
    EXPECT_EQ(Pictures(), (std::vector<std::string>{"m medio=-", "p pivote=-", "z final=-"}));
}

TEST_F(RefreshTest, ABookmarkWithoutAnAddressFailsWithoutAPageAndAnAnswerForAnotherPageIsIgnored) {
    TPictureRefresh refresh(&*session_);
    QSignalSpy ended(&refresh, &TPictureRefresh::Ended);
    std::vector<TLineMark> marks = Marks();
    marks[0].Address.clear();
    ASSERT_TRUE(refresh.Start(&taker_, marks, 1000));
    EXPECT_EQ(taker_.asked, QStringList{"http://p/"});
    // An answer for a page the refresh did not ask for now stores nothing.
    emit taker_.Taken("http://z/", "ajeno");
    EXPECT_EQ(Pictures(), (std::vector<std::string>{"m medio=-", "p pivote=-", "z final=-"}));
    taker_.Answer("p");
    taker_.Answer("z");
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended[0][0].toInt(), 2);
    EXPECT_EQ(ended[0][1].toInt(), 1);
    EXPECT_FALSE(refresh.Start(&taker_, {}, 1000));
    EXPECT_FALSE(refresh.Start(nullptr, Marks(), 1000));
}

// --- pictures of any folder, and when they were taken ----------------------------------------

// Folder "g" beside the open "f": a bookmark with a picture, one without, one deleted of the
// address of another, one whose address begins with another's.
void MakePictureFolder(const QString& dir) {
    MakeFolder(dir, "g", {{"a con", "http://con/", std::nullopt, std::string("JPEG con")},
                          {"b sin", "http://sin/"},
                          {"c largo", "http://con/mas", std::nullopt, std::string("JPEG largo")}});
}

TEST_F(SessionTest, APictureIsDueWhenMissingOrOlderThanTheDaysAndOnlyForItsWholeAddress) {
    MakePictureFolder(dir_);
    const QDateTime now = QDateTime::fromSecsSinceEpoch(2000000000, Qt::UTC);
    const long long day = 24 * 60 * 60;
    struct Case {
        const char* name;
        QString address;
        int days;
        std::optional<long long> notedAgo; // when "a con"'s picture was noted; none: never
        std::string notedBytes;            // the picture the date was noted with
        bool due;
    };
    const std::vector<Case> cases = {
        {"no picture", "http://sin/", 7, std::nullopt, "", true},
        {"a picture of no known date", "http://con/", 7, std::nullopt, "", true},
        {"taken just now", "http://con/", 7, 0, "JPEG con", false},
        {"six days old", "http://con/", 7, 6 * day, "JPEG con", false},
        {"eight days old", "http://con/", 7, 8 * day, "JPEG con", true},
        {"a date noted for other bytes (replaced since)", "http://con/", 7, 0, "JPEG viejo", true},
        {"switched off", "http://sin/", 0, std::nullopt, "", false},
        {"a page under a bookmark's address", "http://con/otra", 7, std::nullopt, "", false},
        {"a page no bookmark holds", "http://nadie/", 7, std::nullopt, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(QDir(dir_).filePath(kPictureDatesName));
        if (c.notedAgo) NotePictureTaken(dir_, "G", "http://con/", c.notedBytes, now.toSecsSinceEpoch() - *c.notedAgo);
        const std::optional<TPictureDue> due = session_->PictureDue(c.address, c.days, now);
        ASSERT_EQ(due.has_value(), c.due);
        if (!due) continue;
        EXPECT_EQ(due->Folder, "g");
        EXPECT_EQ(due->Mark.Address, c.address.toStdString());
    }
    // A deleted bookmark of the address is none.
    TBookmarkFolder g(dir_);
    g.OpenFolder("g");
    TBookmarkRecord r = g.ReadRecord(1);
    r.Deleted = 1;
    g.WriteRecord(1, r);
    EXPECT_FALSE(session_->PictureDue("http://sin/", 7, now));
}

TEST_F(SessionTest, APictureStoredInAnotherFolderLeavesTheOpenOneAsItWasAndNotesItsDate) {
    MakePictureFolder(dir_);
    QSignalSpy changed(&*session_, &TBookSession::RecordChanged);
    QSignalSpy written(&*session_, &TBookSession::BookmarksWritten);
    const TLineMark mark{1, "b sin", "http://sin/"};
    ASSERT_TRUE(session_->PictureDue("http://sin/", 7));
    ASSERT_TRUE(session_->StorePictureIn("g", mark, "JPEG nuevo"));
    EXPECT_EQ(Live(dir_, "g", [](const SeenRecord& r) { return r.Picture.value_or("-"); }),
              (std::vector<std::string>{"a con=JPEG con", "b sin=JPEG nuevo", "c largo=JPEG largo"}));
    // The session's own folder is still "f", open, and no view of it was told of a change.
    EXPECT_EQ(session_->CurrentFolder(), "f");
    EXPECT_EQ(session_->Folder().Name(), "f");
    EXPECT_TRUE(session_->Folder().IsOpen());
    EXPECT_EQ(changed.count(), 0);
    ASSERT_EQ(written.count(), 1);
    EXPECT_EQ(written.at(0).at(0).toString(), "g");
    EXPECT_EQ(Counter(), "4");
    // Taken now: no longer due.
    EXPECT_FALSE(session_->PictureDue("http://sin/", 7));

    // The open folder is written through the session: its views hear of the record.
    ASSERT_TRUE(session_->StorePictureIn("f", MarkOf(*session_, "m medio"), "JPEG m"));
    EXPECT_EQ(changed.count(), 1);
    // A bookmark gone meanwhile gets nothing, and nothing else gets its picture.
    EXPECT_FALSE(session_->StorePictureIn("g", {1, "b borrado", "http://sin/"}, "JPEG perdido"));
    EXPECT_FALSE(session_->StorePictureIn("nohay", mark, "JPEG perdido"));
    EXPECT_FALSE(FolderExists(dir_, "nohay"));
    EXPECT_EQ(Counter(), "5");
}

TEST_F(SessionTest, RemovingFromAnotherFolderTakesOutThatBookmarkOnly) {
    MakePictureFolder(dir_);
    // Another writer put a bookmark before it since the grid read its record number.
    MakeFolder(dir_, "g", {{"0 primero", "http://0/"}});
    QSignalSpy removed(&*session_, &TBookSession::RecordRemoved);
    EXPECT_TRUE(session_->RemoveIn("g", {1, "b sin", "http://sin/"}));
    EXPECT_EQ(Live(dir_, "g"), (std::vector<std::string>{"0 primero=http://0/", "a con=http://con/",
                                                          "c largo=http://con/mas"}));
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(Live(dir_, "f").size(), 3u);
    EXPECT_FALSE(session_->RemoveIn("g", {1, "b sin", "http://sin/"}));
}

TEST_F(SessionTest, TilesAreTheLiveBookmarksWithTheirPicturesReadWithoutWriting) {
    MakePictureFolder(dir_);
    // A record whose picture run lies past the blob file's end shows no picture.
    TBookmarkFolder g(dir_);
    g.OpenFolder("g");
    TBookmarkRecord broken = g.ReadRecord(1);
    broken.PictureOffset = 1 << 20;
    broken.PictureSize = 100;
    g.WriteRecord(1, broken);
    g.CloseFolder();
    const QByteArray lock = testing_helpers::ReadFile(QDir(dir_).filePath(bookmark_tests::kWritersLockFile));
    const std::vector<TBookTile> tiles = session_->Tiles("G");
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(tiles[0].Description, "a con");
    EXPECT_EQ(tiles[0].Picture, "JPEG con");
    EXPECT_TRUE(tiles[1].Picture.isEmpty());
    EXPECT_EQ(tiles[2].Record, 2);
    EXPECT_EQ(testing_helpers::ReadFile(QDir(dir_).filePath(bookmark_tests::kWritersLockFile)), lock);
    EXPECT_TRUE(session_->Tiles("nohay").empty());
}

TEST(PictureDates, DatesKeepTheirTextsAndSkipWhatIsNotTheirs) {
    TempDir tmp;
    const QString dir = tmp.file("b");
    ASSERT_TRUE(QDir().mkpath(dir));
    NotePictureTaken(dir, "Mis viajes ñ", "http://h/a%20b c", "JPEG", 1234);
    NotePictureTaken(dir, "otra", "http://h/", "JPEG 2", 99);
    // The same bookmark again: its earlier date goes.
    NotePictureTaken(dir, "MIS VIAJES ñ", "http://h/a%20b c", "JPEG", 5678);
    std::vector<TPictureDate> dates = ReadPictureDates(dir);
    ASSERT_EQ(dates.size(), 2u);
    EXPECT_EQ(PictureTaken(dates, "mis viajes ñ", "http://h/a%20b c", "JPEG"), 5678);
    EXPECT_EQ(PictureTaken(dates, "otra", "http://h/", "JPEG 2"), 99);
    EXPECT_EQ(PictureTaken(dates, "otra", "http://h/", "JPEG 3"), std::nullopt);
    EXPECT_EQ(PictureTaken(dates, "otra", "http://h/", ""), std::nullopt);

    const QString path = QDir(dir).filePath(kPictureDatesName);
    QByteArray bytes = testing_helpers::ReadFile(path);
    testing_helpers::WriteFile(path, bytes + "basura\n-5 x y z\n12 a\n\n");
    EXPECT_EQ(ReadPictureDates(dir).size(), 2u);
    testing_helpers::WriteFile(path, "OTRA COSA\n" + bytes.mid(bytes.indexOf('\n') + 1));
    EXPECT_TRUE(ReadPictureDates(dir).empty());
}

} // namespace
