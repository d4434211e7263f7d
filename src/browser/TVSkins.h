#pragma once
// TVSkins: the skin chooser. A small modal dialog listing the skins of SkinsDir beside a
// picture of the main window in the skin of the current line; picking one (click or
// keyboard selection) applies it to the main window at once and records it as the Skin
// setting of Prefs.ini; a skin the window would refuse shows "Skin dañado" instead and
// cannot be picked; a button opens the maker's page of further skins.
#include <QDialog>
#include <QPixmap>
#include <QString>
#include <map>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class TVPrincipal;

// The path of the maker's page of further skin packages.
inline constexpr char kSkinDownloadPath[] = "/tessaro.html";

class TVSkins : public QDialog {
    Q_OBJECT
public:
    // Fills the list from SkinsDir. principal is the main window the skins are applied to.
    explicit TVSkins(TVPrincipal* principal);

    QListWidget* lstFicheros = nullptr;
    QPushButton* Button1 = nullptr;
    // The main window as the current line's skin draws it on this screen, small; the text
    // "Skin dañado" for a skin the window would refuse; empty without a current line.
    QLabel* imgMuestra = nullptr;

    // Applies the file the selected item lists and records its name, when the name reads
    // back from Prefs.ini as the same file. A skin the window would refuse ("Skin dañado")
    // is not applied and nothing changes; an error of the application is dropped, the
    // window stays as it was and nothing is recorded.
    void lstFicherosClick();
    // The current tab goes to the download page; the dialog closes with the cancel result.
    void Button1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the chooser knows of one skin file: whether the window would wear it, and its
    // picture. Made the first time its line is shown and kept while the chooser is open.
    struct Look {
        bool wearable = false;
        QPixmap preview;
    };
    const Look& LookOf(const QString& file);
    // imgMuestra and the line's look follow item (nullptr: nothing shown).
    void ShowLook(QListWidgetItem* item);

    TVPrincipal* principal_;
    std::map<QString, Look> looks_;
    // True while a mouse button is down on the list; whether the selection moved meanwhile.
    bool pressing_ = false;
    bool movedWhilePressing_ = false;
};
