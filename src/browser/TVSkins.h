#pragma once
// TVSkins: the skin chooser. A small modal dialog listing the skins of SkinsDir; picking
// one (click or keyboard selection) applies it to the main window at once and records
// it as the Skin setting of Prefs.ini; a button opens the maker's page of further skins.
#include <QDialog>

class QListWidget;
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

    // Applies the file the selected item lists and records its name, when the name reads
    // back from Prefs.ini as the same file; a skin the window refuses (or any error of
    // the application) is dropped, the window stays as it was and nothing is recorded.
    void lstFicherosClick();
    // The current tab goes to the download page; the dialog closes with the cancel result.
    void Button1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TVPrincipal* principal_;
    // True while a mouse button is down on the list; whether the selection moved meanwhile.
    bool pressing_ = false;
    bool movedWhilePressing_ = false;
};
