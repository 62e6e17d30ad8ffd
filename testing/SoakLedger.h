#pragma once
// The ledger of a cabinet soak run: what the boards counted against what
// the programs say they took. For every seat of every satellite:
//  - every medal the board let through its selector is counted by the
//    program exactly once, across every start of the program (a kill while
//    a batch is on its way loses none and counts none twice);
//  - the credit the program shows after a medal batch is the credit it
//    showed after the seat's last batch plus the batch, while nothing else
//    moved the credit in between (no button pressed on the seat, the hopper
//    still): a satellite or center started again resumes the seat's credit;
//  - where a program's records give a seat's totals: medals in = credit +
//    paid out + bet - won (ledgerBalances).
// The satellites' side is read from their output: the mechanics line
// "mechanics board: seat S: N medals in, credit C", and at each start the
// line "mechanics board: seat S: credit C from the center, ..."; the
// hopper's and the attendant's lines of the seat ("paying out N medals",
// "N medals paid out, credit C", "N medals paid by hand, credit C") say
// that something else moved its credit, and from the first to the payout's
// end every batch meets the hopper's medals. A program
// killed before the center stored a batch it counted has that batch counted
// again by its successor (the board repeats it): the start's credit tells
// how much of what the dead program counted the center never stored, and
// that much is no longer counted. Where something else moved the credit
// since the seat's last batch the amount is not known: the seat's count is
// then only a lower bound until the next quiet point sets it to the
// board's (the center's records are checked against the board there).
//
// One thread (the soak driver's).

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

namespace soak {

// What a seat's board counted.
struct SeatBoardCounts {
    uint64_t medalsAccepted = 0;
    uint64_t paidOut = 0;  // medals the hopper put out
    // No medal of the seat on its way: every one the board took has been
    // reported in a batch the program has taken (SatelliteBoard::countersSettled).
    bool settled = true;
};

// A seat's totals as a program's records give them.
struct SeatTotals {
    uint64_t credit = 0;
    uint64_t paidOut = 0;
    uint64_t bet = 0;
    uint64_t won = 0;
};

// medals in = credit + paid out + bet - won; false (with the difference)
// otherwise.
inline bool ledgerBalances(uint64_t medalsIn, const SeatTotals& t, std::string* why) {
    const int64_t right = int64_t(t.credit) + int64_t(t.paidOut) + int64_t(t.bet) - int64_t(t.won);
    if (int64_t(medalsIn) == right) return true;
    if (why)
        *why = "medals in " + std::to_string(medalsIn) + " but credit " + std::to_string(t.credit) + " + paid out " +
            std::to_string(t.paidOut) + " + bet " + std::to_string(t.bet) + " - won " + std::to_string(t.won) + " = " +
            std::to_string(right);
    return false;
}

class SoakLedger {
public:
    static constexpr uint32_t kSeats = 2;

    // Reads the output of one start (`run`, counted from 0 for each
    // satellite) of satellite `satellite`; the text may have grown since
    // the last call, and only its new complete lines are read.
    void readOutput(uint32_t satellite, uint32_t run, const std::string& text) {
        size_t& done = mRead[{satellite, run}];
        for (;;) {
            const size_t end = text.find('\n', done);
            if (end == std::string::npos) return;
            readLine(satellite, text.substr(done, end - done));
            done = end + 1;
        }
    }

    // Something other than medals may move the seat's credit before its
    // next batch (a button, the hopper): that batch starts the chain anew.
    void touch(uint32_t satellite, uint32_t seat) { seatOf(satellite, seat).touched = true; }

    uint64_t medalsCounted(uint32_t satellite, uint32_t seat) { return seatOf(satellite, seat).counted; }
    bool hasCredit(uint32_t satellite, uint32_t seat) { return seatOf(satellite, seat).haveCredit; }
    uint64_t lastCredit(uint32_t satellite, uint32_t seat) { return seatOf(satellite, seat).credit; }
    // The seat's last credit is its credit now: nothing touched it since.
    bool creditKnown(uint32_t satellite, uint32_t seat) {
        const Seat& s = seatOf(satellite, seat);
        return s.haveCredit && !s.touched;
    }

    // The check of a quiet point: the program has counted every medal the
    // board took. A count that is only a bound holds it once the board has
    // nothing on its way: before, the batches still to come would be
    // counted past the board's count that settleCount gives the seat. False,
    // with a line that says what differs, otherwise.
    bool balanced(uint32_t satellite, uint32_t seat, const SeatBoardCounts& board, std::string* why) {
        const Seat& s = seatOf(satellite, seat);
        if (s.counted == board.medalsAccepted || (s.uncertain && board.settled && s.counted >= board.medalsAccepted))
            return true;
        if (why)
            *why = "satellite " + std::to_string(satellite) + " seat " + std::to_string(seat) + ": the board took " +
                std::to_string(board.medalsAccepted) + " medals, the program counted " + std::to_string(s.counted) +
                (s.uncertain && !board.settled ? " (a bound since a start; the board has medals on their way)" : "");
        return false;
    }

    // A quiet point passed with the board's count checked against the
    // center's records: a seat whose count was a bound takes the board's.
    void settleCount(uint32_t satellite, uint32_t seat, uint64_t boardMedals) {
        Seat& s = seatOf(satellite, seat);
        if (!s.uncertain) return;
        s.counted = boardMedals;
        s.uncertain = false;
    }
    bool countUncertain(uint32_t satellite, uint32_t seat) { return seatOf(satellite, seat).uncertain; }

    // Credit jumps found while reading (a credit that did not follow from
    // the last one and the batch), one line each.
    const std::vector<std::string>& faults() const { return mFaults; }

private:
    struct Seat {
        uint64_t counted = 0;
        uint64_t credit = 0;
        bool haveCredit = false;
        bool touched = false;
        bool uncertain = false;
        bool paying = false;  // from "paying out N medals" to the payout's end
    };

    Seat& seatOf(uint32_t satellite, uint32_t seat) { return mSeats[{satellite, seat}]; }

    void readLine(uint32_t satellite, const std::string& line) {
        static const char kHead[] = "mechanics board: seat ";
        const size_t at = line.find(kHead);
        if (at == std::string::npos) return;
        const char* p = line.c_str() + at + sizeof kHead - 1;
        char* end = nullptr;
        const unsigned long seat = strtoul(p, &end, 10);
        if (end == p || seat >= kSeats || end[0] != ':' || end[1] != ' ') return;
        p = end + 2;
        // The hopper moves the credit on its own as well (a payout the
        // board held resumes at a new start without a press), and the
        // attendant's payout by hand: the next batch starts the chain anew.
        // While the hopper pays, medals put in meet its medals going out:
        // no batch's credit follows from the last one until the payout's
        // end.
        static const char kPaying[] = "paying out ";
        const bool paying = strncmp(p, kPaying, sizeof kPaying - 1) == 0;
        if (paying || line.find(" medals paid out, credit ") != std::string::npos ||
            line.find(" medals paid by hand, credit ") != std::string::npos) {
            Seat& s = seatOf(satellite, uint32_t(seat));
            s.touched = true;
            s.paying = paying;
            return;
        }
        static const char kRestored[] = "credit ";
        if (strncmp(p, kRestored, sizeof kRestored - 1) == 0) {
            readRestore(satellite, uint32_t(seat), p + sizeof kRestored - 1);
            return;
        }
        const unsigned long long n = strtoull(p, &end, 10);
        static const char kMiddle[] = " medals in, credit ";
        if (end == p || line.compare(size_t(end - line.c_str()), sizeof kMiddle - 1, kMiddle) != 0) return;
        p = end + sizeof kMiddle - 1;
        const unsigned long long credit = strtoull(p, &end, 10);
        if (end == p) return;
        Seat& s = seatOf(satellite, uint32_t(seat));
        s.counted += n;
        if (s.haveCredit && !s.touched && credit != s.credit + n)
            mFaults.push_back("satellite " + std::to_string(satellite) + " seat " + std::to_string(seat) + ": credit " +
                              std::to_string(s.credit) + " and " + std::to_string(n) + " medals in gave credit " +
                              std::to_string(credit));
        s.credit = credit;
        s.haveCredit = true;
        s.touched = s.paying;
    }

    // "C from the center, ...": the seat's credit as a new start found it.
    void readRestore(uint32_t satellite, uint32_t seat, const char* p) {
        char* end = nullptr;
        const unsigned long long credit = strtoull(p, &end, 10);
        static const char kTail[] = " from the center";
        if (end == p || strncmp(end, kTail, sizeof kTail - 1) != 0) return;
        Seat& s = seatOf(satellite, seat);
        if (s.haveCredit && !s.touched && s.credit >= credit && s.counted >= s.credit - credit)
            s.counted -= s.credit - credit;  // counted by the dead program, never stored: counted again
        else if (s.haveCredit)
            s.uncertain = true;
        s.credit = credit;
        s.haveCredit = true;
        s.touched = false;
        s.paying = false;  // a payout the board held says so again
    }

    std::map<std::pair<uint32_t, uint32_t>, Seat> mSeats;
    std::map<std::pair<uint32_t, uint32_t>, size_t> mRead;
    std::vector<std::string> mFaults;
};

}  // namespace soak
