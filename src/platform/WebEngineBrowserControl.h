#pragma once
// The browser control over Qt WebEngine: one QWebEngineView filling the control, whose
// page's signals become the seam's events:
//   a main-frame navigation request      -> BeforeNavigate2 (always accepted)
//   loading started                      -> DownloadBegin
//   loading succeeded                    -> NavigateComplete2, DownloadComplete, DocumentComplete
//   loading failed                       -> NavigateComplete2 (kErrorPageAddress), DownloadComplete
//   loading stopped                      -> DownloadComplete
//   progress p %                         -> ProgressChange(p, 100) while loading
//   hovered link                         -> StatusTextChange
//   title                                -> TitleChange
//   every change of address or loading   -> CommandStateChange (1 forward, 2 back)
//   a page opens a window the person
//   asked for (a click or key before)    -> NewWindow2 (the new page goes to the control handed back)
//   a page opens a window by itself      -> PopupBlocked (nothing opens)
//   a script closes the window           -> CloseRequest
//   the page's process died              -> PageProcessGone
//   "Descargas" in the page's menu        -> DownloadsRequested
// A PDF is shown in the tab by the engine's own viewer; the page's menu then also offers
// "Descargar", which downloads the file as any download.
//   a page asks for a permission         -> PermissionRequested (the pointer lock is refused
//                                           at once: no question is asked for it)
//   the page's certificate is refused    -> CertificateRefused (then its failed load)
//   the page discarded / active again    -> DiscardedChange (true / false)
// Print, save as and find work on the page shown; each has a dialog-free half (Print,
// SaveAs, FindDialog) for the program's own use and for tests.
#include "platform/BrowserControl.h"
#include "platform/useragent.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWebEngineDownloadRequest>
#include <memory>

class QMenu;
class QPrinter;
class QWebEngineView;
class QWebEngineProfile;
class QWebEngineLoadingInfo;
class QWebEngineNewWindowRequest;
class QWebEngineCertificateError;

namespace platform {

// The profile every control of this process uses: persistent storage in the user's data
// folder, scripts allowed to ask for windows (each control lets through only those the
// person asked for), the engine's user agent with the post-platform tokens (brought up to
// date whenever a control is created and by RefreshUserAgent).
QWebEngineProfile* KorrixWebProfile();

// The file types of the save dialog, in the dialog's order: a complete page (with a folder
// of its files), the page's HTML alone, a single-file web archive (MHTML).
QStringList SavePageFilters();
// The engine's save format of one of SavePageFilters (the first for any other text).
QWebEngineDownloadRequest::SavePageFormat SavePageFormatForFilter(const QString& filter);
// A file name (without extension) for saving a page titled title from url: the title with
// characters that file systems refuse turned into '_', blanks collapsed, no leading dot,
// at most 100 characters. A page without a title of its own (none, or the engine's stand-in:
// its address or file name) gets the address's file name without extension, else its host,
// else "pagina".
QString ProposedSaveName(const QString& title, const QUrl& url);

// The question before a page that answered a form's POST is loaded again (which sends the
// form again): its caption and text. Sí reloads; No leaves the page as it is.
inline constexpr char kRepostCaption[] = "Confirmar el reenvío del formulario";
inline constexpr char kRepostText[] =
    "La página se obtuvo enviando los datos de un formulario. Para cargarla de nuevo hay que "
    "volver a enviarlos, y se repetiría lo que se hizo con ellos (una compra, un mensaje). "
    "¿Enviar de nuevo los datos?";

// The caption of the boxes a page's script opens (alert, confirm, prompt): "HOST dice" for
// a page of a host (its name as the address spells it), "Esta página dice" for one without
// (a local file, about:blank).
QString PageDialogCaption(const QUrl& page);

// Why the engine refused a certificate, in Spanish, for its error number (the values of
// QWebEngineCertificateError::Type); an unknown number gives the engine's own description,
// else its number.
QString CertificateReason(int error, const QString& engineDescription);

class WebEngineFindDialog;

class WebEngineBrowserControl : public BrowserControl {
    Q_OBJECT
public:
    explicit WebEngineBrowserControl(QWidget* parent = nullptr);
    ~WebEngineBrowserControl() override;

    void Navigate(const QString& address) override;
    void GoBack() override;
    void GoForward() override;
    void GoHome() override;
    // Reloads the page; one that answered a form's POST only after the person agrees
    // (kRepostText).
    void Refresh() override;
    void Stop() override;
    bool Busy() const override { return loading_; }
    QString LocationURL() const override;
    bool HasDocument() const override { return hasDocument_; }
    bool Secure() const override { return secure_; }
    bool PostAnswer() const override { return shownPosted_ && !loading_; }
    void PrintWithDialog() override;
    void SaveAsWithDialog() override;
    int TextSize() const override { return textSize_; }
    void SetTextSize(int size) override;
    void ShowFindDialog() override;
    QImage Capture() override;
    QByteArray SaveHistory() const override;
    bool RestoreHistory(const QByteArray& history) override;
    void ClearCache() override;
    void ClearCookies() override;
    void ClearHistory() override;
    void RefreshUserAgent() override;
    void AnswerPermission(const QString& origin, PagePermission what, bool allowed) override;
    void ForgetPermission(const QString& origin, PagePermission what) override;
    void ContinueDespiteCertificate() override;
    // Resting out of sight (WebEngineRest.cpp): the engine's page lifecycle; a discarded
    // page is made active again, and so reloaded, when the control is shown.
    bool PlayingSound() const override;
    bool Downloading() const override;
    void AskFormEdited(std::function<void(bool edited)> answer) override;
    bool Discard() override;
    bool Discarded() const override;

    // The view inside (for tests and the toolbar commands).
    QWebEngineView* View() const { return view_; }

    // Prints the page on printer (a printer of the system or a PDF file); the control keeps
    // printer until PrintFinished. False, and nothing printed, without a document or while
    // another print of this control runs.
    bool Print(std::unique_ptr<QPrinter> printer);
    // True from an accepted Print until its PrintFinished.
    bool Printing() const { return printer_ != nullptr; }
    // Saves the page to path in format (the complete format also writes a folder of the
    // page's files beside path); SaveFinished tells the outcome. False, and nothing saved,
    // without a document, with an empty path or an unknown format.
    bool SaveAs(const QString& path, QWebEngineDownloadRequest::SavePageFormat format);
    // The find dialog: made by the first ShowFindDialog and kept; nullptr before.
    WebEngineFindDialog* FindDialog() const { return findDialog_; }
    // True while the page shown is a PDF document (the engine's viewer shows it).
    bool ShowsPdf() const { return showsPdf_; }
    // Downloads the document shown as any download (the page menu's "Descargar").
    void DownloadDocument();
    // The page's menu: the engine's lines for the point last right-clicked (none before a
    // right click), then the program's. The caller shows it and owns it.
    QMenu* MakePageMenu();

signals:
    // A Print has ended; ok false when the engine could not render or print the page.
    void PrintFinished(bool ok);
    // A SaveAs (or a save through the dialog) to path has ended; ok true when the file was
    // written in full.
    void SaveFinished(const QString& path, bool ok);

protected:
    // A control hidden by its program (another tab shown) closes its find dialog.
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class Page;
    friend class Page;
    class PostWatch;
    PostWatch* postWatch_ = nullptr;

    void OnLoadingChanged(const QWebEngineLoadingInfo& info);
    void OnNewWindowRequested(QWebEngineNewWindowRequest& request);
    void EmitCommandStates();
    void OnDownloadRequested(QWebEngineDownloadRequest* request);
    void OnCertificateError(const QWebEngineCertificateError& error);

    // The address the page's own load asked for last (redirects followed): a certificate
    // refused for another server is a frame's or a file's.
    QUrl mainFrameUrl_;
    // The page whose certificate was refused last, the certificate's digest, and whether the
    // engine allows a way through.
    QUrl refusedUrl_;
    QByteArray refusedDigest_;
    bool refusedOverridable_ = false;

    QWebEngineView* view_ = nullptr;
    Page* page_ = nullptr;
    bool loading_ = false;
    bool hasDocument_ = false;
    bool secure_ = false;
    bool showsPdf_ = false;
    // The page shown came as the answer to a form's POST: reloading it sends the form again.
    bool shownPosted_ = false;
    int textSize_ = kTextSizeNormal;
    std::unique_ptr<QPrinter> printer_;
    // True while this control's print or save dialog is open.
    bool inDialog_ = false;
    WebEngineFindDialog* findDialog_ = nullptr;
    // Resting out of sight: connects what WebEngineRest.cpp watches (the page's lifecycle,
    // its downloads); the downloads its page started; set as the control starts to go.
    void WatchRest();
    QList<QPointer<QWebEngineDownloadRequest>> downloads_;
    bool discarded_ = false;
    bool going_ = false;
};

} // namespace platform
