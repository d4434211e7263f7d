#pragma once
// The one application object of the update tests (widgets for the progress controls, an
// event loop for the update check's hand-overs). Created on first use, never destroyed.
#include <QApplication>

inline QApplication& App() {
    static int argc = 1;
    static char name[] = "unit_updates";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}
