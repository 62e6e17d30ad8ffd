// A player takes medals out: medals in at ST1, the payout button, and the
// hopper pays the seat's whole credit, a medal at a time, each medal the
// board drops booked once in the seat's medals out and in the center's
// paid-out row, the seat's credit 0 after. Then a payout whose satellite is
// killed while the hopper pays: the board holds the medal it was asked for,
// and the satellite's next start takes it up from the board's count and the
// credit the center's store gives back, so that no medal is paid twice and
// none is lost. And a payout whose satellite loses its power with its
// board: the store held every medal the hopper had dropped but the one in
// hand, so at most that one comes back as credit. And a payout whose
// center is killed while the hopper pays: the satellite waits for the new
// center's store and pays on, and every medal is counted once on the board,
// the seat and the center's store alike. And a payout whose store cannot
// follow (the center held back): the hopper stops at the medal in hand, and
// with its center and satellite then killed together, every medal is paid
// once.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "programs/tests/ProgramRun.h"
#include "programs/tests/SoakCabinet.h"
#include "programs/tests/SoakCenterRecord.h"
#include "testing/Eventually.h"

namespace cabinet_payout_test {

// Each wait is for something the cabinet must do: the bound only ends a run
// that has the fault, and is long, since a loaded machine has held these
// programs' starts for minutes.
constexpr int kBoundMs = 600000;

class CabinetPayout : public testing::Test {
protected:
    void SetUp() override {
        soak::SoakCabinetOptions options;
        options.seed = 124;
        options.satellites = 2;
        cabinet = std::make_unique<soak::SoakCabinet>(options);
        std::string why;
        ASSERT_TRUE(cabinet->start(&why)) << why;
    }
    void TearDown() override {
        if (!cabinet) return;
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

    // Medals into ST1's slot; those the closed selector returns go in again.
    void insert(int medals) {
        int left = medals;
        ASSERT_TRUE(testing_wait::eventually(
            [&] {
                const std::string answer = cabinet->boards().command("medal 1 0 " + std::to_string(left));
                if (answer.rfind("ok: ", 0) != 0) return false;
                const size_t comma = answer.find(", ");
                left = comma == std::string::npos ? 0 : std::atoi(answer.c_str() + comma + 2);
                return left == 0;
            },
            kBoundMs, std::chrono::milliseconds(250)))
            << answer(left);
    }
    static std::string answer(int left) { return std::to_string(left) + " medals were never taken"; }

    // Presses ST1's payout button until the hopper starts: payouts open
    // once the seat's round has opened its bets.
    void payOut(u32 medals) {
        const std::string started = "mechanics board: seat 0: paying out " + std::to_string(medals) + " medals";
        const size_t before = programtest::count(log(), started);
        ASSERT_TRUE(testing_wait::eventually(
            [&] {
                cabinet->boards().command("button 1 0 payout");
                return testing_wait::eventually([&] { return programtest::count(log(), started) > before; }, 5000);
            },
            kBoundMs))
            << programtest::tailOf(log(), 40);
    }

    void expectCounts(u32 in, u32 out) {
        EXPECT_EQ(cabinet->boards().command("count 1 0"),
                  "ok: satellite 1 seat 0: medals in " + std::to_string(in) + ", paid out " + std::to_string(out) +
                      ", coins 0");
    }

    // Until the center's store holds ST1 with the credit and the medals
    // paid out.
    void expectStored(u32 credit, u32 paidOut) {
        soak::CenterCredits stored;
        std::string why;
        const bool held = testing_wait::eventually(
            [&] {
                for (const char* at : {"center/resource/backup.bin", "center/backup.bin"})
                    if (soak::SoakCenterRecord::read(cabinet->dir().path(at), &stored, &why)) break;
                return stored.credit[0] == credit && stored.paidOut[0] == paidOut;
            },
            kBoundMs);
        EXPECT_TRUE(held) << why << "; the store holds ST1's credit " << stored.credit[0] << ", paid out "
                          << stored.paidOut[0];
    }

    // Until the center's store holds ST1 with the medals in, the credit and
    // the medals paid out the board and the seat show: every medal counted
    // once, wherever it went.
    void expectBalance(u32 medalsIn) {
        soak::CenterCredits stored;
        std::string why;
        long credit = -1;
        u64 paid = 0;
        const bool balanced = testing_wait::eventually(
            [&] {
                paid = cabinet->boards().counts(1, 0).paidOut;
                credit = programtest::seatCredit(log(), 0);
                for (const char* at : {"center/resource/backup.bin", "center/backup.bin"})
                    if (soak::SoakCenterRecord::read(cabinet->dir().path(at), &stored, &why)) break;
                return cabinet->boards().counts(1, 0).hopperIdle && credit >= 0 && u64(credit) + paid == medalsIn &&
                    stored.credit[0] == u32(credit) && stored.paidOut[0] == paid && stored.medalsIn[0] == medalsIn;
            },
            kBoundMs);
        EXPECT_TRUE(balanced) << why << "; medals in " << medalsIn << ", the board paid " << paid
                              << ", the seat's credit " << credit << "; the store holds ST1's credit "
                              << stored.credit[0] << ", paid out " << stored.paidOut[0] << ", medals in "
                              << stored.medalsIn[0];
    }

    std::unique_ptr<soak::SoakCabinet> cabinet;
};

TEST_F(CabinetPayout, TheHopperPaysTheCreditAndAKilledPayoutGoesOnFromTheBoardsCount) {
    std::string why;
    ASSERT_TRUE(untilLine("sQelSystem: stations 0 and 1 running", &why)) << why;

    // 30 medals in, the payout button: the hopper pays all 30.
    ASSERT_NO_FATAL_FAILURE(insert(30));
    ASSERT_TRUE(satellite().waitForText("mechanics board: seat 0: 3 medals in, credit 30", kBoundMs)) << log();
    ASSERT_NO_FATAL_FAILURE(payOut(30));
    ASSERT_TRUE(satellite().waitForText("mechanics board: seat 0: 30 medals paid out, credit 0", kBoundMs)) << log();
    // A medal at a time: each its own payout in the station's log.
    EXPECT_EQ(programtest::count(log(), "station ST1: payout of 1 medals finished"), 30u) << log();
    expectCounts(30, 30);
    expectStored(0, 30);

    // 100 more, paid out; the satellite is killed once the hopper has paid
    // 30 of them. The board keeps the medal it was asked for and its count.
    ASSERT_NO_FATAL_FAILURE(insert(100));
    ASSERT_TRUE(satellite().waitForText("credit 100", kBoundMs)) << log();
    ASSERT_NO_FATAL_FAILURE(payOut(100));
    ASSERT_TRUE(testing_wait::eventually([&] { return cabinet->boards().counts(1, 0).paidOut >= 60; }, kBoundMs));
    ASSERT_TRUE(cabinet->restart(1));
    ASSERT_TRUE(untilLine("sQelSystem: stations 0 and 1 running", &why)) << why;
    // What the board paid and the credit the seat has again are the 130.
    expectBalance(130);
    const long left = programtest::seatCredit(log(), 0);
    ASSERT_GT(left, 0) << log();
    ASSERT_NO_FATAL_FAILURE(payOut(u32(left)));
    ASSERT_TRUE(satellite().waitForText("medals paid out, credit 0", kBoundMs)) << log();
    expectCounts(130, 130);
    expectStored(0, 130);
    EXPECT_EQ(programtest::seatCredit(log(), 0), 0) << log();
}

// The satellite and its board lose their power while the hopper pays: the
// board's count dies with it, and the satellite starts again on the credit
// the center's store holds. The store saw every medal paid before the
// hopper was asked for the next, so the credit given back holds no medal
// the hopper dropped but, at most, the one asked for when the power went.
TEST_F(CabinetPayout, APowerCutInAPayoutGivesBackNoDroppedMedalButTheOneInHand) {
    std::string why;
    ASSERT_TRUE(untilLine("sQelSystem: stations 0 and 1 running", &why)) << why;
    ASSERT_NO_FATAL_FAILURE(insert(200));
    ASSERT_TRUE(satellite().waitForText("credit 200", kBoundMs)) << log();
    expectStored(200, 0);
    ASSERT_NO_FATAL_FAILURE(payOut(200));
    ASSERT_TRUE(testing_wait::eventually([&] { return cabinet->boards().counts(1, 0).paidOut >= 20; }, kBoundMs,
                                         std::chrono::milliseconds(1)));
    ASSERT_TRUE(cabinet->powerCutSatellite(1));
    ASSERT_TRUE(untilLine("sQelSystem: stations 0 and 1 running", &why)) << why;
    const u64 paid = cabinet->boards().counts(1, 0).paidOut;
    ASSERT_LT(paid, 200u) << "the payout ended before the power cut";
    // The hopper drops nothing more; the credit the seat has again is what
    // the store held.
    soak::CenterCredits stored;
    long credit = -1;
    ASSERT_TRUE(testing_wait::eventually(
        [&] {
            credit = programtest::seatCredit(log(), 0);
            for (const char* at : {"center/resource/backup.bin", "center/backup.bin"})
                if (soak::SoakCenterRecord::read(cabinet->dir().path(at), &stored, &why)) break;
            return credit >= 0 && stored.credit[0] == u32(credit);
        },
        kBoundMs))
        << why << programtest::tailOf(log(), 40);
    EXPECT_EQ(cabinet->boards().counts(1, 0).paidOut, paid);
    EXPECT_GE(u64(credit) + paid, 200u) << "medals lost: the board paid " << paid << ", the credit is " << credit;
    EXPECT_LE(u64(credit) + paid, 201u) << "medals the hopper dropped are credit again: the board paid " << paid
                                        << ", the credit is " << credit;
}

TEST_F(CabinetPayout, APayoutWhoseCenterIsKilledCountsEveryMedalOnce) {
    std::string why;
    ASSERT_TRUE(untilLine("sQelSystem: stations 0 and 1 running", &why)) << why;
    ASSERT_NO_FATAL_FAILURE(insert(100));
    ASSERT_TRUE(satellite().waitForText("credit 100", kBoundMs)) << log();
    expectStored(100, 0);

    // The center is killed once the hopper has paid 30.
    ASSERT_NO_FATAL_FAILURE(payOut(100));
    ASSERT_TRUE(testing_wait::eventually([&] { return cabinet->boards().counts(1, 0).paidOut >= 30; }, kBoundMs));
    const size_t before = log().size();
    ASSERT_TRUE(cabinet->restart(soak::SoakCabinet::kCenter));
    // The satellite goes back into the new center's session.
    ASSERT_TRUE(testing_wait::eventually(
        [&] { return log().find("link: back in the center's session", before) != std::string::npos; }, kBoundMs))
        << programtest::tailOf(log(), 40);
    // Whatever the hopper paid, the seat kept the rest as its credit, and
    // the new center's store holds the same.
    expectBalance(100);
    // The rest is paid out: the board has paid the 100 once.
    const long left = programtest::seatCredit(log(), 0);
    if (left > 0) {
        ASSERT_NO_FATAL_FAILURE(payOut(u32(left)));
        ASSERT_TRUE(satellite().waitForText("medals paid out, credit 0", kBoundMs)) << log();
    }
    expectBalance(100);
    expectCounts(100, 100);
    expectStored(0, 100);
}

// A payout while the center's store cannot follow (the center held back by
// the machine): the hopper stops at the medal in hand, since the store has
// not seen it paid. The center and the satellite are then killed together:
// the store still holds that medal as waiting for the hopper, and the
// board, never told to forget it before the store had seen it paid, still
// holds its count. The new satellite books what the board paid once; no
// medal is credit again and none is lost.
TEST_F(CabinetPayout, APayoutTheStoreCannotFollowStopsAndIsPaidOnceWhenCenterAndSatelliteDie) {
    std::string why;
    ASSERT_TRUE(untilLine("sQelSystem: stations 0 and 1 running", &why)) << why;
    ASSERT_NO_FATAL_FAILURE(insert(40));
    ASSERT_TRUE(satellite().waitForText("credit 40", kBoundMs)) << log();
    expectStored(40, 0);

    ASSERT_NO_FATAL_FAILURE(payOut(40));
    ASSERT_TRUE(testing_wait::eventually([&] { return cabinet->boards().counts(1, 0).paidOut >= 1; }, kBoundMs));
    ASSERT_TRUE(cabinet->pause(soak::SoakCabinet::kCenter, true));
    // The hopper stands still within a medal: two seconds of board frames
    // pass without a medal more.
    u64 paid = cabinet->boards().counts(1, 0).paidOut;
    ASSERT_TRUE(testing_wait::eventually(
        [&] {
            const u64 before = cabinet->boards().counts(1, 0).paidOut;
            if (!cabinet->boards().waitFrames(120)) return false;
            paid = cabinet->boards().counts(1, 0).paidOut;
            return paid == before;
        },
        kBoundMs));
    EXPECT_LT(paid, 40u) << "the hopper paid on while the store could not follow";
    ASSERT_TRUE(cabinet->restart(soak::SoakCabinet::kCenter));
    ASSERT_TRUE(cabinet->restart(1));
    ASSERT_TRUE(untilLine("sQelSystem: stations 0 and 1 running", &why)) << why;
    EXPECT_EQ(cabinet->boards().counts(1, 0).paidOut, paid);
    expectBalance(40);
}

}  // namespace cabinet_payout_test
