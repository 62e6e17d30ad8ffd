// The mechanics board driver's worker on a pseudo-terminal, in real time:
// the test plays the board on the far side.

#include <stdlib.h>

#include <gtest/gtest.h>

#include <string>

#include "game/satellite/mechanics/cQelSatelliteMechaSerial.h"
#include "platform/time/Clock.h"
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

// The worker stood still past its wait's end (the clock has moved on by
// more than the wait): its last look still reads what came meanwhile, and
// a look that finds nothing proves the board silent since the frame went out.
TEST(MechaWorker, AWaitLongPastItsEndStillReadsTheReplyThatCame) {
    MechaWorkerBoard board;
    ASSERT_TRUE(board.ok());
    cQelSatelliteMechaSerial d;
    ASSERT_TRUE(d.openPort("COM9"));
    struct WorkerClock : platform::ManualClock {
        WorkerClock() { platform::installClock(this); }
        ~WorkerClock() { platform::installClock(nullptr); }
    } clock;
    clock.setMs(10000);
    d.noteRequest(9300);
    u32 looked = 0;
    EXPECT_FALSE(d.waitForReply(9400, &looked)) << "nothing came";
    EXPECT_EQ(looked, 10000u);
    EXPECT_EQ(d.getUnansweredMs(), 700u);
    ASSERT_TRUE(board.send("/S\n/E\n\x03"));
    EXPECT_TRUE(testing_wait::eventually([&] { return d.waitForReply(9400, &looked); }));
    EXPECT_EQ(d.getUnansweredMs(), 700u) << "a look that found the reply proves no silence";
}
