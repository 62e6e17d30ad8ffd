// The total-win display of a station: who gets a column and in which order,
// the frames to the shown state, the capped numbers and sounds, and the close
// that waits for the seat's payout.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/station/cQelGameControlTotalWin.h"

namespace {

class TotalWin : public cQelGameControlTotalWin {
public:
    TotalWin() : cQelGameControlTotalWin(1, nullptr) {}
    s32 viewPositionOf(u32 unit) const override { return static_cast<s32>(unit); }
    void playSe(s32 n) override { mSe.push_back(n); }
    void setTouchArea(bool on) override { mArea = on; }
    void recordInspection(u32 n) override { mInspection.push_back(n); }
    bool isPaused() const override { return false; }
    std::vector<s32> mSe;
    std::vector<u32> mInspection;
    bool mArea = false;
};

TEST(TotalWinDisplay, ARoundWithoutResultsIsShownAtOnceAndClosesAtOnce) {
    cQelDataSatellite seat;
    TotalWin t;
    t.setDataSources(&seat, nullptr);
    t.start();
    EXPECT_TRUE(t.isShown());
    EXPECT_FALSE(t.isParticipated());
    t.close();
    EXPECT_TRUE(t.isHidden());
    EXPECT_TRUE(t.mSe.empty());
}

TEST(TotalWinDisplay, OneUnitIsShownAfterItsFramesWithACappedTotal) {
    cQelDataSatellite seat;
    seat.addCredit(100);
    ASSERT_TRUE(seat.addUnitBet(2, 10));
    seat.settleMinigame(2, 1234567, 3, 0);
    TotalWin t;
    t.setDataSources(&seat, nullptr);
    t.start();
    ASSERT_EQ(t.getState(), 1);
    u32 frames = 0;
    while (!t.isShown() && frames < 500) {
        t.update();
        ++frames;
    }
    EXPECT_EQ(frames, 2u + 16u + 26u + 36u);
    EXPECT_EQ(t.getTotalShown(), 999999u);
    EXPECT_EQ(t.getWinsShown(), 1u);
    EXPECT_EQ(t.mInspection, (std::vector<u32>{0}));
    EXPECT_EQ(t.mSe, (std::vector<s32>{25, 110, 77, 95}));
    EXPECT_TRUE(t.mArea);
    EXPECT_EQ(t.getColumnUnit(0), -1);
    EXPECT_EQ(t.getColumnUnit(2), 2);  // views 0, 1, 2: columns in unit order
    // The close waits for the seat's payout of the win.
    t.close();
    t.update();
    EXPECT_EQ(t.getState(), 13);
    t.update();
    EXPECT_EQ(t.getState(), 13);
    while (seat.getRevealAmount(cQelDataSatellite::REVEAL_COUNTUP) != 0) seat.tickWinCountDown();
    t.update();
    t.update();
    EXPECT_TRUE(t.isHidden());
    EXPECT_FALSE(t.mArea);
}

TEST(TotalWinDisplay, ColumnOrderFollowsTheViews) {
    // p0, p1, units
    const s32 rows[][5] = {{0, 2, 0, 2, 1}, {0, 1, 0, 1, 2}, {1, 2, 2, 0, 1},
                           {1, 0, 1, 0, 2}, {2, 0, 1, 2, 0}, {2, 1, 2, 1, 0}};
    for (const auto& r : rows) {
        s32 u[3];
        cQelGameControlTotalWin::columnOrder(r[0], r[1], u);
        EXPECT_TRUE(std::equal(u, u + 3, r + 2)) << r[0] << r[1];
    }
    EXPECT_EQ(cQelGameControlTotalWin::totalSound(999), 94);
    EXPECT_EQ(cQelGameControlTotalWin::totalSound(1000), 95);
}

}  // namespace
