/*
 * Runs the korrix-skin command-line tool as a child process in temporary folders and judges it by
 * its exit code, its output streams and the files it leaves. Input comes from manifests given to
 * the build command or from skin files the tests write directly, so extract also meets a layout
 * that build would not produce. Results are read back through TRecFile and CabinetReader, which
 * keeps the tool from being its own sole witness. Exit code 0 means success, 1 a refused or
 * unreadable input, and 2 a wrong command line.
 */
#include "platform/cabinet.h"
#include "platform/jpeg.h"
#include "skin/RecFileWriter.h"
#include "skin/TRecFile.h"

#include "SkinFixtures.h"
#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using testing_helpers::ReadFile;
using testing_helpers::TempDir;
using testing_helpers::WriteFile;

namespace {

// exitCode keeps -1 when the tool could not start or ran past the time limit, and becomes -2 when
// it crashed. No test expects either value, so both show up as failures.
struct ToolRun {
    int exitCode = -1;
    QString out, err;
};

ToolRun Tool(const QStringList& args) {
    QProcess p;
    p.start(testing_helpers::Tool("korrix-skin"), args);
    ToolRun r;
    if (!p.waitForFinished(60000)) return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QByteArray TinyJpeg(QColor c) {
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(c);
    return platform::EncodeJpeg(img, 90);
}

// Every picture name a complete skin holds.
QStringList RequiredNames() {
    QStringList names = {"ANIM", "LOGO", "ARRIBA", "ABAJO", "IZQUIERDA", "DERECHA", "VBOOKMARK"};
    for (QString b : {"BBACK", "BFORWARD", "BSTOP", "BHOME", "BRELOAD", "BVISUALBOOK", "BIMPRIMIR", "BMAIL", "BPROPIE"})
        for (QString s : {"_N", "_I", "_P", "_D"}) names << b + s;
    for (QString b : {"BZOOM", "BMASCARPET", "BMENOSCARPET", "BMIMIZAR", "BCERRAR", "BAYUDA", "BABRIR", "BSAVE", "BSMS",
                      "BBUSCADOR", "BFIND", "BSKINS", "BOOKSALIR", "BOOKCARPMAS", "BOOKCARPMENOS", "BOOKCARPMOD", "BGNOTAS",
                      "BOOKMAS", "BOOKMENOS", "BOOKMOD"})
        for (QString s : {"_N", "_I", "_P"}) names << b + s;
    return names;
}

} // namespace

TEST(KorrixSkin, BuildListExtractRoundTrip) {
    TempDir dir;
    QDir(dir.path()).mkpath("src/sub");
    WriteFile(dir.file("src/a.jpg"), TinyJpeg(Qt::red));
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end. The 8 bytes are the seven characters and the literal's closing zero.
    WriteFile(dir.file("src/sub/b.bin"), QByteArray("\0\1\2 raw", 8));
    WriteFile(dir.file("src/empty"), "");
    // Escapes, Windows-1252 letters, CR LF, comments, blank lines, a name starting with '#'
    // (escaped), a kind other than 2, an empty info text and an empty entry.
    WriteFile(dir.file("src/skin.txt"),
              "# a comment\n"
              "BBACK_N\t2\t120,35\ta.jpg\r\n"
              "\n"
              "   \n"
              "PERSO01_N\t2\t10,20*http://example.invalid/a?b=c\ta.jpg\n"
              "Se\xC3\xB1" "al\\t\\\\x\t7\t\\n\\r\\x81\xE2\x82\xAC\tsub/b.bin\n"
              "\\x23hash\t2\t\tempty\n"
              "ANIM\t2\t5,6\ta.jpg\n");
    const ToolRun built = Tool({"build", dir.file("src/skin.txt"), dir.file("out/skin.dbr")});
    ASSERT_EQ(built.exitCode, 0) << built.err.toStdString();

    skin::TRecFile f;
    f.SetFilename(dir.file("out/skin.dbr"));
    f.SetActive(true);
    ASSERT_TRUE(f.Active());
    ASSERT_EQ(f.RecordCount(), 5);
    // The index stores Windows-1252: the UTF-8 pair C3 B1 becomes the single byte F1, and in the
    // info text the euro sign E2 82 AC becomes 80. Byte 81 has no character in that code page, so
    // the manifest names it by its hex escape.
    EXPECT_EQ(f.Record(2).Name, std::string("Se\xF1" "al\t\\x"));
    EXPECT_EQ(f.Record(2).Info, std::string("\n\r\x81\x80"));
    EXPECT_EQ(f.Record(2).Kind, 7);
    EXPECT_EQ(f.Record(3).Name, "#hash");
    EXPECT_EQ(f.Record(3).DataSize, 0);
    // Records 0 and 1 both name a.jpg and it is stored twice, then come the 8 bytes of b.bin and
    // nothing for the empty file, so the last record starts at twice the JPEG size plus 8.
    EXPECT_EQ(f.Record(4).DataOffset, 2 * TinyJpeg(Qt::red).size() + 8);

    const ToolRun listed = Tool({"list", dir.file("out/skin.dbr")});
    ASSERT_EQ(listed.exitCode, 0);
    const QStringList lines = listed.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], QString("0\tBBACK_N\t2\t120,35\t%1").arg(TinyJpeg(Qt::red).size()));
    EXPECT_EQ(lines[2], QString::fromUtf8("2\tSe\xC3\xB1" "al\\t\\\\x\t7\t\\n\\r\\x81\xE2\x82\xAC\t8"));
    EXPECT_EQ(lines[3], "3\t#hash\t2\t\t0");

    const ToolRun extracted = Tool({"extract", dir.file("out/skin.dbr"), dir.file("x")});
    ASSERT_EQ(extracted.exitCode, 0) << extracted.err.toStdString();
    // Silence on stderr matters here: extract warns there when a rebuild would lay the data out
    // differently, and this skin came from build.
    EXPECT_TRUE(extracted.err.isEmpty()) << extracted.err.toStdString();
    const ToolRun rebuilt = Tool({"build", dir.file("x/manifest.txt"), dir.file("again/skin.dbr")});
    ASSERT_EQ(rebuilt.exitCode, 0) << rebuilt.err.toStdString();
    EXPECT_EQ(ReadFile(dir.file("again/skin.dbr")), ReadFile(dir.file("out/skin.dbr")));
    EXPECT_EQ(ReadFile(dir.file("again/skin.mbr")), ReadFile(dir.file("out/skin.mbr")));
    // And once more from the second extraction: the manifest itself is stable.
    ASSERT_EQ(Tool({"extract", dir.file("again/skin.dbr"), dir.file("y")}).exitCode, 0);
    EXPECT_EQ(ReadFile(dir.file("y/manifest.txt")), ReadFile(dir.file("x/manifest.txt")));
}

TEST(KorrixSkin, ExtractWarnsAboutALayoutBuildWouldChange) {
    TempDir dir;
    // Two records sharing one run of data: build would store it twice.
    WriteFile(dir.file("s.dbr"), skin::RecordBytes("A", "", 2, 0, 3) + skin::RecordBytes("B", "", 2, 0, 3));
    WriteFile(dir.file("s.mbr"), "abc");
    const ToolRun r = Tool({"extract", dir.file("s.dbr"), dir.file("x")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains("aviso")) << r.err.toStdString();
    // The file name joins the record number in three digits and the entry name. The .jpg does not
    // come from the content, which is no JPEG.
    EXPECT_EQ(ReadFile(dir.file("x/001_B.jpg")), "abc");
}

TEST(KorrixSkin, BadManifestsWriteNothing) {
    const std::string k51(51, 'N');
    struct {
        const char* what;
        QByteArray manifest;
        const char* message; // part of the error
    } cases[] = {
        {"three fields", "A\t2\ta.jpg\n", "línea 1"},
        {"five fields", "A\t2\t\ta.jpg\textra\n", "4 campos"},
        {"kind not a number", "A\tpicture\t\ta.jpg\n", "tipo"},
        {"kind too big", "A\t256\t\ta.jpg\n", "tipo"},
        {"name too long", QByteArray::fromStdString(k51) + "\t2\t\ta.jpg\n", "50"},
        {"info too long", "A\t2\t" + QByteArray::fromStdString(k51) + "\ta.jpg\n", "50"},
        {"unknown escape", "A\\q\t2\t\ta.jpg\n", "escape"},
        {"short hex escape", "A\\x4\t2\t\ta.jpg\n", "hexadecimal"},
        {"trailing backslash", "A\\\t2\t\ta.jpg\n", "barra"},
        {"not Windows-1252", "\xE4\xB8\xAD\t2\t\ta.jpg\n", "Windows-1252"},
        {"not UTF-8", "\xF1\t2\t\ta.jpg\n", "UTF-8"},
        {"missing data file", "A\t2\t\tnothing.jpg\n", "nothing.jpg"},
        {"empty file field", "A\t2\t\t\n", "fichero"},
        {"second line bad", "A\t2\t\ta.jpg\nB\n", "línea 2"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        WriteFile(dir.file("a.jpg"), TinyJpeg(Qt::blue));
        WriteFile(dir.file("m.txt"), c.manifest);
        const ToolRun r = Tool({"build", dir.file("m.txt"), dir.file("out.dbr")});
        EXPECT_EQ(r.exitCode, 1) << c.what;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << c.what << ": " << r.err.toStdString();
        // The last row has a good first line, so this also shows that build leaves no half-written
        // pair behind when a later line fails.
        EXPECT_FALSE(QFile::exists(dir.file("out.dbr"))) << c.what;
        EXPECT_FALSE(QFile::exists(dir.file("out.mbr"))) << c.what;
    }
}

TEST(KorrixSkin, Check) {
    struct {
        const char* what;
        QString drop;         // a required name left out
        QString brokenName;   // an entry whose data is no JPEG
        QByteArray badInfo;   // the info text of BHOME_N
        int exitCode;
        const char* message;
    } cases[] = {
        {"complete", "", "", "10,20*http://x", 0, "correcto"},
        {"missing disabled picture", "BBACK_D", "", "10,20", 1, "falta la imagen BBACK_D"},
        {"missing splash", "LOGO", "", "10,20", 1, "falta la imagen LOGO"},
        {"broken picture", "", "BSTOP_I", "10,20", 1, "BSTOP_I"},
        {"empty picture", "", "ARRIBA", "10,20", 1, "ARRIBA"},
        {"left not an integer", "", "", "x,20", 1, "x,20"},
        {"no comma", "", "", "1020", 1, "1020"},
        // A bottom frame of 5700 x 5700 decodes, but korrix would hold 370 MiB for it.
        {"over the budget", "", "ABAJO", "10,20", 1, "korrix no acepta la piel, es demasiado grande"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        std::vector<skin::RecFileItem> items;
        for (const QString& n : RequiredNames()) {
            if (n == c.drop) continue;
            QByteArray data = TinyJpeg(Qt::green);
            // Half a JPEG stands for data that starts well and breaks off; ARRIBA gets no bytes at
            // all.
            if (n == c.brokenName) data = n == "ARRIBA" ? QByteArray() : data.left(data.size() / 2);
            // Must follow the line above, whose truncated data it replaces. At 4 bytes a pixel
            // 5700 x 5700 takes 129,960,000 bytes, and the three copies counted for a bottom frame
            // come to about 372 MiB.
            if (n == c.brokenName && n == "ABAJO") data = testing_helpers::JpegClaiming(5700, 5700);
            items.push_back({n.toStdString(), n == "BHOME_N" ? c.badInfo.toStdString() : "1,2", 2, data});
        }
        items.push_back({"PERSO01_N", "3,4*http://x", 2, TinyJpeg(Qt::green)});
        // This entry shares a required name but has kind 3. When the real BBACK_D is dropped,
        // check must still report it missing, and in the complete case the text must not count as
        // a broken picture.
        items.push_back({"BBACK_D", "", 3, "other kinds are not pictures"});
        skin::WriteRecFile(dir.file("s.dbr"), items);
        const ToolRun r = Tool({"check", dir.file("s.dbr")});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what << "\n" << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(c.message)) << c.what << "\n" << r.out.toStdString();
    }
}

TEST(KorrixSkin, UsageAndUnreadableSkins) {
    TempDir dir;
    // Code 2 marks a command line the tool cannot act on: no command, a missing argument or an
    // unknown command. The last three rows are well formed but name a skin that does not exist,
    // which gives 1.
    struct {
        QStringList args;
        int exitCode;
    } cases[] = {
        {{}, 2},
        {{"build", "only-one"}, 2},
        {{"frobnicate", "x"}, 2},
        {{"list", dir.file("none.dbr")}, 1},
        {{"check", dir.file("none.dbr")}, 1},
        {{"extract", dir.file("none.dbr"), dir.file("x")}, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(Tool(c.args).exitCode, c.exitCode) << c.args.join(' ').toStdString();
}

TEST(KorrixSkin, PackTakesTheFilesKorrixPairsWithTheIndex) {
    struct {
        const char* what;
        // Pairing cuts the index name at its first dot: a.b.dbr goes with a.mbr and a.ini, and
        // a.b.mbr beside them is left out. So c.d.dbr would need c.mbr, and c.d.mbr does not
        // serve. The settings file may be absent, the data file may not.
        QStringList files;   // beside the index file, which is the first
        int exitCode;
        QStringList entries; // the package's files, in order
    } cases[] = {
        {"settings file", {"azul.dbr", "azul.mbr", "azul.ini"}, 0, {"azul.dbr", "azul.mbr", "azul.ini"}},
        {"no settings file", {"solo.dbr", "solo.mbr"}, 0, {"solo.dbr", "solo.mbr"}},
        {"paired by the first dot", {"a.b.dbr", "a.mbr", "a.ini", "a.b.mbr", "a.b.ini"}, 0,
         {"a.b.dbr", "a.mbr", "a.ini"}},
        {"letter case ignored", {"Ocaso.DBR", "OCASO.mbr", "ocaso.INI"}, 0, {"Ocaso.DBR", "OCASO.mbr", "ocaso.INI"}},
        {"no data file", {"roto.dbr", "roto.ini"}, 1, {}},
        {"only a data file by the last dot", {"c.d.dbr", "c.d.mbr"}, 1, {}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        for (const QString& f : c.files) WriteFile(dir.file(f), f.toUtf8());
        const QString package = dir.file("out/p.tws");
        QDir(dir.path()).mkpath("out");
        const ToolRun r = Tool({"pack", dir.file(c.files.first()), package});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what << "\n" << r.err.toStdString();
        if (c.exitCode != 0) {
            EXPECT_FALSE(QFile::exists(package)) << c.what;
            continue;
        }
        // The package must open as a cabinet. Its entries come in the order index, data, settings
        // and keep the letter case of the files on disk.
        platform::CabinetReader cabinet;
        ASSERT_EQ(cabinet.Open(package), platform::CabOpenResult::Ok) << c.what;
        QStringList entries;
        for (const platform::CabFileInfo& f : cabinet.Files()) entries << QString::fromStdString(f.name);
        EXPECT_EQ(entries, c.entries) << c.what;
    }
}
