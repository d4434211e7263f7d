/*
 * Puts a skin on the main window: opens its file, undoes the scaling of the last call, names the
 * pictures, lays out the panels and scales the result to the screen width. The order matters,
 * because panels copy the sizes of their frame controls and so are laid out once before scaling
 * and again after it. The undo divides by the factor that the scaling multiplies by.
 * FirstSkinApply carries over between calls and tells whether there is scaling of the bottom panel
 * to undo. Registering the user agent token comes last, when the window is finished.
 */
#include "skin/ApplySkin.h"

#include "browser/TVPrincipal.h"
#include "platform/display.h"
#include "platform/jpeg.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/updatelock.h"
#include "skin/SkinErrors.h"
#include "settings/Prefs.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <cmath>

namespace skin {

// Layouts are designed for a width of 800: 800 gives 1.0 and 1024 gives 1.28. An unusable width
// gives 1.0, which also keeps the 1.0 / f of the undo finite.
double ScaleFactor(int screenWidth) {
    if (screenWidth <= 0) return 1.0;
    return screenWidth / 800.0;
}

// Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. std::lround would
// give 3 for the first, so it is no substitute.
int RoundHalfEven(double value) {
    const double lower = std::floor(value);
    const double diff = value - lower;
    if (diff > 0.5) return static_cast<int>(lower) + 1;
    if (diff < 0.5) return static_cast<int>(lower);
    const int l = static_cast<int>(lower);
    return (l % 2 == 0) ? l : l + 1;
}

// Cuts at the first dot, not the last: "skins/blue.v2.dbr" gives "blue". Without a slash,
// lastIndexOf gives -1 and the whole text is the name.
QString SkinBaseName(const QString& path) {
    QString name = path.mid(path.lastIndexOf('/') + 1);
    const int dot = name.indexOf('.');
    return dot < 0 ? name : name.left(dot);
}

namespace {

void ProcessPending() { QCoreApplication::processEvents(); }

bool IsSkinned(QWidget* w) {
    return qobject_cast<TRecImagen*>(w) != nullptr || qobject_cast<TRecSimpleAnima*>(w) != nullptr;
}

// Builds a separate list of the direct children, so the passes do not walk the live children()
// list while they process events.
QList<QWidget*> ChildWidgets(QWidget* panel) {
    QList<QWidget*> out;
    for (QObject* o : panel->children())
        if (auto* w = qobject_cast<QWidget*>(o)) out.append(w);
    return out;
}

// Each of left, top, width and height replaced by itself times factor, rounded.
void ScaleGeometry(QWidget* w, double factor) {
    const QRect g = w->geometry();
    w->setGeometry(RoundHalfEven(g.x() * factor), RoundHalfEven(g.y() * factor),
                   RoundHalfEven(g.width() * factor), RoundHalfEven(g.height() * factor));
}

void SetFontSize(QLabel* label, double factor) {
    // A QFont is sized in points or in pixels, and the unit not in use reads as -1, so only the
    // one in use is scaled. The minimum of 1 is there because Qt rejects a size of 0.
    QFont font = label->font();
    if (font.pointSize() > 0)
        font.setPointSize(std::max(1, RoundHalfEven(font.pointSize() * factor)));
    else if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, RoundHalfEven(font.pixelSize() * factor)));
    label->setFont(font);
}

void FitStatusLabel(TVPrincipal& w) {
    // Ends the label 15 pixels before Progreso: with the label at 20 and Progreso at 400 it
    // becomes 365 wide. It has to be called again whenever either may have moved.
    w.LEstado->resize(std::max(0, w.Progreso->x() - w.LEstado->x() - 15), w.LEstado->height());
}

// 0x00BBGGRR as a colour.
QColor FromColorRef(int value) {
    // Red is the lowest byte: 0x00FF8000 gives red 0, green 128 and blue 255. The top byte is
    // ignored.
    const auto v = static_cast<uint32_t>(value);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

void SetBackground(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
    // A child widget does not paint its Window colour by itself, so without this the palette
    // change would not show.
    w->setAutoFillBackground(true);
}

void SetTextColor(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    w->setPalette(p);
}

// A value that must be there: the key's text ("ERROR" when missing) as an integer.
int RequiredInt(const QString& file, const char* section, const char* key) {
    std::string text = ReadIniValue(file, section, key);
    // Nothing is caught here, unlike in OptionalInt: a ConversionError leaves ApplySkin with the
    // earlier steps already done.
    if (text == kRegError) text = "ERROR";
    return StrToInt(text);
}

// A value that may be missing or unreadable: then 0.
int OptionalInt(const QString& file, const char* section, const char* key) {
    const std::string text = ReadIniValue(file, section, key);
    if (text == kRegError) return 0;
    try {
        return StrToInt(text);
    } catch (const ConversionError&) {
        return 0;
    }
}

void SetButton(TRecImagen* b, const char* n, const char* l, const char* d, const char* x) {
    // A null name leaves that picture of the button as it was.
    if (n) b->SetINormalGraphic(n);
    if (l) b->SetILightGraphic(l);
    if (d) b->SetIDownGraphic(d);
    if (x) b->SetIDisabledGraphic(x);
}

// Returns a panel's children to natural size before new pictures arrive. With sizedOnly, skinned
// children of zero width keep their stretch and autosize settings. UrlCombo is not scaled back
// because ScalePass never scales it; animacion is left out here although ScalePass does scale it.
void UndoPass(QWidget* panel, double f, bool sizedOnly, bool scaleBack, const TVPrincipal& w) {
    for (QWidget* child : ChildWidgets(panel)) {
        if (IsSkinned(child) && (!sizedOnly || child->width() > 0)) {
            auto* c = static_cast<TRecControl*>(child);
            c->SetStretch(false);
            c->SetAutosize(true);
        }
        if (scaleBack && child != w.UrlCombo && child != w.animacion) ScaleGeometry(child, 1.0 / f);
    }
    ProcessPending();
}

void ScalePass(QWidget* panel, double f, bool sizedOnly, const TVPrincipal& w) {
    for (QWidget* child : ChildWidgets(panel)) {
        if (IsSkinned(child) && (!sizedOnly || child->width() > 0))
            static_cast<TRecControl*>(child)->SetStretch(true);
        // UrlCombo is skipped because ApplySkin has already multiplied its settings by the factor;
        // scaling it here would apply the factor twice.
        if (child != w.UrlCombo) ScaleGeometry(child, f);
        ProcessPending();
    }
}

} // namespace

void ApplySkin(TVPrincipal& w, const QString& path) {
    platform::UpdateLock lock(&w);

    try {
        w.Recursos->SetActive(false);
        w.Recursos->SetFilename(path);
        w.Recursos->SetActive(true);
    } catch (const std::exception&) {
        // A skin that cannot be opened leaves the file closed: every picture loads absent.
    }

    double f = ScaleFactor(platform::CurrentDisplay().width);
    UndoPass(w.Parriba, f, true, true, w);
    // On the first call no ScalePass has run on PAbajo, so there is nothing to divide out and only
    // stretch and autosize are reset. Parriba is scaled back on every call.
    UndoPass(w.PAbajo, f, false, !w.FirstSkinApply, w);

    FitStatusLabel(w);
    // Pairs with the call near the end that multiplies by f. At 1.28 a size of 10 goes to 8 here
    // and back to 10 there.
    SetFontSize(w.LEstado, 1.0 / f);

    // The bookmarks window's pictures, at this step of the skin (the start connects it).
    emit w.SkinPicturesChanged();

    w.animacion->SetNomGraphic("ANIM");
    w.FArriba->SetIDisabledGraphic("ARRIBA");
    w.FAbajo->SetIDisabledGraphic("ABAJO");
    w.FIzquierda->SetIDisabledGraphic("IZQUIERDA");
    w.Fderecha->SetIDisabledGraphic("DERECHA");
    // The endings _N, _I, _P and _D go to the normal, light, down and disabled pictures. The
    // buttons from BZoom on pass null for the last one.
    SetButton(w.BAtras, "BBACK_N", "BBACK_I", "BBACK_P", "BBACK_D");
    SetButton(w.BAdelante, "BFORWARD_N", "BFORWARD_I", "BFORWARD_P", "BFORWARD_D");
    SetButton(w.Bparar, "BSTOP_N", "BSTOP_I", "BSTOP_P", "BSTOP_D");
    SetButton(w.BInicio, "BHOME_N", "BHOME_I", "BHOME_P", "BHOME_D");
    SetButton(w.Bactualizar, "BRELOAD_N", "BRELOAD_I", "BRELOAD_P", "BRELOAD_D");
    SetButton(w.BBookmarks, "BVISUALBOOK_N", "BVISUALBOOK_I", "BVISUALBOOK_P", "BVISUALBOOK_D");
    SetButton(w.BImprimir, "BIMPRIMIR_N", "BIMPRIMIR_I", "BIMPRIMIR_P", "BIMPRIMIR_D");
    SetButton(w.Bmail, "BMAIL_N", "BMAIL_I", "BMAIL_P", "BMAIL_D");
    SetButton(w.BPropiedades, "BPROPIE_N", "BPROPIE_I", "BPROPIE_P", "BPROPIE_D");
    SetButton(w.BZoom, "BZOOM_N", "BZOOM_I", "BZOOM_P", nullptr);
    SetButton(w.Banadir, "BMASCARPET_N", "BMASCARPET_I", "BMASCARPET_P", nullptr);
    SetButton(w.BEliminar, "BMENOSCARPET_N", "BMENOSCARPET_I", "BMENOSCARPET_P", nullptr);
    SetButton(w.Bminimizar, "BMIMIZAR_N", "BMIMIZAR_I", "BMIMIZAR_P", nullptr);
    SetButton(w.BSysCerrar, "BCERRAR_N", "BCERRAR_I", "BCERRAR_P", nullptr);
    SetButton(w.Bayuda, "BAYUDA_N", "BAYUDA_I", "BAYUDA_P", nullptr);
    SetButton(w.Babrir, "BABRIR_N", "BABRIR_I", "BABRIR_P", nullptr);
    SetButton(w.Bsave, "BSAVE_N", "BSAVE_I", "BSAVE_P", nullptr);
    SetButton(w.BSMS, "BSMS_N", "BSMS_I", "BSMS_P", nullptr);
    SetButton(w.BBuscador, "BBUSCADOR_N", "BBUSCADOR_I", "BBUSCADOR_P", nullptr);
    SetButton(w.BFind, "BFIND_N", "BFIND_I", "BFIND_P", nullptr);
    SetButton(w.BSkins, "BSKINS_N", "BSKINS_I", "BSKINS_P", nullptr);
    ProcessPending();

    // The number moves on only after a match, so Boton1 must come before Boton2 among the
    // children; a button out of order is passed over. Boton1 takes its pictures from PERSO01_N,
    // PERSO01_I and PERSO01_P.
    int n = 1;
    for (QWidget* child : ChildWidgets(w.Parriba)) {
        auto* b = qobject_cast<TRecImagen*>(child);
        if (!b || b->objectName() != QStringLiteral("Boton%1").arg(n)) continue;
        b->resize(0, 0);
        const std::string base = "PERSO0" + std::to_string(n);
        b->SetINormalGraphic(base + "_N");
        b->SetILightGraphic(base + "_I");
        b->SetIDownGraphic(base + "_P");
        // This runs at every skin change; without UniqueConnection each run would add a connection
        // and one click would call the handler several times.
        QObject::connect(b, &TRecControl::OnMouseUp, &w, &TVPrincipal::CustomButtonMouseUp, Qt::UniqueConnection);
        const int entry = w.Recursos->FindEntry(b->INormalGraphic(), 2);
        // The index is tested first, as a negative one means there is no entry to ask about. An
        // asterisk anywhere in the entry's info text turns the hint on.
        if (entry >= 0 && w.Recursos->EntryInfo(entry).find('*') != std::string::npos) b->SetShowHint(true);
        ++n;
    }

    const platform::DisplayInfo screen = platform::CurrentDisplay();
    const int W = screen.width, H = screen.height;
    w.resize(W, H);
    // First layout, at unscaled size. PAbajo gets no position yet, because that depends on its
    // height after scaling.
    w.Parriba->resize(w.FArriba->size());
    w.PIzquierda->resize(w.FIzquierda->size());
    w.PDerecha->resize(w.Fderecha->size());
    w.PAbajo->resize(w.FAbajo->size());
    FitStatusLabel(w);
    w.Parriba->move(0, 0);
    w.PIzquierda->move(0, w.Parriba->height());
    w.PDerecha->move(W - w.PDerecha->width(), w.Parriba->height());

    // The settings file shares the skin's name with the ending "ini". Without one, the address box
    // and the colours stay as they are.
    const QString settings = platform::ResolveCaseBlind(TRecFile::SiblingPath(path, QStringLiteral("ini")));
    if (QFileInfo(settings).isFile()) {
        const QRect g = w.UrlCombo->geometry();
        int left = g.x(), top = g.y(), width = g.width(), height = g.height();
        // The file holds unscaled positions: 100 becomes 128 at a factor of 1.28. Each value is
        // applied as soon as it is read, so a bad later key leaves the earlier ones in place.
        left = RoundHalfEven(RequiredInt(settings, "Direcciones", "Left") * f);
        w.UrlCombo->setGeometry(left, top, width, height);
        top = RoundHalfEven(RequiredInt(settings, "Direcciones", "Top") * f);
        w.UrlCombo->setGeometry(left, top, width, height);
        width = RoundHalfEven(RequiredInt(settings, "Direcciones", "Width") * f);
        w.UrlCombo->setGeometry(left, top, width, height);
        height = RoundHalfEven(RequiredInt(settings, "Direcciones", "height") * f);
        w.UrlCombo->setGeometry(left, top, width, height);
        const QColor back = FromColorRef(RequiredInt(settings, "Estado", "ColorFondo"));
        SetBackground(w.LEstado, back);
        const QColor text = FromColorRef(RequiredInt(settings, "Estado", "ColorFuente"));
        SetTextColor(w.LEstado, text);
        w.StatusBackColor = back;
        w.StatusTextColor = text;
        // A missing or unreadable colour reads as 0, which is black.
        SetBackground(&w, FromColorRef(OptionalInt(settings, "Ventana", "Color")));
        SetBackground(w.PEstado, w.StatusBackColor);
        w.Progreso->SetColor(w.StatusBackColor);
        SetTextColor(w.LEstado, w.StatusTextColor);
    }

    f = ScaleFactor(platform::CurrentDisplay().width);
    // At a factor of 1.0 the passes are skipped and the controls stay unstretched.
    if (f != 1.0) {
        ScalePass(w.Parriba, f, true, w);
        ScalePass(w.PAbajo, f, false, w);
    }

    // Second layout: the frames may have changed size in ScalePass, so the panels must copy them
    // again. The side panels get no ScalePass of their own and only move to the new height of the
    // top panel.
    w.Parriba->resize(w.FArriba->size());
    w.PAbajo->resize(w.FAbajo->size());
    w.Parriba->move(0, 0);
    w.PIzquierda->move(0, w.Parriba->height());
    w.PDerecha->move(W - w.PDerecha->width(), w.Parriba->height());
    // Stands one pixel above the bottom edge: with H 768 and a height of 50, y is 717.
    w.PAbajo->move(0, H - w.PAbajo->height() - 1);
    FitStatusLabel(w);
    SetFontSize(w.LEstado, f);
    // Control takes what the panels leave: with W 1024 and sides of 20 and 30 it is 974 wide. It
    // needs their final sizes, so it comes after the second layout.
    w.Control->setGeometry(w.PIzquierda->width(), w.Parriba->height(),
                           W - w.PIzquierda->width() - w.PDerecha->width(),
                           H - w.Parriba->height() - w.PAbajo->height());
    w.SkinLaidOut = true;

    QByteArray data;
    std::string info;
    w.Recursos->LoadEntry("ABAJO", 2, data, info);
    // A skin without "ABAJO" leaves no tab background: the tabs draw plain.
    w.TabBackground = data.isEmpty() ? QImage() : platform::DecodeJpeg(data);

    // Cleared only after the scaling, so that the next call knows PAbajo has to be scaled back.
    w.FirstSkinApply = false;
    // Released by hand so that the pause and the registry access below run without the lock.
    lock.Release();
    QThread::msleep(4);

    const QString base = SkinBaseName(path);
    w.UserAgentToken = "BelvaneClub; " + platform::ToAnsi(base);
    // The token is written only when it is not there yet: rewriting the same value costs a
    // synced replacement of the registry file at every skin change. A value of another type
    // reads as an error and is replaced.
    bool present = false;
    try {
        present = ReadRegValue(HKEY_LOCAL_MACHINE, kPostPlatformKeyPath, w.UserAgentToken) == "IEAK";
    } catch (const std::exception&) {
    }
    // Outside the try: a failed write reaches the caller, by which time the skin is fully laid
    // out. The token is the name of the value and "IEAK" its text.
    if (!present) WriteRegValue(HKEY_LOCAL_MACHINE, kPostPlatformKeyPath, w.UserAgentToken, "IEAK");
}

} // namespace skin
