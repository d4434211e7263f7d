#include "updates/TBookmarkUpdater.h"

#include "platform/paths.h"
#include "settings/ProgramSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

constexpr char kMissing[] = "ERR";

} // namespace

TBookmarkUpdater::TBookmarkUpdater(TDownloadHost* host, cab::TCABFile* cabFile, QObject* parent)
    : QObject(parent), host_(host), cabFile_(cabFile) {}

TBookmarkUpdater::~TBookmarkUpdater() { Stop(); }

QString TBookmarkUpdater::DownloadDir() const { return platform::JoinPath(InstallPath, QStringLiteral("down")); }

bool TBookmarkUpdater::Running() const { return worker_ && !worker_->isFinished(); }

bool TBookmarkUpdater::ComprobarNuevosBookmarks(bool tellOutcome) {
    // Two checks side by side would share the download folder and the extraction
    // component: a request while one runs is ignored.
    if (Running()) return false;
    const QString down = DownloadDir();
    if (!QFileInfo(down).isDir()) QDir().mkdir(down);  // one level; a failure shows later as failed fetches

    auto* worker = new TDownload(this);
    const settings::ProgramSettings prefs(PrefsPath);
    worker->ServerHost = prefs.UpdateServer().value_or(kMissing);
    worker->ServerFolder = prefs.UpdateFolder().value_or(kMissing) + "/";
    worker->FileName = kUploadsList;
    if (worker->ServerHost == kMissing || worker->ServerFolder == std::string(kMissing) + "/") {
        delete worker;
        return false;
    }
    worker->ServerPort = ServerPort;
    worker->DownloadDir = down;
    worker->BookmarksDir = BookmarksDir;
    worker->PackageMaxBytes = PackageMaxBytes;
    worker->KeepFreeBytes = KeepFreeBytes;
    worker->CABFile = cabFile_;
    worker->Host = host_;
    worker->UiContext = this;
    worker->TellOutcome = tellOutcome;
    connect(worker, &QThread::finished, this, [this, w = QPointer<TDownload>(worker)] {
        if (w) w->deleteLater();
        emit CheckFinished();
    });
    worker_ = worker;
    worker->start();
    return true;
}

void TBookmarkUpdater::Stop() {
    if (!worker_) return;
    TDownload* worker = worker_;
    worker->Cancel();
    // The extraction component may be waiting for this thread to show an error box; the
    // cancelled check's box is dropped when it comes to be shown.
    while (!worker->wait(20)) {
        if (QCoreApplication* app = QCoreApplication::instance())
            QCoreApplication::sendPostedEvents(app, QEvent::MetaCall);
    }
    delete worker;
}
