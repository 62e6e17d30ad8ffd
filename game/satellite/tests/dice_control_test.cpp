// The dice control of a station with a board game of the test's own: the
// loading of the board, a dice turn from the decision to the request of a
// throw, the time-out back to the main layout, and the end with the goal.
// Without a view control every layout counts as shown at once.

#include <gtest/gtest.h>

#include <vector>

#include "game/common/QelLinkCodec.h"
#include "game/satellite/dice/cQelDiceControl.h"
#include "game/satellite/dice/cQelDiceGameBase.h"
#include "game/satellite/state/cQelDataSatellite.h"

namespace {

struct Board : cQelDiceGameBase {
    explicit Board(s32 station) : cQelDiceGameBase(station) { sLast = this; }
    ~Board() override { sLast = nullptr; }
    bool init() override { return ++mInits >= sInitsNeeded; }
    bool isGoalReached() const override { return mGoal; }
    bool isOnStartSquare() const override { return mStart; }
    void requestExtraNotice() override { ++mExtraNotices; }
    int mInits = 0;
    bool mGoal = false;
    bool mStart = false;
    int mExtraNotices = 0;
    static inline int sInitsNeeded = 1;
    static inline Board* sLast = nullptr;
};

class DiceControl : public ::testing::Test {
protected:
    using B = cQelGameBaseSatellite;
    void SetUp() override {
        mOld = B::setCreator(B::MODE_DICE_GAME, [](const B::cCreateArgs& a) -> B* { return new Board(a.mStation); });
        Board::sInitsNeeded = 1;
        control.setDataSources(&seat, nullptr);
    }
    void TearDown() override {
        control.end();
        B::setCreator(B::MODE_DICE_GAME, mOld);
    }
    void setStock(u8 n) { seat.getStationBlock()[qelLink::blk::kDiceStock] = n; }
    void frames(u32 n) {
        for (u32 i = 0; i < n; ++i) control.update();
    }
    B::Creator mOld = nullptr;
    cQelDataSatellite seat;
    cQelDiceControl control{1, nullptr, nullptr};
};

TEST_F(DiceControl, ABoardNotLoadedAtInitIsLoadedOnLaterFrames) {
    Board::sInitsNeeded = 3;
    control.init();
    EXPECT_EQ(control.getState(), 0);
    EXPECT_FALSE(control.isReady());
    frames(1);
    EXPECT_EQ(control.getState(), 0);
    frames(1);
    EXPECT_EQ(control.getState(), 1);
    EXPECT_TRUE(control.isReady());
}

TEST_F(DiceControl, ATurnRequestsAThrowAndTimesOutAfter300Frames) {
    control.init();
    ASSERT_EQ(control.getState(), 1);
    Board* board = Board::sLast;
    board->mStart = true;  // a full stock is only spent away from the start
    setStock(0);
    control.decide();
    EXPECT_TRUE(control.isTurnRequested());
    // A decision with an empty stock while a turn is requested changes nothing.
    control.decide();
    EXPECT_FALSE(control.isDiceViewWanted());
    board->mStart = false;
    setStock(2);
    control.decide();
    EXPECT_TRUE(control.isDiceViewWanted());
    EXPECT_TRUE(control.isTimeOutAllowed());
    frames(1);
    EXPECT_EQ(control.getState(), 2);
    // View phase: the dice layout is requested and comes up.
    u32 n = 0;
    while (control.getState() != 6 && n++ < 20) frames(1);
    ASSERT_EQ(control.getState(), 6);
    EXPECT_EQ(board->getState(), 30);
    // The board keeps its throw running: the time-out ends the dice view.
    u32 waited = 0;
    while (control.isDiceViewWanted() && waited < 400) {
        frames(1);
        ++waited;
    }
    EXPECT_GE(waited, 290u);
    EXPECT_LE(waited, 300u);
    EXPECT_FALSE(control.isDiceViewWanted());
}

TEST_F(DiceControl, AnEndRequestPostsTheGoalEventOnlyWhenTheGoalIsReached) {
    for (bool goal : {false, true}) {
        cQelDiceControl c{0, nullptr, nullptr};
        c.setDataSources(&seat, nullptr);
        c.init();
        Board* board = Board::sLast;
        board->mGoal = goal;
        c.setEndRequested(true);
        std::vector<s32> steps;
        for (u32 i = 0; i < 20 && c.getState() != 15; ++i) {
            c.update();
            if (board->getState() != 0) {
                steps.push_back(board->getState());
                board->resetStep();
            }
        }
        EXPECT_EQ(c.getState(), 15) << goal;
        EXPECT_EQ(steps, goal ? std::vector<s32>{33} : std::vector<s32>{}) << goal;
        c.end();
    }
}

TEST_F(DiceControl, WithoutABoardTheStationPlaysWithoutTurns) {
    B::setCreator(B::MODE_DICE_GAME, nullptr);
    control.init();
    EXPECT_TRUE(control.isReady());
    EXPECT_EQ(control.getDiceGame(), nullptr);
    EXPECT_FALSE(control.isFortressBusy());
}

}  // namespace
