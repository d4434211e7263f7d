// korrix-skinart THEME.ini OUTDIR
// Draws every picture of one skin from its theme and writes, under OUTDIR:
//   <name>/<ENTRY>.jpg   one JPEG per skin entry
//   <name>.manifest      the entry list korrix-skin build takes (NAME, KIND, INFO, FILE, TAB-separated)
//   <name>.ini           the skin's settings file
//
// korrix-skinart --icon THEME.ini OUTDIR ICON
// Draws the application icon from the theme's mark, laid out as the hicolor icon theme
// keeps it: OUTDIR/scalable/apps/ICON.svg and OUTDIR/<N>x<N>/apps/ICON.png.
#include "Art.h"
#include "Icon.h"
#include "Theme.h"

#include <QDir>
#include <QGuiApplication>
#include <QImageWriter>
#include <QSaveFile>
#include <cstdio>
#include <exception>

namespace {

// Qt warns on every start without a session's runtime folder, which these tools never use.
void QuietRuntimeDir(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
    if (msg.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR"))) return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, ctx, msg)));
}

void Save(const QString& path, const QByteArray& bytes) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw std::runtime_error(("cannot write " + path).toStdString());
}

void SaveJpeg(const QString& path, const QImage& img, int quality) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error(("cannot write " + path).toStdString());
    QImageWriter w(&f, "jpeg");
    w.setQuality(quality);
    if (!w.write(img.convertToFormat(QImage::Format_RGB888)) || !f.commit())
        throw std::runtime_error(("cannot write " + path + ": " + w.errorString()).toStdString());
}

void SavePng(const QString& path, const QImage& img) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error(("cannot write " + path).toStdString());
    QImageWriter w(&f, "png");
    if (!w.write(img) || !f.commit())
        throw std::runtime_error(("cannot write " + path + ": " + w.errorString()).toStdString());
}

void WriteIcons(const skinart::Theme& theme, const QDir& out, const QString& icon) {
    // The name becomes a file name in every folder: a plain name only.
    if (icon.isEmpty() || icon.contains('/') || icon.startsWith('.'))
        throw std::runtime_error(("not a plain icon name: " + icon).toStdString());
    auto folder = [&](const QString& sub) {
        if (!out.mkpath(sub + "/apps")) throw std::runtime_error(("cannot create " + out.filePath(sub)).toStdString());
        return out.filePath(sub + "/apps/" + icon);
    };
    Save(folder(QStringLiteral("scalable")) + ".svg", skinart::IconSvg(theme));
    for (int size : skinart::IconSizes())
        SavePng(folder(QStringLiteral("%1x%1").arg(size)) + ".png", skinart::IconImage(theme, size));
}

} // namespace

int main(int argc, char** argv) {
    // Drawing text needs a GUI application, never a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietRuntimeDir);
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool icon = args.size() == 5 && args[1] == QLatin1String("--icon");
    if (args.size() != 3 && !icon) {
        std::fprintf(stderr, "usage: korrix-skinart THEME.ini OUTDIR\n"
                             "       korrix-skinart --icon THEME.ini OUTDIR ICON\n");
        return 2;
    }
    try {
        if (icon) {
            WriteIcons(skinart::LoadTheme(args[2]), QDir(args[3]), args[4]);
            return 0;
        }
        const skinart::Theme theme = skinart::LoadTheme(args[1]);
        const QDir out(args[2]);
        if (!out.mkpath(theme.name)) throw std::runtime_error(("cannot create " + out.filePath(theme.name)).toStdString());
        QByteArray manifest = "# " + theme.name.toUtf8() + ": drawn by korrix-skinart from its theme\n";
        for (const skinart::Picture& pic : skinart::PaintSkin(theme)) {
            const QString file = theme.name + "/" + pic.name + ".jpg";
            SaveJpeg(out.filePath(file), pic.image, theme.quality);
            manifest += (pic.name + "\t2\t" + pic.info + "\t" + file + "\n").toUtf8();
        }
        Save(out.filePath(theme.name + ".ini"), skinart::SettingsFile(theme));
        Save(out.filePath(theme.name + ".manifest"), manifest);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "korrix-skinart: %s\n", e.what());
        return 1;
    }
    return 0;
}
