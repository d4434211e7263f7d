#include "installer/TForm1.h"

#include "bookmarks/store/BookmarkErrors.h"
#include "bookmarks/store/PackageFolders.h"
#include "cab/TCABFile.h"
#include "platform/cabinet.h"
#include "platform/debug.h"
#include "platform/folderlock.h"
#include "platform/messagebox.h"
#include "platform/paths.h"
#include "platform/leftovers.h"
#include "settings/UserInstallation.h"
#include "skin/SkinBudget.h"
#include "skin/SkinErrors.h"
#include "skin/TRecFile.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <optional>
#include <unistd.h>

namespace installer {

QString ProgramTitle() { return QStringLiteral("Instalación de Tessaro"); }

QString ErrorCaption() { return QStringLiteral("Error"); }

QString FailureText(const QString& packageName) {
    return QStringLiteral("No se ha podido instalar «") + packageName +
           QStringLiteral("»: el archivo está dañado o no es un paquete de Tessaro.");
}

QString InstalledBase(const QString& packageName) {
    const qsizetype dot = packageName.indexOf('.');
    const QString head = dot < 0 ? QString() : packageName.left(dot + 1);
    const qsizetype k = head.indexOf('[') + 1; // counted from 1; 0 when there is none
    if (k >= 3) return head.left(k - 2);       // "Name [tag]." -> "Name"
    // Taken literally these names would give an empty base, which every entry of the
    // skins folder matches: compare by the name before the bracket or the dot instead.
    if (k == 0) return dot < 0 ? packageName : packageName.left(dot);
    return head.left(k - 1).trimmed();
}

bool UnpackTrial(cab::TCABFile& cabinet, const QString& packagePath, const QString& scratch, const QString& target) {
    // The extraction creates only the last folder of an entry's path: the folders the
    // target already has are made in the scratch folder first, so that the trial meets the
    // entries as the target will.
    platform::CabinetReader reader;
    if (reader.Open(packagePath) == platform::CabOpenResult::Ok) {
        for (const platform::CabFileInfo& f : reader.Files()) {
            std::optional<QStringList> parts = cab::EntryPath(f.name, f.attributes);
            if (!parts) continue;
            parts->removeLast();
            QString there = target, here = scratch;
            for (const QString& part : *parts) {
                there = platform::ResolveCaseBlind(platform::JoinPath(there, part));
                here = platform::JoinPath(here, part);
                const QFileInfo info(there);
                // A link or a file where the entry needs a folder stops the extraction into
                // the target: it stands in the scratch folder too (a link to nowhere
                // outside it, an empty file), so that the trial fails as that would.
                if (info.isSymLink()) {
                    if (!QFileInfo(here).exists() && !QFileInfo(here).isSymLink())
                        (void)::symlink(".", QFile::encodeName(here).constData());
                    break;
                }
                if (info.exists() && !info.isDir()) {
                    if (!QFileInfo(here).exists()) QFile(here).open(QIODevice::WriteOnly);
                    break;
                }
                if (!info.isDir()) break;
                QDir().mkdir(here);
            }
        }
    }
    cabinet.CABFile = packagePath;
    cabinet.TargetPath = scratch;
    return cabinet.ExtractAll();
}

QString ScratchTemplate(const QString& target) {
    // Beside the target, so that the trial weighs the free space of the target's disk.
    QString parent = QFileInfo(target).absolutePath();
    return platform::JoinPath(parent, QStringLiteral(".tessaro-XXXXXX"));
}

void SweepScratchLeftovers(const QString& target) {
    static const QRegularExpression scratch(QStringLiteral("^\\.tessaro-[A-Za-z0-9]{6}$"));
    platform::SweepLeftoverFolders(QFileInfo(target).absolutePath(),
                                   [](const QString& name) { return scratch.match(name).hasMatch(); });
}

bool UnpacksWhole(const QString& packagePath, const QString& target) {
    QTemporaryDir scratch(ScratchTemplate(target));
    if (!scratch.isValid()) return false;
    const platform::InUseFolder held(scratch.path());
    cab::TCABFile trial;
    return UnpackTrial(trial, packagePath, scratch.path(), target);
}

namespace {

bool IsIndexName(const QString& fileName) { return fileName.endsWith(QLatin1String(".dbr"), Qt::CaseInsensitive); }

QStringList TopFiles(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Copies target's file that unpacked/name will pair with into unpacked under that name,
// when unpacked has none of it (case-blind) and target has one. False when it cannot.
bool BringFromTarget(const QString& unpacked, const QString& target, const QString& name) {
    if (QFileInfo::exists(platform::ResolveCaseBlind(platform::JoinPath(unpacked, name)))) return true;
    const QString installed = platform::ResolveCaseBlind(platform::JoinPath(target, name));
    const QFileInfo info(installed);
    // Links are never followed out of the target.
    if (!info.exists() || info.isSymLink() || !info.isFile()) return true;
    return QFile::copy(installed, platform::JoinPath(unpacked, name));
}

} // namespace

bool SkinsDecode(const QString& unpacked, const QString& target) {
    // The skins the package touches, named by their index files: its own, and the installed
    // ones whose data file it brings.
    QStringList indexes;
    const auto touch = [&](const QString& name) {
        for (const QString& known : indexes)
            if (known.compare(name, Qt::CaseInsensitive) == 0) return;
        indexes << name;
    };
    const QStringList brought = TopFiles(unpacked);
    for (const QString& name : brought)
        if (IsIndexName(name)) touch(name);
    for (const QString& name : brought) {
        const QString dataName = QFileInfo(skin::TRecFile::DataPathFor(name)).fileName();
        if (name.compare(dataName, Qt::CaseInsensitive) != 0) continue;
        for (const QString& installed : TopFiles(target))
            if (IsIndexName(installed) &&
                QFileInfo(skin::TRecFile::DataPathFor(installed)).fileName().compare(name, Qt::CaseInsensitive) == 0)
                touch(installed);
    }
    for (const QString& index : indexes) {
        const QString data = QFileInfo(skin::TRecFile::DataPathFor(index)).fileName();
        if (!BringFromTarget(unpacked, target, index) || !BringFromTarget(unpacked, target, data)) return false;
        const QString path = platform::ResolveCaseBlind(platform::JoinPath(unpacked, index));
        try {
            skin::CheckSkinBudget(path);
            skin::CheckSkinPictures(path);
        } catch (const platform::KorrixError& e) {
            // A skin korrix would refuse to wear: the package is the person's failure message.
            platform::DropError("installer::SkinsDecode", &e);
            return false;
        }
    }
    return true;
}

TForm1::TForm1(const QStringList& args, QString programDir, QWidget* parent)
    : QWidget(parent, Qt::Dialog), programDir_(std::move(programDir)) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(ProgramTitle());
    setFixedSize(328, 77);

    lblEstado = new QLabel(this);
    lblEstado->setObjectName(QStringLiteral("lblEstado"));
    lblEstado->move(4, 18);

    progreso = new QProgressBar(this);
    progreso->setObjectName(QStringLiteral("progreso"));
    progreso->setGeometry(4, 46, 319, 13);
    progreso->setRange(0, 100);
    progreso->setValue(0);
    progreso->setTextVisible(false);

    CABFile = new cab::TCABFile(this);
    CABFile->CompressionType = cab::typMSZIP;
    CABFile->LZXMemory = cab::lzxLowest;
    CABFile->OnDecompressProgress = [this](cab::TCABFile* sender, const QString& name, int pos, int tot) {
        CABFileDecompressProgress(sender, name, pos, tot);
    };

    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    FormCreate(args);
}

void TForm1::FormCreate(const QStringList& args) {
    if (args.size() < 2) {
        platform::ShowMessage(nullptr, ProgramTitle(), QStringLiteral("Esta aplicación no puede ser ejecutada directamente"));
        ended_ = true;
        QCoreApplication::quit();
        return;
    }
    PackagePath = args.at(1);
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_ || ended_) return;
    shown_ = true;
    FormShow();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // The installation runs to its end; the window goes with it.
    if (installing_) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TForm1::FormShow() {
    const QString name = QFileInfo(PackagePath).fileName();
    setWindowTitle(name);
    lblEstado->setText(QStringLiteral("Instalando tessaro: ") + name + QStringLiteral("..."));
    lblEstado->adjustSize();
    installing_ = true;
    sinceShow_.start();
    // After the show event, so that the window is on screen while the package unpacks.
    QTimer::singleShot(0, this, &TForm1::Install);
}

void TForm1::Install() {
    // The window system maps the window a moment after show(); a window that is never
    // exposed (another workspace) does not hold the installation up for long.
    if (QWindow* w = windowHandle(); w && !w->isExposed() && sinceShow_.elapsed() < 1000) {
        QTimer::singleShot(10, this, &TForm1::Install);
        return;
    }
    repaint();
    sincePump_.start();

    const QString name = QFileInfo(PackagePath).fileName();
    // Beside the program, or in the user's own installation beside a shared one.
    const QString base = settings::PackageBaseOfProgram(programDir_);
    const QString skins = platform::ResolveCaseBlind(platform::JoinPath(base, QStringLiteral("skins")));
    const QString installedBase = InstalledBase(name);
    if (!installedBase.isEmpty()) {
        const QStringList entries =
            QDir(skins).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& entry : entries) {
            if (entry.startsWith(installedBase, Qt::CaseInsensitive)) {
                platform::ShowMessage(this, ProgramTitle(), QStringLiteral("Ya tienes instalado este fichero"));
                break;
            }
        }
    }

    const qsizetype dot = PackagePath.lastIndexOf('.');
    const QString extension = dot < 0 ? QString() : PackagePath.mid(dot).toLower();
    QString target;
    if (extension == QLatin1String(".tws"))
        target = skins;
    else if (extension == QLatin1String(".twb"))
        target = platform::ResolveCaseBlind(platform::JoinPath(base, QStringLiteral("bookmarks")));
    bool installed = true;
    if (!target.isEmpty()) {
        // The package is unpacked whole into a scratch folder first: one that is cut short
        // or damaged past its first files installs nothing. A bookmark package's folders go
        // in from there.
        // What a tessaro killed midway left beside the target goes first; another
        // tessaro's scratch still in use stays.
        SweepScratchLeftovers(target);
        QTemporaryDir scratch(ScratchTemplate(target));
        const platform::InUseFolder held(scratch.path());
        installed = scratch.isValid() && UnpackTrial(*CABFile, PackagePath, scratch.path(), target);
        // A skin whose pictures korrix cannot wear is refused before any of it goes in.
        if (installed && extension == QLatin1String(".tws")) installed = SkinsDecode(scratch.path(), target);
        if (installed) {
            CABFile->CABFile = PackagePath;
            CABFile->TargetPath = target;
            installed = extension == QLatin1String(".twb") ? ExtractBookmarkFolders(target, scratch.path())
                                                           : CABFile->ExtractAll();
        }
    }
    // A person who opened a package must learn that it was not installed; success stays
    // silent.
    if (!installed)
        platform::ShowMessage(this, ErrorCaption(), FailureText(name), platform::MbButtons::Ok, platform::MbIcon::Error);

    installing_ = false;
    failed_ = !installed;
    emit Finished();
    close();
    QCoreApplication::quit();
}

bool TForm1::ExtractBookmarkFolders(const QString& bookmarks, const QString& unpacked) {
    // korrix's windows and update check and the tools write these folders too: none of them
    // writes while the package's files go in, and each reads its folders again afterwards.
    try {
        platform::FolderLock lock(bookmarks);
        bool whole = false, changed = true;
        try {
            ArrivedFolders = bookmarks::InstallPackageFolders(lock, bookmarks, unpacked);
            // The package's other files, as they are.
            CABFile->EntryFilter = [](const QStringList& parts) { return !bookmarks::IsPackageFolderFile(parts); };
            whole = CABFile->ExtractAll();
        } catch (const bookmarks::FolderNameError& e) {
            // Refused before anything was written: the person's failure message, and the
            // other writers have nothing to read again.
            platform::DropError("TForm1::ExtractBookmarkFolders", &e);
            changed = false;
        } catch (const bookmarks::BookmarkError& e) {
            // A package whose folders cannot go in is the person's failure message.
            platform::DropError("TForm1::ExtractBookmarkFolders", &e);
        }
        CABFile->EntryFilter = nullptr;
        if (changed) lock.Advance();
        return whole;
    } catch (const platform::FolderLockError& e) {
        // A folder whose writers cannot be held off gets nothing: the person tries again.
        platform::DropError("TForm1::ExtractBookmarkFolders", &e);
        return false;
    }
}

void TForm1::CABFileDecompressProgress(cab::TCABFile*, const QString&, int pos, int tot) {
    if (tot != progreso->maximum()) progreso->setMaximum(tot);
    // setValue repaints the bar at once whenever its fill moves.
    progreso->setValue(pos);
    // Let the window repaint when it is uncovered or moved; user input waits.
    if (sincePump_.elapsed() >= 100) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        sincePump_.restart();
    }
}

} // namespace installer
