// The gallery of the cabinet's screens: a session at the windowed cabinet of
// scripts/run (the center and satellite 1 in windows, the other two
// satellites headless) on a virtual X display of its own, played through the
// screens a player or an operator of a station meets, as the play and
// cabinet sessions do, with one picture of each screen state.
//
//   QEL_GALLERY_DIR=<folder>    writes <folder>/satellite/<state>.png,
//                               <folder>/center/<state>.png and the index
//                               <folder>/README.md (scripts/gallery gives it
//                               docs/screens)
//   QEL_GALLERY_CHECK=<folder>  compares each picture of a screen at rest
//                               with <folder>'s instead, so that a layout
//                               that breaks shows
//
// Without either the tests are skipped. The gallery comes in parts, a test
// each (GallerySession.NormalRound, .TestMode, .Errors, .JackpotAndPremium,
// .BossBattle, .SeaBattle, .ClosingTime), that each start a cabinet of their
// own on a display of their own, so that they run one at a time or side by
// side; each reaches its states the way an operator would, not by waiting
// for chance (the test mode's service and trade-show pages, the board
// simulator's pockets and faults, the closing time setting; the sea battle
// by the trade-show menu's EMERGENCY page, not the center's 45 minutes). A part
// removes its own pictures as it starts; the index (written after each
// picture, and by GallerySession.Index alone) lists every picture the
// gallery holds, so a part run alone adds its pictures to the others'. A
// state a part does not reach within its bound is named at the index's end
// with its part; with QEL_GALLERY_STRICT=1 that fails the part.
// Each picture is taken at rest: once the window has shown the same picture
// three times in a row, a second apart (the center's stage never rests: its
// pictures are the last of a bounded number of looks when it does not).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "programs/tests/ProgramRun.h"
#include "testing/PngImage.h"
#include "testing/TempTree.h"
#include "testing/VirtualDisplay.h"
#include "testing/XRemote.h"

namespace gallery_test {

using programtest::count;
using programtest::processWritingTo;
using programtest::ProgramRun;

// A window of the cabinet: the program's launch folder and the window's
// title. Satellite 1's left seat (ST1, the player of the session) is its
// sub display, its right seat (ST2) its main window.
struct Window {
    const char* folder;
    const char* title;
};
constexpr Window kLeft = {"st1", "SubDisplay"};
constexpr Window kRight = {"st1", "VX RUNTIME"};
constexpr Window kCenter = {"center", "VX RUNTIME"};
// Satellite 2's left seat, ST3: in a window only in the sea battle's part,
// whose emergency needs three stations that bet.
constexpr Window kThird = {"st2", "SubDisplay"};

// A state of the gallery: its folder under the gallery (satellite or
// center), its picture's name, the window it is taken of, what the player
// (or the operator) sees and what can be done there.
struct State {
    const char* folder;
    const char* name;
    const Window* window;
    const char* seen;
    const char* can;
    // The part of the gallery that pictures it (GallerySession.<part>).
    const char* part;
};

// Every state the gallery shows, in the index's order.
const State kStates[] = {
    // ---- the station ----
    {"satellite", "attract", &kLeft,
     "The station before anyone plays: the cockpit's counters at zero and the call to insert medals.",
     "Insert medals (the medal slot, `M` in the window) or a coin (`C`).", "NormalRound"},
    {"satellite", "waiting_right", &kRight,
     "ST2: a seat without credit once the center's round runs: the announcement that the station waits for a player.",
     "Touch the screen to take the seat, or insert medals.", "NormalRound"},
    {"satellite", "credit", &kLeft, "Ten medals in: the credit shows 10.",
     "Wait for the bet time; take the credit out with PAYOUT.", "NormalRound"},
    {"satellite", "coin", &kLeft, "A coin in: the cash entry panel says what the coin became.",
     "Turn the coin into medals as the panel says, or insert more.", "NormalRound"},
    {"satellite", "bet_time", &kLeft,
     "The round's bet time: the bet buttons along the bottom, the three slots' games and the time left.",
     "Touch a slot's bet area to bet on it; Up and Down change the bet.", "NormalRound"},
    {"satellite", "bet_placed", &kLeft,
     "A bet on the slot under the main frame: the stake stands on the slot, the credit is less by it.",
     "Bet more while the bet time lasts.", "NormalRound"},
    {"satellite", "minigame_play", &kLeft, "The slot's minigame plays as the center's balls fall.",
     "Watch: the anglers catch by the pockets the balls land in.", "NormalRound"},
    {"satellite", "minigame_result", &kLeft, "The round is over: the minigame's result and what it paid.",
     "Wait for the next round, or take the credit out.", "NormalRound"},
    {"satellite", "dice_turn", &kLeft,
     "A dice turn before the bet time: the board of squares, the station's piece, the die thrown.",
     "Watch the piece walk; the square's event follows.", "NormalRound"},
    {"satellite", "dice_event", &kLeft, "The piece has landed: the square's event is announced.",
     "Wait: the event is played out, then the bet time comes.", "NormalRound"},
    {"satellite", "payout", &kRight,
     "ST2: PAYOUT pressed: the hopper pays the credit out, up to the maximum payout, the credit counts down.",
     "Wait until it is paid; the game takes up again after.", "NormalRound"},
    {"satellite", "attendant_call", &kRight,
     "ST2: the hopper has paid the maximum payout: the call for the attendant for the rest.",
     "Wait for the attendant, who confirms with TEST and pays the rest by hand.", "NormalRound"},
    {"satellite", "jackpot_challenge", &kLeft, "The jackpot challenge: the pockets to light, the balls left, the win.",
     "Watch the center's balls light the pockets.", "JackpotAndPremium"},
    {"satellite", "premium", &kLeft, "The premium game after a cleared challenge: its rule and the jump button.",
     "Touch the jump button while the game asks for it.", "JackpotAndPremium"},
    {"satellite", "boss_battle", &kLeft, "The boss battle: the four characters' boxes and their attack points.",
     "Watch the balls strike the boss.", "BossBattle"},
    {"satellite", "sea_battle", &kLeft, "The emergency sea battle: the station's call to the battle.",
     "Bet in the battle; press the attack button when the station battle comes.", "SeaBattle"},
    {"satellite", "lucky_challenge", &kLeft,
     "The lucky challenge after a won battle: the four characters, their bet buttons and what each bet wins.",
     "Touch a character's bet button to bet on it.", "SeaBattle"},
    {"satellite", "lucky_result", &kLeft, "The lucky challenge's result: what the bets won.",
     "Wait: the win is added to the credit.", "SeaBattle"},
    // ---- errors ----
    {"satellite", "error_lamp_board", &kLeft, "The lamp board has fallen silent: the error screen with its code.",
     "Call the attendant; the screen goes once the board answers again.", "Errors"},
    {"satellite", "error_hopper_empty", &kLeft,
     "The seat's hopper has run empty or jammed: HOPPER EMPTY OR JAM ERROR and its code, 1103.",
     "Call the attendant, who refills or clears the hopper and releases it with CANCEL.", "Errors"},
    {"satellite", "error_hopper_runaway", &kLeft, "The seat's hopper runs on by itself: HOPPER RUNAWAY ERROR, 1101.",
     "Call the attendant, who mends the hopper and releases it with CANCEL.", "Errors"},
    {"satellite", "error_hopper_overpaid", &kLeft,
     "The seat's hopper paid more than it was told: HOPPER OVERPAID ERROR, 1102.",
     "Call the attendant, who mends the hopper and releases it with CANCEL.", "Errors"},
    {"satellite", "error_hopper_sensor", &kLeft, "The seat's hopper sensor is at fault: HOPPER SENSOR ERROR, 1100.",
     "Call the attendant, who mends the sensor and releases it with CANCEL.", "Errors"},
    {"satellite", "error_coin_selector", &kLeft,
     "The seat's coin selector is jammed: 100YEN SELECTOR ERROR, 1200; the coins put in come back.",
     "Call the attendant, who clears the selector and releases it with CANCEL.", "Errors"},
    {"satellite", "error_medal_selector", &kLeft,
     "The seat's medal selector is jammed: MEDAL SELECTOR ERROR, 1000 (seen once the seat's medal check has "
     "run, here the operator's test mode); the medals put in come back.",
     "Call the attendant, who clears the selector and releases it with CANCEL.", "Errors"},
    {"satellite", "error_center_mechanics", &kLeft,
     "The center's turntable reports an error: the station shows TURN TABLE MOVE ERROR and its code, 2000.",
     "Call the attendant, who releases it with CANCEL.", "Errors"},
    {"satellite", "error_ball_lifter", &kLeft,
     "The center's ball lifter reports an error (2011, BALL LIFTER MOVE ERROR): beside the code the seconds "
     "left before it may be released.",
     "Call the attendant, who releases it with CANCEL once the count has run down.", "Errors"},
    {"satellite", "error_stirring_device", &kLeft,
     "The center's stirring device reports an error (2020), with the longest count (8 seconds) before a "
     "release.",
     "Call the attendant, who releases it with CANCEL once the count has run down.", "Errors"},
    {"satellite", "error_main_pocket", &kLeft,
     "A main pocket's sensor of the center reports an error (2101, pocket 1).",
     "Call the attendant, who releases it with CANCEL.", "Errors"},
    {"satellite", "error_lucky_pocket", &kLeft, "A lucky pocket's sensor of the center reports an error (2210).",
     "Call the attendant, who releases it with CANCEL.", "Errors"},
    {"satellite", "error_lucky_cover", &kLeft, "The lucky pockets' cover reports an error (2300).",
     "Call the attendant, who releases it with CANCEL once the count has run down.", "Errors"},
    {"satellite", "error_ball_stack", &kLeft,
     "The center's ball stack reports an error (2400, ROULETTE BALL STACK ERROR).",
     "Call the attendant, who releases it with CANCEL.", "Errors"},
    {"satellite", "error_network", &kLeft,
     "The center has stopped answering: the station's network error (the link timed out or was lost).",
     "Call the attendant: the station stays in its error until the cabinet is started again.", "Errors"},
    {"satellite", "error_maintenance", &kLeft,
     "Just after the attendant's release: the game reset for the maintenance (9001, shown in the log, not on the "
     "screen), the station back at its game.",
     "Play on: the center's round starts again.", "Errors"},
    // ---- closing time ----
    {"satellite", "closing_countdown", &kLeft,
     "The cabinet closes within ten minutes (the operator's closing time): the count-down of the minutes left.",
     "Finish the game; take the credit out with PAYOUT.", "ClosingTime"},
    {"satellite", "closing_closed", &kLeft, "Closing time has come: the station is closed and takes no bets.",
     "Take the credit out with PAYOUT; the cabinet opens again the next day.", "ClosingTime"},
    // ---- the test mode ----
    {"satellite", "test_top", &kLeft, "The operator's test mode, its top menu.",
     "Up and Down move the cursor, TEST opens, CANCEL goes back.", "TestMode"},
    {"satellite", "test_credit_clear", &kLeft, "CREDIT CLEAR: the page that clears the seat's credit.",
     "TEST on CREDIT CLEAR clears it; CANCEL goes back.", "TestMode"},
    {"satellite", "test_income", &kLeft, "INCOME DATA MENU.", "Open a page of the station's or the cabinet's income.",
     "TestMode"},
    {"satellite", "test_income_satellite", &kLeft, "SATELLITE INCOME DATA MENU.", "Open the credit or the coin data.",
     "TestMode"},
    {"satellite", "test_income_total", &kLeft, "TOTAL INCOME DATA MENU.", "Open the cabinet's totals.", "TestMode"},
    {"satellite", "test_income_days", &kLeft, "10DAYS INCOME DATA MENU.", "Open the last ten days' data.", "TestMode"},
    {"satellite", "test_income_credit", &kLeft, "NOW CREDIT: each seat's credit now.", "CANCEL goes back.", "TestMode"},
    {"satellite", "test_error_log", &kLeft, "ERROR LOG MENU.", "Open the station's or the center's error log.",
     "TestMode"},
    {"satellite", "test_error_log_satellite", &kLeft, "SATELLITE ERROR LOG: the errors this station met.",
     "PAGE turns the page; CANCEL goes back.", "TestMode"},
    {"satellite", "test_error_log_center", &kLeft, "CENTER ERROR LOG: the errors the center met.",
     "PAGE turns the page; CANCEL goes back.", "TestMode"},
    {"satellite", "test_data_log", &kLeft, "DATA LOG MENU.", "Open a log of credits, coins, games or jackpot chances.",
     "TestMode"},
    {"satellite", "test_data_log_credit", &kLeft, "SATELLITE CREDIT LOG.", "CANCEL goes back.", "TestMode"},
    {"satellite", "test_data_log_coins", &kLeft, "SATELLITE 100YEN LOG: the coins taken in.", "CANCEL goes back.",
     "TestMode"},
    {"satellite", "test_data_log_last_game", &kLeft, "SATELLITE LAST GAME LOG.", "CANCEL goes back.", "TestMode"},
    {"satellite", "test_data_log_jackpot", &kLeft, "CENTER JP CHANCE LOG.", "CANCEL goes back.", "TestMode"},
    {"satellite", "test_data_log_normal", &kLeft, "CENTER NORMAL GAME DATA.", "CANCEL goes back.", "TestMode"},
    {"satellite", "test_maintenance", &kLeft, "MAINTENANCE MENU.",
     "Open the station's or the center's tests, the service menu or the version.", "TestMode"},
    {"satellite", "test_satellite", &kLeft, "SATELLITE TEST MENU: the station's devices.", "Open a device's test.",
     "TestMode"},
    {"satellite", "test_hopper", &kLeft, "HOPPER TEST.", "TEST pays a medal out; CANCEL goes back.", "TestMode"},
    {"satellite", "test_medal_entry", &kLeft, "MEDAL ENTRY TEST: the medals counted in.",
     "Insert medals to see them counted.", "TestMode"},
    {"satellite", "test_coin_selector", &kLeft, "COIN SELECTOR TEST: the coins counted in, the blocker.",
     "Insert coins; TEST on BLOCKER opens or shuts it.", "TestMode"},
    {"satellite", "test_speaker", &kLeft, "SPEAKER TEST: a noise and a tone for each speaker.",
     "TEST on a row plays it.", "TestMode"},
    {"satellite", "test_lamps", &kLeft, "SATELLITE LAMP TEST: the payout button's lamp and the LEDs.",
     "TEST on a row lights it.", "TestMode"},
    {"satellite", "test_lcd_colour_bars", &kLeft, "LCD COLOR BAR TEST: the whole screen in one colour after another.",
     "CANCEL or a touch goes back.", "TestMode"},
    {"satellite", "test_center_status", &kLeft, "CENTER MECHA STATUS: the center's devices and their counts.",
     "CANCEL goes back.", "TestMode"},
    {"satellite", "test_center", &kLeft, "CENTER TEST MENU: the center's ball, roulette and screen tests.",
     "Open a test of the center.", "TestMode"},
    {"satellite", "test_service", &kLeft, "SERVICE MENU: what an operator may give a seat.", "Open a service page.",
     "TestMode"},
    {"satellite", "test_service_credit", &kLeft, "SERVICE CREDIT.", "TEST on CREDIT+ gives the seat credit.",
     "TestMode"},
    {"satellite", "test_service_dice", &kLeft, "SERVICE SAIKORO STOCK SETTING: the seat's dice.",
     "TEST on SAIKORO STOCK +1 gives a die, up to ten.", "TestMode"},
    {"satellite", "test_service_jackpot", &kLeft, "SERVICE JPC STOCK SETTING: the seat's jackpot chance.",
     "TEST on JPC STOCK +1 gives one.", "TestMode"},
    {"satellite", "test_service_jackpot_medals", &kLeft, "SERVICE JP MEDAL COUNT SETTING.",
     "Set the jackpot's medal count.", "TestMode"},
    {"satellite", "test_service_jackpot_clear", &kLeft, "JP MEDAL COUNT CLEAR.", "TEST clears the count.", "TestMode"},
    {"satellite", "test_version", &kLeft, "SOFT VERSION: the programs' and the boards' versions.", "CANCEL goes back.",
     "TestMode"},
    {"satellite", "test_setting", &kLeft, "SETTING MENU.", "Open a page of the operator's settings.", "TestMode"},
    {"satellite", "test_setting_payout", &kLeft, "PAYOUT SETTING: the payout rates and the maximum payout.",
     "Up and Down choose, TEST changes.", "TestMode"},
    {"satellite", "test_setting_coins", &kLeft, "100YEN SETTING: the medals a coin gives.",
     "Up and Down choose, TEST changes.", "TestMode"},
    {"satellite", "test_setting_sound", &kLeft, "SOUND SETTING: the volumes.", "Up and Down choose, TEST changes.",
     "TestMode"},
    {"satellite", "test_setting_system", &kLeft, "SYSTEM SETTING.", "Up and Down choose, TEST changes.", "TestMode"},
    {"satellite", "test_setting_game", &kLeft, "GAME SETTING.", "Up and Down choose, TEST changes.", "TestMode"},
    {"satellite", "test_setting_clock", &kLeft, "CLOCK SETTING: the cabinet's clock and closing time.",
     "Up and Down choose, TEST changes.", "TestMode"},
    {"satellite", "test_setting_reset", &kLeft, "ALL SETTING RESET: every setting back to its default.",
     "TEST resets; CANCEL goes back.", "TestMode"},
    {"satellite", "test_expo", &kLeft, "The trade-show menu (TEST, then PAYOUT).",
     "Open the boss battle's goal move or the emergency.", "TestMode"},
    {"satellite", "test_expo_goal", &kLeft, "The goal move: the station's piece to the dice board's goal.",
     "TEST on TOBIN -> GOAL moves it.", "TestMode"},
    {"satellite", "test_expo_emergency", &kLeft, "The trade-show menu's emergency page.",
     "TEST on ENABLE; CANCEL goes back.", "TestMode"},
    // ---- the center ----
    {"center", "title", &kCenter, "The center's title, until every station has answered.", "Wait: the round opens.",
     "NormalRound"},
    {"center", "bet_time", &kCenter, "The round's bet time: the turntable, the round's panel and the stations' bets.",
     "Bet at a station while the timers count down.", "NormalRound"},
    {"center", "coin_meter", &kCenter,
     "A coin in at a station: the cabinet's coin meter, in the top right corner, has counted it.",
     "Insert coins at a station: the meter counts each one.", "NormalRound"},
    {"center", "ball_lifted", &kCenter,
     "The bet time is over: the round's ball is lifted from the stack onto the turntable.", "Watch the ball.",
     "NormalRound"},
    {"center", "ball_track", &kCenter, "The ball runs on the turning table toward the pockets.",
     "Watch where it falls.", "NormalRound"},
    {"center", "ball_pocket", &kCenter,
     "The ball has fallen into a pocket: the pocket's number and kind are announced, the stations' minigames play.",
     "Watch the stations' games.", "NormalRound"},
    {"center", "round_end", &kCenter, "The round has ended: the last ball's pocket and the result.",
     "Wait for the next round.", "NormalRound"},
    {"center", "error", &kCenter,
     "A mechanics error has stopped the center's game: the stage stands where the error caught it.",
     "The attendant releases it at a station; the game starts again.", "Errors"},
    {"center", "jackpot_title", &kCenter, "The jackpot chance begins: its title, turned to both sides of the wheel.",
     "Watch: the stations that hold a jackpot entry play for it.", "JackpotAndPremium"},
    {"center", "jackpot_call", &kCenter,
     "The stations called: each one in it called in, turned to its station, under the rule.",
     "Read the rule: light all 18 pockets to win the jackpot.", "JackpotAndPremium"},
    {"center", "jackpot_levels", &kCenter,
     "Each station in it, turned to it: its jackpot level and the amount it plays for.", "Watch the challenge begin.",
     "JackpotAndPremium"},
    {"center", "jackpot_start", &kCenter,
     "The challenge starts: the ring of the 18 pockets to light, three lit by lottery, the stage and its boss.",
     "Watch the balls come.", "JackpotAndPremium"},
    {"center", "jackpot_challenge", &kCenter,
     "The first chance: ten balls onto the wheel, each pocket a ball reaches lit on the ring.",
     "Watch the balls light the pockets.", "JackpotAndPremium"},
    {"center", "jackpot_second", &kCenter, "The second chance: ten balls more for the pockets still to light.",
     "Watch the last pockets.", "JackpotAndPremium"},
    {"center", "jackpot_won", &kCenter, "Every pocket lit: JACKPOT!", "Watch the jackpot paid.", "JackpotAndPremium"},
    {"center", "jackpot_end", &kCenter, "The jackpot challenge cleared: the result, the jackpot won.",
     "Wait for the jackpot medals.", "JackpotAndPremium"},
    {"center", "jackpot_paid", &kCenter, "The jackpot medals paid out to the stations that won them.",
     "Wait for the premium game.", "JackpotAndPremium"},
    {"center", "premium_rule", &kCenter, "The premium game's opening: its title and rule.", "Read the rule.",
     "JackpotAndPremium"},
    {"center", "premium", &kCenter, "The premium game: each station's rule button and the count-down.",
     "Jump at the station.", "JackpotAndPremium"},
    {"center", "premium_end", &kCenter, "The premium game is over: the center goes back to its round.",
     "Wait for the bet time.", "JackpotAndPremium"},
    {"center", "boss_opening", &kCenter, "The boss battle's opening: the courtyard and the boss.", "Watch.",
     "BossBattle"},
    {"center", "boss_battle", &kCenter, "The boss battle: the characters and the boss, the ball's notice.",
     "Watch the balls strike.", "BossBattle"},
    {"center", "boss_end", &kCenter, "The boss battle is over.", "Wait for the next round.", "BossBattle"},
    {"center", "sea_opening", &kCenter,
     "The emergency sea battle's opening, once the Murk has risen in the middle of the wheel and called the stations "
     "to sink it: the four ships, each under a sail of its captain's colour, sail in from the sea's corners towards "
     "the wheel, the pockets back on it.",
     "Bet at the stations.", "SeaBattle"},
    {"center", "sea_battle", &kCenter,
     "The sea battle: the Murk in the middle of the wheel, the sea round it, the life gauges and the ships on the "
     "wheel's rim.",
     "Attack at the stations in the station battle.", "SeaBattle"},
    {"center", "sea_end", &kCenter,
     "The sea battle is over, said to both sides of the wheel: the Murk sunk and the lucky challenge next, or "
     "the time up and the Murk got away.",
     "Wait for the lucky challenge or the round.", "SeaBattle"},
    {"center", "lucky_title", &kCenter, "The lucky challenge's title after the won battle, turning round the wheel.",
     "Wait for its bet at the stations.", "SeaBattle"},
    {"center", "lucky_challenge", &kCenter, "The lucky challenge's balls: the wheel and the pockets they fall in.",
     "Watch the balls: a lucky pocket wins.", "SeaBattle"},
    {"center", "lucky_end", &kCenter,
     "The lucky challenge is over, said to both sides of the wheel: the character whose pockets took three balls "
     "(or the miss that ended it) and the stations that won, or that none did.",
     "Wait for the next round.", "SeaBattle"},
};

const State* stateNamed(const char* folder, const std::string& name) {
    for (const State& s : kStates)
        if (name == s.name && std::strcmp(folder, s.folder) == 0) return &s;
    return nullptr;
}

// Whether two pictures agree as a reference comparison asks: no channel more
// than 6 off in more than one pixel of 200.
bool samePicture(const testing_image::Image& a, const testing_image::Image& b) {
    return a.width == b.width && a.height == b.height &&
        testing_image::differingPixels(a, b, 6) <= a.width * a.height / 200;
}

// Whether a press has changed the picture: a test mode page's cursor that
// moves changes a few hundred pixels, less than a comparison allows for.
bool differs(const testing_image::Image& a, const testing_image::Image& b) {
    return a.width != b.width || a.height != b.height || testing_image::differingPixels(a, b, 6) > 20;
}

// A step of the operator's walk through a test mode menu: the page a row
// opens (its picture's name, none to pass the row by) and the rows of the
// page when it is a menu itself (the first, RETURN, is never opened).
struct Row {
    const char* shot;
    std::vector<Row> rows;
};

class GallerySession : public testing::Test {
protected:
    void SetUp() override {
        if (const char* d = getenv("QEL_GALLERY_DIR")) mOut = d;
        if (const char* c = getenv("QEL_GALLERY_CHECK")) mCheck = c;
        if (mOut.empty() && mCheck.empty()) GTEST_SKIP() << "QEL_GALLERY_DIR or QEL_GALLERY_CHECK names the gallery";
        mPart = testing::UnitTest::GetInstance()->current_test_info()->name();
        if (!mOut.empty()) {
            mkdir(mOut.c_str(), 0755);
            mkdir((mOut + "/satellite").c_str(), 0755);
            mkdir((mOut + "/center").c_str(), 0755);
        }
        if (mPart == "Index") return;
        const std::string xvfb = platform::window::testing_window::findInPath("Xvfb");
        if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/test installs the xvfb package)";
        std::string error;
        ASSERT_TRUE(server.start(xvfb, &error, "3584x2160x24")) << error;
        ASSERT_TRUE(x.open(server.display()));
        // A state this part does not reach leaves no picture of an earlier
        // run; the other parts' pictures stay.
        if (!mOut.empty())
            for (const State& s : kStates)
                if (mPart == s.part) unlink((mOut + "/" + s.folder + "/" + s.name + ".png").c_str());
    }

    void TearDown() override {
        if (!mOut.empty()) writeIndex();
        // A state of this part that it did not reach: named in the index,
        // and a failure only when asked for.
        const char* strict = getenv("QEL_GALLERY_STRICT");
        for (const State& s : kStates) {
            if (mPart != s.part || mTaken.count(std::string(s.folder) + "/" + s.name + ".png")) continue;
            std::printf("gallery: %s/%s not reached\n", s.folder, s.name);
            if (strict && std::strcmp(strict, "1") == 0)
                ADD_FAILURE() << s.folder << "/" << s.name << " was not reached (QEL_GALLERY_STRICT=1)";
        }
        if (dir.exists("cabinet"))
            std::printf("%s",
                        programtest::keepCabinetLogs(dir.path("cabinet"), {"center", "st1", "st2", "st3"},
                                                     "gallery_logs_" + mPart, 10)
                            .c_str());
    }

    std::string logOf(const char* folder) const { return dir.read(std::string("cabinet/") + folder + "/output.log"); }

    template <class F>
    bool until(F condition, int boundMs, std::chrono::microseconds step = std::chrono::milliseconds(250)) {
        return mWaits.until(condition, boundMs, step);
    }

    unsigned long windowOf(const Window& w) {
        const long pid = processWritingTo(dir.path(std::string("cabinet/") + w.folder + "/output.log"));
        if (pid <= 0) return 0;
        const std::vector<unsigned long> found = x.windowsOf(pid, w.title);
        return found.size() == 1 ? found[0] : 0;
    }

    bool pictureOf(const Window& w, testing_image::Image* p) {
        const unsigned long window = windowOf(w);
        return window && x.picture(window, &p->width, &p->height, &p->rgba);
    }

    // The window's picture once it has shown the same three times in a row,
    // a second apart; within `boundMs`, or the last one looked at (*rested
    // false then).
    bool atRest(const Window& w, testing_image::Image* p, int boundMs, bool* rested = nullptr) {
        std::vector<testing_image::Image> before;
        bool still = false, any = false;
        until(
            [&] {
                testing_image::Image now;
                if (!pictureOf(w, &now)) return false;
                any = true;
                still = before.size() == 2 &&
                    std::all_of(before.begin(), before.end(), [&](const auto& b) { return samePicture(b, now); });
                before.push_back(now);
                if (before.size() > 2) before.erase(before.begin());
                *p = now;
                return still;
            },
            boundMs, std::chrono::seconds(1));
        if (rested) *rested = still;
        return any;
    }

    // The state's picture: written to the gallery, or compared with its
    // picture there (only a screen at rest is). False when its window
    // showed nothing.
    bool shot(const char* folder, const char* name, int restMs = 60000) {
        const State* s = stateNamed(folder, name);
        if (!s) {
            ADD_FAILURE() << "the gallery has no state " << folder << "/" << name;
            return false;
        }
        testing_image::Image p;
        bool rested = false;
        if (!atRest(*s->window, &p, restMs, &rested)) {
            std::printf("gallery: %s/%s: no picture of its window\n", folder, name);
            return false;
        }
        return keep(folder, name, p, rested);
    }

    // A state that passes within a moment of the line that names it: its
    // window pictured as fast as it can be, as a camera's burst would, from
    // now on for `boundMs` or until `passed` holds, and the picture kept
    // that shows most of what `shows` counts (the state's panels fully
    // open). Such a picture is never at rest, and is not compared with the
    // gallery's.
    template <class Shows, class Passed>
    bool burst(const char* folder, const char* name, int boundMs, Shows shows, Passed passed) {
        const State* s = stateNamed(folder, name);
        if (!s) {
            ADD_FAILURE() << "the gallery has no state " << folder << "/" << name;
            return false;
        }
        testing_image::Image best;
        uint32_t most = 0, frames = 0;
        // The window found once: each picture is then one read of it.
        unsigned long window = 0;
        until(
            [&] {
                if (!window) window = windowOf(*s->window);
                testing_image::Image now;
                if (!window || !x.picture(window, &now.width, &now.height, &now.rgba)) return false;
                ++frames;
                const uint32_t n = shows(now);
                if (best.rgba.empty() || n > most) {
                    most = n;
                    best = std::move(now);
                }
                return passed();
            },
            boundMs, std::chrono::milliseconds(0));
        if (best.rgba.empty()) {
            std::printf("gallery: %s/%s: no picture of its window\n", folder, name);
            return false;
        }
        std::printf("gallery: %s/%s: the best of %u pictures\n", folder, name, frames);
        return keep(folder, name, best, false);
    }

    // A state's picture: written to the gallery, or compared with its
    // picture there when it was at rest.
    bool keep(const char* folder, const char* name, const testing_image::Image& p, bool rested) {
        const std::string file = std::string(folder) + "/" + name + ".png";
        if (!mOut.empty()) {
            EXPECT_TRUE(testing_image::writePng(mOut + "/" + file, p)) << file;
        } else if (rested) {
            testing_image::Image reference;
            if (!testing_image::readPng(mCheck + "/" + file, &reference)) {
                ADD_FAILURE() << file << " is not in the gallery";
            } else {
                EXPECT_TRUE(samePicture(p, reference)) << file << " differs from the gallery's";
                if (!samePicture(p, reference)) testing_image::writePng(std::string(name) + ".drawn.png", p);
            }
        }
        std::printf("gallery: %s%s (%.0f s)\n", file.c_str(), rested ? "" : ", not at rest", secondsSinceStart());
        std::fflush(stdout);
        mTaken[file] = true;
        // The index follows each picture: a session cut short leaves one.
        if (!mOut.empty()) writeIndex();
        return true;
    }
    bool station(const char* name, int restMs = 60000) { return shot("satellite", name, restMs); }
    bool center(const char* name, int restMs = 20000) { return shot("center", name, restMs); }

    double secondsSinceStart() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - mStart).count();
    }

    // One line to the board simulator, and its answer (empty when none came).
    std::string boardCommand(const std::string& line) {
        mpRun->takeOutput();
        const size_t from = mpRun->text().size();
        if (!mpRun->sendLine(line)) return "";
        size_t at = std::string::npos;
        until(
            [&] {
                mpRun->takeOutput();
                at = mpRun->text().find("ok: ", from);
                if (at == std::string::npos) at = mpRun->text().find("error: ", from);
                return at != std::string::npos && mpRun->text().find('\n', at) != std::string::npos;
            },
            testing_wait::kPatienceMs);
        return at == std::string::npos ? "" : mpRun->text().substr(at, mpRun->text().find('\n', at) - at);
    }

    bool press(const char* button, int seat = 0) {
        return boardCommand("button 1 " + std::to_string(seat) + " " + button).rfind("ok: ", 0) == 0;
    }

    // An operator's press at the left seat, taken once its window has come
    // to rest on another picture: on the test mode's pages every press moves
    // the cursor, opens or closes a page.
    bool operate(const char* button) {
        testing_image::Image before, after;
        atRest(kLeft, &before, 30000);
        if (!press(button)) return false;
        bool rested = false;
        const bool moved = until([&] { return atRest(kLeft, &after, 30000, &rested) && differs(before, after); },
                                 120000, std::chrono::milliseconds(0));
        if (!moved) std::printf("gallery: the press of %s changed nothing on the screen\n", button);
        return moved;
    }

    // The rows of a menu whose cursor stands on its first row: each page
    // that is pictured is opened, pictured (its own rows walked when it is a
    // menu) and closed again. False once a press is not taken: the walk is
    // lost then.
    bool walk(const std::vector<Row>& rows, bool firstIsReturn) {
        for (size_t i = 0; i < rows.size(); ++i) {
            if (i > 0 && !operate("down")) return false;
            if (!rows[i].shot || (i == 0 && firstIsReturn)) continue;
            if (!operate("test")) return false;
            station(rows[i].shot, 20000);
            if (!rows[i].rows.empty() && !walk(rows[i].rows, true)) return false;
            if (!operate("cancel")) return false;
        }
        return true;
    }

    // Moves the cursor `downs` rows down and opens the row with TEST.
    bool openRow(int downs) {
        for (int i = 0; i < downs; ++i)
            if (!operate("down")) return false;
        return operate("test");
    }

    // The left seat's cockpit shows its bet buttons: its bet time is on.
    bool leftInBetTime() {
        testing_image::Image p;
        return pictureOf(kLeft, &p) && testing_image::isColour(p, 6, 522, 110, 174, 132, 255, 3);
    }

    bool centerSays(const std::string& line, size_t from = 0) {
        return logOf("center").find(line, from) != std::string::npos;
    }
    bool stationSays(const std::string& line, size_t from = 0) {
        return logOf("st1").find(line, from) != std::string::npos;
    }

    // The windowed cabinet of scripts/run in the test's launch folders (those
    // of an earlier start kept, with the programs' stores).
    void startCabinet(const char* windows = "center st1") {
        std::vector<std::string> env = {"QEL_RUN_NO_BUILD=1",
                                        std::string("QEL_BUILD_DIR=") + QEL_BUILD_DIR,
                                        "QEL_CABINET_DIR=" + dir.path("cabinet"),
                                        "QEL_RUN_CLOSE_BOUND=60",
                                        std::string("QEL_RUN_WINDOWS=") + windows,
                                        "QEL_NET_DISCOVERY_PORT=" + std::to_string(programtest::freePort()),
                                        "DISPLAY=" + server.display(),
                                        "SDL_VIDEODRIVER=x11",
                                        "WAYLAND_DISPLAY="};
        for (const std::string& e : programtest::windowedSanitizerOptions()) env.push_back(e);
        ASSERT_TRUE(mpRun->start("/bin/bash", dir.root(), "bash", {QEL_RUN_SCRIPT, "--window"}, env));
        ASSERT_TRUE(mpRun->waitForText("run: cabinet running", programtest::cabinetStartBoundMs())) << mpRun->text();
        mWaits.watch(mpRun, dir.path("cabinet"));
    }

    // The index: a table per folder, a row per state whose picture the
    // gallery holds (this part's or an earlier run's), in the gallery's
    // order, and the states not pictured with the part that pictures them.
    void writeIndex() {
        std::string text =
            "# The cabinet's screens\n\n"
            "Every screen a player or an operator meets, as `scripts/gallery` took them from its parts, each a\n"
            "session at a windowed cabinet of its own (the center and satellite 1 in windows under an Xvfb of\n"
            "its own; the station pictured is satellite 1's left seat, ST1, or its right seat, ST2, where the\n"
            "row says so). The pictures are 1280x720 for a station and 1024x768 for the center, as the windows\n"
            "draw them. `scripts/gallery PART...` takes the named parts' pictures again and keeps the others';\n"
            "`scripts/gallery --check` plays the parts and compares each screen at rest with its picture here,\n"
            "so that a layout that breaks shows.\n";
        std::vector<std::string> missing;
        for (const char* folder : {"satellite", "center"}) {
            text += std::string("\n## ") + (std::strcmp(folder, "center") == 0 ? "The center" : "A station") +
                "\n\n| picture | what the player sees | what the player can do |\n|---|---|---|\n";
            for (const State& s : kStates) {
                if (std::strcmp(s.folder, folder) != 0) continue;
                const std::string file = std::string(folder) + "/" + s.name + ".png";
                if (!mTaken.count(file) && access((mOut + "/" + file).c_str(), R_OK) != 0) {
                    missing.push_back("`" + file + "` (" + s.part + ")");
                    continue;
                }
                text += "| ![" + std::string(s.name) + "](" + file + ") | " + s.seen + " | " + s.can + " |\n";
            }
        }
        if (!missing.empty()) {
            text += "\nNot pictured yet (the part named did not reach them within its bounds; `scripts/gallery PART` "
                    "runs it again):";
            for (const std::string& m : missing) text += " " + m;
            text += "\n";
        }
        // Parts that run side by side each write the index: each whole, by
        // its own file moved over the last one.
        const std::string temporary = mOut + "/.README.md." + std::to_string(getpid());
        if (FILE* f = std::fopen(temporary.c_str(), "wb")) {
            const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
            if (std::fclose(f) == 0 && written)
                std::rename(temporary.c_str(), (mOut + "/README.md").c_str());
            else
                std::remove(temporary.c_str());
        }
    }

    // ---- the phases ----

    // The cabinet linked: the center has every satellite, satellite 1 runs
    // its stations, and the windows are up.
    void linked() {
        ASSERT_TRUE(until(
            [&] {
                return count(logOf("center"), " linked\n") == 3 &&
                    logOf("st1").find("stations 0 and 1 running") != std::string::npos && windowOf(kLeft) &&
                    windowOf(kCenter);
            },
            testing_wait::stretched(600000)))
            << logOf("center") << logOf("st1");
    }

    void attract() {
        if (!centerSays("cQelGameControlCenter: game normal\n")) center("title", 5000);
        station("attract");
        until([&] { return centerSays("cQelGameControlCenter: game normal\n"); }, 600000);
        station("waiting_right");
        center("bet_time");
    }

    void medalsAndCoin() {
        ASSERT_TRUE(programtest::insertMedals(*mpRun, 1, 0, 10)) << mpRun->text();
        until([&] { return programtest::seatCredit(logOf("st1"), 0) == 10; }, 300000);
        station("credit");
        EXPECT_EQ(boardCommand("coin 1 0 1").rfind("ok: ", 0), 0u);
        station("coin");
        // By the station's panel at rest the center has the coin and its
        // meter has counted its pulse.
        center("coin_meter");
    }

    void testMode() {
        const std::vector<Row> top = {
            {"test_credit_clear", {}},
            {"test_income",
             {{nullptr, {}},
              {"test_income_satellite", {}},
              {"test_income_total", {}},
              {"test_income_days", {}},
              {"test_income_credit", {}}}},
            {"test_error_log", {{nullptr, {}}, {"test_error_log_satellite", {}}, {"test_error_log_center", {}}}},
            {"test_data_log",
             {{nullptr, {}},
              {"test_data_log_credit", {}},
              {"test_data_log_coins", {}},
              {"test_data_log_last_game", {}},
              {"test_data_log_jackpot", {}},
              {"test_data_log_normal", {}}}},
            {"test_maintenance",
             {{nullptr, {}},
              {"test_satellite",
               {{nullptr, {}},
                {"test_hopper", {}},
                {"test_medal_entry", {}},
                {"test_coin_selector", {}},
                {"test_speaker", {}},
                {nullptr, {}},  // the input test reads the buttons
                {"test_lamps", {}},
                {"test_lcd_colour_bars", {}}}},
              {"test_center_status", {}},
              {"test_center", {}},
              {"test_service",
               {{nullptr, {}},
                {"test_service_credit", {}},
                {"test_service_dice", {}},
                {"test_service_jackpot", {}},
                {"test_service_jackpot_medals", {}},
                {"test_service_jackpot_clear", {}}}},
              {"test_version", {}}}},
            {"test_setting",
             {{nullptr, {}},
              {"test_setting_payout", {}},
              {"test_setting_coins", {}},
              {"test_setting_sound", {}},
              {"test_setting_system", {}},
              {"test_setting_game", {}},
              {"test_setting_clock", {}},
              {"test_setting_reset", {}}}},
        };
        if (!operate("test")) return;
        station("test_top", 20000);
        const bool walked = walk(top, false);
        if (!walked) std::printf("gallery: the test mode's walk was lost\n");
        // Back out of the test mode (from the top menu CANCEL leaves it).
        operate("cancel");
        // The trade-show menu: TEST, then PAYOUT.
        if (walked && operate("test") && operate("payout")) {
            station("test_expo", 20000);
            if (openRow(1)) {
                station("test_expo_goal", 20000);
                operate("cancel");
            }
            if (openRow(1)) {
                station("test_expo_emergency", 20000);
                operate("cancel");
            }
            operate("cancel");
            operate("cancel");
        }
    }

    void errors() {
        const size_t st = logOf("st1").size();
        if (boardCommand("lamps 1 silent").rfind("ok: ", 0) == 0 &&
            until([&] { return stationSays("lamp board: COM2 does not answer", st); }, 300000))
            station("error_lamp_board");
        boardCommand("lamps 1 answer");
        until([&] { return stationSays("lamp board: COM2 answers again", st); }, 300000);
        until([&] { return centerSays(kGameLine + "normal\n"); }, 600000);

        // The left seat's own devices at fault, one after another: each
        // error screen with its code, then the device mended and the error
        // released with CANCEL. A runaway or a sensor fault of the hopper is
        // taken only while the seat's hopper may run, and the medal
        // selector's when the seat asks for its medal check: the test mode
        // does both (TEST in, CANCEL out).
        const struct {
            const char* fault;
            const char* mend;
            int code;
            const char* name;
            bool testMode;
        } kSeatErrors[] = {
            {"hopper 1 0 empty", "hopper 1 0 clear", 1103, "error_hopper_empty", false},
            {"hopper 1 0 runaway", "hopper 1 0 clear", 1101, "error_hopper_runaway", true},
            {"hopper 1 0 overpaid", "hopper 1 0 clear", 1102, "error_hopper_overpaid", false},
            {"hopper 1 0 sensor", "hopper 1 0 clear", 1100, "error_hopper_sensor", true},
            {"selector 1 0 coin jam", "selector 1 0 coin clear", 1200, "error_coin_selector", false},
            {"selector 1 0 medal jam", "selector 1 0 medal clear", 1000, "error_medal_selector", true},
        };
        for (const auto& e : kSeatErrors) {
            const std::string shown = "station ST1: error " + std::to_string(e.code) + " shown";
            const std::string gone = "station ST1: error " + std::to_string(e.code) + " no longer shown";
            const size_t at = logOf("st1").size();
            if (boardCommand(e.fault).rfind("ok: ", 0) != 0) break;
            if (e.testMode) press("test");
            const bool seen = until(
                [&] {
                    if (stationSays(shown, at)) return true;
                    if (e.testMode) press("cancel");
                    return false;
                },
                300000, std::chrono::seconds(e.testMode ? 3 : 1));
            boardCommand(e.mend);
            if (!seen) continue;
            station(e.name, 20000);
            until(
                [&] {
                    if (stationSays(gone, at)) return true;
                    press("cancel");
                    return false;
                },
                300000, std::chrono::seconds(2));
        }

        // One error of each of the center's devices, each with its own
        // picture beside the code: the board's code changed from one to the
        // next, which the stations follow (an error released starts the
        // center's mechanics again, which take a board's new code only after
        // they have settled).
        const struct {
            int code;
            const char* name;
        } kCenterErrors[] = {{2000, "error_center_mechanics"}, {2011, "error_ball_lifter"},
                             {2020, "error_stirring_device"},  {2101, "error_main_pocket"},
                             {2210, "error_lucky_pocket"},     {2300, "error_lucky_cover"},
                             {2400, "error_ball_stack"}};
        for (const auto& e : kCenterErrors) {
            const std::string c = std::to_string(e.code);
            const size_t at = logOf("st1").size();
            if (boardCommand("error 1 " + c).rfind("ok: ", 0) != 0) break;
            if (!until([&] { return stationSays("station ST1: error " + c + " shown", at); }, 300000)) continue;
            station(e.name, 20000);
            if (e.code == 2000) center("error");
        }
        // The attendant releases the error at the station (its CANCEL,
        // taken once the error's count has run down): the center resets its
        // game for the maintenance, which the stations show, and starts it
        // again.
        boardCommand("error 1 0");
        const size_t released = logOf("center").size();
        const size_t mark = logOf("st1").size();
        if (until(
                [&] {
                    if (stationSays("station ST1: error 9001 shown", mark) ||
                        centerSays(kGameLine + "normal\n", released))
                        return true;
                    press("cancel");
                    return false;
                },
                600000, std::chrono::seconds(5)))
            station("error_maintenance", 3000);
        until([&] { return centerSays(kGameLine + "normal\n", released); }, 600000);

        // Last, as a network error stays until the cabinet starts again: the
        // center stopped (SIGSTOP to its program, which this test started)
        // until the station gives the link up.
        const long centerPid = processWritingTo(dir.path("cabinet/center/output.log"));
        if (centerPid <= 0) return;
        const size_t net = logOf("st1").size();
        if (kill(pid_t(centerPid), SIGSTOP) != 0) return;
        if (until([&] { return stationSays("station ST1: error 40", net); }, 600000)) station("error_network", 20000);
        kill(pid_t(centerPid), SIGCONT);
    }

    void round() {
        const size_t mark = logOf("st1").size();
        const bool bet = until(
            [&] {
                if (stationSays("station ST1: bet ", mark)) return true;
                if (leftInBetTime()) {
                    if (!mBetTimeShot) {
                        mBetTimeShot = true;
                        station("bet_time", 5000);
                        center("bet_time", 5000);
                    }
                    x.click(windowOf(kLeft), 504, 625);
                }
                return false;
            },
            1800000, std::chrono::milliseconds(500));
        if (!bet) return;
        station("bet_placed", 10000);
        // The round ends within a few balls: a ball into a pocket an earlier
        // ball lit ends the normal game.
        boardCommand("balls 0 1 2 2");
        // The bet time ends; then the first ball is lifted from the stack,
        // rolls along the rail and round the track and falls into its
        // pocket. The stage never rests and the ball's way takes a few
        // seconds, not at the moment the bet time ends (the center first
        // starts its game and the lifter): each of its pictures is the one
        // where the ball is seen there. It is looked for from now on, the
        // rest of the bet time too: the station's bet buttons stay in sight
        // long after the bet time, as its minigame plays.
        ballsWay([&] { return stationSays(" paid on slot", mark); });
        if (stationSays("plays on slot", mark)) station("minigame_play", 10000);
        if (until([&] { return stationSays(" paid on slot", mark); }, 1800000)) {
            center("round_end", 10000);
            station("minigame_result", 30000);
        }
    }

    // The balls a picture of the center's stage shows, each where it stands
    // on its way: each ball is a disc of its two light colours (230, 230,
    // 186 and its shine 255, 255, 186 as drawn) some 24 pixels across, the
    // wheel's middle at 512, 384, its pockets 200 to 290 pixels out, the
    // track beyond them; the stack stands at 958 across, its lifter's top
    // and the rail toward the track some 380 down.
    struct BallsSeen {
        uint32_t stacked = 0, lifted = 0, onTrack = 0, inPockets = 0, moving = 0;
    };
    static BallsSeen ballsSeen(const testing_image::Image& p) {
        BallsSeen seen;
        if (p.width < 1024 || p.height < 768) return seen;
        auto light = [&](uint32_t x, uint32_t y) {
            const uint8_t* c = p.at(x, y);
            return std::abs(c[0] - c[1]) <= 4 && c[0] >= 222 && std::abs(c[2] - 186) <= 12;
        };
        std::vector<std::pair<int, int>> found;
        for (uint32_t y = 48; y + 8 < p.height; y += 2)
            for (uint32_t x = 8; x + 8 < p.width; x += 2) {
                const bool near = std::any_of(found.begin(), found.end(), [&](const auto& f) {
                    return std::abs(f.first - int(x)) < 18 && std::abs(f.second - int(y)) < 18;
                });
                if (near) continue;
                bool disc = true;
                for (int dy = -6; disc && dy <= 6; dy += 3)
                    for (int dx = -6; disc && dx <= 6; dx += 3) disc = light(x + dx, y + dy);
                if (disc) found.emplace_back(int(x), int(y));
            }
        for (const auto& [x, y] : found) {
            const double out = std::hypot(x - 512.0, y - 384.0);
            if (x >= 800 && y >= 350 && y <= 430)
                ++seen.lifted;  // at the lifter's top or on the rail
            else if (std::abs(x - 958) < 20)
                ++seen.stacked;
            else if (out >= 200 && out < 290)
                ++seen.inPockets;
            else if (out >= 290 && out < 330)
                ++seen.onTrack;
            else
                ++seen.moving;
        }
        return seen;
    }

    // The first ball's way at the center, looked at as fast as its window
    // can be pictured from the station's bet on until the ball has lain in
    // its pocket for a second (or `ended` holds): the ball at the
    // lifter's top or on the rail (ball_lifted), the last look at it on the
    // track (ball_track; a ball the mechanics have already put in its
    // pocket crosses the wheel to it instead, which stands in when none was
    // seen on the track), and in its pocket under the notice of the
    // pocket's kind (ball_pocket; a moment later the pockets' show may
    // follow, all of them turned to that kind for a while).
    template <class Ended>
    void ballsWay(Ended ended) {
        testing_image::Image lifted, track, crossing, pocket;
        unsigned long window = 0;
        uint32_t frames = 0;
        std::chrono::steady_clock::time_point inPocketSince{};
        // The balls of the game before lie in their pockets through the bet
        // time, until the stage clears them: the first ball has landed once
        // more lie there than the fewest seen, after it was seen on its way.
        uint32_t fewest = std::numeric_limits<uint32_t>::max();
        const bool landed = until(
            [&] {
                if (!window) window = windowOf(kCenter);
                testing_image::Image now;
                if (!window || !x.picture(window, &now.width, &now.height, &now.rgba)) return ended();
                ++frames;
                const BallsSeen seen = ballsSeen(now);
                fewest = std::min(fewest, seen.inPockets);
                const bool onItsWay = !lifted.rgba.empty() || !track.rgba.empty() || !crossing.rgba.empty();
                if (seen.inPockets <= fewest || !onItsWay) {
                    // A ball that only passed over the pockets has not
                    // landed: its second in a pocket starts again.
                    inPocketSince = {};
                    if (seen.lifted && lifted.rgba.empty()) lifted = now;
                    if (seen.onTrack) track = now;
                    if (seen.moving && crossing.rgba.empty()) crossing = now;
                    return ended();
                }
                const auto t = std::chrono::steady_clock::now();
                if (inPocketSince == std::chrono::steady_clock::time_point{}) inPocketSince = t;
                if (t - inPocketSince < std::chrono::seconds(1)) return ended();
                pocket = std::move(now);
                return true;
            },
            1800000, std::chrono::milliseconds(0));
        std::printf("gallery: the first ball's way in %u pictures of the center: %s%s%s%s\n", frames,
                    lifted.rgba.empty() ? "" : "lifted ", track.rgba.empty() ? "" : "on the track ",
                    crossing.rgba.empty() ? "" : "crossing the wheel ", landed ? "in its pocket" : "not in a pocket");
        if (!lifted.rgba.empty()) keep("center", "ball_lifted", lifted, false);
        if (!track.rgba.empty())
            keep("center", "ball_track", track, false);
        else if (!crossing.rgba.empty())
            keep("center", "ball_track", crossing, false);
        if (!pocket.rgba.empty()) keep("center", "ball_pocket", pocket, false);
    }

    // The payout button at a seat, pressed again every ten seconds until its
    // hopper starts to pay (payouts open once the seat's round has opened
    // its bets); whether it did within the bound.
    bool payOut(int seat, size_t from) {
        const std::string paying = "mechanics board: seat " + std::to_string(seat) + ": paying out";
        return until(
            [&] {
                if (stationSays(paying, from)) return true;
                press("payout", seat);
                return false;
            },
            1200000, std::chrono::seconds(10));
    }

    // A payout at ST2 above the hopper's maximum (1000 medals unless the
    // operator set another): the hopper pays the maximum, then the station
    // calls the attendant, who confirms with TEST.
    void payoutAndAttendant() {
        if (!programtest::insertMedals(*mpRun, 1, 1, 1000) || !programtest::insertMedals(*mpRun, 1, 1, 200)) return;
        until([&] { return programtest::seatCredit(logOf("st1"), 1) >= 1200; }, 300000);
        const size_t mark = logOf("st1").size();
        if (!payOut(1, mark)) return;
        station("payout", 5000);
        if (!until([&] { return stationSays("mechanics board: seat 1: 1000 medals paid out", mark); }, 1800000)) return;
        station("attendant_call", 20000);
        press("test", 1);
    }

    // The operator's walk to the service menu: TEST, MAINTENANCE MENU (the
    // top menu's fifth row), SERVICE MENU (the fifth row of its page).
    bool toServiceMenu() { return operate("test") && openRow(4) && openRow(4); }
    // Back from a service page (its row `row` of the service menu) out of
    // the test mode.
    void leaveService() {
        for (int i = 0; i < 4; ++i) operate("cancel");
    }

    void dice() {
        if (!toServiceMenu() || !openRow(2)) return;
        operate("down");
        for (int i = 0; i < 10; ++i) {
            const size_t at = logOf("st1").size();
            press("test");
            if (!until([&] { return stationSays("station ST1: dice stock", at); }, 60000)) break;
        }
        leaveService();
        boardCommand("balls 0 0 1 1 2 2 3 3");
        const size_t mark = logOf("st1").size();
        if (until([&] { return stationSays("station ST1: dice turn\n", mark); }, 1800000)) {
            station("dice_turn", 10000);
            if (until([&] { return stationSays("station ST1: dice square", mark); }, 600000))
                station("dice_event", 20000);
        }
    }

    // Where the center's log next names its game `game` ("jackpot\n", ...)
    // from `from` on, waited for within the bound; npos when it did not.
    size_t centerGame(const std::string& game, size_t from, int boundMs) {
        size_t at = std::string::npos;
        until([&] { return (at = logOf("center").find(kGameLine + game, from)) != std::string::npos; }, boundMs);
        return at;
    }
    // The center's game that began at `at` has ended: its log names the
    // next one.
    bool centerGameEnds(size_t at, int boundMs) { return centerGame("", at + 1, boundMs) != std::string::npos; }

    // The center's jackpot challenge waits at each of its phases until
    // every station has answered, the screen showing only the sea and what
    // stays of the phase before while it waits: on the windowed cabinet,
    // a few frames a second under llvmpipe, that is many seconds at each
    // phase. Its log names each phase as it comes ("cQelJpCenter: first
    // chance"): where it next names `phase` from `from` on, or npos once
    // the challenge has ended (the log names the next game) or the bound
    // has passed.
    size_t jackpotPhase(const std::string& phase, size_t from, int boundMs,
                        std::chrono::microseconds step = std::chrono::milliseconds(250)) {
        size_t at = std::string::npos;
        until(
            [&] {
                const std::string log = logOf("center");
                at = log.find("cQelJpCenter: " + phase + "\n", from);
                return at != std::string::npos || log.find(kGameLine, from + 1) != std::string::npos;
            },
            boundMs, step);
        return at;
    }
    // The pixels of a picture in the jackpot's panel colour (150, 120, 30 in
    // the layouts, about 200, 181, 96 as drawn), one in 16 looked at.
    static uint32_t jackpotPanels(const testing_image::Image& p) {
        uint32_t n = 0;
        for (uint32_t y = 40; y < p.height; y += 4)
            for (uint32_t x = 0; x < p.width; x += 4) {
                const uint8_t* c = p.at(x, y);
                n += c[0] > 150 && c[1] > 130 && c[2] < 120;
            }
        return n;
    }

    void jackpot() {
        until([&] { return leftInBetTime(); }, 1800000, std::chrono::milliseconds(500));
        if (!toServiceMenu() || !openRow(3)) return;
        operate("down");
        operate("test");
        leaveService();
        boardCommand("balls 6 6 7 7");
        const size_t at = centerGame("jackpot\n", logOf("center").size(), 2400000);
        if (at == std::string::npos) return;
        // The challenge's balls: two into every pocket.
        std::string pockets = "balls";
        for (int p = 0; p < 36; ++p) pockets += " " + std::to_string(p % 18);
        boardCommand(pockets);
        // Each phase pictured a moment after the log names it (its panels
        // opened), at rest or the last of the looks within the bound.
        const struct {
            const char* phase;
            const char* shot;
            int settleMs, restMs;
            // The JACKPOT! notice shows for as long as the jackpot's sound
            // plays, its first second or so: a few frames of the windowed
            // cabinet, passed before a settled picture would be taken; the
            // title its three seconds, on a cabinet that draws its sixty
            // frames a second passed too. Each is caught in a burst from its
            // line on (restMs its length).
            bool burst = false;
        } kPhases[] = {{"title", "jackpot_title", 0, 6000, true},
                       {"the stations called", "jackpot_call", 3000, 6000},
                       {"the stations' levels", "jackpot_levels", 3000, 6000},
                       {"start", "jackpot_start", 500, 3000},
                       {"first chance", "jackpot_challenge", 3000, 6000},
                       {"second chance", "jackpot_second", 3000, 6000},
                       {"jackpot won", "jackpot_won", 0, 6000, true},
                       {"result", "jackpot_end", 1500, 5000},
                       {"paid", "jackpot_paid", 1500, 5000}};
        size_t mark = at;
        for (size_t i = 0; i < std::size(kPhases); ++i) {
            const auto& p = kPhases[i];
            // A burst begins as the line is written: the log looked at as
            // often as the window can be.
            const size_t found = p.burst ? jackpotPhase(p.phase, mark, 900000, std::chrono::milliseconds(20))
                                         : jackpotPhase(p.phase, mark, 900000);
            if (found == std::string::npos) continue;
            mark = found;
            if (p.burst) {
                // Until the next phase begins: its own notices are alike.
                const std::string next =
                    i + 1 < std::size(kPhases) ? std::string("cQelJpCenter: ") + kPhases[i + 1].phase + "\n" : "";
                burst("center", p.shot, p.restMs, jackpotPanels,
                      [&] { return !next.empty() && centerSays(next, found); });
                continue;
            }
            until([] { return false; }, p.settleMs);
            // A phase the center has already left for the next one pictured
            // is not pictured: the screen shows the next one.
            if (i + 1 < std::size(kPhases) &&
                centerSays(std::string("cQelJpCenter: ") + kPhases[i + 1].phase + "\n", found)) {
                std::printf("gallery: center/%s: the phase had passed\n", p.shot);
                continue;
            }
            center(p.shot, p.restMs);
            if (std::strcmp(p.shot, "jackpot_challenge") == 0 && stationSays("station ST1: game jackpot\n"))
                station("jackpot_challenge", 20000);
        }
        const size_t premium = centerGame("premium\n", at, 2400000);
        if (premium == std::string::npos) return;
        center("premium_rule", 5000);
        if (until([&] { return stationSays("station ST1: game premium\n"); }, 600000)) {
            station("premium", 20000);
            center("premium");
        }
        if (centerGameEnds(premium, 1800000)) center("premium_end", 5000);
    }

    // Whether the station of window `w` shows its bet buttons: its bet time
    // is on.
    bool inBetTime(const Window& w) {
        testing_image::Image p;
        return pictureOf(w, &p) && testing_image::isColour(p, 6, 522, 110, 174, 132, 255, 3);
    }

    // The stations of `bettors` bet on their middle slot once in every bet
    // time (a click on the bet area until the station logs the bet; each
    // round ended within a few queued balls) until `done` holds or the bound
    // has passed; whether it held.
    template <class F>
    bool betEachRound(const std::vector<const Window*>& bettors, F done, int boundMs) {
        std::vector<bool> betNow(bettors.size(), false);
        std::vector<size_t> bets(bettors.size());
        auto betsOf = [&](size_t i) {
            const std::string folder = bettors[i]->folder;
            const std::string st = std::string("station ST") +
                std::to_string(2 * (folder[2] - '1') + (bettors[i] == &kRight ? 2 : 1)) + ": bet ";
            return count(logOf(bettors[i]->folder), st);
        };
        for (size_t i = 0; i < bettors.size(); ++i) bets[i] = betsOf(i);
        return until(
            [&] {
                if (done()) return true;
                for (size_t i = 0; i < bettors.size(); ++i) {
                    const bool now = inBetTime(*bettors[i]);
                    if (!now) betNow[i] = false;
                    const size_t n = betsOf(i);
                    if (n != bets[i]) {
                        bets[i] = n;
                        betNow[i] = true;
                        if (i == 0) boardCommand("balls 0 0 1 1");
                    }
                    if (now && !betNow[i]) x.click(windowOf(*bettors[i]), 504, 625);
                }
                return false;
            },
            boundMs, std::chrono::milliseconds(500));
    }

    // The goal move of the trade-show menu (TEST, then PAYOUT; BOSS BATTLE,
    // TOBIN -> GOAL) puts the station's piece on the dice board's goal; the
    // center's next game is the boss battle, which comes after a round the
    // station bet in.
    void boss() {
        until([&] { return centerSays(kGameLine + "normal\n"); }, 2400000);
        if (!(operate("test") && operate("payout") && openRow(1))) return;
        operate("down");
        operate("test");
        for (int i = 0; i < 3; ++i) operate("cancel");
        const size_t from = logOf("center").size();
        if (!betEachRound(
                {&kLeft}, [&] { return centerSays(kGameLine + "boss\n", from); }, 3600000))
            return;
        const size_t at = centerGame("boss\n", from, 1000);
        center("boss_opening", 5000);
        if (until([&] { return stationSays("station ST1: boss battle\n"); }, 600000)) station("boss_battle", 20000);
        center("boss_battle");
        if (centerGameEnds(at, 1800000)) center("boss_end", 5000);
    }

    // The emergency sea battle: the operator at ST1 permits it on the
    // trade-show menu's emergency page (TEST, then PAYOUT; EMERGENCY,
    // ENABLE) instead of the center's 45 minutes of play, and the center
    // calls it at the end of a round that at least three stations bet in,
    // so ST1, ST2 and ST3 bet in every bet time until it comes; they bet in
    // the battle too (its entrants) and press their attack buttons, and a
    // won battle is followed by the lucky challenge.
    void sea() {
        const std::vector<const Window*> bettors = {&kLeft, &kRight, &kThird};
        for (const auto& in : {std::pair{1, 0}, std::pair{1, 1}, std::pair{2, 0}})
            programtest::insertMedals(*mpRun, in.first, in.second, 300);
        until([&] { return centerSays(kGameLine + "normal\n"); }, 2400000);
        const size_t from = logOf("center").size();
        if (!(operate("test") && operate("payout") && openRow(2))) return;
        operate("down");
        operate("test");
        for (int i = 0; i < 3; ++i) operate("cancel");
        if (!until([&] { return centerSays("sQelPayoutCenter: emergency permitted", from); }, 120000)) {
            std::printf("gallery: the center took no request of the emergency page\n");
            return;
        }
        if (!betEachRound(
                bettors, [&] { return centerSays(kGameLine + "emergency\n", from); }, 3600000))
            return;
        const size_t at = centerGame("emergency\n", from, 1000);
        // The opening's sea plays first; the Murk rises, its call is made,
        // and then the ships sail in round it: pictured as they come.
        const std::string ct = "cQelEmergencyCenter: ";
        if (at != std::string::npos &&
            until([&] { return centerSays(ct + "ships sail in\n", at) || centerSays(kGameLine, at + 1); }, 600000))
            until([] { return false; }, 3000);
        center("sea_opening", 5000);
        // The battle's own bet time, then the attack presses (the attack
        // button of the station battle stands at the screen's middle).
        const size_t sea = at;
        const size_t marks[3] = {logOf("st1").size(), logOf("st1").size(), logOf("st2").size()};
        const char* const betLines[3] = {"station ST1: bet ", "station ST2: bet ", "station ST3: bet "};
        until(
            [&] {
                bool all = true;
                for (size_t i = 0; i < bettors.size(); ++i) {
                    if (logOf(bettors[i]->folder).find(betLines[i], marks[i]) != std::string::npos) continue;
                    all = false;
                    if (inBetTime(*bettors[i])) x.click(windowOf(*bettors[i]), 504, 625);
                }
                return all || centerSays(kGameLine, sea + 1);
            },
            600000, std::chrono::milliseconds(500));
        station("sea_battle", 20000);
        // The battle at the center, as it is seen while the attack presses
        // go on: its life gauges stand on both sides of the wheel once its
        // balls are shot (the battle's bet time shows the sea alone), the
        // first such picture of the wheel itself kept (the Murk rises over
        // it at times), else the first with the gauges. Then its end: the
        // center's two-sided notice of the won or lost battle shows for a
        // few seconds before its next game.
        bool battleShown = false, endShown = false;
        testing_image::Image gauges;
        const bool ended = until(
            [&] {
                if (centerSays(kGameLine, sea + 1)) return true;
                testing_image::Image p;
                if (pictureOf(kCenter, &p)) {
                    if (!battleShown && seaGauges(p)) {
                        if (seaWheel(p))
                            battleShown = keep("center", "sea_battle", p, false);
                        else if (gauges.rgba.empty())
                            gauges = p;
                    }
                    if (!endShown && isSeaEndNotice(p)) endShown = keep("center", "sea_end", p, false);
                }
                for (const Window* w : bettors) x.click(windowOf(*w), 640, 560);
                return false;
            },
            1800000, std::chrono::milliseconds(250));
        if (!battleShown && !gauges.rgba.empty()) keep("center", "sea_battle", gauges, false);
        if (!ended) return;
        if (!endShown) center("sea_end", 5000);
        const size_t lucky = centerGame("lucky\n", at, 1000);
        if (lucky == std::string::npos) {
            std::printf("gallery: the sea battle was lost (the center's draw): no lucky challenge\n");
            return;
        }
        luckyChallenge(lucky, marks[0]);
    }

    // The sea battle's life gauges on both sides of the wheel: each one's
    // frame (200, 110, 80 as drawn) and its dark inside (110, 64, 59) above
    // and below its bar.
    static bool seaGauges(const testing_image::Image& p) {
        auto is = [&](uint32_t x, uint32_t y, int r, int g, int b) {
            return static_cast<bool>(testing_image::isColour(p, x, y, r, g, b, 255, 16));
        };
        return p.width >= 1024 && p.height >= 768 && is(110, 300, 200, 110, 80) && is(150, 640, 110, 64, 59) &&
            is(152, 90, 110, 64, 59) && is(828, 300, 200, 110, 80) && is(870, 130, 110, 64, 59) &&
            is(872, 640, 110, 64, 59);
    }
    // The wheel in sight, not under the Murk or the station battle: its
    // purple ring (136, 108, 186 as drawn) round the lucky cover on four
    // sides.
    static bool seaWheel(const testing_image::Image& p) {
        auto ring = [&](uint32_t x, uint32_t y) {
            return static_cast<bool>(testing_image::isColour(p, x, y, 136, 108, 186, 255, 16));
        };
        return p.width >= 1024 && p.height >= 768 && ring(512, 215) && ring(512, 553) && ring(340, 384) &&
            ring(684, 384);
    }
    // The sea battle's two-sided end notice (its colour, 150, 40, 20 in the
    // layouts, about 200, 110, 80 as drawn) on both sides of the middle and
    // not across it, where the one-sided attack rule stands.
    static bool isSeaEndNotice(const testing_image::Image& p) {
        auto notice = [&](uint32_t x, uint32_t y) {
            return static_cast<bool>(testing_image::isColour(p, x, y, 200, 110, 80, 255, 16));
        };
        return p.width >= 1024 && p.height >= 768 && notice(442, 384) && notice(582, 384) && !notice(512, 384);
    }
    // The pixels of a picture in the lucky challenge's notice colour (20,
    // 60, 90 in the layouts, about 80, 132, 159 as drawn), one in 16.
    static uint32_t luckyNotices(const testing_image::Image& p) {
        uint32_t n = 0;
        for (uint32_t y = 40; y < p.height; y += 4)
            for (uint32_t x = 0; x < p.width; x += 4) {
                const uint8_t* c = p.at(x, y);
                n += std::abs(c[0] - 80) < 16 && std::abs(c[1] - 132) < 16 && std::abs(c[2] - 159) < 16;
            }
        return n;
    }

    // The station's lucky result with its rows in: the treasure row (80,
    // 151, 159 as drawn) and the total win's (200, 170, 80) in its panel.
    static bool luckyResultRows(const testing_image::Image& p) {
        return p.width >= 1280 && p.height >= 720 && testing_image::isColour(p, 640, 390, 80, 151, 159, 255, 12) &&
            testing_image::isColour(p, 640, 515, 200, 170, 80, 255, 12);
    }

    // The lucky challenge after a won battle, each phase taken at the line
    // that begins it (the center's "cQelLuckyChallengeControlCenter: title",
    // the station's "station ST1: lucky bet time"): the center's title in a
    // burst (it spins over the wheel for a few seconds only); the station's
    // bets, where ST1 bets on Tobin (three touches of its first bet button)
    // so that the balls are played; the center's balls; the results at the station and
    // at the center; the challenge's end. A phase that passed before its
    // line was seen is left out.
    void luckyChallenge(size_t lucky, size_t stFrom) {
        const std::string ct = "cQelLuckyChallengeControlCenter: ";
        auto centerLine = [&](const std::string& phase, size_t from, int boundMs, int stepMs = 250) {
            size_t found = std::string::npos;
            until(
                [&] {
                    const std::string log = logOf("center");
                    found = log.find(ct + phase + "\n", from);
                    return found != std::string::npos || log.find(kGameLine, lucky + 1) != std::string::npos;
                },
                boundMs, std::chrono::milliseconds(stepMs));
            return found;
        };
        const size_t title = centerLine("title", lucky, 600000, 20);
        if (title != std::string::npos)
            burst("center", "lucky_title", 8000, luckyNotices, [&] { return centerSays(ct + "rule\n", title); });
        if (until([&] { return stationSays("station ST1: lucky bet time\n", stFrom); }, 600000)) {
            // The bet on Tobin: his bet button, the first of four along the
            // bottom of the challenge's view (208 down the screen).
            int clicks = 0;
            until(
                [&] {
                    if (clicks == 3 || centerSays(ct + "first ball\n", title)) return true;
                    x.click(windowOf(kLeft), 376, 648);
                    ++clicks;
                    return false;
                },
                20000, std::chrono::milliseconds(700));
            station("lucky_challenge", 5000);
        }
        const size_t ball = centerLine("first ball", title == std::string::npos ? lucky : title, 600000);
        if (ball != std::string::npos) {
            until([] { return false; }, 3000);
            center("lucky_challenge", 5000);
        }
        if (until([&] { return stationSays("station ST1: lucky result\n", stFrom); }, 900000)) {
            // Its panel opens empty; its rows follow a moment later.
            testing_image::Image p;
            if (until([&] { return pictureOf(kLeft, &p) && luckyResultRows(p); }, 60000))
                keep("satellite", "lucky_result", p, false);
            else
                station("lucky_result", 10000);
        }
        // The end: the center's two-sided notice of what the balls decided
        // and who won, taken while it is most open.
        const size_t result = centerLine("result", lucky, 900000);
        if (result != std::string::npos) {
            burst("center", "lucky_end", 20000, luckyNotices, [&] { return centerSays(kGameLine, lucky + 1); });
        } else if (centerGameEnds(lucky, 1800000)) {
            center("lucky_end", 5000);
        }
    }

    // A press at ST1 without looking at the screen: a row whose value
    // stops at its end changes nothing there. Waits long enough for the
    // station to take it before the next.
    void pressBlind(const char* button) {
        press(button);
        until([] { return false; }, 1500);
    }

    // The operator's closing time, some ten minutes from now on the wall
    // clock (the stations count the last ten minutes down): SYSTEM SETTING
    // (the setting menu's fifth row of the top menu's sixth), the closing
    // announcement on, its hour and minute. The stations read the setting as
    // they start, so the cabinet is closed and started again in the same
    // folders (the stores kept), and the station counts down and closes.
    void closing() {
        until([&] { return centerSays(kGameLine + "normal\n"); }, 600000);
        // A five-minute mark 16 to 21 minutes away: the cabinet's close and
        // start again take some minutes under llvmpipe.
        const time_t target = ((time(nullptr) + 21 * 60) / 300) * 300;
        // The stations take the closing hour and minute on a day that starts
        // at 03:00 nine hours ahead of UTC, whatever the machine's zone.
        const time_t shifted = target + 9 * 3600;
        struct tm local = {};
        gmtime_r(&shifted, &local);
        if (!(operate("test") && openRow(5) && openRow(4))) return;
        // The rows: RETURN, MAX CREDIT, MAX PAYOUT, ALL ATTENDANT, PAY
        // INTERRUPT, ECO MODE, CLOSING TIME ANNOUNCE, HOUR, MINUTE.
        for (int i = 0; i < 6; ++i) operate("down");
        pressBlind("test");
        pressBlind("up");  // the announcement: OFF to ON (it was off)
        pressBlind("test");
        pressBlind("down");
        pressBlind("test");
        for (int i = 0; i < 23; ++i) pressBlind("down");
        for (int i = 0; i < local.tm_hour; ++i) pressBlind("up");
        pressBlind("test");
        pressBlind("down");
        pressBlind("test");
        for (int i = 0; i < 11; ++i) pressBlind("down");
        for (int i = 0; i < local.tm_min / 5; ++i) pressBlind("up");
        pressBlind("test");
        for (int i = 0; i < 3; ++i) operate("cancel");
        std::printf("gallery: closing time set to %02d:%02d\n", local.tm_hour, local.tm_min);
        // The settings reach the center's store within its next saves.
        until([] { return false; }, 20000);
        closeCabinet();
        // Started again, as in the morning: the center's boards answer again
        // (an error screen of theirs would stand over the closing's).
        mpRun = &runs[1];
        ASSERT_NO_FATAL_FAILURE(startCabinet());
        ASSERT_NO_FATAL_FAILURE(linked());
        ASSERT_TRUE(until(
            [&] { return centerSays("sQelSerial: COM1 board ") && centerSays("sQelSerial: COM2 board "); }, 300000))
            << logOf("center");
        ASSERT_FALSE(centerSays("has never answered")) << logOf("center");
        // The count-down once fewer than ten minutes are left; closed at the
        // time.
        const auto waitFor = [&](time_t t) {
            until([&] { return time(nullptr) >= t; }, int(std::max<time_t>(0, t - time(nullptr)) * 1000 + 60000),
                  std::chrono::seconds(1));
        };
        waitFor(target - 9 * 60);
        until([&] { return stationSays("station ST1: game main\n"); }, 600000);
        station("closing_countdown", 20000);
        waitFor(target + 20);
        station("closing_closed", 20000);
    }

    void closeCabinet() {
        mWaits.watch(nullptr);
        ASSERT_TRUE(mpRun->signal(SIGINT));
        EXPECT_EQ(mpRun->wait(testing_wait::stretched(120000)), 0) << mpRun->text();
    }

    const std::string kGameLine = "cQelGameControlCenter: game ";
    const std::chrono::steady_clock::time_point mStart = std::chrono::steady_clock::now();
    std::string mOut, mCheck;
    // The part this test pictures (its name).
    std::string mPart;
    std::map<std::string, bool> mTaken;
    bool mBetTimeShot = false;
    programtest::CabinetWaits mWaits;
    platform::window::testing_window::VirtualDisplay server;
    XRemote x;
    testing_fs::TempTree dir;
    // The cabinet's script and its start again in the same launch folders.
    ProgramRun runs[2];
    ProgramRun* mpRun = &runs[0];
};

// The parts of the gallery: each plays a cabinet of its own from its start
// (scripts/gallery runs them one after another or side by side) and adds its
// pictures to the gallery; the index lists every picture the gallery holds.

// Attract, medals and a coin in, a round from its bet time to the ball's
// pocket and the result, a payout up to the attendant's call, a dice turn.
TEST_F(GallerySession, NormalRound) {
    ASSERT_NO_FATAL_FAILURE(startCabinet());
    ASSERT_NO_FATAL_FAILURE(linked());
    attract();
    ASSERT_NO_FATAL_FAILURE(medalsAndCoin());
    round();
    payoutAndAttendant();
    EXPECT_TRUE(programtest::insertMedals(*mpRun, 1, 0, 100)) << mpRun->text();
    dice();
    closeCabinet();
}

// Every page of the operator's test mode and of the trade-show menu.
TEST_F(GallerySession, TestMode) {
    ASSERT_NO_FATAL_FAILURE(startCabinet());
    ASSERT_NO_FATAL_FAILURE(linked());
    testMode();
    closeCabinet();
}

// The error screens, each brought by its fault: the lamp board silent, each
// fault of the left seat's hopper and selectors, each device of the
// center's mechanics, the attendant's release (the game reset
// for the maintenance), the center that stops answering.
TEST_F(GallerySession, Errors) {
    ASSERT_NO_FATAL_FAILURE(startCabinet());
    ASSERT_NO_FATAL_FAILURE(linked());
    errors();
    closeCabinet();
}

// A jackpot chance given on the service page, the challenge cleared by balls
// into every pocket, and the premium game after it.
TEST_F(GallerySession, JackpotAndPremium) {
    ASSERT_NO_FATAL_FAILURE(startCabinet());
    ASSERT_NO_FATAL_FAILURE(linked());
    EXPECT_TRUE(programtest::insertMedals(*mpRun, 1, 0, 100)) << mpRun->text();
    jackpot();
    closeCabinet();
}

// The piece moved to the dice board's goal, and the boss battle.
TEST_F(GallerySession, BossBattle) {
    ASSERT_NO_FATAL_FAILURE(startCabinet());
    ASSERT_NO_FATAL_FAILURE(linked());
    EXPECT_TRUE(programtest::insertMedals(*mpRun, 1, 0, 300)) << mpRun->text();
    boss();
    closeCabinet();
}

// The operator's ENABLE on the trade-show menu's emergency page, then
// rounds at three stations (satellite 2 in windows too) until the center's
// emergency: the sea battle and, after a won battle, the lucky challenge.
TEST_F(GallerySession, SeaBattle) {
    ASSERT_NO_FATAL_FAILURE(startCabinet("center st1 st2"));
    ASSERT_NO_FATAL_FAILURE(linked());
    sea();
    closeCabinet();
}

// The operator's closing time, set some ten minutes ahead: the count-down
// and the closed station.
TEST_F(GallerySession, ClosingTime) {
    ASSERT_NO_FATAL_FAILURE(startCabinet());
    ASSERT_NO_FATAL_FAILURE(linked());
    ASSERT_NO_FATAL_FAILURE(closing());
    closeCabinet();
}

// The index of the pictures the gallery holds, written without a session.
TEST_F(GallerySession, Index) {
    if (mOut.empty()) GTEST_SKIP() << "QEL_GALLERY_DIR names the gallery whose index is written";
}

}  // namespace gallery_test
