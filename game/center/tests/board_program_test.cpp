// The board simulator program, running on its own at 60 frames a second,
// against the center's two board objects: an error code typed into the
// program while it runs reaches the center's E1 and E2 records.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <string>

#include "game/center/tests/BoardLink.h"
#include "testing/SimProgram.h"

using App = cQelCenterRs232cApp;
using boardsimtest::SimProgram;

namespace {

constexpr int kWaitMs = testing_wait::kPatienceMs;

u64 monotonicMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return u64(ts.tv_sec) * 1000u + u64(ts.tv_nsec) / 1000000u;
}

// One exchange: the center sends its frame and takes the board's answer
// once a frame end has arrived (bounded). The center's update runs only
// when bytes have arrived, so its reply time-out never counts.
bool exchange(App& board, s32 port) {
    const u64 end = monotonicMs() + kWaitMs;
    while (!cQelCenterRs232cBase::isWritable(port)) {
        if (monotonicMs() > end) return false;
        cQelCenterRs232cBase::flushPorts();
    }
    board.send();
    for (;;) {
        cQelCenterRs232cBase::pollPorts();
        if (cQelCenterRs232cBase::available(port) > 0) {
            board.update();
            if (board.hasFrame()) return true;
        } else if (monotonicMs() > end) {
            return false;
        } else {
            // The answer is on its way: look again shortly.
            timespec pause{0, 200000};
            nanosleep(&pause, nullptr);
        }
    }
}

class ProgramLink : public testing::Test {
protected:
    void SetUp() override {
        platform::installClock(&clock);
        ASSERT_TRUE(program.start({}, true));
        const std::string head = program.readLines(3);
        const std::string com1Path = SimProgram::devicePath(head, 1);
        const std::string com2Path = SimProgram::devicePath(head, 2);
        ASSERT_FALSE(com1Path.empty() || com2Path.empty()) << head;
        centertest::openBoardPorts(com1Path, com2Path, com1, com2);
    }

    void TearDown() override {
        centertest::closeBoardPorts();
        platform::installClock(nullptr);
    }

    platform::ManualClock clock;
    SimProgram program;
    cQelCenterRs232cAppCOM1 com1;
    cQelCenterRs232cAppCOM2 com2;
};

}  // namespace

TEST_F(ProgramLink, AnErrorCodeTypedIntoTheRunningSimulatorReachesTheCenter) {
    com1.startLink();
    com2.startLink();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(exchange(com1, 1));
        ASSERT_TRUE(exchange(com2, 2));
    }
    ASSERT_TRUE(com1.isIdentified());
    ASSERT_TRUE(com2.isIdentified());
    EXPECT_EQ(com1.getReplyErrorCode(App::CMD_E1), 0);
    EXPECT_EQ(com2.getReplyErrorCode(App::CMD_E2), 0);

    ASSERT_TRUE(program.write("error 1 2000\nerror 2 2300\n"));
    ASSERT_EQ(program.readLines(2), "ok: board 1 reports error 2000\nok: board 2 reports error 2300\n");
    // Confirmed before the frames below were sent: their answers carry the codes.
    ASSERT_TRUE(exchange(com1, 1));
    ASSERT_TRUE(exchange(com2, 2));
    EXPECT_EQ(com1.getReplyErrorCode(App::CMD_E1), 2000);
    EXPECT_EQ(com2.getReplyErrorCode(App::CMD_E2), 2300);

    // The center resets board 1's code with E1 (0, code); the board echoes it
    // and reports no code from then on.
    com1.request(App::CMD_E1, 0, 2000);
    ASSERT_TRUE(exchange(com1, 1));
    EXPECT_FALSE(com1.getCommand(App::CMD_E1)->mPending);
    EXPECT_EQ(com1.getReplyErrorCode(App::CMD_E1), 0);
    EXPECT_TRUE(com1.isLinkUp());
    EXPECT_TRUE(com2.isLinkUp());
}
