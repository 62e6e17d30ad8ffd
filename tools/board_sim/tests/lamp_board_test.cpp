// The satellite's lamp board stand-in, stepped by hand: the test plays the
// host with literal record lists.

#include "tools/board_sim/LampBoard.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "testing/SimProgram.h"
#include "testing/TempTree.h"

namespace lamp_board_sim_test {

using tools::LampBoard;

// One record is four bytes: the address 2 * channel + 1, then red, green and blue. Channels 0 to
// 17 give the odd addresses 1 to 35; channel 4, for example, gives 9.
std::string rec(int channel, int r, int g, int b) {
    return std::string{static_cast<char>(2 * channel + 1), static_cast<char>(r), static_cast<char>(g),
                       static_cast<char>(b)};
}
// Closes a list. 0xFF is odd and above 35, so it can be neither a colour nor an address that the
// board accepts.
const std::string kEnd("\xFF", 1);

TEST(LampBoardSim, TakesGoodListsAndRefusesSpoiltOnes) {
    struct Row {
        const char* what;
        std::string bytes;
        bool taken;
    };
    // All 18 channels, 72 bytes, make the longest list that is taken. The last row adds one more
    // record, valid in itself, so only the count can get it refused.
    std::string allChannels;
    for (int j = 0; j < 18; ++j) allChannels += rec(j, 0x10, 0x20, 0x30);
    // Each refused row breaks a single rule. Channel 18 gives address 37, the first odd one past
    // 35; in the record cut short, the end byte arrives where blue is due.
    const Row rows[] = {
        {"one channel", rec(4, 0xFE, 0, 0x80) + kEnd, true},
        {"all channels", allChannels + kEnd, true},
        {"no record", kEnd, false},
        {"an even address", std::string("\x02\x00\x00\x00", 4) + kEnd, false},
        {"an address past channel 17", rec(18, 0, 0, 0) + kEnd, false},
        {"an odd colour byte", rec(1, 0x11, 0, 0) + kEnd, false},
        {"a record cut short", rec(1, 2, 2, 2).substr(0, 3) + kEnd, false},
        {"more records than channels", allChannels + rec(0, 0, 0, 0) + kEnd, false},
    };
    for (const Row& r : rows) {
        LampBoard board;
        board.receive(r.bytes);
        EXPECT_EQ(board.listsTaken(), r.taken ? 1u : 0u) << r.what;
        EXPECT_EQ(board.listsRefused(), r.taken ? 0u : 1u) << r.what;
        EXPECT_EQ(board.step(), r.taken ? std::string("\x06") : std::string()) << r.what;
        // The next good list after any of them is taken.
        board.receive(rec(0, 2, 4, 6) + kEnd);
        // Exactly one acknowledge: the step() above has already handed out the row's own, and a
        // refused list leaves no bytes behind to spoil this one.
        EXPECT_EQ(board.step(), "\x06") << r.what;
        EXPECT_EQ(board.colour(0), 0x020406u) << r.what;
    }
}

TEST(LampBoardSim, ShowsTheColoursAndLogsTheSeatsThatChanged) {
    LampBoard board;
    // Channels 0 to 8 are seat 0 and 9 to 17 are seat 1. Channel 13 is therefore seat 1's lamp 13
    // - 9 = 4, and both log lines change in their fifth column.
    board.receive(rec(4, 0xFE, 0, 0x80) + rec(13, 0, 0xFE, 0) + kEnd);
    EXPECT_EQ(board.colour(4), 0xFE0080u);
    EXPECT_EQ(board.colour(13), 0x00FE00u);
    EXPECT_EQ(board.colour(0), 0u);
    const auto changes = board.takeChanges();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0], "seat 0 000000 000000 000000 000000 FE0080 000000 000000 000000 000000");
    EXPECT_EQ(changes[1], "seat 1 000000 000000 000000 000000 00FE00 000000 000000 000000 000000");
    // The same colours again change nothing.
    board.receive(rec(4, 0xFE, 0, 0x80) + kEnd);
    // takeChanges() has already handed out the first two lines. Channel 13 is not in this list and
    // keeps its colour, otherwise seat 1 would be logged again.
    EXPECT_TRUE(board.takeChanges().empty());
    // A seat's first list is logged though it leaves the lamps black (the
    // host's first write), and only that seat's.
    LampBoard fresh;
    // Channels 1 and 3 both belong to seat 0, so one list with two records gives one line.
    fresh.receive(rec(1, 0, 0, 0) + rec(3, 0, 0, 0) + kEnd);
    const auto first = fresh.takeChanges();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], "seat 0 000000 000000 000000 000000 000000 000000 000000 000000 000000");
    fresh.receive(rec(1, 0, 0, 0) + kEnd);
    EXPECT_TRUE(fresh.takeChanges().empty());
    // Two lists in one tick get two acknowledges.
    board.receive(rec(1, 0, 0, 0) + kEnd + rec(2, 0, 0, 0) + kEnd);
    // Four, because this board has not been stepped before: one for the first list, one for the
    // repeated colours and two for the pair just sent.
    EXPECT_EQ(board.step(), "\x06\x06\x06\x06") << "each list taken since the last tick";
}

TEST(LampBoardSim, SilentAndGarbledBoards) {
    LampBoard board;
    board.setSilent(true);
    board.receive(rec(0, 2, 2, 2) + kEnd);
    EXPECT_EQ(board.step(), "");
    EXPECT_EQ(board.colour(0), 0x020202u) << "a silent board still shows";
    board.setSilent(false);
    board.setGarbled(true);
    board.receive(rec(0, 4, 4, 4) + kEnd);
    const std::string noise = board.step();
    EXPECT_FALSE(noise.empty());
    EXPECT_EQ(noise.find('\x06'), std::string::npos);
    // Neither the list taken while silent nor the one answered with noise counts as acknowledged.
    EXPECT_EQ(board.acksSent(), 0u);
}

TEST(LampBoardSim, TheProgramGivesEachSatelliteALampBoardAndLogsItsLamps) {
    testing_fs::TempTree dir;
    const std::string log = dir.path("lamps.log");
    boardsimtest::SimProgram p;
    ASSERT_TRUE(p.start({"--satellites", "1", "--lamp-log", log}));
    const std::string head = p.readLines(6);
    const std::string key = "SAT1 COM2 ";
    const size_t at = head.find(key);
    ASSERT_NE(at, std::string::npos) << head;
    const std::string path = head.substr(at + key.size(), head.find('\n', at) - at - key.size());

    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << path;
    termios t;
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    // Without raw mode the terminal would hold input back until a line end, which a lone \x06
    // never brings, and could echo the answer back to the board.
    cfmakeraw(&t);
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &t), 0);
    // The first and the last channel, so the log must show red at the start of seat 0 and blue at
    // the end of seat 1.
    const std::string list = rec(0, 0xFE, 0, 0) + rec(17, 0, 0, 0xFE) + kEnd;
    ASSERT_EQ(::write(fd, list.data(), list.size()), ssize_t(list.size()));
    pollfd pf{fd, POLLIN, 0};
    ASSERT_EQ(::poll(&pf, 1, testing_wait::kPatienceMs), 1);
    char answer = 0;
    ASSERT_EQ(::read(fd, &answer, 1), 1);
    EXPECT_EQ(answer, '\x06');
    ::close(fd);

    // The log is read only after the program has ended, when nothing more can be added to it.
    ASSERT_EQ(kill(p.pid, SIGTERM), 0);
    EXPECT_EQ(p.wait(), 0);
    const std::string text = dir.read("lamps.log");
    EXPECT_NE(text.find(" SAT1 seat 0 FE0000 000000 000000 000000 000000 000000 000000 000000 000000\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(" SAT1 seat 1 000000 000000 000000 000000 000000 000000 000000 000000 0000FE\n"),
              std::string::npos)
        << text;

    // The option without its file name is a bad argument: exit status 2.
    for (const char* bad : {"--lamp-log"}) {
        boardsimtest::SimProgram q;
        ASSERT_TRUE(q.start({bad}));
        EXPECT_EQ(q.wait(), 2);
    }
}

// A lamp log the machine will not take (a pipe nobody reads: its writes
// wait once it is full) holds back only the log: the lamp board still
// acknowledges and the mechanics board still answers.
TEST(LampBoardSim, ALampLogThatCannotBeWrittenHoldsBackNoAnswers) {
    testing_fs::TempTree dir;
    const std::string fifo = dir.path("lamps.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The reading end is opened first: non-blocking, it needs no writer yet, and the program then
    // finds a reader when it opens the pipe for writing.
    const int log = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(log, 0);
    // The kernel may round the size up and returns what it really set, so the fill is judged by
    // that value and not by 4096.
    const int room = fcntl(log, F_SETPIPE_SZ, 4096);
    ASSERT_GT(room, 0);
    boardsimtest::SimProgram p;
    ASSERT_TRUE(p.start({"--satellites", "1", "--lamp-log", fifo}));
    const std::string head = p.readLines(6);
    auto openBoard = [&](const std::string& key) {
        const size_t at = head.find(key);
        if (at == std::string::npos) return -1;
        const std::string path = head.substr(at + key.size(), head.find('\n', at) - at - key.size());
        const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios t;
        if (fd >= 0 && tcgetattr(fd, &t) == 0) {
            cfmakeraw(&t);
            tcsetattr(fd, TCSANOW, &t);
        }
        return fd;
    };
    const int lamps = openBoard("SAT1 COM2 ");
    const int mecha = openBoard("SAT1 COM1 ");
    ASSERT_GE(lamps, 0) << head;
    ASSERT_GE(mecha, 0) << head;
    // Takes what one read gives within the patience, which may be just the start of a longer
    // answer.
    auto answered = [](int fd, std::string* got) {
        pollfd pf{fd, POLLIN, 0};
        char buf[512];
        if (::poll(&pf, 1, testing_wait::kPatienceMs) != 1) return false;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        got->assign(buf, size_t(n));
        return true;
    };

    // Both seats change with every list, until the pipe takes no more (its
    // fill stands still while the lists go on) for a few lists.
    int queued = 0;
    int still = 0;
    // Ends after eight lists in a row that leave the fill unchanged and above half the room. With
    // room 4096, readings of 4050, 4050 make still 1, while a changed fill or one of 2048 or less
    // sets it back to 0. The half keeps a short pause in the log's writing from passing for a full
    // pipe.
    for (int i = 0, last = -1; still < 8; ++i) {
        ASSERT_LT(i, 2000) << "the pipe never filled";
        // Alternating the red matters, since a repeated colour logs nothing and would never fill
        // the pipe.
        const int red = (i & 1) ? 0xFE : 0x02;
        const std::string list = rec(0, red, 0, 0) + rec(9, red, 0, 0) + kEnd;
        ASSERT_EQ(::write(lamps, list.data(), list.size()), ssize_t(list.size()));
        std::string ack;
        ASSERT_TRUE(answered(lamps, &ack)) << "list " << i << ", " << queued << " bytes in the log's pipe";
        // FIONREAD counts the waiting bytes without taking them; reading them would make room
        // again.
        ASSERT_EQ(ioctl(log, FIONREAD, &queued), 0);
        still = queued > room / 2 && queued == last ? still + 1 : 0;
        last = queued;
    }
    // An empty frame, sent only now that the pipe is full, so its answer shows the mechanics board
    // is not held up.
    const std::string poll("/S\n/E\n\x03", 7);
    ASSERT_EQ(::write(mecha, poll.data(), poll.size()), ssize_t(poll.size()));
    std::string reply;
    EXPECT_TRUE(answered(mecha, &reply));
    EXPECT_EQ(reply.rfind("/S", 0), 0u) << reply;
    ::close(lamps);
    ::close(mecha);

    // The log is read again: the program takes its end.
    ASSERT_EQ(kill(p.pid, SIGTERM), 0);
    char sink[4096];
    // A read gives more than 0 while log text is left, -1 while the pipe is empty but still open
    // for writing, and 0 only at its end.
    EXPECT_TRUE(testing_wait::eventually([&] {
        const ssize_t n = ::read(log, sink, sizeof sink);
        return n == 0;  // every writer gone
    }));
    // Waited for only after the pipe is drained, so that log writes still pending cannot hold up
    // the exit.
    EXPECT_EQ(p.wait(), 0);
    ::close(log);
}

}  // namespace lamp_board_sim_test
