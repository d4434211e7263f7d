// Applying a skin to the main window: pictures, layout scaled to the screen width, the
// skin's settings file, the tab background and the user-agent token.
#include "browser/TVPrincipal.h"

#include "platform/display.h"
#include "platform/jpeg.h"
#include "platform/paths.h"
#include "platform/updatelock.h"
#include "settings/Prefs.h"
#include "skin/SkinAhead.h"
#include "skin/SkinBudget.h"
#include "skin/SkinErrors.h"
#include "skin/SkinPictures.h"
#include "skin/SkinSettings.h"

#include <QCoreApplication>
#include <QFileInfo>

using skin::RoundHalfEven;
using skin::TRecControl;
using skin::TRecImagen;
using skin::TRecSimpleAnima;

namespace {

// Dresses the window in a fixed order: open the skin file, take the previous scaling off, load
// pictures, place the panels, read the settings file, scale, and place the panels again. The
// second placement is needed because scaling changes the frame pictures whose sizes the panels
// copy. UndoPass and ScalePass form a pair, one dividing by the screen factor and the other
// multiplying by it, so that repeated skins do not add up. Pending events are handled between
// steps, so other handlers can run while a skin is half applied.
void ProcessPending() { QCoreApplication::processEvents(); }

// Guards the static_cast to TRecControl in both passes; a type added here must derive from
// TRecControl.
bool IsSkinned(QWidget* w) {
    return qobject_cast<TRecImagen*>(w) != nullptr || qobject_cast<TRecSimpleAnima*>(w) != nullptr;
}

QList<QWidget*> ChildWidgets(QWidget* panel) {
    // A copy in the panel's own child order. The custom-button loop depends on that order, and the
    // copy does not change when events handled during a pass add children.
    QList<QWidget*> out;
    for (QObject* o : panel->children())
        if (auto* w = qobject_cast<QWidget*>(o)) out.append(w);
    return out;
}

// Each of left, top, width and height replaced by itself times factor, rounded.
void ScaleGeometry(QWidget* w, double factor) {
    const QRect g = w->geometry();
    // The four values are rounded separately. With a factor of 1.25 an x of 101 becomes 126, and
    // the way back gives 126 * 0.8 = 100.8, so 101 again.
    w->setGeometry(RoundHalfEven(g.x() * factor), RoundHalfEven(g.y() * factor),
                   RoundHalfEven(g.width() * factor), RoundHalfEven(g.height() * factor));
}

void SetFontSize(QLabel* label, double factor) {
    QFont font = label->font();
    // Qt reports -1 for the unit a font was not set in, so only the unit in use is scaled. The
    // lower bound of 1 is there because Qt refuses a size of 0.
    if (font.pointSize() > 0)
        font.setPointSize(std::max(1, RoundHalfEven(font.pointSize() * factor)));
    else if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, RoundHalfEven(font.pixelSize() * factor)));
    label->setFont(font);
}

// The status line ends 15 pixels left of the progress gauge.
void FitStatusLabel(QLabel* status, const QWidget* gauge) {
    status->resize(std::max(0, gauge->x() - status->x() - 15), status->height());
}

void SetBackground(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
    // Without this a child widget does not paint its own palette colour and shows its parent's
    // background.
    w->setAutoFillBackground(true);
}

void SetTextColor(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    w->setPalette(p);
}

// addressBox and animation keep their places when the panel is scaled back.
void UndoPass(QWidget* panel, double f, bool sizedOnly, bool scaleBack, const QWidget* addressBox,
              const QWidget* animation) {
    for (QWidget* child : ChildWidgets(panel)) {
        if (IsSkinned(child) && (!sizedOnly || child->width() > 0)) {
            auto* c = static_cast<TRecControl*>(child);
            c->SetStretch(false);
            c->SetAutosize(true);
        }
        if (scaleBack && child != addressBox && child != animation) ScaleGeometry(child, 1.0 / f);
    }
    ProcessPending();
}

void ScalePass(QWidget* panel, double f, bool sizedOnly, const QWidget* addressBox) {
    for (QWidget* child : ChildWidgets(panel)) {
        if (IsSkinned(child) && (!sizedOnly || child->width() > 0))
            static_cast<TRecControl*>(child)->SetStretch(true);
        if (child != addressBox) ScaleGeometry(child, f);
        ProcessPending();
    }
}

} // namespace

void TVPrincipal::ApplySkin(const QString& path) {
    // The skin decoded while the window was being made (the first skin of a start), when
    // it is this skin and its files have not changed since: its checks have been made and
    // its pictures decoded on the worker.
    std::shared_ptr<const skin::TDecodedSkin> ahead;
    if (skinAhead_.valid()) {
        ahead = skinAhead_.get();
        skinAhead_ = {};
        if (ahead->IndexPath() != path || !ahead->StillOf(path)) ahead.reset();
    }
    // A skin whose pictures would not fit in memory is refused before anything changes:
    // the skin worn so far stays, as it does for a skin that cannot be applied.
    // So is a skin one of whose pictures does not decode, or whose settings file lacks a
    // value the layout needs: applied halfway, it would leave the window half re-skinned
    // and its places moved for the next skin.
    if (!ahead) {
        skin::CheckSkinBudget(path);
        skin::CheckSkinPictures(path);
    }
    skin::CheckSkinSettings(path);
    TVPrincipal& w = *this;
    platform::UpdateLock lock(&w);

    try {
        w.Recursos->SetActive(false);
        w.Recursos->SetFilename(path);
        w.Recursos->SetDecodedAhead(ahead);
        w.Recursos->SetActive(true);
    } catch (const std::exception&) {
        // A skin that cannot be opened leaves the file closed: every picture loads absent.
    }

    double f = skin::ScaleFactor(platform::CurrentDisplay().width);
    UndoPass(w.Parriba, f, true, true, w.UrlCombo, w.animacion);
    UndoPass(w.PAbajo, f, false, !w.firstSkinApply_, w.UrlCombo, w.animacion);

    FitStatusLabel(w.LEstado, w.Progreso);
    SetFontSize(w.LEstado, 1.0 / f);

    // The bookmarks window's pictures, at this step of the skin (the start connects it).
    emit w.SkinPicturesChanged();

    w.animacion->SetNomGraphic(std::string(skin::kAnimation));
    w.FArriba->SetIDisabledGraphic(std::string(skin::kTopFrame));
    w.FAbajo->SetIDisabledGraphic(std::string(skin::kBottomFrame));
    w.FIzquierda->SetIDisabledGraphic(std::string(skin::kLeftFrame));
    w.Fderecha->SetIDisabledGraphic(std::string(skin::kRightFrame));
    for (const skin::ButtonPictures& row : skin::kMainButtons) {
        auto* b = w.Parriba->findChild<TRecImagen*>(QString::fromLatin1(row.control.data(), qsizetype(row.control.size())),
                                                    Qt::FindDirectChildrenOnly);
        if (!b) continue;
        b->SetINormalGraphic(skin::PictureName(row.stem, skin::kNormalSuffix));
        b->SetILightGraphic(skin::PictureName(row.stem, skin::kLightSuffix));
        b->SetIDownGraphic(skin::PictureName(row.stem, skin::kDownSuffix));
        if (row.disabled) b->SetIDisabledGraphic(skin::PictureName(row.stem, skin::kDisabledSuffix));
    }
    ProcessPending();

    int n = 1;
    for (QWidget* child : ChildWidgets(w.Parriba)) {
        auto* b = qobject_cast<TRecImagen*>(child);
        if (!b || b->objectName() != QStringLiteral("Boton%1").arg(n)) continue;
        b->resize(0, 0);
        const std::string stem = skin::CustomButtonStem(n);
        b->SetINormalGraphic(skin::PictureName(stem, skin::kNormalSuffix));
        b->SetILightGraphic(skin::PictureName(stem, skin::kLightSuffix));
        b->SetIDownGraphic(skin::PictureName(stem, skin::kDownSuffix));
        QObject::connect(b, &TRecControl::OnMouseUp, &w, &TVPrincipal::CustomButtonMouseUp, Qt::UniqueConnection);
        const int entry = w.Recursos->FindEntry(b->INormalGraphic(), 2);
        if (entry >= 0 && w.Recursos->EntryInfo(entry).find('*') != std::string::npos) b->SetShowHint(true);
        ++n;
    }

    const platform::DisplayInfo screen = platform::CurrentDisplay();
    const int W = screen.width, H = screen.height;
    w.resize(W, H);
    w.Parriba->resize(w.FArriba->size());
    w.PIzquierda->resize(w.FIzquierda->size());
    w.PDerecha->resize(w.Fderecha->size());
    w.PAbajo->resize(w.FAbajo->size());
    FitStatusLabel(w.LEstado, w.Progreso);
    w.Parriba->move(0, 0);
    w.PIzquierda->move(0, w.Parriba->height());
    w.PDerecha->move(W - w.PDerecha->width(), w.Parriba->height());

    const QString settings = platform::ResolveCaseBlind(skin::TRecFile::SiblingPath(path, QStringLiteral("ini")));
    if (QFileInfo(settings).isFile()) {
        const QRect g = w.UrlCombo->geometry();
        int left = g.x(), top = g.y(), width = g.width(), height = g.height();
        left = RoundHalfEven(skin::RequiredSkinInt(settings, "Direcciones", "Left") * f);
        w.UrlCombo->setGeometry(left, top, width, height);
        top = RoundHalfEven(skin::RequiredSkinInt(settings, "Direcciones", "Top") * f);
        w.UrlCombo->setGeometry(left, top, width, height);
        width = RoundHalfEven(skin::RequiredSkinInt(settings, "Direcciones", "Width") * f);
        w.UrlCombo->setGeometry(left, top, width, height);
        height = RoundHalfEven(skin::RequiredSkinInt(settings, "Direcciones", "height") * f);
        w.UrlCombo->setGeometry(left, top, width, height);
        const QColor back = skin::FromColorRef(skin::RequiredSkinInt(settings, "Estado", "ColorFondo"));
        SetBackground(w.LEstado, back);
        const QColor text = skin::FromColorRef(skin::RequiredSkinInt(settings, "Estado", "ColorFuente"));
        SetTextColor(w.LEstado, text);
        w.statusBackColor_ = back;
        w.statusTextColor_ = text;
        SetBackground(&w, skin::FromColorRef(skin::OptionalSkinInt(settings, "Ventana", "Color")));
        SetBackground(w.PEstado, w.statusBackColor_);
        w.Progreso->SetColor(w.statusBackColor_);
        SetTextColor(w.LEstado, w.statusTextColor_);
        w.statusColoursSet_ = true;
        // A page's crash notice lies over the window's colour (near-black in many skins):
        // it wears the skin's status pair, whose text is made to be read on it.
        for (int i = 0; i < w.Control->PageCount(); ++i)
            if (TTabSheet* tab = w.Control->Page(i)) tab->SetNoticeColours(back, text);
    }

    f = skin::ScaleFactor(platform::CurrentDisplay().width);
    if (f != 1.0) {
        ScalePass(w.Parriba, f, true, w.UrlCombo);
        ScalePass(w.PAbajo, f, false, w.UrlCombo);
    }

    w.Parriba->resize(w.FArriba->size());
    w.PAbajo->resize(w.FAbajo->size());
    w.Parriba->move(0, 0);
    w.PIzquierda->move(0, w.Parriba->height());
    w.PDerecha->move(W - w.PDerecha->width(), w.Parriba->height());
    w.PAbajo->move(0, H - w.PAbajo->height() - 1);
    FitStatusLabel(w.LEstado, w.Progreso);
    SetFontSize(w.LEstado, f);
    w.Control->setGeometry(w.PIzquierda->width(), w.Parriba->height(),
                           W - w.PIzquierda->width() - w.PDerecha->width(),
                           H - w.Parriba->height() - w.PAbajo->height());
    w.skinLaidOut_ = true;

    // A skin without "ABAJO" leaves no tab background: the tabs draw plain.
    if (const skin::TDecodedPicture* bottom = w.Recursos->DecodedAhead(skin::kBottomFrame)) {
        w.tabBackground_ = bottom->Image.value_or(QImage());
    } else {
        QByteArray data;
        std::string info;
        w.Recursos->LoadEntry(std::string(skin::kBottomFrame), skin::kPictureKind, data, info);
        w.tabBackground_ = data.isEmpty() ? QImage() : platform::DecodeJpeg(data);
    }

    // Every skinned control the window shows is stretched to its place at once, on the
    // machine's cores, rather than one by one in the first paint.
    QList<TRecControl*> shown;
    for (TRecControl* c : w.findChildren<TRecControl*>())
        if (c->isVisibleTo(&w)) shown << c;
    TRecControl::PrepareDrawings(shown);

    w.firstSkinApply_ = false;
    // No pause follows the release: the window repaints from the event loop, and a pause
    // here only held every start and skin change back (and the engine's tasks with them).
    lock.Release();

    w.userAgentToken_ = skin::UserAgentToken(skin::SkinBaseName(path));
    // The token is written only when it is not there yet: rewriting the same value costs a
    // synced replacement of the registry file at every skin change. A value of another type
    // reads as an error and is replaced.
    bool present = false;
    try {
        present = settings::ReadRegValue(settings::HKEY_LOCAL_MACHINE, skin::kPostPlatformKeyPath, w.userAgentToken_) == "IEAK";
    } catch (const std::exception&) {
    }
    if (!present) settings::WriteRegValue(settings::HKEY_LOCAL_MACHINE, skin::kPostPlatformKeyPath, w.userAgentToken_, "IEAK");
    // The open tabs announce the new skin from their next request on, not only new tabs.
    w.RefreshUserAgents();
}
