/*
 * File helpers for tests that throw when a folder, file or environment variable they need is
 * unavailable, so a broken setup stops the test early; CopyTree alone does not report failures.
 */
#include "TempDir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <stdexcept>

namespace testing_helpers {

TempDir::TempDir() {
    if (!dir_.isValid()) throw std::runtime_error("cannot create a temporary folder");
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
    return f.readAll();
}

// A variable set to nothing counts as unset.
static QString FromEnv(const char* name) {
    const QByteArray v = qgetenv(name);
    if (v.isEmpty()) throw std::runtime_error(std::string(name) + " is not set (run the tests through ctest)");
    return QString::fromLocal8Bit(v);
}

QString TestData(const QString& name) { return FromEnv("KORRIX_TEST_DATA") + "/" + name; }
void CopyTree(const QString& from, const QString& to) {
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        // The rest of src keeps its leading slash: copying "/demo" to "/tmp/x" turns
        // "/demo/a/b.ini" into "/tmp/x/a/b.ini". So from must not end in a slash.
        const QString dst = to + src.mid(from.size());
        // Folders are listed too, which carries empty ones over. QFile::copy does not overwrite,
        // so a file already at dst stays.
        if (it.fileInfo().isDir())
            QDir().mkpath(dst);
        else
            QFile::copy(src, dst);
    }
}

QString DemoDir() { return FromEnv("KORRIX_DEMO_DIR"); }
QString Tool(const QString& name) { return FromEnv("KORRIX_TOOLS_DIR") + "/" + name; }

} // namespace testing_helpers
