#pragma once
// TTabControl: the browser tabs. The headers are drawn by the owner (OnDrawTab); the
// control reports the user's switches before (Changing) and after (Change) they take
// effect, and presses on the strip (MouseDown). Switches made by code report nothing.
#include "browser/TTabSheet.h"

#include <QTabBar>
#include <QTabWidget>
#include <functional>

class TTabControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TTabControl(QWidget* parent = nullptr);

    // Draws the header of page index in rect. Errors are the drawer's to handle.
    std::function<void(QPainter& painter, int index, const QRect& rect)> OnDrawTab;

    int PageCount() const { return count(); }
    TTabSheet* Page(int index) const { return qobject_cast<TTabSheet*>(widget(index)); }
    int ActivePageIndex() const { return currentIndex(); }
    // Makes page index active without reporting Changing or Change.
    void SetActivePageIndex(int index);
    // Adds page as the last page without reporting a switch.
    void AddPage(TTabSheet* page);
    // Takes page index out of the control (not destroyed) without reporting a switch.
    void RemovePage(int index);

    // Header caption and icon of a page; the header is redrawn. The caption is shown as it
    // is written: an "&" in it is no keyboard mnemonic.
    void SetPageCaption(int index, const QString& caption);
    // What a header shows for a page without a caption (a tab that has shown nothing yet).
    static QString UntitledCaption() { return QStringLiteral("Nueva Carpeta"); }
    void SetPageImageIndex(int index, int imageIndex);

    // The strip that shows the headers.
    QTabBar* Strip() const { return tabBar(); }

signals:
    void Changing();
    void Change();
    void MouseDown();
    // The person pressed and let go the middle button on the header of page index.
    void MiddleClick(int index);

private:
    friend class TTabStrip;
    bool byCode_ = false;
};

// The header strip of TTabControl; exposed for tests that press on it.
class TTabStrip : public QTabBar {
    Q_OBJECT
public:
    explicit TTabStrip(TTabControl* owner);

    // Width for the icon, the padlock and the caption, at least kMinTabWidth (an empty
    // caption still gets a header to see and click) and at most kMaxTabWidth (a longer
    // caption is drawn cut with "...").
    static constexpr int kMinTabWidth = 120;
    static constexpr int kMaxTabWidth = 260;
    QSize tabSizeHint(int index) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TTabControl* owner_;
    // The header the middle button went down on (-1: none).
    int middlePressed_ = -1;
};
