// tessaro's window on the offscreen platform: the command line, the already-installed
// test against the skins folder, where each kind of package goes, and the progress bar;
// and the real program run on a package beside a copy of itself.
#include "installer/TForm1.h"

#include "cab/TCABFile.h"
#include "BookmarkFolderFiles.h"
#include "CabBuilder.h"
#include "HostileCabinets.h"
#include "MessageBoxRecorder.h"
#include "TempDir.h"
#include "platform/folderlock.h"
#include "platform/leftovers.h"
#include "platform/jpeg.h"
#include "platform/paths.h"
#include "skin/RecFileWriter.h"
#include "SkinFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

using namespace testing_helpers;
using installer::TForm1;
using testing_helpers::Bookmark;
Q_DECLARE_METATYPE(std::vector<Bookmark>)
using Tree = std::vector<std::pair<QString, QByteArray>>;
Q_DECLARE_METATYPE(Tree)

namespace {

// The exact wording of the already-installed message. theAlreadyInstalledTest compares the whole
// text with it, so a reworded message must be changed here too.
const QString kInstalled = QStringLiteral("Ya tienes instalado este fichero");

// Makes repeatable contents: the same size and seed give the same bytes, so a test can build its
// expected data again instead of keeping it. The i * 7 part repeats every 256 bytes, and i >> 9
// shifts the pattern by one every 512, so that misplaced data shows up in a comparison. With seed
// 1, byte 0 is 13, byte 1 is 20 and byte 512 is 14.
QByteArray Bytes(int size, int seed) {
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) b[i] = char((i * 7 + seed * 13 + (i >> 9)) & 0xFF);
    return b;
}

// What a folder holds (relative path -> contents) but the lock file its writers share and
// the record of what packages put there.
Tree Installed(const QString& folder) {
    Tree tree = TreeContents(folder);
    std::erase_if(tree, [](const auto& entry) {
        return entry.first == QLatin1String(".korrix-lock") || entry.first == QLatin1String(".korrix-paquetes");
    });
    return tree;
}

// A package at path made by gcab from files (relative path -> contents).
void MakePackage(const QString& path, const Tree& files) {
    // The source files live in a folder of their own until the cabinet is made, so nothing but the
    // package appears at the caller's path.
    TempDir src;
    QStringList names;
    for (const auto& [rel, data] : files) {
        // A relative path may name a sub-folder, as "fondos/cielo.jpg" does, which must exist
        // before the file is written. For a plain name this is src itself and mkpath changes
        // nothing.
        QDir().mkpath(QFileInfo(src.file(rel)).path());
        WriteFile(src.file(rel), data);
        // The names go to gcab in the caller's order, which theWindowShowsTheProgress relies on to
        // know which file is unpacked first.
        names << rel;
    }
    MakeGcabCabinet(src.path(), path, names);
}

// The two files of folder name holding bookmarks, as a package carries them.
Tree FolderFiles(const QString& name, const std::vector<Bookmark>& bookmarks) {
    TempDir dir;
    WriteBookmarkFolder(dir.path(), name, bookmarks);
    return {{name + ".dbb", ReadFile(dir.file(name + ".dbb"))}, {name + ".mbb", ReadFile(dir.file(name + ".mbb"))}};
}

// The index and data files of a skin named name holding items, as a package carries them
// (name.dbr, name.mbr).
Tree SkinFiles(const QString& name, const std::vector<skin::RecFileItem>& items) {
    TempDir dir;
    skin::WriteRecFile(dir.file(name + ".dbr"), items);
    return {{name + ".dbr", ReadFile(dir.file(name + ".dbr"))}, {name + ".mbr", ReadFile(dir.file(name + ".mbr"))}};
}

QByteArray Jpeg(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    return platform::EncodeJpeg(img, 90);
}

// Runs the form as the program would, until it has finished and closed.
bool RunForm(const QString& programDir, const QStringList& args) {
    TForm1 form(args, programDir);
    if (form.Ended()) return false;
    QSignalSpy finished(&form, &TForm1::Finished);
    form.show();
    if (!finished.wait(30000) && finished.isEmpty()) return false;
    return !form.isVisible();
}

} // namespace

class TestTForm1 : public QObject {
    Q_OBJECT

private slots:
    void noParameterShowsTheMessageAndNoWindow() {
        TempDir program;
        MessageBoxRecorder boxes;
        TForm1 form(QStringList{"tessaro"}, program.path());
        QVERIFY(form.Ended());
        QVERIFY(!form.isVisible());
        QCOMPARE(boxes.boxes.size(), size_t(1));
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Instalación de Tessaro"));
        QCOMPARE(boxes.boxes[0].text, QStringLiteral("Esta aplicación no puede ser ejecutada directamente"));
        QCOMPARE(QDir(program.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    void theWindowAsDesigned() {
        TForm1 form(QStringList{"tessaro", "/nonexistent/x.tws"}, platform::ProgramDir());
        QCOMPARE(form.size(), QSize(328, 77));
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QCOMPARE(form.windowTitle(), QStringLiteral("Instalación de Tessaro"));
        QCOMPARE(form.findChild<QLabel*>("lblEstado"), form.lblEstado);
        QCOMPARE(form.lblEstado->pos(), QPoint(4, 18));
        QCOMPARE(form.findChild<QProgressBar*>("progreso"), form.progreso);
        QCOMPARE(form.progreso->geometry(), QRect(4, 46, 319, 13));
        QCOMPARE(form.progreso->maximum(), 100);
        QCOMPARE(form.findChild<cab::TCABFile*>("CABFile"), form.CABFile);
        QVERIFY(!form.CABFile->OnOverWriteFile);
        QCOMPARE(form.PackagePath, QStringLiteral("/nonexistent/x.tws"));
    }

    void theExtensionChoosesTheFolder_data() {
        QTest::addColumn<QString>("package");
        QTest::addColumn<QString>("folder"); // empty: nothing extracted
        QTest::newRow("skin") << "Azul [1].tws" << "skins";
        QTest::newRow("bookmarks") << "Viajes [1].twb" << "bookmarks";
        QTest::newRow("upper-case TWB") << "VIAJES [1].TWB" << "bookmarks";
        QTest::newRow("mixed-case Tws") << "Azul [1].Tws" << "skins";
        QTest::newRow("other extension") << "Azul [1].cab" << "";
        QTest::newRow("no extension") << "Azul [1]" << "";
        QTest::newRow("tws not last") << "Azul [1].tws.bak" << "";
    }
    void theExtensionChoosesTheFolder() {
        QFETCH(QString, package);
        QFETCH(QString, folder);
        TempDir program;
        QDir().mkpath(program.file("skins"));
        QDir().mkpath(program.file("bookmarks"));
        const Tree files = {{"pack.dbr", "index"}, {"pack.ini", "[x]\r\n"}, {"pack.mbr", Bytes(90000, 1)}};
        MakePackage(program.file(package), files);
        MessageBoxRecorder boxes;
        QVERIFY(RunForm(program.path(), {"tessaro", program.file(package)}));
        QCOMPARE(boxes.boxes.size(), size_t(0));
        for (const QString& f : {QStringLiteral("skins"), QStringLiteral("bookmarks")})
            QCOMPARE(Installed(program.file(f)), f == folder ? files : Tree());
        // A bookmarks package goes in holding off the folders' other writers, who can tell
        // that it came.
        if (folder == "bookmarks") QCOMPARE(platform::FolderLock(program.file("bookmarks")).Generation(), uint64_t(1));
    }

    void theAlreadyInstalledTest_data() {
        QTest::addColumn<QString>("package");
        QTest::addColumn<bool>("message");
        QTest::newRow("Name [tag] with the skin installed") << "Ocean [two].tws" << true;
        QTest::newRow("letter case ignored") << "OCEAN [two].tws" << true;
        QTest::newRow("a longer name") << "Oceanic [two].tws" << false;
        QTest::newRow("a bookmarks package looks in skins too") << "Ocean [b].twb" << true;
        QTest::newRow("no bracket: the name up to the dot") << "Ocean.tws" << true;
        QTest::newRow("no bracket, another name") << "Sea.tws" << false;
        QTest::newRow("prefix of the skin's name") << "Oce.tws" << true;
        QTest::newRow("bracket first: no test") << "[two].tws" << false;
        QTest::newRow("bracket second: the one letter") << "O[two].tws" << true;
        QTest::newRow("bracket second, other letter") << "S[two].tws" << false;
    }
    void theAlreadyInstalledTest() {
        QFETCH(QString, package);
        QFETCH(bool, message);
        TempDir program;
        QDir().mkpath(program.file("skins"));
        WriteFile(program.file("skins/Ocean.dbr"), "old index");
        WriteFile(program.file("skins/Ocean.mbr"), "old data");
        MakePackage(program.file(package), {{"Ocean.dbr", "new index"}, {"Ocean.mbr", "new data"}});
        MessageBoxRecorder boxes;
        QVERIFY(RunForm(program.path(), {"tessaro", program.file(package)}));
        QCOMPARE(boxes.boxes.size(), size_t(message ? 1 : 0));
        if (message) {
            QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Instalación de Tessaro"));
            QCOMPARE(boxes.boxes[0].text, kInstalled);
        }
        // The message does not stop the installation: the package replaces the skin.
        if (package.endsWith(".tws"))
            QCOMPARE(TreeContents(program.file("skins")), (Tree{{"Ocean.dbr", "new index"}, {"Ocean.mbr", "new data"}}));
    }

    // The name is cut at the first dot or at the first bracket, whichever comes first, and a
    // bracket also takes away the character before it, normally the blank. In "Ocean [two].tws"
    // the bracket is at index 6, leaving five letters; in "Ocean[two].tws" it is at 5, leaving
    // "Ocea". With a single letter before the bracket the letter is kept, as in "O[two].tws", but
    // a lone blank gives an empty base.
    void theBaseOfAPackageName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("base");
        QTest::newRow("Name [tag]") << "Ocean [two].tws" << "Ocean";
        QTest::newRow("two words") << "Deep Ocean [2].tws" << "Deep Ocean";
        QTest::newRow("no blank before the bracket") << "Ocean[two].tws" << "Ocea";
        QTest::newRow("bracket after the first dot") << "Ocean.v2 [x].tws" << "Ocean";
        QTest::newRow("no bracket") << "Ocean.tws" << "Ocean";
        QTest::newRow("no dot") << "Ocean" << "Ocean";
        QTest::newRow("dot first") << ".tws" << "";
        QTest::newRow("bracket first") << "[two].tws" << "";
        QTest::newRow("blank, bracket") << " [two].tws" << "";
        QTest::newRow("letter, bracket") << "O[two].tws" << "O";
    }
    void theBaseOfAPackageName() {
        QFETCH(QString, name);
        QFETCH(QString, base);
        // InstalledBase takes the bare file name and needs neither a form nor a folder.
        QCOMPARE(installer::InstalledBase(name), base);
    }

    void filesAreReplacedWithoutAQuestionAndSubFoldersCreated() {
        TempDir program;
        QDir().mkpath(program.file("skins"));
        WriteFile(program.file("skins/azul.dbr"), "old");
        WriteFile(program.file("skins/other.dbr"), "untouched");
        const QString package = program.file("Cielo [3].tws");
        MakePackage(package, {{"azul.dbr", "new"}, {"fondos/cielo.jpg", "jpeg"}});
        MessageBoxRecorder boxes;
        QVERIFY(RunForm(program.path(), {"tessaro", package}));
        QCOMPARE(boxes.boxes.size(), size_t(0));
        QCOMPARE(TreeContents(program.file("skins")),
                 (Tree{{"azul.dbr", "new"}, {"fondos/cielo.jpg", "jpeg"}, {"other.dbr", "untouched"}}));
    }

    // A bookmark package over the person's folders: the publisher's folder, untouched since,
    // is replaced; one the person changed, or that was never a package's, is merged and
    // keeps the person's bookmarks with their notes and pictures; the package's other files
    // go in as they are; the form knows which folders arrived.
    void aPackageNeverTakesThePersonsBookmarks_data() {
        const Bookmark alhambra{"Alhambra", "http://alhambra.es/", "Entradas", "JPEG-1"};
        const Bookmark alhambra2{"Alhambra de Granada", "http://alhambra.es/", std::nullopt, "JPEG-2"};
        const Bookmark burgos{"Burgos", "http://burgos.es/", std::nullopt, "JPEG-B"};
        const Bookmark mine{"Mi casa", "http://casa.example/", "mis notas", "mi foto", 1};
        QTest::addColumn<bool>("earlier");          // the folder came by an earlier package
        QTest::addColumn<bool>("personAdded");      // then the person added a bookmark to it
        QTest::addColumn<std::vector<Bookmark>>("expected");
        QTest::newRow("untouched: the newer package's") << true << false << std::vector<Bookmark>{alhambra2};
        Bookmark merged = alhambra2;
        merged.Notes = "Entradas";
        QTest::newRow("changed by the person: merged")
            << true << true << std::vector<Bookmark>{merged, burgos, mine};
        QTest::newRow("never a package's: merged") << false << true << std::vector<Bookmark>{alhambra2, mine};
        QTest::newRow("new: the package's") << false << false << std::vector<Bookmark>{alhambra2};
    }
    void aPackageNeverTakesThePersonsBookmarks() {
        QFETCH(bool, earlier);
        QFETCH(bool, personAdded);
        QFETCH(std::vector<Bookmark>, expected);
        const Bookmark alhambra{"Alhambra", "http://alhambra.es/", "Entradas", "JPEG-1"};
        const Bookmark alhambra2{"Alhambra de Granada", "http://alhambra.es/", std::nullopt, "JPEG-2"};
        const Bookmark burgos{"Burgos", "http://burgos.es/", std::nullopt, "JPEG-B"};
        const Bookmark mine{"Mi casa", "http://casa.example/", "mis notas", "mi foto", 1};
        TempDir program;
        const QString bookmarks = program.file("bookmarks");
        QDir().mkpath(bookmarks);
        WriteBookmarkFolder(bookmarks, "Otra", {mine});
        MessageBoxRecorder boxes;
        std::vector<Bookmark> before;
        if (earlier) {
            MakePackage(program.file("Viajes [1].twb"), FolderFiles("Viajes", {alhambra, burgos}));
            QVERIFY(RunForm(program.path(), {"tessaro", program.file("Viajes [1].twb")}));
            before = {alhambra, burgos};
        }
        if (personAdded) {
            before.push_back(mine);
            WriteBookmarkFolder(bookmarks, "Viajes", before);
        }
        Tree files = FolderFiles("Viajes", {alhambra2});
        files.push_back({"leeme.txt", "del editor"});
        MakePackage(program.file("Viajes [2].twb"), files);
        TForm1 form({"tessaro", program.file("Viajes [2].twb")}, program.path());
        QSignalSpy finished(&form, &TForm1::Finished);
        form.show();
        QVERIFY(finished.wait(30000) || !finished.isEmpty());
        QVERIFY(!form.Failed());
        QCOMPARE(boxes.boxes.size(), size_t(0));
        QCOMPARE(form.ArrivedFolders, std::vector<QString>{"Viajes"});
        QCOMPARE(ReadBookmarkFolder(bookmarks, "Viajes"), expected);
        QCOMPARE(ReadBookmarkFolder(bookmarks, "Otra"), std::vector<Bookmark>{mine});
        QCOMPARE(ReadFile(program.file("bookmarks/leeme.txt")), QByteArray("del editor"));
        // Nothing is left of the scratch folder beside the bookmarks folder.
        QCOMPARE(QDir(program.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).filter(".tessaro"),
                 QStringList());
    }

    // A bookmark package the store cannot read as it is (a blob file without its records
    // beside a person's folder of that name in other letters) installs nothing, with the
    // failure message.
    void aPackageTheStoreCannotPairIsRefused() {
        TempDir program;
        const QString bookmarks = program.file("bookmarks");
        QDir().mkpath(bookmarks);
        const Bookmark mine{"Mi casa", "http://casa.example/", "mis notas", "mi foto", 1};
        WriteBookmarkFolder(bookmarks, QString::fromUtf8("ñandú"), {mine});
        const Tree before = Installed(bookmarks);
        MakePackage(program.file("Aves [1].twb"), {{QString::fromUtf8("ÑANDÚ.mbb"), "otra foto"}, {"leeme.txt", "x"}});
        MessageBoxRecorder boxes;
        TForm1 form({"tessaro", program.file("Aves [1].twb")}, program.path());
        QSignalSpy finished(&form, &TForm1::Finished);
        form.show();
        QVERIFY(finished.wait(30000) || !finished.isEmpty());
        QVERIFY(form.Failed());
        QCOMPARE(boxes.boxes.size(), size_t(1));
        QCOMPARE(boxes.boxes[0].text, installer::FailureText("Aves [1].twb"));
        QCOMPARE(Installed(bookmarks), before);
    }

    // Entries that may not be written into the bookmarks folder (the writers' lock, any
    // dot-file, a file below a link planted there) fail the whole package, with the failure
    // message: nothing of it is installed and the lock stays as it was.
    void entriesThatMayNotBeWrittenFailThePackage_data() {
        QTest::addColumn<QString>("entry");
        QTest::newRow("the writers' lock") << ".korrix-lock";
        QTest::newRow("the package record") << ".korrix-paquetes";
        QTest::newRow("a dot-file in a folder") << "extra/.oculto";
        QTest::newRow("below a planted link") << "enlace/robado.txt";
        QTest::newRow("a store work file") << "viajes.dbn";
    }
    void entriesThatMayNotBeWrittenFailThePackage() {
        QFETCH(QString, entry);
        TempDir program, elsewhere;
        const QString bookmarks = program.file("bookmarks");
        QDir().mkpath(bookmarks);
        { platform::FolderLock lock(bookmarks); lock.Advance(); }
        QVERIFY(QFile::link(elsewhere.path(), program.file("bookmarks/enlace")));
        const Tree before = TreeContents(bookmarks);
        Tree files = FolderFiles("viajes", {{"Alhambra", "http://alhambra.es/", std::nullopt, std::nullopt}});
        files.push_back({entry, QByteArray(8, '\x05')});
        MakePackage(program.file("Viajes [1].twb"), files);
        MessageBoxRecorder boxes;
        TForm1 form({"tessaro", program.file("Viajes [1].twb")}, program.path());
        QSignalSpy finished(&form, &TForm1::Finished);
        form.show();
        QVERIFY(finished.wait(30000) || !finished.isEmpty());
        QVERIFY(form.Failed());
        QVERIFY(!boxes.boxes.empty());
        QCOMPARE(boxes.boxes.back().text, installer::FailureText("Viajes [1].twb"));
        QCOMPARE(TreeContents(bookmarks), before);
        QCOMPARE(TreeContents(elsewhere.path()), Tree());
    }

    void aMissingFolderIsCreated() {
        TempDir program;
        const QString package = program.file("Viajes [1].twb");
        MakePackage(package, {{"viajes.dbb", "records"}, {"viajes.mbb", "blobs"}});
        MessageBoxRecorder boxes;
        QVERIFY(RunForm(program.path(), {"tessaro", package}));
        QCOMPARE(boxes.boxes.size(), size_t(0));
        QCOMPARE(Installed(program.file("bookmarks")), (Tree{{"viajes.dbb", "records"}, {"viajes.mbb", "blobs"}}));
        QVERIFY(!QFileInfo::exists(program.file("skins")));
    }

    // A package that cannot be unpacked is named in a message, the form reports the
    // failure (the program's exit status), and nothing of it is installed: not the files
    // before the damage either, and a file of the same name installed before stays as it
    // was. The trial unpacking leaves nothing in the temporary folder.
    void aBrokenPackageIsNamedInAMessage_data() {
        // The damaged cabinets hold roto.dbr (blocks 0 to 2) and roto.mbr (blocks 2 to 4),
        // stored, 32768 bytes a block: every damage lies past the end of roto.dbr.
        const std::vector<StoredEntry> files = {{"roto.dbr", Bytes(70000, 3)}, {"roto.mbr", Bytes(90000, 4)}};
        const QByteArray whole = StoredCabinet(files);
        // And as gcab makes it (MSZIP), cut in half.
        TempDir made;
        MakePackage(made.file("roto.tws"), {{"roto.dbr", Bytes(70000, 3)}, {"roto.mbr", Bytes(90000, 4)}});
        QFile madeFile(made.file("roto.tws"));
        QVERIFY(madeFile.open(QIODevice::ReadOnly));
        const QByteArray zipped = madeFile.readAll();
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("present");
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("not a cabinet") << QByteArray("PK\x03\x04 a zip, say") << true;
        QTest::newRow("cabinet signature only") << QByteArray("MSCF\0\0\0\0", 8) << true;
        QTest::newRow("cut in its second file") << whole.left(whole.size() * 3 / 4) << true;
        QTest::newRow("cut in its last block") << whole.left(whole.size() - 100) << true;
        QTest::newRow("a bad checksum in its last block") << StoredCabinet(files, 4) << true;
        QTest::newRow("a gcab cabinet cut in half") << zipped.left(zipped.size() / 2) << true;
        // Cabinets that would cost without bound.
        QTest::newRow("65,535 empty files") << ManyEmptyFilesCabinet(65535) << true;
        QTest::newRow("one byte deep in its folder") << DeepFileCabinet(16 << 20) << true;
    }
    void aBrokenPackageIsNamedInAMessage() {
        QFETCH(QByteArray, contents);
        QFETCH(bool, present);
        TempDir program, temp;
        const QByteArray oldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        auto restore = qScopeGuard([&] { qputenv("TMPDIR", oldTemp); });
        QDir().mkpath(program.file("skins"));
        WriteFile(program.file("skins/roto.dbr"), "installed before");
        const QString package = program.file("Roto [1].tws");
        if (present) WriteFile(package, contents);
        MessageBoxRecorder boxes;
        TForm1 form({"tessaro", package}, program.path());
        QSignalSpy finished(&form, &TForm1::Finished);
        form.show();
        QVERIFY(finished.wait(30000) || !finished.isEmpty());
        QVERIFY(form.Failed());
        QVERIFY(!boxes.boxes.empty());
        QCOMPARE(boxes.boxes.back().caption, QStringLiteral("Error"));
        QCOMPARE(boxes.boxes.back().text, installer::FailureText("Roto [1].tws"));
        QCOMPARE(boxes.boxes.back().icon, platform::MbIcon::Error);
        QVERIFY(boxes.boxes.back().text.contains("Roto [1].tws"));
        QCOMPARE(TreeContents(program.file("skins")), (Tree{{"roto.dbr", "installed before"}}));
        QCOMPARE(TreeContents(temp.path()), Tree());
    }

    // A skin package is installed only when korrix could wear every skin it brings or
    // changes, as it will stand afterwards: every picture decodes and the skin is not too
    // large. Otherwise the failure message, exit status 1, and the skins folder as it was.
    void aSkinWhosePicturesDoNotDecodeIsRefused_data() {
        const Tree whole = SkinFiles("cielo", {{"ARRIBA", "", 2, Jpeg(80, 6)}, {"BBACK_N", "10,4", 2, Jpeg(8, 8)}});
        const Tree cut = SkinFiles("cielo", {{"ARRIBA", "", 2, Jpeg(80, 6).left(200)}, {"BBACK_N", "10,4", 2, Jpeg(8, 8)}});
        const Tree claiming = SkinFiles("cielo", {{"ABAJO", "", 2, testing_helpers::JpegClaiming(64, 64)}});
        std::vector<skin::RecFileItem> huge;
        for (const char* name : {"ARRIBA", "ABAJO", "IZQUIERDA", "DERECHA", "LOGO", "VBOOKMARK"})
            huge.push_back({name, "", 2, testing_helpers::JpegClaiming(8192, 8192)});
        const Tree tooLarge = SkinFiles("cielo", huge);
        const Tree misplaced = SkinFiles("cielo", {{"BBACK_N", "diez,4", 2, Jpeg(8, 8)}});
        QTest::addColumn<Tree>("installed"); // the skins folder before
        QTest::addColumn<Tree>("package");
        QTest::addColumn<bool>("refused");
        QTest::newRow("a whole skin") << Tree() << whole << false;
        QTest::newRow("a picture cut short") << Tree() << cut << true;
        QTest::newRow("a header without its picture") << Tree() << claiming << true;
        QTest::newRow("more than a skin may take") << Tree() << tooLarge << true;
        QTest::newRow("a button placed where no number says") << Tree() << misplaced << true;
        QTest::newRow("the settings file alone") << whole << Tree{{"cielo.ini", "[Ventana]\r\nColor=0\r\n"}} << false;
        // A package that brings one file of a skin is weighed with the installed others.
        QTest::newRow("a damaged data file for an installed index") << whole << Tree{{"CIELO.MBR", cut[1].second}} << true;
        QTest::newRow("a new index over the installed data") << whole << Tree{whole[0]} << false;
        QTest::newRow("an index whose records the installed data do not fill")
            << Tree{cut[0], whole[1]} << Tree{cut[0]} << true;
        QTest::newRow("a damaged skin in a folder below") << Tree()
            << Tree{{"viejos/cielo.dbr", cut[0].second}, {"viejos/cielo.mbr", cut[1].second}} << false;
    }
    void aSkinWhosePicturesDoNotDecodeIsRefused() {
        QFETCH(Tree, installed);
        QFETCH(Tree, package);
        QFETCH(bool, refused);
        TempDir program;
        QDir().mkpath(program.file("skins"));
        for (const auto& [name, data] : installed) WriteFile(program.file("skins/" + name), data);
        const Tree before = TreeContents(program.file("skins"));
        const QString path = program.file("Cielo [2].tws");
        MakePackage(path, package);
        MessageBoxRecorder boxes;
        TForm1 form({"tessaro", path}, program.path());
        QSignalSpy finished(&form, &TForm1::Finished);
        form.show();
        QVERIFY(finished.wait(30000) || !finished.isEmpty());
        QCOMPARE(form.Failed(), refused);
        // Over an installed skin of its name the design's notice comes first.
        if (!installed.empty()) {
            QVERIFY(!boxes.boxes.empty());
            QCOMPARE(boxes.boxes.front().text, kInstalled);
            boxes.boxes.erase(boxes.boxes.begin());
        }
        if (refused) {
            QCOMPARE(boxes.boxes.size(), size_t(1));
            QCOMPARE(boxes.boxes.back().caption, QStringLiteral("Error"));
            QCOMPARE(boxes.boxes.back().text, installer::FailureText("Cielo [2].tws"));
            QCOMPARE(TreeContents(program.file("skins")), before);
        } else {
            QCOMPARE(boxes.boxes.size(), size_t(0));
            for (const auto& [name, data] : package) {
                const QString there = platform::ResolveCaseBlind(program.file("skins/" + name));
                QCOMPARE(ReadFile(there), data);
            }
        }
        // Nothing is left beside the skins folder.
        QCOMPARE(QDir(program.path()).entryList({".tessaro-*"}, QDir::AllEntries | QDir::Hidden), QStringList());
    }

    // What a tessaro killed midway left beside the target (its scratch folder, files of a
    // package half unpacked in it) goes at the next install; the scratch another tessaro
    // holds, and folders of other names, stay.
    void scratchLeftBehindGoesAtTheNextInstall() {
        TempDir program;
        QVERIFY(QDir().mkpath(program.file("skins")));
        QVERIFY(QDir().mkpath(program.file(".tessaro-Ab12Cd")));
        WriteFile(program.file(".tessaro-Ab12Cd/azul.mbr"), "half");
        QVERIFY(QDir().mkpath(program.file(".tessaro-Zz99Yy")));
        for (const char* other : {".tessaro-Ab12C", "tessaro-Ab12Cd", ".tessaro-Ab12Cd.x"})
            QVERIFY(QDir().mkpath(program.file(other)));
        {
            const platform::InUseFolder held(program.file(".tessaro-Zz99Yy"));
            const QString package = program.file("Entero [1].tws");
            MakePackage(package, {{"entero.dbr", Bytes(700, 5)}, {"entero.mbr", Bytes(900, 6)}});
            QVERIFY(RunForm(program.path(), {"tessaro", package}));
        }
        QCOMPARE(QDir(program.path()).entryList({".tessaro-*", "tessaro-*"}, QDir::Dirs | QDir::Hidden, QDir::Name),
                 (QStringList{".tessaro-Ab12C", ".tessaro-Ab12Cd.x", ".tessaro-Zz99Yy", "tessaro-Ab12Cd"}));
        QVERIFY(QFileInfo::exists(program.file("skins/entero.dbr")));
    }

    // The trial unpacking: true for a whole package, false for a damaged or missing one;
    // its scratch folder, beside the target (on its disk), is removed again, and nothing is
    // written beside the package or in the temporary folder.
    void theTrialUnpacking() {
        TempDir program, temp;
        const QByteArray oldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        auto restore = qScopeGuard([&] { qputenv("TMPDIR", oldTemp); });
        const QString package = program.file("Entero [1].tws");
        const QString target = program.file("skins");
        MakePackage(package, {{"entero.dbr", Bytes(70000, 5)}, {"sub/entero.mbr", Bytes(90000, 6)}});
        QVERIFY(installer::UnpacksWhole(package, target));
        const std::vector<StoredEntry> files = {{"entero.dbr", Bytes(70000, 5)}, {"entero.mbr", Bytes(90000, 6)}};
        WriteFile(package, StoredCabinet(files, 4));
        QVERIFY(!installer::UnpacksWhole(package, target));
        QVERIFY(!installer::UnpacksWhole(program.file("no such package.tws"), target));
        QCOMPARE(TreeContents(temp.path()), Tree());
        QCOMPARE(QDir(program.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"Entero [1].tws"});
    }

    // The trial unpacks beside the target (so its free-space bound weighs the target's disk,
    // not that of the temporary folder) and its scratch folder goes afterwards.
    void theTrialRunsOnTheTargetsDisk() {
        TempDir program, temp;
        const QByteArray oldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        auto restore = qScopeGuard([&] { qputenv("TMPDIR", oldTemp); });
        const QString package = program.file("Cielo [1].tws");
        MakePackage(package, {{"cielo.dbr", "index"}, {"cielo.mbr", Bytes(70000, 1)}});
        MessageBoxRecorder boxes;
        TForm1 form({"tessaro", package}, program.path());
        QStringList targets;
        form.CABFile->OnDecompressProgress = [&](cab::TCABFile* s, const QString&, int, int) {
            if (targets.isEmpty() || targets.back() != s->TargetPath) targets << s->TargetPath;
        };
        QSignalSpy finished(&form, &TForm1::Finished);
        form.show();
        QVERIFY(finished.wait(30000) || !finished.isEmpty());
        QVERIFY(!form.Failed());
        QCOMPARE(targets.size(), 2);
        QCOMPARE(QFileInfo(targets[0]).absolutePath(), QFileInfo(program.path()).absoluteFilePath());
        QVERIFY2(QFileInfo(targets[0]).fileName().startsWith(".tessaro-"), qPrintable(targets[0]));
        QCOMPARE(targets[1], program.file("skins"));
        QVERIFY(!QFileInfo::exists(targets[0]));
        QCOMPARE(TreeContents(temp.path()), Tree());
    }

    // The trial meets the package's entries as the target will: a package that creates one
    // level under a folder the target already has (case-blind) is whole; one level under a
    // folder the target lacks, or under a link it has, is not, as the installation would fail.
    void theTrialFollowsTheTargetsFolders_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("whole");
        QTest::newRow("one level under an existing folder") << "fondos/nuevos/cielo.jpg" << true;
        QTest::newRow("another letter case") << "FONDOS/nuevos/cielo.jpg" << true;
        QTest::newRow("two levels under an existing folder") << "fondos/a/b/cielo.jpg" << false;
        QTest::newRow("one level under a missing folder") << "otros/nuevos/cielo.jpg" << false;
        QTest::newRow("one level under a link") << "enlace/nuevos/cielo.jpg" << false;
        QTest::newRow("directly under a link") << "enlace/cielo.jpg" << false;
        QTest::newRow("under another letter case of a link") << "ENLACE/cielo.jpg" << false;
    }
    void theTrialFollowsTheTargetsFolders() {
        QFETCH(QString, entry);
        QFETCH(bool, whole);
        TempDir program, elsewhere;
        QDir().mkpath(program.file("skins/fondos"));
        QVERIFY(QFile::link(elsewhere.path(), program.file("skins/enlace")));
        const QString package = program.file("Cielo [1].tws");
        MakePackage(package, {{"cielo.dbr", "index"}, {entry, "jpeg"}});
        MessageBoxRecorder boxes;
        QCOMPARE(installer::UnpacksWhole(package, program.file("skins")), whole);
        TForm1 form({"tessaro", package}, program.path());
        QSignalSpy finished(&form, &TForm1::Finished);
        form.show();
        QVERIFY(finished.wait(30000) || !finished.isEmpty());
        QCOMPARE(form.Failed(), !whole);
        QCOMPARE(QFileInfo::exists(program.file("skins/cielo.dbr")), whole);
        QCOMPARE(TreeContents(elsewhere.path()), Tree());
    }

    void aGoodPackageIsNoFailure() {
        TempDir program;
        const QString package = program.file("Bueno [1].twb");
        MakePackage(package, {{"bueno.dbb", "records"}});
        MessageBoxRecorder boxes;
        TForm1 form({"tessaro", package}, program.path());
        QSignalSpy finished(&form, &TForm1::Finished);
        form.show();
        QVERIFY(finished.wait(30000) || !finished.isEmpty());
        QVERIFY(!form.Failed());
        QCOMPARE(boxes.boxes.size(), size_t(0));
    }

    // While the package unpacks, the window is on screen with the package's name, and the
    // bar follows each file: its maximum the file's size, its position the bytes so far.
    void theWindowShowsTheProgress() {
        TempDir program;
        const QString package = program.file("Grande [1].tws");
        MakePackage(package, {{"a.mbr", Bytes(200000, 2)}, {"b.dbr", Bytes(1000, 3)}});
        MessageBoxRecorder boxes;
        TForm1 form({"tessaro", package}, program.path());
        struct Seen {
            bool visible;
            QString caption, status;
            int pos, tot, barValue, barMaximum;
        };
        std::vector<Seen> seen;
        const cab::TDeCompressProgress bound = form.CABFile->OnDecompressProgress;
        QVERIFY(bool(bound));
        form.CABFile->OnDecompressProgress = [&](cab::TCABFile* s, const QString& n, int pos, int tot) {
            bound(s, n, pos, tot);
            seen.push_back({form.isVisible(), form.windowTitle(), form.lblEstado->text(), pos, tot,
                            form.progreso->value(), form.progreso->maximum()});
        };
        QSignalSpy finished(&form, &TForm1::Finished);
        form.show();
        QVERIFY(finished.wait(30000) || !finished.isEmpty());
        QVERIFY(seen.size() >= 3);
        for (const Seen& s : seen) {
            QVERIFY(s.visible);
            QCOMPARE(s.caption, QStringLiteral("Grande [1].tws"));
            QCOMPARE(s.status, QStringLiteral("Instalando tessaro: Grande [1].tws..."));
            QCOMPARE(s.barValue, s.pos);
            QCOMPARE(s.barMaximum, s.tot);
        }
        QCOMPARE(seen.front().tot, 200000);
        QCOMPARE(seen.back().pos, 1000);
        QCOMPARE(seen.back().tot, 1000);
        QVERIFY(!form.isVisible());
    }

    // What the authoring tools pack is what tessaro installs.
    void theAuthorsPackagesInstall() {
        TempDir program;
        TempDir author;
        QDir().mkpath(author.file("piel"));
        QDir().mkpath(author.file("carpetas"));
        WriteFile(author.file("piel/Ocaso.dbr"), "index");
        WriteFile(author.file("piel/ocaso.MBR"), Bytes(50000, 4));
        WriteFile(author.file("piel/Ocaso.ini"), "[Ocaso]\r\n");
        WriteFile(author.file("piel/otra.dbr"), "not packed");
        WriteFile(author.file("carpetas/Viajes.dbb"), "records");
        WriteFile(author.file("carpetas/Viajes.mbb"), "blobs");
        WriteFile(author.file("carpetas/Otras.dbb"), "not packed");
        struct Step {
            QString tool;
            QStringList args;
        };
        const std::vector<Step> steps = {
            {"korrix-skin", {"pack", author.file("piel/OCASO.dbr"), author.file("Ocaso [1].tws")}},
            {"korrix-bookmarks", {"pack", author.file("carpetas"), "viajes", author.file("Viajes [1].twb")}},
        };
        for (const Step& s : steps) {
            QProcess p;
            p.start(Tool(s.tool), s.args);
            QVERIFY(p.waitForFinished(60000));
            QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, p.readAllStandardError().constData());
        }
        MessageBoxRecorder boxes;
        QVERIFY(RunForm(program.path(), {"tessaro", author.file("Ocaso [1].tws")}));
        QVERIFY(RunForm(program.path(), {"tessaro", author.file("Viajes [1].twb")}));
        QCOMPARE(boxes.boxes.size(), size_t(0));
        QCOMPARE(TreeContents(program.file("skins")),
                 (Tree{{"Ocaso.dbr", "index"}, {"Ocaso.ini", "[Ocaso]\r\n"}, {"ocaso.MBR", Bytes(50000, 4)}}));
        QCOMPARE(Installed(program.file("bookmarks")), (Tree{{"Viajes.dbb", "records"}, {"Viajes.mbb", "blobs"}}));
    }

    // The program itself, copied beside an installation of its own.
    void theProgramInstallsAPackage() {
        const QString built = DemoDir() + "/tessaro";
        QVERIFY2(QFileInfo::exists(built), qPrintable(built));
        TempDir program;
        // The folder set by SetProgramDirForTests exists only in this process. The child has to
        // find its program folder from where it lies, hence the copy in an empty folder.
        QVERIFY(QFile::copy(built, program.file("tessaro")));
        // Makes sure the copy can be executed like the built program.
        QFile::setPermissions(program.file("tessaro"), QFile::permissions(built));
        const QString package = program.file("Azul [2].tws");
        MakePackage(package, {{"azul.dbr", "index"}, {"azul.ini", "ini"}});
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Lets the child open its window without a display; the rest of the environment is passed
        // on unchanged.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(program.file("tessaro"), {package});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        // The skins folder did not exist before, so the program has created it beside its own
        // copy.
        QCOMPARE(TreeContents(program.file("skins")), (Tree{{"azul.dbr", "index"}, {"azul.ini", "ini"}}));
    }
};

// Supplies the application object that the form's widgets need and runs the private slots as
// tests.
QTEST_MAIN(TestTForm1)
#include "test_tform1.moc"
