// A person's session at the windowed cabinet of scripts/run, on a virtual X
// display of the test's own: the cabinet comes up and links, medals go in
// through the board simulator's input and through a key pressed in a
// station's window, a touch on the idle right seat's announcement is taken
// as its player's arrival, and a touch on a slot's bet area places a bet,
// and the slot's minigame starts with the center's round; with QEL_PLAY_ROUND=1 the seat first lets a round's bet
// time pass, as a player who comes late, and bets in a later round's, and
// that round runs on until the minigame has played and paid, and then an
// operator gives the left seat ten dice on its test mode's service page,
// and as the next round starts the station throws them and its piece walks
// the board game's squares.
// With QEL_PLAY_JACKPOT=1 (which plays the whole round too) the operator
// then gives the seat a jackpot chance on the same page, and the center's
// next game is the jackpot challenge, which its balls clear: the seat is
// paid, and the premium game follows. After each phase the seat's credit is what the ledger of the satellite's log
// adds up to, line by line, and each window of the first satellite shows
// the phase's reference picture, never one colour (the payout's and the
// dice turn's only when the minigame won nothing: a win's figures and
// history are the round's chance and stay on the seat's screen). Only
// the first satellite opens windows: the center and the other satellites
// run headless, so that the software rasteriser draws two windows, not
// seven.
//
// The windowed satellite comes up first: the build folder the script is
// given holds the real build's programs, but the center and the other
// satellites start only once the first satellite has read its mechanics
// board (its link starts then), the other satellites after the center.
// Drawn by the software rasteriser, it would
// otherwise come up last, often after the center went on without it, and
// join a round already running, which the pictures do not show.
//
// The references are programs/tests/data/play_<phase>_<window>.png (with
// what follows the round's own time painted black; play_waiting_right is
// the idle right seat's announcement under its credit, before the touch),
// each taken of a screen at rest: two frames of the satellite alike where
// they are compared. As the screens change, write them again with
//   QEL_GPU_REGENERATE=1 ctest --preset default -R PlaySession
// (llvmpipe's rounding is allowed for: a few steps a channel, a few pixels),
// and look at each.

#include <dirent.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "programs/tests/ProgramRun.h"
#include "testing/PngImage.h"
#include "testing/TempTree.h"
#include "testing/VirtualDisplay.h"
#include "testing/XRemote.h"

using programtest::count;
using programtest::processWritingTo;
using programtest::ProgramRun;

namespace play_session_test {

// The first satellite's windows where the run script places them (its row
// of the screen, the top one): its left seat (seat 0) on the sub display,
// its right seat (seat 1) on the main window, the two side by side as the
// program's settings give them.
struct StationWindow {
    const char* name;
    const char* title;
    int x, y;
};
// The end of a round of the normal game: its bet time and up to twenty
// balls, each launched once every station has shown the last one, all
// counted in frames. On a machine loaded a hundred times over its
// processors a ball takes two to three minutes, so a round takes up to an
// hour there; the session plays it to the end only when asked
// (QEL_PLAY_ROUND=1). What waits for a round has no bound of its own (the
// test's time-out reports a round that never ends).
constexpr int kRoundMs = std::numeric_limits<int>::max();
// How long a window may take to show a phase's picture, or the satellite
// to count medals in.
constexpr int kPictureMs = 300000;

constexpr StationWindow kWindows[] = {{"left", "SubDisplay", 1280, 0}, {"right", "VX RUNTIME", 0, 0}};

// A program of the test's build folder: the real one, started in the first
// satellite's launch folder at once, in the center's once the first
// satellite's log says it read its mechanics board, and in the other
// satellites' once the center's says it read its boards (its link starts
// then), so that none searches long for a center still starting.
std::string afterFirstSatellite(const std::string& program, const std::string& cabinet) {
    return "#!/bin/bash\n"
           "case \"$(basename \"$PWD\")\" in\n"
           "  st1) ;;\n"
           "  center) until grep -q '^mechanics board: version' '" +
        cabinet +
        "/st1/output.log' 2>/dev/null; do sleep 0.1; done ;;\n"
        "  *) until grep -q '^sQelSystem: boards ' '" +
        cabinet +
        "/center/output.log' 2>/dev/null; do sleep 0.1; done ;;\n"
        "esac\n"
        "exec -a \"$0\" '" +
        program + "' \"$@\"\n";
}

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

// A part of a station's window.
using Rect = testing_image::Area;
// What a station's screen shows at the center's pace, not the session's,
// on the station's grid: the jackpot gauge's lamps in the top band; the
// digits of the round's ball count and the ball history's chips under it
// (top right); the announcement of an idle seat waiting for its player
// (INSERT MEDALS TO PLAY, from its first main game on, which the center's
// round begins) under the credit; the left column under the band (the
// help pages and, in a round's bet time, the bet buttons); the large game
// view with its frame, where the slot's minigame and the round's notices
// are shown (the round's dice view takes the frame away a while); the right column above the small game views (the
// boss bet, in the round); the small game views, which show the other
// slots' minigames.
constexpr Rect kGaugeLamps = {612, 34, 266, 40};
constexpr Rect kBallDigits = {1150, 84, 118, 44};
constexpr Rect kBallHistory = {1024, 136, 256, 64};
constexpr Rect kAnnouncement = {8, 116, 300, 36};
constexpr Rect kLeftColumn = {0, 200, 256, 520};
constexpr Rect kLargeView = {256, 208, 768, 512};
constexpr Rect kRightColumn = {1024, 200, 256, 180};
constexpr Rect kSmallViews = {1024, 380, 256, 340};
// The digits of minigame 3's catch counter in the large view's left column
// (under the bet), which counts the fish the center's balls bring.
constexpr Rect kCatchDigits = {430, 334, 88, 44};
// A seat's screen before it plays, and after a touch on its announcement:
// its top band and the frames round the views.
const std::vector<Rect> kIdleLook = {kGaugeLamps, kLeftColumn, kLargeView,   kRightColumn,
                                     kSmallViews, kBallDigits, kBallHistory, kAnnouncement};
// The seat that plays, from its bet on: all but the round's lamps, balls
// and catch, and the other slots' small views.
const std::vector<Rect> kPlayingLook = {kGaugeLamps, kBallDigits, kBallHistory, kSmallViews, kCatchDigits};

using testing_image::maskOut;

// The part `r` of a picture.
testing_image::Image partOf(const testing_image::Image& p, const Rect& r) {
    testing_image::Image part;
    part.width = std::min(r.width, p.width > r.x ? p.width - r.x : 0);
    part.height = std::min(r.height, p.height > r.y ? p.height - r.y : 0);
    for (uint32_t y = r.y; y < r.y + part.height; ++y)
        part.rgba.insert(part.rgba.end(), p.at(r.x, y), p.at(r.x, y) + size_t{part.width} * 4);
    return part;
}

class PlaySession : public testing::Test {
protected:
    void SetUp() override {
        const std::string xvfb = platform::window::testing_window::findInPath("Xvfb");
        if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/test installs the xvfb package)";
        std::string error;
        ASSERT_TRUE(server.start(xvfb, &error, "3584x2160x24")) << error;
        ASSERT_TRUE(x.open(server.display()));
        ASSERT_TRUE(dir.mkdirs("build/programs"));
        ASSERT_EQ(symlink((std::string(QEL_BUILD_DIR) + "/tools").c_str(), dir.path("build/tools").c_str()), 0);
        ASSERT_EQ(symlink((std::string(QEL_BUILD_DIR) + "/content").c_str(), dir.path("build/content").c_str()), 0);
        for (const char* program : {QEL_CENTER_PROGRAM, QEL_SATELLITE_PROGRAM}) {
            const std::string name = std::string(program).substr(std::string(program).rfind('/') + 1);
            const std::string path = "build/programs/" + name;
            ASSERT_TRUE(dir.write(path, afterFirstSatellite(program, dir.path("cabinet"))));
            ASSERT_EQ(chmod(dir.path(path).c_str(), 0755), 0);
        }
    }

    // A failed session leaves the four programs' logs in the test's folder
    // (play_session_logs/) and shows their last lines.
    void TearDown() override {
        if (!HasFailure() || !dir.exists("cabinet")) return;
        std::printf(
            "%s",
            programtest::keepCabinetLogs(dir.path("cabinet"), {"center", "st1", "st2", "st3"}, "play_session_logs")
                .c_str());
    }

    std::string satelliteLog() const { return dir.read("cabinet/st1/output.log"); }

    // A wait on the cabinet (programtest::CabinetWaits): it ends at once
    // too when the cabinet has ended, and the test fails then.
    template <class F>
    bool until(F condition, int boundMs = testing_wait::kPatienceMs,
               std::chrono::microseconds step = std::chrono::microseconds(0)) {
        return mWaits.until(condition, boundMs, step);
    }

    // Waits until each of the first satellite's windows shows the phase's
    // reference, at rest (windowShows). What of the screens follows the
    // round's own time (`masked`) is painted black before the comparison, in
    // the reference too. From the bet on only the left seat's window (the
    // seat that plays) is looked at: what the idle right seat shows then
    // follows the round's own time.
    void showsReference(const std::string& phase, size_t windows = std::size(kWindows),
                        const std::vector<Rect>& masked = {}) {
        for (size_t i = 0; i < windows; ++i) windowShows(kWindows[i], phase, Look(masked));
    }

    // How a window is looked at for a phase's reference.
    struct Look {
        // Painted black before the comparison (what follows the round).
        std::vector<Rect> masked;
        // Takes a picture as drawn, before the mask (empty: every one).
        std::function<bool(const testing_image::Image&)> also;
        // Only this part of the window is compared (width 0: the whole).
        Rect part;
        int boundMs;
        Look(std::vector<Rect> m = {}, std::function<bool(const testing_image::Image&)> a = {}, Rect p = {0, 0, 0, 0},
             int bound = kPictureMs)
            : masked(std::move(m)), also(std::move(a)), part(p), boundMs(bound) {}
    };

    // Waits until the window shows the phase's reference, at rest: a
    // picture counts only once the satellite has drawn a frame since the one
    // before it and the two agree where they are compared, within what one
    // rasteriser drawing the same screen twice leaves (a screen that fades
    // from one layout into another, a counter that still counts up, a
    // notice that slides in are not compared, nor written as the reference,
    // until they have settled). The screens may move on (the cockpit's
    // notices take turns in their place), so each new picture
    // at rest is compared, within the bound; on a loaded machine the
    // satellite's frames come a few a second. Whether it matched; the last
    // picture compared, before its mask, in *shown.
    bool windowShows(const StationWindow& w, const std::string& phase, const Look& look,
                     testing_image::Image* shown = nullptr) {
        SCOPED_TRACE(w.name);
        const std::string name = "play_" + phase + "_" + w.name;
        testing_image::Image picture, drawn, before;
        unsigned long beforeWindow = 0;
        long beforeFrames = -1;
        // Frames in a row that showed the screen as the one before did.
        int restingFrames = 0;
        ::testing::AssertionResult last = ::testing::AssertionFailure() << "no picture of the window";
        const bool matched = until(
            [&] {
                const unsigned long window = windowOf(w);
                if (!window) return false;
                const long frames = x.frames(window);
                if (frames < 0) {
                    last = ::testing::AssertionFailure() << "the display reports no frames of the window";
                    return false;
                }
                // The next picture once the satellite drew again.
                if (window == beforeWindow && frames <= beforeFrames) return false;
                if (!x.picture(window, &picture.width, &picture.height, &picture.rgba)) return false;
                const long drawnFrames = x.frames(window);
                drawn = picture;
                if (look.also && !look.also(picture)) {
                    last = ::testing::AssertionFailure() << "the window never showed what the phase waits for";
                    beforeWindow = 0;
                    return false;
                }
                for (const Rect& r : look.masked) maskOut(&picture, r);
                if (look.part.width > 0) picture = partOf(picture, look.part);
                restingFrames = window == beforeWindow && restsFrom(before, picture, &last) ? restingFrames + 1 : 0;
                const bool atRest = restingFrames >= (testing_image::regenerating() ? kRestingToWrite : 1);
                before = picture;
                beforeWindow = window;
                beforeFrames = drawnFrames;
                if (!atRest) return false;
                last = testing_image::matchesReference(name, picture, 6, picture.width * picture.height / 200);
                return bool(last);
            },
            look.boundMs);
        if (mWaits.ended()) return false;  // the cabinet's end is the failure
        EXPECT_TRUE(matched) << last.message() << (matched || windowOf(w) ? "" : "\n" + whatWasSeen(w));
        // A station's screen is drawn: never one colour from edge to edge.
        EXPECT_GT(colourCount(drawn, 2), 1u) << "the window shows one colour";
        if (shown) *shown = drawn;
        return matched;
    }

    // A reference is written only of a screen that has held still this many
    // frames: a counter follows the log line it shows a few frames later,
    // and a picture of two frames alike before it moves on would be a
    // reference that later sessions never see again.
    static constexpr int kRestingToWrite = 12;

    // Whether a picture of the next frame shows the screen at rest after
    // `before`: at most one pixel in ten thousand more than 2 off in a
    // channel. When not, *why says where it moved.
    static bool restsFrom(const testing_image::Image& before, const testing_image::Image& now,
                          ::testing::AssertionResult* why) {
        if (before.width != now.width || before.height != now.height) {
            *why = ::testing::AssertionFailure() << "the window changed its size";
            return false;
        }
        uint32_t moved = 0, x0 = now.width, y0 = now.height, x1 = 0, y1 = 0;
        for (uint32_t y = 0; y < now.height; ++y)
            for (uint32_t x = 0; x < now.width; ++x) {
                const uint8_t *a = before.at(x, y), *b = now.at(x, y);
                if (std::abs(a[0] - b[0]) > 2 || std::abs(a[1] - b[1]) > 2 || std::abs(a[2] - b[2]) > 2) {
                    ++moved;
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                }
            }
        if (moved <= now.width * now.height / 10000) return true;
        *why = ::testing::AssertionFailure()
            << "the window never held still: the last frame moved " << moved << " pixels within (" << x0 << "," << y0
            << ")-(" << x1 << "," << y1 << ")";
        return false;
    }

    // Whether two pictures agree as a reference comparison asks: no channel
    // more than 6 off in more than one pixel of 200.
    static bool samePicture(const testing_image::Image& a, const testing_image::Image& b) {
        return a.width == b.width && a.height == b.height &&
            testing_image::differingPixels(a, b, 6) <= a.width * a.height / 200;
    }

    // The first satellite's one viewable window of that title, 0 while it
    // has none or more.
    unsigned long windowOf(const StationWindow& w) {
        const std::vector<unsigned long> found = x.windowsOf(satellite, w.title);
        return found.size() == 1 ? found[0] : 0;
    }

    // What a look for the first satellite's window saw, for a failure: the
    // processes that have its log as their output (the eldest is the
    // satellite), the one taken, every window of the title with the
    // process number it carries and whether it is shown, and the
    // requests the display refused.
    std::string whatWasSeen(const StationWindow& w) {
        std::string text = "the processes with cabinet/st1/output.log as their standard output:\n" +
            programtest::describeHolders(programtest::processesWritingTo(dir.path("cabinet/st1/output.log"))) +
            "the satellite taken: pid " + std::to_string(satellite) + "\nthe windows titled \"" + w.title + "\":\n";
        const std::vector<XRemote::TitledWindow> windows = x.windowsTitled(w.title);
        if (!x.treeRead()) text += "  (the display's window tree could not be read)\n";
        if (windows.empty()) text += "  (none)\n";
        for (const XRemote::TitledWindow& t : windows) {
            char line[160];
            std::snprintf(line, sizeof line, "  0x%lx, pid %ld, %s, at %d, %d\n", t.id, t.pid,
                          t.viewable     ? "viewable"
                              : t.mapped ? "mapped under an unmapped parent"
                                         : "unmapped",
                          t.x, t.y);
            text += line;
        }
        return text + "the display refused " + std::to_string(x.errors()) + " of the test's requests\n";
    }

    // The left seat's test mode runs: its screen shows the test mode's
    // on-screen TEST and DOWN buttons (colour (132, 159, 200)).
    bool leftInTestMode() {
        testing_image::Image picture;
        const unsigned long window = windowOf(kWindows[0]);
        return window && x.picture(window, &picture.width, &picture.height, &picture.rgba) &&
            testing_image::isColour(picture, 1000, 350, 132, 159, 200, 255, 3) &&
            testing_image::isColour(picture, 1000, 540, 132, 159, 200, 255, 3);
    }

    // The last value the left seat's station gives in its log lines
    // "station ST1: WHAT value" after position `from`; -1 before the first.
    long lastStationValue(const std::string& what, size_t from = 0) const {
        const std::string log = satelliteLog();
        const std::string head = "station ST1: " + what + " ";
        const size_t at = log.rfind(head);
        if (at == std::string::npos || at < from) return -1;
        return std::strtol(log.c_str() + at + head.size(), nullptr, 10);
    }

    // Whether the test mode's page on the left seat's screen shows its
    // cursor on the item of text row `row` (the items stand in column 7,
    // rows of 18 pixels): the item is drawn white behind black text.
    bool leftCursorAt(int row) {
        testing_image::Image picture;
        const unsigned long window = windowOf(kWindows[0]);
        return window && x.picture(window, &picture.width, &picture.height, &picture.rgba) &&
            testing_image::isColour(picture, 64, uint32_t(18 * row + 2), 255, 255, 255, 255, 3) &&
            testing_image::isColour(picture, 64, uint32_t(18 * row + 16), 255, 255, 255, 255, 3);
    }

    // The operator's press of one of the left seat's buttons on the
    // simulated board; the next press waits until `taken` says the station
    // took this one.
    void press(ProgramRun& run, const std::string& button, const std::function<bool()>& taken) {
        SCOPED_TRACE(button);
        const std::string answer = "ok: satellite 1 seat 0: " + button + " pressed\n";
        const size_t answers = count(run.text(), answer);
        ASSERT_TRUE(run.sendLine("button 1 0 " + button));
        ASSERT_TRUE(until([&] {
            run.takeOutput();
            return count(run.text(), answer) > answers;
        })) << run.text();
        ASSERT_TRUE(until(taken, kPictureMs)) << satelliteLog();
    }

    // A press that moves the test mode's cursor to the item of text row
    // `row` (or opens or closes a page that shows it there).
    void pressTo(ProgramRun& run, const std::string& button, int row) {
        SCOPED_TRACE(row);
        press(run, button, [&] { return leftInTestMode() && leftCursorAt(row); });
    }

    // A step of the operator's walk through the test mode's pages: the
    // button pressed, and the text row its cursor then stands on.
    struct Step {
        const char* button;
        int row;
    };

    // The operator opens the left seat's test mode and walks to its SERVICE
    // MENU (the test button, MAINTENANCE MENU, SERVICE MENU, each the fifth
    // row of its page). Each press waits for the cursor where it takes it:
    // the test mode's buttons show before its first page runs, and a press
    // before that would be lost.
    void toServiceMenu(ProgramRun& run) {
        constexpr Step kToTheServiceMenu[] = {
            {"test", 6}, {"down", 9},  {"down", 11}, {"down", 13}, {"down", 15},  // to MAINTENANCE MENU
            {"test", 6}, {"down", 10}, {"down", 12}, {"down", 14}, {"down", 16},  // to SERVICE MENU
            {"test", 6},
        };
        for (const Step& step : kToTheServiceMenu) ASSERT_NO_FATAL_FAILURE(pressTo(run, step.button, step.row));
    }

    // From a service page back through the menus, each with its cursor where
    // it was left (on the service menu, the page's row `row`), and out of the
    // test mode.
    void leaveServicePage(ProgramRun& run, int row) {
        for (const Step& step : {Step{"cancel", row}, Step{"cancel", 16}, Step{"cancel", 15}})
            ASSERT_NO_FATAL_FAILURE(pressTo(run, step.button, step.row));
        ASSERT_NO_FATAL_FAILURE(press(run, "cancel", [&] { return !leftInTestMode(); }));
    }

    // The operator gives the left seat ten dice on its test mode's service
    // page (SERVICE SAIKORO STOCK SETTING, "SAIKORO STOCK +1" until the
    // page's limit of ten), then closes the pages and the test mode.
    void serviceDice(ProgramRun& run) {
        ASSERT_NO_FATAL_FAILURE(toServiceMenu(run));
        for (const Step& step : {Step{"down", 10}, Step{"down", 13}, Step{"test", 6}, Step{"down", 12}})
            ASSERT_NO_FATAL_FAILURE(pressTo(run, step.button, step.row));
        // Each press adds one die; at ten the row is shut and the cursor
        // goes back to RETURN.
        for (int i = 0; i < 10 && lastStationValue("dice stock") < 10; ++i) {
            const long stock = lastStationValue("dice stock");
            ASSERT_NO_FATAL_FAILURE(press(run, "test", [&] { return lastStationValue("dice stock") > stock; }));
        }
        ASSERT_EQ(lastStationValue("dice stock"), 10) << satelliteLog();
        ASSERT_TRUE(until([&] { return leftCursorAt(6); }, kPictureMs));
        ASSERT_NO_FATAL_FAILURE(leaveServicePage(run, 13));
    }

    // The operator gives the left seat a jackpot chance on its test mode's
    // service page (SERVICE JPC STOCK SETTING, "JPC STOCK +1"): the page
    // holds one at most, so once the seat holds it the row is shut and the
    // cursor goes back to RETURN.
    void serviceJackpotChance(ProgramRun& run) {
        ASSERT_NO_FATAL_FAILURE(toServiceMenu(run));
        for (const Step& step :
             {Step{"down", 10}, Step{"down", 13}, Step{"down", 15}, Step{"test", 6}, Step{"down", 12}, Step{"test", 6}})
            ASSERT_NO_FATAL_FAILURE(pressTo(run, step.button, step.row));
        ASSERT_NO_FATAL_FAILURE(leaveServicePage(run, 15));
    }

    // The seat's credit as the satellite's log of medals counted in last
    // gave it (-1 before the first).
    long creditOf(int seat) const { return programtest::seatCredit(satelliteLog(), seat); }

    // The seat's credit in the log after its last logged event: medals
    // counted in (the mechanics board's line) or a game event of its station
    // ("..., credit N"); -1 before the first.
    static long lastCredit(const std::string& log, int seat) {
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

    // Where the satellite's log ends after its last whole line, and the
    // seat's credit there.
    size_t wholeLinesEnd(int seat, long* credit) const {
        const std::string log = satelliteLog();
        const size_t eol = log.rfind('\n');
        const size_t end = eol == std::string::npos ? 0 : eol + 1;
        *credit = lastCredit(log.substr(0, end), seat);
        return end;
    }

    // The number after `key` in the satellite log's line that holds
    // position `at` (-1 when that line has none).
    long numberAfter(size_t at, const std::string& key) const {
        const std::string log = satelliteLog();
        if (at >= log.size()) return -1;
        const size_t start = at == 0 ? 0 : log.rfind('\n', at - 1) + 1;
        const size_t eol = std::min(log.find('\n', at), log.size());
        const size_t k = log.find(key, start);
        if (k == std::string::npos || k >= eol) return -1;
        return std::strtol(log.c_str() + k + key.size(), nullptr, 10);
    }

    // The left seat's ledger in the satellite's log (programtest's walk)
    // from position `from` (a line's start), where the seat held `credit`,
    // through the line at `to`; each line that gives the credit, as a
    // minigame's payment, carries what the lines before it leave. The credit
    // after the last line walked, or -1 at the first line that disagrees (a
    // failure names it).
    long ledgerUpTo(size_t from, long credit, size_t to) const { return ledgerIn(satelliteLog(), from, credit, to); }
    static long ledgerIn(const std::string& log, size_t from, long credit, size_t to) {
        long in = 0;
        std::string disagreement;
        if (!programtest::walkLedgerFrom(log, 1, 0, from, to, &in, &credit, &disagreement)) {
            ADD_FAILURE() << disagreement;
            return -1;
        }
        return credit;
    }

    // The ledger from `from` to the log's last whole line agrees line by
    // line, and the seat's last credit there is what it adds up to.
    void expectLedger(size_t from, long credit, const char* phase) const {
        SCOPED_TRACE(phase);
        std::string log = satelliteLog();
        log.resize(log.rfind('\n') == std::string::npos ? 0 : log.rfind('\n') + 1);
        const long held = ledgerIn(log, from, credit, std::string::npos);
        if (held >= 0) {
            EXPECT_EQ(lastCredit(log, 0), held) << log;
        } else {
            ADD_FAILURE() << log;
        }
    }

    // Dice turns on the board game at the left seat: the operator gives it
    // ten dice on its test mode's service page, and as the next round starts
    // the station throws them one after the other, before its bet time, and
    // its piece walks the board. The test mode takes the station out of the
    // round that may have begun meanwhile (it comes back for the one after):
    // that round's balls are queued so that it ends within a few balls (a
    // ball into a pocket that an earlier ball of the round lit ends the
    // normal game).
    // The turn's screen is compared when `comparable` (the round before it
    // won nothing).
    void diceTurn(ProgramRun& run, bool comparable) {
        long before = -1;
        const size_t mark = wholeLinesEnd(0, &before);
        ASSERT_GE(before, 0) << satelliteLog();
        ASSERT_NO_FATAL_FAILURE(serviceDice(run));
        ASSERT_TRUE(run.sendLine("balls 0 0 1 1 2 2 3 3 4 4 5 5"));
        ASSERT_TRUE(run.waitForText("ok: 12 balls", testing_wait::kPatienceMs)) << run.text();
        expectLedger(mark, before, "the service dice");

        // The turn: the first die is thrown and used up, and the piece walks
        // off the start square.
        const size_t serviced = satelliteLog().size();
        const std::string turn = "station ST1: dice turn\n";
        ASSERT_TRUE(until([&] { return satelliteLog().find(turn, serviced) != std::string::npos; }, kRoundMs,
                          std::chrono::milliseconds(500)))
            << dir.read("cabinet/center/output.log") << satelliteLog();
        const size_t turnAt = satelliteLog().find(turn, serviced);
        const std::string used = "station ST1: dice stock 9\n";
        ASSERT_TRUE(until([&] { return satelliteLog().find(used, turnAt) != std::string::npos; }, kPictureMs))
            << satelliteLog();
        ASSERT_TRUE(until([&] { return lastStationValue("dice square", turnAt) > 0; }, kPictureMs)) << satelliteLog();
        if (comparable) {
            showsReference("dice", 1);
        } else {
            std::printf("the minigame won: the dice turn's screen is not compared\n");
            RecordProperty("dice_picture", "not compared, the minigame won");
        }
        expectLedger(mark, before, "the dice turn");
    }

    // The left seat's cockpit shows its bet buttons (the bet change, layout
    // colour (40, 110, 60)): its bet time is on.
    bool leftInBetTime() {
        testing_image::Image picture;
        const unsigned long window = windowOf(kWindows[0]);
        return window && x.picture(window, &picture.width, &picture.height, &picture.rgba) &&
            testing_image::isColour(picture, 6, 522, 110, 174, 132, 255, 3);
    }

    // The whole round's player comes late: with medals in, the seat lets a
    // round's bet time pass untouched, and bets in a later round's. A seat
    // that placed no bet in a round waits for its player, and its next
    // round's bet time must take the touch all the same; by chance alone
    // (a loaded machine whose first bet time ended before the session
    // reached it) that way was taken seldom, and once it took no bet. The
    // bet time let pass is the first the cockpit is seen to show; it is
    // over once the cockpit shows no bet buttons and the center's next
    // round has begun (its log names each normal game as it starts). Only
    // then may a touch land: before, on the seat waiting for its player, it
    // would make it a spectator of the round that runs. That round runs to
    // its own end: which pocket ends it is the center's draw (its pockets'
    // kinds turn by a random step after each ball), which no queued ball
    // chooses.
    void letABetTimePass(size_t mark, const std::string& betLine) {
        const std::string centerLog = "cabinet/center/output.log";
        const std::string round = "cQelGameControlCenter: game normal\n";
        size_t rounds = 0;
        ASSERT_TRUE(until(
            [&] {
                rounds = count(dir.read(centerLog), round);
                return leftInBetTime();
            },
            kRoundMs, std::chrono::milliseconds(500)))
            << dir.read(centerLog) << satelliteLog();
        ASSERT_TRUE(until([&] { return !leftInBetTime(); }, kRoundMs, std::chrono::milliseconds(500)))
            << satelliteLog();
        ASSERT_TRUE(
            until([&] { return count(dir.read(centerLog), round) > rounds; }, kRoundMs, std::chrono::milliseconds(500)))
            << dir.read(centerLog);
        ASSERT_EQ(satelliteLog().find(betLine, mark), std::string::npos) << satelliteLog();
        std::printf("the left seat let the bet time of the center's normal game %zu pass\n", rounds);
        RecordProperty("bet_time_let_pass", std::to_string(rounds));
    }

    // A special game at the left seat: once its dice turn is over (its
    // cockpit shows the round's bet time again) the operator gives it a
    // jackpot chance on its test mode's service page, which takes the
    // station out of the round that runs, and when that round has ended the
    // center's next game is the jackpot challenge. Its balls fall into the
    // eighteen main pockets one after another, twice over (the challenge
    // passes over as many of its first balls as the round before it had),
    // which clears it: the station is paid its challenge's win and its
    // jackpot, and the premium game follows.
    void jackpotChallenge(ProgramRun& run) {
        const std::string centerLog = "cabinet/center/output.log";
        const std::string centerGame = "cQelGameControlCenter: game ";
        ASSERT_TRUE(until([&] { return leftInBetTime(); }, kRoundMs, std::chrono::milliseconds(500))) << satelliteLog();
        long before = -1;
        const size_t mark = wholeLinesEnd(0, &before);
        ASSERT_GE(before, 0) << satelliteLog();
        const size_t centerMark = dir.read(centerLog).size();
        ASSERT_NO_FATAL_FAILURE(serviceJackpotChance(run));
        EXPECT_NE(satelliteLog().find("station ST1: game interrupt\n", mark), std::string::npos) << satelliteLog();
        expectLedger(mark, before, "the jackpot chance");
        // The round that runs ends within a few balls (what is left of them
        // falls into the challenge, before its own).
        ASSERT_TRUE(run.sendLine("balls 6 6 7 7"));
        ASSERT_TRUE(run.waitForText("ok: 4 balls", testing_wait::kPatienceMs)) << run.text();

        size_t jackpot = std::string::npos;
        ASSERT_TRUE(until(
            [&] {
                return (jackpot = dir.read(centerLog).find(centerGame + "jackpot\n", centerMark)) != std::string::npos;
            },
            kRoundMs, std::chrono::milliseconds(500)))
            << dir.read(centerLog) << satelliteLog();
        std::string pockets = "balls";
        for (int p = 0; p < 36; ++p) pockets += " " + std::to_string(p % 18);
        ASSERT_TRUE(run.sendLine(pockets));
        ASSERT_TRUE(run.waitForText("ok: 36 balls into given pockets", testing_wait::kPatienceMs)) << run.text();
        const std::string playing = "station ST1: game jackpot\n";
        size_t playingAt = std::string::npos;
        ASSERT_TRUE(
            until([&] { return (playingAt = satelliteLog().find(playing, mark)) != std::string::npos; }, kPictureMs))
            << satelliteLog();
        // The challenge's screen shows no history of the round before it:
        // only the credit's digits follow what the minigame won.
        showsReference("jackpot", 1);
        expectLedger(mark, before, "the jackpot challenge");

        // Cleared, the challenge pays the station, and the premium game
        // follows.
        size_t next = std::string::npos;
        ASSERT_TRUE(
            until([&] { return (next = dir.read(centerLog).find(centerGame, jackpot + 1)) != std::string::npos; },
                  kRoundMs, std::chrono::milliseconds(500)))
            << dir.read(centerLog);
        EXPECT_EQ(dir.read(centerLog).compare(next, centerGame.size() + 8, centerGame + "premium\n"), 0)
            << dir.read(centerLog);
        ASSERT_TRUE(
            until([&] { return satelliteLog().find("station ST1: game premium\n", playingAt) != std::string::npos; },
                  kPictureMs))
            << satelliteLog();
        EXPECT_NE(satelliteLog().find("station ST1: win ", playingAt), std::string::npos) << satelliteLog();
        expectLedger(mark, before, "the jackpot's payout");
    }

    long satellite = -1;  // the first satellite's process
    // The waits on the cabinet, which watch it while it runs.
    programtest::CabinetWaits mWaits;
    platform::window::testing_window::VirtualDisplay server;
    XRemote x;
    testing_fs::TempTree dir;
};

TEST_F(PlaySession, MedalsKeysAndTouchesAtTheWindowedCabinet) {
    ProgramRun run;
    std::vector<std::string> env = {"QEL_RUN_NO_BUILD=1",
                                    "QEL_BUILD_DIR=" + dir.path("build"),
                                    "QEL_CABINET_DIR=" + dir.path("cabinet"),
                                    "QEL_RUN_CLOSE_BOUND=60",
                                    "QEL_RUN_WINDOWS=st1",
                                    "QEL_RUN_START_BOUND=600",
                                    "QEL_NET_DISCOVERY_PORT=" + std::to_string(programtest::freePort()),
                                    "DISPLAY=" + server.display(),
                                    "SDL_VIDEODRIVER=x11",
                                    "WAYLAND_DISPLAY="};
    for (const std::string& e : programtest::windowedSanitizerOptions()) env.push_back(e);
    ASSERT_TRUE(run.start("/bin/bash", dir.root(), "bash", {QEL_RUN_SCRIPT, "--window"}, env));
    // The cabinet runs once the first satellite's windows are up and the
    // others have started after it.
    ASSERT_TRUE(run.waitForText("run: cabinet running", testing_wait::stretched(600000))) << run.text();
    mWaits.watch(&run, dir.path("cabinet"));

    // Linked: the center has every satellite's station blocks, and the
    // first satellite's stations run. Its windows drawn by llvmpipe take
    // their time: on a machine loaded a hundred times over, its start has
    // been seen to take more than four minutes.
    ASSERT_TRUE(until(
        [&] {
            return count(dir.read("cabinet/center/output.log"), " linked\n") == 3 &&
                satelliteLog().find("stations 0 and 1 running") != std::string::npos;
        },
        testing_wait::stretched(600000)))
        << dir.read("cabinet/center/output.log") << satelliteLog();
    // Its windows where the cabinet's screens stand, apart from the other
    // programs' windows, each shown whole. The satellite is looked for
    // again while its windows are: a process that held its log for a
    // moment is not taken for it for the whole wait.
    const std::string firstLog = dir.path("cabinet/st1/output.log");
    satellite = processWritingTo(firstLog);
    ASSERT_GT(satellite, 0) << programtest::describeHolders(programtest::processesWritingTo(firstLog));
    for (const StationWindow& w : kWindows) {
        SCOPED_TRACE(w.name);
        unsigned long window = 0;
        ASSERT_TRUE(until([&] {
            satellite = processWritingTo(firstLog);
            return satellite > 0 && (window = windowOf(w)) != 0;
        })) << whatWasSeen(w);
        EXPECT_TRUE(until([&] { return x.findWindowAt(w.title, w.x, w.y) == window; })) << whatWasSeen(w);
    }
    // The programs the session does not look at run headless: no window of
    // theirs takes the display's time.
    for (const char* folder : {"center", "st2", "st3"}) {
        SCOPED_TRACE(folder);
        const std::string log = dir.path(std::string("cabinet/") + folder + "/output.log");
        const long other = processWritingTo(log);
        ASSERT_GT(other, 0) << programtest::describeHolders(programtest::processesWritingTo(log));
        EXPECT_TRUE(x.windowsOf(other, "VX RUNTIME").empty());
    }
    // Both seats are idle (neither has medals yet): the cockpit is compared
    // without what follows the round.
    showsReference("linked", std::size(kWindows), kIdleLook);
    // The cockpit's ball count's panel (of layout colour (30, 70, 140), in
    // the top band's right column under the win) is drawn into the
    // sRGB-encoded scene: the window shows that colour
    // encoded once, (c / 255)^(1 / 2.2) x 255.
    for (const StationWindow& w : kWindows) {
        SCOPED_TRACE(w.name);
        testing_image::Image picture;
        ASSERT_TRUE(x.picture(windowOf(w), &picture.width, &picture.height, &picture.rgba));
        EXPECT_TRUE(testing_image::isColour(picture, 1100, 105, 96, 142, 194, 255, 3));
    }

    // Medals in at the left seat from the simulator's input. The seat's
    // selector opens once the center's settings have come; medals inserted
    // before come back (the answer says so) and are inserted again.
    const std::string tenMedals = "ok: satellite 1 seat 0: 10 medals in";
    ASSERT_TRUE(until(
        [&] {
            const size_t before = count(run.text(), tenMedals);
            if (!run.sendLine("medal 1 0 10")) return false;
            std::string answer;
            if (!until([&] {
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
    // The satellite counts them in its own frames, a few a second on a
    // loaded machine.
    EXPECT_TRUE(until([&] { return creditOf(0) == 10; }, kPictureMs)) << satelliteLog();
    showsReference("medals", std::size(kWindows), kIdleLook);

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
    EXPECT_TRUE(until(
        [&] {
            run.takeOutput();
            return creditOf(0) == 10 + long(count(run.text(), keyMedal));
        },
        kPictureMs))
        << satelliteLog();

    // A touch at the middle of the right seat's screen while its idle seat
    // announces that it waits for its player (ST2 has no credit). The seat
    // waits for its player with the announcement up (INSERT MEDALS TO PLAY
    // under the credit) from its first main game on, which comes with the
    // center's round; the touch is taken only then (before it, a touch on
    // the idle screen does nothing), so the session first waits for the
    // announcement. Taken, the touch is the player's arrival: the
    // announcement goes, and what the seat shows then is the round's (in
    // its bet time the seat's own cockpit, past it a spectator's: its late
    // bet time, the round's balls and history), so the picture after it is
    // compared as an idle seat's, without what follows the round, once the
    // announcement's place no longer shows it. The left seat's cockpit
    // follows its medals.
    windowShows(kWindows[0], "touched", Look(kIdleLook));
    testing_image::Image announcement;
    const auto announcing = [](const testing_image::Image& p) {
        return bool(testing_image::isColour(p, kAnnouncement.x + 4, kAnnouncement.y + 4, 96, 142, 194, 255, 3));
    };
    ASSERT_TRUE(windowShows(kWindows[1], "waiting", Look({}, announcing, kAnnouncement, kRoundMs), &announcement));
    announcement = partOf(announcement, kAnnouncement);
    const unsigned long right = windowOf(kWindows[1]);
    ASSERT_NE(right, 0u);
    // A touch begun where an area of a row before the arrival's lies (a
    // screen's touch-anywhere, a notice's) belongs to that area, and the
    // player has not arrived: as a player would, the session touches again
    // while the announcement stays, each time once the window has drawn a
    // few frames since the touch before (a taken touch has ended the
    // announcement in the picture by then).
    constexpr long kFramesAfterTouch = 10;
    long touchedAt = -1;
    EXPECT_TRUE(until(
        [&] {
            const long frames = x.frames(right);
            if (frames < 0) return false;
            if (touchedAt >= 0 && frames < touchedAt + kFramesAfterTouch) return false;
            testing_image::Image p;
            if (!x.picture(right, &p.width, &p.height, &p.rgba)) return false;
            if (touchedAt >= 0 && !samePicture(partOf(p, kAnnouncement), announcement)) return true;
            if (!x.click(right, 640, 360)) return false;
            touchedAt = x.frames(right);
            return false;
        },
        kPictureMs, std::chrono::milliseconds(100)))
        << "the right seat's announcement stayed through every touch\n"
        << satelliteLog();
    windowShows(kWindows[1], "touched", Look(kIdleLook, [&](const testing_image::Image& p) {
                    return !samePicture(partOf(p, kAnnouncement), announcement);
                }));

    // The round from the bet on needs the cabinet at its own pace: on fewer
    // than four processors (the satellite's windows drawn by the software
    // rasteriser) the stations' bet time passes before a touch is taken, so
    // the phases after it run only where the cabinet keeps up.
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int processors = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 0;
    if (processors < 4) GTEST_SKIP() << "the round's phases need four processors, this run has " << processors;

    // A bet at the left seat (station ST1), in the bet time of a round: a
    // touch on the middle slot's bet area (the normal bet) is repeated until
    // the station logs the bet. A touch taken late may place a second bet;
    // the ledger counts each. The seat's bet time is on while its cockpit
    // shows the bet buttons (the bet change, layout colour (40, 110, 60)),
    // and the touches land only then. On a loaded machine the round's bet
    // time may have passed by now (it starts with the round, which the
    // medals began); a seat that placed no bet then waits for its player,
    // and a touch on its screen would make it a spectator with a late bet
    // time in the round that runs, whose balls the cockpit shows beside the
    // bet picture: the touches wait for the next round's bet time instead.
    // The whole round takes that way every time (letABetTimePass).
    const auto asked = [](const char* name) {
        const char* v = getenv(name);
        return v && std::strcmp(v, "1") == 0;
    };
    const bool wholeRound = asked("QEL_PLAY_ROUND") || asked("QEL_PLAY_JACKPOT");
    long before = -1;
    const size_t mark = wholeLinesEnd(0, &before);
    ASSERT_GT(before, 0) << satelliteLog();
    const std::string betLine = "station ST1: bet ";
    if (wholeRound) {
        ASSERT_NO_FATAL_FAILURE(letABetTimePass(mark, betLine));
    }
    ASSERT_TRUE(until(
        [&] {
            if (satelliteLog().find(betLine, mark) != std::string::npos) return true;
            if (leftInBetTime()) x.click(left, 504, 625);
            return false;
        },
        kRoundMs, std::chrono::milliseconds(500)))
        << dir.read("cabinet/center/output.log") << satelliteLog();
    const size_t betAt = satelliteLog().find(betLine, mark);
    const long slot = numberAfter(betAt, " on slot ");
    ASSERT_GE(slot, 0) << satelliteLog();
    expectLedger(mark, before, "the bet");
    showsReference("bet", 1, kPlayingLook);

    // The round: the center leaves its title for its normal game, and as
    // its balls start the slot bet on plays its minigame: the middle slot
    // holds minigame 3, which asks the player for no touch (its anglers
    // catch by the pockets the center's balls land in).
    const std::string centerLog = "cabinet/center/output.log";
    const std::string centerGame = "cQelGameControlCenter: game ";
    EXPECT_TRUE(until([&] { return dir.read(centerLog).find(centerGame + "normal\n") != std::string::npos; }, 300000))
        << dir.read(centerLog);
    const std::string slotText = " on slot " + std::to_string(slot);
    const std::string plays = "station ST1: minigame ";
    size_t playsAt = std::string::npos;
    ASSERT_TRUE(until(
        [&] {
            const std::string log = satelliteLog();
            for (size_t at = log.find(plays, betAt); at != std::string::npos; at = log.find(plays, at + 1)) {
                const size_t eol = log.find('\n', at);
                const std::string line = log.substr(at, eol - at);
                if (eol != std::string::npos && line.find(" plays" + slotText) != std::string::npos) {
                    playsAt = at;
                    return true;
                }
            }
            return false;
        },
        testing_wait::stretched(300000)))
        << dir.read(centerLog) << satelliteLog();
    const long kind = numberAfter(playsAt, plays);
    ASSERT_EQ(kind, 3) << satelliteLog();
    expectLedger(mark, before, "the minigame's start");
    showsReference("minigame", 1, kPlayingLook);

    // The minigame played to its payout (at the round's end): its win goes
    // to the credit, and the station logs what the seat holds then.
    if (wholeRound) {
        const std::string paid = plays + std::to_string(kind) + " paid" + slotText + ", credit ";
        ASSERT_TRUE(until([&] { return satelliteLog().find(paid, playsAt) != std::string::npos; }, kRoundMs))
            << dir.read(centerLog) << satelliteLog();
        const long paidCredit = numberAfter(satelliteLog().find(paid, playsAt), ", credit ");
        EXPECT_EQ(ledgerUpTo(mark, before, satelliteLog().find(paid, playsAt)), paidCredit) << satelliteLog();
        expectLedger(mark, before, "the minigame's payout");
        // What the payout's screen shows follows what the minigame won: the
        // fish of each cast are the satellite's own draw (its payout
        // generator, seeded from the clock as it starts), which no input of
        // the session chooses, and a minigame that lands fewer fish than
        // its first odds step wins nothing. The screen of a round that won
        // nothing is the reference's; one that won shows its figures, its
        // win notice and its history, and only its ledger is checked.
        const long startCredit = ledgerUpTo(mark, before, playsAt);
        const bool wonNothing = paidCredit == startCredit;
        if (wonNothing) {
            showsReference("paid", 1);
        } else {
            std::printf("the minigame won %ld: its payout's screen is not compared\n", paidCredit - startCredit);
            RecordProperty("paid_picture",
                           "not compared, the minigame won " + std::to_string(paidCredit - startCredit));
        }

        // Dice turns come at a round's start, before its bet time: the
        // plain session's only one came with the first medals, when the
        // seat had no dice, so they follow the round that paid.
        ASSERT_NO_FATAL_FAILURE(diceTurn(run, wonNothing));
        if (asked("QEL_PLAY_JACKPOT")) {
            ASSERT_NO_FATAL_FAILURE(jackpotChallenge(run));
        }
    }

    // Every text of the station's screens was made: the GUI's text records
    // never ran out (a text made then stays empty, and its screen shows a
    // panel with nothing to read).
    EXPECT_EQ(satelliteLog().find("GUI: the text records ran out"), std::string::npos) << satelliteLog();

    mWaits.watch(nullptr);
    ASSERT_TRUE(run.signal(SIGINT));
    EXPECT_EQ(run.wait(testing_wait::stretched(120000)), 0) << run.text();
    EXPECT_NE(run.text().find("cabinet closed"), std::string::npos) << run.text();
}

}  // namespace play_session_test
