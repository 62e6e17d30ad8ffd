// The fortress event: the medal fortress's payout, the duel's lanes kept in
// the seat, its resumption, and what the result scene pays.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/sUnit.h"
#include "game/satellite/dice/uQelDiceSchTower.h"
#include "game/satellite/records/cQelPayoutGames.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/tests/DiceTestSupport.h"

using namespace dice_test;

namespace {

// Notices and speeches that end when told; no title.
class Steer {
public:
    // Adds an empty unit through the global unit manager, which must exist by then. The unit does
    // nothing itself: the scene learns from the flag below when its notice is over.
    cUnit* make() {
        auto* u = new cUnit();
        sUnit::getInstance()->addUnit(13, u, 0);
        return u;
    }
    bool mNoticeDone = true;
    std::vector<s32> mSpeeches;
};

// Replaces input, chance and screens, so the duel's steps depend only on the fields below and on
// the scene's own frames.
class TestTower : public uQelDiceSchTower {
public:
    Steer mSteer;
    s32 mLane = 2;
    u32 mDraw = 0;

protected:
    void requestSe(s32) override {}
    u32 drawRandom() override { return mDraw; }
    cUnit* createTitle() override { return nullptr; }
    cUnit* createMedalNotice(s32) override { return mSteer.make(); }
    bool isNoticeFinished(cUnit*) override { return mSteer.mNoticeDone; }
    // Gives the lane at once and without a touch, so a duel run here reports that it was not
    // picked by touch.
    s32 pickLane() override { return mLane; }
    // No duel screens here: each of their steps passes at once.
    void createInfoScreen() override { mInfo = 1; }
    void createPickScreen() override {}
    void createDecideScreen() override {}
};

// Speeches count as open and closed as soon as they are asked for, so those steps do not hold up
// the scene. Which ones were asked for is recorded in order.
class TestResult : public uQelDiceSchTowerResult {
public:
    Steer mSteer;

protected:
    void requestVoice(s32) override {}
    cUnit* createSpeech(s32 which) override {
        mSteer.mSpeeches.push_back(which);
        return mSteer.make();
    }
    bool isSpeechOpen(cUnit*) override { return true; }
    bool isSpeechClosed(cUnit*) override { return true; }
    void closeSpeech(cUnit*) override {}
    cUnit* createMedalNotice(s32) override { return mSteer.make(); }
    bool isNoticeFinished(cUnit*) override { return mSteer.mNoticeDone; }
};

class DiceFortress : public ::testing::Test, public DiceSeatFixture {
protected:
    void SetUp() override {
        mBoard.putTimeline(uQelDiceSchTower::kScenePath, 680);
        for (const char* clock : {uQelDiceSchTower::kBattleClock, uQelDiceSchTower::kMedalClock,
                                  uQelDiceSchTowerResult::kWinClock, uQelDiceSchTowerResult::kDrawClock})
            mBoard.putTimeline(clock, 700);
        // With all these flags set, both fortresses are unused and neither lane is stored, since
        // three set bits mean no lane.
        for (u32 b = 100; b <= 110; ++b) mSeat.setDiceFlag(b, true);
    }
    // Kind 0 is the medal fortress and kind 1 the duel. Position 0 belongs to seat flag 101 and
    // position 1 to flag 102.
    TestTower* tower(s32 kind, bool resume, u8 pos = 0) {
        auto* t = new TestTower();
        t->setup({1, 0, kind, resume, 100, pos, nullptr, &mPayout});
        mUnits.addUnit(5, t, QelDiceSeat::groupsOf(0));
        return t;
    }
    template <class F>
    u32 until(F done, u32 limit = 2000) {
        u32 n = 0;
        while (!done() && n < limit) {
            frame();
            ++n;
        }
        return n;
    }
    cQelPayoutDicegame mPayout;
};

}  // namespace

TEST_F(DiceFortress, TheBossTakesOneOfTheOtherLanes) {
    struct Case {
        s32 player;
        s32 boss[3];
    };
    // The draw is taken modulo 3 and picks among the lanes the player left free. For player 2
    // these are 0, 1 and 3, so a draw of 5 gives index 2 and lane 3. A player lane outside 0 to 3
    // gives lane 0.
    const Case cases[] = {{0, {1, 2, 3}}, {2, {0, 1, 3}}, {3, {0, 1, 2}}, {-1, {0, 0, 0}}, {7, {0, 0, 0}}};
    for (const Case& c : cases)
        for (u32 d = 0; d < 3; ++d) EXPECT_EQ(uQelDiceSchTower::bossLaneFor(c.player, d + 3), c.boss[d]) << c.player;
    // Lanes are kept in three seat flags; all three set is no lane.
    for (s32 lane : {0, 1, 2, 3, 5}) {
        // The lowest bit goes into the first flag: lane 5 sets 105 and 107 and clears 106. It
        // comes back as 5, so the reader does not limit the value to real lanes.
        for (u32 bit = 0; bit < 3; ++bit) mSeat.setDiceFlag(105 + bit, ((lane >> bit) & 1) != 0);
        EXPECT_EQ(uQelDiceSchTower::laneFromFlags(&mSeat, 105), lane);
    }
    for (u32 bit = 0; bit < 3; ++bit) mSeat.setDiceFlag(105 + bit, true);
    EXPECT_EQ(uQelDiceSchTower::laneFromFlags(&mSeat, 105), -1);
}

TEST_F(DiceFortress, AMedalFortressPaysTwentyFiveAndIsUsed) {
    const u32 credit = mSeat.getCredit();
    mSeat.setDiceFlag(103, false);
    TestTower* t = tower(0, false, 1);
    // Holding the notice open makes the moment of payment visible: the credit must not move during
    // the 20 frames below.
    t->mSteer.mNoticeDone = false;
    EXPECT_LT(until([&] { return t->getState() == uQelDiceSchTower::State::PRIZE_WAIT_NOTICE; }), 2000u);
    frame(20);
    EXPECT_EQ(mSeat.getCredit(), credit) << "paid once the notice has closed";
    t->mSteer.mNoticeDone = true;
    EXPECT_LT(until([&] { return t->isDecided(); }), 2000u);
    EXPECT_EQ(mSeat.getCredit(), credit + uQelDiceSchTower::kMedals);
    EXPECT_FALSE(mSeat.getDiceFlag(102)) << "the second fortress is used";
    EXPECT_TRUE(mSeat.getDiceFlag(101));
    // A medal fortress has no duel, so the six lane flags stay as they were.
    for (u32 b = 105; b <= 110; ++b) EXPECT_TRUE(mSeat.getDiceFlag(b)) << b;
    EXPECT_LT(until([&] { return t->getState() == uQelDiceSchTower::State::PRIZE_OVER; }), 2000u);
    EXPECT_TRUE(t->mPause) << "pauses at the end of its scene";
}

TEST_F(DiceFortress, TheDuelKeepsItsLanesInTheSeatAndResumes) {
    TestTower* t = tower(1, false);
    t->mLane = 2;
    t->mDraw = 2;  // the third of 0, 1, 3
    EXPECT_LT(until([&] { return t->isDecided(); }), 2000u);
    EXPECT_EQ(t->getPlayerLane(), 2);
    EXPECT_EQ(t->getBossLane(), 3);
    EXPECT_FALSE(t->wasPickedByTouch());
    frame(30);
    EXPECT_EQ(t->getState(), uQelDiceSchTower::State::WAIT_BOSS) << "waits for the boss of the main game";
    for (u32 b = 105; b <= 110; ++b) EXPECT_TRUE(mSeat.getDiceFlag(b)) << "nothing stored yet";
    // The lanes are written on the frame after this call, not when they are picked. Until then a
    // game created again would find no lanes in the seat.
    t->setBossAppeared();
    frame();
    EXPECT_TRUE(t->isBattleOver());
    // Lane 2 leaves only flag 106 set of its three; the boss's lane 3 leaves 108 and 109 set and
    // 110 clear.
    EXPECT_EQ(uQelDiceSchTower::laneFromFlags(&mSeat, 105), 2);
    EXPECT_EQ(uQelDiceSchTower::laneFromFlags(&mSeat, 108), 3);
    EXPECT_LT(until([&] { return t->getState() == uQelDiceSchTower::State::OVER; }), 100u);
    // The battle-over signal holds only for a while and is gone once the scene is over, so it has
    // to be read before that.
    EXPECT_FALSE(t->isBattleOver());

    // A game created again resumes the duel at once.
    TestTower* again = tower(1, true);
    frame(3);
    EXPECT_TRUE(again->isDecided());
    EXPECT_EQ(again->getState(), uQelDiceSchTower::State::WAIT_BOSS);
    EXPECT_EQ(again->getPlayerLane(), 2);
    EXPECT_EQ(again->getBossLane(), 3);
}

TEST_F(DiceFortress, TheResultPaysOnlyAWin) {
    struct Case {
        s32 outcome;
        u32 paid;
        s32 speech;
    };
    // Outcome 2 is a win, 1 a draw and 0 a loss. The same prize of 140 is offered each time, so a
    // payment of 0 is due to the outcome alone.
    const Case cases[] = {{2, 140, 0}, {1, 0, 2}, {0, 0, 1}};
    for (const Case& c : cases) {
        // The previous case used up the fortress and restored the lane flags, so both are put back
        // to a battle's state before each run.
        mSeat.setDiceFlag(101, true);
        mSeat.setDiceFlag(106, false);
        const u32 credit = mSeat.getCredit();
        auto* r = new TestResult();
        r->setup({1, 0, c.outcome, 140, 0, nullptr, &mPayout});
        mUnits.addUnit(5, r, QelDiceSeat::groupsOf(0));
        EXPECT_LT(until([&] { return r->isReady(); }), 100u);
        frame(50);
        EXPECT_EQ(r->getState(), uQelDiceSchTowerResult::State::WAIT_GO_ON) << "waits for the request to show it";
        r->proceed();
        EXPECT_LT(until([&] { return r->isFinished(); }), 2000u) << c.outcome;
        // The seat is shared by the cases and keeps the medals won, so the credit is compared with
        // its value at the start of this case.
        EXPECT_EQ(mSeat.getCredit(), credit + c.paid) << c.outcome;
        // Comparing the whole list also fails if a second speech was asked for.
        EXPECT_EQ(r->mSteer.mSpeeches, std::vector<s32>{c.speech}) << c.outcome;
        EXPECT_FALSE(mSeat.getDiceFlag(101)) << "the fortress is used";
        EXPECT_TRUE(mSeat.getDiceFlag(106));
        r->kill();
    }
}
