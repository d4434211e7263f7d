// The main window's part in what pages ask of the person: permission questions, the page of
// a refused certificate, and the blocked window offered on the status line.
#include "browser/TCertificatePage.h"
#include "browser/TPageQuestions.h"
#include "browser/TVPrincipal.h"
#include "platform/guarded.h"
#include "platform/product.h"

#include <QUrl>

using platform::Guarded;

bool PopupCanBeOffered(const QString& opener, const QString& popup) {
    const QString scheme = QUrl::fromEncoded(popup.trimmed().toLatin1()).scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return true;
    return scheme == QLatin1String("file") &&
           QUrl::fromEncoded(opener.trimmed().toLatin1()).scheme().toLower() == QLatin1String("file");
}

void TVPrincipal::WebBrowserPermissionRequested(platform::BrowserControl* sender, const QString& origin,
                                                platform::PagePermission what) {
    Guarded("TVPrincipal::PermissionRequested", [&] {
        // A control of no tab (closing, or not yet shown) still gets its answer: a refusal.
        if (IndexOfBrowser(sender) < 0) {
            if (sender) sender->AnswerPermission(origin, what, false);
            return;
        }
        Preguntas->Ask(sender, origin, what);
    });
}

void TVPrincipal::WebBrowserCertificateRefused(platform::BrowserControl* sender, const QString& address,
                                               const QString& reason, bool overridable) {
    Guarded("TVPrincipal::CertificateRefused", [&] {
        TTabSheet* sheet = SheetOf(sender);
        if (!sheet) return;
        const QString host = QUrl::fromEncoded(address.toLatin1()).host(QUrl::EncodeUnicode);
        sheet->ShowCertificatePage(host, reason, overridable);
        const QString title = QString::fromUtf8(kCertificatePageTitle);
        Control->SetPageCaption(IndexOfBrowser(sender), title);
        if (IsCurrent(sender)) setWindowTitle(QString::fromLatin1(platform::kProductName) + QStringLiteral(" - ") + title);
    });
}

void TVPrincipal::CertificateContinueClick(TTabSheet* sheet) {
    if (!sheet || !sheet->Browser() || IndexOfBrowser(sheet->Browser()) < 0) return;
    sheet->Browser()->ContinueDespiteCertificate();
}

QString TVPrincipal::StatusOffer(const platform::BrowserControl* browser) const {
    const TTabSheet* sheet = SheetOf(browser);
    return sheet && !sheet->BlockedPopup().isEmpty() ? QString::fromUtf8(kPopupOfferText) : QString();
}

void TVPrincipal::LEstadoClick() {
    TTabSheet* sheet = SheetOf(current_);
    // The line must say what the click does: a page's text or a hint there opens nothing.
    if (!sheet || sheet->BlockedPopup().isEmpty() || LEstado->text() != QString::fromUtf8(kPopupOfferText)) return;
    const QString address = sheet->BlockedPopup();
    // Once: the next window the page opens by itself is blocked again.
    sheet->SetBlockedPopup(QString());
    LEstado->clear();
    NewTab();
    platform::BrowserControl* opened = newest_;
    if (!opened) return;
    Control->SetActivePageIndex(IndexOfBrowser(opened));
    ControlChange();
    opened->Navigate(address);
}
