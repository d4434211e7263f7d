#include "platform/WebEngineDownloads.h"

#include "platform/BrowserControl.h"
#include "platform/messagebox.h"
#include "platform/product.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <algorithm>
#include <memory>
#include <map>

namespace platform {

namespace {

QString& LastFolder() {
    static QString folder;
    return folder;
}

QString AskWithFileDialog(QWidget* parent, const QString& proposedPath) {
    const QFileInfo proposed(proposedPath);
    QPointer<QFileDialog> dialog = new QFileDialog(parent, QString::fromUtf8(kDownloadDialogTitle));
    dialog->setObjectName(QStringLiteral("DGuardarArchivo"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDirectory(proposed.absolutePath());
    dialog->selectFile(proposed.fileName());
    const int answer = dialog->exec();
    // The tab that owns the dialog may have been closed meanwhile: the dialog went with it.
    if (!dialog) return {};
    const QString chosen = dialog->selectedFiles().value(0);
    delete dialog;
    return answer == QDialog::Accepted ? chosen : QString();
}

// The control whose page started a download; nullptr when the page is gone or not ours.
BrowserControl* ControlOf(QWebEnginePage* page) {
    for (QObject* o = page ? page->parent() : nullptr; o; o = o->parent())
        if (auto* control = qobject_cast<BrowserControl*>(o)) return control;
    return nullptr;
}

// Follows an accepted download to path in item (when there is one) and reports its end
// once the engine says it has finished.
void Watch(QWebEngineDownloadRequest* request, QPointer<BrowserControl> control, const QString& path,
           QPointer<DownloadItem> item) {
    auto reported = std::make_shared<bool>(false);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto progress = [request, item, clock] {
        if (item) item->SetProgress(request->receivedBytes(), request->totalBytes(), clock->elapsed());
    };
    QObject::connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, request, progress);
    QObject::connect(request, &QWebEngineDownloadRequest::totalBytesChanged, request, progress);
    auto finished = [request, control, path, reported, item, clock] {
        const auto state = request->state();
        // An interrupted transfer is not "finished" for the engine, which keeps it for a
        // resume; nothing here offers one, so it ends the download.
        const bool interrupted = state == QWebEngineDownloadRequest::DownloadInterrupted;
        if (*reported || (!request->isFinished() && !interrupted)) return;
        *reported = true;
        const QString name = QFileInfo(path).fileName();
        if (state == QWebEngineDownloadRequest::DownloadCompleted) {
            if (item) {
                item->SetProgress(request->receivedBytes(), request->totalBytes(), clock->elapsed());
                item->Finish(DownloadState::Completed);
            }
            if (control) emit control->StatusTextChange(control, QStringLiteral("Descarga terminada: ") + name);
            return;
        }
        // The part received would only be litter beside the user's files.
        QFile::remove(PartialDownloadPath(path));
        if (!interrupted) {
            if (item) item->Finish(DownloadState::Cancelled);
            return;
        }
        const QString reason = DownloadFailureReason(request->interruptReason());
        if (item) item->Finish(DownloadState::Failed, reason);
        const QString text = QStringLiteral("No se pudo descargar %1: %2").arg(name, reason);
        // Queued: the box's own event loop must not run inside the engine's signal.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [control, text] {
                ShowMessage(control ? control->window() : nullptr, QString::fromLatin1(kProductName), text,
                            MbButtons::Ok, MbIcon::Warning);
            },
            Qt::QueuedConnection);
        // Cancelling lets the engine forget the transfer and its part for good.
        request->cancel();
    };
    QObject::connect(request, &QWebEngineDownloadRequest::isFinishedChanged, request, finished);
    QObject::connect(request, &QWebEngineDownloadRequest::stateChanged, request, finished);
    finished();
}

// text as one plain file name; see ProposedDownloadName.
QString CleanDownloadName(const QString& text) {
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    QString name = text;
    const qsizetype cut = std::max(name.lastIndexOf('/'), name.lastIndexOf('\\'));
    if (cut >= 0) name = name.mid(cut + 1);
    for (QChar& c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || refused.contains(c)) c = '_';
    while (name.startsWith('.') || name.startsWith(' ')) name.remove(0, 1);
    // Windows drops trailing dots and blanks itself, which would change the name on a
    // shared or removable disk.
    while (name.endsWith('.') || name.endsWith(' ')) name.chop(1);
    // File systems take 255 bytes; a long name keeps its type.
    constexpr int kMaxBytes = 200;
    if (name.toUtf8().size() > kMaxBytes) {
        const QString suffix = QFileInfo(name).suffix().left(16);
        QString base = name.left(name.size() - (suffix.isEmpty() ? 0 : suffix.size() + 1));
        while (!base.isEmpty() && (base + '.' + suffix).toUtf8().size() > kMaxBytes) base.chop(1);
        if (base.size() && base.back().isHighSurrogate()) base.chop(1);
        name = suffix.isEmpty() ? base : base + '.' + suffix;
    }
    return name;
}

} // namespace

DownloadHandler::DownloadHandler(QWebEngineProfile* profile) : QObject(profile) {
    connect(profile, &QWebEngineProfile::downloadRequested, this, &DownloadHandler::OnDownloadRequested);
}

DownloadHandler::~DownloadHandler() {
    if (!packages_) return;
    // A package tessaro is still installing stays for it; every folder emptied goes.
    const QDir folder(packages_->path());
    for (const QString& own : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) folder.rmdir(own);
    QDir().rmdir(folder.path());
}

QString DownloadHandler::PackageFolder() {
    if (!packages_) {
        packages_ = std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(QStringLiteral("korrix-paquetes-XXXXXX")));
        if (!packages_->isValid()) {
            packages_.reset();
            return {};
        }
        // Removed by hand at the end (see the destructor): the installer may outlive korrix.
        packages_->setAutoRemove(false);
    }
    return packages_->path();
}

void DownloadHandler::Accept(QWebEngineDownloadRequest* request, const QString& path, bool package) {
    const QFileInfo target(path);
    request->setDownloadDirectory(target.absolutePath());
    request->setDownloadFileName(target.fileName());
    request->accept();
    targets_[request->id()] = target.absoluteFilePath();
    QPointer<DownloadItem> item;
    if (list_) {
        item = list_->Find(request->id());
        if (item) {
            item->Restart();
        } else {
            item = list_->Add(request->id(), target.absoluteFilePath(), QString::fromLatin1(request->url().toEncoded()));
            item->SetPackage(package);
        }
        item->Canceller = [r = QPointer<QWebEngineDownloadRequest>(request)] {
            if (r) r->cancel();
        };
    }
    Watch(request, ControlOf(request->page()), target.absoluteFilePath(), item);
}

void DownloadHandler::OnDownloadRequested(QWebEngineDownloadRequest* request) {
    // Page saves belong to the control that asked for them.
    if (!request || request->isSavePageDownload() || request->state() != QWebEngineDownloadRequest::DownloadRequested)
        return;
    // The engine's own retry goes on to the file the person chose, without asking again;
    // its end is told as the first try's would have been.
    if (const auto known = targets_.find(request->id()); known != targets_.end()) {
        const DownloadItem* item = list_ ? list_->Find(request->id()) : nullptr;
        Accept(request, known->second, item && item->Package());
        return;
    }
    const QString name = ProposedDownloadName(request->suggestedFileName(), request->downloadFileName());
    // A package goes aside without a question: the browser asks whether to install it once
    // it is here. Each in a folder of its own, so two of one name do not meet.
    if (list_ && list_->TakesPackages() && IsPackageName(name)) {
        const QString folder = PackageFolder();
        const QString own = QDir(folder).filePath(QString::number(request->id()));
        if (!folder.isEmpty() && QDir().mkpath(own)) {
            Accept(request, QDir(own).filePath(name), true);
            return;
        }
    }
    // The engine waits for the answer inside this signal, so the dialog runs here.
    if (asking_) return;
    QPointer<BrowserControl> control = ControlOf(request->page());
    QPointer<QWebEngineDownloadRequest> item(request);
    const QString proposed = QDir(SaveDialogFolder()).filePath(name);
    QString chosen;
    {
        struct Asking {
            bool& flag;
            explicit Asking(bool& f) : flag(f) { flag = true; }
            ~Asking() { flag = false; }
        } guard(asking_);
        QWidget* parent = control ? control->window() : nullptr;
        chosen = Dialog ? Dialog(parent, proposed) : AskWithFileDialog(parent, proposed);
    }
    // Not accepting refuses the download: the engine cancels it after this signal.
    if (!item || item->state() != QWebEngineDownloadRequest::DownloadRequested || chosen.isEmpty()) return;
    const QFileInfo target(QDir::cleanPath(QFileInfo(chosen).absoluteFilePath()));
    if (target.fileName().isEmpty() || target.isDir()) return;
    SetSaveDialogFolder(target.absolutePath());
    Accept(item, target.absoluteFilePath(), false);
}

DownloadHandler* InstallDownloadHandler(QWebEngineProfile* profile) {
    if (!profile) return nullptr;
    if (auto* installed = profile->findChild<DownloadHandler*>(QString(), Qt::FindDirectChildrenOnly)) return installed;
    return new DownloadHandler(profile);
}

QString AskDownloadPath(QWidget* parent, const QString& proposedPath) { return AskWithFileDialog(parent, proposedPath); }

QString SaveDialogFolder() {
    if (!LastFolder().isEmpty()) return LastFolder();
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return !downloads.isEmpty() && QDir(downloads).exists() ? downloads : QDir::homePath();
}

void SetSaveDialogFolder(const QString& folder) { LastFolder() = folder; }

QString ProposedDownloadName(const QString& suggested, const QString& engineName) {
    QString name = CleanDownloadName(suggested);
    if (name.isEmpty()) name = CleanDownloadName(engineName);
    return name.isEmpty() ? QStringLiteral("descarga") : name;
}

QString DownloadFailureReason(QWebEngineDownloadRequest::DownloadInterruptReason reason) {
    using R = QWebEngineDownloadRequest;
    // The engine also reports reasons Qt's enum does not name.
    constexpr int kServerContentLengthMismatch = 38;
    constexpr int kUserShutdown = 41;
    constexpr int kCrash = 50;
    switch (int(reason)) {
    case kServerContentLengthMismatch: return QStringLiteral("la conexión se cortó antes del final");
    case kUserShutdown: return QStringLiteral("el programa se cerró");
    case kCrash: return QStringLiteral("el navegador se detuvo");
    default: break;
    }
    switch (reason) {
    case R::FileAccessDenied: return QStringLiteral("no se puede escribir en la carpeta elegida");
    case R::FileNoSpace: return QStringLiteral("no queda espacio en el disco");
    case R::FileNameTooLong: return QStringLiteral("el nombre del archivo es demasiado largo");
    case R::FileTooLarge: return QStringLiteral("el archivo es demasiado grande para el disco");
    case R::FileVirusInfected:
    case R::FileBlocked:
    case R::FileSecurityCheckFailed: return QStringLiteral("el sistema no permite guardar el archivo");
    case R::FileFailed:
    case R::FileTransientError:
    case R::FileTooShort:
    case R::FileHashMismatch: return QStringLiteral("no se pudo escribir el archivo");
    case R::NetworkTimeout: return QStringLiteral("el servidor tardó demasiado en responder");
    case R::NetworkFailed:
    case R::NetworkDisconnected: return QStringLiteral("la conexión se cortó antes del final");
    case R::NetworkServerDown:
    case R::ServerUnreachable: return QStringLiteral("no se pudo conectar con el servidor");
    case R::ServerUnauthorized:
    case R::ServerForbidden: return QStringLiteral("el servidor no permite descargarlo");
    case R::ServerCertProblem: return QStringLiteral("el certificado del servidor no es válido");
    case R::NetworkInvalidRequest:
    case R::ServerFailed:
    case R::ServerBadContent: return QStringLiteral("el servidor no entregó el archivo");
    case R::UserCanceled: return QStringLiteral("la descarga se canceló");
    case R::NoReason: break;
    }
    return QStringLiteral("error desconocido");
}

QString PartialDownloadPath(const QString& path) { return path + QStringLiteral(".download"); }

} // namespace platform
