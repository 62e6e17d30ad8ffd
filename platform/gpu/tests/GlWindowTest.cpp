// The GL back end on two real SDL windows of a virtual X server: one
// context draws both displays, each window shows its own picture.
#include "GlTestSupport.h"
#include "GlXPixels.h"
#include "platform/window/SdlBackend.h"
#include "platform/window/Window.h"
#include "testing/Eventually.h"
#include "testing/ScopedEnv.h"
#include "testing/TiedChild.h"
#include "testing/VirtualDisplay.h"

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <thread>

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

// Clears the back buffer to `base` and, with rows, copies its top rows
// from a texture of its width cleared to `top`.
void paintBuffer(Device* device, Context* context, Texture* back, const float base[4], uint32_t rows = 0,
                 const float* top = nullptr) {
    TextureDesc bd;
    back->getDesc(&bd);
    TargetView* view = nullptr;
    ASSERT_EQ(device->createTargetView(back, nullptr, &view), Result::Ok);
    context->clearTarget(view, base);
    view->release();
    if (rows == 0) return;
    Texture* band = nullptr;
    TextureDesc td;
    td.width = bd.width;
    td.height = rows;
    td.format = Format::Rgba8Unorm;
    td.bindFlags = kBindRenderTarget;
    ASSERT_EQ(device->createTexture(td, nullptr, &band), Result::Ok);
    TargetView* bandView = nullptr;
    ASSERT_EQ(device->createTargetView(band, nullptr, &bandView), Result::Ok);
    context->clearTarget(bandView, top);
    context->copySubresourceRegion(back, 0, 0, 0, 0, band, 0, nullptr);
    bandView->release();
    band->release();
}

// Set in the process that a test of a lost display runs its scenario in.
const char kLostDisplayChild[] = "QEL_GL_LOST_DISPLAY_CHILD";

// Runs the test again in a process of its own (this program, filtered to
// the test, with kLostDisplayChild set to the case), so that a scenario
// that hangs is ended and reported instead of holding the suite (and the
// loss of SDL's display, which lasts as long as the process, stays in it):
// its exit status, or -1 (with the child killed) when it did not end
// within the bound.
int runLostDisplayChild(const char* test, const char* scenario = "1") {
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return -1;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.emplace_back(std::string(kLostDisplayChild) + "=" + scenario);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string filter = std::string("--gtest_filter=") + test;
    char* argv[] = {self, filter.data(), nullptr};
    const pid_t pid = testing_proc::startTiedChild(self, argv, envp.data(), testing_proc::ChildSetup{});
    if (pid < 0) return -1;
    int status = 0;
    if (!testing_wait::eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; })) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A window of an SDL back end on a server of its own, with a GL device
// drawing into it through a swap chain.
struct LostDisplayStage {
    VirtualDisplay server;
    ScopedEnv env;
    std::unique_ptr<win::Backend> windows;
    win::WindowId window = 0;
    Device* device = nullptr;
    Context* context = nullptr;
    SwapChain* chain = nullptr;

    void windowUp() {
        const std::string xvfb = findInPath("Xvfb");
        if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/test installs the xvfb package)";
        std::string error;
        ASSERT_TRUE(server.start(xvfb, &error)) << error;
        env.set("DISPLAY", server.display().c_str());
        env.set("WAYLAND_DISPLAY", nullptr);
        env.set("SDL_VIDEODRIVER", "x11");
        windows = win::createSdl();
        ASSERT_TRUE(windows);
        win::WindowDesc d;
        d.clientWidth = 160;
        d.clientHeight = 120;
        d.popup = true;
        d.title = "lost";
        window = windows->createWindow(d, nullptr, nullptr);
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(windows->show(window, true));
        ASSERT_TRUE(waitForPaint(*windows, window));
    }

    // The device sees the window through `seenBy` (the SDL back end when
    // null).
    void deviceUp(win::Backend* seenBy = nullptr) {
        SwapChainDesc sd;
        sd.mode.width = 160;
        sd.mode.height = 120;
        sd.mode.format = Format::Rgba8Unorm;
        sd.window = WindowTarget{seenBy ? seenBy : windows.get(), window};
        const FeatureLevel level = FeatureLevel::Level11_0;
        const Result r = createDevice("gl", &level, 1, &sd, &device, &context, &chain);
        if (r == Result::Unsupported) GTEST_SKIP() << "no EGL OpenGL 4.5 context on X11 here";
        ASSERT_EQ(r, Result::Ok);
        // Shown while the server is there.
        for (int i = 0; i < 3; ++i) ASSERT_EQ(chain->present(0, 0), Result::Ok);
        static_cast<GlDevice*>(device)->finish();
    }

    // The server ends, and this process has read nothing of that yet.
    void serverGoes() { server.stop(); }

    void down() {
        if (chain) chain->release();
        if (context) context->release();
        if (device) device->release();
        chain = nullptr, context = nullptr, device = nullptr;
    }
};

// The SDL back end as the device sees it when the display goes between a
// look at it and the call that follows: the test's own thread is told of
// the loss once tellTheTester() was called, the other threads (the GL
// thread) at once or never.
class DisplaySeenLate final : public win::Backend {
public:
    DisplaySeenLate(win::Backend& real, bool othersTold)
        : mReal(real), mTester(std::this_thread::get_id()), mOthersTold(othersTold) {}
    void tellTheTester() { mTellTester.store(true); }
    const char* name() const override { return mReal.name(); }
    win::WindowId createWindow(const win::WindowDesc&, win::Procedure, void*) override { return 0; }
    bool destroyWindow(win::WindowId) override { return false; }
    bool show(win::WindowId, bool) override { return false; }
    bool restore(win::WindowId) override { return false; }
    bool isMinimized(win::WindowId) const override { return false; }
    bool exists(win::WindowId id) const override { return mReal.exists(id); }
    bool getWindowRect(win::WindowId id, win::Rect* out) const override { return mReal.getWindowRect(id, out); }
    bool getClientSize(win::WindowId id, int32_t* w, int32_t* h) const override {
        return mReal.getClientSize(id, w, h);
    }
    bool registerTouch(win::WindowId) override { return false; }
    bool acceptFiles(win::WindowId) override { return false; }
    bool screenToClient(win::WindowId, int32_t*, int32_t*) const override { return false; }
    bool setPlacement(win::WindowId, int32_t, int32_t, int32_t, int32_t) override { return false; }
    bool setFullScreenStyle(win::WindowId, bool) override { return false; }
    void setCursorVisible(bool) override {}
    void setScreenSaverEnabled(bool) override {}
    void messageBox(win::WindowId, const char*, const char*) override {}
    bool listenForRestore(win::WindowId, const char*) override { return false; }
    bool x11Window(win::WindowId id, void** display, unsigned long* window) const override {
        return mReal.x11Window(id, display, window);
    }
    bool isDisplayLost() const override {
        const bool told = std::this_thread::get_id() == mTester ? mTellTester.load() : mOthersTold;
        return told && mReal.isDisplayLost();
    }
    void post(const win::Event&) override {}
    bool waitEvent(win::Event*, uint32_t) override { return false; }

private:
    win::Backend& mReal;
    const std::thread::id mTester;
    const bool mOthersTold;
    std::atomic<bool> mTellTester{false};
};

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
                // Main: the top 40 rows copied from a green texture.
                paintBuffer(device, context, back, colours[i], i == 0 ? 40 : 0, green);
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
        // A buffer made smaller shows whole, from the window's top left
        // corner, rows the right way up: the top rows of one colour, the
        // rest of another.
        ASSERT_EQ(chain->resizeBuffers(0, 100, 80, Format::Unknown, 0), Result::Ok);
        {
            Texture* back = nullptr;
            ASSERT_EQ(chain->getBuffer(0, &back), Result::Ok);
            const float teal[4] = {0, 0.5f, 0.5f, 1}, plum[4] = {0.5f, 0, 0.5f, 1};
            paintBuffer(device, context, back, plum, 10, teal);
            back->release();
        }
        EXPECT_EQ(chain->present(0, 0), Result::Ok);
        static_cast<GlDevice*>(device)->finish();
        for (const auto& [x, y, red, green, blue] :
             {std::array<int, 5>{50, 5, 0, 128, 128}, {99, 79, 128, 0, 128}, {2, 40, 128, 0, 128}}) {
            uint8_t rgb[3] = {};
            EXPECT_TRUE(testing_wait::eventually([&] {
                return readXWindowPixel(win::sdlWindowOf(*b, window), x, y, rgb) && std::abs(rgb[0] - red) <= 1 &&
                    std::abs(rgb[1] - green) <= 1 && std::abs(rgb[2] - blue) <= 1;
            })) << x
                << "," << y << ": " << int(rgb[0]) << "," << int(rgb[1]) << "," << int(rgb[2]);
        }
        // A software rasteriser shows its pictures from memory.
        const GlStats stats = static_cast<GlDevice*>(device)->stats();
        if (static_cast<GlDevice*>(device)->renderer().find("llvmpipe") != std::string::npos) {
            EXPECT_EQ(stats.presentsFromMemory, stats.presents);
        }
        chain->release();
        context->release();
        device->release();
        b->destroyWindow(window);
    }
    server.stop();
}

// The server ends while the program presents, and the X connection has
// not been read since: the driver, handed a call on it, would loop in the
// X library's answers for good (and the presents waiting behind it with
// it). Whether the present is asked for after the loss or was asked for
// just before and meets it on the GL thread, it shows nothing and comes
// back, the device's waits end, the window back end tells of the loss
// without having read it, and its window is asked to close as by its
// close box.
TEST(GlWindows, PresentsOnADisplayThatWentAwayComeBackAndTheWindowIsAskedToClose) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "X11 from two threads is outside what the thread sanitizer can check";
#endif
    const char* scenario = getenv(kLostDisplayChild);
    if (!scenario) {
        for (const char* first : {"asked", "gl"})
            EXPECT_EQ(runLostDisplayChild("GlWindows.PresentsOnADisplayThatWentAwayComeBackAndTheWindowIsAskedToClose",
                                          first),
                      0)
                << "loss met by the " << (first[0] == 'g' ? "GL thread" : "present")
                << " (-1: the process hung once the display was gone)";
        return;
    }
    LostDisplayStage stage;
    stage.windowUp();
    if (HasFatalFailure() || IsSkipped()) return;
    // "gl": the presents are asked for while the display seems there.
    DisplaySeenLate* late = strcmp(scenario, "gl") == 0 ? new DisplaySeenLate(*stage.windows, true) : nullptr;
    stage.deviceUp(late);
    if (HasFatalFailure() || IsSkipped()) return;
    stage.serverGoes();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(stage.chain->present(0, 0), Result::Ok) << i;
    static_cast<GlDevice*>(stage.device)->finish();
    EXPECT_TRUE(stage.windows->isDisplayLost());
    win::Event e;
    EXPECT_TRUE(testing_wait::eventually([&] {
        return stage.windows->waitEvent(&e, 0) && e.type == win::EventType::Close && e.window == stage.window;
    }));
    stage.down();
    EXPECT_TRUE(stage.windows->destroyWindow(stage.window));
    delete late;
}

// The display goes between the GL thread's last look and the driver's call,
// which then never comes back: a thread waiting for the GL thread finds it
// hanging on the lost display and waits no more, and the device answers
// at once from then on (maps, finishes and releases included), so that
// the program can still close.
TEST(GlWindows, AThreadHangingInTheDriverOnALostDisplayIsWaitedForNoMore) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "X11 from two threads is outside what the thread sanitizer can check";
#endif
    if (!getenv(kLostDisplayChild)) {
        EXPECT_EQ(runLostDisplayChild("GlWindows.AThreadHangingInTheDriverOnALostDisplayIsWaitedForNoMore"), 0)
            << "-1: the process hung once the display was gone";
        return;
    }
    LostDisplayStage stage;
    stage.windowUp();
    if (HasFatalFailure() || IsSkipped()) return;
    // Left for good, as the SDL back end is: the thread that hangs may
    // still reach them.
    auto* late = new DisplaySeenLate(*stage.windows, false);
    stage.deviceUp(late);
    if (HasFatalFailure() || IsSkipped()) return;
    BufferDesc bd;
    bd.byteWidth = 256;
    bd.usage = Usage::Dynamic;
    bd.bindFlags = kBindConstantBuffer;
    bd.cpuAccess = kCpuWrite;
    Buffer* constants = nullptr;
    ASSERT_EQ(stage.device->createBuffer(bd, nullptr, &constants), Result::Ok);

    stage.serverGoes();
    // Queued while the display seemed there; the first hangs.
    EXPECT_EQ(stage.chain->present(0, 0), Result::Ok);
    EXPECT_EQ(stage.chain->present(0, 0), Result::Ok);
    late->tellTheTester();
    static_cast<GlDevice*>(stage.device)->finish();
    const Result after = stage.chain->present(0, 0);
    if (after == Result::Ok) GTEST_SKIP() << "the driver here comes back from its calls on a lost display";
    EXPECT_EQ(after, Result::DeviceRemoved);
    Texture* texture = nullptr;
    TextureDesc td;
    td.width = 4;
    td.height = 4;
    td.format = Format::Rgba8Unorm;
    EXPECT_EQ(stage.device->createTexture(td, nullptr, &texture), Result::DeviceRemoved);
    EXPECT_EQ(texture, nullptr);
    // More maps than the buffer has copies: none is ever given back now.
    for (int i = 0; i < 8; ++i) {
        MappedSubresource m;
        ASSERT_EQ(stage.context->map(constants, 0, MapType::WriteDiscard, &m), Result::Ok) << i;
        memset(m.data, i, bd.byteWidth);
        stage.context->unmap(constants, 0);
    }
    constants->release();
    stage.down();
    EXPECT_TRUE(stage.windows->destroyWindow(stage.window));
    stage.windows.release();
#if defined(__SANITIZE_ADDRESS__)
    // What the hanging thread may still use was left on purpose: the leak
    // check at the end of the process would count it.
    fflush(stdout);
    _exit(HasFailure() ? 1 : 0);
#endif
}
