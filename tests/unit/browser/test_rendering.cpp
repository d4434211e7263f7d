// The engine draws in software where the display's OpenGL is itself a software rasteriser.
#include "platform/WebEngineRendering.h"

#include <gtest/gtest.h>

using platform::ChooseEngineRendering;
using platform::EngineRendering;
using platform::IsSoftwareRenderer;
using platform::XServerDrawsGlInSoftware;

namespace {

// Renderer strings as Mesa and the drivers report them.
TEST(EngineRendering, SoftwareRasterisersAreToldFromHardware) {
    const struct {
        const char* renderer;
        bool software;
    } rows[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"SwiftShader Device (Subzero)", true},
        {"Software Rasterizer", true},
        {"Mesa X11 swrast", true},
        {"", true},  // no context could be made
        {"   ", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"SVGA3D; build: RELEASE;  LLVM;", false},
        {"virgl (Mesa Intel(R) Xe Graphics)", false},
    };
    for (const auto& row : rows) EXPECT_EQ(IsSoftwareRenderer(QString::fromLatin1(row.renderer)), row.software) << row.renderer;
}

TEST(EngineRendering, TheEnvironmentForcesEitherWay) {
    const QString software = QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)");
    const QString hardware = QStringLiteral("Mesa Intel(R) UHD Graphics 620 (KBL GT2)");
    const struct {
        const char* choice;
        const QString& renderer;
        EngineRendering expected;
    } rows[] = {
        {"", software, EngineRendering::Software},
        {"", hardware, EngineRendering::Gpu},
        {"gpu", software, EngineRendering::Gpu},
        {" GPU ", software, EngineRendering::Gpu},
        {"software", hardware, EngineRendering::Software},
        {"Software", hardware, EngineRendering::Software},
        {"auto", hardware, EngineRendering::Gpu},
        {"otra cosa", software, EngineRendering::Software},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ChooseEngineRendering(QString::fromLatin1(row.choice), row.renderer), row.expected)
            << "'" << row.choice << "' " << row.renderer.toStdString();
}

// What an X server's extensions say of its OpenGL: direct rendering (DRI3, DRI2) or
// NVIDIA's own GLX mean a driver; an Xvfb, Xvnc or Xephyr offers none of them.
TEST(EngineRendering, XServersWithoutDirectRenderingDrawInSoftware) {
    const struct {
        QStringList extensions;
        bool software;
    } rows[] = {
        {{}, true},
        {{"GLX", "RANDR", "XINERAMA"}, true},  // Xvfb
        {{"DRI3", "DRI2", "GLX"}, false},      // Xorg with a Mesa driver
        {{"DRI2", "GLX"}, false},              // an older driver
        {{"NV-GLX", "NV-CONTROL", "GLX"}, false},
        {{"dri3"}, true},                      // names are exact
    };
    for (const auto& row : rows)
        EXPECT_EQ(XServerDrawsGlInSoftware(row.extensions), row.software) << row.extensions.join(',').toStdString();
}

} // namespace
