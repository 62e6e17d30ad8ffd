// Minigame 4 as its unit control drives it: bet time fills the tiles, the
// idle start, rolls that mark columns and rows and drop the crossing tiles,
// a stepped pit, the last tile, the refill of an empty board and the boss's
// son whose fall ends the game with the jackpot award.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/VxRandom.h"
#include "game/common/rQelPayoutMinigame.h"
#include "game/satellite/minigames/cQelMinigame4.h"
#include "game/satellite/minigames/cQelMinigame4UI.h"
#include "game/satellite/minigames/uQelMiniGame4NoticeAchievement.h"
#include "game/satellite/minigames/uQelMinigame4Character.h"
#include "game/satellite/minigames/uQelMinigame4Coin.h"
#include "game/satellite/minigames/uQelMinigame4Floor.h"
#include "game/satellite/minigames/uQelMinigame4Notice.h"
#include "game/satellite/records/cQelPayoutManagedData.h"
#include "game/satellite/records/cQelPayoutMinigame4.h"
#include "game/satellite/tests/minigame_screens_fixture.h"

namespace {

class Minigame4GameGame : public cQelMinigame4 {
public:
    explicit Minigame4GameGame(cQelDataSatellite* seat) : cQelMinigame4(0, 1), mpTestSeat(seat) {}
    cQelPayoutMinigame4* createPayout() override {
        auto* p = new cQelPayoutMinigame4();
        rQelPayoutMinigame4 table;
        p->setupWith(0, 1, table, false, 1000, 0);
        p->setSeatData(mpTestSeat);  // settles into the test's seat
        return p;
    }
    cQelDataSatellite* getSeat() const override { return mpTestSeat; }
    void playCue(s32 cue) override { mCues.push_back(cue); }
    void playCommon(s32 id) override { mCommons.push_back(id); }
    void captureCut(s32 cut, VxVector4& eye, VxVector4& target) override {
        eye = {static_cast<f32>(cut) * 10.0f, 100.0f, 0.0f, 0.0f};
        target = {static_cast<f32>(cut), 0.0f, 0.0f, 0.0f};
    }
    bool played(s32 cue) const { return std::find(mCues.begin(), mCues.end(), cue) != mCues.end(); }
    bool playedCommon(s32 id) const { return std::find(mCommons.begin(), mCommons.end(), id) != mCommons.end(); }
    std::vector<s32> mCues;
    std::vector<s32> mCommons;
    cQelDataSatellite* mpTestSeat;
};

class Minigame4Game : public SlotGameFixture<Minigame4GameGame> {
protected:
    static void SetUpTestSuite() {
        SlotGameFixture<Minigame4GameGame>::SetUpTestSuite();
        putMinigame4Layouts(*sResources);
    }
    void SetUp() override {
        gRandom.seed(7);
        SlotGameFixture<Minigame4GameGame>::SetUp();
        mSeat->addCredit(1000);
    }
    cQelPayoutMinigame4& payout() { return *mGame->getPayout(); }
    cQelMinigame4Board& board() { return mGame->getBoard(); }
    // The position of the character of a kind.
    s32 positionOf(s32 kind) const {
        for (s32 p = 0; p < 4; ++p)
            if (mGame->mOrder[p] == kind) return p;
        return -1;
    }
    bool roll(s32 result) {
        mGame->setResult(result);
        return run(8, 3000);
    }
    // The result that makes the character at a position jump.
    bool rollPosition(s32 position) { return roll(mGame->mOrder[position]); }
    void putMedals(s32 tile, u32 medals) {
        board().floor(tile).medals = medals;
        payout().mMedal[tile] = static_cast<s32>(medals);
    }
    // Medals that fall onto the tiles as coins, landed.
    void dropCoins(const std::vector<std::pair<s32, u32>>& piles) {
        for (const auto& [tile, medals] : piles) {
            payout().mMedal[tile] = 0;
            payout().mAdded[tile] = medals;
        }
        mGame->dropAddedMedals(0, false);
        payout().clearAdded();
        for (u32 n = 0; n < 300 && !mGame->getCoins().isIdle(); ++n) frame();
        ASSERT_TRUE(mGame->getCoins().isIdle());
    }
    s32 cueCount(s32 cue) const { return static_cast<s32>(std::count(mGame->mCues.begin(), mGame->mCues.end(), cue)); }
};

}  // namespace

TEST_F(Minigame4Game, BetTimePilesTheBetsMedalsOnTheTilesAsTheStockGrows) {
    payout().mStarted = 0;
    payout().mBase = 0.355f;
    payout().mSpreadRatio = 0.0f;
    ASSERT_TRUE(mGame->requestStep(2));
    for (u32 n = 0; n < 20; ++n) frame();
    auto standing = [&] {
        u32 sum = 0;
        for (s32 t = 0; t < 16; ++t) sum += board().floor(t).medals;
        return sum;
    };
    EXPECT_EQ(standing(), 0u);
    ASSERT_TRUE(mSeat->addUnitBet(1, 20));
    frame();
    const u32 first = standing();
    EXPECT_EQ(payout().mBet, 20u);
    EXPECT_EQ(mGame->mBet, 20u);
    // An unchanged stock adds nothing.
    for (u32 n = 0; n < 5; ++n) frame();
    EXPECT_EQ(standing(), first);
    ASSERT_TRUE(mSeat->addUnitBet(1, 20));
    frame();
    EXPECT_GE(standing(), first);
    EXPECT_EQ(mGame->getNotice() != nullptr, true);
    // The tiles' medals are the payout object's entries.
    for (s32 t = 0; t < 16; ++t) {
        if (payout().mMedal[t] < 0) continue;
        EXPECT_EQ(static_cast<u32>(payout().mMedal[t]), board().floor(t).medals) << t;
    }
    mGame->setBetClosed();
    for (u32 n = 0; n < 600 && mGame->getState() != 0; ++n) frame();
    EXPECT_EQ(mGame->getState(), 0);
    EXPECT_TRUE(payout().mStarted);
}

TEST_F(Minigame4Game, WithoutStockFourTilesOfAPatternGetAMedalAndThePayoutSettlesAtOnce) {
    ASSERT_TRUE(run(5));
    std::vector<s32> lit;
    for (s32 t = 0; t < 16; ++t)
        if (board().floor(t).medals == 1) lit.push_back(t);
    const std::vector<std::vector<s32>> patterns = {{0, 2, 6, 9}, {3, 10, 11, 13}, {1, 2, 8, 15}};
    EXPECT_NE(std::find(patterns.begin(), patterns.end(), lit), patterns.end());
    EXPECT_TRUE(payout().mEnded);
    EXPECT_TRUE(mGame->played(408));
    // Each coin lands and its tile's counter shows the medal (no bet: the
    // counter is grown coin by coin).
    for (u32 n = 0; n < 60; ++n) frame();
    for (s32 t : lit) {
        EXPECT_TRUE(mGame->isTileCoinShown(t)) << t;
        EXPECT_EQ(mGame->getNotice()->getTileCounter(t), 0u) << t;
    }
}

TEST_F(Minigame4Game, WhoJumpsFollowsTheResult) {
    ASSERT_TRUE(run(4));
    // Nobody: no line is marked.
    ASSERT_TRUE(roll(4));
    EXPECT_EQ(mGame->mPlayMode, 5);
    EXPECT_EQ(board().getColumnMask(), 0u);
    EXPECT_EQ(payout().mRolls, 1);
    EXPECT_EQ(payout().mResultCount[4], 1);
    // Everybody: all four columns.
    ASSERT_TRUE(roll(5));
    EXPECT_EQ(mGame->mPlayMode, 4);
    EXPECT_EQ(board().getColumnMask(), 0xFu);
    EXPECT_TRUE(mGame->played(404));
    EXPECT_TRUE(mGame->played(425));
}

TEST_F(Minigame4Game, AColumnThenARowDropTheCrossingTileAndPayItsMedalsAndDice) {
    ASSERT_TRUE(run(4));
    // Tile of column 1, row 2 (row switch 1): 9.
    putMedals(9, 30);
    putMedals(13, 5);
    mGame->placeDie(0, 9, 0);
    mGame->placeDie(2, 9, 1);
    // The first roll marks column 1 only: nothing drops and the characters
    // walk to the row switches.
    ASSERT_TRUE(rollPosition(1));
    EXPECT_EQ(board().getColumnMask(), 0x2u);
    EXPECT_EQ(board().getLineSet(), 1);
    EXPECT_EQ(board().countStandingFloors(), 16);
    for (s32 p = 0; p < 4; ++p) {
        const uQelMinigame4Character* c = mGame->getCharacter(p);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->mPos.z, c->getRowPlace().z) << p;
        EXPECT_EQ(c->mPos.x, c->getRowPlace().x) << p;
    }
    // Column 1's switch blinks, the other column switches are out, the row
    // switches are lit for the coming roll.
    EXPECT_TRUE(mGame->getSwitch(1)->isBlinking());
    EXPECT_FALSE(mGame->getSwitch(0)->isLit());
    for (s32 i = 4; i < 8; ++i) EXPECT_TRUE(mGame->getSwitch(i)->isLit()) << i;
    // The hint marks of the rows: row switches 1 (tile 9) and 0 (tile 13).
    EXPECT_TRUE(mGame->getNotice()->isMarkerShown(0));
    EXPECT_TRUE(mGame->getNotice()->isMarkerShown(1));
    EXPECT_FALSE(mGame->getNotice()->isMarkerShown(2));
    // The second roll marks row switch 1: tile 9 drops with its medals and
    // its two dice.
    ASSERT_TRUE(rollPosition(1));
    EXPECT_EQ(board().getRowMask(), 0x2u);
    EXPECT_EQ(board().floor(9).state, cQelMinigame4Board::FLOOR_PIT);
    EXPECT_EQ(board().countStandingFloors(), 15);
    EXPECT_EQ(mGame->mTotalWin, 30u);
    EXPECT_EQ(payout().mBaseWin, 30u);
    EXPECT_EQ(payout().mDiceAcquired, 2);
    EXPECT_EQ(payout().mMedal[9], -1);
    EXPECT_EQ(payout().mDropped, 1);
    EXPECT_EQ(mGame->getDie(9, 0), nullptr);
    EXPECT_TRUE(mGame->played(405));
    EXPECT_TRUE(mGame->played(406));
    // Back at the columns.
    EXPECT_EQ(board().getLineSet(), 0);
    for (s32 p = 0; p < 4; ++p) EXPECT_EQ(mGame->getCharacter(p)->mPos.x, mGame->getCharacter(p)->getHome().x);
}

TEST_F(Minigame4Game, AStepOnAPitRunsItsLotteryAndShowsWhatItAdds) {
    ASSERT_TRUE(run(4));
    payout().mBet = 100;
    payout().mPitChance.mCentre = 2.0f;  // always
    payout().mPitRate.mCentre = 0.5f;
    payout().mPitChunk = 10.0f;
    payout().mSpread.mLower = payout().mSpread.mUpper = payout().mSpread.mCentre = 1.0f;
    ASSERT_TRUE(rollPosition(0));
    ASSERT_TRUE(rollPosition(3));  // tile 0 + 4 x 0 = 0 drops
    EXPECT_EQ(board().floor(0).state, cQelMinigame4Board::FLOOR_PIT);
    EXPECT_FALSE(mGame->played(407));
    // Column 0 again, then row switch 3 again: the pit is stepped on.
    // Marking column 0 again while row switch 3 is still marked steps on the
    // pit at once: bet x 0.5 medals go to the standing tiles.
    auto added = [&] {
        u32 sum = 0;
        for (s32 t = 0; t < 16; ++t) sum += board().floor(t).medals;
        return sum;
    };
    ASSERT_TRUE(rollPosition(0));
    EXPECT_TRUE(mGame->played(407));
    EXPECT_EQ(added(), 50u);
    ASSERT_TRUE(rollPosition(3));
    EXPECT_EQ(added(), 100u);
    EXPECT_EQ(mGame->mPendingAdd, 0u);
    EXPECT_EQ(board().floor(0).medals, 0u);
}

TEST_F(Minigame4Game, OneTileLeftOpensTheBalloonAndAnEmptyBoardIsRefilled) {
    ASSERT_TRUE(run(4));
    // Drop everything but tile 15 (column 3, row 3 = row switch 0): all
    // columns, then all rows but row switch 0.
    for (s32 t = 0; t < 16; ++t)
        if (t != 15) board().floor(t).state = cQelMinigame4Board::FLOOR_PIT;
    ASSERT_TRUE(roll(5));
    ASSERT_TRUE(roll(4));  // nobody
    ASSERT_TRUE(roll(5)) << static_cast<s32>(mGame->mRoundStep);
    // The board was wiped, reset to columns (all tiles standing) and
    // refilled.
    EXPECT_EQ(board().countStandingFloors(), 16);
    EXPECT_EQ(board().getLineSet(), 0);
    EXPECT_EQ(board().getColumnMask(), 0u);
    EXPECT_EQ(payout().mRefills, 1);
    EXPECT_TRUE(mGame->playedCommon(71));
    mGame->mCommons.clear();
    // Leave one tile: the last-tile balloon.
    for (s32 t = 1; t < 16; ++t) board().floor(t).state = cQelMinigame4Board::FLOOR_PIT;
    ASSERT_TRUE(run(11));
    board().floor(1).state = cQelMinigame4Board::FLOOR_STANDING;
    ASSERT_TRUE(rollPosition(0));
    ASSERT_TRUE(rollPosition(3));  // tile 0 drops, tile 1 stands
    EXPECT_EQ(board().countStandingFloors(), 1);
    EXPECT_TRUE(mGame->playedCommon(70));
    EXPECT_TRUE(mGame->getUI()->hasBalloon());
}

TEST_F(Minigame4Game, TheBossSonLandsOnAFixedEmptyTileAndHisFallEndsTheGame) {
    ASSERT_TRUE(run(4));
    mGame->mForceDraskJr = 1;
    mGame->mFixDraskJrFloor = 1;
    mGame->mDraskJrFloorSetting = 6;
    ASSERT_TRUE(run(11, 3000));
    ASSERT_NE(mGame->getDraskJr(), nullptr);
    EXPECT_EQ(mGame->mDraskJrFloor, 6);
    EXPECT_TRUE(mGame->played(409));
    // The camera flew to him, held and came back; the jackpot navigation is
    // armed while he stands.
    EXPECT_EQ(mGame->mCameraMode, cQelMinigame4::CameraMode::OVERVIEW);
    EXPECT_TRUE(mGame->playedCommon(74));
    EXPECT_TRUE(mGame->getUI()->isNaviArmed());
    // Column 2, then row switch 2: tile 2 + 4 x 1 = 6.
    ASSERT_TRUE(rollPosition(2));
    EXPECT_TRUE(mGame->played(420) || mGame->played(421) || mGame->played(422));
    ASSERT_TRUE(rollPosition(2));
    EXPECT_TRUE(mGame->mGameOver);
    EXPECT_TRUE(mGame->played(424));
    EXPECT_TRUE(mGame->playedCommon(68));
    EXPECT_TRUE(mGame->playedCommon(95));
    EXPECT_EQ(payout().mDraskJrJackpots, 1);
    EXPECT_EQ(mGame->mDraskJrFloor, -1);
    // From now on every request ends in its frame with its flags.
    mGame->clearStepFlags();
    ASSERT_TRUE(mGame->requestStep(8));
    frame();
    EXPECT_EQ(mGame->getState(), 0);
    EXPECT_TRUE(mGame->isResultAccepted());
    EXPECT_TRUE(mGame->isResultApplied());
    ASSERT_TRUE(mGame->requestStep(11));
    frame();
    EXPECT_TRUE(mGame->isNextReady());
    ASSERT_TRUE(mGame->requestStep(16));
    frame();
    EXPECT_EQ(mGame->getState(), 0);
    EXPECT_TRUE(payout().mEnded);
}

TEST_F(Minigame4Game, RequestTwentyStaysPending) {
    ASSERT_TRUE(mGame->requestStep(20));
    for (u32 n = 0; n < 100; ++n) frame();
    EXPECT_EQ(mGame->getState(), 20);
    EXPECT_TRUE(payout().mEnded);
}

TEST_F(Minigame4Game, TheCameraWaitsForTheLandingHoldsAtLeastSixtyFramesAndFliesBack) {
    ASSERT_TRUE(run(4));
    mGame->mForceDraskJr = 1;
    ASSERT_TRUE(mGame->requestStep(11));
    s32 waited = 0, held = 0, back = 0;
    for (u32 n = 0; n < 600 && mGame->getState() != 0; ++n) {
        frame();
        const uQelMinigame4DraskJr* jr = mGame->getDraskJr();
        if (mGame->mCameraMode == cQelMinigame4::CameraMode::TO_DRASK_JR && jr && !jr->hasArrived()) {
            ++waited;
            EXPECT_FLOAT_EQ(mGame->mCameraT, 0.0f);
        }
        if (mGame->mCameraMode == cQelMinigame4::CameraMode::HOLD) ++held;
        if (mGame->mCameraMode == cQelMinigame4::CameraMode::BACK) ++back;
    }
    EXPECT_EQ(mGame->getState(), 0);
    EXPECT_GT(waited, 0);
    // The boss's-son balloon stays at least 60 frames, so the hold does too.
    EXPECT_GE(held, 60);
    EXPECT_EQ(back, 20);  // the frame the hold ends, then 19 of the 20 steps
    EXPECT_TRUE(mGame->getNotice()->areCountersVisible());
    // The flight's goal was the cut of his tile.
    const s32 cut = cQelMinigame4::cutOfTile(mGame->mDraskJrFloor);
    EXPECT_FLOAT_EQ(mGame->mCameraStart[0].x, static_cast<f32>(cut) * 10.0f);
}

// The rules of a roll as a table: medal piles and dice on tiles, pits, the
// lines the two rolls mark (a position of the active set, or everybody or
// nobody), and what drops, what it pays and what the tiles show after.
TEST_F(Minigame4Game, RulesTable) {
    constexpr s32 ALL = -1, NOBODY = -2;
    struct Case {
        const char* what;
        std::vector<std::pair<s32, u32>> piles;
        std::vector<std::pair<s32, s32>> dice;  // {tile, count}
        std::vector<s32> pits;
        std::vector<s32> rolls;  // positions, ALL or NOBODY
        std::vector<s32> dropped;
        u32 win;
        s32 diceWon;
    };
    const Case cases[] = {
        {"a column alone drops nothing", {{9, 30}}, {}, {}, {1}, {}, 0, 0},
        {"column 1 and row switch 1 meet at tile 9", {{9, 30}, {13, 5}}, {{9, 2}}, {}, {1, 1}, {9}, 30, 2},
        {"an empty crossing drops and pays nothing", {{0, 7}}, {}, {}, {2, 2}, {6}, 0, 0},
        {"a column and every row",
         {{0, 1}, {4, 2}, {8, 3}, {12, 4}, {1, 100}},
         {{8, 1}},
         {},
         {0, ALL},
         {0, 4, 8, 12},
         10,
         1},
        {"every column and one row", {{12, 9}, {15, 11}, {11, 50}}, {}, {}, {ALL, 0}, {12, 13, 14, 15}, 20, 0},
        {"a crossing that is a pit drops nothing new", {{5, 8}}, {}, {6}, {2, 2}, {}, 0, 0},
        {"nobody marks no row", {{9, 30}}, {}, {}, {1, NOBODY}, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        ASSERT_TRUE(run(4));
        payout().mPitChance.mCentre = -1.0f;  // no pit adds medals
        mGame->mBet = 1000;
        dropCoins(c.piles);
        for (const auto& [tile, count] : c.dice)
            for (s32 place = 0; place < count; ++place) mGame->placeDie(0, tile, place);
        for (s32 t : c.pits) board().floor(t).state = cQelMinigame4Board::FLOOR_PIT;
        const s32 before = payout().mDiceAcquired;
        for (s32 r : c.rolls) ASSERT_TRUE(r == ALL ? roll(5) : r == NOBODY ? roll(4) : rollPosition(r));
        EXPECT_EQ(mGame->mTotalWin, c.win);
        EXPECT_EQ(payout().mBaseWin, c.win);
        EXPECT_EQ(payout().mDiceAcquired - before, c.diceWon);
        EXPECT_EQ(payout().mDropped, static_cast<s32>(c.dropped.size()));
        EXPECT_EQ(mGame->played(405), !c.dropped.empty());
        for (s32 t = 0; t < 16; ++t) {
            SCOPED_TRACE(t);
            const bool dropped = std::find(c.dropped.begin(), c.dropped.end(), t) != c.dropped.end();
            const bool pit = dropped || std::find(c.pits.begin(), c.pits.end(), t) != c.pits.end();
            u32 pile = 0;
            for (const auto& [tile, medals] : c.piles)
                if (tile == t) pile = medals;
            EXPECT_EQ(board().floor(t).state == cQelMinigame4Board::FLOOR_PIT, pit);
            ASSERT_NE(mGame->getFloor(t), nullptr);
            EXPECT_EQ(mGame->getFloor(t)->mFloorState, board().floor(t).state);
            // The pile and counter of a standing tile show its medals; a
            // dropped tile's are gone.
            const u32 shown = dropped ? 0 : pile;
            EXPECT_EQ(board().floor(t).medals, shown);
            EXPECT_EQ(mGame->getTileCoin(t)->isVisible(), shown != 0);
            EXPECT_EQ(mGame->getNotice()->hasTileCounter(t), shown != 0);
            EXPECT_EQ(mGame->getNotice()->getTileCounter(t), shown);
            EXPECT_EQ(mGame->getDie(t, 0) != nullptr,
                      !dropped && std::find_if(c.dice.begin(), c.dice.end(), [t](auto d) {
                                      return d.first == t;
                                  }) != c.dice.end());
        }
    }
}

// The coins of a batch fall one after another, each landing grows the
// tile's counter, the last sets it to the tile's medals, and at most four
// landings of a batch sound.
TEST_F(Minigame4Game, CoinsLandOneByOneWithFourLandingSoundsABatch) {
    ASSERT_TRUE(run(4));
    mGame->mBet = 1000;
    mGame->mCues.clear();
    payout().mAdded[0] = 20;  // 8 coins of 2 (the rest in the last count)
    payout().mAdded[5] = 3;  // 3 coins of 1
    payout().mAdded[10] = 1;
    mGame->dropAddedMedals(0, false);
    payout().clearAdded();
    EXPECT_TRUE(mGame->getDropCoin(0)->isVisible());
    EXPECT_FALSE(mGame->getDropCoin(1)->isVisible());
    EXPECT_EQ(mGame->getCoins().record(0).count, 8);
    EXPECT_EQ(mGame->getCoins().record(5).count, 3);
    for (u32 n = 0; n < 300 && !mGame->getCoins().isIdle(); ++n) frame();
    ASSERT_TRUE(mGame->getCoins().isIdle());
    EXPECT_EQ(cueCount(408), 4);
    const std::pair<s32, u32> piles[] = {{0, 20}, {5, 3}, {10, 1}};
    for (const auto& [tile, medals] : piles) {
        EXPECT_EQ(mGame->getNotice()->getTileCounter(tile), medals) << tile;
        EXPECT_TRUE(mGame->getTileCoin(tile)->isVisible()) << tile;
        EXPECT_EQ(board().floor(tile).medals, medals) << tile;
    }
    for (s32 j = 0; j < 128; ++j) EXPECT_FALSE(mGame->getDropCoin(j)->isVisible()) << j;
    // A second batch has its own four.
    payout().mAdded[3] = 30;
    mGame->dropAddedMedals(0, true);
    payout().clearAdded();
    for (u32 n = 0; n < 300 && !mGame->getCoins().isIdle(); ++n) frame();
    EXPECT_EQ(cueCount(408), 8);
    EXPECT_EQ(mGame->getNotice()->getTileCounter(3), 30u);
}

// The jackpot event's achievement display opens, stays until its parts
// have played, closes, and only then the jackpot display comes.
TEST_F(MinigameScreens, TheAchievementOpensHoldsClosesAndIsDone) {
    auto* a = new uQelMiniGame4NoticeAchievement();
    a->setup(0x4, 3);
    ASSERT_TRUE(mUnits.addUnit(13, a, 0));
    frame();
    EXPECT_TRUE(a->getDraw());
    EXPECT_FALSE(a->isDone());
    u32 n = 0;
    for (; n < 600 && !a->isDone(); ++n) frame();
    EXPECT_TRUE(a->isDone());
    EXPECT_GT(n, 1u);
    EXPECT_TRUE(a->isClosed());
    EXPECT_EQ(a->getStation(), 3);
}

// A whole game from bet time to the payout with fixed seeds: the requests
// the unit control sends end one after another, each roll wins the medals
// and dice of the tiles it drops, and the payout object's win, the dice and
// the seat's payout record are exactly those of the tiles that fell.
TEST_F(Minigame4Game, AGameFromBetTimeToThePayout) {
    struct Case {
        u32 seed;
        u32 bet;
        std::vector<s32> results;  // the rolls' results; 4 ends the game
        u32 win;  // of this seed's tiles
        s32 dice;
        s32 dropped;
    };
    const Case cases[] = {
        {3, 40, {0, 1, 2, 3, 5, 4}, 24, 0, 6},
        {8, 100, {5, 5, 1, 0, 4}, 84, 0, 17},  // a cleared board, refilled
        {21, 30, {2, 2, 2, 5, 5, 4}, 18, 0, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        TearDown();
        SetUp();
        gRandom.seed(c.seed);
        mPayoutSystem.getRandom().seed(c.seed);
        const auto record = mPayoutSystem.getManagedData(0)->getEntry(static_cast<u32>(payout().mKind));
        payout().mStarted = 0;
        // Piles of the bet's size on the tiles, without spread.
        payout().mBase = 16.0f;
        payout().mSpreadRatio = 0.0f;
        std::vector<s32> ended;
        auto step = [&](s32 request) {
            const bool done = run(request, 3000);
            if (done) ended.push_back(request);
            return done;
        };
        // Bet time: the stock grows to the bet, the bet closes.
        ASSERT_TRUE(mGame->requestStep(2));
        for (u32 n = 0; n < 10; ++n) frame();
        ASSERT_TRUE(mSeat->addUnitBet(1, static_cast<u16>(c.bet)));
        for (u32 n = 0; n < 120; ++n) frame();
        mGame->setBetClosed();
        for (u32 n = 0; n < 600 && mGame->getState() != 0; ++n) frame();
        ASSERT_EQ(mGame->getState(), 0);
        frame();
        ended.push_back(2);
        EXPECT_EQ(payout().mBet, c.bet);
        ASSERT_TRUE(step(4));
        u32 won = 0;
        s32 diceWon = 0, dropped = 0;
        std::vector<s32> expected = {2, 4};
        for (size_t r = 0; r < c.results.size(); ++r) {
            u32 medals[16];
            s32 dice[16];
            bool standing[16];
            for (s32 t = 0; t < 16; ++t) {
                medals[t] = board().floor(t).medals;
                dice[t] = board().floor(t).dice;
                standing[t] = board().floor(t).state == cQelMinigame4Board::FLOOR_STANDING;
            }
            const s32 refills = payout().mRefills;
            mGame->setResult(c.results[r]);
            ASSERT_TRUE(step(8));
            expected.push_back(8);
            // A refill comes only once every tile has dropped.
            const bool refilled = payout().mRefills != refills;
            for (s32 t = 0; t < 16; ++t) {
                const bool now = board().floor(t).state == cQelMinigame4Board::FLOOR_STANDING;
                if (!standing[t] || (now && !refilled)) continue;
                won += medals[t];
                diceWon += dice[t];
                ++dropped;
            }
            if (c.results[r] == 4) break;
            ASSERT_TRUE(step(11));
            expected.push_back(11);
        }
        for (s32 request : {16, 17, 18, 19}) {
            ASSERT_TRUE(step(request));
            expected.push_back(request);
        }
        EXPECT_EQ(ended, expected);
        EXPECT_TRUE(payout().mEnded);
        EXPECT_EQ(payout().mDropped, dropped);
        EXPECT_EQ(payout().mBaseWin, won);
        EXPECT_EQ(payout().mDiceAcquired, diceWon);
        EXPECT_EQ(mGame->mTotalWin, won);
        EXPECT_EQ(won, c.win);
        EXPECT_EQ(diceWon, c.dice);
        EXPECT_EQ(dropped, c.dropped);
        // The seat's payout record: the bet and the win after the multiplier.
        EXPECT_EQ(payout().mFinalWin,
                  static_cast<u32>(cQelPayoutBase::getPayoutMultiplier(payout().mMultiplier) *
                                       static_cast<f32>(payout().mBaseWin) +
                                   0.5f));
        const auto& entry = mPayoutSystem.getManagedData(0)->getEntry(static_cast<u32>(payout().mKind));
        EXPECT_EQ(entry.mPendingBet - record.mPendingBet, c.bet);
        EXPECT_EQ(entry.mPendingWin - record.mPendingWin, payout().mFinalWin);
        expectSlotSettled(*mSeat, 1, 1000u - c.bet, payout().mFinalWin);
    }
}
