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
#include <string>

#include "programs/tests/ProgramRun.h"
#include "testing/Eventually.h"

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

}  // namespace program_run_test
