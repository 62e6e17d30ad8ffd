// What minigame 2 gives back on average on the payout table the programs
// load (the content built from content/payout/minigame2.txt): whole games
// on a seat through the rolls of a round of the main game (MainGameRounds),
// for a player who bets and takes no shuffle (the shuffle, offered before
// the last roll, is the game's one choice). Its line value follows the
// same rule as minigame 3's: (rate - deduction) x bet / base x normaliser x
// lines, so at a base equal to the mean count of lines of a game whose bet
// reaches the multiplier threshold the game returns the rate less the
// deduction.
//
// Mini2Return.DISABLED_Measure prints the figures (QEL_MINI2_GAMES games
// from QEL_MINI2_SEED; run it with --gtest_also_run_disabled_tests
// --gtest_filter=Mini2Return.DISABLED_Measure).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "engine/core/VxRandom.h"
#include "game/common/rQelPayoutCenterRoulette.h"
#include "game/common/rQelPayoutMinigame.h"
#include "game/satellite/minigames/cQelMinigame2.h"
#include "game/satellite/minigames/cQelMinigame2Field.h"
#include "game/satellite/minigames/cQelMinigame2UI.h"
#include "game/satellite/records/cQelPayoutMinigames.h"
#include "game/satellite/tests/MinigameReturnSupport.h"
#include "game/satellite/tests/minigame2_slot_fixture.h"

namespace {

struct Mini2ReturnTables {
    Mini2ReturnTables() {
        mLoaded = loadBuiltResource(std::string(QEL_PAYOUT_NATIVE) + "/st/payout/minigame2.pom2", mTable) &&
            loadBuiltResource(std::string(QEL_PAYOUT_NATIVE) + "/ct/payout/roulette.rpd", mRoulette);
    }
    rQelPayoutMinigame2 mTable;
    rQelPayoutCenterRoulette mRoulette;
    bool mLoaded = false;
};

const Mini2ReturnTables& mini2ReturnTables() {
    static const Mini2ReturnTables tables;
    return tables;
}

class Mini2ReturnGame : public cQelMinigame2 {
public:
    explicit Mini2ReturnGame(cQelDataSatellite* seat) : cQelMinigame2(0, 1), mpTestSeat(seat) {}
    cQelPayoutMinigame2* createPayout() override {
        auto* p = new cQelPayoutMinigame2();
        p->setupWith(0, 1, mini2ReturnTables().mTable, false, 1000, 0);
        p->setSeatData(mpTestSeat);  // settles into the test's seat
        return p;
    }
    cQelDataSatellite* getSeat() const override { return mpTestSeat; }
    cQelDataSatellite* mpTestSeat;
};

struct Mini2Games {
    MinigameMean mReturn;  // final win / bet
    MinigameMean mLines;  // the lines of the game
    MinigameMean mRolls;
    u32 mFailed = 0;  // games whose requests did not end
};

class Mini2Return : public SlotGameFixture<Mini2ReturnGame> {
protected:
    // Plays `count` games one after the other at a bet that reaches the
    // multiplier threshold, the generators seeded once.
    Mini2Games play(u16 bet, u32 count, u32 seed) {
        Mini2Games out;
        gRandom.seed(seed);
        mPayoutSystem.getRandom().seed(seed + 1);
        MainGameRounds rounds(mini2ReturnTables().mRoulette, seed + 2);
        for (u32 g = 0; g < count; ++g) {
            TearDown();
            SetUp();  // a new game object, its multiplier drawn anew
            mSeat->addCredit(2000);
            cQelPayoutMinigame2* p = mGame->getPayout();
            p->mMultiplierThreshold = bet;
            p->mStarted = 0;
            const auto runFor = [&](s32 request, u32 limit) { return run(request, limit); };
            if (!playRoundGame(mGame, mSeat, bet, rounds, runFor, [&] { frame(); }) || p->mBet != bet || !p->mEnded) {
                ++out.mFailed;
                continue;
            }
            out.mReturn.add(static_cast<f64>(p->mFinalWin) / bet);
            out.mLines.add(mGame->getField()->mTotalLines);
            out.mRolls.add(rounds.getBalls());
        }
        return out;
    }
};

}  // namespace

// 2,000 games at a bet of 50 that reaches the threshold, on a fresh seat at
// a rate of 90: the mean return lies within 0.80 +- 0.10. A game's return
// has a standard deviation of about 1.2 of its bet, so the standard error
// of the mean over 2,000 games is about 0.027; the band is 3.7 of them.
TEST_F(Mini2Return, AGameWithoutShufflesReturnsTheRateLessTheDeductionOnAverage) {
    ASSERT_TRUE(mini2ReturnTables().mLoaded) << "the built minigame 2 table and roulette data";
    ASSERT_FLOAT_EQ(mGame->getPayout()->mFactor, 1.0f);
    const Mini2Games games = play(50, 2000, 11);
    ASSERT_EQ(games.mFailed, 0u);
    EXPECT_NEAR(games.mReturn.mean(), 0.80, 0.10)
        << "mean lines " << games.mLines.mean() << ", error of the mean " << games.mReturn.error();
}

TEST_F(Mini2Return, DISABLED_Measure) {
    ASSERT_TRUE(mini2ReturnTables().mLoaded);
    const char* n = std::getenv("QEL_MINI2_GAMES");
    const char* s = std::getenv("QEL_MINI2_SEED");
    const u32 count = n ? static_cast<u32>(std::strtoul(n, nullptr, 10)) : 2000;
    const u32 seed = s ? static_cast<u32>(std::strtoul(s, nullptr, 10)) : 1;
    const u16 bet = 50;
    const Mini2Games g = play(bet, count, seed);
    std::printf("minigame 2, bet %u: games %u failed %u return %.4f +- %.4f (sd %.3f) lines %.4f +- %.4f rolls %.3f "
                "base %.6f\n",
                bet, g.mReturn.mCount, g.mFailed, g.mReturn.mean(), g.mReturn.error(), g.mReturn.deviation(),
                g.mLines.mean(), g.mLines.error(), g.mRolls.mean(),
                static_cast<f64>(mini2ReturnTables().mTable.getF32(rQelPayoutMinigame::kBaseOffset)));
}
