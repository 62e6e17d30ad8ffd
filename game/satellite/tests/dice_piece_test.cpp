// The player piece on the course: turns taken from the action control,
// the walk square by square, area ends and the move carried into the next
// area, backward moves, fortresses, blocks and the goal.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/scene/sUnit.h"
#include "game/common/QelLinkCodec.h"
#include "game/satellite/dice/cQelDiceActionControl.h"
#include "game/satellite/dice/cQelDiceCamera.h"
#include "game/satellite/dice/cQelDiceCourse.h"
#include "game/satellite/dice/uQelDiceBlock.h"
#include "game/satellite/dice/uQelDiceMobTobin.h"
#include "game/satellite/records/cQelPayoutGames.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/tests/DiceTestSupport.h"

using namespace dice_test;

namespace {

// A die whose motions end at once.
class QuickDie : public uQelDiceDice {
protected:
    void loadModel(s32) override {}
    void playMotion(u32) override {}
    bool isMotionOver() override { return true; }
    void playSound(u32) override {}
    void stopSound(u32) override {}
    cUnit* createEffect(const char*, const VxVector4&) override { return nullptr; }
    uExtGUICounter* createCounter() override { return nullptr; }
};

class TestPiece : public uQelDiceMobTobin {
public:
    std::vector<u32> mMotions;
    std::vector<u32> mSounds;
    std::vector<s32> mVoices;
    std::vector<s32> mStageEvents;
    bool mMotionEnds = true;
    u32 mDice = 0;

protected:
    void loadResources() override {}
    void changeMotion(u32 motion, f32, f32) override { mMotions.push_back(motion); }
    bool isMotionEnd() override { return mMotionEnds; }
    f32 getMotionLength() override { return 20.0f; }
    void playSound(u32 id) override { mSounds.push_back(id); }
    void requestVoice(s32 voice) override { mVoices.push_back(voice); }
    uQelDiceDice* createDie(const uQelDiceDice::Setup& setup) override {
        auto* d = new QuickDie();
        d->setup(setup);
        sUnit::getInstance()->addUnit(kMoveLine, d, 0);
        ++mDice;
        return d;
    }
    void sendStageEvent(s32 event) override { mStageEvents.push_back(event); }
    cUnit* createScreen(eScreen) override { return nullptr; }
    u32 drawRandom() override { return 0; }
};

class DicePiece : public ::testing::Test, public DiceSeatFixture {
protected:
    // Areas of 25 squares on a flat line, 10 units apart; fortress 40 with
    // event code 4, fortress 74 (the last square of area 3), lucky square
    // 30, a step up at square 60.
    void SetUp() override {
        CourseDesc d;
        d.mKinds = {{40, 4}, {74, 4}, {30, 3}};
        d.mEvents = {{40, 4}};
        mBoard.putCourse(d);
        rQelResourceNode n;
        for (u32 i = 0; i < 100; ++i)
            n.setSquare(i, vxVector(0, i > 60 ? 5.0f : 0.0f, 10.0f * static_cast<f32>(i)), 0, 0);
        mBoard.put(BoardFolder::kNode, "nod", saved(n));
        mBoard.putBoardModels();
        for (u32 i = 0; i < 30; ++i) mSeat.addDice();
        mPayout.mResult = 12;
        mPayout.mRange.mLower = mPayout.mRange.mUpper = 12.0f;
        mAction.setup(0, &mPayout);
        mAction.init();
    }
    void TearDown() override {
        mUnits.deleteAllUnits();
        delete mCourse;
    }
    // A piece standing idle on the square of a course built there.
    TestPiece* place(s32 square) {
        delete mCourse;
        mCourse = new cQelDiceCourse(1, 0, square, BoardFolder::kCourse, BoardFolder::kNode, nullptr, nullptr);
        auto* p = new TestPiece();
        p->setup(1, 0, &mCamera, &mAction, nullptr, &mPayout);
        p->setCourse(mCourse);
        mUnits.addUnit(uQelDiceMobTobin::kMoveLine, p, 0);
        frame();  // start-up
        p->placeAt(square, true);
        p->clearWaitingForStage();
        frame(2);
        return p;
    }
    void step(u32 n = 1) {
        for (u32 i = 0; i < n; ++i) {
            mAction.update();
            frame();
            // The cockpit shows the die leave the stock.
            mSeat.releaseShownDie();
        }
    }
    // A turn with a forced D1-6 value; frames until the turn is over.
    u32 turn(s32 value, u32 limit = 600) {
        mAction.setDebugDie(0, true, value);
        mAction.raiseSystemInstruction();
        u32 n = 0;
        while (mAction.isSystemInstruction() && n < limit) {
            step();
            ++n;
        }
        return n;
    }
    template <class F>
    u32 until(F done, u32 limit = 600) {
        u32 n = 0;
        while (!done() && n < limit) {
            step();
            ++n;
        }
        return n;
    }

    cQelPayoutDicegame mPayout;
    cQelDiceActionControl mAction;
    cQelDiceCamera mCamera{1, 0};
    cQelDiceCourse* mCourse = nullptr;
};

}  // namespace

TEST_F(DicePiece, ATurnThrowsTheDieWalksAndWritesTheSeat) {
    TestPiece* p = place(2);
    ASSERT_TRUE(p->isIdle());
    const u32 stock = mSeat.getDiceStock();
    EXPECT_LT(turn(3), 600u);
    EXPECT_EQ(p->getSquare(), 5);
    EXPECT_TRUE(p->isIdle());
    EXPECT_EQ(p->mDice, 1u);
    EXPECT_EQ(p->getDie(), nullptr) << "the die goes with the last square";
    EXPECT_EQ(mSeat.getBoardPosition(), 5);
    EXPECT_EQ(mSeat.getMapValue(), 94u);
    EXPECT_EQ(mSeat.getDiceStock(), stock - 1);
    EXPECT_EQ(mPayout.mThrows[0], 1);
    EXPECT_EQ(mSeat.getActionWord(0), 0u) << "the list is over";
    EXPECT_FLOAT_EQ(p->mMobPos.z, 50.0f) << "on the node";
    // The short throw of 3 ran; the sounds of the jump, the hit and the count.
    for (u32 id : {0x3001u, 0x3003u, 0x3005u, 0x3008u})
        EXPECT_NE(std::find(p->mSounds.begin(), p->mSounds.end(), id), p->mSounds.end()) << id;
}

TEST_F(DicePiece, AMoveIntoTheNextAreaGoesOnWithTheNewPiece) {
    TestPiece* p = place(20);
    mAction.setDebugDie(0, true, 6);
    mAction.raiseSystemInstruction();
    EXPECT_LT(until([&] { return p->isStageEnd(); }), 600u);
    // The area-1 end on square 24; one square is left.
    EXPECT_EQ(p->getSquare(), 24);
    EXPECT_EQ(p->getTarget(), 26);
    EXPECT_EQ(p->getRemaining(), 1);
    EXPECT_NE(std::find(p->mMotions.begin(), p->mMotions.end(), 0x101u), p->mMotions.end());
    EXPECT_EQ(p->mStageEvents, std::vector<s32>{0});
    EXPECT_EQ(mCamera.getMotionRow(), 1);
    EXPECT_TRUE(p->isWaitingForStage());

    // The driver builds the next stage: a new piece with the snapshot.
    const uQelDiceMobTobin::Snapshot snap = p->getSnapshot();
    p->kill();
    delete mCourse;
    mCourse = new cQelDiceCourse(1, 0, 25, BoardFolder::kCourse, BoardFolder::kNode, nullptr, nullptr);
    auto* next = new TestPiece();
    next->setup(1, 0, &mCamera, &mAction, nullptr, &mPayout);
    next->setSnapshot(snap);
    next->setCourse(mCourse);
    mUnits.addUnit(uQelDiceMobTobin::kMoveLine, next, 0);
    frame();
    next->setSnapshot(snap);
    next->placeAt(25, false);
    next->clearWaitingForStage();
    step();
    // A counter alone, showing one more than remains.
    ASSERT_NE(next->getDie(), nullptr);
    EXPECT_EQ(next->getDie()->getShownCount(), 2);
    EXPECT_NE(std::find(next->mMotions.begin(), next->mMotions.end(), 0x200u), next->mMotions.end());
    EXPECT_LT(until([&] { return !mAction.isSystemInstruction(); }), 600u);
    EXPECT_EQ(next->getSquare(), 26);
    EXPECT_EQ(mSeat.getBoardPosition(), 26);
}

TEST_F(DicePiece, ABackwardMoveStopsAtTheFirstSquareOfItsArea) {
    TestPiece* p = place(27);
    EXPECT_TRUE(p->request(5, 10));
    EXPECT_LT(until([&] { return p->isIdle(); }), 600u);
    EXPECT_EQ(p->getSquare(), 25);
    // From the first square a backward move is ignored.
    EXPECT_TRUE(p->request(5, 3));
    step(20);
    EXPECT_EQ(p->getSquare(), 25);
    // A forward move of two squares walks, a longer one runs.
    EXPECT_TRUE(p->request(4, 1));
    until([&] { return p->isIdle(); });
    EXPECT_EQ(p->getSquare(), 26);
    EXPECT_NE(std::find(p->mMotions.begin(), p->mMotions.end(), uQelDiceMobTobin::kMotionWalk), p->mMotions.end());
    EXPECT_FALSE(p->request(4, 1) && p->request(4, 1)) << "a busy piece refuses requests";
}

TEST_F(DicePiece, AFortressOnTheWayEndsTheMoveThere) {
    // In the middle of an area, and on an area's last square, where the
    // fortress comes before the area's end.
    struct Case {
        s32 from, die, fortress;
    };
    for (const Case c : {Case{37, 6, 40}, Case{72, 5, 74}}) {
        SCOPED_TRACE(c.fortress);
        mSeat.setDiceFlag(101, true);
        TestPiece* p = place(c.from);
        mAction.setDebugDie(0, true, c.die);
        mAction.raiseSystemInstruction();
        EXPECT_LT(until([&] { return p->isFortress(); }), 600u);
        step();
        EXPECT_EQ(p->getSquare(), c.fortress);
        EXPECT_EQ(p->getRemaining(), 0) << "the rest of the die is dropped";
        EXPECT_EQ(p->getTarget(), c.fortress);
        EXPECT_EQ(p->getDiceId(), -1);
        EXPECT_EQ(std::find(p->mMotions.begin(), p->mMotions.end(), 0x302u), p->mMotions.end()) << "no area end";
        step(5);
        EXPECT_EQ(mCamera.getMode(), cQelDiceCamera::MODE_MULTI);
        EXPECT_FALSE(p->isStageEnd());
        p->raiseFortressEvent();
        step(3);
        EXPECT_TRUE(p->isStageEnd());
        EXPECT_FALSE(p->isWaitingForStage()) << "left for the fortress, not for the next area";
        EXPECT_FALSE(mAction.isSystemInstruction()) << "the turn is over";
        p->kill();
        frame();
    }
}

TEST_F(DicePiece, LandingOnAFortressWithItsEventPendingMarksTheBossFlag) {
    for (bool state : {false, true}) {
        mSeat.setDiceFlag(101, true);
        mSeat.setDiceFlag(112, false);
        u8* flags = mSeat.getStationBlock() + qelLink::blk::kFlags;
        *flags = static_cast<u8>(state ? (*flags | 0x10) : (*flags & ~0x10));
        TestPiece* p = place(38);
        EXPECT_TRUE(p->request(4, 2));
        EXPECT_LT(until([&] { return p->isFortress(); }), 600u);
        EXPECT_EQ(p->getSquare(), 40);
        EXPECT_EQ(mSeat.getDiceFlag(112), state);
        EXPECT_FALSE(mSeat.getSeatStateFlag());
        p->kill();
    }
}

TEST_F(DicePiece, AStepUpIsJumped) {
    TestPiece* p = place(58);
    EXPECT_TRUE(p->request(4, 4));
    EXPECT_LT(until([&] { return p->isIdle(); }), 600u);
    EXPECT_EQ(p->getSquare(), 62);
    EXPECT_FLOAT_EQ(p->mMobPos.y, 5.0f);
    for (u32 m : {uQelDiceMobTobin::kMotionJumpUp, uQelDiceMobTobin::kMotionJumpLand})
        EXPECT_NE(std::find(p->mMotions.begin(), p->mMotions.end(), m), p->mMotions.end()) << m;
}

TEST_F(DicePiece, TheGoal) {
    TestPiece* p = place(88);
    EXPECT_TRUE(p->request(4, 3));
    until([&] { return p->isIdle(); });
    EXPECT_EQ(p->mVoices, std::vector<s32>{uQelDiceMobTobin::kNearGoalVoice}) << "from square 90 on";
    EXPECT_TRUE(p->request(4, 5));
    until([&] { return p->isIdle(); });
    EXPECT_EQ(p->mVoices.size(), 1u) << "once per piece";
    EXPECT_EQ(p->getSquare(), 96);
    EXPECT_TRUE(p->request(4, 10));
    EXPECT_LT(until([&] { return p->isBossWait(); }), 600u);
    EXPECT_EQ(p->getSquare(), 99);
    EXPECT_TRUE(p->isGoal());
    EXPECT_TRUE(mSeat.getDiceFlag(113));
    EXPECT_EQ(mSeat.getSeatFlag(), 1);
    EXPECT_EQ(mPayout.mGoals, 1);
    step(10);
    EXPECT_FALSE(p->isStageEnd()) << "waits for the goal event";
    p->raiseGoalEvent();
    EXPECT_LT(until([&] { return p->isStageEnd(); }), 600u);
    EXPECT_EQ(p->getSquare(), 0);
    EXPECT_FALSE(p->isBossWait());
    EXPECT_EQ(mCamera.getMotionRow(), 14);
}

TEST_F(DicePiece, TheTurnWaitsForTheBlockItHit) {
    TestPiece* p = place(27);
    // The block's own sequence is not run here: it is told apart in its
    // own tests.
    uQelDiceBlock* block = mCourse->getBlock(0);
    ASSERT_NE(block, nullptr);
    block->setMove(false);
    mAction.setDebugDie(0, true, 3);
    mAction.raiseSystemInstruction();
    EXPECT_LT(until([&] { return block->isHit(); }), 600u);
    EXPECT_EQ(p->getSquare(), 30);
    EXPECT_EQ(block->getMedals(), 10u) << "12 drawn, down to a multiple of 5";
    step(60);
    EXPECT_FALSE(p->hasMedalsGot());
    EXPECT_FALSE(p->isIdle());
    EXPECT_TRUE(mAction.isSystemInstruction());
}

TEST_F(DicePiece, AStoredBlockActionWithoutItsBlockEndsWithoutMedals) {
    // The seat says the block of square 30 was used, the stored list still
    // holds its hit: the piece does not wait for a block that is not there.
    mSeat.setDiceFlag(30, true);
    mSeat.setActionWord(0, cQelDiceActionControl::sCommand{5, {6, 40}}.toWord());
    cQelDiceActionControl fresh;
    fresh.setup(0, &mPayout);
    fresh.init();
    TestPiece* p = place(30);
    p->setup(1, 0, &mCamera, &fresh, nullptr, &mPayout);
    fresh.raiseSystemInstruction();
    u32 n = 0;
    while (fresh.isSystemInstruction() && n++ < 600) {
        fresh.update();
        frame();
        mSeat.releaseShownDie();
    }
    EXPECT_LT(n, 600u);
    EXPECT_FALSE(p->hasMedalsGot());
    EXPECT_EQ(mPayout.mMedalTotal, 0);
    EXPECT_TRUE(p->isIdle());
}
