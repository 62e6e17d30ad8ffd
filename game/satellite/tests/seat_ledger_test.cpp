// Seeded scripts of every operation that touches the credit, in and out of
// test mode: after each step the medals held by the seat (credit, stakes and
// payout pending) move by exactly what came in less what went out.

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "game/common/QelLinkCodec.h"
#include "game/satellite/state/cQelDataSatellite.h"

using namespace qelLink;

namespace seat_ledger_test {

// Plays long random scripts against one seat and checks after each step that no medal appears or
// vanishes. Seat prepares the byte blocks first, then creates and owns the cQelDataSatellite that
// works on them. runScript notes what it put in or handed over as a win and compares that with
// counters read straight from the station block; they are read before and after the operation,
// because the checks work on differences.
struct Seat {
    u8 settings[kSettingsBlockSize];
    u8 common[kCommonBlockSize];
    u8 word[kStationWordSize];
    u8 block[kStationBlockSize] = {};
    cQelDataSatellite* seat;
    Seat() {
        initSettingsBlock(settings);
        settings[set::kBulkOn] = 1;
        std::memset(common, 0, sizeof common);
        resetCommonBlock(common);
        std::memset(word, 0, sizeof word);
        initStationWord(word);
        resetStationBlock(block);
        seat = new cQelDataSatellite(0, settings, common, word, block);
    }
    ~Seat() { delete seat; }
    u64 held() const { return u64{seat->getCredit()} + seat->getTotalStock() + seat->getPayoutPending(); }
};

void runScript(u32 seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    std::mt19937 rng(seed);
    auto pick = [&](u32 n) { return static_cast<u32>(rng() % n); };
    Seat s;
    cQelDataSatellite& d = *s.seat;
    u32 coinsPending = 0;
    for (int step = 0; step < 400; ++step) {
        const u64 heldBefore = s.held();
        const u32 inBefore = rd32(s.block, blk::kMedalsIn), outBefore = rd32(s.block, blk::kMedalsOut);
        const u32 betBefore = rd32(s.block, blk::kTotalBet), winBefore = rd32(s.block, blk::kTotalWin);
        const bool test = d.testLinkFlag(4);
        u64 extraIn = 0;  // exchanged coins and service credit
        u64 win = 0;  // what the script hands over as wins
        const u32 op = pick(26);
        const u32 a = pick(8) == 0 ? pick(70000) : pick(400);
        switch (op) {
            case 0: d.addMedals(a); break;
            case 1:
                if (d.addCoins(a % 40)) coinsPending += a % 40;
                break;
            // The request may exceed what is pending: with a = 59 it asks for 29 coins, and if 12
            // are pending the script's count drops by 12.
            case 2: {
                const u32 n = std::min(a % 30, coinsPending);
                extraIn = d.exchangeCoins(a % 30);
                coinsPending -= n;
                break;
            }
            // The number of coins used is read back from the seat, not predicted, so the script's
            // count follows the seat here; the medals they give are still tested by the balance.
            case 3: {
                const u32 before = d.getCoinsPending();
                extraIn = d.exchangeCoinsForPremiere(a % 30);
                coinsPending -= before - d.getCoinsPending();
                break;
            }
            // The gain is measured from the credit instead of taken as a, so a credit that is
            // refused or applied in part still balances.
            case 4: {
                const u32 c = d.getCredit();
                d.addServiceCredit(a);
                extraIn = d.getCredit() - c;
                break;
            }
            case 5: d.addBoardWin(a), win = a; break;
            case 6: d.startPayout(); break;
            case 7: d.payOut(a); break;
            case 8: d.returnPending(); break;
            case 9: d.clearCreditToPaid(); break;
            case 10: d.testClearCredit(); break;
            case 11: d.addUnitBet(pick(3), a); break;
            case 12: d.placeUnitExtraBet(pick(3), a); break;
            case 13: d.placeBossBet(a); break;
            case 14: d.placeLuckyBet(pick(4), a); break;
            case 15: d.placeFinalBet(a); break;
            case 16: d.joinJpWait(a); break;
            case 17: {
                const bool held = pick(2) != 0;
                d.settleBossBattle(held, a);
                win = held ? 0 : a;
                break;
            }
            case 18: d.settleEmergency(a), win = a; break;
            case 19: d.settleJpWait(pick(2)); break;
            case 20: d.settleBossBet(a), win = a; break;
            case 21: d.settleLucky(a), win = a; break;
            case 22: d.settleMinigame(pick(3), a, pick(4), 0), win = a; break;
            case 23:
                if (pick(2))
                    d.settlePremiere(a), win = a;
                else
                    d.settlePremium(a, pick(3)), win = a;
                break;
            // A reset leaves win at 0, so the win counter must stand still and a fall in the held
            // medals must show in the bet or out counters.
            case 24:
                if (pick(3) == 0)
                    d.resetGames();
                else
                    d.settleJpChallenge(pick(2), a), win = a;
                break;
            // Just op 25 gets here, and one in four of those flips test mode, so 400 steps switch
            // it about four times.
            default:
                switch (pick(4)) {
                    case 0: d.setLinkFlag(4, !test); break;
                    case 1: d.revealMinigameWin(); break;
                    case 2: d.revealLuckyWin(), d.commitPendingCountB(), d.commitPendingCount(); break;
                    default:
                        for (int i = 0; i < 30; ++i) d.tickWinCountDown();
                        break;
                }
                break;
        }
        const u64 in = rd32(s.block, blk::kMedalsIn) - inBefore;
        const u64 out = rd32(s.block, blk::kMedalsOut) - outBefore;
        const u64 settled = rd32(s.block, blk::kTotalBet) - betBefore;
        ASSERT_EQ(win, rd32(s.block, blk::kTotalWin) - winBefore) << "step " << step << " op " << op;
        // Placing a stake only moves medals within held(); they leave it once they are counted
        // into the total bet. With 100 held, a settled stake of 20 and a win of 50, 100 + 50 must
        // equal 130 + 20.
        ASSERT_EQ(heldBefore + in + extraIn + win, s.held() + out + settled) << "step " << step << " op " << op;
        ASSERT_LE(d.getRevealTotal(), d.getCredit()) << "step " << step << " op " << op;
        ASSERT_EQ(coinsPending, d.getCoinsPending()) << "step " << step;
    }
}

TEST(SeatLedger, EveryStepBalances) {
    std::random_device rd;
    // The first five scripts repeat in every run; the last three seeds come from random_device, so
    // the seed is printed to let a failing script be run again.
    const u32 seeds[] = {1u, 2u, 3u, 77u, 4242u, rd(), rd(), rd()};
    for (u32 seed : seeds) {
        std::printf("ledger script seed %u\n", seed);
        runScript(seed);
        // A failed ASSERT leaves only runScript, so the loop has to stop by itself.
        if (::testing::Test::HasFatalFailure()) return;
    }
}

}  // namespace seat_ledger_test
