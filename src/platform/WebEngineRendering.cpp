#include "platform/WebEngineRendering.h"

#include "platform/debug.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <cstdio>

namespace platform {

bool IsSoftwareRenderer(const QString& glRenderer) {
    const QString r = glRenderer.trimmed().toLower();
    if (r.isEmpty()) return true;
    for (const char* software : {"llvmpipe", "softpipe", "swiftshader", "software rasterizer", "swrast"})
        if (r.contains(QLatin1String(software))) return true;
    return false;
}

EngineRendering ChooseEngineRendering(const QString& choice, const QString& glRenderer) {
    const QString c = choice.trimmed().toLower();
    if (c == QLatin1String("gpu")) return EngineRendering::Gpu;
    if (c == QLatin1String("software")) return EngineRendering::Software;
    return IsSoftwareRenderer(glRenderer) ? EngineRendering::Software : EngineRendering::Gpu;
}

QString ApplicationGlRenderer() {
    QOpenGLContext* shared = QOpenGLContext::globalShareContext();
    QOpenGLContext own;
    QOpenGLContext* context = shared;
    if (!context) {
        if (!own.create()) return {};
        context = &own;
    }
    QOffscreenSurface surface;
    surface.setFormat(context->format());
    surface.create();
    if (!surface.isValid() || !context->makeCurrent(&surface)) return {};
    const auto* text = reinterpret_cast<const char*>(context->functions()->glGetString(GL_RENDERER));
    const QString renderer = text ? QString::fromLatin1(text) : QString();
    context->doneCurrent();
    return renderer;
}

EngineRendering PrepareEngineRendering() {
    const QString choice = qEnvironmentVariable("KORRIX_RENDERER");
    const QString c = choice.trimmed().toLower();
    // A forced choice needs no look at the display's OpenGL.
    const QString renderer = (c == QLatin1String("gpu") || c == QLatin1String("software")) ? QString() : ApplicationGlRenderer();
    const EngineRendering rendering = ChooseEngineRendering(choice, renderer);
    if (DebugOutput())
        std::fprintf(stderr, "korrix: OpenGL \"%s\": the engine draws %s\n", renderer.toLocal8Bit().constData(),
                     rendering == EngineRendering::Software ? "in software" : "with the GPU");
    if (rendering == EngineRendering::Software) {
        if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        if (!flags.contains("--disable-gpu")) {
            if (!flags.isEmpty()) flags += ' ';
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + "--disable-gpu");
        }
    }
    return rendering;
}

} // namespace platform
