#pragma once
// Reaching a window's control as tests and accessibility tools do: by its objectName, which
// is its control name ("UrlCombo", "BAtras", "Control").
#include <QObject>
#include <QString>
#include <QWidget>
#include <QtGlobal>

namespace testing_helpers {

// The one object below root (at any depth) named name that is a T. None, or more than one,
// ends the test program naming the control: a test never goes on with the wrong one.
template <class T = QWidget>
T* Child(const QObject& root, const char* name) {
    const QList<T*> found = root.findChildren<T*>(QString::fromLatin1(name));
    if (found.size() != 1) qFatal("%lld controls named \"%s\" of the type asked for", qlonglong(found.size()), name);
    return found.first();
}

} // namespace testing_helpers
