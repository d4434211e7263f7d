/*
 * Stacks one tab's contents by hand: the browser control, a notice strip with a reload button, a
 * certificate page and an optional grid. Whatever shows, hides or replaces a layer ends in
 * FitContent, which recomputes the geometry from what is visible, except where the space does not
 * change. The buttons on the layers hide their own layer and then emit a signal; the loading
 * itself is left to the receivers.
 */
#include "browser/TTabSheet.h"

#include "browser/TCertificatePage.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

TTabSheet::TTabSheet(platform::BrowserControl* browser, QWidget* parent) : QWidget(parent), browser_(browser) {
    notice_ = new QFrame(this);
    notice_->setObjectName("AvisoPagina");
    notice_->setFrameShape(QFrame::StyledPanel);
    notice_->setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(notice_);
    layout->setContentsMargins(8, 4, 8, 4);
    noticeText_ = new QLabel(QStringLiteral("La página ha dejado de funcionar."), notice_);
    noticeText_->setObjectName("LAvisoPagina");
    reloadButton_ = new QPushButton(QStringLiteral("Volver a cargar"), notice_);
    reloadButton_->setObjectName("BRecargar");
    layout->addWidget(noticeText_, 1);
    layout->addWidget(reloadButton_);
    notice_->hide();
    connect(reloadButton_, &QPushButton::clicked, this, [this] {
        HideCrashNotice();
        emit ReloadRequested(this);
    });
    if (browser_) {
        // Reparenting hides a widget in Qt, hence the show() after the first fit.
        browser_->setParent(this);
        FitContent();
        browser_->show();
    }
}

void TTabSheet::FitContent() {
    // isVisibleTo ignores hidden ancestors, so a background tab is laid out correctly too. With a
    // strip 34 high in an 800 x 600 sheet, the page gets y 34 and height 566; without it, y 0 and
    // height 600.
    const int top = notice_->isVisibleTo(this) ? notice_->sizeHint().height() : 0;
    notice_->setGeometry(0, 0, width(), top);
    if (browser_) browser_->setGeometry(0, top, width(), height() - top);
    if (certificatePage_) certificatePage_->setGeometry(0, top, width(), height() - top);
    if (grid_) grid_->setGeometry(0, 0, width(), height());
}

void TTabSheet::SetGrid(QWidget* grid) {
    // The sheet owns its grid: the previous one is destroyed here, and null leaves the sheet
    // without any.
    delete grid_;
    grid_ = grid;
    if (!grid_) return;
    grid_->setParent(this);
    FitContent();
}

bool TTabSheet::GridShown() const { return grid_ && grid_->isVisibleTo(this); }

void TTabSheet::ShowGrid(bool shown) {
    if (!grid_) return;
    grid_->setVisible(shown);
    if (shown) grid_->raise();
    // The page under a shown grid is out of sight, as a tab in the background is.
    if (browser_) browser_->setVisible(!shown);
    FitContent();
}

void TTabSheet::ShowCertificatePage(const QString& host, const QString& reason, bool overridable) {
    // Made on first use and then reused, so the signal is connected once and each click is passed
    // on once.
    if (!certificatePage_) {
        certificatePage_ = new TCertificatePage(this);
        connect(certificatePage_, &TCertificatePage::ContinueRequested, this, [this] {
            HideCertificatePage();
            emit ContinueRequested(this);
        });
    }
    certificatePage_->ShowFor(host, reason, overridable);
    FitContent();
}

// No refit is needed: this page covers the same rectangle as the browser control.
void TTabSheet::HideCertificatePage() {
    if (certificatePage_) certificatePage_->hide();
}

bool TTabSheet::CertificatePageShown() const { return certificatePage_ && certificatePage_->isVisibleTo(this); }

void TTabSheet::ShowCrashNotice() {
    notice_->show();
    // The grid spans the full height, so the strip has to be above it to be seen.
    notice_->raise();
    FitContent();
}

void TTabSheet::HideCrashNotice() {
    notice_->hide();
    FitContent();
}

void TTabSheet::SetNoticeColours(const QColor& back, const QColor& text) {
    QPalette p = notice_->palette();
    p.setColor(QPalette::Window, back);
    p.setColor(QPalette::WindowText, text);
    notice_->setPalette(p);
    // The label draws with its own palette, which would keep the window's text colour.
    QPalette label = noticeText_->palette();
    label.setColor(QPalette::WindowText, text);
    noticeText_->setPalette(label);
}

bool TTabSheet::CrashNoticeShown() const { return notice_->isVisibleTo(this); }

void TTabSheet::resizeEvent(QResizeEvent*) { FitContent(); }
