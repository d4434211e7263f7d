#pragma once
// TForm1: tessaro's window. Given a package path it shows the package's name and a
// progress bar, unpacks a ".tws" package into the skins folder or a ".twb" package into
// the bookmarks folder beside the program (or of the user's own installation beside a
// shared one, settings/UserInstallation.h), and ends the program: silently on success, after
// a message naming the package and with exit status 1 when it could not be unpacked. A
// package that does not unpack whole installs nothing, nor does a skin package whose
// pictures korrix could not wear (SkinsDecode).
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

class QLabel;
class QProgressBar;

namespace cab {
class TCABFile;
}

namespace installer {

// "Instalación de Tessaro": the program's title, the window's caption until it shows the
// package's name, and the caption of its two messages of the design. Window captions carry
// no program name added by the platform.
QString ProgramTitle();

// "Error": the caption of the box that names a package that could not be installed, as the
// cabinet component captions its error boxes.
QString ErrorCaption();

// The message shown when the package named packageName could not be unpacked.
QString FailureText(const QString& packageName);

// The name the already-installed test looks for in the skins folder, for a package file
// name such as "Ocean [two].tws" ("Ocean"). Without "[" before the first "." it is the name
// up to that "." (the whole name without a "."); empty means the test is skipped.
QString InstalledBase(const QString& packageName);

// Unpacks every file of the package at packagePath into scratch, an empty folder standing
// for target: the folders of target that the package's entries go into are made there
// first, as the extraction into target would find them. True when every file unpacked whole.
bool UnpackTrial(cab::TCABFile& cabinet, const QString& packagePath, const QString& scratch, const QString& target);

// Removes the scratch folders (".tessaro-" and 6 letters or digits) that a tessaro killed
// midway left beside target; one that another tessaro still uses stays. Links are never
// followed.
void SweepScratchLeftovers(const QString& target);

// True when every file of the package at packagePath unpacks whole for target: it is
// unpacked once (UnpackTrial) into a scratch folder beside target, on target's disk, that is
// removed again. False when no scratch folder can be made there.
bool UnpacksWhole(const QString& packagePath, const QString& target);

// True when every skin a skin package brings or changes, as it will stand in target once
// the package unpacked in unpacked is installed, has pictures that decode as korrix decodes
// them and that it can hold (skin/SkinBudget.h): the skins of the index files (".dbr") at
// the top of unpacked, and the installed skins of target whose data file (".mbr") the
// package replaces. The files of such a skin that the package does not bring are copied
// from target into unpacked, beside the package's own, to be read with them. Files in
// folders below are no skins korrix lists and are not looked at.
bool SkinsDecode(const QString& unpacked, const QString& target);

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // args as the program received them, programDir the folder of the program (packages
    // are installed beside it, or in the user's installation beside a shared one);
    // FormCreate runs here.
    TForm1(const QStringList& args, QString programDir, QWidget* parent = nullptr);

    // True when FormCreate ended the program (no parameter): nothing is to be shown.
    bool Ended() const { return ended_; }
    // True when the installation ran and the package could not be unpacked in full; the
    // program then ends with exit status 1.
    bool Failed() const { return failed_; }

    QLabel* lblEstado;
    QProgressBar* progreso;
    cab::TCABFile* CABFile;
    QString PackagePath;
    // The bookmark folders the package brought (after a bookmark package's installation).
    std::vector<QString> ArrivedFolders;

    // No parameter: the message, and the program ends. Else PackagePath := the parameter.
    void FormCreate(const QStringList& args);
    // Caption and status text; the installation follows once the window is on screen.
    void FormShow();
    // The bar follows the file being written: its maximum is the file's size.
    void CABFileDecompressProgress(cab::TCABFile* Sender, const QString& FileName, int pos, int tot);

signals:
    // The installation is over (whatever its outcome); the window closes and the program ends.
    void Finished();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Install();
    // Puts the package unpacked in unpacked into the bookmarks folder holding off its other
    // writers (the lock of platform/folderlock.h): its folders replaced or merged
    // (bookmarks/store/PackageFolders.h), its other files extracted from CABFile. True when
    // the package went in whole.
    bool ExtractBookmarkFolders(const QString& bookmarks, const QString& unpacked);

    QString programDir_;
    bool ended_ = false;
    bool shown_ = false;
    bool installing_ = false;
    bool failed_ = false;
    QElapsedTimer sinceShow_;
    QElapsedTimer sincePump_;
};

} // namespace installer
