// Minigame 6 as its unit control drives it, and its balloons, characters,
// cockpit and notice: stacks and the best lane, what each balloon does when
// it pops, icons that send further characters up, the win of the game's
// balloon count, fever time and the 500-balloon bonus.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/VxRandom.h"
#include "engine/gui/uScheduler.h"
#include "engine/scene/UnitLink.h"
#include "game/common/rQelPayoutMinigame.h"
#include "game/satellite/minigames/cQelMinigame6.h"
#include "game/satellite/minigames/cQelMinigame6UI.h"
#include "game/satellite/minigames/uQelMinigame6Balloon.h"
#include "game/satellite/minigames/uQelMinigame6Character.h"
#include "game/satellite/minigames/uQelMinigame6Notice.h"
#include "game/satellite/records/cQelPayoutMinigame6.h"
#include "game/satellite/tests/MinigameTestSupport.h"
#include "game/satellite/tests/minigame_screens_fixture.h"

namespace {

using Balloon = uQelMinigame6Balloon;
using C = uQelMinigame6Character;

class Minigame6GameGame : public cQelMinigame6 {
public:
    explicit Minigame6GameGame(cQelDataSatellite* seat) : cQelMinigame6(0, 1), mpTestSeat(seat) {}
    cQelPayoutMinigame6* createPayout() override {
        auto* p = new cQelPayoutMinigame6();
        rQelPayoutMinigame6 table;
        p->setupWith(0, 1, table, false, 1000, 0);
        // An empty row unless a test says otherwise.
        p->setSeatData(mpTestSeat);  // settles into the test's seat
        return p;
    }
    cQelDataSatellite* getSeat() const override { return mpTestSeat; }
    void playCue(s32 cue) override { mCues.push_back(cue); }
    void playCommon(s32 id) override { mCommons.push_back(id); }
    s32 count(s32 cue) const { return static_cast<s32>(std::count(mCues.begin(), mCues.end(), cue)); }
    std::vector<s32> mCues;
    std::vector<s32> mCommons;
    cQelDataSatellite* mpTestSeat;
};

class Minigame6Game : public SlotGameFixture<Minigame6GameGame> {
protected:
    static void SetUpTestSuite() {
        SlotGameFixture<Minigame6GameGame>::SetUpTestSuite();
        putMinigame6Layouts(*sResources);
    }
    void SetUp() override {
        gRandom.seed(11);
        SlotGameFixture<Minigame6GameGame>::SetUp();
        mSeat->addCredit(1000);
    }
    cQelPayoutMinigame6& payout() { return *mGame->getPayout(); }
    void setStacks(std::initializer_list<s32> codes) {
        s32 i = 0;
        for (s32 c : codes) payout().mStack[i++] = c;
        mGame->buildStacks();
    }
    void setRow(s32 code) {
        for (s32 i = 0; i < cQelMinigame6::kRow; ++i) mGame->putRowBalloon(i, code);
    }
    s32 laneOf(s32 character) const {
        for (s32 l = 0; l < 4; ++l)
            if (mGame->mLaneCharacter[l] == character) return l;
        return -1;
    }
    bool roll(s32 result) {
        mGame->setResult(result);
        return run(8, 3000);
    }
};

}  // namespace

TEST_F(Minigame6Game, TheBestStackGoesToTheBackedLaneAndHolesStayHoles) {
    // Lane 2 holds a rainbow (the best), lane 0 a fever balloon; the backed
    // lane is lane 0 after construction.
    setStacks({3, 0, 1, 0, 0, 0, 4, 1, 0, 2, 2, 2});
    ASSERT_NE(mGame->getStackBalloon(0, 0), nullptr);
    EXPECT_EQ(mGame->getStackBalloon(0, 0)->getKind(), Balloon::KIND_RAINBOW);
    EXPECT_FLOAT_EQ(mGame->getStackBalloon(0, 0)->mPos.x, 0.0f);
    EXPECT_EQ(mGame->getStackBalloon(0, 2), nullptr);
    EXPECT_EQ(mGame->getStackBalloon(2, 0)->getKind(), Balloon::KIND_FEVER);
    EXPECT_FLOAT_EQ(mGame->getStackBalloon(2, 0)->mPos.x, 80.0f);
    EXPECT_EQ(mGame->getStackBalloon(1, 0), nullptr);
    // Lanes 1 and 3 of equal value: the higher lane is the best and comes
    // to the backed lane 0.
    setStacks({0, 0, 0, 2, 0, 0, 0, 0, 0, 2, 0, 0});
    EXPECT_NE(mGame->getStackBalloon(0, 0), nullptr);
    EXPECT_NE(mGame->getStackBalloon(1, 0), nullptr);
    EXPECT_EQ(mGame->getStackBalloon(3, 0), nullptr);
}

TEST_F(Minigame6Game, ARollPopsTheStackAboveTheJumperAndPaysTheCountBeyondWhatWasPaid) {
    for (u32 i = 0; i < cQelPayoutMinigame6::kLines; ++i) payout().mLineWin[i] = static_cast<s32>(10 * i);
    payout().mBet = 20;
    setRow(0);
    // Gold balloons only: counted, never an icon.
    setStacks({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    const s32 lane = laneOf(2);
    ASSERT_TRUE(roll(2));
    EXPECT_EQ(mGame->mRollPops, 3);
    EXPECT_EQ(mGame->mGamePops, 3);
    EXPECT_EQ(payout().mGoldPops, 3u);
    EXPECT_EQ(mGame->count(608), 3);
    for (s32 r = 0; r < 3; ++r) EXPECT_EQ(mGame->getStackBalloon(lane, r), nullptr) << r;
    EXPECT_EQ(mGame->getUI()->getBalloonTotal(), 3u);
    // 3 balloons are line 0 of 5 a line: nothing paid yet.
    EXPECT_EQ(payout().mBaseWin, 0u);
    // What is left of the stacks shrank away at the end of the roll.
    for (int n = 0; n < 12; ++n) frame();
    for (s32 l = 0; l < 4; ++l) EXPECT_EQ(mGame->getStackBalloon(l, 0), nullptr) << l;
    // New stacks; everybody jumps: twelve more, 15 in all, line 3.
    setStacks({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    ASSERT_TRUE(roll(5));
    EXPECT_EQ(mGame->mGamePops, 15);
    EXPECT_EQ(payout().mBaseWin, 30u);
    EXPECT_EQ(mGame->getUI()->getPaidPops(), 15u);
    EXPECT_EQ(payout().mResultCount[5], 1);
    EXPECT_EQ(payout().mGames, 2);
}

TEST_F(Minigame6Game, CharacterBalloonsSendIconsThatMakeIdleCharactersJump) {
    setRow(0);
    setStacks({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // The backed lane 0 holds the character balloon; its character jumps.
    ASSERT_TRUE(roll(mGame->mLaneCharacter[0]));
    EXPECT_EQ(payout().mCharaPops, 1u);
    EXPECT_EQ(mGame->count(613), 1);  // an icon arrived
    EXPECT_EQ(mGame->count(607), 2);  // two jumps
    EXPECT_EQ(mGame->mRollPops, 1);
}

TEST_F(Minigame6Game, ARainbowBurstsEverythingButBarboWithoutIcons) {
    setRow(0);
    mGame->putRowBalloon(0, 10);  // a Barbo at x 0
    mGame->putRowBalloon(3, 2);  // a character balloon at x 60
    setStacks({4, 0, 0, 2, 2, 2, 1, 0, 0, 0, 0, 0});
    const std::vector<s32> before = mGame->mCues;
    Balloon* rainbow = mGame->getStackBalloon(0, 0);
    ASSERT_NE(rainbow, nullptr);
    ASSERT_EQ(rainbow->getKind(), Balloon::KIND_RAINBOW);
    EXPECT_TRUE(mGame->popBalloon(rainbow, 0, false));
    // The burst as the field step runs it.
    for (s32 l = 0; l < 4; ++l)
        for (s32 r = 0; r < 3; ++r)
            if (Balloon* b = mGame->getStackBalloon(l, r); b && b->isVisible()) mGame->popBalloon(b, 0, true);
    for (s32 i = 0; i < cQelMinigame6::kRow; ++i)
        if (Balloon* b = mGame->getRowBalloon(i); b && b->isVisible() && b->mPos.x <= 160.0f && b->mPos.x >= -40.0f)
            mGame->popBalloon(b, 0, true);
    EXPECT_EQ(payout().mRainbowPops, 1u);
    EXPECT_EQ(payout().mCharaPops, 4u);
    EXPECT_EQ(payout().mGoldPops, 1u);
    EXPECT_EQ(payout().mBarboPops, 0u);
    EXPECT_TRUE(mGame->getRowBalloon(0)->isVisible());
    EXPECT_EQ(mGame->mIconCount, 0);
    // Burst pops make no sound of their kind.
    EXPECT_EQ(mGame->count(609), 0);
    EXPECT_EQ(mGame->mGoodMarks, 1);
}

TEST_F(Minigame6Game, MystroDrawsDecideBurstsAndIcons) {
    setRow(0);
    struct Case {
        f32 first, second;  // the normal pair's probabilities
        bool burst, fever;
        bool result;
        s32 icons;
    };
    const Case cases[] = {
        {2.0f, 0.0f, false, false, true, 0},  // draw 4: a burst
        {0.0f, 2.0f, false, false, false, 1},  // draw 3: a fever icon
        {0.0f, 0.0f, false, false, false, 1},  // draw 2: a character icon
        {0.0f, 0.0f, true, false, false, 0},  // draw 2 in a burst: nothing
    };
    for (const Case& c : cases) {
        for (s32 i = 0; i < 4; ++i) {
            payout().mMystro[i].mLower = payout().mMystro[i].mUpper = payout().mMystro[i].mCentre =
                i % 2 == 0 ? c.first : c.second;
        }
        mGame->mIconCount = 0;
        mGame->mGoodMarks = 0;
        setStacks({5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        EXPECT_EQ(mGame->popBalloon(mGame->getStackBalloon(0, 0), 0, c.burst), c.result) << c.first;
        EXPECT_EQ(mGame->mIconCount, c.icons) << c.first << " " << c.second;
        EXPECT_EQ(mGame->mGoodMarks, 0);  // a good popup, not raised
    }
    EXPECT_EQ(payout().mMystroPops, 4u);
}

TEST_F(Minigame6Game, FeverBalloonsFillTheStocksAndTheSixthGoesToTheLastSlot) {
    setRow(0);
    mGame->getUI()->resetFeverGauge();
    for (s32 k = 0; k < 6; ++k) {
        setStacks({3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        mGame->popBalloon(mGame->getStackBalloon(0, 0), 0, false);
    }
    EXPECT_EQ(mGame->mFeverStock, 5);
    EXPECT_EQ(mGame->mIconCount, 6);
    EXPECT_EQ(payout().mFeverBalloonPops, 6u);
    // The icons arrive and fill the gauge.
    for (int n = 0; n < 25; ++n) frame();
    EXPECT_EQ(mGame->count(614), 6);
    EXPECT_TRUE(mGame->getUI()->isStockFull());
}

TEST_F(Minigame6Game, NoIconsBeyondTwentyInARoll) {
    setRow(0);
    for (s32 k = 0; k < 25; ++k) {
        setStacks({3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        mGame->popBalloon(mGame->getStackBalloon(0, 0), 0, false);
    }
    EXPECT_EQ(mGame->mIconCount, 20);
}

TEST_F(Minigame6Game, FiveStocksStartFeverTimeAtTheEndOfTheRollAndABarboEndsIt) {
    setRow(0);
    for (u32 r = 0; r < 4; ++r)
        for (u32 c = 0; c < 32; ++c) payout().mFeverTable[r][c] = r == 0 ? 1 : 0;
    payout().mFeverTable[1][0] = 10;
    mGame->getUI()->resetFeverGauge();
    // Five fever balloons in the jumping lane's stack (and two above).
    setStacks({3, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    mGame->popBalloon(mGame->getStackBalloon(0, 0), 0, false);
    mGame->popBalloon(mGame->getStackBalloon(0, 1), 0, false);
    setStacks({3, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_NE(mGame->getSky(), nullptr);
    EXPECT_TRUE(mGame->getSky()->mLoop);  // the day sky
    ASSERT_TRUE(roll(mGame->mLaneCharacter[0]));
    EXPECT_TRUE(mGame->mFever);
    ASSERT_NE(mGame->getSky(), nullptr);
    EXPECT_FALSE(mGame->getSky()->mLoop);  // the night sky, played once
    EXPECT_EQ(mGame->mFeverStock, 0);
    EXPECT_EQ(payout().mFeverTimes, 1);
    EXPECT_NE(mGame->getFeverBalloon(0, 0), nullptr);
    EXPECT_EQ(mGame->getRowBalloon(0), nullptr);
    // A Barbo popped by a character ends fever time after that roll.
    Balloon* barbo = mGame->getFeverBalloon(0, 1);
    ASSERT_NE(barbo, nullptr);
    EXPECT_EQ(barbo->getKind(), Balloon::KIND_BARBO);
    barbo->mPos.x = 40.0f * static_cast<f32>(laneOf(0));
    barbo->mSpeed = 0.0f;
    barbo->mPos.y = 60.0f;
    Balloon* top = mGame->getFeverBalloon(0, 0);
    top->mPos.x = barbo->mPos.x;
    top->mSpeed = 0.0f;
    ASSERT_TRUE(roll(0));
    EXPECT_EQ(payout().mBarboPops, 1u);
    EXPECT_FALSE(mGame->mFever);
    EXPECT_EQ(mGame->getFeverBalloon(0, 0), nullptr);
    EXPECT_NE(mGame->getRowBalloon(0), nullptr);
    ASSERT_NE(mGame->getSky(), nullptr);
    EXPECT_TRUE(mGame->getSky()->mLoop);
}

// Clouds drift over the four lanes and the two borders from the start; a
// lane whose character jumps plays its lane effect once, a new one for
// each jump.
TEST_F(Minigame6Game, CloudsStandOverEveryLaneAndAJumpPlaysItsLaneEffect) {
    for (s32 i = 0; i < 6; ++i) {
        ASSERT_NE(mGame->getCloud(i), nullptr) << i;
        EXPECT_TRUE(static_cast<uScheduler*>(mGame->getCloud(i))->mLoop) << i;
    }
    for (s32 l = 0; l < 4; ++l) EXPECT_EQ(mGame->getLaneEffect(l), nullptr) << l;
    setRow(0);
    setStacks({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    const s32 lane = laneOf(2);
    ASSERT_TRUE(roll(2));
    ASSERT_NE(mGame->getLaneEffect(lane), nullptr);
    EXPECT_FALSE(static_cast<uScheduler*>(mGame->getLaneEffect(lane))->mLoop);
    UnitLink first;
    first = mGame->getLaneEffect(lane);
    for (s32 l = 0; l < 4; ++l) EXPECT_EQ(mGame->getLaneEffect(l) != nullptr, l == lane) << l;
    ASSERT_TRUE(run(11, 3000));
    ASSERT_TRUE(roll(5));
    for (s32 l = 0; l < 4; ++l) EXPECT_NE(mGame->getLaneEffect(l), nullptr) << l;
    EXPECT_EQ(first.get(), nullptr);  // replaced
}

TEST_F(Minigame6Game, TheBonusComesOnceAtFiveHundred) {
    setRow(0);
    payout().mStartedWithBet = 1;
    payout().mCarry = 498;
    payout().mAchievement = 300;
    setStacks({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    ASSERT_TRUE(roll(5));
    EXPECT_EQ(payout().mBonusCount, 1);
    EXPECT_TRUE(std::find(mGame->mCommons.begin(), mGame->mCommons.end(), 71) != mGame->mCommons.end());
    const u32 win = payout().mBaseWin;
    setStacks({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    ASSERT_TRUE(roll(5));
    EXPECT_EQ(payout().mBonusCount, 1);
    EXPECT_EQ(payout().mBaseWin, win);
}

TEST_F(Minigame6Game, DiceChancesBecomeDiceBalloonsRightOfTheScreen) {
    setRow(0);
    // Places 9 and up stand at x 180 and more.
    EXPECT_TRUE(mGame->insertDiceBalloon());
    s32 dice = 0, at = -1;
    for (s32 i = 0; i < cQelMinigame6::kRow; ++i)
        if (Balloon* b = mGame->getRowBalloon(i); b && b->getKind() == Balloon::KIND_DICE) ++dice, at = i;
    EXPECT_EQ(dice, 1);
    EXPECT_GE(mGame->getRowBalloon(at)->mPos.x, 170.0f);
    // A row without empty or gold places takes no dice.
    setRow(5);
    EXPECT_FALSE(mGame->insertDiceBalloon());
    // The dice balloon carries over into the fever field's top row.
    setRow(0);
    ASSERT_TRUE(mGame->insertDiceBalloon());
    mGame->buildFeverCodes();
    EXPECT_EQ(std::count(std::begin(mGame->mFeverCodes), std::end(mGame->mFeverCodes), 20), 1);
    // Without dice chances requests 4 and 11 end a frame after they start.
    ASSERT_TRUE(mGame->requestStep(4));
    frame();
    frame();
    EXPECT_EQ(mGame->getState(), 0);
}

TEST(Minigame6Balloons, DriftWrapPopAndShrink) {
    sUnit units{24, 64};
    Balloon empty;
    EXPECT_EQ(empty.getKind(), Balloon::KIND_NONE);
    // A kept balloon comes back at x + 20 x wrap count after passing -150.
    auto* kept = new uQelMinigame6RainbowBalloon();
    kept->mKeep = true;
    units.addUnit(12, kept, 1);
    units.update();
    kept->mPos = {-149.5f, 100.0f, 0.0f, 0.0f};
    kept->startDrift(30);
    kept->pop();
    EXPECT_FALSE(kept->isVisible());
    units.update();
    EXPECT_FLOAT_EQ(kept->mPos.x, -149.5f - 0.75f + 600.0f);
    EXPECT_TRUE(kept->isVisible());
    EXPECT_TRUE(kept->hasWrapped());
    // Shrinking ends in 10 frames.
    UnitLink link;
    link = kept;
    kept->shrink();
    for (int n = 0; n < 12; ++n) units.update();
    EXPECT_EQ(link.get(), nullptr);
    // Not kept: gone once popped.
    auto* gone = new uQelMinigame6CharaBalloon();
    units.addUnit(12, gone, 1);
    units.update();
    UnitLink goneLink;
    goneLink = gone;
    gone->pop();
    units.update();
    units.update();
    EXPECT_EQ(goneLink.get(), nullptr);
    // A gold balloon never cycles.
    uQelMinigame6CharaBalloon gold;
    gold.setGold();
    for (int n = 0; n < 40; ++n) gold.move();
    EXPECT_EQ(gold.getCharacter(), -1);
    // An icon arrives on its 20th frame, drawn last at 95 % of the way.
    uQelMinigame6Icon icon;
    icon.mTarget = {100.0f, 0.0f, 0.0f, 0.0f};
    icon.startFlight();
    int frames = 0;
    while (!icon.hasArrived() && frames < 40) icon.move(), ++frames;
    EXPECT_EQ(frames, 20);
    EXPECT_NEAR(icon.mPos.x, 95.0f, 1e-3f);
}

TEST(Minigame6Characters, JumpHurtAndPoses) {
    uQelMinigame6Garvo c;
    c.jump();
    int frames = 0, rising = 0;
    f32 peak = 0.0f;
    while (c.getState() != C::STATE_LANDED && frames < 100) {
        c.move();
        ++frames;
        rising += c.getState() == C::STATE_RISING;
        peak = std::max(peak, c.mPos.y);
    }
    EXPECT_EQ(frames, 28);
    EXPECT_EQ(rising, 13);
    EXPECT_NEAR(peak, 86.1f, 0.1f);
    // Landed: leave, come back, idle.
    for (int n = 0; n < 5; ++n) c.move();
    EXPECT_EQ(c.getState(), C::STATE_IDLE);
    // A hurt fall goes straight back to idle.
    c.mPos.y = 40.0f;
    c.mVelocity = 0.0f;
    c.hurt(true);
    std::vector<s32> states;
    for (int n = 0; n < 40; ++n) {
        c.move();
        states.push_back(c.getState());
    }
    EXPECT_EQ(std::count(states.begin(), states.end(), C::STATE_LEAVING), 0);
    EXPECT_EQ(c.getState(), C::STATE_IDLE);
    EXPECT_FALSE(c.isHurt());
    // Pose 0: idle 15 frames after its hold starts.
    c.setPose(0);
    c.move();
    EXPECT_EQ(c.getState(), C::STATE_POSE0_HOLD);
    for (int n = 0; n < 14; ++n) c.move();
    EXPECT_EQ(c.getState(), C::STATE_POSE0_HOLD);
    c.move();
    EXPECT_EQ(c.getState(), C::STATE_IDLE);
    c.setPose(3);
    EXPECT_EQ(c.getState(), C::STATE_IDLE);
}

TEST_F(Minigame6Game, TheLastRollStrikesTheFinalPoseByTheWinAgainstTheBet) {
    struct Case {
        u32 bet, win;
        s32 state;  // the pose's state right after the roll starts
    };
    const Case cases[] = {{0, 0, C::STATE_POSE0},
                          {10, 4, C::STATE_POSE0},
                          {11, 6, C::STATE_POSE1},
                          {10, 9, C::STATE_POSE1},
                          {10, 10, C::STATE_POSE2}};
    for (const Case& c : cases) {
        payout().mBet = c.bet;
        payout().mBaseWin = c.win;
        mGame->setResult(4);
        ASSERT_TRUE(mGame->requestStep(8));
        frame();
        for (s32 l = 0; l < 4; ++l) EXPECT_GE(mGame->getCharacter(l)->getState(), c.state) << c.bet << " " << c.win;
        for (s32 l = 0; l < 4; ++l) EXPECT_LE(mGame->getCharacter(l)->getState(), c.state + 2) << c.bet;
        for (int n = 0; n < 600 && mGame->getState() != 0; ++n) frame();
        EXPECT_EQ(mGame->getState(), 0);
        frame();  // the game sees the request ended
        for (s32 l = 0; l < 4; ++l) EXPECT_EQ(mGame->getCharacter(l)->getState(), C::STATE_IDLE);
    }
    // Fewer than 28 balloons in the game: the carry is lost, the bad mark shows.
    EXPECT_TRUE(mGame->getUI()->hasBadMark());
    EXPECT_EQ(payout().mResultCount[4], 5);
}

// A whole game from bet time to the payout with fixed seeds: the requests
// end in order, the payout object draws the stacks of every roll, the win
// is the table's win at the balloons popped in the game, and the seat's
// payout record takes the bet and the win.
TEST_F(Minigame6Game, AGameFromBetTimeToThePayout) {
    struct Case {
        u32 seed;
        u32 bet;
        std::vector<s32> results;  // 4 ends the game
        s32 pops;
        u32 win;
    };
    const Case cases[] = {
        {5, 50, {0, 1, 5, 3, 4}, 9, 2}, {13, 20, {5, 5, 5, 4}, 19, 2}, {40, 80, {2, 4}, 2, 0},  // below the first line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        TearDown();
        SetUp();
        gRandom.seed(c.seed);
        mPayoutSystem.getRandom().seed(c.seed);
        cQelPayoutMinigame6* p = mGame->getPayout();
        const auto record = mPayoutSystem.getManagedData(0)->getEntry(static_cast<u32>(p->mKind));
        p->mStarted = 0;
        // Stacks of one to three balloons in every lane, and a table that
        // pays the balloons popped.
        p->mBase = 16.0f;
        for (cQelPayoutRange& range : p->mStackRange) {
            range.mLower = static_cast<f32>(cQelPayoutMinigame6::STACK_ONE);
            range.mUpper = static_cast<f32>(cQelPayoutMinigame6::STACK_THREE);
            range.mCentre = static_cast<f32>(cQelPayoutMinigame6::STACK_TWO);
            range.normalise();
        }
        GameRequests requests;
        auto step = [&](s32 request) { return requests.step(request, [&](s32 r) { return run(r, 3000); }); };
        ASSERT_TRUE(playBetTime(mGame, mSeat, static_cast<u16>(c.bet), requests, [&] { frame(); }));
        EXPECT_EQ(p->mBet, c.bet);
        ASSERT_TRUE(step(4));
        for (s32 r : c.results) {
            mGame->setResult(r);
            ASSERT_TRUE(step(7));
            ASSERT_TRUE(step(8));
            if (r == 4) break;
            ASSERT_TRUE(step(11));
        }
        for (s32 request : {16, 17, 18, 19}) ASSERT_TRUE(step(request));
        EXPECT_EQ(requests.ended, requests.expected);
        EXPECT_TRUE(p->mEnded);
        // The rolls' wins add up to the table's line of the game's pops.
        const u32 line = std::min<u32>(static_cast<u32>(mGame->mGamePops) / mGame->getUI()->getLineWidth(),
                                       cQelPayoutMinigame6::kLines - 1);
        EXPECT_EQ(p->mBaseWin, static_cast<u32>(p->mLineWin[line] - p->mLineWin[0]));
        EXPECT_EQ(mGame->mGamePops, c.pops);
        EXPECT_EQ(p->mBaseWin, c.win);
        const auto& entry = mPayoutSystem.getManagedData(0)->getEntry(static_cast<u32>(p->mKind));
        EXPECT_EQ(entry.mPendingBet - record.mPendingBet, c.bet);
        EXPECT_EQ(entry.mPendingWin - record.mPendingWin, p->mFinalWin);
        expectSlotSettled(*mSeat, 1, 1000u - c.bet, p->mFinalWin);
    }
}
