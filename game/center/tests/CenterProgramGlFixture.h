#pragma once
// The center program's whole frames on OpenGL (llvmpipe, headless), as the
// program's picture tests run them: a folder of the test's own with the
// built content, the program's settings for the GL device, the null sound,
// no boards and the backup store in the folder; the shell's loop of frame
// steps; and the back buffer the player sees. Skips where EGL offers no
// 4.5 context.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "engine/core/VxRegistry.h"
#include "engine/render/device/sRender.h"
#include "game/common/sQelMain.h"
#include "testing/GlRenderFixture.h"
#include "testing/ScopedEnv.h"
#include "testing/TempTree.h"

namespace center_program_gl_test {

// The size of the program's screen in these tests.
constexpr u32 kW = 1024, kH = 768;

class CenterProgramGlFixture : public glrender::GlRenderFixture {
protected:
    void SetUp() override {
        // The fixture only answers whether EGL offers a context here; the
        // program makes its own device from its settings.
        if (!glAvailable()) GTEST_SKIP() << "no EGL OpenGL 4.5 context here (scripts/test installs Mesa)";
        ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
        ASSERT_EQ(symlink((std::string(QEL_CONTENT_ROOT) + "/nativeDX11").c_str(), dir.path("nativeDX11").c_str()), 0);
        ASSERT_EQ(chdir(dir.root().c_str()), 0);
        VxRegistry::getInstance().setPath(VxRegistry::PATH_EXPLICIT, dir.path("config.ini").c_str(), 0);
        env.set("QEL_GPU_BACKEND", "gl");
        env.set("QEL_AUDIO_BACKEND", "null");
        env.set("QEL_SERIAL_COM1", "/nonexistent/qel-com1");
        env.set("QEL_SERIAL_COM2", "/nonexistent/qel-com2");
        env.set("QEL_SYS_DEBUGGER", "off");
        env.set("QEL_BACKUP_PATH", dir.path("backup.bin").c_str());
    }
    void TearDown() override {
        if (previous[0]) [[maybe_unused]]
            const int back = chdir(previous);
    }

    // The shell's loop: before each frame a reset asked for is made, then
    // every frame step.
    static void run(sQelMain& main, int frames) {
        auto* render = static_cast<sRender*>(main.getSystem("sQelRender"));
        for (int f = 0; f < frames; ++f) {
            if (render) render->resetDevice();
            for (u32 step = 1; step <= sQelMain::kFrameSteps; ++step) main.runFrameStep(step);
        }
    }

    static testing_image::Image backBufferOf(sRender* render) {
        using namespace platform::gpu;
        Texture* back = nullptr;
        SwapChain* chain = render->getDisplay(0).pSwapChain;
        if (!chain || chain->getBuffer(0, &back) != Result::Ok || !back) return testing_image::Image{};
        testing_image::Image image = glrender::readBackTexture(render->getDevice(), render->getDeviceContext(), back);
        back->release();
        return image;
    }

    testing_fs::TempTree dir;
    ScopedEnv env;
    char previous[4096] = {};
};

}  // namespace center_program_gl_test
