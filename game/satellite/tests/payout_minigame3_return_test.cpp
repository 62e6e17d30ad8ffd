// What minigame 3 gives back on average, on the payout table the programs
// load (the content built from content/payout/minigame3.txt): whole games
// on a seat, from bet time through the rolls of a round of the main game
// (MainGameRounds, on the built roulette data) to the payout, with every
// shadow, size, upgrade, giant announcement and multiplier drawn by the
// payout object as in play. Nothing of the fishing waits on the player:
// the rolls come from the cabinet's balls and the catch from the payout
// draws, so the one thing a player chooses is the bet, and with it whether
// the multiplier drawn at set-up applies (a bet at the station's threshold)
// or not.
//
// The line value is (rate - deduction) x bet / base x normaliser x line,
// and the normaliser is 1 / the mean multiplier: a game whose bet reaches
// the threshold returns (rate - deduction) x (the mean line / base) of its
// bet, so the base is the mean line and the game gives back the rate less
// the deduction, 80 % at a rate of 90.
//
// Mini3Return.DISABLED_Measure plays many games and prints the figures
// (QEL_MINI3_GAMES games from QEL_MINI3_SEED for the players named by their
// indices in QEL_MINI3_PLAYERS; run it with
// --gtest_also_run_disabled_tests --gtest_filter=Mini3Return.DISABLED_Measure).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/VxRandom.h"
#include "game/common/rQelPayoutCenterRoulette.h"
#include "game/common/rQelPayoutMinigame.h"
#include "game/satellite/minigames/cQelMiniGame3.h"
#include "game/satellite/minigames/cQelMiniGame3UI.h"
#include "game/satellite/records/cQelPayoutMinigame3.h"
#include "game/satellite/tests/MinigameReturnSupport.h"
#include "game/satellite/tests/minigame2_slot_fixture.h"

namespace {

// The built tables, loaded once.
struct Mini3ReturnTables {
    Mini3ReturnTables() {
        mLoaded = loadBuiltResource(std::string(QEL_PAYOUT_NATIVE) + "/st/payout/minigame3.pom1", mTable) &&
            loadBuiltResource(std::string(QEL_PAYOUT_NATIVE) + "/ct/payout/roulette.rpd", mRoulette);
    }
    rQelPayoutMinigame3 mTable;
    rQelPayoutCenterRoulette mRoulette;
    bool mLoaded = false;
};

const Mini3ReturnTables& mini3ReturnTables() {
    static const Mini3ReturnTables tables;
    return tables;
}

class Mini3ReturnGame : public cQelMiniGame3 {
public:
    explicit Mini3ReturnGame(cQelDataSatellite* seat) : cQelMiniGame3(0, 1), mpTestSeat(seat) {}
    cQelPayoutMinigame3* createPayout() override {
        auto* p = new cQelPayoutMinigame3();
        p->setupWith(0, 1, mini3ReturnTables().mTable, false, 1000, 0);
        p->setSeatData(mpTestSeat);  // settles into the test's seat
        return p;
    }
    cQelDataSatellite* getSeat() const override { return mpTestSeat; }
    cQelDataSatellite* mpTestSeat;
};

struct Mini3Games {
    MinigameMean mReturn;  // final win / bet
    MinigameMean mLine;  // the table line reached at the end (Fint / odds step)
    MinigameMean mFint;
    MinigameMean mRolls;
    u32 mGiantGames = 0;  // games that caught a giant Fint
    u32 mFailed = 0;  // games whose requests did not end
};

struct Mini3Player {
    u16 bet;
    bool special;  // the station's special setting
    bool reached;  // the bet reaches the multiplier threshold
};

class Mini3Return : public SlotGameFixture<Mini3ReturnGame> {
protected:
    // Plays `count` games one after the other, the generators seeded once.
    Mini3Games play(const Mini3Player& player, u32 count, u32 seed) {
        Mini3Games out;
        gRandom.seed(seed);
        mPayoutSystem.getRandom().seed(seed + 1);
        MainGameRounds rounds(mini3ReturnTables().mRoulette, seed + 2);
        for (u32 g = 0; g < count; ++g)
            if (!playOne(player, rounds, out)) ++out.mFailed;
        return out;
    }

    bool playOne(const Mini3Player& player, MainGameRounds& rounds, Mini3Games& out) {
        TearDown();
        SetUp();  // a new game object, its multiplier drawn anew
        mSeat->addCredit(2000);
        cQelPayoutMinigame3* p = mGame->getPayout();
        if (player.special) {
            p->setupWith(0, 1, mini3ReturnTables().mTable, true, 1000, 0);
            mGame->getUI()->setOddsStep(10);
        }
        p->mMultiplierThreshold = player.reached ? player.bet : player.bet + 1;
        p->mStarted = 0;
        const auto runFor = [&](s32 request, u32 limit) { return run(request, limit); };
        if (!playRoundGame(mGame, mSeat, player.bet, rounds, runFor, [&] { frame(); })) return false;
        if (p->mBet != player.bet || !p->mEnded) return false;
        const u32 step = static_cast<u32>(mGame->getUI()->getOddsStep());
        const u32 line = mGame->mFintTotal / step;
        out.mReturn.add(static_cast<f64>(p->mFinalWin) / player.bet);
        out.mLine.add(line < cQelPayoutMinigame3::kPoints ? line : cQelPayoutMinigame3::kPoints - 1);
        out.mFint.add(mGame->mFintTotal);
        out.mRolls.add(rounds.getBalls());
        if (p->mLanded[2] > 0) ++out.mGiantGames;
        return true;
    }
};

}  // namespace

// 1,500 games at a bet of 50 that reaches the threshold, on a fresh seat at
// a rate of 90 (correction factor 1): the mean return lies within 0.80 +-
// 0.16. A game's return has a standard deviation of about 1.7 of its bet
// (2.1 times its mean, nearly all of it from the giant Fint, caught in three
// games of ten), so the standard error of the mean over 1,500 games is
// about 0.043; the band is 3.7 of them, so another seed stays inside it,
// while a content change that moves the return by a fifth fails.
TEST_F(Mini3Return, AGameReturnsTheRateLessTheDeductionOnAverage) {
    const Mini3ReturnTables& built = mini3ReturnTables();
    ASSERT_TRUE(built.mLoaded) << "the built minigame 3 table and roulette data";
    ASSERT_FLOAT_EQ(mGame->getPayout()->mFactor, 1.0f);
    const Mini3Games games = play({50, false, true}, 1500, 7);
    ASSERT_EQ(games.mFailed, 0u);
    EXPECT_NEAR(games.mReturn.mean(), 0.80, 0.16)
        << "mean line " << games.mLine.mean() << ", error of the mean " << games.mReturn.error();
}

TEST_F(Mini3Return, DISABLED_Measure) {
    ASSERT_TRUE(mini3ReturnTables().mLoaded);
    const char* n = std::getenv("QEL_MINI3_GAMES");
    const char* s = std::getenv("QEL_MINI3_SEED");
    const u32 count = n ? static_cast<u32>(std::strtoul(n, nullptr, 10)) : 2000;
    const u32 seed = s ? static_cast<u32>(std::strtoul(s, nullptr, 10)) : 1;
    const char* which = std::getenv("QEL_MINI3_PLAYERS");  // the players' indices, "0123" when not given
    const Mini3Player players[] = {{50, false, true}, {50, false, false}, {50, true, true}, {10, false, true}};
    for (u32 i = 0; i < 4; ++i) {
        if (which && !std::strchr(which, static_cast<char>('0' + i))) continue;
        const Mini3Player& player = players[i];
        const Mini3Games g = play(player, count, seed);
        std::printf("bet %u special %d reached %d: games %u failed %u return %.4f +- %.4f (sd %.3f) line %.4f +- %.4f "
                    "fint %.3f rolls %.3f giant games %.4f\n",
                    player.bet, player.special ? 1 : 0, player.reached ? 1 : 0, g.mReturn.mCount, g.mFailed,
                    g.mReturn.mean(), g.mReturn.error(), g.mReturn.deviation(), g.mLine.mean(), g.mLine.error(),
                    g.mFint.mean(), g.mRolls.mean(),
                    static_cast<f64>(g.mGiantGames) / (g.mReturn.mCount ? g.mReturn.mCount : 1));
    }
}
