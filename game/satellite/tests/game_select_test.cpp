// The game select control of a station: the selection for a slot marked for
// a choice, the close button and the main game's block giving the slot its
// kind back, and the premiere entry bought with at most the maximum.

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "game/satellite/station/cQelGameSelectControl.h"
#include "game/satellite/tests/StationSeat.h"

using namespace qelLink;

namespace {

// Steps the control one update at a time against a StationSeat, with its hooks overridden so that
// a touch is a (row, area) pair in a set and sounds, rentals and the notice are recorded. The
// control and the tests share that seat's memory: tests write settings and block bytes directly
// and read results through the seat. A choice starts from mark(), which puts slot 1 on screen 1,
// and touch() then drives it onward.
class Select : public cQelGameSelectControl {
public:
    bool isTouched(u32 row, u32 area) const override { return mTouch.count({row, area}) != 0; }
    void setSelectionAreas(bool) override {}
    void setEntryAreas(bool) override {}
    void playSe(s32 n) override { mSe.push_back(n); }
    void logRental(u32 medals, u32 entries) override { mRentals.push_back({medals, entries}); }
    void startPremiereNotice(u32 entries) override { mNotice = entries; }
    std::set<std::pair<u32, u32>> mTouch;
    std::vector<s32> mSe;
    std::vector<std::pair<u32, u32>> mRentals;
    u32 mNotice = 0;
};

class GameSelect : public ::testing::Test {
protected:
    void SetUp() override {
        mSettings[set::kMedalsPerCoin] = 20;
        mSettings[set::kBulkOn] = 0;
        wr32(mSettings, set::kCashEntry, 5);
        select.setDataSources(&seat, &common);
        select.init();
        select.setEnabled(true);
    }
    void frames(u32 n) {
        for (u32 i = 0; i < n; ++i) select.update();
    }
    // The touch lasts exactly one update. Its effect on the slot or screen often shows one update
    // later, hence the extra frames(1) in the tests.
    void touch(u32 row, u32 area) {
        select.mTouch.insert({row, area});
        frames(1);
        select.mTouch.clear();
    }
    // Slot 1 asks for a choice; its kind before is remembered.
    void mark() {
        // The remembered kind 3 differs from the marking kind 1, so a 3 read back later proves the
        // restore.
        seat.setReturnKind(1, 3);
        seat.setUnitKind(1, 1);
        frames(1);
        ASSERT_EQ(select.getScreen(), 1);
        ASSERT_EQ(select.getSlot(), 1);
    }
    // Declared first because the pointers and references below are initialised from it; select
    // comes last, so it is destroyed while its data sources still exist.
    StationSeat mSeat{0};
    u8* mSettings = mSeat.settings;
    u8* mCommon = mSeat.common;
    u8* mBlock = mSeat.block;
    cQelDataSatellite& seat = mSeat.seat;
    cQelDataCommonSatellite& common = mSeat.commonData;
    Select select;
};

TEST_F(GameSelect, AChoiceIsWrittenToTheSlot) {
    mark();
    touch(11, 22);  // button 3: minigame 4
    EXPECT_EQ(select.getChoice(), 5);
    EXPECT_EQ(select.mSe, (std::vector<s32>{34}));
    // The touch only stores the choice; this update writes 5 to the slot and leaves the screen.
    frames(1);
    EXPECT_EQ(seat.getUnitKind(1), 5u);
    EXPECT_EQ(select.getScreen(), 0);
    EXPECT_EQ(select.getSlot(), 3);
}

TEST_F(GameSelect, CloseAndTheMainGameBlockGiveTheSlotItsKindBack) {
    mark();
    touch(11, 27);
    EXPECT_EQ(select.mSe, (std::vector<s32>{12}));
    frames(1);
    EXPECT_EQ(seat.getUnitKind(1), 3u);
    // Marking again sets the kind to 1, so the final 3 must come from the block, not from the
    // earlier close.
    mark();
    select.setMainGameBlock(true);
    frames(1);
    EXPECT_EQ(select.getScreen(), 0);
    EXPECT_EQ(seat.getUnitKind(1), 3u);
}

TEST_F(GameSelect, ThePremiereCannotBeChosenWhileItsStakeIsNonZero) {
    mark();
    wr16(mBlock, blk::kPremiereStake, 20);
    touch(11, 26);
    EXPECT_EQ(select.getScreen(), 1);
    EXPECT_FALSE(select.isPremiereChosen());
    wr16(mBlock, blk::kPremiereStake, 0);
    touch(11, 26);
    EXPECT_TRUE(select.isPremiereChosen());
    frames(1);
    EXPECT_EQ(select.getScreen(), 3);
    EXPECT_TRUE(seat.isPremiereEntryPending());
}

TEST_F(GameSelect, TheStartTakesAtMostTheMaximumOfEntries) {
    mark();
    touch(11, 26);
    frames(1);
    ASSERT_EQ(select.getScreen(), 3);
    touch(9, 72);  // no entries yet: nothing
    EXPECT_EQ(select.getScreen(), 3);
    // Of 7 pending only 5 are taken; at the 20 medals per coin from SetUp that gives 5 * 20 = 100,
    // seen as both the stake and the rental's medals.
    mBlock[blk::kCoinsPending] = 7;
    touch(9, 72);
    EXPECT_EQ(select.getScreen(), 4);
    EXPECT_EQ(select.getEntriesBought(), 5);
    EXPECT_EQ(seat.getPremiereEntryCount(), 2u);
    EXPECT_EQ(seat.getPremiereStake(), 100u);
    EXPECT_EQ(select.mRentals, (std::vector<std::pair<u32, u32>>{{100, 5}}));
    EXPECT_EQ(seat.getUnitKind(1), 8u);
    frames(1);
    EXPECT_EQ(select.getScreen(), 5);
    EXPECT_EQ(select.mNotice, 5u);
    EXPECT_FALSE(seat.isPremiereEntryPending());
    frames(1);
    EXPECT_EQ(select.getScreen(), 0);  // chosen for the slot: done
}

TEST_F(GameSelect, AnAbortedStartReturnsToIdle) {
    select.abortPremiereStart(0);
    EXPECT_TRUE(select.isAnnouncementBlock());
    // The block is already set by the first call, so this checks that it stays set and the screen
    // remains 0.
    select.abortPremiereStart(1);  // not on screen 5: the block only
    EXPECT_TRUE(select.isAnnouncementBlock());
    EXPECT_EQ(select.getScreen(), 0);
}

}  // namespace
