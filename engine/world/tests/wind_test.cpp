// The wandering wind: its oscillators, its turn onto the base direction
// and the rules of its properties.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/VxProperty.h"
#include "engine/core/VxPropertyList.h"
#include "engine/effect/cWind.h"

namespace {

f32 length(const VxVector4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

TEST(Wind, DefaultsBlowAlongZWithinTheirRanges) {
    cWind wind;
    for (int frame = 0; frame < 500; ++frame) {
        const VxVector4 v = wind.solve(1.0f);
        ASSERT_EQ(v.w, 0.0f);
        EXPECT_GE(length(v), 30.0f - 1e-3f) << frame;
        EXPECT_LE(length(v), 40.0f + 1e-3f) << frame;
        // Pitch and yaw stay within 45 degrees each: z keeps at least cos^2 45.
        EXPECT_GE(v.z / length(v), 0.5f - 1e-4f) << frame;
    }
}

TEST(Wind, ZeroStepRepeatsAndBackwardCyclesWrapBelowZero) {
    cWind wind;
    const VxVector4 first = wind.solve(1.0f);
    const cWind::Oscillator yaw = wind.mYaw;
    const VxVector4 again = wind.solve(0.0f);
    EXPECT_EQ(again.x, first.x);
    EXPECT_EQ(again.y, first.y);
    EXPECT_EQ(again.z, first.z);
    EXPECT_EQ(wind.mYaw.mCycle, yaw.mCycle);

    // The yaw runs backwards (step -0.01): from 0.005 one frame wraps to
    // just under 1 and steps the amplitude through the logistic map.
    wind.mYaw.mCycle = 0.005f;
    const f32 amp = wind.mYaw.mAmpValue;
    wind.solve(1.0f);
    EXPECT_NEAR(wind.mYaw.mCycle, 0.995f, 1e-6);
    EXPECT_FLOAT_EQ(wind.mYaw.mAmpValue, 3.96f * amp * (1.0f - amp));
    // A cycle landing exactly on 1 does not wrap.
    cWind::Oscillator o{0.5f, 3.96f, 0.99f, 0.01f};
    o.step(1.0f);
    EXPECT_EQ(o.mAmpValue, 0.5f);
}

TEST(Wind, BaseDirectionTurnsTheWind) {
    struct Case {
        const char* name;
        VxVector4 base;
        VxVector4 expect;
    };
    const Case cases[] = {
        {"along +z", {0, 0, 1, 0}, {0, 0, 1, 0}},
        {"along +x", {1, 0, 0, 0}, {1, 0, 0, 0}},
        {"opposite: the half turn", {0, 0, -1, 0}, {0, 0, -1, 0}},
    };
    for (const Case& c : cases) {
        cWind wind;
        wind.mBaseDir = c.base;
        // No swing: the wind is the mean speed along the base.
        wind.mPitch.mAmpValue = wind.mYaw.mAmpValue = wind.mSpeed.mAmpValue = 0.0f;
        const VxVector4 v = wind.solve(1.0f);
        EXPECT_NEAR(v.x, 35.0f * c.expect.x, 1e-4) << c.name;
        EXPECT_NEAR(v.y, 35.0f * c.expect.y, 1e-4) << c.name;
        EXPECT_NEAR(v.z, 35.0f * c.expect.z, 1e-4) << c.name;
    }
}

TEST(Wind, PropertiesLimitAndShowRanges) {
    cWind wind;
    VxPropertyList props;
    wind.registerProperties(&props);
    auto prop = [&](const char* name) {
        VxProperty* p = props.findByName(name);
        EXPECT_NE(p, nullptr) << name;
        return p;
    };
    struct Limit {
        const char* name;
        f32 written;
        const f32* field;
        f32 stored;
    };
    const Limit limits[] = {
        {"mDirPitchAmpRate", 5.0f, &wind.mPitch.mAmpRate, 4.0f},
        {"mDirPitchAmpRate", 3.0f, &wind.mPitch.mAmpRate, 3.57f},
        {"mSpeedAmpValue", 0.0f, &wind.mSpeed.mAmpValue, 0.01f},
        {"mDirYawAmpValue", 1.0f, &wind.mYaw.mAmpValue, 0.99f},
        {"mSpeedCycleAdd", -0.5f, &wind.mSpeed.mCycleAdd, -0.5f},
    };
    for (const Limit& l : limits) {
        prop(l.name)->setF32(l.written);
        EXPECT_EQ(*l.field, l.stored) << l.name << " " << l.written;
    }
    VxProperty* yaw = prop("mDirYawParam");
    const cWind::Span s1{-30.0f, 60.0f};
    yaw->setFloat2(s1);
    EXPECT_EQ(wind.mYawRange.mCentre, 0.0f);
    EXPECT_EQ(wind.mYawRange.mHalfWidth, 30.0f);
    cWind::Span back{};
    yaw->getRangeF(back);
    EXPECT_EQ(back.mStart, -30.0f);
    EXPECT_EQ(back.mWidth, 60.0f);
    // A negative width is the same range shown with a positive width.
    const cWind::Span s2{10.0f, -20.0f};
    yaw->setFloat2(s2);
    EXPECT_EQ(wind.mYawRange.mCentre, 0.0f);
    EXPECT_EQ(wind.mYawRange.mHalfWidth, -10.0f);
    yaw->getRangeF(back);
    EXPECT_EQ(back.mStart, -10.0f);
    EXPECT_EQ(back.mWidth, 20.0f);
    // The wind direction is the last wind, normalised; writing it changes nothing.
    wind.solve(1.0f);
    VxVector4 dir{};
    prop("mWindDir")->getVector3(dir);
    EXPECT_NEAR(length(dir), 1.0f, 1e-5);
    const VxVector4 other{1, 0, 0, 0};
    prop("mWindDir")->setVector3(other);
    prop("mWindDir")->getVector3(dir);
    EXPECT_NEAR(dir.z, wind.getWind().z / length(wind.getWind()), 1e-6);
}

}  // namespace
