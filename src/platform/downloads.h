#pragma once
// The downloads of one run, as the windows see them: each transfer the engine writes to a
// file (DownloadItem), in the order they started (DownloadList). The engine's side
// (WebEngineDownloads) makes the items and reports their progress and end; the windows
// read them, follow their Changed signals and ask for a cancel. Qt Core only: tests make
// items and drive them by hand.
//
// An item starts Running and ends once, in Completed, Cancelled or Failed; the engine's own
// retry of a transfer cut short runs the same item again (Restart).
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <deque>
#include <functional>

namespace platform {

enum class DownloadState { Running, Completed, Cancelled, Failed };

class DownloadItem : public QObject {
    Q_OBJECT
public:
    // A running download of address into path (its final name); id is the engine's.
    DownloadItem(quint32 id, QString path, QString address, QObject* parent = nullptr);

    quint32 Id() const { return id_; }
    // The file the download ends in (absolute), its name, and the address it comes from.
    QString Path() const { return path_; }
    QString FileName() const;
    QString Address() const { return address_; }
    // Bytes received so far, and the size the server announced (-1 when it did not).
    qint64 Received() const { return received_; }
    qint64 Total() const { return total_; }
    // The percentage received (0..100), -1 while the size is not known.
    int Percent() const;
    // The rate of the last few seconds, in bytes per second (0 before a second of it).
    qint64 BytesPerSecond() const;
    DownloadState State() const { return state_; }
    bool Running() const { return state_ == DownloadState::Running; }
    // Why a Failed download failed, in Spanish ("" otherwise).
    QString Failure() const { return failure_; }
    // A package (.tws or .twb) kept aside to be installed; its question is the browser's.
    bool Package() const { return package_; }
    // What became of a completed package ("Instalado"...), "" before.
    QString Note() const { return note_; }

    // Asks the engine to stop a running download; it ends Cancelled. Nothing otherwise.
    void Cancel();

    // --- the engine's side ----------------------------------------------------------
    // What Cancel asks of the engine (replaced by a retry's request).
    std::function<void()> Canceller;
    // received of total (-1 unknown) bytes after elapsedMs of the transfer.
    void SetProgress(qint64 received, qint64 total, qint64 elapsedMs);
    // Ends a running download in state (not Running); failure says why for Failed. A
    // second end is ignored.
    void Finish(DownloadState state, const QString& failure = QString());
    // The engine resumes the same download: it is Running again.
    void Restart();
    void SetPath(const QString& path);
    void SetPackage(bool package) { package_ = package; }
    void SetNote(const QString& note);

signals:
    // Anything above changed.
    void Changed(platform::DownloadItem* item);

private:
    quint32 id_;
    QString path_;
    QString address_;
    qint64 received_ = 0;
    qint64 total_ = -1;
    DownloadState state_ = DownloadState::Running;
    QString failure_;
    QString note_;
    bool package_ = false;
    // (elapsed ms, bytes) of the last few seconds, oldest first.
    std::deque<std::pair<qint64, qint64>> samples_;
};

class DownloadList : public QObject {
    Q_OBJECT
public:
    explicit DownloadList(QObject* parent = nullptr);

    // Makes a running item (owned by the list) and announces it (Added).
    DownloadItem* Add(quint32 id, const QString& path, const QString& address);
    // The item of the engine's id, nullptr when none.
    DownloadItem* Find(quint32 id) const;
    // Every item, oldest first.
    const QList<DownloadItem*>& Items() const { return items_; }
    // How many are running, and the newest running one (nullptr when none).
    int RunningCount() const;
    DownloadItem* NewestRunning() const;
    // Cancels every running download.
    void CancelAll();

    // True when a package link is downloaded aside, for the browser to ask whether to
    // install it; false (the default) makes it an ordinary download with the save dialog.
    bool TakesPackages() const { return takesPackages_; }
    void SetTakesPackages(bool on) { takesPackages_ = on; }

signals:
    void Added(platform::DownloadItem* item);
    // An item changed (its own Changed, passed on).
    void Changed(platform::DownloadItem* item);

private:
    QList<DownloadItem*> items_;
    bool takesPackages_ = false;
};

// A size as the lists show it: "512 bytes", "1,5 kB", "2,3 MB", "1,1 GB" (units of 1024,
// one decimal with a comma below 10 of a unit, none from 10 up).
QString ByteSizeText(qint64 bytes);
// What the list says of an item's progress or end: "45 % · 1,2 MB de 2,6 MB" ("1,2 MB" when
// the size is unknown), "Terminada", "Cancelada", "Error: <reason>"; a note wins over
// "Terminada".
QString DownloadStateText(const DownloadItem& item);
// The rate as the list shows it: "300 kB/s"; "" for 0.
QString SpeedText(qint64 bytesPerSecond);
// The status line of a running download: "Descargando <name>: <state text>[, <speed>]".
QString DownloadStatusLine(const DownloadItem& item);

// True for a package file name: a name, then ".tws" or ".twb" (any case).
bool IsPackageName(const QString& fileName);
// The name a package is asked about: its file name without the extension.
QString PackageName(const QString& fileName);

} // namespace platform
