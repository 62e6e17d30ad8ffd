/*
 * Drives the main loop's frame pacing on a manual clock, so that waits and steps come out the same
 * on every run. A test picks the fixed or the variable rate, then runs frames: waitFrame() waits
 * and sets the step, and the frame's work is added to the clock afterwards. The work of one frame
 * therefore shows in the start time or step of the next. Further tests cover pausing, switching
 * modes, very long gaps and rates that can't be used.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/VxPropertyList.h"
#include "testing/PacedMain.h"

namespace frame_pacing_test {

namespace {

// One tick of the manual clock is a nanosecond.
constexpr u64 kTicksPerMs = 1'000'000;

class FramePacingTest : public ::testing::Test {
protected:
    struct Frame {
        f64 startMs;
        f32 delta;
    };

    f64 nowMs() const { return static_cast<f64>(mScope.ticks()) / static_cast<f64>(kTicksPerMs); }

    // One frame: pacing, then `workMs` of work on the clock.
    Frame frame(f64 workMs) {
        // The start time and the step are read before the work is added. A test that gives a frame
        // 50 ms of work has to look at the following frame's delta.
        mMain.waitFrame();
        const Frame f{nowMs(), mMain.mDeltaTime};
        mScope.clock().advanceTicks(static_cast<u64>(workMs * static_cast<f64>(kTicksPerMs)));
        return f;
    }

    void fixedRate(f32 fps) {
        mMain.mFps = fps;
        mMain.setFrameWait(true);
    }

    void variableRate(f32 fps, f32 maxFps) {
        mMain.mFps = fps;
        mMain.mMaxFps = maxFps;
        mMain.setFrameWait(false);
    }

    // Built before mMain, which takes its clock from here.
    ManualClockScope mScope;
    PacedMain mMain{mScope.clock()};
};

TEST_F(FramePacingTest, FixedRateFramesStartOnTheNominalPeriod) {
    fixedRate(30.0f);
    std::vector<Frame> frames;
    for (int i = 0; i < 61; ++i) frames.push_back(frame(10.0));

    const f64 period = 1000.0 / 30.0;
    for (size_t i = 1; i < frames.size(); ++i) {
        EXPECT_NEAR(frames[i].startMs - frames[i - 1].startMs, period, 0.002) << "frame " << i;
        EXPECT_EQ(frames[i].delta, 1.0f);
    }
    // The mean over 60 intervals is held tighter than a single one, so a rounding error that adds
    // up from frame to frame would fail here.
    EXPECT_NEAR((frames.back().startMs - frames.front().startMs) / 60.0, period, 0.0001);

    // The waits were slept, none of them spun.
    const f64 waitedMs = frames.back().startMs - frames.front().startMs - 60 * 10.0;
    // With 10 ms of work in a period of 33.3 ms, 60 waits come to about 1400 ms, of which at least
    // 99 % must have been slept.
    EXPECT_GE(static_cast<f64>(mMain.mSleptTicks) / kTicksPerMs, 0.99 * waitedMs);
    EXPECT_EQ(mMain.mSpins, 0u);
    EXPECT_NEAR(mMain.mActualFps, 30.0f, 1.0f);
}

TEST_F(FramePacingTest, FixedRateCarriesAtMostOneFrameOfLateness) {
    fixedRate(30.0f);
    // The frame with 100 ms starts at about 66.7 ms, so the next one begins at 166.7 instead of
    // 100, two periods late. With one period of that kept, frame 4 starts at once at 176.7, and
    // frame 5 waits from 186.7 until 200.
    const f64 work[] = {10, 10, 100, 10, 10, 10, 10};
    std::vector<Frame> frames;
    for (f64 w : work) frames.push_back(frame(w));
    // The time between the end of frame k - 1's work and the start of frame k; k must be at least
    // 1.
    auto waited = [&](size_t k) { return frames[k].startMs - (frames[k - 1].startMs + work[k - 1]); };

    const f64 period = 1000.0 / 30.0;
    EXPECT_NEAR(waited(1), period - 10.0, 0.002);
    EXPECT_EQ(waited(3), 0.0);  // the two frames after the long one start at once
    EXPECT_EQ(waited(4), 0.0);
    EXPECT_GT(waited(5), 1.0);  // the third waits for the period again
    EXPECT_NEAR(frames[6].startMs - frames[5].startMs, period, 0.002);
    // At the fixed rate the step stays one frame, however late the frame was.
    for (const Frame& f : frames) EXPECT_EQ(f.delta, 1.0f);
}

// A sleep that wakes late (the scheduler's lateness) makes its frame late,
// never the ones after it: the next target stays on the nominal period.
TEST(FramePacingLateWake, FixedRateTakesBackEachLateWake) {
    class LateMain : public PacedMain {
    public:
        using PacedMain::PacedMain;
        // Has to be set before the first waitFrame(), as idleSleep() uses it without a check.
        platform::ManualClock* mpClock = nullptr;

    protected:
        void idleSleep(u64 counts) override {
            PacedMain::idleSleep(counts);
            mpClock->advanceTicks(300'000);  // 0.3 ms late
        }
    };
    ManualClockScope scope;
    LateMain main(scope.clock());
    main.mpClock = &scope.clock();
    main.mFps = 30.0f;
    main.setFrameWait(true);

    const f64 period = 1000.0 / 30.0;
    auto nowMs = [&] { return static_cast<f64>(scope.ticks()) / static_cast<f64>(kTicksPerMs); };
    main.waitFrame();
    const f64 first = nowMs();
    for (int i = 1; i <= 30; ++i) {
        scope.clock().advanceTicks(10 * kTicksPerMs);
        main.waitFrame();
        // Measured from the first frame, so the bound covers a single late wake of 0.3 ms plus
        // rounding. Lateness that added up would break it by the second wait.
        EXPECT_NEAR(nowMs() - first, i * period, 0.302) << "frame " << i;
        EXPECT_EQ(main.mDeltaTime, 1.0f);
    }
    EXPECT_EQ(main.mSpins, 0u);
}

TEST_F(FramePacingTest, VariableRateStepsFollowTheElapsedFrames) {
    variableRate(60.0f, 3000.0f);
    // Two frames without work come first, so that the step checked next holds nothing but the 50
    // ms.
    frame(0.0);
    frame(0.0);

    // 50 ms = 3 frames.
    frame(50.0);
    EXPECT_NEAR(frame(0.0).delta, 3.0f, 0.01f);

    // 1 s = 60 frames: reported at most 16 a frame until made up.
    frame(1000.0);
    // The 60 frames are paid out as 16 + 16 + 16 + 12, so no game time is lost, only spread.
    const f32 afterLong[] = {16.0f, 16.0f, 16.0f};
    for (f32 expected : afterLong) EXPECT_NEAR(frame(0.0).delta, expected, 0.01f);
    EXPECT_NEAR(frame(0.0).delta, 12.0f, 0.1f);
    const f32 settled = frame(0.0).delta;
    EXPECT_NEAR(settled, 60.0f / 3000.0f, 0.01f);  // the shortest frame at mMaxFps
    EXPECT_EQ(mMain.mDelayFrame, 0.0f);

    // 3 s = 180 frames, beyond the border: one frame, 179 dropped.
    frame(3000.0);
    EXPECT_EQ(frame(0.0).delta, 1.0f);
    // The 179 frames that were left out are kept in mDelayFrame, which stayed at 0 while the
    // shorter gap was made up.
    EXPECT_NEAR(mMain.mDelayFrame, 179.0f, 0.05f);
}

TEST_F(FramePacingTest, VariableRateNeverRunsFasterThanTheMaximumRate) {
    // The frames have no work, so the whole gap of 1000 / 120 = 8.33 ms comes from waiting.
    variableRate(60.0f, 120.0f);  // at least half a nominal frame apart
    Frame last = frame(0.0);
    for (int i = 0; i < 10; ++i) {
        const Frame f = frame(0.0);
        EXPECT_GE(f.startMs - last.startMs, 1000.0 / 120.0 - 0.002);
        EXPECT_NEAR(f.delta, 0.5f, 0.001f);
        last = f;
    }
}

// The speed multiplies the finished step: 1 * 0.5 at the fixed rate, and 50 ms at 60 fps is 3 *
// 0.5 = 1.5 at the variable one.
TEST_F(FramePacingTest, GlobalSpeedScalesTheStepInBothModes) {
    mMain.mGlobalSpeed = 0.5f;
    fixedRate(30.0f);
    frame(10.0);
    EXPECT_EQ(frame(10.0).delta, 0.5f);

    variableRate(60.0f, 3000.0f);
    frame(0.0);
    frame(50.0);
    EXPECT_NEAR(frame(0.0).delta, 1.5f, 0.01f);
}

// isFramePaused() is looked at after a frame has begun, since changes to the pause and the skip
// take effect in the pacing. The skip is used up by one frame, and the pause holds again without
// being set anew.
TEST_F(FramePacingTest, SkipLetsExactlyOneFrameRunWhilePaused) {
    fixedRate(30.0f);
    mMain.mPause = true;
    frame(1.0);
    EXPECT_TRUE(mMain.isFramePaused());

    VxPropertyList menu;
    mMain.buildDebugMenu(&menu);
    ASSERT_NE(menu.findByName("Skip"), nullptr);
    EXPECT_TRUE(menu.findByName("Skip")->invoke());
    frame(1.0);
    EXPECT_FALSE(mMain.isFramePaused());
    frame(1.0);
    EXPECT_TRUE(mMain.isFramePaused());

    mMain.mPause = false;
    frame(1.0);
    EXPECT_FALSE(mMain.isFramePaused());
}

TEST_F(FramePacingTest, SwitchingTheModeThroughItsPropertyRestartsWithoutALargeStep) {
    fixedRate(60.0f);
    frame(1.0);
    frame(1.0);
    // At 60 fps this gap is 600 frames; the switch has to drop it, or it would appear as a large
    // step or in mDelayFrame.
    mScope.clock().advanceMs(10'000);  // a long time without frames

    VxPropertyList props;
    mMain.registerProperties(&props);
    VxProperty* mode = props.findByName("mFrameWait");
    ASSERT_NE(mode, nullptr);
    ASSERT_TRUE(mode->setU8(0));
    EXPECT_FALSE(mMain.mFrameWait);

    const Frame f = frame(0.0);
    EXPECT_LT(f.delta, 0.1f);
    EXPECT_EQ(mMain.mDelayFrame, 0.0f);
}

TEST_F(FramePacingTest, TimersSurviveLongRunsWithoutOverflow) {
    fixedRate(30.0f);
    mMain.resetTimer();
    // 300 days of counts times 1000 would not fit 64 bits.
    const u64 days300Ms = 300ull * 24 * 3600 * 1000;
    // 300 days are 2.592e16 ticks, and times 1000 that is 2.592e19, above the 64-bit limit of
    // about 1.8e19. The extra 999,999 ticks check that an unfinished millisecond is not counted.
    mScope.clock().advanceTicks(days300Ms * kTicksPerMs + 999'999);  // and just under one more ms
    mMain.waitFrame();
    EXPECT_EQ(mMain.mTimer, days300Ms);
    EXPECT_EQ(mMain.mFrameTimer, static_cast<u32>(days300Ms / 1000 * 30));

    VxPropertyList props;
    mMain.registerProperties(&props);
    ASSERT_TRUE(props.findByName("ResetTimer")->invoke());
    EXPECT_EQ(mMain.mTimer, 0u);
    EXPECT_EQ(mMain.mFrameTimer, 0u);
}

TEST_F(FramePacingTest, TickCountsSurviveStallsOfYears) {
    variableRate(60.0f, 3000.0f);
    frame(0.0);
    const u64 years3 = 3ull * 365 * 24 * 3600 * 1000;  // ms
    for (int i = 0; i < 4; ++i) {
        mScope.clock().advanceTicks(years3 * kTicksPerMs);
        EXPECT_EQ(frame(50.0).delta, 1.0f) << "stall " << i;
        // The stall's one frame was paid ahead: 50 ms later 2 frames are due.
        EXPECT_NEAR(frame(50.0).delta, 2.0f, 0.01f);
        EXPECT_NEAR(frame(0.0).delta, 3.0f, 0.01f);
    }
    // One stall of three years alone is about 5.7e9 frames at 60 fps.
    EXPECT_GT(mMain.mDelayFrame, 1.0e9f);
}

// Zero, negative, infinite, NaN and tiny rates would give a period that is endless or not a
// number. The frames must still run, with a finite step.
TEST_F(FramePacingTest, UnusableRatesRunFramesWithoutWaiting) {
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    const f32 inf = std::numeric_limits<f32>::infinity();
    struct Case {
        bool fixed;
        f32 fps;
        f32 maxFps;
        f32 expectedDelta;  // < 0: only "finite"
    };
    const Case cases[] = {
        {true, 0.0f, 3000.0f, 1.0f},   {true, -30.0f, 3000.0f, 1.0f}, {true, nan, 3000.0f, 1.0f},
        {true, inf, 3000.0f, 1.0f},    {true, 1e-30f, 3000.0f, 1.0f}, {false, 0.0f, 3000.0f, 1.0f},
        {false, 60.0f, 0.0f, -1.0f},   {false, 60.0f, nan, -1.0f},    {false, 60.0f, -5.0f, -1.0f},
        {false, 60.0f, 1e-30f, -1.0f},
    };
    for (const Case& c : cases) {
        mMain.mFps = c.fps;
        mMain.mMaxFps = c.maxFps;
        mMain.setFrameWait(c.fixed);
        const u64 before = mScope.ticks();
        for (int i = 0; i < 3; ++i) {
            const Frame f = frame(1.0);
            if (c.expectedDelta >= 0.0f) {
                EXPECT_EQ(f.delta, c.expectedDelta);
            }
            EXPECT_TRUE(std::isfinite(f.delta));
        }
        // Only the 3 ms of work may have passed, plus a microsecond for rounding, so no frame
        // waited.
        EXPECT_LE(mScope.ticks() - before, 3 * kTicksPerMs + 1000) << c.fps << " " << c.maxFps;
    }
}

}  // namespace

}  // namespace frame_pacing_test
