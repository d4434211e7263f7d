// The main window's downloads: the list of the run, its window "Descargas" (Ctrl+J, the
// page menu), the status line following the running download, the question before closing
// while downloads run, and packages a link brought offered for installation.
#include "browser/TPackageLink.h"
#include "browser/TVDescargas.h"
#include "browser/TVPrincipal.h"

#include "platform/WebEngineBrowserControl.h"
#include "platform/WebEngineDownloads.h"
#include "platform/downloads.h"
#include "platform/guarded.h"
#include "platform/messagebox.h"
#include "platform/paths.h"
#include "platform/product.h"
#include "platform/shell.h"

#include <QShortcut>

using platform::Guarded;

void TVPrincipal::CreateDownloads(bool engineDownloads) {
    downloads_ = new platform::DownloadList(this);
    // The engine's downloads are the profile's, shared by every tab: this window lists them.
    if (engineDownloads) platform::InstallDownloadHandler(platform::KorrixWebProfile())->SetList(downloads_);
    packageLink_ = new TPackageLink(downloads_, platform::JoinPath(platform::ProgramDir(), QStringLiteral("tessaro")), this);
    connect(packageLink_, &TPackageLink::Installed, this, [this] {
        // A bookmark package brought folders: the views of the folders list them again (a
        // skin is found by the chooser, which lists the skins at each use).
        Guarded("TVPrincipal::PackageInstalled", [&] {
            if (host_) host_->RefreshBookmarksFoldersIfVisible();
        });
    });
    connect(downloads_, &platform::DownloadList::Changed, this, &TVPrincipal::DownloadChanged);
    auto* keys = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_J), this);
    keys->setContext(Qt::WindowShortcut);
    connect(keys, &QShortcut::activated, this, &TVPrincipal::ShowDownloads);
}

void TVPrincipal::ShowDownloads() {
    Guarded("TVPrincipal::ShowDownloads", [&] {
        if (!descargas_) descargas_ = new TVDescargas(downloads_, platform::Shell(), this);
        descargas_->ShowList();
    });
}

void TVPrincipal::DownloadChanged(platform::DownloadItem* item) {
    Guarded("TVPrincipal::DownloadChanged", [&] {
        if (!LEstado || !item) return;
        // The newest running download speaks; the others are in the list.
        if (item->Running()) {
            if (item == downloads_->NewestRunning()) LEstado->setText(QStringLiteral("  ") + platform::DownloadStatusLine(*item));
            return;
        }
        if (item->State() == platform::DownloadState::Cancelled)
            LEstado->setText(QStringLiteral("  Descarga cancelada: ") + item->FileName());
    });
}

bool TVPrincipal::DownloadsCloseQuery() {
    const int running = downloads_ ? downloads_->RunningCount() : 0;
    if (running == 0) return true;
    const QString text = running == 1
                             ? QStringLiteral("Hay una descarga en curso. Si cierra ahora, se cancelará. ¿Cerrar de todos modos?")
                             : QStringLiteral("Hay %1 descargas en curso. Si cierra ahora, se cancelarán. ¿Cerrar de todos modos?")
                                   .arg(running);
    if (platform::ShowMessage(this, QString::fromLatin1(platform::kProductName), text, platform::MbButtons::YesNo,
                              platform::MbIcon::Question) != platform::MbAnswer::Yes)
        return false;
    // Cancelled, the engine removes what each had written: nothing half-written stays.
    downloads_->CancelAll();
    return true;
}
