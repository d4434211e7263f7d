#pragma once
// The two lists of the bookmarks window: the folder list `Lista` (a drop target for
// bookmark lines, kept in locale order) and the bookmark check list `Browse` (a drag
// source). Both leave every decision to the window through the hooks below.
#include <QListWidget>
#include <QTreeWidget>
#include <functional>

class QMimeData;

namespace bookmarks {

// The drag format of a bookmark line: the dragging window's identity and the line.
inline constexpr char kBookmarkLineMime[] = "application/x-korrix-bookmark-line";

// One line of the folder list; lines sort by their first column with the collation of
// the default locale (QLocale()), letter case taking part only between otherwise equal
// names.
class TFolderItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override;
};

// The folder list: accepts a drag only where CanDrop says so and hands drops to Dropped.
// A drop is always taken as a copy, whatever the keys held proposed: the drop menu decides
// what becomes of the bookmark, and the bookmark list loses no line to a drop.
class TFolderList : public QTreeWidget {
    Q_OBJECT
public:
    explicit TFolderList(QWidget* parent = nullptr);

    // data: the drag's data; point: in the viewport's coordinates.
    std::function<bool(const QMimeData* data, QPoint point)> CanDrop;
    std::function<void(const QMimeData* data, QPoint point)> Dropped;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// The bookmark list: a check list whose lines can be dragged (DragData makes the data of
// a line) and which reports Enter. A drag never takes a line out of the list, whatever its
// outcome: the lines are the window's to fill.
class TCheckList : public QListWidget {
    Q_OBJECT
public:
    explicit TCheckList(QWidget* parent = nullptr);

    std::function<QMimeData*(int line)> DragData;

signals:
    // Enter or Return pressed on the list.
    void EnterPressed();

protected:
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
    QStringList mimeTypes() const override;
    void keyPressEvent(QKeyEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
};

} // namespace bookmarks
