#include "browser/TTabControl.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <algorithm>
#include <utility>

TTabControl::TTabControl(QWidget* parent) : QTabWidget(parent) {
    setTabBar(new TTabStrip(this));
    setDocumentMode(true);
    connect(this, &QTabWidget::currentChanged, this, [this] {
        if (!byCode_) emit Change();
    });
}

void TTabControl::SetActivePageIndex(int index) {
    QScopedValueRollback<bool> guard(byCode_, true);
    setCurrentIndex(index);
}

namespace {

// A caption as the strip's own text: every "&" doubled, so a page title never becomes a
// keyboard mnemonic of its header (Alt + the letter after it would switch tabs).
QString StripText(const QString& caption) {
    QString text = caption;
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace

void TTabControl::AddPage(TTabSheet* page) {
    QScopedValueRollback<bool> guard(byCode_, true);
    addTab(page, StripText(page->Caption()));
}

void TTabControl::RemovePage(int index) {
    QScopedValueRollback<bool> guard(byCode_, true);
    removeTab(index);
}

void TTabControl::SetPageCaption(int index, const QString& caption) {
    TTabSheet* page = Page(index);
    if (!page) return;
    page->SetCaption(caption);
    // The strip sizes its headers from the tab text; the window draws the caption itself.
    setTabText(index, StripText(caption));
    tabBar()->update();
}

void TTabControl::SetPageImageIndex(int index, int imageIndex) {
    TTabSheet* page = Page(index);
    if (!page) return;
    page->SetImageIndex(imageIndex);
    tabBar()->update(tabBar()->tabRect(index));
}

TTabStrip::TTabStrip(TTabControl* owner) : QTabBar(owner), owner_(owner) {
    setObjectName("ControlStrip");
    setElideMode(Qt::ElideNone);
    setUsesScrollButtons(true);
    setExpanding(false);
    setDrawBase(false);
    // Hot tracking: headers redraw as the pointer moves over them.
    setAttribute(Qt::WA_Hover);
}

QSize TTabStrip::tabSizeHint(int index) const {
    const QFontMetrics fm(font());
    // The caption as the window draws it: each "&" once.
    const TTabSheet* page = owner_->Page(index);
    const QString caption = page ? page->Caption() : tabText(index);
    const QString text = caption.isEmpty() ? TTabControl::UntitledCaption() : caption;
    const int width = 32 + fm.horizontalAdvance(text) + 10;
    const int height = std::max(20, fm.height() + 8);
    return QSize(std::clamp(width, kMinTabWidth, kMaxTabWidth), height);
}

void TTabStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    for (int i = 0; i < count(); ++i) {
        const QRect r = tabRect(i);
        if (!r.isValid() || !owner_->OnDrawTab) continue;
        painter.save();
        painter.setClipRect(r);
        owner_->OnDrawTab(painter, i, r);
        painter.restore();
    }
}

void TTabStrip::mousePressEvent(QMouseEvent* event) {
    const int target = tabAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && target >= 0 && target != currentIndex())
        emit owner_->Changing();
    if (event->button() == Qt::MiddleButton) middlePressed_ = target;
    QTabBar::mousePressEvent(event);
    emit owner_->MouseDown();
}

void TTabStrip::wheelEvent(QWheelEvent* event) {
    const int before = currentIndex();
    emit owner_->Changing();
    QTabBar::wheelEvent(event);
    // A turn that switched nothing must not leave the tabs locked.
    if (currentIndex() == before) emit owner_->Change();
}

void TTabStrip::keyPressEvent(QKeyEvent* event) {
    const int before = currentIndex();
    emit owner_->Changing();
    QTabBar::keyPressEvent(event);
    if (currentIndex() == before) emit owner_->Change();
}

void TTabStrip::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) {
        // A click is a press and a release on the same header: a drag off it closes nothing.
        const int target = tabAt(event->position().toPoint());
        const int pressed = std::exchange(middlePressed_, -1);
        if (target >= 0 && target == pressed) emit owner_->MiddleClick(target);
        return;
    }
    QTabBar::mouseReleaseEvent(event);
}
