#pragma once
// TVDescargas: the downloads window ("Descargas"), a view of the run's DownloadList. One
// line per download, newest last: its name, its progress (or how it ended) and its speed.
// The buttons work on the selected line: "Cancelar" stops a running download, "Abrir"
// opens a finished file and "Mostrar en la carpeta" its folder, both with the desktop
// (ShellSeam). A file the desktop cannot open is said in Spanish. Ctrl+C copies the
// selected line (its columns separated by tabs); Escape closes the window.
#include "platform/downloads.h"
#include "platform/shell.h"

#include <QPointer>
#include <QWidget>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TVDescargas : public QWidget {
    Q_OBJECT
public:
    // A window on list (not owned; it must outlive the window) opening files through
    // shell; parent is the main window, above which it stays.
    TVDescargas(platform::DownloadList* list, platform::ShellSeam& shell, QWidget* parent = nullptr);

    // Shows the window, raised and active, with the newest download selected.
    void ShowList();

    // The download of the selected line (nullptr without one).
    platform::DownloadItem* Selected() const;
    // The button commands on the selected line.
    void BCancelarClick();
    void BAbrirClick();
    void BMostrarClick();
    // The selected line as Ctrl+C puts it on the clipboard ("" without one).
    QString SelectedLineText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddLine(platform::DownloadItem* item);
    void UpdateLine(platform::DownloadItem* item);
    void UpdateButtons();
    QTreeWidgetItem* LineOf(const platform::DownloadItem* item) const;

    QPointer<platform::DownloadList> list_;
    platform::ShellSeam& shell_;
    QTreeWidget* LDescargas = nullptr;
    QPushButton* BCancelar = nullptr;
    QPushButton* BAbrir = nullptr;
    QPushButton* BMostrar = nullptr;
    QPushButton* BCerrar = nullptr;
};
