// A satellite killed and started again, round after round, while the center
// and the other satellites play on, on a link that drops, doubles, reorders
// and delays datagrams as the soak's does. Each new start must find the
// center's session, join it and run its stations again, and the center must
// take the PC back; a start that searches and never comes back fails the
// test, with what its link told once a minute.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "programs/tests/ProgramRun.h"
#include "programs/tests/SoakCabinet.h"
#include "testing/Eventually.h"

namespace cabinet_relink_test {

using programtest::count;

constexpr const char* kNames[4] = {"center", "st1", "st2", "st3"};
// How soon a new start of the satellite runs its stations again: the
// center's patience with the killed start's silent member (20 s) and the
// new start's own way up, with room for a loaded machine.
constexpr int kBackMs = testing_wait::stretched(120000);
constexpr uint32_t kRounds = 4;
constexpr uint32_t kSatellite = 3;
// Longer than the session's patience with a silent member (20 s).
constexpr std::chrono::seconds kStall(30);

class CabinetRelink : public testing::Test {
protected:
    static soak::SoakCabinetOptions lossy() {
        soak::SoakCabinetOptions o;
        o.seed = 20;
        // The soak's link: two datagrams in a hundred dropped, one doubled,
        // one reordered, two delayed by up to 200 ms.
        o.drop = 20;
        o.duplicate = 10;
        o.reorder = 10;
        o.delay = 20;
        o.delayMaxMs = 200;
        return o;
    }
    CabinetRelink() : cabinet(lossy()) {}

    void SetUp() override { mkdir("cabinet_relink_logs", 0755); }
    void TearDown() override {
        if (HasFailure() && mStarted) cabinet.keepOutput("cabinet_relink_logs", kNames);
    }

    std::string log(uint32_t p) {
        cabinet.takeOutput();
        return cabinet.current(p).text();
    }

    static std::string running(uint32_t n) {
        return "sQelSystem: stations " + std::to_string(2 * n - 2) + " and " + std::to_string(2 * n - 1) + " running";
    }

    // The cabinet up: every satellite runs its stations, the center plays.
    void startLinked() {
        std::string why;
        ASSERT_TRUE(cabinet.start(&why)) << why;
        mStarted = true;
        ASSERT_TRUE(testing_wait::eventually(
            [&] {
                if (count(log(0), " linked\n") != 3 || log(0).find("game normal\n") == std::string::npos) return false;
                for (uint32_t n = 1; n <= 3; ++n)
                    if (log(n).find(running(n)) == std::string::npos) return false;
                return true;
            },
            600000, std::chrono::milliseconds(200)))
            << "the cabinet did not link";
    }

    soak::SoakCabinet cabinet;
    bool mStarted = false;
};

TEST_F(CabinetRelink, ASatelliteKilledAndStartedAgainRoundAfterRoundOnALossyLinkComesBackEachTime) {
    ASSERT_NO_FATAL_FAILURE(startLinked());
    for (uint32_t round = 1; round <= kRounds; ++round) {
        const size_t centerFrom = log(0).size();
        const size_t backBefore = count(log(0), "sQelSystem: PC 3 back in the session\n");
        ASSERT_TRUE(cabinet.restart(kSatellite));
        // The new start runs its stations, and the center has it back.
        const bool back = cabinet.within(
            [&] {
                return log(kSatellite).find(running(kSatellite)) != std::string::npos &&
                    count(log(0), "sQelSystem: PC 3 back in the session\n") > backBefore;
            },
            kBackMs, std::chrono::milliseconds(200), int(kSatellite));
        ASSERT_TRUE(back) << "round " << round << ": satellite 3 not back within " << kBackMs / 1000 << " s; its log:\n"
                          << log(kSatellite) << "\nthe center since the kill:\n"
                          << log(0).substr(centerFrom);
        std::printf("round %u: satellite 3 back\n", round);
        std::fflush(stdout);
    }
}

// Two satellites out at once, as the soak had them: satellite 3 killed and
// let go by the center (its PC away, the session open for it), then
// satellite 2 held (SIGSTOP) for longer than the session's patience while
// the new satellite 3 starts. The new satellite 3's first join is told of
// satellite 2's member, which the center holds until its route falls
// silent, and gives up waiting for a route to it; satellite 2, let go on,
// has lost its session and joins again. A join given up without a word
// left its own member behind: the same machine's next joins were refused
// as a second join of it, and another machine's join waited for it in
// vain and left one of its own in turn. Both must come back.
TEST_F(CabinetRelink, ASatelliteStartedAgainWhileAnotherStallsBothComeBack) {
    ASSERT_NO_FATAL_FAILURE(startLinked());
    const size_t centerFrom = log(0).size();
    const size_t from2 = log(2).size();
    ASSERT_TRUE(cabinet.kill(3));
    ASSERT_TRUE(cabinet.within([&] { return log(0).find("sQelSystem: PC 3 lost", centerFrom) != std::string::npos; },
                               kBackMs, std::chrono::milliseconds(200), 0))
        << "the center did not let the killed satellite 3 go";
    ASSERT_TRUE(cabinet.pause(2, true));
    ASSERT_TRUE(cabinet.startAgain(3));
    std::this_thread::sleep_for(kStall);  // the stall itself is the scenario
    ASSERT_TRUE(cabinet.pause(2, false));
    const bool back = cabinet.within(
        [&] {
            const std::string center = log(0).substr(centerFrom);
            return log(2).find("link: back in the center's session", from2) != std::string::npos &&
                log(3).find(running(3)) != std::string::npos &&
                center.find("sQelSystem: PC 2 back in the session") != std::string::npos &&
                center.find("sQelSystem: PC 3 back in the session") != std::string::npos;
        },
        kBackMs, std::chrono::milliseconds(200));
    EXPECT_TRUE(back) << "not both back within " << kBackMs / 1000 << " s; satellite 2 since its stall:\n"
                      << log(2).substr(from2) << "\nsatellite 3:\n"
                      << log(3) << "\nthe center since the kill:\n"
                      << log(0).substr(centerFrom);
}

}  // namespace cabinet_relink_test
