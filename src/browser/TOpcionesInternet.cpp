/*
 * Builds the options dialog from the stored settings and later writes back what the person
 * changed. The constructor reads the program settings into the widgets and keeps each value as it
 * was read; Apply compares the widgets with those kept values to decide what to store. "Aceptar"
 * only closes the dialog with the accepted result, so whoever shows it must call Apply afterwards.
 * The two action buttons work through signals at once, whichever way the dialog is closed.
 */
#include "browser/TOpcionesInternet.h"

#include "settings/ProgramSettings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TOpcionesInternet::TOpcionesInternet(const QString& prefsPath, QWidget* parent)
    : QDialog(parent), prefsPath_(prefsPath) {
    setObjectName("OpcionesInternet");
    setWindowTitle(QStringLiteral("Opciones de Internet"));
    // Given the dialog as parent, the form becomes its layout. Rows appear in the order of the
    // addRow calls, and the Tab key follows the order in which the widgets are created, so moving
    // a block changes both.
    auto* form = new QFormLayout(this);
    PaginaInicio = new QLineEdit(platform::BrowserSettings::HomePage(), this);
    PaginaInicio->setObjectName("PaginaInicio");
    form->addRow(QStringLiteral("Página de inicio:"), PaginaInicio);

    auto* group = new QGroupBox(QStringLiteral("Historial de exploración"), this);
    auto* column = new QVBoxLayout(group);
    BorrarCache = new QCheckBox(QStringLiteral("Borrar los archivos temporales de Internet"), group);
    BorrarCache->setObjectName("BorrarCache");
    BorrarCookies = new QCheckBox(QStringLiteral("Borrar las cookies"), group);
    BorrarCookies->setObjectName("BorrarCookies");
    BorrarHistorial = new QCheckBox(QStringLiteral("Borrar el historial"), group);
    BorrarHistorial->setObjectName("BorrarHistorial");
    column->addWidget(BorrarCache);
    column->addWidget(BorrarCookies);
    column->addWidget(BorrarHistorial);
    form->addRow(group);

    auto* updates = new QGroupBox(QStringLiteral("Favoritos"), this);
    auto* row = new QVBoxLayout(updates);
    // A missing Actualizar reads as "NO", as the start reads it.
    updateAtStart_ = settings::ProgramSettings(prefsPath_).UpdateAtStart();
    BuscarFavoritos = new QCheckBox(QStringLiteral("Buscar nuevos favoritos al iniciar"), updates);
    BuscarFavoritos->setObjectName("BuscarFavoritos");
    BuscarFavoritos->setChecked(updateAtStart_);
    BBuscarAhora = new QPushButton(QStringLiteral("Buscar ahora"), updates);
    BBuscarAhora->setObjectName("BBuscarAhora");
    // A push button in a dialog starts as auto-default, and Enter would press it while it has the
    // focus. Turned off, Enter goes on to the default button.
    BBuscarAhora->setAutoDefault(false);
    row->addWidget(BuscarFavoritos);
    row->addWidget(BBuscarAhora, 0, Qt::AlignLeft);

    const settings::ProgramSettings program(prefsPath_);
    gridInNewTabs_ = program.GridInNewTabs();
    renewDays_ = program.RenewPicturesDays();
    FavoritosGraficos = new QCheckBox(QStringLiteral("Mostrar los favoritos gráficos en las carpetas nuevas"), updates);
    FavoritosGraficos->setObjectName("FavoritosGraficos");
    FavoritosGraficos->setChecked(gridInNewTabs_);
    row->addWidget(FavoritosGraficos);
    auto* renew = new QHBoxLayout;
    RenovarImagenes = new QCheckBox(QStringLiteral("Renovar las imágenes de los favoritos visitados cada"), updates);
    RenovarImagenes->setObjectName("RenovarImagenes");
    // One number holds both the switch and the period: 0 means off, so a stored 30 ticks the box
    // and shows 30.
    RenovarImagenes->setChecked(renewDays_ > 0);
    DiasImagenes = new QSpinBox(updates);
    DiasImagenes->setObjectName("DiasImagenes");
    // The range comes before the value: a new spin box stops at 99 and would cut a stored 365 down
    // to that. Its minimum of 1 keeps 0 for the unticked box alone.
    DiasImagenes->setRange(1, 3650);
    DiasImagenes->setSuffix(QStringLiteral(" días"));
    // With renewal off there is no period to show, so the box offers the default, ready for when
    // the person ticks the switch.
    DiasImagenes->setValue(renewDays_ > 0 ? renewDays_ : settings::ProgramSettings::kRenewPicturesDefault);
    // Set by hand because the tick above was made before toggled was connected; from here on the
    // connection keeps the two in step.
    DiasImagenes->setEnabled(renewDays_ > 0);
    connect(RenovarImagenes, &QCheckBox::toggled, DiasImagenes, &QWidget::setEnabled);
    renew->addWidget(RenovarImagenes);
    renew->addWidget(DiasImagenes);
    renew->addStretch(1);
    row->addLayout(renew);
    form->addRow(updates);
    connect(BBuscarAhora, &QPushButton::clicked, this, &TOpcionesInternet::BuscarAhora);

    auto* session = new QGroupBox(QStringLiteral("Carpetas"), this);
    auto* sessionRow = new QVBoxLayout(session);
    restoreAtStart_ = settings::ProgramSettings(prefsPath_).RestoreSession();
    Restaurar = new QCheckBox(QStringLiteral("Restaurar las carpetas de la última sesión al iniciar"), session);
    Restaurar->setObjectName("Restaurar");
    Restaurar->setChecked(restoreAtStart_);
    sessionRow->addWidget(Restaurar);
    form->addRow(session);
    // After the update row: the keys a person uses to reach that row stay the same.
    auto* permissions = new QGroupBox(QStringLiteral("Permisos de los sitios"), this);
    auto* permissionRow = new QHBoxLayout(permissions);
    auto* permissionText = new QLabel(
        QStringLiteral("Lo que se ha permitido o bloqueado a cada sitio (notificaciones, ubicación, cámara, "
                       "micrófono, pantalla) se recuerda hasta cerrar el programa."),
        permissions);
    permissionText->setWordWrap(true);
    BBorrarPermisos = new QPushButton(QStringLiteral("Borrar"), permissions);
    BBorrarPermisos->setObjectName("BBorrarPermisos");
    BBorrarPermisos->setAutoDefault(false);
    permissionRow->addWidget(permissionText, 1);
    permissionRow->addWidget(BBorrarPermisos);
    form->addRow(permissions);
    // The signal goes out before the button is disabled, so directly connected slots have run by
    // then. The button stays disabled for the life of this dialog.
    connect(BBorrarPermisos, &QPushButton::clicked, this, [this] {
        emit BorrarPermisos();
        BBorrarPermisos->setEnabled(false);
    });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    BAceptar = buttons->button(QDialogButtonBox::Ok);
    BAceptar->setText(QStringLiteral("Aceptar"));
    BAceptar->setObjectName("BAceptar");
    BAceptar->setDefault(true);
    BCancelar = buttons->button(QDialogButtonBox::Cancel);
    BCancelar->setText(QStringLiteral("Cancelar"));
    BCancelar->setObjectName("BCancelar");
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// The list may hold null pointers for controls already destroyed, and may be empty: then no cache,
// cookies or history is cleared, but the settings are still stored. The values kept by the
// constructor are not updated here, so a second call compares with the same starting point.
void TOpcionesInternet::Apply(const QList<QPointer<platform::BrowserControl>>& browsers) const {
    platform::BrowserControl* any = nullptr;
    for (const auto& b : browsers)
        if (b) {
            // The first live control is enough for the shared data: from null, A, B it takes A.
            any = b;
            break;
        }
    // The clearings go first: a settings file that cannot be written costs the home page
    // only.
    if (any && BorrarCache->isChecked()) any->ClearCache();
    if (any && BorrarCookies->isChecked()) any->ClearCookies();
    // Needs no test of the control found above: the loop passes over null entries itself and does
    // nothing when none is live.
    if (BorrarHistorial->isChecked())
        for (const auto& b : browsers)
            if (b) b->ClearHistory();
    // Written only when changed: an untouched switch leaves Prefs.ini as it was.
    if (BuscarFavoritos->isChecked() != updateAtStart_)
        settings::ProgramSettings(prefsPath_).SetUpdateAtStart(BuscarFavoritos->isChecked());
    if (FavoritosGraficos->isChecked() != gridInNewTabs_)
        settings::ProgramSettings(prefsPath_).SetGridInNewTabs(FavoritosGraficos->isChecked());
    // Folds the two widgets back into the one stored number. Stored 30 and now unticked gives 0,
    // which differs and is written; stored 0 and left unticked gives 0 again, whatever the
    // disabled spin box shows, and nothing is written.
    const int days = RenovarImagenes->isChecked() ? DiasImagenes->value() : 0;
    if (days != renewDays_) settings::ProgramSettings(prefsPath_).SetRenewPicturesDays(days);
    if (Restaurar->isChecked() != restoreAtStart_)
        settings::ProgramSettings(prefsPath_).SetRestoreSession(Restaurar->isChecked());
    // Stored on every call, with no comparison, and last, so that a failure here leaves the steps
    // above done. A box holding only blanks stores an empty text.
    platform::BrowserSettings::SetHomePage(PaginaInicio->text().trimmed());
}
