// Finding a program by its log: of the processes whose standard output is
// the log, the program is the eldest, whatever their numbers, which wrap.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "programs/tests/ProgramRun.h"
#include "testing/Eventually.h"
#include "testing/TempTree.h"

namespace log_holder_test {

using programtest::LogHolder;

TEST(LogHolders, TheEldestIsTheProgramWhateverTheOrderOfTheNumbers) {
    struct Case {
        const char* what;
        std::vector<LogHolder> holders;
        long program;
    };
    const Case cases[] = {
        {"a child with the lower number, listed first",
         {{120, 30000, 5100, "/usr/bin/helper", "helper"}, {30000, 29990, 4000, "/b/QelSatellite", "./QelSatellite"}},
         30000},
        {"a daemon its child left, adopted by init, with the lowest number",
         {{40, 1, 4800, "/usr/bin/daemon", "daemon"},
          {30000, 29990, 4000, "/b/QelSatellite", "./QelSatellite"},
          {30100, 30000, 4700, "/usr/bin/helper", "helper"}},
         30000},
        {"a child forked in the program's clock tick",
         {{200, 30000, 4000, "/usr/bin/helper", "helper"}, {30000, 29990, 4000, "/b/QelSatellite", "./QelSatellite"}},
         30000},
        {"the program alone", {{30000, 29990, 4000, "/b/QelSatellite", "./QelSatellite"}}, 30000},
        {"nobody", {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(programtest::eldestHolder(c.holders), c.program);
    }
}

// A program whose log a child of its own keeps as its output too: both are
// listed, each with its parent and executable, and the program is taken.
// (Which of them /proc lists first depends on where the machine's process
// numbers stand; the table above holds the orders.)
TEST(ProgramRun, TheProgramWritingALogIsFoundAndNotItsChild) {
    testing_fs::TempTree dir;
    ASSERT_TRUE(dir.write("output.log", ""));
    const std::string log = dir.path("output.log");
    const int out = open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(out, 0);
    int input[2];
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
    // The child reads the program's input until the test closes it (or
    // dies); the program waits for the child.
    const char* script = "exec 3<&0\n"
                         "cat <&3 &\n"
                         "echo $! >child.pid\n"
                         "wait\n";
    char arg0[] = "sh", dashC[] = "-c";
    std::string body = script;
    char* argv[] = {arg0, dashC, body.data(), nullptr};
    testing_proc::ChildSetup setup;
    setup.in = input[0];
    setup.out = out;
    setup.folder = dir.root().c_str();
    setup.ownGroup = true;
    const pid_t program = testing_proc::startTiedChild("/bin/sh", argv, environ, setup);
    close(input[0]);
    close(out);
    ASSERT_GT(program, 0);

    // Both hold the log once the child has run cat (its fork holds the log
    // a moment before, as the shell it was).
    char cat[PATH_MAX];
    ASSERT_NE(realpath("/bin/cat", cat), nullptr);
    long child = -1;
    std::vector<LogHolder> holders;
    const bool both = testing_wait::eventually([&] {
        child = std::strtol(dir.read("child.pid").c_str(), nullptr, 10);
        holders = programtest::processesWritingTo(log);
        return child > 0 && holders.size() == 2 && std::any_of(holders.begin(), holders.end(), [&](const LogHolder& h) {
                   return h.pid == child && h.exe == cat;
               });
    });
    EXPECT_TRUE(both) << programtest::describeHolders(holders);
    if (both) {
        EXPECT_EQ(programtest::processWritingTo(log), program) << programtest::describeHolders(holders);
        for (const LogHolder& h : holders) {
            SCOPED_TRACE(h.pid);
            EXPECT_TRUE(h.pid == program || h.pid == child);
            EXPECT_EQ(h.parent, h.pid == program ? long(getpid()) : long(program));
            EXPECT_GT(h.started, 0u);
            char exe[PATH_MAX];
            ASSERT_NE(realpath(h.pid == program ? "/bin/sh" : "/bin/cat", exe), nullptr);
            EXPECT_EQ(h.exe, exe);
        }
    }
    close(input[1]);
    kill(-program, SIGKILL);
    waitpid(program, nullptr, 0);
}

}  // namespace log_holder_test
