// The program-run helper's clean-up: a program a test started dies with the
// test process, however that process ends (a run killed from outside leaves
// no program behind).

#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <limits>
#include <string>
#include <sys/stat.h>

#include "programs/tests/ProgramRun.h"
#include "testing/Eventually.h"
#include "testing/TempTree.h"

namespace program_run_test {

constexpr const char* kHelperVariable = "QEL_PROGRAM_RUN_HELPER";

// 'R', 'S', ... for a live process; 'Z' or 'X' once it died (an orphan that
// nobody reaps stays a zombie); '?' when it is gone.
char processState(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return '?';
    const size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

bool dead(pid_t pid) {
    const char state = processState(pid);
    return state == '?' || state == 'Z' || state == 'X';
}

TEST(ProgramRun, ItsProgramsDieWithTheTestProcessEvenWhenThatIsKilled) {
    if (getenv(kHelperVariable)) {
        // The stand-in for a test process: it starts a program, tells its
        // number and waits until it is killed.
        programtest::ProgramRun program;
        ASSERT_TRUE(program.start("/bin/sleep", "/", "sleep", {"600"}));
        printf("program %d is running\n", static_cast<int>(program.pid()));
        fflush(stdout);
        char c;
        while (read(0, &c, 1) > 0) {}
        return;
    }
    char self[PATH_MAX] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    programtest::ProgramRun helper;
    ASSERT_TRUE(helper.start(self, "/", "programs_tests",
                             {"--gtest_filter=ProgramRun.ItsProgramsDieWithTheTestProcessEvenWhenThatIsKilled"},
                             {std::string(kHelperVariable) + "=1"}));
    ASSERT_TRUE(helper.waitForText(" is running")) << helper.text();
    const size_t at = helper.text().find("program ");
    const pid_t program = static_cast<pid_t>(atoi(helper.text().c_str() + at + 8));
    ASSERT_GT(program, 0) << helper.text();
    ASSERT_TRUE(testing_wait::eventually([&] { return processState(program) == 'S'; })) << processState(program);
    ASSERT_TRUE(helper.signal(SIGKILL));
    EXPECT_EQ(helper.wait(), 128 + SIGKILL);
    EXPECT_TRUE(testing_wait::eventually([&] { return dead(program); })) << processState(program);
}

// A test process that ignores SIGINT (a run started in the background)
// still closes its programs with it.
TEST(ProgramRun, ItsProgramsTakeSigintWhenTheTestProcessIgnoresIt) {
    struct sigaction ignore = {}, before = {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGINT, &ignore, &before), 0);
    programtest::ProgramRun program;
    const bool started = program.start("/bin/sleep", "/", "sleep", {"600"});
    sigaction(SIGINT, &before, nullptr);
    ASSERT_TRUE(started);
    // Once it runs sleep (not the fork of this process before its exec).
    ASSERT_TRUE(testing_wait::eventually([&] {
        std::ifstream comm("/proc/" + std::to_string(program.pid()) + "/comm");
        std::string name;
        return std::getline(comm, name) && name == "sleep";
    }));
    ASSERT_TRUE(program.signal(SIGINT));
    EXPECT_EQ(program.wait(), 128 + SIGINT);
}

// A variable given to the program takes the place of the test process's own
// of that name; the others come through.
TEST(ProgramRun, AGivenVariableTakesThePlaceOfTheTestsOwn) {
    ASSERT_EQ(setenv("QEL_PROGRAM_RUN_GIVEN", "the test's", 1), 0);
    ASSERT_EQ(setenv("QEL_PROGRAM_RUN_KEPT", "kept", 1), 0);
    programtest::ProgramRun program;
    ASSERT_TRUE(program.start("/bin/sh", "/", "sh", {"-c", "env | grep '^QEL_PROGRAM_RUN_' | sort; echo end"},
                              {"QEL_PROGRAM_RUN_GIVEN=given"}));
    EXPECT_EQ(program.wait(), 0);
    EXPECT_EQ(program.text(), "QEL_PROGRAM_RUN_GIVEN=given\nQEL_PROGRAM_RUN_KEPT=kept\nend\n");
    unsetenv("QEL_PROGRAM_RUN_GIVEN");
    unsetenv("QEL_PROGRAM_RUN_KEPT");
}

// A cabinet of the run script whose programs are stand-ins: small scripts
// in a build folder of the test's own that say they run and then wait for
// their close (SIGTERM), and a board simulator that names its devices and
// reads its console. The satellite of one launch folder, when asked, ends
// by itself instead, by a signal, after a last line in its log.
class RunScriptCabinet {
public:
    explicit RunScriptCabinet(const char* dying = "") {
        // A stand-in closes when the script asks (SIGTERM) once it has said
        // that it runs: its trap is set before that line.
        const std::string runs = "#!/bin/bash\ntrap 'exit 0' TERM\necho 'sQelMain: running'\n";
        const std::string waits = "while :; do sleep 1 & wait $!; done\n";
        mTree.write("build/programs/QelCenter", runs + waits);
        mTree.write("build/programs/QelSatellite",
                    runs + "if [ \"$(basename \"$PWD\")\" = '" + std::string(dying) +
                        "' ]; then echo 'the last line before the end'; kill -ABRT $$; fi\n" + waits);
        std::string devices = "echo 'COM1 /dev/null'; echo 'COM2 /dev/null'\n";
        for (int n = 1; n <= 3; ++n)
            devices += "echo 'SAT" + std::to_string(n) + " COM1 /dev/null'; echo 'SAT" + std::to_string(n) +
                " COM2 /dev/null'\n";
        mTree.write("build/tools/board_sim", "#!/bin/bash\n" + devices + "exec cat >/dev/null\n");
        for (const char* f : {"build/programs/QelCenter", "build/programs/QelSatellite", "build/tools/board_sim"})
            chmod(mTree.path(f).c_str(), 0755);
    }
    ~RunScriptCabinet() {
        // Whatever of the cabinet is left (a script killed without its close
        // where the programs could not ask for its end).
        if (mGroup > 0) kill(-mGroup, SIGKILL);
    }

    bool start() {
        const bool started = script.start("/bin/bash", mTree.root(), "bash", {QEL_RUN_SCRIPT},
                                          {"QEL_RUN_NO_BUILD=1", "QEL_BUILD_DIR=" + mTree.path("build"),
                                           "QEL_CABINET_DIR=" + mTree.path("cabinet"), "QEL_RUN_CLOSE_BOUND=10",
                                           "QEL_NET_DISCOVERY_PORT=" + std::to_string(programtest::freePort())});
        mGroup = script.pid();
        return started && script.waitForText("run: cabinet running");
    }
    std::string cabinet() const { return mTree.path("cabinet"); }
    // Every program has said that it runs.
    bool allRun() const {
        for (const char* folder : {"center", "st1", "st2", "st3"}) {
            std::ifstream log(cabinet() + "/" + folder + "/output.log");
            std::string line;
            bool runs = false;
            while (!runs && std::getline(log, line)) runs = line == "sQelMain: running";
            if (!runs) return false;
        }
        return true;
    }

    programtest::ProgramRun script;

private:
    testing_fs::TempTree mTree;
    pid_t mGroup = -1;
};

// A wait on a cabinet that has ended returns at once, whatever its bound
// (the waits here have none: one that waited it out would hang until the
// test's own time-out), and says what ended it: the program that ended by
// itself, with its signal and its log's last line, or the script.
TEST(ProgramRun, AWaitOnAnEndedCabinetReturnsAtOnceWithWhatEndedIt) {
    struct Case {
        const char* dying;  // the satellite's launch folder that ends by itself
        bool killScript;  // the script killed without its close
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"st2", false, {"QelSatellite (st2) ended by itself", "signal 6", "the last line before the end"}},
        {"", true, {"the cabinet's script ended (signal 9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dying);
        RunScriptCabinet cabinet(c.dying);
        ASSERT_TRUE(cabinet.start()) << cabinet.script.text();
        if (c.killScript) {
            ASSERT_TRUE(cabinet.script.signal(SIGKILL));
        }
        std::string why;
        EXPECT_FALSE(programtest::eventuallyWhileRuns(
            cabinet.script, cabinet.cabinet(), &why, [] { return false; }, std::numeric_limits<int>::max()));
        for (const std::string& s : c.said) EXPECT_NE(why.find(s), std::string::npos) << why;
    }
}

// While the cabinet runs, a wait ends when its condition holds, and says
// nothing of an end.
TEST(ProgramRun, AWaitOnARunningCabinetEndsWithItsCondition) {
    RunScriptCabinet cabinet;
    ASSERT_TRUE(cabinet.start()) << cabinet.script.text();
    int looks = 0;
    std::string why;
    EXPECT_TRUE(
        programtest::eventuallyWhileRuns(cabinet.script, cabinet.cabinet(), &why, [&] { return ++looks == 3; }));
    EXPECT_EQ(why, "");
    // Closed once every program runs: one closed as it starts ends by the
    // signal, and the script says so.
    ASSERT_TRUE(testing_wait::eventually([&] { return cabinet.allRun(); })) << cabinet.script.text();
    ASSERT_TRUE(cabinet.script.signal(SIGINT));
    EXPECT_EQ(cabinet.script.wait(), 0) << cabinet.script.text();
}

// A seat's ledger with stakes its station logs no line for (the sea
// battle's attack presses): the walk takes the stake at the first line
// after its game began whose credit is less by it, and nowhere else.
TEST(ProgramRun, ALedgerTakesAStakeWithoutALineOnlyAfterItsGameBegan) {
    const std::string before = "mechanics board: seat 0: 300 medals in, credit 300\n"
                               "station ST1: bet 10 on slot 0, credit 290\n";
    // Seven presses of the attack button at 1 medal each, then the
    // battle's win of 5.
    const std::string log = before + "station ST1: win 5, credit 288\n";
    struct Case {
        const char* what;
        std::vector<programtest::UnloggedStake> stakes;
        bool agrees;
    };
    const Case cases[] = {
        {"no stake", {}, false},
        {"the stake from the battle's start", {{before.size(), 7}}, true},
        {"a stake of another sum", {{before.size(), 6}}, false},
        {"a stake whose game begins after the line", {{log.size(), 7}}, false},
        {"two games' stakes together", {{before.size(), 3}, {before.size(), 4}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<programtest::UnloggedStake> stakes = c.stakes;
        long in = 0, credit = 0;
        std::string disagreement;
        EXPECT_EQ(programtest::walkLedger(log, 1, 0, &in, &credit, &disagreement, &stakes), c.agrees) << disagreement;
        EXPECT_EQ(in, 300);
        if (c.agrees) {
            EXPECT_EQ(credit, 288);
        }
    }

    // The stakes of a station in its satellite's payout log: the bet column
    // of its lines, summed.
    const std::string csv = "Start,End,Station,CreditRoom,Game,Rate,Factor,Bet,BaseWin\n"
                            "2026/12/31 08:00:00,2026/12/31 08:05:00,0,9999,x,1.00,1.00,7,5\n"
                            "2026/12/31 08:00:00,2026/12/31 08:05:00,1,9999,x,1.00,1.00,4,0\n"
                            "2026/12/31 09:00:00,2026/12/31 09:05:00,0,9999,x,1.00,1.00,2,0\n";
    EXPECT_EQ(programtest::stakedInPayoutLog(csv, 0), 9);
    EXPECT_EQ(programtest::stakedInPayoutLog(csv, 1), 4);
    EXPECT_EQ(programtest::stakedInPayoutLog(csv, 2), 0);
}

}  // namespace program_run_test
