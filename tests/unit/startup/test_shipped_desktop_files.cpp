// The desktop files the package installs agree with what the browser registers at its start:
// the same MIME package, the same types in the entries, and Exec lines every opener runs.
#include "platform/shell.h"

#include "TempDir.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using testing_helpers::ReadFile;
using testing_helpers::TestData;

namespace {

QByteArray Shipped(const char* name) { return ReadFile(TestData(QStringLiteral("../../data/desktop/") + name)); }

// The value of key in a desktop entry's text ("" when absent).
QByteArray Key(const QByteArray& entry, const QByteArray& key) {
    for (const QByteArray& line : entry.split('\n'))
        if (line.startsWith(key + '=')) return line.mid(key.size() + 1);
    return {};
}

TEST(ShippedDesktopFiles, MimePackageIsTheOneTheBrowserRegisters) {
    EXPECT_EQ(Shipped("korrix.xml"), platform::PackageMimeXml());
}

TEST(ShippedDesktopFiles, EntriesOpenWhatTheRuntimeEntriesOpen) {
    struct Case {
        const char* file;
        QByteArray runtime;
        QByteArray exec;
    };
    const Case cases[] = {
        {"korrix.desktop", platform::BrowserDesktopEntry("/usr/lib/korrix/korrix"), "korrix -- %u"},
        {"tessaro.desktop", platform::InstallerDesktopEntry("/usr/lib/korrix/tessaro"), "tessaro %f"},
    };
    for (const Case& c : cases) {
        const QByteArray shipped = Shipped(c.file);
        EXPECT_EQ(Key(shipped, "MimeType"), Key(c.runtime, "MimeType")) << c.file;
        // A user's entry of the same name hides the package's: it keeps the icon.
        EXPECT_EQ(Key(shipped, "Icon"), Key(c.runtime, "Icon")) << c.file;
        // The program's name is a bare word: xdg-open's generic mode takes the first word
        // of the line as the program, quotes and all.
        EXPECT_EQ(Key(shipped, "Exec"), c.exec) << c.file;
        EXPECT_EQ(Key(c.runtime, "Exec").split(' ').value(0), "/usr/lib/korrix/" + QByteArray(c.file).split('.')[0])
            << c.file;
    }
    EXPECT_EQ(Key(Shipped("tessaro.desktop"), "NoDisplay"), "true");
    EXPECT_EQ(Key(Shipped("korrix.desktop"), "Icon"), "korrix");
    EXPECT_EQ(Key(Shipped("korrix.desktop"), "Categories"), Key(cases[0].runtime, "Categories"));
}

} // namespace
