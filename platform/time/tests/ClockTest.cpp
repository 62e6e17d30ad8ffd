/*
 * Tests the process clock in two modes: the system's monotonic counter, and a ManualClock put in
 * its place with installClock. In both, the millisecond reading is expected to be the nanosecond
 * counter divided by a million and cut to 32 bits, until setMs gives the manual clock a reading of
 * its own. The installed clock is process-wide, so the tests that install one run in a fixture
 * that removes it in TearDown.
 */
#include "platform/time/Clock.h"

#include "platform/sys/Thread.h"

#include <gtest/gtest.h>

#include <time.h>

#include <thread>

using platform::ManualClock;

namespace {

// Installs a manual clock for one test and always takes it away again.
class ManualClockTest : public testing::Test {
protected:
    void TearDown() override { platform::installClock(nullptr); }
};

// Reads the system clock directly, so that a test can bracket performanceCounter() between two
// independent readings. The bracket holds only while both count from the same origin.
uint64_t monotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

}  // namespace

TEST(Clock, SystemCounterIsMonotonicNanosecondsAndMillisecondsFollowIt) {
    EXPECT_EQ(platform::performanceFrequency(), 1000000000ull);
    // Each millisecond reading is taken between two counter readings, so it
    // lies between them whatever the thread was kept waiting in between.
    // Unsigned differences, since the millisecond reading may wrap.
    auto between = [](uint64_t before, uint32_t ms, uint64_t after) {
        // Across the wrap, a low of 0xFFFFFFFF and an ms of 0 differ by 1, which passes when the
        // two counter readings lie one millisecond apart.
        const uint32_t low = uint32_t(before / 1000000);
        return uint32_t(ms - low) <= uint32_t(after / 1000000 - before / 1000000);
    };
    const uint64_t c1 = platform::performanceCounter();
    const uint32_t ms = platform::milliseconds();
    const uint64_t c1After = platform::performanceCounter();
    platform::sleepMs(20);
    const uint64_t c2 = platform::performanceCounter();
    const uint32_t ms2 = platform::milliseconds();
    const uint64_t c2After = platform::performanceCounter();
    EXPECT_LE(c1, c1After);
    EXPECT_GE(c2 - c1After, 20000000ull);
    EXPECT_TRUE(between(c1, ms, c1After));
    EXPECT_TRUE(between(c2, ms2, c2After));
    // Cutting to whole milliseconds loses nothing here: two instants at least 20 ms apart stay at
    // least 20 apart once both are rounded down.
    EXPECT_GE(uint32_t(ms2 - ms), 20u);
}

TEST_F(ManualClockTest, ManualClockDrivesCounterAndMilliseconds) {
    ManualClock clock(5000);
    platform::installClock(&clock);
    EXPECT_EQ(platform::performanceCounter(), 5000u);
    // 5000 ns is less than one millisecond, so the reading rounds down to 0.
    EXPECT_EQ(platform::milliseconds(), 0u);

    clock.advanceTicks(999000);  // 1,004,000 ns
    EXPECT_EQ(platform::performanceCounter(), 1004000u);
    EXPECT_EQ(platform::milliseconds(), 1u);
    clock.advanceMs(250);
    EXPECT_EQ(platform::performanceCounter(), 251004000u);
    EXPECT_EQ(platform::milliseconds(), 251u);
    EXPECT_EQ(platform::performanceFrequency(), 1000000000ull);

    clock.setMs(7);  // moves the reading, never the counter
    EXPECT_EQ(platform::milliseconds(), 7u);
    EXPECT_EQ(platform::performanceCounter(), 251004000u);
    // The reading goes on from the value set: 7 + 3 = 10, while the counter's own milliseconds
    // stand at 254.
    clock.advanceMs(3);
    EXPECT_EQ(platform::milliseconds(), 10u);

    platform::installClock(nullptr);
    const uint64_t before = monotonicNs();
    const uint64_t real = platform::performanceCounter();
    EXPECT_GE(real, before);
    EXPECT_LE(real, monotonicNs());
}

TEST_F(ManualClockTest, MillisecondReadingWrapsAt32Bits) {
    struct Case {
        const char* what;
        uint64_t startTicks;
        bool viaSetMs;
    };
    for (const Case c :
         {Case{"set near the top", 123, true}, Case{"counter past 2^32 ms", 0xFFFFFFF0ull * 1000000ull, false}}) {
        SCOPED_TRACE(c.what);
        ManualClock clock(c.startTicks);
        platform::installClock(&clock);
        if (c.viaSetMs) clock.setMs(0xFFFFFFF0u);
        const uint32_t before = platform::milliseconds();
        EXPECT_EQ(before, 0xFFFFFFF0u);
        // 0x20 steps from 0xFFFFFFF0 use 16 to reach the wrap and 16 more to reach 0x10.
        clock.advanceMs(0x20);
        const uint32_t after = platform::milliseconds();
        EXPECT_EQ(after, 0x10u);
        EXPECT_EQ(uint32_t(after - before), 0x20u);  // elapsed survives the wrap
        EXPECT_EQ(platform::performanceCounter(), c.startTicks + 0x20ull * 1000000ull);
    }
}

TEST_F(ManualClockTest, ReadersOnOtherThreadsSeeTimeOnlyMoveForward) {
    ManualClock clock;
    platform::installClock(&clock);
    bool forward = true;
    std::thread reader([&] {
        uint64_t last = 0;
        // Ends only once the counter reaches one second, which takes all 1000 steps of 1 ms below;
        // with fewer, join() would never return.
        while (last < 1000000000ull) {
            const uint64_t now = platform::performanceCounter();
            forward = forward && now >= last;
            last = now;
        }
    });
    for (int i = 0; i < 1000; ++i) clock.advanceMs(1);
    reader.join();
    // The flag is a plain bool written by the reader, so it may be read only after join().
    EXPECT_TRUE(forward);
    EXPECT_EQ(platform::milliseconds(), 1000u);
}
