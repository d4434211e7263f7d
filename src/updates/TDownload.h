#pragma once
// TDownload: the worker thread of one bookmark update check. It fetches the server's list
// uploads.cfg into the download folder, fetches every listed package not yet there,
// extracts each into the bookmarks folder, re-dates the package's folder files to 00:00
// of today, and finally has the user-interface thread announce the new folders. Two steps
// run on the user-interface thread while the worker waits: closing the bookmarks window's
// open folder before each extraction, and the announcement with the folder-list refresh.
// Those waits, and every transfer, end promptly when the check is cancelled.
//
// Names from the list are Windows-1252 bytes. A name that is not a plain file name is never
// fetched nor written. A download is written under a temporary name in the download folder
// and takes its own name (replacing whatever is there, a link included, never writing
// through it) only when the server answered with success and the body arrived whole
// within its bound; anything else leaves nothing behind, so it is fetched again next time.
// The list is asked for only if it changed since the copy kept (ListValidators.h): a 304
// to that question keeps the copy, which is then read as if it had arrived.
// Only the folders of packages that arrived so and unpacked whole are put in place,
// re-dated and announced; any other package is removed from the download folder and
// fetched again next time.
#include "updates/ListValidators.h"
#include "updates/UpdateList.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace cab {
class TCABFile;
}

// What a check needs of the windows. Called on the user-interface thread only.
class TDownloadHost {
public:
    virtual ~TDownloadHost() = default;
    // The bookmarks window closes the folder it has open (a package may replace its files).
    virtual void CloseBookmarksFolder() = 0;
    // After the announcement: the bookmarks window refreshes its folder list when visible.
    virtual void RefreshBookmarksFoldersIfVisible() = 0;
    // The parent of the announcement box (nullptr: none).
    virtual QWidget* AnnouncementParent() { return nullptr; }
};

// The heading of the announcement.
inline constexpr char kAnnouncementHeading[] = "Han llegado nuevos Favoritos!";
// The bounds of a package's download unless the check is given others: at most this size,
// and this much left free on the download folder's file system.
inline constexpr qint64 kPackageMaxBytes = qint64(64) << 20;
inline constexpr qint64 kDownloadKeepFreeBytes = qint64(64) << 20;

// The folder a package is named for: its name up to, not including, the first '.'; "" when
// the name has no dot. (The announcement names the folders a package brought instead.)
std::string PackageFolder(const std::string& package);

// The announcement: the heading, two CRs, then each folder that arrived followed by one CR.
QString AnnouncementText(const std::vector<QString>& folders);

// Removes the temporary downloads (".korrix-" and 16 hexadecimal digits ".part") and the
// scratch folders packages are unpacked into (".korrix-paquete-" and 6 letters or digits)
// that checks killed midway left in downloadDir; those of a check still running stay.
// Links are never followed.
void SweepDownloadLeftovers(const QString& downloadDir);

// What a check the person asked for says when no folder arrived, and when the update list
// could not be had from the server.
inline constexpr char kNothingNewText[] = "No hay favoritos nuevos.";
inline constexpr char kUnreachableText[] = "No se ha podido conectar con el servidor de favoritos.";

// The lock file a running check holds for downloadDir (platform::FileLock), beside it in the
// installation folder: while one holds it, a check started by any process or thread on that
// folder ends at once without doing anything.
QString CheckLockFile(const QString& downloadDir);

class TDownload : public QThread {
    Q_OBJECT
public:
    explicit TDownload(QObject* parent = nullptr);
    ~TDownload() override;

    // Filled before start; only the worker touches them afterwards.
    std::string ServerHost;            // `servidor`
    std::string ServerFolder;          // `directorio` followed by "/"
    std::string FileName = kUploadsList;
    std::vector<std::string> NewPackages;      // listed, and not in the download folder
    std::vector<std::string> ArrivedPackages;  // of those, the ones fetched and extracted whole
    std::vector<QString> ArrivedFolders;       // the bookmark folders those brought: announced
    int ServerPort = 80;               // the port of ServerHost (a full address in ServerFolder names its own)
    QString DownloadDir;               // InstallPath + "/down"
    QString BookmarksDir;
    qint64 PackageMaxBytes = kPackageMaxBytes;
    qint64 KeepFreeBytes = kDownloadKeepFreeBytes;
    cab::TCABFile* CABFile = nullptr;  // the extraction component; used by the worker only
    TDownloadHost* Host = nullptr;     // reached on the user-interface thread only
    QObject* UiContext = nullptr;      // an object of the user-interface thread for the hand-overs
    // A check the person asked for (not the one of the start) also says when nothing came:
    // kNothingNewText, or kUnreachableText when the list could not be had.
    bool TellOutcome = false;

    // Asks a running check to end: transfers fail at once, an extraction stops at its next
    // block without an error box, waits for the user-interface thread give up, nothing more
    // is fetched, extracted or announced. Any thread.
    void Cancel() { cancelled_ = true; }
    bool Cancelled() const { return cancelled_; }

protected:
    void run() override;

private:
    // One file's download. For the list, ask carries the validators of the copy kept
    // (a 304 then keeps it: notModified) and seen takes those of a list that arrived.
    struct Fetched {
        bool arrived = false;
        bool notModified = false;
        TListValidators seen;
    };
    Fetched Fetch(const std::string& name, qint64 maxBytes, const TListValidators* ask = nullptr);
    qint64 PackageAllowance() const;
    void ProcessList();
    void Forget(const std::string& name);
    bool InstallPackage(const std::string& name);
    void Redate(const QString& folder);
    bool OnUiThread(std::function<void()> step);

    std::atomic<bool> cancelled_{false};
};
