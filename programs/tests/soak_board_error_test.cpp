// A satellite whose mechanics board falls silent once found, for longer than
// the driver's second, latches the board's communication error while it
// joins the center: its title ends on the error and its stations stop on
// their error screens. The rest of the cabinet plays on: the center takes
// that PC for away and leaves its title for a game with the other PC.

#include <gtest/gtest.h>

#include <string>

#include "programs/tests/SoakCabinet.h"

namespace soak_board_error_test {

// Each wait is for something the cabinet must do: the bound only ends a run
// that has the fault, and is long, since a loaded machine (a load of a
// hundred and more on fifteen cores) has held these programs' starts for
// minutes.
constexpr int kBoundMs = 600000;

TEST(SoakBoardError, ASatelliteStoppedOnItsBoardErrorAfterTheJoinHoldsNoOtherStation) {
    soak::SoakCabinetOptions options;
    options.seed = 92;
    options.satellites = 2;
    soak::SoakCabinet cabinet(options);
    std::string why;
    ASSERT_TRUE(cabinet.start(&why)) << why;
    programtest::ProgramRun& failing = cabinet.current(1);
    programtest::ProgramRun& center = cabinet.current(soak::SoakCabinet::kCenter);
    programtest::ProgramRun& other = cabinet.current(2);
    // Found, then silent for half a minute: through the join and the title.
    ASSERT_TRUE(failing.waitForText("mechanics board: version", kBoundMs)) << failing.text();
    cabinet.boards().silence(1, 1800);
    EXPECT_TRUE(failing.waitForText("mechanics board: communication error", kBoundMs)) << failing.text();
    EXPECT_TRUE(failing.waitForText("sQelSystem: board error: stations 0 and 1 stop", kBoundMs)) << failing.text();
    EXPECT_TRUE(other.waitForText("sQelSystem: stations 2 and 3 running", kBoundMs)) << other.text();
    EXPECT_TRUE(center.waitForText("cQelGameControlCenter: game normal", kBoundMs)) << center.text();
    failing.takeOutput();
    EXPECT_EQ(failing.text().find("sQelSystem: stations 0 and 1 running"), std::string::npos);
    for (int code : cabinet.close()) EXPECT_EQ(code, 0);
}

}  // namespace soak_board_error_test
