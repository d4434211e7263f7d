#pragma once
// TOpcionesInternet: the engine layer's options dialog that the toolbar's Internet
// options command shows: the home page, the clearing of the cache, the cookies and the
// history of visited pages, and the bookmark update check: whether it runs at every start
// (Actualizar in Prefs.ini) and a button that runs it now; and the button that forgets the
// answers given to the sites' questions (permissions) in this run.
#include "platform/BrowserControl.h"

#include <QDialog>
#include <QList>
#include <QPointer>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

class TOpcionesInternet : public QDialog {
    Q_OBJECT
public:
    // The home page box holds the stored home page; no clearing is checked; the update
    // switch is ticked when Actualizar of prefsPath is "SI" (missing: "NO").
    explicit TOpcionesInternet(const QString& prefsPath, QWidget* parent = nullptr);

    QLineEdit* PaginaInicio = nullptr;
    QCheckBox* BorrarCache = nullptr;
    QCheckBox* BorrarCookies = nullptr;
    QCheckBox* BorrarHistorial = nullptr;
    // "Buscar nuevos favoritos al iniciar": Actualizar=SI / NO.
    QCheckBox* BuscarFavoritos = nullptr;
    // "Mostrar los favoritos gráficos en las carpetas nuevas": CarpetaNueva=favoritos /
    // blanco.
    QCheckBox* FavoritosGraficos = nullptr;
    // "Renovar las imágenes de los favoritos visitados" after DiasImagenes days:
    // RenovarImagenes=<days>, unticked 0.
    QCheckBox* RenovarImagenes = nullptr;
    QSpinBox* DiasImagenes = nullptr;
    // "Buscar ahora": emits BuscarAhora at once; the dialog stays open. It is never the
    // dialog's default: Enter still answers "Aceptar".
    QPushButton* BBuscarAhora = nullptr;
    // "Restaurar las carpetas de la última sesión al iniciar": Restaurar=SI / NO.
    QCheckBox* Restaurar = nullptr;
    // "Borrar" the sites' permissions: emits BorrarPermisos at once and is disabled after; the
    // dialog stays open. Never the dialog's default.
    QPushButton* BBorrarPermisos = nullptr;
    QPushButton* BAceptar = nullptr;
    QPushButton* BCancelar = nullptr;

    // Does what the accepted dialog says: the checked clearings first (cache and cookies,
    // which all tabs share, through the first live control of browsers; the history of
    // every live control), then Actualizar ("SI" or "NO") when the switch was changed,
    // then the home page (trimmed) is stored. Throws IniError when Prefs.ini or the
    // engine's settings file cannot be written; what came before stays done.
    void Apply(const QList<QPointer<platform::BrowserControl>>& browsers) const;

signals:
    // The person asked for the bookmark update check now.
    void BuscarAhora();
    // The person asked to forget what the sites were allowed or refused.
    void BorrarPermisos();

private:
    QString prefsPath_;
    bool updateAtStart_ = false;
    bool gridInNewTabs_ = false;
    int renewDays_ = 0;
    bool restoreAtStart_ = false;
};
