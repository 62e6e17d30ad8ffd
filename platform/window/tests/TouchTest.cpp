/*
 * Follows touch contacts from their source to their release, first on the headless back end, then
 * on the SDL one. A batch of contacts arrives as one Touch event whose param1 is a handle and
 * whose param2 is the number of contacts. The handle is exchanged for the contacts with
 * getTouchInput, which has to happen before dispatch, since dispatch closes it. Windows receive
 * touches only after registerTouch, and openTouchInputCount shows whether a batch is still held.
 */
#include "platform/window/SdlBackend.h"
#include "platform/window/Window.h"
#include "platform/window/tests/ScopedEnv.h"
#include "platform/window/tests/TestWindowDesc.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

using namespace platform::window;
using platform::window::testing_window::desc;

namespace {

TouchInput contact(int32_t x, int32_t y, uint32_t id, uint32_t flags) {
    TouchInput t;
    t.x = x;
    t.y = y;
    t.id = id;
    t.flags = flags;
    return t;
}

}  // namespace

TEST(HeadlessTouch, ContactsArriveWithTheirEventAndAreFreedByDispatch) {
    HeadlessBackend windows;
    const WindowId w = windows.createWindow(desc("Main", 100, 50, 640, 480), nullptr, nullptr);
    ASSERT_NE(w, 0u);
    const TouchInput two[] = {contact(12345, 6789, 7, kTouchDown), contact(200, 300, 8, kTouchMove | kTouchUp)};

    // Only a window that takes touch input gets touch messages.
    EXPECT_FALSE(windows.postTouch(w, two, 2));
    ASSERT_TRUE(windows.registerTouch(w));
    // Registration does not relax the other checks: an empty batch and an unknown window are still
    // refused, so the next event waited for is the one posted below.
    EXPECT_FALSE(windows.postTouch(w, two, 0));
    EXPECT_FALSE(windows.postTouch(999, two, 2));
    ASSERT_TRUE(windows.postTouch(w, two, 2));

    Event e;
    ASSERT_TRUE(windows.waitEvent(&e, 0));
    EXPECT_EQ(e.type, EventType::Touch);
    EXPECT_EQ(e.window, w);
    EXPECT_EQ(e.param2, 2);
    const uint64_t handle = static_cast<uint64_t>(e.param1);

    TouchInput got[2];
    EXPECT_FALSE(windows.getTouchInput(handle, 1, got)) << "the count must be the event's";
    // Only one batch has been posted, so the next number up names no open handle.
    EXPECT_FALSE(windows.getTouchInput(handle + 1, 2, got));
    ASSERT_TRUE(windows.getTouchInput(handle, 2, got));
    EXPECT_EQ(got[0].x, 12345);
    EXPECT_EQ(got[0].y, 6789);
    EXPECT_EQ(got[0].id, 7u);
    EXPECT_EQ(got[1].flags, kTouchMove | kTouchUp);

    // A scripted failed read; the contacts stay until the handle closes.
    windows.setTouchReadFails(true);
    EXPECT_FALSE(windows.getTouchInput(handle, 2, got));
    windows.setTouchReadFails(false);
    EXPECT_TRUE(windows.getTouchInput(handle, 2, got));
    EXPECT_EQ(windows.openTouchInputCount(), 1u);

    // Dispatch frees them after the procedure, for a live window as for one
    // that is gone.
    windows.dispatch(e);
    EXPECT_EQ(windows.openTouchInputCount(), 0u);
    EXPECT_FALSE(windows.getTouchInput(handle, 2, got));
    ASSERT_TRUE(windows.postTouch(w, two, 1));
    ASSERT_TRUE(windows.waitEvent(&e, 0));
    // The event is already out of the queue when its window goes, so its contacts are still held
    // and dispatch has to release them without a live window.
    windows.destroyWindow(w);
    windows.dispatch(e);
    EXPECT_EQ(windows.openTouchInputCount(), 0u);
    windows.closeTouchInput(12345);  // unknown: nothing
}

TEST(HeadlessTouch, ScreenPointsMapToTheClientArea) {
    HeadlessBackend windows;
    const WindowId w = windows.createWindow(desc("Main", 100, 50, 640, 480), nullptr, nullptr);
    int32_t x = 123, y = 456;
    ASSERT_TRUE(windows.screenToClient(w, &x, &y));
    // The client area starts at the window's own corner here, with no frame between: 123 - 100 =
    // 23 and 456 - 50 = 406.
    EXPECT_EQ(x, 23);
    EXPECT_EQ(y, 406);
    EXPECT_FALSE(windows.screenToClient(999, &x, &y));
}

namespace {

class SdlTouch : public testing::Test {
protected:
    void SetUp() override {
        // The variables have to be in place before createSdl, because SDL picks its video driver
        // when video starts. The dummy driver needs no display.
        mEnv.set("SDL_VIDEODRIVER", "dummy");
        mEnv.set("DISPLAY", nullptr);
        mEnv.set("WAYLAND_DISPLAY", nullptr);
        mBackend = createSdl();
        ASSERT_TRUE(mBackend) << SDL_GetError();
    }
    void TearDown() override { mBackend.reset(); }

    // Takes x and y as fractions of the window, as SDL reports fingers. An id of 0 sends the event
    // with a window number that belongs to no window of the test.
    void pushFinger(WindowId id, Uint32 type, SDL_FingerID finger, float x, float y) {
        SDL_Event e;
        SDL_zero(e);
        e.type = type;
        e.tfinger.windowID = id ? SDL_GetWindowID(sdlWindowOf(*mBackend, id)) : 12345;
        e.tfinger.fingerId = finger;
        e.tfinger.x = x;
        e.tfinger.y = y;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }

    ScopedEnv mEnv;
    std::unique_ptr<Backend> mBackend;
};

}  // namespace

TEST_F(SdlTouch, FingersBecomeTouchContactsInScreenHundredths) {
    const WindowId w = mBackend->createWindow(desc("Main", 40, 30, 400, 200), nullptr, nullptr);
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(mBackend->registerTouch(w));
    int left = 0, top = 0;
    // The expected points are built on the position SDL reports, not on the 40, 30 asked for.
    SDL_GetWindowPosition(sdlWindowOf(*mBackend, w), &left, &top);

    // 0x100000007 is 7 in its low 32 bits, so the down carries the same contact id as the move and
    // the up that follow.
    pushFinger(w, SDL_FINGERDOWN, 0x100000007ll, 0.5f, 0.25f);
    pushFinger(w, SDL_FINGERMOTION, 7, 0.25f, 0.5f);
    pushFinger(w, SDL_FINGERUP, 7, 0.25f, 0.5f);
    pushFinger(0, SDL_FINGERDOWN, 9, 0.5f, 0.5f);  // no window of ours: dropped

    struct Want {
        uint32_t flags;
        int32_t x;
        int32_t y;
    };
    // The fractions scale by the 400 x 200 client size: 0.5 and 0.25 give 200 and 50. With the
    // window at 40, 30 the down is expected at 24000, 8000.
    const Want wants[] = {{kTouchDown, (left + 200) * 100, (top + 50) * 100},
                          {kTouchMove, (left + 100) * 100, (top + 100) * 100},
                          {kTouchUp, (left + 100) * 100, (top + 100) * 100}};
    std::vector<Event> touches;
    Event e;
    // Ends at the first 20 ms without an event; events of other types are dropped undispatched.
    while (mBackend->waitEvent(&e, 20))
        if (e.type == EventType::Touch) touches.push_back(e);
    ASSERT_EQ(touches.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(touches[i].window, w);
        ASSERT_EQ(touches[i].param2, 1);
        TouchInput got;
        ASSERT_TRUE(mBackend->getTouchInput(static_cast<uint64_t>(touches[i].param1), 1, &got));
        EXPECT_EQ(got.flags, wants[i].flags) << i;
        EXPECT_EQ(got.x, wants[i].x) << i;
        EXPECT_EQ(got.y, wants[i].y) << i;
        EXPECT_EQ(got.id, 7u) << "the finger's low 32 bits";
        int32_t cx = got.x / 100, cy = got.y / 100;
        ASSERT_TRUE(mBackend->screenToClient(w, &cx, &cy));
        EXPECT_EQ(cx, i == 0 ? 200 : 100);
        EXPECT_EQ(cy, i == 0 ? 50 : 100);
        mBackend->dispatch(touches[i]);
    }
    EXPECT_EQ(mBackend->openTouchInputCount(), 0u);
}
