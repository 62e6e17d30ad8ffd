// A PC of the cabinet that goes away and comes back while the others play
// on: the center killed and started again alone, a satellite stopped for
// half a minute, the center stopped for half a minute (SIGSTOP, then
// SIGCONT), the center killed while a ball lies on a lucky lifter. The
// whole cabinet runs headless, its boards simulated in the test (as the
// soak's cabinet, without its faults). Medals go in at every station
// first; after the fault every station takes medals again within a
// minute of the PC's return (a minute of the machine's clock and of the
// boards' frames alike, as the soak cabinet bounds its waits), the logs
// tell of the loss and of the return, and every medal is counted once: each
// seat's credit in its satellite's log is what its board took, and so are
// the center's stored credit and medals-in total of each station.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "programs/tests/ProgramRun.h"
#include "programs/tests/SoakCabinet.h"
#include "programs/tests/SoakCenterRecord.h"
#include "testing/Eventually.h"

namespace cabinet_liveness_test {

using programtest::count;

constexpr const char* kNames[4] = {"center", "st1", "st2", "st3"};
// The stall of the issue: longer than the session's patience with a silent
// member, so that the session drops the stalled PC (or the stalled PC its
// session) on both sides.
constexpr std::chrono::seconds kStall(30);
// How soon every station takes medals again once the PC is back: a minute,
// stretched in the sanitizer builds, whose programs run several times slower.
constexpr int kBackMs = testing_wait::stretched(60000);
constexpr int kMedals = 5;
// Two PCs back at once take no longer than the slower of them alone (under
// half a minute each) and the wait of a session for a member's join.
constexpr int kPairBackMs = testing_wait::stretched(45000);

class CabinetLiveness : public testing::Test {
protected:
    CabinetLiveness() : cabinet(soak::SoakCabinetOptions{}) {}

    void SetUp() override { mkdir("cabinet_liveness_logs", 0755); }
    // A failed run keeps the programs' output (every start of each) in
    // cabinet_liveness_logs/ and shows the last lines of each.
    void TearDown() override {
        if (HasFailure() && mStarted) cabinet.keepOutput("cabinet_liveness_logs", kNames);
    }

    // What program p (0 the center, 1 to 3 the satellites) has written in
    // its current start.
    std::string log(uint32_t p) {
        cabinet.takeOutput();
        return cabinet.current(p).text();
    }

    // Every satellite's stations run and the center has all three PCs'
    // blocks and plays its normal game.
    void startLinked() {
        std::string why;
        ASSERT_TRUE(cabinet.start(&why)) << why;
        mStarted = true;
        ASSERT_TRUE(testing_wait::eventually(
            [&] {
                if (count(log(0), " linked\n") != 3 || log(0).find("game normal\n") == std::string::npos) return false;
                for (uint32_t n = 1; n <= 3; ++n)
                    if (log(n).find("sQelSystem: stations " + std::to_string(2 * n - 2) + " and " +
                                    std::to_string(2 * n - 1) + " running") == std::string::npos)
                        return false;
                return true;
            },
            600000, std::chrono::milliseconds(200)))
            << "the cabinet did not link";
    }

    // One try at medals into a seat: true when the board took them all (its
    // selector open), false when they came back.
    bool tryMedals(uint32_t satellite, uint32_t seat) {
        const std::string line =
            "medal " + std::to_string(satellite) + " " + std::to_string(seat) + " " + std::to_string(kMedals);
        const std::string taken = "ok: satellite " + std::to_string(satellite) + " seat " + std::to_string(seat) +
            ": " + std::to_string(kMedals) + " medals in";
        return cabinet.boards().command(line) == taken;
    }

    // Medals taken at every station within the bound (as the cabinet bounds
    // its waits: in time and in board frames), each seat once.
    bool medalsAtEveryStation(int boundMs, std::string* refused) {
        bool taken[3][2] = {};
        const bool all = cabinet.within(
            [&] {
                bool done = true;
                for (uint32_t n = 1; n <= 3; ++n)
                    for (uint32_t seat = 0; seat < 2; ++seat) {
                        if (!taken[n - 1][seat]) taken[n - 1][seat] = tryMedals(n, seat);
                        done = done && taken[n - 1][seat];
                    }
                return done;
            },
            boundMs, std::chrono::milliseconds(500));
        refused->clear();
        for (uint32_t n = 1; n <= 3; ++n)
            for (uint32_t seat = 0; seat < 2; ++seat)
                if (!taken[n - 1][seat]) *refused += " ST" + std::to_string(2 * (n - 1) + seat + 1);
        return all;
    }

    // Every medal a board took is counted once: in its seat's credit (the
    // satellite's log, no bets being made), and in the center's store, its
    // credit and its medals-in total. The store is saved as the center goes
    // on: the wait ends once it holds them.
    void countedOnce() {
        soak::CenterCredits center;
        std::string why;
        std::string disagreement;
        const bool agrees = testing_wait::eventually(
            [&] {
                disagreement.clear();
                if (!soak::SoakCenterRecord::read(cabinet.dir().path("center/resource/backup.bin"), &center, &why)) {
                    disagreement = why;
                    return false;
                }
                for (uint32_t n = 1; n <= 3; ++n)
                    for (uint32_t seat = 0; seat < 2; ++seat) {
                        const uint32_t s = 2 * (n - 1) + seat;
                        const long in = long(cabinet.boards().counts(n, seat).medalsAccepted);
                        const long credit = programtest::seatCredit(log(n), int(seat));
                        if (credit != in || long(center.credit[s]) != in || long(center.medalsIn[s]) != in)
                            disagreement += " ST" + std::to_string(s + 1) + ": board " + std::to_string(in) +
                                ", satellite credit " + std::to_string(credit) + ", center credit " +
                                std::to_string(center.credit[s]) + ", center medals in " +
                                std::to_string(center.medalsIn[s]) + ";";
                    }
                return disagreement.empty();
            },
            testing_wait::kPatienceMs, std::chrono::milliseconds(500));
        EXPECT_TRUE(agrees) << disagreement;
    }

    // The cabinet up, medals in at every station and counted.
    void startPlaying() {
        ASSERT_NO_FATAL_FAILURE(startLinked());
        std::string refused;
        ASSERT_TRUE(medalsAtEveryStation(600000, &refused)) << "no medals taken at" << refused;
        countedOnce();
    }

    // The satellite's two stations have gone to their interrupt since
    // `from` (where its log stood when the fault began).
    bool interrupted(uint32_t n, size_t from) {
        const std::string text = log(n);
        for (uint32_t seat = 0; seat < 2; ++seat)
            if (text.find("station ST" + std::to_string(2 * (n - 1) + seat + 1) + ": game interrupt", from) ==
                std::string::npos)
                return false;
        return true;
    }

    // Program p stopped for the stall, then continued.
    void stall(uint32_t p) {
        const pid_t pid = cabinet.current(p).pid();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(kill(pid, SIGSTOP), 0);
        std::this_thread::sleep_for(kStall);  // the stall itself is the scenario
        ASSERT_EQ(kill(pid, SIGCONT), 0);
    }

    // Once the stations the fault stopped have gone to their interrupt (as
    // they do before they can come back), every station takes medals again
    // within the bound.
    void everyStationBack(const std::vector<uint32_t>& stopped, const size_t from[4], int boundMs = kBackMs) {
        for (uint32_t n : stopped)
            ASSERT_TRUE(testing_wait::eventually([&] { return interrupted(n, from[n]); }, testing_wait::kPatienceMs,
                                                 std::chrono::milliseconds(200)))
                << kNames[n] << "'s stations did not stop for the fault";
        std::string refused;
        EXPECT_TRUE(medalsAtEveryStation(boundMs, &refused))
            << "no medals taken within " << boundMs / 1000 << " s at" << refused;
    }

    soak::SoakCabinet cabinet;
    bool mStarted = false;
};

TEST_F(CabinetLiveness, ACenterKilledAndStartedAgainAloneLinksAgainAndCountsEveryMedalOnce) {
    ASSERT_NO_FATAL_FAILURE(startPlaying());
    size_t from[4];
    for (uint32_t p = 0; p <= 3; ++p) from[p] = log(p).size();
    ASSERT_TRUE(cabinet.restart(soak::SoakCabinet::kCenter));
    // The new center links with the satellites that played on: each
    // satellite logs its return, the center each PC's blocks.
    const bool linked = cabinet.within(
        [&] {
            if (count(log(0), " linked\n") != 3) return false;
            for (uint32_t n = 1; n <= 3; ++n)
                if (log(n).find("link: back in the center's session", from[n]) == std::string::npos) return false;
            return true;
        },
        kBackMs, std::chrono::milliseconds(200), 0);
    EXPECT_TRUE(linked) << "not linked again within " << kBackMs / 1000 << " s";
    for (uint32_t n = 1; n <= 3; ++n)
        EXPECT_NE(log(n).find("link: the center's session is lost", from[n]), std::string::npos) << kNames[n];
    ASSERT_NO_FATAL_FAILURE(everyStationBack({1, 2, 3}, from));
    countedOnce();
}

TEST_F(CabinetLiveness, ASatelliteStalledForHalfAMinuteComesBackAndEveryStationTakesMedals) {
    ASSERT_NO_FATAL_FAILURE(startPlaying());
    size_t from[4];
    for (uint32_t p = 0; p <= 3; ++p) from[p] = log(p).size();
    ASSERT_NO_FATAL_FAILURE(stall(2));
    ASSERT_NO_FATAL_FAILURE(everyStationBack({2}, from));
    // The loss and the return, on both sides.
    EXPECT_NE(log(0).find("sQelSystem: PC 2 lost", from[0]), std::string::npos);
    EXPECT_NE(log(0).find("sQelSystem: PC 2 back in the session", from[0]), std::string::npos);
    EXPECT_NE(log(2).find("link: the center's session is lost", from[2]), std::string::npos);
    EXPECT_NE(log(2).find("link: back in the center's session", from[2]), std::string::npos);
    countedOnce();
}

TEST_F(CabinetLiveness, ACenterStalledForHalfAMinuteComesBackAndEveryStationTakesMedals) {
    ASSERT_NO_FATAL_FAILURE(startPlaying());
    size_t from[4];
    for (uint32_t p = 0; p <= 3; ++p) from[p] = log(p).size();
    ASSERT_NO_FATAL_FAILURE(stall(0));
    ASSERT_NO_FATAL_FAILURE(everyStationBack({1, 2, 3}, from));
    for (uint32_t pc = 1; pc <= 3; ++pc) {
        EXPECT_NE(log(0).find("sQelSystem: PC " + std::to_string(pc) + " lost", from[0]), std::string::npos) << pc;
        EXPECT_NE(log(pc).find("link: back in the center's session", from[pc]), std::string::npos) << kNames[pc];
    }
    countedOnce();
}

// Two PCs return at once: satellite 3 is killed and started again just as
// satellite 2, back from its stall, searches for the session it lost. Each
// comes back on its own within half a minute; together they must not hold
// each other up.
TEST_F(CabinetLiveness, ASatelliteKilledAsAnotherComesBackFromAStallLetsBothComeBackInTime) {
    ASSERT_NO_FATAL_FAILURE(startPlaying());
    size_t from[4];
    for (uint32_t p = 0; p <= 3; ++p) from[p] = log(p).size();
    ASSERT_NO_FATAL_FAILURE(stall(2));
    ASSERT_TRUE(testing_wait::eventually(
        [&] { return log(2).find("link: the center's session is lost", from[2]) != std::string::npos; },
        testing_wait::kPatienceMs, std::chrono::milliseconds(100)))
        << "satellite 2 did not lose the session";
    ASSERT_TRUE(cabinet.restart(3));
    from[3] = 0;
    ASSERT_NO_FATAL_FAILURE(everyStationBack({2}, from, kPairBackMs));
    EXPECT_NE(log(0).find("sQelSystem: PC 2 back in the session", from[0]), std::string::npos);
    EXPECT_NE(log(0).find("sQelSystem: PC 3 back in the session", from[0]), std::string::npos);
    countedOnce();
}

// The center killed while a ball lies on a lucky lifter, once it has taken
// the ball's lucky event: the lifters stay lowered through a round, so the
// ball waits there while the center is away, and the new center never hears
// of it. The new center's first round raises the lifters as it ends, the
// ball rolls into a main pocket, and that round and the next play on to
// their ends: a ball of the field is no ball that nobody launched, and the
// lucky device that gave it back is no result that the next round waits
// for.
TEST_F(CabinetLiveness, ACenterKilledWithABallOnALuckyLifterPlaysOnWhenTheLifterGivesItBack) {
    ASSERT_NO_FATAL_FAILURE(startLinked());
    // The next balls launched go for the lucky pockets (one taken already
    // passes its ball on to a main pocket).
    ASSERT_EQ(cabinet.boards().command("balls 18 19 20"), "ok: 3 balls into given pockets, 3 waiting");
    // Whether a launched ball lies on a lucky lifter now: one landed in a
    // lucky pocket, and no ball given back since (the lifters rise together
    // as a round ends).
    const auto onALifter = [&] {
        bool held = false;
        soak::SoakBoards::Landing ball;
        for (uint32_t i = 0; cabinet.boards().landedBall(i, &ball); ++i)
            held = ball.launched && (held || ball.pocket >= 18);
        return held;
    };
    const auto givenBackSince = [&](uint32_t from) {
        soak::SoakBoards::Landing ball;
        for (uint32_t i = from; cabinet.boards().landedBall(i, &ball); ++i)
            if (!ball.launched) return true;
        return false;
    };
    // The center has taken the ball's lucky event: its next start never sees it.
    ASSERT_TRUE(cabinet.within([&] { return onALifter() && cabinet.boards().centerEventsPending() == 0; }, 600000,
                               std::chrono::milliseconds(20), 0))
        << "no ball on a lucky lifter";
    ASSERT_TRUE(cabinet.restart(soak::SoakCabinet::kCenter));
    const uint32_t restarted = cabinet.boards().landedBalls();
    // Two rounds of the new center played (a third begun), the first one's
    // end having given the ball back; or the playfield check's error, or a
    // round that stands.
    const char* kError = "sQelCenterMecha: the playfield check finds";
    const char* kStood = "cQelCommonGameControlCenter: the normal game has stood";
    cabinet.within(
        [&] {
            const std::string text = log(0);
            return text.find(kError) != std::string::npos || text.find(kStood) != std::string::npos ||
                (givenBackSince(restarted) && count(text, "cQelGameControlCenter: game normal\n") >= 3);
        },
        600000, std::chrono::milliseconds(200), 0);
    EXPECT_TRUE(givenBackSince(restarted)) << "the lifter gave no ball back";
    EXPECT_EQ(log(0).find(kError), std::string::npos) << log(0);
    EXPECT_EQ(log(0).find(kStood), std::string::npos) << log(0);
    EXPECT_GE(count(log(0), "cQelGameControlCenter: game normal\n"), 3u) << log(0);
    EXPECT_EQ(log(0).find("game forced stop"), std::string::npos) << log(0);
}

}  // namespace cabinet_liveness_test
