// A satellite whose mechanics board falls silent once found, for longer than
// the driver's second, latches the board's communication error while it
// joins the center: its title ends on the error and its stations stop on
// their error screens. The rest of the cabinet plays on: the center takes
// that PC for away and leaves its title for a game with the other PC. The
// other PC's board is never silenced: a start of it that latches its
// board's error all the same is the machine's, and it is started again.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "programs/tests/ProgramRun.h"
#include "programs/tests/SoakCabinet.h"
#include "testing/Eventually.h"

namespace soak_board_error_test {

// Each wait is for something the cabinet must do: the bound only ends a run
// that has the fault, and is long, since a loaded machine (a load of a
// hundred and more on fifteen cores) has held these programs' starts for
// minutes.
constexpr int kBoundMs = 600000;

// Until satellite n's current start writes the line; true once it has. A
// start that latches its board's communication error, or stops on its
// error screens, before the line, though the test silenced nothing of its,
// is the machine's (a board held back answers late): it is started again,
// as an attendant would, a few times at most.
bool attendedUntil(soak::SoakCabinet& cabinet, uint32_t n, const std::string& line, std::string* why) {
    for (int starts = 1;; ++starts) {
        programtest::ProgramRun& run = cabinet.current(n);
        const auto stopped = [&] {
            return run.text().find(programtest::kBoardComErrorLine) != std::string::npos ||
                run.text().find("sQelSystem: board error: stations") != std::string::npos;
        };
        bool shown = false;
        testing_wait::eventually(
            [&] {
                run.takeOutput();
                shown = run.text().find(line) != std::string::npos;
                return shown || stopped();
            },
            kBoundMs);
        if (shown) return true;
        *why = run.text();
        if (!stopped()) return false;
        if (starts == programtest::kAttendedStarts) {
            *why = "every start stopped on an error before \"" + line + "\":\n" + *why;
            return false;
        }
        std::printf("%s stopped on an error before \"%s\"; it starts again. Its last lines:\n%s",
                    soak::SoakCabinet::name(n).c_str(), line.c_str(), programtest::tailOf(run.text(), 12).c_str());
        std::fflush(stdout);
        if (!cabinet.restart(n)) {
            *why = "cannot start " + soak::SoakCabinet::name(n) + " again";
            return false;
        }
    }
}

TEST(SoakBoardError, ASatelliteStoppedOnItsBoardErrorAfterTheJoinHoldsNoOtherStation) {
    soak::SoakCabinetOptions options;
    options.seed = 92;
    options.satellites = 2;
    soak::SoakCabinet cabinet(options);
    std::string why;
    ASSERT_TRUE(cabinet.start(&why)) << why;
    programtest::ProgramRun& failing = cabinet.current(1);
    programtest::ProgramRun& center = cabinet.current(soak::SoakCabinet::kCenter);
    // Found, then silent for half a minute: through the join and the title.
    ASSERT_TRUE(failing.waitForText("mechanics board: version", kBoundMs)) << failing.text();
    cabinet.boards().silence(1, 1800);
    EXPECT_TRUE(failing.waitForText("mechanics board: communication error", kBoundMs)) << failing.text();
    EXPECT_TRUE(failing.waitForText("sQelSystem: board error: stations 0 and 1 stop", kBoundMs)) << failing.text();
    EXPECT_TRUE(attendedUntil(cabinet, 2, "sQelSystem: stations 2 and 3 running", &why)) << why;
    EXPECT_TRUE(center.waitForText("cQelGameControlCenter: game normal", kBoundMs)) << center.text();
    failing.takeOutput();
    EXPECT_EQ(failing.text().find("sQelSystem: stations 0 and 1 running"), std::string::npos);
    for (int code : cabinet.close()) EXPECT_EQ(code, 0);
}

}  // namespace soak_board_error_test
