/*
 * Ties the program into a freedesktop.org desktop: it writes a MIME definition and desktop entries
 * under the user's data home and starts the desktop's own tools to index them and set defaults.
 * The registering calls build the bytes first, pass them to WriteFileIfChanged, and use its result
 * to decide whether an index must be refreshed. Files come before tools, because the tools look up
 * what the files declare. State lives on disk and in the environment, both read anew at each call.
 * A failed tool or write ends in a debug line, not in an exception.
 */
#include "platform/shell.h"

#include "platform/debug.h"
#include "platform/product.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <cstdio>

namespace platform {
namespace {


void Debug(const QString& text) {
    if (DebugOutput()) std::fprintf(stderr, "korrix shell: %s\n", text.toLocal8Bit().constData());
}

// Runs a desktop tool with its arguments as separate words (no shell in between) and
// waits a bounded time; a missing tool is only worth a debug line. With output, what the
// tool writes to its standard output is kept there; otherwise it is thrown away.
bool RunTool(const QString& program, const QStringList& arguments, QByteArray* output = nullptr) {
    if (QStandardPaths::findExecutable(program).isEmpty()) {
        Debug(program + " no está instalado; se omite");
        return false;
    }
    QProcess p;
    // The tool's error messages go straight to this program's stderr, so they can't mix with an
    // answer read from standard output.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!output) p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, arguments);
    // The calling thread blocks here: at worst 5 s for the start, 20 s for the run and 1 s after a
    // kill, about 26 s for one tool.
    if (!p.waitForStarted(5000)) {
        Debug(program + " no arranca");
        return false;
    }
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished(1000);
        Debug(program + " no termina; se interrumpe");
        return false;
    }
    // An exit code means something only after a normal exit, so a crashed tool is ruled out first.
    const bool ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok) Debug(program + " " + arguments.join(' ') + " falla con " + QString::number(p.exitCode()));
    // Filled only on success; after a failure the caller's array is as it was.
    if (ok && output) *output = p.readAllStandardOutput();
    return ok;
}

QString ApplicationsDir() { return XdgDataHome() + QStringLiteral("/applications"); }
QString MimeDir() { return XdgDataHome() + QStringLiteral("/mime"); }
// The file must sit in "packages" below MimeDir(), since update-mime-database is given the parent
// directory and collects its sources from there.
QString MimePackageFile() { return MimeDir() + QStringLiteral("/packages/korrix-packages.xml"); }

// True only when the entry was really rewritten. False covers an unchanged file, a path that fits
// no Exec line and a failed write alike, so it can't serve as a success flag.
bool WriteInstallerEntry(const QString& installer) {
    const QByteArray entry = InstallerDesktopEntry(installer);
    if (entry.isEmpty()) {
        Debug(QStringLiteral("la ruta del instalador no cabe en una línea Exec"));
        return false;
    }
    const bool changed = WriteFileIfChanged(ApplicationsDir() + '/' + kInstallerDesktopId, entry);
    if (changed) RunTool(QStringLiteral("update-desktop-database"), {ApplicationsDir()});
    return changed;
}

class DesktopShell : public ShellSeam {
public:
    bool OpenAddress(const QString& address) override {
        const QUrl url(address, QUrl::StrictMode);
        if (!url.isValid() || url.scheme().isEmpty() || url.isRelative()) return false;
        return QDesktopServices::openUrl(url);
    }

    // The type definitions and the entry are in place before xdg-mime links them. When both files
    // are unchanged and both defaults already name the installer, no process is started at all. A
    // failed write counts as unchanged here, which leaves the decision to the defaults check.
    void RegisterPackageTypes(const QString& installer) override {
        const bool mimeChanged = WriteFileIfChanged(MimePackageFile(), PackageMimeXml());
        if (mimeChanged) RunTool(QStringLiteral("update-mime-database"), {MimeDir()});
        const bool entryChanged = WriteInstallerEntry(installer);
        const QString id = QString::fromLatin1(kInstallerDesktopId);
        // xdg-mime is a slow script: ask it only when our files changed or the defaults
        // file does not name the installer for both types.
        if (mimeChanged || entryChanged || DefaultApplicationFor(kSkinPackageMime) != id ||
            DefaultApplicationFor(kBookPackageMime) != id)
            RunTool(QStringLiteral("xdg-mime"), {QStringLiteral("default"), id, QString::fromLatin1(kSkinPackageMime),
                                                 QString::fromLatin1(kBookPackageMime)});
    }

    void UpdateInstaller(const QString& installer) override { WriteInstallerEntry(installer); }

    // Unlike RegisterPackageTypes, this runs the default-setting tools at every call, even with an
    // unchanged entry: the user may have chosen another browser since. Only the index refresh
    // depends on the file.
    void MakeDefaultBrowser(const QString& program) override {
        const QByteArray entry = BrowserDesktopEntry(program);
        if (entry.isEmpty()) {
            Debug(QStringLiteral("la ruta del navegador no cabe en una línea Exec"));
            return;
        }
        if (WriteFileIfChanged(ApplicationsDir() + '/' + kBrowserDesktopId, entry))
            RunTool(QStringLiteral("update-desktop-database"), {ApplicationsDir()});
        const QString id = QString::fromLatin1(kBrowserDesktopId);
        RunTool(QStringLiteral("xdg-settings"), {QStringLiteral("set"), QStringLiteral("default-web-browser"), id});
        // xdg-settings covers http and https; HTML files and Internet shortcuts follow.
        RunTool(QStringLiteral("xdg-mime"), {QStringLiteral("default"), id, QStringLiteral("text/html"),
                                             QStringLiteral("x-scheme-handler/http"),
                                             QStringLiteral("x-scheme-handler/https"),
                                             QString::fromLatin1(kInternetShortcutMime)});
    }

    QString DefaultWebBrowser() override {
        QByteArray output;
        if (!RunTool(QStringLiteral("xdg-settings"), {QStringLiteral("get"), QStringLiteral("default-web-browser")},
                     &output))
            return {};
        // Trimming drops the newline that ends the tool's answer, so a newline still inside means
        // more than one line.
        const QString id = QString::fromUtf8(output).trimmed();
        // One entry's name and nothing else; any other answer tells nothing.
        if (!id.endsWith(QLatin1String(".desktop")) || id.contains('/') || id.contains('\n')) return {};
        return id;
    }
};

// The fallback starts with '/' because it is appended directly to the home path.
QString HomeBased(const char* variable, const char* fallback) {
    const QString value = qEnvironmentVariable(variable);
    // XDG base-directory rules: a relative value is ignored.
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) return value;
    return QDir::homePath() + QLatin1String(fallback);
}

} // namespace

// Built at the first call and kept until the process ends, so callers may hold the reference but
// don't own it.
ShellSeam& Shell() {
    static DesktopShell desktop;
    return desktop;
}

// Turns one argument into a word for an Exec line. A null result means it holds a control
// character and can't be written; callers test for that with isEmpty(). An empty argument gives
// two quotes, which is not empty, so the two cases stay apart.
QString QuoteExecArgument(const QString& argument) {
    // The desktop entry rules' reserved characters: only an argument holding one is quoted.
    // Openers that split the line on blanks (xdg-open's generic mode) take quotes literally.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needsQuotes = argument.isEmpty();
    for (const QChar c : argument) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return QString();
        if (reserved.contains(c)) needsQuotes = true;
    }
    // A lone '%' would start a field code, so it is doubled even without quotes: /opt/a%b becomes
    // /opt/a%%b.
    if (!needsQuotes) return QString(argument).replace('%', QStringLiteral("%%"));
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        // First the Exec rule (escape inside quotes), then the string-value rule that
        // doubles every backslash once more.
        if (c == '"' || c == '`' || c == '$') quoted += QStringLiteral("\\\\");
        else if (c == '\\') quoted += QStringLiteral("\\\\\\");
        else if (c == '%') quoted += '%';
        quoted += c;
    }
    return quoted + '"';
}

// The output depends on constants alone, so repeated calls give equal bytes and WriteFileIfChanged
// can skip the write. Both types are declared as kinds of cabinet file. The texts are inserted
// without XML escaping, so they must not contain '&' or '<'.
QByteArray PackageMimeXml() {
    auto type = [](const char* mime, const std::string& english, const std::string& spanish, const char* glob) {
        return QByteArray("  <mime-type type=\"") + mime + "\">\n"
               "    <comment>" + english.c_str() + "</comment>\n"
               "    <comment xml:lang=\"es\">" + spanish.c_str() + "</comment>\n"
               "    <sub-class-of type=\"application/vnd.ms-cab-compressed\"/>\n"
               "    <glob pattern=\"" + glob + "\"/>\n"
               "  </mime-type>\n";
    };
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n") +
           type(kSkinPackageMime, std::string(kProductName) + " skin package", std::string("Paquete de skin de ") + kProductName, "*.tws") +
           type(kBookPackageMime, std::string(kProductName) + " bookmark package", std::string("Paquete de bookmarks de ") + kProductName, "*.twb") +
           "</mime-info>\n";
}

// %f stands outside the quoted program because field codes aren't expanded reliably inside quotes;
// the opener replaces it with one file path. NoDisplay keeps the entry out of menus while it still
// handles its types.
QByteArray InstallerDesktopEntry(const QString& installer) {
    const QString exec = QuoteExecArgument(installer);
    if (exec.isEmpty()) return {};
    return QByteArray("[Desktop Entry]\n"
                      "Type=Application\n"
                      "Name=Instalador de paquetes de ") + kProductName + "\n"
                      "Comment=Instala skins y carpetas de bookmarks\n"
                      "Icon=korrix\n"
                      "NoDisplay=true\n"
                      "Exec=" + exec.toUtf8() + " %f\n"
           "MimeType=" + kSkinPackageMime + ';' + kBookPackageMime + ";\n";
}

// The "--" before %u follows the usual convention for ending options, so an address starting with
// '-' is passed as an argument.
QByteArray BrowserDesktopEntry(const QString& program) {
    const QString exec = QuoteExecArgument(program);
    if (exec.isEmpty()) return {};
    return QByteArray("[Desktop Entry]\n"
                      "Type=Application\n"
                      "Name=") + kProductName + "\n"
                      "GenericName=Navegador web\n"
                      "Icon=korrix\n"
                      "Categories=Network;WebBrowser;\n"
                      "Exec=" + exec.toUtf8() + " -- %u\n"
           "MimeType=text/html;x-scheme-handler/http;x-scheme-handler/https;" + kInternetShortcutMime + ";\n";
}

// True only when new bytes reached the file; false means either already equal or failed, and only
// the failure leaves a debug line.
bool WriteFileIfChanged(const QString& path, const QByteArray& bytes) {
    {
        // Sizes are compared first, so a file of another length is not read. The block closes the
        // old file before it is replaced.
        QFile old(path);
        if (old.open(QIODevice::ReadOnly) && old.size() == bytes.size() && old.readAll() == bytes) return false;
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        Debug(QStringLiteral("no se puede crear la carpeta de ") + path);
        return false;
    }
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a failure before
    // that leaves the old file whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        Debug(QStringLiteral("no se puede escribir ") + path);
        return false;
    }
    return true;
}

QString XdgDataHome() { return HomeBased("XDG_DATA_HOME", "/.local/share"); }
QString XdgConfigHome() { return HomeBased("XDG_CONFIG_HOME", "/.config"); }

// Reads only the user's own mimeapps.list, so a default set elsewhere on the system gives an empty
// result, as does a missing file.
QString DefaultApplicationFor(const QString& mimeType) {
    QFile file(XdgConfigHome() + QStringLiteral("/mimeapps.list"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    bool inDefaults = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith('[')) {
            inDefaults = line == QStringLiteral("[Default Applications]");
            continue;
        }
        if (!inDefaults) continue;
        const int eq = line.indexOf('=');
        // The first matching line decides, and the first name in its list wins:
        // "text/html=a.desktop;b.desktop;" gives a.desktop. With nothing after the '=', value(0)
        // yields an empty string instead of reading past the list.
        if (eq > 0 && line.left(eq).trimmed() == mimeType)
            return line.mid(eq + 1).split(';', Qt::SkipEmptyParts).value(0).trimmed();
    }
    return {};
}

} // namespace platform
