// Fuzz target: the first byte chooses how the rest becomes a cabinet. Even: the bytes are
// the cabinet. Odd: they are entries (name length, name bytes, data length, data ...)
// written into a well-formed uncompressed cabinet, so that names of every kind reach the
// extraction. Each run extracts into sandbox/target, which holds a link to a folder outside
// and a link to a file outside; afterwards the sandbox must hold nothing new outside the
// target and the outside file must be untouched, else the run aborts.
#include "cab/TCABFile.h"
#include "CabBuilder.h"
#include "platform/messagebox.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

class SilentBoxes : public platform::MessageBoxSeam {
public:
    platform::MbAnswer Show(QWidget*, const QString&, const QString&, platform::MbButtons, platform::MbIcon) override {
        return platform::MbAnswer::Ok;
    }
};

QString g_sandbox;

void Fail(const char* what, const QString& detail) {
    std::fprintf(stderr, "fuzz_cab: %s: %s\n", what, detail.toLocal8Bit().constData());
    std::abort();
}

void Setup() {
    static SilentBoxes boxes;
    platform::SetMessageBoxes(&boxes);
    char pattern[] = "/tmp/korrix-fuzz-cab-XXXXXX";
    if (!::mkdtemp(pattern)) std::abort();
    g_sandbox = QString::fromLocal8Bit(pattern);
    QDir().mkpath(g_sandbox + "/outside");
    QFile secret(g_sandbox + "/outside/secret");
    if (!secret.open(QIODevice::WriteOnly) || secret.write("secret") != 6) std::abort();
}

QByteArray StructuredCabinet(const uint8_t* data, size_t size) {
    std::vector<testing_helpers::StoredEntry> entries;
    size_t at = 0;
    while (at < size && entries.size() < 16) {
        testing_helpers::StoredEntry e;
        const size_t nameLength = data[at++];
        for (size_t i = 0; i < nameLength && at < size; ++i) e.name.push_back(char(data[at++]));
        // A NUL ends the name in the cabinet anyway; keep the entry structure intact.
        e.name.erase(std::remove(e.name.begin(), e.name.end(), '\0'), e.name.end());
        if (at < size) e.attributes = (data[at++] & 1) ? 0xA0 : 0x20;
        const size_t dataLength = at < size ? data[at++] : 0;
        for (size_t i = 0; i < dataLength && at < size; ++i) e.data.append(char(data[at++]));
        entries.push_back(std::move(e));
    }
    return testing_helpers::StoredCabinet(entries);
}

void CheckSandbox() {
    const QStringList top = QDir(g_sandbox).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (top != QStringList({"outside", "pkg.cab", "target"})) Fail("the sandbox changed", top.join(','));
    const QStringList outside = QDir(g_sandbox + "/outside").entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (outside != QStringList{"secret"}) Fail("the outside folder changed", outside.join(','));
    QFile secret(g_sandbox + "/outside/secret");
    if (!secret.open(QIODevice::ReadOnly) || secret.readAll() != "secret") Fail("the outside file changed", "");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (g_sandbox.isEmpty()) Setup();
    if (size == 0) return 0;
    const QByteArray cab = (data[0] & 1) ? StructuredCabinet(data + 1, size - 1)
                                         : QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QString target = g_sandbox + "/target";
    QDir(target).removeRecursively();
    QDir().mkpath(target);
    QFile::link(g_sandbox + "/outside", target + "/link");
    QFile::link(g_sandbox + "/outside/secret", target + "/victim.txt");
    QFile out(g_sandbox + "/pkg.cab");
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(cab) != cab.size()) std::abort();
    out.close();

    cab::TCABFile cabfile;
    cabfile.CABFile = g_sandbox + "/pkg.cab";
    cabfile.TargetPath = target;
    cabfile.ExtractAll();
    cabfile.ExtractMode = cab::TCABFile::modeList;
    cabfile.RunCabinet();
    CheckSandbox();
    return 0;
}
