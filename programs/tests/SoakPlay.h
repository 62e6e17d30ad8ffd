#pragma once
// What the stations of a soak run played, read from the satellites' output:
// the lines that move a station's credit at the round's own time ("station
// STk: bet N on slot S, credit C", "win N, credit C", the stakes given back
// when a round is cut short, a minigame's pay or a payout's end). The ledger
// (testing/SoakLedger.h) follows a seat's credit from medal batch to medal
// batch; a line of play between two batches moves it, so the ledger reads
// each start's output up to such a line, the seat is marked as moved, and
// the ledger reads on. Bets, stakes given back and wins are counted by
// station.
//
// One thread (the soak driver's).

#include <stdlib.h>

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
        // The medals bet and not given back: what the slots play.
        uint64_t stakedMedals() const { return betMedals > returnedMedals ? betMedals - returnedMedals : 0; }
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

private:
    // Satellite n serves stations 2(n - 1) and 2(n - 1) + 1 (ST2n-1, ST2n).
    bool readLine(uint32_t satellite, const std::string& line, uint32_t* seat) {
        static const char kHead[] = "station ST";
        if (line.compare(0, sizeof kHead - 1, kHead) != 0 || line.find(", credit ") == std::string::npos) return false;
        const long station = strtol(line.c_str() + sizeof kHead - 1, nullptr, 10) - 1;
        const long first = 2 * (long(satellite) - 1);
        if (station < first || station > first + 1) return false;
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

    std::map<std::pair<uint32_t, uint32_t>, size_t> mScanned;  // satellite and start: the text read
    std::map<uint32_t, Totals> mTotals;
};

}  // namespace soak
