#pragma once
// How the web engine draws pages. With a graphics processor it composes them through
// OpenGL; where the only OpenGL the display offers is a software rasteriser (llvmpipe,
// softpipe, SwiftShader: virtual machines, remote and headless displays) that path draws on
// the processor anyway and only costs memory (the rasteriser's compiler, the engine's GPU
// buffers) and start-up time, so the engine is told to compose in software there.
#include <QString>

namespace platform {

enum class EngineRendering { Gpu, Software };

// True when an OpenGL renderer string (GL_RENDERER) names a software rasteriser; "" (no
// context could be made) counts as one. A hardware driver built with LLVM ("AMD Radeon
// ... LLVM 15") is hardware.
bool IsSoftwareRenderer(const QString& glRenderer);

// The drawing to use: choice is the KORRIX_RENDERER environment value ("gpu" or
// "software" force one; anything else decides by the renderer).
EngineRendering ChooseEngineRendering(const QString& choice, const QString& glRenderer);

// The GL_RENDERER of the application's shared OpenGL context ("" when there is none or it
// cannot be made current). Needs the application object.
QString ApplicationGlRenderer();

// Decides the drawing for this run and sets it up; must run after the application object
// exists and before the first browser control. Software: Qt Quick draws in software and
// the engine gets --disable-gpu (added to QTWEBENGINE_CHROMIUM_FLAGS). A QT_QUICK_BACKEND
// the user set is left as it is. Returns the choice.
EngineRendering PrepareEngineRendering();

} // namespace platform
