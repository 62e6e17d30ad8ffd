// The station's counters on the layouts the content tool built: each
// layout the code shows a number on has the digit parts the code sets
// (the units first) and in each the item that shows the digit, as many as
// the code's count. A part or an item the code does not find is a counter
// that shows its label and no digits.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/sResource.h"
#include "engine/gui/rGUI.h"
#include "game/common/uExtGUIInstantDisp.h"
#include "game/satellite/tests/BuiltLayoutsSupport.h"

namespace counter_digits_content_test {

struct Counter {
    const char* layout;
    const char* item;
    // The digit parts: "<prefix>1" to "<prefix><count>".
    const char* prefix;
    u32 count;
};

// As the code sets them (setNumberParts and the digit lookups of the
// widgets that show them).
const Counter kCounters[] = {
    // The cockpit.
    {"st\\cmn\\gui\\mdlcredit", "setnum", "insnum_", 6},
    {"st\\cmn\\gui\\mdlwin", "setnum", "insnum_", 6},
    {"st\\cmn\\gui\\jplv_mdl", "setnum", "insnum_", 6},
    {"st\\cmn\\gui\\cntball", "setnum", "insnum_", 2},
    {"st\\cmn\\gui\\stkdice_num", "setnum", "insnum_", 2},
    {"st\\cmn\\gui\\100cpt_num", "setnum", "insnum_", 3},
    {"st\\cmn\\gui\\get_mdl_nm", "num", "fig_num", 6},
    {"st\\cmn\\gui\\get_mdl_sp", "num", "fig_num", 6},
    {"st\\sugo\\gui\\cntgoal", "setnum_RED", "insnum_RED_", 2},
    {"st\\sugo\\gui\\cntgoal", "setnum_BLU", "insnum_BLU_", 2},
    {"st\\sugo\\gui\\minimap_nokori", "setnum", "insnum_", 2},
    // The timers (two sets, the second red for the last seconds).
    {"st\\cmn\\gui\\timebet", "setnum_BLU", "insnum_BLU_", 2},
    {"st\\cmn\\gui\\timebet", "setnum_RED", "insnum_RED_", 2},
    {"st\\cmn\\gui\\timegame", "setnum_BLU", "insnum_BLU_", 3},
    {"st\\cmn\\gui\\timegame", "setnum_RED", "insnum_RED_", 3},
    {"st\\cmn\\cpt\\gui\\timecont", "setnum_BLU", "insnum_BLU_", 2},
    {"st\\cmn\\cpt\\gui\\timecont", "setnum_RED", "insnum_RED_", 2},
    // The dice board.
    {"st\\sugo\\gui\\cha_cnt", "setnum", "insnum_", 2},
    {"st\\sugo\\gui\\toride_cnt", "setnum", "insnum_", 2},
    {"st\\sugo\\gui\\toride_win", "setnum", "insnum_", 3},
    // The minigames' cockpit, bet panel and game select.
    {"st\\mini\\cmn\\gui\\bet_mdl", "setnum", "insnum_", 4},
    {"st\\mini\\cmn\\gui\\stock_mdl", "setnum", "insnum_", 6},
    {"st\\mini\\cmn\\gui\\odds_num", "setnum", "insnum_", 3},
    {"st\\mini\\cmn\\gui\\odds_mdl", "setnum", "insnum_", 5},
    {"st\\mini\\cmn\\gui\\minibet_btn_re", "setnum", "insnum_", 4},
    {"st\\mini\\cmn\\gui\\minibet_btn_win", "setnum", "insnum_", 4},
    {"st\\mini\\cmn\\select\\gui\\ex_num", "setnum", "insnum_", 5},
    // The minigames' own counters.
    {"st\\mini\\mini1\\gui\\bnswin_nm", "setnum", "insnum_", 6},
    {"st\\mini\\mini1\\gui\\bnswin_sp", "setnum", "insnum_", 6},
    {"st\\mini\\mini2\\gui\\shufflebtn", "setnum", "insnum_", 3},
    {"st\\mini\\mini3\\gui\\result_num", "setnum", "insnum_", 2},
    {"st\\mini\\mini3\\gui\\total_fint", "setnum", "insnum_", 3},
    {"st\\mini\\mini5\\gui\\shufflebtn", "setnum", "insnum_", 3},
    {"st\\mini\\mini6\\gui\\bnswin_nm", "setnum", "insnum_", 6},
    {"st\\mini\\mini6\\gui\\bnswin_sp", "setnum", "insnum_", 6},
    // The station's own screens and the special modes' counters.
    {"st\\sys\\close\\close_countdown", "setnum", "insnum_", 2},
    {"st\\sys\\attendant\\gui\\attendant_num", "setnum", "insnum_", 6},
    {"st\\jp\\gui\\win_num", "setnum", "insnum_", 6},
    {"st\\jp\\gui\\jpc_pkcnt", "setnum", "insnum_", 2},
    {"st\\jp\\gui\\jpc_ballcnt", "setnum", "insnum_", 2},
    {"st\\jp\\etc\\gui\\window_btn", "setnum", "insnum_", 2},
    {"st\\jp\\etc\\gui\\window_bet", "setnum", "insnum_", 2},
    {"st\\jp\\pre\\gui\\stock_mdl", "setnum", "insnum_", 4},
    {"st\\jp\\pre\\gui\\cnt_stock", "setnum", "insnum_", 2},
    {"st\\jp\\pre\\gui\\result_win", "setnum", "insnum_", 4},
    {"st\\jp\\pre\\gui\\result_treasure", "setnum", "insnum_", 2},
};

const char* const kArchives[] = {"arch\\st\\cmn_cockpit", "arch\\st\\cmn_attendant", "arch\\st\\cmn_timer",
                                 "arch\\st\\dice_cmn",    "arch\\st\\mini_cmn",      "arch\\st\\minigame1",
                                 "arch\\st\\minigame2",   "arch\\st\\minigame3",     "arch\\st\\minigame5",
                                 "arch\\st\\minigame6",   "arch\\st\\error",         "arch\\st\\jp",
                                 "arch\\st\\jp_wait",     "arch\\st\\premium",       "arch\\st\\game_control"};

// A display on the layout, as the widgets bind theirs; null when the
// layout is not built.
uExtGUIInstantDisp* bound(BuiltLayouts& layouts, const char* path) {
    cResource* layout = layouts.resources().getResource(&rGUI::DTI, path, sResource::REQ_LOOKUP);
    if (!layout) return nullptr;
    auto* unit = new uExtGUIInstantDisp();
    unit->setResource(static_cast<rGUI*>(layout));
    layout->release();
    return unit;
}

TEST(BuiltCounters, EveryCounterHasTheDigitsItsCodeSets) {
    BuiltLayouts layouts;
    for (const char* archive : kArchives) ASSERT_TRUE(layouts.load(archive)) << archive << " is not built";
    for (const Counter& c : kCounters) {
        SCOPED_TRACE(std::string(c.layout) + ", " + c.item);
        uExtGUIInstantDisp* unit = bound(layouts, c.layout);
        ASSERT_NE(unit, nullptr) << "the layout is not built";
        std::vector<std::string> missing;
        for (u32 k = 1; k <= c.count; ++k) {
            const std::string part = c.prefix + std::to_string(k);
            cGUIInstAnimation* p = unit->findAnimationPart(part.c_str());
            if (!p)
                missing.push_back("part " + part);
            else if (!uExtGUI::findItem(p, c.item))
                missing.push_back(part + "'s item " + c.item);
        }
        EXPECT_TRUE(missing.empty()) << "the code's " << c.count << " digits find no "
                                     << ::testing::PrintToString(missing);
        delete unit;
    }
}

// The pictures the code picks by an item's sequence: each layout has the
// item in the part the code shows.
TEST(BuiltCounters, EveryPictureTheCodePicksHasItsItem) {
    struct Picture {
        const char* layout;
        const char* part;
        const char* item;
    };
    const Picture pictures[] = {
        {"st\\cmn\\gui\\ntc_win", "insmlt", "setmlt0"},  {"st\\cmn\\gui\\ntc_win", "insmlt", "setmlt1"},
        {"st\\cmn\\gui\\history", "insmlt", "setmlt"},   {"st\\cmn\\gui\\stkdice_deme", "insmlt", "setmlt"},
        {"st\\cmn\\gui\\betchange", "insmlt", "setmlt"}, {"st\\sugo\\gui\\minimap_boss_cnt", "insmlt", "setmlt"},
    };
    BuiltLayouts layouts;
    for (const char* archive : kArchives) ASSERT_TRUE(layouts.load(archive)) << archive << " is not built";
    for (const Picture& p : pictures) {
        SCOPED_TRACE(std::string(p.layout) + ", " + p.item);
        uExtGUIInstantDisp* unit = bound(layouts, p.layout);
        ASSERT_NE(unit, nullptr) << "the layout is not built";
        cGUIInstAnimation* part = unit->findAnimationPart(p.part);
        EXPECT_NE(part, nullptr) << "no part " << p.part;
        if (part) {
            EXPECT_NE(uExtGUI::findItem(part, p.item), nullptr) << "no item " << p.item;
        }
        delete unit;
    }
}

// The medal stock screen: its one part "insnum" holds the six digits'
// items setnum_1 (the units) to setnum_6.
TEST(BuiltCounters, TheStockScreensOnePartHoldsItsSixDigits) {
    BuiltLayouts layouts;
    ASSERT_TRUE(layouts.load("arch\\st\\game_control"));
    uExtGUIInstantDisp* unit = bound(layouts, "st\\sys\\credit\\gui\\credit_bet");
    ASSERT_NE(unit, nullptr);
    cGUIInstAnimation* part = unit->findAnimationPart("insnum");
    ASSERT_NE(part, nullptr);
    for (u32 k = 1; k <= 6; ++k)
        EXPECT_NE(uExtGUI::findItem(part, ("setnum_" + std::to_string(k)).c_str()), nullptr) << "setnum_" << k;
    delete unit;
}

}  // namespace counter_digits_content_test
