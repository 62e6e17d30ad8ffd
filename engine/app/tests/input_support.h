#pragma once
// What the input systems' tests share: a main system on the manual clock
// whose frames never wait (tick moves the clock and runs the pacing, so the
// main system's millisecond clock reads exactly what the test set), and a
// headless input back end installed for the test.

#include "platform/input/Input.h"
#include "testing/PacedMain.h"

class ClockedMain {
public:
    ClockedMain() {
        mMain.mFps = 30.0f;
        mMain.mMaxFps = 0.0f;  // no minimum step: frames never wait
        mMain.setFrameWait(false);
        mMain.waitFrame();
    }

    // Moves the clock by ms and starts a frame.
    void tick(u32 ms) {
        mScope.clock().advanceMs(ms);
        mMain.waitFrame();
    }
    u64 nowMs() const { return mMain.mTimer; }
    PacedMain& main() { return mMain; }
    platform::ManualClock& clock() { return mScope.clock(); }

private:
    ManualClockScope mScope;
    PacedMain mMain{mScope.clock()};
};

// Installs a headless input back end for the scope.
class InstalledInput {
public:
    InstalledInput() { platform::input::install(&mInput); }
    ~InstalledInput() { platform::input::install(nullptr); }
    InstalledInput(const InstalledInput&) = delete;
    InstalledInput& operator=(const InstalledInput&) = delete;

    platform::input::HeadlessBackend* operator->() { return &mInput; }
    platform::input::HeadlessBackend& get() { return mInput; }

private:
    platform::input::HeadlessBackend mInput;
};
