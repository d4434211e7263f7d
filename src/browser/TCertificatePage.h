#pragma once
// TCertificatePage: what a tab shows in place of a page whose certificate the engine
// refused: that the site's certificate is not trusted, its host and the reason, and the
// button "Continuar de todos modos" (only where the engine allows a way through). A widget
// of the window, not a web page: no page can read, restyle or press it. The host and the
// reason are shown as the characters they are, never as markup.
#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;

// The page's title, shown in the tab header and the window caption while it is shown.
inline constexpr char kCertificatePageTitle[] = "Certificado no fiable";
// How long "Continuar de todos modos" stays disabled once the page shows: a click or a key
// meant for the page that was there does not go through.
inline constexpr int kCertificateContinueDelayMs = 1000;

class TCertificatePage : public QFrame {
    Q_OBJECT
public:
    explicit TCertificatePage(QWidget* parent = nullptr);

    // Shows the page for host and reason; the button shows when overridable, disabled for
    // kCertificateContinueDelayMs.
    void ShowFor(const QString& host, const QString& reason, bool overridable);

    QLabel* Heading() const { return heading_; }
    QLabel* Text() const { return text_; }
    QLabel* Reason() const { return reason_; }
    QPushButton* ContinueButton() const { return continue_; }

signals:
    // The person pressed "Continuar de todos modos".
    void ContinueRequested();

private:
    QLabel* heading_ = nullptr;
    QLabel* text_ = nullptr;
    QLabel* reason_ = nullptr;
    QPushButton* continue_ = nullptr;
    // Counts the showings: a delay that ends after a later showing leaves that one's button.
    int shown_ = 0;
};
