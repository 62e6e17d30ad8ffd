// A scripted session at the whole windowed cabinet of scripts/run, on a
// virtual X display of the test's own: one center and three satellites come
// up and link; players at three stations of different satellites insert
// medals through the board simulator while the center opens its round.
// With QEL_CABINET_JACKPOT=1 an operator at ST2 then gives that station a
// jackpot chance on its test mode's service page, so that when the center's
// round has ended its next game is the jackpot challenge; its balls fall
// into every main pocket in turn (the board simulator's "balls" command),
// which clears it, and the premium game follows and ends. After each phase
// the center's window and the first satellite's main window (ST2's screen)
// show their reference pictures, and at the end each seat's ledger in its
// satellite's log agrees line by line, its medals in being those put in
// there, and no program has logged a resource it did not find or load. A
// picture of the four programs' main windows side by side is the whole
// cabinet's reference. The session of the special games (QEL_CABINET_SPECIAL=1)
// is a second test: ST2's operator moves the station's piece to the dice
// board's goal from the trade-show menu, and the boss battle follows. The
// session to the sea battle (QEL_CABINET_SEA=1) plays rounds with bets at
// three stations until the center's emergency, bets at them in the sea
// battle, presses their attack buttons in its station battle and follows a
// won battle's lucky challenge. Each wait on the cabinet ends at once when
// its script or one of its programs has ended, and the test fails then
// with which program ended and how.
//
// The references are programs/tests/data/cabinet_<phase>_<window>.png and
// cabinet_whole.png; as the screens change, write them again with
//   QEL_GPU_REGENERATE=1 ctest --preset default -R CabinetSession
// (llvmpipe's rounding is allowed for: a few steps a channel, a few
// pixels). docs/cabinet.png is the same picture with the center's stage as
// drawn (not masked), written by
//   QEL_CABINET_PICTURE=$PWD/docs/cabinet.png ctest --preset default -R CabinetSession
// The session with the jackpot challenge outlasts ctest's time-out for it
// (the center's round alone takes twenty minutes and more in windows drawn
// by llvmpipe): run it by the test program,
//   QEL_CABINET_JACKPOT=1 build/default/programs/programs_tests --gtest_filter='CabinetSession.*'
// which tells how long each phase took (so does
//   QEL_CABINET_SPECIAL=1 ctest --preset default -R CabinetSession
// for the special games; and
//   QEL_CABINET_SEA=1 build/default/programs/programs_tests --gtest_filter='CabinetSession.RoundAfter*'
// for the sea battle, an hour and a half and more).

#include <dirent.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "programs/tests/ProgramRun.h"
#include "testing/PngImage.h"
#include "testing/TempTree.h"
#include "testing/VirtualDisplay.h"
#include "testing/XRemote.h"

namespace cabinet_session_test {

using programtest::count;
using programtest::processWritingTo;
using programtest::ProgramRun;

// A program's window and where the test puts it: a band below the corner
// where the programs open theirs, so that none covers another. The screen
// holds the band whole (the center's window is the tallest, 768 rows): a
// window's part outside the screen has no defined picture.
struct Placed {
    const char* folder;  // the program's launch folder under the cabinet
    const char* title;
    int x, y;
};
constexpr int kBand = 2160;
// How long a window may take to show what the session waits for: seven
// windows drawn by llvmpipe on a loaded machine draw a frame a second or so.
constexpr int kScreenMs = 600000;

// How long the cabinet may take for what its programs do at their own pace
// (to link, to count medals in): as long as a window may take to show a
// phase, or as the run script's own start bounds add up to where those are
// longer (the sanitizer presets raise them, and the programs run several
// times slower there).
int paceMs() { return std::max(kScreenMs, programtest::cabinetStartBoundMs()); }
constexpr Placed kCenter = {"center", "VX RUNTIME", 0, kBand};
constexpr Placed kStations[] = {
    {"st1", "VX RUNTIME", 1024, kBand}, {"st2", "VX RUNTIME", 2304, kBand}, {"st3", "VX RUNTIME", 3584, kBand}};

// The sea session's windows beside the center's: satellite 1's main window
// (ST2's screen) where the other sessions have it, its sub display (ST1's)
// beside it, and satellite 2's sub display (ST3's) beside that; satellite
// 2's main window (ST4's, which nobody plays) above it, out of the band.
constexpr Placed kSeaST1 = {"st1", "SubDisplay", 2304, kBand};
constexpr Placed kSeaST3 = {"st2", "SubDisplay", 3584, kBand};
constexpr Placed kSeaST4 = {"st2", "VX RUNTIME", 3584, kBand - 720};

// A game of the center in windows drawn by llvmpipe: a round of the normal
// game, the jackpot challenge and the premium game take many minutes each
// (the center draws a frame a second or so on a loaded machine). What waits
// for a game has no bound of its own: the test's time-out reports a game
// that never ends.
constexpr int kGameMs = std::numeric_limits<int>::max();

// A station's main window in the round's bet time: its cockpit shows the
// bet buttons (the bet change at the bottom left, layout colour
// (40, 110, 60), which the window shows sRGB-encoded).
bool showsBetButtons(const testing_image::Image& station) {
    return testing_image::isColour(station, 6, 522, 110, 174, 132, 255, 3);
}

// Later in the bet time the minigame's panels come up on a station's
// window, the boss bet's among them (its notice at the right, layout colour
// (30, 70, 140), sRGB-encoded); the station's pictures of the round's first
// phases are its bet time before them.
bool showsMinigamePanels(const testing_image::Image& station) {
    return testing_image::isColour(station, 1040, 215, 96, 142, 194, 255, 3);
}

// What a look at a phase's pictures found.
enum class Look {
    NotYet,  // nothing to compare yet (a window not at rest, or not in the bet time)
    Differs,  // compared, and not the reference
    Shown,
    RanOn,  // the station's round went on past the screens looked for before a look compared
};

// Looks again and again until a look finds the phase shown, and gives the
// last look's finding. The looks are bounded by kScreenMs from the first that
// compared; with `inBetTime` the looks before (which wait for the stations'
// bet time) have no bound of their own: the test's time-out reports a bet
// time that never comes. A look that finds the round gone on ends them.
// The looks are waited on by `until` (the session's wait, which ends as
// well when the cabinet has).
template <class W, class F>
Look looksUntilShown(W until, bool inBetTime, F look) {
    std::optional<testing_wait::Deadline> bound;
    if (!inBetTime) bound.emplace(kScreenMs);
    Look seen = Look::NotYet;
    until(
        [&] {
            seen = look();
            if (seen != Look::NotYet && !bound) bound.emplace(kScreenMs);
            return seen == Look::Shown || seen == Look::RanOn || (bound && bound->passed());
        },
        kGameMs);
    return seen;
}

// The medals the players put in: satellite, seat, count.
struct Insert {
    int satellite, seat, medals;
};
constexpr Insert kInserts[] = {{1, 0, 10}, {2, 1, 5}, {3, 0, 7}};
constexpr size_t kNoStakes[3] = {std::string::npos, std::string::npos, std::string::npos};

// Where the center's title logo turns its square: the square stops at the
// angle it had reached when the center came up, which differs from run to
// run, so the circle it sweeps is painted black before any comparison.
using Rect = testing_image::Area;
constexpr Rect kTitleRotor = {502, 374, 52, 52};
// The center's stage never rests (the wheel turns, the ball runs, the
// windmill and the crowd move): below its cockpit strip a phase's picture
// compares only the panels that hold still, and the rest must be drawn,
// not left at the clear colour. Inside the panels what changes while the
// pictures are taken is painted black. A look with a mark is that of a
// screen the phase comes to some time after it has begun: a picture
// without the mark's colour at the mark is not compared yet.
constexpr uint32_t kCenterStrip = 36;
struct Mark {
    uint32_t x, y;
    int r, g, b;
    int tolerance;
};
struct CenterLook {
    std::vector<Rect> panels;
    std::vector<Rect> changing;
    std::optional<Mark> mark;
};
// In the bet time: the markers of the stations at the screen's left and
// right (turned to them, 90 and 270 degrees), which stand beyond the wheel's
// ring (312 to 356 from the screen's middle), and the two timers, one on
// each side of the wheel inside the ring (turned the same ways), whose
// seconds count down. The markers are compared along their middle, where
// their text stands: the character who walks round the wheel passes over
// their ends (and, as he stands still, may hide a little of their middle,
// within what a look allows).
const CenterLook kBetTimeLook = {{{156, 299, 44, 170}, {824, 299, 44, 170}, {312, 304, 100, 160}, {612, 304, 100, 160}},
                                 {{318, 304, 64, 160}, {642, 304, 64, 160}},
                                 std::nullopt};
// In the jackpot challenge: from the call of the stations on, each station
// that takes part has its panel (its jackpot level and amount, 236 x 102
// at 206 to 308 from the screen's middle, turned to the station), drawn
// above the wheel's ring of pocket panels, which turn with the wheel and
// light as the balls fall, and under the call's notice of the station
// (236 x 80), which stays up through the challenge; the station's marker
// ("You're in!") stands beyond them. ST2's panel (at the left, turned 90
// degrees) stands square. The mark is ST2's panel beside the level's text
// (layout colour (150, 120, 30), shown sRGB-encoded).
const CenterLook kJackpotLook = {{{204, 266, 102, 236}}, {}, Mark{300, 272, 202, 182, 96, 10}};
// In the premium game's play: each station's rule button (210 x 60 at 228
// to 288 from the middle, turned towards its station: 130 degrees for ST2
// at the top left, 310 degrees for ST5 across the wheel from it), which
// stays up while the timers under the wheel's middle count the twenty
// seconds down. The buttons stand at a slant, so their panels are squares
// along their length (its middle, and 39 and 78 from it towards one end),
// outside the bands where the game's notices come and go (its title, start
// and end, turned to the sides: 50 to 170 from the middle); the mark is
// ST2's button past the end of its text (layout colour (140, 110, 20)).
const CenterLook kPremiumLook = {{{296, 200, 36, 36},
                                  {271, 230, 36, 36},
                                  {246, 260, 36, 36},
                                  {692, 532, 36, 36},
                                  {717, 502, 36, 36},
                                  {742, 472, 36, 36}},
                                 {},
                                 Mark{255, 289, 196, 175, 79, 10}};

bool showsMark(const testing_image::Image& p, const std::optional<Mark>& mark) {
    return !mark || testing_image::isColour(p, mark->x, mark->y, mark->r, mark->g, mark->b, 255, mark->tolerance);
}

uint32_t panelArea(const CenterLook& look) {
    uint32_t area = 0;
    for (const Rect& r : look.panels) area += r.width * r.height;
    return area;
}

bool inside(const Rect& r, uint32_t x, uint32_t y) {
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

bool inPanel(const CenterLook& look, uint32_t x, uint32_t y) {
    for (const Rect& r : look.panels)
        if (inside(r, x, y)) return true;
    return false;
}

// Paints the center's stage black and returns how many of its pixels were
// black already.
uint32_t maskStage(testing_image::Image* p, const CenterLook& look) {
    uint32_t black = 0;
    for (uint32_t y = kCenterStrip; y < p->height; ++y)
        for (uint32_t x = 0; x < p->width; ++x) {
            if (inPanel(look, x, y)) continue;
            uint8_t* px = &p->rgba[(size_t{y} * p->width + x) * 4];
            black += px[0] <= 8 && px[1] <= 8 && px[2] <= 8;
            px[0] = px[1] = px[2] = 0;
            px[3] = 255;
        }
    return black;
}

using testing_image::maskOut;

// A station's minigame slots in the round's bet time: the slot under the
// main frame and the two small ones at the right. Each slot's game opens
// its screens as it gets to them (the notices of its bet come up some
// seconds into the bet time, at the station's own pace), so a station's
// picture in the bet time is compared without them.
constexpr Rect kSlotScreens[] = {{576, 500, 448, 120}, {1032, 380, 248, 240}};

void maskSlots(testing_image::Image* p) {
    for (const Rect& r : kSlotScreens) maskOut(p, r);
}

// A station's screen of a game the center stages, past its opening: the
// mark of the screen it shows once the game has begun, and what changes
// in it at a pace the pictures do not follow.
struct StationLook {
    std::vector<Rect> changing;
    std::optional<Mark> mark;
};
// The jackpot challenge's play: the pocket counter at the top left (layout
// colour (150, 120, 30), the mark at its corner; the cockpit's dice stock
// covers its lower edge) comes up with the ball counter at the top right
// and the win under the main frame once the station's call is gone. The
// balls fall at the center's pace, and the pictures are taken between two
// of them: the digits of the three counts (at the right of their boxes,
// 0.7 of their size apart), the bonus balls' line under the ball counter
// and the notice of a ball in change as they fall.
const StationLook kJackpotStation = {
    {{259, 130, 55, 50}, {1199, 130, 55, 70}, {960, 210, 300, 50}, {698, 514, 188, 70}, {340, 250, 600, 100}},
    Mark{26, 136, 202, 182, 96, 10}};
// The premium game: the jump button under the main frame (layout colour
// (140, 110, 20), dimmed while the station asks for a touch) is up from the
// rule on; above it the game's title, its rule, the count-down and the
// start notice come and go in the middle of the screen at the station's
// pace. Nobody jumps, so the chest and medal counts stand still.
const StationLook kPremiumStation = {{{240, 170, 800, 270}}, Mark{496, 546, 194, 174, 80, 10}};

// The boss battle: its courtyard behind the ring, the four characters and
// the boss walking round it; what holds still is the ball's kind icon in
// the middle of the wheel (200 x 80, layout colour (40, 80, 150)), which
// stays up while the ball runs, above the characters; it is the mark too.
// The kind it names cycles while the ball runs.
const CenterLook kBossLook = {{{412, 344, 200, 80}}, {{426, 354, 172, 60}}, Mark{418, 350, 110, 151, 200, 10}};
// ST2 in the boss battle: the battle's strip along the top (its title, the
// four characters' boxes with their attack points, the navigation) under the
// cockpit's counters; the first character's box is the mark, so that the
// picture is the battle's and not the normal game's. The count of the
// battle's balls, the panel under the counters (the history and the win
// notices come and go) and the minigame slots along the bottom change at
// the station's pace.
const StationLook kBossStation = {{{1150, 125, 110, 60}, {100, 290, 870, 140}, {0, 540, 1280, 180}},
                                  Mark{470, 100, 222, 164, 164, 10}};

// The sea battle's opening: the sea round the wheel, at the screen's edges
// the open sea (its colour unlike any of the normal game's backgrounds), and
// inside them the sea round the wheel, where the ships sail in and the Murk
// rises. What holds still is the open sea outside the life gauges and their
// counts (which fall as the ships hit), a strip on each side; the mark is
// the left one's sea.
const CenterLook kSeaOpeningLook = {{{0, 40, 60, 690}, {964, 40, 60, 690}}, {}, Mark{30, 60, 59, 143, 186, 10}};
// The station battle: the battle's two timers above and below the Murk
// (their panels, layout colour (40, 70, 130)) count its seconds down, the
// stations' attack buttons round them flash as the stations attack, the
// cannons' shells fly and the life gauges fall. The panels are the timers
// without their digits; the upper timer's panel is the mark.
const CenterLook kSeaBattleLook = {{{436, 168, 152, 90}, {436, 510, 152, 90}},
                                   {{466, 186, 92, 60}, {466, 514, 92, 62}},
                                   Mark{440, 170, 80, 110, 174, 10}};
// A station in the station battle: the screen dimmed behind the battle's
// call, its window and attack button (one panel over another in the
// middle, layout colour (150, 40, 20), the mark), with the timer inside;
// the panel changes as the button is pressed and the timer counts, the
// credit falls a medal a press, and the slots along the bottom follow the
// round's minigames under the dim.
const StationLook kSeaBattleStation = {{{0, 0, 400, 70}, {320, 300, 640, 120}, {0, 540, 1280, 180}},
                                       Mark{330, 310, 200, 110, 80, 10}};
// The lucky challenge: the calm sea of the won battle's ending (its colour,
// the mark, is the challenge's from its title to its end), with the
// challenge's title, rule, pockets and results in the middle; the calm
// sea at the edges holds still.
const CenterLook kLuckyLook = {{{0, 40, 200, 600}, {824, 40, 200, 600}}, {}, Mark{20, 60, 111, 189, 186, 10}};
// A station in the lucky challenge, from its title through its bet time:
// the challenge's view under the cockpit's counters, in its frame (a band
// round the view, layout colour (30, 120, 130); its left side is the mark).
// Inside the frame the challenge's screens come one after the other, its
// chests drop and its bet buttons light; the credit changes as the player
// bets.
const StationLook kLuckyStation = {{{0, 0, 400, 70}, {14, 222, 1252, 484}}, Mark{5, 400, 164, 218, 222, 10}};

// Every second pixel of every second row: a picture of half the size.
testing_image::Image half(const testing_image::Image& p) {
    testing_image::Image out;
    out.width = p.width / 2;
    out.height = p.height / 2;
    out.rgba.resize(size_t{out.width} * out.height * 4);
    for (uint32_t y = 0; y < out.height; ++y)
        for (uint32_t x = 0; x < out.width; ++x)
            std::memcpy(&out.rgba[(size_t{y} * out.width + x) * 4], p.at(2 * x, 2 * y), 4);
    return out;
}

// The pictures in a row, top-aligned on black.
testing_image::Image row(const std::vector<testing_image::Image>& pictures) {
    testing_image::Image out;
    for (const testing_image::Image& p : pictures) {
        out.width += p.width;
        out.height = std::max(out.height, p.height);
    }
    out.rgba.assign(size_t{out.width} * out.height * 4, 0);
    for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
    uint32_t left = 0;
    for (const testing_image::Image& p : pictures) {
        for (uint32_t y = 0; y < p.height; ++y)
            std::memcpy(&out.rgba[(size_t{y} * out.width + left) * 4], p.at(0, y), size_t{p.width} * 4);
        left += p.width;
    }
    return out;
}

class CabinetSession : public testing::Test {
protected:
    void SetUp() override {
        const std::string xvfb = platform::window::testing_window::findInPath("Xvfb");
        if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/test installs the xvfb package)";
        std::string error;
        ASSERT_TRUE(server.start(xvfb, &error, "4864x2928x24")) << error;
        ASSERT_TRUE(x.open(server.display()));
    }

    // A failed session leaves the four programs' logs in the test's folder
    // (cabinet_session_logs/) and shows their last lines.
    void TearDown() override {
        if (!HasFailure() || !dir.exists("cabinet")) return;
        std::printf(
            "%s",
            programtest::keepCabinetLogs(dir.path("cabinet"), {"center", "st1", "st2", "st3"}, "cabinet_session_logs")
                .c_str());
    }

    std::string logOf(const char* folder) const { return dir.read(std::string("cabinet/") + folder + "/output.log"); }

    // A wait on the cabinet (programtest::CabinetWaits): it ends at once
    // too when the cabinet has ended, and the test fails then.
    template <class F>
    bool until(F condition, int boundMs = testing_wait::kPatienceMs,
               std::chrono::microseconds step = std::chrono::microseconds(0)) {
        return mWaits.until(condition, boundMs, step);
    }
    // The same, as a function to hand on.
    auto waiter() {
        return [this](auto condition, int boundMs) { return until(condition, boundMs); };
    }

    // The program's one window of that title, 0 while there is none or more.
    unsigned long windowOf(const Placed& w) {
        const long pid = processWritingTo(dir.path(std::string("cabinet/") + w.folder + "/output.log"));
        if (pid <= 0) return 0;
        const std::vector<unsigned long> found = x.windowsOf(pid, w.title);
        return found.size() == 1 ? found[0] : 0;
    }

    void place(const Placed& w) {
        SCOPED_TRACE(w.folder);
        unsigned long window = 0;
        ASSERT_TRUE(until([&] { return (window = windowOf(w)) != 0; }));
        ASSERT_TRUE(x.move(window, w.x, w.y));
        ASSERT_TRUE(until([&] { return x.findWindowAt(w.title, w.x, w.y) == window; }));
    }

    // The window's picture; the center's in the look of the phase (its
    // stage and what changes in its panels painted black), the pictured
    // station's without what changes in the look of the phase, if it has
    // one. The picture as drawn stays in mDrawn.
    bool pictureOf(const Placed& w, testing_image::Image* picture, bool masked = true) {
        const unsigned long window = windowOf(w);
        if (!window || !x.picture(window, &picture->width, &picture->height, &picture->rgba)) return false;
        mDrawn = *picture;
        record(w, *picture);
        if (&w == &kCenter && masked) {
            maskOut(picture, kTitleRotor);
            const uint32_t stage = picture->width * (picture->height - kCenterStrip) - panelArea(*mCenterLook);
            mCenterStageDrawn = maskStage(picture, *mCenterLook) < stage / 20;
            for (const Rect& r : mCenterLook->changing) maskOut(picture, r);
        }
        if (&w == &kStations[0] && masked && mStationLook)
            for (const Rect& r : mStationLook->changing) maskOut(picture, r);
        return true;
    }

    // With QEL_CABINET_FRAMES=<folder> the pictures of the center and of the
    // pictured station as drawn, one of each window every two seconds
    // (named by the seconds since the test began), and each phase's as
    // compared, go there: what the screens showed when a look is to be
    // taken again.
    void record(const Placed& w, const testing_image::Image& drawn) {
        const char* folder = getenv("QEL_CABINET_FRAMES");
        if (!folder || (&w != &kCenter && &w != &kStations[0])) return;
        const long seconds = secondsSinceStart();
        long& last = &w == &kCenter ? mRecordedCenter : mRecordedStation;
        if (last >= 0 && seconds < last + 2) return;
        last = seconds;
        char name[64];
        std::snprintf(name, sizeof name, "/%05ld_%s.png", seconds, w.folder);
        testing_image::writePng(folder + std::string(name), drawn);
    }

    void recordShown(const std::string& name) {
        if (const char* folder = getenv("QEL_CABINET_FRAMES"))
            testing_image::writePng(folder + ("/" + name) + ".drawn.png", mDrawn);
    }

    // Takes pictures of both windows while the test waits for the programs
    // (for QEL_CABINET_FRAMES: they are not compared).
    void glance() {
        if (!getenv("QEL_CABINET_FRAMES")) return;
        testing_image::Image p;
        pictureOf(kCenter, &p, false);
        pictureOf(kStations[0], &p, false);
    }

    long secondsSinceStart() const {
        return static_cast<long>(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - mStart).count());
    }

    // Whether the center has begun its next game since its log held `from`
    // bytes. A station's next bet time need not look as this one's (the
    // round between can bring a dice turn or open a minigame), so a phase's
    // bet-time pictures are taken in the round they began in, and not
    // compared when it ends before the windows came to rest there: as where
    // the cabinet does not keep up at all (keepsUp), the credits and the
    // ledger are checked everywhere.
    bool roundWentOn(size_t from) const {
        return lineAt("center", "cQelGameControlCenter: game ", from) != std::string::npos;
    }
    // The same for a station's window, whose bet time also ends within the
    // round when one of its stations goes on to a dice turn.
    bool roundWentOn(size_t from, const Placed& w, size_t stationFrom) const {
        return roundWentOn(from) || lineAt(w.folder, ": dice turn\n", stationFrom) != std::string::npos;
    }
    void notCompared(const std::string& name) const {
        std::printf("cabinet session: %s not compared: the stations' round went on past its first screens before "
                    "their windows came to rest in its bet time\n",
                    name.c_str());
        std::fflush(stdout);
    }

    // How long the session took to get here, in the test's output.
    void reached(const char* what) const {
        std::printf("cabinet session: %s after %ld s\n", what, secondsSinceStart());
        std::fflush(stdout);
    }

    // The window's picture once its screen has come to rest: it agrees,
    // within llvmpipe's rounding, with the two taken before it, a second
    // apart (screens fade and slide in after each change, and on a loaded
    // machine a window draws a frame a second or so: pictures closer
    // together are often the same frame of a fade).
    bool settledPictureOf(const Placed& w, testing_image::Image* picture) {
        std::vector<testing_image::Image> before;
        return until(
            [&] {
                if (mBetweenLooks) mBetweenLooks();
                if (!pictureOf(w, picture)) return false;
                const bool same = before.size() == 2 && std::all_of(before.begin(), before.end(), [&](const auto& b) {
                                      return b.width == picture->width && b.height == picture->height &&
                                          differing(b, *picture) <= picture->width * picture->height / 1000;
                                  });
                before.push_back(*picture);
                if (before.size() > 2) before.erase(before.begin());
                return same;
            },
            testing_wait::kPatienceMs, std::chrono::milliseconds(1000));
    }

    // Pixels with a channel more than a few steps off.
    static uint32_t differing(const testing_image::Image& a, const testing_image::Image& b) {
        uint32_t n = 0;
        for (size_t i = 0; i + 3 < a.rgba.size(); i += 4)
            for (size_t c = 0; c < 3; ++c)
                if (std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])) > 6) {
                    ++n;
                    break;
                }
        return n;
    }

    // Waits until the window, at rest, shows the reference (a screen that
    // goes on changing is looked at again within the bound). Under llvmpipe
    // on a loaded machine the center draws about a frame a second, and its
    // round opens the bet time's panel some fifty frames after the round
    // has begun: the bound is that of the cabinet's link, not the plain one.
    // With `inBetTime` (a station's window) only its pictures in the bet
    // time are compared, without its minigame slots: a station opens its bet
    // time some frames after the center's round has begun, and under the
    // sanitizers the bet time can pass before the picture is taken; a
    // picture outside it is looked at again, until the next round's bet time
    // if need be.
    void showsReference(const std::string& name, const Placed& w, bool inBetTime = false) {
        SCOPED_TRACE(name);
        testing_image::Image picture;
        ::testing::AssertionResult last = ::testing::AssertionFailure() << "the window never came to rest";
        const size_t from = logOf("center").size();
        const size_t stationFrom = logOf(w.folder).size();
        const Look seen = looksUntilShown(waiter(), inBetTime, [&] {
            if (inBetTime && &w != &kCenter && roundWentOn(from, w, stationFrom)) return Look::RanOn;
            if (!settledPictureOf(w, &picture) || (inBetTime && !showsBetButtons(picture))) return Look::NotYet;
            // A window that comes to rest only once the minigame's panels
            // are up (a loaded machine draws a frame a second or so) has
            // let this round's first screens pass.
            if (inBetTime && &w != &kCenter && showsMinigamePanels(picture)) return Look::RanOn;
            const std::optional<Mark>& mark = &w == &kCenter ? mCenterLook->mark
                : mStationLook                               ? mStationLook->mark
                                                             : std::nullopt;
            if (!showsMark(&w == &kCenter ? picture : mDrawn, mark)) {
                last = ::testing::AssertionFailure() << "the window never showed the phase's screen: "
                                                     << testing_image::isColour(mDrawn, mark->x, mark->y, mark->r,
                                                                                mark->g, mark->b, 255, mark->tolerance)
                                                            .message();
                return Look::NotYet;
            }
            if (inBetTime) maskSlots(&picture);
            last = testing_image::matchesReference(name, picture, 6, picture.width * picture.height / 200);
            return last ? Look::Shown : Look::Differs;
        });
        if (seen == Look::RanOn) {
            notCompared(name);
            return;
        }
        const bool shown = seen == Look::Shown;
        if (shown) recordShown(name);
        if (mWaits.ended()) return;  // the cabinet's end is the failure
        EXPECT_TRUE(shown) << last.message();
        if (&w == &kCenter) {
            EXPECT_TRUE(mCenterStageDrawn) << "the center's stage is not drawn";
        }
    }

    // The four programs' windows are drawn by the software rasteriser, the
    // center's with its whole stage: on fewer than four processors the
    // center's round runs on past a phase's panel before its picture is
    // taken, so the pictures are compared only where the cabinet keeps up
    // (the credits and the ledger everywhere).
    static bool keepsUp() {
        cpu_set_t cpus;
        CPU_ZERO(&cpus);
        return sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) >= 4;
    }

    // A phase's pictures of the center and the pictured station; with
    // `inBetTime` the station's in the round's bet time, and the center's
    // is that of its bet time's count (the same in every phase of the
    // round's bet time: the center shows no credits). A phase of a game
    // the center stages after the round has its own looks.
    void phase(const std::string& name, bool inBetTime = false, const CenterLook& center = kBetTimeLook,
               const StationLook* station = nullptr) {
        if (!keepsUp()) return;
        mCenterLook = &center;
        mStationLook = station;
        showsReference(inBetTime ? "cabinet_bettime_center" : "cabinet_" + name + "_center", kCenter);
        showsReference("cabinet_" + name + "_station", kStations[0], inBetTime);
        mCenterLook = &kBetTimeLook;
        mStationLook = nullptr;
        reached(("the pictures of " + name).c_str());
    }

    // The seat's credit as the satellite's log of medals counted in last
    // gave it (-1 before the first).
    long creditOf(int satellite, int seat) const {
        return programtest::seatCredit(logOf(kStations[satellite - 1].folder), seat);
    }

    // Puts the medals in through the simulator's input. A seat's selector
    // opens once the center's settings have come; medals inserted before
    // come back (the answer says so) and are inserted again.
    void insert(ProgramRun& run, const Insert& in) {
        ASSERT_TRUE(programtest::insertMedals(run, in.satellite, in.seat, in.medals)) << run.text();
    }

    // One press of a seat's button through the simulator's console, taken
    // once the simulator answers it.
    bool press(ProgramRun& run, int satellite, int seat, const std::string& button) {
        const std::string answer = "ok: satellite " + std::to_string(satellite) + " seat " + std::to_string(seat) +
            ": " + button + " pressed\n";
        run.takeOutput();
        const size_t before = count(run.text(), answer);
        if (!run.sendLine("button " + std::to_string(satellite) + " " + std::to_string(seat) + " " + button))
            return false;
        return until([&] {
            run.takeOutput();
            return count(run.text(), answer) > before;
        });
    }

    // The operator's press at the pictured station (satellite 1's right
    // seat, ST2) on its test pages: made once its window is at rest, and
    // taken once the window has come to rest on another picture (on these
    // pages every press moves the cursor, opens or closes a page or changes
    // a count).
    void operate(ProgramRun& run, const char* button) {
        SCOPED_TRACE(button);
        testing_image::Image before, after;
        ASSERT_TRUE(settledPictureOf(kStations[0], &before));
        ASSERT_TRUE(press(run, 1, 1, button)) << run.text();
        EXPECT_TRUE(
            until([&] { return settledPictureOf(kStations[0], &after) && differing(before, after) > 0; }, kScreenMs))
            << logOf("st1");
    }

    // Where the line that `key` starts next stands in the program's log from
    // `from` on (npos while there is none).
    size_t lineAt(const char* folder, const std::string& key, size_t from = 0) const {
        const std::string log = logOf(folder);
        for (size_t at = log.find(key, from); at != std::string::npos; at = log.find(key, at + 1))
            if ((at == 0 || log[at - 1] == '\n') && log.find('\n', at) != std::string::npos) return at;
        return std::string::npos;
    }

    // One line to the board simulator, and its answer.
    std::string boardCommand(ProgramRun& run, const std::string& line) {
        run.takeOutput();
        const size_t from = run.text().size();
        if (!run.sendLine(line)) return "";
        size_t at = std::string::npos;
        until([&] {
            run.takeOutput();
            at = run.text().find("ok: ", from);
            if (at == std::string::npos) at = run.text().find("error: ", from);
            return at != std::string::npos && run.text().find('\n', at) != std::string::npos;
        });
        return at == std::string::npos ? "" : run.text().substr(at, run.text().find('\n', at) - at);
    }

    // The cabinet of scripts/run in windows; with `windows` only the
    // programs of those launch folders open theirs, the others run
    // headless. It is linked once the center has every satellite's station
    // blocks and every satellite's stations run. Seven windows drawn by
    // llvmpipe take their time (the cabinet's pace): under the address
    // sanitizer the center had read its boards, and no satellite had started
    // its stations, four minutes after the cabinet ran.
    void startCabinet(ProgramRun& run, const char* windows = nullptr) {
        std::vector<std::string> env = {"QEL_RUN_NO_BUILD=1",
                                        std::string("QEL_BUILD_DIR=") + QEL_BUILD_DIR,
                                        "QEL_CABINET_DIR=" + dir.path("cabinet"),
                                        "QEL_RUN_CLOSE_BOUND=60",
                                        "QEL_NET_DISCOVERY_PORT=" + std::to_string(programtest::freePort()),
                                        "DISPLAY=" + server.display(),
                                        "SDL_VIDEODRIVER=x11",
                                        "WAYLAND_DISPLAY="};
        if (windows) env.push_back(std::string("QEL_RUN_WINDOWS=") + windows);
        for (const std::string& e : programtest::windowedSanitizerOptions()) env.push_back(e);
        ASSERT_TRUE(run.start("/bin/bash", dir.root(), "bash", {QEL_RUN_SCRIPT, "--window"}, env));
        ASSERT_TRUE(run.waitForText("run: cabinet running", programtest::cabinetStartBoundMs())) << run.text();
        mWaits.watch(&run, dir.path("cabinet"));
        ASSERT_TRUE(until(
            [&] {
                if (count(logOf("center"), " linked\n") != 3) return false;
                for (const Placed& s : kStations)
                    if (logOf(s.folder).find(" running\n") == std::string::npos) return false;
                return true;
            },
            paceMs()))
            << logOf("center") << logOf("st1") << logOf("st2") << logOf("st3");
    }

    // The center shows its title until every station has answered, then
    // opens its round, whose bet time's count stays for a thousand frames
    // and more: the pictures are taken once the round has begun, and the
    // center's is that count's, not the title's (how long the title still
    // stands once the round has begun depends on the machine's pace).
    void waitsForTheRound() {
        ASSERT_TRUE(until(
            [&] {
                const std::string log = logOf("center");
                return log.find("cQelGameControlCenter: game title\n") != std::string::npos &&
                    log.find("sQelSystem: running\n") != std::string::npos &&
                    log.find("cQelGameControlCenter: game normal\n") != std::string::npos;
            },
            kScreenMs))
            << logOf("center");
    }

    // The session's end: no program logged a resource it did not find or
    // load; each seat's log agrees line by line, and the medals it counted
    // in are those the players put in there (none at every other seat of
    // the cabinet); the cabinet closes.
    void closes(ProgramRun& run) { closes(run, std::vector<Insert>(std::begin(kInserts), std::end(kInserts))); }
    // The same for the medals put in by `inserts`; a satellite's seats may
    // have staked in games that log no line for a stake (stakesFrom: where
    // in its log such a game began, npos for none), their sums taken from
    // its payout logs.
    void closes(ProgramRun& run, const std::vector<Insert>& inserts, const size_t (&stakesFrom)[3] = kNoStakes) {
        // A cabinet that has ended by itself has failed the test already.
        if (mWaits.ended()) return;
        for (const char* folder : {"center", "st1", "st2", "st3"}) {
            const std::string log = logOf(folder);
            for (const char* what : {"not found", "not loaded"})
                EXPECT_EQ(log.find(what), std::string::npos) << folder << ": " << log;
        }
        for (int satellite = 1; satellite <= 3; ++satellite)
            for (int seat = 0; seat < 2; ++seat) {
                SCOPED_TRACE("satellite " + std::to_string(satellite) + " seat " + std::to_string(seat));
                long medals = 0;
                for (const Insert& in : inserts)
                    if (in.satellite == satellite && in.seat == seat) medals += in.medals;
                std::vector<programtest::UnloggedStake> stakes;
                if (stakesFrom[satellite - 1] != std::string::npos) {
                    const int station = 2 * (satellite - 1) + seat;
                    for (const char* game :
                         {"cQelPayoutEmergency", "cQelPayoutLuckyChallenge", "cQelPayoutLuckyChallenge2"}) {
                        const std::string file =
                            "cabinet/" + std::string(kStations[satellite - 1].folder) + "/payout_log/" + game + ".csv";
                        const long staked =
                            dir.exists(file) ? programtest::stakedInPayoutLog(dir.read(file), station) : 0;
                        if (staked > 0) stakes.push_back({stakesFrom[satellite - 1], staked});
                    }
                }
                long in = 0, credit = 0;
                std::string disagreement;
                EXPECT_TRUE(programtest::walkLedger(logOf(kStations[satellite - 1].folder), satellite, seat, &in,
                                                    &credit, &disagreement, &stakes))
                    << disagreement;
                EXPECT_EQ(in, medals);
                EXPECT_GE(credit, 0);
            }
        mWaits.watch(nullptr);
        ASSERT_TRUE(run.signal(SIGINT));
        EXPECT_EQ(run.wait(testing_wait::stretched(120000)), 0) << run.text();
        EXPECT_NE(run.text().find("cabinet closed"), std::string::npos) << run.text();
    }

    // ---- The sea session ----

    // The balls of the center's games, queued a game ahead through the
    // board simulator (the test cannot tell which game comes next): three
    // into pockets no ball of the game has lit yet, then one into the second
    // of them again. After each ball the center turns its pockets' kinds by
    // a step it draws, so a ball into a given pocket may find a lit one (a
    // miss, which ends a normal game) or not: the script sets the first
    // balls, not how many a game takes. Few balls before the first miss
    // leave the sea battle's Murk more of its life at the center's lottery
    // of the station battle, which calls the battle more often at a higher
    // life. The balls of a game past these are drawn.
    void scriptGame(ProgramRun& run) {
        const int first = (mScripted++ * 3) % 18;
        std::string balls = "balls";
        for (int k = 0; k <= 3; ++k) balls += " " + std::to_string((first + (k == 3 ? 1 : k)) % 18);
        const std::string answer = boardCommand(run, balls);
        EXPECT_EQ(answer.rfind("ok: 4 balls", 0), 0u) << answer;
    }

    // Each game the center has begun after its first normal game has the
    // balls of the game after it queued (the first two were queued as the
    // cabinet came up).
    void keepScripted(ProgramRun& run) {
        const size_t first = lineAt("center", kGameLine + "normal\n");
        if (first == std::string::npos) return;
        const size_t games = count(logOf("center").substr(first), kGameLine);
        while (mFollowed + 1 < games) {
            scriptGame(run);
            ++mFollowed;
        }
    }

    // The center's next game after the one its log has at `last`, the balls
    // kept scripted and the players at it meanwhile; where its line stands
    // (npos when the cabinet ended first).
    size_t nextGame(ProgramRun& run, size_t last) {
        size_t at = std::string::npos;
        until(
            [&] {
                keepScripted(run);
                glance();
                if (mBetweenLooks) mBetweenLooks();
                return (at = lineAt("center", kGameLine, last + 1)) != std::string::npos;
            },
            kGameMs, std::chrono::milliseconds(250));
        return at;
    }

    // The game's name in the center's line at `at`.
    std::string gameAt(size_t at) const {
        const std::string log = logOf("center");
        if (at == std::string::npos || at + kGameLine.size() > log.size()) return "";
        return log.substr(at + kGameLine.size(), log.find('\n', at) - at - kGameLine.size());
    }

    // A bet on the middle slot at each betting station in the round the
    // center's log has at `last`: a click on the slot's bet area of the
    // station's window while it shows the bet buttons, again a few seconds
    // later until the station logs a bet, as a player touches again a
    // button that did not answer. A station whose bet time passes without
    // a bet (the center has begun its next game) bets in a later round.
    // How many of the stations bet.
    int betsInTheRound(ProgramRun& run, size_t last) {
        const size_t n = std::size(kBettors);
        std::vector<size_t> before(n);
        std::vector<bool> bet(n, false);
        std::vector<std::chrono::steady_clock::time_point> clicked(n);
        for (size_t i = 0; i < n; ++i) before[i] = count(logOf(kBettors[i].window->folder), betLine(kBettors[i]));
        until(
            [&] {
                keepScripted(run);
                glance();
                bool all = true;
                for (size_t i = 0; i < n; ++i) {
                    if (bet[i]) continue;
                    const Bettor& b = kBettors[i];
                    if (count(logOf(b.window->folder), betLine(b)) > before[i]) {
                        bet[i] = true;
                        continue;
                    }
                    all = false;
                    const unsigned long window = windowOf(*b.window);
                    testing_image::Image p;
                    if (!window || !x.picture(window, &p.width, &p.height, &p.rgba) || !showsBetButtons(p)) continue;
                    const auto now = std::chrono::steady_clock::now();
                    if (now - clicked[i] < std::chrono::seconds(4)) continue;
                    x.click(window, 504, 625);
                    clicked[i] = now;
                }
                return all || lineAt("center", kGameLine, last + 1) != std::string::npos;
            },
            kGameMs, std::chrono::milliseconds(250));
        return int(std::count(bet.begin(), bet.end(), true));
    }

    // The players in the station battle: each presses the attack button of
    // its station while its screen shows the battle's panel, and again a
    // moment after each press, on and on as a player in a battle does (the
    // button's touch area lies under the call's panel, 440 to 840 by 460 to
    // 660 of the screen; each press the station takes costs a medal, and a
    // station takes one press in twenty of its frames).
    void attack() {
        const auto now = std::chrono::steady_clock::now();
        for (size_t i = 0; i < std::size(kBettors); ++i) {
            if (now - mAttacked[i] < std::chrono::milliseconds(700)) continue;
            const unsigned long window = windowOf(*kBettors[i].window);
            testing_image::Image p;
            if (!window || !x.picture(window, &p.width, &p.height, &p.rgba) || !showsMark(p, kSeaBattleStation.mark))
                continue;
            if (x.click(window, 640, 560)) ++mAttacks[i];
            mAttacked[i] = now;
        }
    }

    // A phase's picture of the center alone (the stations show nothing of
    // it yet).
    void centerPhase(const std::string& name, const CenterLook& center) {
        if (!keepsUp()) return;
        mCenterLook = &center;
        showsReference("cabinet_" + name + "_center", kCenter);
        mCenterLook = &kBetTimeLook;
        reached(("the pictures of " + name).c_str());
    }

    // A station that bets round after round: its window, its satellite and
    // its number (ST1 ...).
    struct Bettor {
        const Placed* window;
        int satellite, station;
    };
    static constexpr Bettor kBettors[] = {{&kSeaST1, 1, 1}, {&kStations[0], 1, 2}, {&kSeaST3, 2, 3}};
    static std::string betLine(const Bettor& b) { return "station ST" + std::to_string(b.station) + ": bet "; }

    inline static const std::string kGameLine = "cQelGameControlCenter: game ";
    int mScripted = 0;  // the games whose balls were queued
    size_t mFollowed = 0;  // the games after the first normal one that queued the next one's
    std::chrono::steady_clock::time_point mAttacked[3] = {};
    int mAttacks[3] = {};  // the presses of each station's attack button
    // What the players do while the test looks at the windows.
    std::function<void()> mBetweenLooks;

    platform::window::testing_window::VirtualDisplay server;
    XRemote x;
    // The waits on the cabinet, which watch it while it runs.
    programtest::CabinetWaits mWaits;
    // The last picture of the center showed its stage drawn.
    bool mCenterStageDrawn = false;
    // The looks of the phase being pictured.
    const CenterLook* mCenterLook = &kBetTimeLook;
    const StationLook* mStationLook = nullptr;
    // The last picture taken, as drawn.
    testing_image::Image mDrawn;
    const std::chrono::steady_clock::time_point mStart = std::chrono::steady_clock::now();
    long mRecordedCenter = -1, mRecordedStation = -1;
    testing_fs::TempTree dir;
};

TEST_F(CabinetSession, PlayersAtThreeSatellitesInsertMedalsAndEachSeatHoldsItsOwn) {
    ProgramRun run;
    ASSERT_NO_FATAL_FAILURE(startCabinet(run));
    place(kCenter);
    for (const Placed& s : kStations) place(s);
    ASSERT_NO_FATAL_FAILURE(waitsForTheRound());
    // The stations' pictures of the round's first phases are their cockpits
    // in its bet time, with the bet buttons up.
    phase("linked", true);

    // Players at a station of each satellite put their medals in.
    for (const Insert& in : kInserts) insert(run, in);
    for (const Insert& in : kInserts)
        EXPECT_TRUE(until([&] { return creditOf(in.satellite, in.seat) == in.medals; }, paceMs()))
            << logOf(kStations[in.satellite - 1].folder);
    phase("medals", true);

    // The whole cabinet: the four programs' main windows, at half size.
    std::vector<testing_image::Image> windows(4);
    if (keepsUp()) {
        // Each satellite's screens follow the round at their own pace: the
        // row is looked at again until all four windows show it, the three
        // stations in the round's bet time.
        ::testing::AssertionResult last = ::testing::AssertionFailure() << "the windows never came to rest";
        const size_t from = logOf("center").size();
        const Look seen = looksUntilShown(waiter(), true, [&] {
            if (roundWentOn(from)) return Look::RanOn;
            if (!settledPictureOf(kCenter, &windows[0])) return Look::NotYet;
            for (size_t i = 0; i < 3; ++i)
                if (!settledPictureOf(kStations[i], &windows[i + 1]) || !showsBetButtons(windows[i + 1]))
                    return Look::NotYet;
            std::vector<testing_image::Image> compared(windows.size());
            for (size_t i = 0; i < windows.size(); ++i) {
                testing_image::Image w = windows[i];
                if (i > 0) maskSlots(&w);
                compared[i] = half(w);
            }
            const testing_image::Image whole = row(compared);
            last = testing_image::matchesReference("cabinet_whole", whole, 6, whole.width * whole.height / 100);
            return last ? Look::Shown : Look::Differs;
        });
        if (seen == Look::RanOn) notCompared("cabinet_whole");
        EXPECT_TRUE(seen == Look::Shown || seen == Look::RanOn || mWaits.ended()) << last.message();
        // The README's picture: the same row as drawn (the center's stage and the
        // stations' slots not masked).
        if (const char* to = getenv("QEL_CABINET_PICTURE"); to && seen == Look::Shown) {
            ASSERT_TRUE(pictureOf(kCenter, &windows[0], false));
            for (testing_image::Image& w : windows) w = half(w);
            EXPECT_TRUE(testing_image::writePng(to, row(windows))) << to;
        }
    }

    // With QEL_CABINET_JACKPOT=1 the session goes on through the jackpot
    // challenge and the premium game (a round and each of these take many
    // minutes in windows drawn by the software rasteriser, so the default
    // run stops at the medals).
    if (const char* jp = getenv("QEL_CABINET_JACKPOT"); jp && std::strcmp(jp, "1") == 0) {
        // An operator at ST2 gives the station a jackpot chance from its test
        // mode: the test button opens the test menu, and through MAINTENANCE
        // MENU, SERVICE MENU and SERVICE JPC STOCK SETTING the row "JPC STOCK
        // +1" reserves one, which the page then counts; four cancels close the
        // pages and the test mode. The station leaves the round that runs for
        // its test mode and waits for the next game.
        for (const char* button : {"test", "down", "down", "down", "down", "test", "down", "down", "down", "down",
                                   "test", "down", "down", "down", "test", "down", "test"})
            ASSERT_NO_FATAL_FAILURE(operate(run, button));
        if (keepsUp()) showsReference("cabinet_service_station", kStations[0]);
        reached("the service page");
        for (int i = 0; i < 4; ++i) ASSERT_NO_FATAL_FAILURE(operate(run, "cancel"));
        EXPECT_NE(lineAt("st1", "station ST2: game interrupt\n"), std::string::npos) << logOf("st1");

        // The center's round runs to its end, and the next game is the jackpot
        // challenge of the station that holds the chance; its balls fall into
        // the eighteen main pockets one after another.
        const std::string game = "cQelGameControlCenter: game ";
        size_t jackpot = std::string::npos;
        ASSERT_TRUE(until(
            [&] {
                glance();
                return (jackpot = lineAt("center", game + "jackpot\n")) != std::string::npos;
            },
            kGameMs))
            << logOf("center") << logOf("st1");
        reached("the jackpot challenge");
        // The main pockets twice over: the challenge passes over as many of
        // its first balls as the round had (CabinetModes tells why).
        std::string pockets = "balls";
        for (int p = 0; p < 36; ++p) pockets += " " + std::to_string(p % 18);
        ASSERT_EQ(boardCommand(run, pockets), "ok: 36 balls into given pockets, 36 waiting");
        EXPECT_TRUE(until([&] { return lineAt("st1", "station ST2: game jackpot\n") != std::string::npos; }, kScreenMs))
            << logOf("st1");
        phase("jackpot", false, kJackpotLook, &kJackpotStation);

        // All eighteen lit clear the challenge, and the premium game follows.
        size_t premium = std::string::npos;
        ASSERT_TRUE(until(
            [&] {
                glance();
                return (premium = lineAt("center", game, jackpot + 1)) != std::string::npos;
            },
            kGameMs))
            << logOf("center") << logOf("st1");
        reached("the premium game");
        EXPECT_EQ(logOf("center").compare(premium, game.size() + 8, game + "premium\n"), 0) << logOf("center");
        EXPECT_TRUE(until([&] { return lineAt("st1", "station ST2: game premium\n") != std::string::npos; }, kScreenMs))
            << logOf("st1");
        phase("premium", false, kPremiumLook, &kPremiumStation);
        ASSERT_TRUE(until(
            [&] {
                glance();
                return lineAt("center", game, premium + 1) != std::string::npos;
            },
            kGameMs))
            << logOf("center");
        reached("the premium game's end");
        // The satellite's payout log holds the challenge's line below its header.
        EXPECT_EQ(count(dir.read("cabinet/st1/payout_log/cQelPayoutJpChallenge.csv"), "\n"), 2u) << logOf("st1");
    }

    closes(run);
}

// The special games in windows, when asked (QEL_CABINET_SPECIAL=1, read when
// ctest runs): the center and satellite 1 in windows, the other two
// satellites headless (the pictures are the center's and ST2's, and the
// center draws its rounds faster beside three windows than beside seven).
// An operator at ST2 opens the trade-show menu from the test mode's top menu
// with the seat's payout button and moves the station's piece to the dice
// board's goal; the round the test mode took the station out of ends within
// a few balls, and the center's next game is the boss battle, which runs to
// its end. The goal-move page and the battle have their pictures.
TEST_F(CabinetSession, AnOperatorsGoalMoveBringsTheBossBattle) {
    if (const char* asked = getenv("QEL_CABINET_SPECIAL"); !asked || std::strcmp(asked, "1") != 0)
        GTEST_SKIP() << "QEL_CABINET_SPECIAL=1 runs the windowed session of the special games";
    ProgramRun run;
    ASSERT_NO_FATAL_FAILURE(startCabinet(run, "center st1"));
    place(kCenter);
    place(kStations[0]);
    ASSERT_NO_FATAL_FAILURE(waitsForTheRound());
    reached("the round");
    for (const Insert& in : kInserts) insert(run, in);
    for (const Insert& in : kInserts)
        EXPECT_TRUE(until([&] { return creditOf(in.satellite, in.seat) == in.medals; }, paceMs()))
            << logOf(kStations[in.satellite - 1].folder);

    // The operator at ST2: the test button opens the top menu, the payout
    // button the trade-show menu, whose BOSS BATTLE row opens the goal move;
    // its row "TOBIN -> GOAL" puts the piece on the goal and is gone then.
    for (const char* button : {"test", "payout", "down", "test", "down", "test"})
        ASSERT_NO_FATAL_FAILURE(operate(run, button));
    if (keepsUp()) showsReference("cabinet_goal_station", kStations[0]);
    reached("the goal move");
    for (int i = 0; i < 3; ++i) ASSERT_NO_FATAL_FAILURE(operate(run, "cancel"));
    EXPECT_NE(lineAt("st1", "station ST2: game interrupt\n"), std::string::npos) << logOf("st1");
    // The round's next balls end it: a ball into a pocket that an earlier
    // ball of the round lit ends the normal game.
    ASSERT_EQ(boardCommand(run, "balls 0 0 1 1 2 2 3 3 4 4 5 5"), "ok: 12 balls into given pockets, 12 waiting");

    // The center's next game is the boss battle of the station at the goal.
    const std::string game = "cQelGameControlCenter: game ";
    size_t boss = std::string::npos;
    ASSERT_TRUE(until(
        [&] {
            glance();
            return (boss = lineAt("center", game + "boss\n")) != std::string::npos;
        },
        kGameMs))
        << logOf("center") << logOf("st1");
    reached("the boss battle");
    phase("boss", false, kBossLook, &kBossStation);

    size_t after = std::string::npos;
    ASSERT_TRUE(until(
        [&] {
            glance();
            return (after = lineAt("center", game, boss + 1)) != std::string::npos;
        },
        kGameMs))
        << logOf("center");
    reached("the boss battle's end");
    const std::string next = logOf("center").substr(after, logOf("center").find('\n', after) - after);
    std::printf("cabinet session: after the boss battle: %s\n", next.c_str());
    closes(run);
}

// Round after round at three stations to the center's emergency, in
// windows, when asked (QEL_CABINET_SEA=1, read when ctest runs): the center
// and satellites 1 and 2 in windows, satellite 3 headless. Every bet is a
// click on a station's window, and a round needs three stations that bet in
// it for the center to take its emergency: ST1 and ST2 are satellite 1's two
// windows, ST3 satellite 2's first (the fewest programs in windows that
// give three stations to touch; the center draws its games faster beside
// five windows than beside seven). The center permits its emergency after
// 45 minutes of its event clock, which runs no faster than wall time; the
// sea battle follows the next normal game that the three stations bet in.
// Its opening has the center's picture, and the three stations bet in its
// bet time too: the stations that bet in a sea battle are its entrants, and
// without one the center fights no station battle and hands a won battle's
// boss on to no lucky challenge. A Murk that outlives the balls is
// fought in the station battle when the center's lottery calls it (by the
// life left): the players press their attack buttons, and the center and
// ST2 have their pictures. A won battle hands its boss on to the lucky
// challenge, with its pictures too, and the session ends once the game
// after it has begun. A battle lost (the center draws the ships' and the
// stations' hits and the lottery) has no lucky challenge, and the session
// says so and passes. The ledgers at the end take the stakes of the attack
// presses from the payout logs (the stations log no line for them).
TEST_F(CabinetSession, RoundAfterRoundTheSeaBattleAndTheLuckyChallenge) {
    if (const char* asked = getenv("QEL_CABINET_SEA"); !asked || std::strcmp(asked, "1") != 0)
        GTEST_SKIP() << "QEL_CABINET_SEA=1 runs the windowed session to the sea battle";
    constexpr long kEmergencySeconds = 2700;
    const std::vector<Insert> inserts = {{1, 0, 300}, {1, 1, 300}, {2, 0, 300}};
    ProgramRun run;
    ASSERT_NO_FATAL_FAILURE(startCabinet(run, "center st1 st2"));
    // The first game starts as the stations link and launches its balls at
    // once: the first two games' balls are queued before.
    scriptGame(run);
    scriptGame(run);
    place(kCenter);
    for (const Placed* w : {&kStations[0], &kSeaST1, &kSeaST3, &kSeaST4}) place(*w);
    ASSERT_NO_FATAL_FAILURE(waitsForTheRound());
    reached("the round");
    for (const Insert& in : inserts) insert(run, in);
    for (const Insert& in : inserts)
        EXPECT_TRUE(until([&] { return creditOf(in.satellite, in.seat) == in.medals; }, paceMs()))
            << logOf(kStations[in.satellite - 1].folder);
    reached("the medals");

    const std::string emergency = kGameLine + "emergency\n";
    for (int round = 1; lineAt("center", emergency) == std::string::npos; ++round) {
        ASSERT_FALSE(mWaits.ended());
        ASSERT_LT(secondsSinceStart(), 3 * kEmergencySeconds) << logOf("center");
        const size_t last = logOf("center").rfind(kGameLine);
        const int bets = betsInTheRound(run, last);
        const size_t next = nextGame(run, last);
        ASSERT_NE(next, std::string::npos) << logOf("center");
        std::printf("cabinet session: round %d (%s): %d of the three stations bet; the next game: %s\n", round,
                    gameAt(last).c_str(), bets, gameAt(next).c_str());
        reached(("the game after round " + std::to_string(round)).c_str());
    }
    const size_t sea = lineAt("center", emergency);
    reached("the sea battle");
    // From here on the stations may stake what their logs do not tell.
    const size_t stakesFrom[3] = {logOf("st1").size(), logOf("st2").size(), std::string::npos};
    mBetweenLooks = [this] { attack(); };
    centerPhase("sea", kSeaOpeningLook);
    std::printf("cabinet session: the sea battle: %d of the three stations bet\n", betsInTheRound(run, sea));

    // The station battle comes once the balls of the sea battle have had
    // their turn; the center shows the battle's timers then.
    bool battle = false;
    ASSERT_TRUE(until(
        [&] {
            keepScripted(run);
            attack();
            testing_image::Image p;
            if (pictureOf(kCenter, &p, false) && showsMark(p, kSeaBattleLook.mark)) return battle = true;
            return lineAt("center", kGameLine, sea + 1) != std::string::npos;
        },
        kGameMs, std::chrono::milliseconds(500)))
        << logOf("center");
    if (battle) {
        reached("the station battle");
        phase("station_battle", false, kSeaBattleLook, &kSeaBattleStation);
    } else {
        // After the balls a Murk still alive is fought in the station battle
        // only when the center's lottery of the lucky device (by the life
        // left) says so; otherwise the battle ends lost.
        std::printf("cabinet session: the sea battle ended without its station battle on the center's screen\n");
    }
    const size_t after = nextGame(run, sea);
    ASSERT_NE(after, std::string::npos) << logOf("center");
    mBetweenLooks = nullptr;
    reached("the sea battle's end");
    std::printf("cabinet session: attack presses: ST1 %d, ST2 %d, ST3 %d\n", mAttacks[0], mAttacks[1], mAttacks[2]);

    if (gameAt(after) == "lucky") {
        std::printf("cabinet session: the sea battle was won: the lucky challenge follows\n");
        reached("the lucky challenge");
        EXPECT_TRUE(until([&] { return lineAt("st1", "station ST2: game lucky\n") != std::string::npos; }, kScreenMs))
            << logOf("st1");
        phase("lucky", false, kLuckyLook, &kLuckyStation);
        const size_t end = nextGame(run, after);
        ASSERT_NE(end, std::string::npos) << logOf("center");
        reached("the lucky challenge's end");
        std::printf("cabinet session: after the lucky challenge: %s\n", gameAt(end).c_str());
    } else {
        std::printf("cabinet session: the sea battle was lost (the center's draw): no lucky challenge; the game "
                    "after it: %s\n",
                    gameAt(after).c_str());
    }
    closes(run, inserts, stakesFrom);
}

}  // namespace cabinet_session_test
