#pragma once
// What the three name dialogs (TVCMas, TVCMod, TVCModLink) share: the edit field
// `Nomcarpeta` (at most 250 characters), the confirming button `Bok` (enabled exactly
// while `Nomcarpeta` is not empty), the button `SpeedButton1` "Cerrar", and the keys of
// `Nomcarpeta`: Escape closes with Cancel, Enter confirms as `Bok` would while it is
// enabled; both are consumed. The dialogs only collect and check a text; their owner
// reads `Nomcarpeta` after an OK.

#include <QDialog>
#include <QStringList>
#include <functional>

class QLabel;
class QLineEdit;
class QToolButton;

namespace bookmarks {

// The longest text the dialogs' fields take.
inline constexpr int kNameFieldMax = 250;

// The message shown when a typed folder name cannot name a folder's files.
extern const char* const kBadFolderNameMessage;

class TNameDialog : public QDialog {
    Q_OBJECT
public:
    QLineEdit* Nomcarpeta = nullptr;
    QToolButton* Bok = nullptr;
    QToolButton* SpeedButton1 = nullptr;

    // The texts the duplicate check compares against: the owner's folder list or
    // bookmark list. Unset means none.
    std::function<QStringList()> ExistingNames;

    // The confirming button's action: the checks of the dialog, then OK when they pass.
    virtual void BokClick() = 0;

    // Re-evaluates whether Bok is enabled (Nomcarpeta not empty).
    void UpdateBok();

protected:
    explicit TNameDialog(QWidget* owner);

    // A disabled, read-only field for the old text (at most 250 characters).
    QLineEdit* MakeOldField();
    QLabel* MakeLabel(const QString& text);
    // True when text equals one of ExistingNames once A-Z are turned into a-z.
    bool IsExisting(const QString& text) const;
    // Shows a plain message box (OK) over the dialog.
    void Tell(const QString& text);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

// True when a and b are equal once A-Z are turned into a-z (nothing else folds).
bool SameNameAZ(const QString& a, const QString& b);

} // namespace bookmarks
