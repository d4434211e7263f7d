#include "bookmarks/TVSMS.h"

#include "bookmarks/session/TBookSession.h"
#include "bookmarks/store/BookmarkFolders.h"
#include "bookmarks/store/StoredText.h"
#include "bookmarks/TBookHost.h"
#include "platform/debug.h"
#include "platform/text.h"

#include <QKeyEvent>
#include <QListWidget>
#include <functional>

namespace bookmarks {

namespace {

// The popup's list reports a choice for a click and for a keyboard move of the
// selection, once each.
class TQuickList : public QListWidget {
public:
    using QListWidget::QListWidget;
    std::function<void(int)> Chosen;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const int before = currentRow();
        QListWidget::keyPressEvent(event);
        if (currentRow() != before && currentRow() >= 0 && Chosen) Chosen(currentRow());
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
    list->Chosen = [this](int line) { Choose(line); };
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
    ShowListAt(kind, button ? button->mapToGlobal(QPoint(10, 10)) : pos());
}

void TVSMS::ShowListAt(QuickListKind kind, QPoint topLeft) {
    Kind = kind;
    move(topLeft);
    Fill();
    show();
    raise();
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
    for (const TBookmarkRecord& r : records) {
        Lista->addItem(FromStoredText(r.Description));
        addresses_.push_back(r.Address);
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
