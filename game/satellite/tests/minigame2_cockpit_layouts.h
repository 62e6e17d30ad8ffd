#pragma once
// The small layouts the framework cockpit of minigames 2 and 3 binds.

#include <string>

#include "game/common/cExtGUIVariable.h"
#include "testing/WidgetLayout.h"

// Fills the test resources with one layout description, stored again under each path listed below.
// The description is completed first and then passed to resources.put unchanged, so the layouts
// differ only in path, and a test that binds one of them finds the same parts, items and variables
// as in the others. A part added here therefore reaches all these layouts at once.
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
    // Each list holds bare names for a single directory, so a layout from another directory needs
    // its own list or its own put.
    for (const char* n : cmn) resources.put(std::string("st\\mini\\cmn\\gui\\") + n, d);
    for (const char* n : {"get_mdl_nm", "get_mdl_sp", "get_mdl_base1", "get_mdl_base2", "get_mdl_base3", "get_dim",
                          "get_dice", "get_dice_x"})
        resources.put(std::string("st\\cmn\\gui\\") + n, d);
    resources.put("st\\beginner\\gui\\bln_bet", d);
}
