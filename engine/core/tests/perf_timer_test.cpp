/*
 * Checks the performance counter, the seconds timer and the millisecond timer against a clock that
 * moves when the test advances it. Each clock test runs in a fixture that installs this clock, so
 * exact readings can be expected. The counter supplies raw ticks, and VxPerformance divides them
 * by the cached frequency to get seconds. The last test needs no clock and looks up the type
 * records of the three classes.
 */
#include <gtest/gtest.h>

#include "engine/core/VxPerformance.h"
#include "platform/time/Clock.h"

namespace perf_timer_test {

namespace {

// Runs a test on a manual clock and puts the system's clock back after.
class PerfTimerTest : public ::testing::Test {
protected:
    // The start of 5,000,000,000 ticks reads as 5.0 seconds, since the clock runs at 1,000,000,000
    // ticks per second.
    PerfTimerTest() : mClock(5'000'000'000ull) { platform::installClock(&mClock); }
    // This body runs before mClock is destroyed, so the installed pointer does not outlive the
    // clock.
    ~PerfTimerTest() override { platform::installClock(nullptr); }
    platform::ManualClock mClock;
};

}  // namespace

TEST_F(PerfTimerTest, CounterReadsAndCachesTheFrequency) {
    EXPECT_EQ(VxPerformanceCounter::getCount(), 5'000'000'000ull);
    const u64 f = VxPerformanceCounter::getFrequency();
    EXPECT_EQ(f, platform::performanceFrequency());
    EXPECT_EQ(VxPerformanceCounter::getFrequency(), f);

    VxPerformanceCounter c;
    c.init(true);
    EXPECT_EQ(c.mStartCount, 5'000'000'000ull);
    EXPECT_EQ(c.mCurrentCount, c.mStartCount);
    EXPECT_EQ(c.mDiff, 0u);
    EXPECT_EQ(c.mReference[0], c.mStartCount);
    EXPECT_EQ(c.mReference[1], c.mStartCount);
    c.init(false);
    EXPECT_EQ(c.mReference[0], 0u);
    EXPECT_EQ(c.mReference[1], 0u);
}

TEST_F(PerfTimerTest, ElapsedSecondsSinceReset) {
    VxPerformance p;
    p.reset();
    EXPECT_EQ(p.mElapsedTime, 0.0f);
    EXPECT_EQ(p.mFrequency, VxPerformanceCounter::getFrequency());
    EXPECT_DOUBLE_EQ(p.mInvFrequency, 1.0 / static_cast<double>(p.mFrequency));
    EXPECT_DOUBLE_EQ(p.mStartTime, 5.0);
    EXPECT_EQ(p.mCurrentTime, p.mStartTime);
    EXPECT_EQ(p.mCounter.mReference[0], p.mCounter.mStartCount);

    mClock.advanceMs(1500);
    p.update();
    EXPECT_FLOAT_EQ(p.mElapsedTime, 1.5f);
    EXPECT_DOUBLE_EQ(p.mCurrentTime, 6.5);
    EXPECT_EQ(p.mCounter.mDiff, 1'500'000'000u);

    p.reset();
    EXPECT_EQ(p.mElapsedTime, 0.0f);
    // After the second reset the earlier 1.5 seconds must not count: 250 ticks are 250
    // nanoseconds.
    mClock.advanceTicks(250);
    p.update();
    EXPECT_FLOAT_EQ(p.mElapsedTime, 250e-9f);
}

TEST_F(PerfTimerTest, MillisecondTimerStart) {
    // This is 16 ms below the 32-bit wrap, so the reading must keep all its bits.
    mClock.setMs(0xFFFFFFF0u);
    VxPerformanceTimer t;
    // A stale value, to show that start clears it.
    t.mElapsedTime = 99;
    t.start();
    EXPECT_EQ(t.mStartTime, 0xFFFFFFF0u);
    EXPECT_EQ(t.mCurrentTime, 0xFFFFFFF0u);
    EXPECT_EQ(t.mReading[0], 0xFFFFFFF0u);
    EXPECT_EQ(t.mReading[1], 0xFFFFFFF0u);
    EXPECT_EQ(t.mElapsedTime, 0u);
}

TEST(PerfTimerRecords, RegisteredUnderTheRoot) {
    for (const char* name : {"VxPerformance", "VxPerformanceCounter", "VxPerformanceTimer"}) {
        const VxDTI* dti = VxDTI::findByName(name);
        ASSERT_NE(dti, nullptr) << name;
        EXPECT_EQ(dti->getParent(), &VxObject::DTI);
        EXPECT_EQ(dti->getAttr(), 0u);
    }
}

}  // namespace perf_timer_test
