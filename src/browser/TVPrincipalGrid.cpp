// The main window's side of the graphic bookmarks: the grid a new tab shows in place of its
// page, Back and Forward between the grid and the page opened from it, the grid's
// "Actualizar imagen", and the renewal of bookmarked pages' pictures.
#include "browser/TGraphicGrid.h"
#include "browser/TPageThumbnailer.h"
#include "browser/TPictureRenewal.h"
#include "browser/TVPrincipal.h"

#include "bookmarks/session/TBookSession.h"
#include "platform/guarded.h"
#include "platform/product.h"
#include "settings/ProgramSettings.h"

using platform::Guarded;

void TVPrincipal::SetBookSession(bookmarks::TBookSession* session) {
    bookSession_ = session;
    delete renewal_;
    renewal_ = nullptr;
    if (!session) return;
    renewal_ = new TPictureRenewal(
        session, [prefs = PrefsPath] { return settings::ProgramSettings(prefs).RenewPicturesDays(); },
        TPictureRenewal::kSettleMs, this);
    for (const auto& browser : Browsers())
        if (browser) renewal_->Watch(browser);
}

TGraphicGrid* TVPrincipal::GridOf(int index) const {
    const TTabSheet* sheet = Tab(index);
    return sheet ? qobject_cast<TGraphicGrid*>(sheet->Grid()) : nullptr;
}

bool TVPrincipal::ShowGridInNewest() {
    if (!bookSession_ || !newest_ || !settings::ProgramSettings(PrefsPath).GridInNewTabs()) return false;
    TTabSheet* sheet = SheetOf(newest_);
    if (!sheet) return false;
    auto* grid = new TGraphicGrid(bookSession_);
    sheet->SetGrid(grid);
    sheet->ShowGrid(true);
    Control->SetPageCaption(IndexOfBrowser(newest_), QString::fromUtf8(kGridCaption));
    const QPointer<TTabSheet> tab(sheet);
    connect(grid, &TGraphicGrid::OpenRequested, this, [this, tab](const QString& address, bool background) {
        Guarded("TVPrincipal::GridOpen", [&] { OpenFromGrid(tab, address, background); });
    });
    connect(grid, &TGraphicGrid::RefreshRequested, this,
            [this](const QString& folder, const bookmarks::TLineMark& mark, const QString& address) {
                Guarded("TVPrincipal::GridRefresh", [&] { RefreshFromGrid(folder, mark, address); });
            });
    // Whatever loads in the tab (an address typed over the grid, a page opened from it)
    // comes to the front.
    connect(newest_, &platform::BrowserControl::BeforeNavigate2, grid, [this, tab] {
        Guarded("TVPrincipal::GridPageComes", [&] {
            if (!tab || !tab->GridShown()) return;
            tab->ShowGrid(false);
            Control->SetPageCaption(Control->indexOf(tab), tab->Page().Caption);
            ApplyGridState(tab);
        });
    });
    connect(newest_, &platform::BrowserControl::NavigateComplete2, grid, [tab](platform::BrowserControl* page) {
        if (!tab || !tab->Page().AwaitEntry) return;
        tab->Page().AwaitEntry = false;
        tab->Page().Entry = page->LocationURL();
    });
    ApplyGridState(sheet);
    grid->FocusTiles();
    return true;
}

void TVPrincipal::ApplyGridState(TTabSheet* sheet) {
    auto* grid = sheet ? qobject_cast<TGraphicGrid*>(sheet->Grid()) : nullptr;
    if (!grid) return;
    // Until a skin gives its status pair, the grid wears the window's own colours.
    if (statusColoursSet_) grid->SetColours(statusBackColor_, statusTextColor_);
    const bool shown = sheet->GridShown();
    platform::BrowserControl* page = sheet->Browser();
    TEstadoBotones& state = sheet->Buttons();
    // Behind the grid lies the page opened from it (Forward); before that page's first
    // entry lies the grid (Back).
    state.BackEnabled = !shown;
    state.ForwardEnabled = shown ? page && (page->HasDocument() || !page->LocationURL().isEmpty()) : sheet->Page().Forward;
    if (sheet != Control->currentWidget()) return;
    SetButtonState(BAtras, state.BackEnabled);
    SetButtonState(BAdelante, state.ForwardEnabled);
    if (shown) UrlCombo->setEditText(QString());
    setWindowTitle(QString::fromLatin1(platform::kProductName) + QStringLiteral(" - ") + sheet->Caption());
}

bool TVPrincipal::GridCommandState(TTabSheet* sheet, int command, bool enable) {
    if (!sheet || !sheet->Grid()) return enable;
    if (command == platform::kCommandBack) {
        sheet->Page().Back = enable;
        return !sheet->GridShown();
    }
    if (command == platform::kCommandForward) {
        sheet->Page().Forward = enable;
        if (sheet->GridShown()) return sheet->Buttons().ForwardEnabled;
    }
    return enable;
}

bool TVPrincipal::GridBack() {
    TTabSheet* sheet = SheetOf(current_);
    if (!sheet || !sheet->Grid() || sheet->GridShown()) return false;
    // Pages reached from the one opened from the grid go back through their history first.
    if (sheet->Page().Back && !sheet->Page().AwaitEntry && current_->LocationURL() != sheet->Page().Entry)
        return false;
    sheet->Page().Caption = sheet->Caption();
    sheet->ShowGrid(true);
    Control->SetPageCaption(IndexOfBrowser(current_), QString::fromUtf8(kGridCaption));
    ApplyGridState(sheet);
    if (auto* grid = qobject_cast<TGraphicGrid*>(sheet->Grid())) grid->FocusTiles();
    return true;
}

bool TVPrincipal::GridForward() {
    TTabSheet* sheet = SheetOf(current_);
    if (!sheet || !sheet->GridShown() || !sheet->Buttons().ForwardEnabled) return false;
    sheet->ShowGrid(false);
    Control->SetPageCaption(IndexOfBrowser(current_), sheet->Page().Caption);
    ApplyGridState(sheet);
    UrlCombo->setEditText(current_->LocationURL());
    setWindowTitle(QString::fromLatin1(platform::kProductName) + QStringLiteral(" - ") + sheet->Caption());
    current_->setFocus(Qt::OtherFocusReason);
    return true;
}

void TVPrincipal::OpenFromGrid(TTabSheet* sheet, const QString& address, bool background) {
    if (!GridOpens(address)) return;
    if (background) {
        NewTab();
        NavigateNewest(address);
        return;
    }
    if (!sheet || !sheet->Browser()) return;
    platform::BrowserControl* page = sheet->Browser();
    sheet->ShowGrid(false);
    // The page's title replaces this once it comes; a page of the same title as the one
    // shown before says none.
    Control->SetPageCaption(Control->indexOf(sheet), sheet->Page().Caption);
    ApplyGridState(sheet);
    if (page == current_) page->setFocus(Qt::OtherFocusReason);
    sheet->Page().AwaitEntry = true;
    sheet->Page().Entry = address;
    MarkLoadAskedFromWindow(page);
    page->Navigate(address);
}

void TVPrincipal::RefreshFromGrid(const QString& folder, const bookmarks::TLineMark& mark, const QString& address) {
    if (!bookSession_ || !GridOpens(address)) return;
    if (!gridPictures_) gridPictures_ = new TPageThumbnailer(factory_, this);
    // One page at a time: a newer request takes the place of one still being taken.
    gridPictures_->disconnect(this);
    connect(gridPictures_, &TPageThumbnailer::Taken, this,
            [this, folder, mark, address](const QString& taken, const QByteArray& jpeg) {
                if (taken != address) return;
                Guarded("TVPrincipal::GridPictureTaken", [&] { bookSession_->StorePictureIn(folder, mark, jpeg); });
            });
    gridPictures_->Take(address);
}
