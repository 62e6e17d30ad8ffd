// Cloud units and their control: puff set-up with jitter and flips, the
// puff states and growth, the bounding radius, oriented puff matrices,
// the control's wind and scale, the timed and preset spawning, the
// placement in a ring or rectangle, and the choice among weighted shapes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/VxRandom.h"
#include "engine/scene/sUnit.h"
#include "engine/world/rCloud.h"
#include "engine/world/uCloud.h"
#include "engine/world/uCloudControl.h"

namespace {

// Owns one reference to a heap shape and gives it back with release() instead of delete. Tests
// declare it ahead of the clouds on the stack, so the shape outlives them.
struct HeldCloud {
    HeldCloud() : p(new rCloud()) { p->mRefCount = 1; }
    ~HeldCloud() { p->release(); }
    rCloud* p;
};

// A two-puff shape without jitter; everything else at its defaults.
void twoPuffs(rCloud* r) {
    r->mSeed = 5;
    r->mPuffNum = 2;
    r->mPuffPos[0] = {10, 0, 0, 0};
    r->mPuffPos[1] = {0, 20, 0, 0};
    r->mPuffVelocity[1] = {1, 0, 0, 0};
    r->mPuffSize[0] = 3;
    r->mPuffSize[1] = 4;
    r->mPuffTime[1] = 2;
    const u16 rect[4] = {0, 0, 64, 32};
    for (int k = 0; k < 4; ++k) r->mPuffRect[1][k] = rect[k];
    // Puff 0 has a square 16 by 16 rectangle, so its aspect is the scale of 1.5 alone. Puff 1 has
    // 64 by 32 and gets 2.
    r->mPuffRect[0][2] = r->mPuffRect[0][3] = 16;
    r->mPuffScale[0] = 1.5f;
    r->mFadeSpeed = 0.5f;
    r->mGrowSpeed = 0.0f;
    r->mLifeTime = 3;
}

TEST(CloudUnit, SetupPuffsTakesTheShapeWithAspectAndMaximumTime) {
    HeldCloud shape;
    twoPuffs(shape.p);
    uCloud cloud;
    cloud.setResource(shape.p);
    // A value other than zero, so that the reset done by setupPuffs shows.
    cloud.mTimer = 9;
    cloud.setupPuffs();
    ASSERT_EQ(cloud.getPuffCount(), 2u);
    EXPECT_EQ(cloud.mTimer, 0.0f);
    EXPECT_FLOAT_EQ(cloud.getPuff(0).mAspect, 1.5f) << "square rectangle: the scale alone";
    EXPECT_FLOAT_EQ(cloud.getPuff(1).mAspect, 2.0f);
    EXPECT_FLOAT_EQ(cloud.getPuff(1).mPos.y, 20.0f);
    EXPECT_EQ(cloud.getMaxTime(), 2u);
    EXPECT_EQ(cloud.getPuff(0).mState, uCloud::PUFF_WAITING);
}

// Two clouds set up from one seeded shape must agree exactly, which fails if position or time
// jitter is drawn from a generator that the first set-up has advanced.
TEST(CloudUnit, JitterRepeatsForASeedAndTimeValuesStayInRange) {
    HeldCloud shape;
    twoPuffs(shape.p);
    shape.p->mPosJitter = 100;
    shape.p->mTimeJitter = 1000;
    shape.p->mSizeJitter = 1;
    uCloud a, b;
    a.setResource(shape.p);
    b.setResource(shape.p);
    a.setupPuffs();
    b.setupPuffs();
    for (u32 i = 0; i < 2; ++i) {
        EXPECT_EQ(a.getPuff(i).mPos.x, b.getPuff(i).mPos.x);
        EXPECT_EQ(a.getPuff(i).mTime, b.getPuff(i).mTime);
        // The time jitter reaches half its setting to either side: 2 + 1000 / 2 = 502 at most. A
        // negative time that was not clamped would compare as a huge unsigned number and fail as
        // well.
        EXPECT_LE(a.getPuff(i).mTime, 502u) << "time values clamp at 0 from below";
        EXPECT_LE(std::fabs(a.getPuff(i).mPos.x - shape.p->mPuffPos[i].x), 100.0f);
    }
}

TEST(CloudUnit, FlipInBothAxesNegatesSizeAndAspectOnABitFifteenDraw) {
    HeldCloud shape;
    twoPuffs(shape.p);
    shape.p->mPuffNum = 1;
    shape.p->mFlipFlags = 2;
    // Find a shared-generator state whose next draw has bit 15 set.
    VxRandom probe = gRandom;
    while ((VxRandom(probe).next() & 0x8000u) == 0) probe.next();
    // The flip draws from the shared generator and not from the shape's seed. The search peeked at
    // a copy, so the bit 15 draw is still to come, and nothing else may draw from gRandom before
    // setupPuffs.
    gRandom = probe;
    uCloud cloud;
    cloud.setResource(shape.p);
    cloud.setupPuffs();
    EXPECT_FLOAT_EQ(cloud.getPuff(0).mSize, -3.0f);
    EXPECT_FLOAT_EQ(cloud.getPuff(0).mAspect, -1.5f);
}

TEST(CloudUnit, PuffsPassEveryStateAndTheCloudEndsItself) {
    auto units = sUnit::create<sUnit>();
    HeldCloud shape;
    twoPuffs(shape.p);
    shape.p->mBaseRate30 = 0;
    auto* cloud = new uCloud();
    cloud->setResource(shape.p);
    cloud->setupPuffs();
    // Moved before it joins a line, while still on stand-by, so the puff has to stay waiting.
    cloud->move();
    EXPECT_EQ(cloud->getPuff(0).mState, uCloud::PUFF_WAITING) << "stand-by: nothing moves";
    cloud->mStandBy = false;
    ASSERT_TRUE(units->addUnit(1, cloud, 0));
    // Indexed directly by the puff state, so the array has to grow with any new state.
    bool sawEveryState[5] = {};
    // The isActive test ends the loop on the frame in which the cloud kills itself; 40 is just a
    // limit for a cloud that never ends.
    for (int frame = 0; frame < 40 && cloud->isActive(); ++frame) {
        cloud->mDeltaTime = 1.0f;
        cloud->move();
        for (u32 i = 0; i < 2; ++i) sawEveryState[cloud->getPuff(i).mState] = true;
    }
    // Starts at 1, so index 0 is recorded but not demanded.
    for (int s = 1; s < 5; ++s) EXPECT_TRUE(sawEveryState[s]) << "state " << s;
    EXPECT_FALSE(cloud->isActive()) << "all puffs ended: the cloud killed itself";
    EXPECT_EQ(cloud->getFinishedCount(), 2u);
}

// With no puffs, the finished count equals the puff count from the start (0 of 0). That must not
// be taken for a cloud whose puffs have all ended.
TEST(CloudUnit, NoPuffsNeverEnd) {
    auto units = sUnit::create<sUnit>();
    HeldCloud shape;
    auto* cloud = new uCloud();
    cloud->setResource(shape.p);
    cloud->setupPuffs();
    cloud->mStandBy = false;
    ASSERT_TRUE(units->addUnit(1, cloud, 0));
    for (int i = 0; i < 5; ++i) cloud->move();
    EXPECT_TRUE(cloud->isActive());
}

// The radius is the largest reach of the puffs: scaled distance plus scaled size times the square
// root of 2. Puff 1 reaches about 40.05 + 11.31 = 51.36 and puff 0 only 20 + 8.49 = 28.49, so puff
// 1 decides it.
TEST(CloudUnit, ControlGivesWindScaleAndRadius) {
    HeldCloud shape;
    twoPuffs(shape.p);
    uCloudControl control;
    control.mWind = {60, 0, 0, 0};
    control.mScale = 2.0f;
    uCloud cloud(&control);
    cloud.setResource(shape.p);
    cloud.setupPuffs();
    cloud.mStandBy = false;
    cloud.mDeltaTime = 1.0f;
    cloud.move();
    EXPECT_FLOAT_EQ(cloud.mPos.x, 1.0f) << "wind per second over one frame at 60";
    // Puff 1 at (1, 20, 0) after one frame, size 4, scale 2.
    EXPECT_NEAR(cloud.getRadius(), std::sqrt(4.0f + 1600.0f) + 8.0f * 1.4142135f, 1e-3f);

    // The cloud notices the kill in its own next move and drops the pointer before any wind is
    // applied, so x stays at 1.
    control.kill();
    cloud.move();
    EXPECT_EQ(cloud.getControl(), nullptr) << "a dying control is forgotten";
    EXPECT_FLOAT_EQ(cloud.mPos.x, 1.0f);
}

TEST(CloudUnit, OrientedPuffsRotateInTheirOrderAndKeepItForUnknownOrders) {
    HeldCloud shape;
    twoPuffs(shape.p);
    shape.p->mOriented = 1;
    shape.p->mPuffAngle[0] = {0, 90, 0, 0};
    shape.p->mPuffRotOrder[0] = 0;
    // Not a known order. The rotation part is left as it was, but the position row is still
    // written.
    shape.p->mPuffRotOrder[1] = 6;
    uCloud cloud;
    cloud.setResource(shape.p);
    cloud.setupPuffs();
    cloud.mStandBy = false;
    cloud.mPos = {100, 0, 0, 0};
    cloud.move();
    const VxMatrix& m = cloud.getPuff(0).mWorld;
    EXPECT_NEAR(m.m[0][2], -1.0f, 1e-6f) << "Ry(90): x turns to -z";
    // Row 3 is the translation: cloud x 100 plus puff x 10.
    EXPECT_FLOAT_EQ(m.m[3][0], 110.0f);
    const VxMatrix& kept = cloud.getPuff(1).mWorld;
    EXPECT_EQ(kept.m[0][0], 0.0f) << "order 6 keeps the (zero) rotation";
    // Checks y because puff 1 has a velocity along x.
    EXPECT_FLOAT_EQ(kept.m[3][1], 20.0f);
}

// The unit manager is created before each test's control, since spawned clouds are put on its
// lines.
class CloudControl : public ::testing::Test {
protected:
    void SetUp() override { units = sUnit::create<sUnit>(); }
    u32 cloudsOnLine(u32 line) { return units->getLine(line)->getUnitNum(); }
    std::unique_ptr<sUnit> units;
};

// The period must be exceeded, not just reached. In seconds the timer goes 0.5, 1.0, then 1.5,
// which spawns one cloud and leaves 0.5. Adding 2.5 gives 3.0, which spawns at 3.0 and 2.0 and
// stops at 1.0, so the total is 3.
TEST_F(CloudControl, SpawnsOnePerPeriodAfterStart) {
    uCloudControl control;
    control.mFreq = 1.0f;
    control.start();
    control.mDeltaTime = 30.0f;  // half a second at 60
    control.move();
    EXPECT_EQ(cloudsOnLine(10), 0u) << "nothing at once";
    control.move();
    EXPECT_EQ(cloudsOnLine(10), 0u) << "one period, not more";
    control.move();
    EXPECT_EQ(cloudsOnLine(10), 1u);
    control.mDeltaTime = 150.0f;  // two and a half periods
    control.move();
    EXPECT_EQ(cloudsOnLine(10), 3u);
    control.stop();
    control.move();
    EXPECT_EQ(cloudsOnLine(10), 3u);
    // A spawned cloud is out of stand-by and knows its control.
    auto* first = static_cast<uCloud*>(units->getLine(10)->getTop());
    // Without this the spawned cloud would never move or draw, because a new cloud starts on
    // stand-by.
    EXPECT_FALSE(first->mStandBy);
    EXPECT_EQ(first->getControl(), &control);
}

// A period of zero has to be handled apart, as no number of spawns could ever use up the elapsed
// time.
TEST_F(CloudControl, NonPositivePeriodSpawnsNothing) {
    uCloudControl control;
    control.mFreq = 0.0f;
    control.start();
    control.move();
    EXPECT_EQ(cloudsOnLine(10), 0u);
}

TEST_F(CloudControl, PresetSpawnsItsCountOnTheCloudLine) {
    uCloudControl control;
    control.mPresetNum = 5;
    control.mCloudLine = 12;
    // Spawns the whole count at once, with neither start() nor a move.
    control.preset();
    EXPECT_EQ(cloudsOnLine(12), 5u);
}

TEST_F(CloudControl, PlacementInTheRingAndTheRectangle) {
    uCloudControl control;
    control.mCenter = {1000, 5000, -2000, 0};
    // Equal radii shrink the ring to a circle, so the distance can be checked exactly. The
    // thickness of 100 is centred on the height, 50 to either side.
    control.mInnerRadius = control.mOuterRadius = 300;
    control.mThickness = 100;
    for (int i = 0; i < 20; ++i) {
        uCloud cloud;
        control.spawnCloud(&cloud);
        const f32 dx = cloud.mPos.x - 1000, dz = cloud.mPos.z + 2000;
        EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 300.0f, 0.01f) << "on the circle";
        EXPECT_LE(std::fabs(cloud.mPos.y - 5000), 50.0f);
    }
    control.mMode = 1;
    control.mAxis0 = 400;
    // A second axis of length 0 shrinks the rectangle to a line of 400, 200 to either side of the
    // centre. Turned by 90 degrees it runs along z, and x stays at the centre's 1000.
    control.mAxis1 = 0;
    control.mAxisAngle = 90;
    for (int i = 0; i < 20; ++i) {
        uCloud cloud;
        control.spawnCloud(&cloud);
        EXPECT_NEAR(cloud.mPos.x, 1000.0f, 0.01f) << "the first axis turned onto z";
        EXPECT_LE(std::fabs(cloud.mPos.z + 2000), 200.01f);
    }
}

TEST_F(CloudControl, WeightedShapeChoice) {
    HeldCloud a, b;
    uCloudControl control;
    uCloud none;
    control.spawnCloud(&none);
    EXPECT_EQ(none.getResource(), nullptr) << "no shapes: no resource";
    control.setShape(0, a.p);
    control.setShape(2, b.p);
    // Slots 1 and 3 have no shape and weight 0, so they must never be picked. Slot 0 keeps its
    // default weight, and slot 2 should win three times as often.
    control.mAppearanceRatio[1] = 0;
    control.mAppearanceRatio[2] = 3;
    control.mAppearanceRatio[3] = 0;
    int counts[2] = {};
    for (int i = 0; i < 4000; ++i) {
        uCloud cloud;
        control.spawnCloud(&cloud);
        ASSERT_NE(cloud.getResource(), nullptr);
        ++counts[cloud.getResource() == b.p ? 1 : 0];
    }
    // About 1000 of the 4000 draws should pick the first shape; the tolerance accepts roughly 910
    // to 1110, so random variation rarely fails the test.
    EXPECT_NEAR(static_cast<f64>(counts[1]) / counts[0], 3.0, 0.4);
    control.setShape(0, nullptr);
    control.setShape(2, nullptr);
}

TEST_F(CloudControl, ShiftOriginMovesTheCentre) {
    uCloudControl control;
    control.shiftOrigin({1, 2, 3, 0}, {});
    // Relies on a default centre height of 200000. The sum is exact in a 32-bit float, so plain
    // equality works.
    EXPECT_EQ(control.getCenter().y, 200002.0f);
    EXPECT_EQ(control.getCenter().w, 0.0f);
}

}  // namespace
