// The shell's input hooks, with a running shell on the headless window and
// input back ends: touch messages through the window procedure, Alt+F4,
// Alt+Enter, activation and the lost focus, and the mouse's positions in
// the shell's windows. The input systems live on the frame thread; the test
// hands them work through runOnFrame and waits for it to be done.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/app/RenderView.h"
#include "engine/app/sApp.h"
#include "engine/app/sGesture.h"
#include "engine/app/sKeyboard.h"
#include "engine/app/sMain.h"
#include "engine/app/sMouse.h"
#include "engine/app/sPad.h"
#include "engine/core/VxRegistry.h"
#include "platform/input/Input.h"
#include "platform/window/Window.h"
#include "testing/TempTree.h"

namespace shell_input_test {

using platform::window::Event;
using platform::window::EventType;
using platform::window::WindowId;

namespace {

using Clock = std::chrono::steady_clock;

// Work handed to the frame thread.
struct FrameWork {
    // Guards the jobs and both counts. The counts are never set back between tests, so a caller
    // compares them with a ticket of its own and not with zero.
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::function<void()>> jobs;
    // Tickets given out. Jobs run in the order they were queued, so once done reaches a job's
    // ticket, that job and those before it have finished.
    u64 queued = 0;
    u64 done = 0;
};
FrameWork gWork;

// The systems of a test, made and deleted on the frame thread.
struct Systems {
    // Members go in reverse order when the struct is deleted, the gesture first and the keyboard
    // last.
    std::unique_ptr<sKeyboard> keyboard;
    std::unique_ptr<sMouse> mouse;
    std::unique_ptr<sPad> pads;
    std::unique_ptr<sGesture> gesture;
};
// Set only while an InputShellMain exists. Tests use it inside jobs, or after a job has filled it
// in.
Systems* gSystems = nullptr;

// Waits (polling) until the condition holds; false after the timeout.
template <class F>
bool waitFor(F condition, int timeoutMs = 10000) {
    // The condition is asked before the time is looked at, so it is tried at least once even with
    // a timeout of 0. It runs on the calling thread, so what it reads must be atomic or otherwise
    // fit to be read from there.
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The renderer as the shell and the mouse see it.
class FakeRenderView : public RenderView {
public:
    void getDisplayRect(s32 rect[4]) const override {
        for (int i = 0; i < 4; ++i) rect[i] = mRect[i];
    }
    void getRenderSize(u32* w, u32* h) const override {
        *w = mWidth;
        *h = mHeight;
    }
    bool isFullScreen() const override { return mFullScreen; }
    void getScreenSize(u32* w, u32* h) const override {
        *w = 1280;
        *h = 720;
    }
    void setScreenSize(u32 w, u32 h, bool fullScreen, bool force) override {
        // The arguments are kept so that a test can check what the shell asked for. The render
        // size that getRenderSize reports is left alone, since the tests set it themselves.
        mFullScreen = fullScreen;
        ++mSwitches;
        mLastWidth = w;
        mLastHeight = h;
        mLastForce = force;
    }
    void resetDevice() override { ++mResets; }

    // Left, top, right and bottom of the picture in the window. These three fields are plain, so a
    // test may change them only while no frame can reach the view.
    s32 mRect[4] = {0, 0, 2560, 1440};
    u32 mWidth = 1280;
    u32 mHeight = 720;
    // Atomic because the test's thread reads these while the shell's threads are running.
    std::atomic<bool> mFullScreen{false};
    std::atomic<u32> mSwitches{0};
    std::atomic<u32> mResets{0};
    // The starting values differ from what Alt+Enter is expected to pass, so a check on them also
    // shows that setScreenSize was called.
    u32 mLastWidth = 0;
    u32 mLastHeight = 0;
    bool mLastForce = true;
};

}  // namespace

// A main system that runs the work the test hands it, once per frame.
class InputShellMain : public sMain {
    VX_DTI_DECLARE(InputShellMain)

public:
    InputShellMain() {
        // Jobs run only from update, and some tests hand one over after the window has lost the
        // focus, so frames must go on then too.
        sApp::getInstance()->setBackgroundMove(true);
        gSystems = new Systems;
    }
    ~InputShellMain() override {
        // Input systems that a test left in place are deleted here, so a test need not reset them
        // itself.
        delete gSystems;
        gSystems = nullptr;
    }
    void update() override {
        sMain::update();
        // The base class has done its update by now, so a job sees the state the shell left for
        // this frame.
        std::unique_lock<std::mutex> lock(gWork.mutex);
        while (!gWork.jobs.empty()) {
            std::function<void()> job = std::move(gWork.jobs.front());
            gWork.jobs.pop_front();
            // The job runs without the mutex. It must not call runOnFrame itself: its own ticket
            // is counted only after it returns, so the inner wait could not be met.
            lock.unlock();
            job();
            // The mutex stays held from here through the check for an empty queue. A test woken by
            // the count can therefore queue its next job only after this loop has ended, and that
            // job runs in a later update. This is what lets an empty job stand for one more frame.
            lock.lock();
            ++gWork.done;
            gWork.cv.notify_all();
        }
    }
    bool canClose() override {
        // Counted so that a test can tell a close that asked the main system from a run that ended
        // some other way.
        ++mCanCloseCalls;
        return true;
    }
    // Static because the shell makes the object from its class record, and the tests read the
    // count after the shell's run has ended.
    static std::atomic<u32> mCanCloseCalls;
};

std::atomic<u32> InputShellMain::mCanCloseCalls{0};

VX_DTI_DEFINE_NAMED(InputShellMain, "InputShellMain_shell_input_test", sMain, 0);

namespace {

class ShellInput : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(getcwd(mFolderBefore, sizeof(mFolderBefore)), nullptr);
        // The working directory belongs to the whole process, so it is saved first and put back in
        // TearDown, before the temporary tree goes with the fixture.
        ASSERT_EQ(chdir(mTree.root().c_str()), 0);
        VxRegistry& registry = VxRegistry::getInstance();
        // Read before setPath replaces it. From here on, settings a test writes go to config.ini
        // in the temporary tree.
        mPathBefore = registry.getPath();
        registry.setPath(VxRegistry::PATH_EXPLICIT, (mTree.root() + "/config.ini").c_str(), 0);
        InputShellMain::mCanCloseCalls = 0;
    }
    void TearDown() override {
        // The shell has to end first: its threads may still use the current view and the registry
        // path that the next lines take away.
        stop();
        RenderView::setCurrent(nullptr);
        VxRegistry::getInstance().setPath(VxRegistry::PATH_EXPLICIT, mPathBefore.c_str(), 0);
        ASSERT_EQ(chdir(mFolderBefore), 0);
    }

    // Starts the shell on a message thread of its own, active.
    void start(bool multiDisplay) {
        std::mutex m;
        std::condition_variable cv;
        bool ready = false;
        bool started = false;
        // The shell is made, set up and run on this one thread, which leaves the test's thread
        // free to post events and wait for their effects.
        mMessageThread = std::thread([&] {
            mApp = std::make_unique<sApp>();
            mApp->setMultiDisplay(multiDisplay);
            auto windows = std::make_unique<platform::window::HeadlessBackend>();
            // The raw pointers are taken before the back ends are moved into the shell, which owns
            // them from then on.
            mWindows = windows.get();
            mApp->setWindowBackend(std::move(windows));
            auto input = std::make_unique<platform::input::HeadlessBackend>();
            mInput = input.get();
            mApp->setInputBackend(std::move(input));
            // Both back ends are handed over before init, so the windows and input it sets up are
            // the headless ones.
            const bool ok = mApp->init("VX", "VX", &InputShellMain::DTI, sApp::WindowOptions());
            {
                std::lock_guard<std::mutex> lock(m);
                // Set when init fails as well, so the waiting test gets a failed assertion and
                // does not wait forever.
                ready = true;
                started = ok;
            }
            cv.notify_all();
            if (ok) mApp->run();
            // Also set when init failed, in which case stop posts no Close and just joins the
            // thread.
            mRunEnded = true;
        });
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return ready; });
        ASSERT_TRUE(started);
        ASSERT_EQ(&platform::input::current(), mInput) << "the shell's input back end is the process's";
        // For this event the parameter is the new state: 1 is active, 0 is inactive.
        post(mApp->getMainWindow(), EventType::ActivateApp, 1);
        ASSERT_TRUE(waitFor([&] { return mApp->isActive(); }));
        // The empty job returns only after an update has run it, so the main system exists and
        // gSystems is set before the test goes on.
        runOnFrame([] {});
    }

    void stop() {
        // Nothing to do if the test never called start, or if stop has already joined the thread.
        if (!mMessageThread.joinable()) return;
        // After Alt+F4 the run has already ended and there is no loop left to handle a Close, so
        // none is posted.
        if (!mRunEnded) post(mApp->getMainWindow(), EventType::Close);
        mMessageThread.join();
        // Only after the join, when the message thread can no longer use the shell. The back ends
        // go with it, so mWindows and mInput must not be used from here on.
        mApp.reset();
    }

    void post(WindowId window, EventType type, int64_t param1 = 0) {
        Event e;
        e.type = type;
        e.window = window;
        e.param1 = param1;
        mWindows->post(e);
    }

    // Runs the job on the frame thread and waits until it is done.
    void runOnFrame(std::function<void()> job) {
        std::unique_lock<std::mutex> lock(gWork.mutex);
        gWork.jobs.push_back(std::move(job));
        // With 7 jobs queued and done so far, this one gets ticket 8 and the wait ends when done
        // reaches 8. The wait gives up the mutex, so update can take the job. Because the caller
        // is held until then, jobs may capture its locals by reference.
        const u64 mine = ++gWork.queued;
        ASSERT_TRUE(gWork.cv.wait_for(lock, std::chrono::seconds(20), [&] { return gWork.done >= mine; }));
    }

    // Waits until the message thread has handled every event posted so far.
    bool drained() {
        // An empty queue only shows that the last event was taken. The open touch inputs are
        // counted too, so that a touch message still being worked on is waited for.
        return waitFor([&] { return mWindows->queuedEventCount() == 0 && mWindows->openTouchInputCount() == 0; });
    }

    FakeRenderView mView;  // outlives the shell
    testing_fs::TempTree mTree;
    std::string mPathBefore;
    char mFolderBefore[PATH_MAX] = {};
    std::unique_ptr<sApp> mApp;
    // Owned by mApp, as is mInput. Both are valid from start until stop.
    platform::window::HeadlessBackend* mWindows = nullptr;
    platform::input::HeadlessBackend* mInput = nullptr;
    std::thread mMessageThread;
    std::atomic<bool> mRunEnded{false};
};

}  // namespace

TEST_F(ShellInput, TouchMessagesReachTheGesturesOfTheirWindow) {
    start(true);
    runOnFrame([] {
        gSystems->gesture = std::make_unique<sGesture>();
        gSystems->gesture->update();
    });
    platform::window::TouchInput c;
    platform::window::Rect r;
    for (WindowId w : {mApp->getMainWindow(), mApp->getSubWindow()}) {
        ASSERT_TRUE(mWindows->getWindowRect(w, &r));
        // Touch positions are screen coordinates in hundredths of a pixel. With the window's left
        // edge at 100 this is 11050, or 110.5 pixels; less the edge and the fraction, the gesture
        // should report 10.
        c.x = (r.left + 10) * 100 + 50;
        c.y = (r.top + 20) * 100;
        // Both windows get the same contact id, so one touch in each result also shows that
        // contacts are kept apart by window.
        c.id = 77;
        c.flags = platform::window::kTouchDown;
        ASSERT_TRUE(mWindows->postTouch(w, &c, 1));
    }
    // Without this wait the update below could run before the message thread has passed the
    // touches on.
    ASSERT_TRUE(drained());
    u32 counts[2] = {};
    f32 x[2] = {};
    runOnFrame([&] {
        EXPECT_EQ(gSystems->gesture->mDeviceNum, 2u);
        gSystems->gesture->update();
        for (u32 d = 0; d < 2; ++d) {
            counts[d] = gSystems->gesture->getResult(d).mCount;
            x[d] = gSystems->gesture->getResult(d).mPos[0][0];
        }
        // The results were copied out above, so the checks need nothing from the gestures after
        // they are deleted on their own thread.
        gSystems->gesture.reset();
    });
    EXPECT_EQ(counts[0], 1u);
    EXPECT_EQ(counts[1], 1u);
    EXPECT_EQ(x[0], 10.0f);
    EXPECT_EQ(x[1], 10.0f);
}

TEST_F(ShellInput, AltF4ClosesTheMainWindow) {
    start(false);
    runOnFrame([] { gSystems->keyboard = std::make_unique<sKeyboard>(); });
    mInput->setKey(0x38, true);  // left Alt
    mInput->setKey(0x3E, true);  // F4
    runOnFrame([] { gSystems->keyboard->update(); });
    // This waits on the run's end and not on another job, because no frame would come to run one
    // after the shell has closed.
    ASSERT_TRUE(waitFor([&] { return mRunEnded.load(); }));
    EXPECT_GE(InputShellMain::mCanCloseCalls.load(), 1u);
}

// The press is kept for the message loop: the keyboard's next update, with
// F4 let go, may come before the loop looks, and the window still closes.
TEST_F(ShellInput, AltF4ClosesTheMainWindowWhenTheKeysGoAtOnce) {
    start(false);
    runOnFrame([] { gSystems->keyboard = std::make_unique<sKeyboard>(); });
    mInput->setKey(0x38, true);  // left Alt
    mInput->setKey(0x3E, true);  // F4
    // Press and release are seen by two updates within one job, so no frame boundary lies between
    // them. The message loop may look at any moment, before or after the release.
    runOnFrame([&] {
        gSystems->keyboard->update();
        mInput->setKey(0x3E, false);
        mInput->setKey(0x38, false);
        gSystems->keyboard->update();
    });
    ASSERT_TRUE(waitFor([&] { return mRunEnded.load(); }));
    EXPECT_GE(InputShellMain::mCanCloseCalls.load(), 1u);
}

TEST_F(ShellInput, AltEnterTogglesFullScreenOncePerPress) {
    FakeRenderView& view = mView;
    // Set before the shell starts, so the view is there from the first frame. TearDown takes it
    // away after the shell has stopped.
    RenderView::setCurrent(&view);
    start(false);
    runOnFrame([] { gSystems->keyboard = std::make_unique<sKeyboard>(); });
    mInput->setKey(0xB8, true);  // right Alt
    mInput->setKey(0x1C, true);  // Enter
    runOnFrame([] { gSystems->keyboard->update(); });
    runOnFrame([] {});  // the next frame starts with the switch
    EXPECT_EQ(view.mSwitches.load(), 1u);
    EXPECT_TRUE(view.mFullScreen.load());
    // The fake gives 1280x720 both as screen size and as render size.
    EXPECT_EQ(view.mLastWidth, 1280u);
    EXPECT_EQ(view.mLastHeight, 720u);
    EXPECT_FALSE(view.mLastForce);
    // One more frame without a keyboard update, so that a switch repeated from the same press
    // would show in the count below.
    runOnFrame([] {});
    runOnFrame([] { gSystems->keyboard->update(); });  // still held: no new press
    runOnFrame([] {});
    EXPECT_EQ(view.mSwitches.load(), 1u);
    mInput->setKey(0x1C, false);
    // An update has to see Enter released. If it were let go and pressed again between two
    // updates, the keyboard would find it down both times and there would be no new press.
    runOnFrame([] { gSystems->keyboard->update(); });
    mInput->setKey(0x1C, true);
    runOnFrame([] { gSystems->keyboard->update(); });
    runOnFrame([] {});
    EXPECT_EQ(view.mSwitches.load(), 2u);
    EXPECT_FALSE(view.mFullScreen.load());
    EXPECT_GT(view.mResets.load(), 0u) << "the device reset runs before every frame";
}

TEST_F(ShellInput, ActivationStopsRumbleAndTradesTheShortcutKeys) {
    platform::input::ShortcutSettings user;
    user.stickyKeysFlags = 0x1FE;
    start(false);
    // Set before the keyboard is made, so these are the settings it finds and must give back
    // later.
    mInput->setShortcutSettings(user);
    mInput->connectController(0, platform::input::kSubtypeGamepad);
    runOnFrame([] {
        gSystems->pads = std::make_unique<sPad>();
        gSystems->keyboard = std::make_unique<sKeyboard>();
    });
    // 0x1FE without the bits 0x0C is 0x1F2. The window is already active when the keyboard is
    // made, so making it is enough to suppress them.
    EXPECT_EQ(mInput->shortcutSettings().stickyKeysFlags, 0x1F2u) << "suppressed while active";

    const sPad* pads = gSystems->pads.get();
    post(mApp->getMainWindow(), EventType::ActivateApp, 0);
    // The whole settings are compared here, not just the one flag word, so nothing else may stay
    // changed.
    EXPECT_TRUE(waitFor([&] { return mInput->shortcutSettings() == user; })) << "the user's own while inactive";
    EXPECT_TRUE(waitFor([&] {
        // Each pad must have its stop requested, those without a controller too.
        for (const sPad::Pad& pad : pads->mPad)
            if (!pad.isStopRequested()) return false;
        return true;
    }));
    EXPECT_FALSE(mApp->isActive());

    post(mApp->getMainWindow(), EventType::ActivateApp, 1);
    EXPECT_TRUE(waitFor([&] { return mInput->shortcutSettings().stickyKeysFlags == 0x1F2u; }));
    EXPECT_TRUE(mApp->isActive());
}

TEST_F(ShellInput, ALostFocusDropsTheNextMotionAndLetsTheCursorGo) {
    start(false);
    runOnFrame([] { gSystems->mouse = std::make_unique<sMouse>(); });
    // Taken before the event is posted, since the cursor may have been let go earlier while the
    // shell started.
    const u32 releases = mInput->cursorClipReleaseCount();
    post(mApp->getMainWindow(), EventType::KillFocus);
    // The flag is set before the cursor is let go.
    ASSERT_TRUE(waitFor([&] { return mInput->cursorClipReleaseCount() > releases; }));
    mInput->moveMouse(10, 10, 0);
    // Starts at -1 so that the 0 expected below can only come from the mouse's record.
    s32 dx = -1;
    runOnFrame([&] {
        EXPECT_TRUE(gSystems->mouse->getDropNextMotion());
        gSystems->mouse->update();
        dx = gSystems->mouse->mRecord[0].mDx;
    });
    EXPECT_EQ(dx, 0);
}

TEST_F(ShellInput, MousePositionsAreInRenderPixels) {
    // Must be written before start, so that the windows are made at the size the rectangles below
    // assume.
    ASSERT_TRUE(VxRegistry::getInstance().writeString("DISPLAY", "Resolution", "2560x1440"));
    FakeRenderView& view = mView;
    start(true);
    mInput->setCursor(mApp->getMainWindow(), 1000, 600);
    mInput->setCursor(mApp->getSubWindow(), 2000, 1200);
    struct Case {
        const char* what;
        s32 rect[4];
        u32 width, height;
        bool fullScreen;
        s32 main[2];
        s32 sub[2];
    };
    // For "picture offset" the rectangle is 2160 by 1216 and the render size 1080 by 608, so a
    // cursor at 1000, 600 gives (1000 - 200) / 2 = 400 and (600 - 100) / 2 = 250. With a zero
    // width on either side there is no scale, and the position is expected back unchanged.
    const Case cases[] = {
        // The picture fills the client area at twice its size: halved. The
        // sub window is mapped the same way (not at a third).
        {"halved", {0, 0, 2560, 1440}, 1280, 720, false, {500, 300}, {1000, 600}},
        {"one to one", {0, 0, 2560, 1440}, 2560, 1440, false, {1000, 600}, {2000, 1200}},
        {"picture offset", {200, 100, 2360, 1316}, 1080, 608, false, {400, 250}, {900, 550}},
        {"zero-size rectangle", {0, 0, 0, 1440}, 1280, 720, false, {1000, 600}, {2000, 1200}},
        {"zero render size", {0, 0, 2560, 1440}, 0, 720, false, {1000, 600}, {2000, 1200}},
        {"full screen", {0, 0, 2560, 1440}, 1280, 720, true, {500, 300}, {1000, 600}},
    };
    for (const Case& c : cases) {
        // The view is current only inside the job below, so no frame reads these fields while they
        // are being changed.
        for (int i = 0; i < 4; ++i) view.mRect[i] = c.rect[i];
        view.mWidth = c.width;
        view.mHeight = c.height;
        view.mFullScreen = c.fullScreen;
        s32 got[4] = {};
        runOnFrame([&] {
            RenderView::setCurrent(&view);
            // Made in the first case and kept for the rest, so later cases also show that a
            // changed picture is picked up.
            if (!gSystems->mouse) gSystems->mouse = std::make_unique<sMouse>();
            gSystems->mouse->update();
            got[0] = gSystems->mouse->mRecord[0].mX;
            got[1] = gSystems->mouse->mRecord[0].mY;
            got[2] = gSystems->mouse->mRecord[1].mX;
            got[3] = gSystems->mouse->mRecord[1].mY;
            RenderView::setCurrent(nullptr);
        });
        EXPECT_EQ(got[0], c.main[0]) << c.what;
        EXPECT_EQ(got[1], c.main[1]) << c.what;
        EXPECT_EQ(got[2], c.sub[0]) << c.what;
        EXPECT_EQ(got[3], c.sub[1]) << c.what;
    }
}

TEST_F(ShellInput, AJoysticksProductNameGoesToTheJoypadSection) {
    start(false);
    mInput->plugJoystick("Arcade Stick 3000");
    // The joystick is plugged in first and the pads are never updated here, so the name has to be
    // passed on while they are being made.
    runOnFrame([] { gSystems->pads = std::make_unique<sPad>(); });
    EXPECT_STREQ(mApp->getGroupNote(sApp::GROUP_JOYPAD), "Arcade Stick 3000");
    EXPECT_STREQ(VxRegistry::getInstance().readString("JOYPAD", "ProductName", "").getText(), "Arcade Stick 3000");
}

}  // namespace shell_input_test
