// The minigame change tracker of a station: a tap on a panel without stock
// arms a change for one frame's report, which completes once a unit has gone
// into the selection and left it.

#include <gtest/gtest.h>

#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/station/cQelGameControlMiniGameChange.h"

namespace {

class Tracker : public cQelGameControlMiniGameChange {
public:
    bool isPanelTapped(u32 slot) const override { return mTap[slot]; }
    bool mTap[3] = {};
};

class MiniGameChange : public ::testing::Test {
protected:
    void SetUp() override { tracker.setDataSources(&seat, nullptr); }
    void tap(u32 slot) {
        tracker.mTap[slot] = true;
        tracker.update();
        tracker.mTap[slot] = false;
    }
    cQelDataSatellite seat;
    Tracker tracker;
};

TEST_F(MiniGameChange, ATapOnAPanelWithoutStockArmsForOneFrame) {
    seat.addCredit(100);
    ASSERT_TRUE(seat.addUnitBet(0, 10));
    tap(0);  // holds stock: ignored
    EXPECT_FALSE(tracker.isArmed());
    EXPECT_FALSE(tracker.isTapped(0));
    tracker.mTap[1] = tracker.mTap[2] = true;
    tracker.update();
    EXPECT_TRUE(tracker.isTapped(1));
    EXPECT_FALSE(tracker.isTapped(2));  // the first slot only
    EXPECT_TRUE(tracker.isArmed());
    tracker.mTap[1] = tracker.mTap[2] = false;
    tracker.update();
    EXPECT_FALSE(tracker.isTapped(1));
    // Further taps are ignored while armed.
    tap(2);
    EXPECT_FALSE(tracker.isTapped(2));
}

TEST_F(MiniGameChange, CompletesAfterTheSelectionAndCancelsOnlyBeforeIt) {
    tap(1);
    ASSERT_TRUE(tracker.isArmed());
    seat.setUnitKind(1, 1);
    tracker.update();
    EXPECT_TRUE(tracker.isActive());
    tracker.setEnabled(false);  // too late to cancel
    EXPECT_TRUE(tracker.isArmed());
    tracker.setEnabled(true);
    seat.setUnitKind(1, 5);
    tracker.update();
    EXPECT_FALSE(tracker.isArmed());
    EXPECT_FALSE(tracker.isActive());

    tap(2);
    ASSERT_TRUE(tracker.isArmed());
    tracker.setEnabled(false);
    EXPECT_FALSE(tracker.isArmed());
    // Disabled: no taps count.
    tap(2);
    EXPECT_FALSE(tracker.isArmed());
    tracker.setEnabled(true);
    tap(2);
    tracker.cancelIfIdle();
    EXPECT_FALSE(tracker.isArmed());
}

}  // namespace
