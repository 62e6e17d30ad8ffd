// Minigame 3's scene: the camera's views, zoom and shake, the shadows and
// the catch of a spot, and the fish and shadow units that make them.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/VxRandom.h"
#include "engine/scene/sUnit.h"
#include "game/satellite/minigames/cQelMiniGame3.h"
#include "game/satellite/minigames/cQelMiniGame3FishManager.h"
#include "game/satellite/minigames/cQelMiniGame3ShadowManager.h"
#include "game/satellite/minigames/uQelMiniGame3Camera.h"
#include "game/satellite/minigames/uQelMiniGame3Fish.h"
#include "game/satellite/minigames/uQelMiniGame3Shadow.h"

namespace {

// A camera without a unit control: the tests call move() themselves, one call for each frame.
class Camera3 : public ::testing::Test {
protected:
    void SetUp() override {
        mCamera.mDefaultPos = VxVector4{80.0f, 58.0f, -55.0f, 0.0f};
        mCamera.mDefaultTarget = VxVector4{-13.0f, 8.0f, 87.0f, 0.0f};
        // The positions lie 10 apart in x, so the camera's x alone tells which view it has
        // reached.
        for (u32 i = 0; i < 5; ++i) {
            mCamera.m_aFishPosArray[i] = VxVector4{10.0f * static_cast<f32>(i), 35.0f, -48.0f, 0.0f};
            mCamera.m_aFishTargetArray[i] = VxVector4{0.0f, 1.0f, 54.0f + static_cast<f32>(i), 0.0f};
        }
        // Comes after the views are filled in; the camera then stands at the default view, from
        // which the zoom test measures.
        mCamera.startup();
    }
    uQelMiniGame3Camera mCamera;
};

}  // namespace

TEST_F(Camera3, ChosenSpotPreparesItsViewAndOtherRequestsGoBackAtOnce) {
    // The view is the result plus one, as view 0 is the default one: result 2 prepares view 3 and
    // result 5, everybody, view 6. onRequest() only notes the number; the move waits for
    // applyZoom().
    const std::pair<s32, u32> chosen[] = {{2, 3u}, {4, 5u}, {5, 6u}, {0, 1u}};
    for (auto [spot, view] : chosen) {
        mCamera.onRequest(8, spot);
        EXPECT_EQ(mCamera.m_uiZoomNo, view) << spot;
        EXPECT_FALSE(mCamera.isZooming());
    }
    mCamera.applyZoom();  // the wide view
    EXPECT_TRUE(mCamera.isZooming());
    // Unlike request 8, this one changes the applied view without a call of applyZoom().
    mCamera.onRequest(11, 0);
    EXPECT_EQ(mCamera.getAppliedView(), 0u);
    // The 3 must not be read as a spot: only request 8 chooses a view by its argument.
    mCamera.onRequest(0, 3);
    EXPECT_EQ(mCamera.m_uiZoomNo, 0u);
}

TEST_F(Camera3, AskingForTheAppliedViewStartsNoZoom) {
    // The view asked for is still 0 after startup(), the same as the applied one.
    mCamera.applyZoom();
    EXPECT_FALSE(mCamera.isZooming());
}

TEST_F(Camera3, ZoomOfItsTimeTakesFourteenFramesAtThirtyFramesPerSecond) {
    mCamera.m_uiZoomNo = 2;
    mCamera.applyZoom();
    // View 2 uses entry 1 of the arrays, since view 0 has no entry there.
    const VxVector4 from = mCamera.mDefaultPos, to = mCamera.m_aFishPosArray[1];
    for (s32 k = 1; k <= 13; ++k) {
        mCamera.move();
        // The way is a straight line over 13.5 frames. Frame 1 takes x from 80 to about 74.8,
        // frame 13 is at 0.963 of the way, and frame 14 would pass the end, so it lands exactly on
        // the target.
        const f32 t = static_cast<f32>(k) / 13.5f;
        EXPECT_NEAR(mCamera.mCameraPos.x, from.x + (to.x - from.x) * t, 1e-3f) << k;
        EXPECT_TRUE(mCamera.isZooming()) << k;
    }
    mCamera.move();
    EXPECT_FALSE(mCamera.isZooming());
    EXPECT_FLOAT_EQ(mCamera.mCameraPos.x, to.x);
    EXPECT_FLOAT_EQ(mCamera.mTargetPos.z, mCamera.m_aFishTargetArray[1].z);

    mCamera.m_uiZoomNo = 8;  // the further view is reached at once
    mCamera.applyZoom();
    mCamera.move();
    EXPECT_FALSE(mCamera.isZooming());
    EXPECT_FLOAT_EQ(mCamera.mCameraPos.x, mCamera.m_TreasurePos.x);
}

TEST_F(Camera3, ShakeIsDownUpDownTwoFramesApartAndLeavesItLower) {
    const f32 y = mCamera.mCameraPos.y;
    mCamera.shake();
    // Offsets from the starting height, not from the frame before: down 1 for two frames, back for
    // two, down again for two. The last step is not undone.
    const f32 expected[] = {-1, -1, 0, 0, -1, -1};
    for (f32 e : expected) {
        mCamera.move();
        EXPECT_FLOAT_EQ(mCamera.mCameraPos.y, y + e);
    }
    EXPECT_FALSE(mCamera.isShaking());

    // During a zoom a shake step holds for its own frame only.
    mCamera.m_uiZoomNo = 6;
    mCamera.applyZoom();
    mCamera.shake();
    mCamera.move();
    const f32 shaken = mCamera.mCameraPos.y;
    mCamera.move();
    // The zoom works out its position anew in each frame and so overwrites the step. The bound is
    // less than the full step of 1, which leaves room for the zoom's own change in height.
    EXPECT_GT(std::fabs(mCamera.mCameraPos.y - shaken), 0.5f);
}

// ---- the managers and their units ----

namespace {

// The shadows and the catch of one spot. The managers create their units themselves, and those
// units move only when run() drives the unit control.
class Spot : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed seed makes the random draws of the units the same in every run.
        gRandom.seed(7);
        mShadows.setCentre(VxVector4{20.0f, -28.0f, 115.0f, 0.0f});
        mFish.setLaunch(VxVector4{20.0f, -28.0f, 115.0f, 0.0f});
    }
    void run(u32 n = 1) {
        for (u32 i = 0; i < n; ++i) {
            mUnits.update();
            mUnits.updatePassB();
        }
    }
    // Slots without a shadow give null, which is what is counted here.
    s32 shadowCount() const {
        s32 n = 0;
        for (s32 i = 0; i < 4; ++i) n += mShadows.getShadow(i) ? 1 : 0;
        return n;
    }

    // Declared before the managers, so it is destroyed after them.
    sUnit mUnits{24, 64};
    cQelMiniGame3ShadowManager mShadows;
    cQelMiniGame3FishManager mFish;
};

}  // namespace

TEST_F(Spot, ShadowsByKind) {
    // Several shadows share the circle evenly: two stand 180 degrees apart and three 120. The
    // state of -1 is never compared, as those kinds have no shadow.
    struct Case {
        s32 kind, shadows, state;
        f32 angle1;
    } cases[] = {{2, 0, -1, 0}, {3, 1, 0, 0}, {4, 2, 1, 180}, {5, 3, 2, 120},
                 {6, 1, 3, 0},  {7, 1, 4, 0}, {9, 0, -1, 0}};
    for (const Case& c : cases) {
        // After the kind come the plain, big and giant counts, as the calls below the loop show.
        mShadows.setKind(c.kind, 3, 1, 1);
        EXPECT_EQ(shadowCount(), c.shadows) << c.kind;
        if (c.shadows == 0) continue;
        EXPECT_EQ(mShadows.getShadow(0)->mState, c.state) << c.kind;
        if (c.shadows > 1) {
            EXPECT_FLOAT_EQ(static_cast<uQelMiniGame3ShadowFint*>(mShadows.getShadow(1))->mAngle, c.angle1);
        }
    }
    mShadows.setKind(2, 4, 0, 0);
    EXPECT_EQ(mShadows.count(), 4);
    EXPECT_EQ(mShadows.category(), 0);
    // An unknown kind does not keep the count it is given: 4 goes in and 1 comes out.
    mShadows.setKind(9, 4, 0, 0);
    EXPECT_EQ(mShadows.count(), 1);
    EXPECT_EQ(mShadows.category(), 3);
    mShadows.setKind(6, 1, 2, 0);
    EXPECT_EQ(mShadows.bigCount(), 2);
    EXPECT_EQ(mShadows.giantCount(), 0);
    EXPECT_TRUE(static_cast<uQelMiniGame3ShadowFint*>(mShadows.getShadow(0))->mItem);
}

TEST_F(Spot, SameKindKeepsSwimmingShadowsUnlessHidden) {
    mShadows.setKind(4, 2, 0, 0);
    run(20);
    uQelMiniGame3ShadowFish* first = mShadows.getShadow(0);
    const VxVector4 at = first->mPos;
    // A visible manager ignores a call with its present kind altogether, so the shadows do not
    // jump back while swimming. New counts for the same kind are lost too: 3 is passed and 2
    // remains.
    mShadows.setKind(4, 3, 1, 0);
    EXPECT_EQ(mShadows.getShadow(0), first);
    EXPECT_FLOAT_EQ(first->mPos.x, at.x);
    EXPECT_EQ(mShadows.count(), 2);  // the numbers stay too
    mShadows.setVisible(false);
    mShadows.setKind(4, 2, 0, 0);
    EXPECT_NE(mShadows.getShadow(0), first);  // a hidden manager rebuilds
}

TEST_F(Spot, GiantAtASpotIsReadyTheFrameAfterItBitesAPassingOneOnlyPastTheEdge) {
    // Three frames alone do not make the giant ready; it has to bite first.
    mShadows.setKind(7, 0, 0, 1);
    run(3);
    EXPECT_FALSE(mShadows.allReady());
    mShadows.bite();
    run();
    EXPECT_TRUE(mShadows.allReady());

    // The passing giant replaces the one at the spot. It needs no bite and is ready only once it
    // has swum past x -900, which takes more than 900 frames; the limit of 2000 keeps a giant that
    // never arrives from hanging the test.
    mShadows.passGiant();
    run();
    auto* giant = static_cast<uQelMiniGame3ShadowBigFint*>(mShadows.getShadow(0));
    ASSERT_NE(giant, nullptr);
    EXPECT_EQ(giant->mState, 5);
    EXPECT_FLOAT_EQ(giant->mBaseHeading, -90.0f);
    u32 frames = 0;
    while (!mShadows.allReady() && frames < 2000) run(), ++frames;
    EXPECT_LT(giant->mPos.x, -900.0f);
    EXPECT_GT(frames, 900u);
}

TEST_F(Spot, PlainShadowAtItsWanderTargetDrawsANewOneOnTheCircle) {
    mShadows.setKind(3, 1, 0, 0);
    run();
    auto* s = static_cast<uQelMiniGame3ShadowFint*>(mShadows.getShadow(0));
    // Puts the target 0.1 from the shadow itself, so that the next move finds it reached, wherever
    // the shadow has swum.
    s->mWanderTarget = s->mPos;
    s->mWanderTarget.x += 0.1f;  // within 0.2
    run();
    // Measured from the centre set in SetUp, x 20 and z 115; height plays no part in the circle.
    const f32 dx = s->mWanderTarget.x - 20.0f, dz = s->mWanderTarget.z - 115.0f;
    EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 5.0f, 0.01f);
}

TEST_F(Spot, CatchLaunchesGiantsFirstAndDiceLastEachLandingReportedOnce) {
    EXPECT_FALSE(mFish.lastLanded());  // never started
    // The second number counts plain Fint, the fourth giants and the fifth dice, so this launches
    // 2 + 1 + 1 = 4 units.
    mFish.start(2, 2, 0, 1, 1, VxVector4{20.0f, 0.0f, 16.0f, 0.0f}, nullptr, nullptr);
    const f32 second = 1000.0f / 30.0f;
    // Seconds after the start, in launch order: the giant, the two plain ones, the die. They are
    // scaled to timer units below.
    const f32 delays[] = {0.0f, 0.2f, 0.35f, 0.5f};
    const s32 sizes[] = {2, 0, 0};
    for (s32 i = 0; i < 4; ++i) {
        ASSERT_NE(mFish.getUnit(i), nullptr) << i;
        EXPECT_NEAR(mFish.getUnit(i)->mDelay, delays[i] * second, 1e-3f) << i;
        // The die is left out of the size check; its class is tested after the loop.
        if (i < 3) {
            EXPECT_EQ(mFish.getUnit(i)->mSize, sizes[i]);
        }
    }
    EXPECT_TRUE(mFish.getUnit(3)->isKindOf(&uQelMiniGame3FishDice::DTI));
    EXPECT_EQ(mFish.grade(), 2);

    s32 giants = 0, plains = 0, dice = 0, frames = 0;
    while (!mFish.lastLanded() && frames < 400) {
        run();
        ++frames;
        giants += mFish.landedGiant();
        // Asked twice in each frame on purpose: the sum must still come to 2, so a landing that
        // has been reported is not reported again.
        plains += mFish.landedPlain() + mFish.landedPlain();
        dice += mFish.landedDie();
    }
    EXPECT_TRUE(mFish.lastLanded());
    EXPECT_EQ(giants, 1);
    EXPECT_EQ(plains, 2);
    // The loop ends as soon as the last unit has landed. One more frame and question catch a die
    // reported late, and the total of 1 also rules out a second report.
    run();
    dice += mFish.landedDie();
    EXPECT_EQ(dice, 1);
    mFish.clear();
    EXPECT_FALSE(mFish.hasCatch());
    EXPECT_EQ(mFish.getCategory(), cQelMiniGame3FishManager::CATEGORY_IDLE);
}

TEST_F(Spot, DieAloneIsLaunchedAloneAndGradesOne) {
    mFish.start(0, 0, 0, 0, 1, VxVector4{20.0f, 0.0f, 16.0f, 0.0f}, nullptr, nullptr);
    // Units fill the slots from 0 without gaps, so a die with no Fint before it takes slot 0.
    ASSERT_NE(mFish.getUnit(0), nullptr);
    EXPECT_TRUE(mFish.getUnit(0)->isKindOf(&uQelMiniGame3FishDice::DTI));
    EXPECT_EQ(mFish.getUnit(1), nullptr);
    EXPECT_EQ(mFish.grade(), 1);
    EXPECT_FALSE(mFish.lastLanded());
    u32 frames = 0;
    while (!mFish.lastLanded() && frames < 400) run(), ++frames;
    EXPECT_TRUE(mFish.lastLanded());
}

TEST_F(Spot, DelayedFintShowsFromItsThirdFrameAndDiceStackUp) {
    mFish.start(0, 1, 0, 0, 3, VxVector4{20.0f, 0.0f, 16.0f, 0.0f}, nullptr, nullptr);
    uQelMiniGame3FishBase* fint = mFish.getUnit(0);
    // Replaces the delay with one far longer than the test's three frames, so the Fint is shown
    // while it still waits for its launch.
    fint->mDelay = 100.0f;
    run(2);
    EXPECT_FALSE(fint->isShown());
    run();
    EXPECT_TRUE(fint->isShown());
    EXPECT_FLOAT_EQ(fint->mPos.y, -40.0f);  // still at its launch, under the water
    EXPECT_FLOAT_EQ(fint->mPos.x, 20.0f);

    // Slot 0 holds the Fint and slots 1 to 3 the dice, which makes this the third die, with stack
    // index 2.
    uQelMiniGame3FishBase* top = mFish.getUnit(3);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->mStackIndex, 2);
    run(400);
    // Dice lie 8.6 apart with the lowest at 4.3: 4.3 + 2 * 8.6 = 21.5.
    EXPECT_FLOAT_EQ(top->mPos.y, 21.5f);
    EXPECT_FLOAT_EQ(mFish.getUnit(1)->mPos.y, 4.3f);
}

TEST(Minigame3Screen, PointsProjectOntoTheSlotsPartOfTheScreen) {
    const VxMatrix identity = vxIdentity();
    const s32 rect[4] = {0, 0, 640, 360};
    f32 x = 0.0f, y = 0.0f;
    // With identity matrices x runs from -1 to 1 across the rectangle and y points up: (0.5 + 1) /
    // 2 * 640 = 480 and (1 - 0.5) / 2 * 360 = 90. The offset of -50 is then added in pixels.
    ASSERT_TRUE(cQelMiniGame3::screenPoint(identity, identity, VxVector4{0.5f, 0.5f, 0.0f, 0.0f}, rect, -50.0f, x, y));
    EXPECT_FLOAT_EQ(x, 480.0f);
    EXPECT_FLOAT_EQ(y, 90.0f - 50.0f);
    // A perspective whose w is the depth: nothing behind the eye.
    VxMatrix perspective = identity;
    // These two entries make w equal to z. At depth -5 the point has a negative w and is refused;
    // at x 2 and depth 2 the division gives 1, the right edge at 640.
    perspective.m[2][3] = 1.0f;
    perspective.m[3][3] = 0.0f;
    EXPECT_FALSE(
        cQelMiniGame3::screenPoint(identity, perspective, VxVector4{0.0f, 0.0f, -5.0f, 0.0f}, rect, 0.0f, x, y));
    ASSERT_TRUE(cQelMiniGame3::screenPoint(identity, perspective, VxVector4{2.0f, 0.0f, 2.0f, 0.0f}, rect, 0.0f, x, y));
    EXPECT_FLOAT_EQ(x, 640.0f);
}
