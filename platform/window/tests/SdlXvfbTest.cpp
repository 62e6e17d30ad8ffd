// The SDL back end with real windows on a virtual X server started here.

#include "platform/window/SdlBackend.h"
#include "platform/window/Window.h"

#include "testing/Eventually.h"
#include "testing/ScopedEnv.h"
#include "testing/TempTree.h"

#include "testing/VirtualDisplay.h"
#include "testing/XRemote.h"
#include "testing/XWindowShot.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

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

// Forks a child whose windows go to the server: the child gets 0, the
// parent the child's pid (or -1).
pid_t forkOnDisplay(const VirtualDisplay& server) {
    const pid_t child = fork();
    if (child == 0) {
        setenv("DISPLAY", server.display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }
    return child;
}

// A small plain window.
WindowDesc smallWindow() {
    WindowDesc d;
    d.title = "VX RUNTIME";
    d.clientWidth = 320;
    d.clientHeight = 240;
    return d;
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

// The server going away under the windows: in a process of its own, since a
// lost display leaves SDL's video unusable for the rest of the process. The
// first window is asked to close as by its close box, the windows go, posts
// still wake the loop, and the process ends as it chooses.
TEST(SdlXvfb, ALostDisplayClosesTheFirstWindowAndEndsNothingElse) {
    const std::string xvfb = findInPath("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/test installs the xvfb package)";

    VirtualDisplay server;
    std::string error;
    ASSERT_TRUE(server.start(xvfb, &error)) << error;
    int ready[2];
    ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
    const pid_t child = forkOnDisplay(server);
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        // 10 + step: where it stopped, for the parent's message.
        int code = 10;
        {
            std::unique_ptr<Backend> b = createSdl();
            if (!b) _exit(code);
            const WindowDesc d = smallWindow();
            const WindowId first = b->createWindow(d, nullptr, nullptr);
            const WindowId second = b->createWindow(d, nullptr, nullptr);
            if (first == 0 || second == 0 || !b->show(first, true) || !b->show(second, false)) _exit(code + 1);
            if (!waitFor(*b, EventType::Paint, first, testing_wait::kPatienceMs)) _exit(code + 2);
            const char go = 'r';
            if (write(ready[1], &go, 1) != 1) _exit(code + 3);
            // The parent stops the server now.
            if (!waitFor(*b, EventType::Close, first, testing_wait::kPatienceMs)) _exit(code + 4);
            if (b->show(second, true) || b->createWindow(d, nullptr, nullptr) != 0) _exit(code + 5);
            Event wake;
            wake.type = EventType::Paint;
            wake.window = second;
            b->post(wake);
            if (!waitFor(*b, EventType::Paint, second, testing_wait::kPatienceMs)) _exit(code + 6);
            if (!b->destroyWindow(first) || b->exists(first)) _exit(code + 7);
        }  // the back end and SDL go with the second window
        _exit(0);
    }
    close(ready[1]);
    char got = 0;
    pollfd p{ready[0], POLLIN, 0};
    const bool up = poll(&p, 1, testing_wait::kPatienceMs) == 1 && read(ready[0], &got, 1) == 1;
    close(ready[0]);
    server.stop();
    int status = 0;
    const bool ended = testing_wait::eventually([&] { return waitpid(child, &status, WNOHANG) == child; });
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    ASSERT_TRUE(up) << "the windows did not come up";
    ASSERT_TRUE(ended) << "the process hung once the display was lost";
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The server ends while nothing of the process reads the connection (the
// message thread is busy elsewhere): a thread about to draw into the
// windows learns it from the back end at once, without reading anything,
// and the next look at the events asks the first window to close.
TEST(SdlXvfb, ALostDisplayIsToldToAnyThreadBeforeItsEventsAreRead) {
    const std::string xvfb = findInPath("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/test installs the xvfb package)";

    VirtualDisplay server;
    std::string error;
    ASSERT_TRUE(server.start(xvfb, &error)) << error;
    int ready[2], gone[2];
    ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(gone, O_CLOEXEC), 0);
    const pid_t child = forkOnDisplay(server);
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        close(gone[1]);
        // 10 + step: where it stopped, for the parent's message.
        int code = 10;
        {
            std::unique_ptr<Backend> b = createSdl();
            if (!b) _exit(code);
            const WindowId window = b->createWindow(smallWindow(), nullptr, nullptr);
            if (window == 0 || !b->show(window, true)) _exit(code + 1);
            if (!waitFor(*b, EventType::Paint, window, testing_wait::kPatienceMs)) _exit(code + 2);
            if (b->isDisplayLost()) _exit(code + 3);
            const char go = 'r';
            char got = 0;
            if (write(ready[1], &go, 1) != 1 || read(gone[0], &got, 1) != 1) _exit(code + 4);
            bool told = false;
            std::thread drawer([&] { told = testing_wait::eventually([&] { return b->isDisplayLost(); }); });
            drawer.join();
            if (!told) _exit(code + 5);
            if (!waitFor(*b, EventType::Close, window, testing_wait::kPatienceMs)) _exit(code + 6);
        }
        _exit(0);
    }
    close(ready[1]);
    close(gone[0]);
    char got = 0;
    pollfd p{ready[0], POLLIN, 0};
    const bool up = poll(&p, 1, testing_wait::kPatienceMs) == 1 && read(ready[0], &got, 1) == 1;
    close(ready[0]);
    server.stop();
    const char go = 'g';
    const bool said = write(gone[1], &go, 1) == 1;
    close(gone[1]);
    // Longer than the child's own wait, so that its code tells a display
    // never told apart from a hang.
    int status = 0;
    const bool ended = testing_wait::eventually([&] { return waitpid(child, &status, WNOHANG) == child; },
                                                2 * testing_wait::kPatienceMs);
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    ASSERT_TRUE(up && said) << "the window did not come up";
    ASSERT_TRUE(ended) << "the process hung once the display was lost";
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 + the step the child stopped at";
}

// A request that fails at the server (here a window mapped after it was
// destroyed, as a present still on its way to a closing window puts its
// picture): in a process of its own, since Xlib's own handler would end
// it. The failure is reported on stderr, and the windows go on.
TEST(SdlXvfb, ARequestOnAWindowAlreadyGoneEndsNothing) {
    const std::string xvfb = findInPath("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/test installs the xvfb package)";

    VirtualDisplay server;
    std::string error;
    ASSERT_TRUE(server.start(xvfb, &error)) << error;
    int err[2];
    ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
    const pid_t child = forkOnDisplay(server);
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(err[0]);
        dup2(err[1], 2);
        int code = 10;
        {
            std::unique_ptr<Backend> b = createSdl();
            if (!b) _exit(code);
            const WindowId w = b->createWindow(smallWindow(), nullptr, nullptr);
            void* display = nullptr;
            unsigned long x11 = 0;
            if (w == 0 || !b->show(w, true) || !b->x11Window(w, &display, &x11)) _exit(code + 1);
            auto* x = static_cast<Display*>(display);
            const Window gone = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 8, 8, 0, 0, 0);
            XDestroyWindow(x, gone);
            XMapWindow(x, gone);
            XSync(x, False);
            // Still there, and it still draws.
            if (!waitFor(*b, EventType::Paint, w, testing_wait::kPatienceMs)) _exit(code + 2);
            if (!b->destroyWindow(w)) _exit(code + 3);
        }
        _exit(0);
    }
    close(err[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    close(err[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    server.stop();
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n" << text;
    EXPECT_EQ(WEXITSTATUS(status), 0) << text;
    EXPECT_NE(text.find("window: X request 8.0 on 0x"), std::string::npos) << text;
}

// A person at a desktop: the mouse's left button touches the window it
// presses (a Touch event with the contact where the pointer is), and each
// key pressed in a window goes to the board key socket as one line naming
// the window's display (0 the main window, 1 the one it owns).
TEST(SdlXvfb, TheMouseTouchesItsWindowAndKeysGoToTheBoardKeySocket) {
    const std::string xvfb = findInPath("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/test installs the xvfb package)";
    VirtualDisplay server;
    std::string error;
    ASSERT_TRUE(server.start(xvfb, &error)) << error;
    testing_fs::TempTree dir;
    const std::string keyPath = dir.path("keys");
    const int keys = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(keys, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(keyPath.size(), sizeof address.sun_path);
    memcpy(address.sun_path, keyPath.c_str(), keyPath.size() + 1);
    ASSERT_EQ(bind(keys, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ScopedEnv env;
    env.set("DISPLAY", server.display().c_str());
    env.set("WAYLAND_DISPLAY", nullptr);
    env.set("SDL_VIDEODRIVER", "x11");
    env.set("QEL_WINDOW_BOARD_KEYS", keyPath.c_str());
    {
        std::unique_ptr<Backend> b = createSdl();
        ASSERT_TRUE(b) << SDL_GetError();
        WindowDesc d;
        d.title = "Main";
        d.x = 0;
        d.y = 0;
        d.clientWidth = 320;
        d.clientHeight = 200;
        const WindowId main = b->createWindow(d, nullptr, nullptr);
        d.title = "Sub";
        d.x = 400;
        d.y = 300;
        d.owner = main;
        const WindowId sub = b->createWindow(d, nullptr, nullptr);
        ASSERT_TRUE(main && sub) << SDL_GetError();
        for (WindowId w : {main, sub}) {
            ASSERT_TRUE(b->registerTouch(w));
            ASSERT_TRUE(b->show(w, true));
            EXPECT_TRUE(waitFor(*b, EventType::Paint, w, testing_wait::kPatienceMs));
        }
        XRemote x;
        ASSERT_TRUE(x.open(server.display()));
        unsigned long xmain = 0, xsub = 0;
        ASSERT_TRUE(testing_wait::eventually([&] {
            xmain = x.findWindow("Main");
            xsub = x.findWindow("Sub");
            return xmain && xsub;
        }));

        // Two clicks in the sub window's client area before the events are
        // read: each a down and an up at the pointer's place, and each press
        // a contact of its own (SDL reports both as one finger of the mouse).
        ASSERT_TRUE(x.click(xsub, 40, 30));
        ASSERT_TRUE(x.click(xsub, 120, 80));
        struct Press {
            uint32_t id = 0;
            int32_t x = 0;
            int32_t y = 0;
            bool released = false;
        };
        std::vector<Press> presses;
        const testing_wait::Deadline deadline(testing_wait::kPatienceMs);
        while (!(presses.size() == 2 && presses[1].released) && !deadline.passed()) {
            Event e;
            if (!b->waitEvent(&e, 20) || e.type != EventType::Touch) continue;
            EXPECT_EQ(e.window, sub);
            TouchInput contact;
            ASSERT_EQ(e.param2, 1);
            ASSERT_TRUE(b->getTouchInput(static_cast<uint64_t>(e.param1), 1, &contact));
            b->closeTouchInput(static_cast<uint64_t>(e.param1));
            int32_t cx = contact.x / 100, cy = contact.y / 100;
            ASSERT_TRUE(b->screenToClient(sub, &cx, &cy));
            if (contact.flags & kTouchDown) {
                ASSERT_TRUE(presses.empty() || presses.back().released) << "a down before the last press's up";
                presses.push_back({contact.id, cx, cy, false});
            }
            ASSERT_FALSE(presses.empty()) << "a contact before the first down";
            Press& press = presses.back();
            EXPECT_EQ(contact.id, press.id) << "a contact of press " << presses.size();
            EXPECT_EQ(cx, press.x);
            EXPECT_EQ(cy, press.y);
            if (contact.flags & kTouchUp) press.released = true;
        }
        ASSERT_EQ(presses.size(), 2u);
        EXPECT_TRUE(presses[1].released);
        EXPECT_EQ(presses[0].x, 40);
        EXPECT_EQ(presses[0].y, 30);
        EXPECT_EQ(presses[1].x, 120);
        EXPECT_EQ(presses[1].y, 80);
        EXPECT_NE(presses[0].id, presses[1].id);

        // A key in each window: the focus reaches SDL some time after it
        // is given, so the key is pressed again until its line comes.
        for (const auto& [window, xwindow, line] :
             {std::tuple{main, xmain, "key 0 m"}, std::tuple{sub, xsub, "key 1 backspace"}}) {
            SCOPED_TRACE(line);
            const bool backspace = window == sub;
            std::string got;
            ASSERT_TRUE(testing_wait::eventually([&] {
                x.focus(xwindow);
                x.key(xwindow, backspace ? "BackSpace" : "m");
                Event e;
                while (b->waitEvent(&e, 50)) {}
                char buf[64];
                const ssize_t n = recv(keys, buf, sizeof buf, MSG_DONTWAIT);
                if (n <= 0) return false;
                got.assign(buf, static_cast<size_t>(n));
                return true;
            }));
            EXPECT_EQ(got, line);
            char buf[64];
            while (recv(keys, buf, sizeof buf, MSG_DONTWAIT) > 0) {}
        }
        EXPECT_TRUE(b->destroyWindow(main));
    }
    close(keys);
    server.stop();
}

// The settings' origin moves the program's windows on the desktop: two
// windows made side by side stand side by side from the origin, and the
// program still reads and sets their places in its own coordinates.
TEST(SdlXvfb, TheOriginSettingPlacesTheWindowsFromItsCorner) {
    const std::string xvfb = findInPath("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/test installs the xvfb package)";
    VirtualDisplay server;
    std::string error;
    ASSERT_TRUE(server.start(xvfb, &error)) << error;
    ScopedEnv env;
    env.set("DISPLAY", server.display().c_str());
    env.set("WAYLAND_DISPLAY", nullptr);
    env.set("SDL_VIDEODRIVER", "x11");
    env.set("QEL_WINDOW_ORIGIN", "100,200");
    {
        std::unique_ptr<Backend> b = createSdl();
        ASSERT_TRUE(b) << SDL_GetError();
        WindowDesc d;
        d.clientWidth = 320;
        d.clientHeight = 240;
        d.title = "main";
        const WindowId main = b->createWindow(d, nullptr, nullptr);
        d.x = 320;
        d.title = "sub";
        const WindowId sub = b->createWindow(d, nullptr, nullptr);
        ASSERT_NE(main, 0u);
        ASSERT_NE(sub, 0u);
        ASSERT_TRUE(b->show(main, true));
        ASSERT_TRUE(b->show(sub, false));
        EXPECT_TRUE(waitFor(*b, EventType::Paint, sub, testing_wait::kPatienceMs));
        const struct {
            WindowId window;
            int x;
        } cases[] = {{main, 0}, {sub, 320}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.x);
            XWindowShot shot;
            ASSERT_TRUE(takeXWindowShot(sdlWindowOf(*b, c.window), &shot)) << SDL_GetError();
            EXPECT_EQ(shot.rootX, 100 + c.x);
            EXPECT_EQ(shot.rootY, 200);
            Rect r;
            ASSERT_TRUE(b->getWindowRect(c.window, &r));
            EXPECT_EQ(r.left, c.x);
            EXPECT_EQ(r.top, 0);
        }
        // Put back where the program read it, the window stays.
        Rect r;
        ASSERT_TRUE(b->getWindowRect(sub, &r));
        ASSERT_TRUE(b->setPlacement(sub, r.left, r.top, 320, 240));
        XWindowShot shot;
        EXPECT_TRUE(testing_wait::eventually([&] {
            return takeXWindowShot(sdlWindowOf(*b, sub), &shot) && shot.rootX == 420 && shot.rootY == 200;
        })) << shot.rootX
            << "," << shot.rootY;
        b->destroyWindow(sub);
        b->destroyWindow(main);
    }
    server.stop();
}
