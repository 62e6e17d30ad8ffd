// The mechanics board driver's worker on a pseudo-terminal, in real time:
// the test plays the board on the far side.

#include <stdlib.h>

#include <gtest/gtest.h>

#include <string>

#include "game/satellite/mechanics/cQelSatelliteMechaSerial.h"
#include "testing/PseudoTerminal.h"

namespace {

// The board's side of a pseudo-terminal that the driver opens as "COM9".
struct MechaWorkerBoard : testing_pty::PseudoTerminal {
    MechaWorkerBoard() { setenv("QEL_SERIAL_COM9", path().c_str(), 1); }
    ~MechaWorkerBoard() { unsetenv("QEL_SERIAL_COM9"); }
    std::string nextFrame() { return receiveUntil('\x03'); }
};

const std::string kEmptyPoll("/S\n/E\n\x03", 7);

}  // namespace

TEST(MechaWorker, PollsOnceUntilTheFirstUpdateThenAnswersAreRead) {
    MechaWorkerBoard board;
    ASSERT_TRUE(board.ok());
    cQelSatelliteMechaSerial d;
    ASSERT_TRUE(d.open("COM9"));
    EXPECT_EQ(board.nextFrame(), kEmptyPoll);
    ASSERT_TRUE(board.send("/S\n:V,sim,2.05\nDP:1,0\n/E\n\x03"));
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
        ASSERT_TRUE(board.send("/S\nC1:0," + std::to_string(i + 1) + "\n/E\n\x03"));
        ASSERT_TRUE(testing_wait::eventually([&] { return d.getRxCount() == 2u + u32(i); }));
    }
    EXPECT_EQ(d.takeMedalCount(0), 1 + 2 + 3);
    d.close();
    EXPECT_FALSE(d.isOpen());
}

TEST(MechaWorker, AReplyCutShortByTheTimeOutDoesNotSpoilTheNextOne) {
    MechaWorkerBoard board;
    ASSERT_TRUE(board.ok());
    cQelSatelliteMechaSerial d;
    d.update(0.0f);  // the gate stays open
    d.enableFullFrame();
    ASSERT_TRUE(d.open("COM9"));
    ASSERT_FALSE(board.nextFrame().empty());
    ASSERT_TRUE(board.send("/S\nC1:0,"));  // and never the rest
    ASSERT_TRUE(testing_wait::eventually([&] { return d.getRxTimeoutCount() >= 1; }));
    ASSERT_FALSE(board.nextFrame().empty());
    ASSERT_TRUE(board.send("/S\nC1:0,7\n/E\n\x03"));
    ASSERT_TRUE(testing_wait::eventually([&] { return d.getRxCount() == 1; }));
    EXPECT_EQ(d.getBadFrameCount(), 0u);
    EXPECT_EQ(d.takeMedalCount(0), 7);
    EXPECT_EQ(d.getRxErrorCount(), 0u) << "a pseudo-terminal counts no breaks";
}

TEST(MechaWorker, EachDriverDrivesItsOwnPort) {
    MechaWorkerBoard first;
    ASSERT_TRUE(first.ok());
    auto* gone = new cQelSatelliteMechaSerial();  // the first driver ever built
    delete gone;
    cQelSatelliteMechaSerial d;
    ASSERT_TRUE(d.open("COM9"));
    EXPECT_EQ(first.nextFrame(), kEmptyPoll);
    ASSERT_TRUE(first.send("/S\nDP:2,0\n/E\n\x03"));
    ASSERT_TRUE(testing_wait::eventually([&] { return d.isDipRead(); }));
    EXPECT_EQ(d.getDipSwitches(), 2);
}
