#pragma once
// What the stations of a soak run played, read from the satellites' output:
// the lines that move a station's credit at the round's own time ("station
// STk: bet N on slot S, credit C", "win N, credit C", the stakes given back
// when a round is cut short, a minigame's pay or a payout's end). The ledger
// (testing/SoakLedger.h) follows a seat's credit from medal batch to medal
// batch; a line of play between two batches moves it, so the ledger reads
// each start's output up to such a line, the seat is marked as moved, and
// the ledger reads on. Bets, stakes given back and wins are counted by
// station, and so are the slots settled ("station STk: slot U settled, bet
// B, win W": what the payout table gave a stake, before the seat books it),
// which the soak's model of the round (SoakModel.h) takes as its wins.
//
// One thread (the soak driver's).

#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>
#include <utility>

#include "testing/SoakLedger.h"

namespace soak {

class SoakPlay {
public:
    struct Totals {
        uint32_t bets = 0;
        uint64_t betMedals = 0;
        uint32_t wins = 0;
        uint64_t wonMedals = 0;
        uint64_t returnedMedals = 0;  // stakes given back, never played
        // The slots settled: their stakes, and what the payout table gave them.
        uint32_t settled = 0;
        uint64_t settledBetMedals = 0;
        uint32_t settledWins = 0;  // settled with a win
        uint64_t settledWinMedals = 0;
        // Stakes undone by a satellite's new start: the center's store had
        // not yet held them, so the credit it gave back was the credit
        // before them. Given back as well.
        uint64_t undoneMedals = 0;
        // Medals staked before the center last started again: by then every
        // one of them must be settled or given back.
        uint64_t mustResolve = 0;
        // The medals bet and not given back: what the slots play.
        uint64_t stakedMedals() const { return betMedals > returnedMedals ? betMedals - returnedMedals : 0; }
        // Stakes neither settled nor given back.
        uint64_t givenBack() const { return returnedMedals + undoneMedals; }
        uint64_t inPlay() const {
            const uint64_t done = settledBetMedals + givenBack();
            return betMedals > done ? betMedals - done : 0;
        }
    };

    // The new complete lines of one start (`run`) of satellite `satellite`
    // into the ledger, as SoakLedger::readOutput reads them.
    void readOutput(uint32_t satellite, uint32_t run, const std::string& text, SoakLedger* ledger) {
        size_t& done = mScanned[{satellite, run}];
        for (size_t end; (end = text.find('\n', done)) != std::string::npos; done = end + 1) {
            uint32_t seat = 0;
            if (!readLine(satellite, text.substr(done, end - done), &seat)) continue;
            ledger->readOutput(satellite, run, text.substr(0, done));
            ledger->touch(satellite, seat);
        }
        ledger->readOutput(satellite, run, text);
    }

    // By station, from 0; only stations that played.
    const std::map<uint32_t, Totals>& totals() const { return mTotals; }
    Totals of(uint32_t station) const {
        const auto found = mTotals.find(station);
        return found == mTotals.end() ? Totals{} : found->second;
    }

    // Satellite `satellite` starts again (its output read up to there) on
    // the center's store, which holds `heldStakes` of each station's
    // stakes (station 2(n - 1) and the next): a stake in play beyond them
    // never reached the store and is undone by the start.
    void satelliteRestarting(uint32_t satellite, const uint64_t heldStakes[2]) {
        for (uint32_t seat = 0; seat < 2; ++seat) {
            const auto found = mTotals.find(2 * (satellite - 1) + seat);
            if (found == mTotals.end()) continue;
            Totals& t = found->second;
            if (t.inPlay() > heldStakes[seat]) t.undoneMedals += t.inPlay() - heldStakes[seat];
        }
    }

    // The center has started again (its output read up to there): every
    // round ends, and each stake placed so far is settled or given back.
    void centerRestarted() {
        for (auto& [st, t] : mTotals) t.mustResolve = t.betMedals;
    }

private:
    // Satellite n serves stations 2(n - 1) and 2(n - 1) + 1 (ST2n-1, ST2n).
    bool readLine(uint32_t satellite, const std::string& line, uint32_t* seat) {
        static const char kHead[] = "station ST";
        if (line.compare(0, sizeof kHead - 1, kHead) != 0) return false;
        const long station = strtol(line.c_str() + sizeof kHead - 1, nullptr, 10) - 1;
        const long first = 2 * (long(satellite) - 1);
        if (station < first || station > first + 1) return false;
        if (line.find(", credit ") == std::string::npos) {
            readSettled(mTotals[uint32_t(station)], line);
            return false;
        }
        *seat = uint32_t(station - first);
        const size_t colon = line.find(": ");
        if (colon == std::string::npos) return true;
        const std::string what = line.substr(colon + 2);
        Totals& t = mTotals[uint32_t(station)];
        if (what.rfind("bet ", 0) == 0) {
            ++t.bets;
            t.betMedals += strtoull(what.c_str() + 4, nullptr, 10);
        } else if (what.rfind("win ", 0) == 0) {
            ++t.wins;
            t.wonMedals += strtoull(what.c_str() + 4, nullptr, 10);
        } else if (what.rfind("stakes back ", 0) == 0) {
            t.returnedMedals += strtoull(what.c_str() + 12, nullptr, 10);
        }
        return true;
    }

    // "slot U settled, bet B, win W": the credit moves with the win's own
    // line, if any.
    static void readSettled(Totals& t, const std::string& line) {
        static const char kSettled[] = " settled, bet ";
        const size_t at = line.find(kSettled);
        if (at == std::string::npos || line.find(": slot ") == std::string::npos) return;
        char* end = nullptr;
        const char* p = line.c_str() + at + sizeof kSettled - 1;
        const unsigned long long bet = strtoull(p, &end, 10);
        static const char kWin[] = ", win ";
        if (end == p || strncmp(end, kWin, sizeof kWin - 1) != 0) return;
        p = end + sizeof kWin - 1;
        const unsigned long long win = strtoull(p, &end, 10);
        if (end == p) return;
        ++t.settled;
        t.settledBetMedals += bet;
        t.settledWinMedals += win;
        if (win) ++t.settledWins;
    }

    std::map<std::pair<uint32_t, uint32_t>, size_t> mScanned;  // satellite and start: the text read
    std::map<uint32_t, Totals> mTotals;
};

}  // namespace soak
