#pragma once
// TBookmarkUpdater: starts bookmark update checks for the main window
// (TVPrincipal::ComprobarNuevosBookmarks) and owns the one that runs. Lives on the
// user-interface thread. A check runs on a TDownload worker; a second request while one
// runs is ignored. Stop() (also run by the destructor) cancels a running check and waits
// for it, which takes a tenth of a second or so: transfers are aborted, an extraction stops
// at its next block, and the worker's waits for this thread are given up; no error box of
// the cancelled check is shown.
//
// The main window must keep the extraction component given here alive until Stop() has
// returned: call Stop() first thing in its destructor (its children die in creation order).
#include "updates/TDownload.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <string>

namespace cab {
class TCABFile;
}

class TBookmarkUpdater : public QObject {
    Q_OBJECT
public:
    // host and cabFile are not owned and must outlive the running check.
    TBookmarkUpdater(TDownloadHost* host, cab::TCABFile* cabFile, QObject* parent = nullptr);
    ~TBookmarkUpdater() override;

    // Where a check reads its settings and writes its files (set by the main window).
    QString PrefsPath;
    QString InstallPath;   // the download folder is InstallPath + "/down"
    QString BookmarksDir;
    // The port the update server is reached on.
    int ServerPort = 80;
    // The bounds of a package's download: its size, and the space it must leave free on the
    // download folder's file system.
    qint64 PackageMaxBytes = kPackageMaxBytes;
    qint64 KeepFreeBytes = kDownloadKeepFreeBytes;

    // Prepares and starts one check and returns at once: creates the download folder when
    // missing, reads the update server and folder of PrefsPath (settings::ProgramSettings;
    // "ERR" when missing, which disables the check). False when nothing was started (a setting missing, or a check running).
    // tellOutcome: the person asked for this check, which then also says when nothing
    // came or the server could not be reached (TDownload::TellOutcome).
    bool ComprobarNuevosBookmarks(bool tellOutcome = false);

    // True while a check runs.
    bool Running() const;
    // Cancels a running check and waits until its worker has ended.
    void Stop();

    // The download folder.
    QString DownloadDir() const;


signals:
    // A check has ended (after its announcement, if any).
    void CheckFinished();

private:
    TDownloadHost* host_;
    cab::TCABFile* cabFile_;
    QPointer<TDownload> worker_;
};
