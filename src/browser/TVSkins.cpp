#include "browser/TVSkins.h"

#include "browser/MakerSite.h"
#include "browser/TVPrincipal.h"
#include "platform/debug.h"
#include "platform/display.h"
#include "platform/guarded.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "settings/Prefs.h"
#include "settings/ProgramSettings.h"
#include "skin/SkinPreview.h"
#include "skin/SkinSettings.h"

#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

using platform::Guarded;

namespace {

// The text shown instead of the picture of a skin that cannot be worn.
const QString kDamagedSkin = QStringLiteral("Skin dañado");

// The room the picture of a skin takes beside the list.
constexpr QRect kPreviewBox(180, 4, 240, 208);

} // namespace

TVSkins::TVSkins(TVPrincipal* principal) : QDialog(principal), principal_(principal) {
    setObjectName("VSkins");
    setWindowTitle(QStringLiteral("Tessaro Instalados"));
    setFixedSize(kPreviewBox.right() + 5, 216);
    lstFicheros = new QListWidget(this);
    lstFicheros->setObjectName("lstFicheros");
    lstFicheros->setGeometry(0, 0, 176, 183);
    lstFicheros->setSortingEnabled(false);
    lstFicheros->setStyleSheet(QStringLiteral("QListWidget { background: white; } QListWidget::item { height: 13px; }"));
    Button1 = new QPushButton(QStringLiteral("Descargar más Tessaro"), this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(2, 188, 173, 25);
    imgMuestra = new QLabel(this);
    imgMuestra->setObjectName("imgMuestra");
    imgMuestra->setGeometry(kPreviewBox);
    imgMuestra->setAlignment(Qt::AlignCenter);
    imgMuestra->setFrameShape(QFrame::StyledPanel);
    // Each entry keeps the file it lists: the chooser applies that file, whatever its name.
    const QString folder = principal_->Installation().SkinsDir;
    for (const QString& file : skin::InstalledSkinFiles(folder)) {
        auto* item = new QListWidgetItem(skin::SkinName(file), lstFicheros);
        item->setData(Qt::UserRole, folder + '/' + file);
    }
    // A click on the item already chosen applies it again.
    connect(lstFicheros, &QListWidget::itemClicked, this, [this] {
        movedWhilePressing_ = false;
        lstFicherosClick();
    });
    // A press changes the selection before its click arrives: only moves made without a
    // mouse button down on the list (the keys) apply from here. The focus alone selects
    // nothing.
    lstFicheros->viewport()->installEventFilter(this);
    connect(lstFicheros, &QListWidget::itemSelectionChanged, this, [this] {
        if (pressing_)
            movedWhilePressing_ = true;
        else
            lstFicherosClick();
    });
    // The picture follows the current line however it moves, also while a press is held.
    connect(lstFicheros, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* current) {
        Guarded("TVSkins::ShowLook", [&] { ShowLook(current); });
    });
    connect(Button1, &QPushButton::clicked, this, &TVSkins::Button1Click);
    if (QScreen* s = principal ? principal->screen() : nullptr)
        move(s->geometry().center() - rect().center());
}

bool TVSkins::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lstFicheros->viewport()) {
        // Every button, so the state cannot stick after a press with another button.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            pressing_ = true;
        else if (event->type() == QEvent::MouseButtonRelease) {
            pressing_ = static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton;
            // A press dragged onto another item ends without a click: the item the
            // selection came to is applied once the list has handled the release.
            if (!pressing_)
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        if (!movedWhilePressing_) return;
                        movedWhilePressing_ = false;
                        lstFicherosClick();
                    },
                    Qt::QueuedConnection);
        }
    }
    return QDialog::eventFilter(watched, event);
}

const TVSkins::Look& TVSkins::LookOf(const QString& file) {
    auto found = looks_.find(file);
    if (found != looks_.end()) return found->second;
    Look look;
    const platform::DisplayInfo display = platform::CurrentDisplay();
    const QSize screen = display.width > 0 && display.height > 0 ? QSize(display.width, display.height) : QSize(800, 600);
    // Within the frame's border.
    const QSize box = kPreviewBox.size() - QSize(4, 4);
    try {
        const QImage picture = skin::SkinPreview(file, screen, box);
        look.wearable = !picture.isNull();
        look.preview = QPixmap::fromImage(picture);
    } catch (const std::exception& e) {
        // A skin that cannot be read while its picture is drawn is a damaged one.
        platform::DropError("TVSkins::LookOf", &e);
    }
    return looks_.emplace(file, std::move(look)).first->second;
}

void TVSkins::ShowLook(QListWidgetItem* item) {
    if (!item) {
        imgMuestra->clear();
        return;
    }
    const Look& look = LookOf(item->data(Qt::UserRole).toString());
    if (look.wearable) {
        imgMuestra->setPixmap(look.preview);
    } else {
        imgMuestra->setText(kDamagedSkin);
        // The line of a skin that cannot be picked says so under the pointer too.
        item->setToolTip(kDamagedSkin);
    }
}

void TVSkins::lstFicherosClick() {
    Guarded("TVSkins::lstFicherosClick", [&] {
        const QList<QListWidgetItem*> chosen = lstFicheros->selectedItems();
        if (!chosen.isEmpty()) {
            ShowLook(chosen.first());
            // A skin the window would refuse changes nothing, not even the agent's token.
            if (!LookOf(chosen.first()->data(Qt::UserRole).toString()).wearable) return;
        }
        settings::DeleteRegValue(settings::HKEY_LOCAL_MACHINE, skin::kPostPlatformKeyPath, principal_->UserAgentToken());
        // The old token is gone from the registry: the tabs' agent follows whatever the
        // application below leaves there, also when it fails before writing the new one.
        struct AgentFollows {
            TVPrincipal* principal;
            ~AgentFollows() {
                if (principal) Guarded("TVSkins::RefreshUserAgents", [&] { principal->RefreshUserAgents(); });
            }
        } follows{principal_};
        const QList<QListWidgetItem*> selected = lstFicheros->selectedItems();
        if (selected.isEmpty() || !principal_) return;
        QListWidgetItem* item = selected.first();
        const QString file = item->data(Qt::UserRole).toString();
        principal_->ApplySkin(file);
        // The start reads the name back as Windows-1252 and looks for SkinsDir/<name>.dbr:
        // a name that would come back otherwise ("Ωmega" as "?mega") is worn for this run
        // only, and the next start wears the skin recorded before.
        const QString name = item->text();
        const std::string recorded = platform::ToAnsi(name);
        const QString readBack = platform::FromAnsi(recorded);
        if (readBack == name &&
            platform::ResolveCaseBlind(principal_->Installation().SkinsDir + '/' + readBack + QStringLiteral(".dbr")) == file)
            settings::ProgramSettings(principal_->Installation().PrefsPath).SetSkin(recorded);
    });
}

void TVSkins::Button1Click() {
    Guarded("TVSkins::Button1Click", [&] {
        if (principal_ && principal_->CurrentBrowser())
            principal_->NavigateCurrent(QStringLiteral("http://") + QString::fromLatin1(kMakerHost) +
                                        QString::fromLatin1(kSkinDownloadPath));
    });
    reject();
}
