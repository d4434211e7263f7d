// The downloads of a run as the windows read them: sizes, progress and ends in Spanish, the
// rate of the last seconds, an end told once, a cancel reaching the engine, the list's
// running downloads, and which file names are packages.
#include "platform/downloads.h"

#include <gtest/gtest.h>

using platform::DownloadItem;
using platform::DownloadList;
using platform::DownloadState;

// Drives DownloadItem and DownloadList by hand, with no engine and no network, and compares the
// Spanish texts built from them. An item takes byte counts and times through SetProgress until
// Finish or Cancel ends it; the text functions then read its state, percentage and rate. The list
// hands out items, finds them by id and passes their changes on. Times are plain millisecond
// arguments, so seconds of transfer are played without waiting.
TEST(Downloads, SizesAreWrittenInSpanishUnits) {
    const struct {
        qint64 bytes;
        const char* text;
    } cases[] = {
        {0, "0 bytes"},          {-5, "0 bytes"},          {1023, "1023 bytes"},       {1024, "1,0 kB"},
        {1536, "1,5 kB"},        {10 * 1024 - 1, "10,0 kB"}, {10 * 1024, "10 kB"},     {1048576, "1,0 MB"},
        {2411724, "2,3 MB"},     {150LL << 20, "150 MB"},  {1181116006LL, "1,1 GB"}, {5LL << 40, "5,0 TB"},
        {5000LL << 40, "5000 TB"},
    };
    // The decimal is dropped from ten units up, judged before rounding: 10239 bytes is 9.999 kB
    // and reads "10,0 kB", while 10240 reads "10 kB". Units step by 1024 and stop at TB, so larger
    // sizes keep growing in it.
    for (const auto& c : cases) EXPECT_EQ(platform::ByteSizeText(c.bytes).toStdString(), c.text) << c.bytes;
}

TEST(Downloads, TheListSaysProgressOrHowTheDownloadEnded) {
    struct Case {
        const char* name;
        std::function<void(DownloadItem&)> steps;
        const char* text;
        // -1 stands for no known percentage: no size was told, or the download ended without
        // completing. Completed gives 100 even when the size never came.
        int percent;
    };
    // The bytes may pass the announced size: 3000 of 1000 would be 300 %, and is held at 100 while
    // the text still shows both real sizes. In the row with progress after the end, accepting 5 of
    // 10 would show as 50 instead of -1.
    const Case cases[] = {
        {"just started", [](DownloadItem&) {}, "0 bytes", -1},
        {"size known", [](DownloadItem& i) { i.SetProgress(524288, 1048576, 10); }, "50 % · 512 kB de 1,0 MB", 50},
        {"size unknown", [](DownloadItem& i) { i.SetProgress(3000, -1, 10); }, "2,9 kB", -1},
        {"more than announced", [](DownloadItem& i) { i.SetProgress(3000, 1000, 10); }, "100 % · 2,9 kB de 1000 bytes", 100},
        {"completed", [](DownloadItem& i) { i.SetProgress(10, 10, 1); i.Finish(DownloadState::Completed); }, "Terminada", 100},
        {"completed, size never told", [](DownloadItem& i) { i.SetProgress(10, -1, 1); i.Finish(DownloadState::Completed); },
         "Terminada", 100},
        {"cancelled", [](DownloadItem& i) { i.Finish(DownloadState::Cancelled); }, "Cancelada", -1},
        {"failed", [](DownloadItem& i) { i.Finish(DownloadState::Failed, "no queda espacio en el disco"); },
         "Error: no queda espacio en el disco", -1},
        {"a note wins over Terminada",
         [](DownloadItem& i) { i.Finish(DownloadState::Completed); i.SetNote("Instalado"); }, "Instalado", 100},
        {"an end is told once", [](DownloadItem& i) { i.Finish(DownloadState::Cancelled); i.Finish(DownloadState::Completed); },
         "Cancelada", -1},
        {"no progress after the end",
         [](DownloadItem& i) { i.Finish(DownloadState::Cancelled); i.SetProgress(5, 10, 9); }, "Cancelada", -1},
        {"a retry runs again", [](DownloadItem& i) { i.Finish(DownloadState::Failed, "x"); i.Restart(); i.SetProgress(1, 4, 1); },
         "25 % · 1 bytes de 4 bytes", 25},
    };
    for (const Case& c : cases) {
        DownloadItem item(1, "/descargas/a.bin", "http://127.0.0.1/a.bin");
        c.steps(item);
        EXPECT_EQ(platform::DownloadStateText(item).toStdString(), c.text) << c.name;
        EXPECT_EQ(item.Percent(), c.percent) << c.name;
    }
}

TEST(Downloads, TheRateIsThatOfTheLastSeconds) {
    DownloadItem item(1, "/d/a.bin", "");
    item.SetProgress(0, 10'000'000, 0);
    item.SetProgress(50'000, 10'000'000, 500);
    // Less than a second of it tells nothing yet.
    EXPECT_EQ(item.BytesPerSecond(), 0);
    // The bytes are 100 times the milliseconds, a steady 100 per ms, so any stretch of these
    // samples gives 100,000 bytes per second.
    for (qint64 ms = 1000; ms <= 10'000; ms += 500) item.SetProgress(ms * 100, 10'000'000, ms);
    EXPECT_EQ(item.BytesPerSecond(), 100'000);
    // 100,000 / 1024 is 97.66, and the fraction is cut off, not rounded up to 98.
    EXPECT_EQ(platform::SpeedText(item.BytesPerSecond()).toStdString(), "97 kB/s");
    // The transfer stalls: the rate falls to nothing once the window has passed the stall.
    item.SetProgress(1'000'000, 10'000'000, 11'000);
    // The count stopped at 1,000,000 at 10,000 ms; one second later the window still holds samples
    // from before that.
    EXPECT_GT(item.BytesPerSecond(), 0);
    item.SetProgress(1'000'000, 10'000'000, 14'500);
    // By 14,500 ms the samples left in the window carry the same count, so their difference is
    // zero.
    EXPECT_EQ(item.BytesPerSecond(), 0);
    EXPECT_EQ(platform::SpeedText(0).toStdString(), "");
    // An ended download has no rate.
    item.SetProgress(2'000'000, 10'000'000, 15'500);
    // The 1,000,000 bytes that have just arrived would give a rate again, so the zero below comes
    // from the end of the download, not from the stall.
    item.Finish(DownloadState::Cancelled);
    EXPECT_EQ(item.BytesPerSecond(), 0);
}

TEST(Downloads, TheStatusLineNamesTheFileItsProgressAndRate) {
    DownloadItem item(1, "/d/lento.bin", "");
    item.SetProgress(0, 1048576, 0);
    // A single sample gives no rate, and the line then leaves out the comma and the speed.
    EXPECT_EQ(platform::DownloadStatusLine(item).toStdString(), "Descargando lento.bin: 0 % · 0 bytes de 1,0 MB");
    item.SetProgress(204800, 1048576, 2000);
    // 204,800 of 1,048,576 is 19.53 %, cut to 19; the same bytes over 2000 ms are 102,400 per
    // second, exactly 100 kB/s.
    EXPECT_EQ(platform::DownloadStatusLine(item).toStdString(),
              "Descargando lento.bin: 19 % · 200 kB de 1,0 MB, 100 kB/s");
}

TEST(Downloads, CancelAsksTheEngineOnceAndEndsTheDownload) {
    DownloadItem item(1, "/d/a.bin", "");
    int changed = 0;
    // A lambda connected without a context object runs directly inside the emit, so the counter is
    // up to date without an event loop.
    QObject::connect(&item, &DownloadItem::Changed, [&] { ++changed; });
    int asked = 0;
    item.Canceller = [&] { ++asked; };
    item.Cancel();
    item.Cancel();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(item.State(), DownloadState::Cancelled);
    // The second Cancel finds the download already ended: it neither calls the Canceller nor emits
    // Changed again.
    EXPECT_EQ(changed, 1);
    // A finished download is not cancelled.
    DownloadItem done(2, "/d/b.bin", "");
    done.Canceller = [&] { ++asked; };
    done.Finish(DownloadState::Completed);
    done.Cancel();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(done.State(), DownloadState::Completed);
}

TEST(Downloads, TheListKnowsItsRunningDownloads) {
    DownloadList list;
    int added = 0, changed = 0;
    QObject::connect(&list, &DownloadList::Added, [&] { ++added; });
    QObject::connect(&list, &DownloadList::Changed, [&] { ++changed; });
    EXPECT_EQ(list.RunningCount(), 0);
    EXPECT_EQ(list.NewestRunning(), nullptr);
    DownloadItem* a = list.Add(7, "/d/a.bin", "http://127.0.0.1/a.bin");
    DownloadItem* b = list.Add(8, "/d/b.bin", "http://127.0.0.1/b.bin");
    DownloadItem* c = list.Add(9, "/d/c.bin", "http://127.0.0.1/c.bin");
    EXPECT_EQ(added, 3);
    EXPECT_EQ(list.Find(8), b);
    EXPECT_EQ(list.Find(10), nullptr);
    EXPECT_EQ(list.RunningCount(), 3);
    EXPECT_EQ(list.NewestRunning(), c);
    c->Finish(DownloadState::Completed);
    EXPECT_EQ(list.NewestRunning(), b);
    // Adding three downloads emitted Added alone; the one Changed is c's end, passed on by the
    // list.
    EXPECT_EQ(changed, 1);
    int cancels = 0;
    a->Canceller = b->Canceller = c->Canceller = [&] { ++cancels; };
    list.CancelAll();
    // c has already completed, so its Canceller is passed over and its state stays as it was.
    EXPECT_EQ(cancels, 2);
    EXPECT_EQ(list.RunningCount(), 0);
    EXPECT_EQ(c->State(), DownloadState::Completed);
    // Ended downloads stay in the list, in the order they were added.
    EXPECT_EQ(list.Items(), (QList<DownloadItem*>{a, b, c}));
}

TEST(Downloads, PackagesAreTheTwoPackageTypes) {
    const struct {
        const char* file;
        bool package;
        const char* name;
    } cases[] = {
        {"Viajes.twb", true, "Viajes"},       {"azul.TWS", true, "azul"},
        {"Ocean [two].tws", true, "Ocean [two]"}, {"a.b.twb", true, "a.b"},
        {"viajes.twb.zip", false, "viajes.twb"}, {"twb", false, "twb"},
        {".twb", false, ".twb"},              {"notas.txt", false, "notas"},
        {"Viajes.twbx", false, "Viajes"},
    };
    // The suffix is compared whole and without regard to case. PackageName takes off the last
    // suffix of any file, package or not, so "viajes.twb.zip" gives "viajes.twb"; a name that is
    // nothing but a suffix, such as ".twb", is no package and is kept entire.
    for (const auto& c : cases) {
        EXPECT_EQ(platform::IsPackageName(c.file), c.package) << c.file;
        EXPECT_EQ(platform::PackageName(c.file).toStdString(), c.name) << c.file;
    }
}
