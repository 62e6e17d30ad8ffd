// The SDL back end with real windows on a virtual X server started here.

#include "platform/window/SdlBackend.h"
#include "platform/window/Window.h"

#include "testing/Eventually.h"
#include "testing/ScopedEnv.h"

#include "testing/VirtualDisplay.h"
#include "testing/XWindowShot.h"

#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

using namespace platform::window;
using platform::window::testing_window::findInPath;
using platform::window::testing_window::VirtualDisplay;

namespace {

// Takes events for a while, or until one of the type for the window comes.
bool waitFor(Backend& b, EventType type, WindowId window, uint32_t totalMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(totalMs);
    Event e;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!b.waitEvent(&e, 20)) continue;
        if (e.type == type && e.window == window) return true;
    }
    return false;
}

}  // namespace

TEST(SdlXvfb, RealWindowHasExactlyTheClientSize) {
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
        std::unique_ptr<Backend> b = createSdl();
        ASSERT_TRUE(b) << SDL_GetError();
        EXPECT_STREQ(b->name(), "sdl");

        WindowDesc d;
        d.title = "VX RUNTIME";
        d.className = "VX RUNTIME";
        d.x = 32;
        d.y = 32;
        d.clientWidth = 800;
        d.clientHeight = 600;
        const WindowId w = b->createWindow(d, nullptr, nullptr);
        ASSERT_NE(w, 0u) << SDL_GetError();
        ASSERT_TRUE(b->show(w, true));
        // The server maps it and asks for it to be drawn.
        EXPECT_TRUE(waitFor(*b, EventType::Paint, w, testing_wait::kPatienceMs));

        SDL_Window* sdl = sdlWindowOf(*b, w);
        ASSERT_NE(sdl, nullptr);
        XWindowShot shot;
        ASSERT_TRUE(takeXWindowShot(sdl, &shot)) << SDL_GetError();
        EXPECT_TRUE(shot.viewable);
        EXPECT_EQ(shot.width, 800);
        EXPECT_EQ(shot.height, 600);
        // No window manager, so no frame: the drawing area is at the corner.
        EXPECT_EQ(shot.rootX, 32);
        EXPECT_EQ(shot.rootY, 32);
        ASSERT_TRUE(shot.gotImage);
        EXPECT_EQ(shot.imageWidth, 800);
        EXPECT_EQ(shot.imageHeight, 600);
        EXPECT_EQ(shot.errors, 0);

        Rect r;
        ASSERT_TRUE(b->getWindowRect(w, &r));
        EXPECT_EQ(r.left, 32);
        EXPECT_EQ(r.top, 32);
        EXPECT_EQ(r.right, 832);
        EXPECT_EQ(r.bottom, 632);
        int32_t cw = 0, ch = 0;
        ASSERT_TRUE(b->getClientSize(w, &cw, &ch));
        EXPECT_EQ(cw, 800);
        EXPECT_EQ(ch, 600);

        // The window manager's close request, then the session's quit
        // request, each arrive as Close.
        SDL_Event close;
        SDL_zero(close);
        close.type = SDL_WINDOWEVENT;
        close.window.event = SDL_WINDOWEVENT_CLOSE;
        close.window.windowID = SDL_GetWindowID(sdl);
        ASSERT_EQ(SDL_PushEvent(&close), 1);
        EXPECT_TRUE(waitFor(*b, EventType::Close, w, testing_wait::kPatienceMs));
        SDL_Event quit;
        SDL_zero(quit);
        quit.type = SDL_QUIT;
        ASSERT_EQ(SDL_PushEvent(&quit), 1);
        EXPECT_TRUE(waitFor(*b, EventType::Close, w, testing_wait::kPatienceMs));

        EXPECT_TRUE(b->destroyWindow(w));
        EXPECT_FALSE(b->exists(w));
    }
    server.stop();
}
