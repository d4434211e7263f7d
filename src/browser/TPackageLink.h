#pragma once
// TPackageLink: what becomes of a package (.tws skin, .twb bookmark folder) a link brought.
// Once its download has completed aside (DownloadItem::Package), the person is asked
// "¿Instalar «NAME»?" (Sí / No). Sí hands the package to the installer, tessaro, which
// applies its own checks and shows its own failure box; its success is announced
// (Installed) for the windows that list skins and folders. No makes it an ordinary
// download: the save dialog asks where it goes and the file is moved there. Either way
// the package's private copy goes.
#include "platform/downloads.h"
#include "platform/programs.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>

#include <QWidget>

// The question asked of the package file fileName: "¿Instalar «Viajes»?".
QString PackageQuestion(const QString& fileName);

// The notes a package's line ends with.
inline constexpr char kPackageInstalled[] = "Instalado";
inline constexpr char kPackageNotInstalled[] = "No instalado";
inline constexpr char kPackageDiscarded[] = "Descartado";

class TPackageLink : public QObject {
    Q_OBJECT
public:
    // Starts the installer on the package at path and tells its end (ok: installed);
    // false when the installer cannot be started at all (done is then never called).
    using Installer = std::function<bool(const QString& path, platform::ProgramDone done)>;
    // Asks where to save a file proposed at proposedPath; "" when the person cancels.
    using SaveDialog = std::function<QString(QWidget* parent, const QString& proposedPath)>;

    // Follows list (not owned; packages are taken aside from now on), installing with the
    // program at installer (tessaro's full path); window is the parent of the question and
    // the dialog.
    TPackageLink(platform::DownloadList* list, QString installer, QWidget* window);

    // What installs: installer run on the package (platform::RunProgram) when empty.
    Installer Install;
    // The save dialog of No: the real "Guardar archivo" when empty.
    SaveDialog Dialog;

signals:
    // The installer put item's package in place.
    void Installed(platform::DownloadItem* item);

private:
    void Offer(platform::DownloadItem* item);
    void Keep(platform::DownloadItem* item);

    QPointer<platform::DownloadList> list_;
    QString installer_;
    QPointer<QWidget> window_;
    // The packages asked about already (each once).
    QSet<platform::DownloadItem*> offered_;
};
