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
//   a script opens a window              -> NewWindow2 (the new page goes to the control handed back)
//   a script closes the window           -> CloseRequest
//   the page's process died              -> PageProcessGone
#include "platform/BrowserControl.h"

class QWebEngineView;
class QWebEngineProfile;
class QWebEngineLoadingInfo;

namespace platform {

// The profile every control of this process uses: persistent storage in the user's data
// folder, scripts allowed to open windows, the engine's user agent.
QWebEngineProfile* KorrixWebProfile();

class WebEngineBrowserControl : public BrowserControl {
    Q_OBJECT
public:
    explicit WebEngineBrowserControl(QWidget* parent = nullptr);
    ~WebEngineBrowserControl() override;

    void Navigate(const QString& address) override;
    void GoBack() override;
    void GoForward() override;
    void GoHome() override;
    void Refresh() override;
    void Stop() override;
    bool Busy() const override { return loading_; }
    QString LocationURL() const override;
    bool HasDocument() const override { return hasDocument_; }
    void PrintWithDialog() override;
    void SaveAsWithDialog() override;
    int TextSize() const override { return textSize_; }
    void SetTextSize(int size) override;
    void ShowFindDialog() override;
    QImage Capture() override;

    // The view inside (for tests and the toolbar commands).
    QWebEngineView* View() const { return view_; }

private:
    class Page;
    friend class Page;

    void OnLoadingChanged(const QWebEngineLoadingInfo& info);
    void EmitCommandStates();

    QWebEngineView* view_ = nullptr;
    Page* page_ = nullptr;
    bool loading_ = false;
    bool hasDocument_ = false;
    int textSize_ = kTextSizeNormal;
};

} // namespace platform
