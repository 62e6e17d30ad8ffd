// The effect system: limits and their setters, level of detail, the work
// buffer, filter groups and the force vector.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/app/sMain.h"
#include "engine/core/VxProperty.h"
#include "engine/core/VxPropertyList.h"
#include "engine/effect/tests/effect_units_support.h"
#include "engine/postfx/uMultiBlurFilter.h"
#include "engine/postfx/uMultiGodRaysFilter.h"

using namespace fxtest;

namespace {

using EffectSystemTest = EffectUnitFixture;

TEST_F(EffectSystemTest, KillRangeSettersKeepTheRangeOrdered) {
    mFx->setKillNoMin(10);
    EXPECT_EQ(mFx->mKillNoMin, 10u);
    EXPECT_EQ(mFx->mKillNoMax, 10u);
    mFx->setKillNoMax(0);
    mFx->setKillNoMax(70000);
    EXPECT_EQ(mFx->mKillNoMax, 10u);
    mFx->setKillNoMax(4);
    EXPECT_EQ(mFx->mKillNoMin, 4u);
    mFx->setAdhesionLimitMax(257);
    EXPECT_EQ(mFx->getAdhesionLimitMax(), 32u);
    mFx->setAdhesionDivideMax(0);
    EXPECT_EQ(mFx->mAdhesionDivideMax, 16u);
}

TEST_F(EffectSystemTest, LevelOfDetailBands) {
    struct Case {
        u32 kind;
        f32 distance;
        u32 level;
    };
    const Case cases[] = {{0, 1999.9f, 0}, {0, 2000.0f, 1}, {0, 5000.0f, 3}, {3, 0.0f, 3},
                          {5, 2500.0f, 0}, {2, 6000.0f, 1}, {6, 9000.0f, 0}};
    for (const Case& c : cases) EXPECT_EQ(mFx->getLodLevel(c.kind, c.distance), c.level) << c.kind << " " << c.distance;
}

TEST_F(EffectSystemTest, WorkBufferSlices) {
    EXPECT_EQ(mFx->getWorkBuffer(3, 32769), nullptr);
    EXPECT_EQ(mFx->getWorkBuffer(3, 0), nullptr);
    u8* base = static_cast<u8*>(mFx->getWorkBuffer(0, 1));
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(mFx->getWorkBuffer(3, 32768), base + 3 * 32768);
    EXPECT_EQ(mFx->getWorkBuffer(16, 16), nullptr);
    EXPECT_EQ(mFx->getWorkBuffer(-1, 16), nullptr);
    EXPECT_EQ(mFx->getWorkSlice(-1), nullptr);
    mFx->allocWorkBuffer(100);
    EXPECT_EQ(mFx->getTempBuffSize(), 112u);
}

TEST_F(EffectSystemTest, TwoBlurRequestsForOneViewportMakeOneUnit) {
    // A request is an entry header (its first word the viewport mask) and
    // the filter's parameter block; zeros elsewhere.
    alignas(16) u8 request[1024] = {};
    const u32 mask = 1u << 2;
    std::memcpy(request, &mask, sizeof mask);
    mFx->requestBlurFilter(request, 7);
    mFx->requestBlurFilter(request, 8);
    sEffect::FilterGroup& blur = mFx->getFilterGroup(sEffect::FilterGroup::BLUR);
    ASSERT_NE(blur.mpUnits[2], nullptr);
    auto* unit = blur.mpUnits[2]->as<uMultiBlurFilter>();
    ASSERT_NE(unit, nullptr);
    for (u32 i = 0; i < 12; ++i) {
        if (i != 2) {
            EXPECT_EQ(blur.mpUnits[i], nullptr);
        }
    }
    EXPECT_EQ(unit->mEntry, 2u);
    EXPECT_EQ(unit->getMoveLine(), 29u);
    EXPECT_EQ(unit->getUnitGroup(), 16u);
    EXPECT_EQ(unit->getDrawView(), 1u << 2);
    EXPECT_EQ(unit->mPriority, 4100u);
    EXPECT_EQ(unit->getEntryCapacity(), 16u);
    // A pass outside 1, 3 and 6 reaches the unit as 5.
    blur.mPass = 2;
    mFx->requestBlurFilter(request, 0);
    EXPECT_EQ(unit->mPass, 5);
    // A unit that is no longer alive is dropped and replaced.
    unit->kill();
    mFx->pruneFilterUnits();
    EXPECT_EQ(blur.mpUnits[2], nullptr);
    // The god-rays group makes its own multi-filter for the viewport.
    mFx->requestGodRaysFilter(request);
    ASSERT_NE(mFx->getFilterGroup(sEffect::FilterGroup::GOD_RAYS).mpUnits[2], nullptr);
    EXPECT_NE(mFx->getFilterGroup(sEffect::FilterGroup::GOD_RAYS).mpUnits[2]->as<uMultiGodRaysFilter>(), nullptr);
}

TEST_F(EffectSystemTest, BloomPropertiesHaveTheirOwnNames) {
    VxPropertyList list;
    mFx->registerProperties(&list);
    VxProperty* blur = list.findByName("mMBFPass");
    VxProperty* bloom = list.findByName("mMBLFPass");
    ASSERT_NE(blur, nullptr);
    ASSERT_NE(bloom, nullptr);
    bloom->setU32(3);
    blur->setU32(6);
    EXPECT_EQ(mFx->getFilterGroup(sEffect::FilterGroup::BLOOM).mPass, 3);
    EXPECT_EQ(mFx->getFilterGroup(sEffect::FilterGroup::BLUR).mPass, 6);
    EXPECT_EQ(mFx->getFilterGroup(sEffect::FilterGroup::BLOOM).mDrawPriority, 1000u);
}

TEST_F(EffectSystemTest, ForceVectorAndSerials) {
    mFx->setForcePower(2.0f);
    mFx->setForceDir({0, 1, 0, 5});
    EXPECT_EQ(mFx->mForceVec.y, 2.0f);
    EXPECT_EQ(mFx->mForceVec.w, 0.0f);
    mFx->setForceVec({3, 0, 4, 0});
    EXPECT_FLOAT_EQ(mFx->mForcePower, 5.0f);
    EXPECT_FLOAT_EQ(mFx->mForceDir.x, 0.6f);
    mFx->setForceVec({0, 0, 0, 0});
    EXPECT_EQ(mFx->mForceDir.z, 0.0f);  // too short to normalise: kept as it is
    const u32 a = mFx->nextSerial(), b = mFx->nextSerial();
    EXPECT_EQ(b, a + 1);
    // The event generator repeats from its seed.
    mFx->setEventRandomSeed(42);
    const u32 r1 = mFx->random(true);
    mFx->setEventRandomSeed(42);
    EXPECT_EQ(mFx->random(true), r1);
    mFx->reset();
    EXPECT_EQ(mFx->nextSerial(), 0u);
}

// With mWindMove the wind model drives the force vector each update, by
// the fixed step or the main system's frame time, and not while paused.
TEST_F(EffectSystemTest, WindDrivesTheForceVectorUnlessPaused) {
    mFx->update();
    EXPECT_EQ(mFx->mForceVec.z, 0.0f);  // wind off
    mFx->mWindMove = true;
    mFx->mWindDeltaTimeActive = true;
    mFx->mWindDeltaTime = 2.0f;
    cWind expected;
    const VxVector4 w = expected.solve(2.0f);
    mFx->update();
    EXPECT_FLOAT_EQ(mFx->mForceVec.x, w.x);
    EXPECT_FLOAT_EQ(mFx->mForceVec.z, w.z);
    EXPECT_FLOAT_EQ(mFx->mForcePower, std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z));
    VxPropertyList props;
    mFx->registerProperties(&props);
    VxProperty* wind = props.findByName("mWind");
    ASSERT_NE(wind, nullptr);
    EXPECT_EQ(wind->getObject(), &mFx->mWind);

    sMain main;
    main.mPause = true;
    const VxVector4 before = mFx->mForceVec;
    mFx->update();
    EXPECT_EQ(mFx->mForceVec.x, before.x);
    main.mPause = false;
    mFx->mWindDeltaTimeActive = false;
    main.mDeltaTime = 0.0f;  // the frame's time: nothing moves
    mFx->update();
    EXPECT_FLOAT_EQ(mFx->mForceVec.z, before.z);
}

}  // namespace
