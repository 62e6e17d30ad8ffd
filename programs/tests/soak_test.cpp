// The cabinet soak: the whole cabinet played from a seed through the board
// simulator's commands, while programs are killed and started again (the
// center with its satellites or alone), stopped for half a minute and
// continued, boards go silent or send garbage and the loss layer drops,
// doubles, reorders and delays datagrams; at every quiet point and at the
// end the ledger of every seat must balance (testing/SoakLedger.h), and the
// seat's medals must add up as counted from the cabinet's outside and by
// the run's model of the round (SoakModel.h): what the simulated boards
// took (medals, and coins at medals per coin) is the seat's credit, what
// its hopper paid out, the coins waiting for their exchange, the stakes
// in play and the bets played less the wins, each the model's, and the
// center's records hold the model's credit, bets and wins. At some quiet
// points a seat with credit presses its payout button, one with credit
// above the maximum payout (lowered at the seed's first center kill) calls
// the attendant, who confirms with TEST and pays by hand, and one with
// credit touches a slot's bet area (each slot in turn) through its
// satellite's automation harness, so that medals are paid out, paid by
// hand, bet and won as well; the last round is played out with its balls
// chosen so that its stakes win.
// Each seed ends with one line, "soak seed S: medals in I, coins C, ...:
// balanced". Seeds 1 and 2 run one board minute each in every test run,
// planned so that between them they meet every kind of fault; QEL_SOAK_FULL=1
// (scripts/test soak) runs all twenty for ten board minutes each. A failing seed is repeated by its
// number: ctest -R 'Soak.Seed/7' with QEL_SOAK_FULL=1.
// A satellite whose board latches its communication error (a silence past
// its driver's second, or a board thread held back by a loaded machine), or
// whose start stops on its error screens, shows that error until it starts
// again: the run starts it again, as an attendant would, and the record
// tells each such start.

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "programs/tests/SoakCabinet.h"
#include "programs/tests/SoakCenterRecord.h"
#include "programs/tests/SoakModel.h"
#include "programs/tests/SoakPlay.h"
#include "programs/tests/SoakTornWrite.h"
#include "testing/SoakLedger.h"
#include "testing/SoakPlan.h"

namespace soak_test {

using programtest::ProgramRun;
using soak::SoakStep;

constexpr uint32_t kSatellites = 3;
constexpr uint32_t kShortSeeds = 2;
// The middle of the normal bet's button in each view of a station's screen
// (the main view, where the windowed play session touches it, and the small
// upper and lower ones at the right), in hundredths of a pixel, as the
// station's touch areas place it. Each start of a satellite shows slot V in
// view V; a touch on a small view where its slot takes no bet (outside its
// bet time, or before its bet buttons have come) brings that slot to the
// main view, and the station then tells the slots in its views ("main view
// slot A, upper slot B, lower slot C"): the run touches a slot where the
// last such line shows it.
struct BetArea {
    int32_t x100;
    int32_t y100;
};
constexpr uint32_t kSlots = 3;
constexpr BetArea kBetAreas[kSlots] = {{50400, 62500}, {111100, 51500}, {111100, 68300}};
constexpr const char* kViewsLine = ": main view slot ";
// The cash entry panel's "Lend medals" button, which lends a seat's coins
// as medals.
constexpr BetArea kLendArea = {12800, 47200};
constexpr uint32_t kBetTouches = 4;
// What a touch of a slot's normal bet stakes (the station's bet step, as
// the settings give it; the run touches nothing that changes it): a seat
// with less credit cannot bet, and touching it only spends the run's time.
constexpr uint64_t kStake = 10;
// Presses of the seed's first payout button before it gives up for this
// quiet point (a press between two rounds' bet times is not taken).
constexpr uint32_t kFirstPayoutPresses = 20;
// How long (board frames) the run tries to place a stake before a center
// kill and at the seed's end, and how long the last round may go without a
// ball reaching the pockets before its stakes settle, at most twice that
// in all. The board's clock runs on where a loaded machine slows the
// center's frames, so the round's time is counted in the center's own
// processor time as well: it is over only once the center has had, since
// the last ball, the share of it that a center playing at its pace uses
// (8 to 11 per cent of a processor).
constexpr uint64_t kStakeFrames = 3 * 3600;
constexpr uint64_t kPlayOutFrames = 8 * 3600;
constexpr double kPlayOutCenterShare = 0.08 * testing_wait::kSlowdown;
// How often (board frames) the last round's ball choice follows the
// pockets' kinds, and the kind that lets every spot of the middle slot's
// game play.
constexpr uint64_t kChoiceFrames = 10;
constexpr uint8_t kEveryAngler = 5;
// The balls of the last round that do not end it.
constexpr uint32_t kPlayOutBalls = 10;
// The rounds played out at most at a seed's end while no bet has won.
constexpr uint32_t kPlayOutRounds = 3;
// The lines of a satellite's attendant call above the maximum payout and
// of what the attendant then paid by hand ("mechanics board: seat S: ...").
constexpr const char* kAttendantCallLine = ": attendant call";
constexpr const char* kByHandLine = " medals paid by hand, credit ";
// Medals a player puts in above the maximum payout for the attendant's call.
constexpr uint64_t kAboveMaxPayout = 5;
// The batches put in at most to bring a seat above the maximum payout (one
// more each time the board returned some because the seat closed its
// selector meanwhile).
constexpr uint32_t kAttendantBatches = 5;
// Presses of TEST before an attendant call counts as not confirmed.
constexpr uint32_t kAttendantPresses = 10;
// Medals a coin exchanges for (the cabinet's default settings).
constexpr int64_t kMedalsPerCoin = 20;
// The faults each short seed plans at least once: together they meet every
// kind (datagrams are dropped, doubled, reordered and delayed in both).
const std::vector<SoakStep::Kind>& requiredFaults(uint32_t seed) {
    static const std::vector<SoakStep::Kind> first = {SoakStep::Kind::PowerCutSatellite,
                                                      SoakStep::Kind::KillCenterAlone, SoakStep::Kind::SilentBoard,
                                                      SoakStep::Kind::GarbledReplies};
    static const std::vector<SoakStep::Kind> second = {SoakStep::Kind::KillSatellite, SoakStep::Kind::KillCenter,
                                                       SoakStep::Kind::Stall, SoakStep::Kind::CenterGarbage};
    static const std::vector<SoakStep::Kind> none;
    return seed == 1 ? first : seed == 2 ? second : none;
}

bool fullRun() {
    const char* v = getenv("QEL_SOAK_FULL");
    return v && v[0] == '1';
}

// The line a program's output shows once it is up: the center past the
// link and the boards, a satellite once its stations play (and its
// mechanics count medals).
const char* upLine(uint32_t program) {
    return program == soak::SoakCabinet::kCenter ? "sQelSystem: running" : "sQelSystem: stations ";
}

// The line a program writes once its frame loop runs.
constexpr const char* kMainLine = "sQelMain: running at ";
// The line a satellite writes when its mechanics board's communication
// error latches: its stations show the error until the program starts
// again, as an attendant then does.
constexpr const char* kComErrorLine = "mechanics board: communication error";
// The line of a satellite whose start ended on a board or network error (a
// join that timed out while the machine stalled, say): its stations stay on
// their error screens until it starts again.
constexpr const char* kStoppedLine = "sQelSystem: board error: stations";
// Starts in a row that may each end on that error before a satellite
// counts as not coming up.
constexpr uint32_t kAttendantStarts = 3;
// A silence this long (board frames) is past the driver's second without a
// good frame: the error it latches is the seed's.
constexpr uint32_t kLatchingSilence = 60;
// The lines of a satellite that loses the center's session and finds it
// again (the center killed or stopped).
constexpr const char* kSessionLostLine = "link: the center's session is lost";
constexpr const char* kSessionBackLine = "link: back in the center's session";
// How many times a quiet point's wait for a satellite's count starts again
// while the satellite counts on.
constexpr uint32_t kCountingRounds = 10;
// What the loss layer tells of the datagrams it delayed (every 32nd).
constexpr const char* kDelayedLine = "net: loss layer: ";

// The shared modes. Each seed of the full run has its operators bring one
// (the short seeds none): the jackpot challenge, from a station's test mode
// (the service page's "JPC STOCK +1"), whose balls the board simulator drops
// into every main pocket so that it is cleared and the premium game follows;
// the boss battle, from the trade-show menu's goal move; the lucky challenge,
// after a normal game whose twenty balls the run lets fall into pockets that
// do not end it; and the sea battle, which the center permits at once when
// an operator opens the trade-show menu's EMERGENCY page and its "ENABLE"
// (a new start of the center forgets it: it is asked again) and calls at
// the end of a round in which three stations bet (a won battle hands its
// boss on to the lucky challenge).
// QEL_SOAK_MODE=jackpot, boss, lucky, sea or none gives every seed run that
// mode instead (a short seed with a mode runs in some minutes).
enum class Mode { None, Jackpot, Boss, Lucky, Sea };
Mode plannedMode(uint32_t seed, bool full) {
    if (const char* asked = getenv("QEL_SOAK_MODE"); asked && asked[0]) {
        const std::string m = asked;
        return m == "jackpot" ? Mode::Jackpot
            : m == "boss"     ? Mode::Boss
            : m == "lucky"    ? Mode::Lucky
            : m == "sea"      ? Mode::Sea
                              : Mode::None;
    }
    if (!full || seed <= kShortSeeds) return Mode::None;
    static constexpr Mode kTurns[] = {Mode::Jackpot, Mode::Boss, Mode::Lucky, Mode::Sea};
    return kTurns[(seed - kShortSeeds - 1) % 4];
}
const char* modeName(Mode mode) {
    switch (mode) {
        case Mode::Jackpot: return "jackpot challenge and premium game";
        case Mode::Boss: return "boss battle";
        case Mode::Lucky: return "lucky challenge";
        case Mode::Sea: return "sea battle";
        case Mode::None: break;
    }
    return "none";
}
// The center's games ("cQelGameControlCenter: game X") that a mode must
// reach.
std::vector<std::string> modeGames(Mode mode) {
    switch (mode) {
        case Mode::Jackpot: return {"jackpot", "premium"};
        case Mode::Boss: return {"boss"};
        case Mode::Lucky: return {"lucky"};
        case Mode::Sea: return {"emergency"};
        case Mode::None: break;
    }
    return {};
}
bool isModeGame(const std::string& game) {
    return game == "jackpot" || game == "premium" || game == "lucky" || game == "boss" || game == "emergency";
}
constexpr const char* kCenterGameLine = "cQelGameControlCenter: game ";
// The operator's presses at a seat, each taken by the station's test mode
// within a few of its satellite's frames: to the jackpot chance (test
// button, MAINTENANCE MENU, SERVICE MENU, SERVICE JPC STOCK SETTING, "JPC
// STOCK +1", then out again) and to the goal (the test mode's top menu, the
// payout button's trade-show menu, BOSS BATTLE, "TOBIN -> GOAL", then out).
const std::vector<const char*> kJackpotPresses = {"test", "down", "down", "down",   "down",   "test",   "down",
                                                  "down", "down", "down", "test",   "down",   "down",   "down",
                                                  "test", "down", "test", "cancel", "cancel", "cancel", "cancel"};
const std::vector<const char*> kGoalPresses = {"test", "payout", "down",   "test",  "down",
                                               "test", "cancel", "cancel", "cancel"};
// The trade-show menu's EMERGENCY page, "ENABLE", and out again: the
// center permits its sea battle at once.
const std::vector<const char*> kEmergencyPresses = {"test", "payout", "down",   "down",   "test",
                                                    "down", "test",   "cancel", "cancel", "cancel"};
constexpr const char* kEmergencyPermittedLine = "sQelPayoutCenter: emergency permitted at a station's request\n";
constexpr int kPressFrames = 8;
// How long (board frames) the run waits for a mode to begin once its
// operator has acted, or for one that has begun to end (a game is two to
// three minutes on an idle machine), and for how many of the center's games.
constexpr uint64_t kModeFrames = 12 * 3600;
constexpr size_t kModeGames = 3;
// The rounds whose balls the run chooses for the lucky challenge at most
// in one try.
constexpr uint32_t kLuckyRounds = 3;
// The lucky challenge's bet buttons, one a character along the bottom of
// the station's screen (the first challenge's in the characters' order;
// the second's puts the third and fourth character the other way round),
// and the touches a station bets with on one of them (each the bet step).
constexpr BetArea kLuckyBetAreas[4] = {{37600, 64800}, {55200, 64800}, {72800, 64800}, {90400, 64800}};
constexpr uint32_t kLuckyButtonOfSecond[4] = {0, 1, 3, 2};
constexpr uint32_t kLuckyTouches = 2;
// How long (milliseconds) a lucky stake may take to reach the center's
// records.
constexpr int kLuckyStakeMs = 5000;
// The common payout table the programs load, whose lucky values the model
// computes the challenge's wins from.
const std::string kCommonPayoutTable = std::string(QEL_BUILD_DIR) + "/content/nativeDX11/st/payout/MinigameCommon.pomc";
// The rounds the sea battle's seed plays after the plan, with three
// stations betting, for the center to call its battle.
constexpr uint32_t kEmergencyRounds = 4;

class SoakRun {
public:
    SoakRun(uint32_t seed, uint64_t frames, bool crashes)
        : mSeed(seed), mCrashes(crashes), mCabinet(options(seed)), mBetDraws(seed * 2654435761u + 1u),
          mPayoutDraws(seed * 40503u + 7u), mBallDraws(seed * 69069u + 3u), mMode(plannedMode(seed, fullRun())) {
        soak::SoakPlanOptions plan;
        plan.satellites = kSatellites;
        plan.frames = frames;
        plan.satelliteCrashes = crashes;
        if (frames < 36000) plan.required = requiredFaults(seed);
        mPlan = soak::makeSoakPlan(seed, plan);
    }

    // The whole run; the faults found, one line each.
    std::vector<std::string> run() {
        std::string why;
        soak::LuckyTable lucky;
        if (!soak::readLuckyTable(kCommonPayoutTable, &lucky, &why)) return {"the lucky challenge's table: " + why};
        mPlay.setLuckyTable(lucky);
        if (!mCabinet.start(&why)) return {"the cabinet did not start: " + why};
        // The center comes up once its satellites have joined (or once it
        // has waited a minute of its own frames for them): on a machine
        // that starves the satellites, the center's share of the processor
        // runs out before they have written a line. So each satellite's
        // frame loop runs first, bounded by its own share.
        for (uint32_t n = 1; n <= kSatellites; ++n)
            if (!waitLine(n, kMainLine)) return mFaults;
        for (uint32_t p = 0; p <= kSatellites; ++p)
            if (!waitUp(p)) return mFaults;
        // Past the link the center keeps its records in its backup store.
        soak::CenterCredits center;
        if (!testing_wait::eventually([&] { return soak::SoakCenterRecord::read(centerStore(), &center, &why); }))
            fault("the center's records cannot be read: " + why);
        for (size_t i = 0; i < mPlan.size() && mFaults.empty(); ++i) {
            const SoakStep& step = mPlan[i];
            mStep = i;
            const auto began = std::chrono::steady_clock::now();
            apply(step);
            if (!mFaults.empty()) break;
            const auto applied = std::chrono::steady_clock::now();
            if (step.frames) mCabinet.boards().waitFrames(step.frames);
            read();
            attend();
            if (step.kind != SoakStep::Kind::Quiet) spent(kindName(step.kind), applied - began);
            spent("frames", std::chrono::steady_clock::now() - applied);
            int code = 0;
            const int ended = mCabinet.ended(&code);
            if (ended >= 0)
                fault(soak::SoakCabinet::name(uint32_t(ended)) + " ended by itself with " + std::to_string(code));
        }
        if (mFaults.empty()) finishModes();
        if (mFaults.empty()) playOut();
        for (uint32_t n = 1; n <= kSatellites; ++n)
            for (uint32_t seat = 0; seat < soak::SoakLedger::kSeats; ++seat) {
                const auto c = mCabinet.boards().counts(n, seat);
                mAccepted += c.medalsAccepted;
                mRejected += c.medalsRejected;
                mCoins += c.coinsAccepted;
                mPaidOut += c.paidOut;
                mBoardTotals += " st" + std::to_string(2 * (n - 1) + seat) + " in " + std::to_string(c.medalsAccepted) +
                    " out " + std::to_string(c.paidOut) + ";";
            }
        // The center's totals at the end, for the record.
        soak::CenterCredits last;
        if (soak::SoakCenterRecord::read(centerStore(), &last, nullptr))
            for (uint32_t st = 0; st < soak::CenterCredits::kStations; ++st)
                mCenterTotals += " st" + std::to_string(st) + " in " + std::to_string(last.medalsIn[st]) + " out " +
                    std::to_string(last.paidOut[st]) + " bet " + std::to_string(last.bet[st]) + " won " +
                    std::to_string(last.won[st]) + " credit " + std::to_string(last.credit[st]) + ";";
        if (mFaults.empty() && mPaidOut == 0)
            fault("no hopper paid out in the seed (" + std::to_string(mPayoutPresses) + " payout presses)");
        if (mFaults.empty() && wins() == 0)
            fault("no bet won in the seed (" + std::to_string(settled()) + " slots settled)");
        // Once the run has lowered the maximum payout (at the seed's first
        // kill of the center with its satellites; the short seeds both kill
        // them) a call must have come.
        if (mFaults.empty() && mAttendantCalls == 0 && (mMaxPayout != 0 || !fullRun()))
            fault(mMaxPayout == 0 ? std::string("no center kill to lower the maximum payout at")
                                  : "no attendant call above the maximum payout of " + std::to_string(mMaxPayout) +
                          " in the seed (" + std::to_string(mAttendantTries) + " tried)");
        const std::vector<int> codes = mCabinet.close();
        read();
        for (const std::string& f : mLedger.faults()) mFaults.push_back("credit: " + f);
        if (mFaults.empty())
            for (size_t p = 0; p < codes.size(); ++p)
                if (codes[p] != 0)
                    fault(soak::SoakCabinet::name(uint32_t(p)) + " closed with " + std::to_string(codes[p]));
        return mFaults;
    }

    // The seed's line: what crossed the cabinet's edge, what the stations
    // played and what was injected; then whether every seat balanced.
    std::string line(const std::vector<std::string>& faults) const {
        uint64_t wins = 0, won = 0, bets = 0;
        for (const auto& [st, t] : mPlay.totals()) {
            wins += t.settledWins;
            won += t.settledWinMedals;
            bets += t.bets;
        }
        return "soak seed " + std::to_string(mSeed) + ": medals in " + std::to_string(mAccepted) + ", coins " +
            std::to_string(mCoins) + ", paid out " + std::to_string(mPaidOut) + ", attendant calls " +
            std::to_string(mAttendantCalls) + " (" + std::to_string(handPaid()) + " medals by hand), wins " +
            std::to_string(wins) + " (" + std::to_string(won) + " medals), bets " + std::to_string(bets) +
            " (by slot " + bySlot(mSlotBets) + ")" + ", power cuts " + std::to_string(mPowerCuts) + ", torn writes " +
            std::to_string(mTornWrites) + ", center restarts " + std::to_string(mCenterRestarts) + ", stalls " +
            std::to_string(mStalls) + ", delayed " + std::to_string(delayed()) + ", modes " + modesReached() +
            modeWinsText() + luckyText() + ": " +
            (faults.empty() ? std::string("balanced") : "not balanced: " + faults.front());
    }

    // The datagrams the programs' loss layers delayed, as told every 32nd
    // (each start of each program counts from 0).
    uint64_t delayed() const {
        uint64_t n = 0;
        for (uint32_t p = 0; p <= kSatellites; ++p)
            for (const auto& run : mCabinet.runs(p)) {
                const std::string& text = run->text();
                const size_t at = text.rfind(kDelayedLine);
                if (at != std::string::npos) n += strtoull(text.c_str() + at + strlen(kDelayedLine), nullptr, 10);
            }
        return n;
    }

    // What the run did, for the test's record.
    std::string summary() const {
        return "seed " + std::to_string(mSeed) + ": " + std::to_string(mPlan.size()) + " steps, " +
            std::to_string(mKills) + " kills and " + std::to_string(mBoardFaults) +
            " board faults (by kind: " + injected() + "), " + std::to_string(mChecks) + " seat checks at " +
            std::to_string(mQuiet) + " quiet points, " + std::to_string(mAccepted) + " medals taken and " +
            std::to_string(mRejected) + " returned by the boards; " + std::to_string(stationLines(": game main\n")) +
            " main games and " + std::to_string(stationLines(": bet ")) + " bets logged by the stations; " +
            std::to_string(mBetTries) + " bets tried (by slot " + bySlot(mSlotTries) + ", taken " + bySlot(mSlotBets) +
            "; " + std::to_string(mBetTouches) + " touches, " + std::to_string(mBetsRefused) +
            " refused by the program, " + std::to_string(mBetsNotInMain) + " out of the main game, " +
            std::to_string(mBetsBeside) + " with a bet of the other station meanwhile, " + std::to_string(mBetsMoved) +
            " taken on the slot a view change brought under the touch; " + std::to_string(mBetsStaked) +
            " seats left alone with a stake in play; " + std::to_string(mCoinLends) +
            " seats' coins lent as medals for the last rounds' stakes; " + std::to_string(stationLines(kViewsLine)) +
            " view changes logged by the stations), " + std::to_string(mKillsWithStakes) +
            " center kills with a stake on a slot, the last " + std::to_string(mPlayOutRounds) + " rounds settled in " +
            std::to_string(mPlayOutFrames) + " board frames with " + std::to_string(mPlayOutBalls) + " balls chosen, " +
            std::to_string(mStakesInPlay) + " seat checks with stakes in play (at the end:" +
            (mStakesAtEnd.empty() ? std::string(" none") : mStakesAtEnd) + "); the stations logged" + stationTotals() +
            ";" + mBoardTotals + " center:" + mCenterTotals + "; " + std::to_string(mComErrorCount) +
            " board communication errors, each ended by a new start of its satellite" +
            (mComErrors.empty() ? std::string() : " (" + mComErrors + ")") + "; " + std::to_string(mStoppedStarts) +
            " starts of a satellite stopped on another board or network error and started again" +
            "; the boards' longest frame gap " + std::to_string(mCabinet.boards().longestGapMs()) +
            " ms; the center's medals in short of the boards' after its starts alone:" + shortTotals() +
            "; the planned mode " + modeName(mMode) + ", " + std::to_string(mModeTries) + " tries, " +
            std::to_string(mJackpotScripts) +
            " scripts of every pocket for the jackpot challenges; the center's games " + std::to_string(mGames.size()) +
            " (the last: " + lastGames() + "); seconds spent:" + timeSpent();
    }

    static std::string bySlot(const uint32_t (&n)[kSlots]) {
        return std::to_string(n[0]) + "/" + std::to_string(n[1]) + "/" + std::to_string(n[2]);
    }

    std::string shortTotals() const {
        std::string out;
        for (const auto& [st, n] : mShortTotals)
            if (n) out += " ST" + std::to_string(st + 1) + " " + std::to_string(n);
        return out.empty() ? " none" : out;
    }

    // The faults the run injected, by kind.
    std::string injected() const {
        std::string out;
        for (const auto& [kind, n] : mInjected)
            out += (out.empty() ? "" : ", ") + std::to_string(n) + " " + faultName(kind);
        return out.empty() ? "none" : out;
    }

    // Where the run's time went, in seconds: by kind of step (a kill with
    // the wait for its programs to come up, which up-center and up-satellite
    // count again), the board frames the plan lets pass, the checks of the
    // quiet points and the bets tried at them.
    std::string timeSpent() const {
        std::string out;
        for (const auto& [what, seconds] : mSpent) out += " " + what + " " + std::to_string(int(seconds + 0.5));
        return out;
    }

    // How many lines of the satellites' output (every start) hold `what`.
    size_t stationLines(const std::string& what) const {
        size_t n = 0;
        for (uint32_t p = 1; p <= kSatellites; ++p)
            for (const auto& run : mCabinet.runs(p))
                for (size_t at = run->text().find(what); at != std::string::npos;
                     at = run->text().find(what, at + what.size()))
                    ++n;
        return n;
    }

    // The bets and wins the stations logged, by station.
    std::string stationTotals() const {
        std::string out;
        for (const auto& [st, t] : mPlay.totals())
            out += " ST" + std::to_string(st + 1) + " " + std::to_string(t.bets) + " bets of " +
                std::to_string(t.betMedals) + " (" + std::to_string(t.returnedMedals) + " given back), " +
                std::to_string(t.settled) + " settled for " + std::to_string(t.settledBetMedals) + ", " +
                std::to_string(t.settledWins) + " wins of " + std::to_string(t.settledWinMedals) + " (booked " +
                std::to_string(t.wins) + " of " + std::to_string(t.wonMedals) + ")";
        return out.empty() ? " no bet" : out;
    }

    std::string transcript(uint32_t program) const {
        std::string out;
        for (const auto& run : mCabinet.runs(program)) out += "---- start ----\n" + run->text();
        return out;
    }

private:
    static soak::SoakCabinetOptions options(uint32_t seed) {
        soak::SoakCabinetOptions o;
        o.seed = seed;
        o.satellites = kSatellites;
        // A link that loses one datagram in fifty, doubles one in a
        // hundred and reorders one in a hundred,
        o.drop = 20;
        o.duplicate = 10;
        o.reorder = 10;
        // and delays one in fifty by up to 200 ms.
        o.delay = 20;
        o.delayMaxMs = 200;
        // Twenty cabinets share eight processors in the full run: a
        // program's share is a tenth of one, and job threads beside its
        // frame thread only add their wake-ups (a sixth of its processor
        // time, measured). Each runs its jobs on its frame thread.
        o.jobThreads = 1;
        return o;
    }

    static const char* kindName(SoakStep::Kind kind) {
        switch (kind) {
            case SoakStep::Kind::Medal: return "medals";
            case SoakStep::Kind::Coin: return "coins";
            case SoakStep::Kind::Button: return "buttons";
            case SoakStep::Kind::KillSatellite: return "satellite-kills";
            case SoakStep::Kind::PowerCutSatellite: return "power-cuts";
            case SoakStep::Kind::KillCenter: return "center-kills";
            case SoakStep::Kind::KillCenterAlone: return "center-alone-kills";
            case SoakStep::Kind::Stall: return "stalls";
            case SoakStep::Kind::SilentBoard:
            case SoakStep::Kind::GarbledReplies:
            case SoakStep::Kind::CenterGarbage: return "board-faults";
            case SoakStep::Kind::Quiet: return "quiet";
        }
        return "?";
    }

    static const char* faultName(SoakStep::Kind kind) {
        switch (kind) {
            case SoakStep::Kind::KillSatellite: return "satellite kills";
            case SoakStep::Kind::PowerCutSatellite: return "satellite power cuts";
            case SoakStep::Kind::KillCenter: return "center kills";
            case SoakStep::Kind::KillCenterAlone: return "center kills alone";
            case SoakStep::Kind::Stall: return "stalls";
            case SoakStep::Kind::SilentBoard: return "board silences";
            case SoakStep::Kind::GarbledReplies: return "garbled replies";
            case SoakStep::Kind::CenterGarbage: return "center board garbage";
            default: return "?";
        }
    }

    void spent(const std::string& what, std::chrono::steady_clock::duration d) {
        mSpent[what] += std::chrono::duration<double>(d).count();
    }

    void fault(const std::string& what) {
        const std::string where = mStep < mPlan.size()
            ? "step " + std::to_string(mStep) + " (" + soak::describeSoakStep(mPlan[mStep]) + ")"
            : "start";
        mFaults.push_back("seed " + std::to_string(mSeed) + ", " + where + ": " + what);
    }

    // The center's folder is its launch folder; it works in resource/.
    std::string centerStore() const { return mCabinet.dir().path("center/resource/backup.bin"); }

    // Until the condition holds, bounded as the cabinet bounds its waits
    // (SoakCabinet::within): in time, in board frames and in the program's
    // own CPU time alike.
    template <class F>
    bool within(F condition, int boundMs, std::chrono::milliseconds step, int program = -1) {
        return mCabinet.within(condition, boundMs, step, program);
    }

    // Until the program's current start has written the line, bounded by
    // its own share of the processor as well.
    bool waitLine(uint32_t program, const char* line) {
        ProgramRun& run = mCabinet.current(program);
        if (within(
                [&] {
                    run.takeOutput();
                    return run.text().find(line) != std::string::npos;
                },
                120000, std::chrono::milliseconds(50), int(program)))
            return true;
        fault(soak::SoakCabinet::name(program) + " did not write \"" + line + "\"");
        return false;
    }

    // Until the program is up. A satellite whose board's communication
    // error latches on the way stops on its error screens: it is started
    // again, as an attendant would, a few times at most.
    bool waitUp(uint32_t program) {
        const auto began = std::chrono::steady_clock::now();
        bool up = false;
        for (uint32_t starts = 1;; ++starts) {
            ProgramRun& run = mCabinet.current(program);
            bool shown = false;
            up = within(
                [&] {
                    run.takeOutput();
                    if (run.text().find(upLine(program)) != std::string::npos) return true;
                    shown = program != soak::SoakCabinet::kCenter && showsError(run.text());
                    return shown;
                },
                120000, std::chrono::milliseconds(50), int(program));
            if (up && !shown) break;
            up = false;
            if (!shown || starts == kAttendantStarts) break;
            if (!startAfterError(program)) break;
        }
        spent(program == soak::SoakCabinet::kCenter ? "up-center" : "up-satellite",
              std::chrono::steady_clock::now() - began);
        if (up) return true;
        fault(soak::SoakCabinet::name(program) + " did not come up");
        return false;
    }

    // A satellite showing its board's latched communication error is
    // started again (its board runs on), as an attendant would; the ledger
    // holds across it as across any kill.
    void attend() {
        answerCalls();
        for (uint32_t n = 1; n <= kSatellites && mFaults.empty(); ++n) {
            if (!showsError(mCabinet.current(n).text())) continue;
            if (startAfterError(n)) waitUp(n);
        }
    }

    static bool showsError(const std::string& text) {
        return text.find(kComErrorLine) != std::string::npos || text.find(kStoppedLine) != std::string::npos;
    }

    bool startAfterError(uint32_t n) {
        if (mCabinet.current(n).text().find(kComErrorLine) == std::string::npos) {
            // Stopped at its start on an error of the link's.
            ++mStoppedStarts;
            if (restartSatellite(n)) return true;
            fault("cannot start " + soak::SoakCabinet::name(n) + " again after its error at the start");
            return false;
        }
        const auto silence = mSilence.find(n);
        const uint32_t longest =
            silence != mSilence.end() && silence->second.first == mCabinet.runs(n).size() ? silence->second.second : 0;
        ++mComErrorCount;
        if (!mComErrors.empty()) mComErrors += ", ";
        mComErrors += "satellite " + std::to_string(n) +
            (longest >= kLatchingSilence
                 ? " after a silence of " + std::to_string(longest) + " frames"
                 : " with its board never silent a second (the longest " + std::to_string(longest) + " frames)");
        if (restartSatellite(n)) return true;
        fault("cannot start " + soak::SoakCabinet::name(n) + " again after its board's error");
        return false;
    }

    // Every program's new output into the ledger; seats that something
    // other than medals may have moved stay marked until a quiet point, and
    // a station's play marks its seat where it comes (SoakPlay.h).
    void read() {
        mCabinet.takeOutput();
        for (const auto& [satellite, seat] : mDirty) mLedger.touch(satellite, seat);
        for (uint32_t n = 1; n <= kSatellites; ++n) {
            const auto& runs = mCabinet.runs(n);
            for (uint32_t r = 0; r < runs.size(); ++r) mPlay.readOutput(n, r, runs[r]->text(), &mLedger);
        }
        watchGames();
        scriptJackpot();
    }

    // The pockets whose kinds make a stake win, best first (see playOut).
    void choosePockets() {
        soak::CenterCredits stored;
        if (!soak::SoakCenterRecord::read(centerStore(), &stored, nullptr)) return;
        const bool end = mCabinet.boards().chosenBalls() - mPlayOutFirstBall >= kPlayOutBalls;
        std::vector<uint8_t> every, some;
        for (uint8_t p = 0; p < soak::CenterCredits::kPockets; ++p) {
            const uint8_t kind = stored.pocketKinds[p];
            if (end ? kind == soak::CenterCredits::kEndKind : kind == kEveryAngler)
                every.push_back(p);
            else if (!end && kind < soak::CenterCredits::kEndKind)
                some.push_back(p);
        }
        std::shuffle(every.begin(), every.end(), mBallDraws);
        std::shuffle(some.begin(), some.end(), mBallDraws);
        every.insert(every.end(), some.begin(), some.end());
        mCabinet.boards().preferPockets(std::move(every));
    }

    // Satellite n is about to start again on the center's store: a stake
    // of its stations that the store does not hold yet is undone.
    void startsOnTheStore(uint32_t n) {
        read();
        soak::CenterCredits stored;
        if (!soak::SoakCenterRecord::read(centerStore(), &stored, nullptr)) return;
        const uint64_t held[2] = {stored.stakes[2 * (n - 1)], stored.stakes[2 * (n - 1) + 1]};
        mPlay.satelliteRestarting(n, held);
    }
    bool restartSatellite(uint32_t n) {
        startsOnTheStore(n);
        return mCabinet.restart(n);
    }

    uint64_t wins() const {
        uint64_t n = 0;
        for (const auto& [st, t] : mPlay.totals()) n += t.settledWins;
        return n;
    }
    uint64_t settled() const {
        uint64_t n = 0;
        for (const auto& [st, t] : mPlay.totals()) n += t.settled;
        return n;
    }
    bool anyStakeInPlay() const {
        for (const auto& [st, t] : mPlay.totals())
            if (t.inPlay()) return true;
        return false;
    }

    // Until some seat has a stake on a slot: the first seat with credit for
    // one whose station plays its main game is touched (the bet time comes
    // with each round's start); with no seat's credit enough, a player puts
    // the medals for one in. Bounded in board frames.
    void placeStake() {
        soak::CenterCredits center;
        bool medalsIn = false;
        for (uint64_t waited = 0; waited < kStakeFrames && mFaults.empty(); waited += 30) {
            read();
            if (anyStakeInPlay() || !soak::SoakCenterRecord::read(centerStore(), &center, nullptr)) return;
            bool any = false;
            for (uint32_t n = 1; n <= kSatellites && mFaults.empty(); ++n)
                for (uint32_t seat = 0; seat < soak::SoakLedger::kSeats && mFaults.empty(); ++seat) {
                    const uint32_t st = 2 * (n - 1) + seat;
                    if (center.credit[st] < kStake || mPlay.of(st).inPlay() != 0) continue;
                    // A seat whose coins wait for their exchange lends them
                    // as medals first, as its player would, so that a long
                    // seed whose every seat has taken coins still bets.
                    if (!mayPayOut(st, center) && !(inMainGame(n, seat) && lendCoins(n, seat, &center))) continue;
                    any = true;
                    if (!inMainGame(n, seat)) continue;
                    // The middle slot: its game is the one the last round's
                    // balls are chosen for.
                    bet(n, seat, 0);
                    read();
                    if (anyStakeInPlay()) return;
                }
            if (!any && !medalsIn) {
                medalsIn = true;
                command("medal 1 0 " + std::to_string(kStake));
            }
            mCabinet.boards().waitFrames(30);
        }
    }

    // A touch on the cash entry panel's "Lend medals" button, until the
    // center's records hold every coin of the seat exchanged (a few
    // touches: the panel comes up with the coins); `center` is read again.
    bool lendCoins(uint32_t n, uint32_t seat, soak::CenterCredits* center) {
        const uint32_t st = 2 * (n - 1) + seat;
        const auto exchanged = [&] {
            return soak::SoakCenterRecord::read(centerStore(), center, nullptr) &&
                center->coinsIn[st] <= center->coinsToCredit[st] + center->coinsToStake[st];
        };
        platform::automation::TouchCommand touch;
        touch.mScreen = "ST" + std::to_string(st + 1);
        touch.mX100 = kLendArea.x100;
        touch.mY100 = kLendArea.y100;
        mDirty.insert({n, seat});
        for (uint32_t i = 0; i < kBetTouches && mFaults.empty(); ++i) {
            std::string why;
            touch.mAction = platform::automation::TOUCH_DOWN;
            if (!mCabinet.touch(n, touch, &why)) return false;
            mCabinet.boards().waitFrames(3);
            touch.mAction = platform::automation::TOUCH_UP;
            if (!mCabinet.touch(n, touch, &why)) return false;
            if (testing_wait::eventually(exchanged, 3000, std::chrono::milliseconds(50))) {
                ++mCoinLends;
                return true;
            }
        }
        return false;
    }

    // The station's last game line of its satellite's current start is its
    // main game's.
    bool inMainGame(uint32_t n, uint32_t seat) {
        ProgramRun& run = mCabinet.current(n);
        run.takeOutput();
        const std::string gameLine = "station ST" + std::to_string(2 * (n - 1) + seat + 1) + ": game ";
        const size_t at = run.text().rfind(gameLine);
        return at != std::string::npos && run.text().compare(at + gameLine.size(), 5, "main\n") == 0;
    }

    // The center is killed with a stake on a slot that its store holds: the
    // stake is played or given back, never lost (the model holds every
    // stake placed before the center's new start to that). A kill before
    // the store has it would only undo the stake.
    void stakeBeforeKill() {
        placeStake();
        read();
        if (!anyStakeInPlay()) return;
        const bool held = within(
            [&] {
                soak::CenterCredits stored;
                if (!soak::SoakCenterRecord::read(centerStore(), &stored, nullptr)) return false;
                for (const auto& [st, t] : mPlay.totals())
                    if (t.inPlay() > stored.stakes[st]) return false;
                return true;
            },
            10000, std::chrono::milliseconds(20));
        if (held) ++mKillsWithStakes;
    }

    // The seed's last round played out: a stake on a slot, and every stake
    // settled or given back before the last quiet point, so that each seed
    // settles its slots and wins. The balls are chosen so that the stakes
    // win: each ends, as it reaches the pockets, in a main pocket whose kind
    // (the center's store tells them) does not end the game (one that lets
    // every spot of the slot's game play first), so that the slot's game
    // plays that many balls, and then in one that ends it. What the slot's
    // game then wins is still its own draw (a minigame's catch, say): a
    // seed with no win yet plays another round, a few at most.
    void playOut() {
        const auto began = std::chrono::steady_clock::now();
        for (uint32_t round = 0; round < kPlayOutRounds && mFaults.empty(); ++round) {
            ++mPlayOutRounds;
            playOutRound();
            if (wins() > 0) break;
        }
        spent("play-out", std::chrono::steady_clock::now() - began);
        if (mFaults.empty()) quiet();
    }
    void playOutRound() {
        placeStake();
        betOnSlotsWithoutBets();
        mPlayOutFirstBall = mCabinet.boards().chosenBalls();
        uint64_t waited = 0, still = 0, balls = mPlayOutFirstBall;
        double centerFrom = mCabinet.cpuSeconds(soak::SoakCabinet::kCenter);
        const auto roundOver = [&] {
            const double cpu = mCabinet.cpuSeconds(soak::SoakCabinet::kCenter);
            const bool centerHadItsTime =
                centerFrom < 0 || cpu < 0 || cpu - centerFrom >= double(kPlayOutFrames) / 60.0 * kPlayOutCenterShare;
            return (still >= kPlayOutFrames && centerHadItsTime) || waited >= 2 * kPlayOutFrames;
        };
        for (; !roundOver() && mFaults.empty(); waited += kChoiceFrames, still += kChoiceFrames) {
            if (waited % 60 == 0) {
                read();
                attend();
                if (!anyStakeInPlay()) break;
            }
            choosePockets();
            mCabinet.boards().waitFrames(kChoiceFrames);
            if (const uint64_t now = mCabinet.boards().chosenBalls(); now != balls) {
                balls = now;
                still = 0;
                centerFrom = mCabinet.cpuSeconds(soak::SoakCabinet::kCenter);
            }
        }
        mCabinet.boards().preferPockets({});
        mPlayOutFrames += waited;
        mPlayOutBalls += mCabinet.boards().chosenBalls() - mPlayOutFirstBall;
        if (mFaults.empty() && anyStakeInPlay())
            fault("the stakes in play were neither settled nor given back within " +
                  std::to_string(kPlayOutFrames / 3600) + " board minutes of the last ball (" +
                  std::to_string(waited / 3600) + " board minutes in all)");
    }

    // Each slot that has taken none of the run's bets yet gets one in the
    // last round, at the seat that has just placed its stake (its bet time
    // is open), so that a seed bets on every slot.
    void betOnSlotsWithoutBets() {
        for (uint32_t st = 0; st < 2 * kSatellites && mFaults.empty(); ++st) {
            if (mPlay.of(st).inPlay() == 0) continue;
            for (uint32_t slot = 0; slot < kSlots && mFaults.empty(); ++slot)
                if (mSlotBets[slot] == 0) bet(st / 2 + 1, st % 2, slot);
            return;
        }
    }

    // At some quiet points each seat with credit for a stake may bet: once
    // its station plays its main game (a station in another game for a few
    // seconds more is left alone), a touch on a slot's normal bet (the
    // slot with the fewest bets yet, so that each is bet on), repeated until the station
    // logs the bet (or a few touches have passed: the bet time may be over).
    // The seat's credit then moves with the round.
    void bets() {
        if (mBetDraws() % 3 == 0) return;
        soak::CenterCredits center;
        if (!soak::SoakCenterRecord::read(centerStore(), &center, nullptr)) return;
        for (uint32_t n = 1; n <= kSatellites && mFaults.empty(); ++n)
            for (uint32_t seat = 0; seat < soak::SoakLedger::kSeats && mFaults.empty(); ++seat)
                if (center.credit[2 * (n - 1) + seat] >= kStake && mBetDraws() % 2 == 0 &&
                    !stakeInPlay(2 * (n - 1) + seat, center))
                    bet(n, seat, leastBetSlot());
    }

    // The slot the stations have taken the fewest of the run's bets on (the
    // first of such): each is bet on in turn, and one whose bet was not
    // taken is tried again first.
    uint32_t leastBetSlot() const {
        return uint32_t(std::min_element(std::begin(mSlotBets), std::end(mSlotBets)) - std::begin(mSlotBets));
    }

    // A station whose logged bets pass the center's bet total has a stake on
    // a slot yet to play: its slot takes no second stake, so touching it
    // again only spends the run's time.
    bool stakeInPlay(uint32_t st, const soak::CenterCredits& center) {
        (void)center;
        if (mPlay.of(st).inPlay() == 0) return false;
        ++mBetsStaked;
        return true;
    }

    // A touch on slot `slot`'s normal bet in the view that shows it, until
    // the station logs a bet: the model takes its stake from the touch (the
    // bet step on the slot the touched view shows), and the station's line
    // must say that stake on that slot; a second line the touches did not
    // make is a stake taken without a touch.
    void bet(uint32_t n, uint32_t seat, uint32_t slot) {
        const uint32_t st = 2 * (n - 1) + seat;
        uint32_t touches = 0, views = 0;
        struct Staked {
            SoakRun& soak;
            uint32_t n, st, slot;
            const uint32_t& touches;
            const uint32_t& views;
            size_t from;
            ~Staked() { soak.checkStakes(n, st, slot, touches, views, from); }
        } staked{*this, n, st, slot, touches, views, mCabinet.current(n).text().size()};
        ++mBetTries;
        const std::string name = "ST" + std::to_string(2 * (n - 1) + seat + 1);
        ProgramRun& run = mCabinet.current(n);
        const std::string gameLine = "station " + name + ": game ";
        const bool inMain = testing_wait::eventually(
            [&] {
                run.takeOutput();
                const size_t at = run.text().rfind(gameLine);
                return at != std::string::npos && run.text().compare(at + gameLine.size(), 5, "main\n") == 0;
            },
            3000, std::chrono::milliseconds(50));
        if (!inMain) {
            ++mBetsNotInMain;
            return;
        }
        const std::string betLine = "station " + name + ": bet ";
        const size_t before = programtest::count(run.text(), betLine);
        // The other station of the satellite is not touched: a bet of its
        // own meanwhile is told apart in the record.
        const std::string otherLine = "station ST" + std::to_string(2 * (n - 1) + (1 - seat) + 1) + ": bet ";
        const size_t otherBefore = programtest::count(run.text(), otherLine);
        struct OtherBets {
            ProgramRun& run;
            const std::string& line;
            size_t before;
            uint32_t* count;
            ~OtherBets() {
                run.takeOutput();
                if (programtest::count(run.text(), line) > before) ++*count;
            }
        } other{run, otherLine, otherBefore, &mBetsBeside};
        platform::automation::TouchCommand touch;
        touch.mScreen = name;
        ++mSlotTries[slot];
        for (uint32_t i = 0; i < kBetTouches; ++i) {
            std::string why;
            // Where the slot is now: an earlier touch may have moved it.
            run.takeOutput();
            const auto shown = slotsInViews(run.text(), st, std::string::npos);
            const uint32_t view = uint32_t(std::find(shown.begin(), shown.end(), slot) - shown.begin());
            touch.mX100 = kBetAreas[view].x100;
            touch.mY100 = kBetAreas[view].y100;
            views |= 1u << view;
            touch.mAction = platform::automation::TOUCH_DOWN;
            ++mBetTouches;
            ++touches;
            if (!mCabinet.touch(n, touch, &why)) {
                // The program may refuse (its stations not running); one
                // that does not answer is a fault of the touch's way.
                if (why.find(" did not ") != std::string::npos) fault(why);
                ++mBetsRefused;
                return;
            }
            mCabinet.boards().waitFrames(3);
            touch.mAction = platform::automation::TOUCH_UP;
            if (!mCabinet.touch(n, touch, &why)) {
                if (why.find(" did not ") != std::string::npos) fault(why);
                ++mBetsRefused;
                return;
            }
            if (testing_wait::eventually(
                    [&] {
                        run.takeOutput();
                        return programtest::count(run.text(), betLine) > before;
                    },
                    1500, std::chrono::milliseconds(20)))
                return;
        }
    }

    // The slot each view of station st's screen shows (main, upper, lower)
    // by its last views line before `upto` in a start's text (one that
    // cannot be read leaves them where the start put them).
    static std::array<uint32_t, kSlots> slotsInViews(const std::string& text, uint32_t st, size_t upto) {
        std::array<uint32_t, kSlots> shown = {0, 1, 2};
        const std::string head = "station ST" + std::to_string(st + 1) + kViewsLine;
        const size_t at = text.rfind(head, upto);
        unsigned a = 0, b = 0, c = 0;
        if (at != std::string::npos &&
            sscanf(text.c_str() + at + head.size(), "%u, upper slot %u, lower slot %u", &a, &b, &c) == 3 &&
            a < kSlots && b < kSlots && c < kSlots && a != b && b != c && a != c)
            shown = {a, b, c};
        return shown;
    }

    // The station's bet lines since `from` in satellite n's current start,
    // against the touches on slot `slot` that made them (on the views in
    // the mask `views`): each the bet step on the slot a touched view showed
    // as the station took it (slot `slot`, unless a view change came
    // between), no more of them than touches. The model's stakes are the
    // touches'.
    void checkStakes(uint32_t n, uint32_t st, uint32_t slot, uint32_t touches, uint32_t views, size_t from) {
        ProgramRun& run = mCabinet.current(n);
        const std::string head = "station ST" + std::to_string(st + 1) + ": bet ";
        // A line may come late on a loaded machine: a moment for it.
        if (touches > 0)
            testing_wait::eventually(
                [&] {
                    run.takeOutput();
                    return run.text().find(head, from) != std::string::npos;
                },
                2000, std::chrono::milliseconds(20));
        run.takeOutput();
        const std::string& text = run.text();
        uint32_t lines = 0;
        for (size_t at = text.find(head, from); at != std::string::npos; at = text.find(head, at + 1)) {
            ++lines;
            char* end = nullptr;
            const unsigned long long medals = strtoull(text.c_str() + at + head.size(), &end, 10);
            static const char kOn[] = " on slot ";
            const unsigned long onSlot =
                strncmp(end, kOn, sizeof kOn - 1) == 0 ? strtoul(end + sizeof kOn - 1, nullptr, 10) : kSlots;
            if (touches == 0) continue;  // a stake without a touch: below
            const auto shown = slotsInViews(text, st, at);
            std::string touched;
            bool under = false;
            for (uint32_t v = 0; v < kSlots; ++v)
                if (views & (1u << v)) {
                    under = under || shown[v] == onSlot;
                    touched += (touched.empty() ? "" : " or ") + std::to_string(shown[v]);
                }
            if (medals != kStake || !under) {
                fault("a touch on the normal bet of slot " + touched + " at ST" + std::to_string(st + 1) + " stakes " +
                      std::to_string(kStake) + " on it, the station's line says \"" +
                      text.substr(at, text.find('\n', at) - at) + "\"");
                continue;
            }
            if (lines <= touches) {
                ++mSlotBets[onSlot];
                if (onSlot != slot) ++mBetsMoved;
            }
        }
        if (lines > touches)
            fault("ST" + std::to_string(st + 1) + " logged " + std::to_string(lines) + " bets for " +
                  std::to_string(touches) + " touches on slot " + std::to_string(slot) + "'s bet");
        mTouchStakes[st] += uint64_t(std::min(lines, touches)) * kStake;
    }

    // ---- The shared modes ----

    // The center's new game lines (every start of it), in order: a mode's
    // is reached; a jackpot challenge gets its balls, one into each main
    // pocket, which clears it; the sea battle marks every station's play
    // as the mode's until the center's next game.
    void watchGames() {
        const auto& runs = mCabinet.runs(soak::SoakCabinet::kCenter);
        const std::string head = kCenterGameLine;
        for (size_t r = 0; r < runs.size(); ++r) {
            const std::string& text = runs[r]->text();
            size_t& done = mCenterScanned[r];
            for (size_t at = text.find(head, done); at != std::string::npos; at = text.find(head, done)) {
                const size_t eol = text.find('\n', at);
                if (eol == std::string::npos) break;
                done = eol + 1;
                const std::string game = text.substr(at + head.size(), eol - at - head.size());
                mGames.push_back(game);
                if (isModeGame(game) && std::find(mModes.begin(), mModes.end(), game) == mModes.end())
                    mModes.push_back(game);
                mPlay.seaBattle(game == "emergency");
                if (game == "lucky") {
                    // The challenge's kind is the pending event's, held in
                    // the store while it plays.
                    soak::CenterCredits stored;
                    const bool known = soak::SoakCenterRecord::read(centerStore(), &stored, nullptr);
                    mPlay.luckyBegins(known ? stored.luckyKind : 1);
                    std::printf("soak seed %u: the lucky challenge of kind %u%s\n", mSeed, stored.luckyKind,
                                known ? "" : " (the store unread: the first taken)");
                }
                std::printf("soak seed %u: the center's game %s\n", mSeed, game.c_str());
                std::fflush(stdout);
            }
        }
    }

    // While the jackpot challenge plays, the board simulator's script of
    // pockets is kept full with every main pocket in turn: the first of its
    // balls may fall while the wheel still holds the round's (they light
    // none), and each chance of the challenge then meets every pocket.
    void scriptJackpot() {
        if (mGames.empty() || mGames.back() != "jackpot") return;
        // The simulator tells how many balls wait when asked for none.
        const std::string answer = mCabinet.boards().command("balls -");
        const size_t at = answer.find("; ");
        if (at == std::string::npos || strtoul(answer.c_str() + at + 2, nullptr, 10) != 0) return;
        std::string balls = "balls";
        for (uint32_t p = 0; p < soak::CenterCredits::kPockets; ++p) balls += " " + std::to_string(p);
        command(balls);
        ++mJackpotScripts;
    }

    bool reached(const std::string& game) const {
        return std::find(mModes.begin(), mModes.end(), game) != mModes.end();
    }
    bool reached(Mode mode) const {
        for (const std::string& g : modeGames(mode))
            if (!reached(g)) return false;
        return true;
    }
    // The center plays a mode now (its last game line is a mode's).
    bool inModeGame() const { return !mGames.empty() && isModeGame(mGames.back()); }

    std::string modesReached() const {
        std::string out;
        for (const std::string& g : mModes) out += (out.empty() ? "" : ", ") + (g == "emergency" ? "sea battle" : g);
        return out.empty() ? "none" : out;
    }
    // What the modes and the dice game paid beyond their settled slots, as
    // the seats booked it: the model takes it from their lines, not from a
    // table.
    std::string modeWinsText() const {
        uint64_t wins = 0, medals = 0;
        for (const auto& [st, t] : mPlay.totals()) {
            wins += t.modeWins;
            medals += t.modeWonMedals();
        }
        if (mModes.empty() && wins == 0) return "";
        return " (mode wins " + std::to_string(wins) + ", " + std::to_string(medals) +
            " medals beyond the slots' tables as the seats booked them)";
    }
    // The lucky challenges the stations settled: their stakes and what the
    // content's table gave them, which the seats booked as well.
    std::string luckyText() const {
        uint32_t settled = 0, wins = 0;
        uint64_t bet = 0, won = 0, booked = 0;
        for (const auto& [st, t] : mPlay.totals()) {
            settled += t.luckySettled;
            bet += t.luckyBetMedals;
            won += t.luckyWonMedals;
            booked += t.luckyBookedMedals;
            wins += t.luckyWonMedals != 0;
        }
        if (settled == 0 && mLuckyTouchBets == 0) return "";
        return ", lucky challenge: " + std::to_string(mLuckyTouchBets) + " stakes touched, " + std::to_string(settled) +
            " seats settled for " + std::to_string(bet) + " medals, " + std::to_string(wins) + " seats won " +
            std::to_string(won) + " medals by the table (booked " + std::to_string(booked) + ") in " +
            std::to_string(mLuckyChallengeBalls) + " balls (" + std::to_string(mLuckyPocketBalls) +
            " in a lucky pocket)";
    }
    std::string lastGames() const {
        std::string out;
        for (size_t i = mGames.size() > 12 ? mGames.size() - 12 : 0; i < mGames.size(); ++i)
            out += (out.empty() ? "" : ", ") + mGames[i];
        return out.empty() ? "none" : out;
    }

    // `frames` frames of satellite n have begun: each touch (a move without
    // a contact at the screen's corner, which touches nothing) is answered
    // from the frame that takes it. The board's frames where the program
    // refuses touches.
    void satelliteFrames(uint32_t n, uint32_t seat, int frames) {
        platform::automation::TouchCommand t;
        t.mScreen = "ST" + std::to_string(2 * (n - 1) + seat + 1);
        t.mAction = platform::automation::TOUCH_MOVE;
        for (int i = 0; i < frames; ++i) {
            std::string why;
            if (!mCabinet.touch(n, t, &why)) {
                mCabinet.boards().waitFrames(uint64_t(frames - i));
                return;
            }
        }
    }

    // The operator's presses at a seat, each read by the station's test mode
    // in the frames after; true once the station has left its round for the
    // test mode ("game interrupt") and is out of it again.
    bool operate(uint32_t n, uint32_t seat, const std::vector<const char*>& presses) {
        mDirty.insert({n, seat});
        ProgramRun& run = mCabinet.current(n);
        run.takeOutput();
        const size_t from = run.text().size();
        for (const char* button : presses) {
            if (!mFaults.empty()) return false;
            command("button " + std::to_string(n) + " " + std::to_string(seat) + " " + button);
            satelliteFrames(n, seat, kPressFrames);
        }
        const std::string interrupt = "station ST" + std::to_string(2 * (n - 1) + seat + 1) + ": game interrupt\n";
        return testing_wait::eventually(
            [&] {
                run.takeOutput();
                return run.text().find(interrupt, from) != std::string::npos;
            },
            5000, std::chrono::milliseconds(50));
    }

    // The seat an operator acts at: one whose station plays its main game
    // with its hopper still and no attendant call waiting, one without a
    // stake in play first, the seed choosing where the search starts. None
    // found tells why for each seat.
    bool operatorSeat(uint32_t* n, uint32_t* seat, int onlySeat = -1) {
        answerCalls();
        std::string why;
        for (const bool staked : {false, true})
            for (uint32_t k = 0; k < 2 * kSatellites; ++k) {
                const uint32_t st = (mSeed + mModeTries + k) % (2 * kSatellites);
                const uint32_t sn = st / 2 + 1, ss = st % 2;
                if (onlySeat >= 0 && ss != uint32_t(onlySeat)) continue;
                const char* no = !mCabinet.boards().counts(sn, ss).hopperIdle ? "its hopper pays"
                    : !inMainGame(sn, ss)                                     ? "not in its main game"
                    : !staked && mPlay.of(st).inPlay() != 0                   ? "a stake in play"
                                                                              : nullptr;
                if (no) {
                    if (staked) why += " ST" + std::to_string(st + 1) + " " + no + ";";
                    continue;
                }
                *n = sn;
                *seat = ss;
                return true;
            }
        std::printf("soak seed %u: no seat for the operator:%s\n", mSeed, why.c_str());
        std::fflush(stdout);
        return false;
    }

    // Until the center has begun one of `games` (true), or kModeGames more
    // games or kModeFrames board frames have passed; the cabinet attended
    // meanwhile.
    bool waitForGame(const std::vector<std::string>& games) {
        const size_t from = mGames.size();
        for (uint64_t waited = 0; waited < kModeFrames && mFaults.empty(); waited += 30) {
            read();
            attend();
            for (size_t i = from; i < mGames.size(); ++i)
                if (std::find(games.begin(), games.end(), mGames[i]) != games.end()) return true;
            if (mGames.size() >= from + kModeGames) return false;
            mCabinet.boards().waitFrames(30);
        }
        return false;
    }

    // Until the center plays no mode (its last game a normal one), each of
    // its games bounded by kModeFrames; the stations bet in a lucky
    // challenge that comes meanwhile (a won sea battle's, say).
    void waitOutOfModes() {
        size_t games = mGames.size();
        for (uint64_t waited = 0; waited < kModeFrames && mFaults.empty() && inModeGame(); waited += 30) {
            read();
            attend();
            if (mGames.back() == "lucky" && !mLuckyPlayed.count(mGames.size() - 1)) luckyChallenge(mGames.size() - 1);
            if (mGames.size() != games) games = mGames.size(), waited = 0;
            mCabinet.boards().waitFrames(30);
        }
    }

    // At the quiet points of the plan's second half the seed's operators
    // bring its mode, until it is reached: the plan's faults go on around
    // it (its wait for the mode to begin excepted). A try that does not
    // bring the mode is tried again at a later quiet point.
    void modes() {
        if (mMode == Mode::None || reached(mMode) || inModeGame() || mStep < mPlan.size() / 2) return;
        if (mMode == Mode::Sea && permitted()) {
            seaBets();
            return;
        }
        tryMode();
    }

    // The center's current start has permitted its sea battle at an
    // operator's request.
    bool permitted() {
        ProgramRun& run = mCabinet.current(soak::SoakCabinet::kCenter);
        run.takeOutput();
        return run.text().find(kEmergencyPermittedLine) != std::string::npos;
    }

    void tryMode() {
        ++mModeTries;
        const auto began = std::chrono::steady_clock::now();
        switch (mMode) {
            case Mode::Jackpot:
            case Mode::Boss: {
                uint32_t n = 0, seat = 0;
                if (!operatorSeat(&n, &seat)) break;
                const bool jackpot = mMode == Mode::Jackpot;
                const bool done = operate(n, seat, jackpot ? kJackpotPresses : kGoalPresses);
                std::printf("soak seed %u: the operator at ST%u %s%s\n", mSeed, 2 * (n - 1) + seat + 1,
                            jackpot ? "reserves a jackpot chance" : "moves the piece to the goal",
                            done ? "" : " (the station did not leave its round for its test mode)");
                std::fflush(stdout);
                if (done) waitForGame({jackpot ? "jackpot" : "boss"});
                break;
            }
            case Mode::Lucky: luckyRounds(); break;
            case Mode::Sea: {
                // The operator at a second seat (the first seats bet in the
                // battle's round) opens the trade-show page's ENABLE; a
                // permission a new start of the center lost is asked again.
                uint32_t n = 0, seat = 0;
                if (permitted() || !operatorSeat(&n, &seat, 1)) break;
                const bool done = operate(n, seat, kEmergencyPresses);
                const bool taken = done && within([&] { return permitted(); }, 60000, std::chrono::milliseconds(50), 0);
                std::printf("soak seed %u: the operator at ST%u enables the emergency%s\n", mSeed,
                            2 * (n - 1) + seat + 1,
                            !done       ? " (the station did not leave its round for its test mode)"
                                : taken ? ""
                                        : " (the center did not permit it)");
                std::fflush(stdout);
                break;
            }
            case Mode::None: break;
        }
        spent("modes", std::chrono::steady_clock::now() - began);
    }

    // Rounds whose balls all fall into pockets that do not end the game
    // (the center's store tells their kinds), with a stake in each: a
    // normal game that reaches its twentieth ball so is followed by the
    // lucky challenge.
    // The kinds turn with the wheel after every ball: each choice is made
    // afresh from the store's.
    void luckyRounds() {
        for (uint32_t round = 0; round < kLuckyRounds && mFaults.empty() && !reached("lucky"); ++round) {
            placeStake();
            const size_t from = mGames.size();
            const uint32_t firstBall = mCabinet.boards().chosenBalls();
            for (uint64_t waited = 0; waited < kModeFrames && mFaults.empty() && mGames.size() == from;
                 waited += kChoiceFrames) {
                if (waited % 60 == 0) {
                    read();
                    attend();
                }
                soak::CenterCredits stored;
                if (soak::SoakCenterRecord::read(centerStore(), &stored, nullptr)) {
                    std::vector<uint8_t> preferred;
                    for (uint8_t p = 0; p < soak::CenterCredits::kPockets; ++p)
                        if (stored.pocketKinds[p] != soak::CenterCredits::kEndKind) preferred.push_back(p);
                    std::shuffle(preferred.begin(), preferred.end(), mBallDraws);
                    mCabinet.boards().preferPockets(std::move(preferred));
                }
                mCabinet.boards().waitFrames(kChoiceFrames);
            }
            mLuckyBalls += mCabinet.boards().chosenBalls() - firstBall;
            mCabinet.boards().preferPockets({});
            read();
            std::printf("soak seed %u: a round with no ball into a pocket that ends it: next %s\n", mSeed,
                        mGames.size() > from ? mGames[from].c_str() : "none");
            std::fflush(stdout);
            if (mGames.size() > from && mGames[from] == "lucky") luckyChallenge(from);
        }
    }

    // The lucky challenge the center plays (its game `game` of mGames):
    // each seat whose station plays it bets at its bet time, with
    // kLuckyTouches touches on one character's bet button (a seat short of
    // credit for them has medals put in as its station's challenge
    // begins), a stake the model's once the center's credit for the seat
    // has fallen by it; every ball that reaches the main pockets is chosen
    // into a pocket of the character bet on (the store tells the pockets'
    // kinds; the first character, or the one with the most pockets if it
    // has none), so that the bet wins, and the model takes the kind of each
    // ball the turntable launched, a lucky pocket's too. The run follows the challenge
    // to the center's next game and every station's end of it, when the
    // stations settle their stakes (SoakPlay.h).
    void luckyChallenge(size_t game) {
        mLuckyPlayed.insert(game);
        const auto began = std::chrono::steady_clock::now();
        std::set<uint32_t> done;
        // The seats given medals for their stakes: the center's medals in
        // and the board's count then.
        std::map<uint32_t, std::pair<uint64_t, uint64_t>> fed;
        uint32_t seen = mCabinet.boards().landedBalls();
        uint8_t kinds[soak::CenterCredits::kPockets] = {};
        int character = -1;
        uint64_t past = 0;  // frames since the center's challenge ended
        for (uint64_t waited = 0; waited < kModeFrames && mFaults.empty(); waited += kChoiceFrames) {
            if (waited % 60 == 0) {
                read();
                attend();
            }
            const bool centerIn = mGames.size() == game + 1;
            if (!centerIn && (!mPlay.anyInLucky() || (past += kChoiceFrames) > kStakeFrames)) break;
            soak::CenterCredits stored;
            if (soak::SoakCenterRecord::read(centerStore(), &stored, nullptr)) {
                std::copy(std::begin(stored.pocketKinds), std::end(stored.pocketKinds), kinds);
                if (centerIn && waited % 60 == 0)
                    for (uint32_t st = 0; st < 2 * kSatellites && mFaults.empty(); ++st) {
                        const uint32_t n = st / 2 + 1, seat = st % 2;
                        if (!mPlay.inLucky(st) || done.count(st)) continue;
                        const auto board = mCabinet.boards().counts(n, seat);
                        if (stored.credit[st] < kLuckyTouches * kStake) {
                            if (fed.count(st) == 0) {
                                fed[st] = {stored.medalsIn[st], board.medalsAccepted};
                                mDirty.insert({n, seat});
                                command("medal " + std::to_string(n) + " " + std::to_string(seat) + " " +
                                        std::to_string(kLuckyTouches * kStake));
                            }
                            continue;
                        }
                        // A seat's medals all in its credit first: only a
                        // stake may move it while the touches bet.
                        const auto given = fed.find(st);
                        if (given != fed.end() &&
                            (!board.countersSettled ||
                             stored.medalsIn[st] < given->second.first + board.medalsAccepted - given->second.second))
                            continue;
                        if (!luckyBetTime(n, seat) || !board.hopperIdle) continue;
                        if (character < 0) character = luckyCharacter(kinds);
                        done.insert(st);
                        luckyBets(n, seat, uint32_t(character), stored.luckyKind);
                    }
                std::vector<uint8_t> preferred;
                for (uint8_t p = 0; centerIn && p < soak::CenterCredits::kPockets; ++p)
                    if (int(kinds[p]) == (character < 0 ? luckyCharacter(kinds) : character)) preferred.push_back(p);
                std::shuffle(preferred.begin(), preferred.end(), mBallDraws);
                mCabinet.boards().preferPockets(std::move(preferred));
            }
            // The challenge's balls are those the turntable launched while
            // the center plays it, each of the kind of the pocket it landed
            // in (a lucky pocket's ball carries the lucky kind in either
            // challenge: a chance in the first, no character's hit in the
            // second); the ball a raised lifter gives back from a lucky
            // pocket as the challenge ends is none of its balls.
            for (soak::SoakBoards::Landing ball; mCabinet.boards().landedBall(seen, &ball); ++seen) {
                if (!ball.launched || !centerIn) continue;
                const bool main = ball.pocket < soak::CenterCredits::kPockets;
                mPlay.luckyBall(main ? kinds[ball.pocket] : soak::kLuckyChance);
                ++mLuckyChallengeBalls;
                mLuckyPocketBalls += main ? 0 : 1;
            }
            mCabinet.boards().waitFrames(kChoiceFrames);
        }
        mCabinet.boards().preferPockets({});
        read();
        std::string balls;
        for (uint8_t k : mPlay.luckyKinds()) balls += " " + std::to_string(k);
        std::printf("soak seed %u: the lucky challenge of kind %u played, %zu stations bet on character %d, the "
                    "balls' kinds:%s\n",
                    mSeed, mPlay.luckyVersion(), done.size(), character, balls.empty() ? " none" : balls.c_str());
        std::fflush(stdout);
        spent("lucky", std::chrono::steady_clock::now() - began);
    }

    // The character the stations bet on: the first, unless no pocket is
    // its, then the one with the most pockets.
    static int luckyCharacter(const uint8_t (&kinds)[soak::CenterCredits::kPockets]) {
        uint32_t pockets[soak::LuckyTable::kCharacters] = {};
        for (uint8_t k : kinds)
            if (k < soak::LuckyTable::kCharacters) ++pockets[k];
        if (pockets[0]) return 0;
        return int(std::max_element(std::begin(pockets), std::end(pockets)) - std::begin(pockets));
    }

    // Station ST(2(n - 1) + seat + 1) has begun its lucky bet time (its
    // line after its last lucky game line in the current start).
    bool luckyBetTime(uint32_t n, uint32_t seat) {
        ProgramRun& run = mCabinet.current(n);
        run.takeOutput();
        const std::string name = "station ST" + std::to_string(2 * (n - 1) + seat + 1);
        const size_t at = run.text().rfind(name + ": game lucky\n");
        return at != std::string::npos && run.text().find(name + ": lucky bet time\n", at) != std::string::npos;
    }

    // Touches on the bet button of `character` in the lucky challenge of
    // kind `kind`: each stake the center's credit for the seat shows taken
    // (it falls by the bet step) is the model's; a touch that moves the
    // credit by another amount is a fault.
    void luckyBets(uint32_t n, uint32_t seat, uint32_t character, uint32_t kind) {
        const uint32_t st = 2 * (n - 1) + seat;
        const BetArea area = kLuckyBetAreas[kind == 2 ? kLuckyButtonOfSecond[character] : character];
        platform::automation::TouchCommand touch;
        touch.mScreen = "ST" + std::to_string(st + 1);
        touch.mX100 = area.x100;
        touch.mY100 = area.y100;
        mDirty.insert({n, seat});
        for (uint32_t i = 0; i < kLuckyTouches && mFaults.empty(); ++i) {
            soak::CenterCredits before, after;
            if (!soak::SoakCenterRecord::read(centerStore(), &before, nullptr) || before.credit[st] < kStake) return;
            std::string why;
            touch.mAction = platform::automation::TOUCH_DOWN;
            if (!mCabinet.touch(n, touch, &why)) return;
            mCabinet.boards().waitFrames(3);
            touch.mAction = platform::automation::TOUCH_UP;
            if (!mCabinet.touch(n, touch, &why)) return;
            const bool moved = testing_wait::eventually(
                [&] {
                    return soak::SoakCenterRecord::read(centerStore(), &after, nullptr) &&
                        after.credit[st] != before.credit[st];
                },
                kLuckyStakeMs, std::chrono::milliseconds(20));
            if (!moved) continue;  // the bet time was over, say
            if (after.credit[st] + kStake != before.credit[st]) {
                fault("a touch on the lucky bet of character " + std::to_string(character) + " at ST" +
                      std::to_string(st + 1) + " moved the center's credit from " + std::to_string(before.credit[st]) +
                      " to " + std::to_string(after.credit[st]) + ", not by the bet step " + std::to_string(kStake));
                return;
            }
            mPlay.luckyBet(st, character, uint32_t(kStake));
            mTouchStakes[st] += kStake;
            ++mLuckyTouchBets;
        }
    }

    // The sea battle's entries: once the center has permitted its
    // emergency, the first seat of each satellite bets in every round it can
    // (three stations must bet in the round whose end calls the battle); a
    // seat without credit for it has medals put in.
    void seaBets() {
        if (!permitted()) return;
        soak::CenterCredits center;
        if (!soak::SoakCenterRecord::read(centerStore(), &center, nullptr)) return;
        for (uint32_t n = 1; n <= kSatellites && mFaults.empty(); ++n) {
            const uint32_t st = 2 * (n - 1);
            if (mPlay.of(st).inPlay() != 0) continue;
            if (center.credit[st] < kStake) {
                mDirty.insert({n, 0});
                command("medal " + std::to_string(n) + " 0 " + std::to_string(2 * kStake));
                continue;
            }
            if (inMainGame(n, 0)) bet(n, 0, 0);
        }
    }

    // After the plan: a mode not yet reached is tried once more (or, for
    // the sea battle, rounds with three stations betting are played until
    // the center calls it, bounded by its time), a mode under way is waited
    // for to its end, and the sea battle's seed then applies the center
    // kills it held back. A planned mode that was not reached is the seed's
    // fault.
    void finishModes() {
        const auto began = std::chrono::steady_clock::now();
        if (mMode == Mode::Sea) {
            seaBattle();
        } else if (mMode != Mode::None) {
            waitOutOfModes();
            if (!reached(mMode) && mFaults.empty()) tryMode();
            waitOutOfModes();
            // The premium game follows the cleared challenge.
            if (mMode == Mode::Jackpot && reached("jackpot") && !reached("premium") && mFaults.empty()) {
                waitForGame({"premium"});
                waitOutOfModes();
            }
        }
        spent("modes", std::chrono::steady_clock::now() - began);
        mStep = mPlan.size() - 1;
        if (!mFaults.empty() || mMode == Mode::None || reached(mMode)) return;
        std::string missing;
        for (const std::string& g : modeGames(mMode))
            if (!reached(g)) missing += (missing.empty() ? "" : " and ") + g;
        fault("the planned " + std::string(modeName(mMode)) + " was not reached (no " + missing + " in " +
              std::to_string(mModeTries) + " tries" +
              (mMode == Mode::Sea ? std::string(permitted() ? ", the center permitted it" : ", not permitted")
                                  : std::string()) +
              "); the center's last games: " + lastGames());
    }

    // Rounds with three stations betting until the center calls its sea
    // battle; in the battle the three bet again (its station battle and a
    // won battle's lucky challenge are theirs), and the run waits for its
    // end and for the lucky challenge's.
    void seaBattle() {
        for (uint32_t round = 0; round < kEmergencyRounds && !reached("emergency") && mFaults.empty(); ++round) {
            if (!permitted()) tryMode();
            ++mModeTries;
            const size_t from = mGames.size();
            for (uint64_t waited = 0; waited < kModeFrames && mFaults.empty() && mGames.size() == from; waited += 60) {
                read();
                attend();
                seaBets();
                mCabinet.boards().waitFrames(60);
            }
        }
        if (!reached("emergency") || !mFaults.empty()) return;
        // The stations come to their bets once the battle's opening has
        // played.
        const size_t battle = mGames.size();
        for (uint64_t waited = 0;
             waited < kStakeFrames && mFaults.empty() && mGames.size() == battle && mGames.back() == "emergency";
             waited += 60) {
            read();
            attend();
            uint32_t staked = 0;
            for (uint32_t n = 1; n <= kSatellites && mFaults.empty(); ++n) {
                if (mPlay.of(2 * (n - 1)).inPlay() == 0 && inMainGame(n, 0)) bet(n, 0, 0);
                read();
                if (mPlay.of(2 * (n - 1)).inPlay() != 0) ++staked;
            }
            if (staked == kSatellites) break;
            mCabinet.boards().waitFrames(60);
        }
        waitOutOfModes();
    }

    void apply(const SoakStep& s) {
        if (s.kind != SoakStep::Kind::Medal && s.kind != SoakStep::Kind::Coin && s.kind != SoakStep::Kind::Button &&
            s.kind != SoakStep::Kind::Quiet)
            ++mInjected[s.kind];
        const std::string where = std::to_string(s.satellite) + " " + std::to_string(s.seat) + " ";
        switch (s.kind) {
            case SoakStep::Kind::Medal: command("medal " + where + std::to_string(s.count)); break;
            case SoakStep::Kind::Coin:
                mDirty.insert({s.satellite, s.seat});
                command("coin " + where + std::to_string(s.count));
                break;
            case SoakStep::Kind::Button:
                mDirty.insert({s.satellite, s.seat});
                command("button " + where + s.button);
                break;
            case SoakStep::Kind::KillSatellite:
                // Wherever the program is: a batch counted and not yet stored
                // by the center is counted again, one stored is not.
                ++mKills;
                if (!restartSatellite(s.satellite))
                    fault("cannot kill and start " + soak::SoakCabinet::name(s.satellite));
                else
                    waitUp(s.satellite);
                break;
            case SoakStep::Kind::PowerCutSatellite: {
                // What the board counted reaches the center's records first:
                // medals still in a chute when the power goes are no ledger's.
                settle(s.satellite);
                ++mKills;
                // Every other cut comes in a payout, between two of its
                // medals: the rest is credit again, none paid twice.
                bool boardsOff = mFaults.empty() && mPowerCuts % 2 == 0 && cutInPayout(s.satellite);
                // The others too come while no hopper holds a medal: a payout
                // pressed at the last quiet point may still run, and a medal
                // dropped and not yet let go when the power goes is one no
                // count can tell from one never dropped (the satellite gives
                // it back as credit, as it does one asked for and not paid).
                if (!boardsOff && mFaults.empty()) {
                    boardsOff = boardsOffBetweenMedals(s.satellite);
                    if (!boardsOff) fault(soak::SoakCabinet::name(s.satellite) + "'s hoppers never stood clear");
                }
                ++mPowerCuts;
                startsOnTheStore(s.satellite);
                if (mFaults.empty() && !mCabinet.powerCutSatellite(s.satellite, boardsOff))
                    fault("cannot cut and restore the power of " + soak::SoakCabinet::name(s.satellite));
                else if (mFaults.empty())
                    waitUp(s.satellite);
                break;
            }
            case SoakStep::Kind::KillCenter:
                // The satellites show the lost link (error 55) until they
                // start again: the center is killed and starts again, then
                // each satellite, killed as well (its board running on) or,
                // in a run without such kills, with its board's power.
                if (!mCrashes)
                    for (uint32_t n = 1; n <= kSatellites; ++n) settle(n);
                stakeBeforeKill();
                // Their power goes while no hopper holds a medal (as a
                // satellite's alone does), before the center's.
                if (!mCrashes)
                    for (uint32_t n = 1; n <= kSatellites && mFaults.empty(); ++n)
                        if (!boardsOffBetweenMedals(n))
                            fault(soak::SoakCabinet::name(n) + "'s hoppers never stood clear");
                for (uint32_t n = 1; n <= kSatellites; ++n) startsOnTheStore(n);
                ++mKills;
                ++mCenterRestarts;
                if (!mCrashes) mPowerCuts += kSatellites;
                {
                    // The operator lowers it with no program of the old
                    // cabinet running, so that no satellite of it, still on
                    // the link while the center comes back, can carry the
                    // settings it held into the center's records: the center
                    // then starts after its satellites.
                    const bool lowering = mMaxPayout == 0;
                    for (uint32_t p = 0; p <= kSatellites && mFaults.empty(); ++p) {
                        const bool ok = p == soak::SoakCabinet::kCenter
                            ? mCabinet.kill(p) && (lowering || mCabinet.startAgain(p))
                            : mCrashes ? mCabinet.restart(p)
                                       : mCabinet.powerCutSatellite(p, true);
                        if (!ok) fault("cannot kill and start " + soak::SoakCabinet::name(p));
                    }
                    if (lowering && mFaults.empty() &&
                        !(lowerMaxPayout() && mCabinet.startAgain(soak::SoakCabinet::kCenter)))
                        fault("cannot kill and start " + soak::SoakCabinet::name(soak::SoakCabinet::kCenter));
                }
                for (uint32_t p = 0; p <= kSatellites && mFaults.empty(); ++p) waitUp(p);
                mPlay.centerRestarted();
                break;
            case SoakStep::Kind::KillCenterAlone: {
                // Wherever the center is (a round, a stake on a slot, a
                // payout booked): it starts again on its store, and each
                // satellite, running on, loses its session and finds the
                // center's new one.
                stakeBeforeKill();
                ++mKills;
                ++mCenterRestarts;
                const std::vector<size_t> lost = sessionLines(kSessionLostLine);
                soak::CenterCredits stored;
                const bool known = soak::SoakCenterRecord::read(centerStore(), &stored, nullptr);
                if (!mCabinet.kill(soak::SoakCabinet::kCenter)) {
                    fault("cannot kill the center");
                    break;
                }
                // Every other kill comes as a power cut in the write of the
                // center's next save, cut at a drawn byte: the center must
                // refuse the torn bank and start again on the whole one.
                soak::TornWrite torn;
                const bool tearing = mCenterRestarts % 2 == 1;
                if (tearing) {
                    std::string why;
                    const uint32_t cut = (mSeed * 2654435761u + mCenterRestarts * 40503u) % 8192u;
                    if (!soak::tearNextBank(centerStore(), cut, &torn, &why)) {
                        fault("cannot tear the center's store: " + why);
                        break;
                    }
                    ++mTornWrites;
                }
                if (!mCabinet.startAgain(soak::SoakCabinet::kCenter)) {
                    fault("cannot start the center again");
                    break;
                }
                if (!waitUp(soak::SoakCabinet::kCenter)) break;
                if (tearing && !torn.whole) {
                    const std::string refused = "bank " + std::to_string(torn.bank) + " is damaged";
                    mCabinet.current(soak::SoakCabinet::kCenter).takeOutput();
                    if (mCabinet.current(soak::SoakCabinet::kCenter).text().find(refused) == std::string::npos)
                        fault("the center did not refuse its store's bank " + std::to_string(torn.bank) +
                              ", torn at byte " + std::to_string(torn.cutAt));
                }
                mPlay.centerRestarted();
                relinked(lost);
                // A center started alone counts each station's medals and
                // coins from where the station's counters stand when its
                // first block reaches it, and the one batch of each that
                // its store did not hold yet with them: its totals of medals
                // and coins in stay the boards'. The medals the hopper paid
                // past the dead center's last record may be missing from
                // its paid-out total (never from the credit, which the
                // blocks bring back).
                if (known) lagAfterCenterAlone(stored);
                break;
            }
            case SoakStep::Kind::Stall: {
                // The PC stops where it is and goes on half a minute of the
                // boards' time later; a center held so long loses its
                // satellites, and a satellite held so long its session:
                // they find each other again.
                ++mStalls;
                const std::vector<size_t> lost = sessionLines(kSessionLostLine);
                if (!mCabinet.pause(s.satellite, true)) {
                    fault("cannot stop " + soak::SoakCabinet::name(s.satellite));
                    break;
                }
                mCabinet.boards().waitFrames(s.count);
                mCabinet.pause(s.satellite, false);
                relinked(lost, s.satellite);
                break;
            }
            case SoakStep::Kind::SilentBoard: {
                ++mBoardFaults;
                // The longest silence of the satellite's current start.
                auto& silence = mSilence[s.satellite];
                const size_t start = mCabinet.runs(s.satellite).size();
                if (silence.first != start) silence = {start, 0};
                silence.second = std::max(silence.second, s.count);
                mCabinet.boards().silence(s.satellite, s.count);
                break;
            }
            case SoakStep::Kind::GarbledReplies:
                ++mBoardFaults;
                mCabinet.boards().garble(s.satellite, s.count);
                break;
            case SoakStep::Kind::CenterGarbage:
                ++mBoardFaults;
                mCabinet.boards().centerGarbage(int(s.seat) + 1, s.count);
                break;
            case SoakStep::Kind::Quiet: {
                const auto began = std::chrono::steady_clock::now();
                quiet();
                const auto checked = std::chrono::steady_clock::now();
                spent("quiet", checked - began);
                if (mFaults.empty() && mStep + 1 < mPlan.size() && mMaxPayout != 0 && mAttendantCalls == 0)
                    attendantCall();
                if (mFaults.empty() && mStep + 1 < mPlan.size()) payouts();
                if (mFaults.empty() && mStep + 1 < mPlan.size()) bets();
                if (mFaults.empty() && mStep + 1 < mPlan.size()) modes();
                spent("bets", std::chrono::steady_clock::now() - checked);
                break;
            }
        }
    }

    // By satellite (index n - 1): how many lines of its current start hold `what`.
    std::vector<size_t> sessionLines(const char* what) {
        mCabinet.takeOutput();
        std::vector<size_t> n;
        for (uint32_t p = 1; p <= kSatellites; ++p) n.push_back(programtest::count(mCabinet.current(p).text(), what));
        return n;
    }

    // The center has gone and come back (or stopped and gone on): each
    // satellite that lost its session since `lostBefore` finds the center's
    // again, or shows an error that a new start ends (attend). A satellite
    // that kept its session within the bound of the loss's coming has
    // nothing to find.
    // `only`, when not 0, names the one satellite that may have lost it.
    void relinked(const std::vector<size_t>& lostBefore, uint32_t only = 0) {
        for (uint32_t n = 1; n <= kSatellites && mFaults.empty(); ++n) {
            if (only != 0 && n != only) continue;
            ProgramRun& run = mCabinet.current(n);
            const auto lostNow = [&] {
                run.takeOutput();
                return programtest::count(run.text(), kSessionLostLine) > lostBefore[n - 1] || showsError(run.text());
            };
            if (!within(lostNow, 15000, std::chrono::milliseconds(50), int(n))) continue;
            const bool back = within(
                [&] {
                    run.takeOutput();
                    return showsError(run.text()) ||
                        programtest::count(run.text(), kSessionBackLine) >=
                        programtest::count(run.text(), kSessionLostLine);
                },
                180000, std::chrono::milliseconds(50), int(n));
            if (!back) fault(soak::SoakCabinet::name(n) + " did not find the center's session again");
        }
    }

    // At some quiet points each seat with credit may press its payout
    // button; a seed presses one at its first quiet point with credit
    // anywhere if it has paid out none yet. The hopper pays while the run
    // goes on: the next quiet point waits for it. A seat whose coins wait
    // for their exchange, or with a stake on a slot, pays nothing by design
    // (its payout is interrupted until the coins are exchanged and the
    // stake played): it is not pressed. A press counts only while the
    // station lets its hopper pay (the round's phase), so the seed's first
    // payout is pressed until the hopper starts, within a bound.
    void payouts() {
        soak::CenterCredits center;
        if (!soak::SoakCenterRecord::read(centerStore(), &center, nullptr)) return;
        bool must = !mPayoutStarted;
        for (uint32_t n = 1; n <= kSatellites && mFaults.empty(); ++n)
            for (uint32_t seat = 0; seat < soak::SoakLedger::kSeats && mFaults.empty(); ++seat) {
                const uint32_t st = 2 * (n - 1) + seat;
                if (center.credit[st] == 0 || !mayPayOut(st, center) || aboveMaxPayout(center.credit[st]) ||
                    (mPayoutDraws() % 4 != 0 && !must))
                    continue;
                ++mPayoutPresses;
                mDirty.insert({n, seat});
                if (must) {
                    must = false;
                    mPayoutStarted = pressUntilPaying(n, seat);
                } else {
                    command("button " + std::to_string(n) + " " + std::to_string(seat) + " payout");
                }
            }
    }

    // No coins waiting for their exchange and no stake in play, as the
    // center's records and the stations' logs tell.
    bool mayPayOut(uint32_t st, const soak::CenterCredits& center) const {
        if (center.coinsIn[st] > center.coinsToCredit[st] + center.coinsToStake[st]) return false;
        return mPlay.of(st).inPlay() == 0;
    }

    // A seat of satellite n with credit presses its payout button, and the
    // boards lose their power once its hopper has paid a medal or more and
    // stands between two: true then (the boards are off); false, the
    // power untouched, when no seat may pay or the payout ended first.
    bool cutInPayout(uint32_t n) {
        soak::CenterCredits center;
        if (!soak::SoakCenterRecord::read(centerStore(), &center, nullptr)) return false;
        for (uint32_t seat = 0; seat < soak::SoakLedger::kSeats; ++seat) {
            const uint32_t st = 2 * (n - 1) + seat;
            if (center.credit[st] < 2 || !mayPayOut(st, center) || aboveMaxPayout(center.credit[st])) continue;
            const uint64_t paid = mCabinet.boards().counts(n, seat).paidOut;
            ++mPayoutPresses;
            mDirty.insert({n, seat});
            if (!pressUntilPaying(n, seat)) return false;
            mPayoutStarted = true;
            const bool cut =
                testing_wait::eventually([&] { return mCabinet.boards().powerOffBetweenMedals(n, seat, paid + 1); },
                                         60000, std::chrono::milliseconds(1));
            if (cut) {
                std::printf("soak seed %u: power cut of satellite %u in a payout of ST%u, %llu medals paid\n", mSeed, n,
                            st + 1, static_cast<unsigned long long>(mCabinet.boards().counts(n, seat).paidOut - paid));
                std::fflush(stdout);
            }
            return cut;
        }
        return false;
    }

    // The boards of satellite n lose their power once both its hoppers
    // stand clear (none holds a medal), within a bound: true then.
    bool boardsOffBetweenMedals(uint32_t n) {
        return testing_wait::eventually([&] { return mCabinet.boards().powerOffBetweenMedals(n, 0, 0); }, 60000,
                                        std::chrono::milliseconds(1));
    }

    // The operator lowers the maximum payout to its least while the center
    // is down with its satellites (its store's setting, which the center
    // starts on and gives each satellite as it joins), once in a seed: from
    // then on a seat with more credit calls the attendant. (Satellites that
    // run on while the center starts again alone keep the settings they
    // had: the run lowers it only where they start again as well.)
    bool lowerMaxPayout() {
        if (mMaxPayout != 0) return true;
        std::string why;
        mMaxPayout = soak::lowerMaxPayout(centerStore(), &why);
        if (mMaxPayout == 0) fault("cannot lower the maximum payout: " + why);
        return mMaxPayout != 0;
    }
    bool aboveMaxPayout(uint64_t credit) const { return mMaxPayout != 0 && credit > mMaxPayout; }

    // What the attendant paid by hand at the seat, as its satellite told
    // it in every start ("seat S: N medals paid by hand, credit C").
    uint64_t handPaid(uint32_t n, uint32_t seat) const {
        uint64_t medals = 0;
        const std::string head = "mechanics board: seat " + std::to_string(seat) + ": ";
        for (const auto& run : mCabinet.runs(n)) {
            const std::string& text = run->text();
            for (size_t at = text.find(kByHandLine); at != std::string::npos; at = text.find(kByHandLine, at + 1)) {
                const size_t line = text.rfind('\n', at);
                const size_t from = line == std::string::npos ? 0 : line + 1;
                const size_t h = text.find(head, from);
                if (h == std::string::npos || h > at) continue;
                medals += strtoull(text.c_str() + h + head.size(), nullptr, 10);
            }
        }
        return medals;
    }
    uint64_t handPaid() const {
        uint64_t medals = 0;
        for (uint32_t n = 1; n <= kSatellites; ++n)
            for (uint32_t seat = 0; seat < soak::SoakLedger::kSeats; ++seat) medals += handPaid(n, seat);
        return medals;
    }

    // A seat with credit puts in medals above the maximum payout and presses
    // its payout button (taken in the round's bet time, so pressed until it
    // is): the station calls the attendant, at once as the run set the
    // cabinet up (or once the hopper has paid the maximum), who confirms
    // with TEST and pays the rest of the credit by hand.
    void attendantCall() {
        soak::CenterCredits center;
        if (!soak::SoakCenterRecord::read(centerStore(), &center, nullptr)) return;
        if (center.maxPayout != mMaxPayout) {
            fault("the center's store holds a maximum payout of " + std::to_string(center.maxPayout) + ", not the " +
                  std::to_string(mMaxPayout) + " the run set");
            return;
        }
        // The seat with the most credit, of those that may pay out: the
        // medals go in a batch at a time, each once the center's store holds
        // the last.
        std::vector<uint32_t> order;
        for (uint32_t st = 0; st < 2 * kSatellites; ++st)
            if (mayPayOut(st, center)) order.push_back(st);
        std::stable_sort(order.begin(), order.end(),
                         [&](uint32_t a, uint32_t b) { return center.credit[a] > center.credit[b]; });
        for (const uint32_t st : order) {
            if (!mFaults.empty()) return;
            const uint32_t n = st / 2 + 1, seat = st % 2;
            if (!inMainGame(n, seat)) continue;
            ++mAttendantTries;
            mDirty.insert({n, seat});
            const std::string where = std::to_string(n) + " " + std::to_string(seat);
            if (!aboveMaxPayout(center.credit[st])) {
                // The medals go in while the seat's selector is open; what
                // the board returned because the seat closed it meanwhile
                // (a dice turn, a network error shown) goes in again once it
                // opens. The bound starts again with each batch the credit
                // takes (the medals put in end it).
                bool above = false;
                for (uint32_t batch = 0; !above && mFaults.empty() && batch < kAttendantBatches; ++batch) {
                    if (!within([&] { return mCabinet.boards().counts(n, seat).medalSelectorOpen; }, 300000,
                                std::chrono::milliseconds(50), int(n)))
                        break;
                    const uint64_t rejected = mCabinet.boards().counts(n, seat).medalsRejected;
                    command("medal " + where + " " + std::to_string(mMaxPayout + kAboveMaxPayout - center.credit[st]));
                    while (!above && mFaults.empty()) {
                        const uint32_t from = center.credit[st];
                        within(
                            [&] {
                                read();
                                if (!soak::SoakCenterRecord::read(centerStore(), &center, nullptr)) return false;
                                above = aboveMaxPayout(center.credit[st]);
                                return above || center.credit[st] > from;
                            },
                            60000, std::chrono::milliseconds(50));
                        if (!above && center.credit[st] <= from) break;
                    }
                    if (mCabinet.boards().counts(n, seat).medalsRejected == rejected) break;
                }
                if (!above) {
                    fault("ST" + std::to_string(st + 1) + "'s credit did not rise above the maximum payout (" +
                          std::to_string(center.credit[st]) + "; its medal selector " +
                          (mCabinet.boards().counts(n, seat).medalSelectorOpen ? "open" : "closed") + ", " +
                          std::to_string(mCabinet.boards().counts(n, seat).medalsRejected) +
                          " medals returned by its board)");
                    return;
                }
            }
            const std::string called = "mechanics board: seat " + std::to_string(seat) + kAttendantCallLine;
            const std::string paying = "mechanics board: seat " + std::to_string(seat) + ": paying out ";
            ProgramRun& run = mCabinet.current(n);
            const auto calls = [&] {
                run.takeOutput();
                return programtest::count(run.text(), called);
            };
            const size_t before = calls(), payingBefore = programtest::count(run.text(), paying);
            bool call = false;
            for (uint32_t i = 0; i < kFirstPayoutPresses && !call && mFaults.empty(); ++i) {
                ++mPayoutPresses;
                command("button " + where + " payout");
                call = testing_wait::eventually(
                    [&] { return calls() > before || programtest::count(run.text(), paying) > payingBefore; }, 1500,
                    std::chrono::milliseconds(20));
            }
            // A hopper that pays the maximum first (five medals a second)
            // calls once it has; one that pays it all ends (the next quiet
            // point waits for it).
            if (call && calls() == before)
                within([&] { return calls() > before || mCabinet.boards().counts(n, seat).hopperIdle; }, 300000,
                       std::chrono::milliseconds(50), int(n));
            // One seat a quiet point: a press outside the bet time tries
            // again at the next.
            if (calls() > before) answerCalls();
            return;
        }
    }

    // Each attendant call a satellite's current start has made and not yet
    // settled is confirmed with TEST (pressed again until the satellite
    // tells what it paid by hand), and the center's store must hold that
    // in the seat's paid-out total beside the hopper's medals before the
    // run goes on.
    void answerCalls() {
        for (uint32_t n = 1; n <= kSatellites && mFaults.empty(); ++n)
            for (uint32_t seat = 0; seat < soak::SoakLedger::kSeats && mFaults.empty(); ++seat) {
                const uint32_t st = 2 * (n - 1) + seat;
                ProgramRun& run = mCabinet.current(n);
                const std::string head = "mechanics board: seat " + std::to_string(seat);
                const auto settled = [&] {
                    run.takeOutput();
                    return countSeatLines(run.text(), head + ": ", kByHandLine);
                };
                if (programtest::count(run.text(), head + kAttendantCallLine) <= settled()) continue;
                mDirty.insert({n, seat});
                const size_t before = settled();
                bool done = false;
                for (uint32_t i = 0; i < kAttendantPresses && !done && mFaults.empty(); ++i) {
                    command("button " + std::to_string(n) + " " + std::to_string(seat) + " test");
                    done = testing_wait::eventually([&] { return settled() > before; }, 3000,
                                                    std::chrono::milliseconds(20));
                }
                if (!done) {
                    fault("the attendant's TEST did not settle the call of ST" + std::to_string(st + 1));
                    return;
                }
                ++mAttendantCalls;
                read();
                const uint64_t hand = handPaid(n, seat);
                std::printf("soak seed %u: attendant call at ST%u settled, %llu medals paid by hand in all\n", mSeed,
                            st + 1, static_cast<unsigned long long>(hand));
                std::fflush(stdout);
                soak::CenterCredits center;
                const Lag lag = mLag.count(st) ? mLag.at(st) : Lag{};
                const uint64_t out = mCabinet.boards().counts(n, seat).paidOut + hand;
                if (!within(
                        [&] {
                            return soak::SoakCenterRecord::read(centerStore(), &center, nullptr) &&
                                center.paidOut[st] <= out && center.paidOut[st] + lag.paidOut >= out;
                        },
                        30000, std::chrono::milliseconds(50)))
                    fault("ST" + std::to_string(st + 1) + ": the center's paid-out total " +
                          std::to_string(center.paidOut[st]) + " does not hold the hopper's " +
                          std::to_string(out - hand) + " medals and the " + std::to_string(hand) +
                          " the attendant paid by hand");
            }
    }

    // Lines of `text` that start with `head` and hold `what`.
    static size_t countSeatLines(const std::string& text, const std::string& head, const char* what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
            const size_t line = text.rfind('\n', at);
            const size_t h = text.find(head, line == std::string::npos ? 0 : line + 1);
            if (h != std::string::npos && h < at) ++n;
        }
        return n;
    }

    bool pressUntilPaying(uint32_t n, uint32_t seat) {
        const std::string started = "mechanics board: seat " + std::to_string(seat) + ": paying out ";
        ProgramRun& run = mCabinet.current(n);
        const auto paying = [&] {
            run.takeOutput();
            return programtest::count(run.text(), started);
        };
        const size_t before = paying();
        for (uint32_t i = 0; i < kFirstPayoutPresses && mFaults.empty(); ++i) {
            command("button " + std::to_string(n) + " " + std::to_string(seat) + " payout");
            if (testing_wait::eventually([&] { return paying() > before; }, 1500, std::chrono::milliseconds(20)))
                return true;
        }
        return false;
    }

    // What the hoppers paid past the center's last record before it was
    // killed alone, by station: its total of medals out may fall short of
    // the boards' by that much at most (and, once a quiet point has found
    // it shorter by less, by that less). Its totals of medals and coins in
    // may not: the lags of those stay 0.
    void lagAfterCenterAlone(const soak::CenterCredits& stored) {
        for (uint32_t n = 1; n <= kSatellites; ++n)
            for (uint32_t seat = 0; seat < soak::SoakLedger::kSeats; ++seat) {
                const uint32_t st = 2 * (n - 1) + seat;
                const auto c = mCabinet.boards().counts(n, seat);
                Lag& lag = mLag[st];
                const uint64_t out = c.paidOut + handPaid(n, seat);
                lag.paidOut += out > stored.paidOut[st] ? out - stored.paidOut[st] : 0;
            }
    }

    // The seat's medals as counted from the cabinet's outside and by the
    // run's model of the round (SoakModel.h): the boards' medals and coins
    // in and hopper out, the stakes the stations took, what the payout
    // table gave each settled slot and the stakes given back give the
    // seat's credit, bets and wins, which the center's records must hold;
    // the stakes in play are the model's, no slack. The center's records
    // of medals and coins in and medals out agree with the board's own
    // counts. False, with the seat, the quiet point and the three sides'
    // counts, otherwise.
    bool outsideBalance(uint32_t n, uint32_t seat, int64_t* inPlay, std::string* why) {
        const uint32_t st = 2 * (n - 1) + seat;
        soak::CenterCredits center;
        if (!soak::SoakCenterRecord::read(centerStore(), &center, why)) return false;
        const auto c = mCabinet.boards().counts(n, seat);
        const soak::SoakPlay::Totals play = mPlay.of(st);
        soak::SeatSides sides;
        sides.medalsIn = c.medalsAccepted;
        sides.coinsIn = c.coinsAccepted;
        sides.paidOut = c.paidOut;
        sides.paidByHand = handPaid(n, seat);
        sides.centerCredit = center.credit[st];
        sides.centerBet = center.bet[st];
        sides.centerWon = center.won[st];
        sides.coinsExchanged = uint64_t(center.coinsToCredit[st]) + center.coinsToStake[st];
        sides.staked = mTouchStakes.count(st) ? mTouchStakes.at(st) : 0;
        sides.loggedStakes = play.betMedals;
        sides.settledBet = play.settledBetMedals;
        sides.won = play.settledWinMedals;
        sides.modeWon = play.modeWonMedals();
        sides.luckyWon = play.luckyWonMedals;
        sides.luckyBooked = play.luckyBookedMedals;
        sides.returned = play.givenBack();
        sides.mustResolve = play.mustResolve;
        std::string differs;
        const soak::SeatReckoning r = soak::reckonSeat(sides, kMedalsPerCoin, &differs);
        *why = "quiet point " + std::to_string(mQuiet) + ", satellite " + std::to_string(n) + " seat " +
            std::to_string(seat) + " (ST" + std::to_string(st + 1) + "): the boards took " +
            std::to_string(c.medalsAccepted) + " medals and " + std::to_string(c.coinsAccepted) +
            " coins and paid out " + std::to_string(c.paidOut) + "; the center's records hold medals in " +
            std::to_string(center.medalsIn[st]) + ", coins in " + std::to_string(center.coinsIn[st]) + " (exchanged " +
            std::to_string(sides.coinsExchanged) + "), credit " + std::to_string(center.credit[st]) + ", paid out " +
            std::to_string(center.paidOut[st]) + ", bet " + std::to_string(center.bet[st]) + ", won " +
            std::to_string(center.won[st]) + "; the model: " + std::to_string(play.bets) + " stakes of " +
            std::to_string(play.betMedals) + " (" + std::to_string(play.returnedMedals) + " given back, " +
            std::to_string(play.undoneMedals) + " undone by a start), " + std::to_string(play.settled) +
            " settled for " + std::to_string(play.settledBetMedals) + " with " + std::to_string(play.settledWins) +
            " wins of " + std::to_string(play.settledWinMedals) + " (the seat booked " +
            std::to_string(play.wonMedals) +
            (sides.modeWon ? ", " + std::to_string(sides.modeWon) + " of them in the modes beyond their slots"
                           : std::string()) +
            (play.luckySettled ? "; " + std::to_string(play.luckySettled) + " lucky challenges settled for " +
                     std::to_string(play.luckyBetMedals) + ", the table gives " + std::to_string(play.luckyWonMedals) +
                     ", the seat booked " + std::to_string(play.luckyBookedMedals)
                               : std::string()) +
            "): medals in + coins x " + std::to_string(kMedalsPerCoin) + " = " + std::to_string(r.left) + " = credit " +
            std::to_string(r.credit) + " + paid out " + std::to_string(c.paidOut) + " + paid by hand " +
            std::to_string(sides.paidByHand) + " + stakes in play " + std::to_string(r.inPlay) + " + coins waiting " +
            std::to_string(r.coinsWaiting) + " x " + std::to_string(kMedalsPerCoin) + " + (bets " +
            std::to_string(play.settledBetMedals) + " - wins " +
            std::to_string(play.settledWinMedals + sides.modeWon + sides.luckyWon) + ")";
        *inPlay = r.inPlay;
        // The center's totals are the boards' counts, less at most what a
        // center killed alone had not yet recorded.
        const auto differ = [&](const char* what, uint64_t centers, uint64_t boards, uint64_t lag) {
            if (centers > boards || centers + lag < boards)
                differs += std::string(differs.empty() ? "" : "; ") + "the center's " + what + " " +
                    std::to_string(centers) + " are not the boards' " + std::to_string(boards) +
                    (lag ? " (less at most " + std::to_string(lag) + " unrecorded when the center was killed alone)"
                         : std::string());
        };
        const Lag lag = mLag.count(st) ? mLag.at(st) : Lag{};
        differ("medals in", center.medalsIn[st], c.medalsAccepted, lag.medalsIn);
        differ("medals paid out (the hoppers' and by hand)", center.paidOut[st], c.paidOut + sides.paidByHand,
               lag.paidOut);
        differ("coins in", center.coinsIn[st], c.coinsAccepted, lag.coinsIn);
        mShortTotals[st] = c.medalsAccepted - std::min<uint64_t>(c.medalsAccepted, center.medalsIn[st]);
        if (differs.empty()) {
            // What the center has caught up on since is no longer allowed.
            if (mLag.count(st)) {
                Lag& held = mLag[st];
                held.medalsIn = std::min<uint64_t>(held.medalsIn, c.medalsAccepted - center.medalsIn[st]);
                held.paidOut = std::min<uint64_t>(held.paidOut, c.paidOut + sides.paidByHand - center.paidOut[st]);
                held.coinsIn = std::min<uint64_t>(held.coinsIn, c.coinsAccepted - center.coinsIn[st]);
            }
            return true;
        }
        *why += ": " + differs;
        return false;
    }

    void command(const std::string& line) {
        const std::string answer = mCabinet.boards().command(line);
        if (answer.rfind("ok: ", 0) != 0) fault("the board simulator refused \"" + line + "\": " + answer);
    }

    // Every hopper still and every medal the boards took counted, and the
    // center's records agree with every seat whose credit is known.
    void quiet() {
        ++mQuiet;
        const bool last = mStep + 1 == mPlan.size();
        if (last) mStakesAtEnd.clear();
        for (uint32_t n = 1; n <= kSatellites; ++n) quietSatellite(n);
        for (uint32_t n = 1; n <= kSatellites; ++n)
            for (uint32_t seat = 0; seat < soak::SoakLedger::kSeats; ++seat) {
                if (!mLedger.creditKnown(n, seat)) continue;
                ++mChecks;
                const uint32_t station = 2 * (n - 1) + seat;
                soak::CenterCredits center;
                std::string why;
                const bool agrees = within(
                    [&] {
                        // A round's win or payout may move the credit meanwhile.
                        read();
                        if (!mLedger.creditKnown(n, seat)) return true;
                        const uint64_t want = mLedger.lastCredit(n, seat);
                        if (!soak::SoakCenterRecord::read(centerStore(), &center, &why)) return false;
                        why = "the center's records hold credit " + std::to_string(center.credit[station]) +
                            " for station " + std::to_string(station) + ", satellite " + std::to_string(n) + " seat " +
                            std::to_string(seat) + " shows " + std::to_string(want);
                        return center.credit[station] == want;
                    },
                    30000, std::chrono::milliseconds(50));
                if (!agrees) fault(why);
            }
        // Every seat counted from the outside.
        for (uint32_t n = 1; n <= kSatellites; ++n)
            for (uint32_t seat = 0; seat < soak::SoakLedger::kSeats; ++seat) {
                ++mChecks;
                const uint32_t st = 2 * (n - 1) + seat;
                std::string why;
                int64_t inPlay = 0;
                // A stake given back meanwhile (a session lost at the quiet
                // point) moves the center's credit and the station's log
                // line alike: the model reads the line on each look.
                const bool agrees = within(
                    [&] {
                        read();
                        return outsideBalance(n, seat, &inPlay, &why);
                    },
                    30000, std::chrono::milliseconds(50));
                if (agrees && inPlay > 0) {
                    ++mStakesInPlay;
                    if (last) mStakesAtEnd += " ST" + std::to_string(st + 1) + " " + std::to_string(inPlay);
                }
                if (!agrees) fault(why);
                // The center holds what the board took: a seat whose count
                // since a kill was only a bound takes the board's.
                if (agrees) mLedger.settleCount(n, seat, mCabinet.boards().counts(n, seat).medalsAccepted);
            }
        mDirty.clear();
        // How far the run has got: a long seed stopped before its end
        // still tells the quiet points it passed.
        if (mFaults.empty())
            std::cout << "seed " << mSeed << ": quiet point " << mQuiet << " at step " << mStep + 1 << " of "
                      << mPlan.size() << " balanced, " << mChecks << " seat checks, board frame "
                      << mCabinet.boards().frames() << std::endl;
    }

    // Nothing of satellite n's play on its way: every medal its board took
    // counted, the board back at its zero batch, and the center's stored
    // records holding all of it, its coins as well. A power cut takes the
    // board down as well: medals in its chute are lost with it, and are no
    // ledger's.
    void settle(uint32_t n) {
        quietSatellite(n);
        for (uint32_t seat = 0; seat < soak::SoakLedger::kSeats && mFaults.empty(); ++seat) {
            const uint32_t st = 2 * (n - 1) + seat;
            soak::CenterCredits center;
            std::string why;
            const bool settled = within(
                [&] {
                    const auto c = mCabinet.boards().counts(n, seat);
                    why = "satellite " + std::to_string(n) + " seat " + std::to_string(seat) + " does not settle";
                    if (!c.countersSettled || !soak::SoakCenterRecord::read(centerStore(), &center, &why)) return false;
                    // Coins as medals: what the board took, less what a
                    // center killed alone did not record.
                    const Lag lag = mLag.count(st) ? mLag.at(st) : Lag{};
                    why = "station " + std::to_string(st) + ": the board took " + std::to_string(c.medalsAccepted) +
                        " medals and " + std::to_string(c.coinsAccepted) + " coins, the center's records hold " +
                        std::to_string(center.medalsIn[st]) + " and " + std::to_string(center.coinsIn[st]) +
                        (lag.medalsIn + lag.coinsIn ? " (less at most " + std::to_string(lag.medalsIn) + " and " +
                                 std::to_string(lag.coinsIn) + " unrecorded when the center was killed alone)"
                                                    : std::string());
                    return center.medalsIn[st] <= c.medalsAccepted &&
                        center.medalsIn[st] + lag.medalsIn >= c.medalsAccepted &&
                        center.coinsIn[st] <= c.coinsAccepted && center.coinsIn[st] + lag.coinsIn >= c.coinsAccepted;
                },
                30000, std::chrono::milliseconds(20));
            if (!settled) fault(why);
        }
    }

    // Each medal batch goes to the board's next one only once the center's
    // store holds it, so on a machine that holds the programs back the
    // satellite counts slowly: the wait's bound starts again with each batch
    // it counts (a few times the bound at most), and a count that stands
    // still for the whole bound fails.
    void quietSatellite(uint32_t n) {
        for (uint32_t seat = 0; seat < soak::SoakLedger::kSeats; ++seat) {
            ++mChecks;
            std::string why;
            bool balanced = false;
            for (uint32_t rounds = 0; rounds < kCountingRounds; ++rounds) {
                const uint64_t before = mLedger.medalsCounted(n, seat);
                bool counting = false;
                within(
                    [&] {
                        read();
                        const auto c = mCabinet.boards().counts(n, seat);
                        balanced = c.hopperIdle &&
                            mLedger.balanced(
                                n, seat, soak::SeatBoardCounts{c.medalsAccepted, c.paidOut, c.countersSettled}, &why);
                        counting = mLedger.medalsCounted(n, seat) != before;
                        return balanced || counting;
                    },
                    60000, std::chrono::milliseconds(20));
                if (balanced || !counting) break;
            }
            if (!balanced)
                fault(why.empty() ? "the hopper of satellite " + std::to_string(n) + " seat " + std::to_string(seat) +
                              " does not stop"
                                  : why);
        }
    }

    uint32_t mSeed;
    bool mCrashes;
    soak::SoakCabinet mCabinet;
    std::vector<SoakStep> mPlan;
    soak::SoakLedger mLedger;
    std::set<std::pair<uint32_t, uint32_t>> mDirty;
    soak::SoakPlay mPlay;
    std::mt19937 mBetDraws;
    std::mt19937 mPayoutDraws;
    std::mt19937 mBallDraws;
    uint32_t mKillsWithStakes = 0;  // center kills that met a stake on a slot
    uint32_t mPlayOutRounds = 0;  // the rounds played out at the end
    uint64_t mPlayOutFrames = 0;  // board frames they took to settle
    uint32_t mPlayOutFirstBall = 0;
    uint32_t mPlayOutBalls = 0;  // the balls chosen meanwhile
    struct Lag {
        uint64_t medalsIn = 0;
        uint64_t paidOut = 0;
        uint64_t coinsIn = 0;
    };
    std::map<uint32_t, Lag> mLag;  // by station: see lagAfterCenterAlone
    std::map<uint32_t, uint64_t>
        mShortTotals;  // by station: the center's medals in short of the boards' at the last check
    uint32_t mPayoutPresses = 0;
    uint32_t mMaxPayout = 0;  // the maximum payout once the run has lowered it
    uint32_t mAttendantCalls = 0;  // confirmed, each with what went by hand
    uint32_t mAttendantTries = 0;
    bool mPayoutStarted = false;  // a press of the seed has started a hopper
    uint64_t mCoins = 0;
    uint64_t mPaidOut = 0;
    uint32_t mPowerCuts = 0;
    uint32_t mTornWrites = 0;
    uint32_t mCenterRestarts = 0;
    uint32_t mStalls = 0;
    uint32_t mBetTries = 0;
    uint32_t mBetTouches = 0;
    std::map<uint32_t, uint64_t> mTouchStakes;  // by station: the medals the run's touches staked
    uint32_t mSlotTries[kSlots] = {};  // bets tried, by slot
    uint32_t mSlotBets[kSlots] = {};  // bets the stations took, by slot
    uint32_t mCoinLends = 0;  // coins lent as medals by a touch, for a stake
    uint32_t mBetsMoved = 0;  // taken on another slot than tried: a view change came between
    uint32_t mBetsRefused = 0;
    uint32_t mBetsNotInMain = 0;
    uint32_t mBetsBeside = 0;  // tries in which the satellite's other station bet
    uint32_t mBetsStaked = 0;  // seats not touched: a stake of theirs still in play
    uint32_t mStakesInPlay = 0;  // seat checks that found medals staked on a slot yet to play
    std::string mStakesAtEnd;  // by station, at the last quiet point
    std::vector<std::string> mFaults;
    size_t mStep = ~size_t(0);
    uint32_t mKills = 0;
    uint32_t mBoardFaults = 0;
    std::map<SoakStep::Kind, uint32_t> mInjected;  // faults applied, by kind
    uint32_t mChecks = 0;
    uint32_t mQuiet = 0;
    uint64_t mAccepted = 0;
    uint64_t mRejected = 0;
    std::string mBoardTotals;
    std::string mCenterTotals;
    std::map<std::string, double> mSpent;  // seconds, by what was done
    // By satellite: its number of starts and the longest board silence since the last.
    std::map<uint32_t, std::pair<size_t, uint32_t>> mSilence;
    uint32_t mComErrorCount = 0;
    uint32_t mStoppedStarts = 0;
    std::string mComErrors;  // each latched communication error, with the silence before it
    Mode mMode;  // the seed's planned mode
    uint32_t mModeTries = 0;
    uint32_t mJackpotScripts = 0;  // the jackpot challenges' scripts of eighteen pockets
    uint32_t mLuckyBalls = 0;  // the balls chosen for the lucky challenge's rounds
    std::set<size_t> mLuckyPlayed;  // the lucky challenges (in mGames) the run played
    uint32_t mLuckyTouchBets = 0;  // the lucky challenge's stakes the touches placed
    uint32_t mLuckyChallengeBalls = 0;  // the lucky challenge's balls
    uint32_t mLuckyPocketBalls = 0;  // of them, those in a lucky pocket
    std::vector<std::string> mGames;  // the center's games, every start of it
    std::vector<std::string> mModes;  // the modes among them, as first reached
    std::map<size_t, size_t> mCenterScanned;  // by start of the center: its text read for games
};

class Soak : public testing::TestWithParam<uint32_t> {};

TEST_P(Soak, Seed) {
    const uint32_t seed = GetParam();
    const bool full = fullRun();
    if (!full && seed > kShortSeeds)
        GTEST_SKIP() << "seed " << seed << " runs with QEL_SOAK_FULL=1 (scripts/test soak)";
    SoakRun run(seed, full ? 36000 : 3600, true);
    const std::vector<std::string> faults = run.run();
    std::cout << run.line(faults) << std::endl;
    // A whole run's record gathers every seed's line (scripts/test soak).
    if (const char* lines = getenv("QEL_SOAK_LINES"); lines && lines[0]) {
        if (FILE* f = fopen(lines, "a")) {
            fprintf(f, "%s\n", run.line(faults).c_str());
            fclose(f);
        }
    }
    std::cout << run.summary() << std::endl;
    RecordProperty("soak", run.summary());
    // QEL_SOAK_LOGS=<folder> keeps every program's whole output (every
    // start of it) there, one file a program and seed, failed or not.
    if (const char* logs = getenv("QEL_SOAK_LOGS"); logs && logs[0]) {
        for (uint32_t p = 0; p <= kSatellites; ++p) {
            const std::string path = std::string(logs) + "/seed" + std::to_string(seed) + "_" +
                (p == 0 ? std::string("center") : "satellite" + std::to_string(p)) + ".log";
            if (FILE* f = fopen(path.c_str(), "w")) {
                const std::string text = run.transcript(p);
                fwrite(text.data(), 1, text.size(), f);
                fclose(f);
            }
        }
    }
    std::string all;
    for (const std::string& f : faults) all += f + "\n";
    for (uint32_t p = 0; p <= kSatellites && !faults.empty(); ++p) {
        // The end of each program's output (every start of it).
        const std::string text = run.transcript(p);
        all +=
            "---- " + soak::SoakCabinet::name(p) + " ----\n" + text.substr(text.size() > 6000 ? text.size() - 6000 : 0);
    }
    EXPECT_TRUE(faults.empty()) << run.line(faults) << "\n" << all;
}

// Named by their seeds: Seeds/Soak.Seed/1 runs seed 1.
INSTANTIATE_TEST_SUITE_P(Seeds, Soak, testing::Range(1u, 21u),
                         [](const testing::TestParamInfo<uint32_t>& info) { return std::to_string(info.param); });

}  // namespace soak_test
