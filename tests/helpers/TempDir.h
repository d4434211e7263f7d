#pragma once
// Small file helpers for tests: a private temporary folder, whole-file reads and writes,
// and the paths of the checked-in test data.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testing_helpers {

// A fresh temporary folder removed at the end of the test.
class TempDir {
public:
    TempDir();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

void WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);

// Copies the folder from, with everything below it, into to (made as needed); a file
// already at a target is left as it is.
void CopyTree(const QString& from, const QString& to);

// tests/data/<name>, from KORRIX_TEST_DATA.
QString TestData(const QString& name);
// The demo installation the build lays out, from KORRIX_DEMO_DIR.
QString DemoDir();
// A tool of the build (korrix-skin ...), from KORRIX_TOOLS_DIR.
QString Tool(const QString& name);

} // namespace testing_helpers
