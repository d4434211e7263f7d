#include "bookmarks/TVSMS.h"

#include "bookmarks/session/TBookSession.h"
#include "bookmarks/store/BookmarkFolders.h"
#include "bookmarks/store/StoredText.h"
#include "bookmarks/TBookHost.h"
#include "platform/debug.h"
#include "platform/text.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QStyle>
#include <functional>

namespace bookmarks {

namespace {

// A line of the list, in pixels.
constexpr int kQuickListLineHeight = 13;

// The popup's list: the arrow keys only move the selection, Enter opens the line
// selected (a move opening a site at once would make the second line unreachable), and
// Escape closes the popup.
class TQuickList : public QListWidget {
public:
    using QListWidget::QListWidget;
    std::function<void(int)> Chosen;
    std::function<void()> Closed;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            if (currentRow() >= 0 && Chosen) Chosen(currentRow());
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            if (Closed) Closed();
            return;
        }
        QListWidget::keyPressEvent(event);
    }
};

} // namespace

QString QuickListFolder(QuickListKind kind) {
    return QString::fromLatin1(kind == QuickListKind::Sms ? kSmsFolder : kSearchEnginesFolder);
}

TVSMS::TVSMS(TBookSession* session, TBookHost* host, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), session_(session), host_(host) {
    setObjectName(QStringLiteral("VSMS"));
    setFixedSize(116, 126);

    auto* list = new TQuickList(this);
    Lista = list;
    Lista->setObjectName(QStringLiteral("Lista"));
    Lista->setGeometry(0, 0, 116, 126);
    QFont lf(QStringLiteral("MS Sans Serif"));
    lf.setPointSize(8);
    Lista->setFont(lf);
    Lista->setUniformItemSizes(true);
    Lista->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Lista->setTextElideMode(Qt::ElideRight);
    list->Chosen = [this](int line) { Choose(line); };
    list->Closed = [this] { Button1Click(); };
    connect(Lista, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { Choose(Lista->row(item)); });

    Button1 = new QPushButton(QStringLiteral("·"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(98, 2, 17, 15);
    QFont bf(QStringLiteral("Arial"));
    bf.setPointSize(8);
    bf.setBold(true);
    Button1->setFont(bf);
    Button1->setFocusPolicy(Qt::NoFocus);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    Button1->raise();
    connect(session_, &TBookSession::FoldersReplaced, this, [this] {
        if (isVisible()) Fill();
    });
    hide();
}

void TVSMS::ShowList(QuickListKind kind, const QWidget* button) {
    ShowListAt(kind, button ? button->mapToGlobal(QPoint(10, button->height())) : pos());
}

void TVSMS::ShowListAt(QuickListKind kind, QPoint topLeft) {
    Kind = kind;
    move(topLeft);
    Fill();
    show();
    raise();
    // The keys go to the list at once: the arrows move from its first line (Fill).
    activateWindow();
    Lista->setFocus();
}

void TVSMS::Fill() {
    Lista->clear();
    addresses_.clear();
    std::vector<TBookmarkRecord> records;
    try {
        records = session_->LiveRecords(QuickListFolder(Kind));
    } catch (const std::exception& e) {
        // An unreadable list file shows as an empty list, without a message.
        platform::DropError("TVSMS::Fill", &e);
        return;
    }
    // The width a line's text has: the list less its frame, the lines' margins and, when
    // the lines overflow, the scroll bar.
    const int margin = 2 * (Lista->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, Lista) + 1);
    const bool scrolls = int(records.size()) * kQuickListLineHeight > Lista->height() - 2 * Lista->frameWidth();
    const int room = Lista->width() - 2 * Lista->frameWidth() - margin -
                     (scrolls ? Lista->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Lista) : 0);
    for (const TBookmarkRecord& r : records) {
        const QString text = FromStoredText(r.Description);
        auto* item = new QListWidgetItem(text);
        // Lines as wide as the list: a longer name is cut with an ellipsis, not scrolled to.
        item->setSizeHint(QSize(0, kQuickListLineHeight));
        // A line cut short tells its whole name under the pointer.
        if (Lista->fontMetrics().horizontalAdvance(text) > room) item->setToolTip(text);
        Lista->addItem(item);
        addresses_.push_back(r.Address);
    }
    // A line is always selected, for Enter to open and the arrows to move from.
    if (Lista->count() > 0) {
        QSignalBlocker block(Lista);
        Lista->setCurrentRow(0);
    }
}

void TVSMS::Choose(int line) {
    if (line < 0 || line >= int(addresses_.size())) return;
    try {
        // The line opens the address it was loaded with: a folder replaced meanwhile
        // cannot send it to another record.
        host_->NavigateCurrent(platform::FromAnsi(addresses_[size_t(line)]));
    } catch (const std::exception& e) {
        // The popup stays open; nothing is shown.
        platform::DropError("TVSMS::Choose", &e);
        return;
    }
    hide();
}

void TVSMS::Button1Click() {
    hide();
    Lista->setFocus();
}

} // namespace bookmarks
