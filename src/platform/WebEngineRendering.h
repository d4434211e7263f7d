#pragma once
// How the web engine draws pages. With a graphics processor it composes them through
// OpenGL; where the only OpenGL the display offers is a software rasteriser (Xvfb, VNC and
// nested servers, virtual machines, an X server without a GPU driver) that path draws on
// the processor anyway and only costs memory (the rasteriser's compiler, the engine's GPU
// buffers) and start-up time, so the engine composes in software there and OpenGL is not
// loaded at all when that can be told before the application object exists. Also the
// engine's switches that keep its memory down, whatever the drawing.
#include "platform/environment.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

enum class EngineRendering { Gpu, Software };

// True when an OpenGL renderer string (GL_RENDERER) names a software rasteriser; "" (no
// context could be made) counts as one. A hardware driver built with LLVM ("AMD Radeon
// ... LLVM 15") is hardware.
bool IsSoftwareRenderer(const QString& glRenderer);

// The drawing to use: choice is the KORRIX_RENDERER environment value ("gpu" or
// "software" force one; anything else decides by the renderer).
EngineRendering ChooseEngineRendering(const QString& choice, const QString& glRenderer);

// True when an X server with these extensions can only draw OpenGL in software: it offers
// no direct rendering (neither DRI3 nor DRI2) and no vendor GLX of its own (NV-GLX).
bool XServerDrawsGlInSoftware(const QStringList& extensions);

// Before the application object: the drawing when the environment (KORRIX_RENDERER, a
// LIBGL_ALWAYS_SOFTWARE of 1) or the X server of DISPLAY already tells it, set up at once
// (Software: no OpenGL integration for the windows unless QT_XCB_GL_INTEGRATION is set,
// Qt Quick in software, --disable-gpu added to QTWEBENGINE_CHROMIUM_FLAGS, both through
// environment, which the caller restores once the application object and the first
// browser control exist); nothing when the OpenGL renderer has to be asked
// (PrepareEngineRenderingAfterApplication). The caller shares OpenGL contexts
// (Qt::AA_ShareOpenGLContexts) unless this says Software.
std::optional<EngineRendering> PrepareEngineRenderingBeforeApplication(TStartEnvironment& environment);

// After the application object, before the first browser control: asks the shared
// OpenGL context's renderer and sets up Software when it is a software rasteriser.
EngineRendering PrepareEngineRenderingAfterApplication(TStartEnvironment& environment);

// The QTWEBENGINE_CHROMIUM_FLAGS value flags (switches separated by blanks, as the engine
// splits them) with chromiumSwitch ("--name" or "--name=value") added at its end, unless
// flags already give a switch of that name (with any value or none): the person's own
// choice stands and no switch is given twice.
QByteArray WithChromiumSwitch(const QByteArray& flags, const QByteArray& chromiumSwitch);

// The engine's switches that keep memory down and leave pages working as before, each tab
// in its own renderer process: the engine's script machine keeps no copy of its built-in
// code per renderer (--js-flags=--no-short-builtin-calls: calls into it go a little further
// round), and no idle second zygote is kept for helper processes the engine runs inside
// the program anyway (--no-unsandboxed-zygote: a helper that is started is forked whole).
QList<QByteArray> EngineMemorySwitches();

// Before the first browser control (the engine reads its flags as it starts): adds
// EngineMemorySwitches to QTWEBENGINE_CHROMIUM_FLAGS through environment, after the
// person's own flags and each unless they give it already (WithChromiumSwitch).
void PrepareEngineMemory(TStartEnvironment& environment);

// The GL_RENDERER of the application's shared OpenGL context ("" when there is none or it
// cannot be made current). Needs the application object.
QString ApplicationGlRenderer();

} // namespace platform
