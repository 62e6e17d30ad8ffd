// Coins and medals counted once across kills, on a running cabinet. The
// center is held still (SIGSTOP) while a player puts coins and medals in at
// ST1: the satellite counts them, but no station block reaches the center,
// so its store cannot hold them yet. Then
// - the satellite is killed and the center goes on: the board must still
//   hold the batches the store has not got, and the satellite's next start
//   counts them, so that the center's store ends with every coin once;
// - or the center is killed and started again alone while the satellite
//   runs on: the new center must count the batches its store missed from
//   the station's first block, so that its totals are the board's.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "programs/tests/ProgramRun.h"
#include "programs/tests/SoakCabinet.h"
#include "programs/tests/SoakCenterRecord.h"
#include "testing/Eventually.h"

namespace cabinet_coins_test {

// Each wait is for something the cabinet must do: the bound only ends a run
// that has the fault, and is long, since a loaded machine has held these
// programs' starts for minutes.
constexpr int kBoundMs = 600000;

class CabinetCoins : public testing::Test {
protected:
    void SetUp() override {
        soak::SoakCabinetOptions options;
        options.seed = 131;
        options.satellites = 1;
        cabinet = std::make_unique<soak::SoakCabinet>(options);
        std::string why;
        ASSERT_TRUE(cabinet->start(&why)) << why;
    }
    void TearDown() override {
        if (!cabinet) return;
        cabinet->pause(soak::SoakCabinet::kCenter, false);
        for (int code : cabinet->close()) EXPECT_EQ(code, 0);
    }

    programtest::ProgramRun& satellite() { return cabinet->current(1); }
    std::string log() {
        satellite().takeOutput();
        return satellite().text();
    }

    bool untilLine(const std::string& line, std::string* why) {
        return cabinet->untilSatelliteLine(1, line, kBoundMs, why);
    }

    // Coins (or medals) into ST1's slots; those a closed selector returns go
    // in again.
    void insert(const char* what, int n) {
        int left = n;
        ASSERT_TRUE(testing_wait::eventually(
            [&] {
                const std::string answer =
                    cabinet->boards().command(std::string(what) + " 1 0 " + std::to_string(left));
                if (answer.rfind("ok: ", 0) != 0) return false;
                const size_t comma = answer.find(", ");
                left = comma == std::string::npos ? 0 : std::atoi(answer.c_str() + comma + 2);
                return left == 0;
            },
            kBoundMs, std::chrono::milliseconds(250)))
            << left << " " << what << " were never taken";
    }

    // Until the center's store holds ST1 with the medals and coins in the
    // board took, and the board has nothing left on its way.
    void expectStored(u32 medalsIn, u32 coinsIn) {
        soak::CenterCredits stored;
        std::string why;
        const bool held = testing_wait::eventually(
            [&] {
                if (!soak::SoakCenterRecord::read(cabinet->dir().path("center/resource/backup.bin"), &stored, &why))
                    return false;
                return cabinet->boards().counts(1, 0).countersSettled && stored.medalsIn[0] == medalsIn &&
                    stored.coinsIn[0] == coinsIn;
            },
            kBoundMs);
        const auto board = cabinet->boards().counts(1, 0);
        EXPECT_TRUE(held) << why << "; the board took " << board.medalsAccepted << " medals and " << board.coinsAccepted
                          << " coins (settled " << board.countersSettled << "); the store holds ST1's medals in "
                          << stored.medalsIn[0] << ", coins in " << stored.coinsIn[0] << "\n"
                          << programtest::tailOf(log(), 30);
    }

    // The stations play and the store knows the batches ST1's counts
    // include (none yet). Then the center stands still while 3 coins and 5
    // medals go in and the satellite counts them: the board's first batches,
    // which wait for no earlier echo.
    void countWhileTheCenterStandsStill() {
        std::string why;
        ASSERT_TRUE(untilLine("sQelSystem: stations 0 and 1 running", &why)) << why;
        soak::CenterCredits stored;
        ASSERT_TRUE(testing_wait::eventually(
            [&] {
                return soak::SoakCenterRecord::read(cabinet->dir().path("center/resource/backup.bin"), &stored, &why) &&
                    stored.medalBatchCode[0] != 0 && stored.coinBatchCode[0] != 0;
            },
            kBoundMs))
            << why;
        ASSERT_TRUE(cabinet->pause(soak::SoakCabinet::kCenter, true));
        ASSERT_NO_FATAL_FAILURE(insert("coin", 3));
        ASSERT_NO_FATAL_FAILURE(insert("medal", 5));
        ASSERT_TRUE(satellite().waitForText("mechanics board: seat 0: 3 coins in", kBoundMs)) << log();
        ASSERT_TRUE(satellite().waitForText("mechanics board: seat 0: 5 medals in, credit 5", kBoundMs)) << log();
    }

    std::unique_ptr<soak::SoakCabinet> cabinet;
};

TEST_F(CabinetCoins, ASatelliteKilledBeforeTheCenterStoredItsCoinsCountsThemOnce) {
    ASSERT_NO_FATAL_FAILURE(countWhileTheCenterStandsStill());
    ASSERT_TRUE(cabinet->kill(1));
    ASSERT_TRUE(cabinet->pause(soak::SoakCabinet::kCenter, false));
    ASSERT_TRUE(cabinet->startAgain(1));
    std::string why;
    ASSERT_TRUE(untilLine("sQelSystem: stations 0 and 1 running", &why)) << why;
    expectStored(5, 3);
}

TEST_F(CabinetCoins, ACenterKilledAloneCountsWhatTheBoardsTookAfterItsLastSave) {
    ASSERT_NO_FATAL_FAILURE(countWhileTheCenterStandsStill());
    const size_t before = log().size();
    ASSERT_TRUE(cabinet->restart(soak::SoakCabinet::kCenter));
    // The satellite goes back into the new center's session.
    ASSERT_TRUE(testing_wait::eventually(
        [&] { return log().find("link: back in the center's session", before) != std::string::npos; }, kBoundMs))
        << programtest::tailOf(log(), 40);
    expectStored(5, 3);
}

}  // namespace cabinet_coins_test
