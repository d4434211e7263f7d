// The bookmarks window over a fake main window, folders in a temporary bookmarks folder
// and the shipped skin (a small skin made here when the build has not laid it out):
// showing, the bookmark commands, the folder commands, drag and drop, the search, the
// skin pictures, and lines that stay on their records when Deleted records lie between.
#include "BookTestSupport.h"
#include "MessageBoxRecorder.h"
#include "TempDir.h"
#include "bookmarks/BookLists.h"
#include "bookmarks/BookPictures.h"
#include "bookmarks/store/BookmarkFolders.h"
#include "bookmarks/store/NetscapeBookmarks.h"
#include "bookmarks/TBook.h"
#include "bookmarks/TVCMas.h"
#include "bookmarks/TVCMod.h"
#include "bookmarks/TVCModLink.h"
#include "platform/application.h"
#include "platform/ini.h"
#include "platform/jpeg.h"
#include "skin/TRecFile.h"
#include "skin/TRecImagen.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace bookmarks;
using namespace book_tests;
using platform::MbAnswer;
using testing_helpers::MessageBoxRecorder;

namespace {

// The colours stand for pictures that are saved as JPEG, which alters pixels a little. Between two
// of them at least two channels differ by 160 or more, so a loose comparison still tells which
// picture is shown or stored.
const QColor kRed(220, 30, 30), kGreen(30, 200, 40), kBlue(30, 40, 220);

// A missing key comes back as REG_ERROR, a text no test expects, so a command that loses the
// counter fails the comparison and does not pass as an empty value.
std::string Counter(const QString& prefs) {
    return platform::IniRead(prefs, "Korrix", "Bookmark Updates").value_or("REG_ERROR");
}

// The literals in this source are UTF-8, so this overload decodes accents such as those of the
// menu texts. The other overload takes bytes read from a folder file, which are not UTF-8, and
// must not be used for literals.
QStringList Q(std::initializer_list<const char*> items) {
    QStringList l;
    for (const char* s : items) l << QString::fromUtf8(s);
    return l;
}

// Maps each stored byte to the character of the same number, so byte F1 becomes ñ. Bytes 80 to 9F
// would come out as control characters and references such as &#937; stay as written; tests about
// such texts compare the bytes or the window's lines instead.
QStringList Q(const std::vector<std::string>& items) {
    QStringList l;
    for (const auto& s : items) l << QString::fromLatin1(s.data(), qsizetype(s.size()));
    return l;
}

} // namespace

// Qt Test runs each private slot without arguments as a test, once per row of the slot with the
// same name and _data, with init before and cleanup after every run. The tests drive the real
// window through its named child controls, then reopen the folder files independently to see what
// was written, so a wrong display and a wrong file are caught separately.
class BookTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testing_helpers::TempDir> tmp_;
    // Receives the message boxes the window would show and supplies the answers. A test that needs
    // No calls Answer before the command; the tests that delete without calling it count on a
    // default answer that lets the deletion go on.
    std::unique_ptr<MessageBoxRecorder> boxes_;
    // The open skin file, lent to the window as a plain pointer. Tests that change the skin close
    // it, give it another name and open it again on this same object, so the window's pointer
    // stays good.
    std::unique_ptr<skin::TRecFile> recursos_;
    // The session owns the current folder's name and the open folder. The window holds a plain
    // pointer to it, so it has to outlive book_; tests also use it to act behind the window's
    // back.
    std::unique_ptr<TBookSession> session_;
    std::unique_ptr<TBook> book_;
    // The window keeps this object's address. init assigns a new value into it and does not
    // replace the object, so tests can change the page, the caption or the picture taker at any
    // time and the window sees the change at its next command.
    FakeBookHost host_;

    QString Dir() const { return host_.dir; }

    // Makes the window without showing it. Call it at most once in a test: session_ is replaced
    // before book_, so a window made earlier would for a moment point at a destroyed session. Show
    // calls it only when there is no window yet.
    TBook& Make() {
        session_ = std::make_unique<TBookSession>(host_.dir, host_.prefs);
        book_ = std::make_unique<TBook>(session_.get(), &host_, recursos_.get());
        return *book_;
    }
    // Shows the window as the main window does, with the thumbnail of the page on view, red unless
    // a test passes another. A second call shows the same window again, which is how the tests
    // check what is remembered between showings. The events are processed so that layout and
    // visibility are settled before anything is compared.
    TBook& Show(const QByteArray& thumbnail = Thumbnail(kRed)) {
        if (!book_) Make();
        book_->OpenModeless(thumbnail);
        QCoreApplication::processEvents();
        return *book_;
    }
    QStringList Lines() const { return book_->BookmarkLines(); }
    // Gives a null string when no folder line is current, so a comparison with a folder name fails
    // where reading the text through a null item would crash.
    QString ListaLine() const { return Control<TFolderList>(*book_, "Lista")->currentItem() ? Control<TFolderList>(*book_, "Lista")->currentItem()->text(0) : QString(); }
    int Line() const { return Control<TCheckList>(*book_, "Browse")->currentRow(); }
    void Select(int line) { Control<TCheckList>(*book_, "Browse")->setCurrentRow(line); }
    // Null when the window shows no thumbnail. Tests that read a pixel from it expect a picture
    // there; those that expect none ask the label's pixmap.
    QImage Shown() const { return Control<QLabel>(*book_, "Imagen")->pixmap().toImage(); }
    // A real mouse press on the list, so the selection signals and the window's folder-change
    // handling run as for a person. The press goes to the viewport because visualItemRect is
    // measured there and the viewport is the widget that receives a scroll area's mouse events.
    void Click(QTreeWidgetItem* item) {
        QTest::mouseClick(Control<TFolderList>(*book_, "Lista")->viewport(), Qt::LeftButton, {}, Control<TFolderList>(*book_, "Lista")->visualItemRect(item).center());
    }

private slots:
    // The temporary folder comes first because the bookmark folder, the settings file and the made
    // skin all lie in it. A fresh one for each row keeps folders and counters of one test out of
    // the next. No window is made here: tests first write the folders it is to find.
    void init() {
        tmp_ = std::make_unique<testing_helpers::TempDir>();
        boxes_ = std::make_unique<MessageBoxRecorder>();
        host_ = FakeBookHost();
        host_.dir = tmp_->file("bookmarks");
        host_.prefs = tmp_->file("Prefs.ini");
        QDir().mkpath(host_.dir);
        // The counter starts at 3. In the tests below, 4 therefore means that a command counted
        // exactly one change, and 3 that it counted none.
        testing_helpers::WriteFile(host_.prefs, "[Korrix]\r\nPath=x\r\nBookmark Updates=3\r\n");
        QString skinPath = ShippedSkin();
        if (skinPath.isEmpty()) {
            skinPath = tmp_->file("skin.dbr");
            MakeSkin(skinPath, QColor(200, 200, 160), kBlue);
        }
        // The name is set while the file is closed and then the file is opened. Without an open
        // skin the buttons would have no pictures and the size checks would mean nothing, so the
        // run stops here if opening fails.
        recursos_ = std::make_unique<skin::TRecFile>();
        recursos_->SetFilename(skinPath);
        recursos_->SetActive(true);
        QVERIFY(recursos_->Active());
    }
    // The window goes before the session and the skin it points to. The recorder goes last, so a
    // box shown while the window is being destroyed still reaches it. The override cursor must be
    // gone by then: a command that leaves its wait cursor behind fails the test that ran it.
    void cleanup() {
        book_.reset();
        session_.reset();
        recursos_.reset();
        boxes_.reset();
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    // --- creation and showing ---------------------------------------------------------

    void creation() {
        // The folders are made in the opposite of their listed order, so Alfa becoming current
        // shows that the first line of the sorted list is taken and not the folder written first.
        MakeFolder(Dir(), "beta", {{"B", "http://b.test/"}});
        MakeFolder(Dir(), "Alfa", {{"A", "http://a.test/"}});
        TBook& b = Make();
        QVERIFY(!b.isVisible());
        QCOMPARE(b.Session().CurrentFolder(), QString("Alfa"));
        QCOMPARE(ListaLine(), QString("Alfa"));
        // Making the window picks a current folder but opens no file. The files are opened by
        // showing the window and closed again when it closes, as the later tests check.
        QVERIFY(!b.Session().Folder().IsOpen());
        QCOMPARE(Control<TFolderList>(b, "Lista")->columnCount(), 2);
        QVERIFY(Control<TFolderList>(b, "Lista")->isHeaderHidden());
        QVERIFY(b.windowFlags() & Qt::FramelessWindowHint);
        // isHidden tells whether the control itself was hidden. isVisible would be false for every
        // child here, since the window has not been shown yet, and so would prove nothing.
        for (QWidget* hidden : {static_cast<QWidget*>(Control<QCheckBox>(b, "chkActBook")), static_cast<QWidget*>(Control<QLabel>(b, "lblIniciar")),
                                static_cast<QWidget*>(Control<QToolButton>(b, "btnDescargar")), static_cast<QWidget*>(Control<QToolButton>(b, "btnActualizar")),
                                static_cast<QWidget*>(Control<QLineEdit>(b, "buscar"))}) {
            QVERIFY2(hidden->isHidden(), qPrintable(hidden->objectName()));
        }
        QCOMPARE(Control<QLineEdit>(b, "buscar")->text(), QString("buscar"));
        QCOMPARE(Control<QLabel>(b, "lblIniciar")->text(), QString("Actualizar automáticamente al iniciar"));
        QCOMPARE(Control<QFrame>(b, "Panel2")->geometry(), QRect(232, 5, 260, 158));
        QCOMPARE(Control<QLabel>(b, "Imagen")->geometry(), QRect(1, 1, 258, 156));
        QCOMPARE(Control<QPlainTextEdit>(b, "Memo")->geometry(), QRect(9, 97, 215, 67));
        QCOMPARE(Control<QPlainTextEdit>(b, "Memo")->focusPolicy(), Qt::ClickFocus);
        QCOMPARE(Control<QWidget>(b, "Panel1")->geometry(), QRect(9, 201, 484, 118));
        QCOMPARE(Control<QWidget>(b, "Image1")->geometry(), QRect(17, 45, 180, 24));
        QCOMPARE(Control<QSplitter>(b, "Splitter1")->handleWidth(), 3);
        // Pairs each button with its hint. The loop below also asks for a normal picture and for a
        // button exactly as large as that picture, so a skin entry requested under a wrong name
        // shows up as a missing picture.
        const struct {
            skin::TRecImagen* button;
            const char* hint;
        } hints[] = {{Control<skin::TRecImagen>(b, "DBClose"), "Cerrar Graphic Bookmarks"},   {Control<skin::TRecImagen>(b, "Bgrabar"), "Grabar Anotaciones"},
                     {Control<skin::TRecImagen>(b, "BAnadirG"), "Añadir Graphic Bookmark"},   {Control<skin::TRecImagen>(b, "BEliminarG"), "Eliminar Graphic Bookmark"},
                     {Control<skin::TRecImagen>(b, "BModificarG"), "Modificar Graphic Bookmark"}, {Control<skin::TRecImagen>(b, "BAnadirC"), "Añadir Carpeta"},
                     {Control<skin::TRecImagen>(b, "BEliminarC"), "Eliminar Carpeta"},       {Control<skin::TRecImagen>(b, "BModificarC"), "Modificar Carpeta"}};
        for (const auto& h : hints) {
            QCOMPARE(h.button->Hint(), QString::fromUtf8(h.hint));
            QVERIFY(h.button->Picture(skin::sNormal).has_value());
            QCOMPARE(h.button->size(), h.button->Picture(skin::sNormal)->size());
        }
        QVERIFY(!Control<skin::TRecImagen>(b, "Bgrabar")->Picture(skin::sDisabled).has_value()); // "NOEXISTE"
        QCOMPARE(Control<skin::TRecImagen>(b, "Fondo")->IDisabledGraphic(), std::string("VBOOKMARK"));
    }

    void menus() {
        TBook& b = Make();
        // Flattens a menu to its texts with a dash for each separator, so one comparison covers
        // the entries, their order and their grouping.
        auto texts = [](QMenu* m) {
            QStringList t;
            for (QAction* a : m->actions()) t << (a->isSeparator() ? QString("-") : a->text());
            return t;
        };
        QCOMPARE(texts(Control<QMenu>(b, "PopupMenu1")), Q({"Añadir Carpeta", "Eliminar Carpeta", "Cambiar Nombre", "-",
                                          "Importar favoritos...", "Exportar favoritos..."}));
        QCOMPARE(texts(Control<QMenu>(b, "PopupMenu2")).mid(0, 6), Q({"Añadir Graphic Bookmark", "Eliminar Graphic Bookmark",
                                                   "Modificar descripción", "-", "Abrir", "Abrir en nueva carpeta"}));
        QCOMPARE(texts(Control<QMenu>(b, "PopupMenu2")).mid(6), Q({"-", "Actualizar imagen", "Actualizar imágenes de la carpeta", "-",
                                                 "Buscar en todas las carpetas"}));
        QCOMPARE(texts(Control<QMenu>(b, "PopCopia")), Q({"Copiar", "Mover", "-", "Cancelar"}));
        // The default action is the one drawn in bold. Copying is the choice that takes nothing
        // out of the folder shown.
        QCOMPARE(Control<QMenu>(b, "PopCopia")->defaultAction(), Control<QAction>(b, "PopCopiaCopiar"));
    }

    // The refresh entries are there to use only when the main window lends a taker, and
    // not while a refresh runs.
    void refreshEntriesNeedATaker() {
        MakeFolder(Dir(), "Alfa", {{"A", "http://a.test/", false, false, std::nullopt, kRed}});
        FakePictureTaker taker;
        // The window is made in the first pass, without a taker, and reused in the second, when
        // the host lends one. The entries must therefore follow the host's present state and not
        // what it was when the window was made.
        for (bool lent : {false, true}) {
            host_.taker = lent ? &taker : nullptr;
            TBook& b = Show();
            // The signal is sent by hand because the menu is not opened here. The window sets its
            // entries on this signal, so their state may be read only after it.
            emit Control<QMenu>(b, "PopupMenu2")->aboutToShow();
            QCOMPARE(Control<QAction>(b, "ActActualizarImagen")->isEnabled(), lent);
            QCOMPARE(Control<QAction>(b, "ActActualizarImagenes")->isEnabled(), lent);
            // A disabled action ignores trigger, so the pass without a taker starts nothing. In
            // the second pass the refresh begins and stays unfinished, since the fake taker has
            // not answered; that is the state in which both entries must be off.
            Control<QAction>(b, "ActActualizarImagen")->trigger();
            QCOMPARE(b.Refreshing(), lent);
            emit Control<QMenu>(b, "PopupMenu2")->aboutToShow();
            QVERIFY(!Control<QAction>(b, "ActActualizarImagen")->isEnabled());
            QVERIFY(!Control<QAction>(b, "ActActualizarImagenes")->isEnabled());
            b.DBCloseClick();
        }
        QCOMPARE(taker.asked, Q({"http://a.test/"}));
        // Closing the window abandoned the page.
        QCOMPARE(taker.cancels, 1);
    }

    // Each row gives the page on view and what the window must show for it: folder, line, notes
    // and picture. Rows whose page is in no live record expect the first folder and its first
    // line, so the Deleted record in Beta must not draw the window there.
    void showing_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QColor>("picture"); // invalid: none shown
        QTest::newRow("bookmarked in the second folder, after a Deleted record")
            << "http://tres.test/" << "Beta" << "Tres" << "nota\nde tres" << kGreen;
        QTest::newRow("in no folder: the first folder at the first showing")
            << "http://nada.test/" << "Alfa" << "Uno" << "n1" << QColor();
        QTest::newRow("only a Deleted record holds it") << "http://x.test/" << "Alfa" << "Uno" << "n1" << QColor();
        // The page's address has three slashes after the scheme and the stored one has two. The
        // window has to try the stored form as well, or local pages would not be found in their
        // folder.
        QTest::newRow("local file under its two-slash form") << "file:///C:/docs/p.htm" << "gamma" << "Local" << ""
                                                            << kBlue;
        QTest::newRow("no page") << "" << "Alfa" << "Uno" << "n1" << QColor();
    }
    void showing() {
        QFETCH(QString, location);
        QFETCH(QString, folder);
        QFETCH(QString, line);
        QFETCH(QString, notes);
        QFETCH(QColor, picture);
        MakeFolder(Dir(), "Alfa", {{"Uno", "http://uno.test/", false, false, "n1\r\n"}, {"Dos", "http://dos.test/"}});
        MakeFolder(Dir(), "Beta",
                   {{"Borrado", "http://x.test/", true},
                    {"Cero", "http://cero.test/"},
                    {"Tres", "http://tres.test/", false, false, "nota\r\nde tres\r\n", kGreen}});
        MakeFolder(Dir(), "gamma", {{"Local", "file://C:/docs/p.htm", false, false, std::nullopt, kBlue}});
        host_.location = location;
        TBook& b = Show();
        QVERIFY(b.isVisible());
        QCOMPARE(b.Session().CurrentFolder(), folder);
        QCOMPARE(ListaLine(), folder);
        QVERIFY(b.Session().Folder().IsOpen());
        QCOMPARE(b.Session().Folder().Name(), folder);
        QCOMPARE(Control<TCheckList>(b, "Browse")->currentItem()->text(), line);
        QCOMPARE(Control<QPlainTextEdit>(b, "Memo")->toPlainText(), notes);
        if (picture.isValid()) {
            // The pixel is compared loosely because the picture has been through JPEG and back.
            QVERIFY(Near(Shown().pixel(10, 10), picture));
        } else {
            QVERIFY(Control<QLabel>(b, "Imagen")->pixmap().isNull());
        }
        // The host's lock is taken during a command or a showing and must be released when it
        // ends; otherwise the main window would stay blocked.
        QVERIFY(!host_.locked);
        const QString address = Control<TCheckList>(b, "Browse")->currentItem()->toolTip();
        QVERIFY(address.startsWith("http://") || address.startsWith("file://"));
        QCOMPARE(Control<QLabel>(b, "lblDireccion")->text(), address);
    }

    void showingTakesTheBackgroundsSizeAndTheUpdateKey_data() {
        QTest::addColumn<QByteArray>("prefs");
        QTest::addColumn<bool>("ticked");
        QTest::newRow("SI") << QByteArray("[Korrix]\r\nActualizar=SI\r\n") << true;
        QTest::newRow("NO") << QByteArray("[Korrix]\r\nActualizar=NO\r\n") << false;
        QTest::newRow("absent") << QByteArray("[Korrix]\r\n") << false;
    }
    // The window takes its size from the background picture of the skin. The skin made here is 420
    // by 300, so a size kept from another skin or fixed in the code would be seen. Only the value
    // SI ticks the box; a missing key counts as not ticked.
    void showingTakesTheBackgroundsSizeAndTheUpdateKey() {
        QFETCH(QByteArray, prefs);
        QFETCH(bool, ticked);
        testing_helpers::WriteFile(host_.prefs, prefs);
        const QString path = tmp_->file("small.dbr");
        MakeSkin(path, kGreen, kRed, 420, 300);
        // The skin file is closed, renamed and reopened before the window exists, so the window is
        // built from this skin from the start.
        recursos_->SetActive(false);
        recursos_->SetFilename(path);
        recursos_->SetActive(true);
        TBook& b = Show();
        QCOMPARE(b.size(), QSize(420, 300));
        QCOMPARE(Control<QCheckBox>(b, "chkActBook")->isChecked(), ticked);
        QCOMPARE(Control<QLabel>(b, "lblIniciar")->palette().color(QPalette::WindowText), host_.statusText);
        // The check box writes the key.
        Control<QCheckBox>(b, "chkActBook")->click();
        // One click turns the state around, so the row that began ticked must leave NO in the file
        // and the other two SI.
        QCOMPARE(platform::IniRead(host_.prefs, "Korrix", "Actualizar").value_or(""), std::string(ticked ? "NO" : "SI"));
    }

    // The other tests run on the made skin when the shipped one is absent. This one is about the
    // shipped pictures themselves, so it is skipped then and does not pass on a substitute.
    void shippedSkin() {
        if (ShippedSkin().isEmpty()) QSKIP("the build has not laid out the shipped skin");
        TBook& b = Show();
        QVERIFY(Control<skin::TRecImagen>(b, "Fondo")->width() > 0);
        QCOMPARE(b.size(), Control<skin::TRecImagen>(b, "Fondo")->size());
        for (auto* button : {Control<skin::TRecImagen>(b, "DBClose"), Control<skin::TRecImagen>(b, "BAnadirG"), Control<skin::TRecImagen>(b, "BAnadirC")}) QVERIFY(button->Picture(skin::sNormal).has_value());
    }

    // The two skins use different colours for background and buttons. After the change the
    // background is blue and the normal and pressed pictures are green, both from the second skin,
    // while the disabled picture is still the first skin's red: applying a skin renews the first
    // two kinds and leaves the last.
    void applyingASkinKeepsTheDisabledPictures() {
        const QString first = tmp_->file("first.dbr"), second = tmp_->file("second.dbr");
        MakeSkin(first, kGreen, kRed, 501, 350);
        MakeSkin(second, kBlue, kGreen, 480, 320);
        recursos_->SetActive(false);
        recursos_->SetFilename(first);
        recursos_->SetActive(true);
        TBook& b = Make();
        recursos_->SetActive(false);
        recursos_->SetFilename(second);
        recursos_->SetActive(true);
        // Reopening the skin file changes nothing on the window by itself; this call makes it read
        // the pictures again and take the new background's size, 480 by 320.
        b.ApplySkinPictures();
        QCOMPARE(b.size(), QSize(480, 320));
        QVERIFY(Near(Control<skin::TRecImagen>(b, "Fondo")->Shown().pixel(5, 5), kBlue));
        QVERIFY(Near(Control<skin::TRecImagen>(b, "DBClose")->Picture(skin::sNormal)->pixel(5, 5), kGreen));
        QVERIFY(Near(Control<skin::TRecImagen>(b, "DBClose")->Picture(skin::sDown)->pixel(5, 5), kGreen));
        QVERIFY(Near(Control<skin::TRecImagen>(b, "DBClose")->Picture(skin::sDisabled)->pixel(5, 5), kRed));
    }

    void showingReopensTheFolderShownLast() {
        MakeFolder(Dir(), "Alfa", {{"Uno", "http://uno.test/"}});
        MakeFolder(Dir(), "Beta", {{"Dos", "http://dos.test/"}, {"Tres", "http://tres.test/"}});
        host_.location = "http://tres.test/";
        TBook& b = Show();
        QCOMPARE(b.Session().CurrentFolder(), QString("Beta"));
        QCOMPARE(Line(), 1);
        b.DBCloseClick();
        QVERIFY(!b.Session().Folder().IsOpen());
        host_.location = "http://nada.test/";
        Show();
        QCOMPARE(b.Session().CurrentFolder(), QString("Beta"));
        QCOMPARE(ListaLine(), QString("Beta"));
        QCOMPARE(Line(), 0);
        // The folder shown last has gone meanwhile: the first folder.
        b.DBCloseClick();
        // The folder's files go while the window is closed. Showing must notice this and must not
        // open the remembered name, since that could create an empty Beta; the last check looks
        // for exactly that file.
        DeleteFolder(Dir(), "Beta");
        Show();
        QCOMPARE(b.Session().CurrentFolder(), QString("Alfa"));
        QVERIFY(!QFile::exists(Dir() + "/Beta.dbb"));
    }

    void folderListOrderAndIcons() {
        // The names tell the orders apart. By character code Zeta would come before azul, and año
        // after azul because ñ lies beyond z. Spanish collation ignores capitals and puts ñ
        // between n and o, which gives año, azul, beta.
        for (const char* n : {"beta", "Zeta", "azul", "Alfa", "año"}) MakeFolder(Dir(), QString::fromUtf8(n), {});
        const QDateTime old = QDateTime::currentDateTime().addDays(-8);
        QFile f(Dir() + "/azul.dbb");
        QVERIFY(f.open(QIODevice::ReadWrite));
        // The record file is dated eight days back, and that alone makes azul lose the icon of a
        // recently changed folder. The other folders were written just now.
        QVERIFY(f.setFileTime(old, QFileDevice::FileModificationTime));
        f.close();
        TBook& b = Show();
        QCOMPARE(b.FolderNames(), Q({"Alfa", "año", "azul", "beta", "Zeta"}));
        for (int i = 0; i < Control<TFolderList>(b, "Lista")->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = Control<TFolderList>(b, "Lista")->topLevelItem(i);
            const int image = item->text(0) == "azul" ? kFolderImage : kRecentFolderImage;
            QCOMPARE(item->data(0, Qt::UserRole).toInt(), image);
            const QImage icon = item->icon(0).pixmap(16, 16).toImage();
            QVERIFY(Near(icon.pixel(7, 10), FolderColour(image), 40));
        }
        // Guards the loop above: if the two icon colours were alike within the same tolerance, a
        // folder with the wrong icon would pass.
        QVERIFY(!Near(FolderColour(kFolderImage).rgb(), FolderColour(kRecentFolderImage), 40));
    }

    void splitterGivesTheNamesTheListsWidth() {
        MakeFolder(Dir(), "Una carpeta de nombre largo", {});
        TBook& b = Show();
        // setSizes moves the panes without sending the signal that dragging the handle sends, so
        // the signal is emitted by hand. The name column must then fill the list's whole viewport.
        Control<QSplitter>(b, "Splitter1")->setSizes({250, 231});
        emit Control<QSplitter>(b, "Splitter1")->splitterMoved(250, 1);
        QCOMPARE(Control<TFolderList>(b, "Lista")->columnWidth(0), Control<TFolderList>(b, "Lista")->viewport()->width());
    }

    void changingFolder() {
        MakeFolder(Dir(), "Alfa", {{"Uno", "http://uno.test/"}});
        MakeFolder(Dir(), "Beta", {{"X", "http://x.test/", true}, {"Dos", "http://dos.test/", false, false, "d"}});
        TBook& b = Show();
        // Beta begins with a Deleted record, so its one line must be Dos and the notes those of
        // record 1. The click also has to close Alfa and open Beta in the session, which the
        // folder's own name shows.
        Click(b.FolderItem("Beta"));
        QCOMPARE(b.Session().CurrentFolder(), QString("Beta"));
        QCOMPARE(b.Session().Folder().Name(), QString("Beta"));
        QCOMPARE(Lines(), Q({"Dos"}));
        QCOMPARE(Control<QPlainTextEdit>(b, "Memo")->toPlainText(), QString("d"));
        QCOMPARE(b.toolTip(), QString("Beta"));
    }

    void aBookmarkWithoutPictureAfterOneWithIt() {
        MakeFolder(Dir(), "Alfa", {{"Con", "http://con.test/", false, false, "n", kGreen}, {"Sin", "http://sin.test/"}});
        TBook& b = Show();
        QVERIFY(!Control<QLabel>(b, "Imagen")->pixmap().isNull());
        // Moving from a bookmark with everything to one with nothing shows whether the old picture
        // and notes are cleared. Filling the controls only when the new record has a value would
        // leave the first bookmark's on view.
        Select(1);
        QVERIFY(Control<QLabel>(b, "Imagen")->pixmap().isNull());
        QVERIFY(Control<QPlainTextEdit>(b, "Memo")->toPlainText().isEmpty());
        // The address shows in the window; each line's tooltip is its own, not the
        // selected line's on every line.
        QCOMPARE(Control<QLabel>(b, "lblDireccion")->text(), QString("http://sin.test/"));
        QVERIFY(Control<QLabel>(b, "lblDireccion")->isVisible());
        QCOMPARE(Control<TCheckList>(b, "Browse")->item(0)->toolTip(), QString("http://con.test/"));
        QCOMPARE(Control<TCheckList>(b, "Browse")->item(1)->toolTip(), QString("http://sin.test/"));
        QVERIFY(Control<TCheckList>(b, "Browse")->toolTip().isEmpty());
    }

    // The caption names what the key must open: a question box or a dialog. An empty caption means
    // nothing opens, and a plus sign that the page is added without a question, seen as the fake
    // page's title Example in the folder.
    void keysOfTheLists_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("caption"); // the question or dialog that opens ("" none)
        QTest::newRow("Delete in the bookmarks") << "Browse" << int(Qt::Key_Delete) << 0 << "Eliminar Bookmark";
        QTest::newRow("Delete in the folders") << "Lista" << int(Qt::Key_Delete) << 0 << "";
        QTest::newRow("Delete in the notes") << "Memo" << int(Qt::Key_Delete) << 0 << "";
        QTest::newRow("F2 in the bookmarks") << "Browse" << int(Qt::Key_F2) << 0 << "Modificar descripción";
        QTest::newRow("F2 in the folders") << "Lista" << int(Qt::Key_F2) << 0 << "Modificar nombre de carpeta";
        QTest::newRow("Ctrl+D in the notes") << "Memo" << int(Qt::Key_D) << int(Qt::ControlModifier) << "+";
    }
    // Each key is sent to the list that has the focus, and whatever opens is turned down, so apart
    // from the row that adds a page the folder must come out unchanged.
    void keysOfTheLists() {
        // The slips: a key that does nothing, a key bound window-wide (Delete in the notes
        // asking to delete the bookmark), F2 on the wrong list.
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, caption);
        MakeFolder(Dir(), "Alfa", {{"Uno", "http://uno.test/", false, false, "nota"}});
        MakeFolder(Dir(), "Beta", {});
        host_.location = "http://nueva.test/";
        TBook& b = Show();
        b.activateWindow();
        QWidget* target = b.findChild<QWidget*>(focus);
        target->setFocus();
        QString opened;
        // Both dialogs are watched because F2 opens a different one in each list. The handlers
        // have to be set before the key is sent: the dialog runs inside that call, which returns
        // once the dialog is closed.
        for (QDialog* dialog : {static_cast<QDialog*>(b.VCModLink()), static_cast<QDialog*>(b.VCMod())}) {
            WhenShown(dialog, [&](QDialog* d) {
                opened = d->windowTitle();
                d->reject();
            });
        }
        boxes_->Answer(platform::MbAnswer::No);
        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        if (!boxes_->boxes.empty()) opened = boxes_->boxes[0].caption;
        if (caption == "+") {
            QCOMPARE(Q(Descriptions(Dir(), "Alfa")), Q({"Example", "Uno"}));
        } else {
            QCOMPARE(opened, caption);
            QCOMPARE(Q(Descriptions(Dir(), "Alfa")), Q({"Uno"}));
        }
    }

    void damagedThumbnailShowsNone() {
        MakeFolder(Dir(), "Alfa", {{"Uno", "http://uno.test/", false, false, "notas"}});
        {
            // The inner block destroys this folder object before the window opens the same files.
            // StoreBlob puts the bytes in the blob file and the new offset and size in r; without
            // the WriteRecord that follows, the record on disk would not point to them.
            TBookmarkFolder f(Dir());
            f.OpenFolder("Alfa");
            TBookmarkRecord r = f.ReadRecord(0);
            f.StoreBlob(TBlobKind::Picture, "not a jpeg", r);
            f.WriteRecord(0, r);
        }
        TBook& b = Show();
        // Bytes that cannot be decoded count as no picture. The error must not stop the rest of
        // the bookmark from being shown, so the notes are still expected.
        QVERIFY(Control<QLabel>(b, "Imagen")->pixmap().isNull());
        QCOMPARE(Control<QPlainTextEdit>(b, "Memo")->toPlainText(), QString("notas"));
    }

    // --- bookmark commands ------------------------------------------------------------

    void adding_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("descriptions"); // the folder afterwards
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("counter");
        // X is Deleted but keeps its place in the file order, so it appears in the expected
        // descriptions though it has no line. A new record is placed by description among live and
        // Deleted ones alike.
        QTest::newRow("new page sorting first") << "http://a.test/" << "Aaa" << Q({"Aaa", "Bravo", "X", "delta"})
                                                << "Aaa" << "4";
        QTest::newRow("new page sorting last") << "http://z.test/" << "zeta" << Q({"Bravo", "X", "delta", "zeta"})
                                               << "zeta" << "4";
        QTest::newRow("capitals sort before small letters") << "http://c.test/" << "Charlie"
                                                           << Q({"Bravo", "Charlie", "X", "delta"}) << "Charlie" << "4";
        // The existing record is found by its address, so its description stays Bravo although the
        // page's title is now Otro. A stored thumbnail is a change all the same, and the counter
        // goes to 4.
        QTest::newRow("address already there: only the thumbnail changes")
            << "http://b.test/" << "Otro" << Q({"Bravo", "X", "delta"}) << "Bravo" << "4";
        QTest::newRow("address only in a Deleted record: a new bookmark")
            << "http://x.test/" << "Nuevo" << Q({"Bravo", "Nuevo", "X", "delta"}) << "Nuevo" << "4";
        QTest::newRow("blank page") << "about:blank" << "" << Q({"Bravo", "X", "delta"}) << "Bravo" << "3";
        // The refusal looks for the text about: anywhere in the address, in capitals or not, so
        // this web address is turned away too. Nothing is written and the counter stays at 3.
        QTest::newRow("about: anywhere, any capitals") << "http://q.test/?v=ABOUT:me" << "Q"
                                                       << Q({"Bravo", "X", "delta"}) << "Bravo" << "3";
    }
    void adding() {
        QFETCH(QString, location);
        QFETCH(QString, caption);
        QFETCH(QStringList, descriptions);
        QFETCH(QString, selected);
        QFETCH(QString, counter);
        MakeFolder(Dir(), "Alfa",
                   {{"Bravo", "http://b.test/", false, true, "keep\r\n", kBlue},
                    {"X", "http://x.test/", true},
                    {"delta", "http://d.test/"}});
        // The window is shown for a page in no folder, so it starts on Bravo. The host then moves
        // to the row's page, which shows that the command asks for the address and title when it
        // runs and uses the thumbnail handed over at the showing.
        host_.location = "http://elsewhere.test/";
        TBook& b = Show(Thumbnail(kRed));
        host_.location = location;
        host_.caption = caption;
        b.BAnadirGClick();
        QCOMPARE(Q(Descriptions(Dir(), "Alfa")), descriptions);
        QCOMPARE(Control<TCheckList>(b, "Browse")->currentItem()->text(), selected);
        QCOMPARE(QString::fromStdString(Counter(host_.prefs)), counter);
        QVERIFY(!host_.locked);
        // A counter still at 3 marks the refused pages; they leave no new record to look at.
        if (counter == "3") return;
        const auto records = Records(Dir(), "Alfa");
        // The line has to be turned into a record before the file is read. For zeta the lines are
        // Bravo, delta, zeta, so its line is 2, but the Deleted X before delta makes it record 3.
        const auto& r = records[size_t(b.RecordOfLine(Line()))];
        QCOMPARE(QString::fromStdString(r.Address), location);
        const QImage picture = platform::DecodeJpeg(
            QByteArray::fromStdString(Run(Dir(), "Alfa", r.PictureOffset, r.PictureSize)), platform::JpegDecode::Fast);
        QCOMPARE(picture.size(), QSize(258, 156));
        QVERIFY(Near(picture.pixel(100, 100), kRed));
        QVERIFY(Near(Shown().pixel(100, 100), kRed));
        // Bravo started with a tick, notes and a blue picture. Only the picture may change, so the
        // tick and the notes' bytes are checked, while a bookmark made new must have neither.
        if (location == "http://b.test/") {
            QCOMPARE(r.Description, std::string("Bravo"));
            QVERIFY(r.IsChecked());
            QCOMPARE(Run(Dir(), "Alfa", r.NotesOffset, r.NotesSize), std::string("keep\r\n"));
        } else {
            QVERIFY(!r.IsChecked());
            QVERIFY(!r.HasNotes());
        }
    }

    void addingCutsLongTexts() {
        MakeFolder(Dir(), "Alfa", {});
        TBook& b = Show();
        // The address is 17 + 300 = 317 characters long and the title 300. Both are plain ASCII,
        // one byte each, so exactly 255 remain of each and the command still succeeds.
        host_.location = "http://long.test/" + QString(300, 'a');
        host_.caption = QString(300, 'T');
        b.BAnadirGClick();
        const auto records = Records(Dir(), "Alfa");
        QCOMPARE(records.size(), size_t(1));
        QCOMPARE(records[0].Description, std::string(255, 'T'));
        QCOMPARE(records[0].Address.size(), size_t(255));
    }

    // The session is pointed at a name that cannot be opened as a folder, so the command fails
    // halfway. The error has to reach the application's handler, which counts it, and on the way
    // the host's lock and the wait cursor must be undone, or the program would stay blocked.
    void aFailingCommandRestoresLockAndCursor() {
        MakeFolder(Dir(), "Alfa", {{"Uno", "http://uno.test/"}});
        TBook& b = Show();
        session_->SetCurrentFolder("no/such");
        const long dropped = platform::KorrixApplication::DroppedErrors();
        b.BAnadirGClick();
        QVERIFY(platform::KorrixApplication::DroppedErrors() > dropped);
        QVERIFY(!host_.locked);
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QVERIFY(b.isVisible());
        QCOMPARE(Q(Descriptions(Dir(), "Alfa")), Q({"Uno"}));
    }

    void deleting_data() {
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("file");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("counter");
        QTest::newRow("first line") << 0 << int(MbAnswer::Yes) << Q({"X", "B", "C"}) << Q({"B", "C"}) << 0 << "4";
        QTest::newRow("middle line, after a Deleted record")
            << 1 << int(MbAnswer::Yes) << Q({"A", "X", "C"}) << Q({"A", "C"}) << 1 << "4";
        QTest::newRow("last line: the new last line") << 2 << int(MbAnswer::Yes) << Q({"A", "X", "B"})
                                                      << Q({"A", "B"}) << 1 << "4";
        QTest::newRow("answered No") << 1 << int(MbAnswer::No) << Q({"A", "X", "B", "C"}) << Q({"A", "B", "C"}) << 1
                                     << "3";
    }
    void deleting() {
        QFETCH(int, line);
        QFETCH(int, answer);
        QFETCH(QStringList, file);
        QFETCH(QStringList, lines);
        QFETCH(int, selected);
        QFETCH(QString, counter);
        MakeFolder(Dir(), "Alfa", {{"A", "a"}, {"X", "x", true}, {"B", "b"}, {"C", "c"}});
        TBook& b = Show();
        Select(line);
        // The text is read before the command because the question must name this bookmark, and
        // after the deletion the line shows another one.
        const QString text = Lines()[line];
        boxes_->Answer(MbAnswer(answer));
        b.BEliminarGClick();
        QCOMPARE(boxes_->boxes.size(), size_t(1));
        QCOMPARE(boxes_->boxes[0].caption, QString("Eliminar Bookmark"));
        QCOMPARE(boxes_->boxes[0].text, QString("Ha elegido eliminar el graphic bookmark con la descripción:\n\n") +
                                            text + QString("\n\n¿Está seguro de continuar?"));
        QCOMPARE(boxes_->boxes[0].buttons, platform::MbButtons::YesNo);
        QCOMPARE(Q(Descriptions(Dir(), "Alfa")), file);
        QCOMPARE(Lines(), lines);
        QCOMPARE(Line(), selected);
        QCOMPARE(QString::fromStdString(Counter(host_.prefs)), counter);
    }

    void deletingTheOnlyBookmark() {
        MakeFolder(Dir(), "Alfa", {{"Solo", "s", false, false, "notas", kGreen}});
        TBook& b = Show();
        QVERIFY(!Control<QLabel>(b, "Imagen")->pixmap().isNull());
        // With the last line gone there is no selection change to a new bookmark that would refill
        // the controls, so the command itself has to clear the picture and the notes.
        b.BEliminarGClick();
        QVERIFY(Records(Dir(), "Alfa").empty());
        QCOMPARE(Control<TCheckList>(b, "Browse")->count(), 0);
        QVERIFY(Control<QLabel>(b, "Imagen")->pixmap().isNull());
        QVERIFY(Control<QPlainTextEdit>(b, "Memo")->toPlainText().isEmpty());
        // Nothing more to delete: no question.
        b.BEliminarGClick();
        QCOMPARE(boxes_->boxes.size(), size_t(1));
    }

    // A new description moves the record to its sorted place. From A, C, E, turning C into F gives
    // A, E, F, and the selection must follow the bookmark to its new line and not stay on the old
    // number.
    void describing_data() {
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("file");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("message");
        QTest::newRow("C to D stays") << 1 << "D" << Q({"A", "D", "E"}) << "D" << "";
        QTest::newRow("C to F moves down") << 1 << "F" << Q({"A", "E", "F"}) << "F" << "";
        QTest::newRow("E to B moves up") << 2 << "B" << Q({"A", "B", "C"}) << "B" << "";
        // The clash is found without regard to capitals, so e is refused because of the existing
        // E. The record keeps its old text and its place.
        QTest::newRow("another line's text in other capitals") << 1 << "e" << Q({"A", "C", "E"}) << "C"
                                                               << "Ya existe un bookmark con esta descripción.";
        QTest::newRow("Escape") << 1 << "" << Q({"A", "C", "E"}) << "C" << "";
    }
    void describing() {
        QFETCH(int, line);
        QFETCH(QString, typed);
        QFETCH(QStringList, file);
        QFETCH(QString, selected);
        QFETCH(QString, message);
        MakeFolder(Dir(), "Alfa", {{"A", "a"}, {"C", "c", false, true, "nc"}, {"E", "e"}});
        TBook& b = Show();
        Select(line);
        const QString old = Lines()[line];
        QString antnom;
        // BModificarGClick does not return until its dialog closes, so the typing is prepared
        // beforehand and runs once the dialog is on view. A comparison that fails inside the
        // lambda records the failure but leaves only the lambda; the test itself goes on.
        WhenShown(b.VCModLink(), [&](QDialog*) {
            antnom = b.VCModLink()->Antnom->text();
            // The old description is offered selected as a whole, so the first key typed replaces
            // it.
            QCOMPARE(b.VCModLink()->Nomcarpeta->selectedText(), old);
            if (typed.isEmpty()) {
                QTest::keyClick(b.VCModLink()->Nomcarpeta, Qt::Key_Escape);
                return;
            }
            b.VCModLink()->Nomcarpeta->setText(typed);
            QTest::keyClick(b.VCModLink()->Nomcarpeta, Qt::Key_Return);
        });
        b.BModificarGClick();
        QCOMPARE(antnom, old);
        QCOMPARE(Q(Descriptions(Dir(), "Alfa")), file);
        QCOMPARE(Control<TCheckList>(b, "Browse")->currentItem()->text(), selected);
        if (message.isEmpty()) {
            QVERIFY(boxes_->boxes.empty());
        } else {
            QCOMPARE(boxes_->boxes.size(), size_t(1));
            QCOMPARE(boxes_->boxes[0].text, message);
        }
        // The bookmark kept its other fields.
        for (const auto& r : Records(Dir(), "Alfa")) {
            // The record is looked up by its address, the one field the command leaves alone,
            // since both its place and its description may have changed.
            if (r.Address == "c") QVERIFY(r.IsChecked());
        }
    }

    // A run is rewritten in place when the new notes fit in it, else they are added at the end of
    // the blob file. The old notes take 16 bytes: corta with its break takes 7 and stays, the
    // longer sentence takes 27 and is appended.
    void savingNotes_data() {
        QTest::addColumn<bool>("hadNotes");
        QTest::addColumn<QString>("memo");
        QTest::addColumn<bool>("hasNotes");
        QTest::addColumn<QByteArray>("run");
        QTest::addColumn<int>("where"); // 0 unchanged record, 1 in place, 2 appended
        QTest::newRow("no notes, empty memo: record unchanged") << false << "" << false << QByteArray() << 0;
        QTest::newRow("no notes, two lines: appended") << false << "hola\nmundo" << true
                                                       << QByteArray("hola\r\nmundo\r\n") << 2;
        QTest::newRow("notes, empty memo: removed") << true << "" << false << QByteArray() << 0;
        QTest::newRow("notes, shorter text: in place") << true << "corta" << true << QByteArray("corta\r\n") << 1;
        QTest::newRow("notes, longer text: appended") << true << "mucho más largo que antes" << true
                                                      << QByteArray("mucho m\xE1s largo que antes\r\n") << 2;
        QTest::newRow("notes, a trailing empty line kept") << true << "a\n" << true << QByteArray("a\r\n\r\n") << 1;
    }
    void savingNotes() {
        QFETCH(bool, hadNotes);
        QFETCH(QString, memo);
        QFETCH(bool, hasNotes);
        QFETCH(QByteArray, run);
        QFETCH(int, where);
        std::optional<std::string> notes;
        if (hadNotes) notes = "una nota vieja\r\n";
        MakeFolder(Dir(), "Alfa", {{"X", "x", true, false, "muerta"}, {"Uno", "u", false, false, notes, kGreen}});
        const auto before = Records(Dir(), "Alfa");
        const qint64 blobBefore = QFileInfo(Dir() + "/Alfa.mbb").size();
        TBook& b = Show();
        QCOMPARE(b.RecordOfLine(0), 1);
        Control<QPlainTextEdit>(b, "Memo")->setPlainText(memo);
        b.BgrabarClick();
        const auto after = Records(Dir(), "Alfa");
        QCOMPARE(after[0], before[0]);
        const auto& r = after[1];
        QCOMPARE(r.HasNotes(), hasNotes);
        if (!hasNotes) {
            if (hadNotes) {
                QCOMPARE(r.NotesOffset, -1);
                QCOMPARE(r.NotesSize, -1);
                auto expected = before[1];
                // Removing the notes sets their offset and size to -1 and touches nothing else.
                // Comparing the whole record against the altered copy covers its remaining fields
                // without naming them.
                expected.NotesOffset = expected.NotesSize = -1;
                QCOMPARE(r, expected);
            } else {
                QCOMPARE(r, before[1]);
            }
            return;
        }
        QCOMPARE(QByteArray::fromStdString(Run(Dir(), "Alfa", r.NotesOffset, r.NotesSize)), run);
        if (where == 1) QCOMPARE(r.NotesOffset, before[1].NotesOffset);
        // An appended run starts where the blob file ended before the command, so its offset
        // equals the earlier file size.
        if (where == 2) QCOMPARE(qint64(r.NotesOffset), blobBefore);
        QCOMPARE(r.PictureOffset, before[1].PictureOffset);
        // Shown again, the memo holds what was saved.
        Control<QPlainTextEdit>(b, "Memo")->clear();
        // The memo is emptied first, so the text compared afterwards must have been read from the
        // file and cannot be what the test put there. The bookmark is record 1, though it is the
        // single line of the list.
        b.FillBookmarks(1);
        QCOMPARE(Control<QPlainTextEdit>(b, "Memo")->toPlainText(), memo);
    }

    // Each row is a way of leaving the bookmark without pressing the save button. In all of them
    // the typed notes must be written to the bookmark they were typed for.
    void notesTypedAreKept_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("another line picked") << "line";
        QTest::newRow("another folder picked") << "folder";
        QTest::newRow("Escape in the notes") << "escape";
        QTest::newRow("the close button") << "close";
        QTest::newRow("a description given") << "describe";
    }
    void notesTypedAreKept() {
        // The slip each row catches: the memo refilled, or the window closed, with the
        // notes typed for the bookmark shown and never saved.
        QFETCH(QString, how);
        MakeFolder(Dir(), "Alfa", {{"Dos", "http://dos.test/"}, {"Uno", "http://uno.test/", false, false, "vieja"}});
        MakeFolder(Dir(), "Beta", {{"Tres", "http://tres.test/"}});
        TBook& b = Show();
        Select(1);
        auto* memo = Control<QPlainTextEdit>(b, "Memo");
        QCOMPARE(memo->toPlainText(), QString("vieja"));
        memo->setFocus();
        // The cursor goes to the end so that the typed keys follow the old text: vieja becomes
        // vieja y nueva. The text arrives key by key, as from a person, and not by setting the
        // memo's contents.
        memo->moveCursor(QTextCursor::End);
        QTest::keyClicks(memo, " y nueva");
        if (how == "line") Select(0);
        if (how == "folder") Click(b.FolderItem("Beta"));
        if (how == "escape") QTest::keyClick(memo, Qt::Key_Escape);
        if (how == "close") b.DBCloseClick();
        if (how == "describe") {
            // The renamed bookmark still sorts after Dos, so Uno remains record 1 in this row and
            // the checks below can use the same number for all rows.
            WhenShown(b.VCModLink(), [&](QDialog*) {
                b.VCModLink()->Nomcarpeta->setText("Uno otra vez");
                QTest::keyClick(b.VCModLink()->Nomcarpeta, Qt::Key_Return);
            });
            b.BModificarGClick();
        }
        if (how == "escape" || how == "close") QVERIFY(!b.isVisible());
        const auto records = Records(Dir(), "Alfa");
        QCOMPARE(records.size(), size_t(2));
        QCOMPARE(QByteArray::fromStdString(Run(Dir(), "Alfa", records[1].NotesOffset, records[1].NotesSize)),
                 QByteArray("vieja y nueva\r\n"));
        // The neighbour must have stayed without notes. Saving after the selection has moved would
        // put them here.
        QVERIFY(!records[0].HasNotes());
        // Nothing typed since: showing and leaving the bookmark again writes nothing.
        const qint64 blobs = QFileInfo(Dir() + "/Alfa.mbb").size();
        // Two of the ways close the window and two do not, apart from the description row; it is
        // shown again only if needed. Passing over the bookmark must then leave the blob file's
        // size alone, so notes already saved are not appended a second time.
        if (!b.isVisible()) Show();
        if (how == "folder") Click(b.FolderItem("Alfa"));
        Select(1);
        Select(0);
        b.DBCloseClick();
        QCOMPARE(QFileInfo(Dir() + "/Alfa.mbb").size(), blobs);
    }

    void checking() {
        MakeFolder(Dir(), "Alfa", {{"A", "a"}, {"X", "x", true}, {"B", "b"}});
        TBook& b = Show();
        const auto before = Records(Dir(), "Alfa");
        Control<TCheckList>(b, "Browse")->item(1)->setCheckState(Qt::Checked);
        QCOMPARE(Line(), 1);
        auto after = Records(Dir(), "Alfa");
        QVERIFY(after[2].IsChecked());
        QCOMPARE(after[0], before[0]);
        QCOMPARE(after[1], before[1]);
        Control<TCheckList>(b, "Browse")->item(1)->setCheckState(Qt::Unchecked);
        // Taking the tick away has to restore the record completely, so no field other than the
        // tick was changed on the way.
        QCOMPARE(Records(Dir(), "Alfa")[2], before[2]);
    }

    // The calls column lists what the host must be asked, in order. Opening in a new folder needs
    // the tab first and the navigation second, as the navigation goes to the newest tab.
    void opening_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("Enter") << "enter" << Q({"NavigateCurrent http://b.test/"});
        QTest::newRow("double click on the line") << "dblclick" << Q({"NavigateCurrent http://b.test/"});
        QTest::newRow("double click on the thumbnail") << "imagen" << Q({"NavigateCurrent http://b.test/"});
        QTest::newRow("menu Abrir") << "Abrir" << Q({"NavigateCurrent http://b.test/"});
        QTest::newRow("menu Abrir en nueva carpeta") << "Abrir en nueva carpeta"
                                                     << Q({"NewTab", "NavigateNewest http://b.test/"});
        QTest::newRow("logo area") << "Image1" << Q({"NavigateCurrent http://www.dunmarel.example/"});
        QTest::newRow("Descargar") << "Descargar" << Q({"NavigateCurrent http://www.dunmarel.example/book.html"});
        QTest::newRow("close button") << "DBClose" << QStringList{};
    }
    void opening() {
        QFETCH(QString, how);
        QFETCH(QStringList, calls);
        MakeFolder(Dir(), "Alfa", {{"A", "http://a.test/"}, {"X", "http://x.test/", true}, {"B", "http://b.test/"}});
        TBook& b = Show();
        Select(1);
        QVERIFY(!b.PageThumbnail().isEmpty());
        if (how == "enter") {
            QTest::keyClick(Control<TCheckList>(b, "Browse"), Qt::Key_Return);
        } else if (how == "dblclick") {
            // Calls the list's signal directly, so this row tests what the window does with a
            // double click and not how the list recognises one.
            Control<TCheckList>(b, "Browse")->itemDoubleClicked(Control<TCheckList>(b, "Browse")->item(1));
        } else if (how == "imagen") {
            QTest::mouseDClick(Control<QLabel>(b, "Imagen"), Qt::LeftButton);
        } else if (how == "Image1") {
            QTest::mouseClick(Control<QWidget>(b, "Image1"), Qt::LeftButton);
        } else if (how == "Descargar") {
            Control<QToolButton>(b, "btnDescargar")->click();
        } else if (how == "DBClose") {
            b.DBCloseClick();
        } else {
            for (QAction* a : Control<QMenu>(b, "PopupMenu2")->actions()) {
                if (a->text() == how) a->trigger();
            }
        }
        // The whole list of calls is compared, so navigating twice fails as well. Whichever way
        // was used, the window must close, let go of the folder's files and drop the page's
        // thumbnail, which would otherwise be stored for a later page.
        QCOMPARE(host_.calls, calls);
        QVERIFY(!b.isVisible());
        QVERIFY(!b.Session().Folder().IsOpen());
        QVERIFY(b.PageThumbnail().isEmpty());
    }

    void openingFailsWhenThereIsNoTab() {
        MakeFolder(Dir(), "Alfa", {{"A", "http://a.test/"}});
        TBook& b = Show();
        // The host refuses the navigation. The window must then stay open with its folder, so the
        // person can try again; closing is allowed only after the page has been handed over.
        host_.failNavigate = true;
        b.Abrir();
        QVERIFY(b.isVisible());
        QVERIFY(b.Session().Folder().IsOpen());
    }

    void updateButton() {
        TBook& b = Show();
        Control<QToolButton>(b, "btnActualizar")->click();
        QCOMPARE(host_.calls, Q({"StartBookmarkUpdate"}));
        QVERIFY(b.isVisible());
    }

    void noFoldersAtAll() {
        TBook& b = Show();
        QCOMPARE(Control<TFolderList>(b, "Lista")->topLevelItemCount(), 0);
        QCOMPARE(Control<TCheckList>(b, "Browse")->count(), 0);
        QVERIFY(b.Session().CurrentFolder().isEmpty());
        bool dialogShown = false;
        // The handlers only note that a dialog opened. With no folder and no bookmark, the
        // commands must return before asking anything, because there is nothing to apply an answer
        // to.
        WhenShown(b.VCModLink(), [&](QDialog*) { dialogShown = true; });
        WhenShown(b.VCMod(), [&](QDialog*) { dialogShown = true; });
        b.BAnadirGClick();
        b.BEliminarGClick();
        b.BModificarGClick();
        b.BgrabarClick();
        b.Abrir();
        b.AbrirNueva();
        b.BEliminarCClick();
        b.BModificarCClick();
        QCoreApplication::processEvents();
        QVERIFY(!dialogShown);
        QVERIFY(boxes_->boxes.empty());
        QVERIFY(host_.calls.isEmpty());
        // No file may appear either: a command that opened a folder under an empty name could
        // create its files here.
        QVERIFY(QDir(Dir()).entryList(QDir::Files).isEmpty());
        QVERIFY(b.isVisible());
        QCOMPARE(QString::fromStdString(Counter(host_.prefs)), QString("3"));
        // Adding a folder still works.
        WhenShown(b.VCMas(), [&](QDialog*) {
            // The dialog is closed by its button here and by the Return key in the next test,
            // which covers both ways of accepting. The new folder becomes current and open at
            // once, so the commands refused above have something to act on.
            b.VCMas()->Nomcarpeta->setText("Nueva");
            b.VCMas()->Bok->click();
        });
        b.BAnadirCClick();
        QCOMPARE(b.FolderNames(), Q({"Nueva"}));
        QCOMPARE(b.Session().CurrentFolder(), QString("Nueva"));
        QVERIFY(b.Session().Folder().IsOpen());
    }

    // --- folder commands --------------------------------------------------------------

    void addingAFolder() {
        MakeFolder(Dir(), "Beta", {{"B", "b"}});
        TBook& b = Show();
        WhenShown(b.VCMas(), [&](QDialog*) {
            QVERIFY(b.VCMas()->Nomcarpeta->text().isEmpty());
            QTest::keyClicks(b.VCMas()->Nomcarpeta, "Alfa");
            QTest::keyClick(b.VCMas()->Nomcarpeta, Qt::Key_Return);
        });
        b.BAnadirCClick();
        QCOMPARE(b.FolderNames(), Q({"Alfa", "Beta"}));
        // The new folder becomes current although it sorts before the one that was shown. The list
        // is rebuilt for this, and the click on Beta at the end makes sure that it still answers
        // to the person afterwards.
        QCOMPARE(b.Session().CurrentFolder(), QString("Alfa"));
        QCOMPARE(ListaLine(), QString("Alfa"));
        QCOMPARE(b.FolderItem("Alfa")->data(0, Qt::UserRole).toInt(), kRecentFolderImage);
        QCOMPARE(Control<TCheckList>(b, "Browse")->count(), 0);
        QVERIFY(QFileInfo(Dir() + "/Alfa.dbb").exists());
        // Both files are expected straight away, even with no bookmark in them, because a folder
        // is found by its files.
        QVERIFY(QFileInfo(Dir() + "/Alfa.mbb").exists());
        // The folder list still follows the user: back to Beta.
        Click(b.FolderItem("Beta"));
        QCOMPARE(Lines(), Q({"B"}));
    }

    // After a deletion the first remaining folder is shown, whichever one went. The folder sms is
    // refused without a question: a single information box, whatever answer is waiting in the
    // recorder.
    void deletingAFolder_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("message");
        QTest::newRow("second of three: the first") << "Beta" << int(MbAnswer::Yes) << Q({"Alfa", "Gamma", "sms"})
                                                    << "Alfa" << "";
        QTest::newRow("first: the new first") << "Alfa" << int(MbAnswer::Yes) << Q({"Beta", "Gamma", "sms"}) << "Beta"
                                              << "";
        QTest::newRow("answered No") << "Beta" << int(MbAnswer::No) << Q({"Alfa", "Beta", "Gamma", "sms"}) << "Beta"
                                     << "";
        QTest::newRow("sms cannot go") << "sms" << int(MbAnswer::Yes) << Q({"Alfa", "Beta", "Gamma", "sms"}) << "sms"
                                       << "Esta carpeta no se puede borrar";
    }
    // The list, the files on disk, the session and the open folder are each compared with the
    // expected row, because the deletion has to keep four separate places in step.
    void deletingAFolder() {
        QFETCH(QString, current);
        QFETCH(int, answer);
        QFETCH(QStringList, left);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        MakeFolder(Dir(), "Alfa", {{"A", "a"}});
        MakeFolder(Dir(), "Beta", {{"B", "b"}});
        MakeFolder(Dir(), "Gamma", {{"G", "g"}});
        MakeFolder(Dir(), "sms", {{"S", "s"}});
        TBook& b = Show();
        Click(b.FolderItem(current));
        boxes_->Answer(MbAnswer(answer));
        b.BEliminarCClick();
        QCOMPARE(boxes_->boxes.size(), size_t(1));
        if (message.isEmpty()) {
            QCOMPARE(boxes_->boxes[0].caption, QString("Eliminar carpeta"));
            QCOMPARE(boxes_->boxes[0].text,
                     QString("Si elimina la carpeta eliminará los bookmarks que contiene.\n¿Está seguro?"));
            QCOMPARE(boxes_->boxes[0].buttons, platform::MbButtons::YesNo);
        } else {
            QCOMPARE(boxes_->boxes[0].caption, QString("Información"));
            QCOMPARE(boxes_->boxes[0].text, message);
            QCOMPARE(boxes_->boxes[0].buttons, platform::MbButtons::Ok);
        }
        QCOMPARE(b.FolderNames(), left);
        QStringList files = QDir(Dir()).entryList({"*.dbb"}, QDir::Files, QDir::Name);
        for (QString& f : files) f.chop(4);
        QCOMPARE(files, left);
        QCOMPARE(b.Session().CurrentFolder(), shown);
        QCOMPARE(ListaLine(), shown);
        QCOMPARE(b.Session().Folder().Name(), shown);
        QCOMPARE(Lines().size(), 1);
        QVERIFY(!host_.locked);
        // The folder-change handling is attached again.
        const QString other = shown == "Gamma" ? "Alfa" : "Gamma";
        Click(b.FolderItem(other));
        QCOMPARE(b.Session().CurrentFolder(), other);
    }

    // The protected names are recognised whatever their capitals. The refusal must come before the
    // rename dialog or the deletion question, so exactly one box is expected and no dialog.
    void protectedFoldersInOtherCapitals_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("rename");
        QTest::newRow("delete SMS") << "SMS" << false;
        QTest::newRow("delete Buscadores") << "Buscadores" << false;
        QTest::newRow("rename SMS") << "SMS" << true;
        QTest::newRow("rename Buscadores") << "Buscadores" << true;
    }
    void protectedFoldersInOtherCapitals() {
        QFETCH(QString, name);
        QFETCH(bool, rename);
        MakeFolder(Dir(), name, {{"S", "s"}});
        TBook& b = Show();
        QCOMPARE(b.Session().CurrentFolder(), name);
        bool dialogShown = false;
        WhenShown(b.VCMod(), [&](QDialog*) { dialogShown = true; });
        if (rename) {
            b.BModificarCClick();
        } else {
            b.BEliminarCClick();
        }
        QCoreApplication::processEvents();
        QVERIFY(!dialogShown);
        QCOMPARE(boxes_->boxes.size(), size_t(1));
        QCOMPARE(boxes_->boxes[0].caption, QString("Información"));
        QCOMPARE(boxes_->boxes[0].text, rename ? QString("Esta carpeta no se puede renombrar")
                                               : QString("Esta carpeta no se puede borrar"));
        QVERIFY(QFile::exists(Dir() + "/" + name + ".dbb"));
        QCOMPARE(b.FolderNames(), QStringList{name});
    }

    void deletingTheLastFolder() {
        MakeFolder(Dir(), "Solo", {{"A", "a"}});
        TBook& b = Show();
        // With no folder left the window has to fall back to the empty state: no current name, no
        // open file, no lines. Adding a page afterwards must not bring the deleted folder back.
        b.BEliminarCClick();
        QCOMPARE(Control<TFolderList>(b, "Lista")->topLevelItemCount(), 0);
        QVERIFY(b.Session().CurrentFolder().isEmpty());
        QCOMPARE(Control<TCheckList>(b, "Browse")->count(), 0);
        QVERIFY(!b.Session().Folder().IsOpen());
        QVERIFY(!host_.locked);
        QVERIFY(QDir(Dir()).entryList(QDir::Files).isEmpty());
        b.BAnadirGClick();
        QVERIFY(QDir(Dir()).entryList(QDir::Files).isEmpty());
    }

    void renamingOrCopying_data() {
        QTest::addColumn<bool>("copy");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("message");
        QTest::newRow("rename") << false << "Zeta" << Q({"Alfa", "Zeta"}) << "Zeta" << "";
        QTest::newRow("copy") << true << "Copia" << Q({"Alfa", "Beta", "Copia"}) << "Copia" << "";
        // Beta is to become ALFA while Alfa exists. The names differ only in capitals and count as
        // the same folder, so the rename is refused and Beta stays current.
        QTest::newRow("rename onto another folder in other capitals")
            << false << "ALFA" << Q({"Alfa", "Beta"}) << "Beta" << "Ya hay una carpeta con el mismo nombre";
        QTest::newRow("copy under the same name") << true << "beta" << Q({"Alfa", "Beta"}) << "Beta"
                                                  << "Inserte otro nombre para la carpeta";
        // The typed name would lead out of the bookmark folder. It is refused with a message, and
        // the end of the test looks for the file in both places where it could have been written.
        QTest::newRow("rename to a path") << false << "../fuera" << Q({"Alfa", "Beta"}) << "Beta"
                                          << QString::fromUtf8(kBadFolderNameMessage);
        QTest::newRow("Escape") << false << "" << Q({"Alfa", "Beta"}) << "Beta" << "";
    }
    void renamingOrCopying() {
        QFETCH(bool, copy);
        QFETCH(QString, typed);
        QFETCH(QStringList, folders);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        MakeFolder(Dir(), "Alfa", {{"A", "a"}});
        MakeFolder(Dir(), "Beta", {{"B1", "b1", false, false, "n"}, {"B2", "b2"}});
        TBook& b = Show();
        Click(b.FolderItem("Beta"));
        WhenShown(b.VCMod(), [&](QDialog*) {
            QCOMPARE(b.VCMod()->Antnom->text(), QString("Beta"));
            // The box is clicked only when its state differs from the row's, since a click turns
            // it around and its state on opening is not assumed.
            if (b.VCMod()->chkCopiar->isChecked() != copy) b.VCMod()->chkCopiar->click();
            if (typed.isEmpty()) {
                QTest::keyClick(b.VCMod()->Nomcarpeta, Qt::Key_Escape);
                return;
            }
            b.VCMod()->Nomcarpeta->setText(typed);
            QTest::keyClick(b.VCMod()->Nomcarpeta, Qt::Key_Return);
        });
        b.BModificarCClick();
        QCOMPARE(b.FolderNames(), folders);
        QCOMPARE(b.Session().CurrentFolder(), shown);
        QCOMPARE(ListaLine(), shown);
        QCOMPARE(Lines(), Q({"B1", "B2"}));
        if (message.isEmpty()) {
            QVERIFY(boxes_->boxes.empty());
        } else {
            QCOMPARE(boxes_->boxes.size(), size_t(1));
            QCOMPARE(boxes_->boxes[0].text, message);
        }
        QCOMPARE(Q(Descriptions(Dir(), shown)), Q({"B1", "B2"}));
        // A copy leaves the source with its bookmarks, while a rename takes its files away. The
        // new folder must hold the same two bookmarks either way, as checked just above.
        if (copy && message.isEmpty()) QCOMPARE(Q(Descriptions(Dir(), "Beta")), Q({"B1", "B2"}));
        if (!copy && shown == "Zeta") QVERIFY(!QFile::exists(Dir() + "/Beta.dbb"));
        // The bookmark folder lies directly inside the temporary one, so a name starting with ../
        // would land in the latter. Looking only in the bookmark folder would miss it.
        QVERIFY(!QFile::exists(Dir() + "/fuera.dbb") && !QFile::exists(tmp_->file("fuera.dbb")));
    }

    // --- drag and drop ----------------------------------------------------------------

    void dragging_data() {
        // The source and target columns list the two files afterwards. In the rows that succeed
        // the selection ends on the line before the dragged one, for a copy too; when the target
        // already holds the address, both files and the selection stay as they were.
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("copy");
        QTest::addColumn<QStringList>("source");
        QTest::addColumn<QStringList>("targetAfter");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("message");
        QTest::newRow("move") << 1 << "Gamma" << false << Q({"A", "X", "C"}) << Q({"B", "G"}) << 0 << "";
        QTest::newRow("copy") << 1 << "Gamma" << true << Q({"A", "X", "B", "C"}) << Q({"B", "G"}) << 0 << "";
        QTest::newRow("move the last line after a Deleted record")
            << 2 << "Gamma" << false << Q({"A", "X", "B"}) << Q({"C", "G"}) << 1 << "";
        QTest::newRow("target holds the address")
            << 1 << "Beta" << false << Q({"A", "X", "B", "C"}) << Q({"Otro"}) << 1
            << "Ya hay un bookmark con la direccion :\n\nhttp://b.test/\n\nen la carpeta:\n\nBeta";
    }
    // The drag is played by sending the enter, move and drop events to the folder list's viewport
    // in the order Qt would send them, which avoids the blocking loop of a real drag. The drop
    // itself moves nothing: it opens a menu, and the entry chosen there does the work.
    void dragging() {
        QFETCH(int, line);
        QFETCH(QString, target);
        QFETCH(bool, copy);
        QFETCH(QStringList, source);
        QFETCH(QStringList, targetAfter);
        QFETCH(int, selected);
        QFETCH(QString, message);
        MakeFolder(Dir(), "Alfa",
                   {{"A", "http://a.test/"},
                    {"X", "http://x.test/", true},
                    {"B", "http://b.test/", false, true, "notas de b\r\n", kGreen},
                    {"C", "http://c.test/"}});
        MakeFolder(Dir(), "Beta", {{"Otro", "http://b.test/"}});
        MakeFolder(Dir(), "Gamma", {{"G", "http://g.test/"}});
        TBook& b = Show();
        QCOMPARE(b.Session().CurrentFolder(), QString("Alfa"));
        Select(line);
        // DragData makes a new object for the caller to own. It has to live until the drop event
        // has been handled, as the events hold only a pointer to it.
        std::unique_ptr<QMimeData> data(Control<TCheckList>(b, "Browse")->DragData(line));
        const QPoint at = Control<TFolderList>(b, "Lista")->visualItemRect(b.FolderItem(target)).center();
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Control<TFolderList>(b, "Lista")->viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Control<TFolderList>(b, "Lista")->viewport(), &move);
        QVERIFY(move.isAccepted());
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Control<TFolderList>(b, "Lista")->viewport(), &drop);
        QVERIFY(Control<QMenu>(b, "PopCopia")->isVisible());
        QCOMPARE(Control<QMenu>(b, "PopCopia")->pos().x(), Control<TFolderList>(b, "Lista")->mapToGlobal(QPoint(0, 0)).x());
        (copy ? Control<QAction>(b, "PopCopiaCopiar") : Control<QAction>(b, "PopCopiaMover"))->trigger();
        Control<QMenu>(b, "PopCopia")->hide();
        QCOMPARE(Q(Descriptions(Dir(), "Alfa")), source);
        QCOMPARE(Q(Descriptions(Dir(), target)), targetAfter);
        // The target folder is opened during the move, yet the window must come back to Alfa. The
        // counter also stays at 3: moving or copying between folders does not count as a change.
        QCOMPARE(b.Session().CurrentFolder(), QString("Alfa"));
        QCOMPARE(b.Session().Folder().Name(), QString("Alfa"));
        QCOMPARE(Line(), selected);
        QCOMPARE(QString::fromStdString(Counter(host_.prefs)), QString("3"));
        if (!message.isEmpty()) {
            QCOMPARE(boxes_->boxes.size(), size_t(1));
            QCOMPARE(boxes_->boxes[0].text, message);
            return;
        }
        QVERIFY(boxes_->boxes.empty());
        const auto moved = Records(Dir(), target)[0];
        // B is the bookmark with a tick, notes and a picture. Its blobs lie in the source folder's
        // file, so they have to be copied into the target's and given new offsets; copying the
        // record alone would leave it pointing at foreign bytes.
        if (moved.Description == "B") {
            QVERIFY(moved.IsChecked());
            QCOMPARE(Run(Dir(), target, moved.NotesOffset, moved.NotesSize), std::string("notas de b\r\n"));
            const QImage picture = platform::DecodeJpeg(
                QByteArray::fromStdString(Run(Dir(), target, moved.PictureOffset, moved.PictureSize)));
            QVERIFY(Near(picture.pixel(5, 5), kGreen));
        }
    }

    // Four drops that must not open the menu. The last two differ in kind: one has the right data
    // format but does not come from this window, the other is a proper line dropped where there is
    // no folder.
    void dropsRefused_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("on the current folder's own line") << "own";
        QTest::newRow("not a bookmark line") << "text";
        QTest::newRow("a line of another window") << "other";
        QTest::newRow("below the last folder") << "empty";
    }
    void dropsRefused() {
        QFETCH(QString, kind);
        MakeFolder(Dir(), "Alfa", {{"A", "a"}});
        MakeFolder(Dir(), "Beta", {});
        TBook& b = Show();
        std::unique_ptr<QMimeData> data(Control<TCheckList>(b, "Browse")->DragData(0));
        QPoint at = Control<TFolderList>(b, "Lista")->visualItemRect(b.FolderItem("Beta")).center();
        if (kind == "own") at = Control<TFolderList>(b, "Lista")->visualItemRect(b.FolderItem("Alfa")).center();
        // Two pixels above the lower edge of the viewport, well below the two folder lines, so no
        // item lies under the point.
        if (kind == "empty") at = QPoint(5, Control<TFolderList>(b, "Lista")->viewport()->height() - 2);
        if (kind == "text") {
            data = std::make_unique<QMimeData>();
            data->setText("a");
        }
        if (kind == "other") {
            data = std::make_unique<QMimeData>();
            data->setData(kBookmarkLineMime, "12345 0");
        }
        // The rule is first asked directly, then tried with real events. The enter event is sent
        // although it is refused, so that the drop arrives in the usual order.
        QVERIFY(!b.ListaCanDrop(data.get(), at));
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Control<TFolderList>(b, "Lista")->viewport(), &enter);
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Control<TFolderList>(b, "Lista")->viewport(), &drop);
        QVERIFY(!Control<QMenu>(b, "PopCopia")->isVisible());
        // Called with no accepted drop before it, the move has no line and no target to work on
        // and must leave both folders alone. A refused drop that had still been remembered would
        // be carried out here.
        b.MoverBookmark(false);
        QCOMPARE(Q(Descriptions(Dir(), "Alfa")), Q({"A"}));
        QVERIFY(Records(Dir(), "Beta").empty());
    }

    // --- search and replaced folders --------------------------------------------------

    void search() {
        MakeFolder(Dir(), "Alfa", {{"Receta de pan", "http://pan.test/"}, {"Nada", "http://nada.test/"}});
        // Cocina matches through its address alone, while the Deleted record has the word in its
        // description and must not be found. With the search text in capitals, two hits are right:
        // one in each folder.
        MakeFolder(Dir(), "Beta",
                   {{"Borrada receta", "http://r.test/", true}, {"Cocina", "http://recetas.test/"}});
        TBook& b = Show();
        b.ShowSearch();
        QVERIFY(Control<QLineEdit>(b, "buscar")->isVisible());
        QVERIFY(Control<QListWidget>(b, "Resultados")->isVisible());
        Control<QLineEdit>(b, "buscar")->setText("RECET");
        QCOMPARE(b.SearchHits().size(), size_t(2));
        QCOMPARE(Control<QListWidget>(b, "Resultados")->count(), 2);
        QCOMPARE(b.SearchHits()[1].Folder, QString("Beta"));
        Control<QListWidget>(b, "Resultados")->setCurrentRow(1);
        QCOMPARE(b.Session().CurrentFolder(), QString("Beta"));
        QCOMPARE(ListaLine(), QString("Beta"));
        QCOMPARE(Control<TCheckList>(b, "Browse")->currentItem()->text(), QString("Cocina"));
        // An empty text hides nothing but clears the hits and selects the first line.
        Control<QLineEdit>(b, "buscar")->setText("");
        QVERIFY(b.SearchHits().empty());
        QCOMPARE(Line(), 0);
        Control<QLineEdit>(b, "buscar")->setText("pan");
        QCOMPARE(b.SearchHits().size(), size_t(1));
        // Down leads from the box into the results, and Return there opens the hit. Opening closes
        // the window, and the search box must be hidden again for the next showing.
        QTest::keyClick(Control<QLineEdit>(b, "buscar"), Qt::Key_Down);
        QTest::keyClick(Control<QListWidget>(b, "Resultados"), Qt::Key_Return);
        QCOMPARE(host_.calls, Q({"NavigateCurrent http://pan.test/"}));
        QVERIFY(!b.isVisible());
        QVERIFY(Control<QLineEdit>(b, "buscar")->isHidden());
    }

    void theClearButtonEndsTheSearch() {
        // The box's clear button is made with the first search, and a second search does not
        // make another: pressing it ends the search as Escape does.
        MakeFolder(Dir(), "Alfa", {{"Receta de pan", "http://pan.test/"}});
        TBook& b = Show();
        auto* box = Control<QLineEdit>(b, "buscar");
        for (int search = 0; search < 2; ++search) {
            b.ShowSearch();
            box->setText("pan");
            // This is the name Qt gives the clear button's action inside a line edit. The button
            // has no public accessor, so the test finds it by that name and counts it to see that
            // the second search added none.
            const QList<QAction*> clear = box->findChildren<QAction*>(QStringLiteral("_q_qlineeditclearaction"));
            QCOMPARE(clear.size(), 1);
            clear.front()->trigger();
            // Waits with the event loop running, since the search may end only after the click has
            // been handled and not within trigger itself.
            QTRY_VERIFY(box->isHidden());
            QVERIFY(Control<QListWidget>(b, "Resultados")->isHidden());
        }
    }

    void searchCoversTheListsWithoutAGap() {
        // The box and its results cover the lists' panel together: a row left between them
        // would show a sliver of the lists' lines and of the splitter under the results.
        MakeFolder(Dir(), "Alfa", {{"Receta de pan", "http://pan.test/"}});
        TBook& b = Show();
        b.ShowSearch();
        const QRect lists = Control<QWidget>(b, "Panel1")->geometry();
        const QRect box = Control<QLineEdit>(b, "buscar")->geometry();
        const QRect results = Control<QListWidget>(b, "Resultados")->geometry();
        QCOMPARE(box.top(), lists.top());
        // The bottom of a QRect is its last row, top + height - 1, so the next widget without a
        // gap starts one row below it. The lower edges are compared directly.
        QCOMPARE(results.top(), box.bottom() + 1);
        QCOMPARE(results.bottom(), lists.bottom());
        for (const QRect& r : {box, results}) {
            QCOMPARE(r.left(), lists.left());
            QCOMPARE(r.width(), lists.width());
        }
    }

    void searchFunction() {
        MakeFolder(Dir(), "Alfa", {{"A\xF1o nuevo", "http://a.test/"}, {"x", "http://A\xD1O.test/", true}});
        // The folder Missing has no files and is passed over. The search takes ñ and Ñ as the same
        // letter, though they are different bytes in the file, and leaves out the Deleted record
        // whose address would also match.
        const auto hits = SearchBookmarks(Dir(), {"Alfa", "Missing"}, QString::fromUtf8("AÑO"));
        QCOMPARE(hits.size(), size_t(1));
        QCOMPARE(hits[0].Record, 0);
        // An empty text is contained in every description. It must give no hits at all, not the
        // whole folder.
        QVERIFY(SearchBookmarks(Dir(), {"Alfa"}, "").empty());
    }

    void foldersReplacedWhileShown() {
        MakeFolder(Dir(), "Alfa", {{"A", "http://a.test/"}, {"B", "http://b.test/"}});
        TBook& b = Show();
        Select(1);
        // An update closes the folder and replaces its files.
        session_->CloseFolder();
        // The second line was B when it was selected and is Otro in the new files. The window had
        // let go of the folder, so the command opens it again and uses what is now at the selected
        // line.
        MakeFolder(Dir(), "Alfa", {{"Nuevo", "http://nuevo.test/"}, {"Otro", "http://otro.test/"}});
        MakeFolder(Dir(), "Beta", {});
        // A command before the list is rebuilt acts on the folder's current lines.
        b.Abrir();
        QCOMPARE(host_.calls, Q({"NavigateCurrent http://otro.test/"}));
        Show();
        session_->CloseFolder();
        MakeFolder(Dir(), "Alfa", {{"Tercero", "http://t.test/"}});
        // The notice makes the window rebuild its folder list and lines and open the folder again.
        // Beta, written earlier, has to appear in the list as well.
        session_->NotifyFoldersReplaced();
        QCOMPARE(b.FolderNames(), Q({"Alfa", "Beta"}));
        QCOMPARE(b.Session().CurrentFolder(), QString("Alfa"));
        QCOMPARE(Lines(), Q({"Tercero"}));
        QVERIFY(b.Session().Folder().IsOpen());
        // A folder deleted under the window is not made again by a command.
        session_->CloseFolder();
        DeleteFolder(Dir(), "Alfa");
        // The window still shows the line of a folder whose files are gone. Adding a page or
        // saving notes must first see whether the folder exists, since writing would otherwise
        // bring back an empty Alfa.
        b.BAnadirGClick();
        b.BgrabarClick();
        QVERIFY(!QFile::exists(Dir() + "/Alfa.dbb"));
        QVERIFY(!host_.locked);
    }

    // --- texts beyond Windows-1252 ------------------------------------------------------

    void textsBeyondWindows1252_data() {
        // Characters that Windows-1252 lacks are stored as decimal references, those it has as
        // their single byte. So é is one byte while each Greek letter takes six, and the window
        // must show the original text in both cases.
        QTest::addColumn<QString>("how"); // add: the page's title; describe: typed; file: stored
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("line");
        const QString greek = QString::fromUtf8("Ωμέγα");
        const QByteArray greekStored("&#937;&#956;&#941;&#947;&#945;");
        QTest::newRow("a Greek title") << "add" << greek << greekStored << greek;
        QTest::newRow("a title with an emoji and Chinese")
            << "add" << QString::fromUtf8("Café ☕ 中文 😀") << QByteArray("Caf\xE9 &#9749; &#20013;&#25991; &#128512;")
            << QString::fromUtf8("Café ☕ 中文 😀");
        // 255 bytes hold 42 references of six bytes; the 43rd is not split.
        QTest::newRow("a long title cut at a whole reference")
            << "add" << QString(60, QChar(0x3A9)) << QByteArray("&#937;").repeated(42) << QString(42, QChar(0x3A9));
        // The euro sign is byte 80 in Windows-1252, where Latin-1 has a control character. Storing
        // it as a reference would change how titles of this kind have been written.
        QTest::newRow("a Windows-1252 title as before") << "add" << QString::fromUtf8("Año €") << QByteArray("A\xF1o \x80")
                                                        << QString::fromUtf8("Año €");
        QTest::newRow("a Cyrillic description typed")
            << "describe" << QString::fromUtf8("Москва") << QByteArray("&#1052;&#1086;&#1089;&#1082;&#1074;&#1072;")
            << QString::fromUtf8("Москва");
        // These look like references but are not the form the store writes: 65 is below 256, one
        // is a name and one is hexadecimal. They are shown as they stand, so old descriptions do
        // not change their meaning.
        QTest::newRow("a file written before reads as it did")
            << "file" << QString() << QByteArray("&#65; &amp; &#x3A9; \xF1") << QString::fromUtf8("&#65; &amp; &#x3A9; ñ");
    }
    void textsBeyondWindows1252() {
        QFETCH(QString, how);
        QFETCH(QString, text);
        QFETCH(QByteArray, stored);
        QFETCH(QString, line);
        MakeFolder(Dir(), "Alfa", {{how == "file" ? stored.toStdString() : std::string("A"), "http://a.test/"}});
        TBook& b = Show();
        if (how == "add") {
            host_.location = "http://nuevo.test/";
            host_.caption = text;
            b.BAnadirGClick();
        } else if (how == "describe") {
            WhenShown(b.VCModLink(), [&](QDialog*) {
                b.VCModLink()->Nomcarpeta->setText(text);
                QTest::keyClick(b.VCModLink()->Nomcarpeta, Qt::Key_Return);
            });
            b.BModificarGClick();
        }
        const auto records = Records(Dir(), "Alfa");
        // Looked up by address, because the stored text begins with an ampersand or a letter
        // according to the row and the record's place in the sorted file changes with it.
        const auto it = std::find_if(records.begin(), records.end(), [&](const TBookmarkRecord& r) {
            return r.Address == (how == "add" ? "http://nuevo.test/" : "http://a.test/");
        });
        QVERIFY(it != records.end());
        QCOMPARE(QByteArray::fromStdString(it->Description), stored);
        // The raw bytes above and the shown line here are compared separately: a fault made both
        // in writing and in reading would cancel out if only the line were checked.
        QCOMPARE(Control<TCheckList>(b, "Browse")->currentItem()->text(), line);
        // The same on the next showing, read from the file.
        b.DBCloseClick();
        Show();
        QVERIFY(Lines().contains(line));
    }

    void notesBeyondWindows1252AreSavedAndShown() {
        MakeFolder(Dir(), "Alfa", {{"Uno", "http://u.test/"}});
        TBook& b = Show();
        const QString memo = QString::fromUtf8("Ωμέγα\nпланы на 😀");
        Control<QPlainTextEdit>(b, "Memo")->setPlainText(memo);
        b.BgrabarClick();
        const auto r = Records(Dir(), "Alfa")[0];
        // Each line of the memo is converted and ends with a carriage return and line feed, the
        // last one too. The spaces stay plain bytes between the references, and the emoji is one
        // reference for the whole character, not one for each half of its surrogate pair.
        QCOMPARE(Run(Dir(), "Alfa", r.NotesOffset, r.NotesSize),
                 std::string("&#937;&#956;&#941;&#947;&#945;\r\n&#1087;&#1083;&#1072;&#1085;&#1099; &#1085;&#1072; "
                             "&#128512;\r\n"));
        Control<QPlainTextEdit>(b, "Memo")->clear();
        b.FillBookmarks(0);
        QCOMPARE(Control<QPlainTextEdit>(b, "Memo")->toPlainText(), memo);
    }

    void searchBeyondWindows1252() {
        // The description is stored as references, so the search must compare decoded texts: μέγα
        // does not occur in the bytes of the file. The hit is listed in readable form with its
        // folder's name.
        MakeFolder(Dir(), "Alfa", {{"&#937;&#956;&#941;&#947;&#945; griego", "http://g.test/"}, {"Otro", "http://o.test/"}});
        TBook& b = Show();
        b.ShowSearch();
        Control<QLineEdit>(b, "buscar")->setText(QString::fromUtf8("μέγα"));
        QCOMPARE(Control<QListWidget>(b, "Resultados")->count(), 1);
        QCOMPARE(Control<QListWidget>(b, "Resultados")->item(0)->text(), QString::fromUtf8("Ωμέγα griego  (Alfa)"));
    }

    // --- lines and records ----------------------------------------------------------------

    void aDropIsACopyWhateverTheKeys_data() {
        // The modifier keys change the action Qt proposes to the drop. What the window answers
        // must not depend on it.
        QTest::addColumn<int>("proposed");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("plain drag") << int(Qt::CopyAction) << int(Qt::NoModifier);
        QTest::newRow("Shift proposes a move") << int(Qt::MoveAction) << int(Qt::ShiftModifier);
        QTest::newRow("Ctrl proposes a copy") << int(Qt::CopyAction) << int(Qt::ControlModifier);
    }
    // The source of a drag removes its line when it is told that a move took place. The menu
    // decides later whether to move or copy, so at the drop itself the list must lose nothing.
    void aDropIsACopyWhateverTheKeys() {
        QFETCH(int, proposed);
        QFETCH(int, modifiers);
        MakeFolder(Dir(), "Alfa", {{"A", "http://a.test/"}, {"B", "http://b.test/"}});
        MakeFolder(Dir(), "Beta", {});
        TBook& b = Show();
        Select(1);
        std::unique_ptr<QMimeData> data(Control<TCheckList>(b, "Browse")->DragData(1));
        const QPoint at = Control<TFolderList>(b, "Lista")->visualItemRect(b.FolderItem("Beta")).center();
        const auto keys = Qt::KeyboardModifiers(modifiers);
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, keys);
        // The constructor only lists the possible actions. The action is set on each event as Qt
        // would do for the pressed keys, on all three so that they agree.
        enter.setDropAction(Qt::DropAction(proposed));
        QCoreApplication::sendEvent(Control<TFolderList>(b, "Lista")->viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, keys);
        move.setDropAction(Qt::DropAction(proposed));
        QCoreApplication::sendEvent(Control<TFolderList>(b, "Lista")->viewport(), &move);
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, keys);
        drop.setDropAction(Qt::DropAction(proposed));
        QCoreApplication::sendEvent(Control<TFolderList>(b, "Lista")->viewport(), &drop);
        QVERIFY(drop.isAccepted());
        // What the drag's source is told: a copy, so it takes no line out.
        QCOMPARE(drop.dropAction(), Qt::CopyAction);
        QVERIFY(Control<QMenu>(b, "PopCopia")->isVisible());
        // Cancelling the menu after an accepted drop must leave both folders as they were: A and B
        // still have their lines and Beta is empty.
        Control<QAction>(b, "PopCopiaCancelar")->trigger();
        Control<QMenu>(b, "PopCopia")->hide();
        QCOMPARE(Lines(), Q({"A", "B"}));
        QCOMPARE(Q(Descriptions(Dir(), "Beta")), QStringList());
    }

    void aLineTakenOutOfTheListTakesNoOtherRecordWithIt() {
        MakeFolder(Dir(), "Alfa", {{"A", "a"}, {"X", "x", true}, {"B", "b"}, {"C", "c"}});
        TBook& b = Show();
        // What a move reported by a drop used to do to the list: its line goes, by the view.
        delete Control<TCheckList>(b, "Browse")->takeItem(1);
        Select(1);
        QCOMPARE(Control<TCheckList>(b, "Browse")->currentItem()->text(), QString("C"));
        // Both the question and the file must speak of C. Afterwards the list is filled again from
        // the file, so B, which had lost only its line, is back.
        b.BEliminarGClick();
        QCOMPARE(boxes_->boxes.size(), size_t(1));
        QVERIFY(boxes_->boxes[0].text.contains("\n\nC\n\n"));
        QCOMPARE(Q(Descriptions(Dir(), "Alfa")), Q({"A", "X", "B"}));
        QCOMPARE(Lines(), Q({"A", "B"}));
    }

    // --- another writer changed the folder shown ------------------------------------------

    void anotherWriterChangedTheFolder_data() {
        // For each command, the contents of both folders after it ran on files that someone else
        // has just replaced. The command must follow bookmark B by its address into the new files,
        // not use the place it had in the old ones.
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("keepB"); // the new files still hold the bookmark B
        QTest::addColumn<QStringList>("alfa");
        QTest::addColumn<QStringList>("beta");
        QTest::addColumn<QString>("counter");
        // Alfa showed A, B, C with B marked; a package put B (with notes), P and Z in its place.
        QTest::newRow("add") << "add" << true << Q({"B", "Example", "P", "Z"}) << QStringList() << "4";
        QTest::newRow("delete") << "delete" << true << Q({"P", "Z"}) << QStringList() << "4";
        // The package has no B, so there is nothing to delete. Taking record 1 instead would
        // remove Z; the expected file keeps P and Z, and the counter does not move.
        QTest::newRow("delete a bookmark the package does not hold")
            << "delete" << false << Q({"P", "Z"}) << QStringList() << "3";
        QTest::newRow("describe") << "describe" << true << Q({"Beta", "P", "Z"}) << QStringList() << "3";
        QTest::newRow("notes") << "notes" << true << Q({"B", "P", "Z"}) << QStringList() << "3";
        QTest::newRow("check") << "check" << true << Q({"B", "P", "Z"}) << QStringList() << "3";
        QTest::newRow("move") << "move" << true << Q({"P", "Z"}) << Q({"B"}) << "3";
    }
    // B was record 1 in the old files and is record 0 in the new ones. A command that trusted the
    // old number would work on P.
    void anotherWriterChangedTheFolder() {
        QFETCH(QString, command);
        QFETCH(bool, keepB);
        QFETCH(QStringList, alfa);
        QFETCH(QStringList, beta);
        QFETCH(QString, counter);
        MakeFolder(Dir(), "Alfa", {{"A", "http://a.test/"}, {"B", "http://b.test/"}, {"C", "http://c.test/"}});
        MakeFolder(Dir(), "Beta", {});
        TBook& b = Show();
        Select(1);
        QCOMPARE(Control<TCheckList>(b, "Browse")->currentItem()->text(), QString("B"));
        // The package's files are written beside the folder's and renamed over them, as an
        // installer does, while the window holds the folder open.
        std::vector<Mark> package;
        if (keepB) package.push_back({"B", "http://b.test/", false, false, std::string("del paquete\r\n")});
        package.push_back({"P", "http://p.test/"});
        package.push_back({"Z", "http://z.test/"});
        MakeFolder(Dir(), "Nuevo", package);
        for (const char* ext : {".mbb", ".dbb"}) {
            // Renaming swaps the names on the disk, but a file already open goes on showing the
            // old contents. The window therefore has to notice that the files under the folder's
            // names are new ones and open them again before it writes.
            QVERIFY(std::rename(QFile::encodeName(Dir() + "/Nuevo" + ext).constData(),
                                QFile::encodeName(Dir() + "/Alfa" + ext).constData()) == 0);
        }

        if (command == "add") {
            b.BAnadirGClick();
        } else if (command == "delete") {
            b.BEliminarGClick();
            QCOMPARE(boxes_->boxes.size(), size_t(1));
            // The question still names B, the line the person sees, even in the row where the new
            // files no longer hold it.
            QVERIFY(boxes_->boxes[0].text.contains("\n\nB\n\n"));
        } else if (command == "describe") {
            WhenShown(b.VCModLink(), [&](QDialog*) {
                b.VCModLink()->Nomcarpeta->setText("Beta");
                QTest::keyClick(b.VCModLink()->Nomcarpeta, Qt::Key_Return);
            });
            b.BModificarGClick();
        } else if (command == "notes") {
            Control<QPlainTextEdit>(b, "Memo")->setPlainText("nota nueva");
            b.BgrabarClick();
        } else if (command == "check") {
            Control<TCheckList>(b, "Browse")->item(1)->setCheckState(Qt::Checked);
        } else if (command == "move") {
            std::unique_ptr<QMimeData> data(Control<TCheckList>(b, "Browse")->DragData(1));
            const QPoint at = Control<TFolderList>(b, "Lista")->visualItemRect(b.FolderItem("Beta")).center();
            QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(Control<TFolderList>(b, "Lista")->viewport(), &enter);
            QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(Control<TFolderList>(b, "Lista")->viewport(), &drop);
            QVERIFY(Control<QMenu>(b, "PopCopia")->isVisible());
            Control<QAction>(b, "PopCopiaMover")->trigger();
            Control<QMenu>(b, "PopCopia")->hide();
        }
        QCOMPARE(Q(Descriptions(Dir(), "Alfa")), alfa);
        QCOMPARE(Q(Descriptions(Dir(), "Beta")), beta);
        QCOMPARE(QString::fromStdString(Counter(host_.prefs)), counter);
        // The window shows the folder as it now is.
        QCOMPARE(Lines(), alfa);
        for (const auto& r : Records(Dir(), command == "move" ? "Beta" : "Alfa")) {
            if (r.Address != "http://b.test/") continue;
            // B's notes came with the package and must survive every command except the one that
            // replaces them. Writing back the old record, which had none, would lose them. The
            // tick is likewise expected only after the command that sets it.
            QCOMPARE(Run(Dir(), command == "move" ? "Beta" : "Alfa", r.NotesOffset, r.NotesSize),
                     std::string(command == "notes" ? "nota nueva\r\n" : "del paquete\r\n"));
            QCOMPARE(r.IsChecked(), command == "check");
        }
        QVERIFY(!host_.locked);
    }

    // --- bookmarks that travel -------------------------------------------------------------

    void importingThroughTheMenu() {
        // Viajes exists already with one bookmark and the imported file brings a folder of that
        // name, so the import has to merge. Zoo is there to be the folder shown beforehand.
        MakeFolder(Dir(), "Viajes", {{"Tren", "http://tren.test/"}});
        MakeFolder(Dir(), "Zoo", {{"Z", "http://z.test/"}});
        const QString file = tmp_->file("de otro navegador.html");
        testing_helpers::WriteFile(file, "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>"
                                         "<DT><H3>Viajes</H3><DL><p>"
                                         "<DT><A HREF=\"http://tren.test/\">Tren otra vez</A>"
                                         "<DT><A HREF=\"http://avion.test/\">Avi\xC3\xB3n</A></DL><p>"
                                         "<DT><H3>Museos</H3><DL><p>"
                                         "<DT><A HREF=\"http://prado.test/\">Prado</A>"
                                         "<DT><A HREF=\"javascript:alert(1)\">Script</A></DL><p></DL><p>");
        TBook& b = Show();
        // Zoo is shown first, so that ending in Viajes is the work of the import and not where the
        // window happened to be.
        b.SelectFolder("Zoo");
        b.FillBookmarks(0);
        std::vector<TFileQuestion> questions;
        // AskFile stands in for the file dialog: it keeps the question for checking and returns
        // the path a person would have picked.
        b.AskFile = [&](const TFileQuestion& q) {
            questions.push_back(q);
            return file;
        };
        Control<QAction>(b, "ActImportar")->trigger();
        QCOMPARE(questions.size(), size_t(1));
        QVERIFY(!questions[0].Save);
        QCOMPARE(questions[0].Caption, QString("Importar favoritos"));
        QVERIFY(questions[0].Filter.contains("*.html *.htm"));
        QVERIFY(questions[0].Filter.contains("(*)"));
        // The report, in a box captioned as the window's others.
        QCOMPARE(boxes_->boxes.size(), size_t(1));
        QCOMPARE(boxes_->boxes[0].caption, QString("Belvane Club"));
        // Of the four links, two are taken: Avión and Prado. One of the two left out has an
        // address that Viajes already holds, under another title, and the other is a script and
        // not a page.
        QCOMPARE(boxes_->boxes[0].text, QString("2 favoritos en 2 carpetas; 2 omitidos"));
        // The folder list holds the new folder; the first folder that received bookmarks
        // is shown. The existing one was merged into.
        QCOMPARE(b.FolderNames(), Q({"Museos", "Viajes", "Zoo"}));
        QCOMPARE(b.Session().CurrentFolder(), QString("Viajes"));
        QCOMPARE(ListaLine(), QString("Viajes"));
        QCOMPARE(Lines(), Q({"Avión", "Tren"}));
        QCOMPARE(Q(Descriptions(Dir(), "Museos")), Q({"Prado"}));
        // Imported bookmarks have no picture until one is taken.
        for (const auto& r : Records(Dir(), "Viajes")) QCOMPARE(r.HasPicture(), false);
        // Commands act on the folder shown.
        Control<TCheckList>(b, "Browse")->setCurrentRow(0);
        b.BEliminarGClick();
        QCOMPARE(Q(Descriptions(Dir(), "Viajes")), Q({"Tren"}));
    }

    // An empty message marks the cancelled dialog, after which nothing is said. The other rows
    // separate a file that cannot be read from one that was read but is no bookmark file.
    void importRefusals_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("message"); // "" for none
        QTest::newRow("cancelled") << "cancel" << "";
        QTest::newRow("missing file") << "missing" << "No se puede leer el archivo";
        QTest::newRow("a folder") << "folder" << "No se puede leer el archivo";
        QTest::newRow("a picture") << "picture" << "El archivo no es un archivo de favoritos";
        QTest::newRow("a page of another kind") << "page" << "El archivo no es un archivo de favoritos";
        QTest::newRow("an empty file") << "empty" << "El archivo no es un archivo de favoritos";
    }
    // For the missing file the path is left as it is, since nothing has been created there. For
    // the folder row a directory is made under the name of the file, so the path exists but cannot
    // be read as one.
    void importRefusals() {
        QFETCH(QString, what);
        QFETCH(QString, message);
        MakeFolder(Dir(), "Viajes", {{"Tren", "http://tren.test/"}});
        QString path = tmp_->file("archivo.html");
        if (what == "folder") {
            QDir().mkpath(path);
        } else if (what == "picture") {
            testing_helpers::WriteFile(path, Thumbnail(kRed));
        } else if (what == "page") {
            // A web page with a link in it is not enough: without the heading of a bookmark file
            // it is refused, or any saved page could be imported by mistake.
            testing_helpers::WriteFile(path, "<html><body><a href=\"http://a.test/\">A</a></body></html>");
        } else if (what == "empty") {
            testing_helpers::WriteFile(path, "");
        }
        const auto before = Records(Dir(), "Viajes");
        TBook& b = Show();
        b.AskFile = [&](const TFileQuestion&) { return what == "cancel" ? QString() : path; };
        b.ImportarClick();
        if (message.isEmpty()) {
            QCOMPARE(boxes_->boxes.size(), size_t(0));
        } else {
            QCOMPARE(boxes_->boxes.size(), size_t(1));
            QCOMPARE(boxes_->boxes[0].caption, QString("Belvane Club"));
            QCOMPARE(boxes_->boxes[0].text, message + ":\n\n" + path);
        }
        // Nothing written: the one folder as it was.
        QCOMPARE(b.FolderNames(), Q({"Viajes"}));
        QCOMPARE(QDir(Dir()).entryList({"*.dbb"}), Q({"Viajes.dbb"}));
        QCOMPARE(Records(Dir(), "Viajes").size(), before.size());
        QCOMPARE(Lines(), Q({"Tren"}));
    }

    void exportingThroughTheMenu() {
        MakeFolder(Dir(), "Viajes", {{"Tren", "http://tren.test/", false, true, std::string("nota\r\n"), kGreen}});
        MakeFolder(Dir(), "Museos", {{"Prado", "http://prado.test/"}});
        // The folder for the exported file is made beforehand, in a place of its own, so that the
        // listing at the end shows just what the export left there.
        const QString target = tmp_->file("salida/favoritos.html");
        QDir().mkpath(tmp_->file("salida"));
        // A file already there is replaced whole.
        testing_helpers::WriteFile(target, QByteArray(100000, 'x'));
        TBook& b = Show();
        std::vector<TFileQuestion> questions;
        b.AskFile = [&](const TFileQuestion& q) {
            questions.push_back(q);
            return target;
        };
        Control<QAction>(b, "ActExportar")->trigger();
        QCOMPARE(questions.size(), size_t(1));
        QVERIFY(questions[0].Save);
        QCOMPARE(questions[0].Caption, QString("Exportar favoritos"));
        QCOMPARE(QFileInfo(questions[0].Proposed).fileName(), QString("favoritos.html"));
        QCOMPARE(boxes_->boxes.size(), size_t(0));
        // Every folder, as a bookmark file that reads back as it was.
        const QByteArray written = testing_helpers::ReadFile(target);
        QVERIFY(written.startsWith("<!DOCTYPE NETSCAPE-Bookmark-file-1>"));
        // The file is read back with the import's own parser, so the test asks whether the
        // bookmarks survive the journey and not how the page is laid out. Museos comes first
        // although it was written second: the export follows the order of the names.
        const TTravelFile read = ParseNetscapeBookmarks(written);
        QCOMPARE(read.Folders.size(), size_t(2));
        QCOMPARE(read.Folders[0].Path, QStringList{"Museos"});
        QCOMPARE(read.Folders[1].Path, QStringList{"Viajes"});
        QCOMPARE(read.Folders[1].Links.at(0).Title, QString("Tren"));
        // The stored notes end with a line break, which is not part of the text that travels.
        QCOMPARE(read.Folders[1].Links.at(0).Notes, QString("nota"));
        QVERIFY(read.Folders[1].Links.at(0).Checked);
        QVERIFY(!read.Folders[1].Links.at(0).Picture.isEmpty());
        // Nothing is left beside it.
        QCOMPARE(QDir(tmp_->file("salida")).entryList(QDir::Files | QDir::Hidden), Q({"favoritos.html"}));
    }

    void anExportThatCannotBeWrittenSaysSo() {
        MakeFolder(Dir(), "Viajes", {{"Tren", "http://tren.test/"}});
        // The folder in this path does not exist. The export must report it with the path and must
        // not create the folder.
        const QString target = tmp_->file("no existe/favoritos.html");
        TBook& b = Show();
        b.AskFile = [&](const TFileQuestion&) { return target; };
        b.ExportarClick();
        QCOMPARE(boxes_->boxes.size(), size_t(1));
        QCOMPARE(boxes_->boxes[0].caption, QString("Belvane Club"));
        QCOMPARE(boxes_->boxes[0].text, "No se pudo escribir el archivo:\n\n" + target);
        QVERIFY(!QFileInfo::exists(target));
        // Cancelled, nothing is asked of the disk and nothing is said.
        b.AskFile = [&](const TFileQuestion&) { return QString(); };
        b.ExportarClick();
        // The count is still the one box of the failed export, so cancelling added none.
        QCOMPARE(boxes_->boxes.size(), size_t(1));
    }

    // --- fresh thumbnails ----------------------------------------------------------------

    QColor StoredColour(const QString& folder, const std::string& description) const {
        // Reads the picture from the files and not from the window. An invalid colour means that
        // the bookmark is missing, Deleted or without a picture. The middle pixel is used, away
        // from the edges. Qt Test does not run this as a test, since it has parameters and a
        // result.
        for (const auto& r : Records(Dir(), folder)) {
            if (r.Description != description || r.IsDeleted()) continue;
            if (!r.HasPicture()) return QColor();
            const std::string jpeg = Run(Dir(), folder, r.PictureOffset, r.PictureSize);
            const QImage picture = platform::DecodeJpeg(QByteArray(jpeg.data(), qsizetype(jpeg.size())));
            return picture.pixelColor(picture.width() / 2, picture.height() / 2);
        }
        return QColor();
    }
    // An invalid colour must not pass as a match, so it is ruled out before the loose comparison.
    static bool Same(QColor a, QColor b) { return a.isValid() && Near(a.rgb(), b); }

    void refreshingTheSelectedBookmark() {
        MakeFolder(Dir(), "Alfa", {{"A", "http://a.test/", false, false, std::nullopt, kRed},
                                   {"B", "http://b.test/", false, false, std::string("nota\r\n"), kRed}});
        FakePictureTaker taker;
        // The host lends the taker before the window is shown. The fake keeps what was asked of it
        // and answers only when the test says so, which lets the test act in the middle of a
        // refresh.
        host_.taker = &taker;
        TBook& b = Show();
        // An unusual value, so finding it in the request proves that the window passes its own
        // setting on.
        b.PageTimeoutMs = 1234;
        Select(1);
        Control<QAction>(b, "ActActualizarImagen")->trigger();
        QCOMPARE(taker.asked, Q({"http://b.test/"}));
        QCOMPARE(taker.timeouts, QList<int>{1234});
        QVERIFY(Control<QProgressBar>(b, "Progreso")->isVisible());
        QVERIFY(Control<QToolButton>(b, "BCancelar")->isVisible());
        QCOMPARE(Control<QProgressBar>(b, "Progreso")->maximum(), 1);
        // The window stays usable meanwhile; notes typed and not saved yet stay while the
        // picture changes.
        Select(0);
        Select(1);
        QCOMPARE(Control<QPlainTextEdit>(b, "Memo")->toPlainText(), QString("nota"));
        Control<QPlainTextEdit>(b, "Memo")->setPlainText("a medio escribir");
        taker.Answer(Thumbnail(kGreen));
        QVERIFY(Same(StoredColour("Alfa", "B"), kGreen));
        QVERIFY(Same(StoredColour("Alfa", "A"), kRed));
        // The point is the centre of a 258 by 156 picture. The window must show the new picture at
        // once, as the refreshed bookmark is the one selected, and must do so without filling the
        // memo again.
        QVERIFY(Near(Shown().pixel(129, 78), kGreen));
        QCOMPARE(Control<QPlainTextEdit>(b, "Memo")->toPlainText(), QString("a medio escribir"));
        QCOMPARE(Lines(), Q({"A", "B"}));
        QCOMPARE(Line(), 1);
        QVERIFY(!Control<QProgressBar>(b, "Progreso")->isVisible());
        QVERIFY(!Control<QToolButton>(b, "BCancelar")->isVisible());
        QVERIFY(Control<QLabel>(b, "lblImagenes")->isVisible());
        QCOMPARE(Control<QLabel>(b, "lblImagenes")->text(), QString("Imágenes actualizadas: 1; fallidas: 0"));
        QVERIFY(!b.Refreshing());
        // A stored picture counts as a change, as adding a page again does.
        QCOMPARE(Counter(host_.prefs), std::string("4"));
        QVERIFY(!host_.locked);
    }

    // Letter k of the answers is what happens to page k, and letter k of the colours is what is
    // stored for it afterwards. A failed page keeps what it had: red for A and B, nothing for C,
    // which started without a picture.
    void refreshingTheFolder_data() {
        QTest::addColumn<QString>("answers"); // per page: g(reen), b(lue), f(ailed)
        QTest::addColumn<QString>("colours"); // A, B, C afterwards: r(ed), g, b, -(none)
        QTest::addColumn<QString>("status");
        QTest::newRow("all") << "gbg" << "gbg" << "Imágenes actualizadas: 3; fallidas: 0";
        QTest::newRow("a failed page keeps its picture") << "gfb" << "grb" << "Imágenes actualizadas: 2; fallidas: 1";
        QTest::newRow("a failed page without a picture") << "bgf" << "bg-" << "Imágenes actualizadas: 2; fallidas: 1";
        QTest::newRow("all failed") << "fff" << "rr-" << "Imágenes actualizadas: 0; fallidas: 3";
    }
    // The pages are asked for one after another, each answer leading to the next request. X is
    // Deleted and must be missing from the requests, so the maximum is 3 although the file has
    // four records.
    void refreshingTheFolder() {
        QFETCH(QString, answers);
        QFETCH(QString, colours);
        QFETCH(QString, status);
        // A Deleted record between the lines is no page to take.
        MakeFolder(Dir(), "Alfa", {{"A", "http://a.test/", false, false, std::nullopt, kRed},
                                   {"X", "http://x.test/", true},
                                   {"B", "http://b.test/", false, false, std::nullopt, kRed},
                                   {"C", "http://c.test/"}});
        FakePictureTaker taker;
        host_.taker = &taker;
        TBook& b = Show();
        // C is selected because it is the one bookmark that begins without a picture, so the label
        // at the end shows whether the window follows the file.
        Select(2);
        Control<QAction>(b, "ActActualizarImagenes")->trigger();
        QCOMPARE(Control<QProgressBar>(b, "Progreso")->maximum(), 3);
        for (int k = 0; k < 3; ++k) {
            // The bar stands at the number of pages finished: 0 while the first one loads, 2 while
            // the last does. A failure moves it on as well.
            QCOMPARE(Control<QProgressBar>(b, "Progreso")->value(), k);
            const QChar a = answers[k];
            if (a == 'f')
                taker.Fail();
            else
                taker.Answer(Thumbnail(a == 'g' ? kGreen : kBlue));
        }
        QCOMPARE(taker.asked, Q({"http://a.test/", "http://b.test/", "http://c.test/"}));
        const std::string names[] = {"A", "B", "C"};
        for (int k = 0; k < 3; ++k) {
            const QColor c = StoredColour("Alfa", names[k]);
            const QChar want = colours[k];
            if (want == '-')
                QVERIFY2(!c.isValid(), names[k].c_str());
            else
                QVERIFY2(Same(c, want == 'g' ? kGreen : want == 'b' ? kBlue : kRed), names[k].c_str());
        }
        QCOMPARE(Control<QLabel>(b, "lblImagenes")->text(), status);
        QVERIFY(!Control<QProgressBar>(b, "Progreso")->isVisible());
        // The line shown shows its picture as it now is.
        QCOMPARE(Line(), 2);
        // C can only end green, blue or without a picture. It had no red one to keep.
        if (colours[2] == '-')
            QVERIFY(Control<QLabel>(b, "Imagen")->pixmap().isNull());
        else
            QVERIFY(Near(Shown().pixel(129, 78), colours[2] == 'g' ? kGreen : kBlue));
        QCOMPARE(taker.cancels, 0);
    }

    // Three ways to stop a refresh while a page is loading. All have to cancel the taker once;
    // they differ in whether the status line stays.
    void cancellingMidFolder_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancelar") << "button";
        QTest::newRow("another folder") << "folder";
        QTest::newRow("closing the window") << "close";
    }
    // A is done and B is loading when the refresh stops. Beta holds the same address as the page
    // in progress, so a late picture stored by address in whichever folder is open would be caught
    // there.
    void cancellingMidFolder() {
        QFETCH(QString, how);
        MakeFolder(Dir(), "Alfa", {{"A", "http://a.test/", false, false, std::nullopt, kRed},
                                   {"B", "http://b.test/", false, false, std::nullopt, kRed},
                                   {"C", "http://c.test/", false, false, std::nullopt, kRed}});
        MakeFolder(Dir(), "Beta", {{"B", "http://b.test/", false, false, std::nullopt, kRed}});
        FakePictureTaker taker;
        host_.taker = &taker;
        TBook& b = Show();
        Control<QAction>(b, "ActActualizarImagenes")->trigger();
        taker.Answer(Thumbnail(kGreen));
        QCOMPARE(taker.current, QString("http://b.test/"));
        if (how == "button") {
            QTest::mouseClick(Control<QToolButton>(b, "BCancelar"), Qt::LeftButton);
        } else if (how == "folder") {
            Click(b.FolderItem("Beta"));
            QCOMPARE(b.Session().CurrentFolder(), QString("Beta"));
        } else {
            b.DBCloseClick();
        }
        QCOMPARE(taker.cancels, 1);
        QVERIFY(!b.Refreshing());
        QVERIFY(!Control<QProgressBar>(b, "Progreso")->isVisible());
        QVERIFY(!Control<QToolButton>(b, "BCancelar")->isVisible());
        // The page's picture arriving all the same is nobody's: nothing more is stored,
        // in the folder refreshed or in the one shown now.
        taker.current = "http://b.test/";
        // The fake is given B's page again and answers as if the cancelled request had finished
        // after all. The window must recognise that it no longer waits for it.
        taker.Answer(Thumbnail(kBlue));
        QVERIFY(Same(StoredColour("Alfa", "A"), kGreen));
        QVERIFY(Same(StoredColour("Alfa", "B"), kRed));
        QVERIFY(Same(StoredColour("Alfa", "C"), kRed));
        QVERIFY(Same(StoredColour("Beta", "B"), kRed));
        // Two requests, for A and for B. C must not have been asked for after the cancel.
        QCOMPARE(taker.asked.size(), 2);
        // Cancelled by its button, the status tells what was done; otherwise it belongs to
        // no folder shown.
        QCOMPARE(Control<QLabel>(b, "lblImagenes")->isVisibleTo(&b), how == "button");
        if (how == "button") QCOMPARE(Control<QLabel>(b, "lblImagenes")->text(), QString("Imágenes actualizadas: 1; fallidas: 0"));
    }

    void aBookmarkDeletedInTheWindowMeanwhile() {
        MakeFolder(Dir(), "Alfa", {{"A", "http://a.test/", false, false, std::nullopt, kRed},
                                   {"B", "http://b.test/", false, false, std::nullopt, kRed},
                                   {"C", "http://c.test/", false, false, std::nullopt, kRed}});
        FakePictureTaker taker;
        host_.taker = &taker;
        TBook& b = Show();
        Control<QAction>(b, "ActActualizarImagenes")->trigger();
        taker.Answer(Thumbnail(kGreen));
        // While B's page loads, the person deletes A: B and C move up a record.
        Select(0);
        // B was record 1 when its page was asked for and is record 0 when the picture arrives.
        // Stored under the old number, the picture would go to C, so the record has to be found
        // again for each answer.
        b.BEliminarGClick();
        QCOMPARE(Lines(), Q({"B", "C"}));
        taker.Answer(Thumbnail(kBlue));
        taker.Answer(Thumbnail(kGreen));
        QVERIFY(Same(StoredColour("Alfa", "B"), kBlue));
        QVERIFY(Same(StoredColour("Alfa", "C"), kGreen));
        // A's picture was stored before A was deleted and still counts, so the total is 3.
        QCOMPARE(Control<QLabel>(b, "lblImagenes")->text(), QString("Imágenes actualizadas: 3; fallidas: 0"));
    }

    void aFolderChangedWhileItsPicturesAreTaken_data() {
        QTest::addColumn<bool>("keepB"); // the new files still hold the bookmark B
        QTest::addColumn<QString>("status");
        QTest::newRow("the bookmark is still there") << true << "Imágenes actualizadas: 2; fallidas: 0";
        // A bookmark that is no longer in the folder is neither updated nor failed: the total
        // stays at the 1 from A and no failure is reported.
        QTest::newRow("the bookmark is gone") << false << "Imágenes actualizadas: 1; fallidas: 0";
    }
    // Unlike the deletion above, this change is made by another writer, so the window has had no
    // part in it and learns of it only when it goes to store the picture.
    void aFolderChangedWhileItsPicturesAreTaken() {
        QFETCH(bool, keepB);
        QFETCH(QString, status);
        MakeFolder(Dir(), "Alfa", {{"A", "http://a.test/", false, false, std::nullopt, kRed},
                                   {"B", "http://b.test/", false, false, std::nullopt, kRed}});
        FakePictureTaker taker;
        host_.taker = &taker;
        TBook& b = Show();
        Control<QAction>(b, "ActActualizarImagenes")->trigger();
        taker.Answer(Thumbnail(kGreen));
        QCOMPARE(taker.current, QString("http://b.test/"));
        // While B's page loads, a package puts new files in Alfa's place, as an installer does.
        // B (the second bookmark shown) comes third in them.
        std::vector<Mark> package{{"0 primero", "http://0.test/", false, false, std::nullopt, kBlue},
                                  {"1 segundo", "http://1.test/", false, false, std::nullopt, kBlue}};
        if (keepB) package.push_back({"B", "http://b.test/", false, false, std::string("del paquete\r\n"), kBlue});
        package.push_back({"P", "http://p.test/", false, false, std::nullopt, kBlue});
        MakeFolder(Dir(), "Nuevo", package);
        for (const char* ext : {".mbb", ".dbb"}) {
            // The old files are replaced while the window has them open, so writing through the
            // open file would change contents that no longer belong to the folder's name.
            QVERIFY(std::rename(QFile::encodeName(Dir() + "/Nuevo" + ext).constData(),
                                QFile::encodeName(Dir() + "/Alfa" + ext).constData()) == 0);
        }
        taker.Answer(Thumbnail(kGreen));
        // Nothing of the package is lost; B, where it is now, has the new picture; the
        // window shows the folder as it now is.
        QCOMPARE(Q(Descriptions(Dir(), "Alfa")),
                 keepB ? Q({"0 primero", "1 segundo", "B", "P"}) : Q({"0 primero", "1 segundo", "P"}));
        QCOMPARE(Lines(), Q(Descriptions(Dir(), "Alfa")));
        QVERIFY(Same(StoredColour("Alfa", "0 primero"), kBlue));
        QVERIFY(Same(StoredColour("Alfa", "1 segundo"), kBlue));
        QVERIFY(Same(StoredColour("Alfa", "P"), kBlue));
        if (keepB) {
            QVERIFY(Same(StoredColour("Alfa", "B"), kGreen));
            const auto records = Records(Dir(), "Alfa");
            // Record 2 is B's place in the new files. Its notes come from the package and must
            // still be there beside the new picture.
            QCOMPARE(Run(Dir(), "Alfa", records[2].NotesOffset, records[2].NotesSize), std::string("del paquete\r\n"));
        }
        QCOMPARE(Control<QLabel>(b, "lblImagenes")->text(), status);
        QVERIFY(!b.Refreshing());
    }

    // Notes are stored with a break after every line, and the text has breaks only between lines.
    // The rows also cover files written otherwise: without the last break, or with single line
    // feeds and carriage returns.
    void notesConversions_data() {
        QTest::addColumn<QByteArray>("notes");
        QTest::addColumn<QString>("text");
        QTest::newRow("one line") << QByteArray("a\r\n") << "a";
        QTest::newRow("two lines") << QByteArray("a\r\nb\r\n") << "a\nb";
        QTest::newRow("no final break") << QByteArray("a\r\nb") << "a\nb";
        QTest::newRow("bare LF and CR") << QByteArray("a\nb\rc\n") << "a\nb\nc";
        QTest::newRow("Windows-1252") << QByteArray("ni\xF1o\r\n") << QString::fromUtf8("niño");
        QTest::newRow("beyond Windows-1252") << QByteArray("&#937;mega\r\n\xF1 &#1078; &#128512;\r\n")
                                             << QString::fromUtf8("Ωmega\nñ ж 😀");
        // References up to 255 are not decoded because the store has a byte of its own for such
        // characters. Text of this shape that a person typed has to come back unchanged.
        QTest::newRow("a reference to 255 or below is text") << QByteArray("&#65;&#241;\r\n") << "&#65;&#241;";
        QTest::newRow("empty") << QByteArray() << "";
    }
    void notesConversions() {
        QFETCH(QByteArray, notes);
        QFETCH(QString, text);
        QCOMPARE(TextFromNotes(notes.toStdString()), text);
        // The way back is checked on the text and not on the bytes: notes with bare line feeds
        // return with full breaks, so their bytes may change while their text does not.
        QCOMPARE(TextFromNotes(NotesFromText(text)), text);
    }
};

// Written out in place of Qt Test's ready-made main because the locale must be set before any
// window sorts its folders; the expected order with año before azul depends on it. The value
// returned is the number of failures, so zero means success.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The folder list sorts with the locale's collation, as on a Spanish desktop.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    BookTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_book.moc"
