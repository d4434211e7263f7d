// The toolbar commands of the main window, the skin step and the shell-integration hooks.
// The commands marked "arrives with the toolbar issue" do nothing yet: a button whose
// command is not built must not pretend to work.
#include "browser/TVPrincipal.h"

#include "browser/guarded.h"
#include "startup/ShellRegistration.h"

#include <QApplication>

void TVPrincipal::BAtrasClick() {
    Guarded("TVPrincipal::BAtrasClick", [&] {
        if (CurrentBrowser) CurrentBrowser->GoBack();
    });
}

void TVPrincipal::BAdelanteClick() {
    Guarded("TVPrincipal::BAdelanteClick", [&] {
        if (CurrentBrowser) CurrentBrowser->GoForward();
    });
}

void TVPrincipal::BpararClick() {
    Guarded("TVPrincipal::BpararClick", [&] {
        if (!CurrentBrowser) return;
        CurrentBrowser->Stop();
        if (animacion->Active()) animacion->SetActive(false);
        UrlCombo->setEditText(CurrentBrowser->LocationURL());
    });
}

void TVPrincipal::BInicioClick() {
    Guarded("TVPrincipal::BInicioClick", [&] {
        if (CurrentBrowser) CurrentBrowser->GoHome();
    });
}

void TVPrincipal::BactualizarClick() {
    Guarded("TVPrincipal::BactualizarClick", [&] {
        if (CurrentBrowser) CurrentBrowser->Refresh();
    });
}

void TVPrincipal::BminimizarClick() {
    Guarded("TVPrincipal::BminimizarClick", [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) w->showMinimized();
    });
}

void TVPrincipal::BSysCerrarClick() {
    Guarded("TVPrincipal::BSysCerrarClick", [&] { close(); });
}

// Arrives with the toolbar issue (print with the user's dialog).
void TVPrincipal::BImprimirClick() {}
// Arrives with the toolbar issue (save as with the user's dialog).
void TVPrincipal::BsaveClick() {}
// Arrives with the toolbar issue (text size stepping 0..4).
void TVPrincipal::BZoomClick() {}
// Arrives with the toolbar issue (find in page).
void TVPrincipal::BFindClick() {}
// Arrives with the toolbar issue (the desktop's mail program).
void TVPrincipal::BmailClick() {}
// Arrives with the toolbar issue (the engine layer's options dialog).
void TVPrincipal::BPropiedadesClick() {}
// Arrives with the toolbar issue (the help page, in a new tab with Shift).
void TVPrincipal::BayudaMouseUp(QWidget*, Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {}
// Arrives with the toolbar issue (the open-file dialog "Abrir").
void TVPrincipal::BabrirClick() {}
// Arrives with the bookmarks window (thumbnail of the page, then the window).
void TVPrincipal::BBookmarksClick() {}
// Arrive with the quick-list popup.
void TVPrincipal::BSMSClick() {}
void TVPrincipal::BBuscadorClick() {}
// Arrives with the skin chooser.
void TVPrincipal::BSkinsClick() {}
// Arrives with the skin issue, which binds the custom buttons to it.
void TVPrincipal::CustomButtonMouseUp(QWidget*, Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {}

// Arrives with the skin issue. Until then the window keeps its form layout and draws its
// tabs without skin pictures; the drawing lock of the creation stays until the show
// handler releases it.
void TVPrincipal::ApplySkin(const QString&) {}

void TVPrincipal::RegisterPackageFileTypes() { ::RegisterPackageFileTypes(); }
void TVPrincipal::RewritePackageInstallCommand() { ::RewritePackageInstallCommand(); }
