// A person's session at the windowed cabinet of scripts/run, on a virtual X
// display of the test's own: the cabinet comes up and links, medals go in
// through the board simulator's input and through a key pressed in a
// station's window, a touch lands on a station's screen, and a touch on a
// slot's bet area places a bet; after each phase the seat's credit is what
// the ledger says, and each satellite window of the first satellite shows
// its reference picture: the station's cockpit, never a window of one
// colour.
//
// The references are programs/tests/data/play_<phase>_<window>.png; as the
// screens change, write them again with
//   QEL_GPU_REGENERATE=1 ctest --preset default -R PlaySession
// (llvmpipe's rounding is allowed for: a few steps a channel, a few pixels).

#include <dirent.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "programs/tests/ProgramRun.h"
#include "testing/PngImage.h"
#include "testing/TempTree.h"
#include "testing/VirtualDisplay.h"
#include "testing/XRemote.h"

using programtest::count;
using programtest::processWritingTo;
using programtest::ProgramRun;

namespace {

// The first satellite's windows where the run script places them (its row
// of the screen, the top one): its left seat (seat 0) on the sub display,
// its right seat (seat 1) on the main window, the two side by side as the
// program's settings give them.
struct StationWindow {
    const char* name;
    const char* title;
    int x, y;
};
constexpr StationWindow kWindows[] = {{"left", "SubDisplay", 1280, 0}, {"right", "VX RUNTIME", 0, 0}};

// The distinct colours of the picture, up to `enough`.
size_t colourCount(const testing_image::Image& picture, size_t enough) {
    std::vector<uint32_t> seen;
    for (size_t i = 0; i + 3 < picture.rgba.size() && seen.size() < enough; i += 4) {
        const uint32_t c =
            uint32_t(picture.rgba[i]) | uint32_t(picture.rgba[i + 1]) << 8 | uint32_t(picture.rgba[i + 2]) << 16;
        if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
    }
    return seen.size();
}

class PlaySession : public testing::Test {
protected:
    void SetUp() override {
        const std::string xvfb = platform::window::testing_window::findInPath("Xvfb");
        if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/test installs the xvfb package)";
        std::string error;
        ASSERT_TRUE(server.start(xvfb, &error, "3584x2160x24")) << error;
        ASSERT_TRUE(x.open(server.display()));
    }

    std::string satelliteLog() const { return dir.read("cabinet/st1/output.log"); }

    // Waits until each of the first satellite's windows shows the phase's
    // reference (the screens may move, so it looks again at each new
    // picture, within the bound).
    void showsReference(const std::string& phase) {
        for (const StationWindow& w : kWindows) {
            SCOPED_TRACE(w.name);
            const std::string name = "play_" + phase + "_" + w.name;
            testing_image::Image picture;
            ::testing::AssertionResult last = ::testing::AssertionFailure() << "no picture of the window";
            const bool shown = testing_wait::eventually([&] {
                const unsigned long window = windowOf(w);
                if (!window || !x.picture(window, &picture.width, &picture.height, &picture.rgba)) return false;
                last = testing_image::matchesReference(name, picture, 6, picture.width * picture.height / 200);
                return bool(last);
            });
            EXPECT_TRUE(shown) << last.message();
            // A station's screen is drawn: never one colour from edge to edge.
            EXPECT_GT(colourCount(picture, 2), 1u) << "the window shows one colour";
        }
    }

    unsigned long windowOf(const StationWindow& w) {
        const std::vector<unsigned long> found = x.windowsOf(satellite, w.title);
        return found.size() == 1 ? found[0] : 0;
    }

    // The seat's credit as the satellite's log of medals counted in last
    // gave it (-1 before the first).
    long creditOf(int seat) const { return programtest::seatCredit(satelliteLog(), seat); }

    // The seat's credit after its last logged event: medals counted in (the
    // mechanics board's line) or a game event of its station ("..., credit
    // N"); -1 before the first.
    long ledgerCreditOf(int seat) const {
        const std::string log = satelliteLog();
        const std::string station = "station ST" + std::to_string(seat + 1) + ": ";
        const std::string medals = "mechanics board: seat " + std::to_string(seat) + ": ";
        size_t end = log.size();
        while (end > 0) {
            const size_t start = end >= 2 ? log.rfind('\n', end - 2) : std::string::npos;
            const size_t from = start == std::string::npos ? 0 : start + 1;
            const std::string line = log.substr(from, end - from);
            end = from;
            const bool ours =
                line.compare(0, station.size(), station) == 0 || line.compare(0, medals.size(), medals) == 0;
            const size_t credit = line.find("credit ");
            if (ours && credit != std::string::npos) return std::strtol(line.c_str() + credit + 7, nullptr, 10);
        }
        return -1;
    }

    // The number after `key` in the log's last line that starts with
    // `prefix` (-1 when there is none).
    long numberIn(const std::string& prefix, const std::string& key) const {
        const std::string log = satelliteLog();
        const size_t at = log.rfind(prefix);
        if (at == std::string::npos) return -1;
        const size_t k = log.find(key, at);
        if (k == std::string::npos || k > log.find('\n', at)) return -1;
        return std::strtol(log.c_str() + k + key.size(), nullptr, 10);
    }

    long satellite = -1;  // the first satellite's process
    platform::window::testing_window::VirtualDisplay server;
    XRemote x;
    testing_fs::TempTree dir;
};

TEST_F(PlaySession, MedalsKeysAndTouchesAtTheWindowedCabinet) {
    ProgramRun run;
    ASSERT_TRUE(run.start("/bin/bash", dir.root(), "bash", {QEL_RUN_SCRIPT, "--window"},
                          {"QEL_RUN_NO_BUILD=1", std::string("QEL_BUILD_DIR=") + QEL_BUILD_DIR,
                           "QEL_CABINET_DIR=" + dir.path("cabinet"), "QEL_RUN_CLOSE_BOUND=60",
                           "QEL_NET_DISCOVERY_PORT=" + std::to_string(programtest::freePort()),
                           "DISPLAY=" + server.display(), "SDL_VIDEODRIVER=x11", "WAYLAND_DISPLAY="}));
    ASSERT_TRUE(run.waitForText("run: cabinet running")) << run.text();

    // Linked: the center has every satellite's station blocks, and the
    // first satellite's stations run. Seven windows drawn by llvmpipe take
    // their time: twice the bound of the headless cabinet's link.
    ASSERT_TRUE(testing_wait::eventually(
        [&] {
            return count(dir.read("cabinet/center/output.log"), " linked\n") == 3 &&
                satelliteLog().find("stations 0 and 1 running") != std::string::npos;
        },
        240000))
        << dir.read("cabinet/center/output.log") << satelliteLog();
    // Its windows where the cabinet's screens stand, apart from the other
    // programs' windows, each shown whole.
    satellite = processWritingTo(dir.path("cabinet/st1/output.log"));
    ASSERT_GT(satellite, 0);
    for (const StationWindow& w : kWindows) {
        SCOPED_TRACE(w.name);
        unsigned long window = 0;
        ASSERT_TRUE(testing_wait::eventually([&] { return (window = windowOf(w)) != 0; }));
        EXPECT_TRUE(testing_wait::eventually([&] { return x.findWindowAt(w.title, w.x, w.y) == window; }));
    }
    showsReference("linked");
    // The cockpit's middle panel (the stocked jackpot or "INSERT MEDALS",
    // both of layout colour (30, 70, 140)) is drawn into the sRGB-encoded
    // scene: the window shows that colour encoded once,
    // (c / 255)^(1 / 2.2) x 255.
    for (const StationWindow& w : kWindows) {
        SCOPED_TRACE(w.name);
        testing_image::Image picture;
        ASSERT_TRUE(x.picture(windowOf(w), &picture.width, &picture.height, &picture.rgba));
        EXPECT_TRUE(testing_image::isColour(picture, 340, 310, 96, 142, 194, 255, 3));
    }

    // Medals in at the left seat from the simulator's input. The seat's
    // selector opens once the center's settings have come; medals inserted
    // before come back (the answer says so) and are inserted again.
    const std::string tenMedals = "ok: satellite 1 seat 0: 10 medals in";
    ASSERT_TRUE(testing_wait::eventually(
        [&] {
            const size_t before = count(run.text(), tenMedals);
            if (!run.sendLine("medal 1 0 10")) return false;
            std::string answer;
            if (!testing_wait::eventually([&] {
                    run.takeOutput();
                    const size_t at = run.text().rfind(tenMedals);
                    if (count(run.text(), tenMedals) == before || run.text().find('\n', at) == std::string::npos)
                        return false;
                    answer = run.text().substr(at, run.text().find('\n', at) - at);
                    return true;
                }))
                return false;
            return answer == tenMedals;
        },
        testing_wait::kPatienceMs, std::chrono::milliseconds(250)))
        << run.text();
    EXPECT_TRUE(testing_wait::eventually([&] { return creditOf(0) == 10; })) << satelliteLog();
    showsReference("medals");

    // A medal from the key M in the left seat's window. The window takes
    // the keyboard a moment after it is given the focus, so the key is
    // pressed again until the simulator answers; every answer is a medal.
    const unsigned long left = windowOf(kWindows[0]);
    ASSERT_NE(left, 0u);
    const std::string keyMedal = "ok: satellite 1 seat 0: 1 medal in\n";
    for (int attempt = 0; attempt < 20 && count(run.text(), keyMedal) == 0; ++attempt) {
        x.focus(left);
        x.key(left, "m");
        run.waitForText(keyMedal, 3000);
    }
    ASSERT_GE(count(run.text(), keyMedal), 1u) << run.text();
    EXPECT_TRUE(testing_wait::eventually([&] {
        run.takeOutput();
        return creditOf(0) == 10 + long(count(run.text(), keyMedal));
    })) << satelliteLog();

    // A touch at the middle of the right seat's screen.
    const unsigned long right = windowOf(kWindows[1]);
    ASSERT_NE(right, 0u);
    ASSERT_TRUE(x.click(right, 640, 360));
    showsReference("touched");

    // The round from the bet on needs the cabinet at its own pace: on fewer
    // than four processors (seven windows drawn by the software rasteriser)
    // the stations' bet time passes before a touch is taken, so the phases
    // after it run only where the cabinet keeps up.
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int processors = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 0;
    if (processors < 4) GTEST_SKIP() << "the round's phases need four processors, this run has " << processors;

    // A bet at the left seat (station ST1). Once the seat's main game runs,
    // its slots take bets: a touch on the middle slot's bet area (the
    // normal bet) is repeated until the station logs the bet.
    const long before = ledgerCreditOf(0);
    ASSERT_GT(before, 0) << satelliteLog();
    const std::string betLine = "station ST1: bet ";
    ASSERT_TRUE(testing_wait::eventually(
        [&] {
            if (satelliteLog().find(betLine) != std::string::npos) return true;
            x.click(left, 504, 625);
            return false;
        },
        300000, std::chrono::milliseconds(500)))
        << dir.read("cabinet/center/output.log") << satelliteLog();
    // The ledger: the bet left the credit.
    const long bet = numberIn(betLine, " bet ");
    ASSERT_GT(bet, 0) << satelliteLog();
    EXPECT_EQ(numberIn(betLine, ", credit "), before - bet) << satelliteLog();

    // A player at a station: the center leaves its title for the round,
    // and the slot bet on plays (a dice turn or a minigame), the seat's credit
    // still what the bet left
    // (and its wins added).
    const std::string centerLog = "cabinet/center/output.log";
    EXPECT_TRUE(testing_wait::eventually(
        [&] { return dir.read(centerLog).find("cQelGameControlCenter: game normal\n") != std::string::npos; }, 300000))
        << dir.read(centerLog);
    EXPECT_TRUE(testing_wait::eventually(
        [&] {
            const std::string log = satelliteLog();
            const size_t bet = log.find(betLine);
            return log.find("station ST1: dice turn\n", bet) != std::string::npos ||
                log.find("station ST1: minigame ", bet) != std::string::npos;
        },
        300000))
        << dir.read(centerLog) << satelliteLog();
    // The ledger since the bet: each win the station logs adds to the
    // credit the bet left, and the seat holds what they add up to.
    long expected = before - bet;
    const std::string log = satelliteLog();
    const std::string winLine = "station ST1: win ";
    for (size_t at = log.find(winLine, log.find(betLine)); at != std::string::npos; at = log.find(winLine, at + 1)) {
        expected += std::strtol(log.c_str() + at + winLine.size(), nullptr, 10);
        const size_t credit = log.find(", credit ", at);
        ASSERT_NE(credit, std::string::npos) << log;
        EXPECT_EQ(std::strtol(log.c_str() + credit + 9, nullptr, 10), expected) << log;
    }
    if (log.find("station ST1: payout", log.find(betLine)) == std::string::npos) {
        EXPECT_EQ(ledgerCreditOf(0), expected) << log;
    }

    ASSERT_TRUE(run.signal(SIGINT));
    EXPECT_EQ(run.wait(120000), 0) << run.text();
    EXPECT_NE(run.text().find("cabinet closed"), std::string::npos) << run.text();
}

}  // namespace
