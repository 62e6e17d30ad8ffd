// The swap of a station's minigame views: a touch or a requested unit moves
// one view, and the touch areas come back only after the move.

#include <gtest/gtest.h>

#include <vector>

#include "game/satellite/station/cQelGameControlSwapMinigame.h"

namespace {

class Swap : public cQelGameControlSwapMinigame {
public:
    void setAreas(bool on) override { mAreas = on; }
    bool isAreaTouched(u32 area) const override { return area == mTouch; }
    s32 positionOf(u32 unit) const override { return mPosition[unit]; }
    bool isViewBusy() const override { return mBusy; }
    void swapWith(s32 position) override { mSwaps.push_back(position); }
    void playSe(s32) override {}
    bool mAreas = false;
    u32 mTouch = 0;
    s32 mPosition[3] = {0, 1, 2};
    bool mBusy = false;
    std::vector<s32> mSwaps;
};

TEST(SwapMinigame, TwoQuickTouchesMoveOneView) {
    Swap s;
    s.update();
    ASSERT_EQ(s.getState(), 1);
    EXPECT_TRUE(s.mAreas);
    s.mTouch = 19;
    s.update();
    EXPECT_EQ(s.mSwaps, (std::vector<s32>{1}));
    EXPECT_FALSE(s.mAreas);
    s.mBusy = true;
    s.update();
    s.update();
    EXPECT_EQ(s.mSwaps.size(), 1u);
    s.mBusy = false;
    s.update();
    EXPECT_TRUE(s.mAreas);
    s.mTouch = 18;
    s.update();
    EXPECT_EQ(s.mSwaps, (std::vector<s32>{1, 2}));
}

TEST(SwapMinigame, WithTheTouchOffOnlyARequestMovesAView) {
    Swap s;
    s.update();
    s.setTouch(false);
    s.mTouch = 19;
    s.update();
    EXPECT_TRUE(s.mSwaps.empty());
    s.setRequestedUnit(2);
    s.update();
    EXPECT_EQ(s.mSwaps, (std::vector<s32>{2}));
    // Once the unit is on the main view the request is done.
    s.mPosition[2] = 0;
    s.update();
    s.update();
    EXPECT_EQ(s.getRequestedUnit(), 3);
    EXPECT_EQ(s.mSwaps.size(), 1u);
}

}  // namespace
