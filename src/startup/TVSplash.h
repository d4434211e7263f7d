#pragma once
// TVSplash: the start-up splash window. Borderless, above every other window, centred,
// showing the picture "LOGO" of the default skin in the program folder's
// skins/belvane.dbr (whatever Path says; a shared installation's program folder has no
// skins, and the shipped one stands in). Without that skin the picture is empty and
// the window shrinks to the empty picture control.
#include <QWidget>

namespace skin {
class TRecFile;
class TRecImagen;
} // namespace skin

class TVSplash : public QWidget {
    Q_OBJECT
public:
    // Creates the window without an owner, hidden; show() runs FormShow, which shows the
    // splash of the installation of the program folder programDir.
    explicit TVSplash(QString programDir);

    skin::TRecFile* RecSplash = nullptr;
    skin::TRecImagen* fondo = nullptr;

    // Loads the picture with the hourglass up and takes fondo's size.
    void FormShow();
    // Puts the default arrow back.
    void FormClose();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QString programDir_;
};
