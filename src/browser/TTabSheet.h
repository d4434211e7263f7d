#pragma once
// TTabSheet: one page of the tab control: its caption and header icon, the browser control
// filling it, and the notice shown when the page's process has died.
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QFrame;

class TTabSheet : public QWidget {
    Q_OBJECT
public:
    explicit TTabSheet(QWidget* parent = nullptr);

    // The header text (drawn by the window) and the header icon's number (-1: none).
    const QString& Caption() const { return caption_; }
    void SetCaption(const QString& caption) { caption_ = caption; }
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int index) { imageIndex_ = index; }

    // The control shown on the page (nullptr once it has gone). Setting it reparents it
    // to the page and fits it.
    QWidget* Content() const { return content_; }
    void SetContent(QWidget* content);
    // Puts the content back to fill the page (below the notice when it is shown).
    void FitContent();

    // The notice "the page stopped working" with its reload button; shown until the user
    // asks for the reload or the page navigates.
    void ShowCrashNotice();
    void HideCrashNotice();
    bool CrashNoticeShown() const;
    QPushButton* ReloadButton() const { return reloadButton_; }

signals:
    // The user pressed the notice's reload button (the notice is already hidden).
    void ReloadRequested(TTabSheet* sheet);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString caption_;
    int imageIndex_ = -1;
    QPointer<QWidget> content_;
    QFrame* notice_ = nullptr;
    QLabel* noticeText_ = nullptr;
    QPushButton* reloadButton_ = nullptr;
};
