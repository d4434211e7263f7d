/*
 * Decides whether the web engine draws pages with OpenGL or in software, and passes that decision
 * on through environment variables and Qt Quick's graphics setting. A first pass runs before the
 * application object exists and goes by the environment and the X server's extensions. When it
 * returns nothing, a second pass asks a real OpenGL context for its renderer. Both passes hand a
 * Software result to SetUpSoftware, while a Gpu result changes no setting. The engine's flags are
 * added to whatever the variable already holds, so the drawing and memory switches can be set up
 * in either order.
 */
#include "platform/WebEngineRendering.h"

#include "platform/debug.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace platform {

bool IsSoftwareRenderer(const QString& glRenderer) {
    const QString r = glRenderer.trimmed().toLower();
    if (r.isEmpty()) return true;
    // Matched as substrings of the lowercased text: "llvmpipe (LLVM 15, 256 bits)" is software,
    // while a Radeon string that only mentions "LLVM 15" matches none of these.
    for (const char* software : {"llvmpipe", "softpipe", "swiftshader", "software rasterizer", "swrast"})
        if (r.contains(QLatin1String(software))) return true;
    return false;
}

namespace {

// The drawing a KORRIX_RENDERER value forces; nothing for any other value.
std::optional<EngineRendering> ForcedEngineRendering(const QString& choice) {
    const QString c = choice.trimmed().toLower();
    if (c == QLatin1String("gpu")) return EngineRendering::Gpu;
    if (c == QLatin1String("software")) return EngineRendering::Software;
    return std::nullopt;
}

} // namespace

EngineRendering ChooseEngineRendering(const QString& choice, const QString& glRenderer) {
    if (const auto forced = ForcedEngineRendering(choice)) return *forced;
    return IsSoftwareRenderer(glRenderer) ? EngineRendering::Software : EngineRendering::Gpu;
}

QString ApplicationGlRenderer() {
    QOpenGLContext* shared = QOpenGLContext::globalShareContext();
    QOpenGLContext own;
    QOpenGLContext* context = shared;
    // A context of its own is made only when the application shares none. Every failure returns
    // "", which ChooseEngineRendering then takes as software.
    if (!context) {
        if (!own.create()) return {};
        context = &own;
    }
    QOffscreenSurface surface;
    // The surface takes the context's format because makeCurrent needs the two to be compatible.
    surface.setFormat(context->format());
    surface.create();
    if (!surface.isValid() || !context->makeCurrent(&surface)) return {};
    const auto* text = reinterpret_cast<const char*>(context->functions()->glGetString(GL_RENDERER));
    // Copied while the context is still current, since the text belongs to OpenGL.
    const QString renderer = text ? QString::fromLatin1(text) : QString();
    context->doneCurrent();
    return renderer;
}

bool XServerDrawsGlInSoftware(const QStringList& extensions) {
    // One of the three is enough. An empty list gives true, so a server that could not be asked
    // must not be passed as an empty list.
    for (const char* direct : {"DRI3", "DRI2", "NV-GLX"})
        if (extensions.contains(QLatin1String(direct))) return false;
    return true;
}

namespace {

void Say(const char* what) {
    if (DebugOutput()) std::fprintf(stderr, "korrix: %s\n", what);
}

// The extensions of the X server named by DISPLAY among those that tell how it draws
// OpenGL; nothing when there is no X server to ask (another platform, no DISPLAY).
std::optional<QStringList> XServerGlExtensions() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb")) return std::nullopt;
    // On a Wayland desktop Qt picks its Wayland platform unless told otherwise.
    if (platform.isEmpty() && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) return std::nullopt;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return std::nullopt;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (!connection || xcb_connection_has_error(connection)) {
        // xcb_connect hands back an object even when connecting fails, and it still has to be
        // released.
        if (connection) xcb_disconnect(connection);
        return std::nullopt;
    }
    QStringList present;
    const char* names[] = {"DRI3", "DRI2", "NV-GLX"};
    xcb_query_extension_cookie_t cookies[3];
    // All three questions go out before the first answer is awaited, which saves a round trip for
    // each.
    for (int i = 0; i < 3; ++i) cookies[i] = xcb_query_extension(connection, uint16_t(std::strlen(names[i])), names[i]);
    for (int i = 0; i < 3; ++i) {
        // A null reply counts as an absent extension, and free accepts it. The caller owns each
        // reply.
        xcb_query_extension_reply_t* reply = xcb_query_extension_reply(connection, cookies[i], nullptr);
        if (reply && reply->present) present << QString::fromLatin1(names[i]);
        std::free(reply);
    }
    xcb_disconnect(connection);
    return present;
}

void SetUpSoftware(TStartEnvironment& environment, bool beforeApplication) {
    // Without an OpenGL integration the windows never load the rasteriser (and its compiler).
    if (beforeApplication && qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        environment.Set("QT_XCB_GL_INTEGRATION", "none");
    // Qt Quick takes this only before its first window is made. A backend named in the environment
    // is left to stand.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const QByteArray drawing = WithChromiumSwitch(flags, "--disable-gpu");
    if (drawing != flags) environment.Set("QTWEBENGINE_CHROMIUM_FLAGS", drawing);
}

// A switch's name: without its leading dashes (the engine takes one or two) and its value.
QByteArray SwitchName(const QByteArray& chromiumSwitch) {
    qsizetype start = 0;
    while (start < chromiumSwitch.size() && start < 2 && chromiumSwitch[start] == '-') ++start;
    // For "--js-flags=--x", start is 2 and equals is 10, so the name is the 8 characters
    // "js-flags". Without '=', the length -1 takes the rest.
    const qsizetype equals = chromiumSwitch.indexOf('=', start);
    return chromiumSwitch.mid(start, equals < 0 ? -1 : equals - start);
}

} // namespace

QByteArray WithChromiumSwitch(const QByteArray& flags, const QByteArray& chromiumSwitch) {
    const QByteArray name = SwitchName(chromiumSwitch);
    if (name.isEmpty()) return flags;
    // The engine splits its flags at every blank; a word that is not a switch (the value of
    // one that took a blank) names none.
    for (const QByteArray& word : flags.split(' '))
        if (word.startsWith('-') && SwitchName(word) == name) return flags;
    if (flags.trimmed().isEmpty()) return chromiumSwitch;
    return flags + ' ' + chromiumSwitch;
}

// The first switch is compared by the name "js-flags" alone, so a person's own --js-flags,
// whatever its value, keeps it out entirely.
QList<QByteArray> EngineMemorySwitches() {
    return {QByteArrayLiteral("--js-flags=--no-short-builtin-calls"), QByteArrayLiteral("--no-unsandboxed-zygote")};
}

void PrepareEngineMemory(TStartEnvironment& environment) {
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    QByteArray withMemory = flags;
    for (const QByteArray& chromiumSwitch : EngineMemorySwitches())
        withMemory = WithChromiumSwitch(withMemory, chromiumSwitch);
    if (withMemory != flags) environment.Set("QTWEBENGINE_CHROMIUM_FLAGS", withMemory);
}

std::optional<EngineRendering> PrepareEngineRenderingBeforeApplication(TStartEnvironment& environment) {
    std::optional<EngineRendering> rendering = ForcedEngineRendering(qEnvironmentVariable("KORRIX_RENDERER"));
    if (!rendering && qgetenv("LIBGL_ALWAYS_SOFTWARE") == "1") {
        rendering = EngineRendering::Software;
    } else if (!rendering) {
        // Only Software can be concluded here: direct rendering on offer does not prove a hardware
        // renderer, so that case stays undecided, as does a server that gave no answer.
        if (const auto extensions = XServerGlExtensions(); extensions && XServerDrawsGlInSoftware(*extensions))
            rendering = EngineRendering::Software;
    }
    if (rendering == EngineRendering::Software) {
        SetUpSoftware(environment, true);
        Say("the engine draws in software");
    } else if (rendering) {
        Say("the engine draws with OpenGL");
    }
    return rendering;
}

EngineRendering PrepareEngineRenderingAfterApplication(TStartEnvironment& environment) {
    const QString renderer = ApplicationGlRenderer();
    // The choice is empty because a forced drawing was already settled by the earlier pass,
    // leaving the renderer to decide.
    const EngineRendering rendering = ChooseEngineRendering(QString(), renderer);
    if (DebugOutput())
        std::fprintf(stderr, "korrix: OpenGL \"%s\": the engine draws %s\n", renderer.toLocal8Bit().constData(),
                     rendering == EngineRendering::Software ? "in software" : "with OpenGL");
    // False leaves QT_XCB_GL_INTEGRATION alone, as the windows' platform is already loaded by now.
    if (rendering == EngineRendering::Software) SetUpSoftware(environment, false);
    return rendering;
}

} // namespace platform
