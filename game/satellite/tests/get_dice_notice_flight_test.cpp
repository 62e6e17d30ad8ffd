// The won-dice notice sends its dice flying as it closes: a flying die on
// the notice's screen and in its groups (less the low 16 bits), on move
// line 14, started for the notice's seat and flying from its start, which
// lands on the seat and shows the won dice there.

#include <gtest/gtest.h>

#include "engine/scene/UnitLink.h"
#include "engine/scene/sUnit.h"
#include "game/common/cExtGUIVariable.h"
#include "game/common/cQelSeatWins.h"
#include "game/common/uQelEffectGUI.h"
#include "game/common/uQelNotice.h"
#include "testing/WidgetLayout.h"

using namespace widget_test;

namespace {

struct Seat : cQelSeatWins {
    void addDie() override {}
    void releaseDice(u32) override {}
    void releaseExtraDice() override {}
    void releaseGetDice() override { ++mReleased; }
    void releasePremiumDie() override {}
    void holdRightA() override {}
    void holdRightB() override {}
    void releaseHeldRightA() override {}
    void releaseHeldRightB() override {}
    void addGaugeLevel(u32) override {}
    u32 mReleased = 0;
};

Seat gSeat;
// Starts at a value no test uses as a seat, so a 3 can only come from a call to seatOf.
u32 gAskedSeat = ~0u;

cQelSeatWins* seatOf(u32 seat) {
    gAskedSeat = seat;
    return &gSeat;
}

class GetDiceFlight : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sGui = new sGUI(sGUI::Values{64, 4096, 4096, 1});
        sResources = new Resources();
        LayoutDesc s;
        s.mParts = {"insmlt_symbol", "insmlt_title"};
        s.mItems = {"setmlt_symbol", "setmlt_title"};
        s.mVars = {{"size", &cExtGUIVarMultiple::DTI, 9}};
        sResources->put("st\\cmn\\ntc\\gui\\get_dice", s);
    }
    static void TearDownTestSuite() {
        delete sResources;
        delete sGui;
    }
    void SetUp() override {
        // sProgram is static and outlives the test: it is saved, emptied but for the seat lookup,
        // and put back in TearDown.
        mSaved = uQelEffectShootBase::sProgram;
        uQelEffectShootBase::sProgram = {};
        uQelEffectShootBase::sProgram.mSeatData = &seatOf;
        gSeat.mReleased = 0;
        gAskedSeat = ~0u;
    }
    void TearDown() override {
        // Units go first, so none of them meets the restored services.
        mUnits.deleteAllUnits();
        uQelEffectShootBase::sProgram = mSaved;
    }
    void frame() {
        mUnits.update();
        mUnits.updatePassB();
    }
    uQelEffectGUIGetDice* flyingDice() {
        for (cUnit* u = mUnits.getLine(14)->getTop(); u; u = u->getNext())
            if (auto* d = dynamic_cast<uQelEffectGUIGetDice*>(u)) return d;
        return nullptr;
    }

    static inline sGUI* sGui = nullptr;
    static inline Resources* sResources = nullptr;
    sUnit mUnits{16, 64};
    uQelEffectShootBase::ProgramServices mSaved;
};

}  // namespace

TEST_F(GetDiceFlight, TheClosingNoticeSendsItsDiceToTheSeat) {
    auto* notice = new uQelNoticeGetDiceLarge();
    notice->setSeat(3);
    notice->setDiceKind(2);
    notice->setDrawView(0x800);
    // The low bits 0xABCD are set on purpose: of 0x2AABCD the die must keep 0x2A0000 and none of
    // those low bits.
    const u64 groups = 0x2A0000ull | 0xABCDull;
    ASSERT_TRUE(mUnits.addUnit(13, notice, groups));
    // The link reads null once its unit is gone, so it can still be asked after the notice has
    // been deleted.
    UnitLink shown(notice);
    u32 frames = 0;
    // The check runs before every frame, so the die must appear in the very frame that reaches
    // step 4; the 500 limit ends a run that never closes.
    while (notice->getStep() != 4 && frames++ < 500) {
        EXPECT_EQ(flyingDice(), nullptr) << "no die flies before the notice closes";
        frame();
    }
    ASSERT_EQ(notice->getStep(), 4) << "the notice closes";
    uQelEffectGUIGetDice* dice = flyingDice();
    ASSERT_NE(dice, nullptr) << "the closing notice sent its dice on line 14";
    EXPECT_EQ(dice->getSeat(), 3u);
    EXPECT_EQ(dice->getDrawView(), 0x800u) << "on the notice's screen";
    EXPECT_EQ(dice->getUnitGroup() & ~0xFFFFull, 0x2A0000ull) << "in the notice's groups";
    EXPECT_EQ(dice->getUnitGroup() & 0xABCDull, 0u) << "not in the notice's low 16 groups";
    EXPECT_TRUE(dice->getMove()) << "launched: it flies from its start";
    UnitLink flying(dice);
    for (u32 f = 0; f < 200 && gSeat.mReleased == 0; ++f) frame();
    EXPECT_EQ(gSeat.mReleased, 1u) << "the dice land on the seat";
    EXPECT_EQ(gAskedSeat, 3u);
    for (u32 f = 0; f < 50 && (shown.get() || flying.get()); ++f) frame();
    EXPECT_EQ(shown.get(), nullptr) << "the notice has gone";
    EXPECT_EQ(flying.get(), nullptr) << "the die has gone after landing";
}
