// The satellite's mechanics board stand-in, stepped by hand: the test plays
// the host with literal frames.

#include "tools/board_sim/SatelliteBoard.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "testing/SimProgram.h"

using tools::HopperFault;
using tools::SatelliteBoard;
using tools::SatelliteReplyFault;

namespace {

const std::string kPoll("/S\n/E\n\x03", 7);

std::string full(const std::string& c1, const std::string& h1 = "0,0") {
    return "/S\nLP:0,0\nSW:0,0\nST:0,0,0\nC1:" + c1 + "\nC2:0,0\nY1:0,0\nY2:0,0\nH1:" + h1 + "\nH2:0,0\n/E\n\x03";
}

// The value of the record that starts with key ("C1:"), the part after the colon.
std::string record(const std::string& reply, const std::string& key) {
    const size_t at = reply.find("\n" + key);
    if (at == std::string::npos) return {};
    const size_t begin = at + 1 + key.size();
    return reply.substr(begin, reply.find('\n', begin) - begin);
}

std::string talk(SatelliteBoard& b, const std::string& host) {
    b.receive(host);
    return b.step();
}

}  // namespace

TEST(SatelliteBoard, FirstReplyCarriesVersionDipAndSwitches) {
    SatelliteBoard b;
    b.setVersion("name", "1.23");
    b.setDip(3, 1);
    const std::string r = talk(b, kPoll);
    EXPECT_EQ(r.substr(0, 3), "/S\n");
    EXPECT_EQ(r.substr(r.size() - 4), "/E\n\x03");
    EXPECT_NE(r.find("\n:V,name,1.23\n"), std::string::npos) << r;
    EXPECT_EQ(record(r, "DP:"), "3,1");
    EXPECT_EQ(record(r, "S1:"), "3FFF,0,0");
    EXPECT_EQ(b.step(), "") << "one reply per host frame";
}

TEST(SatelliteBoard, MedalBatchesRepeatUntilEchoedAndNeverTwiceTheSameInARow) {
    SatelliteBoard b;
    talk(b, full("1,0"));  // the selector opens
    b.insertMedals(0, 5);
    std::string r;
    for (uint32_t i = 0; i < SatelliteBoard::kChuteTicks; ++i) r = talk(b, full("1,0"));
    EXPECT_EQ(record(r, "C1:"), "1,5");
    EXPECT_EQ(record(talk(b, full("1,0")), "C1:"), "1,5") << "repeated until echoed";
    b.insertMedals(0, 5);
    b.step();
    b.step();
    // Echoed: the next five wait behind a zero batch.
    EXPECT_EQ(record(talk(b, full("1,5")), "C1:"), "1,0");
    EXPECT_EQ(record(talk(b, full("1,5")), "C1:"), "1,0") << "until the zero is echoed";
    EXPECT_EQ(record(talk(b, full("1,0")), "C1:"), "1,5");
    EXPECT_EQ(b.medalsAccepted(0), 10u);
    talk(b, full("0,5"));  // closed
    b.insertMedals(0, 3);
    EXPECT_EQ(b.medalsRejected(0), 3u);
}

// A host that starts afresh (a restarted program: its last number is 0)
// counts what the board took exactly once: once echoed and idle, the board
// repeats a zero batch, not the batch already counted.
TEST(SatelliteBoard, AnEchoedBatchGivesWayToZeroSoAFreshHostCountsNothingTwice) {
    SatelliteBoard b;
    talk(b, full("1,0"));
    b.insertMedals(0, 9);
    std::string r;
    for (uint32_t i = 0; i < SatelliteBoard::kChuteTicks; ++i) r = talk(b, full("1,0"));
    EXPECT_EQ(record(r, "C1:"), "1,9");
    EXPECT_FALSE(b.countersSettled(0));  // a host starting now would count the 9
    // The host counts 9 and echoes it; the board, idle, steps to a zero batch.
    EXPECT_EQ(record(talk(b, full("1,9")), "C1:"), "1,0");
    EXPECT_TRUE(b.countersSettled(0));
    // A fresh host echoes 0: the zero is taken and repeated, never the 9.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(record(talk(b, full("1,0")), "C1:"), "1,0") << i;
    // Medals that come while the zero waits for its echo are not lost.
    b.insertMedals(0, 9);
    EXPECT_FALSE(b.countersSettled(0));  // in the chute
    for (uint32_t i = 0; i < SatelliteBoard::kChuteTicks; ++i) r = talk(b, full("1,0"));
    EXPECT_EQ(record(r, "C1:"), "1,9");
    EXPECT_EQ(b.medalsAccepted(0), 18u);
}

TEST(SatelliteBoard, SwitchEdgesAreReportedOnceEach) {
    SatelliteBoard b;
    b.setSwitches(1, 0x3FFF & ~0x2u);  // payout button pressed
    std::string r = talk(b, kPoll);
    EXPECT_EQ(record(r, "S2:"), "3FFD,0,2");
    b.setSwitches(1, 0x3FFF);
    r = talk(b, kPoll);
    EXPECT_EQ(record(r, "S2:"), "3FFF,2,0");
    EXPECT_EQ(record(talk(b, kPoll), "S2:"), "3FFF,0,0");
}

TEST(SatelliteBoard, HopperPaysAtItsRateEndsAndGoesIdleOnTheAcknowledge) {
    SatelliteBoard b;
    b.setHopperRate(0, 3);
    std::string r = talk(b, full("0,0", "1,7"));
    EXPECT_EQ(record(r, "H1:"), "1,7,3,0");
    r = talk(b, full("0,0", "1,7"));
    EXPECT_EQ(record(r, "H1:"), "1,7,6,0");
    r = talk(b, full("0,0", "1,7"));
    EXPECT_EQ(record(r, "H1:"), "2,7,7,0") << "no more than the amount";
    r = talk(b, full("0,0", "1,7"));
    EXPECT_EQ(record(r, "H1:"), "2,7,7,0") << "a standing pay command does not start it again";
    r = talk(b, full("0,0", "2,7"));
    EXPECT_TRUE(b.hopperIdle(0));
    EXPECT_EQ(b.dropped(0), 7u);
    // Idle, the last payout's amount and count stay in the reports until the
    // host closes it with its idle command.
    EXPECT_EQ(record(r, "H1:"), "0,7,7,0");
    r = talk(b, full("0,0", "2,7"));
    EXPECT_EQ(record(r, "H1:"), "0,7,7,0");
    talk(b, full("0,0", "0,7"));
    EXPECT_EQ(record(talk(b, full("0,0", "0,7")), "H1:"), "0,0,0,0");
    EXPECT_EQ(b.dropped(0), 7u);
}

TEST(SatelliteBoard, HopperFaults) {
    struct Case {
        HopperFault fault;
        const char* stop;  // the command after the first tick
        uint32_t dropped;
        const char* report;  // after the run
    };
    const Case cases[] = {
        {HopperFault::Jam, "1,20", 4, "2,20,4,1"},
        {HopperFault::Sensor, "1,20", 4, "2,20,4,4"},
        {HopperFault::Overpay, "1,20", 24, "2,20,24,3"},
        {HopperFault::Runaway, "0,20", 6, "2,20,6,2"},  // stopped at 2, four more
    };
    for (const Case& c : cases) {
        SatelliteBoard b;
        b.setHopperRate(0, 2);
        b.setHopperFault(0, c.fault, 4);
        talk(b, full("0,0", "1,20"));
        std::string r;
        for (int i = 0; i < 20; ++i) r = talk(b, full("0,0", c.stop));
        EXPECT_EQ(b.dropped(0), c.dropped) << int(c.fault);
        EXPECT_EQ(record(r, "H1:"), c.report) << int(c.fault);
    }
    // A falling count shows once, then the true count again.
    SatelliteBoard b;
    b.setHopperRate(0, 10);
    talk(b, full("0,0", "1,50"));
    talk(b, full("0,0", "1,50"));
    b.setHopperFault(0, HopperFault::FallingCount);
    std::string r = talk(b, full("0,0", "1,50"));
    const int shown = std::stoi(record(r, "H1:").substr(5));
    EXPECT_LT(shown, 30);
    r = talk(b, full("0,0", "1,50"));
    EXPECT_EQ(record(r, "H1:"), "1,50,40,0");
}

TEST(SatelliteBoard, RepliesCanBeLostLateSplitOrGarbled) {
    SatelliteBoard b;
    b.injectReply(SatelliteReplyFault::Lost);
    EXPECT_EQ(talk(b, kPoll), "");
    b.injectReply(SatelliteReplyFault::Split);
    const std::string first = talk(b, kPoll);
    const std::string second = b.step();
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first.find('\x03'), std::string::npos);
    EXPECT_EQ(second.back(), '\x03');
    b.injectReply(SatelliteReplyFault::Garbled);
    EXPECT_NE(talk(b, kPoll).find("C1:0,-"), std::string::npos);
    b.injectReply(SatelliteReplyFault::Late);
    EXPECT_EQ(talk(b, kPoll), "");
    std::string late;
    for (int i = 0; i < 50 && late.empty(); ++i) late = b.step();
    EXPECT_FALSE(late.empty());
    b.setSilent(true);
    EXPECT_EQ(talk(b, kPoll), "");
    EXPECT_EQ(b.framesReceived(), 5u);
}

// The program gives each satellite its own board on its own terminal.
TEST(SatelliteBoardProgram, NamesABoardPerSatelliteAndAnswersOnIt) {
    boardsimtest::SimProgram p;
    ASSERT_TRUE(p.start({"--satellites", "2"}));
    const std::string head = p.readLines(7);
    std::string paths[2];
    for (int n = 1; n <= 2; ++n) {
        const std::string key = "SAT" + std::to_string(n) + " COM1 ";
        const size_t at = head.find(key);
        ASSERT_NE(at, std::string::npos) << head;
        paths[n - 1] = head.substr(at + key.size(), head.find('\n', at) - at - key.size());
    }
    EXPECT_NE(paths[0], paths[1]);
    const int fd = ::open(paths[1].c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0) << paths[1];
    termios t;
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    ASSERT_EQ(::write(fd, kPoll.data(), kPoll.size()), ssize_t(kPoll.size()));
    std::string reply;
    char buf[512];
    while (reply.empty() || reply.back() != '\x03') {
        pollfd pf{fd, POLLIN, 0};
        if (::poll(&pf, 1, testing_wait::kPatienceMs) <= 0) break;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        reply.append(buf, size_t(n));
    }
    ::close(fd);
    // Satellite 2 carries PC number 2 on its DIP switches, and its seats
    // are at rest: door shut, nothing pressed.
    EXPECT_NE(reply.find("\nDP:2,0\n"), std::string::npos) << reply;
    for (const char* seat : {"\nS1:23EF,", "\nS2:23EF,"}) EXPECT_NE(reply.find(seat), std::string::npos) << reply;
    ASSERT_EQ(kill(p.pid, SIGTERM), 0);
    EXPECT_EQ(p.wait(), 0);
    for (const char* bad : {"4", "x"}) {
        boardsimtest::SimProgram q;
        ASSERT_TRUE(q.start({"--satellites", bad}));
        EXPECT_EQ(q.wait(), 2) << bad;
    }
}
