/*
 * Drives VxOscillator through init, step and setTriggerMode and checks its public fields after
 * each call. Step sizes share the unit of mPeriodBase, so with the default of 60 a cycle lasts 60
 * / frequency: 60 units at frequency 1, 30 at frequency 2. Each kind turns the phase into mOffset,
 * and mValue is the default value plus that offset. Several tests write a field by hand between
 * steps to learn whether the next step touches it. The last test stores an oscillator as bytes and
 * checks that the copy runs on in the same way.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/VxOscillator.h"

namespace oscillator_test {

TEST(Oscillator, DefaultIsASine) {
    VxOscillator o;
    EXPECT_EQ(o.mKind, VxOscillator::KIND_SINE);
    EXPECT_EQ(o.mDefaultValue, 0.0f);
    EXPECT_EQ(o.mAmplitude, 1.0f);
    EXPECT_EQ(o.mFrequency, 1.0f);
    EXPECT_EQ(o.mPeriodBase, 60.0f);
    EXPECT_EQ(o.mEnable, 1);
    EXPECT_EQ(o.mEnvelopeTime, 1.0f);
    o.step(15.0f);  // a quarter cycle
    EXPECT_NEAR(o.mValue, 1.0f, 1e-6f);
}

TEST(Oscillator, RampStartsFreshCycles) {
    VxOscillator o;
    o.init(VxOscillator::KIND_RAMP, 5.0f, 2.0f, 1.0f);
    EXPECT_EQ(o.mPhase, 0.0f);
    o.step(30.0f);
    // The ramp falls from +amplitude to -amplitude, so halfway through a cycle the offset is 2 *
    // (1 - 2 * 0.5) = 0. A full cycle wraps the phase to 0 and already shows the next cycle's top,
    // 5 + 2 = 7.
    EXPECT_FLOAT_EQ(o.mOffset, 0.0f);
    EXPECT_FLOAT_EQ(o.mValue, 5.0f);
    o.step(30.0f);
    EXPECT_FLOAT_EQ(o.mOffset, 2.0f);
    EXPECT_FLOAT_EQ(o.mValue, 7.0f);
    EXPECT_FLOAT_EQ(o.mPhase, 0.0f);
    o.step(45.0f);
    EXPECT_FLOAT_EQ(o.mValue, 5.0f - 1.0f);
}

TEST(Oscillator, SquareHoldsDuringTheFirstHalf) {
    VxOscillator o;
    o.init(VxOscillator::KIND_SQUARE, 0.0f, 3.0f, 2.0f);  // cycles of 30
    // init alone must give the high level, before any step has run.
    EXPECT_FLOAT_EQ(o.mValue, 3.0f);
    o.step(10.0f);
    EXPECT_FLOAT_EQ(o.mValue, 3.0f);
    o.step(10.0f);
    EXPECT_FLOAT_EQ(o.mValue, -3.0f);
    o.step(10.0f);  // the next cycle begins high
    EXPECT_FLOAT_EQ(o.mValue, 3.0f);
    o.step(5.0f);
    o.mOffset = 1.0f;  // nothing is written in the first half
    o.step(5.0f);
    EXPECT_FLOAT_EQ(o.mOffset, 1.0f);
    EXPECT_FLOAT_EQ(o.mValue, 3.0f);
}

TEST(Oscillator, TriangleWave) {
    VxOscillator o;
    o.init(VxOscillator::KIND_TRIANGLE, 1.0f, 2.0f, 1.0f);
    // The wave starts at its peak, so the four quarter steps give the middle, the bottom, the
    // middle and the peak again.
    const float expected[] = {1.0f + 0.0f, 1.0f - 2.0f, 1.0f + 0.0f, 1.0f + 2.0f};
    for (float e : expected) {
        o.step(15.0f);
        EXPECT_NEAR(o.mValue, e, 1e-5f);
    }
}

TEST(Oscillator, SineInTriggerModeStopsAfterOneCycle) {
    VxOscillator o;
    o.init(VxOscillator::KIND_SINE, 2.0f, 1.0f, 1.0f);
    o.setTriggerMode(true);
    EXPECT_EQ(o.mFinished, 1);
    EXPECT_FLOAT_EQ(o.mValue, 2.0f);
    // Entering trigger mode leaves the oscillator finished and at rest on its default value;
    // clearing mFinished is what lets the single cycle run.
    o.mFinished = 0;
    o.step(15.0f);
    EXPECT_NEAR(o.mValue, 3.0f, 1e-6f);
    o.step(30.0f);
    EXPECT_NEAR(o.mValue, 1.0f, 1e-6f);
    EXPECT_EQ(o.mFinished, 0);
    o.step(15.0f);
    EXPECT_EQ(o.mFinished, 1);
    EXPECT_FLOAT_EQ(o.mValue, 2.0f);
    EXPECT_FLOAT_EQ(o.mPhase, 0.0f);
}

TEST(Oscillator, TriggerModeOnARunningOscillatorFinishesAtOnce) {
    const s32 kinds[] = {VxOscillator::KIND_RAMP, VxOscillator::KIND_SQUARE, VxOscillator::KIND_TRIANGLE,
                         VxOscillator::KIND_SINE, VxOscillator::KIND_RANDOM};
    for (s32 kind : kinds) {
        VxOscillator o;
        o.init(kind, 4.0f, 1.0f, 3.0f);
        o.step(7.0f);
        // At frequency 3 a cycle is 20 units, so the step of 7 leaves the phase well inside a
        // cycle. The switch must drop that phase.
        o.setTriggerMode(true);
        EXPECT_EQ(o.mFinished, 1) << kind;
        EXPECT_EQ(o.mTriggerMode, 1) << kind;
        EXPECT_EQ(o.mPhase, 0.0f) << kind;
    }
}

TEST(Oscillator, RandomDrawsOnlyAtHalfAndWholeCycles) {
    VxOscillator o;
    o.init(VxOscillator::KIND_RANDOM, 0.0f, 2.0f, 1.0f);
    const float first = o.mOffset;
    EXPECT_LE(std::fabs(first), 2.0f);
    o.step(20.0f);
    EXPECT_EQ(o.mOffset, first);
    o.step(15.0f);  // crosses the half
    const float second = o.mOffset;
    EXPECT_LE(std::fabs(second), 2.0f);
    // 9 lies outside the amplitude of 2, so no draw can produce it. It survives at 20 + 15 + 20 =
    // 55 units, and the step to 65 crosses the cycle's end and replaces it.
    o.mOffset = 9.0f;
    o.step(20.0f);  // still before the end of the cycle
    EXPECT_EQ(o.mOffset, 9.0f);
    o.step(10.0f);
    EXPECT_LE(std::fabs(o.mOffset), 2.0f);
}

TEST(Oscillator, KindsWithoutAStepAndOddInputsStayQuiet) {
    VxOscillator o;
    o.init(9, 3.0f, 1.0f, 1.0f);
    EXPECT_EQ(o.mStep, 0u);
    o.step(100.0f);
    EXPECT_EQ(o.mValue, 3.0f);

    // A frequency of 0 or a huge step must not upset the table look-up.
    for (s32 kind = 0; kind < 5; ++kind) {
        VxOscillator z;
        z.init(kind, 0.0f, 1.0f, 0.0f);
        z.step(1.0f);
        VxOscillator big;
        big.init(kind, 0.0f, 1.0f, 1.0f);
        big.step(1.0e30f);
        // Nothing is asserted for these inputs: the test passes if the calls return.
        big.step(-1.0e30f);
        big.step(NAN);
    }
}

TEST(Oscillator, StoredBytesRoundTripAndBindTheStep) {
    VxOscillator o;
    o.init(VxOscillator::KIND_TRIANGLE, 1.25f, 0.5f, 4.0f);
    o.mEnvelopeMode = 1;
    o.mEnvelopeTime = 2.0f;
    o.step(3.0f);
    u8 bytes[VxOscillator::kStoredSize];
    o.writeBytes(bytes);
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[33], 1);
    bytes[44] = bytes[45] = bytes[46] = bytes[47] = 0xEE;  // the stored step word means nothing
    VxOscillator back;
    back.readBytes(bytes);
    EXPECT_EQ(back.mKind, o.mKind);
    EXPECT_EQ(back.mValue, o.mValue);
    EXPECT_EQ(back.mPhase, o.mPhase);
    EXPECT_EQ(back.mEnvelopeTime, 2.0f);
    // The step is bound again from the kind byte when reading, which is why overwriting the stored
    // word changes nothing.
    EXPECT_EQ(back.mStep, o.mStep);
    back.step(3.0f);
    o.step(3.0f);
    EXPECT_EQ(back.mValue, o.mValue);

    bytes[0] = 0x7F;  // a kind outside 0-4 gets no step
    back.readBytes(bytes);
    EXPECT_EQ(back.mStep, 0u);
}

}  // namespace oscillator_test
