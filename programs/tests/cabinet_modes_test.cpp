// The whole cabinet played headless through the center's special games:
// one center and three satellites on null devices, every board simulated in
// the test (as the soak's cabinet, without its faults). Players put medals
// in and bet on the stations' slots through the satellites' automation
// harness while the center plays its normal game; an operator at ST2 gives
// the station a jackpot chance on its test mode's service page (test
// button, MAINTENANCE MENU, SERVICE MENU, SERVICE JPC STOCK SETTING, "JPC
// STOCK +1"), so that after the round the center's next game is the jackpot
// challenge. The challenge's balls fall into every main pocket in turn (the
// center's board simulator takes a script of pockets), which clears it, and
// a cleared challenge is followed by the premium game. The center's games
// in the order they came are the session's trace; at the end no program
// has logged a resource it did not find or load, and every seat's ledger
// in its satellite's log agrees line by line, its medals in being those put
// in there.
//
// With QEL_CABINET_EMERGENCY=1 the players go on betting at three stations
// round after round until the center has played 45 minutes and permits its
// emergency: the sea battle comes after the next normal game, the three
// stations bet in it (its entrants), and the session waits for its end (and
// for the lucky challenge a won battle hands its boss on to).
//
// A satellite killed and started again in the middle of the play: once it
// is back, every station bets again (the other PCs' within the center's
// next two games).
//
// The session runs only when QEL_CABINET_MODES=1 asks for it: it plays for
// some minutes (many more on two cores), and a satellite whose board latches
// its communication error under load holds it until its time-out.
// QEL_CABINET_MODES_SEED chooses the seed of the boards. QEL_CABINET_EXPO=1
// runs the session to the sea battle of the trade-show page.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "programs/tests/ProgramRun.h"
#include "programs/tests/SoakCabinet.h"
#include "programs/tests/SoakCenterRecord.h"

namespace cabinet_modes_test {

using programtest::count;

// A game of the center lasts as long as its balls do, each launched once
// every station has shown the last one: a normal game's round takes two to
// three minutes on an idle machine, many more on a loaded one. What waits
// for a game has no bound of its own (the test's time-out reports a game
// that never ends).
constexpr int kGameMs = std::numeric_limits<int>::max();
// The center permits its emergency after this much play (seconds).
constexpr int kEmergencySeconds = 2700;

// The medals the players put in (satellite, seat, count), and the seats
// that bet: the first seat of each satellite (ST1, ST3, ST5).
struct Insert {
    uint32_t satellite, seat, medals;
};
constexpr Insert kInserts[] = {{1, 0, 300}, {2, 0, 300}, {3, 0, 300}, {2, 1, 20}};
// The middle slot's bet area on a station's screen, as the play session
// touches it.
constexpr int32_t kBetX100 = 50400;
constexpr int32_t kBetY100 = 62500;

const std::string kGame = "cQelGameControlCenter: game ";
// The seed of the simulated boards (where the round's balls fall).
constexpr uint32_t kSeed = 4;

class CabinetModes : public testing::Test {
protected:
    CabinetModes() : cabinet(options()) {}
    // The boards' seed: QEL_CABINET_MODES_SEED, or kSeed.
    static soak::SoakCabinetOptions options() {
        soak::SoakCabinetOptions o;
        const char* seed = getenv("QEL_CABINET_MODES_SEED");
        o.seed = seed && *seed ? uint32_t(strtoul(seed, nullptr, 10)) : kSeed;
        return o;
    }

    // The four programs' output goes on into cabinet_modes_logs/ in the
    // test's folder as it comes (the session runs long); a failed session
    // shows the last lines of each.
    void SetUp() override { mkdir("cabinet_modes_logs", 0755); }
    void TearDown() override {
        for (uint32_t p = 0; p <= 3 && mUp; ++p) {
            const std::string text = log(p);
            if (HasFailure())
                std::printf("---- %s (cabinet_modes_logs/%s.log), its last lines:\n%s\n", kNames[p], kNames[p],
                            programtest::tailOf(text, 40).c_str());
        }
    }

    // What program p (0 the center, 1 to 3 the satellites) has written.
    std::string log(uint32_t p) {
        cabinet.takeOutput();
        const std::string& text = cabinet.current(p).text();
        if (mKept[p] < text.size()) {
            if (FILE* out = std::fopen(("cabinet_modes_logs/" + std::string(kNames[p]) + ".log").c_str(),
                                       mKept[p] ? "ab" : "wb")) {
                std::fwrite(text.data() + mKept[p], 1, text.size() - mKept[p], out);
                std::fclose(out);
            }
            mKept[p] = text.size();
        }
        return text;
    }

    // Until program p's output holds the text from `from` on; where it
    // starts then.
    size_t waitFor(uint32_t p, const std::string& text, size_t from = 0, int boundMs = testing_wait::kPatienceMs) {
        size_t at = std::string::npos;
        testing_wait::eventually(
            [&] {
                // The other programs' output goes on into their files meanwhile.
                for (uint32_t q = 0; q <= 3; ++q)
                    if (q != p) log(q);
                return (at = log(p).find(text, from)) != std::string::npos;
            },
            boundMs, std::chrono::milliseconds(100));
        return at;
    }

    // The center's games in the order they came, from `from` on.
    std::vector<std::string> games(size_t from = 0) {
        const std::string text = log(0);
        std::vector<std::string> out;
        for (size_t at = text.find(kGame, from); at != std::string::npos; at = text.find(kGame, at + 1)) {
            const size_t eol = text.find('\n', at);
            if (eol == std::string::npos) break;
            out.push_back(text.substr(at + kGame.size(), eol - at - kGame.size()));
        }
        return out;
    }
    std::string trace() {
        std::string t;
        for (const std::string& g : games()) t += (t.empty() ? "" : ", ") + g;
        return "the center's games: " + t;
    }

    // One touch on a station's screen through its satellite's harness.
    bool touch(uint32_t satellite, const std::string& screen, uint32_t action, int32_t x100, int32_t y100) {
        platform::automation::TouchCommand t;
        t.mScreen = screen;
        t.mAction = action;
        t.mX100 = x100;
        t.mY100 = y100;
        std::string why;
        const bool ok = cabinet.touch(satellite, t, &why);
        if (!ok) std::printf("touch %s: %s\n", screen.c_str(), why.c_str());
        return ok;
    }

    // `frames` frames of the satellite have begun: each touch is answered
    // from the frame that takes it, and the next one is sent only then. A
    // move without a contact at a screen's corner touches nothing.
    bool satelliteFrames(uint32_t satellite, const std::string& screen, int frames) {
        for (int i = 0; i < frames; ++i)
            if (!touch(satellite, screen, platform::automation::TOUCH_MOVE, 0, 0)) return false;
        return true;
    }

    // The operator's press of a seat's button, taken by the station's test
    // mode: the board reports it down and up again in its next two replies
    // (one a frame of the satellite's), the station reads it in the frame
    // after, and a page it opens runs from the frame after that.
    void press(uint32_t satellite, uint32_t seat, const char* button) {
        SCOPED_TRACE(button);
        const std::string line =
            "button " + std::to_string(satellite) + " " + std::to_string(seat) + " " + std::string(button);
        ASSERT_EQ(cabinet.boards().command(line).rfind("ok: ", 0), 0u) << line;
        const std::string screen = "ST" + std::to_string(2 * (satellite - 1) + seat + 1);
        ASSERT_TRUE(satelliteFrames(satellite, screen, 8));
    }

    // Medals in at a seat; medals inserted before its selector opens come
    // back (the answer says so) and go in again.
    void insert(const Insert& in) {
        const std::string line =
            "medal " + std::to_string(in.satellite) + " " + std::to_string(in.seat) + " " + std::to_string(in.medals);
        const std::string taken = "ok: satellite " + std::to_string(in.satellite) + " seat " + std::to_string(in.seat) +
            ": " + std::to_string(in.medals) + " medals in";
        EXPECT_TRUE(testing_wait::eventually([&] { return cabinet.boards().command(line) == taken; },
                                             testing_wait::kPatienceMs, std::chrono::milliseconds(500)))
            << line;
        mMedalsIn[2 * (in.satellite - 1) + in.seat] += in.medals;
    }

    // A bet on the middle slot at the first seat of the satellite, once its
    // station plays its main game: the bet area is touched until the
    // station logs a bet (a touch can come after the bet time).
    bool bet(uint32_t satellite) {
        const std::string name = "ST" + std::to_string(2 * (satellite - 1) + 1);
        const std::string betLine = "station " + name + ": bet ";
        const size_t before = count(log(satellite), betLine);
        return testing_wait::eventually(
            [&] {
                if (count(log(satellite), betLine) > before) return true;
                const std::string text = log(satellite);
                const std::string game = "station " + name + ": game ";
                const size_t at = text.rfind(game);
                if (at == std::string::npos || text.compare(at + game.size(), 5, "main\n") != 0) return false;
                return touch(satellite, name, platform::automation::TOUCH_DOWN, kBetX100, kBetY100) &&
                    satelliteFrames(satellite, name, 3) &&
                    touch(satellite, name, platform::automation::TOUCH_UP, kBetX100, kBetY100) &&
                    satelliteFrames(satellite, name, 10) && count(log(satellite), betLine) > before;
            },
            kGameMs, std::chrono::milliseconds(200));
    }

    // The lines of a program's log that tell of a resource not found or not
    // loaded.
    std::string missing(uint32_t p) {
        const std::string text = log(p);
        std::string out;
        for (size_t at = 0; at < text.size();) {
            size_t eol = text.find('\n', at);
            if (eol == std::string::npos) eol = text.size();
            const std::string line = text.substr(at, eol - at);
            if (line.find("not found") != std::string::npos || line.find("not loaded") != std::string::npos)
                out += line + "\n";
            at = eol + 1;
        }
        return out;
    }

    // Linked: the center has every satellite's station blocks, every
    // satellite's stations run, and the center plays its normal game.
    void waitLinked() {
        ASSERT_TRUE(testing_wait::eventually(
            [&] {
                if (count(log(0), " linked\n") != 3) return false;
                for (uint32_t n = 1; n <= 3; ++n)
                    if (log(n).find("sQelSystem: stations " + std::to_string(2 * n - 2) + " and " +
                                    std::to_string(2 * n - 1) + " running") == std::string::npos)
                        return false;
                return true;
            },
            testing_wait::stretched(600000)))
            << log(0) << log(1);
        ASSERT_NE(waitFor(0, kGame + "normal\n", 0, testing_wait::stretched(600000)), std::string::npos) << trace();
        note("linked, the center plays its normal game");
    }

    // A line of the session's trace on the test's output, with the time
    // since the cabinet started.
    void note(const std::string& what) const {
        const auto s = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - mStarted);
        std::printf("[%4lld s] %s\n", static_cast<long long>(s.count()), what.c_str());
        std::fflush(stdout);
    }

    // Every seat's ledger agrees, its medals in are those put in there, and
    // the center's records (its backup store) hold the same credit and the
    // same medals in for the station, once the last station block has come.
    // The seats of a satellite marked in `leftOut` (one started again, whose
    // ledger starts from the credit the center gave back) are passed over.
    void checkLedgers(const bool* leftOut = nullptr) {
        for (uint32_t n = 1; n <= 3; ++n)
            for (uint32_t seat = 0; seat < 2 && !(leftOut && leftOut[n]); ++seat) {
                const uint32_t st = 2 * (n - 1) + seat;
                SCOPED_TRACE("ST" + std::to_string(st + 1));
                long in = 0, credit = 0;
                std::string disagreement;
                EXPECT_TRUE(programtest::walkLedger(log(n), int(n), int(seat), &in, &credit, &disagreement))
                    << disagreement;
                EXPECT_EQ(in, mMedalsIn[st]);
                EXPECT_GE(credit, 0);
                soak::CenterCredits center;
                std::string why = "not read";
                EXPECT_TRUE(testing_wait::eventually([&] {
                    return soak::SoakCenterRecord::read(cabinet.dir().path("center/resource/backup.bin"), &center,
                                                        &why) &&
                        center.credit[st] == uint32_t(credit) && center.medalsIn[st] == uint32_t(in);
                })) << why
                    << ": the center holds credit " << center.credit[st] << " and " << center.medalsIn[st]
                    << " medals in, the satellite " << credit << " and " << in;
            }
    }

    static constexpr const char* kNames[] = {"center", "st1", "st2", "st3"};
    soak::SoakCabinet cabinet;
    bool mUp = false;  // the cabinet has started
    size_t mKept[4] = {};  // the output kept in the files so far
    std::chrono::steady_clock::time_point mStarted = std::chrono::steady_clock::now();
    long mMedalsIn[6] = {};
};

TEST_F(CabinetModes, ARoundAJackpotChallengeClearedAndThePremiumGame) {
    if (const char* asked = getenv("QEL_CABINET_MODES"); !asked || std::strcmp(asked, "1") != 0)
        GTEST_SKIP() << "QEL_CABINET_MODES=1 runs the session of the special games";
    std::string why;
    mUp = cabinet.start(&why);
    ASSERT_TRUE(mUp) << why;
    mStarted = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(waitLinked());

    // Players put their medals in and bet.
    for (const Insert& in : kInserts) insert(in);
    for (uint32_t n = 1; n <= 3; ++n) EXPECT_TRUE(bet(n)) << "satellite " << n << "\n" << trace();
    note("medals in, bets at ST1, ST3 and ST5");

    // A player at ST2 drops medals just as the operator there opens the
    // test mode: the board reports most of them while the test mode holds
    // the seat, and every one counts for the station (the ledgers at the
    // end).
    insert(Insert{1, 1, 150});

    // The operator at ST2 (satellite 1's right seat): the test button opens
    // the test menu; MAINTENANCE MENU is its fifth row, SERVICE MENU the
    // maintenance menu's fifth, SERVICE JPC STOCK SETTING the service
    // menu's fourth, and "JPC STOCK +1" that page's second. Four cancels
    // close the pages and the test mode; the station leaves the round that
    // runs for its test mode and waits for the next game.
    for (const char* button :
         {"test", "down", "down", "down", "down", "test", "down",   "down",   "down",   "down",  "test",
          "down", "down", "down", "test", "down", "test", "cancel", "cancel", "cancel", "cancel"})
        ASSERT_NO_FATAL_FAILURE(press(1, 1, button));
    EXPECT_NE(waitFor(1, "station ST2: game interrupt\n"), std::string::npos) << log(1);
    note("the operator has reserved a jackpot chance at ST2");

    // The round ends and the center's next game is the jackpot challenge.
    // Its balls fall into the main pockets one after another: all eighteen
    // lit clear it (in its second chance), and every station that played it
    // gets its jackpot. The round's balls, which the wheel still holds when
    // the challenge begins, light none of them.
    const size_t jackpot = waitFor(0, kGame + "jackpot\n", 0, kGameMs);
    ASSERT_NE(jackpot, std::string::npos) << trace();
    std::string pockets = "balls";
    for (int p = 0; p < 18; ++p) pockets += " " + std::to_string(p);
    ASSERT_EQ(cabinet.boards().command(pockets), "ok: 18 balls into given pockets, 18 waiting");
    note("the jackpot challenge");
    EXPECT_NE(waitFor(1, "station ST2: game jackpot\n"), std::string::npos) << log(1);

    // The premium game follows the cleared challenge, and ends.
    const size_t premium = waitFor(0, kGame, jackpot + 1, kGameMs);
    ASSERT_NE(premium, std::string::npos) << trace();
    EXPECT_EQ(log(0).compare(premium, kGame.size() + 8, kGame + "premium\n"), 0) << trace();
    EXPECT_NE(waitFor(1, "station ST2: game premium\n"), std::string::npos) << log(1);
    note("the premium game");
    ASSERT_NE(waitFor(0, kGame, premium + 1, kGameMs), std::string::npos) << trace();

    if (const char* e = getenv("QEL_CABINET_EMERGENCY"); e && std::strcmp(e, "1") == 0) {
        // Round after round with three stations in it until the center has
        // played long enough to permit its emergency; the sea battle comes
        // after a normal game and runs to its end, and a won sea battle hands
        // its boss on to the lucky challenge.
        const std::string emergency = kGame + "emergency\n";
        while (log(0).find(emergency) == std::string::npos) {
            ASSERT_LT(std::chrono::steady_clock::now() - mStarted, std::chrono::seconds(3 * kEmergencySeconds))
                << trace();
            const size_t last = log(0).rfind(kGame);
            for (uint32_t n = 1; n <= 3; ++n) EXPECT_TRUE(bet(n)) << "satellite " << n << "\n" << trace();
            note("bets at ST1, ST3 and ST5");
            ASSERT_NE(waitFor(0, kGame, last + 1, kGameMs), std::string::npos) << trace();
            note(trace());
        }
        size_t at = log(0).find(emergency);
        note("the emergency");
        // The stations that bet in the sea battle are its entrants: its
        // station battle and a won battle's lucky challenge are theirs.
        for (uint32_t n = 1; n <= 3; ++n) EXPECT_TRUE(bet(n)) << "satellite " << n << "\n" << trace();
        note("bets at ST1, ST3 and ST5 in the sea battle");
        ASSERT_NE((at = waitFor(0, kGame, at + 1, kGameMs)), std::string::npos) << trace();
        if (log(0).compare(at, kGame.size() + 6, kGame + "lucky\n") == 0) {
            note("the lucky challenge");
            ASSERT_NE(waitFor(0, kGame, at + 1, kGameMs), std::string::npos) << trace();
        }
    }
    note(trace());

    // No program logged a resource it did not find or load.
    for (uint32_t p = 0; p <= 3; ++p) EXPECT_EQ(missing(p), "") << "program " << p;

    checkLedgers();

    for (int code : cabinet.close()) EXPECT_EQ(code, 0);
}

// The longer routes through the special games: each starts its own cabinet
// and runs only when its switch asks for it.
class CabinetRoutes : public CabinetModes {
protected:
    // The cabinet up and linked, the center in its normal game. The balls
    // of its first two games are queued before they can launch: the first
    // game starts as the stations link, before any medals are in, and
    // launches its balls at once.
    void startLinked() {
        std::string why;
        mUp = cabinet.start(&why);
        ASSERT_TRUE(mUp) << why;
        mStarted = std::chrono::steady_clock::now();
        scriptGame();
        scriptGame();
        ASSERT_NO_FATAL_FAILURE(waitLinked());
    }

    // The balls of the center's games, queued a game ahead: seven into
    // pockets no ball of the game has lit yet, then one into the second of
    // them again (the first ball lights no pocket), which ends a normal game
    // at its eighth ball, so that every game takes its own eight and plays
    // past its centre pocket, as a round of random balls does less often
    // than not, and the routes' rounds run alike. The balls of a battle (the sea battle, the boss battle) are its own:
    // whatever is left of the script, then drawn.
    void scriptGame() {
        const uint32_t first = (mGames++ * 7) % 18;
        std::string balls = "balls";
        for (uint32_t k = 0; k <= 7; ++k) balls += " " + std::to_string((first + (k == 7 ? 1 : k)) % 18);
        const std::string answer = cabinet.boards().command(balls);
        EXPECT_EQ(answer.rfind("ok: 8 balls", 0), 0u) << answer;
    }

    // The center's next game after the one its log names at `last`, the
    // satellites' logs kept up meanwhile (cabinet_modes_logs/ shows them as
    // they come) and attended; a new game's balls are queued for the game
    // after it.
    size_t nextGame(size_t last) {
        size_t at = std::string::npos;
        testing_wait::eventually(
            [&] {
                for (uint32_t p = 1; p <= 3; ++p) log(p);
                attend();
                return (at = log(0).find(kGame, last + 1)) != std::string::npos;
            },
            kGameMs, std::chrono::milliseconds(200));
        if (at != std::string::npos) scriptGame();
        return at;
    }

    // A satellite whose mechanics board has latched its communication error
    // (on a machine too loaded to let the board answer in time) holds its
    // stations until it starts again: it is started again, as an attendant
    // would, and its log so far kept beside the new one. Its seats' ledgers
    // then start from the credit the center gives back, which the walk
    // does not follow: finish() leaves them out.
    void attend() {
        for (uint32_t n = 1; n <= 3; ++n) {
            if (cabinet.current(n).text().find("mechanics board: communication error") == std::string::npos) continue;
            startAgain(n, "its board's communication error");
        }
    }

    // Satellite n killed and started again, its log so far kept beside the
    // new one.
    void startAgain(uint32_t n, const std::string& why) {
        log(n);
        const std::string file = "cabinet_modes_logs/" + std::string(kNames[n]) + ".log";
        std::rename(file.c_str(), (file + "." + std::to_string(cabinet.runs(n).size())).c_str());
        note(std::string(kNames[n]) + ": " + why + "; started again");
        mRestarted[n] = true;
        mKept[n] = 0;
        EXPECT_TRUE(cabinet.restart(n)) << kNames[n];
    }

    // A bet on the middle slot at the first seat of the satellite, as
    // bet() places it, with the cabinet attended meanwhile; with `games`
    // above 0 only before the center has begun that many more games.
    bool attendedBet(uint32_t satellite, size_t games = 0) {
        const std::string name = "ST" + std::to_string(2 * (satellite - 1) + 1);
        const std::string betLine = "station " + name + ": bet ";
        const std::string game = "station " + name + ": game ";
        size_t before = count(log(satellite), betLine);
        size_t runs = cabinet.runs(satellite).size();
        const size_t lastGame = count(log(0), kGame) + games;
        bool late = false;
        const bool placed = testing_wait::eventually(
            [&] {
                attend();
                const std::string text = log(satellite);
                if (cabinet.runs(satellite).size() != runs) before = 0, runs = cabinet.runs(satellite).size();
                if (count(text, betLine) > before) return true;
                late = games > 0 && count(log(0), kGame) > lastGame;
                if (late) return true;
                const size_t at = text.rfind(game);
                if (at == std::string::npos || text.compare(at + game.size(), 5, "main\n") != 0) return false;
                return touch(satellite, name, platform::automation::TOUCH_DOWN, kBetX100, kBetY100) &&
                    satelliteFrames(satellite, name, 3) &&
                    touch(satellite, name, platform::automation::TOUCH_UP, kBetX100, kBetY100) &&
                    satelliteFrames(satellite, name, 10) && count(log(satellite), betLine) > before;
            },
            kGameMs, std::chrono::milliseconds(200));
        return placed && !late;
    }

    // The last value a station's log gives in its lines "station STn: WHAT
    // value", -1 before the first.
    long lastValue(uint32_t satellite, uint32_t station, const std::string& what) {
        const std::string text = log(satellite);
        const std::string head = "station ST" + std::to_string(station + 1) + ": " + what + " ";
        const size_t at = text.rfind(head);
        if (at == std::string::npos) return -1;
        return strtol(text.c_str() + at + head.size(), nullptr, 10);
    }

    // The operator gives a seat ten dice on its test mode's service page
    // (test button, MAINTENANCE MENU, SERVICE MENU, SERVICE SAIKORO STOCK
    // SETTING, "SAIKORO STOCK +1" until the page's limit of ten), then
    // closes the pages and the test mode.
    void serviceDice(uint32_t satellite, uint32_t seat) {
        const uint32_t station = 2 * (satellite - 1) + seat;
        for (const char* button : {"test", "down", "down", "down", "down", "test", "down", "down", "down", "down",
                                   "test", "down", "down", "test", "down"})
            ASSERT_NO_FATAL_FAILURE(press(satellite, seat, button));
        // Each press adds one die; at ten the row is shut and the cursor
        // goes back to RETURN, which one more press would take.
        for (int i = 0; i < 10 && lastValue(satellite, station, "dice stock") < 10; ++i)
            ASSERT_NO_FATAL_FAILURE(press(satellite, seat, "test"));
        EXPECT_EQ(lastValue(satellite, station, "dice stock"), 10) << programtest::tailOf(log(satellite), 40);
        for (const char* button : {"cancel", "cancel", "cancel", "cancel"})
            ASSERT_NO_FATAL_FAILURE(press(satellite, seat, button));
    }

    // No program logged a resource it did not find or load, and every
    // seat's ledger agrees with its medals in and with the center's records.
    void finish() {
        note(trace());
        for (uint32_t p = 0; p <= 3; ++p) EXPECT_EQ(missing(p), "") << "program " << p;
        checkLedgers(mRestarted);
        for (int code : cabinet.close()) EXPECT_EQ(code, 0);
    }

    uint32_t mGames = 0;  // the games scripted so far
    bool mRestarted[4] = {};  // the satellites started again
};

// Round after round with three stations betting until the center has
// played long enough to permit its emergency: the sea battle comes after a
// normal game, the three stations bet in it (its entrants), it runs to its
// end, and a won sea battle hands its boss on to the lucky challenge, which
// runs to its end too.
TEST_F(CabinetRoutes, RoundAfterRoundToTheSeaBattle) {
    if (const char* asked = getenv("QEL_CABINET_EMERGENCY"); !asked || std::strcmp(asked, "1") != 0)
        GTEST_SKIP() << "QEL_CABINET_EMERGENCY=1 runs the session to the emergency";
    ASSERT_NO_FATAL_FAILURE(startLinked());
    for (const Insert& in : kInserts) insert(in);
    const std::string emergency = kGame + "emergency\n";
    while (log(0).find(emergency) == std::string::npos) {
        ASSERT_LT(std::chrono::steady_clock::now() - mStarted, std::chrono::seconds(3 * kEmergencySeconds)) << trace();
        const size_t last = log(0).rfind(kGame);
        for (uint32_t n = 1; n <= 3; ++n) EXPECT_TRUE(attendedBet(n)) << "satellite " << n << "\n" << trace();
        ASSERT_NE(nextGame(last), std::string::npos) << trace();
        note(trace());
    }
    size_t at = log(0).find(emergency);
    note("the emergency");
    // The stations that bet in the sea battle are its entrants: its station
    // battle and a won battle's lucky challenge are theirs.
    for (uint32_t n = 1; n <= 3; ++n) EXPECT_TRUE(attendedBet(n, 1)) << "satellite " << n << "\n" << trace();
    note("bets at ST1, ST3 and ST5 in the sea battle");
    ASSERT_NE((at = nextGame(at)), std::string::npos) << trace();
    if (log(0).compare(at, kGame.size() + 6, kGame + "lucky\n") == 0) {
        note("the lucky challenge");
        ASSERT_NE(nextGame(at), std::string::npos) << trace();
    }
    finish();
}

// The trade-show operator at ST2 asks for the sea battle on the test mode's
// trade-show page (test button, PAYOUT, EMERGENCY, ENABLE) instead of the
// center's 45 minutes of play: the center permits it at once, and once a
// normal game that ST1, ST3 and ST5 bet in has ended, its next game is the
// emergency. One press is one sea battle: the page offers ENABLE no more.
TEST_F(CabinetRoutes, TheTradeShowPageBringsTheSeaBattle) {
    if (const char* asked = getenv("QEL_CABINET_EXPO"); !asked || std::strcmp(asked, "1") != 0)
        GTEST_SKIP() << "QEL_CABINET_EXPO=1 runs the session to the trade-show page's sea battle";
    ASSERT_NO_FATAL_FAILURE(startLinked());
    for (const Insert& in : kInserts) insert(in);
    // The trade-show menu's rows: RETURN, BOSS BATTLE, EMERGENCY; the
    // emergency page's: RETURN, ENABLE. Three cancels close the pages and
    // the test mode.
    for (const char* button : {"test", "payout", "down", "down", "test", "down", "test", "cancel", "cancel", "cancel"})
        ASSERT_NO_FATAL_FAILURE(press(1, 1, button));
    const std::string permitted = "sQelPayoutCenter: emergency permitted at a station's request\n";
    ASSERT_NE(waitFor(0, permitted), std::string::npos) << trace() << "\n" << programtest::tailOf(log(1), 40);
    note("ENABLE on ST2's trade-show page: the center permits its emergency");
    const size_t from = log(0).rfind(kGame);
    const std::string emergency = kGame + "emergency\n";
    // The game that runs as the operator presses may have had its bet time;
    // the one after it has the three stations' bets.
    for (int round = 0; log(0).find(emergency, from) == std::string::npos; ++round) {
        ASSERT_LT(round, 3) << trace();
        const size_t last = log(0).rfind(kGame);
        for (uint32_t n = 1; n <= 3; ++n) EXPECT_TRUE(attendedBet(n)) << "satellite " << n << "\n" << trace();
        ASSERT_NE(nextGame(last), std::string::npos) << trace();
        note(trace());
    }
    note("the emergency");
    EXPECT_EQ(count(log(0), permitted), 1u);
    finish();
}

// A satellite PC killed and started again while the center plays: while
// it is away the center shows its disconnect on every station, and once it
// is back in the session the stations play on, the other PC's within the
// center's next two games and its own from the next game it takes part in.
TEST_F(CabinetRoutes, ASatelliteStartedAgainLeavesEveryStationBetting) {
    if (const char* asked = getenv("QEL_CABINET_MODES"); !asked || std::strcmp(asked, "1") != 0)
        GTEST_SKIP() << "QEL_CABINET_MODES=1 runs the sessions of the cabinet";
    ASSERT_NO_FATAL_FAILURE(startLinked());
    insert(kInserts[0]);
    insert(kInserts[1]);
    EXPECT_TRUE(attendedBet(1)) << trace();
    EXPECT_TRUE(attendedBet(2)) << trace();
    note("bets at ST1 and ST3");

    startAgain(2, "killed");
    ASSERT_NE(waitFor(2, "sQelSystem: stations 2 and 3 running", 0, testing_wait::stretched(600000)), std::string::npos)
        << log(2);
    note("satellite 2 runs again");
    EXPECT_TRUE(attendedBet(1, 2)) << "ST1 bet no more: " << trace() << "\n" << programtest::tailOf(log(1), 40);
    EXPECT_TRUE(attendedBet(2, 3)) << "ST3 bet no more: " << trace() << "\n" << programtest::tailOf(log(2), 40);
    note("bets at ST1 and ST3 again");
    finish();
}

// An operator gives ST1 ten dice on its service page whenever its stock is
// spent, and its player bets round after round: at every round's start the
// station throws its dice, its piece walks the board's hundred squares and
// meets the fortresses on the way, and once it stands on the goal the
// center's next game is the boss battle, which runs to its end.
TEST_F(CabinetRoutes, ServiceDiceToTheGoalAndTheBossBattle) {
    if (const char* asked = getenv("QEL_CABINET_BOSS"); !asked || std::strcmp(asked, "1") != 0)
        GTEST_SKIP() << "QEL_CABINET_BOSS=1 runs the session to the boss battle";
    ASSERT_NO_FATAL_FAILURE(startLinked());
    insert(kInserts[0]);
    const std::string boss = kGame + "boss\n";
    while (log(0).find(boss) == std::string::npos) {
        ASSERT_LT(std::chrono::steady_clock::now() - mStarted, std::chrono::seconds(2 * kEmergencySeconds)) << trace();
        const size_t last = log(0).rfind(kGame);
        if (lastValue(1, 0, "dice stock") <= 0 && lastValue(1, 0, "dice square") < 99) {
            ASSERT_NO_FATAL_FAILURE(serviceDice(1, 0));
            note("ten service dice at ST1");
        }
        EXPECT_TRUE(attendedBet(1)) << trace();
        ASSERT_NE(nextGame(last), std::string::npos) << trace();
        note("ST1 on square " + std::to_string(lastValue(1, 0, "dice square")) + " with " +
             std::to_string(lastValue(1, 0, "dice stock")) + " dice; " + trace());
    }
    size_t at = log(0).find(boss);
    note("the boss battle");
    ASSERT_NE((at = nextGame(at)), std::string::npos) << trace();
    finish();
}

}  // namespace cabinet_modes_test
