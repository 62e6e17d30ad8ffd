// The second-generation grass field unit: its fade range, its point-map
// reference and the blade cache of online fields.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/render/device/sRender.h"
#include "engine/world/sGrass.h"
#include "engine/world/uGrass2.h"
#include "testing/NullFixture.h"

namespace {

// Runs uGrass2 against a live sGrass and sRender on the null device. The units find the manager
// without being given it, so the fixture creates it before any unit and the tests end their units
// before TearDown. The tests step the unit by hand through startup, move and movePassC, then check
// the state left in the unit, in its blade cache and in the manager.
class GrassField2Unit : public gputest::NullFixture {
protected:
    void SetUp() override {
        gputest::NullFixture::SetUp();
        render = new sRender(sRender::kRegistriesOnly);
        // The device and context come from the base SetUp, which therefore has to run first.
        render->setDevice(device, context);
        grass = new sGrass;
    }
    void TearDown() override {
        delete grass;
        // Deferred deletes are flushed after the manager is gone and while the renderer still
        // exists to carry them out.
        render->advanceFrame();
        render->flushDeferredDeletes();
        delete render;
        gputest::NullFixture::TearDown();
    }
    sRender* render = nullptr;
    sGrass* grass = nullptr;
};

TEST_F(GrassField2Unit, FadeRangeAndRegistration) {
    uGrass2 unit;
    EXPECT_EQ(unit.mDrawMode, 1u);
    EXPECT_FLOAT_EQ(unit.mFadeScale, -1.0f / 39000.0f);
    // With a range of 1000 to 40000, distance * scale + bias gives 1.5 at the near end and 0.5 at
    // the far end.
    EXPECT_FLOAT_EQ(unit.mFadeBias, 40000.0f / 39000.0f + 0.5f);
    EXPECT_EQ(grass->getGrassNum(), 0u);
    unit.startup();
    EXPECT_EQ(grass->getGrass(0), &unit);
    grass->mForcedFade = true;
    unit.move();
    EXPECT_EQ(unit.mFadeBegin, 1000.0f);
    EXPECT_EQ(unit.mFadeEnd, 30000.0f);
    // The unit's own flag wins over the manager's, and the far end returns from 30000 to 40000, so
    // move works the range out anew.
    unit.mForcedFade = true;
    unit.move();
    EXPECT_EQ(unit.mFadeEnd, 40000.0f);
}

TEST_F(GrassField2Unit, PointMapFollowsTheShadowDrawModes) {
    {
        uGrass2 unit;
        unit.movePassC();  // draw mode 1: nothing held
        EXPECT_EQ(grass->mpTarget, nullptr);
        // Bit 0x4 asks for the point map here and bit 0x100 does so below; bit 0x1 alone does not.
        unit.mDrawMode = 0x5;
        unit.movePassC();
        EXPECT_TRUE(unit.mHoldPointMap);
        EXPECT_NE(grass->mpTarget, nullptr);
        unit.mRenderMode |= 0x4;  // draws itself in the shadow passes
        unit.movePassC();
        EXPECT_FALSE(unit.mHoldPointMap);
        EXPECT_EQ(grass->mpTarget, nullptr);
        unit.mRenderMode &= ~0x4u;
        unit.mDrawMode = 0x101;
        unit.movePassC();
        EXPECT_NE(grass->mpTarget, nullptr);
    }
    // The unit was destroyed while still holding the map, so its destructor must drop that
    // reference.
    EXPECT_EQ(grass->mpTarget, nullptr);
}

TEST_F(GrassField2Unit, BladeCacheRecyclesTheLeastRecentlyUsed) {
    uGrass2::cBladeCache cache;
    rGrass2::cCluster clusters[30];
    rGrass2::cBladeSet* first = cache.acquire(&clusters[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache.acquire(&clusters[0]), first);  // a hit
    // The hit above used no second entry, so clusters 0 to 23 fill the cache exactly.
    for (u32 i = 1; i < 24; ++i) EXPECT_NE(cache.acquire(&clusters[i]), nullptr) << i;
    // All 24 handed out this frame: no further cluster gets one.
    EXPECT_EQ(cache.acquire(&clusters[24]), nullptr);

    // Next frame only cluster 5 is used; a miss then takes the entry used
    // longest ago.
    cache.sortByUse();
    cache.acquire(&clusters[5]);
    cache.sortByUse();
    EXPECT_EQ(cache.mpOrder[0]->mpOwner, &clusters[5]);
    rGrass2::cBladeSet* recycled = cache.acquire(&clusters[25]);
    // A miss reuses the last entry in the order and leaves it there; only sortByUse moves entries.
    EXPECT_EQ(cache.mpOrder[23]->mpOwner, &clusters[25]);
    EXPECT_EQ(&cache.mpOrder[23]->mBladeSet, recycled);
    cache.resetAll();
    for (const auto& e : cache.mEntries) EXPECT_EQ(e.mpOwner, nullptr);
}

TEST_F(GrassField2Unit, MoveGeneratesCachedClustersOnlyWhileEnabled) {
    auto* field = new rGrass2;
    field->mDensity = 100.0f;
    field->mMinThreshold = 0.0f;
    rGrass2::cCluster cluster;
    cluster.mBounds.minpos = {0, 0, 0, 0};
    cluster.mBounds.maxpos = {100, 0, 100, 0};
    rGrass2::cTriangle tri;
    const f32 corners[3][3] = {{0, 0, 0}, {100, 0, 0}, {0, 0, 100}};
    std::memcpy(tri.mPos, corners, sizeof tri.mPos);
    for (auto& a : tri.mAttr) a[0] = a[3] = 255;
    tri.mCumulativeArea = 5000.0;
    cluster.mTriangles.push_back(tri);
    // Half the 100 x 100 square: at density 100 an area of 5000 makes 50 attempts, which the plan
    // of 50 blades can hold.
    cluster.mArea = 5000.0;
    for (auto& cell : cluster.mCells) cell.clear();
    cluster.mCells[0].mMin = {0, 0, 0, 0};
    cluster.mCells[0].mMax = {100, 0, 100, 0};
    cluster.mCells[0].mCount[0] = 50;
    cluster.mPlanned[0] = 50;
    {
        uGrass2 unit;
        unit.setGrass(field);
        unit.mOneFrameTrial = 20;
        rGrass2::cBladeSet* set = unit.mBladeCache.acquire(&cluster);
        unit.move();  // disabled: the cache is emptied
        EXPECT_EQ(unit.mBladeCache.mEntries[23].mpOwner, nullptr);
        grass->mGrass2Disabled = false;
        // The disabled move cleared the owner, so the cluster must be acquired again before move
        // can generate for it.
        set = unit.mBladeCache.acquire(&cluster);
        unit.move();
        EXPECT_EQ(set->mAttempts, 20u);
        unit.move();
        unit.move();
        // At 20 attempts a move the total goes 20, 40, 50; the last step is cut short by the end
        // of the work.
        EXPECT_TRUE(set->mDone);  // 50 attempts
    }
    field->release();
}

}  // namespace
