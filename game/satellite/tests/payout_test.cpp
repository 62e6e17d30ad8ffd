// The payout-rate control, the payout system and the payout ranges, with a
// seat link that the tests fill and read.

#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "engine/base/VxBytes.h"
#include "game/common/cQelPayoutRange.h"
#include "game/satellite/records/cQelPayoutBase.h"
#include "game/satellite/records/cQelPayoutManagedData.h"
#include "game/satellite/records/cQelPayoutSatellite.h"

namespace {

// Stands in for the seat link. Tests set its fields as the totals to load and read back in `diffs`
// what the control sends.
struct Link : cQelPayoutSeatLink {
    u32 rate = 90;
    u32 period = 5000;
    u32 bet = 0, win = 0, minigameBet[6] = {}, minigameWin[6] = {};
    // Overall differences are stored with kind 0 and minigame differences with their own kind, so
    // one list also shows the order in which they were sent.
    struct Diff {
        u32 seat, kind;
        s32 bet, win;
    };
    std::vector<Diff> diffs;
    u32 getRatePercent(u32) override { return rate; }
    u32 getPeriod(u32) override { return period; }
    void getTotals(u32, u32* b, u32* w, u32* mb, u32* mw) override {
        *b = bet;
        *w = win;
        // Copies six u32 values, so the caller's arrays must have room for six minigames.
        memcpy(mb, minigameBet, sizeof minigameBet);
        memcpy(mw, minigameWin, sizeof minigameWin);
    }
    void addDifference(u32 seat, s32 b, s32 w) override { diffs.push_back({seat, 0, b, w}); }
    void addMinigameDifference(u32 seat, u32 kind, s32 b, s32 w) override { diffs.push_back({seat, kind, b, w}); }
};

class PayoutGame : public cQelPayoutBase {
public:
    // The kind is set directly; the tests then fill in bet and win and call end() themselves, so
    // step() and judge() have nothing to do.
    explicit PayoutGame(s32 kind) { mKind = kind; }
    void step() override {}
    bool judge() override { return true; }
};

}  // namespace

TEST(PayoutRate, RatesAndFactors) {
    Link link;
    cQelPayoutManagedData seat(0, &link);
    EXPECT_TRUE(seat.setRate(90));
    // Setting the same rate again returns false, as nothing changed.
    EXPECT_FALSE(seat.setRate(90));
    EXPECT_FLOAT_EQ(0.9f, seat.getActualRate(0));
    EXPECT_FLOAT_EQ(1.0f, seat.getFactor(0));
    seat.entry(0).mBet = 1000;
    seat.entry(0).mWin = 500;
    // The period counts as 5000 medals already bet at the target rate: (500 + 0.9 * 5000) / (1000
    // + 5000) = 5000 / 6000. The factor is the target over that rate, 0.9 / 0.8333 = 1.08, so a
    // seat that has paid too little is raised.
    seat.updateRate(0);
    EXPECT_NEAR(5000.0 / 6000.0, seat.getActualRate(0), 1e-6);
    EXPECT_NEAR(1.08, seat.getFactor(0), 1e-6);
    EXPECT_FLOAT_EQ(seat.getFactor(0), seat.getFactor(3));  // kinds 1-5 report the overall factor
    for (u32 kind : {12u, 13u, 14u, 15u, 16u}) {
        seat.updateFactor(kind);
        EXPECT_FLOAT_EQ(1.0f, seat.getFactor(kind)) << kind;
    }
    // Kind 6 aims 5 points below the seat's rate, 90 - 5 = 85, while kind 16 keeps the full 90 and
    // kind 12 has no target. The rate fraction of kind 6 is still the seat's 0.9, not 0.85.
    EXPECT_EQ(85u, seat.getEntry(6).mTarget);
    EXPECT_EQ(90u, seat.getEntry(16).mTarget);
    EXPECT_EQ(0u, seat.getEntry(12).mTarget);
    EXPECT_FLOAT_EQ(1.0f, seat.getRateFraction(14));
    EXPECT_FLOAT_EQ(0.9f, seat.getRateFraction(6));

    // A minigame factor stays within 0.5 and 1.5.
    struct Case {
        u32 bet, win;
        f32 low, high;
    };
    // Low equals high in each case, so the two comparisons together pin one value: nothing paid
    // gives the upper limit, ten times the bet paid gives the lower one, and no history gives a
    // neutral 1.
    for (const Case& c : {Case{100000, 0, 1.5f, 1.5f}, Case{100000, 1000000, 0.5f, 0.5f}, Case{0, 0, 1.0f, 1.0f}}) {
        seat.entry(6).mBet = c.bet;
        seat.entry(6).mWin = c.win;
        seat.entry(0).mBet = c.bet;
        seat.entry(0).mWin = c.win;
        seat.updateRate(0);
        seat.updateRate(6);
        seat.updateFactor(6);
        EXPECT_GE(seat.getFactor(6), c.low) << c.bet << " " << c.win;
        EXPECT_LE(seat.getFactor(6), c.high) << c.bet << " " << c.win;
    }

    // A new rate through a bound game discards the history.
    seat.addPending(6, 5, 5);
    link.rate = 95;
    // Binding reads the rate from the link. 95 differs from 90, so totals and pending amounts are
    // cleared and the actual rate restarts at the new target.
    seat.bindGame(6);
    EXPECT_EQ(95u, seat.getRate());
    EXPECT_EQ(0u, seat.getEntry(6).mBet);
    EXPECT_EQ(0u, seat.getEntry(6).mPendingBet);
    EXPECT_FLOAT_EQ(0.95f, seat.getActualRate(0));
}

TEST(PayoutRate, NoPeriodAndNoRate) {
    Link link;
    cQelPayoutManagedData seat(0, &link);
    // With no period and no bets the rate has nothing to divide by, so it must fall back to the
    // target, 3 / 100.
    seat.setPeriod(0);
    seat.setRate(3);  // below the minigames' 5 points
    // 3 - 5 would wrap around in unsigned arithmetic; the target has to stop at 0.
    EXPECT_EQ(0u, seat.getEntry(6).mTarget);
    EXPECT_FLOAT_EQ(0.03f, seat.getActualRate(0));
    seat.updateFactor(6);
    EXPECT_GE(seat.getFactor(6), 0.5f);
    EXPECT_LE(seat.getFactor(6), 1.5f);
}

TEST(PayoutRate, MinigameGameCommitsOrDecays) {
    struct Case {
        u32 loadedBet, loadedWin;
        s32 diffBet, diffWin;
    };
    // The first case is a plain commit of the game's 100 bet and 80 won. In the second the loaded
    // 10000 and 9000 are dropped, leaving this game alone: 100 - 10000 = -9900 and 80 - 9000 =
    // -8920. The differences must therefore be signed.
    for (const Case& c : {Case{0, 0, 100, 80}, Case{10000, 9000, -9900, -8920}}) {
        Link link;
        link.bet = c.loadedBet;
        link.win = c.loadedWin;
        cQelPayoutManagedData seat(1, &link);
        seat.setRate(90);
        // The step takes the link's totals because of this request; without it the second case
        // would have no history to drop.
        seat.requestReload();
        seat.addPending(6, 80, 100);
        seat.step();
        ASSERT_EQ(2u, link.diffs.size());
        EXPECT_EQ(0u, link.diffs[0].kind);
        EXPECT_EQ(c.diffBet, link.diffs[0].bet);
        EXPECT_EQ(c.diffWin, link.diffs[0].win);
        EXPECT_EQ(6u, link.diffs[1].kind);
        EXPECT_EQ(100, link.diffs[1].bet);
        EXPECT_EQ(80, link.diffs[1].win);
        for (u32 k = 0; k < 17; ++k) EXPECT_EQ(0u, seat.getEntry(k).mPendingBet) << k;
    }
}

TEST(PayoutRate, SpreadAndCarriedEmergency) {
    Link link;
    cQelPayoutManagedData seat(0, &link);
    seat.setRate(90);
    seat.addPending(12, 100, 13);
    // Six minigames share the amounts: 100 / 6 is 16 with 4 left over, 13 / 6 is 2 with 1 left
    // over. The minigame at the rotating index takes both remainders, 20 and 3, and the index then
    // moves from 6 to 7.
    EXPECT_TRUE(seat.spreadToMinigames(12, 100, 13));
    EXPECT_EQ(20u, seat.getEntry(6).mPendingWin);  // the rotating index, with the remainders
    EXPECT_EQ(3u, seat.getEntry(6).mPendingBet);
    EXPECT_EQ(16u, seat.getEntry(7).mPendingWin);
    EXPECT_EQ(2u, seat.getEntry(11).mPendingBet);
    EXPECT_EQ(100u, seat.getEntry(0).mPendingWin);
    EXPECT_EQ(13u, seat.getEntry(0).mPendingBet);
    EXPECT_EQ(7u, seat.getRotation());
    EXPECT_FALSE(seat.spreadToMinigames(12, 0, 0));
    EXPECT_FALSE(seat.spreadToMinigames(13, 1000, 1));  // more than the kind holds

    // The emergency's amounts wait for a minigame in the same step.
    Link l2;
    cQelPayoutManagedData s2(0, &l2);
    s2.setRate(90);
    s2.addPending(2, 40, 50);
    // Kind 2 alone sends nothing and stays pending. Once kind 8 is added, the overall difference
    // carries both: 50 + 20 bet and 40 + 10 won.
    s2.step();
    EXPECT_TRUE(l2.diffs.empty());
    EXPECT_EQ(50u, s2.getEntry(2).mPendingBet);
    s2.addPending(8, 10, 20);
    s2.step();
    ASSERT_EQ(2u, l2.diffs.size());
    EXPECT_EQ(70, l2.diffs[0].bet);
    EXPECT_EQ(50, l2.diffs[0].win);
    EXPECT_EQ(8u, l2.diffs[1].kind);
    EXPECT_EQ(0u, s2.getEntry(2).mPendingBet);
}

TEST(PayoutSystem, CommitsStartWithTheFirstReload) {
    Link link;
    cQelPayoutSatellite payout(&link);
    PayoutGame game(6);
    game.bindStation(3);
    game.mBet = 100;
    game.mBaseWin = 80;
    game.applyMultiplier();
    game.end();
    // A second end() must not count the game again: the pending bet stays 100, not 200.
    game.end();
    EXPECT_EQ(100u, payout.getManagedData(3)->getEntry(6).mPendingBet);
    // Before the first reload request an update sends nothing, but the pending amounts survive and
    // go out with the later update.
    payout.update();
    EXPECT_TRUE(link.diffs.empty());
    payout.requestReload(3);
    EXPECT_TRUE(payout.areCommitsEnabled());
    payout.update();
    ASSERT_EQ(2u, link.diffs.size());
    // Station 3 is reported to the link as seat 1.
    EXPECT_EQ(1u, link.diffs[0].seat);

    // No bet, no win, not log-always: nothing is committed.
    PayoutGame idle(13);
    idle.bindStation(0);
    idle.end();
    EXPECT_EQ(0u, payout.getManagedData(0)->getEntry(13).mPendingBet);
    EXPECT_EQ(1, idle.mEnded);
}

TEST(PayoutSystem, MultipliersAndBonusCounts) {
    // Indexed by multiplier kind; 0, 1 and 8 leave the win as it is.
    const f32 values[] = {1.0f, 1.0f, 1.2f, 1.5f, 2.0f, 3.0f, 4.0f, 5.0f, 1.0f};
    for (s32 kind = 0; kind <= 8; ++kind) EXPECT_FLOAT_EQ(values[kind], cQelPayoutBase::getPayoutMultiplier(kind));
    PayoutGame g(6);
    g.mMultiplier = 2;
    g.mBaseWin = 13;  // 15.6
    g.applyMultiplier();
    EXPECT_EQ(16u, g.mFinalWin);

    Link link;
    cQelPayoutSatellite payout(&link);
    // Before any table is loaded the count is 5.
    EXPECT_EQ(5, payout.drawBonusCount(0));
    u8 block[260] = {};
    writeLEF32(block + 20, 6.0f);  // reversed bounds, centre 0
    writeLEF32(block + 24, 3.0f);
    payout.loadCommonFrom(block);
    EXPECT_FLOAT_EQ(4.5f, payout.getBonusRange().mCentre);
    bool seen[7] = {};
    for (int i = 0; i < 2000; ++i) {
        // The bounds are swapped to 3 and 6, and the upper one is never drawn, which leaves 3, 4
        // and 5.
        const s32 n = payout.drawBonusCount(0);
        ASSERT_GE(n, 3);
        ASSERT_LE(n, 5);
        // The assertions above leave the test on a bad count, so the index stays inside the array.
        seen[n] = true;
    }
    EXPECT_TRUE(seen[3] && seen[4] && seen[5]);
}

TEST(PayoutRange, NormaliseAndDraws) {
    struct Case {
        f32 lower, upper, centre, l, u, c;
    };
    // In order: swapped bounds, a negative lower bound raised to 0, a centre above and one below
    // the range pulled to the nearer bound, and an empty range. A centre of 0 means unset and
    // becomes the midpoint, as in (2 + 10) / 2 = 6.
    const Case cases[] = {
        {10, 2, 0, 2, 10, 6}, {-3, 4, 0, 0, 4, 2}, {1, 5, 9, 1, 5, 5}, {1, 5, 0.5f, 1, 5, 1}, {2, 2, 0, 2, 2, 2},
    };
    for (const Case& c : cases) {
        cQelPayoutRange r{c.lower, c.upper, c.centre, 0};
        r.normalise();
        EXPECT_FLOAT_EQ(c.l, r.mLower);
        EXPECT_FLOAT_EQ(c.u, r.mUpper);
        EXPECT_FLOAT_EQ(c.c, r.mCentre);
    }
    // The fixed seed makes the draws repeatable.
    VxRandom random(7);
    // With the bell flag off or on, whole draws from 0 to 5 stay within 0 to 4.
    for (u8 bell : {0, 1}) {
        cQelPayoutRange r{0, 5, 2.5f, bell};
        for (int i = 0; i < 2000; ++i) {
            const s32 v = r.drawInt(random);
            ASSERT_GE(v, 0);
            ASSERT_LE(v, 4);
        }
    }
    // A centre at or beyond the upper bound gives exactly that bound, even for a range that was
    // not normalised first.
    cQelPayoutRange top{3, 6, 6, 0};
    EXPECT_FLOAT_EQ(6.0f, top.draw(random));
    cQelPayoutRange outside{3, 6, 8, 0};
    EXPECT_FLOAT_EQ(6.0f, outside.draw(random));
}
