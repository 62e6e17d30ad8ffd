// The minigame odds table: its ladder of values, the dice lines it marks,
// the scroll to the stock's line and the dice it counts on the way.

#include <gtest/gtest.h>

#include "engine/scene/sUnit.h"
#include "game/common/cExtGUIVariable.h"
#include "game/common/uQelGUIMultiDisp.h"
#include "game/satellite/minigames/cQelMinigameOdds.h"
#include "game/satellite/records/cQelPayoutMinigame.h"
#include "testing/WidgetLayout.h"

using namespace widget_test;

namespace {

// The odds table is taken through setup, show, reset or a new target, then run by frames while its
// lines, position and dice counts are read back. The source gives each index the value index * 10
// + 1, so an expected odds figure tells which index a line was read from, and its pairs decide
// which lines carry dice. The table hands over earned dice through a pending flag that the test
// has to clear, as until() does before each frame.
class OddsSource : public cQelPayoutMinigame {
public:
    const char* getTablePath() const override { return ""; }
    s32 getTableValue(u32 index) const override { return static_cast<s32>(index * 10 + 1); }
    void setPairs(std::initializer_list<std::pair<s32, s32>> pairs) {
        u32 i = 0;
        for (auto [value, flag] : pairs) mSlot[i++] = Slot{value, flag};
    }
};

class Odds : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sGui = new sGUI(sGUI::Values{64, 4096, 4096, 1});
        sResources = new Resources();
        LayoutDesc d;
        d.mParts = {"insmlt", "insanm", "insnum_1", "insnum_2", "insnum_3", "insnum_4", "insnum_5", "insnum_6"};
        d.mVars = {{"figure", &cExtGUIVarFigure::DTI}};
        for (const char* name :
             {"odds_base", "odds_cursor", "odds_num", "odds_mdl", "odds_item", "dicemachine_in", "dicestk"})
            sResources->put(std::string("st\\mini\\cmn\\gui\\") + name, d);
    }
    static void TearDownTestSuite() {
        delete sResources;
        delete sGui;
    }
    void SetUp() override {
        // Station and unit are set before any setup(), as the draw view expected of the base
        // follows from them.
        mOdds.mStation = 1;
        mOdds.mUnitIndex = 2;
    }
    void frame() {
        // The table is not a unit of mUnits, so it is updated by hand, ahead of the two passes of
        // the units.
        mOdds.update();
        mUnits.update();
        mUnits.updatePassB();
    }
    // Frames until the predicate holds, playing the cockpit's part of taking
    // the dice the table hands over; false when it never does.
    template <class F>
    bool until(F done) {
        // The limit turns a table that never gets there into a failed assertion instead of an
        // endless loop.
        for (u32 n = 0; n < 2000; ++n) {
            if (done()) return true;
            if (mOdds.isDicePending()) mOdds.clearDicePending();
            frame();
        }
        return false;
    }
    // The top line is kept apart from the line array, so it is appended last: seven array lines
    // and then the top one, from the lowest value to the highest.
    std::vector<s32> values() const {
        std::vector<s32> v;
        for (u32 i = 0; i < mOdds.getLineArraySize(); ++i) v.push_back(mOdds.getLine(i)->getValue());
        v.push_back(mOdds.getTopLine()->getValue());
        return v;
    }
    // The top line is left out here and has to be checked on its own.
    std::vector<bool> highlights() const {
        std::vector<bool> v;
        for (u32 i = 0; i < mOdds.getLineArraySize(); ++i) v.push_back(mOdds.getLine(i)->hasDice());
        return v;
    }

    static inline sGUI* sGui = nullptr;
    static inline Resources* sResources = nullptr;
    sUnit mUnits{16, 64};
    OddsSource mSource;
    cQelMinigameOdds1 mOdds;
};

}  // namespace

TEST_F(Odds, LadderOfStepValuesWithOddsFromTheSourceOrZero) {
    // Start 0 and step 5 put line i at 5 * i, so the top line, index 7, is 35.
    mOdds.setup(0, 5);
    EXPECT_EQ(values(), (std::vector<s32>{0, 5, 10, 15, 20, 25, 30, 35}));
    EXPECT_EQ(mOdds.getLine(3)->getOddsCounter()->getValue(), 0u);  // no source yet
    mOdds.refreshOdds();
    EXPECT_EQ(mOdds.getLine(3)->getOddsCounter()->getValue(), 0u);
    mOdds.setOddsSource(&mSource);
    mOdds.refreshOdds();
    EXPECT_EQ(mOdds.getLine(3)->getOddsCounter()->getValue(), 31u);  // line of 15: index 3
    // The top line reads index 7: 7 * 10 + 1 = 71.
    EXPECT_EQ(mOdds.getTopLine()->getOddsCounter()->getValue(), 71u);
    EXPECT_EQ(mOdds.getLine(6)->getValueCounter()->getValue(), 30u);
    // The slot's screen: slot 2 of an odd station.
    EXPECT_EQ(mOdds.getBase()->getDrawView(), 0x400u);
}

TEST_F(Odds, DiceValuesAreTheValuesOfSetPairsOnly) {
    // Flag 0 makes a pair count and -1 makes it unset, so 10 and 35 are dice values while 20 is
    // not.
    mSource.setPairs({{10, 0}, {20, -1}, {35, 0}});
    mOdds.setup(0, 5);
    EXPECT_FALSE(mOdds.isDiceValue(10));  // no source
    mOdds.setOddsSource(&mSource);
    EXPECT_TRUE(mOdds.isDiceValue(10));
    EXPECT_FALSE(mOdds.isDiceValue(20));
    EXPECT_FALSE(mOdds.isDiceValue(15));
    mOdds.show();
    mOdds.reset();
    ASSERT_TRUE(until([&] { return mOdds.isDone(); }));
    EXPECT_EQ(highlights(), (std::vector<bool>{false, false, true, false, false, false, false}));
    EXPECT_TRUE(mOdds.getTopLine()->isHighlighted());
    // Marking the lines earns nothing; dice come from scrolling past them.
    EXPECT_EQ(mOdds.getDice(), 0);
    EXPECT_TRUE(mOdds.isIdle());
}

TEST_F(Odds, ScrollsUpToTheStocksLineAndNeverDown) {
    mOdds.setOddsSource(&mSource);
    mOdds.setup(0, 5);
    mOdds.show();
    // 12 / 5 rounds down to 2, the highest line whose value, 10, the stock has reached.
    mOdds.setTarget(12);  // line 2
    EXPECT_EQ(mOdds.getTarget(), 2);
    ASSERT_TRUE(until([&] { return mOdds.isIdle(); }));
    EXPECT_EQ(mOdds.getPosition(), 2);
    EXPECT_EQ(values(), (std::vector<s32>{10, 15, 20, 25, 30, 35, 40, 45}));
    // After the scroll the array is in row order again, so line i can still be read as row i.
    for (u32 i = 0; i < 7; ++i) EXPECT_EQ(mOdds.getLine(i)->getRow(), static_cast<s32>(i)) << i;
    // The top line now stands for index 2 + 7 = 9, hence 9 * 10 + 1 = 91.
    EXPECT_EQ(mOdds.getTopLine()->getOddsCounter()->getValue(), 91u);

    mOdds.setTarget(9);
    EXPECT_EQ(mOdds.getTarget(), 2);
    EXPECT_TRUE(mOdds.isIdle());
}

TEST_F(Odds, DiceEarnedPastTheMaximumGoToTheOverflow) {
    mSource.setPairs({{5, 0}, {10, 0}, {15, 0}, {20, 0}, {25, 0}});
    mOdds.setOddsSource(&mSource);
    mOdds.setup(0, 5);
    mOdds.show();
    mOdds.reset();
    // The marking has to be finished before the scroll, so that the dice counted below come from
    // the scroll alone.
    ASSERT_TRUE(until([&] { return mOdds.isDone(); }));
    u32 handed = 0;
    mOdds.setTarget(25);
    for (u32 n = 0; n < 4000 && !(mOdds.isIdle() && mOdds.getPosition() == 5); ++n) {
        if (mOdds.isDicePending()) {
            ++handed;
            mOdds.clearDicePending();
        }
        frame();
    }
    EXPECT_EQ(mOdds.getPosition(), 5);
    EXPECT_EQ(handed, 5u);
    // Five dice were earned but four is the most that are held, so the fifth waits in the
    // overflow.
    EXPECT_EQ(mOdds.getDice(), 4);
    EXPECT_EQ(mOdds.getDiceOverflow(), 1);
    // Taking returns the 4 held and moves the overflow up in the same call, leaving 1 held and 0
    // waiting.
    EXPECT_EQ(mOdds.takeDice(), 4);
    EXPECT_EQ(mOdds.getDice(), 1);
    EXPECT_EQ(mOdds.getDiceOverflow(), 0);
}

TEST_F(Odds, NewDiceStockIsShownOnceIdle) {
    mOdds.setup(0, 10);
    mOdds.show();
    mOdds.addDiceStock(2);
    // The request changes the state at once, before any frame; the table then returns to idle by
    // itself and keeps the stock of 2.
    EXPECT_EQ(mOdds.getState(), 50);
    ASSERT_TRUE(until([&] { return mOdds.isIdle(); }));
    EXPECT_EQ(mOdds.getDiceStock(), 2);
}
