#pragma once
// The find-in-page dialog of the web-engine browser control: a small window beside the
// page (not modal) that searches as the text is typed and with "Siguiente" / "Anterior",
// and shows where the highlighted match stands ("2 de 3", "Sin coincidencias").
//   Enter: next match; Shift+Enter: previous; Escape or "Cerrar": hides the dialog and
//   clears the highlight.
// Controls (objectName): ETexto, CMayusculas, LResultado, BSiguiente, BAnterior, BCerrar.
#include <QDialog>
#include <QPointer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWebEnginePage;

namespace platform {

// The result line for the active match (1-based) of matches found: "n de m", or
// "Sin coincidencias" when there are none.
QString FindResultText(int activeMatch, int matches);

class WebEngineFindDialog : public QDialog {
    Q_OBJECT
public:
    // A hidden dialog searching page; parent is the control the page is shown in.
    WebEngineFindDialog(QWebEnginePage* page, QWidget* parent);

    // Shows the dialog in front with its text selected for typing (the first time at the
    // top right corner of its control, clear of the page's middle); a text already there is
    // searched again.
    void Open();
    // The next / previous match of the text (wrapping at the ends); nothing for an empty text.
    void FindNext();
    void FindPrevious();
    // The result line as shown: FindResultText of the newest request's answer; "" while
    // nothing has been searched since the text was emptied, the dialog hidden or a new
    // page started loading.
    QString ResultText() const;

    // Hiding the dialog (Escape, "Cerrar", the window's close button) ends the search and
    // clears the highlight.
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Asks the page for the text with the current options: the same text as the last
    // request moves to the next or previous match, another text starts a new search.
    void Search(bool backward);
    // Ends the page's search (the highlight goes) and forgets any awaited answer.
    void Clear();
    void UpdateButtons();

    QPointer<QWebEnginePage> page_;
    QLineEdit* ETexto = nullptr;
    QCheckBox* CMayusculas = nullptr;
    QLabel* LResultado = nullptr;
    QPushButton* BSiguiente = nullptr;
    QPushButton* BAnterior = nullptr;
    QPushButton* BCerrar = nullptr;
    // Each request's number; only the answer to the newest request is shown.
    quint64 request_ = 0;
    bool placed_ = false;
};

} // namespace platform
