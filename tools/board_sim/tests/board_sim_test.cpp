// The board simulator as a library stepped frame by frame, and as the
// standalone program.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "tools/board_sim/BoardSim.h"

extern char** environ;

namespace {

// The center's side of a board's line, opened raw.
class CenterSide {
public:
    explicit CenterSide(const std::string& path) {
        mFd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (mFd >= 0) {
            termios t;
            tcgetattr(mFd, &t);
            cfmakeraw(&t);
            tcsetattr(mFd, TCSANOW, &t);
        }
    }
    ~CenterSide() {
        if (mFd >= 0) ::close(mFd);
    }
    bool ok() const { return mFd >= 0; }
    void send(const std::string& bytes) const {
        ASSERT_EQ(::write(mFd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // Reads until the text ends with the ETX or the bound passes.
    std::string receiveFrame(int timeoutMs = 3000) const {
        std::string out;
        char buf[1024];
        while (out.empty() || out.back() != '\x03') {
            pollfd p{mFd, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0) break;
            const ssize_t n = ::read(mFd, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, size_t(n));
        }
        return out;
    }

private:
    int mFd = -1;
};

}  // namespace

TEST(BoardSim, AnswersVersionRequestsAndCommandFrames) {
    tools::BoardSim sim;
    ASSERT_TRUE(sim.open());
    CenterSide com1(sim.devicePath(1));
    CenterSide com2(sim.devicePath(2));
    ASSERT_TRUE(com1.ok() && com2.ok());

    const std::string version = "/V\r\n/E\r\n";
    com1.send(version);
    ASSERT_TRUE(sim.waitReceived(1, version.size(), 3000));
    sim.step();
    ASSERT_TRUE(sim.waitDelivered(3000));
    EXPECT_EQ(com1.receiveFrame(), "/S\r\nV:QELA\r\n1.00\r\n20170116\r\n/E\r\n\x03");

    // Each command line gets its answer, then come the board's own reports
    // (the turntable rests at position A since power-up).
    const std::string request = "/S\r\nKR:b,0\r\nKS:1,c\r\nME:2,5\r\nKM:1,1\r\nQQ:1\r\n/E\r\n\x03";
    com1.send(request);
    ASSERT_TRUE(sim.waitReceived(1, version.size() + request.size(), 3000));
    sim.step();
    EXPECT_EQ(com1.receiveFrame(),
              "/S\r\nKR:b,0,b,0,0,0\r\nKS:1,c,0\r\nME:2,5,5\r\nKM:1,1\r\nSW:36360080,80,0,62,0,0\r\n/E\r\n\x03");
    EXPECT_EQ(sim.playfield().turntableState, 11u);
    EXPECT_EQ(sim.requestCount(1), 2u);
    EXPECT_EQ(sim.versionRequestCount(1), 1u);
    EXPECT_EQ(sim.requestCount(2), 0u);
}

TEST(BoardSim, PassesOverWhatTheCenterShouldNotSend) {
    tools::BoardSim sim;
    ASSERT_TRUE(sim.open());
    CenterSide com2(sim.devicePath(2));
    ASSERT_TRUE(com2.ok());
    // Notice, a line that never ends, stray lines outside a frame, NUL and
    // ETX bytes: no answer to any of it, and the next frame is answered.
    const std::string junk =
        ":Data form is BAD.\r\n" + std::string(5000, 'z') + "\nKX:1,1\r\n/E\r\n" + std::string("\0\x03", 2);
    com2.send(junk);
    ASSERT_TRUE(sim.waitReceived(2, junk.size(), 3000));
    sim.step();
    EXPECT_EQ(sim.requestCount(2), 0u);
    EXPECT_EQ(sim.badNoticeCount(2), 1u);
    const std::string request = "/S\r\nBX:10\r\n/E\r\n\x03";
    com2.send(request);
    ASSERT_TRUE(sim.waitReceived(2, junk.size() + request.size(), 3000));
    sim.step();
    const std::string answer = com2.receiveFrame();
    EXPECT_EQ(sim.requestCount(2), 1u);
    EXPECT_NE(answer.find("BX:@,0,0,10,0\r\n"), std::string::npos);
    EXPECT_NE(answer.find("SX:"), std::string::npos);
}

namespace {

struct Program {
    pid_t pid = -1;
    int out = -1;

    bool start(const std::vector<std::string>& args) {
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        std::vector<char*> argv;
        std::string program = QEL_BOARD_SIM_PROGRAM;
        argv.push_back(program.data());
        std::vector<std::string> copy = args;
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int r = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        out = pipeFds[0];
        return r == 0;
    }

    // Output up to the first n lines, bounded.
    std::string readLines(int n, int timeoutMs = 5000) {
        std::string text;
        char c;
        int lines = 0;
        while (lines < n) {
            pollfd p{out, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0 || ::read(out, &c, 1) != 1) break;
            text += c;
            if (c == '\n') ++lines;
        }
        return text;
    }

    // Exit status, waiting at most timeoutMs; -1 when it did not end.
    int wait(int timeoutMs = 5000) {
        for (int i = 0; i < timeoutMs; ++i) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            timespec ms{0, 1000000};
            nanosleep(&ms, nullptr);
        }
        return -1;
    }

    ~Program() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (out >= 0) ::close(out);
    }
};

}  // namespace

TEST(BoardSimProgram, PrintsItsDevicesAnswersAndStopsOnSignals) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        Program p;
        ASSERT_TRUE(p.start({"--seed", "7"}));
        const std::string head = p.readLines(3);
        ASSERT_EQ(head.rfind("COM1 /dev/", 0), 0u) << head;
        const size_t nl = head.find('\n');
        const std::string com1Path = head.substr(5, nl - 5);
        EXPECT_NE(head.find("\nCOM2 /dev/"), std::string::npos);
        EXPECT_NE(head.find("export QEL_SERIAL_COM1=" + com1Path), std::string::npos);

        // A center on the printed device gets its answer.
        CenterSide com1(com1Path);
        ASSERT_TRUE(com1.ok());
        com1.send("/V\r\n/E\r\n");
        EXPECT_EQ(com1.receiveFrame(), "/S\r\nV:QELA\r\n1.00\r\n20170116\r\n/E\r\n\x03");

        ASSERT_EQ(kill(p.pid, sig), 0);
        EXPECT_EQ(p.wait(), 0);
        EXPECT_EQ(p.readLines(1).rfind("board_sim: stopped", 0), 0u);
    }
}

TEST(BoardSimProgram, RunsAGivenNumberOfFramesAndRefusesBadArguments) {
    Program frames;
    ASSERT_TRUE(frames.start({"--frames", "3"}));
    EXPECT_EQ(frames.wait(), 0);
    const std::string text = frames.readLines(4);
    EXPECT_NE(text.find("stopped after 3 frames"), std::string::npos) << text;

    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"--frames", "-1"}, {"--seed", "x"}, {"--bogus"}, {"--frames"}}) {
        Program p;
        ASSERT_TRUE(p.start(bad));
        EXPECT_EQ(p.wait(), 2);
    }
}
