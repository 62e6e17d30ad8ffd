// The whole cabinet killed while a station has a stake on a slot, and
// started again: the station gives its stakes back to its credit at its new
// start, shows them on its stock screen, and then settles as its neighbour
// does, so that the satellite's stations run and the center leaves its title
// for its normal game. The cabinet runs headless, its boards simulated in the
// test (as the soak's cabinet, without its faults).

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "programs/tests/ProgramRun.h"
#include "programs/tests/SoakCabinet.h"
#include "programs/tests/SoakCenterRecord.h"
#include "testing/Eventually.h"

namespace cabinet_stakes_back_test {

using programtest::count;

// A small file of /proc whole, its last newline dropped ("" when unreadable).
std::string readFile(const std::string& path) {
    std::string text;
    if (FILE* in = std::fopen(path.c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) text.append(buf, n);
        std::fclose(in);
    }
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

constexpr const char* kNames[4] = {"center", "st1", "st2", "st3"};
// The middle slot's bet area on a station's screen and what a touch on it
// stakes: the seat's whole credit, as the medals put in are just one stake.
constexpr int32_t kBetX100 = 50400;
constexpr int32_t kBetY100 = 62500;
constexpr int kStake = 10;
// How soon the stations run again once the cabinet has started: a minute,
// stretched in the sanitizer builds, whose programs run several times slower.
constexpr int kBackMs = testing_wait::stretched(60000);

class CabinetStakesBack : public testing::Test {
protected:
    CabinetStakesBack() : cabinet(options()) {}

    // The soak's link: it loses one datagram in fifty, doubles one in a
    // hundred, reorders one in a hundred and delays one in fifty by up to
    // 200 ms.
    static soak::SoakCabinetOptions options() {
        soak::SoakCabinetOptions o;
        o.drop = 20;
        o.duplicate = 10;
        o.reorder = 10;
        o.delay = 20;
        o.delayMaxMs = 200;
        if (const char* seed = std::getenv("QEL_STAKES_BACK_SEED")) o.seed = uint32_t(std::atoi(seed));
        return o;
    }

    void SetUp() override { mkdir("cabinet_stakes_back_logs", 0755); }
    // A failed run keeps the programs' output (every start of each) in
    // cabinet_stakes_back_logs/ and shows the last lines of each.
    void TearDown() override {
        if (HasFailure() && mStarted) cabinet.keepOutput("cabinet_stakes_back_logs", kNames);
    }

    std::string log(uint32_t p) {
        cabinet.takeOutput();
        return cabinet.current(p).text();
    }

    // Every satellite's stations run and the center plays its normal game;
    // with a program, the bound is also one of that program's own share of
    // the processor (SoakCabinet::within): a normal new start brings ST1 to
    // its settlement some 25 s after the kill, 5 s (its stock screen's 150
    // frames) after ST2, and programs whose frames were held back (0 to 90 ms
    // a frame) took it past a minute of wall time without any fault.
    bool running(int boundMs, int program = -1) {
        return cabinet.within(
            [&] {
                if (log(0).find("game normal\n") == std::string::npos) return false;
                for (uint32_t n = 1; n <= 3; ++n)
                    if (log(n).find("sQelSystem: stations " + std::to_string(2 * n - 2) + " and " +
                                    std::to_string(2 * n - 1) + " running") == std::string::npos)
                        return false;
                return true;
            },
            boundMs, std::chrono::milliseconds(200), program);
    }

    // Touches on ST1's middle slot until the station logs its bet.
    bool betAtFirstStation() {
        platform::automation::TouchCommand touch;
        touch.mScreen = "ST1";
        touch.mX100 = kBetX100;
        touch.mY100 = kBetY100;
        return cabinet.within(
            [&] {
                if (log(1).find("station ST1: bet ") != std::string::npos) return true;
                std::string why;
                touch.mAction = platform::automation::TOUCH_DOWN;
                if (!cabinet.touch(1, touch, &why)) return false;
                cabinet.boards().waitFrames(3);
                touch.mAction = platform::automation::TOUCH_UP;
                cabinet.touch(1, touch, &why);
                cabinet.boards().waitFrames(30);
                return log(1).find("station ST1: bet ") != std::string::npos;
            },
            kBackMs, std::chrono::milliseconds(100), 1);
    }

    // Where a satellite stands that is not back: whether its frame loop still
    // answers its harness (a touch on its first station, refused while the
    // stations do not run), and each of its threads over two seconds of the
    // boards' frames: its state, the processor ticks it took meanwhile and
    // the kernel function it waits in. A frame loop that answers and a
    // station that stands is the station's; one that answers nothing while
    // its thread takes the processor spins, one that sleeps is blocked.
    std::string whereItStands(uint32_t program) {
        std::string text;
        platform::automation::TouchCommand touch;
        touch.mScreen = "ST" + std::to_string(2 * program - 1);
        touch.mX100 = 1000;
        touch.mY100 = 1000;
        touch.mAction = platform::automation::TOUCH_DOWN;
        std::string why;
        const bool answered = cabinet.touch(program, touch, &why);
        text += "its frame loop: " + std::string(answered ? "took a touch" : why) + "\n";
        const pid_t pid = cabinet.current(program).pid();
        const auto sample = [pid] {
            std::map<std::string, std::pair<long, std::string>> threads;
            const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
            DIR* dir = opendir(tasks.c_str());
            if (!dir) return threads;
            while (const dirent* e = readdir(dir)) {
                if (e->d_name[0] == '.') continue;
                const std::string task = tasks + "/" + e->d_name;
                const std::string stat = readFile(task + "/stat");
                const size_t close = stat.rfind(')');
                const size_t open = stat.find('(');
                if (close == std::string::npos || open == std::string::npos) continue;
                // After the name: state, then 10 fields to utime and stime.
                std::vector<std::string> fields;
                for (size_t at = close + 2; at < stat.size();) {
                    const size_t end = stat.find(' ', at);
                    fields.push_back(stat.substr(at, end - at));
                    if (end == std::string::npos) break;
                    at = end + 1;
                }
                if (fields.size() < 13) continue;
                const long ticks = std::atol(fields[11].c_str()) + std::atol(fields[12].c_str());
                const std::string name = std::string(e->d_name) + " " + stat.substr(open + 1, close - open - 1);
                threads[name] = {ticks, fields[0] + " in " + readFile(task + "/wchan")};
            }
            closedir(dir);
            return threads;
        };
        const auto before = sample();
        cabinet.boards().waitFrames(120);
        for (const auto& [name, after] : sample()) {
            const auto was = before.find(name);
            const long ticks = was == before.end() ? after.first : after.first - was->second.first;
            text += "  thread " + name + ": " + after.second + ", " + std::to_string(ticks) + " ticks\n";
        }
        return text;
    }

    soak::SoakCabinet cabinet;
    bool mStarted = false;
};

// Once one run in twenty on a loaded machine (1 January) ended with the
// station given its stakes back never settling (its neighbour settled, the
// center stayed in its title); 240 runs since, on one core and on two,
// beside other cabinets, never did. A run not back says where satellite 1
// stands. QEL_STAKES_BACK_HOLD=1 gives a cabinet not back within the bound
// four minutes more (a machine that only runs it slowly passes) and holds
// one still not back, its programs running for a debugger, until a file
// `release` appears in the working folder; QEL_STAKES_BACK_SEED=N draws the
// link's losses and the boards' from seed N.
TEST_F(CabinetStakesBack, AStationGivenItsStakesBackAtItsNewStartSettlesAndTheCabinetPlaysOn) {
    std::string why;
    ASSERT_TRUE(cabinet.start(&why)) << why;
    mStarted = true;
    ASSERT_TRUE(running(600000)) << "the cabinet did not start";
    ASSERT_EQ(cabinet.boards().command("medal 1 0 " + std::to_string(kStake)),
              "ok: satellite 1 seat 0: " + std::to_string(kStake) + " medals in");
    ASSERT_TRUE(cabinet.within([&] { return log(1).find("station ST1: game main\n") != std::string::npos; }, kBackMs,
                               std::chrono::milliseconds(200), 1))
        << "ST1 did not begin its main game";
    ASSERT_TRUE(betAtFirstStation()) << "ST1 took no bet";
    ASSERT_NE(log(1).find("station ST1: bet " + std::to_string(kStake) + " on slot "), std::string::npos);

    // The center's store holds the stake, as it gives it back to the
    // station at their new start.
    ASSERT_TRUE(cabinet.within(
        [&] {
            soak::CenterCredits stored;
            return soak::SoakCenterRecord::read(cabinet.dir().path("center/resource/backup.bin"), &stored, nullptr) &&
                stored.stakes[0] == uint32_t(kStake);
        },
        kBackMs, std::chrono::milliseconds(20), 0))
        << "the center's store did not take the stake";

    // The center first, then each satellite, as a cabinet whose power came
    // back (the boards run on).
    for (uint32_t p = 0; p <= 3; ++p) ASSERT_TRUE(cabinet.restart(p)) << kNames[p];
    bool back = running(kBackMs, 1);
    if (!back && std::getenv("QEL_STAKES_BACK_HOLD")) back = running(240000, 1);
    if (!back) std::printf("---- satellite 1, not back:\n%s", whereItStands(1).c_str());
    if (!back && std::getenv("QEL_STAKES_BACK_HOLD")) {
        std::fprintf(stderr, "held: satellite 1 is pid %d; a file `release` here ends the hold\n",
                     int(cabinet.current(1).pid()));
        while (access("release", F_OK) != 0) sleep(1);
    }
    EXPECT_TRUE(back) << "the cabinet did not play again within " << kBackMs / 1000 << " s";
    const std::string st1 = log(1);
    EXPECT_NE(st1.find("station ST1: stakes back " + std::to_string(kStake) + ", credit "), std::string::npos);
    EXPECT_NE(st1.find("station ST1: game settle\n"), std::string::npos);
    EXPECT_NE(st1.find("station ST2: game settle\n"), std::string::npos);
}

}  // namespace cabinet_stakes_back_test
