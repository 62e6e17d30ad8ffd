// The mechanics interface and the hopper control over a driver without a
// port: the test hands the driver the board's replies and steps frames.

#include "game/satellite/mechanics/sQelSatelliteMechaInterface.h"

#include <gtest/gtest.h>

#include <string>

#include "game/common/QelLinkCodec.h"
#include "game/satellite/mechanics/cQelSatelliteMechaAttendant.h"
#include "game/satellite/mechanics/cQelSatelliteMechaCoin.h"
#include "game/satellite/mechanics/cQelSatelliteMechaPayout.h"
#include "game/satellite/mechanics/cQelSatelliteMechaSerial.h"
#include "game/satellite/mechanics/cQelSatelliteMechaSw.h"
#include "game/satellite/sound/cQelSoundSatellite.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/station/cQelGameControlSatellite.h"

using namespace qelLink;

namespace {

class MechaInterface : public testing::Test {
protected:
    void SetUp() override {
        u8* settings = common.getSettingsBlock();
        wr32(settings, set::kCreditLimit, 100000);
        wr32(settings, set::kMaxPayout, 1000);
        settings[set::kBit2] = 1;  // stop by button
        settings[set::kBit3] = 0;
        for (u32 s = 0; s < 2; ++s)
            data[s] = new cQelDataSatellite(s, settings, common.getCommonBlock(), words[s], blocks[s]);
        mecha.openBoard("NOPORT");  // a driver without a port: the test is the board
        mecha.setDataSources(&common, data[0], data[1]);
        mecha.setAttendantTargets(&control[0], &control[1]);
    }
    void TearDown() override {
        for (cQelDataSatellite* d : data) delete d;
    }

    cQelSatelliteMechaSerial& driver() { return *mecha.getDriver(); }
    // The board's reply with these records.
    void board(const std::string& records) {
        const std::string text = "/S\n" + records + "/E\n\x03";
        driver().receiveBytes(reinterpret_cast<const u8*>(text.data()), static_cast<u32>(text.size()));
        ASSERT_EQ(driver().processText(), 1) << records;
    }
    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) mecha.step(1.0f, 30.0f);
    }
    // Brings the interface to running, full frames, both seats.
    void run() {
        mecha.requestStart();
        board("DP:0,0\n");
        frame(3);
        ASSERT_TRUE(mecha.isBoardReady());
        mecha.initSeats(0, 1);
        mecha.enable();
        frame(2);
        ASSERT_EQ(mecha.getConnectionState(), 3);
    }
    // Seat 0 in payout mode with the credit, its payout button pressed, and
    // the hopper's pay command out.
    void startPayout(u32 amount) {
        run();
        mecha.setPayoutMode(0, 1);
        data[0]->addCredit(amount);
        frame();
        press(1, 2);
        frame(2);
    }
    u32 credit(u32 s) const { return data[s]->getCredit(); }
    u32 medalsOut(u32 s) const { return rd32(blocks[s], blk::kMedalsOut); }
    // The center's store holds seat 0 as it is now (the common block's say).
    void storeNow() {
        setStoredSeatCode(common.getCommonBlock(), data[0]->getStation(),
                          encodeStoredSeatCode(credit(0), data[0]->getPayoutPending()));
    }
    cQelSatelliteMechaPayout& payout(u32 s) { return *mecha.getPayout(s); }
    void press(u32 unit, u32 fall) { board("S" + std::to_string(unit) + ":0,0," + std::to_string(fall) + "\n"); }
    void hopper(u32 unit, s32 state, s32 paid, s32 error = 0) {
        board("H" + std::to_string(unit) + ":" + std::to_string(state) + ",0," + std::to_string(paid) + "," +
              std::to_string(error) + "\n");
    }

    // Keeps what the mechanics asked of the seat sound.
    struct Sound : cQelSoundSatellite {
        s32 lastSe[6] = {-1, -1, -1, -1, -1, -1};
        u32 stops[6] = {};
        void requestSatelliteSe(u32 station, s32 number) override { lastSe[station % 6] = number; }
        void stopSeatSounds(u32 station) override { ++stops[station % 6]; }
        s32 getLastSe(u32 station) const { return lastSe[station % 6]; }
        u32 getStopCount(u32 station) const { return stops[station % 6]; }
    } sound;
    cQelDataCommonSatellite common;
    u8 words[2][kStationWordSize] = {};
    u8 blocks[2][kStationBlockSize] = {};
    cQelDataSatellite* data[2] = {};
    cQelGameControlSatellite control[2] = {cQelGameControlSatellite(0), cQelGameControlSatellite(1)};
    sQelSatelliteMechaInterface mecha;
};

}  // namespace

TEST(MechaSw, StateIsRawXorAndEdgesComeFromTheLatchesByBit) {
    cQelSatelliteMechaSw sw;
    sw.apply(0, 0, 0);
    EXPECT_EQ(sw.getState(), 0x23EF);
    sw.apply(0x3FFF, 0x3FFF, 0);
    EXPECT_EQ(sw.getState(), 0x3FFF ^ 0x23EF);
    EXPECT_EQ(sw.getPress(), 0x3C10) << "bits 4 and 10-13 press on a rise";
    EXPECT_EQ(sw.getRelease(), 0x03EF);
    sw.apply(0, 0, 0x3FFF);
    EXPECT_EQ(sw.getPress(), 0x03EF) << "the buttons press on a fall";
    EXPECT_EQ(sw.getRelease(), 0x3C10);
    sw.apply(0xC000, 0xFFFF, 0);
    EXPECT_EQ(sw.getState(), 0x23EF) << "only 14 bits";
}

TEST_F(MechaInterface, SwitchesReachTheSeatsAsStatesAndEdges) {
    run();
    // TEST/ENTER and CANCEL pressed (low), DOWN and UP up (high): the return combination.
    board("S1:180,0,0\n");
    frame();
    EXPECT_TRUE(mecha.isTestReturnHeld(0));
    EXPECT_FALSE(mecha.isTestReturnHeld(1));
    board("S2:0,200,0\n");  // CANCEL's raw bit rose: released
    frame();
    EXPECT_TRUE(mecha.isCancelReleased(1));
    frame();
    EXPECT_FALSE(mecha.isCancelReleased(1)) << "an edge lasts one frame";
}

TEST_F(MechaInterface, CoinsGoToTheTestCountUnderTestControlAndAreDroppedWhenReadingIsOff) {
    run();
    board("Y1:0,3\n");
    frame();
    EXPECT_EQ(data[0]->getCoinsPending(), 3);
    EXPECT_EQ(sound.getLastSe(0), 24);
    mecha.setCoinTestControlEnabled(0, true);
    mecha.setCoinTestBlock(0, false);
    frame();  // the selector opens for the test
    board("Y1:0,2\n");
    frame();
    EXPECT_EQ(driver().getCoinSelector(0), 1);
    EXPECT_EQ(mecha.takeCoinTestCount(0), 2u);
    EXPECT_EQ(data[0]->getCoinsPending(), 3) << "test coins are no credit";
    mecha.getCoinCounter(0)->setReadEnabled(false);
    board("Y1:0,4\n");
    frame();
    EXPECT_EQ(mecha.takeCoinTestCount(0), 0u);
    EXPECT_EQ(data[0]->getCoinsPending(), 3);
    // Medals likewise.
    mecha.setMedalTestControlEnabled(1, true);
    mecha.setMedalTestBlock(1, false);
    frame();
    board("C2:0,6\n");
    frame();
    EXPECT_EQ(mecha.takeMedalTestCount(1), 6u);
    EXPECT_EQ(credit(1), 0u);
}

// The board reports what passed its selector some polls later: what it
// reports after the test mode has taken the seat's selectors, and before
// the test has opened one, passed in play and is the seat's.
TEST_F(MechaInterface, CountsOfPlayReportedOnceTheTestModeOpenedReachTheCredit) {
    struct Device {
        const char* name;
        const char* record;  // the board's count record of seat 0, without the count
        void (sQelSatelliteMechaInterface::*enableTest)(u32, bool);
        void (sQelSatelliteMechaInterface::*blockTest)(u32, bool);
        u32 (sQelSatelliteMechaInterface::*takeTest)(u32);
        u32 (*seatCount)(const cQelDataSatellite&);
    };
    const Device devices[] = {
        {"medals", "C1:0,", &sQelSatelliteMechaInterface::setMedalTestControlEnabled,
         &sQelSatelliteMechaInterface::setMedalTestBlock, &sQelSatelliteMechaInterface::takeMedalTestCount,
         [](const cQelDataSatellite& d) { return d.getCredit(); }},
        {"coins", "Y1:0,", &sQelSatelliteMechaInterface::setCoinTestControlEnabled,
         &sQelSatelliteMechaInterface::setCoinTestBlock, &sQelSatelliteMechaInterface::takeCoinTestCount,
         [](const cQelDataSatellite& d) { return u32{d.getCoinsPending()}; }},
    };
    run();
    for (const Device& d : devices) {
        SCOPED_TRACE(d.name);
        auto report = [&](u32 n) { board(d.record + std::to_string(n) + "\n"); };
        const u32 before = d.seatCount(*data[0]);
        // The test mode opens as the board reports 4, its selector closed.
        (mecha.*d.enableTest)(0, true);
        (mecha.*d.blockTest)(0, true);
        mecha.setTest(0, true);
        data[0]->setLinkFlag(4, true);
        report(4);
        frame();
        report(0);
        frame();
        report(5);
        frame(3);
        EXPECT_EQ(d.seatCount(*data[0]), before + 9);
        EXPECT_EQ((mecha.*d.takeTest)(0), 0u);
        // The test page opens the selector: a report in that very frame still
        // passed the closed one; from the next poll on they are the test's.
        (mecha.*d.blockTest)(0, false);
        report(2);
        frame();
        for (u32 n : {0u, 3u, 0u, 2u}) {
            report(n);
            frame();
        }
        EXPECT_EQ(d.seatCount(*data[0]), before + 11);
        EXPECT_EQ((mecha.*d.takeTest)(0), 5u);
        // Closed again, still in the test: what comes late passed it open.
        (mecha.*d.blockTest)(0, true);
        report(0);
        frame();
        report(1);
        frame();
        EXPECT_EQ((mecha.*d.takeTest)(0), 1u);
        // The test mode closes and opens again: play's counts are the seat's again.
        (mecha.*d.enableTest)(0, false);
        mecha.setTest(0, false);
        data[0]->setLinkFlag(4, false);
        frame();
        (mecha.*d.enableTest)(0, true);
        mecha.setTest(0, true);
        data[0]->setLinkFlag(4, true);
        report(0);
        frame();
        report(6);
        frame();
        EXPECT_EQ(d.seatCount(*data[0]), before + 17);
        EXPECT_EQ((mecha.*d.takeTest)(0), 0u);
        (mecha.*d.enableTest)(0, false);
        mecha.setTest(0, false);
        data[0]->setLinkFlag(4, false);
        report(0);
        frame();
    }
}

// While the seat's test mode runs (its link flag, whether or not a test
// page holds the selector) the selector takes nothing for play, and the seat
// counts no medal inserted then; what the board reports late of play's is
// the seat's.
TEST_F(MechaInterface, MedalsInsertedWhileTheTestModeRunsAreNoCreditLateOnesOfPlayAre) {
    run();
    frame();
    ASSERT_EQ(driver().getMedalSelector(0), 1) << "open in play";
    const u32 before = credit(0);
    data[0]->setLinkFlag(4, true);
    board("C1:0,3\n");  // passed the selector before the test mode opened
    frame();
    EXPECT_EQ(driver().getMedalSelector(0), 0) << "closed for play in the test mode";
    EXPECT_EQ(credit(0), before + 3);
    // The seat takes no medal from the selector as such in the test mode.
    data[0]->addMedals(5);
    EXPECT_EQ(credit(0), before + 3);
    data[0]->setLinkFlag(4, false);
    board("C1:0,0\n");
    frame();
    EXPECT_EQ(driver().getMedalSelector(0), 1) << "open again";
    data[0]->addMedals(5);
    EXPECT_EQ(credit(0), before + 8);
}

TEST_F(MechaInterface, CoinsOfPlayWaitingForRoomStayTheSeatsThroughACoinTest) {
    run();
    board("Y1:0,250\n");
    frame();
    board("Y1:0,20\n");  // no room: they wait in the counter
    frame();
    ASSERT_EQ(data[0]->getCoinsPending(), 250);
    ASSERT_EQ(mecha.getCoinCounter(0)->getCount(), 20u);
    mecha.setCoinTestControlEnabled(0, true);
    mecha.setCoinTestBlock(0, false);
    frame();
    board("Y1:0,3\n");
    frame();
    EXPECT_EQ(mecha.takeCoinTestCount(0), 3u);
    mecha.setCoinTestControlEnabled(0, false);
    data[0]->exchangeCoins(100);
    frame();
    EXPECT_EQ(data[0]->getCoinsPending(), 170) << "the twenty waiting came in";
}

TEST_F(MechaInterface, TheCoinSelectorClosesBeforeCoinsPendingCanWrap) {
    run();
    board("Y1:0,200\n");
    frame();
    EXPECT_EQ(data[0]->getCoinsPending(), 200);
    EXPECT_EQ(driver().getCoinSelector(0), 1);
    board("Y1:0,40\n");
    frame();
    EXPECT_EQ(data[0]->getCoinsPending(), 240);
    EXPECT_EQ(driver().getCoinSelector(0), 0) << "closed with fewer than the headroom left";
    board("Y1:0,20\n");  // coins still in the chute
    frame();
    EXPECT_EQ(data[0]->getCoinsPending(), 240) << "what would not fit waits";
    EXPECT_EQ(mecha.getCoinCounter(0)->getCount(), 20u);
    data[0]->exchangeCoins(100);
    frame();
    EXPECT_EQ(data[0]->getCoinsPending(), 160) << "and comes in once there is room";
}

TEST_F(MechaInterface, MedalSelectorClosesAtHalfTheCreditLimitYetCountedMedalsReachTheCredit) {
    wr32(common.getSettingsBlock(), set::kCreditLimit, 1001);
    run();
    data[0]->addCredit(499);
    frame();
    EXPECT_EQ(driver().getMedalSelector(0), 1);
    data[0]->addCredit(1);  // 500 = 1001 / 2
    frame();
    EXPECT_EQ(driver().getMedalSelector(0), 0);
    board("C1:0,7\n");
    frame();
    EXPECT_EQ(credit(0), 507u);
    EXPECT_EQ(sound.getLastSe(0), 5);
}

TEST_F(MechaInterface, SilentBoardIsReopenedTwiceThenError60AndStillFoundWhenItComesLate) {
    mecha.requestStart();
    frame();  // 0 -> 1
    int frames = 0;
    while (mecha.getConnectionState() != 5 && frames < 1000) {
        frame();
        ++frames;
    }
    EXPECT_EQ(frames, 150 + 1);  // the wait, then the retry step
    EXPECT_EQ(mecha.getRetryCount(), 1u);
    frame(30);
    EXPECT_EQ(mecha.getConnectionState(), 1) << "reopened after the pause";
    while (mecha.getRetryCount() < 3 && frames < 2000) {
        frame();
        ++frames;
    }
    EXPECT_EQ(mecha.getComErrorNumber(0), 0);
    frame();
    EXPECT_EQ(mecha.getComErrorNumber(0), 60);
    EXPECT_EQ(mecha.getComErrorNumber(1), 60);
    EXPECT_TRUE(driver().getComError(1));
    EXPECT_EQ(mecha.getConnectionState(), 5) << "the port keeps being reopened";
    frame(30);
    EXPECT_EQ(mecha.getConnectionState(), 1);
    EXPECT_TRUE(driver().isPollOpen()) << "a reopened port polls again";
    board(":V,late,3.1\nDP:5,0\n");
    frame();
    EXPECT_EQ(mecha.getConnectionState(), 2);
    frame();
    EXPECT_TRUE(mecha.isBoardReady());
    EXPECT_STREQ(mecha.getBoardVersion(), "3.1");
    EXPECT_EQ(mecha.getDipSwitches(), 5);
    EXPECT_EQ(mecha.getComErrorNumber(0), 60) << "the latched error stays";
}

TEST_F(MechaInterface, CreditAboveTheMaximumPayoutPaysTheMaximumAndCallsTheAttendant) {
    run();
    mecha.setPayoutMode(0, 1);
    data[0]->addCredit(1200);
    frame();
    EXPECT_EQ(payout(0).getStatus(), cQelSatelliteMechaPayout::STATUS_READY);
    press(1, 2);
    frame(2);
    EXPECT_EQ(driver().getHopperCommand(0).mCode, 1);
    EXPECT_EQ(driver().getHopperCommand(0).mValue, 1000);
    // Only what the hopper pays waits for it; the rest stays credit.
    EXPECT_EQ(data[0]->getPayoutPending(), 1000u);
    EXPECT_EQ(credit(0), 200u);
    hopper(1, 1, 400);
    frame();
    EXPECT_EQ(medalsOut(0), 400u);
    hopper(1, 2, 1000);
    frame();
    hopper(1, 2, 1000);
    frame();
    EXPECT_EQ(driver().getHopperCommand(0).mCode, 2);
    EXPECT_EQ(mecha.getAttendant(0)->getKind(), -1);
    hopper(1, 0, 1000);
    frame();
    EXPECT_EQ(driver().getHopperCommand(0).mCode, 0);
    EXPECT_EQ(medalsOut(0), 1000u);
    EXPECT_EQ(credit(0), 200u);
    EXPECT_EQ(data[0]->getPayoutPending(), 0u);
    EXPECT_EQ(mecha.getAttendant(0)->getKind(), 1);
    EXPECT_TRUE(control[0].isHeldForAttendant());
    EXPECT_TRUE(data[0]->testLinkFlag(0x40));
}

// The station's end-of-play check: the attendant is called for a seat whose
// free credit has reached the credit limit (not below it), and a medal
// selector's fault that the board reports is latched only by a check.
TEST_F(MechaInterface, TheEndOfPlayCheckCallsTheAttendantAtTheCreditLimitAndLatchesTheMedalSelectorsFault) {
    wr32(common.getSettingsBlock(), set::kCreditLimit, 500);
    run();
    data[0]->addCredit(499);
    mecha.requestEndOfPlayCheck(0);
    frame();
    EXPECT_EQ(mecha.getAttendant(0)->getKind(), cQelSatelliteMechaAttendant::KIND_NONE);
    data[0]->addCredit(1);
    frame();
    EXPECT_EQ(mecha.getAttendant(0)->getKind(), cQelSatelliteMechaAttendant::KIND_NONE) << "only at a check";
    mecha.requestEndOfPlayCheck(0);
    frame();
    EXPECT_EQ(mecha.getAttendant(0)->getKind(), cQelSatelliteMechaAttendant::KIND_CREDIT_LIMIT);
    EXPECT_TRUE(control[0].isHeldForAttendant());

    board("ST:0,0,2\n");  // seat 1's medal selector at fault
    frame(2);
    EXPECT_EQ(driver().getMedalError(1), 0);
    mecha.requestEndOfPlayCheck(1);
    frame(2);
    EXPECT_NE(driver().getMedalError(1), 0);
    EXPECT_EQ(mecha.getAttendant(1)->getKind(), cQelSatelliteMechaAttendant::KIND_NONE);
}

TEST_F(MechaInterface, WithTheOverLimitFlagTheAttendantIsCalledAtOnceAndTheHopperStaysIdle) {
    common.getSettingsBlock()[set::kBit3] = 1;
    run();
    mecha.setPayoutMode(0, 1);
    data[0]->addCredit(1200);
    frame();
    press(1, 2);
    frame(3);
    EXPECT_NE(driver().getHopperCommand(0).mCode, 1);
    EXPECT_EQ(credit(0), 1200u);
    EXPECT_EQ(mecha.getAttendant(0)->getKind(), 1);
    EXPECT_EQ(sound.getStopCount(0), 1u);
}

// The station's enable lets a payout start or not; once started it pays on
// to its end whatever the enable does, and the station is held meanwhile.
TEST_F(MechaInterface, APayoutStartsOnlyWhileEnabledAndHoldsItsStationToItsEnd) {
    run();
    mecha.setPayoutMode(0, 1);
    mecha.setHopperPayoutEnabled(0, false);
    data[0]->addCredit(30);
    frame();
    press(1, 2);
    frame(2);
    EXPECT_NE(driver().getHopperCommand(0).mCode, 1) << "no payout while disabled";
    EXPECT_EQ(credit(0), 30u);
    EXPECT_FALSE(control[0].isHeldForPayout());
    mecha.setHopperPayoutEnabled(0, true);
    press(1, 2);
    frame(2);
    EXPECT_EQ(driver().getHopperCommand(0).mCode, 1);
    EXPECT_EQ(driver().getHopperCommand(0).mValue, 30);
    EXPECT_TRUE(control[0].isHeldForPayout());
    EXPECT_FALSE(control[1].isHeldForPayout());
    // Disabled while it pays (the station rebuilds itself): it pays on.
    mecha.setHopperPayoutEnabled(0, false);
    hopper(1, 1, 12);
    frame();
    EXPECT_EQ(driver().getHopperCommand(0).mCode, 1);
    EXPECT_EQ(data[0]->getPendingPayout(), 18u);
    hopper(1, 2, 30);
    frame();
    hopper(1, 2, 30);
    frame();
    EXPECT_TRUE(control[0].isHeldForPayout());
    hopper(1, 0, 30);
    frame();
    EXPECT_EQ(medalsOut(0), 30u);
    EXPECT_EQ(credit(0), 0u);
    EXPECT_EQ(data[0]->getPendingPayout(), 0u);
    EXPECT_FALSE(control[0].isHeldForPayout());
    // Forbidden by the mode, a payout that runs stops and gives the rest back.
    mecha.setHopperPayoutEnabled(0, true);
    data[0]->addCredit(40);
    frame();
    press(1, 2);
    frame(2);
    ASSERT_EQ(driver().getHopperCommand(0).mValue, 40);
    mecha.setPayoutMode(0, 0);
    hopper(1, 1, 4);
    frame();
    hopper(1, 1, 5);
    frame();
    EXPECT_EQ(driver().getHopperCommand(0).mCode, 0) << "stopped";
    hopper(1, 2, 5);
    frame();
    EXPECT_EQ(driver().getHopperCommand(0).mCode, 2);
    hopper(1, 0, 5);
    frame();
    EXPECT_EQ(medalsOut(0), 35u);
    EXPECT_EQ(credit(0), 35u);
    EXPECT_FALSE(control[0].isHeldForPayout());
}

TEST_F(MechaInterface, PayoutButtonStopsThePayoutCountsThePaidPartAndReturnsTheRest) {
    startPayout(300);
    hopper(1, 1, 120);
    frame();
    press(1, 2);  // again, while paying
    frame();
    EXPECT_TRUE(mecha.isInterrupted(0));
    hopper(1, 1, 130);
    frame();
    EXPECT_EQ(driver().getHopperCommand(0).mCode, 0) << "stopped";
    EXPECT_EQ(driver().getHopperCommand(0).mValue, 300);
    hopper(1, 2, 131);  // one more medal was on its way
    frame();
    hopper(1, 0, 131);
    frame();
    EXPECT_EQ(medalsOut(0), 131u);
    EXPECT_EQ(credit(0), 169u);
    EXPECT_EQ(data[0]->getPayoutPending(), 0u);
    EXPECT_EQ(mecha.getAttendant(0)->getKind(), -1);
}

// A program killed while its hopper paid leaves the payout to the board,
// which reports its amount and count to the next start. The seat's credit
// from the store still holds what the store had not seen paid (here 100 of
// an amount of 140: it saw 40 paid); the board has paid 60 (still paying,
// ended and not acknowledged, or acknowledged and not closed).
class LeftPayout : public MechaInterface, public testing::WithParamInterface<char> {};

TEST_P(LeftPayout, GoesOnFromTheBoardsCount) {
    const char state = GetParam();
    run();
    data[0]->addCredit(100);
    board(std::string("H1:") + state + ",140,60,0\n");
    frame();
    EXPECT_EQ(medalsOut(0), 20u) << "the medals paid since the store's last look";
    if (state != '0') {
        EXPECT_EQ(credit(0), 0u);
        EXPECT_EQ(data[0]->getPayoutPending(), 80u) << "the amount less the board's count";
        EXPECT_TRUE(control[0].isHeldForPayout());
    }
    u32 paid = 60;
    if (state == '1') {
        // The mode allows no payout yet: the payout is stopped.
        board("H1:1,140,63,0\n");
        frame();
        EXPECT_EQ(driver().getHopperCommand(0).mCode, 0);
        paid = 65;
        board("H1:2,140,65,0\n");
        frame();
    }
    if (state != '0') {
        board("H1:2,140," + std::to_string(paid) + ",0\n");
        frame();
        EXPECT_EQ(driver().getHopperCommand(0).mCode, 2) << "acknowledged";
    }
    // Idle (for '0' the board's next report, the same again): the payout
    // is over.
    board("H1:0,140," + std::to_string(paid) + ",0\n");
    frame();
    EXPECT_EQ(driver().getHopperCommand(0).mCode, 0);
    EXPECT_EQ(40 + medalsOut(0), paid) << "every medal the board paid booked once";
    EXPECT_EQ(credit(0), 140 - paid) << "what it did not pay is credit again";
    EXPECT_EQ(data[0]->getPayoutPending(), 0u);
    EXPECT_FALSE(control[0].isHeldForPayout());
    // The closed payout's reports change nothing more.
    board("H1:0,0,0,0\n");
    frame(2);
    EXPECT_EQ(credit(0), 140 - paid);
    EXPECT_EQ(40 + medalsOut(0), paid);
}

INSTANTIATE_TEST_SUITE_P(BoardStates, LeftPayout, testing::Values('1', '2', '0'));

// A payout taken up while the board pays, which then stands still short of
// its amount without an error (a host before this one told it to stop):
// ended or idle, the payout is over and the rest is credit again.
class EndedShort : public MechaInterface, public testing::WithParamInterface<char> {};

TEST_P(EndedShort, APayoutTakenUpIsOver) {
    const std::string stood(1, GetParam());
    run();
    mecha.setPayoutMode(0, 1);
    data[0]->addCredit(100);
    board("H1:1,140,60,0\n");
    frame();
    for (const std::string& state : {stood, stood, std::string("0"), std::string("0")}) {
        board("H1:" + state + ",140,70,0\n");
        frame();
    }
    EXPECT_EQ(driver().getHopperCommand(0).mCode, 0) << "closed";
    EXPECT_EQ(medalsOut(0), 30u) << "the store saw 40 of the 70 paid";
    EXPECT_EQ(credit(0), 70u);
    EXPECT_EQ(data[0]->getPayoutPending(), 0u);
    EXPECT_NE(payout(0).getStatus(), cQelSatelliteMechaPayout::STATUS_PAYING);
    EXPECT_FALSE(control[0].isHeldForPayout());
}

INSTANTIATE_TEST_SUITE_P(BoardStates, EndedShort, testing::Values('2', '0'));

// A seat the center serves pays a medal at a time in step with the
// center's store: a medal goes from the credit into the pending, the
// hopper is asked for it once the store holds that, the board keeps the
// medal's amount and count until the store has seen it paid, and the next
// medal waits until the board has forgotten it, so that a kill anywhere in
// between finds the medal on the board or in the store.
TEST_F(MechaInterface, AServedSeatPaysAMedalAtATimeInStepWithTheStore) {
    mecha.setCenterServed(true);
    u8 message[kInitialSettingsSize] = {};
    ASSERT_TRUE(data[0]->decodeSeatMessage(message, sizeof message));
    ASSERT_TRUE(data[1]->decodeSeatMessage(message, sizeof message));
    startPayout(30);
    EXPECT_EQ(payout(0).getStatus(), cQelSatelliteMechaPayout::STATUS_PAYING);
    EXPECT_EQ(payout(0).getAmount(), 30u);
    EXPECT_EQ(data[0]->getPayoutPending(), 1u);
    EXPECT_EQ(credit(0), 29u);
    EXPECT_NE(driver().getHopperCommand(0).mCode, 1) << "the store does not hold the medal yet";
    storeNow();
    frame(2);
    EXPECT_EQ(driver().getHopperCommand(0).mCode, 1);
    EXPECT_EQ(driver().getHopperCommand(0).mValue, 1);
    board("H1:1,1,0,0\n");
    frame();
    board("H1:2,1,1,0\n");
    frame();
    board("H1:2,1,1,0\n");
    frame();
    EXPECT_EQ(driver().getHopperCommand(0).mCode, 2);
    board("H1:0,1,1,0\n");
    frame(3);
    EXPECT_EQ(medalsOut(0), 1u);
    EXPECT_EQ(credit(0), 29u);
    EXPECT_EQ(data[0]->getPayoutPending(), 0u);
    EXPECT_EQ(payout(0).getStatus(), cQelSatelliteMechaPayout::STATUS_PAYING) << "29 to go";
    EXPECT_EQ(driver().getHopperCommand(0).mCode, 2) << "the board keeps the medal until the store has seen it paid";
    storeNow();
    frame();
    EXPECT_EQ(driver().getHopperCommand(0).mCode, 0);
    frame(3);
    EXPECT_EQ(data[0]->getPayoutPending(), 0u) << "the next medal waits until the board has forgotten this one";
    board("H1:0,0,0,0\n");
    frame(2);
    EXPECT_EQ(data[0]->getPayoutPending(), 1u);
    EXPECT_EQ(credit(0), 28u);
    EXPECT_NE(driver().getHopperCommand(0).mCode, 1);

    // Given up before the store held the medal: the hopper is not asked
    // for it, it goes back, and the payout ends once the store holds that.
    mecha.setPayoutMode(0, 0);
    frame(2);
    EXPECT_EQ(credit(0), 29u);
    EXPECT_EQ(data[0]->getPayoutPending(), 0u);
    EXPECT_EQ(medalsOut(0), 1u);
    EXPECT_NE(driver().getHopperCommand(0).mCode, 1);
    storeNow();
    frame(2);
    EXPECT_EQ(payout(0).getStatus(), cQelSatelliteMechaPayout::STATUS_IDLE);
    EXPECT_EQ(driver().getHopperCommand(0).mCode, 0);
}

// A served seat killed, alone or with its center, takes the payout its
// board holds up from the store's pending medals (the restored credit's
// share that waits for the hopper): the store saw paid the amount less
// those, or all the board paid when it held none (it had seen the end).
// Capped payouts alike: the rest above the limit is credit throughout.
struct StoredPayout {
    const char* what;
    u32 credit;  // restored: the store's credit and pending added
    u32 pending;  // of it, what the store held as waiting for the hopper
    const char* report;  // the board's
    u32 booked;  // medals out booked now
    u32 left;  // the credit at the end
};

class ResumeFromStore : public MechaInterface, public testing::WithParamInterface<StoredPayout> {};

TEST_P(ResumeFromStore, BooksWhatTheStoreHadNotSeenPaid) {
    const StoredPayout& c = GetParam();
    mecha.setCenterServed(true);
    u8 message[kInitialSettingsSize] = {};
    wr32(message, kSeatRecordOffset, c.credit);
    wr16(message, kSeatRecordOffset + kSeatPendingOffset, c.pending);
    ASSERT_TRUE(data[0]->decodeSeatMessage(message, sizeof message));
    ASSERT_TRUE(data[1]->decodeSeatMessage(message, sizeof message));
    run();
    board(std::string("H1:") + c.report + "\n");
    frame();
    // The board's payout runs to its end.
    const std::string amount = std::string(c.report).substr(2, std::string(c.report).find(',', 2) - 2);
    for (const char* state : {"2", "2", "0", "0"}) {
        board("H1:" + std::string(state) + "," + amount + "," + amount + ",0\n");
        frame();
    }
    EXPECT_EQ(medalsOut(0), c.booked) << c.what;
    EXPECT_NE(driver().getHopperCommand(0).mCode, 0) << c.what << ": the store has not seen the payout end";
    storeNow();
    frame(2);
    EXPECT_EQ(driver().getHopperCommand(0).mCode, 0) << c.what;
    EXPECT_EQ(credit(0), c.left) << c.what;
    EXPECT_EQ(data[0]->getPayoutPending(), 0u) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResumeFromStore,
    testing::Values(StoredPayout{"an ended payout the store held open, none seen paid", 18, 18, "0,18,18,0", 18, 0},
                    StoredPayout{"a payout the store had seen end", 0, 0, "0,18,18,0", 0, 0},
                    StoredPayout{"a capped payout, none seen paid", 1200, 1000, "1,1000,300,0", 1000, 200},
                    StoredPayout{"a capped payout, 400 seen paid", 800, 600, "2,1000,1000,0", 600, 200},
                    StoredPayout{"a capped payout the store had seen end", 200, 0, "0,1000,1000,0", 0, 200}));

TEST_F(MechaInterface, EndedWhileIdleIsAcknowledgedWithoutTouchingTheCredit) {
    run();
    data[0]->addCredit(50);
    hopper(1, 2, 7);
    frame();
    frame();
    EXPECT_EQ(driver().getHopperCommand(0).mCode, 2);
    EXPECT_EQ(driver().getHopperCommand(0).mValue, 0);
    hopper(1, 0, 7);
    frame();
    EXPECT_EQ(driver().getHopperCommand(0).mCode, 0);
    EXPECT_EQ(credit(0), 50u);
    EXPECT_EQ(medalsOut(0), 0u);
}

TEST_F(MechaInterface, PaidCountsAreBookedUpToTheAmountAndOnlyOnce) {
    startPayout(100);
    struct Step {
        s32 paid;
        u32 out;
    };
    // A count that falls books nothing, nor does its way back; past the amount nothing more.
    for (const Step st : {Step{40, 40}, Step{10, 40}, Step{35, 40}, Step{60, 60}, Step{90, 90}}) {
        hopper(1, 1, st.paid);
        frame();
        EXPECT_EQ(medalsOut(0), st.out) << st.paid;
    }
    EXPECT_EQ(payout(0).getDipCount(), 2u);
    hopper(1, 1, 250, 3);  // overpaid
    frame();
    EXPECT_EQ(medalsOut(0), 100u);
    EXPECT_EQ(data[0]->getPayoutPending(), 0u);
    EXPECT_EQ(credit(0), 0u);
}

TEST_F(MechaInterface, ARunawayHopperIsCountedUntilItStandsStillThenTheRestReturns) {
    startPayout(100);
    hopper(1, 1, 20);
    frame();
    mecha.getDriver()->setHopperEnable(0, true);
    hopper(1, 1, 30, 2);
    frame(2);
    EXPECT_EQ(mecha.getHopperErrorNumber(0), 3);
    EXPECT_EQ(payout(0).getState(), 8u);
    EXPECT_EQ(credit(0), 0u) << "nothing returns while the hopper runs";
    hopper(1, 1, 45, 2);
    frame();
    EXPECT_EQ(medalsOut(0), 45u);
    hopper(1, 0, 48, 2);
    frame();
    EXPECT_EQ(medalsOut(0), 48u);
    EXPECT_EQ(credit(0), 52u);
    EXPECT_EQ(data[0]->getPayoutPending(), 0u);
    EXPECT_EQ(payout(0).getState(), 0u);
}

TEST_F(MechaInterface, HopperTestCountsWhatTheHopperPays) {
    run();
    mecha.setTest(0, true);
    mecha.setHopperTest(0, true);
    frame();
    EXPECT_TRUE(mecha.isHopperTestRunning(0));
    EXPECT_EQ(driver().getHopperCommand(0).mCode, 1);
    hopper(1, 1, 5);
    frame();
    hopper(1, 1, 9);
    frame();
    EXPECT_EQ(mecha.getHopperTestCount(0), 9u);
    mecha.setHopperTest(0, false);
    frame();
    EXPECT_EQ(driver().getHopperCommand(0).mCode, 0);
    hopper(1, 2, 9);
    frame();
    hopper(1, 0, 9);
    frame();
    EXPECT_FALSE(mecha.isHopperTestRunning(0));
    EXPECT_EQ(credit(0), 0u);
}

TEST_F(MechaInterface, AGameBlockClosesTheMedalSelectorAndMedalsOnTheirWayStillCount) {
    run();
    frame();
    EXPECT_EQ(driver().getMedalSelector(0), 1);
    mecha.setMedalGameBlock(0, true);
    frame();
    EXPECT_EQ(driver().getMedalSelector(0), 0);
    EXPECT_EQ(driver().getMedalSelector(1), 1) << "the other seat takes medals";
    board("C1:0,4\n");  // medals that passed before the selector closed
    frame();
    EXPECT_EQ(credit(0), 4u);
}
