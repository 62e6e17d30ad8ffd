/*
 * Turns the current cursor and mouse device state into two per-window records once per update.
 * update() moves the last button word aside and clears the rest, read() fills in what it can, and
 * the edge and repeat words are then derived from the old and new words. That order matters: an
 * update without a reading sees no buttons down, so held ones come out as released. The instance
 * pointer is published and withdrawn under one mutex, which the motion-drop call from the other
 * thread also takes.
 */
#include "engine/app/sMouse.h"

#include <cmath>
#include <mutex>

#include "engine/app/InputCommon.h"
#include "engine/app/RenderView.h"
#include "engine/app/sApp.h"
#include "engine/core/VxPropertyList.h"

VX_DTI_DEFINE(sMouse, cSystem, 0);

std::atomic<sMouse*> sMouse::sInstance{nullptr};

namespace {

// Serialises the shell's calls (message thread) with the system's end.
std::mutex gMouseShellCalls;

// A relative axis x MouseBaseSpeed, truncated toward zero and held inside
// 32 bits.
s32 scaled(s32 value, f32 speed) {
    const f64 v = std::trunc(static_cast<f64>(value) * static_cast<f64>(speed));
    // NaN fails both limit tests below, so it must be caught first; casting it, or an out-of-range
    // value, to s32 is undefined. In range, -3 x 0.5 = -1.5 gives -1.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 0x7FFFFFFF;
    if (v <= -2147483648.0) return -0x7FFFFFFF - 1;
    return static_cast<s32>(v);
}

// (p - origin) x size / extent in 64 bits, truncated toward zero.
s32 mapAxis(s32 p, s32 origin, u32 size, s32 extent) {
    // The extent must not be zero. With origin 100, size 1280 and extent 1600, p = 500 gives 400 x
    // 1280 / 1600 = 320; a cursor left of the origin gives a negative result.
    const s64 v = (static_cast<s64>(p) - origin) * static_cast<s64>(size) / extent;
    return v > 0x7FFFFFFF ? 0x7FFFFFFF : (v < -0x7FFFFFFFll - 1 ? -0x7FFFFFFF - 1 : static_cast<s32>(v));
}

}  // namespace

sMouse::sMouse() {
    mpInput = &platform::input::current();
    mDevice = mpInput->openMouse();
    {
        std::lock_guard<std::mutex> lock(gMouseShellCalls);
        sInstance.store(this, std::memory_order_release);
    }
    if (sApp* app = sApp::getInstance()) {
        VxProperty speed{};
        speed.initMember(this, VX_TYPE_F32, "MouseBaseSpeed", &MouseBaseSpeed, 0, 0);
        app->addFloatOption(sApp::GROUP_GAME, speed, 0.1f, 8.0f, nullptr, 0);
    }
}

sMouse::~sMouse() {
    {
        std::lock_guard<std::mutex> lock(gMouseShellCalls);
        sMouse* self = this;
        // Cleared only if it still points here, so ending an older instance leaves a newer one
        // published.
        sInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    }
    if (mDevice) mpInput->close(mDevice);
}

void sMouse::dropNextMotion() {
    // Held across both the lookup and the store: the destructor needs the same mutex, so the
    // object cannot go away in between.
    std::lock_guard<std::mutex> lock(gMouseShellCalls);
    if (sMouse* mouse = getInstance()) mouse->setDropNextMotion();
}

void sMouse::registerProperties(VxPropertyList* list) {
    cSystem::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mRepeatStartTime", &mRepeatStartTime);
    list->addMember<VX_TYPE_U32>(this, "mRepeatTime", &mRepeatTime);
    list->addMember<VX_TYPE_BOOL>(this, "mActive", &mActive);
}

void sMouse::update() {
    for (Record& r : mRecord) {
        r.mOld = r.mButtons;
        r.mButtons = 0;
        r.mDx = r.mDy = r.mWheel = 0;
    }
    mpInput->releaseCursorClip();
    const sApp* app = sApp::getInstance();
    // No sApp counts as active. When the read is skipped, mX and mY keep their last values.
    if ((!app || app->isActive()) && mActive) read();

    const u64 now = nInput::mainClockMs();
    for (Record& r : mRecord) {
        // Old 011 and new 110 give changed 101, pressed 100 and released 001.
        r.mChg = r.mButtons ^ r.mOld;
        r.mTrg = r.mButtons & ~r.mOld;
        r.mRel = r.mOld & ~r.mButtons;
        r.mRep = 0;
        for (u32 n = 0; n < kButtons; ++n) {
            const u32 bit = 1u << n;
            if (nInput::repeatPulse((r.mButtons & bit) != 0, (r.mOld & bit) != 0, &r.mButtonTime[n], now,
                                    mRepeatStartTime, mRepeatTime))
                r.mRep |= bit;
        }
    }
}

void sMouse::read() {
    // Where the picture lies and what it is measured against.
    s32 display[4] = {0, 0, 0, 0};
    u32 width = 0, height = 0;
    bool fullScreen = false;
    RenderView* view = RenderView::getCurrent();
    if (view) {
        view->getDisplayRect(display);
        view->getRenderSize(&width, &height);
        fullScreen = view->isFullScreen();
    }
    sApp* app = sApp::getInstance();
    platform::window::Backend* windows = app ? app->getWindowBackend() : nullptr;
    const platform::window::WindowId mainWindow = app ? app->getMainWindow() : 0;
    const platform::window::WindowId subWindow = app ? app->getSubWindow() : 0;
    s32 referenceWidth = 0, referenceHeight = 0;
    if (view && fullScreen) {
        referenceWidth = static_cast<s32>(width);
        referenceHeight = static_cast<s32>(height);
    } else if (windows && mainWindow) {
        windows->getClientSize(mainWindow, &referenceWidth, &referenceHeight);
    }
    const s32 displayWidth = display[2] - display[0];
    const s32 displayHeight = display[3] - display[1];
    // The display sizes are divisors in mapAxis. If any of these sizes is zero, the cursor
    // position is stored unmapped.
    const bool scale = displayWidth != 0 && displayHeight != 0 && width != 0 && height != 0 && referenceWidth != 0 &&
        referenceHeight != 0;
    // A cursor position in render pixels. The sub window is mapped with the
    // main window's rectangle as the main window is (its picture is laid
    // out the same way).
    auto place = [&](Record& r, platform::window::WindowId window) {
        s32 x = 0, y = 0;
        if (!window || !mpInput->cursorPosition(window, &x, &y)) return;
        r.mX = scale ? mapAxis(x, display[0], width, displayWidth) : x;
        r.mY = scale ? mapAxis(y, display[1], height, displayHeight) : y;
    };

    Record& main = mRecord[0];
    place(main, mainWindow);
    if (!mDevice) return;
    bool polled = false;
    const platform::input::Access access = nInput::pollOrAcquire(*mpInput, mDevice, &polled);
    // The main cursor position is already updated here, but the buttons and motion stay at zero
    // and the sub record is not filled.
    if (access == platform::input::Access::Busy || access == platform::input::Access::Unplugged) return;
    platform::input::MouseState state;
    if (mpInput->readMouse(mDevice, &state)) {
        // The request is consumed only after a successful read, so a failed one leaves it pending.
        // Buttons are still taken below.
        if (mDropNextMotion.exchange(false, std::memory_order_acq_rel)) {
            main.mDx = main.mDy = main.mWheel = 0;
        } else {
            main.mDx = scaled(state.dx, MouseBaseSpeed);
            main.mDy = scaled(state.dy, MouseBaseSpeed);
            main.mWheel = scaled(state.wheel, MouseBaseSpeed);
        }
        for (u32 n = 0; n < kButtons; ++n)
            if (state.buttons[n] != 0) main.mButtons |= 1u << n;
    }
    if (subWindow) {
        Record& sub = mRecord[1];
        // Copies mOld and mButtonTime too, so both records get the same edges and repeats. If the
        // sub window's cursor position is unavailable, the main window's stays in place.
        sub = main;
        place(sub, subWindow);
    }
}
