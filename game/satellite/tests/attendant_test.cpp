// The attendant call: from the call the mechanics interface raises, through
// its screen and the attendant's TEST/ENTER button, to the settle that
// moves the credit into the paid-out total and records it. The screen runs
// on a unit system with test layouts; the board is the test's replies.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/scene/sUnit.h"
#include "game/common/QelLinkCodec.h"
#include "game/common/uExtGUICounter.h"
#include "game/satellite/mechanics/cQelSatelliteMechaAttendant.h"
#include "game/satellite/mechanics/cQelSatelliteMechaSerial.h"
#include "game/satellite/mechanics/sQelSatelliteMechaInterface.h"
#include "game/satellite/screens/uQelGuiAttendant.h"
#include "game/satellite/sound/cQelSoundSatellite.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/station/cQelGameControlSatellite.h"
#include "testing/WidgetLayout.h"

namespace attendant_test {

using namespace qelLink;

// The attendant call with its touch block and its credit records kept.
class Attendant : public cQelSatelliteMechaAttendant {
public:
    using cQelSatelliteMechaAttendant::cQelSatelliteMechaAttendant;
    void blockTouch(bool on) override { mTouch.push_back(on); }
    void recordCredit(s32 kind, u32 amount) override { mRecords.emplace_back(kind, amount); }
    std::vector<bool> mTouch;
    std::vector<std::pair<s32, u32>> mRecords;
};

class Mecha : public sQelSatelliteMechaInterface {
public:
    cQelSatelliteMechaAttendant* createAttendant(s32 station) override { return new Attendant(station, this); }
};

class AttendantCall : public testing::Test {
protected:
    void SetUp() override {
        widget_test::LayoutDesc base;
        base.mParts = {"insanm"};
        mResources.put(uQelGuiAttendant::kBaseLayout, base);
        widget_test::LayoutDesc number;
        number.mParts = {"insnum_1", "insnum_2", "insnum_3", "insnum_4", "insnum_5", "insnum_6"};
        mResources.put(uQelGuiAttendant::kNumberLayout, number);

        u8* settings = common.getSettingsBlock();
        wr32(settings, set::kCreditLimit, 100000);
        wr32(settings, set::kMaxPayout, 1000);
        settings[set::kBit2] = 1;
        settings[set::kBit3] = 0;
        for (u32 s = 0; s < 2; ++s)
            data[s] = new cQelDataSatellite(s, settings, common.getCommonBlock(), words[s], blocks[s]);
        mecha.openBoard("NOPORT");
        mecha.setDataSources(&common, data[0], data[1]);
        mecha.setAttendantTargets(&control[0], &control[1]);
        mecha.requestStart();
        board("DP:0,0\n");
        frame(3);
        mecha.initSeats(0, 1);
        mecha.enable();
        frame(2);
        ASSERT_EQ(mecha.getConnectionState(), 3);
    }
    void TearDown() override {
        for (cQelDataSatellite* d : data) delete d;
    }

    void board(const std::string& records) {
        const std::string text = "/S\n" + records + "/E\n\x03";
        cQelSatelliteMechaSerial& d = *mecha.getDriver();
        d.receiveBytes(reinterpret_cast<const u8*>(text.data()), static_cast<u32>(text.size()));
        ASSERT_EQ(d.processText(), 1) << records;
    }
    // Frames as the game runs them: the mechanics, then the unit passes.
    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            mecha.step(1.0f, 30.0f);
            units.update();
            units.updatePassB();
        }
    }
    void releaseTest(u32 seat = 0) { board("S" + std::to_string(seat + 1) + ":0,64,0\n"); }
    Attendant& call(u32 seat = 0) { return static_cast<Attendant&>(*mecha.getAttendant(seat)); }
    u32 credit(u32 seat = 0) const { return data[seat]->getCredit(); }
    u32 medalsOut(u32 seat = 0) const { return rd32(blocks[seat], blk::kMedalsOut); }
    void hopper(s32 state, s32 paid) { board("H1:" + std::to_string(state) + ",0," + std::to_string(paid) + ",0\n"); }

    struct Sound : cQelSoundSatellite {
        void requestSatelliteSe(u32, s32) override {}
        void stopSeatSounds(u32) override {}
    } sound;
    sGUI gui{sGUI::Values{64, 4096, 4096, 1}};
    widget_test::Resources mResources;
    sUnit units{16, 64};
    cQelDataCommonSatellite common;
    u8 words[2][kStationWordSize] = {};
    u8 blocks[2][kStationBlockSize] = {};
    cQelDataSatellite* data[2] = {};
    cQelGameControlSatellite control[2] = {cQelGameControlSatellite(0), cQelGameControlSatellite(1)};
    Mecha mecha;
};

TEST_F(AttendantCall, AnOverLimitPayoutIsPaidByHandAndTheCreditMovesIntoThePaidTotal) {
    mecha.setPayoutMode(0, 1);
    data[0]->addCredit(1200);
    frame();
    board("S1:0,0,2\n");  // the payout button
    frame(2);
    hopper(1, 400);
    frame();
    hopper(2, 1000);
    frame();
    hopper(2, 1000);
    frame();
    hopper(0, 1000);
    frame();
    ASSERT_EQ(call().getKind(), cQelSatelliteMechaAttendant::KIND_PAYOUT);
    EXPECT_EQ(credit(), 200u);
    EXPECT_EQ(medalsOut(), 1000u);
    const u32 ledger = credit() + medalsOut();

    // The screen opens with the credit to pay and blocks the touch screen.
    frame(3);
    uQelGuiAttendant* screen = call().getScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(call().getCreditToPay(), 200u);
    EXPECT_EQ(screen->getCredit(), 200u);
    EXPECT_EQ(screen->getKind(), 1);
    EXPECT_EQ(screen->getDrawView(), 0x20u);
    ASSERT_NE(screen->getCounter(), nullptr);
    EXPECT_EQ(static_cast<uExtGUICounter*>(screen->getCounter())->getValue(), 200u);
    EXPECT_TRUE(screen->isOpened());
    EXPECT_EQ(call().mTouch, std::vector<bool>{true});
    EXPECT_TRUE(data[0]->testLinkFlag(0x40));
    EXPECT_TRUE(control[0].isHeldForAttendant());

    // The call waits for the attendant as long as it takes.
    frame(100);
    EXPECT_EQ(call().getStep(), 3);
    EXPECT_TRUE(call().mRecords.empty());

    // The attendant's key: the screen closes, the credit is cleared into
    // the paid-out total and recorded as a payout (kind 3).
    releaseTest();
    frame(5);
    EXPECT_EQ(call().getScreen(), nullptr);
    EXPECT_EQ(call().mTouch, (std::vector<bool>{true, false}));
    EXPECT_EQ(call().getKind(), -1);
    EXPECT_EQ(credit(), 0u);
    EXPECT_EQ(medalsOut(), 1200u);
    EXPECT_EQ(credit() + medalsOut(), ledger);
    EXPECT_EQ(call().mRecords, (std::vector<std::pair<s32, u32>>{{3, 200}}));
    EXPECT_FALSE(data[0]->testLinkFlag(0x40));
    EXPECT_FALSE(control[0].isHeldForAttendant());
}

TEST_F(AttendantCall, ACreditLimitCallShowsItsDigitsAndRecordsKindTwo) {
    struct Case {
        u32 credit;
        u32 digits;
    };
    for (const Case c : {Case{12345, 5}, Case{7, 1}, Case{999999, 6}}) {
        data[0]->addCredit(c.credit);
        call().start(cQelSatelliteMechaAttendant::KIND_CREDIT_LIMIT);
        frame(3);
        ASSERT_NE(call().getScreen(), nullptr) << c.credit;
        EXPECT_EQ(uQelGuiAttendant::shownDigits(call().getCreditToPay()), c.digits);
        releaseTest();
        frame(5);
        EXPECT_EQ(call().mRecords.back(), (std::pair<s32, u32>{2, c.credit}));
        EXPECT_EQ(credit(), 0u);
    }
    EXPECT_EQ(uQelGuiAttendant::shownDigits(1000000), 6u);
    EXPECT_EQ(uQelGuiAttendant::shownDigits(0), 1u);
}

TEST_F(AttendantCall, ReleasingTestBeforeTheScreenOpenedDoesNotCloseIt) {
    data[0]->addCredit(50);
    call().start(cQelSatelliteMechaAttendant::KIND_CREDIT_LIMIT);
    releaseTest();  // seen in the frame that opens the call
    frame(1);
    EXPECT_LT(call().getStep(), 3);
    frame(3);
    EXPECT_EQ(call().getStep(), 3);
    EXPECT_TRUE(call().mRecords.empty());
    EXPECT_EQ(credit(), 50u);
}

// The recorded amount is what the seat cleared: nothing while an amount
// waits to be revealed, and the whole credit above what the screen shows.
TEST_F(AttendantCall, TheRecordedAmountIsWhatTheSeatCleared) {
    data[0]->addCredit(100);
    data[0]->settleJpChallenge(1, 40);  // 40 wait to be revealed
    const u32 ledger = credit() + medalsOut();
    call().start(cQelSatelliteMechaAttendant::KIND_CREDIT_LIMIT);
    frame(3);
    EXPECT_EQ(call().getCreditToPay(), 100u);
    releaseTest();
    frame(5);
    EXPECT_EQ(call().mRecords.back(), (std::pair<s32, u32>{2, 0}));
    EXPECT_EQ(credit(), 140u) << "nothing cleared, nothing lost";
    EXPECT_EQ(credit() + medalsOut(), ledger);

    // Seat 1 with more credit than the screen shows.
    data[1]->addCredit(1200000);
    call(1).start(cQelSatelliteMechaAttendant::KIND_CREDIT_LIMIT);
    frame(3);
    ASSERT_NE(call(1).getScreen(), nullptr);
    EXPECT_EQ(call(1).getScreen()->getDrawView(), 0x800u);
    EXPECT_EQ(static_cast<uExtGUICounter*>(call(1).getScreen()->getCounter())->getValue(), 999999u);
    releaseTest(1);
    frame(5);
    EXPECT_EQ(call(1).mRecords.back(), (std::pair<s32, u32>{2, 1200000}));
    EXPECT_EQ(credit(1), 0u);
    EXPECT_EQ(medalsOut(1), 1200000u);
}

}  // namespace attendant_test
