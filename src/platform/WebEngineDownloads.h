#pragma once
// Files the pages offer for download (a link to a .zip, an attachment, a package): one
// handler on the shared profile asks the user where to save each with a "Guardar archivo"
// dialog, lets the engine write it and tells the outcome: "Descarga terminada: <name>" as
// the status text of the control whose page started it, or a message box
// "No se pudo descargar <name>: <reason>". Page saves (save as) are left to their control.
// The engine resumes a transfer cut short by itself, a few times, asking again for the same
// download: its retries go to the file the person chose without a dialog, and only the
// end of the last is told.
//
// While a transfer runs the engine writes "<path>.download" beside the chosen path and
// renames it to the final name only once complete; an interrupted or cancelled transfer
// leaves nothing behind.
//
// With a DownloadList set (SetList), every accepted download is an item of it, followed
// while it runs and cancelled through it. When the list takes packages, a link to a .tws or
// .twb package asks nothing: the package is written to a private folder of the handler (its
// item marked Package), where the browser asks whether to install it; the browser removes
// each package once answered, the handler the emptied folders at its end (a package an
// installer still reads stays for it).
#include "platform/downloads.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWebEngineDownloadRequest>
#include <functional>
#include <map>
#include <memory>

class QTemporaryDir;

class QWebEngineProfile;
class QWidget;

namespace platform {

// The title of the download's save dialog.
inline constexpr char kDownloadDialogTitle[] = "Guardar archivo";

// Asks where to save a download: proposedPath is the full path proposed (folder and
// file name); returns the path chosen, "" when the user cancels. parent may be nullptr.
using DownloadDialog = std::function<QString(QWidget* parent, const QString& proposedPath)>;

// The download handler of one profile (a child of it): asks where to save each download the
// profile's pages offer, and reports the outcome as above.
class DownloadHandler : public QObject {
    Q_OBJECT
public:
    explicit DownloadHandler(QWebEngineProfile* profile);

    ~DownloadHandler() override;

    // What asks where to save: the real "Guardar archivo" dialog when empty.
    DownloadDialog Dialog;

    // The list the downloads go into from now on (not owned; nullptr: none).
    void SetList(DownloadList* list) { list_ = list; }
    DownloadList* List() const { return list_; }

private:
    void OnDownloadRequested(QWebEngineDownloadRequest* request);
    // Accepts request into path and follows it in the list.
    void Accept(QWebEngineDownloadRequest* request, const QString& path, bool package);
    // The folder packages are written to, made on first use; "" when it cannot be made.
    QString PackageFolder();
    QPointer<DownloadList> list_;
    std::unique_ptr<QTemporaryDir> packages_;
    // True while a save dialog is open: a page asking for more downloads meanwhile gets
    // them refused, not a pile of dialogs.
    bool asking_ = false;
    // Where the person chose to save each download, by the engine's id. The engine resumes
    // an interrupted transfer by itself (up to five times) and asks for it again under the
    // same id: those are its own retries, not the person's question.
    std::map<quint32, QString> targets_;
};

// The download handler of profile, made and connected on the first call; later calls give
// the same one. nullptr for a null profile.
DownloadHandler* InstallDownloadHandler(QWebEngineProfile* profile);

// The real "Guardar archivo" dialog: asks where to save a download proposed at
// proposedPath; "" when the person cancels.
QString AskDownloadPath(QWidget* parent, const QString& proposedPath);

// The folder the save dialogs (downloads and page saves) open in: the last one chosen in
// this run, else the user's downloads folder when it exists, else the home folder.
QString SaveDialogFolder();
// Remembers folder as the last one chosen ("" forgets it).
void SetSaveDialogFolder(const QString& folder);

// The file name a download proposes: the last component of the server's suggested name,
// with control characters and characters file systems refuse turned into '_', no leading
// dot or blank, no trailing dot or blank; engineName (cleaned the same way) when nothing is
// left, else "descarga".
QString ProposedDownloadName(const QString& suggested, const QString& engineName = QString());

// The Spanish reason shown for an interrupted download.
QString DownloadFailureReason(QWebEngineDownloadRequest::DownloadInterruptReason reason);

// The file the engine writes while the download to path runs.
QString PartialDownloadPath(const QString& path);

} // namespace platform
