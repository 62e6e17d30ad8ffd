// The cash entry panel of a station with the seat's blocks of the test: the
// panel comes up for counted entries, the lend turns at most the maximum into
// medals, the credit panel stays 90 frames, and the entries go to the
// premiere entry only while nothing is staked for it.

#include <gtest/gtest.h>

#include <vector>

#include "game/satellite/station/cQelCashEntryControl.h"
#include "game/satellite/tests/StationSeat.h"

using namespace qelLink;

namespace {

// Runs a station's cash entry panel by frames, with settings, counted entries and stakes written
// straight into the seat's blocks. Panel replaces the calls that lead outward: touches come from
// mTouch, while sounds, touch areas, the limit report and rentals are recorded. Panel and seat
// share one StationSeat, so a value written to a block counts from the next update, and a lend
// shows in the same seat's credit. The tests follow the state number from 0, closed, through 2,
// the list, to 3 or 4 after a touch.
class Panel : public cQelCashEntryControl {
public:
    bool isAreaTouched(u32 area) const override { return area == mTouch; }
    void setTouchAreas(bool on) override { mAreas = on; }
    void playSe(s32 n) override { mSe.push_back(n); }
    void reportEntryLimit(bool reached) override { mLimit = reached; }
    void logRental(u32 medals, u32 entries) override { mRentals.push_back({medals, entries}); }
    u32 mTouch = 0;
    bool mAreas = false;
    bool mLimit = false;
    std::vector<s32> mSe;
    std::vector<std::pair<u32, u32>> mRentals;
};

class CashEntry : public ::testing::Test {
protected:
    void SetUp() override {
        mSettings[set::kMedalsPerCoin] = 20;
        mSettings[set::kBulkOn] = 0;
        // At most five entries per lend, so with 20 medals each and bundles off the largest lend
        // is 100 medals.
        wr32(mSettings, set::kCashEntry, 5);
        panel.setDataSources(&seat, &common);
        panel.setEnabled(true);
    }
    void entries(u8 n) { mBlock[blk::kCoinsPending] = n; }
    void frames(u32 n) {
        for (u32 i = 0; i < n; ++i) panel.update();
    }
    // The area is held for exactly one update and then released, so a single call cannot trigger a
    // second lend on later frames.
    void touch(u32 area) {
        panel.mTouch = area;
        frames(1);
        panel.mTouch = 0;
    }
    // Must stay above the pointers and references below: members are initialised in declaration
    // order, and these bind into mSeat.
    StationSeat mSeat{2};
    u8* mSettings = mSeat.settings;
    u8* mCommon = mSeat.common;
    u8* mBlock = mSeat.block;
    cQelDataSatellite& seat = mSeat.seat;
    cQelDataCommonSatellite& common = mSeat.commonData;
    Panel panel;
};

TEST_F(CashEntry, ASixthEntryKeepsTheCursorOnRowFiveAndALendTakesFive) {
    frames(3);
    EXPECT_EQ(panel.getState(), 0);
    entries(6);
    frames(1);
    EXPECT_EQ(panel.getState(), 1);
    EXPECT_EQ(panel.mSe, (std::vector<s32>{103}));
    EXPECT_TRUE(panel.mLimit);
    frames(2);
    ASSERT_EQ(panel.getState(), 2);
    EXPECT_TRUE(panel.mAreas);
    EXPECT_EQ(panel.getCursorY(), 96);
    EXPECT_TRUE(panel.isShown(cQelCashEntryControl::PART_EX));
    EXPECT_TRUE(panel.isLendEnabled());
    const u32 credit = seat.getCredit();
    touch(53);
    EXPECT_EQ(panel.getLent(), 5u);
    // Five entries at 20 medals make 100; the sixth stays counted.
    EXPECT_EQ(seat.getCredit(), credit + 100);
    EXPECT_EQ(seat.getPremiereEntryCount(), 1u);
    EXPECT_EQ(panel.mRentals, (std::vector<std::pair<u32, u32>>{{100, 5}}));
    // One entry is left, below the maximum of five, so the limit report is withdrawn.
    EXPECT_FALSE(panel.mLimit);
    EXPECT_EQ(panel.getCursorY(), 0);
    frames(1);
    ASSERT_EQ(panel.getState(), 4);
    EXPECT_TRUE(panel.isBusy());
    EXPECT_TRUE(panel.isShown(cQelCashEntryControl::PART_CREDIT));
    EXPECT_FALSE(panel.isShown(cQelCashEntryControl::PART_LIST));
    // The credit panel came up in the frame before these: 89 more leave it standing and the 90th
    // ends it.
    frames(89);
    EXPECT_EQ(panel.getState(), 4);
    frames(1);
    EXPECT_EQ(panel.getState(), 2);  // one entry left: the list again
    EXPECT_FALSE(panel.isShown(cQelCashEntryControl::PART_CREDIT));
    EXPECT_TRUE(panel.isShown(cQelCashEntryControl::PART_LIST));
    // The last one: after the credit panel the panel closes.
    touch(53);
    // One frame to bring up the credit panel and its 90 frames; with no entry left the panel goes
    // to state 0 instead of the list.
    frames(91);
    EXPECT_EQ(panel.getState(), 0);
    EXPECT_FALSE(panel.mAreas);
}

TEST_F(CashEntry, ABundleIsPricedAsOneBundleAndTheRestPerEntry) {
    mSettings[set::kBulkOn] = 1;
    mSettings[set::kBulkUnit] = 2;
    wr16(mSettings, set::kBulkMedals, 35);
    // Bundles of two cost 35 and a leftover entry 20: three entries give 35 + 20 = 55, four give
    // two bundles, 70.
    EXPECT_EQ(seat.getExchangeValue(3), 35u + 20u);
    EXPECT_EQ(seat.getExchangeValue(1), 20u);
    EXPECT_EQ(seat.getExchangeValue(4), 70u);
    entries(3);
    frames(3);
    const u32 credit = seat.getCredit();
    touch(53);
    EXPECT_EQ(seat.getCredit(), credit + 55);
}

TEST_F(CashEntry, TheEntriesGoToThePremiereOnlyWithoutAPremiereStake) {
    entries(2);
    frames(3);
    ASSERT_EQ(panel.getState(), 2);
    wr16(mBlock, blk::kPremiereStake, 40);  // staked for the premiere game
    frames(1);
    EXPECT_FALSE(panel.isShown(cQelCashEntryControl::PART_EX));
    EXPECT_TRUE(panel.isShown(cQelCashEntryControl::PART_WAIT));
    EXPECT_TRUE(panel.isShown(cQelCashEntryControl::PART_NOTE));
    touch(52);
    EXPECT_FALSE(seat.isPremiereEntryPending());
    EXPECT_EQ(panel.getState(), 2);
    wr16(mBlock, blk::kPremiereStake, 0);
    frames(1);
    EXPECT_TRUE(panel.isShown(cQelCashEntryControl::PART_EX));
    touch(52);
    EXPECT_TRUE(seat.isPremiereEntryPending());
    EXPECT_EQ(panel.getState(), 3);
    frames(2);
    EXPECT_EQ(panel.getState(), 2);
    // The stake is back to 0 here, so it is the pending entry alone that hides the part.
    EXPECT_FALSE(panel.isShown(cQelCashEntryControl::PART_EX));  // the entry is pending
}

TEST_F(CashEntry, SuspendedItStandsStillButStillReportsTheLimit) {
    panel.suspend();
    entries(5);
    frames(5);
    EXPECT_EQ(panel.getState(), 0);
    // Five entries equal the maximum, so reaching it is enough for the report; exceeding it is not
    // needed.
    EXPECT_TRUE(panel.mLimit);
    panel.resume();
    frames(1);
    EXPECT_EQ(panel.getState(), 1);
}

}  // namespace
