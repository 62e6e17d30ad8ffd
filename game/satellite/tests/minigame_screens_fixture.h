/*
 * Two helpers fill a resource set owned by the caller, each putting one shared descriptor under
 * many paths, and the fixture calls them once per suite after the cockpit's layouts. Each test
 * then gets its own unit system, satellite and seat, while the gui and the layouts are shared. The
 * helpers are inline so that several tests can include them.
 */
#pragma once
// The small layouts of minigames 4 and 6 that their cockpits and notices
// bind, and a fixture with a unit system and those layouts for the tests
// of the screens on their own.

#include <gtest/gtest.h>

#include <string>

#include "engine/scene/sUnit.h"
#include "game/satellite/records/cQelPayoutSatellite.h"
#include "game/satellite/tests/MinigameTestSupport.h"
#include "game/satellite/tests/PayoutTestSupport.h"
#include "game/satellite/tests/minigame2_slot_fixture.h"
#include "testing/WidgetLayout.h"

inline void putMinigame4Layouts(widget_test::Resources& resources) {
    widget_test::LayoutDesc d;
    // One descriptor serves all the paths of the loop, so it holds the union of the parts those
    // screens bind; a part that a screen newly binds has to be added here.
    d.mParts = {"insanm",      "insmlt",      "insnum_1",    "insnum_2",    "insnum_3",   "insnum_sp_1",
                "insnum_sp_2", "insnum_sp_3", "insnum_ex_1", "insnum_ex_2", "insnum_ex_3"};
    d.mItems = {"setnum", "setnum_sp", "setnum_ex", "setmlt"};
    for (const char* n : {"jpnavi", "bln", "rulenavi", "ntc_bln", "ntc_miss", "cnt", "cha_ntc", "cnt_ex"})
        resources.put(std::string("st\\mini\\mini4\\gui\\") + n, d);
    resources.put("st\\cmn\\gui\\get_jp", d);
    resources.put("st\\mini\\cmn\\gui\\achieve_03", d);
    // The wipe gets a descriptor of its own because it needs a variable, which the shared one does
    // not have.
    widget_test::LayoutDesc w;
    w.mParts = {"insmlt_mini"};
    w.mVars = {{"look", &cExtGUIVarMultiple::DTI, 9}};
    resources.put("st\\cmn\\wipe\\gui\\wipe_fade", w);
}

inline void putMinigame6Layouts(widget_test::Resources& resources) {
    widget_test::LayoutDesc d;
    d.mParts = {"insanm",     "insmlt",   "insanm_1", "insanm_2", "insanm_get",
                "insanm_cnt", "insnum_1", "insnum_2", "insnum_3"};
    d.mItems = {"setnum", "setmlt", "bln"};
    for (const char* n :
         {"total_balloon", "stock_base",      "stock_bln",        "stock_fever",   "fevertime", "bnswin_nm",
          "bnswin_sp",     "bnswin_mark_bad", "bnswin_mark_good", "bnswin_cnt_sp", "cnt_ex",    "ntc_point",
          "bln",           "chance_start",    "chance_end",       "cnt",           "icon_btn",  "icon_bet",
          "icon_touch",    "icon_bln",        "icon_ntc"})
        resources.put(std::string("st\\mini\\mini6\\gui\\") + n, d);
}

class MinigameScreens : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sGui = new sGUI(sGUI::Values{64, 4096, 4096, 1});
        sResources = new widget_test::Resources();
        putCockpitLayouts(*sResources);
        putMinigame4Layouts(*sResources);
        putMinigame6Layouts(*sResources);
    }
    static void TearDownTestSuite() {
        delete sResources;
        delete sGui;
    }
    void frame() {
        // Only the units are stepped; an object that is not a unit must be updated by the test
        // itself.
        mUnits.update();
        mUnits.updatePassB();
    }
    static inline sGUI* sGui = nullptr;
    static inline widget_test::Resources* sResources = nullptr;
    sUnit mUnits{24, 64};
    // The link is declared before the system that takes its address, so it is constructed first
    // and destroyed last.
    PayoutNoLink mLink;
    cQelPayoutSatellite mSystem{&mLink};
    MinigameSeat mData;
};
