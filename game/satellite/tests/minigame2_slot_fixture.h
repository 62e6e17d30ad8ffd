#pragma once
// What the game tests of minigames 2 and 3 share: the small layouts the
// framework cockpit binds, and a fixture that runs a game object of a
// slot under the unit control's requests on a seat of the test.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/scene/sUnit.h"
#include "game/common/cExtGUIVariable.h"
#include "game/common/rQelPayoutMinigame.h"
#include "game/satellite/minigames/cQelMinigame2.h"
#include "game/satellite/records/cQelPayoutMinigames.h"
#include "game/satellite/records/cQelPayoutSatellite.h"
#include "game/satellite/tests/MinigameTestSupport.h"
#include "game/satellite/tests/PayoutTestSupport.h"
#include "testing/WidgetLayout.h"

inline void putCockpitLayouts(widget_test::Resources& resources) {
    widget_test::LayoutDesc d;
    d.mParts = {"insmlt",   "insanm",  "inseff",   "insnum_1", "insnum_2", "insnum_3", "insnum_4", "insnum_5",
                "insnum_6", "fig_win", "fig_num1", "fig_num2", "fig_num3", "fig_num4", "fig_num5", "fig_num6"};
    d.mItems = {"setnum", "setmlt", "num"};
    d.mVars = {{"figure", &cExtGUIVarFigure::DTI}, {"size", &cExtGUIVarMultiple::DTI, 9}};
    const char* cmn[] = {"btn_gamechange",   "bet_mdl",         "stock_mdl",       "dicemachine",    "baseflm",
                         "baseflmeff",       "baseflmeff2",     "win_x_ntc",       "win_x_bln",      "win_x_dim",
                         "minibet_base",     "minibet_btn_nom", "minibet_btn_one", "minibet_btn_re", "minibet_btn_win",
                         "minibet_btn_lock", "minibet_tobin",   "minibet_mini6",   "minibet_dice",   "odds_base",
                         "odds_cursor",      "odds_num",        "odds_mdl",        "odds_item",      "dicemachine_in",
                         "dicestk"};
    for (const char* n : cmn) resources.put(std::string("st\\mini\\cmn\\gui\\") + n, d);
    for (const char* n : {"get_mdl_nm", "get_mdl_sp", "get_mdl_base1", "get_mdl_base2", "get_mdl_base3", "get_dim",
                          "get_dice", "get_dice_x"})
        resources.put(std::string("st\\cmn\\gui\\") + n, d);
    resources.put("st\\beginner\\gui\\bln_bet", d);
}

// Minigame 2 on the seat of the test with an empty payout table.
class Minigame2OnSeat : public cQelMinigame2 {
public:
    explicit Minigame2OnSeat(cQelDataSatellite* seat) : cQelMinigame2(0, 1), mpTestSeat(seat) {}
    cQelPayoutMinigame2* createPayout() override {
        auto* p = new cQelPayoutMinigame2();
        rQelPayoutMinigame2 table;
        p->setupWith(0, 1, table, false, 1000, 0);
        p->setSeatData(mpTestSeat);  // settles into the test's seat
        return p;
    }
    cQelDataSatellite* getSeat() const override { return mpTestSeat; }
    cQelDataSatellite* mpTestSeat;
};

// Game is the test's subclass of the game object, built on the seat.
template <class Game>
class SlotGameFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sGui = new sGUI(sGUI::Values{64, 4096, 4096, 1});
        sResources = new widget_test::Resources();
        putCockpitLayouts(*sResources);
    }
    static void TearDownTestSuite() {
        delete sResources;
        delete sGui;
    }
    void SetUp() override {
        mData.reset();
        mGame = std::make_unique<Game>(mSeat.get());
        ASSERT_TRUE(mGame->init());
        mGame->getUI()->setSeatData(mSeat.get(), &mCommon);
        mGame->getPayout()->mStarted = 1;
    }
    void TearDown() override {
        mGame->release();
        mGame.reset();
        mUnits.update();
    }
    void frame() {
        mGame->update();
        mUnits.update();
        mUnits.updatePassB();
    }
    // Frames until the request has ended, and one more in which the game
    // sees it ended; false when it never ends.
    bool run(s32 request, u32 limit = 600) {
        EXPECT_TRUE(mGame->requestStep(request));
        for (u32 n = 0; n < limit; ++n) {
            frame();
            if (mGame->getState() != 0) continue;
            frame();
            return true;
        }
        return false;
    }

    static inline sGUI* sGui = nullptr;
    static inline widget_test::Resources* sResources = nullptr;
    sUnit mUnits{24, 64};
    PayoutNoLink mLink;
    cQelPayoutSatellite mPayoutSystem{&mLink};
    MinigameSeat mData;
    cQelDataCommonSatellite& mCommon = mData.mCommon;
    std::unique_ptr<cQelDataSatellite>& mSeat = mData.mSeat;
    std::unique_ptr<Game> mGame;
};
