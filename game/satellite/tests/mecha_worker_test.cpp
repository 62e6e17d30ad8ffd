// The mechanics board driver's worker on a pseudo-terminal, in real time:
// the test plays the board on the far side.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "game/satellite/cQelSatelliteMechaSerial.h"
#include "testing/Eventually.h"

namespace {

struct Board {
    int device = -1;
    int terminal = -1;
    std::string path;
    std::string pending;  // bytes read and not yet split into frames

    Board() {
        char name[128];
        if (openpty(&device, &terminal, name, nullptr, nullptr) != 0) return;
        path = name;
        fcntl(device, F_SETFL, fcntl(device, F_GETFL) | O_NONBLOCK);
        termios t;
        tcgetattr(terminal, &t);
        cfmakeraw(&t);
        tcsetattr(terminal, TCSANOW, &t);
        setenv("QEL_SERIAL_COM9", path.c_str(), 1);
    }
    ~Board() {
        unsetenv("QEL_SERIAL_COM9");
        if (device >= 0) ::close(device);
        if (terminal >= 0) ::close(terminal);
    }

    // The next host frame (through its 0x03), or empty when none came in time.
    std::string nextFrame(int timeoutMs = testing_wait::kPatienceMs) {
        const testing_wait::Deadline deadline(timeoutMs);
        for (;;) {
            const size_t etx = pending.find('\x03');
            if (etx != std::string::npos) {
                std::string frame = pending.substr(0, etx + 1);
                pending.erase(0, etx + 1);
                return frame;
            }
            if (deadline.passed()) return {};
            pollfd p{device, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            char buf[1024];
            const ssize_t n = ::read(device, buf, sizeof buf);
            if (n > 0) pending.append(buf, static_cast<size_t>(n));
        }
    }
    void send(const std::string& bytes) const {
        ASSERT_EQ(::write(device, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
};

const std::string kEmptyPoll("/S\n/E\n\x03", 7);

}  // namespace

TEST(MechaWorker, PollsOnceUntilTheFirstUpdateThenAnswersAreRead) {
    Board board;
    ASSERT_GE(board.device, 0);
    cQelSatelliteMechaSerial d;
    ASSERT_TRUE(d.open("COM9"));
    EXPECT_EQ(board.nextFrame(), kEmptyPoll);
    board.send("/S\n:V,sim,2.05\nDP:1,0\n/E\n\x03");
    ASSERT_TRUE(testing_wait::eventually([&] { return d.getRxCount() == 1; }));
    EXPECT_EQ(d.getVersionText(), "2.05");
    EXPECT_EQ(d.getDipSwitches(), 1);
    EXPECT_FALSE(d.isPollOpen());
    EXPECT_EQ(d.getTxCount(), 1u) << "no second frame before the first update";

    d.update(0.0f);
    d.enableFullFrame();
    d.startHopperPayout(0, 12);
    for (int i = 0; i < 3; ++i) {
        const std::string frame = board.nextFrame();
        ASSERT_FALSE(frame.empty());
        EXPECT_NE(frame.find("H1:1,12\n"), std::string::npos) << frame;
        board.send("/S\nC1:0," + std::to_string(i + 1) + "\n/E\n\x03");
        ASSERT_TRUE(testing_wait::eventually([&] { return d.getRxCount() == 2u + u32(i); }));
    }
    EXPECT_EQ(d.takeMedalCount(0), 1 + 2 + 3);
    d.close();
    EXPECT_FALSE(d.isOpen());
}

TEST(MechaWorker, AReplyCutShortByTheTimeOutDoesNotSpoilTheNextOne) {
    Board board;
    ASSERT_GE(board.device, 0);
    cQelSatelliteMechaSerial d;
    d.update(0.0f);  // the gate stays open
    d.enableFullFrame();
    ASSERT_TRUE(d.open("COM9"));
    ASSERT_FALSE(board.nextFrame().empty());
    board.send("/S\nC1:0,");  // and never the rest
    ASSERT_TRUE(testing_wait::eventually([&] { return d.getRxTimeoutCount() >= 1; }));
    ASSERT_FALSE(board.nextFrame().empty());
    board.send("/S\nC1:0,7\n/E\n\x03");
    ASSERT_TRUE(testing_wait::eventually([&] { return d.getRxCount() == 1; }));
    EXPECT_EQ(d.getBadFrameCount(), 0u);
    EXPECT_EQ(d.takeMedalCount(0), 7);
    EXPECT_EQ(d.getRxErrorCount(), 0u) << "a pseudo-terminal counts no breaks";
}

TEST(MechaWorker, EachDriverDrivesItsOwnPort) {
    Board first;
    ASSERT_GE(first.device, 0);
    auto* gone = new cQelSatelliteMechaSerial();  // the first driver ever built
    delete gone;
    cQelSatelliteMechaSerial d;
    ASSERT_TRUE(d.open("COM9"));
    EXPECT_EQ(first.nextFrame(), kEmptyPoll);
    first.send("/S\nDP:2,0\n/E\n\x03");
    ASSERT_TRUE(testing_wait::eventually([&] { return d.isDipRead(); }));
    EXPECT_EQ(d.getDipSwitches(), 2);
}
