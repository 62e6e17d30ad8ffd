/*
 * Checks the debugger setting, the program folder and the watcher for close signals. The first two
 * are plain calls compared with expected results. The signal test needs a process of its own,
 * which sends itself SIGTERM, forks a second sender for SIGINT and reports the outcome through its
 * exit code.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>

#include "platform/sys/CloseSignals.h"
#include "platform/sys/Debugger.h"
#include "testing/Eventually.h"
#include "testing/ScopedEnv.h"

TEST(DebuggerTest, TheSettingDecidesBothWaysAndTheSystemOtherwise) {
    ScopedEnv env;
    env.set("QEL_SYS_DEBUGGER", "on");
    EXPECT_TRUE(platform::isDebuggerAttached());
    env.set("QEL_SYS_DEBUGGER", "off");
    EXPECT_FALSE(platform::isDebuggerAttached());
    // No tracer holds a test run (one under a debugger answers true).
    env.set("QEL_SYS_DEBUGGER", nullptr);
    EXPECT_FALSE(platform::isDebuggerAttached());
}

TEST(DebuggerTest, ProgramFolderIsArgumentZerosFolderMadeAbsolute) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(platform::programFolder("/opt/qel/bin/QelSatellite"), "/opt/qel/bin");
    EXPECT_EQ(platform::programFolder("/QelSatellite"), "/");
    EXPECT_EQ(platform::programFolder("launch/st1/QelSatellite"), std::string(cwd) + "/launch/st1");
    // The folder part is kept as written, so "./" ends in "/." and is not tidied up.
    EXPECT_EQ(platform::programFolder("./QelSatellite"), std::string(cwd) + "/.");
    // Found through PATH: the running program's own folder.
    const std::string own = platform::programFolder(nullptr);
    EXPECT_FALSE(own.empty());
    EXPECT_EQ(platform::programFolder("QelSatellite"), own);
}

// In a child process: the signals are blocked for the whole process there.
// Each comes with its sender, this process or another one.
TEST(CloseSignalsTest, SigtermAndSigintReachTheWatcherWithTheirSenderInsteadOfEndingTheProcess) {
    // The exit code tells which step failed: 2 the watcher did not start, 3 SIGTERM or its sender
    // was wrong, 4 the second sender failed, 5 SIGINT or its sender was wrong.
    auto child = [] {
        // New threads inherit the signal mask, so blocking comes before anything else is started.
        platform::blockCloseSignals();
        static std::atomic<int> count{0};
        static std::atomic<int> last{0};
        static std::atomic<int> sender{0};
        platform::CloseSignalWatcher watcher;
        if (!watcher.start(
                [](int sig, int from, void*) {
                    last.store(sig);
                    sender.store(from);
                    // Raised last: once the polling side sees the new count, the signal and its
                    // sender are already stored.
                    count.fetch_add(1);
                },
                nullptr))
            _exit(2);
        kill(getpid(), SIGTERM);
        if (!testing_wait::eventually([] { return count.load() == 1; }) || last.load() != SIGTERM ||
            sender.load() != getpid())
            _exit(3);
        // Taken before the fork, because getpid() in the new process would name that process.
        const pid_t parent = getpid();
        const pid_t other = fork();
        if (other == 0) _exit(kill(parent, SIGINT) == 0 ? 0 : 1);
        int status = 0;
        if (other < 0 || waitpid(other, &status, 0) != other || status != 0) _exit(4);
        if (!testing_wait::eventually([] { return count.load() == 2; }) || last.load() != SIGINT ||
            sender.load() != other)
            _exit(5);
        watcher.stop();
        _exit(0);
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
}
