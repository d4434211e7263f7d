/*
 * Shows the start-up picture in a frameless window centred on the primary screen. The constructor
 * only wires the picture control to its skin file; the file is opened when the window is shown,
 * and the window then takes the picture's size. Closing it also clears the application's override
 * cursors.
 */
#include "startup/TVSplash.h"

#include "platform/debug.h"
#include "platform/paths.h"
#include "settings/UserInstallation.h"
#include "skin/SkinPictures.h"
#include "skin/TRecFile.h"
#include "skin/TRecImagen.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>

TVSplash::TVSplash(QString programDir)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      programDir_(std::move(programDir)) {
    setObjectName("VSplash");
    // The picture covers the window: no background erase before it is painted.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    RecSplash = new skin::TRecFile(this);
    RecSplash->setObjectName("RecSplash");
    fondo = new skin::TRecImagen(this);
    fondo->setObjectName("fondo");
    fondo->SetRecFile(RecSplash);
    fondo->SetAutosize(true);
    fondo->move(-2, 2);
}

void TVSplash::FormShow() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // The file is made inactive before its name changes and active again before the pictures
        // are chosen from it, so a repeated show loads afresh.
        RecSplash->SetActive(false);
        RecSplash->SetFilename(settings::SplashSkinOfProgram(programDir_));
        RecSplash->SetActive(true);
        fondo->SetIDisabledGraphic(std::string(skin::kSplash));
        fondo->SetINormalGraphic(std::string(skin::kSplash));
    } catch (const std::exception& e) {
        // A damaged default skin leaves the splash empty; the start goes on.
        platform::DropError("TVSplash::FormShow", &e);
    }
    // At least one pixel each way, even when loading failed and the picture has no size.
    setFixedSize(std::max(1, fondo->width()), std::max(1, fondo->height()));
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r(QPoint(0, 0), size());
        // For a 1280x1024 screen at the origin and a 400x300 picture, the top left corner lands at
        // 440, 362.
        r.moveCenter(screen->geometry().center());
        move(r.topLeft());
    }
    QGuiApplication::restoreOverrideCursor();
}

// Empties the whole override stack, including cursors set by other code, so no wait cursor
// outlasts the splash.
void TVSplash::FormClose() {
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
}

void TVSplash::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as on restoring a minimised
    // window, and need no reload.
    if (!event->spontaneous()) FormShow();
}

// Reached through close(), not hide(), so hiding the splash for the default-browser question
// leaves the cursors alone.
void TVSplash::closeEvent(QCloseEvent* event) {
    FormClose();
    QWidget::closeEvent(event);
}
