// The center's watch of its frame rate: a minute of frames at less than
// half the rate wanted leaves one line in the log, a minute at the rate
// again another; a minute just at half the rate, or frames before the first
// whole minute, leave none.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/center/flow/cQelFrameRateWatch.h"

namespace {

constexpr u64 kFreq = 1000000;  // ticks a second

// Feeds `seconds` of frames at `fps` from `*now` on; what the log got.
std::string run(cQelFrameRateWatch& watch, u64* now, u32 fps, u32 seconds) {
    testing::internal::CaptureStdout();
    for (u64 f = 0; f < static_cast<u64>(fps) * seconds; ++f) {
        *now += kFreq / fps;
        watch.frame(*now, kFreq);
    }
    return testing::internal::GetCapturedStdout();
}

TEST(FrameRateWatch, ASlowMinuteIsLoggedOnceAndTheRecoveryOnce) {
    cQelFrameRateWatch watch(60);
    u64 now = 5 * kFreq;
    watch.frame(now, kFreq);  // the start
    EXPECT_EQ(run(watch, &now, 60, 59), "");
    EXPECT_EQ(run(watch, &now, 60, 2), "");  // a minute at the rate
    EXPECT_EQ(watch.getLastRate(), 60u);
    EXPECT_FALSE(watch.isSlow());
    // Three frames a second, as a windowed cabinet on two busy cores gave.
    const std::string slow = run(watch, &now, 3, 180);
    EXPECT_EQ(slow,
              "sQelSystem: frames run slow: 3 frames a second over the last minute, 60 wanted (every count of "
              "frames in the games takes as much longer)\n");
    EXPECT_TRUE(watch.isSlow());
    EXPECT_EQ(run(watch, &now, 60, 61), "sQelSystem: frames back at 60 a second\n");
    EXPECT_FALSE(watch.isSlow());
}

TEST(FrameRateWatch, HalfTheRateIsNotSlowAndAStoppedClockIsNoFrame) {
    cQelFrameRateWatch watch(60);
    u64 now = 0;
    watch.frame(now, kFreq);
    EXPECT_EQ(run(watch, &now, 30, 130), "");
    EXPECT_FALSE(watch.isSlow());
    // No frequency: nothing is measured, nothing logged.
    testing::internal::CaptureStdout();
    for (int i = 0; i < 1000; ++i) watch.frame(now + static_cast<u64>(i) * kFreq, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // A counter that goes back starts the minute again instead of
    // measuring an absurd span.
    testing::internal::CaptureStdout();
    watch.frame(1, kFreq);
    for (int i = 0; i < 59; ++i) watch.frame(1 + static_cast<u64>(i + 1) * kFreq / 60, kFreq);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(watch.isSlow());
}

}  // namespace
