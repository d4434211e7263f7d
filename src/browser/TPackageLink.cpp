/*
 * Watches a download list for finished packages and asks once about each whether to install it. A
 * yes hands the file to the Install hook or the installer program, and a callback reports the
 * result later; any other answer leads to Keep, which asks where to save the file. The download
 * sits in a private folder of its own, and both file and folder are removed once an answer has
 * been carried out.
 */
#include "browser/TPackageLink.h"

#include "platform/WebEngineDownloads.h"
#include "platform/guarded.h"
#include "platform/messagebox.h"
#include "platform/product.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

using platform::DownloadItem;
using platform::DownloadState;

QString PackageQuestion(const QString& fileName) {
    return QStringLiteral("¿Instalar «%1»?").arg(platform::PackageName(fileName));
}

TPackageLink::TPackageLink(platform::DownloadList* list, QString installer, QWidget* window)
    : QObject(window), list_(list), installer_(std::move(installer)), window_(window) {
    // Without a list the object stays idle: nothing is connected and no question is ever asked.
    if (!list_) return;
    list_->SetTakesPackages(true);
    connect(list_, &platform::DownloadList::Changed, this, [this](DownloadItem* item) {
        if (!item->Package() || item->State() != DownloadState::Completed || offered_.contains(item)) return;
        offered_.insert(item);
        // Queued: the question's own event loop must not run inside the engine's signal.
        QPointer<DownloadItem> held(item);
        // The item is marked as offered before this call is queued, so a further Changed in
        // between cannot ask twice. With this as context, Qt drops the call if the link is
        // destroyed first; held covers the item going away.
        QMetaObject::invokeMethod(
            this, [this, held] {
                if (held) platform::Guarded("TPackageLink::Offer", [&] { Offer(held); });
            },
            Qt::QueuedConnection);
    });
}

void TPackageLink::Offer(DownloadItem* item) {
    const QString caption = QString::fromLatin1(platform::kProductName);
    const auto answer = platform::ShowMessage(window_, caption, PackageQuestion(item->FileName()),
                                              platform::MbButtons::YesNo, platform::MbIcon::Question);
    // Closing the box without choosing counts as a no, so the person can still save the file.
    if (answer != platform::MbAnswer::Yes) {
        Keep(item);
        return;
    }
    const QString path = item->Path();
    QPointer<DownloadItem> held(item);
    QPointer<TPackageLink> self(this);
    // May run long after Offer has returned, so it holds the path by value and the two objects
    // through guarded pointers. The files are removed before held is tested, and so go even if the
    // item no longer exists.
    auto done = [self, held, path](bool ok) {
        // The installer has its copy in place (or said why not): the private one goes.
        QFile::remove(path);
        // The file must go first, since rmdir removes only an empty folder.
        QDir().rmdir(QFileInfo(path).absolutePath());
        if (!held) return;
        held->SetNote(QString::fromUtf8(ok ? kPackageInstalled : kPackageNotInstalled));
        if (ok && self) emit self->Installed(held);
    };
    bool started = false;
    // A hook that returns true takes over the duty to call done; false means nothing was started,
    // and the clean-up below does that work.
    if (Install) {
        started = Install(path, done);
    } else if (QFileInfo(installer_).isExecutable()) {
        // tessaro's own rules and boxes: the browser installs nothing by itself.
        platform::RunProgram(installer_, {path}, this, done);
        started = true;
    }
    if (started) return;
    QFile::remove(path);
    QDir().rmdir(QFileInfo(path).absolutePath());
    item->SetNote(QString::fromUtf8(kPackageNotInstalled));
    platform::ShowMessage(window_, caption,
                          QStringLiteral("No se pudo instalar «%1»: no se encuentra el programa de instalación.")
                              .arg(platform::PackageName(item->FileName())),
                          platform::MbButtons::Ok, platform::MbIcon::Warning);
}

void TPackageLink::Keep(DownloadItem* item) {
    const QString from = item->Path();
    const QString proposed = QDir(platform::SaveDialogFolder()).filePath(item->FileName());
    const QString chosen = Dialog ? Dialog(window_, proposed) : platform::AskDownloadPath(window_, proposed);
    auto dropPrivateCopy = [&from] {
        QFile::remove(from);
        QDir().rmdir(QFileInfo(from).absolutePath());
    };
    // Cleaning drops a final slash, so a folder typed as "/home/u/" is caught by isDir. An empty
    // choice would resolve to the current folder, hence the test on chosen itself.
    const QFileInfo target(QDir::cleanPath(QFileInfo(chosen).absoluteFilePath()));
    if (chosen.isEmpty() || target.fileName().isEmpty() || target.isDir()) {
        dropPrivateCopy();
        item->SetNote(QString::fromUtf8(kPackageDiscarded));
        return;
    }
    platform::SetSaveDialogFolder(target.absolutePath());
    // The dialog asked before it let an existing file be chosen. Copied beside the target
    // and renamed over it: a copy that fails leaves the person's file as it was.
    const QString partial = platform::PartialDownloadPath(target.absoluteFilePath());
    // QFile::copy refuses to overwrite, so a partial file left from before would make it fail.
    QFile::remove(partial);
    // std::rename replaces an existing target, which QFile::rename would refuse. Both names are in
    // one folder, so the rename stays within one file system even when the private copy is on
    // another.
    const bool moved = QFile::copy(from, partial) &&
                       std::rename(QFile::encodeName(partial).constData(),
                                   QFile::encodeName(target.absoluteFilePath()).constData()) == 0;
    dropPrivateCopy();
    if (!moved) {
        QFile::remove(partial);
        item->SetNote(QString::fromUtf8(kPackageDiscarded));
        platform::ShowMessage(window_, QString::fromLatin1(platform::kProductName),
                              QStringLiteral("No se pudo descargar %1: no se puede escribir en la carpeta elegida")
                                  .arg(item->FileName()),
                              platform::MbButtons::Ok, platform::MbIcon::Warning);
        return;
    }
    // From here it is a download like any other.
    item->SetPackage(false);
    // The private copy is gone, so the item must now point to the saved file.
    item->SetPath(target.absoluteFilePath());
}
