/*
 * Runs the SDL window backend on SDL's dummy video driver and checks what comes out of it when raw
 * SDL events, signals, posts and restore requests go in. The fixture sets the environment, creates
 * the backend and offers helpers that push an SDL event for one of the backend's windows and
 * collect the resulting events with zero-time waits. Most tests create a window, drain what its
 * creation left queued, push input, then compare the type, window and parameters of what the
 * backend reports. SDL's event queue and video state belong to the whole process, so leftovers
 * must be drained before a test counts events. The first test needs no fixture, since it checks
 * what happens when SDL cannot start.
 */
#include "platform/window/SdlBackend.h"
#include "platform/window/Window.h"
#include "platform/window/tests/TestWindowDesc.h"
#include "testing/Eventually.h"

#include "testing/ScopedEnv.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace platform::window;

namespace {

using platform::window::testing_window::desc;

// SDL's own window-free driver: real SDL event handling without a display.
class SdlDummy : public testing::Test {
protected:
    // The environment must be in place before createSdl(), because SDL picks its video driver when
    // video starts. A failed assertion here keeps the test body from running, so the tests can use
    // mBackend without checking it.
    void SetUp() override {
        mEnv.set("SDL_VIDEODRIVER", "dummy");
        mEnv.set("DISPLAY", nullptr);
        mEnv.set("WAYLAND_DISPLAY", nullptr);
        mBackend = createSdl();
        ASSERT_TRUE(mBackend) << SDL_GetError();
    }
    // The backend goes while the fixture's environment settings still hold.
    void TearDown() override { mBackend.reset(); }

    // SDL events carry SDL's window number, not the backend's WindowId, so pushed events need this
    // translation. It works only while the window exists: sdlWindowOf() gives null after
    // destruction, which is why a test that needs the number later takes it first.
    Uint32 sdlId(WindowId id) { return SDL_GetWindowID(sdlWindowOf(*mBackend, id)); }

    // The assertion leaves only this helper when the push fails; the calling test runs on and
    // fails again at its own checks.
    void pushWindowEvent(WindowId id, Uint8 what) {
        SDL_Event e;
        SDL_zero(e);
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = sdlId(id);
        e.window.event = what;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }

    // Every event there is now: SDL_PushEvent queues at once, and the
    // dummy driver makes none of its own later.
    std::vector<Event> drain() {
        // A wait of 0 returns false as soon as nothing is pending, which ends the loop. Tests also
        // call this just to discard earlier events, or to make the backend process pushed ones
        // before its state is read.
        std::vector<Event> events;
        Event e;
        while (mBackend->waitEvent(&e, 0)) events.push_back(e);
        return events;
    }

    // Declared before mBackend so that it is destroyed after it.
    ScopedEnv mEnv;
    std::unique_ptr<Backend> mBackend;
};

// Keeps the order and the duplicates of one window's events, so comparing the result with a list
// checks sequence and count as well as content. Events of other windows are left out and do not
// fail such a comparison.
std::vector<std::pair<EventType, int64_t>> typesAndParams(const std::vector<Event>& events, WindowId only) {
    std::vector<std::pair<EventType, int64_t>> out;
    for (const Event& e : events)
        if (e.window == only) out.push_back({e.type, e.param1});
    return out;
}

}  // namespace

// Asking for x11 with no display named makes SDL's video start fail, so createSdl() returns null.
// createFromSettings() must still return a usable backend, the headless one, whatever the setting
// says.
TEST(SdlBackend, NoDisplayMeansNoBackendAndSettingsFallBack) {
    ScopedEnv env;
    env.set("SDL_VIDEODRIVER", "x11");
    env.set("DISPLAY", nullptr);
    env.set("WAYLAND_DISPLAY", nullptr);
    EXPECT_FALSE(createSdl());

    // A warning is due only when the user asked for something other than what they get: "headless"
    // and an unset variable are silent, while "sdl" in either case and an unknown name are
    // reported.
    struct Case {
        const char* setting;
        bool warns;
    };
    for (const Case& c : {Case{"sdl", true}, Case{"SDL", true}, Case{"headless", false}, Case{"something", true},
                          Case{nullptr, false}}) {
        env.set("QEL_WINDOW_BACKEND", c.setting);
        // The capture has to surround the creation, as the warning is written during it.
        testing::internal::CaptureStderr();
        std::unique_ptr<Backend> b = createFromSettings();
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(b);
        EXPECT_STREQ(b->name(), "headless") << (c.setting ? c.setting : "(unset)");
        if (c.warns) {
            // The first newline must also be the last character, so "abc\n" passes with 3 == 4 -
            // 1. An empty text would pass that sum too, since npos equals size_t 0 - 1; the search
            // for "headless" rules it out.
            EXPECT_NE(err.find("headless"), std::string::npos) << err;
            EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
        } else {
            EXPECT_EQ(err, "");
        }
    }

    // A backend that is not SDL's has no SDL window to give, so the lookup answers null.
    HeadlessBackend headless;
    EXPECT_EQ(sdlWindowOf(headless, 1), nullptr);
}

// The fixture's backend is released first so that two SDL backends never live at once here; the
// dummy driver setting stays in force for the second one.
TEST_F(SdlDummy, SettingsChooseSdl) {
    mBackend.reset();
    mEnv.set("QEL_WINDOW_BACKEND", "sdl");
    std::unique_ptr<Backend> b = createFromSettings();
    ASSERT_TRUE(b);
    EXPECT_STREQ(b->name(), "sdl");
}

TEST_F(SdlDummy, WindowsHaveTheirSizeAndPlace) {
    EXPECT_STREQ(mBackend->name(), "sdl");
    const WindowId w = mBackend->createWindow(desc("Main", 32, 48, 640, 480), nullptr, nullptr);
    ASSERT_NE(w, 0u);
    EXPECT_TRUE(mBackend->exists(w));
    ASSERT_NE(sdlWindowOf(*mBackend, w), nullptr);
    // A new window stays hidden until show() is called.
    EXPECT_TRUE(SDL_GetWindowFlags(sdlWindowOf(*mBackend, w)) & SDL_WINDOW_HIDDEN);
    EXPECT_TRUE(mBackend->show(w, true));
    EXPECT_TRUE(SDL_GetWindowFlags(sdlWindowOf(*mBackend, w)) & SDL_WINDOW_SHOWN);
    int32_t cw = 0, ch = 0;
    ASSERT_TRUE(mBackend->getClientSize(w, &cw, &ch));
    EXPECT_EQ(cw, 640);
    EXPECT_EQ(ch, 480);
    Rect r;
    ASSERT_TRUE(mBackend->getWindowRect(w, &r));
    EXPECT_EQ(r.left, 32);
    EXPECT_EQ(r.top, 48);
    // The rectangle holds edges, not a size: 32 + 640 = 672 and 48 + 480 = 528. It matches the
    // client size exactly because the dummy driver adds no frame.
    EXPECT_EQ(r.right, 672);
    EXPECT_EQ(r.bottom, 528);

    // The last argument of desc() makes w the owner, which the destruction check at the end relies
    // on.
    const WindowId popup = [&] {
        WindowDesc d = desc("ExternalRegion", 0, 0, 10, 10, w);
        d.popup = true;
        return mBackend->createWindow(d, nullptr, nullptr);
    }();
    ASSERT_NE(popup, 0u);
    EXPECT_TRUE(SDL_GetWindowFlags(sdlWindowOf(*mBackend, popup)) & SDL_WINDOW_BORDERLESS);
    // An owner that does not exist makes creation fail with id 0, which is never a valid window
    // here.
    EXPECT_EQ(mBackend->createWindow(desc("x", 0, 0, 10, 10, 999), nullptr, nullptr), 0u);

    EXPECT_TRUE(mBackend->registerTouch(w));
    EXPECT_TRUE(mBackend->acceptFiles(w));
    // SDL_QUERY reads a state without changing it, here and in the cursor checks below.
    EXPECT_EQ(SDL_EventState(SDL_DROPFILE, SDL_QUERY), SDL_ENABLE);
    EXPECT_FALSE(mBackend->registerTouch(999));
    EXPECT_FALSE(mBackend->acceptFiles(999));
    EXPECT_FALSE(mBackend->getWindowRect(999, &r));

    mBackend->setScreenSaverEnabled(true);
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
    mBackend->setScreenSaverEnabled(false);
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());
    mBackend->setCursorVisible(false);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    mBackend->setCursorVisible(true);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);

    // Destroying the owner takes the popup with it.
    EXPECT_TRUE(mBackend->destroyWindow(w));
    EXPECT_FALSE(mBackend->exists(popup));
    EXPECT_EQ(sdlWindowOf(*mBackend, w), nullptr);
}

// Gaining focus turns into three events with parameter 1, from the application inwards. Losing it
// gives the same three in reverse order with parameter 0, followed by KillFocus.
TEST_F(SdlDummy, FocusBecomesActivationEvents) {
    const WindowId w = mBackend->createWindow(desc("w", 0, 0, 100, 100), nullptr, nullptr);
    ASSERT_NE(w, 0u);
    drain();
    pushWindowEvent(w, SDL_WINDOWEVENT_FOCUS_GAINED);
    pushWindowEvent(w, SDL_WINDOWEVENT_FOCUS_LOST);
    const std::vector<std::pair<EventType, int64_t>> expected = {
        {EventType::ActivateApp, 1}, {EventType::Activate, 1}, {EventType::NcActivate, 1},
        {EventType::NcActivate, 0},  {EventType::Activate, 0}, {EventType::ActivateApp, 0},
        {EventType::KillFocus, 0},
    };
    EXPECT_EQ(typesAndParams(drain(), w), expected);
}

TEST_F(SdlDummy, CloseRequestsReachTheRightWindow) {
    const WindowId first = mBackend->createWindow(desc("first", 0, 0, 100, 100), nullptr, nullptr);
    const WindowId second = mBackend->createWindow(desc("second", 0, 0, 100, 100), nullptr, nullptr);
    WindowDesc fixed = desc("fixed", 0, 0, 100, 100);
    // Without a close box the window must ignore SDL's close event, so the three events pushed
    // below produce only two.
    fixed.closeBox = false;
    const WindowId noClose = mBackend->createWindow(fixed, nullptr, nullptr);
    ASSERT_NE(noClose, 0u);
    drain();

    pushWindowEvent(second, SDL_WINDOWEVENT_CLOSE);
    pushWindowEvent(noClose, SDL_WINDOWEVENT_CLOSE);  // its close button does nothing
    // SDL_QUIT names no window; the backend turns it into a Close for the oldest window, here
    // first.
    SDL_Event quit;
    SDL_zero(quit);
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    std::vector<Event> events = drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, EventType::Close);
    EXPECT_EQ(events[0].window, second);
    EXPECT_EQ(events[1].type, EventType::Close);
    EXPECT_EQ(events[1].window, first);

    // The first window gone, a quit request goes to the oldest one left.
    const Uint32 firstSdl = sdlId(first);
    // SDL's number for the window was read just before, since it can't be looked up once the
    // window is gone.
    ASSERT_TRUE(mBackend->destroyWindow(first));
    // SDL_PushEvent copies the event, so the same struct can be pushed again.
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    events = drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].window, second);

    // Events of a window that is gone are dropped.
    SDL_Event stale;
    SDL_zero(stale);
    stale.type = SDL_WINDOWEVENT;
    stale.window.windowID = firstSdl;
    stale.window.event = SDL_WINDOWEVENT_EXPOSED;
    ASSERT_EQ(SDL_PushEvent(&stale), 1);
    EXPECT_TRUE(drain().empty());

    // Close left to the default procedure destroys the window.
    EXPECT_EQ(mBackend->dispatch(events[0]), 0);
    EXPECT_FALSE(mBackend->exists(second));
}

// Each Close is only read and never dispatched, so the window survives SIGTERM and is still there
// to be asked again for SIGINT.
TEST_F(SdlDummy, TerminationSignalsAskTheFirstWindowToClose) {
    const WindowId w = mBackend->createWindow(desc("w", 0, 0, 100, 100), nullptr, nullptr);
    ASSERT_NE(w, 0u);
    drain();
    for (int sig : {SIGTERM, SIGINT}) {
        // Only raise it when SDL catches it; the default would end the tests.
        struct sigaction current;
        // A null new action makes sigaction() only report the current handler.
        ASSERT_EQ(sigaction(sig, nullptr, &current), 0);
        ASSERT_NE(current.sa_handler, SIG_DFL) << "SDL installed no handler for signal " << sig;
        // raise() returns after the handler has run, so the request is already pending when
        // drain() waits with time 0.
        ASSERT_EQ(raise(sig), 0);
        const std::vector<Event> events = drain();
        ASSERT_EQ(events.size(), 1u) << "signal " << sig;
        EXPECT_EQ(events[0].type, EventType::Close);
        EXPECT_EQ(events[0].window, w);
    }
}

// An exposed window becomes a Paint, and a key press carries SDL's key code unchanged in param1.
TEST_F(SdlDummy, PaintKeysAndMinimising) {
    const WindowId w = mBackend->createWindow(desc("w", 0, 0, 100, 100), nullptr, nullptr);
    ASSERT_NE(w, 0u);
    drain();
    pushWindowEvent(w, SDL_WINDOWEVENT_EXPOSED);
    SDL_Event key;
    SDL_zero(key);
    key.type = SDL_KEYDOWN;
    key.key.windowID = sdlId(w);
    key.key.keysym.sym = SDLK_F4;
    ASSERT_EQ(SDL_PushEvent(&key), 1);
    const std::vector<std::pair<EventType, int64_t>> expected = {
        {EventType::Paint, 0},
        {EventType::KeyDown, SDLK_F4},
    };
    EXPECT_EQ(typesAndParams(drain(), w), expected);

    EXPECT_FALSE(mBackend->isMinimized(w));
    // The minimised flag follows SDL's events only once the backend has taken them from the queue,
    // so each push needs a drain before the check.
    pushWindowEvent(w, SDL_WINDOWEVENT_MINIMIZED);
    drain();
    EXPECT_TRUE(mBackend->isMinimized(w));
    pushWindowEvent(w, SDL_WINDOWEVENT_RESTORED);
    drain();
    EXPECT_FALSE(mBackend->isMinimized(w));
    pushWindowEvent(w, SDL_WINDOWEVENT_MINIMIZED);
    drain();
    // Unlike the pushed events, a direct restore() shows in isMinimized() at once, with no drain
    // between.
    EXPECT_TRUE(mBackend->restore(w));
    EXPECT_FALSE(mBackend->isMinimized(w));
}

TEST_F(SdlDummy, PostedEventsWakeTheWait) {
    const WindowId w = mBackend->createWindow(desc("w", 0, 0, 100, 100), nullptr, nullptr);
    drain();
    // The short sleep makes it likely that the main thread is already blocked in waitEvent() when
    // the first post arrives, which is the case under test.
    std::thread poster([this, w] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (int i = 0; i < 100; ++i) {
            Event e;
            e.type = EventType::Request;
            e.window = w;
            e.param1 = i;
            mBackend->post(e);
        }
        mBackend->postQuit(4);
    });
    // Waits without end: one that a post does not wake never returns (and
    // the test's time-out reports it).
    Event e;
    // Posts from one thread must come out in the order they went in, 0 to 99, with none lost or
    // merged although they arrive in a burst. The quit posted last comes out last with its code 4
    // in param1.
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(mBackend->waitEvent(&e, testing_wait::kForeverMs));
        ASSERT_EQ(e.type, EventType::Request);
        ASSERT_EQ(e.param1, i);
    }
    ASSERT_TRUE(mBackend->waitEvent(&e, testing_wait::kForeverMs));
    EXPECT_EQ(e.type, EventType::Quit);
    EXPECT_EQ(e.param1, 4);
    poster.join();
    // Wake-ups must not outlive the posts they announced: after 101 events nothing more is
    // reported.
    EXPECT_FALSE(mBackend->waitEvent(&e, 0));
}

TEST_F(SdlDummy, RestoreRequestsAndOwnedWindows) {
    std::vector<WindowId> destroyed;
    // The procedure captures nothing; the list reaches it through the user pointer handed to
    // createWindow(), so destroyed must outlive both windows.
    const Procedure proc = [](void* user, const Event& e) -> int64_t {
        if (e.type == EventType::Destroy) static_cast<std::vector<WindowId>*>(user)->push_back(e.window);
        return 0;
    };
    const WindowId main = mBackend->createWindow(desc("main", 0, 0, 100, 100), proc, &destroyed);
    const WindowId sub = mBackend->createWindow(desc("sub", 0, 0, 100, 100, main), proc, &destroyed);
    int tag = 0;
    // The property is compared by address, so any object that is alive will do as its value.
    EXPECT_TRUE(mBackend->setProperty(main, "ExtRgnHandle", &tag));
    EXPECT_EQ(mBackend->getProperty(main, "ExtRgnHandle"), &tag);

    // The process id keeps runs going on at the same time from sharing a key, as a key has one
    // listener at a time.
    const std::string key = "sdl-window-test-" + std::to_string(getpid());
    ASSERT_TRUE(mBackend->listenForRestore(main, key.c_str()));
    // The key is taken by main, so a second window is refused even within the same backend.
    EXPECT_FALSE(mBackend->listenForRestore(sub, key.c_str()));
    drain();
    EXPECT_TRUE(Backend::requestRestore(key.c_str()));
    Event e;
    ASSERT_TRUE(mBackend->waitEvent(&e, testing_wait::kPatienceMs));
    EXPECT_EQ(e.type, EventType::Restore);
    EXPECT_EQ(e.window, main);

    ASSERT_TRUE(mBackend->destroyWindow(main));
    // The owned window reports its Destroy before its owner does, although only the owner was
    // destroyed by the call.
    EXPECT_EQ(destroyed, (std::vector<WindowId>{sub, main}));
    // With the listening window gone nobody answers the key, and the window's properties are gone
    // as well.
    EXPECT_FALSE(Backend::requestRestore(key.c_str()));
    EXPECT_EQ(mBackend->getProperty(main, "ExtRgnHandle"), nullptr);
}

// With no display to show a box on, the text goes to stderr as the title, a colon and the message.
// The message is the second argument and the title the third.
TEST_F(SdlDummy, MessageBoxWithoutADisplayKeepsTheText) {
    testing::internal::CaptureStderr();
    mBackend->messageBox(0, "disk full", "Fatal error.");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Fatal error.: disk full"), std::string::npos) << err;
}

// SDL gives finger positions as fractions of the window, while the backend reports hundredths of a
// pixel on the screen. In a 400 by 200 window, 0.5 and 0.25 are 200 and 50 pixels; with the window
// at 40, 30 that gives 24000 and 8000.
TEST_F(SdlDummy, FingersBecomeTouchContactsInScreenHundredths) {
    const WindowId w = mBackend->createWindow(desc("Main", 40, 30, 400, 200), nullptr, nullptr);
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(mBackend->registerTouch(w));
    int left = 0, top = 0;
    // The position is read back from SDL, so the expected values follow where the window really
    // is.
    SDL_GetWindowPosition(sdlWindowOf(*mBackend, w), &left, &top);

    // An id of 0 stands for a window that does not belong to the backend and is sent as SDL window
    // number 12345.
    auto pushFinger = [&](WindowId id, Uint32 type, SDL_FingerID finger, float x, float y) {
        SDL_Event e;
        SDL_zero(e);
        e.type = type;
        e.tfinger.windowID = id ? sdlId(id) : 12345;
        e.tfinger.fingerId = finger;
        e.tfinger.x = x;
        e.tfinger.y = y;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    };
    // This finger id does not fit in 32 bits: 0x100000007 is reduced to 7, the same contact id as
    // the move and release that follow.
    pushFinger(w, SDL_FINGERDOWN, 0x100000007ll, 0.5f, 0.25f);
    pushFinger(w, SDL_FINGERMOTION, 7, 0.25f, 0.5f);
    pushFinger(w, SDL_FINGERUP, 7, 0.25f, 0.5f);
    pushFinger(0, SDL_FINGERDOWN, 9, 0.5f, 0.5f);  // no window of ours: dropped

    struct Want {
        uint32_t flags;
        int32_t x;
        int32_t y;
    };
    const Want wants[] = {{kTouchDown, (left + 200) * 100, (top + 50) * 100},
                          {kTouchMove, (left + 100) * 100, (top + 100) * 100},
                          {kTouchUp, (left + 100) * 100, (top + 100) * 100}};
    std::vector<Event> touches;
    Event e;
    while (mBackend->waitEvent(&e, 20))
        if (e.type == EventType::Touch) touches.push_back(e);
    ASSERT_EQ(touches.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(touches[i].window, w);
        // param2 is the number of contacts and param1 the handle that getTouchInput() reads them
        // by.
        ASSERT_EQ(touches[i].param2, 1);
        TouchInput got;
        ASSERT_TRUE(mBackend->getTouchInput(static_cast<uint64_t>(touches[i].param1), 1, &got));
        EXPECT_EQ(got.flags, wants[i].flags) << i;
        EXPECT_EQ(got.x, wants[i].x) << i;
        EXPECT_EQ(got.y, wants[i].y) << i;
        EXPECT_EQ(got.id, 7u) << "the finger's low 32 bits";
        // Dividing by 100 returns to whole pixels, and screenToClient() converts the pair in
        // place: left + 200 becomes 200 again.
        int32_t cx = got.x / 100, cy = got.y / 100;
        ASSERT_TRUE(mBackend->screenToClient(w, &cx, &cy));
        EXPECT_EQ(cx, i == 0 ? 200 : 100);
        EXPECT_EQ(cy, i == 0 ? 50 : 100);
        // Dispatching also releases the touch input, as no procedure took it; the count of open
        // inputs after the loop depends on this.
        mBackend->dispatch(touches[i]);
    }
    EXPECT_EQ(mBackend->openTouchInputCount(), 0u);
}

// SDL reports every press of the mouse as one finger of its touch device;
// each press must reach the window layer as a contact of its own, as a touch
// screen's would, or two clicks between two gesture updates merge into one.
TEST_F(SdlDummy, EachPressOfTheMouseIsAContactOfItsOwn) {
    const WindowId w = mBackend->createWindow(desc("Main", 0, 0, 400, 200), nullptr, nullptr);
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(mBackend->registerTouch(w));
    drain();

    constexpr SDL_TouchID kMouse = SDL_MOUSE_TOUCHID;
    // Any touch device number other than SDL's mouse one serves as a real screen.
    constexpr SDL_TouchID kScreen = 5;
    constexpr bool kOurs = true, kForeign = false;
    constexpr char kAsSdl = 0;
    // One SDL finger event to push, together with what the reported contact id must look like.
    struct Step {
        SDL_TouchID device;
        SDL_FingerID finger;
        Uint32 type;
        bool ours;  // false: a window that is not ours (the event is dropped)
        // The press the contact id must be of: one letter, one id, and
        // different letters different ids, none of them an SDL id of the
        // case; kAsSdl: SDL's finger id as it stands.
        char press;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // The letters follow the presses, not SDL's finger id, which is 0 for every mouse event here.
    // In the last case the second press replaces the unfinished A with B, the first release ends
    // B, and the second release finds no press and so keeps SDL's id 0. A press on a foreign
    // window likewise ends A, though it reports nothing itself.
    const Case cases[] = {
        {"two clicks",
         {{kMouse, 0, SDL_FINGERDOWN, kOurs, 'A'},
          {kMouse, 0, SDL_FINGERUP, kOurs, 'A'},
          {kMouse, 0, SDL_FINGERDOWN, kOurs, 'B'},
          {kMouse, 0, SDL_FINGERUP, kOurs, 'B'}}},
        {"a press's moves",
         {{kMouse, 0, SDL_FINGERDOWN, kOurs, 'A'},
          {kMouse, 0, SDL_FINGERMOTION, kOurs, 'A'},
          {kMouse, 0, SDL_FINGERMOTION, kOurs, 'A'},
          {kMouse, 0, SDL_FINGERUP, kOurs, 'A'},
          {kMouse, 0, SDL_FINGERDOWN, kOurs, 'B'},
          {kMouse, 0, SDL_FINGERMOTION, kOurs, 'B'},
          {kMouse, 0, SDL_FINGERUP, kOurs, 'B'}}},
        {"a touch screen's ids pass unchanged",
         {{kScreen, 3, SDL_FINGERDOWN, kOurs, kAsSdl},
          {kScreen, 3, SDL_FINGERMOTION, kOurs, kAsSdl},
          {kScreen, 3, SDL_FINGERUP, kOurs, kAsSdl},
          {kScreen, 3, SDL_FINGERDOWN, kOurs, kAsSdl},
          {kScreen, 3, SDL_FINGERUP, kOurs, kAsSdl}}},
        {"the mouse and a screen finger with the same SDL id",
         {{kMouse, 0, SDL_FINGERDOWN, kOurs, 'A'},
          {kScreen, 0, SDL_FINGERDOWN, kOurs, kAsSdl},
          {kScreen, 0, SDL_FINGERMOTION, kOurs, kAsSdl},
          {kMouse, 0, SDL_FINGERMOTION, kOurs, 'A'},
          {kMouse, 0, SDL_FINGERUP, kOurs, 'A'},
          {kScreen, 0, SDL_FINGERUP, kOurs, kAsSdl}}},
        {"a release and a move with no press seen",
         {{kMouse, 0, SDL_FINGERMOTION, kOurs, kAsSdl}, {kMouse, 0, SDL_FINGERUP, kOurs, kAsSdl}}},
        {"the press went to another window",
         {{kMouse, 0, SDL_FINGERDOWN, kOurs, 'A'},
          {kMouse, 0, SDL_FINGERDOWN, kForeign, kAsSdl},
          {kMouse, 0, SDL_FINGERMOTION, kOurs, kAsSdl},
          {kMouse, 0, SDL_FINGERUP, kOurs, kAsSdl}}},
        {"a press whose release never came",
         {{kMouse, 0, SDL_FINGERDOWN, kOurs, 'A'},
          {kMouse, 0, SDL_FINGERDOWN, kOurs, 'B'},
          {kMouse, 0, SDL_FINGERUP, kOurs, 'B'},
          {kMouse, 0, SDL_FINGERUP, kOurs, kAsSdl}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Holds the steps that must yield a touch event, in push order, so that entry i matches
        // ids[i] below. The pointers stay valid because the cases are not changed.
        std::vector<const Step*> reported;
        for (const Step& s : c.steps) {
            SDL_Event e;
            SDL_zero(e);
            e.type = s.type;
            e.tfinger.touchId = s.device;
            e.tfinger.fingerId = s.finger;
            e.tfinger.windowID = s.ours ? sdlId(w) : 12345;
            e.tfinger.x = 0.5f;
            e.tfinger.y = 0.5f;
            ASSERT_EQ(SDL_PushEvent(&e), 1);
            if (s.ours) reported.push_back(&s);
        }
        std::vector<uint32_t> ids;
        for (const Event& e : drain()) {
            if (e.type != EventType::Touch) continue;
            EXPECT_EQ(e.window, w);
            ASSERT_EQ(e.param2, 1);
            TouchInput got;
            ASSERT_TRUE(mBackend->getTouchInput(static_cast<uint64_t>(e.param1), 1, &got));
            // These events are never dispatched, so each input is closed by hand once read;
            // otherwise the count at the end would not be 0.
            mBackend->closeTouchInput(static_cast<uint64_t>(e.param1));
            ids.push_back(got.id);
        }
        // Must hold before the loop below, which uses one index for both lists.
        ASSERT_EQ(ids.size(), reported.size());
        std::map<char, uint32_t> byPress;
        for (size_t i = 0; i < ids.size(); ++i) {
            const Step& s = *reported[i];
            if (s.press == kAsSdl) {
                EXPECT_EQ(ids[i], static_cast<uint32_t>(s.finger)) << "event " << i;
                continue;
            }
            // emplace() stores an id only for a letter not met before; otherwise it points to the
            // one already there. For A, A, B, B the second A is compared with the first A's id,
            // while the first B is new and goes on to the checks below.
            const auto [it, added] = byPress.emplace(s.press, ids[i]);
            EXPECT_EQ(ids[i], it->second) << "event " << i << " belongs to press " << s.press;
            if (!added) continue;
            for (const auto& [press, id] : byPress)
                if (press != s.press) {
                    EXPECT_NE(ids[i], id) << "presses " << press << " and " << s.press;
                }
            // A press's id must also differ from the SDL finger ids in its case. If a mouse press
            // were given 0, it could not be told from the screen finger 0 that is down at the same
            // time.
            for (const Step& other : c.steps)
                EXPECT_NE(ids[i], static_cast<uint32_t>(other.finger)) << "press " << s.press << " has an SDL id";
        }
    }
    EXPECT_EQ(mBackend->openTouchInputCount(), 0u);
}
