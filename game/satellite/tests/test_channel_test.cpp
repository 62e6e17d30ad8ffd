// The test-mode rights as a page takes them, and the center test channel.

#include <gtest/gtest.h>

#include "TestModeSupport.h"
#include "game/common/QelLinkCodec.h"
#include "game/satellite/testmode/cQelTestCenterChannel.h"

using namespace testmode_test;
using Sw = cQelTestServices;

// Station 2 starts first and is granted; station 3 asks for the same right in the same frame, is
// refused, and keeps waiting until its own limit runs out.
TEST(TestRights, OfTwoStationsAskingInOneFrameOneHoldsAndTheOtherGivesUpAfterThirtyFrames) {
    FakeServices services;
    cQelTestRightRequest a;
    cQelTestRightRequest b;
    a.start(services, Sw::RIGHT_PROJECTOR, 2);
    b.start(services, Sw::RIGHT_PROJECTOR, 3);  // refused: a request is pending
    // The refused request is counted too, and its refusal does not end b: it stays waiting.
    EXPECT_EQ(services.mRequests, 2u);
    cQelTestRightRequest::eResult ra = cQelTestRightRequest::RESULT_WAITING;
    cQelTestRightRequest::eResult rb = cQelTestRightRequest::RESULT_WAITING;
    int frames = 0;
    // The bound of 100 keeps a wait that does not end from hanging the test; b should leave the
    // loop at 30.
    while (b.isWaiting() && frames < 100) {
        services.endFrame();
        // A finished request does not repeat its result, so a is stepped only while it waits and
        // ra keeps it.
        if (a.isWaiting()) ra = a.step(services, 1.0f);
        rb = b.step(services, 1.0f);
        ++frames;
    }
    EXPECT_EQ(ra, cQelTestRightRequest::RESULT_GRANTED);
    EXPECT_EQ(rb, cQelTestRightRequest::RESULT_TIMED_OUT);
    EXPECT_EQ(frames, 30);
    // The holder is foreign to station 3 but not to itself, and a right nobody holds is foreign to
    // no one.
    EXPECT_TRUE(cQelTestRightRequest::isHeldByOther(services, Sw::RIGHT_PROJECTOR, 3));
    EXPECT_FALSE(cQelTestRightRequest::isHeldByOther(services, Sw::RIGHT_PROJECTOR, 2));
    EXPECT_FALSE(cQelTestRightRequest::isHeldByOther(services, Sw::RIGHT_SPEAKER, 3));
    // The timeout is reported once, so a caller must act on it in that step.
    EXPECT_EQ(b.step(services, 1.0f), cQelTestRightRequest::RESULT_IDLE);
}

TEST(TestChannel, ACommandIsDoneOnlyWhenTheAnswerReadsItsCodePlusAHundred) {
    u8 settings[qelLink::kSettingsBlockSize] = {};
    u8 common[qelLink::kCommonBlockSize] = {};
    u8 word[qelLink::kStationWordSize] = {};
    u8 block[qelLink::kStationBlockSize] = {};
    qelLink::initSettingsBlock(settings);
    cQelDataSatellite data(2, settings, common, word, block);
    constexpr u32 kAnswer = 32;
    constexpr u32 kCommand = 47;

    cQelTestCenterCommand c;
    EXPECT_FALSE(c.isDone(&data));
    // 101 finishes command 1; command 3 needs 3 + 100 = 103.
    common[kAnswer] = 101;  // the previous command's answer
    c.send(&data, 3);
    EXPECT_EQ(block[kCommand], 3);
    EXPECT_FALSE(c.isDone(&data));
    common[kAnswer] = 3;
    EXPECT_TRUE(c.isRunning(&data));
    EXPECT_FALSE(c.isDone(&data));
    common[kAnswer] = 103;
    EXPECT_TRUE(c.isDone(&data));

    // The same command again: the center does not run it, and the answer
    // already shows it finished.
    c.send(&data, 3);
    EXPECT_TRUE(c.isDone(&data));
    EXPECT_FALSE(c.isDone(nullptr));
}
