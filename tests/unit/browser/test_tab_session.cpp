// The session file and the closed tabs: what is kept, within which bounds, and that a
// damaged file reads as no session.
#include "TempDir.h"
#include "browser/TabSession.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <gtest/gtest.h>

using testing_helpers::ReadFile;
using testing_helpers::TempDir;
using testing_helpers::WriteFile;

namespace {

TKeptTab Tab(const QString& address, const QByteArray& history = {}, const QString& origin = {}) {
    return TKeptTab{address, origin, history};
}

TSession Three() {
    TSession s;
    s.Tabs = {Tab("http://a.test/", "historia-a"), Tab("file:///home/ñu/b.html", QByteArray("\0\1\2", 3), "file:///home/ñu/b.html"),
              Tab("http://c.test/?q=x")};
    s.Active = 1;
    return s;
}

TEST(SessionFile, WhatIsWrittenReadsBack) {
    struct Row {
        const char* name;
        TSession session;
    };
    TSession ended = Three();
    ended.Ended = true;
    TSession lastActive = Three();
    lastActive.Active = 2;
    const Row rows[] = {{"no tabs", TSession{}}, {"three tabs, the second active", Three()},
                        {"ended normally", ended}, {"the last active", lastActive}};
    for (const Row& r : rows) {
        const std::optional<TSession> back = DecodeSession(EncodeSession(r.session));
        ASSERT_TRUE(back) << r.name;
        EXPECT_EQ(*back, r.session) << r.name;
    }
}

TEST(SessionFile, BoundsLeaveOutWhatCannotBeKept) {
    // Tabs without an address, or with one too long, are left out; the active tab is found
    // among those kept.
    TSession s;
    s.Tabs = {Tab(""), Tab("http://a.test/"), Tab("http://" + QString(kSessionMaxAddress, 'x')), Tab("http://d.test/")};
    s.Active = 3;
    std::optional<TSession> back = DecodeSession(EncodeSession(s));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->Tabs.size(), 2);
    EXPECT_EQ(back->Tabs[1].Address, "http://d.test/");
    EXPECT_EQ(back->Active, 1);
    // The active tab left out: the first is active.
    s.Active = 0;
    back = DecodeSession(EncodeSession(s));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Active, 0);

    // No more tabs than the window holds.
    TSession many;
    for (int i = 0; i < kSessionMaxTabs + 20; ++i) many.Tabs << Tab(QString("http://t%1.test/").arg(i));
    back = DecodeSession(EncodeSession(many));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Tabs.size(), kSessionMaxTabs);

    // A history over its bound keeps its page without it.
    TSession big;
    big.Tabs = {Tab("http://a.test/", QByteArray(kSessionMaxHistory + 1, 'h')), Tab("http://b.test/", QByteArray(kSessionMaxHistory, 'h'))};
    back = DecodeSession(EncodeSession(big));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->Tabs[0].History.isEmpty());
    EXPECT_EQ(back->Tabs[1].History.size(), kSessionMaxHistory);

    // The most tabs with the largest histories and addresses stay within the file's bound,
    // keeping every tab.
    TSession largest;
    for (int i = 0; i < kSessionMaxTabs; ++i)
        largest.Tabs << Tab("http://" + QString(kSessionMaxAddress - 20, 'a') + QString::number(i) + "/",
                            QByteArray(kSessionMaxHistory, 'h'), "http://" + QString(kSessionMaxAddress - 20, 'o') + "/");
    const QByteArray bytes = EncodeSession(largest);
    EXPECT_LE(bytes.size(), kSessionMaxBytes);
    back = DecodeSession(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Tabs.size(), kSessionMaxTabs);
}

// bytes with their digest made again: a file that is whole but breaks a rule of the format.
QByteArray Resealed(QByteArray body) {
    body.chop(32);
    return body + QCryptographicHash::hash(body, QCryptographicHash::Sha256);
}

void SetU32(QByteArray& bytes, int at, quint32 v) { qToLittleEndian(v, bytes.data() + at); }

TEST(SessionFile, ADamagedFileIsNoSession) {
    const QByteArray good = EncodeSession(Three());
    ASSERT_TRUE(DecodeSession(good));
    // Any byte changed, any length cut.
    for (int i = 0; i < good.size(); ++i) {
        QByteArray bad = good;
        bad[i] = char(bad[i] ^ 0x20);
        EXPECT_FALSE(DecodeSession(bad)) << "byte " << i;
    }
    for (int n = 0; n < good.size(); ++n) EXPECT_FALSE(DecodeSession(good.left(n))) << "cut at " << n;
    EXPECT_FALSE(DecodeSession(good + "x"));

    // Whole files that break a rule: the mark, the version, the end flag, the count, the
    // active tab, a length past the end, an empty address, bytes after the last tab.
    struct Row {
        const char* name;
        int at;
        quint32 value;
    };
    const Row rows[] = {{"mark", 0, 0x4b525859}, {"version", 4, 2},   {"ended flag", 8, 2},
                        {"active", 12, 3},       {"count", 16, 256}, {"count past the tabs", 16, 4},
                        {"address length", 20, 0xFFFFFFF0}, {"empty address", 20, 0}};
    for (const Row& r : rows) {
        QByteArray bad = good;
        SetU32(bad, r.at, r.value);
        EXPECT_FALSE(DecodeSession(Resealed(bad))) << r.name;
    }
    QByteArray longer = good;
    longer.insert(longer.size() - 32, "x");
    EXPECT_FALSE(DecodeSession(Resealed(longer)));
    EXPECT_TRUE(DecodeSession(Resealed(good)));  // resealing alone breaks nothing

    // Larger than the bound, whatever it holds.
    EXPECT_FALSE(DecodeSession(QByteArray(kSessionMaxBytes + 1, 'x')));
}

TEST(SessionFile, WrittenWholeOrNotAtAll) {
    TempDir dir;
    const QString path = dir.file("korrix/sesion.dat");
    ASSERT_TRUE(WriteSessionFile(path, Three()));  // the folder is made
    EXPECT_EQ(ReadSessionFile(path), Three());
    TSession other;
    other.Tabs = {Tab("http://otra.test/")};
    ASSERT_TRUE(WriteSessionFile(path, other));
    EXPECT_EQ(ReadSessionFile(path), other);
    // Nothing beside it: no temporary file stays.
    EXPECT_EQ(QDir(dir.file("korrix")).entryList(QDir::Files | QDir::Hidden), QStringList{"sesion.dat"});

    // A folder that cannot be written keeps the old file whole.
    QFile::setPermissions(dir.file("korrix"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool rootWritesAnyway = QFileInfo(dir.file("korrix")).isWritable();
    if (!rootWritesAnyway) {
        EXPECT_FALSE(WriteSessionFile(path, Three()));
        EXPECT_EQ(ReadSessionFile(path), other);
    }
    QFile::setPermissions(dir.file("korrix"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // A path under a file cannot be written.
    WriteFile(dir.file("plain"), "x");
    EXPECT_FALSE(WriteSessionFile(dir.file("plain/sesion.dat"), Three()));
}

TEST(SessionFile, OnlyAPlainWholeFileIsRead) {
    TempDir dir;
    EXPECT_FALSE(ReadSessionFile(dir.file("missing.dat")));
    WriteFile(dir.file("damaged.dat"), "KRXS garbage");
    EXPECT_FALSE(ReadSessionFile(dir.file("damaged.dat")));
    ASSERT_TRUE(WriteSessionFile(dir.file("real.dat"), Three()));
    ASSERT_TRUE(QFile::link(dir.file("real.dat"), dir.file("link.dat")));
    EXPECT_FALSE(ReadSessionFile(dir.file("link.dat")));
    QDir().mkpath(dir.file("folder.dat"));
    EXPECT_FALSE(ReadSessionFile(dir.file("folder.dat")));
}

TEST(SessionFile, OnePerInstallationWithTheUsersSettings) {
    TempDir dir;
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    QDir().mkpath(dir.file("inst"));
    const QString one = SessionFilePath(dir.file("inst"));
    EXPECT_TRUE(one.startsWith(dir.path() + "/korrix/sesion-")) << one.toStdString();
    EXPECT_EQ(one, SessionFilePath(dir.file("inst/")));
    EXPECT_EQ(one, SessionFilePath(dir.file("inst/../inst")));
    EXPECT_NE(one, SessionFilePath(dir.file("otra")));
    qunsetenv("XDG_CONFIG_HOME");
}

TEST(ClosedTabs, TheLastTenClosedComeBackLastFirst) {
    TClosedTabs closed;
    EXPECT_FALSE(closed.Pop());
    closed.Push(Tab(""));  // a tab that showed nothing is not kept
    EXPECT_EQ(closed.Count(), 0);
    for (int i = 1; i <= kClosedTabsMax + 1; ++i) closed.Push(Tab(QString("http://t%1.test/").arg(i), QByteArray::number(i)));
    EXPECT_EQ(closed.Count(), kClosedTabsMax);
    for (int i = kClosedTabsMax + 1; i >= 2; --i) {
        const std::optional<TKeptTab> t = closed.Pop();
        ASSERT_TRUE(t);
        EXPECT_EQ(t->Address, QString("http://t%1.test/").arg(i));
        EXPECT_EQ(t->History, QByteArray::number(i));
    }
    EXPECT_FALSE(closed.Pop());  // the first closed was the one let go
}

} // namespace
