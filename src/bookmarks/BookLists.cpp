#include "bookmarks/BookLists.h"

#include <QCollator>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>

namespace bookmarks {

namespace {

// The collator of the current default locale, made again only when that locale changes.
const QCollator& Collator() {
    thread_local QCollator collator;
    const QLocale locale;
    if (collator.locale() != locale) collator = QCollator(locale);
    return collator;
}

} // namespace

bool TFolderItem::operator<(const QTreeWidgetItem& other) const {
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    const int c = Collator().compare(text(column), other.text(column));
    // Names the locale takes as equal still need one stable order.
    return c != 0 ? c < 0 : text(column) < other.text(column);
}

TFolderList::TFolderList(QWidget* parent) : QTreeWidget(parent) {
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
}

void TFolderList::dragEnterEvent(QDragEnterEvent* event) {
    // Entering is accepted for any bookmark line; each move then decides by its point.
    if (event->mimeData() && event->mimeData()->hasFormat(kBookmarkLineMime)) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TFolderList::dragMoveEvent(QDragMoveEvent* event) {
    const QPoint p = event->position().toPoint();
    if (CanDrop && CanDrop(event->mimeData(), p)) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TFolderList::dropEvent(QDropEvent* event) {
    const QPoint p = event->position().toPoint();
    if (CanDrop && CanDrop(event->mimeData(), p)) {
        // A move proposed by Shift would have the source take its line out.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        if (Dropped) Dropped(event->mimeData(), p);
    } else {
        event->ignore();
    }
}

TCheckList::TCheckList(QWidget* parent) : QListWidget(parent) {
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
}

QStringList TCheckList::mimeTypes() const { return {QString::fromLatin1(kBookmarkLineMime)}; }

void TCheckList::startDrag(Qt::DropActions supportedActions) {
    // QAbstractItemView would remove the dragged line when the drop reports a move.
    const QList<QListWidgetItem*> items = selectedItems();
    if (items.isEmpty()) return;
    QMimeData* data = mimeData(items);
    if (!data) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // The line itself goes along under the pointer.
    const QRect line = visualItemRect(items.first());
    drag->setPixmap(viewport()->grab(line));
    drag->setHotSpot(viewport()->mapFromGlobal(QCursor::pos()) - line.topLeft());
    drag->exec(supportedActions, Qt::CopyAction);
}

QMimeData* TCheckList::mimeData(const QList<QListWidgetItem*>& items) const {
    if (items.isEmpty() || !DragData) return nullptr;
    return DragData(row(items.first()));
}

void TCheckList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        emit EnterPressed();
        return;
    }
    QListWidget::keyPressEvent(event);
}

} // namespace bookmarks
