// The center's boards at fault, on a cabinet of the center and one
// satellite against the simulated boards. A board whose port is not there
// at the start, or that answers nothing, holds the center's boot on its
// error: the center logs it and shows its code, the stations show it with
// its code, the port is tried again, and once the board answers the game
// starts and the seats take medals. A mechanics error while the game runs
// stops the center's game, and the stations show the game reset for the
// maintenance; once an operator has released the error at a station, the
// center's game starts again and the cabinet plays on: the center never
// ends by itself.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "programs/tests/ProgramRun.h"
#include "programs/tests/SoakCabinet.h"
#include "testing/Eventually.h"

namespace cabinet_board_fault_test {

using programtest::ProgramRun;

// Each wait is for something the cabinet must do; long, since a loaded
// machine has held these programs' starts for minutes.
constexpr int kBoundMs = 600000;

class CabinetBoardFault : public testing::Test {
protected:
    void start(const soak::SoakCabinetOptions& options) {
        mCabinet = std::make_unique<soak::SoakCabinet>(options);
        std::string why;
        ASSERT_TRUE(mCabinet->start(&why)) << why;
    }
    ProgramRun& center() { return mCabinet->current(soak::SoakCabinet::kCenter); }
    ProgramRun& satellite() { return mCabinet->current(1); }

    // Until the program's output holds the line; its output when not.
    static testing::AssertionResult shows(ProgramRun& run, const std::string& line) {
        if (run.waitForText(line, kBoundMs)) return testing::AssertionSuccess();
        return testing::AssertionFailure() << "no \"" << line << "\" in:\n" << run.text();
    }

    // The board simulator's answer to a console line.
    void command(const std::string& line) {
        const std::string answer = mCabinet->boards().command(line);
        ASSERT_EQ(answer.rfind("ok: ", 0), 0u) << line << ": " << answer;
    }

    // Medals into the left seat of satellite 1, counted into its credit.
    // Medals inserted while the seat's selector is closed (its game not yet
    // begun) come back, as the board's answer says: they go in again.
    void medalsTaken() {
        satellite().takeOutput();
        const std::string line = "mechanics board: seat 0: 3 medals in, credit ";
        const size_t before = programtest::count(satellite().text(), line);
        std::string answer;
        EXPECT_TRUE(testing_wait::eventually(
            [&] {
                answer = mCabinet->boards().command("medal 1 0 3");
                return answer == "ok: satellite 1 seat 0: 3 medals in";
            },
            kBoundMs, std::chrono::milliseconds(1000)))
            << answer << "\n"
            << satellite().text();
        EXPECT_TRUE(testing_wait::eventually(
            [&] {
                satellite().takeOutput();
                return programtest::count(satellite().text(), line) > before;
            },
            kBoundMs))
            << satellite().text();
    }

    // The center is up and running, with the satellite's stations.
    void running() {
        ASSERT_TRUE(shows(center(), "sQelSystem: running"));
        ASSERT_TRUE(shows(satellite(), "sQelSystem: stations 0 and 1 running"));
    }

    // The operator releases the error with the station's cancel button
    // (taken once the error's count has run out): the n-th release.
    void released(size_t n) {
        ASSERT_TRUE(testing_wait::eventually(
            [&] {
                command("button 1 0 cancel");
                center().takeOutput();
                return programtest::count(center().text(), "releases the center mechanics error") >= n;
            },
            kBoundMs, std::chrono::milliseconds(1000)))
            << center().text() << satellite().text();
    }

    // The maintenance over, the stop goes and the center's game starts
    // again (a normal game after the forced stop), and the seat takes medals.
    void playsOn() {
        const size_t lifted = center().text().rfind("game forced stop");
        ASSERT_NE(lifted, std::string::npos);
        bool gone = false;  // a center that ends plays on no more
        EXPECT_TRUE(testing_wait::eventually(
            [&] {
                center().takeOutput();
                gone = mCabinet->cpuSeconds(soak::SoakCabinet::kCenter) < 0;
                return gone ||
                    (center().text().find("the stop is lifted; the center's game starts again", lifted) !=
                         std::string::npos &&
                     center().text().find("cQelGameControlCenter: game normal", lifted) != std::string::npos);
            },
            kBoundMs))
            << center().text();
        ASSERT_FALSE(gone) << "the center ended after the maintenance:\n" << center().text();
        ASSERT_NO_FATAL_FAILURE(medalsTaken());
    }

    // The game started again after the maintenance plays its round to the
    // end: the wheel is ready for its balls, and the next game begins.
    void roundsGoOn() {
        const size_t lifted = center().text().rfind("game forced stop");
        ASSERT_NE(lifted, std::string::npos);
        const std::string game = "cQelGameControlCenter: game ";
        EXPECT_TRUE(testing_wait::eventually(
            [&] {
                center().takeOutput();
                return programtest::count(center().text().substr(lifted), game) >= 3;
            },
            kBoundMs))
            << center().text();
        EXPECT_EQ(center().text().find("game has stood", lifted), std::string::npos) << center().text();
    }

    void closed() {
        int code = 0;
        EXPECT_EQ(mCabinet->ended(&code), -1) << "a program ended by itself with " << code << "\n" << center().text();
        for (int c : mCabinet->close()) EXPECT_EQ(c, 0);
    }

    std::unique_ptr<soak::SoakCabinet> mCabinet;
};

// The board faults of the boot: a port that is not there, a board that
// answers nothing; each shown with its code until the board answers.
struct BootFault {
    int late;  // the board whose port comes late
    int silent;  // the board that answers late
    const char* code;
    const char* logged;
};

class CabinetBootFault : public CabinetBoardFault {
protected:
    void heldUntilTheBoardAnswers(const BootFault& c) {
        soak::SoakCabinetOptions options;
        options.seed = 5;
        options.satellites = 1;
        options.lateCenterBoard = c.late;
        options.silentCenterBoard = c.silent;
        ASSERT_NO_FATAL_FAILURE(start(options));
        const std::string code = c.code;
        EXPECT_TRUE(shows(center(), c.logged));
        EXPECT_TRUE(shows(center(), "sQelErrorSystem: center mechanics error " + code));
        EXPECT_TRUE(shows(center(), "sQelErrorSystem: the center's screen shows ERROR " + code));
        EXPECT_TRUE(shows(satellite(), "station ST1: error " + code + " shown"));
        EXPECT_TRUE(shows(satellite(), "station ST2: error " + code + " shown"));
        // Nothing of the boot's error stops the center's game for good.
        EXPECT_EQ(center().text().find("the center's game stops"), std::string::npos) << center().text();

        if (c.late != 0) {
            ASSERT_TRUE(mCabinet->plugInLateBoard());
            EXPECT_TRUE(shows(center(), "sQelSerial: COM" + std::to_string(c.late) + " opened"));
        } else {
            mCabinet->boards().setCenterSilent(c.silent, false);
        }
        const int board = c.late != 0 ? c.late : c.silent;
        EXPECT_TRUE(
            shows(center(),
                  "sQelCenterMecha: board " + std::to_string(board) + " (COM" + std::to_string(board) + ") answers"));
        EXPECT_TRUE(shows(center(), "sQelSystem: the boot's error has gone; the game starts"));
        ASSERT_NO_FATAL_FAILURE(running());
        EXPECT_TRUE(shows(satellite(), "station ST1: error " + code + " no longer shown"));
        ASSERT_NO_FATAL_FAILURE(medalsTaken());
        closed();
    }
};

TEST_F(CabinetBootFault, APortNotThereAtTheStartHoldsTheBootOnItsCodeUntilItOpens) {
    heldUntilTheBoardAnswers({2, 0, "5103", "sQelSerial: COM2 cannot be opened; it is tried again every second"});
}

TEST_F(CabinetBootFault, ABoardSilentAtTheStartHoldsTheBootOnItsCodeUntilItAnswers) {
    heldUntilTheBoardAnswers({0, 1, "5102", "sQelCenterMecha: board 1 (COM1) has never answered"});
}

// A mechanics error stops the center's game; released at a station once
// its cause has gone, the game starts again and the center runs on, its
// seats taking medals. Twice: a board's error, then a ball that comes where
// none was launched (a ball of an earlier game held back, as a loaded
// machine's boards have held one).
TEST_F(CabinetBoardFault, AMechanicsErrorReleasedAtAStationLeavesTheCabinetPlaying) {
    soak::SoakCabinetOptions options;
    options.seed = 6;
    options.satellites = 1;
    ASSERT_NO_FATAL_FAILURE(start(options));
    ASSERT_NO_FATAL_FAILURE(running());
    ASSERT_NO_FATAL_FAILURE(medalsTaken());

    // The turntable cannot move: board 1 reports it.
    ASSERT_NO_FATAL_FAILURE(command("error 1 2000"));
    EXPECT_TRUE(shows(center(), "sQelCenterMecha: board 1 reports error 2000"));
    EXPECT_TRUE(shows(center(), "sQelErrorSystem: center mechanics error 2000 (TURN TABLE MOVE ERROR)"));
    EXPECT_TRUE(shows(center(), "sQelErrorSystem: the center's game stops (a mechanics error)"));
    EXPECT_TRUE(shows(center(), "cQelGameControlCenter: game forced stop"));
    EXPECT_TRUE(shows(satellite(), "station ST1: error 2000 shown (TURN TABLE MOVE ERROR)"));

    // The operator mends the turntable and releases the error.
    ASSERT_NO_FATAL_FAILURE(released(1));
    ASSERT_NO_FATAL_FAILURE(playsOn());

    // Balls into the main pockets where none was launched, each into the
    // next pocket (a ball again in the pocket before counts as that one's
    // repeat), until the playfield check sees one at a time it takes it for
    // no game's ball.
    const size_t before = programtest::count(center().text(), "the center's game stops");
    uint8_t pocket = 0;
    ASSERT_TRUE(testing_wait::eventually(
        [&] {
            mCabinet->boards().dropCenterBall(pocket);
            pocket = uint8_t((pocket + 1) % 18);
            center().takeOutput();
            return center().text().find("sQelErrorSystem: center mechanics error 21") != std::string::npos;
        },
        kBoundMs, std::chrono::milliseconds(3000)))
        << center().text();
    EXPECT_TRUE(testing_wait::eventually(
        [&] {
            center().takeOutput();
            return programtest::count(center().text(), "the center's game stops (a mechanics error)") > before;
        },
        kBoundMs))
        << center().text();
    const size_t error = center().text().find("center mechanics error 21");
    EXPECT_NE(center().text().find(" (MAIN POCKET ", error), std::string::npos) << center().text();
    const std::string code = center().text().substr(error + std::string("center mechanics error ").size(), 4);
    EXPECT_TRUE(shows(satellite(), "station ST1: error " + code + " shown (MAIN POCKET "));
    ASSERT_NO_FATAL_FAILURE(released(2));
    ASSERT_NO_FATAL_FAILURE(playsOn());
    ASSERT_NO_FATAL_FAILURE(roundsGoOn());
    closed();
}

}  // namespace cabinet_board_fault_test
