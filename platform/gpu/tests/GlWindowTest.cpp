// The GL back end on two real SDL windows of a virtual X server: one
// context draws both displays, each window shows its own picture.
#include "GlTestSupport.h"
#include "GlXPixels.h"
#include "platform/window/SdlBackend.h"
#include "platform/window/Window.h"
#include "testing/Eventually.h"
#include "testing/ScopedEnv.h"
#include "testing/VirtualDisplay.h"

using namespace gltest;
using platform::window::testing_window::findInPath;
using platform::window::testing_window::VirtualDisplay;
namespace win = platform::window;

namespace {

// Takes the window's events until it has been asked to paint.
bool waitForPaint(win::Backend& b, win::WindowId window) {
    win::Event e;
    return testing_wait::eventually([&] {
        while (b.waitEvent(&e, 0))
            if (e.type == win::EventType::Paint && e.window == window) return true;
        return false;
    });
}

}  // namespace

TEST(GlWindows, TwoSdlWindowsEachShowTheirDisplaysPicture) {
#if defined(__SANITIZE_THREAD__)
    // Xlib and its extensions lock the display through hooks the sanitizer
    // cannot follow once two threads use one connection (the GL thread's
    // window surfaces and this test's screenshots).
    GTEST_SKIP() << "X11 from two threads is outside what the thread sanitizer can check";
#endif
    const std::string xvfb = findInPath("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/test installs the xvfb package)";
    VirtualDisplay server;
    std::string error;
    ASSERT_TRUE(server.start(xvfb, &error)) << error;
    ScopedEnv env;
    env.set("DISPLAY", server.display().c_str());
    env.set("WAYLAND_DISPLAY", nullptr);
    env.set("SDL_VIDEODRIVER", "x11");
    {
        std::unique_ptr<win::Backend> b = win::createSdl();
        ASSERT_TRUE(b);
        win::WindowDesc d;
        d.clientWidth = 320;
        d.clientHeight = 240;
        d.popup = true;
        d.title = "main";
        const win::WindowId main = b->createWindow(d, nullptr, nullptr);
        d.x = 400;
        d.title = "sub";
        const win::WindowId sub = b->createWindow(d, nullptr, nullptr);
        ASSERT_NE(main, 0u);
        ASSERT_NE(sub, 0u);
        ASSERT_TRUE(b->show(main, true));
        ASSERT_TRUE(b->show(sub, false));
        EXPECT_TRUE(waitForPaint(*b, main));

        SwapChainDesc sd;
        sd.mode.width = 320;
        sd.mode.height = 240;
        sd.mode.format = Format::Rgba8Unorm;
        sd.window = WindowTarget{b.get(), main};
        const FeatureLevel level = FeatureLevel::Level11_0;
        Device* device = nullptr;
        Context* context = nullptr;
        SwapChain* chains[2] = {};
        const Result r = createDevice("gl", &level, 1, &sd, &device, &context, &chains[0]);
        if (r == Result::Unsupported) GTEST_SKIP() << "no EGL OpenGL 4.5 context on X11 here";
        ASSERT_EQ(r, Result::Ok);
        // One output for each window: the main and the second display.
        for (uint32_t i = 0; i < 3; ++i) {
            Output* output = nullptr;
            EXPECT_EQ(device->getOutput(i, &output), i < 2 ? Result::Ok : Result::NotFound) << i;
            if (output) output->release();
        }
        sd.window.window = sub;
        ASSERT_EQ(device->createSwapChain(sd, &chains[1]), Result::Ok);

        // Main: red with a green band on top; sub: blue.
        const float colours[2][4] = {{1, 0, 0, 1}, {0, 0, 1, 1}};
        const float green[4] = {0, 1, 0, 1};
        for (int frame = 0; frame < 2; ++frame) {
            for (int i = 0; i < 2; ++i) {
                Texture* back = nullptr;
                ASSERT_EQ(chains[i]->getBuffer(0, &back), Result::Ok);
                TargetView* view = nullptr;
                ASSERT_EQ(device->createTargetView(back, nullptr, &view), Result::Ok);
                context->clearTarget(view, colours[i]);
                if (i == 0) {
                    // The top 40 rows, copied from a green texture.
                    Texture* band = nullptr;
                    TextureDesc td;
                    td.width = 320;
                    td.height = 40;
                    td.format = Format::Rgba8Unorm;
                    td.bindFlags = kBindRenderTarget;
                    ASSERT_EQ(device->createTexture(td, nullptr, &band), Result::Ok);
                    TargetView* bandView = nullptr;
                    ASSERT_EQ(device->createTargetView(band, nullptr, &bandView), Result::Ok);
                    context->clearTarget(bandView, green);
                    context->copySubresourceRegion(back, 0, 0, 0, 0, band, 0, nullptr);
                    bandView->release();
                    band->release();
                }
                view->release();
                back->release();
                EXPECT_EQ(chains[i]->present(0, 0), Result::Ok);
            }
        }
        static_cast<GlDevice*>(device)->finish();
        uint8_t rgb[3] = {};
        auto shows = [&](win::WindowId w, int x, int y, int red, int greenC, int blue) {
            return testing_wait::eventually([&] {
                return readXWindowPixel(win::sdlWindowOf(*b, w), x, y, rgb) && rgb[0] == red && rgb[1] == greenC &&
                    rgb[2] == blue;
            });
        };
        EXPECT_TRUE(shows(main, 10, 10, 0, 255, 0)) << int(rgb[0]) << "," << int(rgb[1]) << "," << int(rgb[2]);
        EXPECT_TRUE(shows(main, 10, 200, 255, 0, 0)) << int(rgb[0]) << "," << int(rgb[1]) << "," << int(rgb[2]);
        EXPECT_TRUE(shows(sub, 100, 100, 0, 0, 255)) << int(rgb[0]) << "," << int(rgb[1]) << "," << int(rgb[2]);

        // A window that is gone presents nothing, and nothing breaks.
        EXPECT_TRUE(b->destroyWindow(sub));
        EXPECT_EQ(chains[1]->present(0, 0), Result::Ok);
        EXPECT_EQ(chains[0]->present(0, 0), Result::Ok);

        chains[1]->release();
        chains[0]->release();
        context->release();
        device->release();
        b->destroyWindow(main);
    }
    server.stop();
}

// A window shows its back buffer's bytes as they are, whatever the window's
// framebuffer does with colours: colours between black and white are where
// a second sRGB encoding on the way to the window shows.
TEST(GlWindows, AWindowShowsTheBackBuffersBytesUnchanged) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "X11 from two threads is outside what the thread sanitizer can check";
#endif
    const std::string xvfb = findInPath("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/test installs the xvfb package)";
    VirtualDisplay server;
    std::string error;
    ASSERT_TRUE(server.start(xvfb, &error)) << error;
    ScopedEnv env;
    env.set("DISPLAY", server.display().c_str());
    env.set("WAYLAND_DISPLAY", nullptr);
    env.set("SDL_VIDEODRIVER", "x11");
    {
        std::unique_ptr<win::Backend> b = win::createSdl();
        ASSERT_TRUE(b);
        win::WindowDesc d;
        d.clientWidth = 160;
        d.clientHeight = 120;
        d.popup = true;
        d.title = "bytes";
        const win::WindowId window = b->createWindow(d, nullptr, nullptr);
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(b->show(window, true));
        EXPECT_TRUE(waitForPaint(*b, window));
        SwapChainDesc sd;
        sd.mode.width = 160;
        sd.mode.height = 120;
        sd.mode.format = Format::Rgba8Unorm;
        sd.window = WindowTarget{b.get(), window};
        const FeatureLevel level = FeatureLevel::Level11_0;
        Device* device = nullptr;
        Context* context = nullptr;
        SwapChain* chain = nullptr;
        const Result r = createDevice("gl", &level, 1, &sd, &device, &context, &chain);
        if (r == Result::Unsupported) GTEST_SKIP() << "no EGL OpenGL 4.5 context on X11 here";
        ASSERT_EQ(r, Result::Ok);
        // Bytes (30, 70, 140) and a grey of 64: an sRGB encoding on the way
        // would show them near (96, 141, 194) and 137.
        const struct { int red, green, blue; } cases[] = {{30, 70, 140}, {64, 64, 64}, {200, 12, 99}};
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.red << "," << c.green << "," << c.blue);
            const float colour[4] = {c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f, 1.0f};
            Texture* back = nullptr;
            ASSERT_EQ(chain->getBuffer(0, &back), Result::Ok);
            TargetView* view = nullptr;
            ASSERT_EQ(device->createTargetView(back, nullptr, &view), Result::Ok);
            context->clearTarget(view, colour);
            view->release();
            back->release();
            EXPECT_EQ(chain->present(0, 0), Result::Ok);
            static_cast<GlDevice*>(device)->finish();
            uint8_t rgb[3] = {};
            const bool shown = testing_wait::eventually([&] {
                return readXWindowPixel(win::sdlWindowOf(*b, window), 80, 60, rgb) && std::abs(rgb[0] - c.red) <= 1 &&
                    std::abs(rgb[1] - c.green) <= 1 && std::abs(rgb[2] - c.blue) <= 1;
            });
            EXPECT_TRUE(shown) << int(rgb[0]) << "," << int(rgb[1]) << "," << int(rgb[2]);
        }
        chain->release();
        context->release();
        device->release();
        b->destroyWindow(window);
    }
    server.stop();
}
