#pragma once
// A seat's medals as the soak run reckons them itself, beside the
// center's records: what crossed the cabinet's edge (the simulated boards'
// own counts of medals and coins in and of medals the hopper dropped), the
// stakes the run's touches placed, and what each stake came to when its
// slot was settled (the win the content's payout table gave it, as the
// station tells it before its seat books it) or that it was given back.
// From these the run computes the seat's credit, its bets played and its
// wins, and the center's records must hold those:
//
//   medals in + coins x medals per coin
//     = credit + paid out + paid by hand + stakes in play
//       + coins waiting x medals per coin + (bets - wins)
//
// with credit, paid out, bets and wins each the model's (paid by hand: what
// the attendant cleared from the credit at a call above the maximum
// payout, as the satellite tells it), and the center's
// credit, bet and won totals equal to them. The stakes in play are what the
// model holds placed and neither settled nor given back: not a slack that
// excuses a shortfall, and a stake placed before the center was last
// started again must have been settled or given back by the next quiet
// point (the center's new start ends every round), or it was lost.
// What the lucky challenge pays the model computes from the content's
// table (SoakLucky.h), and the seat must have booked just that. What the
// other shared modes pay beyond their settled slots (a jackpot, a premium
// prize, a battle's reward, a dice square) the model does not compute from
// a table: it takes those wins as the seats booked them (SoakPlay.h),
// apart from the payout table's, and the center's won total must hold all.
//
// One thread (the soak driver's).

#include <stdint.h>

#include <string>

namespace soak {

// The three sides of one seat at a quiet point.
struct SeatSides {
    // The boards' own counts.
    uint64_t medalsIn = 0;
    uint64_t coinsIn = 0;
    uint64_t paidOut = 0;
    // The attendant's: what the calls above the maximum payout cleared.
    uint64_t paidByHand = 0;
    // The center's records.
    uint64_t centerCredit = 0;
    uint64_t centerBet = 0;
    uint64_t centerWon = 0;
    uint64_t coinsExchanged = 0;  // the center's coins to credit and to a stake
    // The model's play.
    uint64_t staked = 0;  // medals the run's touches staked (the bet step on the slot touched)
    uint64_t loggedStakes = 0;  // the stakes the stations' lines tell
    uint64_t settledBet = 0;  // of those, played on a settled slot
    uint64_t won = 0;  // what the payout table gave the settled slots
    uint64_t modeWon = 0;  // what the shared modes paid beyond them, as the seats booked it
    uint64_t luckyWon = 0;  // what the lucky challenges' table gave their settled stakes
    uint64_t luckyBooked = 0;  // what the seat booked for them
    uint64_t returned = 0;  // given back, never played
    uint64_t mustResolve = 0;  // staked before the center's last new start
};

struct SeatReckoning {
    int64_t left = 0;  // medals in + coins x medals per coin
    int64_t credit = 0;  // what the model says the credit must be
    int64_t inPlay = 0;  // stakes still on a slot
    int64_t coinsWaiting = 0;  // coins taken, not yet exchanged
};

// The model's reckoning of a seat, and whether the center's records hold
// it; `differs` gets what does not, one clause each ("; " between).
inline SeatReckoning reckonSeat(const SeatSides& s, int64_t medalsPerCoin, std::string* differs) {
    SeatReckoning r;
    r.left = int64_t(s.medalsIn) + int64_t(s.coinsIn) * medalsPerCoin;
    r.inPlay = int64_t(s.staked) - int64_t(s.settledBet) - int64_t(s.returned);
    r.coinsWaiting = int64_t(s.coinsIn) - int64_t(s.coinsExchanged);
    r.credit = r.left - int64_t(s.paidOut) - int64_t(s.paidByHand) - r.inPlay - r.coinsWaiting * medalsPerCoin -
        int64_t(s.settledBet) + int64_t(s.won) + int64_t(s.modeWon) + int64_t(s.luckyWon);
    std::string out;
    const auto add = [&](const std::string& what) { out += (out.empty() ? "" : "; ") + what; };
    if (r.inPlay < 0)
        add("the slots settled and gave back " + std::to_string(s.settledBet + s.returned) + " medals of stakes, " +
            std::to_string(s.staked) + " were placed");
    if (s.loggedStakes != s.staked)
        add("the stations took " + std::to_string(s.loggedStakes) + " medals of stakes, the touches staked " +
            std::to_string(s.staked));
    if (r.coinsWaiting < 0)
        add("the center exchanged " + std::to_string(s.coinsExchanged) + " coins, the boards took " +
            std::to_string(s.coinsIn));
    if (s.settledBet + s.returned < s.mustResolve)
        add(std::to_string(s.mustResolve - s.settledBet - s.returned) +
            " medals staked before the center started again are neither settled nor given back");
    if (int64_t(s.centerCredit) != r.credit)
        add("the center's credit " + std::to_string(s.centerCredit) + " is not the model's " +
            std::to_string(r.credit));
    if (s.centerBet != s.settledBet)
        add("the center's bets " + std::to_string(s.centerBet) + " are not the settled stakes " +
            std::to_string(s.settledBet));
    if (s.luckyBooked != s.luckyWon)
        add("the seat booked " + std::to_string(s.luckyBooked) +
            " medals for its lucky challenges, their table gives " + std::to_string(s.luckyWon));
    if (s.centerWon != s.won + s.modeWon + s.luckyWon)
        add("the center's wins " + std::to_string(s.centerWon) + " are not the payout table's " +
            std::to_string(s.won) + (s.luckyWon ? ", the lucky table's " + std::to_string(s.luckyWon) : std::string()) +
            (s.modeWon ? " and the " + std::to_string(s.modeWon) + " the modes paid as the seat booked them"
                       : std::string()));
    if (differs) *differs = out;
    return r;
}

}  // namespace soak
