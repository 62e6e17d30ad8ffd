// The board simulator as a library stepped frame by frame, and as the
// standalone program.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "testing/SimProgram.h"
#include "testing/TiedChild.h"
#include "tools/board_sim/BoardSim.h"

using boardsimtest::SimProgram;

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
    std::string receiveFrame(int timeoutMs = testing_wait::kPatienceMs) const {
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
    ASSERT_TRUE(sim.waitReceived(1, version.size(), testing_wait::kPatienceMs));
    sim.step();
    ASSERT_TRUE(sim.waitDelivered(testing_wait::kPatienceMs));
    EXPECT_EQ(com1.receiveFrame(), "/S\r\nV:QELA\r\n1.00\r\n20170116\r\n/E\r\n\x03");

    // Each command line gets its answer, then come the board's own reports
    // (the turntable rests at position A since power-up).
    const std::string request = "/S\r\nKR:b,0\r\nKS:1,c\r\nME:2,5\r\nKM:1,1\r\nQQ:1\r\n/E\r\n\x03";
    com1.send(request);
    ASSERT_TRUE(sim.waitReceived(1, version.size() + request.size(), testing_wait::kPatienceMs));
    sim.step();
    EXPECT_EQ(com1.receiveFrame(),
              "/S\r\nKR:b,0,b,0,0,0\r\nKS:1,c,0\r\nME:2,5,5\r\nKM:1,1\r\nSW:36360080,80,0,62,0,0\r\n/E\r\n\x03");
    EXPECT_EQ(sim.playfield().turntableState, 11u);
    EXPECT_EQ(sim.requestCount(1), 2u);
    EXPECT_EQ(sim.versionRequestCount(1), 1u);
    EXPECT_EQ(sim.requestCount(2), 0u);
}

TEST(BoardSim, ALuckyPocketHoldsItsBallUntilItsLifterIsRaised) {
    tools::BoardSim sim;
    ASSERT_TRUE(sim.open());
    CenterSide com2(sim.devicePath(2));
    ASSERT_TRUE(com2.ok());
    sim.dropBall(19);
    for (int i = 0; i < 20; ++i) sim.step();
    EXPECT_TRUE(sim.playfield().luckyHeld[1]);
    EXPECT_FALSE(sim.playfield().luckyHeld[0]);

    // Lifter 2 up (bit 1 of the lucky value): once it is there, the ball is
    // back on the field and ends in a main pocket.
    const size_t events = sim.pendingEvents();
    const std::string up = "/S\r\nKX:1,102\r\n/E\r\n\x03";
    com2.send(up);
    ASSERT_TRUE(sim.waitReceived(2, up.size(), testing_wait::kPatienceMs));
    for (int i = 0; i < 40; ++i) sim.step();
    EXPECT_EQ(sim.playfield().luckyReached, 0x102u);
    EXPECT_FALSE(sim.playfield().luckyHeld[1]);
    ASSERT_EQ(sim.playfield().falling.size(), 1u);
    EXPECT_LT(sim.playfield().falling.front().pocket, 18u);
    for (int i = 0; i < 90; ++i) sim.step();
    EXPECT_TRUE(sim.playfield().falling.empty());
    EXPECT_EQ(sim.pendingEvents(), events + 1);
    // A ball that drops in while the lifter is up is not held.
    sim.dropBall(19);
    EXPECT_FALSE(sim.playfield().luckyHeld[1]);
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
    ASSERT_TRUE(sim.waitReceived(2, junk.size(), testing_wait::kPatienceMs));
    sim.step();
    EXPECT_EQ(sim.requestCount(2), 0u);
    EXPECT_EQ(sim.badNoticeCount(2), 1u);
    const std::string request = "/S\r\nBX:10\r\n/E\r\n\x03";
    com2.send(request);
    ASSERT_TRUE(sim.waitReceived(2, junk.size() + request.size(), testing_wait::kPatienceMs));
    sim.step();
    const std::string answer = com2.receiveFrame();
    EXPECT_EQ(sim.requestCount(2), 1u);
    EXPECT_NE(answer.find("BX:@,0,0,10,0\r\n"), std::string::npos);
    EXPECT_NE(answer.find("SX:"), std::string::npos);
}

namespace {

// One board and the center's side of its line, frame by frame.
struct Exchange {
    tools::BoardSim& sim;
    int board;
    CenterSide side;
    uint64_t sent = 0;

    Exchange(tools::BoardSim& s, int b) : sim(s), board(b), side(s.devicePath(b)) {}
    // Sends the center's frame, runs one board frame and returns the answer.
    std::string operator()(const std::string& frame) {
        side.send(frame);
        sent += frame.size();
        if (!sim.waitReceived(board, sent, testing_wait::kPatienceMs)) return "(not received)";
        sim.step();
        return side.receiveFrame();
    }
};

// The value after the letter and the timing values of the BX line in an
// answer: "BX:L,t1,t2,q,x"; -1 without one.
int pocketSequence(const std::string& answer, char* letter = nullptr) {
    const size_t at = answer.find("BX:");
    if (at == std::string::npos) return -1;
    if (letter) *letter = answer[at + 3];
    size_t p = at + 3;
    for (int comma = 0; comma < 3; ++comma) p = answer.find(',', p) + 1;
    return int(strtoul(answer.c_str() + p, nullptr, 16));
}

std::string bxFrame(unsigned ack) {
    char buf[64];
    snprintf(buf, sizeof buf, "/S\r\nBX:%x\r\n/E\r\n\x03", ack);
    return buf;
}

}  // namespace

TEST(BoardSim, NumbersPocketEventsOnWithoutStartingOver) {
    tools::BoardSim sim;
    ASSERT_TRUE(sim.open());
    Exchange com2(sim, 2);
    ASSERT_TRUE(com2.side.ok());
    char letter = 0;
    // No event numbered yet: "no sequence".
    EXPECT_EQ(pocketSequence(com2(bxFrame(16)), &letter), 16);
    EXPECT_EQ(letter, '@');
    for (uint8_t p : {0, 1, 2, 3}) sim.dropBall(p);

    struct Step {
        unsigned ack;  // the center's BX value
        char letter;  // the event that goes out
        int sequence;  // with its number
    };
    const Step steps[] = {
        {16, 'A', 0},  // a center without a sequence takes the first number
        {16, 'A', 0},  // not taken (the center did not see it): the same again
        {0, 'B', 1},  // taken: the next event, the next number
        {0, 'B', 1},  // dropped by the center: again
        {1, 'C', 2},  {16, 'C', 2},  // the center started over: the board goes on with its count
        {2, 'D', 3},  {3, '@', 3},  // nothing left: the last number, never "no sequence" again
        {3, '@', 3},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(testing::Message() << "ack " << st.ack << " -> " << st.letter << st.sequence);
        EXPECT_EQ(pocketSequence(com2(bxFrame(st.ack)), &letter), st.sequence);
        EXPECT_EQ(letter, st.letter);
    }

    // Sixteen more: the numbers run to 15 and round to 0.
    for (int i = 0; i < 16; ++i) sim.dropBall(uint8_t(i % 18));
    unsigned ack = 3;
    std::string numbers;
    for (int i = 0; i < 16; ++i) {
        const int q = pocketSequence(com2(bxFrame(ack)));
        numbers += char(q < 10 ? '0' + q : 'a' + q - 10);
        ack = unsigned(q);
    }
    EXPECT_EQ(numbers, "456789abcdef0123");
}

// The center launches up to a count (KR 9 with the count so far); a launch
// of no balls ends the count, as the center's stop does at a game's end or
// before the same ball is played again, and its next launch counts from
// none: a next game of five balls gets its five.
TEST(BoardSim, ALaunchAfterAStopCountsFromNoneAgain) {
    tools::BoardSim sim;
    ASSERT_TRUE(sim.open());
    Exchange com1(sim, 1);
    ASSERT_TRUE(com1.side.ok());
    auto launchUpTo = [&](unsigned n) {
        com1("/S\r\nKR:9," + std::to_string(n) + "\r\n/E\r\n\x03");
        for (int i = 0; i < 40 * 30; ++i) sim.step();
        return sim.playfield().launched;
    };
    EXPECT_EQ(launchUpTo(3), 3u);
    EXPECT_EQ(launchUpTo(5), 5u) << "the count goes on within a game";
    EXPECT_EQ(launchUpTo(0), 5u) << "the stop launches nothing";
    EXPECT_EQ(launchUpTo(2), 2u) << "after the stop the count starts again";
    EXPECT_EQ(launchUpTo(4), 4u);
}

// A script of pockets takes the next launched balls in order, a closed
// lucky pocket still passing its ball on to a main pocket; once the script
// is used up, the pockets are drawn again. A line with a bad pocket, or one
// that would queue too many, queues nothing.
TEST(BoardSim, TheNextBallsFallIntoTheScriptedPockets) {
    tools::BoardSim sim;
    ASSERT_TRUE(sim.open());
    std::string reply;
    const char* refused[] = {"balls", "balls 21", "balls 3 x", "balls -1", "balls 3 99999999999"};
    for (const char* line : refused) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(sim.command(line, &reply));
        EXPECT_EQ(reply.rfind("usage: balls P...", 0), 0u) << reply;
        EXPECT_TRUE(sim.playfield().scripted.empty());
    }
    std::string many = "balls";
    for (size_t i = 0; i <= tools::BoardSim::kMaxScripted; ++i) many += " 1";
    EXPECT_FALSE(sim.command(many, &reply));
    EXPECT_TRUE(sim.playfield().scripted.empty());

    ASSERT_TRUE(sim.command("balls 5 18", &reply));
    ASSERT_TRUE(sim.command(" balls\t18 7 ", &reply));
    EXPECT_EQ(reply, "2 balls into given pockets, 4 waiting");

    // Five balls, one each 30 frames: the pocket of each as it sets off.
    Exchange com1(sim, 1);
    ASSERT_TRUE(com1.side.ok());
    com1("/S\r\nKR:9,5\r\n/E\r\n\x03");
    std::vector<unsigned> pockets;
    for (int i = 0; i < 5 * 30; ++i) {
        sim.step();
        if (sim.playfield().launched > pockets.size()) pockets.push_back(sim.playfield().falling.back().pocket);
    }
    ASSERT_EQ(pockets.size(), 5u);
    EXPECT_EQ(pockets[0], 5u);
    EXPECT_EQ(pockets[1], 18u);
    EXPECT_LT(pockets[2], 18u) << "lucky pocket 18 holds a ball: the next one for it ends in a main pocket";
    EXPECT_EQ(pockets[3], 7u);
    EXPECT_TRUE(sim.playfield().scripted.empty()) << "the fifth ball's pocket is drawn";
}

// A chosen pocket takes a main pocket's ball as it lands; a lucky pocket's
// ball and a choice out of the main pockets leave the ball where it was.
TEST(BoardSim, AChoiceTakesTheBallAsItReachesTheMainPockets) {
    tools::BoardSim sim;
    ASSERT_TRUE(sim.open());
    std::string reply;
    ASSERT_TRUE(sim.command("balls 5 19 6 7", &reply));
    std::vector<unsigned> offered;
    sim.setPocketChoice([&](uint8_t drawn) -> uint8_t {
        offered.push_back(drawn);
        return drawn == 5 ? 9 : drawn == 6 ? 18 : drawn;
    });
    Exchange com1(sim, 1);
    ASSERT_TRUE(com1.side.ok());
    com1("/S\r\nKR:9,4\r\n/E\r\n\x03");
    bool landed[21] = {};
    for (int i = 0; i < 4 * 30 + 100; ++i) {
        sim.step();
        for (unsigned p = 0; p < 21; ++p) landed[p] = landed[p] || sim.playfield().pocketPulse[p] != 0;
    }
    EXPECT_EQ(offered, (std::vector<unsigned>{5, 6, 7}));
    EXPECT_TRUE(landed[9]);
    EXPECT_FALSE(landed[5]);
    EXPECT_TRUE(landed[19]);
    EXPECT_TRUE(landed[6]) << "18 is no main pocket: the ball stays in its own";
    EXPECT_TRUE(landed[7]);
}

// Each ball is told as it lands, lucky pockets included, and the one a
// raised lifter gives back is told apart from the launched ones: it is no
// ball of the center's launches, though it reaches the main pockets and is
// offered to the choice like one (a count of the choices alone takes it
// for a launched ball and misses the lucky pocket's).
TEST(BoardSim, TellsEachLandingAndWhetherTheBallWasLaunched) {
    tools::BoardSim sim;
    ASSERT_TRUE(sim.open());
    std::string reply;
    ASSERT_TRUE(sim.command("balls 0 19 5", &reply));
    struct Landing {
        unsigned pocket;
        bool launched;
    };
    std::vector<Landing> landings;
    sim.setBallLanded([&](uint8_t pocket, bool launched) { landings.push_back({pocket, launched}); });
    uint32_t offered = 0;
    sim.setPocketChoice([&](uint8_t drawn) -> uint8_t {
        ++offered;
        return drawn == 5 ? 9 : drawn;
    });
    Exchange com1(sim, 1);
    ASSERT_TRUE(com1.side.ok());
    com1("/S\r\nKR:9,3\r\n/E\r\n\x03");
    for (int i = 0; i < 3 * 30 + 100; ++i) sim.step();
    ASSERT_EQ(landings.size(), 3u);
    EXPECT_EQ(landings[0].pocket, 0u);
    EXPECT_EQ(landings[1].pocket, 19u) << "a lucky pocket's landing is told too";
    EXPECT_EQ(landings[2].pocket, 9u) << "where the choice put it";
    for (const Landing& l : landings) EXPECT_TRUE(l.launched);
    EXPECT_EQ(offered, 2u);

    CenterSide com2(sim.devicePath(2));
    ASSERT_TRUE(com2.ok());
    const std::string up = "/S\r\nKX:1,102\r\n/E\r\n\x03";
    com2.send(up);
    ASSERT_TRUE(sim.waitReceived(2, up.size(), testing_wait::kPatienceMs));
    for (int i = 0; i < 40 + 100; ++i) sim.step();
    ASSERT_EQ(landings.size(), 4u) << "lifter 2 gave its ball back";
    EXPECT_LT(landings[3].pocket, 18u);
    EXPECT_FALSE(landings[3].launched);
    EXPECT_EQ(offered, 3u);
}

TEST(BoardSim, RaisesAndClearsErrorCodesOnCommand) {
    tools::BoardSim sim;
    ASSERT_TRUE(sim.open());
    struct Case {
        const char* line;
        bool ok;
        const char* reply;  // null: not looked at
        uint32_t code1, code2;  // the codes afterwards
    };
    const Case cases[] = {
        {"error 1 2000", true, "board 1 reports error 2000", 2000, 0},
        {"  error\t2   2300 \r", true, "board 2 reports error 2300", 2000, 2300},
        {"", true, "", 2000, 2300},
        {" \t", true, "", 2000, 2300},
        {"error 3 1", false, nullptr, 2000, 2300},
        {"error 0 1", false, nullptr, 2000, 2300},
        {"error 1 -5", false, nullptr, 2000, 2300},
        {"error 1 0x10", false, nullptr, 2000, 2300},
        {"error 1 2147483648", false, nullptr, 2000, 2300},
        {"error 1 99999999999999999999", false, nullptr, 2000, 2300},
        {"error 1", false, nullptr, 2000, 2300},
        {"error 1 2 3", false, nullptr, 2000, 2300},
        {"ERROR 1 2", false, "unknown command \"ERROR\" (error BOARD CODE, balls P...)", 2000, 2300},
        {"error 2 2147483647", true, nullptr, 2000, 2147483647},
        {"error 2 0", true, "board 2 error cleared", 2000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string reply = "stale";
        EXPECT_EQ(sim.command(c.line, &reply), c.ok);
        if (c.reply) {
            EXPECT_EQ(reply, c.reply);
        }
        if (!c.ok) {
            EXPECT_FALSE(reply.empty());
        }
        EXPECT_EQ(sim.playfield().errorCode[1], c.code1);
        EXPECT_EQ(sim.playfield().errorCode[2], c.code2);
    }

    // Board 1 reports its error unasked until the center resets it with E1 (0, code).
    Exchange com1(sim, 1);
    ASSERT_TRUE(com1.side.ok());
    EXPECT_NE(com1("/S\r\n/E\r\n\x03").find("E1:0,0,7d0\r\n"), std::string::npos);
    EXPECT_NE(com1("/S\r\nE1:0,7d0\r\n/E\r\n\x03").find("E1:0,7d0,0\r\n"), std::string::npos);
    EXPECT_EQ(sim.playfield().errorCode[1], 0u);
    EXPECT_EQ(com1("/S\r\n/E\r\n\x03").find("E1:"), std::string::npos);
}

TEST(BoardSimProgram, PrintsItsDevicesAnswersAndStopsOnSignals) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        SimProgram p;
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

// A test process killed from outside (a ctest time-out) takes the
// simulator it started with it: the simulator gets its close and removes
// its key sockets' folder.
TEST(BoardSimProgram, EndsWithTheTestProcessThatStartedItEvenWhenThatIsKilled) {
    constexpr const char* kHelper = "QEL_SIM_PROGRAM_HELPER";
    if (getenv(kHelper)) {
        // The stand-in for a test: it starts the simulator, tells its
        // number and its keys' socket, and waits until it is killed.
        SimProgram p;
        ASSERT_TRUE(p.start({"--satellites", "1"}));
        const std::string head = p.readLines(6);
        const size_t keys = head.find("SAT1 KEYS ");
        ASSERT_NE(keys, std::string::npos) << head;
        std::printf("simulator %d keys %s is running\n", static_cast<int>(p.pid),
                    head.substr(keys + 10, head.find('\n', keys) - keys - 10).c_str());
        std::fflush(stdout);
        char c;
        while (::read(0, &c, 1) > 0) {}
        return;
    }
    char self[PATH_MAX] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    int outFds[2];
    int inFds[2];
    ASSERT_EQ(pipe2(outFds, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(inFds, O_CLOEXEC), 0);
    std::string filter = "--gtest_filter=BoardSimProgram.EndsWithTheTestProcessThatStartedItEvenWhenThatIsKilled";
    char* argv[] = {self, filter.data(), nullptr};
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e) envStore.push_back(*e);
    envStore.push_back(std::string(kHelper) + "=1");
    std::vector<char*> envp;
    for (std::string& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
    testing_proc::ChildSetup setup;
    setup.in = inFds[0];
    setup.out = outFds[1];
    const pid_t helper = testing_proc::startTiedChild(self, argv, envp.data(), setup);
    ::close(outFds[1]);
    ::close(inFds[0]);
    ASSERT_GT(helper, 0);

    std::string text;
    const testing_wait::Deadline deadline;
    while (text.find(" is running\n") == std::string::npos && !deadline.passed()) {
        pollfd p{outFds[0], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char buf[512];
        const ssize_t n = ::read(outFds[0], buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    const size_t at = text.find("simulator ");
    ASSERT_NE(at, std::string::npos) << text;
    const pid_t simulator = static_cast<pid_t>(std::atoi(text.c_str() + at + 10));
    const size_t keysAt = text.find(" keys ", at);
    const std::string keyFile = text.substr(keysAt + 6, text.find(" is running", keysAt) - keysAt - 6);
    const std::string keyFolder = keyFile.substr(0, keyFile.rfind('/'));
    ASSERT_GT(simulator, 0) << text;
    // Held from here on: the pidfd reads once the simulator has ended.
    const int simulatorFd = static_cast<int>(syscall(SYS_pidfd_open, simulator, 0));
    ASSERT_GE(simulatorFd, 0) << text;

    ASSERT_EQ(kill(helper, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(helper, &status, 0), helper);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    pollfd ended{simulatorFd, POLLIN, 0};
    EXPECT_EQ(::poll(&ended, 1, testing_wait::kPatienceMs), 1) << "the simulator " << simulator << " outlived its test";
    struct stat st;
    EXPECT_NE(stat(keyFolder.c_str(), &st), 0) << keyFolder;
    if (::poll(&ended, 1, 0) != 1) kill(simulator, SIGKILL);
    ::close(simulatorFd);
    ::close(outFds[0]);
    ::close(inFds[1]);
}

TEST(BoardSimProgram, RunsAGivenNumberOfFramesAndRefusesBadArguments) {
    SimProgram frames;
    ASSERT_TRUE(frames.start({"--frames", "3"}));
    EXPECT_EQ(frames.wait(), 0);
    const std::string text = frames.readLines(4);
    EXPECT_NE(text.find("stopped after 3 frames"), std::string::npos) << text;

    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"--frames", "-1"}, {"--seed", "x"}, {"--bogus"}, {"--frames"}}) {
        SimProgram p;
        ASSERT_TRUE(p.start(bad));
        EXPECT_EQ(p.wait(), 2);
    }
}

TEST(BoardSimProgram, TakesErrorCommandsOnItsStandardInput) {
    SimProgram p;
    ASSERT_TRUE(p.start({"--seed", "3"}, true));
    const std::string head = p.readLines(3);
    const std::string com2Path = SimProgram::devicePath(head, 2);
    ASSERT_FALSE(com2Path.empty()) << head;
    CenterSide com2(com2Path);
    ASSERT_TRUE(com2.ok());

    // A command in two writes, after one that is refused (with nothing
    // changed) and an overlong line.
    ASSERT_TRUE(p.write("error 9 1\n" + std::string(300, 'x') + "\nerr"));
    ASSERT_TRUE(p.write("or 2 2300\n"));
    EXPECT_EQ(p.readLines(3),
              "error: usage: error BOARD CODE (BOARD 1 or 2, CODE 0 to 2147483647)\n"
              "error: command line longer than 256 characters; ignored\n"
              "ok: board 2 reports error 2300\n");
    com2.send("/V\r\n/E\r\n");
    EXPECT_EQ(com2.receiveFrame(), "/S\r\nV:QELB\r\n1.00\r\n20170116\r\n/E\r\n\x03");
    com2.send("/S\r\nBX:10\r\n/E\r\n\x03");
    EXPECT_NE(com2.receiveFrame().find("E2:0,0,8fc\r\n"), std::string::npos);

    // Cleared from the input: no more E2 lines. The end of the input ends
    // the commands, not the program.
    ASSERT_TRUE(p.write("error 2 0"));
    p.closeInput();
    EXPECT_EQ(p.readLines(1), "ok: board 2 error cleared\n");
    com2.send("/S\r\nBX:10\r\n/E\r\n\x03");
    const std::string answer = com2.receiveFrame();
    EXPECT_NE(answer.find("SX:"), std::string::npos);
    EXPECT_EQ(answer.find("E2:"), std::string::npos);
    ASSERT_EQ(kill(p.pid, SIGTERM), 0);
    EXPECT_EQ(p.wait(), 0);
}
