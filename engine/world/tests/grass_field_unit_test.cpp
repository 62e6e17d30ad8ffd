// The first-generation grass field unit: its fade range, the point-map
// reference its shading mode asks for, and the corner wind samples.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/app/sMain.h"
#include "engine/core/VxPropertyList.h"
#include "engine/math/VxConstants.h"
#include "engine/render/device/sRender.h"
#include "engine/scene/uWind.h"
#include "engine/world/rGrass.h"
#include "engine/world/sGrass.h"
#include "engine/world/uGrass.h"
#include "testing/NullFixture.h"

namespace {

// Supplies the systems a unit works with and a field of one cluster, whose box spans 100 to 110 in
// x and 200 to 210 in z. Units are locals of the tests, so they are gone before TearDown releases
// the field and deletes the grass system.
class GrassFieldUnit : public gputest::NullFixture {
protected:
    void SetUp() override {
        gputest::NullFixture::SetUp();
        render = new sRender(sRender::kRegistriesOnly);
        render->setDevice(device, context);
        grass = new sGrass;
        field = new rGrass;
        auto* c = new rGrass::cCluster;
        c->mDequantizationCoordOffset = {100, 0, 200, 0};
        c->mDequantizationCoordScale = {10, 1, 10, 0};
        field->mClusters.push(c);
    }
    void TearDown() override {
        field->release();
        delete grass;
        // The released field's device objects are flushed while render still exists.
        render->advanceFrame();
        render->flushDeferredDeletes();
        delete render;
        gputest::NullFixture::TearDown();
    }
    sMain main;
    sRender* render = nullptr;
    sGrass* grass = nullptr;
    rGrass* field = nullptr;
};

TEST_F(GrassFieldUnit, FadeRangeFromTheUnitOrTheSystem) {
    uGrass unit(field);
    EXPECT_EQ(grass->getGrassNum(), 1u);
    unit.move();
    EXPECT_EQ(unit.mFadeBegin, 3000.0f);
    // The fade is linear over 300000 - 3000 = 297000 units. Distance * scale + bias gives 1.5 at
    // the begin and 0.5 at the end.
    EXPECT_FLOAT_EQ(unit.mFadeScale, -1.0f / 297000.0f);
    EXPECT_FLOAT_EQ(unit.mFadeBias, 300000.0f / 297000.0f + 0.5f);
    grass->mForcedFade = true;
    unit.move();
    EXPECT_EQ(unit.mFadeBegin, 1000.0f);
    EXPECT_EQ(unit.mFadeEnd, 30000.0f);
    // The unit's own flag takes precedence over the system's and brings its own range back.
    unit.mForcedFade = true;
    unit.move();
    EXPECT_EQ(unit.mFadeEnd, 300000.0f);
    // Paused, or without a field: nothing.
    unit.mFadeEndDistance = 5000.0f;
    main.mPause = true;
    unit.move();
    EXPECT_EQ(unit.mFadeEnd, 300000.0f);
    main.mPause = false;
    uGrass empty;
    empty.move();
    EXPECT_EQ(empty.mFadeEnd, 0.0f);
}

TEST_F(GrassFieldUnit, ShaderModeDecidesThePointMapReference) {
    {
        uGrass unit(field);
        unit.startup();
        EXPECT_TRUE(unit.mHoldPointMap);
        ASSERT_NE(grass->mpTarget, nullptr);
        VxPropertyList list;
        unit.registerProperties(&list);
        // Mode 3 clears the flag at once, but the reference is given back in movePassC. This unit
        // is the sole holder, so the target then goes away.
        list.findByName("mShaderMode")->setU32(3);
        EXPECT_FALSE(unit.mUsePointMap);
        unit.movePassC();
        EXPECT_EQ(grass->mpTarget, nullptr);
        list.findByName("mShaderMode")->setU32(7);  // only the value changes
        EXPECT_EQ(unit.getShaderMode(), 7u);
        EXPECT_FALSE(unit.mUsePointMap);
        // Mode 0 wants the point map again, and the next movePassC takes a new reference.
        list.findByName("mShaderMode")->setU32(0);
        EXPECT_FALSE(unit.mModeFlagB);
        unit.movePassC();
        EXPECT_NE(grass->mpTarget, nullptr);
    }
    // The destroyed unit gave its reference back.
    EXPECT_EQ(grass->mpTarget, nullptr);
    EXPECT_EQ(grass->getGrassNum(), 0u);
}

TEST_F(GrassFieldUnit, CornerWindsOncePerSecond) {
    main.mFps = 30.0f;
    // Declared before the unit, so the wind outlives the unit that points to it.
    uWind wind;
    uGrass unit(field);
    unit.setWind(&wind);
    rGrass::cCluster* c = field->getCluster(0);
    // Marks the upper four entries, the newer samples, with 7 to 10 so that their move to the
    // other set can be followed.
    for (u32 k = 0; k < 4; ++k) c->mCornerSamples[0][4 + k] = {static_cast<f32>(k + 7), 0, 0, 0};
    int sampledAt = -1;
    for (int frame = 1; frame <= 40 && sampledAt < 0; ++frame) {
        unit.move();
        if (c->mSampleIndex == 1) sampledAt = frame;
    }
    // 30 steps of 1/30 make at most 1.0 (not more) by rounding; the frame
    // that passes 1.0 samples.
    EXPECT_GE(sampledAt, 30);
    EXPECT_LE(sampledAt, 31);
    EXPECT_LT(unit.mWindTime, 0.1f);
    // The newer samples became the earlier ones.
    for (u32 k = 0; k < 4; ++k) EXPECT_EQ(c->mCornerSamples[1][k].x, static_cast<f32>(k + 7));
    // The blend eases from 0 to 1 over the second between samples: 0 at time 0, 0.5 at 0.5 and 1
    // at 1. Just after sampling it is near 0; even at time 0.1 it is about 0.024.
    EXPECT_NEAR(unit.mWindBlend, (std::sin((unit.mWindTime - 0.5f) * kVxPi) + 1.0f) * 0.5f, 1e-6f);
    EXPECT_LT(unit.mWindBlend, 0.05f);
    EXPECT_EQ(field->mSettingList[5].mWindBlend, unit.mWindBlend);
    // Unlike mWindTime, the phase does not start over at a sample; it has summed the time of all
    // frames so far.
    EXPECT_NEAR(unit.mPhaseAccum, static_cast<f32>(sampledAt) / 30.0f, 1e-4f);

    // A dead wind is dropped; the samples and wave values stay.
    const f32 blend = unit.mWindBlend;
    // The next move notices the killed wind and clears the pointer, leaving the settings' blend
    // alone.
    wind.kill();
    unit.move();
    EXPECT_EQ(unit.getWind(), nullptr);
    EXPECT_EQ(field->mSettingList[0].mWindBlend, blend);
}

TEST_F(GrassFieldUnit, OriginShiftReplaces) {
    uGrass unit(field);
    const VxVector4 origin{10, 0, 0, 0};
    unit.shiftOrigin(origin, origin);
    // The same shift a second time must leave 10, not add up to 20.
    unit.shiftOrigin(origin, origin);
    EXPECT_EQ(unit.mOriginShift.x, 10.0f);
}

}  // namespace
