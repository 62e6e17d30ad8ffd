// The single minigames' payout objects on their tables.

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <vector>

#include "engine/core/sResource.h"

#include "game/common/rQelPayoutMinigame.h"
#include "game/satellite/records/cQelPayoutManagedData.h"
#include "game/satellite/records/cQelPayoutMinigame3.h"
#include "game/satellite/records/cQelPayoutMinigame4.h"
#include "game/satellite/records/cQelPayoutMinigame6.h"
#include "game/satellite/records/cQelPayoutMinigames.h"
#include "game/satellite/records/cQelPayoutSatellite.h"
#include "game/satellite/tests/PayoutTestSupport.h"

TEST(PayoutMinigames, ShuffleBingo) {
    PayoutNoLink link;
    cQelPayoutSatellite payout(&link);
    rQelPayoutMinigame2 table;  // line ranges 0 to 16; outcome-0 0.5; ratio 0.05
    table.setF32(1672, 2.0f);

    // The factor shifts the line ranges by 4 x (1 - g) and recentres them.
    struct Case {
        u32 bet, win;
        f32 lower, upper;
    };
    const Case cases[] = {
        {0, 0, 0.0f, 16.0f},  // no history: factor 1
        {1000000, 0, 0.0f, 14.0f},  // far below the rate: 1.5, the upper bound falls by 2
        {1000000, 10000000, 2.0f, 16.0f},  // far above: 0.5, the lower bound rises by 2
    };
    for (const Case& c : cases) {
        cQelPayoutManagedData* seat = payout.getManagedData(2);
        seat->setRate(0);
        seat->setRate(90);
        seat->entry(0).mBet = seat->entry(7).mBet = c.bet;
        seat->entry(0).mWin = seat->entry(7).mWin = c.win;
        seat->updateRate(0);
        seat->updateRate(7);
        cQelPayoutMinigame2 g;
        g.setupWith(2, 4, table, false, 100, 0);
        for (const cQelPayoutRange& r : g.mLines) {
            EXPECT_FLOAT_EQ(c.lower, r.mLower) << c.win;
            EXPECT_FLOAT_EQ(c.upper, r.mUpper) << c.win;
            EXPECT_FLOAT_EQ((c.lower + c.upper) * 0.5f, r.mCentre) << c.win;
        }
        EXPECT_FLOAT_EQ(2.0f * g.mFactor, g.mAchievementTable);
    }

    cQelPayoutManagedData* seat = payout.getManagedData(2);
    seat->setRate(0);
    seat->setRate(90);
    cQelPayoutMinigame2 g;
    g.setupWith(2, 4, table, false, 100, 0);
    g.mBet = 30;
    g.judge();
    EXPECT_EQ(g.pointValue(30, 100.0f), g.getPointValue(100));
    EXPECT_EQ(0, g.getPointValue(101));
    EXPECT_EQ(30u, g.mPreviousBet);
    g.start();
    EXPECT_EQ(2, g.mAchievementWin);  // ceiling of 30 x 0.05
    EXPECT_EQ(2, g.mCounterB);
    EXPECT_EQ(0, g.mMultiplier);  // below the threshold of 100

    for (int i = 0; i < 200; ++i) {
        const s32 lines = g.shuffle(static_cast<u32>(i % 5), i % 2 == 1);
        ASSERT_GE(lines, 0);
        ASSERT_LE(lines, 15);
        ASSERT_TRUE(g.mOutcome == 0 || g.mOutcome == (i % 5 == 3 ? 2 : 1));
        ASSERT_LE(g.mRandomBits, 3u);
    }
    EXPECT_EQ(20u, g.mCardCount[0][0]);
    EXPECT_EQ(20u, g.mCardCount[1][0]);
    g.shuffle(1, false);
    g.extraBet(10);
    EXPECT_EQ(1u, g.mShuffleCount[1]);
    EXPECT_EQ(40u, g.mBet);
    EXPECT_EQ(10, g.mCounterA);
    g.lineResult(3, true);
    g.lineResult(12, false);
    EXPECT_EQ(15u, g.mTotalLines);
    EXPECT_EQ(1u, g.mLineCount[1][3]);
}

TEST(PayoutMinigames, EscapeRun) {
    PayoutNoLink link;
    cQelPayoutSatellite payout(&link);
    rQelPayoutMinigame5 table;
    table.setF32(1604, 1.0f);
    table.setF32(1608, 2.0f);  // trailing weights 0: all 2 from here on
    table.setF32(1768, 0.25f);
    // Room 0: doors of kinds 1, 2, 3 and 7; room 1: kinds 4 and 5 with
    // both probabilities 0.
    const s32 room0[4] = {1, 2, 3, 7};
    const s32 room1[4] = {4, 5, 4, 5};
    for (u32 d = 0; d < 4; ++d) {
        table.setS32(1772 + 4 + 8 * d, room0[d]);
        table.setS32(1772 + 44 + 4 + 8 * d, room1[d]);
    }
    cQelPayoutMinigame5 g;
    g.setupWith(0, 0, table, false, 1000, 0);
    EXPECT_FLOAT_EQ(2.0f, g.mWeight[40]);
    EXPECT_EQ((std::vector<s32>{0, 1, 3, 2}), std::vector<s32>(g.mDoor, g.mDoor + 4));
    EXPECT_EQ(1u, g.mRoomCounter);

    g.mBet = 0;
    g.judge();  // no bet: no points
    EXPECT_EQ(0, g.getPointValue(40));
    g.mBet = 8;
    g.judge();
    EXPECT_EQ(g.pointValue(8, 2.0f), g.getPointValue(40));
    g.start();
    EXPECT_EQ(2, g.mRoomWin);
    EXPECT_EQ(-1, g.mSelection);

    g.mReportedRoom = 0;
    g.judge();  // not at the counter yet
    EXPECT_EQ(1u, g.mRoomCounter);
    g.mReportedRoom = 1;
    g.judge();
    EXPECT_EQ(2u, g.mRoomCounter);
    for (s32 door : g.mDoor) EXPECT_EQ(2, door);  // probabilities 0: 4 gives 2, 5 gives 2

    // From the 19th room passed, traps lead on and the rest is shut.
    g.mCounter[0] = 19;
    g.mRoomCounter = 0;
    g.stepRoom();
    EXPECT_EQ((std::vector<s32>{0, 0, 3, 3}), std::vector<s32>(g.mDoor, g.mDoor + 4));
}

// Each game's payout object loads its table as the table's own class: the
// built tables load through the class each object names.
TEST(PayoutMinigames, EachGameReadsItsTableAsItsClass) {
    sResource resources;
    resources.setRootDirectory(std::filesystem::path(QEL_SOUND_NATIVE).parent_path().c_str());
    cQelPayoutMinigame1 one;
    cQelPayoutMinigame2 two;
    cQelPayoutMinigame3 three;
    cQelPayoutMinigame4 four;
    cQelPayoutMinigame5 five;
    cQelPayoutMinigame6 six;
    for (const cQelPayoutMinigame* game :
         std::initializer_list<const cQelPayoutMinigame*>{&one, &two, &three, &four, &five, &six}) {
        const VxDTI* cls = game->getTableClass();
        ASSERT_NE(cls, nullptr) << game->getTablePath();
        EXPECT_FALSE(cls->isAbstract()) << game->getTablePath();
        cResource* table = resources.getResource(cls, game->getTablePath(), sResource::REQ_LOAD_NOW);
        EXPECT_NE(table, nullptr) << game->getTablePath();
        if (table) resources.releaseResource(table);
    }
}

// The desert pitfall's board as its built table fills it: the medals a bet
// drops are the seat's rate over the tiles a game drops on average, a few
// times the bet in all; no pile of such a bet reaches a tile's cap.
TEST(PayoutMinigames, TheDesertBoardHoldsTheRateOverTheTilesAGameDrops) {
    sResource resources;
    resources.setRootDirectory(std::filesystem::path(QEL_SOUND_NATIVE).parent_path().c_str());
    PayoutNoLink link;
    cQelPayoutSatellite payout(&link);
    cQelPayoutManagedData* seat = payout.getManagedData(1);
    seat->setRate(0);
    seat->setRate(90);
    cQelPayoutMinigame4 four;
    auto* table = static_cast<rQelPayoutMinigame*>(
        resources.getResource(four.getTableClass(), four.getTablePath(), sResource::REQ_LOAD_NOW));
    ASSERT_NE(table, nullptr);
    for (const u32 bet : {10u, 100u, 300u}) {
        SCOPED_TRACE(bet);
        cQelPayoutMinigame4 g;
        g.setupWith(1, 9, *table, false, 100000, 0);
        g.mBet = bet;
        g.judge();
        u32 total = 0;
        s32 most = 0;
        for (s32 t = 0; t < cQelPayoutMinigame4::kTiles; ++t) {
            total += g.mAdded[t];
            most = g.mMedal[t] > most ? g.mMedal[t] : most;
        }
        // (0.9 - deduction) x 16 / base per medal, with the spread ratio's
        // draw around it: between one and four times the bet here, less
        // what a batch smaller than the cap holds back (at most 3 medals).
        EXPECT_GE(total + 3, bet);
        EXPECT_LE(total, 4 * bet);
        EXPECT_LT(most, cQelPayoutMinigame4::kTileCap);
    }
    resources.releaseResource(table);
}
