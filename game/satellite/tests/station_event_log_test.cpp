// The station's operator log: each event once, on the frame it happens,
// with the seat's credit after it; what the seat holds when the log starts
// is no event. The seat's blocks are the test's own and no unit system runs.

#include <gtest/gtest.h>

#include <string>

#include "game/common/QelLinkCodec.h"
#include "game/common/cQelArchive.h"
#include "game/common/sQelGesture.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/station/cQelGameControlSatellite.h"

namespace station_event_log_test {

using namespace qelLink;

class NoList : public cQelArchive {
public:
    void makeList() override {}
    u32 getCount() const override { return 0; }
};

class LoggedStation : public cQelGameControlSatellite {
public:
    explicit LoggedStation(s32 station) : cQelGameControlSatellite(station) {}
    cQelArchive* createArchive(const char*) override { return new NoList(); }
};

class StationEventLog : public ::testing::Test {
protected:
    void SetUp() override {
        initSettingsBlock(mSettings);
        resetCommonBlock(mCommon);
        initStationWord(mWord);
        resetStationBlock(mBlock);
        mpSeat = new cQelDataSatellite(kStation, mSettings, mCommon, mWord, mBlock);
        mpCommonData = new cQelDataCommonSatellite(mSettings, mCommon);
        mpControl = new LoggedStation(kStation);
        mpControl->setDataSources(mpSeat, mpCommonData);
        mpControl->init();
        mpControl->start();
    }
    void TearDown() override {
        mpControl->end();
        delete mpControl;
        delete mpCommonData;
        delete mpSeat;
    }
    // What the station logs in one frame.
    std::string frame() {
        testing::internal::CaptureStdout();
        mpControl->update();
        return testing::internal::GetCapturedStdout();
    }
    void pending(u32 medals) { wr32(mBlock, blk::kPayoutPending, medals); }

    static constexpr u32 kStation = 3;
    u8 mSettings[kSettingsBlockSize] = {};
    u8 mCommon[kCommonBlockSize] = {};
    u8 mWord[kStationWordSize] = {};
    u8 mBlock[kStationBlockSize] = {};
    cQelDataSatellite* mpSeat = nullptr;
    cQelDataCommonSatellite* mpCommonData = nullptr;
    LoggedStation* mpControl = nullptr;
};

TEST_F(StationEventLog, ABetAndAFinishedPayoutAreLoggedOnceWithTheCredit) {
    pending(2);  // a payout under way when the log starts is not one it saw start
    frame();
    mpSeat->addCredit(30);
    ASSERT_TRUE(mpSeat->addUnitBet(1, 5));
    EXPECT_NE(frame().find("station ST4: bet 5 on slot 1, credit 25\n"), std::string::npos);
    EXPECT_EQ(frame().find("bet"), std::string::npos);  // the same stake is no new bet

    pending(0);  // the payout seen at the start ends: its size is unknown, so it names what it saw
    EXPECT_NE(frame().find("station ST4: payout of 2 medals finished, credit 25\n"), std::string::npos);
    // A payout of 4 medals paid down one by one is one line when none is left.
    std::string log;
    for (u32 left : {4u, 3u, 2u, 1u, 0u}) {
        pending(left);
        log += frame();
    }
    EXPECT_EQ(log.find("payout of"), log.rfind("payout of")) << log;
    EXPECT_NE(log.find("station ST4: payout of 4 medals finished, credit 25\n"), std::string::npos) << log;
}

// Stakes found at start (the center restores a round a kill cut short) go
// back to the credit, and the log says so: the credit moved with no bet,
// win or payout.
TEST_F(StationEventLog, StakesGivenBackAtStartAreLoggedWithTheCredit) {
    mpSeat->addCredit(48);
    wr16(mBlock, blk::kUnitBets + 2, 10);
    const std::string log = frame();
    EXPECT_EQ(mpSeat->getCredit(), 58u);
    EXPECT_NE(log.find("station ST4: stakes back 10, credit 58\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("bet "), std::string::npos) << log;
    EXPECT_EQ(frame().find("stakes back"), std::string::npos);  // once
}

// A dice square's win: the payout rate's tally counts it as the square
// decides it, and its medals reach the credit frames later. The log's win
// line comes with them, so that the credit it gives holds the win.
TEST_F(StationEventLog, AWinIsLoggedAsItsMedalsReachTheCredit) {
    mpSeat->addCredit(20);
    frame();
    mpSeat->addPayoutDifference(0, 5);  // decided (nothing here without a record node)
    EXPECT_EQ(frame().find("win"), std::string::npos);
    mpSeat->addBoardWin(5);
    const std::string log = frame();
    EXPECT_NE(log.find("station ST4: win 5, credit 25\n"), std::string::npos) << log;
    EXPECT_EQ(frame().find("win"), std::string::npos);  // once
}

// A touch on a small view brings its slot to the main view: the log tells
// which slot each view shows once they change (and a bet after it, in the
// same frame, comes after that line), so that a bet names the slot its
// touch found there. The other seat's views are not the station's.
TEST_F(StationEventLog, TheSlotsInTheViewsAreLoggedAsTheyChangeBeforeABet) {
    sQelGesture gestures;
    frame();
    EXPECT_EQ(frame().find("view"), std::string::npos);  // the slots where they start: no line

    gestures.beginViewSwap(kStation, 1);
    EXPECT_EQ(frame().find("view"), std::string::npos);  // not until the move has ended
    gestures.endViewSwap(kStation);
    mpSeat->addCredit(30);
    ASSERT_TRUE(mpSeat->addUnitBet(1, 10));
    std::string log = frame();
    const size_t views = log.find("station ST4: main view slot 1, upper slot 0, lower slot 2\n");
    EXPECT_NE(views, std::string::npos) << log;
    EXPECT_GT(log.find("station ST4: bet 10 on slot 1, credit 20\n"), views) << log;
    EXPECT_EQ(frame().find("view"), std::string::npos);  // once

    gestures.beginViewSwap(kStation, 2);
    gestures.endViewSwap(kStation);
    log = frame();
    EXPECT_NE(log.find("station ST4: main view slot 2, upper slot 0, lower slot 1\n"), std::string::npos) << log;

    gestures.beginViewSwap(kStation - 1, 1);  // the other seat of the PC
    gestures.endViewSwap(kStation - 1);
    EXPECT_EQ(frame().find("view"), std::string::npos);
}

}  // namespace station_event_log_test
