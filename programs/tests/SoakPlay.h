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
// The shared modes (the jackpot challenge, the premium game, the lucky
// challenge, the boss battle, the sea battle) pay what no slot's table
// tells: a win line while the station plays one of them that no settled
// slot accounts for is counted apart, as the seat books it. A station is in
// a mode from its game line ("game jackpot", "game jackpot wait", "game
// premium", "game lucky"), its "boss battle" line or its "dice turn" line
// (the dice game's squares pay what no slot's table tells either) to its
// next game line;
// the sea battle, which the stations play in their main game without a
// line of its own, is marked by the run from the center's game lines
// (seaBattle).
// The lucky challenge is the exception: what it pays follows from the
// content (SoakLucky.h). Its stakes have no line of the station's; the run
// tells each one its touches placed (luckyBet) and the kind of each ball's
// pocket (luckyBall), and when the station leaves the challenge its stakes
// are settled, what the table gives them is the model's win, and the win
// lines the station wrote in it are the seat's booking, which must be the
// same.
//
// One thread (the soak driver's).

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "programs/tests/SoakLucky.h"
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
        // In the shared modes: the win lines, and the settled slots' wins
        // among them.
        uint32_t modeWins = 0;
        uint64_t modeWinLineMedals = 0;
        uint64_t modeSettledWinMedals = 0;
        // The lucky challenges settled: their stakes (among the settled
        // slots' above), what the content's table gives them, and what the
        // seat booked for them.
        uint32_t luckySettled = 0;
        uint64_t luckyBetMedals = 0;
        uint64_t luckyWonMedals = 0;
        uint64_t luckyBookedMedals = 0;
        // What the modes paid beyond their settled slots, as the seat booked it.
        uint64_t modeWonMedals() const {
            return modeWinLineMedals > modeSettledWinMedals ? modeWinLineMedals - modeSettledWinMedals : 0;
        }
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
        // A new start's stations tell their game afresh.
        if (done == 0)
            for (uint32_t seat = 0; seat < 2; ++seat) {
                mInMode.erase(2 * (satellite - 1) + seat);
                // Its lucky stakes, if any, come back or are undone.
                mLucky.erase(2 * (satellite - 1) + seat);
                mInLucky.erase(2 * (satellite - 1) + seat);
            }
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

    // The center plays its sea battle (from its game line to its next one,
    // the satellites' output read up to there).
    void seaBattle(bool on) { mSeaBattle = on; }

    // Whether station `station` plays a shared mode now.
    bool inMode(uint32_t station) const { return mSeaBattle || mInMode.count(station) != 0; }

    // The lucky challenge: the content's table, and a new challenge of the
    // center (`version` 1 or 2) whose balls are yet to come.
    void setLuckyTable(const LuckyTable& table) { mLuckyTable = table; }
    void luckyBegins(uint32_t version) {
        mLuckyVersion = version;
        mLuckyKinds.clear();
    }
    // A stake of `medals` on `character` that the run's touch placed.
    void luckyBet(uint32_t station, uint32_t character, uint32_t medals) {
        if (character >= LuckyTable::kCharacters) return;
        Totals& t = mTotals[station];
        ++t.bets;
        t.betMedals += medals;
        mLucky[station].bets[character] += medals;
    }
    // A ball of the challenge in a pocket of kind `kind`.
    void luckyBall(uint8_t kind) { mLuckyKinds.push_back(kind); }
    const std::vector<uint8_t>& luckyKinds() const { return mLuckyKinds; }
    uint32_t luckyVersion() const { return mLuckyVersion; }
    // Whether station `station` plays the lucky challenge now (its game
    // line, to its next).
    bool inLucky(uint32_t station) const { return mInLucky.count(station) != 0; }
    bool anyInLucky() const { return !mInLucky.empty(); }

private:
    // Satellite n serves stations 2(n - 1) and 2(n - 1) + 1 (ST2n-1, ST2n).
    bool readLine(uint32_t satellite, const std::string& line, uint32_t* seat) {
        static const char kHead[] = "station ST";
        if (line.compare(0, sizeof kHead - 1, kHead) != 0) return false;
        const long station = strtol(line.c_str() + sizeof kHead - 1, nullptr, 10) - 1;
        const long first = 2 * (long(satellite) - 1);
        if (station < first || station > first + 1) return false;
        if (line.find(", credit ") == std::string::npos) {
            readGame(uint32_t(station), line);
            readSettled(uint32_t(station), line);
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
            const uint64_t medals = strtoull(what.c_str() + 4, nullptr, 10);
            t.wonMedals += medals;
            if (inLucky(uint32_t(station))) {
                ++t.modeWins;
                mLucky[uint32_t(station)].booked += medals;
            } else if (inMode(uint32_t(station))) {
                ++t.modeWins;
                t.modeWinLineMedals += medals;
            }
        } else if (what.rfind("stakes back ", 0) == 0) {
            // A stake given back by a start that was killed before the
            // center's store took the give-back is given back once more by
            // the next start, from the store: only what is still in play
            // comes back (a stake truly given back twice leaves the
            // center's credit above the model's).
            t.returnedMedals += std::min<uint64_t>(strtoull(what.c_str() + 12, nullptr, 10), t.inPlay());
        }
        return true;
    }

    // "game X" (a mode's, or another), "boss battle" and "dice turn".
    void readGame(uint32_t station, const std::string& line) {
        static const char kGame[] = ": game ";
        const size_t at = line.find(kGame);
        if ((line.size() >= 13 && line.compare(line.size() - 13, 13, ": boss battle") == 0) ||
            (line.size() >= 11 && line.compare(line.size() - 11, 11, ": dice turn") == 0)) {
            mInMode.insert(station);
        } else if (at != std::string::npos) {
            const std::string game = line.substr(at + sizeof kGame - 1);
            if (game != "lucky" && mInLucky.erase(station)) settleLucky(station);
            if (game == "lucky") mInLucky.insert(station);
            if (game == "jackpot" || game == "jackpot wait" || game == "premium" || game == "lucky")
                mInMode.insert(station);
            else
                mInMode.erase(station);
        }
    }

    // The station has left its lucky challenge: its stakes still in play
    // are settled, at what the content's table gives them for the balls
    // the run saw, and what the station booked in it is the seat's.
    void settleLucky(uint32_t station) {
        const auto found = mLucky.find(station);
        if (found == mLucky.end()) return;
        const LuckyStakes lucky = found->second;
        mLucky.erase(found);
        Totals& t = mTotals[station];
        uint64_t bet = 0;
        for (uint32_t b : lucky.bets) bet += b;
        bet = std::min<uint64_t>(bet, t.inPlay());
        const uint64_t booked = lucky.booked - std::min(lucky.booked, lucky.slotWon);
        if (bet == 0 && booked == 0) return;
        ++t.luckySettled;
        ++t.settled;
        t.settledBetMedals += bet;
        t.luckyBetMedals += bet;
        t.luckyWonMedals += bet ? luckyWin(mLuckyTable, mLuckyVersion, lucky.bets, mLuckyKinds) : 0;
        t.luckyBookedMedals += booked;
    }

    // "slot U settled, bet B, win W": the credit moves with the win's own
    // line, if any.
    void readSettled(uint32_t station, const std::string& line) {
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
        Totals& t = mTotals[station];
        // A slot settled in the lucky challenge books its own win there.
        if (inLucky(station))
            mLucky[station].slotWon += win;
        else if (inMode(station))
            t.modeSettledWinMedals += win;
        ++t.settled;
        t.settledBetMedals += bet;
        t.settledWinMedals += win;
        if (win) ++t.settledWins;
    }

    std::map<std::pair<uint32_t, uint32_t>, size_t> mScanned;  // satellite and start: the text read
    std::map<uint32_t, Totals> mTotals;
    std::set<uint32_t> mInMode;  // the stations in a mode by their own lines
    std::set<uint32_t> mInLucky;  // the stations in the lucky challenge
    struct LuckyStakes {
        uint32_t bets[LuckyTable::kCharacters] = {};
        uint64_t booked = 0;  // the win lines in the challenge
        uint64_t slotWon = 0;  // of them, the wins of slots settled meanwhile
    };
    std::map<uint32_t, LuckyStakes> mLucky;  // by station, to its challenge's end
    LuckyTable mLuckyTable;
    uint32_t mLuckyVersion = 1;
    std::vector<uint8_t> mLuckyKinds;  // the current challenge's balls
    bool mSeaBattle = false;
};

}  // namespace soak
