// The toolbar commands of the main window, the skin step and the shell-integration hooks.
// The commands marked "arrives with the toolbar issue" do nothing yet: a button whose
// command is not built must not pretend to work.
#include "browser/TVPrincipal.h"

#include "browser/TOpcionesInternet.h"
#include "browser/TPageQuestions.h"
#include "browser/TPageThumbnailer.h"
#include "browser/TVSkins.h"
#include "platform/debug.h"
#include "platform/guarded.h"
#include "skin/SkinSettings.h"

#include "bookmarks/store/TBookmarkRecord.h"
#include "browser/MakerSite.h"
#include "browser/addresses.h"
#include "platform/jpeg.h"
#include "platform/paths.h"
#include "platform/resample.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "settings/Prefs.h"
#include "settings/TypedHistory.h"
#include "platform/updatelock.h"
#include "skin/SkinErrors.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QThread>

using platform::Guarded;

// Back between the grid and the pages comes before Back in the page's history. GridBack returns
// true when it has brought the grid to the front, and the engine must then not move as well. It
// returns false when the tab has no grid, already shows it, or still has pages to go back through.
// As in Forward, Home and Refresh, the load is marked before the engine is told to start it.
void TVPrincipal::BAtrasClick() {
    Guarded("TVPrincipal::BAtrasClick", [&] {
        if (!current_ || GridBack()) return;
        MarkLoadAskedFromWindow(current_);
        current_->GoBack();
    });
}

void TVPrincipal::BAdelanteClick() {
    Guarded("TVPrincipal::BAdelanteClick", [&] {
        // GridForward succeeds only while the grid is in front and a page lies behind it. It
        // uncovers that page without loading it again, so the engine's own Forward has to be
        // skipped.
        if (!current_ || GridForward()) return;
        MarkLoadAskedFromWindow(current_);
        current_->GoForward();
    });
}

void TVPrincipal::BpararClick() {
    Guarded("TVPrincipal::BpararClick", [&] {
        if (!current_) return;
        current_->Stop();
        // Stopped before its navigation completed, the typed load is recorded nowhere.
        if (typedFor_ == current_) typedFor_ = nullptr;
        // The mark set when the window asked for the load is withdrawn, as that load has ended
        // here.
        if (TTabSheet* sheet = SheetOf(current_)) sheet->SetLoadAskedFromWindow(false);
        if (animacion->Active()) animacion->SetActive(false);
        // Whatever was typed into the box gives way to the address the control itself reports.
        UrlCombo->setEditText(current_->LocationURL());
    });
}

void TVPrincipal::BInicioClick() {
    Guarded("TVPrincipal::BInicioClick", [&] {
        if (!current_) return;
        MarkLoadAskedFromWindow(current_);
        current_->GoHome();
    });
}

void TVPrincipal::BactualizarClick() {
    Guarded("TVPrincipal::BactualizarClick", [&] {
        if (!current_) return;
        MarkLoadAskedFromWindow(current_);
        current_->Refresh();
    });
}

void TVPrincipal::BminimizarClick() {
    Guarded("TVPrincipal::BminimizarClick", [&] {
        // Every visible top-level window goes down, not just this one. Hidden ones are passed over
        // because showMinimized would make them visible.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) w->showMinimized();
    });
}

void TVPrincipal::BSysCerrarClick() {
    // close() sends a close event, which can still be refused, so the window may stay open after
    // the click.
    Guarded("TVPrincipal::BSysCerrarClick", [&] { close(); });
}

// Each entry is one complete Qt name filter. BabrirClick joins them with ";;", the separator
// QFileDialog expects, and the dialog starts on the first.
QStringList OpenFileFilters() {
    return {QStringLiteral("Archivos HTML (*.htm *.html)"), QStringLiteral("Archivos de texto (*.txt)"),
            QStringLiteral("Archivos GIF (*.gif)"),         QStringLiteral("Archivos JPEG (*.jpg *.jpeg)"),
            QStringLiteral("Archivos PNG (*.png)"),         QStringLiteral("Archivos ART (*.art)"),
            QStringLiteral("Archivos AU (*.au)"),           QStringLiteral("Archivos AIFF (*.aiff)"),
            QStringLiteral("Archivos XBM (*.xbm)"),         QStringLiteral("Todos los Archivos (*)")};
}

// Steps one size up and wraps to the smallest past the end. With a range of 0 to 4, a current size
// of 3 gives 4, and 4 gives 5, which is over the limit, so 0. A negative next value also wraps: -1
// compares as 65535.
int NextTextSize(int current, int smallest, int largest) {
    const int next = current + 1;
    // Compared as unsigned 16-bit values, as the engine's zoom range is given.
    if (uint16_t(next) > uint16_t(largest)) return smallest;
    return next;
}

// Boton1 and Boton4 lead to fixed pages of the maker's host and ignore info. For other names the
// target is the link that InfoLink extracts from the skin entry's info text.
QString CustomButtonTarget(const QString& buttonName, const std::string& info) {
    if (buttonName == QLatin1String("Boton1"))
        return QString::fromLatin1(kMakerHost) + QStringLiteral("/ingles/i_partici/i_partic.asp");
    if (buttonName == QLatin1String("Boton4"))
        return QStringLiteral("http://") + QString::fromLatin1(kMakerHost) + QStringLiteral("/ingles/i_links/links.asp");
    return platform::FromAnsi(skin::InfoLink(info));
}

void TVPrincipal::BImprimirClick() {
    Guarded("TVPrincipal::BImprimirClick", [&] {
        if (current_) current_->PrintWithDialog();
    });
}

void TVPrincipal::BsaveClick() {
    Guarded("TVPrincipal::BsaveClick", [&] {
        if (current_) current_->SaveAsWithDialog();
    });
}

void TVPrincipal::BZoomClick() {
    Guarded("TVPrincipal::BZoomClick", [&] {
        // The size range is asked only of a control that holds a document; otherwise the click
        // changes nothing.
        if (!current_ || !current_->HasDocument()) return;
        int smallest = 0, largest = 0;
        current_->TextSizeRange(smallest, largest);
        current_->SetTextSize(NextTextSize(current_->TextSize(), smallest, largest));
    });
}

void TVPrincipal::BFindClick() {
    Guarded("TVPrincipal::BFindClick", [&] {
        if (current_ && current_->HasDocument()) current_->ShowFindDialog();
    });
}

void TVPrincipal::BmailClick() {
    Guarded("TVPrincipal::BmailClick", [&] { platform::Shell().OpenAddress(QStringLiteral("mailto:")); });
}

// The two signals act at once, while the dialog is still open, so cancelling it does not undo
// them. The settings and the clearing of the history wait for acceptance.
void TVPrincipal::BPropiedadesClick() {
    Guarded("TVPrincipal::BPropiedadesClick", [&] {
        TOpcionesInternet dialog(PrefsPath, this);
        // The check runs beside the dialog; what arrives is announced over it.
        connect(&dialog, &TOpcionesInternet::BuscarAhora, this, [this] {
            // This slot runs inside the dialog's event loop, so it has a Guarded of its own:
            // exceptions must not travel through Qt's signal delivery.
            Guarded("TVPrincipal::BuscarAhora", [&] { ComprobarNuevosBookmarks(true); });
        });
        connect(&dialog, &TOpcionesInternet::BorrarPermisos, this, [this] {
            Guarded("TVPrincipal::BorrarPermisos", [&] { Preguntas->Forget(Browsers()); });
        });
        if (dialog.exec() != QDialog::Accepted) return;
        dialog.Apply(Browsers());
        // The history a user clears includes the addresses typed into the address box.
        if (dialog.BorrarHistorial->isChecked()) {
            // The list in the box and the stored one are separate, so both are emptied.
            UrlCombo->SetItemsKeepingText({});
            settings::TypedHistory(PrefsPath).Clear();
            // So are the closed tabs' lists and those the session file keeps.
            closedTabs_ = TClosedTabs();
            // Saved after closedTabs_ has been reset; in the opposite order the old list could
            // still reach the file.
            SaveSession(false);
        }
    });
}

void TVPrincipal::BayudaMouseUp(QWidget*, Qt::MouseButton, Qt::KeyboardModifiers shift, QPoint) {
    Guarded("TVPrincipal::BayudaMouseUp", [&] {
        const QString page = platform::JoinPath(Install.HelpDir, QStringLiteral("ayuda.html"));
        if (shift & Qt::ShiftModifier) {
            // The tab must exist first, since NavigateNewest addresses the newest one.
            NewTab();
            NavigateNewest(page);
        } else {
            NavigateCurrent(page);
        }
    });
}

void TVPrincipal::BabrirClick() {
    Guarded("TVPrincipal::BabrirClick", [&] {
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Abrir"), QString(),
                                                          OpenFileFilters().join(QStringLiteral(";;")));
        // A cancelled dialog returns an empty name, and the current page stays as it is.
        if (!file.isEmpty()) NavigateCurrent(QFileInfo(file).absoluteFilePath());
    });
}

void TVPrincipal::BBookmarksClick() {
    Guarded("TVPrincipal::BBookmarksClick", [&] {
        if (!host_ || !host_->HasBookmarks()) return;
        // Qt stacks override cursors, so this call needs exactly one matching restore, which the
        // object declared below makes.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        // The pointer comes back whatever the capture or the window does.
        struct CursorBack {
            // Runs on the early return for a missing tab, on an exception and after ShowBookmarks
            // alike.
            ~CursorBack() { QGuiApplication::restoreOverrideCursor(); }
        } cursorBack;
        if (!current_) return;
        // The picture is taken before the bookmarks window is shown and is handed to it.
        const QByteArray thumbnail = MakePageThumbnail(current_->Capture());
        host_->ShowBookmarks(thumbnail);
    });
}

// The quick lists are the host's; without one the buttons do nothing.
void TVPrincipal::BSMSClick() {
    if (host_) host_->ShowQuickList(false, BSMS);
}
void TVPrincipal::BBuscadorClick() {
    if (host_) host_->ShowQuickList(true, BBuscador);
}

void TVPrincipal::BSkinsClick() {
    Guarded("TVPrincipal::BSkinsClick", [&] {
        // Happens before the chooser opens, and therefore also when it is closed without a choice.
        settings::DeleteRegValue(settings::HKEY_LOCAL_MACHINE, skin::kPostPlatformKeyPath, userAgentToken_);
        TVSkins chooser(this);
        chooser.exec();
    });
}

void TVPrincipal::CustomButtonMouseUp(QWidget* sender, Qt::MouseButton, Qt::KeyboardModifiers shift, QPoint) {
    Guarded("TVPrincipal::CustomButtonMouseUp", [&] {
        auto* button = qobject_cast<skin::TRecImagen*>(sender);
        if (!button) return;
        // The button's normal graphic is the key to its entry in the skin's resources. Without an
        // entry the click does nothing, even for the two buttons whose targets are fixed.
        const int entry = Recursos->FindEntry(button->INormalGraphic(), 2);
        if (entry < 0) return;
        const QString target = CustomButtonTarget(button->objectName(), Recursos->EntryInfo(entry));
        if (shift & Qt::ShiftModifier) {
            NewTab();
            NavigateNewest(target);
        } else {
            NavigateCurrent(target);
        }
    });
}


void TVPrincipal::RegisterPackageFileTypes() {
    // An unset hook is skipped. Called this way it runs on the caller's thread, unlike in
    // StartDesktopRegistration.
    if (desktop_.RegisterPackageFileTypes) desktop_.RegisterPackageFileTypes();
}

void TVPrincipal::RewritePackageInstallCommand() {
    if (desktop_.RewritePackageInstallCommand) desktop_.RewritePackageInstallCommand();
}

// Starts the registration at most once per window: registration_ stays set after the thread ends,
// so later calls return at once.
void TVPrincipal::StartDesktopRegistration() {
    if (registration_) return;
    // The hook is copied into the closure, so the thread does not reach back into the window's
    // members.
    registration_ = QThread::create([hook = desktop_.RegisterPackageFileTypes] {
        // A failure (no rights to the registry) costs the registration, nothing else.
        try {
            // Exceptions have to end inside this function, because one escaping a thread would
            // terminate the program.
            if (hook) hook();
        } catch (const std::exception& e) {
            platform::DropError("TVPrincipal::RegisterPackageFileTypes", &e);
        } catch (...) {
            platform::DropError("TVPrincipal::RegisterPackageFileTypes", nullptr);
        }
    });
    registration_->start(QThread::LowPriority);
}

// False until the thread has been started and has ended. True means finished, not successful: a
// hook that threw or was never set gives true as well.
bool TVPrincipal::DesktopRegistrationDone() const { return registration_ && registration_->isFinished(); }
