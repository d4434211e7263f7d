// The graphic grid of new tabs with fake browser controls: when a new tab shows it, what it
// shows and how it follows the session, opening by mouse and keys (here, in the background,
// never a script or inline document), Back and Forward between grid and page, the filter,
// and the rules of the pictures that renew themselves.
#include "BrowserTestEnv.h"

#include "bookmarks/session/TBookSession.h"
#include "bookmarks/store/PictureDates.h"
#include "bookmarks/store/TBookmarkFolder.h"
#include "browser/TGraphicGrid.h"
#include "browser/TOpcionesInternet.h"
#include "browser/TPictureRenewal.h"
#include "browser/TTabSheet.h"
#include "platform/jpeg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using testing_helpers::BrowserTestEnv;
using testing_helpers::FakeBrowserControl;

namespace {

// Encodes one flat colour at exactly the thumbnail size. Encoding the same colour again gives the
// same bytes, which the fresh-picture case relies on. JPEG is lossy, so a colour read back is
// tested against a threshold and not for equality.
QByteArray Jpeg(const QColor& colour) {
    QImage image(bookmarks::kThumbnailWidth, bookmarks::kThumbnailHeight, QImage::Format_RGB32);
    image.fill(colour);
    return platform::EncodeJpeg(image, 75);
}

// One bookmark to write. An empty Picture means the record is stored without one, which is how "c
// sin imagen" comes to be a tile with no picture.
struct Mark {
    std::string Description, Address;
    QByteArray Picture;
};

// Writes straight to the store, without going through a session, so a test can also use it to play
// another program changing the same folders. On a folder that already exists it adds to what is
// there: the later call on "Noticias" takes the grid from 5 tiles to 6.
void MakeFolder(const QString& dir, const QString& name, const std::vector<Mark>& marks) {
    bookmarks::TBookmarkFolder folder(dir);
    folder.OpenFolder(name);
    for (const Mark& m : marks) {
        bookmarks::TBookmarkRecord r = bookmarks::BlankRecord();
        r.Description = m.Description;
        r.Address = m.Address;
        // The blob is stored before the record is put, since the record handed to StoreBlob is the
        // one PutRecord then writes. The size is passed explicitly because JPEG data can hold zero
        // bytes, where a plain C string would end.
        if (!m.Picture.isEmpty())
            folder.StoreBlob(bookmarks::TBlobKind::Picture, std::string_view(m.Picture.constData(), size_t(m.Picture.size())), r);
        // Count() is read again for each mark, so every record goes after the last one, in a new
        // folder and in one that already has bookmarks.
        folder.PutRecord(r, folder.Count());
    }
}

// A window on a private installation with folders "Noticias" and "Viajes" and a session
// on them, the grid asked for (unless told otherwise).
struct GridEnv {
    // The order matters: the folders are on disk before the session is built on them, and the
    // session has its current folder before the window receives it. Tests that need the other
    // setting pass their own prefs text in place of the default.
    explicit GridEnv(const QByteArray& prefs = "CarpetaNueva=favoritos\r\n") : env(prefs) {
        bookmarks = env.dir.file("bookmarks");
        // "b azul" is written before "a roja" on purpose, so that a grid showing storage order
        // would fail. Sorted by description, tile 0 is "a roja", 1 is "b azul", 2 is "c sin
        // imagen" and 3 is "d guion"; the click and key tests count on these positions.
        MakeFolder(bookmarks, "Noticias", {{"b azul", "http://azul/", Jpeg(Qt::blue)},
                                           {"a roja", "http://roja/", Jpeg(Qt::red)},
                                           {"c sin imagen", "http://sin/", {}},
                                           {"d guion", "javascript:alert(1)", {}}});
        MakeFolder(bookmarks, "Viajes", {{"playa", "http://playa/", Jpeg(Qt::green)}, {"testigo", "http://testigo/", {}}});
        session = std::make_unique<bookmarks::TBookSession>(bookmarks, env.PrefsPath());
        session->SetCurrentFolder("Noticias");
        TVPrincipal& w = env.Open();
        w.resize(1024, 768);
        w.SetBookSession(session.get());
    }
    // Members are destroyed in reverse order, so the session goes before env and the window it
    // holds. Taking the session away from the window first keeps the window from being left with a
    // dangling pointer.
    ~GridEnv() {
        if (env.window) env.window->SetBookSession(nullptr);
    }
    TVPrincipal& Window() { return *env.window; }
    // Opens a tab as Ctrl+T does and answers its grid (nullptr: none).
    TGraphicGrid* NewTab() {
        // The new tab is expected at the end of the row, so its grid is looked up by the last
        // index. In a window just opened that is tab 1, next to the tab 0 it started with.
        Window().BanadirClick();
        return Window().GridOf(Window().TabCount() - 1);
    }
    // The mouse event goes to the tile widget itself, at the centre of the tile's rectangle, so
    // TileRect has to be in that widget's coordinates and the tiles must already be laid out.
    void Click(TGraphicGrid* grid, int tile, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(grid->TileWidget(), button, modifiers, grid->TileRect(tile).center());
    }

    // Declared first because the other two depend on it: the bookmarks path lies inside its
    // temporary directory, and the session reads its prefs file.
    BrowserTestEnv env;
    QString bookmarks;
    std::unique_ptr<bookmarks::TBookSession> session;
};

QString AddressBox(TVPrincipal& w) { return w.findChild<QComboBox*>("UrlCombo")->currentText(); }

} // namespace

// Qt Test finds these slots by name. A slot ending in _data fills a table, and the slot of the
// same name without the ending runs once per row and reads its columns with QFETCH, so the two
// names must change together.
class GraphicGridTest : public QObject {
    Q_OBJECT
private slots:
    void aNewTabShowsTheGridOnlyWhenTheSettingsAskForIt_data();
    void aNewTabShowsTheGridOnlyWhenTheSettingsAskForIt();
    void theGridShowsItsFolderInOrderAndFollowsTheSession();
    void aClickOpensHereBackShowsTheGridAndForwardThePage();
    void aMiddleOrControlClickOpensInABackgroundTab();
    void keysMoveTheSelectionAndEnterOpensIt();
    void typingFiltersAcrossEveryFolder();
    void aPictureThatDoesNotDecodeIsDrawnAsATileWithoutOne();
    void scriptsAndInlineDocumentsAreNeverOpened_data();
    void scriptsAndInlineDocumentsAreNeverOpened();
    void theOptionsSwitchTheGridAndTheRenewal_data();
    void theOptionsSwitchTheGridAndTheRenewal();
    void aPictureRenewsItselfOnlyFromAPaintedPageOfItsOwn_data();
    void aPictureRenewsItselfOnlyFromAPaintedPageOfItsOwn();
};

void GraphicGridTest::aNewTabShowsTheGridOnlyWhenTheSettingsAskForIt_data() {
    QTest::addColumn<QByteArray>("prefs");
    QTest::addColumn<bool>("grid");
    QTest::newRow("favoritos") << QByteArray("CarpetaNueva=favoritos\r\n") << true;
    QTest::newRow("any letter case") << QByteArray("carpetanueva=FAVORITOS\r\n") << true;
    QTest::newRow("blank") << QByteArray("CarpetaNueva=blanco\r\n") << false;
    // Installations laid out before keep the blank new tab they had.
    QTest::newRow("missing key") << QByteArray() << false;
}

// The same expectation is checked in two ways, by the grid pointer and by the caption, so neither
// can be right while the other is wrong. With a grid, the control under it must have been sent
// nowhere.
void GraphicGridTest::aNewTabShowsTheGridOnlyWhenTheSettingsAskForIt() {
    QFETCH(QByteArray, prefs);
    QFETCH(bool, grid);
    GridEnv g(prefs);
    TVPrincipal& w = g.Window();
    w.show();
    TGraphicGrid* shown = g.NewTab();
    QCOMPARE(shown != nullptr, grid);
    QCOMPARE(w.CurrentCaption() == QString::fromUtf8(kGridCaption), grid);
    if (grid) {
        QCOMPARE(AddressBox(w), QString());
        QCOMPARE(w.windowTitle(), QStringLiteral("Belvane Club - Favoritos gráficos"));
        QVERIFY(g.env.Tab(1)->navigated.isEmpty());
    }
    // A tab a page opens is that page's, never the grid's.
    g.env.Tab(0)->FireNewWindow2();
    // Checked in the rows with the grid switched on too: the setting applies to tabs the person
    // opens, and a window opened by a page becomes the last tab without a grid.
    QCOMPARE(w.GridOf(w.TabCount() - 1), nullptr);
}

void GraphicGridTest::theGridShowsItsFolderInOrderAndFollowsTheSession() {
    GridEnv g;
    g.Window().show();
    TGraphicGrid* grid = g.NewTab();
    QVERIFY(grid);
    QCOMPARE(grid->Folder(), QStringLiteral("Noticias"));
    QCOMPARE(grid->Folders(), (QStringList{"Noticias", "Viajes"}));
    QCOMPARE(grid->Count(), 4);
    QCOMPARE(grid->DescriptionAt(0), QStringLiteral("a roja"));
    QCOMPARE(grid->DescriptionAt(1), QStringLiteral("b azul"));
    QVERIFY(grid->HasPictureAt(0));
    QVERIFY(!grid->HasPictureAt(2));
    QCOMPARE(TileLetter(grid->DescriptionAt(2)), QStringLiteral("C"));

    // A page added through the session (the bookmarks window) shows without a reload.
    g.session->OpenFolder("Noticias");
    g.session->AddPage("http://nueva/", "e nueva", Jpeg(Qt::yellow));
    // QTRY_COMPARE keeps the event loop running until the value matches or time runs out. The grid
    // learns of changes through events, so a plain QCOMPARE here could look too early.
    QTRY_COMPARE(grid->Count(), 5);
    // "e nueva" sorts after "d guion", so the new tile takes index 4 and the first four keep their
    // places.
    QCOMPARE(grid->AddressAt(4), QStringLiteral("http://nueva/"));
    g.session->CloseFolder();
    // Another writer's folder arriving, and its bookmark added, show too.
    MakeFolder(g.bookmarks, "Compras", {{"tienda", "http://tienda/", {}}});
    // "Compras" is the last folder created but comes first, so the folder list is sorted by name
    // as well.
    QTRY_COMPARE(grid->Folders(), (QStringList{"Compras", "Noticias", "Viajes"}));
    MakeFolder(g.bookmarks, "Noticias", {{"f otra", "http://otra/", {}}});
    QTRY_COMPARE(grid->Count(), 6);
    // A picture renewed for a bookmark of the folder shows in place of the old one.
    QVERIFY(g.session->StorePictureIn("Noticias", {2, "c sin imagen", "http://sin/"}, Jpeg(Qt::cyan)));
    // Tile 2 is still "c sin imagen", because "e nueva" and "f otra" both sort after it. The same
    // index had no picture at the start of the test.
    QTRY_VERIFY(grid->HasPictureAt(2));

    grid->ShowFolder("Viajes");
    QCOMPARE(grid->Count(), 2);
    QCOMPARE(grid->DescriptionAt(0), QStringLiteral("playa"));
}

void GraphicGridTest::aClickOpensHereBackShowsTheGridAndForwardThePage() {
    GridEnv g;
    TVPrincipal& w = g.Window();
    w.show();
    TGraphicGrid* grid = g.NewTab();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    FakeBrowserControl* page = g.env.Tab(1);
    g.Click(grid, 0);
    QCOMPARE(page->navigated, QStringList{"http://roja/"});
    QVERIFY(!w.Tab(1)->GridShown());
    QVERIFY(page->isVisible());
    page->FireLoad("http://roja/", "Roja");
    // Tells the window that the control has no history to go back to. Back then has to bring up
    // the grid, and the check below that GoBack was not called proves it did not go through the
    // engine.
    page->FireCommandStateChange(platform::kCommandBack, false);
    QCOMPARE(w.CurrentCaption(), QStringLiteral("Roja"));
    // Back: the grid again, with the address box empty; Forward: the page, nothing reloaded.
    w.BAtrasClick();
    QVERIFY(w.Tab(1)->GridShown());
    QCOMPARE(w.CurrentCaption(), QString::fromUtf8(kGridCaption));
    QCOMPARE(AddressBox(w), QString());
    QVERIFY(!page->calls.contains("GoBack"));
    w.BAdelanteClick();
    QVERIFY(!w.Tab(1)->GridShown());
    QCOMPARE(w.CurrentCaption(), QStringLiteral("Roja"));
    QCOMPARE(AddressBox(w), QStringLiteral("http://roja/"));
    QVERIFY(!page->calls.contains("GoForward"));

    // A link followed from that page goes back through the page's history first.
    page->location = "http://roja/enlace";
    // Now the control reports history of its own, so the same button must call GoBack and leave
    // the grid hidden.
    page->FireCommandStateChange(platform::kCommandBack, true);
    w.BAtrasClick();
    QVERIFY(page->calls.contains("GoBack"));
    QVERIFY(!w.Tab(1)->GridShown());
    // The location returns to the address first opened from the grid. That is enough for the next
    // Back to show the grid, though the test fires no new command state.
    page->location = "http://roja/";
    w.BAtrasClick();
    QVERIFY(w.Tab(1)->GridShown());

    // An address typed over the grid brings its page to the front.
    page->FireBeforeNavigate2("http://escrita/");
    // The start of the navigation is enough to hide the grid; the test does not fire any
    // completion.
    QVERIFY(!w.Tab(1)->GridShown());
}

void GraphicGridTest::aMiddleOrControlClickOpensInABackgroundTab() {
    GridEnv g;
    TVPrincipal& w = g.Window();
    w.show();
    TGraphicGrid* grid = g.NewTab();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Tile 1 is "b azul", so its address goes to the new tab 2; the Ctrl click on tile 0 then
    // makes tab 3. Tab 0 is the one the window opened with and tab 1 holds the grid.
    g.Click(grid, 1, Qt::MiddleButton);
    QCOMPARE(w.TabCount(), 3);
    QCOMPARE(g.env.Tab(2)->navigated, QStringList{"http://azul/"});
    g.Click(grid, 0, Qt::LeftButton, Qt::ControlModifier);
    QCOMPARE(w.TabCount(), 4);
    QCOMPARE(g.env.Tab(3)->navigated, QStringList{"http://roja/"});
    // The grid's tab stays the active one, untouched.
    QCOMPARE(w.CurrentBrowser(), g.env.Tab(1));
    QVERIFY(w.Tab(1)->GridShown());
    QVERIFY(g.env.Tab(1)->navigated.isEmpty());
}

void GraphicGridTest::keysMoveTheSelectionAndEnterOpensIt() {
    GridEnv g;
    TVPrincipal& w = g.Window();
    w.show();
    TGraphicGrid* grid = g.NewTab();
    QWidget* tiles = grid->TileWidget();
    // -1 means nothing is selected. The first Right therefore lands on tile 0 and does not skip to
    // 1.
    QCOMPARE(grid->Selected(), -1);
    QTest::keyClick(tiles, Qt::Key_Right);
    QCOMPARE(grid->Selected(), 0);
    QTest::keyClick(tiles, Qt::Key_Right);
    QCOMPARE(grid->Selected(), 1);
    QTest::keyClick(tiles, Qt::Key_Left);
    QCOMPARE(grid->Selected(), 0);
    // Four tiles fit a row at this width: Down stays on a last row, End goes to the last.
    QTest::keyClick(tiles, Qt::Key_Down);
    QCOMPARE(grid->Selected(), 0);
    QTest::keyClick(tiles, Qt::Key_End);
    QCOMPARE(grid->Selected(), 3);
    // From tile 3, Home goes to 0 and Right to 1, so Return has to open "b azul" and not the tile
    // that End had selected.
    QTest::keyClick(tiles, Qt::Key_Home);
    QTest::keyClick(tiles, Qt::Key_Right);
    QTest::keyClick(tiles, Qt::Key_Return);
    QCOMPARE(g.env.Tab(1)->navigated, QStringList{"http://azul/"});
}

void GraphicGridTest::typingFiltersAcrossEveryFolder() {
    GridEnv g;
    g.Window().show();
    TGraphicGrid* grid = g.NewTab();
    QWidget* tiles = grid->TileWidget();
    // The capitals match "playa" in "Viajes" while the grid is on "Noticias", so the filter
    // ignores letter case and is not held to the folder shown.
    QTest::keyClicks(tiles, "PLAY");
    QCOMPARE(grid->Filter(), QStringLiteral("PLAY"));
    QCOMPARE(grid->Count(), 1);
    QCOMPARE(grid->FolderAt(0), QStringLiteral("Viajes"));
    QVERIFY(grid->HasPictureAt(0));
    // The first hit is selected: Enter opens it.
    QTest::keyClick(tiles, Qt::Key_Return);
    QCOMPARE(g.env.Tab(1)->navigated, QStringList{"http://playa/"});
    // keyClick sends straight to the tile widget, so the filter can still be edited after Enter
    // has opened a page in this tab. Backspace takes off one letter; Escape clears the rest and
    // brings back the four tiles of "Noticias".
    QTest::keyClick(tiles, Qt::Key_Backspace);
    QCOMPARE(grid->Filter(), QStringLiteral("PLA"));
    QTest::keyClick(tiles, Qt::Key_Escape);
    QCOMPARE(grid->Filter(), QString());
    QCOMPARE(grid->Count(), 4);
    QCOMPARE(grid->Folder(), QStringLiteral("Noticias"));
    grid->SetFilter("zzz");
    QCOMPARE(grid->Count(), 0);
}

void GraphicGridTest::aPictureThatDoesNotDecodeIsDrawnAsATileWithoutOne() {
    GridEnv g;
    QImage huge(4000, 10, QImage::Format_RGB32);
    huge.fill(Qt::gray);
    // The first picture begins with the JPEG start marker but has no image after it, so a look at
    // the first bytes alone would accept it. The second is a valid JPEG, but 4000 pixels wide. The
    // space after \xD8 also ends the hex escape, which would otherwise take in any hex digits that
    // followed.
    MakeFolder(g.bookmarks, "Aaa", {{"a rota", "http://rota/", QByteArray("\xFF\xD8 no es un JPEG")},
                                    {"b enorme", "http://enorme/", platform::EncodeJpeg(huge, 75)},
                                    {"c buena", "http://buena/", Jpeg(Qt::red)}});
    g.session->SetCurrentFolder("Aaa");
    TVPrincipal& w = g.Window();
    w.show();
    TGraphicGrid* grid = g.NewTab();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QSignalSpy painted(grid, &TGraphicGrid::Painted);
    // repaint() paints before it returns, unlike update(), so the signal is already in the spy on
    // the next line.
    grid->TileWidget()->repaint();
    QVERIFY(!painted.isEmpty());
    // The broken and the oversized ones are drawn as tiles without a picture; the good one
    // is drawn all the same.
    QVERIFY(!grid->HasPictureAt(0));
    QVERIFY(!grid->HasPictureAt(1));
    QVERIFY(grid->HasPictureAt(2));
    const QImage shot = grid->TileWidget()->grab().toImage();
    QCOMPARE(QColor(shot.pixel(grid->TileRect(2).center())).red() > 200, true);
}

// The refused schemes come in mixed case and behind spaces, a tab and a line break, so a plain
// comparison with the start of the text would not do. A path with no scheme at all still opens.
void GraphicGridTest::scriptsAndInlineDocumentsAreNeverOpened_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opens");
    QTest::newRow("web") << "http://a/" << true;
    QTest::newRow("local file") << "/home/yo/pagina.html" << true;
    QTest::newRow("file address") << "file:///home/yo/a.html" << true;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("javascript any case") << "JavaScript:alert(1)" << false;
    QTest::newRow("javascript after blanks") << " \t\njavascript:x" << false;
    QTest::newRow("data") << "data:text/html,<script>alert(1)</script>" << false;
    QTest::newRow("data any case") << "DATA:text/html,x" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blank") << "   " << false;
}

void GraphicGridTest::scriptsAndInlineDocumentsAreNeverOpened() {
    QFETCH(QString, address);
    QFETCH(bool, opens);
    QCOMPARE(GridOpens(address), opens);
}

// The how column names the one thing that differs from an ordinary completed load; empty means
// nothing does. Two rows expect a renewal, and the others each break a single condition, so a
// failing row points at the rule that was lost.
void GraphicGridTest::aPictureRenewsItselfOnlyFromAPaintedPageOfItsOwn_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("renewed");
    QTest::newRow("a bookmark without a picture") << "http://sin/" << "" << true;
    QTest::newRow("a picture of no known date") << "http://roja/" << "" << true;
    QTest::newRow("a fresh picture") << "http://roja/" << "fresh" << false;
    QTest::newRow("no bookmark's page") << "http://nadie/" << "" << false;
    QTest::newRow("a page under a bookmark's address") << "http://roja/otra" << "" << false;
    QTest::newRow("the answer to a form's POST") << "http://roja/" << "post" << false;
    QTest::newRow("the engine's error page") << "http://roja/" << "error" << false;
    QTest::newRow("a tab out of sight") << "http://roja/" << "hidden" << false;
    QTest::newRow("gone on to another page") << "http://roja/" << "moved" << false;
    QTest::newRow("loading again since") << "http://roja/" << "again" << false;
    QTest::newRow("switched off") << "http://roja/" << "off" << false;
}

// Proving that nothing was renewed would normally need a fixed wait. Here a second control loads a
// page that is due after the case's own, and once its renewal has arrived the case's must have
// been decided, so its absence can be checked at once.
void GraphicGridTest::aPictureRenewsItselfOnlyFromAPaintedPageOfItsOwn() {
    QFETCH(QString, page);
    QFETCH(QString, how);
    QFETCH(bool, renewed);
    GridEnv g;
    if (how == "fresh") {
        // Dates the picture as taken now. The bytes are the ones GridEnv stored for "a roja", and
        // an age of zero days is inside the limit of 7, so the page is not due.
        bookmarks::NotePictureTaken(g.bookmarks, "Noticias", "http://roja/", Jpeg(Qt::red).toStdString(),
                                    QDateTime::currentSecsSinceEpoch());
    }
    // The renewal gets this through a lambda that captures it by reference, so it sees later
    // changes. Zero days means renewal is switched off.
    int days = how == "off" ? 0 : 7;
    TPictureRenewal renewal(g.session.get(), [&] { return days; }, 0);
    QSignalSpy spy(&renewal, &TPictureRenewal::Renewed);
    // Declared after the renewal and the spy, so it is destroyed before them and takes both
    // controls with it while the renewal still exists.
    QWidget holder;
    holder.resize(400, 300);
    auto* browser = new FakeBrowserControl(&holder);
    browser->resize(400, 300);
    browser->capture = QImage(400, 300, QImage::Format_RGB32);
    browser->capture.fill(Qt::magenta);
    renewal.Watch(browser);
    // A second control whose renewal, taken after the case's, says the case's has been decided.
    auto* witness = new FakeBrowserControl(&holder);
    witness->capture = browser->capture;
    renewal.Watch(witness);
    holder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&holder));
    if (how == "hidden") browser->hide();

    browser->FireBeforeNavigate2(page);
    browser->location = page;
    browser->postAnswer = how == "post";
    // In the error row the completion carries the engine's error address while location still
    // holds the bookmark's, so looking at the location alone would take the error page for the
    // site.
    browser->FireNavigateComplete2(how == "error" ? QString::fromLatin1(platform::kErrorPageAddress) : page);
    browser->FireDocumentComplete();
    // These changes come after the page has completed but before the event loop runs again, so a
    // renewal put off until later has to check that its page is still the one shown.
    if (how == "moved") {
        browser->FireBeforeNavigate2("http://otra/");
        browser->location = "http://otra/";
    }
    // The same address asked for again: what completed is no longer the page shown.
    if (how == "again") browser->FireBeforeNavigate2(page);
    // Lets the second control renew in the "off" row as well. The first page completed while the
    // value was still 0, and that row expects no renewal for it, so the setting must count as it
    // stood at completion.
    days = 7;
    witness->FireBeforeNavigate2("http://testigo/");
    witness->location = "http://testigo/";
    witness->FireNavigateComplete2("http://testigo/");
    witness->FireDocumentComplete();
    // Each Renewed signal carries the folder first and the page's address second. Searching by
    // address keeps the second control's renewal from being taken for the case's.
    auto renewedPage = [&](const QString& address) {
        for (const QList<QVariant>& args : spy)
            if (args.at(1).toString() == address) return true;
        return false;
    };
    QTRY_VERIFY(renewedPage("http://testigo/"));
    QCOMPARE(renewedPage(page), renewed);
    if (renewed) {
        // The case's page is in "Noticias" and the second control's in "Viajes", so this also
        // shows that the case's renewal came first.
        QCOMPARE(spy.first().at(0).toString(), QStringLiteral("Noticias"));
        // Stored at the thumbnail's size, and dated: the page is no longer due.
        for (const bookmarks::TBookTile& t : g.session->Tiles("Noticias"))
            if (t.Address == page.toStdString())
                QCOMPARE(platform::JpegSize(t.Picture), QSize(bookmarks::kThumbnailWidth, bookmarks::kThumbnailHeight));
        QVERIFY(!g.session->PictureDue(page, 7));
    }
}

// Days and on/off share one key: 0 is off, and any other number is on with that many days. With 30
// in the file, switching off leaves 0 and the 30 is gone; switching on again from 0 therefore
// starts at the default of 7.
void GraphicGridTest::theOptionsSwitchTheGridAndTheRenewal_data() {
    QTest::addColumn<QByteArray>("prefs");
    QTest::addColumn<bool>("gridShown");
    QTest::addColumn<bool>("renewShown");
    QTest::addColumn<int>("daysShown");
    QTest::addColumn<QString>("change"); // "" none, "grid", "renew", "days"
    QTest::addColumn<QByteArray>("written"); // the lines Apply leaves for the two keys
    QTest::newRow("defaults, untouched") << QByteArray() << false << true << 7 << "" << QByteArray("");
    QTest::newRow("grid switched on") << QByteArray() << false << true << 7 << "grid"
                                      << QByteArray("CarpetaNueva=favoritos\r\n");
    QTest::newRow("grid switched off") << QByteArray("CarpetaNueva=favoritos\r\n") << true << true << 7 << "grid"
                                       << QByteArray("CarpetaNueva=blanco\r\n");
    QTest::newRow("renewal switched off") << QByteArray("RenovarImagenes=30\r\n") << false << true << 30 << "renew"
                                          << QByteArray("RenovarImagenes=0\r\n");
    QTest::newRow("renewal switched on at the default") << QByteArray("RenovarImagenes=0\r\n") << false << false << 7
                                                        << "renew" << QByteArray("RenovarImagenes=7\r\n");
    QTest::newRow("other days") << QByteArray() << false << true << 7 << "days" << QByteArray("RenovarImagenes=21\r\n");
}

void GraphicGridTest::theOptionsSwitchTheGridAndTheRenewal() {
    QFETCH(QByteArray, prefs);
    QFETCH(bool, gridShown);
    QFETCH(bool, renewShown);
    QFETCH(int, daysShown);
    QFETCH(QString, change);
    QFETCH(QByteArray, written);
    testing_helpers::TempDir dir;
    const QString path = dir.file("Prefs.ini");
    testing_helpers::WriteFile(path, "[Korrix]\r\n" + prefs);
    // The engine's settings file is set for the whole process, so it points into the temporary
    // directory while the dialog works and is reset at the end for the rows that follow.
    platform::BrowserSettings::SetFileForTests(dir.file("motor.ini"));
    TOpcionesInternet options(path);
    QCOMPARE(options.FavoritosGraficos->text(), QStringLiteral("Mostrar los favoritos gráficos en las carpetas nuevas"));
    QCOMPARE(options.FavoritosGraficos->isChecked(), gridShown);
    QCOMPARE(options.RenovarImagenes->isChecked(), renewShown);
    QCOMPARE(options.DiasImagenes->value(), daysShown);
    // The days box can be edited only while renewal is ticked. With 0 in the file it shows 7 but
    // is disabled.
    QCOMPARE(options.DiasImagenes->isEnabled(), renewShown);
    if (change == "grid") options.FavoritosGraficos->toggle();
    if (change == "renew") options.RenovarImagenes->toggle();
    if (change == "days") options.DiasImagenes->setValue(21);
    options.Apply({});
    // Only what was changed is written, in place of what the file said.
    const QByteArray after = testing_helpers::ReadFile(path);
    // The whole file is compared, byte for byte. With no change it must still be exactly what was
    // written, so defaults that were only displayed, such as the 7 days, must not turn up in it.
    const QByteArray expected = "[Korrix]\r\n" + (change.isEmpty() ? prefs : written);
    QCOMPARE(after, expected);
    platform::BrowserSettings::SetFileForTests({});
}

// Supplies main() with the application object that widgets need. The include after it brings in
// the moc output, needed because the Q_OBJECT class is declared in a source file and not in a
// header.
QTEST_MAIN(GraphicGridTest)
#include "test_graphic_grid.moc"
