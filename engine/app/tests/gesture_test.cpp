// Touch gestures, scripted as touch messages of the window back end that
// go through the touch listener registry to the gesture system.

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <thread>
#include <vector>

#include "engine/app/RenderView.h"
#include "engine/app/TouchReceiver.h"
#include "engine/app/sGesture.h"
#include "engine/app/sMouse.h"
#include "platform/window/Window.h"
#include "testing/PacedMain.h"

namespace gesture_test {

using platform::window::Event;
using platform::window::EventType;
using platform::window::HeadlessBackend;
using platform::window::kTouchDown;
using platform::window::kTouchMove;
using platform::window::kTouchUp;
using platform::window::TouchInput;
using platform::window::WindowId;

namespace {

// A receiver that counts what reaches it.
class CountingReceiver : public TouchReceiver {
public:
    CountingReceiver() : TouchReceiver(0) { registerListener(0); }
    void onTouchDown(const TouchEvent& e) override { record(e); }
    void onTouchMove(const TouchEvent& e) override { record(e); }
    void onTouchUp(const TouchEvent& e) override { record(e); }

    struct Seen {
        u32 device;
        u32 id;
        u32 action;
        s32 x;
        s32 y;
    };
    // Holds one entry for each callback, in the order of arrival. The values are copied out of the
    // event, so the tests can look at them after the callback has returned.
    std::vector<Seen> seen;

private:
    void record(const TouchEvent& e) {
        // On failure this leaves only record, so the event is not stored and the test itself goes
        // on.
        ASSERT_EQ(e.mCount, 1u);
        seen.push_back({e.mDevice, e.mpPoints[0].mId, e.mpPoints[0].mAction, e.mpPoints[0].mX, e.mpPoints[0].mY});
    }
};

// Runs each test on a manual clock and a headless window back end. A touch reaches the gesture
// tables when it is posted, but the result shows it only after the next mGesture.update(), so the
// tests alternate touch and update.
class Gestures : public testing::Test {
protected:
    void SetUp() override {
        // The main window's client area starts at (100, 50) on the screen;
        // the sub window's at (2000, 0).
        platform::window::WindowDesc d;
        d.clientWidth = 1280;
        d.clientHeight = 720;
        d.x = 100;
        d.y = 50;
        mMain = mWindows.createWindow(d, nullptr, nullptr);
        d.x = 2000;
        d.y = 0;
        // The same descriptor serves both windows, so the sub window has the main window's size
        // and differs only in its origin.
        mSub = mWindows.createWindow(d, nullptr, nullptr);
        ASSERT_TRUE(mWindows.registerTouch(mMain));
        ASSERT_TRUE(mWindows.registerTouch(mSub));
        // Two devices, because the sub window's touches are read back from device 1.
        mGesture.mDeviceNum = 2;
        mGesture.update();  // makes the receiver
        ASSERT_TRUE(mGesture.isReceiverAttached());
    }
    // The routing mode is global and outlives the fixture. A test that leaves it at 2 would keep
    // touches from the tests that run after it.
    void TearDown() override { setTouchRoutingMode(3); }

    // One touch message on the window, at client (x, y), decoded as the
    // shell's window procedure decodes it.
    void touch(WindowId window, u32 id, f32 x, f32 y, u32 flags) {
        platform::window::Rect r;
        ASSERT_TRUE(mWindows.getWindowRect(window, &r));
        TouchInput c;
        // Touch messages carry screen positions in hundredths of a pixel, so the window's origin
        // is added before scaling. Client (300.5, 200.75) on the main window becomes (40050,
        // 25075).
        c.x = static_cast<int32_t>((static_cast<f32>(r.left) + x) * 100.0f);
        c.y = static_cast<int32_t>((static_cast<f32>(r.top) + y) * 100.0f);
        c.id = id;
        c.flags = flags;
        // A fatal assertion in this helper ends only the helper. The calling test carries on and
        // then fails on its own expectations.
        ASSERT_TRUE(mWindows.postTouch(window, &c, 1));
        Event e;
        ASSERT_TRUE(mWindows.waitEvent(&e, 0));
        ASSERT_EQ(e.type, EventType::Touch);
        // The last argument marks the sub window, whose touches are delivered as device 1.
        decodeTouchInput(mWindows, e.window, static_cast<u32>(e.param2), static_cast<u64>(e.param1), window == mSub);
    }

    void advanceMs(u32 ms) { mClock.clock().advanceMs(ms); }
    const sGesture::Result& result(u32 device = 0) const { return mGesture.getResult(device); }

    // Declared first, so the manual clock is in place before the gesture system is built and is
    // still there when it is destroyed.
    ManualClockScope mClock;
    HeadlessBackend mWindows;
    WindowId mMain = 0;
    WindowId mSub = 0;
    sGesture mGesture;
};

}  // namespace

TEST_F(Gestures, ATapBetweenTwoUpdatesIsActiveBeganAndReleasedOnce) {
    touch(mMain, 42, 300.5f, 200.75f, kTouchDown);
    touch(mMain, 42, 310.0f, 205.0f, kTouchUp);
    mGesture.update();
    ASSERT_EQ(result().mCount, 1u);
    EXPECT_EQ(result().mGestureId[0], 42u);
    // The position is that of the up message, the last report before the update, not that of the
    // down at 300.5.
    EXPECT_EQ(result().mPos[0][0], 310.0f);
    EXPECT_EQ(result().mPos[0][1], 205.0f);
    ASSERT_EQ(result().mBeganCount, 1u);
    // This is an index into the result's own list, while mReleasedId below holds the gesture's id.
    EXPECT_EQ(result().mBeganIndex[0], 0u);
    ASSERT_EQ(result().mReleasedCount, 1u);
    EXPECT_EQ(result().mReleasedId[0], 42u);
    EXPECT_EQ(mGesture.getControlWord(0) & sGesture::CONTROL_TOUCHING, 1u);
    EXPECT_EQ(mGesture.getDeviceState(0).mOn, 1u);

    mGesture.update();
    EXPECT_EQ(result().mCount, 0u);
    EXPECT_EQ(result().mReleasedCount, 0u);
    EXPECT_EQ(mGesture.getTable(0).mCount, 0u);
    // The off edge comes one update after the release was reported, because the tap still counted
    // as touching in the update before.
    EXPECT_EQ(mGesture.getDeviceState(0).mOff, 1u);

    // One contact with the down and up flags: down first, then up.
    touch(mMain, 7, 10.0f, 10.0f, kTouchDown | kTouchUp);
    mGesture.update();
    EXPECT_EQ(result().mCount, 1u);
    EXPECT_EQ(result().mReleasedCount, 1u);
}

TEST_F(Gestures, AFingerSilentForTooLongIsReleasedWithoutBeingActive) {
    touch(mMain, 1, 100.0f, 100.0f, kTouchDown);
    mGesture.update();
    ASSERT_EQ(result().mCount, 1u);
    advanceMs(100);
    mGesture.update();
    EXPECT_EQ(result().mCount, 1u) << "100 ms is not over the limit";
    EXPECT_EQ(result().mReleasedCount, 0u);
    // Now 101 ms have passed since the last report, the first whole millisecond over the limit.
    // The finger is released and is missing from the active list in the same update, unlike a tap,
    // which shows up in both.
    advanceMs(1);
    mGesture.update();
    EXPECT_EQ(result().mCount, 0u);
    ASSERT_EQ(result().mReleasedCount, 1u);
    EXPECT_EQ(result().mReleasedId[0], 1u);

    // On a nanosecond counter a long silence must not overflow the
    // conversion (the touch would stay for ever).
    touch(mMain, 2, 100.0f, 100.0f, kTouchDown);
    mGesture.update();
    // 20 seconds are 20,000,000,000 ns, more than 32 bits can hold.
    advanceMs(20000);
    mGesture.update();
    EXPECT_EQ(result().mCount, 0u);
    EXPECT_EQ(result().mReleasedCount, 1u);
    EXPECT_EQ(mGesture.getTable(0).mCount, 0u);
}

TEST_F(Gestures, ANeighbourJoinsTheFirstFingersGestureAndLeavesWhenItStrays) {
    touch(mMain, 1, 100.0f, 100.0f, kTouchDown);
    mGesture.update();
    // 30 px from the first finger is near enough to join it.
    touch(mMain, 2, 130.0f, 100.0f, kTouchDown);
    mGesture.update();
    ASSERT_EQ(result().mCount, 1u) << "no gesture of its own";
    EXPECT_EQ(result().mGestureId[0], 1u);
    const sGesture::TouchTable& t = mGesture.getTable(0);
    ASSERT_EQ(t.mCount, 2u);
    EXPECT_EQ(t.mGestureId[1], 1u);
    // mPrev and mNext are table indices, not ids: entry 1 follows entry 0 and entry 0 leads to
    // entry 1.
    EXPECT_EQ(t.mPrev[1], 0);
    EXPECT_EQ(t.mNext[0], 1);

    touch(mMain, 2, 149.0f, 100.0f, kTouchMove);  // 49 px: stays
    mGesture.update();
    EXPECT_EQ(mGesture.getTable(0).mCount, 2u);
    touch(mMain, 2, 151.0f, 100.0f, kTouchMove);  // 51 px: leaves
    mGesture.update();
    // The finger that strayed is dropped from the table. It does not start a gesture of its own,
    // and the first finger's gesture continues.
    EXPECT_EQ(mGesture.getTable(0).mCount, 1u);
    EXPECT_EQ(mGesture.getTable(0).mRawId[0], 1u);
    EXPECT_EQ(result().mCount, 1u);
    // Its later reports are for an unknown id: ignored.
    touch(mMain, 2, 151.0f, 100.0f, kTouchUp);
    mGesture.update();
    EXPECT_EQ(result().mReleasedCount, 0u);
}

TEST_F(Gestures, AReusedRawIdGetsTheNextFreeGestureId) {
    touch(mMain, 5, 100.0f, 100.0f, kTouchDown);
    mGesture.update();
    touch(mMain, 6, 120.0f, 100.0f, kTouchDown);
    mGesture.update();
    ASSERT_EQ(mGesture.getTable(0).mGestureId[1], 5u);

    // The root lifts while its neighbour stays: no release, the gesture
    // lives on with the neighbour (shown at its position in this update,
    // since the neighbour reported).
    touch(mMain, 6, 125.0f, 100.0f, kTouchMove);
    touch(mMain, 5, 100.0f, 100.0f, kTouchUp);
    mGesture.update();
    EXPECT_EQ(result().mReleasedCount, 0u);
    ASSERT_EQ(result().mCount, 1u);
    EXPECT_EQ(result().mGestureId[0], 5u);
    EXPECT_EQ(result().mPos[0][0], 125.0f);
    ASSERT_EQ(mGesture.getTable(0).mCount, 1u);

    // Far from the neighbour at x 125, so this finger starts a gesture instead of joining the one
    // still alive under id 5.
    touch(mMain, 5, 600.0f, 400.0f, kTouchDown);
    mGesture.update();
    ASSERT_EQ(result().mCount, 2u);
    // Gesture id 5 is still taken, so the new one gets 5 + 256 = 261.
    EXPECT_EQ(result().mGestureId[1], 261u);

    // The neighbour's release is the gesture's.
    touch(mMain, 6, 120.0f, 100.0f, kTouchUp);
    mGesture.update();
    ASSERT_EQ(result().mReleasedCount, 1u);
    // The finger lifted has raw id 6, but the release carries the gesture id, which came from the
    // root that lifted earlier.
    EXPECT_EQ(result().mReleasedId[0], 5u);
}

TEST_F(Gestures, SubWindowTouchesGoToTableOneWhateverTheMapping) {
    mGesture.mDeviceMapping = 1;
    touch(mSub, 9, 40.0f, 30.0f, kTouchDown);
    mGesture.update();
    EXPECT_EQ(result(0).mCount, 0u);
    ASSERT_EQ(result(1).mCount, 1u);
    EXPECT_EQ(result(1).mPos[0][0], 40.0f);
    EXPECT_EQ(result(1).mPos[0][1], 30.0f);

    // Reset of device 0 is device 1 under the mapping.
    mGesture.resetDevice(0);
    EXPECT_EQ(mGesture.getTable(1).mCount, 0u);
}

TEST_F(Gestures, NothingArrivesOutsideRoutingModeThreeWithSuppressOrWhenDisabled) {
    CountingReceiver counter;
    CountingReceiver disabled;
    // This receiver stays registered and is merely switched off, so it must see nothing even when
    // the other one does.
    disabled.setEnabled(false);

    mGesture.setGestureSet(2);
    EXPECT_EQ(getTouchRoutingMode(), 2);
    touch(mMain, 1, 10.0f, 10.0f, kTouchDown);
    mGesture.update();
    EXPECT_TRUE(counter.seen.empty());
    EXPECT_EQ(result().mCount, 0u);

    mGesture.setGestureSet(3);
    // Goes straight to the registry with no window message. The routing mode is 3 again, so the
    // mode is not what holds this one back.
    TouchListenerRegistry::instance().broadcastDown(1, 1, 10.0f, 10.0f, 0);
    EXPECT_TRUE(counter.seen.empty());

    touch(mSub, 3, 12.9f, -4.9f, kTouchDown | kTouchMove);
    // One contact with two flags gives two callbacks, the down before the move.
    ASSERT_EQ(counter.seen.size(), 2u);
    EXPECT_EQ(counter.seen[0].device, 1u);
    EXPECT_EQ(counter.seen[0].action, TouchPoint::ACTION_DOWN);
    EXPECT_EQ(counter.seen[1].action, TouchPoint::ACTION_MOVE);
    EXPECT_EQ(counter.seen[0].x, 12) << "truncated to whole pixels";
    // Truncation goes toward zero: -4.9 becomes -4, where rounding down would give -5. Client
    // positions may be negative.
    EXPECT_EQ(counter.seen[0].y, -4);
    EXPECT_TRUE(disabled.seen.empty());
}

TEST_F(Gestures, AFailedReadDropsTheMessage) {
    mWindows.setTouchReadFails(true);
    // Posting and fetching the message still succeed, so the helper's assertions hold. Only the
    // read while decoding fails.
    touch(mMain, 1, 10.0f, 10.0f, kTouchDown);
    mWindows.setTouchReadFails(false);
    mGesture.update();
    EXPECT_EQ(result().mCount, 0u);
    EXPECT_EQ(mWindows.openTouchInputCount(), 0u) << "the handle was closed";
}

TEST_F(Gestures, SixteenTouchesPerDeviceAtMost) {
    // The touches lie 100 px apart, too far to join one another, so each makes its own gesture.
    // The seventeenth, id 116, finds the table full and is dropped.
    for (u32 i = 0; i < 17; ++i) touch(mMain, 100 + i, 100.0f * static_cast<f32>(i), 0.0f, kTouchDown);
    mGesture.update();
    EXPECT_EQ(mGesture.getTable(0).mCount, 16u);
    EXPECT_EQ(result().mCount, 16u);
    // A slot freed lets the next touch in.
    touch(mMain, 100, 0.0f, 0.0f, kTouchUp);
    mGesture.update();
    touch(mMain, 200, 5000.0f, 0.0f, kTouchDown);
    mGesture.update();
    EXPECT_EQ(mGesture.getTable(0).mCount, 16u);
    // The table stays packed: when entry 0 left, the others moved down, and the new touch went to
    // the end, not into slot 0.
    EXPECT_EQ(mGesture.getTable(0).mRawId[15], 200u);
}

namespace {

// Receivers whose memory outlives them, so that a delivery after deletion
// would be seen rather than crash.
std::atomic<bool> gDeleted[64];
std::atomic<u32> gLateDeliveries{0};

class WatchedReceiver : public TouchReceiver {
public:
    explicit WatchedReceiver(u32 index) : TouchReceiver(0), mIndex(index) { registerListener(0); }
    // Leaves the registry while the object is still a whole WatchedReceiver. By the time a base
    // destructor ran, mIndex would be gone and a delivery would no longer reach this class's
    // override.
    ~WatchedReceiver() override { unregisterListener(); }
    void onTouchDown(const TouchEvent&) override {
        if (gDeleted[mIndex].load()) ++gLateDeliveries;
    }

private:
    u32 mIndex;
};

}  // namespace

TEST(TouchRegistry, ReceiversComeAndGoWhileTheMessageThreadDelivers) {
    std::atomic<bool> stop{false};
    std::thread deliverer([&] {
        while (!stop.load()) TouchListenerRegistry::instance().broadcastDown(0, 1, 1.0f, 1.0f, 0);
    });
    // Static storage keeps a destroyed receiver's slot readable. With 64 slots a slot is reused
    // only 64 rounds later, so its deleted flag stands long enough to catch a late delivery.
    alignas(WatchedReceiver) static unsigned char memory[64][sizeof(WatchedReceiver)];
    for (u32 round = 0; round < 200; ++round) {
        const u32 i = round % 64;
        // Must be cleared before the receiver is built, since deliveries may start as soon as its
        // constructor registers it.
        gDeleted[i] = false;
        auto* r = new (memory[i]) WatchedReceiver(i);
        r->~WatchedReceiver();
        // Set only after the destructor has returned, so the counter records deliveries that come
        // after destruction.
        gDeleted[i] = true;
    }
    // The gesture system's own receiver leaves the registry before its part
    // goes, too (the thread sanitizer sees a delivery into a receiver being
    // destroyed).
    for (u32 round = 0; round < 200; ++round) delete new GestureTouchReceiver();
    stop = true;
    // The join comes before the checks, so no delivery can still be under way when the counter is
    // read.
    deliverer.join();
    EXPECT_EQ(gLateDeliveries.load(), 0u);
    // The registry is shared by the whole process, so this also needs every receiver of the tests
    // run before to have left it.
    EXPECT_EQ(TouchListenerRegistry::instance().getCount(), 0u);
}

namespace {

class PictureView : public RenderView {
public:
    void getDisplayRect(s32 rect[4]) const override { rect[0] = rect[1] = rect[2] = rect[3] = 0; }
    void getRenderSize(u32* w, u32* h) const override {
        *w = 1280;
        *h = 720;
    }
    bool isFullScreen() const override { return false; }
    // Screen and picture have the same size, so a mouse at x 150 gives a gesture at 150.0f.
    void getScreenSize(u32* w, u32* h) const override { getRenderSize(w, h); }
    void setScreenSize(u32, u32, bool, bool) override {}
    void resetDevice() override {}
};

}  // namespace

TEST_F(Gestures, TheMouseStandsInForAFinger) {
    PictureView view;
    RenderView::setCurrent(&view);
    sMouse mouse;
    sMouse::Record& r = mouse.mRecord[0];
    auto step = [&](bool down, s32 x, s32 y) {
        // The old buttons must be saved before the new ones are written: a press is a button set
        // in mButtons but not in mOld.
        r.mOld = r.mButtons;
        r.mButtons = down ? 1u : 0u;
        r.mX = x;
        r.mY = y;
        mGesture.simulateFromMouse();
        mGesture.update();
    };
    step(true, 100, 200);
    ASSERT_EQ(result().mCount, 1u);
    EXPECT_EQ(result().mGestureId[0], 0x1234ABCDu);
    EXPECT_EQ(result().mBeganCount, 1u);
    step(true, 150, 200);
    ASSERT_EQ(result().mCount, 1u);
    EXPECT_EQ(result().mPos[0][0], 150.0f);
    // The button was already down, so this is the same gesture moved by 50 px, not a new one.
    EXPECT_EQ(result().mBeganCount, 0u);
    step(false, 150, 200);
    EXPECT_EQ(result().mReleasedCount, 1u);
    // A press that starts outside the picture does not count, even when
    // it moves in.
    step(true, 1281, 200);
    // The button is held from the step before, so there is no fresh press inside the picture and
    // no gesture starts.
    step(true, 500, 200);
    EXPECT_EQ(result().mCount, 0u);
    step(false, 500, 200);
    EXPECT_EQ(result().mReleasedCount, 0u);
    // The view is a local of this test, so the current pointer must be cleared before it goes out
    // of scope.
    RenderView::setCurrent(nullptr);
}

}  // namespace gesture_test
