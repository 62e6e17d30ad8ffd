#pragma once
// A main system on the manual clock: its waits move the clock instead of
// sleeping, so frame pacing runs deterministically and at once.

#include "engine/app/sMain.h"
#include "platform/time/Clock.h"

// Installs a manual clock for the scope (before any main system reads it).
class ManualClockScope {
public:
    explicit ManualClockScope(u64 startTicks = 1'000'000'000'000ull) : mClock(startTicks) {
        platform::installClock(&mClock);
    }
    ~ManualClockScope() { platform::installClock(nullptr); }
    ManualClockScope(const ManualClockScope&) = delete;
    ManualClockScope& operator=(const ManualClockScope&) = delete;

    platform::ManualClock& clock() { return mClock; }
    u64 ticks() const { return mClock.ticks(); }

private:
    platform::ManualClock mClock;
};

class PacedMain : public sMain {
public:
    static constexpr u64 kSpinTicks = 1000;  // one microsecond per spin

    explicit PacedMain(platform::ManualClock& clock) : mClock(clock) {}

    u64 mSleptTicks = 0;
    u64 mSpins = 0;

protected:
    void idleSleep(u64 counts) override {
        mSleptTicks += counts;
        mClock.advanceTicks(counts);
    }
    void idleSpin() override {
        ++mSpins;
        mClock.advanceTicks(kSpinTicks);
    }

private:
    platform::ManualClock& mClock;
};
