// Minigame 3 as its unit control drives it: which spots a roll chooses,
// the Fint its catch counts, the win paid as the rise of the table level,
// dice placed on free spots and brought back by a catch.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/VxRandom.h"
#include "game/common/rQelPayoutMinigame.h"
#include "game/satellite/minigames/cQelMiniGame3.h"
#include "game/satellite/minigames/cQelMiniGame3ShadowManager.h"
#include "game/satellite/minigames/cQelMiniGame3UI.h"
#include "game/satellite/minigames/cQelMinigame2.h"
#include "game/satellite/minigames/uQelMiniGame3Angler.h"
#include "game/satellite/minigames/uQelMiniGame3Camera.h"
#include "game/satellite/minigames/uQelMiniGame3Notice.h"
#include "game/satellite/minigames/uQelMiniGame3Rod.h"
#include "game/satellite/records/cQelPayoutMinigame3.h"
#include "game/satellite/tests/MinigameTestSupport.h"
#include "game/satellite/tests/minigame2_slot_fixture.h"

namespace {

class Minigame3GameGame : public cQelMiniGame3 {
public:
    explicit Minigame3GameGame(cQelDataSatellite* seat) : cQelMiniGame3(0, 1), mpTestSeat(seat) {}
    cQelPayoutMinigame3* createPayout() override {
        auto* p = new cQelPayoutMinigame3();
        rQelPayoutMinigame3 table;
        p->setupWith(0, 1, table, false, 1000, 0);
        p->setSeatData(mpTestSeat);  // settles into the test's seat
        return p;
    }
    cQelDataSatellite* getSeat() const override { return mpTestSeat; }
    s32 getDiceStock() const override { return mDiceStock; }
    void playCue(s32 cue) override { mCues.push_back(cue); }
    s32 framesOfCue(s32 cue) const { return static_cast<s32>(std::count(mCues.begin(), mCues.end(), cue)); }
    std::vector<s32> mCues;
    cQelDataSatellite* mpTestSeat;
    s32 mDiceStock = 0;
};

class Minigame3Game : public SlotGameFixture<Minigame3GameGame> {
protected:
    void SetUp() override {
        gRandom.seed(21);
        SlotGameFixture<Minigame3GameGame>::SetUp();
        cQelPayoutMinigame3* p = mGame->getPayout();
        for (u32 i = 0; i < cQelPayoutMinigame3::kPoints; ++i) p->mPoint[i] = static_cast<s32>(100 * i);
        p->mRange[6].mCentre = 12.0f;  // a big Fint is worth 12
        p->mRange[8].mCentre = 40.0f;  // a giant one 40
        // Spots 0-3: 2 Fint, a big Fint, 3 Fint, a giant Fint.
        setSpots({{3, 2}, {6, 1}, {4, 3}, {7, 1}});
    }
    void setSpots(std::initializer_list<std::pair<s32, s32>> spots) {
        s32 i = 0;
        for (auto [kind, size] : spots) {
            mGame->getPayout()->mSpot[i].mKind = kind;
            mGame->getPayout()->mSpot[i].mSize = size;
            ++i;
        }
        mGame->setupSpots();
    }
    bool roll(s32 result) {
        mGame->setResult(result);
        return run(8);
    }
};

}  // namespace

TEST_F(Minigame3Game, EachResultChoosesItsCharactersSpot) {
    // Result r names a character; the spots hold Tobin, Rumbo, Selka, Garvo.
    const s32 spotOf[4] = {0, 3, 2, 1};
    const u32 fintOf[4] = {2, 12, 3, 40};
    for (s32 r = 0; r < 4; ++r) {
        mGame->mFintTotal = 0;
        setSpots({{3, 2}, {6, 1}, {4, 3}, {7, 1}});
        ASSERT_TRUE(roll(r)) << r;
        EXPECT_EQ(mGame->mChosen, spotOf[r]);
        EXPECT_EQ(mGame->mFintTotal, fintOf[spotOf[r]]) << r;
        EXPECT_EQ(mGame->getPayout()->mResultCount[r], 1);
        EXPECT_EQ(mGame->getPayout()->mChosen, spotOf[r]);
    }
    EXPECT_EQ(mGame->getPayout()->mPlays, 4);
}

TEST_F(Minigame3Game, AllOrNoneAndTheWinPaidOnlyAsTheLevelRises) {
    cQelPayoutMinigame3* p = mGame->getPayout();
    // Nobody: nothing caught, nothing paid.
    ASSERT_TRUE(roll(4));
    EXPECT_EQ(mGame->mFintTotal, 0u);
    EXPECT_EQ(p->mBaseWin, 0u);
    // Everybody: 2 + 12 + 3 + 40 Fint; odds step 5 gives level 11.
    setSpots({{3, 2}, {6, 1}, {4, 3}, {7, 1}});
    ASSERT_TRUE(roll(5));
    EXPECT_EQ(mGame->mFintTotal, 57u);
    EXPECT_EQ(p->mLanded[0], 5);
    EXPECT_EQ(p->mLanded[1], 1);
    EXPECT_EQ(p->mLanded[2], 1);
    EXPECT_EQ(p->mBaseWin, 1100u);
    EXPECT_EQ(mGame->getUI()->getPaidLevel(), 1100);
    // Two more Fint stay within level 11: nothing more is paid.
    setSpots({{3, 2}, {0, 0}, {0, 0}, {0, 0}});
    ASSERT_TRUE(roll(0));
    EXPECT_EQ(mGame->mFintTotal, 59u);
    EXPECT_EQ(p->mBaseWin, 1100u);
    // One more reaches level 12 and pays its rise only.
    setSpots({{3, 1}, {0, 0}, {0, 0}, {0, 0}});
    ASSERT_TRUE(roll(0));
    EXPECT_EQ(p->mBaseWin, 1200u);
    EXPECT_EQ(p->mFinalWin, 1200u);
}

TEST_F(Minigame3Game, DiceGoToFreeSpotsAndComeBackWithTheCatch) {
    // Without dice nothing is placed.
    ASSERT_TRUE(run(11));
    EXPECT_EQ(mGame->mDiceAtSpot[0] + mGame->mDiceAtSpot[1] + mGame->mDiceAtSpot[2] + mGame->mDiceAtSpot[3], 0);
    EXPECT_TRUE(mGame->isNextReady());
    // Two dice and three free spots: two different spots, the second the
    // next free one after the first.
    mGame->mDiceAtSpot[2] = 1;
    mGame->mDiceStock = 2;
    ASSERT_TRUE(run(11));
    s32 placed = 0;
    for (s32 d : mGame->mDiceAtSpot) placed += d;
    EXPECT_EQ(placed, 3);
    EXPECT_EQ(mGame->getPayout()->mDicePlaced, 2);
    // More dice than free spots: the placement ends with every spot taken.
    mGame->mDiceStock = 9;
    ASSERT_TRUE(run(11));
    for (s32 d : mGame->mDiceAtSpot) EXPECT_EQ(d, 1);
    EXPECT_EQ(mGame->mDiceToHand, 8);
    // Spot 2's die comes back with Selka's catch.
    ASSERT_TRUE(roll(2));
    EXPECT_EQ(mGame->mDiceAtSpot[2], 0);
    EXPECT_EQ(mGame->mDiceCaught, 1);
    EXPECT_EQ(mGame->getPayout()->mDiceAcquired, 1);
}

TEST_F(Minigame3Game, BetTimeRestartsTheFintCount) {
    mGame->mFintTotal = 33;
    ASSERT_TRUE(mGame->requestStep(2));
    mGame->setBetClosed();
    for (int n = 0; n < 200 && mGame->getState() != 0; ++n) frame();
    EXPECT_EQ(mGame->getState(), 0);
    EXPECT_EQ(mGame->mFintTotal, 0u);
}

TEST_F(Minigame3Game, GiantAnnouncedWithoutAGiantSpotTicksTwiceThirtyFramesApart) {
    mGame->getPayout()->mNoticeFlag = 1;
    setSpots({{3, 2}, {6, 1}, {4, 3}, {2, 1}});
    std::vector<s32> at;
    for (s32 n = 0; n < 80; ++n) {
        const s32 before = mGame->framesOfCue(304);
        frame();
        if (mGame->framesOfCue(304) != before) at.push_back(n);
    }
    ASSERT_EQ(at.size(), 2u);
    EXPECT_EQ(at[0], 0);  // the game's first announcement ticks at once
    EXPECT_EQ(at[1], 30);
    // With a giant at a spot nothing passes by.
    mGame->mCues.clear();
    setSpots({{3, 2}, {6, 1}, {4, 3}, {7, 1}});
    for (s32 n = 0; n < 80; ++n) frame();
    EXPECT_EQ(mGame->framesOfCue(304), 0);
}

TEST(MinigameSlots, WithoutTheirContentTheSlotsStayEmpty) {
    // No payout table and no layouts can be had here.
    EXPECT_EQ(cQelMiniGame3::create(0, 0), nullptr);
    EXPECT_EQ(cQelMinigame2::create(0, 0), nullptr);
}

// ---- the scene the play runs through ----

TEST_F(Minigame3Game, SceneHasAnAnglerRodFloatAndManagersPerSpot) {
    const VxDTI* classes[4] = {&uQelMiniGame3Tobin::DTI, &uQelMiniGame3Rumbo::DTI, &uQelMiniGame3Selka::DTI,
                               &uQelMiniGame3Garvo::DTI};
    for (s32 i = 0; i < 4; ++i) {
        ASSERT_NE(mGame->getAngler(i), nullptr);
        EXPECT_TRUE(mGame->getAngler(i)->isKindOf(classes[i])) << i;
        EXPECT_EQ(mGame->getAngler(i)->getRod(), mGame->getRod(i));
        EXPECT_EQ(mGame->getRod(i)->getFloat(), mGame->getFloat(i));
    }
    // The spots of the fixture: the shadows show them.
    EXPECT_EQ(mGame->getShadowManager(0)->getKind(), 3);
    EXPECT_EQ(mGame->getShadowManager(3)->getKind(), 7);
    EXPECT_NE(mGame->getCamera(), nullptr);
}

TEST_F(Minigame3Game, GiantSpotSwitchesToTheGiantBackgroundAndCallsOnce) {
    EXPECT_FALSE(mGame->isNormalBackground());  // the fixture's spots hold a giant
    EXPECT_EQ(mGame->framesOfCue(316), 1);
    setSpots({{3, 2}, {6, 1}, {4, 3}, {7, 1}});
    EXPECT_EQ(mGame->framesOfCue(316), 1);  // once per game
    setSpots({{3, 2}, {6, 1}, {4, 3}, {3, 1}});
    EXPECT_FALSE(mGame->isNormalBackground());  // and it stays
}

TEST_F(Minigame3Game, NobodyChosenShowsNoCatchAndTheAnglersReactToTheTotals) {
    ASSERT_TRUE(roll(4));
    EXPECT_EQ(mGame->framesOfCue(309), 0);
    EXPECT_EQ(mGame->framesOfCue(314), 0);
    for (s32 i = 0; i < 4; ++i) {
        // No bet: the low reaction, back at the base angle and idle.
        uQelMiniGame3Angler* a = mGame->getAngler(i);
        EXPECT_EQ(a->getState(), uQelMiniGame3Angler::S_RESTING) << i;
        EXPECT_TRUE(a->isPlaying(a->motionOf(uQelMiniGame3Angler::A_IDLE))) << i;
        EXPECT_EQ(a->mAngle, a->mBaseAngle);
    }
}

TEST_F(Minigame3Game, ChosenGiantSpotThatStaysGiantShowsNoChanceUp) {
    // Result 1 chooses Garvo's giant spot 3; a giant spot draws a giant
    // again.
    ASSERT_TRUE(roll(1));
    EXPECT_EQ(mGame->getPayout()->mSpot[3].mKind, 7);
    EXPECT_EQ(mGame->framesOfCue(312), 1);  // the giant's catch was taken
    EXPECT_EQ(mGame->framesOfCue(332), 0);
}

// The cockpit's table value of a Fint count is the entry of count / the
// odds step, and only a level above the highest paid pays its difference.
TEST_F(Minigame3Game, TheCockpitPaysTheTableLevelAboveWhatItPaid) {
    cQelMiniGame3UI* ui = mGame->getUI();
    EXPECT_EQ(ui->getPayout3(), mGame->getPayout());
    const struct {
        s32 step;
        u32 count;
        s32 value;
    } values[] = {{5, 0, 0}, {5, 4, 0}, {5, 5, 100}, {5, 14, 200}, {10, 14, 100}, {10, 20, 200}};
    for (const auto& v : values) {
        ui->setOddsStep(v.step);
        EXPECT_EQ(ui->tableValue(v.count), v.value) << v.step << " " << v.count;
    }
    const struct {
        s32 level;
        s32 paid;
        s32 kept;
    } raises[] = {{300, 300, 300}, {300, 0, 300}, {200, 0, 300}, {500, 200, 500}, {-5, 0, 500}};
    for (const auto& r : raises) {
        EXPECT_EQ(ui->raisePaid(r.level), r.paid) << r.level;
        EXPECT_EQ(ui->getPaidLevel(), r.kept) << r.level;
    }
    ui->markSpot(2, true);
    ui->markSpot(4, true);  // no such spot
    EXPECT_TRUE(ui->hasSpotMark(2));
    EXPECT_FALSE(ui->hasSpotMark(4));
    ui->clearSpotMarks();
    EXPECT_FALSE(ui->hasSpotMark(2));
}

// A whole game from bet time to the payout with fixed seeds: the requests
// end in order, the payout object draws the spots of every roll, the win is
// the table's value at the Fint caught over the odds step, and the seat's
// payout record takes the bet and the win.
TEST_F(Minigame3Game, AGameFromBetTimeToThePayout) {
    struct Case {
        u32 seed;
        u32 bet;
        std::vector<s32> results;  // 4 ends the game
        u32 fint;
        u32 win;
        s32 dice;
    };
    const Case cases[] = {
        {5, 50, {0, 1, 5, 3, 4}, 106, 3363, 0},
        {13, 20, {5, 5, 5, 4}, 161, 2050, 0},
        {40, 80, {2, 4}, 3, 0, 0},  // below the first step
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        TearDown();
        SetUp();
        gRandom.seed(c.seed);
        mPayoutSystem.getRandom().seed(c.seed);
        mSeat->addCredit(1000);
        cQelPayoutMinigame3* p = mGame->getPayout();
        const auto record = mPayoutSystem.getManagedData(0)->getEntry(static_cast<u32>(p->mKind));
        p->mStarted = 0;
        GameRequests requests;
        auto step = [&](s32 request) { return requests.step(request, [&](s32 r) { return run(r, 3000); }); };
        ASSERT_TRUE(playBetTime(mGame, mSeat, static_cast<u16>(c.bet), requests, [&] { frame(); }));
        EXPECT_EQ(p->mBet, c.bet);
        ASSERT_TRUE(step(4));
        for (s32 r : c.results) {
            mGame->setResult(r);
            ASSERT_TRUE(step(8));
            if (r == 4) break;
            ASSERT_TRUE(step(11));
        }
        for (s32 request : {16, 17, 18, 19}) ASSERT_TRUE(step(request));
        EXPECT_EQ(requests.ended, requests.expected);
        EXPECT_TRUE(p->mEnded);
        EXPECT_EQ(p->mBaseWin, static_cast<u32>(mGame->getUI()->tableValue(mGame->mFintTotal)));
        EXPECT_EQ(mGame->mFintTotal, c.fint);
        EXPECT_EQ(p->mBaseWin, c.win);
        EXPECT_EQ(p->mDiceAcquired, c.dice);
        const auto& entry = mPayoutSystem.getManagedData(0)->getEntry(static_cast<u32>(p->mKind));
        EXPECT_EQ(entry.mPendingBet - record.mPendingBet, c.bet);
        EXPECT_EQ(entry.mPendingWin - record.mPendingWin, p->mFinalWin);
        expectSlotSettled(*mSeat, 1, 1000u - c.bet, p->mFinalWin);
    }
}

TEST_F(Minigame3Game, TheResultNoticeMovesOnALineBeforeTheDisplayItDrives) {
    // The units of one line may move side by side on the job threads; the
    // result notice reads and closes its display in its own move, so the
    // two never share a line, and the notice's line has finished before
    // the display's starts.
    uQelMiniGame3Notice* result = mGame->getResultNotice();
    ASSERT_NE(result, nullptr);
    result->mNumber = 2;
    result->start(1);
    ASSERT_NE(result->getDisplay(), nullptr);
    EXPECT_LT(result->getMoveLine(), result->getDisplay()->getMoveLine());
}
