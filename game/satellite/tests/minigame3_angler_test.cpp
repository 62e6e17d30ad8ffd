// Minigame 3's anglers, rods, floats and footings: the angler's states
// through a roll, the characters' motions, the level icon and rod, the
// rod's queued motions and meshes, and the float's sinking.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/scene/sUnit.h"
#include "game/common/uExtGUIInstantDisp.h"
#include "game/satellite/minigames/uQelMiniGame3Angler.h"
#include "game/satellite/minigames/uQelMiniGame3Rod.h"
#include "testing/WidgetLayout.h"

namespace {

using A = uQelMiniGame3Angler;

// Swaps a unit's two cue calls for recorders. Neither override calls the base, so the lists hold
// exactly what the unit asked for, in call order, until a test clears them.
template <class Base>
class Logged : public Base {
public:
    void playCue(s32 cue) override { mCues.push_back(cue); }
    void playCommon(s32 id) override { mCommon.push_back(id); }
    std::vector<s32> mCues, mCommon;
};

// One angler with its rod and float, joined as at a spot and moved by a unit control of the test.
// The units are created with new and handed to mUnits; the fixture itself never deletes them.
class Spot3 : public widget_test::WidgetTest {
protected:
    void SetUp() override {
        mAngler = new Logged<uQelMiniGame3Selka>();
        // Spot 2 matters to the expectations below: it sets the late start of the turn and the
        // rod's tension motion.
        mAngler->mSpot = 2;
        mAngler->mBaseAngle = 120.0f;
        mAngler->mHome = VxVector4{-20.0f, 0.0f, 16.0f, 0.0f};
        mRod = new Logged<uQelMiniGame3Rod>();
        mRod->mHome = mAngler->mHome;
        mFloat = new Logged<uQelMiniGame3Buoy>();
        mFloat->mHome = VxVector4{-30.0f, -28.0f, 115.0f, 0.0f};
        // Each unit gets a line of its own. They act on one another in their moves, and units that
        // share a line may move side by side on the job threads.
        mUnits.addUnit(12, mAngler, 1);
        mUnits.addUnit(13, mRod, 1);
        mUnits.addUnit(14, mFloat, 1);
        // The links form a chain: the angler knows its rod and the rod its float. A strike of the
        // angler reaches the float only if all of them are set.
        mRod->setAngler(mAngler);
        mRod->setFloat(mFloat);
        mAngler->setRod(mRod);
        // One frame passes before any test body, so requests meet units that have already moved
        // once.
        run();
    }
    void run(u32 n = 1) {
        for (u32 i = 0; i < n; ++i) {
            mUnits.update();
            mUnits.updatePassB();
        }
    }
    // Frames until the angler is in the state (at most 400).
    u32 until(s32 state) {
        // A return of 400 means that the state was not seen in time. Callers that drop the count
        // depend on the expectation after the call to notice this.
        u32 n = 0;
        while (mAngler->getState() != state && n < 400) run(), ++n;
        return n;
    }

    sUnit mUnits{24, 64};
    Logged<uQelMiniGame3Selka>* mAngler = nullptr;
    Logged<uQelMiniGame3Rod>* mRod = nullptr;
    Logged<uQelMiniGame3Buoy>* mFloat = nullptr;
};

}  // namespace

TEST(Minigame3Characters, NumbersJointsAndMotions) {
    uQelMiniGame3Tobin tobin;
    uQelMiniGame3Garvo garvo;
    uQelMiniGame3Selka selka;
    uQelMiniGame3Rumbo rumbo;
    // The index is the character number that isCharacter() takes: Tobin 0, Garvo 1, Selka 2, Rumbo
    // 3. The name messages do not follow that order, Rumbo's 10021 coming before Garvo's 10022.
    const A* all[] = {&tobin, &garvo, &selka, &rumbo};
    const s32 hand[] = {28, 28, 29, 30}, head[] = {3, 3, 6, 6}, name[] = {10020, 10022, 10023, 10021};
    for (s32 i = 0; i < 4; ++i) {
        EXPECT_TRUE(all[i]->isCharacter(i));
        // The next number, wrapping from 3 to 0, must be refused, so a character that accepts
        // every number fails here.
        EXPECT_FALSE(all[i]->isCharacter((i + 1) % 4));
        EXPECT_EQ(all[i]->handJoint(), hand[i]);
        EXPECT_EQ(all[i]->altHandJoint(), 4 + i);
        EXPECT_EQ(all[i]->headJoint(), head[i]);
        EXPECT_EQ(all[i]->nameMessage(), name[i]);
    }
    // Rumbo and Garvo share the motion of every action, so a motion changed for one has to change
    // for the other as well.
    for (s32 a = 0; a < A::ACTIONS; ++a) {
        EXPECT_EQ(rumbo.motionOf(A::Action(a)), garvo.motionOf(A::Action(a))) << a;
    }
    for (const A* other : {all[1], all[2], all[3]}) {
        EXPECT_NE(tobin.motionOf(A::A_IDLE), other->motionOf(A::A_IDLE));
        EXPECT_NE(tobin.motionOf(A::A_STRIKE), other->motionOf(A::A_STRIKE));
    }
}

TEST_F(Spot3, ChosenAnglerStrikesReelsHooksAndHoldsUntilTheCatchIsDone) {
    mAngler->onRequest(4, 0);
    EXPECT_EQ(mAngler->getState(), A::S_TURNING);
    // Timers count 1000 / 30, about 33.33, to the second, so half a second is about 16.67.
    EXPECT_NEAR(mAngler->getTimer(), 1000.0f / 30.0f * 0.5f, 1e-3f);  // spot 2 starts 0.5 later
    until(A::S_WAITING);
    EXPECT_EQ(mAngler->mAngle, 0.0f);

    EXPECT_FALSE(mAngler->catchDone(2));  // not holding yet: nothing changes
    EXPECT_EQ(mAngler->getAction(), 0);
    // Request 8 brings the result of the roll. 2 is Selka's character number, which makes this
    // angler the chosen one.
    mAngler->onRequest(8, 2);
    EXPECT_EQ(mAngler->getState(), A::S_STRIKE);
    run(5);
    EXPECT_EQ(mAngler->getState(), A::S_STRIKE);  // waits for the bite
    // The strike has no end of its own in these frames; stopWaiting() releases it and the next
    // move goes on to the reel.
    mAngler->stopWaiting();
    run();
    EXPECT_EQ(mAngler->getState(), A::S_REEL_START);
    EXPECT_TRUE(mFloat->isSinking());
    // Comparing the whole list proves that the cue came exactly once and that the float asked for
    // no other.
    EXPECT_EQ(mFloat->mCues, std::vector<s32>{303});
    until(A::S_HOLDING);
    EXPECT_EQ(mAngler->mCues, std::vector<s32>{307});
    EXPECT_FALSE(mRod->isLineShown());
    // Ten further frames show that holding does not run out by itself in that time; it takes
    // catchDone() to leave it.
    run(10);
    EXPECT_EQ(mAngler->getState(), A::S_HOLDING);
    EXPECT_TRUE(mAngler->catchDone(2));
    run();
    EXPECT_EQ(mAngler->getState(), A::S_REACTION);
    // The turn had brought the angle to 0; the reaction puts it back to the base angle given in
    // SetUp.
    EXPECT_EQ(mAngler->mAngle, 120.0f);
    until(A::S_RESTING);
    // Resting still counts as busy, so code that waits for the angler must ask isBusy() and not
    // compare the state.
    EXPECT_TRUE(mAngler->isBusy());  // until its rest has run out
    u32 n = 0;
    while (mAngler->isBusy() && n < 100) run(), ++n;
    EXPECT_FALSE(mAngler->isBusy());
}

TEST_F(Spot3, RollsThatDoNotChooseTheSpot) {
    // Result 6 has every angler strike.
    mAngler->onRequest(8, 6);
    EXPECT_EQ(mAngler->getState(), A::S_STRIKE);
    // Another spot: the angler gives up and rests without a strike.
    mAngler->onRequest(8, 1);
    // The new result takes effect inside onRequest(), with no frame in between, even though the
    // angler is in the middle of a strike.
    EXPECT_EQ(mAngler->getState(), A::S_REACTION);
    run(2);
    EXPECT_EQ(mAngler->getState(), A::S_RESTING);
    EXPECT_FALSE(mAngler->isPlaying(mAngler->motionOf(A::A_STRIKE)));
    // Nobody: the angler strikes and misses.
    mAngler->onRequest(8, 4);
    mAngler->stopWaiting();
    // until() gives 400 when the state never comes, so the bound is what makes this a check.
    EXPECT_LT(until(A::S_MISSED), 400u);  // once the rest before has run out
    until(A::S_RESTING);
    EXPECT_TRUE(mAngler->isPlaying(mAngler->motionOf(A::A_MISS_FOLLOW)));
}

TEST_F(Spot3, LevelIconAndRodByKind) {
    widget_test::LayoutDesc d;
    d.mParts = {"insanm_bd", "insanm_nm", "insanm_sp", "insanm_ex"};
    rGUI* layout = widget_test::makeLayout(d);
    mAngler->setIconLayout(layout);
    // The test lets go of the layout before the first icon is shown, so the icons cannot lean on
    // the test's reference.
    layout->release();
    struct Case {
        s32 kind, level;
        bool common, pull;
    } cases[] = {
        {2, 0, false, false}, {3, 1, true, false}, {4, 2, true, false}, {6, 3, true, true}, {7, 4, true, true}};
    // All kinds run through the same angler in turn. The rows that pull come last, so no earlier
    // pull can linger into a row that expects none, and the checks after the loop see the state
    // left by kind 7.
    for (const Case& c : cases) {
        // Emptied for each kind, otherwise the call made for kind 3 would still be there for the
        // later rows.
        mAngler->mCommon.clear();
        mAngler->showLevel(c.kind, 1);
        EXPECT_EQ(mAngler->getLevel(), c.level) << c.kind;
        EXPECT_EQ(!mAngler->mCommon.empty(), c.common) << c.kind;
        EXPECT_EQ(mRod->isPulling(), c.pull) << c.kind;
        auto* icon = static_cast<uExtGUIInstantDisp*>(mAngler->getIcon());
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->getPriority(), 2102u);
        EXPECT_EQ(icon->mPos.x, 476.0f);
        // Level 0 has an icon unit too; only its display flag is off. A null test therefore cannot
        // tell whether a level is shown.
        EXPECT_EQ((icon->getFlags() & cUnit::FLAG_DISPLAY) != 0, c.level != 0) << c.kind;
    }
    EXPECT_TRUE(mAngler->isPlaying(mAngler->motionOf(A::A_TENSION)));
    EXPECT_EQ(mRod->getQueuedMotion(), 6);  // spot 2's tension motion
}

TEST_F(Spot3, RodQueuesItsMotionsAndShowsTheLevelMeshOnceTheEffectIsGone) {
    run();
    EXPECT_EQ(mRod->getMotionNo(), 0);  // after letting go, motion 0 the next frame
    // With no delay the motion is taken in the next frame and the queue is empty again.
    mRod->queueMotion(0, 0.0f, false);
    run();
    EXPECT_EQ(mRod->getQueuedMotion(), uQelMiniGame3Rod::kNoMotion);
    // 0.1 seconds is about 3.33 on the timer: three frames are too few and five are enough.
    mRod->queueMotion(3, 0.1f, false);
    run(3);
    EXPECT_EQ(mRod->getMotionNo(), 0);  // still waiting
    run(2);
    EXPECT_EQ(mRod->getMotionNo(), 3);

    mRod->setLevel(3);
    run();
    EXPECT_EQ(mRod->getShownMesh(), 3);
    mRod->setLevel(0);
    run();
    EXPECT_EQ(mRod->getShownMesh(), 3);  // level 0 keeps the last mesh
}

TEST_F(Spot3, FloatSinksAtMostSevenBelowItsHome) {
    mRod->setPull(true);
    EXPECT_TRUE(mFloat->isSinking());
    run(100);
    // A hundred frames are far more than the sinking needs, so this checks the limit: from -28 the
    // float stops at -35.
    EXPECT_FLOAT_EQ(mFloat->mPos.y, mFloat->mHome.y - 7.0f);
    // letGo() ends the pull and puts the float back at its home height at once, without a frame.
    mRod->letGo();
    EXPECT_FALSE(mFloat->isSinking());
    EXPECT_FLOAT_EQ(mFloat->mPos.y, mFloat->mHome.y);
}
