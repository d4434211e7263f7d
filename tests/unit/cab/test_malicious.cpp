// Hostile cabinets (tests/data/cab, written by make-malicious.py there): whatever their
// names say, nothing is written outside the target folder and links inside it are not
// followed out of it.
#include "cab/TCABFile.h"

#include "CabBuilder.h"
#include "MessageBoxRecorder.h"
#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace testing_helpers;
using Tree = std::vector<std::pair<QString, QByteArray>>;

namespace {

TEST(MaliciousCabinets, NothingLeavesTheTarget) {
    struct Case {
        const char* cab;
        Tree inside; // what the target holds afterwards (the planted links included)
    };
    const Tree links = {{"link", "-> OUTSIDE/outside"}, {"victim.txt", "-> OUTSIDE/outside/secret.txt"}};
    const auto with = [&](Tree extra) {
        Tree t = links;
        t.insert(t.end(), extra.begin(), extra.end());
        std::sort(t.begin(), t.end());
        return t;
    };
    const std::vector<Case> cases = {
        {"dotdot.cab", with({{"good.txt", "good\n"}})},
        {"leading-backslash.cab", with({{"good.txt", "good\n"}})},
        {"drive-letter.cab", with({{"good.txt", "good\n"}})},
        {"absolute-slash.cab", with({{"good.txt", "good\n"}})},
        {"control-bytes.cab", with({{"good.txt", "good\n"}})},
        {"nul-in-name.cab", with({{"good.txt", "good\nevil\n"}})},
        {"utf8-dotdot.cab", with({{"good.txt", "good\n"}})},
        {"long-name.cab", with({{"good.txt", "good\n"}})},
        // The file link is replaced by the cabinet's file; the folder link is left alone.
        {"symlink-escape.cab",
         {{"good.txt", "good\n"}, {"link", "-> OUTSIDE/outside"}, {"victim.txt", "replaced\n"}}},
    };
    const QStringList globalVictims = {"/tmp/korrix-cab-evil.txt", "/korrix-cab-evil.txt", "/evil.txt"};
    for (const QString& v : globalVictims) ASSERT_FALSE(QFileInfo::exists(v)) << v.toStdString();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.cab);
        TempDir sandbox;
        MessageBoxRecorder boxes;
        // sandbox/deep/er/target is the target; ".." from it lands in sandbox/deep/er, sandbox/deep ...
        const QString target = sandbox.file("deep/er/target");
        const QString outside = sandbox.file("outside");
        QDir().mkpath(target);
        QDir().mkpath(outside);
        QDir().mkpath(sandbox.file("cwd"));
        WriteFile(outside + "/secret.txt", "secret\n");
        ASSERT_TRUE(QFile::link(outside, target + "/link"));
        ASSERT_TRUE(QFile::link(outside + "/secret.txt", target + "/victim.txt"));
        const QString cab = sandbox.file("deep/pkg.cab");
        ASSERT_TRUE(QFile::copy(TestData("cab/" + QString::fromLatin1(c.cab)), cab));

        const QString before = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(sandbox.file("cwd")));
        cab::TCABFile cabfile;
        cabfile.CABFile = cab;
        cabfile.TargetPath = target;
        const bool ok = cabfile.ExtractAll();
        QDir::setCurrent(before);
        // Each holds an entry that may not be written: skipped, and the cabinet did not
        // arrive whole.
        EXPECT_FALSE(ok);

        Tree inside = TreeContents(target);
        for (auto& [name, data] : inside) data.replace(QFile::encodeName(sandbox.path()), "OUTSIDE");
        EXPECT_EQ(inside, c.inside);
        // Outside the target: the cabinet, the untouched secret, and nothing else.
        Tree rest;
        for (const auto& e : TreeContents(sandbox.path()))
            if (!e.first.startsWith("deep/er/target/")) rest.push_back(e);
        EXPECT_EQ(rest, (Tree{{"deep/pkg.cab", ReadFile(cab)}, {"outside/secret.txt", "secret\n"}}));
        EXPECT_EQ(QDir(sandbox.file("cwd")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList());
        for (const QString& v : globalVictims) EXPECT_FALSE(QFileInfo::exists(v)) << v.toStdString();
        EXPECT_TRUE(boxes.boxes.empty());
    }
}

// A link planted where the cabinet's folder is to be created, and one at a folder two
// levels down: the entries below them are skipped, the others extracted, and the
// extraction fails.
TEST(MaliciousCabinets, LinksInTheFolderPathAreNotEntered) {
    TempDir sandbox;
    const QString target = sandbox.file("target");
    const QString outside = sandbox.file("outside");
    QDir().mkpath(target + "/real");
    QDir().mkpath(outside + "/inner");
    ASSERT_TRUE(QFile::link(outside, target + "/Sub"));
    ASSERT_TRUE(QFile::link(outside, target + "/real/deeper"));
    WriteFile(sandbox.file("pkg.cab"),
              StoredCabinet({{"sub\\a.txt", "a"}, {"real\\deeper\\b.txt", "b"}, {"Sub\\inner\\c.txt", "c"},
                             {"real\\ok.txt", "ok"}}));
    cab::TCABFile cabfile;
    cabfile.CABFile = sandbox.file("pkg.cab");
    cabfile.TargetPath = target;
    EXPECT_FALSE(cabfile.ExtractAll());
    EXPECT_EQ(TreeContents(outside), Tree());
    const Tree inside = TreeContents(target);
    ASSERT_EQ(inside.size(), 3u);
    EXPECT_EQ(inside[0].first, "Sub");
    EXPECT_EQ(inside[1].first, "real/deeper");
    EXPECT_EQ(inside[2], (std::pair<QString, QByteArray>{"real/ok.txt", "ok"}));
}

// Dot-files are the programs' own (the writers' lock of a bookmarks folder, the package
// record): an entry naming one at any level is skipped and the extraction fails, whatever
// stands at the name; the other entries are extracted.
TEST(MaliciousCabinets, DotFilesAreNeverWritten) {
    const char* names[] = {".korrix-lock", ".korrix-paquetes", "sub\\.oculto", ".sub\\a.txt", ".\\.korrix-lock"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        TempDir sandbox;
        MessageBoxRecorder boxes;
        const QString target = sandbox.file("target");
        QDir().mkpath(target + "/sub");
        WriteFile(target + "/.korrix-lock", QByteArray(8, '\x07'));
        WriteFile(sandbox.file("pkg.cab"), StoredCabinet({{name, "planted"}, {"ok.txt", "ok"}}));
        cab::TCABFile cabfile;
        cabfile.CABFile = sandbox.file("pkg.cab");
        cabfile.TargetPath = target;
        EXPECT_FALSE(cabfile.ExtractAll());
        EXPECT_EQ(TreeContents(target), (Tree{{".korrix-lock", QByteArray(8, '\x07')}, {"ok.txt", "ok"}}));
        EXPECT_TRUE(boxes.boxes.empty());
    }
    // A name that only holds a dot is no dot-file.
    TempDir sandbox;
    QDir().mkpath(sandbox.file("target"));
    WriteFile(sandbox.file("pkg.cab"), StoredCabinet({{"v1.2\\a.b.txt", "ok"}}));
    cab::TCABFile cabfile;
    cabfile.CABFile = sandbox.file("pkg.cab");
    cabfile.TargetPath = sandbox.file("target");
    EXPECT_TRUE(cabfile.ExtractAll());
}

} // namespace
