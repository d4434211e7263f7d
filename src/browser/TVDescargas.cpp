/*
 * Shows a run's downloads as rows of a tree and lets the person cancel one, open its file or open
 * its folder. No map ties rows to downloads: row i stands for item i of the list, so the lookups
 * both ways depend on the two staying in the same order. The list's signals drive the view: Added
 * appends and selects a row, Changed rewrites one. Button states are worked out again from the
 * selected row after each selection change, after an update of that row and when the window is
 * shown.
 */
#include "browser/TVDescargas.h"

#include "platform/guarded.h"
#include "platform/messagebox.h"
#include "platform/product.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

using platform::DownloadItem;
using platform::DownloadState;

// The values are the tree's column numbers, so their order must match the header labels set in the
// constructor.
enum Column { kName, kProgress, kSpeed };

// A finished file that is still where the download put it (a package waiting for its
// question is not the person's file yet).
bool Openable(const DownloadItem* item) {
    // A null item gives false, so callers can pass Selected() unchecked. The disk is asked on each
    // call, and a package counts only once its note is filled.
    return item && item->State() == DownloadState::Completed && QFileInfo(item->Path()).isFile() &&
           (!item->Package() || !item->Note().isEmpty());
}

QString FileAddress(const QString& path) { return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded); }

} // namespace

// Qt::Window makes this a separate window even with a parent, which still owns and deletes it.
TVDescargas::TVDescargas(platform::DownloadList* list, platform::ShellSeam& shell, QWidget* parent)
    : QWidget(parent, Qt::Window), list_(list), shell_(shell) {
    setObjectName(QStringLiteral("VDescargas"));
    setWindowTitle(QStringLiteral("Descargas"));
    resize(560, 300);
    auto* layout = new QVBoxLayout(this);
    LDescargas = new QTreeWidget(this);
    LDescargas->setObjectName(QStringLiteral("LDescargas"));
    LDescargas->setHeaderLabels({QStringLiteral("Nombre"), QStringLiteral("Progreso"), QStringLiteral("Velocidad")});
    LDescargas->setRootIsDecorated(false);
    LDescargas->setUniformRowHeights(true);
    LDescargas->setSelectionMode(QAbstractItemView::SingleSelection);
    LDescargas->header()->setSectionResizeMode(kName, QHeaderView::Stretch);
    // Qt stretches a tree's last column by default; with that off, the spare width goes to the
    // name alone.
    LDescargas->header()->setStretchLastSection(false);
    LDescargas->setColumnWidth(kProgress, 200);
    LDescargas->setColumnWidth(kSpeed, 90);
    LDescargas->installEventFilter(this);
    layout->addWidget(LDescargas);
    auto* buttons = new QHBoxLayout;
    auto button = [this, buttons](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    BCancelar = button("BCancelar", "&Cancelar");
    BAbrir = button("BAbrir", "&Abrir");
    BMostrar = button("BMostrar", "&Mostrar en la carpeta");
    buttons->addStretch();
    // The mnemonic is R because C already belongs to "&Cancelar".
    BCerrar = button("BCerrar", "Ce&rrar");
    layout->addLayout(buttons);

    connect(BCancelar, &QPushButton::clicked, this, [this] { platform::Guarded("TVDescargas::BCancelarClick", [&] { BCancelarClick(); }); });
    connect(BAbrir, &QPushButton::clicked, this, [this] { platform::Guarded("TVDescargas::BAbrirClick", [&] { BAbrirClick(); }); });
    connect(BMostrar, &QPushButton::clicked, this, [this] { platform::Guarded("TVDescargas::BMostrarClick", [&] { BMostrarClick(); }); });
    connect(BCerrar, &QPushButton::clicked, this, &QWidget::close);
    connect(LDescargas, &QTreeWidget::itemSelectionChanged, this, &TVDescargas::UpdateButtons);
    connect(LDescargas, &QTreeWidget::itemActivated, this, [this] {
        platform::Guarded("TVDescargas::LDescargasActivated", [&] {
            if (Openable(Selected())) BAbrirClick();
        });
    });
    if (list_) {
        // Downloads already in the list get their rows first, in list order, so that a later Added
        // appends at the matching row.
        for (DownloadItem* item : list_->Items()) AddLine(item);
        connect(list_, &platform::DownloadList::Added, this, [this](DownloadItem* item) {
            AddLine(item);
            // The newest download is the one the person is looking for.
            LDescargas->setCurrentItem(LineOf(item));
        });
        connect(list_, &platform::DownloadList::Changed, this, &TVDescargas::UpdateLine);
    }
    UpdateButtons();
}

void TVDescargas::ShowList() {
    // A row that is already current is kept. Otherwise the last one is chosen: with three rows,
    // index 2.
    if (LDescargas->topLevelItemCount() > 0 && !LDescargas->currentItem())
        LDescargas->setCurrentItem(LDescargas->topLevelItem(LDescargas->topLevelItemCount() - 1));
    // A finished file may have been moved or removed since the window was last shown.
    UpdateButtons();
    show();
    raise();
    activateWindow();
    LDescargas->setFocus();
}

QTreeWidgetItem* TVDescargas::LineOf(const DownloadItem* item) const {
    if (!list_) return nullptr;
    // The cast serves only the search, as the list holds non-const pointers. An unknown item gives
    // -1 and so no row.
    const int row = int(list_->Items().indexOf(const_cast<DownloadItem*>(item)));
    return row >= 0 ? LDescargas->topLevelItem(row) : nullptr;
}

DownloadItem* TVDescargas::Selected() const {
    QTreeWidgetItem* line = LDescargas->currentItem();
    // A row can stay current after Ctrl+click has deselected it; the buttons must not act on it
    // then.
    if (!line || !list_ || !line->isSelected()) return nullptr;
    const int row = LDescargas->indexOfTopLevelItem(line);
    return row >= 0 && row < list_->Items().size() ? list_->Items()[row] : nullptr;
}

// The item must already be in list_, because UpdateLine finds the new row through the item's index
// there.
void TVDescargas::AddLine(DownloadItem* item) {
    // Lines stand in the list's order: line i is item i.
    auto* line = new QTreeWidgetItem(LDescargas);
    line->setToolTip(kName, item->Address());
    UpdateLine(item);
}

void TVDescargas::UpdateLine(DownloadItem* item) {
    QTreeWidgetItem* line = LineOf(item);
    if (!line) return;
    line->setText(kName, item->FileName());
    line->setText(kProgress, platform::DownloadStateText(*item));
    line->setText(kSpeed, platform::SpeedText(item->BytesPerSecond()));
    // A download can end while its row stays selected, with no selection signal to refresh the
    // buttons.
    if (item == Selected()) UpdateButtons();
}

void TVDescargas::UpdateButtons() {
    const DownloadItem* item = Selected();
    BCancelar->setEnabled(item && item->Running());
    BAbrir->setEnabled(Openable(item));
    BMostrar->setEnabled(Openable(item));
}

void TVDescargas::BCancelarClick() {
    // Nothing is redrawn here: the row changes when the list reports Changed.
    if (DownloadItem* item = Selected()) item->Cancel();
}

void TVDescargas::BAbrirClick() {
    DownloadItem* item = Selected();
    // Checked again because the file may have vanished since the button was enabled.
    if (!Openable(item)) return;
    if (!shell_.OpenAddress(FileAddress(item->Path())))
        platform::ShowMessage(this, QString::fromLatin1(platform::kProductName),
                              QStringLiteral("No se pudo abrir %1.").arg(item->FileName()), platform::MbButtons::Ok,
                              platform::MbIcon::Warning);
}

void TVDescargas::BMostrarClick() {
    DownloadItem* item = Selected();
    if (!Openable(item)) return;
    // Drops the file name: "/tmp/d/a.zip" gives "/tmp/d".
    const QString folder = QFileInfo(item->Path()).absolutePath();
    if (!shell_.OpenAddress(FileAddress(folder)))
        platform::ShowMessage(this, QString::fromLatin1(platform::kProductName),
                              QStringLiteral("No se pudo abrir la carpeta %1.").arg(folder), platform::MbButtons::Ok,
                              platform::MbIcon::Warning);
}

QString TVDescargas::SelectedLineText() const {
    const DownloadItem* item = Selected();
    QTreeWidgetItem* line = item ? LineOf(item) : nullptr;
    if (!line) return {};
    QStringList columns{line->text(kName), line->text(kProgress)};
    // An empty speed is left out, so the copied text has no trailing tab.
    if (!line->text(kSpeed).isEmpty()) columns << line->text(kSpeed);
    return columns.join('\t');
}

bool TVDescargas::eventFilter(QObject* watched, QEvent* event) {
    // The list would copy the one cell under the cursor: the line goes whole.
    if (watched == LDescargas && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        const QString text = SelectedLineText();
        if (!text.isEmpty()) QApplication::clipboard()->setText(text);
        // The key is consumed even with nothing selected: the clipboard then keeps its content and
        // the tree's own copy does not run.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TVDescargas::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
