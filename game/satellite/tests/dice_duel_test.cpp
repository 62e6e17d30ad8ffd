// The fortress duel's screens: the pick's countdown and its random lane,
// the boss's roulette, the counts and the prize, the result banner.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/gui/sGUI.h"
#include "engine/scene/sUnit.h"
#include "game/satellite/dice/QelDiceSeat.h"
#include "game/satellite/dice/uQelDiceGuiTower.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "testing/WidgetLayout.h"

using namespace widget_test;

namespace {

// Touch and random draw come from plain fields, so a test decides on which frame a lane is touched
// and which lane an untouched countdown ends on.
class Pick : public uQelDiceGuiTowerExplain1 {
public:
    // -1 stands for no touch; a value from 0 to 3 is the touched lane.
    s32 mTouch = -1;
    u32 mDraw = 6;

protected:
    s32 touchedLane() override { return mTouch; }
    void setTouchAreas(bool) override {}
    u32 drawRandom() override { return mDraw; }
};

// Pocket counts, pool and draw are read from fields that a test can change between frames, which
// shows whether the screen still follows them or holds its values.
class Info : public uQelDiceGuiTowerInfo {
public:
    u32 mPockets[4] = {};
    u32 mPool = 0;
    u32 mDraw = 0;

protected:
    // The index is not checked: a lane outside 0 to 3 would read past the array.
    u32 getPocketCount(s32 pocket) override { return mPockets[pocket]; }
    u32 getFortressPool() override { return mPool; }
    u32 drawRandom() override { return mDraw; }
};

class DiceDuel : public ::testing::Test {
protected:
    // The GUI and the resources are made once for the whole suite and shared by its tests. Every
    // layout name gets the same description, so a screen finds the same parts and items whichever
    // file it asks for.
    static void SetUpTestSuite() {
        sGui = new sGUI(sGUI::Values{64, 4096, 4096, 1});
        sResources = new Resources();
        LayoutDesc d;
        d.mParts = {"insanm", "insmlt"};
        d.mItems = {"setmlt", "setnum_BLU", "setnum"};
        for (const char* name :
             {"st\\sugo\\gui\\serifu_pkselect", "st\\cmn\\gui\\timegame", "st\\sugo\\gui\\toride_btn_pk",
              "st\\sugo\\gui\\serifu_pkdecide", "st\\sugo\\gui\\toride_titlemini", "st\\sugo\\gui\\toride_pk",
              "st\\sugo\\gui\\toride_cnt", "st\\sugo\\gui\\toride_win", "st\\sugo\\gui\\toride_navi",
              "st\\sugo\\gui\\toride_result"})
            sResources->put(name, d);
    }
    static void TearDownTestSuite() {
        delete sResources;
        delete sGui;
    }
    template <class T>
    T* add(T* u) {
        mUnits.addUnit(12, u, 0);
        return u;
    }
    // One frame is both passes over the units, update first and then pass B.
    void frame(u32 n = 1) {
        for (u32 i = 0; i < n; ++i) {
            mUnits.update();
            mUnits.updatePassB();
        }
    }
    // Returns the number of frames run: 0 if the condition already holds, and the limit if it
    // never came to hold. Callers therefore compare the result with the limit to tell success from
    // giving up.
    template <class F>
    u32 until(F done, u32 limit = 1000) {
        u32 n = 0;
        while (!done() && n < limit) {
            frame();
            ++n;
        }
        return n;
    }
    static inline sGUI* sGui = nullptr;
    static inline Resources* sResources = nullptr;
    sUnit mUnits{16, 64};
};

}  // namespace

TEST_F(DiceDuel, NobodyTouchesSoALaneIsDrawnWhenTheCountdownEnds) {
    auto* pick = add(new Pick());
    pick->setup(1, 0, nullptr);
    EXPECT_LT(until([&] { return pick->getStep() == 2; }), 1000u);
    // The count goes from 9 down to 0, which is ten values of 20 frames each. That gives the 200
    // frames expected below, with 15 more allowed for the steps around them.
    EXPECT_EQ(pick->getShownCount(), 9);
    std::vector<s32> shown;
    const u32 frames = until([&] { return pick->isDecided(); });
    EXPECT_GE(frames, 200u) << "ten steps of 20 frames";
    EXPECT_LE(frames, 215u);
    EXPECT_EQ(pick->getShownCount(), 0);
    EXPECT_EQ(pick->getLane(), 2) << "random value 6 & 3";
    EXPECT_FALSE(pick->wasTouched());
    EXPECT_LT(until([&] { return pick->isFinished(); }), 1000u);
}

TEST_F(DiceDuel, ATouchPicksItsLane) {
    auto* pick = add(new Pick());
    pick->setup(1, 0, nullptr);
    until([&] { return pick->getStep() == 2; });
    // 30 frames is longer than one count of 20 but far from the end at 200, so the pick must still
    // be open here.
    frame(30);
    EXPECT_FALSE(pick->isDecided());
    // Lane 3 differs from the untouched result, 6 & 3 = 2, so it can only come from the touch.
    pick->mTouch = 3;
    frame();
    EXPECT_TRUE(pick->isDecided());
    EXPECT_EQ(pick->getLane(), 3);
    EXPECT_TRUE(pick->wasTouched());
}

TEST_F(DiceDuel, TheRouletteNeverStopsOnThePlayersLane) {
    for (s32 player = 0; player < 4; ++player) {
        // Two lanes further on, wrapped at four, is never the player's own lane: player 3 gives 5
        // % 4 = 1.
        const s32 boss = (player + 2) % 4;
        auto* info = add(new Info());
        // The fourth value is the player's lane and the fifth the boss's, with -1 while that is
        // not known yet. The last is the base of the prize.
        info->setup({32, 0, nullptr, player, -1, 100});
        until([&] { return info->getStep() == 1; });
        info->setBossLane(boss);
        std::vector<s32> seen;
        u32 frames = 0;
        // The counter goes up only when a frame follows, so after a normal end it equals the
        // number of frames run.
        while (!info->isRouletteDone() && frames++ < 1000) {
            frame();
            seen.push_back(info->getRouletteLane());
        }
        EXPECT_GE(frames, 33u) << "at least 11 steps of 3 frames";
        EXPECT_EQ(info->getRouletteLane(), boss);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), player), 0);
        // The unit manager lasts for the whole test, so each screen is killed before the next
        // player's is added.
        info->kill();
    }
}

TEST_F(DiceDuel, CountsAndPrizeStayLiveUntilHeld) {
    auto* info = add(new Info());
    info->setup({32, 0, nullptr, 1, -1, 100});
    frame(3);
    info->setBossLane(2);
    info->mPockets[1] = 4;
    info->mPockets[2] = 4;
    info->mPool = 57;
    frame();
    EXPECT_EQ(info->getCount(1), 4);
    EXPECT_EQ(info->getCount(0), 4);
    // 57 / 10 = 5 in whole numbers, added to the base of 100.
    EXPECT_EQ(info->getPrize(), 105) << "a tenth of the pool, truncated";
    EXPECT_EQ(info->getResultSequence(), 10022) << "equal";
    info->freeze();
    info->setNavigation(0);
    // Read live, these changes would show a count of 9 and a prize of 100 + 99 = 199. The old
    // values below prove the hold.
    info->mPockets[1] = 9;
    info->mPool = 990;
    frame();
    EXPECT_EQ(info->getCount(1), 4);
    EXPECT_EQ(info->getPrize(), 105);
    info->mPockets[2] = 0;
    // The result is taken from the held 4 and 4; with the live 0 for the boss the player would
    // lead.
    EXPECT_EQ(info->getResultSequence(), 10022);
}

TEST_F(DiceDuel, AResumedInfoScreenIsHeldAtOnce) {
    auto* info = new Info();
    info->mPockets[0] = 3;
    info->mPockets[3] = 5;
    info->mPool = 200;
    // The boss's lane is given at setup here, which is what makes the screen a resumed one. The
    // pockets and the pool are filled beforehand so that they are in place whenever it reads them.
    info->setup({32, 0, nullptr, 0, 3, 100});
    add(info);
    frame();
    EXPECT_TRUE(info->isHeld());
    // Count 1 is the player's and count 0 the boss's; the different values 3 and 5 would reveal a
    // swap.
    EXPECT_EQ(info->getCount(1), 3);
    EXPECT_EQ(info->getCount(0), 5);
    EXPECT_EQ(info->getPrize(), 120);
    EXPECT_EQ(info->getResultSequence(), 10021) << "the player's count is below the boss's";
    info->mPockets[0] = 9;
    frame(3);
    EXPECT_EQ(info->getCount(1), 3);
}

// The plain info screen reads its counts and its pool from the seat data of
// its station: the pockets the main game counted, the stakes once prepared.
TEST_F(DiceDuel, ThePlainInfoScreenCountsTheSeatsPockets) {
    cQelDataSatellite seat;
    QelDiceSeat::setOverride(&seat, nullptr);
    for (u32 p : {1u, 1u, 1u, 2u, 7u}) seat.countPocket(p);
    seat.countPocket(8);  // no such pocket
    seat.addMedals(1000);
    ASSERT_TRUE(seat.addUnitBet(0, 400));
    ASSERT_TRUE(seat.addUnitBet(2, 250));
    // The stakes must be placed before this call, since the prize below is worked out from their
    // sum, 400 + 250.
    seat.prepareFortress();
    auto* info = add(new uQelDiceGuiTowerInfo());
    info->setup({32, 0, nullptr, 1, -1, 100});
    frame(3);
    info->setBossLane(2);
    frame();
    EXPECT_EQ(info->getCount(1), 3);
    EXPECT_EQ(info->getCount(0), 1);
    EXPECT_EQ(info->getPrize(), 165) << "100 and a tenth of the 650 staked";
    EXPECT_EQ(info->getResultSequence(), 10020) << "the player leads";
    seat.resetGames();
    frame();
    EXPECT_EQ(info->getCount(1), 0) << "the game reset clears the pocket counts";
    // The override points at a local seat, so it is taken back before that seat goes out of scope.
    QelDiceSeat::setOverride(nullptr, nullptr);
}
