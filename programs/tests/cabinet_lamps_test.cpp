// The lamps of the headless cabinet of scripts/run, read back from the board
// simulator's lamp log (<cabinet>/lamps.log, one line for each change of a
// seat's lamps): every seat of the three satellites starts black, then shows
// the running rainbow that calls players to an empty seat; medals put in at
// one seat light that seat steady white when its round opens (while the
// other seat of the satellite goes on calling players), then flash at the
// game's start and play the round's pattern. A satellite whose lamp board
// falls silent raises the lamp error: its seats stop and go dark, and take
// up their game again once the board answers, still dark until the center
// starts its next game.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/satellite/mechanics/cQelLedPatterns.h"
#include "programs/tests/ProgramRun.h"
#include "testing/Eventually.h"
#include "testing/TempTree.h"

namespace cabinet_lamps_test {

// The bound of a wait for the whole cabinet's own pace (its boot, the
// center's link, a game's start): the plain build's bound, as many times
// longer as a sanitized build waits longer for anything.
constexpr int cabinetWaitMs(int plainMs) { return plainMs / 30000 * testing_wait::kPatienceMs; }

// The bound of a wait for the center's round (its opening, its start flash,
// its pattern): a round runs in the center's own frames, which come as
// slowly as the machine runs the whole cabinet. It is the cabinet's wait, or
// as many times as long as the cabinet took from its start to light every
// seat, when that is longer. Under the address sanitizer the seat's round
// took five times as long as the lighting from white to the start flash; on
// a machine loaded twenty times over its processors the flash had not come
// six minutes after the white, with the satellite's log where a passing
// run's is then.
int roundWaitMs(std::chrono::milliseconds litIn) {
    constexpr long kTimesTheLighting = 10;
    const long scaled = static_cast<long>(litIn.count()) * kTimesTheLighting;
    const long bound = cabinetWaitMs(90000);
    return static_cast<int>(std::min<long>(std::max(scaled, bound), std::numeric_limits<int>::max()));
}

using programtest::count;
using programtest::ProgramRun;

// One line of the lamp log: "FRAME SATn seat S RRGGBB x 9".
struct LampLine {
    unsigned long frame = 0;
    int satellite = 0;
    int seat = 0;
    uint32_t colour[9] = {};
};

std::vector<LampLine> parse(const std::string& text) {
    std::vector<LampLine> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        LampLine l;
        int used = 0;
        if (sscanf(line.c_str(), "%lu SAT%d seat %d%n", &l.frame, &l.satellite, &l.seat, &used) != 3) continue;
        const char* p = line.c_str() + used;
        bool whole = true;
        for (uint32_t& c : l.colour) {
            char* end = nullptr;
            c = static_cast<uint32_t>(strtoul(p, &end, 16));
            if (end == p) whole = false;
            p = end;
        }
        if (whole) lines.push_back(l);
    }
    return lines;
}

// The lines of one seat, in order.
std::vector<LampLine> ofSeat(const std::vector<LampLine>& all, int satellite, int seat) {
    std::vector<LampLine> out;
    for (const LampLine& l : all)
        if (l.satellite == satellite && l.seat == seat) out.push_back(l);
    return out;
}

bool allOf(const LampLine& l, uint32_t colour) {
    for (const uint32_t c : l.colour)
        if (c != colour) return false;
    return true;
}

// Whether the channel's colour is within a few steps of the colour: the
// board shows colours with the low bit cleared, and a fading pattern has
// moved on a little by its first write.
bool near(uint32_t shown, uint32_t wanted, int steps) {
    for (int shift = 0; shift <= 16; shift += 8) {
        const int a = static_cast<int>((shown >> shift) & 0xFF);
        const int b = static_cast<int>((wanted >> shift) & 0xFE);
        if (std::abs(a - b) > steps) return false;
    }
    return true;
}

// The line shows the pattern as it starts: each channel the first colour of
// its own step table.
bool showsStartOf(const LampLine& l, s32 pattern) {
    const cQelLedPatterns::Pattern* p = cQelLedPatterns::get(pattern);
    if (!p) return false;
    for (u32 j = 0; j < cQelLedPatterns::kSeatChannels; ++j)
        if (!near(l.colour[j], p->mChannel[j].mpSteps[0].mColour, 24)) return false;
    return true;
}

constexpr s32 kCallPlayers = 1;  // the running rainbow of an empty seat
constexpr uint32_t kWhite = 0xFEFEFE;  // pattern 3 as the board shows it
constexpr uint32_t kMagenta = 0xFE00FE;  // the game start's flash
constexpr uint32_t kRed = 0xFE0000;

class CabinetLamps : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.root().empty());
        ASSERT_NO_FATAL_FAILURE(startCabinet());
    }

    // The run script's cabinet in a folder of its own for each start.
    void startCabinet() {
        ++starts;
        cabinet = starts == 1 ? std::string("cabinet") : "cabinet." + std::to_string(starts);
        latched.clear();
        started = std::chrono::steady_clock::now();
        run = std::make_unique<ProgramRun>();
        ASSERT_TRUE(run->start("/bin/bash", dir.root(), "bash", {QEL_RUN_SCRIPT},
                               {"QEL_RUN_NO_BUILD=1", std::string("QEL_BUILD_DIR=") + QEL_BUILD_DIR,
                                "QEL_CABINET_DIR=" + dir.path(cabinet), "QEL_RUN_CLOSE_BOUND=60",
                                "QEL_NET_DISCOVERY_PORT=" + std::to_string(programtest::freePort())}));
        ASSERT_TRUE(run->waitForText("run: cabinet running", programtest::cabinetStartBoundMs())) << run->text();
    }

    void closeCabinet() {
        if (!run || run->pid() <= 0) return;
        ASSERT_TRUE(run->signal(SIGINT));
        EXPECT_EQ(run->wait(testing_wait::stretched(120000)), 0) << run->text();
    }

    // Runs the test's body on the cabinet; a body that ended because a
    // satellite latched its mechanics board's communication error (no test
    // here silences a mechanics board: the machine held the board back) is
    // run again on a new cabinet, as an attendant would start it again, a
    // few times at most.
    void attended(void (CabinetLamps::*body)()) {
        for (;;) {
            (this->*body)();
            if (latched.empty() || HasFailure()) return;
            const std::string why = latched;
            ASSERT_LT(starts, programtest::kAttendedStarts) << "every cabinet latched a board error: " << why;
            std::printf("cabinet %s: %s; the cabinet starts again\n", cabinet.c_str(), why.c_str());
            ASSERT_NO_FATAL_FAILURE(closeCabinet());
            ASSERT_NO_FATAL_FAILURE(startCabinet());
        }
    }

    // Whether a satellite of the cabinet has latched its mechanics board's
    // communication error (kept in `latched`, with its log, once seen).
    bool boardErrorLatched() {
        if (!latched.empty()) return true;
        for (int satellite = 1; satellite <= 3; ++satellite) {
            const std::string log = dir.read(cabinet + "/st" + std::to_string(satellite) + "/output.log");
            if (log.find(programtest::kBoardComErrorLine) == std::string::npos) continue;
            latched = "SAT" + std::to_string(satellite) + " latched its mechanics board's communication error\n" +
                programtest::tailOf(log, 40);
            return true;
        }
        return false;
    }

    // Until the condition holds, within the bound; false at once when a
    // satellite has latched its board's error before it held (the body then
    // ends, and the cabinet starts again).
    template <class F>
    bool waitFor(F condition, int boundMs) {
        bool held = false;
        testing_wait::eventually(
            [&] {
                held = condition();
                return held || boardErrorLatched();
            },
            boundMs);
        return held;
    }

    std::string read(const std::string& file) const { return dir.read(cabinet + "/" + file); }
    // The lamp log's lines so far. A wait looks at the log a hundred times
    // a second while the simulator adds some sixty lines a second to it, so
    // each look reads only what was added since the last one, whole lines
    // (a line still being written is taken on the next look).
    const std::vector<LampLine>& lamps() const {
        const std::string path = dir.path(cabinet + "/lamps.log");
        if (path != lampPath) {
            lampPath = path;
            lampLines.clear();
            lampRead = 0;
        }
        FILE* f = fopen(path.c_str(), "rb");
        if (!f) return lampLines;
        std::string added;
        if (fseek(f, 0, SEEK_END) == 0 && ftell(f) >= 0 && static_cast<size_t>(ftell(f)) < lampRead) {
            // The log was written anew: read it from its start.
            lampLines.clear();
            lampRead = 0;
        }
        if (fseek(f, static_cast<long>(lampRead), SEEK_SET) == 0) {
            char buf[4096];
            for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) added.append(buf, n);
        }
        fclose(f);
        const size_t end = added.rfind('\n');
        if (end == std::string::npos) return lampLines;
        for (const LampLine& l : parse(added.substr(0, end + 1))) lampLines.push_back(l);
        lampRead += end + 1;
        return lampLines;
    }

    // Puts medals in through the simulator; medals inserted before the
    // seat's selector opens come back and are put in again.
    void insert(int satellite, int seat, int medals) {
        ASSERT_TRUE(programtest::insertMedals(*run, satellite, seat, medals)) << run->text();
    }

    // The frame of the lamp log's last line (0 while it is empty).
    unsigned long lastFrame() const {
        const std::vector<LampLine>& all = lamps();
        return all.empty() ? 0 : all.back().frame;
    }

    // Sends one console line and waits for its answer.
    void command(const std::string& line, const std::string& answer) {
        const size_t before = count(run->text(), answer + "\n");
        ASSERT_TRUE(run->sendLine(line));
        ASSERT_TRUE(testing_wait::eventually([&] {
            run->takeOutput();
            return count(run->text(), answer + "\n") > before;
        })) << run->text();
    }

    // Waits until both seats of the satellite have a lamp line after the
    // frame that passes the check; returns the frame of the later seat's
    // (0 when they have not, or a board error latched first).
    unsigned long bothSeatsAfter(int satellite, unsigned long after, bool (*check)(const LampLine&)) {
        unsigned long at[2] = {};
        const bool seen = waitFor(
            [&] {
                for (int seat = 0; seat < 2; ++seat) {
                    if (at[seat]) continue;
                    for (const LampLine& l : ofSeat(lamps(), satellite, seat))
                        if (l.frame > after && check(l)) {
                            at[seat] = l.frame;
                            break;
                        }
                }
                return at[0] && at[1];
            },
            cabinetWaitMs(90000));
        if (!seen && !latched.empty()) return 0;
        const std::string log = read("lamps.log");
        EXPECT_TRUE(seen) << "SAT" << satellite << " after frame " << after << ":\n"
                          << log.substr(log.size() > 8000 ? log.size() - 8000 : 0)
                          << read("st" + std::to_string(satellite) + "/output.log");
        return at[0] > at[1] ? at[0] : at[1];
    }

    void TearDown() override { closeCabinet(); }

public:
    // The bodies of the tests, each run by attended().
    void seatsStartBlackCallPlayersAndLightWhiteForACredit();
    void aSilentLampBoardStopsItsSeatsDarkUntilItAnswersAgain();

protected:
    testing_fs::TempTree dir;
    std::unique_ptr<ProgramRun> run;
    std::string cabinet;  // the current start's folder in dir
    int starts = 0;
    std::string latched;  // the board error that ended the current start's body
    std::chrono::steady_clock::time_point started;
    // What lamps() has read of the current start's lamp log.
    mutable std::string lampPath;
    mutable size_t lampRead = 0;
    mutable std::vector<LampLine> lampLines;
};

TEST_F(CabinetLamps, SeatsStartBlackCallPlayersAndLightWhiteForACredit) {
    attended(&CabinetLamps::seatsStartBlackCallPlayersAndLightWhiteForACredit);
}

void CabinetLamps::seatsStartBlackCallPlayersAndLightWhiteForACredit() {
    // Boot, then the empty seats: every seat's first lamps are black (the
    // first write paints all 18 channels), and the call to players follows
    // once the center has linked the satellite.
    std::string why;
    const bool calling = waitFor(
        [&] {
            const std::vector<LampLine>& all = lamps();
            for (int satellite = 1; satellite <= 3; ++satellite)
                for (int seat = 0; seat < 2; ++seat) {
                    why = "SAT" + std::to_string(satellite) + " seat " + std::to_string(seat);
                    if (ofSeat(all, satellite, seat).size() < 2) {
                        why += "\n" + read("st" + std::to_string(satellite) + "/output.log");
                        return false;
                    }
                }
            return true;
        },
        // The satellites light up once the center has linked them all,
        // which on two busy cores takes a while.
        cabinetWaitMs(90000) + 10000);
    if (!calling && !latched.empty()) return;
    ASSERT_TRUE(calling) << why << " has not lit twice\n"
                         << read("lamps.log").substr(0, 4000) << read("center/output.log");
    const int roundMs =
        roundWaitMs(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started));
    const std::vector<LampLine> all = lamps();
    for (int satellite = 1; satellite <= 3; ++satellite)
        for (int seat = 0; seat < 2; ++seat) {
            SCOPED_TRACE("SAT" + std::to_string(satellite) + " seat " + std::to_string(seat));
            const std::vector<LampLine> own = ofSeat(all, satellite, seat);
            EXPECT_TRUE(allOf(own[0], 0)) << "the first lamps are black";
            EXPECT_TRUE(showsStartOf(own[1], kCallPlayers));
            // A running light: the two sides of the seat differ.
            EXPECT_NE(own[1].colour[0], own[1].colour[8]);
        }

    // A credit at seat 0 of the first satellite: when its round opens the
    // seat is steady white; its neighbour, still empty, keeps calling.
    const unsigned long before = lamps().empty() ? 0 : lamps().back().frame;
    ASSERT_NO_FATAL_FAILURE(insert(1, 0, 10));
    unsigned long whiteAt = 0;
    const bool white = waitFor(
        [&] {
            for (const LampLine& l : ofSeat(lamps(), 1, 0))
                if (l.frame > before && allOf(l, kWhite)) {
                    whiteAt = l.frame;
                    return true;
                }
            return false;
        },
        roundMs);
    if (!white && !latched.empty()) return;
    ASSERT_TRUE(white) << read("st1/output.log");
    // The neighbour's rainbow moves on, and never turns white.
    const std::vector<LampLine> neighbour = ofSeat(lamps(), 1, 1);
    ASSERT_FALSE(neighbour.empty());
    EXPECT_FALSE(allOf(neighbour.back(), kWhite));
    const bool movedOn = waitFor(
        [&] {
            const std::vector<LampLine> n = ofSeat(lamps(), 1, 1);
            return !n.empty() && n.back().frame > whiteAt + 30;
        },
        testing_wait::kPatienceMs);
    if (!movedOn && !latched.empty()) return;
    EXPECT_TRUE(movedOn);
    for (const LampLine& l : ofSeat(lamps(), 1, 1)) EXPECT_FALSE(allOf(l, kWhite)) << "frame " << l.frame;

    // The game's start: the start flash over the seat, then the round's own
    // pattern, which opens white and then runs red, green and blue.
    const auto firstAfter = [&](unsigned long after, uint32_t colour) {
        unsigned long at = 0;
        waitFor(
            [&] {
                for (const LampLine& l : ofSeat(lamps(), 1, 0))
                    if (l.frame > after && allOf(l, colour)) {
                        at = l.frame;
                        return true;
                    }
                return false;
            },
            roundMs);
        return at;
    };
    // What the seat showed after a frame, for a failure's message.
    const auto shownAfter = [&](unsigned long after) {
        std::string shown, line;
        std::istringstream in(read("lamps.log"));
        while (std::getline(in, line) && shown.size() < 4000) {
            const std::vector<LampLine> l = parse(line);
            if (!l.empty() && l[0].satellite == 1 && l[0].seat == 0 && l[0].frame > after) shown += line + "\n";
        }
        return shown;
    };
    const unsigned long flashAt = firstAfter(whiteAt, kMagenta);
    if (flashAt == 0 && !latched.empty()) return;
    ASSERT_NE(flashAt, 0ul) << shownAfter(whiteAt) << read("st1/output.log") << read("center/output.log");
    const unsigned long redAt = firstAfter(flashAt, kRed);
    if (redAt == 0 && !latched.empty()) return;
    EXPECT_NE(redAt, 0ul) << shownAfter(flashAt) << read("st1/output.log");
}

TEST_F(CabinetLamps, ASilentLampBoardStopsItsSeatsDarkUntilItAnswersAgain) {
    attended(&CabinetLamps::aSilentLampBoardStopsItsSeatsDarkUntilItAnswersAgain);
}

void CabinetLamps::aSilentLampBoardStopsItsSeatsDarkUntilItAnswersAgain() {
    const auto callsPlayers = [](const LampLine& l) { return showsStartOf(l, kCallPlayers); };
    const auto dark = [](const LampLine& l) { return allOf(l, 0); };
    // Every satellite calls players before one board goes silent, so that
    // the others are seen to go on.
    for (const int satellite : {1, 2, 3})
        if (!bothSeatsAfter(satellite, 0, callsPlayers)) return;

    // The board takes the lamp lists and answers none: the error waits for
    // 15 unanswered waits of 200 ms (3 s, 180 of the simulator's frames at
    // 60 a second), then both seats are stopped and their lamps go dark.
    const unsigned long silentFrom = lastFrame();
    ASSERT_NO_FATAL_FAILURE(command("lamps 2 silent", "ok: satellite 2 lamps: silent"));
    const unsigned long darkAt = bothSeatsAfter(2, silentFrom, dark);
    if (darkAt == 0) return;
    EXPECT_GE(darkAt, silentFrom + 180) << "the lamp error came before its time";
    // The operator finds the fault in the satellite's log.
    EXPECT_TRUE(waitFor([&] { return count(read("st2/output.log"), "lamp board: COM2 does not answer") == 1; },
                        testing_wait::stretched(90000)))
        << read("st2/output.log");
    // The other satellites go on calling players (unless one of them has
    // latched its mechanics board's error meanwhile).
    if (boardErrorLatched()) return;
    for (const int satellite : {1, 3})
        for (int seat = 0; seat < 2; ++seat) {
            const std::vector<LampLine> own = ofSeat(lamps(), satellite, seat);
            ASSERT_FALSE(own.empty());
            EXPECT_FALSE(allOf(own.back(), 0)) << "SAT" << satellite << " seat " << seat;
        }

    // Answered again, the lamp error clears and both stations leave their
    // interrupt.
    const std::string log = "st2/output.log";
    const size_t settled[2] = {count(read(log), "station ST3: game settle"),
                               count(read(log), "station ST4: game settle")};
    ASSERT_NO_FATAL_FAILURE(command("lamps 2 answer", "ok: satellite 2 lamps: answer"));
    const bool resumed = waitFor(
        [&] {
            const std::string text = read(log);
            return count(text, "station ST3: game settle") > settled[0] &&
                count(text, "station ST4: game settle") > settled[1];
        },
        90000);
    if (!resumed && !latched.empty()) return;
    EXPECT_TRUE(resumed) << read(log);
    EXPECT_EQ(count(read(log), "lamp board: COM2 answers again"), 1u) << read(log);

    // Back from the interrupt, a seat stays dark, as the interrupt left it,
    // while it waits for the center's next game; only that game's start
    // brings the call to players again, and nothing else lights meanwhile.
    for (int seat = 0; seat < 2; ++seat) {
        bool calling = false;
        for (const LampLine& l : ofSeat(lamps(), 2, seat)) {
            if (l.frame <= darkAt || calling) continue;
            calling = callsPlayers(l);
            if (!calling) {
                EXPECT_TRUE(dark(l)) << "seat " << seat << " frame " << l.frame;
            }
        }
    }
}

}  // namespace cabinet_lamps_test
