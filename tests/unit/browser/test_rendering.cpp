// The engine draws in software where the display's OpenGL is itself a software rasteriser.
#include "platform/WebEngineRendering.h"

#include <gtest/gtest.h>

#include <optional>

using platform::ChooseEngineRendering;
using platform::EngineRendering;
using platform::IsSoftwareRenderer;
using platform::WithChromiumSwitch;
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

// A switch is added after the person's own flags, never when they give it already.
TEST(EngineRendering, ASwitchIsAddedOnceAfterThePersonsFlags) {
    const struct {
        const char* flags;
        const char* chromiumSwitch;
        const char* expected;
    } rows[] = {
        {"", "--disable-gpu", "--disable-gpu"},
        {"  ", "--disable-gpu", "--disable-gpu"},
        {"--lang=fr", "--disable-gpu", "--lang=fr --disable-gpu"},
        {"--disable-gpu", "--disable-gpu", "--disable-gpu"},
        {"--lang=fr --disable-gpu --x", "--disable-gpu", "--lang=fr --disable-gpu --x"},
        {"-disable-gpu", "--disable-gpu", "-disable-gpu"},  // the engine takes one dash too
        // Another switch whose name begins the same is another switch.
        {"--disable-gpu-compositing", "--disable-gpu", "--disable-gpu-compositing --disable-gpu"},
        {"--disable-gpu=1", "--disable-gpu", "--disable-gpu=1"},
        // The person's own script flags stand: a second --js-flags would replace theirs.
        {"--js-flags=--expose-gc", "--js-flags=--no-short-builtin-calls", "--js-flags=--expose-gc"},
        {"--js-flags", "--js-flags=--no-short-builtin-calls", "--js-flags"},
        // A value is no switch of its own.
        {"--user-agent=x --js-flags=y", "--js-flags=--no-short-builtin-calls", "--user-agent=x --js-flags=y"},
        {"--lang=--js-flags", "--js-flags=--no-short-builtin-calls", "--lang=--js-flags --js-flags=--no-short-builtin-calls"},
        {"--no-unsandboxed-zygote", "--no-unsandboxed-zygote", "--no-unsandboxed-zygote"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(WithChromiumSwitch(row.flags, row.chromiumSwitch).toStdString(), std::string(row.expected))
            << "'" << row.flags << "' + " << row.chromiumSwitch;
}

// QTWEBENGINE_CHROMIUM_FLAGS as a test found it, put back when it ends.
class EngineRenderingFlags : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"QTWEBENGINE_CHROMIUM_FLAGS", "KORRIX_RENDERER", "QT_XCB_GL_INTEGRATION"}) {
            saved_.push_back({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
            qunsetenv(name);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_)
            value ? qputenv(name, *value) : qunsetenv(name);
    }

private:
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_;
};

TEST_F(EngineRenderingFlags, TheEngineGetsTheMemorySwitchesAfterThePersonsFlagsAndTheStartPutsThemBack) {
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--lang=fr --no-unsandboxed-zygote");
    platform::TStartEnvironment environment;
    platform::PrepareEngineMemory(environment);
    EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"),
              QByteArray("--lang=fr --no-unsandboxed-zygote --js-flags=--no-short-builtin-calls"));
    // A second preparation gives nothing twice.
    platform::PrepareEngineMemory(environment);
    EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"),
              QByteArray("--lang=fr --no-unsandboxed-zygote --js-flags=--no-short-builtin-calls"));
    environment.RestoreAll();
    EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), QByteArray("--lang=fr --no-unsandboxed-zygote"));
}

TEST_F(EngineRenderingFlags, DrawingInSoftwareKeepsItsSwitchBesideTheMemorySwitches) {
    qputenv("KORRIX_RENDERER", "software");
    platform::TStartEnvironment environment;
    ASSERT_EQ(platform::PrepareEngineRenderingBeforeApplication(environment), EngineRendering::Software);
    platform::PrepareEngineMemory(environment);
    EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"),
              QByteArray("--disable-gpu --js-flags=--no-short-builtin-calls --no-unsandboxed-zygote"));
    environment.RestoreAll();
    EXPECT_FALSE(qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"));
    EXPECT_FALSE(qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"));
}

} // namespace
