#pragma once
// TTabSheet: one tab of the main window. It owns the tab's browser control, which fills
// the page, and keeps what belongs to that tab alone: what the toolbar shows when the tab
// becomes active again (TEstadoBotones), the header's caption and icon, and the notice
// shown when the page's process has died. A tab either exists whole or not at all.
#include "platform/BrowserControl.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>

class QLabel;
class QPushButton;
class QFrame;
class TCertificatePage;

// What the toolbar must show when a tab becomes active again.
struct TEstadoBotones {
    bool BackEnabled = false;
    bool ForwardEnabled = false;
    int32_t Progress = 0;
};

class TTabSheet : public QWidget {
    Q_OBJECT
public:
    // A tab showing browser, which it owns from now on (reparented to the page and
    // fitted); browser may be nullptr for a page without a control.
    explicit TTabSheet(platform::BrowserControl* browser, QWidget* parent = nullptr);

    // The tab's browser control (nullptr once it has gone).
    platform::BrowserControl* Browser() const { return browser_; }
    // The tab's toolbar state, kept while another tab is active.
    TEstadoBotones& Buttons() { return buttons_; }
    const TEstadoBotones& Buttons() const { return buttons_; }
    // True when the tab's page came over a connection the engine accepted (the browser
    // control's Secure); false without a control.
    bool Secure() const { return browser_ && browser_->Secure(); }

    // The header text (drawn by the window) and the header icon's number (-1: none).
    const QString& Caption() const { return caption_; }
    void SetCaption(const QString& caption) { caption_ = caption; }
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int index) { imageIndex_ = index; }

    // True from a load the person asked for from the window (the address box, the toolbar,
    // a bookmark) until it completes or the person clicks or types in the page: the address
    // box takes the focus when that load completes while the tab is active.
    bool LoadAskedFromWindow() const { return loadAskedFromWindow_; }
    void SetLoadAskedFromWindow(bool asked) { loadAskedFromWindow_ = asked; }

    // The address a navigation of this tab announced (its before-navigate) and that no
    // completed navigation has followed yet; "" when none is pending. A load that ends
    // without completing one (it became a download, it was stopped) leaves the page as it
    // was, and the address box must show that page's address again.
    const QString& PendingAddress() const { return pendingAddress_; }
    void SetPendingAddress(const QString& address) { pendingAddress_ = address; }

    // The graphic grid a new tab was opened on (owned; nullptr in a tab opened without one):
    // shown over the page, or kept behind it once a bookmark was opened from it.
    QWidget* Grid() const { return grid_; }
    void SetGrid(QWidget* grid);
    bool GridShown() const;
    void ShowGrid(bool shown);
    // With a grid: the page's own back and forward states as its control last reported
    // them, the page's caption while the grid covers it, and the address the page last
    // opened from the grid arrived at (Back from it shows the grid; Entry is taken from the
    // first completed navigation after the opening while AwaitEntry).
    struct TPageState {
        bool Back = false, Forward = false;
        QString Caption;
        QString Entry;
        bool AwaitEntry = false;
    };
    TPageState& Page() { return page_; }

    // Puts the browser control back to fill the page (below the notice when it is shown).
    void FitContent();

    // The notice "the page stopped working" with its reload button; shown until the user
    // asks for the reload or the page navigates.
    void ShowCrashNotice();
    void HideCrashNotice();
    bool CrashNoticeShown() const;
    // The notice's background and text colours (the skin's status pair, which it makes
    // legible together); until they are given, the notice wears the window's palette.
    void SetNoticeColours(const QColor& back, const QColor& text);
    QPushButton* ReloadButton() const { return reloadButton_; }

    // The page of a certificate the engine refused (TCertificatePage), shown over the browser
    // control until HideCertificatePage (the tab's next navigation).
    void ShowCertificatePage(const QString& host, const QString& reason, bool overridable);
    void HideCertificatePage();
    bool CertificatePageShown() const;
    // nullptr before the first ShowCertificatePage.
    TCertificatePage* CertificatePage() const { return certificatePage_; }

    // The blocked window the status line offers to open ("" when none): the address the tab's
    // page last tried to open a window with, until its next navigation.
    const QString& BlockedPopup() const { return blockedPopup_; }
    void SetBlockedPopup(const QString& address) { blockedPopup_ = address; }

signals:
    // The user pressed the notice's reload button (the notice is already hidden).
    void ReloadRequested(TTabSheet* sheet);
    // The user pressed the certificate page's "Continuar de todos modos" (the page is
    // already hidden).
    void ContinueRequested(TTabSheet* sheet);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString caption_;
    int imageIndex_ = -1;
    TEstadoBotones buttons_;
    bool loadAskedFromWindow_ = false;
    QString pendingAddress_;
    QPointer<platform::BrowserControl> browser_;
    QPointer<QWidget> grid_;
    TPageState page_;
    QFrame* notice_ = nullptr;
    QLabel* noticeText_ = nullptr;
    QPushButton* reloadButton_ = nullptr;
    TCertificatePage* certificatePage_ = nullptr;
    QString blockedPopup_;
};
