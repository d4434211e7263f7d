#pragma once
// TOpcionesInternet: the engine layer's options dialog that the toolbar's Internet
// options command shows: the home page, and the clearing of the cache, the cookies and
// the history of visited pages.
#include "platform/BrowserControl.h"

#include <QDialog>
#include <QList>
#include <QPointer>

class QCheckBox;
class QLineEdit;
class QPushButton;

class TOpcionesInternet : public QDialog {
    Q_OBJECT
public:
    // The home page box holds the stored home page; nothing is checked.
    explicit TOpcionesInternet(QWidget* parent = nullptr);

    QLineEdit* PaginaInicio = nullptr;
    QCheckBox* BorrarCache = nullptr;
    QCheckBox* BorrarCookies = nullptr;
    QCheckBox* BorrarHistorial = nullptr;
    QPushButton* BAceptar = nullptr;
    QPushButton* BCancelar = nullptr;

    // Does what the accepted dialog says: the checked clearings first (cache and cookies,
    // which all tabs share, through the first live control of browsers; the history of
    // every live control), then the home page (trimmed) is stored. Throws IniError when
    // the engine's settings file cannot be written.
    void Apply(const QList<QPointer<platform::BrowserControl>>& browsers) const;
};
