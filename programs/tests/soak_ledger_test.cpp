// The soak run's plan and ledger on their own: a seed gives one plan, and
// the ledger finds the medals a program lost or counted twice and the
// credit it did not resume.

#include <gtest/gtest.h>

#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "programs/tests/SoakLucky.h"
#include "programs/tests/SoakModel.h"
#include "programs/tests/SoakPlay.h"
#include "testing/SoakLedger.h"
#include "testing/SoakPlan.h"

namespace soak_ledger_test {

using soak::SoakStep;

TEST(SoakPlan, ASeedGivesOnePlanThatCoversItsFramesAndEndsQuiet) {
    soak::SoakPlanOptions o;
    o.frames = 36000;
    const std::vector<SoakStep> a = soak::makeSoakPlan(5, o), b = soak::makeSoakPlan(5, o),
                                c = soak::makeSoakPlan(6, o);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(soak::describeSoakStep(a[i]), soak::describeSoakStep(b[i]));
    bool differs = a.size() != c.size();
    for (size_t i = 0; !differs && i < a.size(); ++i)
        differs = soak::describeSoakStep(a[i]) != soak::describeSoakStep(c[i]);
    EXPECT_TRUE(differs);

    uint64_t frames = 0;
    constexpr uint32_t kKinds = static_cast<uint32_t>(SoakStep::Kind::Quiet) + 1;
    uint32_t kinds[kKinds] = {};
    for (const SoakStep& s : a) {
        frames += s.frames;
        ++kinds[static_cast<int>(s.kind)];
        // A stall may stop the center (0).
        EXPECT_GE(s.satellite, s.kind == SoakStep::Kind::Stall ? 0u : 1u);
        EXPECT_LE(s.satellite, 3u);
        EXPECT_LE(s.seat, 1u);
        if (s.kind == SoakStep::Kind::Stall) {
            EXPECT_EQ(s.count, soak::kStallFrames);
        }
    }
    EXPECT_GE(frames, o.frames);
    EXPECT_EQ(a.back().kind, SoakStep::Kind::Quiet);
    // Ten minutes of these seeds hold every kind of step.
    for (uint32_t k = 0; k < kKinds; ++k) {
        uint32_t n = kinds[k];
        for (uint32_t seed : {6u, 7u, 8u})
            for (const SoakStep& s : soak::makeSoakPlan(seed, o)) n += static_cast<uint32_t>(s.kind) == k;
        EXPECT_GT(n, 0u) << k;
    }

    o.satelliteCrashes = false;
    for (const SoakStep& s : soak::makeSoakPlan(5, o)) EXPECT_NE(s.kind, SoakStep::Kind::KillSatellite);
    o.faults = false;
    for (const SoakStep& s : soak::makeSoakPlan(5, o))
        EXPECT_TRUE(s.kind == SoakStep::Kind::Medal || s.kind == SoakStep::Kind::Coin ||
                    s.kind == SoakStep::Kind::Button || s.kind == SoakStep::Kind::Quiet)
            << soak::describeSoakStep(s);
}

// A short plan holds each fault it requires at least once, the rest of it
// as drawn, and ends quiet; a kill the options do not plan is left out.
TEST(SoakPlan, AShortPlanHoldsTheFaultsItRequires) {
    soak::SoakPlanOptions o;
    o.frames = 3600;
    const std::vector<SoakStep> drawn = soak::makeSoakPlan(1, o);
    o.required = {SoakStep::Kind::KillCenterAlone, SoakStep::Kind::Stall, SoakStep::Kind::PowerCutSatellite,
                  SoakStep::Kind::KillSatellite, SoakStep::Kind::CenterGarbage};
    for (bool crashes : {true, false}) {
        o.satelliteCrashes = crashes;
        const std::vector<SoakStep> plan = soak::makeSoakPlan(1, o);
        for (SoakStep::Kind kind : o.required) {
            const auto n = std::count_if(plan.begin(), plan.end(), [&](const SoakStep& s) { return s.kind == kind; });
            if (kind == SoakStep::Kind::KillSatellite && !crashes)
                EXPECT_EQ(n, 0);
            else
                EXPECT_GE(n, 1) << static_cast<int>(kind);
        }
        EXPECT_EQ(plan.back().kind, SoakStep::Kind::Quiet);
        if (crashes) {
            // The drawn steps are all there, in their order.
            size_t at = 0;
            for (const SoakStep& s : plan)
                if (at < drawn.size() && soak::describeSoakStep(s) == soak::describeSoakStep(drawn[at])) ++at;
            EXPECT_EQ(at, drawn.size());
        }
    }
}

TEST(SoakLedger, TheEquationOfASeat) {
    struct Case {
        uint64_t in;
        soak::SeatTotals totals;
        bool balanced;
    };
    const Case cases[] = {
        {100, {100, 0, 0, 0}, true}, {100, {40, 50, 30, 20}, true}, {100, {40, 50, 30, 21}, false},
        {0, {0, 0, 5, 5}, true},     {10, {0, 0, 0, 0}, false},     {5, {20, 0, 0, 15}, true},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(soak::ledgerBalances(c.in, c.totals, &why), c.balanced) << c.in << " " << why;
        EXPECT_EQ(why.empty(), c.balanced);
    }
}

TEST(SoakLedger, CountsEveryBatchOnceAcrossStartsAndGrowingOutput) {
    soak::SoakLedger ledger;
    std::string first =
        "sQelMain: running\nmechanics board: seat 0: 5 medals in, credit 5\nmechanics board: seat 1: 2 ";
    ledger.readOutput(1, 0, first);
    EXPECT_EQ(ledger.medalsCounted(1, 0), 5u);
    EXPECT_EQ(ledger.medalsCounted(1, 1), 0u);  // its line is not complete yet
    first += "medals in, credit 2\nmechanics board: seat 0: 3 medals in, credit 8\n";
    ledger.readOutput(1, 0, first);
    ledger.readOutput(1, 0, first);  // read again: nothing new
    EXPECT_EQ(ledger.medalsCounted(1, 0), 8u);
    EXPECT_EQ(ledger.medalsCounted(1, 1), 2u);
    // The next start resumes the credit.
    ledger.readOutput(1, 1, "mechanics board: seat 0: 4 medals in, credit 12\n");
    EXPECT_EQ(ledger.medalsCounted(1, 0), 12u);
    EXPECT_EQ(ledger.medalsCounted(2, 0), 0u);
    EXPECT_TRUE(ledger.faults().empty());

    std::string why;
    EXPECT_TRUE(ledger.balanced(1, 0, soak::SeatBoardCounts{12, 0}, &why));
    EXPECT_FALSE(ledger.balanced(1, 0, soak::SeatBoardCounts{13, 0}, &why));
    EXPECT_NE(why.find("took 13 medals, the program counted 12"), std::string::npos) << why;
    EXPECT_FALSE(ledger.balanced(1, 1, soak::SeatBoardCounts{1, 0}, &why));

    // Lines of other shapes count nothing.
    for (const char* line : {"mechanics board: seat 2: 5 medals in, credit 5", "mechanics board: seat 0: 3 coins in",
                             "mechanics board: seat x: 5 medals in, credit 5", "mechanics board: seat 0: 5 medals in",
                             "mechanics board: version 1.23, DIP switches 0000"})
        ledger.readOutput(3, 0, std::string(line) + "\n");
    EXPECT_EQ(ledger.medalsCounted(3, 0), 0u);
    EXPECT_TRUE(ledger.faults().empty());
}

TEST(SoakLedger, ACreditThatDoesNotFollowIsAFaultUnlessTheSeatWasTouched) {
    soak::SoakLedger ledger;
    ledger.readOutput(1, 0, "mechanics board: seat 0: 5 medals in, credit 5\n");
    // A start that lost the credit.
    ledger.readOutput(1, 1, "mechanics board: seat 0: 3 medals in, credit 3\n");
    ASSERT_EQ(ledger.faults().size(), 1u);
    EXPECT_EQ(ledger.faults()[0], "satellite 1 seat 0: credit 5 and 3 medals in gave credit 3");
    // A payout in between: the next batch starts the chain anew.
    ledger.touch(1, 0);
    ledger.readOutput(1, 1,
                      "mechanics board: seat 0: 3 medals in, credit 3\nmechanics board: seat 0: 1 medals in, "
                      "credit 4\n");
    EXPECT_EQ(ledger.faults().size(), 1u);
    EXPECT_EQ(ledger.lastCredit(1, 0), 4u);
    // Medals put in while the hopper pays the credit out: a medal paid
    // between two batches is no jump, until the payout's end.
    ledger.readOutput(1, 1,
                      "mechanics board: seat 0: 3 medals in, credit 3\nmechanics board: seat 0: 1 medals in, "
                      "credit 4\n"
                      "mechanics board: seat 0: paying out 4 medals\n"
                      "mechanics board: seat 0: 9 medals in, credit 12\n"
                      "mechanics board: seat 0: 9 medals in, credit 20\n"
                      "mechanics board: seat 0: 20 medals paid out, credit 0\n"
                      "mechanics board: seat 0: 5 medals in, credit 5\n"
                      "mechanics board: seat 0: 5 medals in, credit 9\n");
    ASSERT_EQ(ledger.faults().size(), 2u);
    EXPECT_EQ(ledger.faults()[1], "satellite 1 seat 0: credit 5 and 5 medals in gave credit 9");
    EXPECT_EQ(ledger.medalsCounted(1, 0), 5u + 3u + 1u + 9u + 9u + 5u + 5u);
}

// A start says what credit the center gave the seat back: what the dead
// program counted beyond it was never stored, and the new program counts it
// again from the board.
TEST(SoakLedger, AStartsCreditFromTheCenterTakesBackWhatTheDeadProgramCountedUnstored) {
    struct Case {
        const char* why;
        bool touched;  // something else moved the credit before the kill
        const char* paid;  // the dead program's hopper lines after its batches
        const char* start;  // the new program's output
        uint64_t board;  // what the board took in the end
        bool balanced;
    };
    const Case cases[] = {
        {"the last batch not stored, counted again", false, "",
         "mechanics board: seat 0: credit 5 from the center, medal batch 5\n"
         "mechanics board: seat 0: 4 medals in, credit 9\n",
         9, true},
        {"every batch stored", false, "", "mechanics board: seat 0: credit 9 from the center, medal batch 4\n", 9,
         true},
        {"stored, and counted again all the same", false, "",
         "mechanics board: seat 0: credit 9 from the center, medal batch 4\n"
         "mechanics board: seat 0: 4 medals in, credit 13\n",
         9, false},
        {"touched: a bound until the quiet point", true, "",
         "mechanics board: seat 0: credit 2 from the center, medal batch 5\n"
         "mechanics board: seat 0: 4 medals in, credit 6\n",
         9, true},
        // A payout the board held, resumed by the dead program without a
        // press: the medal it paid is not a batch left unstored.
        {"the hopper paid before the kill: a bound until the quiet point", false,
         "mechanics board: seat 0: paying out 1 medals\nmechanics board: seat 0: 1 medals paid out, credit 8\n",
         "mechanics board: seat 0: credit 8 from the center, medal batch 4\n", 9, true},
    };
    for (const Case& c : cases) {
        soak::SoakLedger ledger;
        ledger.readOutput(
            1, 0,
            std::string(
                "mechanics board: seat 0: 5 medals in, credit 5\nmechanics board: seat 0: 4 medals in, credit 9\n") +
                c.paid);
        if (c.touched) ledger.touch(1, 0);
        ledger.readOutput(1, 1, c.start);
        std::string why;
        EXPECT_EQ(ledger.balanced(1, 0, soak::SeatBoardCounts{c.board, 0}, &why), c.balanced) << c.why << ": " << why;
        EXPECT_TRUE(ledger.faults().empty()) << c.why << ": " << ledger.faults()[0];
        EXPECT_EQ(ledger.countUncertain(1, 0), c.touched || c.paid[0] != 0) << c.why;
        ledger.settleCount(1, 0, c.board);
        EXPECT_EQ(ledger.balanced(1, 0, soak::SeatBoardCounts{c.board, 0}, &why), c.balanced || c.touched || c.paid[0])
            << c.why;
    }
}

// A count that became a bound at a start (the seat touched before the
// kill, so the ledger cannot take back what the dead program counted
// unstored) is at least the board's while the last batches are still on
// their way; it balances only once the board has nothing more to report,
// and the quiet point's count is then the board's: the batch still to come
// is not counted past it.
TEST(SoakLedger, ABoundBalancesOnlyOnceTheBoardHasNothingOnItsWay) {
    soak::SoakLedger ledger;
    ledger.readOutput(1, 0, "mechanics board: seat 0: 9 medals in, credit 9\n");
    ledger.touch(1, 0);
    // The 9 were not stored: the new start counts them again, then 9 of 16
    // more; 7 are still on their way.
    ledger.readOutput(1, 1,
                      "mechanics board: seat 0: credit 0 from the center, medal batch -1\n"
                      "mechanics board: seat 0: 9 medals in, credit 9\n"
                      "mechanics board: seat 0: 9 medals in, credit 18\n");
    ASSERT_TRUE(ledger.countUncertain(1, 0));
    std::string why;
    EXPECT_FALSE(ledger.balanced(1, 0, soak::SeatBoardCounts{25, 0, false}, &why));
    EXPECT_NE(why.find("medals on their way"), std::string::npos) << why;
    ledger.readOutput(1, 1,
                      "mechanics board: seat 0: credit 0 from the center, medal batch -1\n"
                      "mechanics board: seat 0: 9 medals in, credit 9\n"
                      "mechanics board: seat 0: 9 medals in, credit 18\n"
                      "mechanics board: seat 0: 7 medals in, credit 25\n");
    EXPECT_TRUE(ledger.balanced(1, 0, soak::SeatBoardCounts{25, 0, true}, &why)) << why;
    ledger.settleCount(1, 0, 25);
    EXPECT_EQ(ledger.medalsCounted(1, 0), 25u);
    EXPECT_TRUE(ledger.balanced(1, 0, soak::SeatBoardCounts{25, 0, true}, &why)) << why;
    EXPECT_TRUE(ledger.faults().empty());
}

// A station's play moves its seat's credit between two medal batches, at
// any place in the output the driver reads at once: the ledger sees no
// jump, while a credit that jumps without play is still a fault.
TEST(SoakPlay, PlayBetweenTwoBatchesIsNoJumpWhereverTheReadsFall) {
    const std::string out = "mechanics board: seat 1: 10 medals in, credit 10\n"
                            "station ST4: bet 3 on slot 1, credit 7\n"
                            "station ST3: game main\n"
                            "mechanics board: seat 1: 2 medals in, credit 9\n"
                            "station ST4: win 6, credit 15\n"
                            "station ST4: minigame 2 paid on slot 1, credit 19\n"
                            "mechanics board: seat 1: 1 medals in, credit 20\n"
                            "station ST1: bet 5 on slot 0, credit 1\n"  // another satellite's station
                            "mechanics board: seat 0: 4 medals in, credit 4\n"
                            "station ST3: bet 4 on slot 2, credit 0\n";
    // Read at once, line by line, and cut in the middle of lines.
    for (size_t step : {out.size(), size_t(1), size_t(37)}) {
        SCOPED_TRACE(step);
        soak::SoakLedger ledger;
        soak::SoakPlay play;
        for (size_t at = step; at < out.size() + step; at += step)
            play.readOutput(2, 0, out.substr(0, std::min(at, out.size())), &ledger);
        EXPECT_TRUE(ledger.faults().empty()) << ledger.faults()[0];
        EXPECT_EQ(ledger.medalsCounted(2, 1), 13u);
        EXPECT_EQ(ledger.medalsCounted(2, 0), 4u);
        // Each play line marked its seat: the credit after it is not known.
        EXPECT_FALSE(ledger.creditKnown(2, 0));
        EXPECT_TRUE(ledger.creditKnown(2, 1));
        EXPECT_EQ(ledger.lastCredit(2, 1), 20u);
        const auto& totals = play.totals();
        ASSERT_EQ(totals.size(), 2u);
        EXPECT_EQ(totals.at(3).bets, 1u);
        EXPECT_EQ(totals.at(3).betMedals, 3u);
        EXPECT_EQ(totals.at(3).wins, 1u);
        EXPECT_EQ(totals.at(3).wonMedals, 6u);
        EXPECT_EQ(totals.at(2).bets, 1u);
        EXPECT_EQ(totals.at(2).betMedals, 4u);
        EXPECT_EQ(totals.count(0), 0u);
    }
    // Without the play lines the same credits are jumps.
    soak::SoakLedger ledger;
    soak::SoakPlay play;
    play.readOutput(2, 0,
                    "mechanics board: seat 1: 10 medals in, credit 10\n"
                    "mechanics board: seat 1: 2 medals in, credit 9\n",
                    &ledger);
    EXPECT_EQ(ledger.faults().size(), 1u);
}

// A round cut short by a kill: the satellite started again finds the stake
// the center kept and gives it back to the credit. The credit it restored
// is then not the seat's credit, and the stake is no longer in play.
TEST(SoakPlay, StakesGivenBackMoveTheCreditAndLeaveNoStakeInPlay) {
    soak::SoakLedger ledger;
    soak::SoakPlay play;
    play.readOutput(2, 0,
                    "mechanics board: seat 1: 50 medals in, credit 50\n"
                    "station ST4: bet 10 on slot 1, credit 40\n"
                    "mechanics board: seat 1: 8 medals in, credit 48\n",
                    &ledger);
    EXPECT_EQ(play.totals().at(3).stakedMedals(), 10u);
    play.readOutput(2, 1,
                    "mechanics board: seat 1: credit 48 from the center, medal batch 2\n"
                    "station ST4: stakes back 10, credit 58\n",
                    &ledger);
    EXPECT_TRUE(ledger.faults().empty()) << ledger.faults()[0];
    EXPECT_FALSE(ledger.creditKnown(2, 1));
    EXPECT_EQ(play.totals().at(3).returnedMedals, 10u);
    EXPECT_EQ(play.totals().at(3).stakedMedals(), 0u);
    play.readOutput(2, 1,
                    "mechanics board: seat 1: credit 48 from the center, medal batch 2\n"
                    "station ST4: stakes back 10, credit 58\n"
                    "mechanics board: seat 1: 2 medals in, credit 60\n",
                    &ledger);
    EXPECT_TRUE(ledger.faults().empty()) << ledger.faults()[0];
    EXPECT_TRUE(ledger.creditKnown(2, 1));
    EXPECT_EQ(ledger.lastCredit(2, 1), 60u);
    EXPECT_EQ(ledger.medalsCounted(2, 1), 60u);
    // The next stake's round cut short gives it back, and the satellite is
    // killed before the center's store takes the give-back: the next start
    // gives the same stake back again from the store, to the same credit.
    play.readOutput(2, 2,
                    "station ST4: bet 10 on slot 0, credit 50\n"
                    "station ST4: game interrupt\n"
                    "station ST4: stakes back 10, credit 60\n",
                    &ledger);
    play.readOutput(2, 3, "station ST4: stakes back 10, credit 60\n", &ledger);
    EXPECT_EQ(play.totals().at(3).returnedMedals, 20u);
    EXPECT_EQ(play.totals().at(3).stakedMedals(), 0u);
    EXPECT_EQ(play.totals().at(3).inPlay(), 0u);
}

// The slots settled are the model's bets and wins; a stake placed before
// the center started again stays due until it is settled or given back.
TEST(SoakPlay, SettledSlotsAreTheModelsBetsAndWins) {
    soak::SoakLedger ledger;
    soak::SoakPlay play;
    const std::string out = "station ST3: bet 10 on slot 0, credit 40\n"
                            "station ST4: bet 10 on slot 0, credit 30\n"
                            "station ST3: slot 0 settled, bet 10, win 25\n"
                            "station ST3: win 25, credit 65\n"
                            "station ST4: slot 0 settled, bet 10, win 0\n"
                            "station ST4: bet 10 on slot 0, credit 20\n"
                            "station ST5: slot 0 settled, bet 10, win 9\n";  // another satellite's station
    play.readOutput(2, 0, out, &ledger);
    const soak::SoakPlay::Totals st3 = play.of(2), st4 = play.of(3);
    EXPECT_EQ(st3.settled, 1u);
    EXPECT_EQ(st3.settledBetMedals, 10u);
    EXPECT_EQ(st3.settledWins, 1u);
    EXPECT_EQ(st3.settledWinMedals, 25u);
    EXPECT_EQ(st3.wonMedals, 25u);  // the seat's own booking, beside
    EXPECT_EQ(st3.inPlay(), 0u);
    EXPECT_EQ(st4.settled, 1u);
    EXPECT_EQ(st4.settledWins, 0u);
    EXPECT_EQ(st4.inPlay(), 10u);
    EXPECT_EQ(play.of(4).settled, 0u);

    play.centerRestarted();
    EXPECT_EQ(play.of(3).mustResolve, 20u);
    play.readOutput(2, 1, "station ST4: stakes back 10, credit 30\n", &ledger);
    EXPECT_EQ(play.of(3).inPlay(), 0u);
    EXPECT_EQ(play.of(3).settledBetMedals + play.of(3).returnedMedals, play.of(3).mustResolve);
}

// The wins of the shared modes and of the dice game are counted apart from
// the normal game's: from a station's mode or dice turn line (or the run's
// mark of the sea battle) to its next game line, a win that no settled slot
// accounts for; a settled slot's win in a mode is the payout table's still,
// and a new start of the satellite begins outside any mode.
TEST(SoakPlay, AModesWinsAreCountedApartFromTheSlotsWins) {
    soak::SoakLedger ledger;
    soak::SoakPlay play;
    play.readOutput(1, 0,
                    "station ST1: game main\n"
                    "station ST1: win 12, credit 62\n"  // no slot settled: no mode's either
                    "station ST2: game jackpot\n"
                    "station ST2: win 100, credit 150\n"
                    "station ST2: game premium\n"
                    "station ST2: slot 1 settled, bet 10, win 30\n"
                    "station ST2: win 30, credit 180\n"
                    "station ST2: win 40, credit 220\n"
                    "station ST2: game main\n"
                    "station ST2: win 5, credit 225\n"
                    "station ST1: boss battle\n"
                    "station ST1: win 7, credit 69\n"
                    "station ST2: game jackpot\n"
                    // the dice game's square pays within the main game
                    "station ST1: game settle\n"
                    "station ST1: game main\n"
                    "station ST1: dice turn\n"
                    "station ST1: win 20, credit 89\n"
                    "station ST1: dice stock 0\n"
                    "station ST1: dice square 6\n"
                    "station ST1: game settle\n"
                    "station ST1: win 4, credit 93\n",
                    &ledger);
    EXPECT_EQ(play.of(0).modeWonMedals(), 27u);
    EXPECT_EQ(play.of(0).modeWins, 2u);
    const soak::SoakPlay::Totals st2 = play.of(1);
    EXPECT_EQ(st2.modeWins, 3u);
    EXPECT_EQ(st2.modeWonMedals(), 140u);
    EXPECT_EQ(st2.settledWinMedals, 30u);
    EXPECT_EQ(st2.wonMedals, 175u);
    // A new start: its stations say their game again.
    play.readOutput(1, 1, "station ST2: win 9, credit 234\n", &ledger);
    EXPECT_EQ(play.of(1).modeWonMedals(), 140u);
    // The sea battle, marked by the run for every station.
    play.seaBattle(true);
    play.readOutput(2, 0, "station ST3: win 20, credit 70\n", &ledger);
    play.seaBattle(false);
    play.readOutput(2, 0, "station ST3: win 20, credit 70\nstation ST3: win 3, credit 73\n", &ledger);
    EXPECT_EQ(play.of(2).modeWonMedals(), 20u);
    EXPECT_EQ(play.of(2).wonMedals, 23u);
}

// The lucky challenge's table as the programs load it, and the files it
// refuses.
TEST(SoakLucky, TheTableIsTheBuiltCommonPayoutTables) {
    soak::LuckyTable t;
    std::string why;
    ASSERT_TRUE(soak::readLuckyTable(std::string(QEL_BUILD_DIR) + "/content/nativeDX11/st/payout/MinigameCommon.pomc",
                                     &t, &why))
        << why;
    EXPECT_FLOAT_EQ(t.winOdds, 1.8f);
    EXPECT_FLOAT_EQ(t.bonusOdds, 0.2f);
    EXPECT_FLOAT_EQ(t.bonusSplit, 0.3f);
    for (float m : t.countMultiplier) EXPECT_FLOAT_EQ(m, 1.3f);
    struct Bad {
        const char* what;
        std::string bytes;
        const char* why;
    };
    const Bad bad[] = {
        {"short", std::string("POMC\x1c\0\0\0", 8) + std::string(100, '\0'), "ends after 108 bytes"},
        {"another magic", "PXMC" + std::string(4 + 260, '\0'), "not a common payout table"},
        {"another version", std::string("POMC\x1b\0\0\0", 8) + std::string(260, '\0'), "not a common payout table"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        const std::string path = testing::TempDir() + "soak_lucky_table.pomc";
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(b.bytes.data(), 1, b.bytes.size(), f);
        fclose(f);
        soak::LuckyTable kept;
        kept.winOdds = 9.0f;
        EXPECT_FALSE(soak::readLuckyTable(path, &kept, &why));
        EXPECT_NE(why.find(b.why), std::string::npos) << why;
        EXPECT_EQ(kept.winOdds, 9.0f);
        remove(path.c_str());
    }
    EXPECT_FALSE(soak::readLuckyTable(testing::TempDir() + "no_such_table.pomc", &t, &why));
}

// What each challenge pays for the bets and the balls' pockets (0-3 a
// character, 4 losing, 5 none of them, 6 all, 7 a chance), with the
// content's odds (1.8, bonus 0.2 split 0.3, chances 1.3) and the second
// challenge's rates (600, 200, 75, 120 hundredths).
TEST(SoakLucky, WhatTheChallengePaysForItsBetsAndBalls) {
    soak::LuckyTable t;
    t.winOdds = 1.8f;
    t.bonusOdds = 0.2f;
    t.bonusSplit = 0.3f;
    for (float& m : t.countMultiplier) m = 1.3f;
    struct Case {
        const char* what;
        uint32_t version;
        uint32_t bets[4];
        std::vector<uint8_t> kinds;
        uint64_t win;
    };
    const Case cases[] = {
        {"three hits salvage the treasure", 1, {20, 0, 0, 0}, {0, 0, 0}, 36},
        {"a larger bet has coins: 10 and 5", 1, {100, 0, 0, 0}, {0, 5, 0, 0}, 180 + 10 + 5},
        {"two hits collect the coins only", 1, {100, 0, 0, 0}, {0, 0, 4}, 15},
        {"one hit the first coin", 1, {100, 0, 0, 0}, {0, 4}, 10},
        {"a fourth hit adds nothing", 1, {100, 0, 0, 0}, {0, 0, 0, 0}, 195},
        {"all hits every character", 1, {100, 0, 0, 0}, {6, 6, 6}, 195},
        {"another character's hits pay nothing", 1, {100, 0, 0, 0}, {1, 1, 1}, 0},
        {"the losing pocket at once", 1, {100, 0, 0, 0}, {4}, 0},
        {"a chance grows the treasure", 1, {10, 0, 0, 0}, {7, 0, 0, 0}, 23},
        {"a chance with no bet grows nothing", 1, {0, 0, 0, 0}, {7, 6, 6, 6}, 0},
        {"two characters, one salvaged", 1, {20, 20, 0, 0}, {0, 1, 0, 0}, 36},
        {"second: each hit of the chosen", 2, {20, 0, 0, 0}, {0, 0, 0}, 360},
        {"second: the third character's rate", 2, {0, 0, 20, 0}, {2, 5, 2}, 30},
        {"second: a losing ball loses it all", 2, {20, 0, 0, 0}, {0, 4, 0}, 0},
        {"second: a lucky pocket's ball hits no character", 2, {20, 0, 0, 0}, {0, 7, 0}, 240},
        {"second: no bet", 2, {0, 0, 0, 0}, {0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(soak::luckyWin(t, c.version, c.bets, c.kinds), c.win);
    }
}

// The lucky challenge in the stations' play: the run's stakes are settled
// as the station leaves its challenge, at the table's win for the balls
// the run saw, and the station's win lines in it are the seat's booking; a
// slot settled meanwhile books its own win, and a new start gives the
// stakes back rather than settling them.
TEST(SoakPlay, ALuckyChallengesStakesAreSettledAtItsTablesWin) {
    soak::SoakLedger ledger;
    soak::SoakPlay play;
    soak::LuckyTable t;
    t.winOdds = 1.8f;
    play.setLuckyTable(t);
    play.readOutput(1, 0, "station ST1: game lucky\nstation ST2: game lucky\n", &ledger);
    play.luckyBegins(1);
    for (uint32_t st : {0u, 1u})
        for (int i = 0; i < 2; ++i) play.luckyBet(st, 0, 10);
    for (int i = 0; i < 3; ++i) play.luckyBall(0);
    EXPECT_TRUE(play.inLucky(0));
    EXPECT_EQ(play.of(0).inPlay(), 20u);
    play.readOutput(1, 0,
                    "station ST1: game lucky\nstation ST2: game lucky\n"
                    "station ST1: win 36, credit 116\n"
                    "station ST2: slot 0 settled, bet 10, win 12\n"
                    "station ST2: win 12, credit 92\n"
                    "station ST2: win 35, credit 127\n",
                    &ledger);
    // Booked, not yet settled: the station is still in its challenge.
    EXPECT_EQ(play.of(0).luckySettled, 0u);
    play.readOutput(1, 0,
                    "station ST1: game lucky\nstation ST2: game lucky\n"
                    "station ST1: win 36, credit 116\n"
                    "station ST2: slot 0 settled, bet 10, win 12\n"
                    "station ST2: win 12, credit 92\n"
                    "station ST2: win 35, credit 127\n"
                    "station ST1: game settle\nstation ST2: game main\n",
                    &ledger);
    EXPECT_FALSE(play.anyInLucky());
    const soak::SoakPlay::Totals st1 = play.of(0), st2 = play.of(1);
    EXPECT_EQ(st1.luckySettled, 1u);
    EXPECT_EQ(st1.luckyBetMedals, 20u);
    EXPECT_EQ(st1.settledBetMedals, 20u);
    EXPECT_EQ(st1.luckyWonMedals, 36u);
    EXPECT_EQ(st1.luckyBookedMedals, 36u);
    EXPECT_EQ(st1.modeWonMedals(), 0u);
    EXPECT_EQ(st1.inPlay(), 0u);
    EXPECT_EQ(st2.luckyWonMedals, 36u);
    EXPECT_EQ(st2.luckyBookedMedals, 35u);
    EXPECT_EQ(st2.settledWinMedals, 12u);
    // A new start in the challenge: its stakes come back, none settled.
    play.readOutput(2, 0, "station ST3: game lucky\n", &ledger);
    play.luckyBegins(2);
    play.luckyBet(2, 0, 10);
    play.readOutput(2, 1, "station ST3: stakes back 10, credit 50\nstation ST3: game main\n", &ledger);
    EXPECT_EQ(play.of(2).luckySettled, 0u);
    EXPECT_EQ(play.of(2).returnedMedals, 10u);
    EXPECT_EQ(play.of(2).inPlay(), 0u);
}

// The model's reckoning of a seat against the center's records: each of
// the faults it is there for, and what is no fault.
TEST(SoakModel, TheCentersRecordsHoldTheModelsCreditBetsAndWins) {
    // 100 medals and one coin exchanged in; 30 paid out; stakes of 20, one
    // of 10 settled with a win of 25, the other on its slot: credit 95.
    soak::SeatSides base;
    base.medalsIn = 100;
    base.coinsIn = 1;
    base.coinsExchanged = 1;
    base.paidOut = 30;
    base.staked = 20;
    base.loggedStakes = 20;
    base.settledBet = 10;
    base.won = 25;
    base.centerCredit = 95;
    base.centerBet = 10;
    base.centerWon = 25;
    struct Case {
        const char* what;
        void (*change)(soak::SeatSides&);
        const char* differs;  // a clause of the fault, or "" for none
    };
    const Case cases[] = {
        {"balanced", [](soak::SeatSides&) {}, ""},
        {"a coin waits for its exchange", [](soak::SeatSides& s) { s.coinsIn = 2; }, ""},
        {"a stake given back",
         [](soak::SeatSides& s) {
             s.returned = 10;
             s.centerCredit = 105;
         },
         ""},
        {"one medal lost in a payout", [](soak::SeatSides& s) { s.centerCredit = 94; }, "the center's credit 94"},
        {"an attendant's payout of the whole credit",
         [](soak::SeatSides& s) {
             s.paidByHand = 95;
             s.centerCredit = 0;
         },
         ""},
        {"one medal lost in an attendant's payout",
         [](soak::SeatSides& s) {
             s.paidByHand = 94;
             s.centerCredit = 0;
         },
         "the center's credit 0 is not the model's 1"},
        {"a win booked one short in credit and win alike",
         [](soak::SeatSides& s) {
             s.centerCredit = 94;
             s.centerWon = 24;
         },
         "the center's wins 24 are not the payout table's 25"},
        {"a stake lost when the center started again", [](soak::SeatSides& s) { s.mustResolve = 20; },
         "10 medals staked before the center started again"},
        {"a stake the center played that no slot settled", [](soak::SeatSides& s) { s.centerBet = 20; },
         "the center's bets 20"},
        {"more settled than staked", [](soak::SeatSides& s) { s.settledBet = 30; }, "30 medals of stakes, 20 were"},
        {"a stake the station took without a touch", [](soak::SeatSides& s) { s.loggedStakes = 30; },
         "the stations took 30 medals of stakes, the touches staked 20"},
        {"coins exchanged that no board took", [](soak::SeatSides& s) { s.coinsExchanged = 2; },
         "the center exchanged 2 coins, the boards took 1"},
        {"a jackpot booked in credit and win alike",
         [](soak::SeatSides& s) {
             s.modeWon = 50;
             s.centerCredit = 145;
             s.centerWon = 75;
         },
         ""},
        {"a lucky win booked as its table gives",
         [](soak::SeatSides& s) {
             s.luckyWon = 36;
             s.luckyBooked = 36;
             s.centerCredit = 131;
             s.centerWon = 61;
         },
         ""},
        {"a lucky win booked one short",
         [](soak::SeatSides& s) {
             s.luckyWon = 36;
             s.luckyBooked = 35;
             s.centerCredit = 130;
             s.centerWon = 60;
         },
         "the seat booked 35 medals for its lucky challenges, their table gives 36"},
        {"a jackpot booked in the credit only",
         [](soak::SeatSides& s) {
             s.modeWon = 50;
             s.centerCredit = 145;
         },
         "the center's wins 25 are not the payout table's 25 and the 50 the modes paid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        soak::SeatSides s = base;
        c.change(s);
        std::string differs;
        const soak::SeatReckoning r = soak::reckonSeat(s, 20, &differs);
        if (c.differs[0] == 0)
            EXPECT_EQ(differs, "");
        else
            EXPECT_NE(differs.find(c.differs), std::string::npos) << differs;
        EXPECT_EQ(r.left, 120 + (s.coinsIn - 1) * 20);
    }
    const soak::SeatReckoning r = soak::reckonSeat(base, 20, nullptr);
    EXPECT_EQ(r.credit, 95);
    EXPECT_EQ(r.inPlay, 10);
    EXPECT_EQ(r.coinsWaiting, 0);
}

}  // namespace soak_ledger_test
