// What minigames 4, 5 and 6 give back on average on the payout tables the
// programs load, for a player who bets and then does nothing more: whole
// games on a seat through the rolls of a round of the main game
// (MainGameRounds). Minigame 6's win is its table's line value alone for
// such a player (none of it stays at a base of 10^9), so at a base equal
// to its mean line it returns the rate less the deduction, which its test
// checks; minigames 4 and 5 have the bases at which they do the same.
// The measurement, run by hand: the Measure tests
// prints each game's mean return over QEL_MINIGAME_GAMES games from
// QEL_MINIGAME_SEED, at the base QEL_MINIGAME_BASE when given (run with
// --gtest_also_run_disabled_tests --gtest_filter=*MinigameReturn*Measure).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "engine/core/VxRandom.h"
#include "game/common/rQelPayoutCenterRoulette.h"
#include "game/common/rQelPayoutMinigame.h"
#include "game/satellite/minigames/cQelMinigame4.h"
#include "game/satellite/minigames/cQelMinigame4UI.h"
#include "game/satellite/minigames/cQelMinigame5.h"
#include "game/satellite/minigames/cQelMinigame5UI.h"
#include "game/satellite/minigames/cQelMinigame6.h"
#include "game/satellite/minigames/cQelMinigame6UI.h"
#include "game/satellite/records/cQelPayoutMinigame4.h"
#include "game/satellite/records/cQelPayoutMinigame6.h"
#include "game/satellite/records/cQelPayoutMinigames.h"
#include "game/satellite/tests/MinigameReturnSupport.h"
#include "game/satellite/tests/minigame2_slot_fixture.h"
#include "game/satellite/tests/minigame_screens_fixture.h"

namespace {

const rQelPayoutCenterRoulette& minigamesReturnRoulette() {
    static rQelPayoutCenterRoulette table;
    static const bool loaded = loadBuiltResource(std::string(QEL_PAYOUT_NATIVE) + "/ct/payout/roulette.rpd", table);
    (void)loaded;
    return table;
}

// A minigame on the test's seat with its built payout table.
template <class Base, class Payout, class Table>
class MinigameReturnGame : public Base {
public:
    explicit MinigameReturnGame(cQelDataSatellite* seat) : Base(0, 1), mpTestSeat(seat) {}
    Payout* createPayout() override {
        auto* p = new Payout();
        p->setupWith(0, 1, table(), false, 1000, 0);
        p->setSeatData(mpTestSeat);  // settles into the test's seat
        return p;
    }
    cQelDataSatellite* getSeat() const override { return mpTestSeat; }
    static const Table& table() {
        static Table t;
        static const bool loaded = loadBuiltResource(path(), t);
        (void)loaded;
        return t;
    }
    static std::string path();
    cQelDataSatellite* mpTestSeat;
};

using Minigame4Return = MinigameReturnGame<cQelMinigame4, cQelPayoutMinigame4, rQelPayoutMinigame4>;
using Minigame5Return = MinigameReturnGame<cQelMinigame5, cQelPayoutMinigame5, rQelPayoutMinigame5>;
using Minigame6Return = MinigameReturnGame<cQelMinigame6, cQelPayoutMinigame6, rQelPayoutMinigame6>;
template <>
std::string Minigame4Return::path() {
    return std::string(QEL_PAYOUT_NATIVE) + "/st/payout/minigame4.pom4";
}
template <>
std::string Minigame5Return::path() {
    return std::string(QEL_PAYOUT_NATIVE) + "/st/payout/minigame5.pom5";
}
template <>
std::string Minigame6Return::path() {
    return std::string(QEL_PAYOUT_NATIVE) + "/st/payout/minigame6.pom6";
}

template <class Game>
class MinigameReturn : public SlotGameFixture<Game> {
protected:
    static void SetUpTestSuite() {
        SlotGameFixture<Game>::SetUpTestSuite();
        putMinigame4Layouts(*SlotGameFixture<Game>::sResources);
        putMinigame6Layouts(*SlotGameFixture<Game>::sResources);
    }
    struct Games {
        MinigameMean mReturn;  // final win / bet
        MinigameMean mRolls;
        u32 mFailed = 0;  // games whose requests did not end
    };
    // Plays `count` games one after the other at a bet that reaches the
    // multiplier threshold and at `base`, the generators seeded once.
    Games play(u32 count, u32 seed, f32 base) {
        const u16 bet = 50;
        Games out;
        gRandom.seed(seed);
        this->mPayoutSystem.getRandom().seed(seed + 1);
        MainGameRounds rounds(minigamesReturnRoulette(), seed + 2);
        for (u32 g = 0; g < count; ++g) {
            this->TearDown();
            this->SetUp();  // a new game object on a new seat
            this->mSeat->addCredit(2000);
            auto* p = this->mGame->getPayout();
            p->mMultiplierThreshold = bet;  // the multiplier applies
            p->mBase = base;
            p->mStarted = 0;
            const auto runFor = [&](s32 request, u32 limit) { return this->run(request, limit); };
            if (!playRoundGame(this->mGame, this->mSeat, bet, rounds, runFor, [&] { this->frame(); }) ||
                p->mBet != bet || !p->mEnded) {
                ++out.mFailed;
                continue;
            }
            out.mReturn.add(static_cast<f64>(p->mFinalWin) / bet);
            out.mRolls.add(rounds.getBalls());
        }
        return out;
    }
    static f32 tableBase() { return Game::table().getF32(rQelPayoutMinigame::kBaseOffset); }
    void measure(const char* name) {
        const char* n = std::getenv("QEL_MINIGAME_GAMES");
        const char* s = std::getenv("QEL_MINIGAME_SEED");
        const u32 count = n ? static_cast<u32>(std::strtoul(n, nullptr, 10)) : 500;
        const u32 seed = s ? static_cast<u32>(std::strtoul(s, nullptr, 10)) : 1;
        // QEL_MINIGAME_BASE plays at another base than the table's: a very
        // large one leaves only the part of the win that the base does not
        // scale.
        const char* b = std::getenv("QEL_MINIGAME_BASE");
        const f32 base = b ? std::strtof(b, nullptr) : tableBase();
        const Games g = play(count, seed, base);
        std::printf("%s, bet 50: games %u failed %u return %.4f +- %.4f (sd %.3f) rolls %.3f base %.6f\n", name,
                    g.mReturn.mCount, g.mFailed, g.mReturn.mean(), g.mReturn.error(), g.mReturn.deviation(),
                    g.mRolls.mean(), static_cast<f64>(base));
    }
};

using MinigameReturn4 = MinigameReturn<Minigame4Return>;
using MinigameReturn5 = MinigameReturn<Minigame5Return>;
using MinigameReturn6 = MinigameReturn<Minigame6Return>;

}  // namespace

TEST_F(MinigameReturn4, DISABLED_Measure) { measure("minigame 4"); }
TEST_F(MinigameReturn5, DISABLED_Measure) { measure("minigame 5"); }
TEST_F(MinigameReturn6, DISABLED_Measure) { measure("minigame 6"); }

// Minigame 6 on its built table: 1,500 games at a bet of 50 that reaches
// the threshold, each on a fresh seat at a rate of 90, for a player who
// bets and chooses nothing: the mean return lies within 0.80 +- 0.07. A
// game's return has a standard deviation of about 0.71 of its bet, so the
// standard error of the mean over 1,500 games is about 0.018; the band is
// 3.8 of them.
TEST_F(MinigameReturn6, AGameReturnsTheRateLessTheDeductionOnAverage) {
    ASSERT_NE(tableBase(), 0.0f) << "the built minigame 6 table";
    ASSERT_FLOAT_EQ(mGame->getPayout()->mFactor, 1.0f);
    const Games games = play(1500, 5, tableBase());
    ASSERT_EQ(games.mFailed, 0u);
    EXPECT_NEAR(games.mReturn.mean(), 0.80, 0.07) << "error of the mean " << games.mReturn.error();
}

// Minigame 5 on its built table, the same way: 3,000 games at a bet of 50
// for a player who lets the balls choose the doors. Such a game wins only
// through the goal (the boss's ball gives the escape up, a mecha door
// catches the party), so a game's return is spread wide, a standard
// deviation of about 2.3 of its bet: the standard error of the mean over
// 3,000 games is about 0.042, and the band of 0.80 +- 0.16 is 3.8 of them.
TEST_F(MinigameReturn5, AGameReturnsTheRateLessTheDeductionOnAverage) {
    ASSERT_FLOAT_EQ(mGame->getPayout()->mFactor, 1.0f);
    const Games games = play(3000, 5, tableBase());
    ASSERT_EQ(games.mFailed, 0u);
    EXPECT_NEAR(games.mReturn.mean(), 0.80, 0.16) << "error of the mean " << games.mReturn.error();
}

// Minigame 4 on its built table, the same way: 2,000 games at a bet of 50.
// Its drops spread the medals of the bet over the tiles, and a pit or a
// refill drops more; a game's return has a standard deviation of about 1.2
// of its bet, so the standard error of the mean over 2,000 games is about
// 0.027 and the band of 0.80 +- 0.10 is 3.7 of them.
TEST_F(MinigameReturn4, AGameReturnsTheRateLessTheDeductionOnAverage) {
    ASSERT_FLOAT_EQ(mGame->getPayout()->mFactor, 1.0f);
    const Games games = play(2000, 5, tableBase());
    ASSERT_EQ(games.mFailed, 0u);
    EXPECT_NEAR(games.mReturn.mean(), 0.80, 0.10) << "error of the mean " << games.mReturn.error();
}
