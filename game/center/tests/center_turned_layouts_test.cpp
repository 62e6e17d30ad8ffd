// The built layouts the center turns: each holds its parts under a null
// "Null_rot" instance and the part the center shows under a null object of
// that name, so that turning either turns the whole panel about the
// screen's middle; the jackpot's station panels, turned to their stations,
// stand round the screen, one at each station. The bet timers and the
// emergency's and the boss battle's life gauges, two-sided, show what their
// units set on them, each gauge's life and full life side by side, and
// their flashes, openings and closings last frames of their own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/rArchive.h"
#include "engine/core/sResource.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIInstNull.h"
#include "engine/gui/cGUIInstance.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/cGUIVariable.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/sGUI.h"
#include "engine/gui/uGUI.h"
#include "engine/math/VxVector.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/sUnit.h"
#include "game/center/modes/cQelBossBattleCenterUI.h"
#include "game/center/modes/cQelEmergencyCenter.h"
#include "game/center/modes/uQelEmergencyCenterHpGauge.h"
#include "game/center/modes/uQelEmergencyCenterLayout.h"
#include "game/center/modes/uQelJpCenterPanel.h"
#include "game/center/modes/uQelJpCenterUI.h"
#include "game/center/roulette/uQelRouletteField.h"
#include "game/center/screens/QelCenterUnits.h"
#include "game/center/stage/cQelCenterRoundPanel.h"
#include "game/center/stage/cQelCenterTimerPair.h"
#include "game/center/stage/uQelCenterMainBetTime.h"
#include "game/center/state/cQelDataCenter.h"
#include "game/center/tests/CenterGameHarness.h"
#include "game/common/uExtGUICounter.h"
#include "game/common/uQelCommonTimer.h"
#include "game/common/uQelGUIMultiDisp.h"

namespace center_turned_layouts_test {

class BuiltTurnedLayouts : public ::testing::Test {
protected:
    void SetUp() override {
        resources.setRootDirectory(QEL_CONTENT_ROOT);
        // The layouts alone: the scenes' models and effects merged into the
        // same archives need the renderer's shader package.
        rArchive::setEntryFilter([](const char*, const VxDTI* dti, const char*, void*) { return dti == &rGUI::DTI; },
                                 this);
        for (const char* name : {"cmn_notice", "boss", "emergency", "game_control", "jp", "premium", "system"}) {
            const std::string path = std::string("arch\\ct\\") + name;
            cResource* a = resources.getResource(&rArchive::DTI, path.c_str(), sResource::REQ_LOAD_NOW);
            ASSERT_NE(a, nullptr) << path << " is not built";
            archives.push_back(a);
        }
    }
    void TearDown() override {
        units.deleteAllUnits();
        for (cResource* a : archives) a->release();
        rArchive::setEntryFilter(nullptr, nullptr);
    }

    sResource resources;
    sGUI gui{sGUI::Values{4096, 0xC0000, 0x10000, 1}};
    sUnit units{16, 64};
    std::vector<cResource*> archives;
};

bool under(const cGUIInstance* in, const cGUIInstance* top) {
    for (const cGUIInstance* p = in ? in->mpParent : nullptr; p; p = p->mpParent)
        if (p == top) return true;
    return false;
}

// Every layout the center turns, with the part it shows of it (none for a
// layout whose parts no one object holds, such as a number's digit parts
// or a panel with its look in a part of its own: it turns by its
// instance).
struct TurnedLayout {
    const char* path;
    const char* shown;
    // Shown twice, one copy turned by 90 and the other by 270 degrees: the
    // part whose panel tells where a copy stands.
    const char* twoSidedBy = nullptr;
    // The shown part's object that its caller turns.
    const char* object = "Null_rot";
};
const TurnedLayout kTurnedLayouts[] = {
    // the jackpot's station panels, pocket panels and notices
    {"ct\\cmn\\ntc\\gui\\navi", nullptr},
    {"ct\\jp\\ntc\\gui\\get_jplv", nullptr},
    {"ct\\jp\\ntc\\gui\\jp_win_base", nullptr},
    {"ct\\jp\\ntc\\gui\\jp_win_num", "insnum_1"},
    {"ct\\jp\\cpt\\gui\\pk_attack", "insanm_pk_1"},
    {"ct\\jp\\cpt\\gui\\pk_lightning", "insanm_lightning"},
    {"ct\\jp\\ntc\\gui\\jpc_get_star", "insanm"},
    {"ct\\jp\\ntc\\gui\\title", "insanm", "insanm"},
    {"ct\\jp\\ntc\\gui\\title_sub", "insanm", "insanm"},
    {"ct\\jp\\ntc\\gui\\get_jp", "insanm", "insanm"},
    {"ct\\jp\\ntc\\gui\\result_jp", "insanm", "insanm"},
    {"ct\\jp\\ntc\\gui\\result_get", "insanm", "insanm"},
    {"ct\\jp\\ntc\\gui\\ntc_jpfinish", "insanm", "insanm"},
    {"ct\\jp\\ntc\\gui\\ntc_finish", "insanm"},
    {"ct\\cmn\\sceneeff\\gui\\dim", "insanm"},
    {"ct\\cmn\\sceneeff\\gui\\dim_z", "insanm"},
    // the center's notices and the roulette's
    {"ct\\jp\\pre\\ntc\\gui\\title", "insanm", "insanm"},
    {"ct\\cmn\\ntc\\gui\\startend_start", "insmlt", "insmlt"},
    {"ct\\cmn\\ntc\\gui\\startend_end", "insanm", "insanm"},
    {"ct\\cmn\\ntc\\gui\\result_achieve", "insanm", "insanm"},
    {"ct\\cmn\\ntc\\gui\\result_bad", "insmlt", "insmlt"},
    {"ct\\cmn\\ntc\\gui\\result_win", nullptr},
    {"ct\\cmn\\ntc\\gui\\startend_cnt", nullptr},
    {"ct\\cmn\\gui\\timegame", nullptr, "insanm"},
    {"ct\\cmn\\gui\\gameno", nullptr, "insanm"},
    {"ct\\cmn\\gui\\stbet", nullptr},
    {"ct\\jp\\ntc\\gui\\jpc_ntc_ball", "insanm", "insanm"},
    {"ct\\jp\\ntc\\gui\\jpc_ntc_shoot", "insmlt", "insmlt"},
    {"ct\\jp\\ntc\\gui\\jpc_ntc_center", "insanm", "insanm"},
    {"ct\\cmn\\ntc\\gui\\ntc_win", "insmlt"},
    {"ct\\cmn\\ntc\\gui\\ntc_win_glow", "insmlt"},
    {"ct\\cmn\\ntc\\gui\\ntc_win_drask_glow", "insanm"},
    {"ct\\cmn\\ntc\\gui\\center_re", "insanm"},
    {"ct\\cmn\\ntc\\gui\\ntc_pk", "insanm", "insanm"},
    {"ct\\cmn\\ntc\\gui\\ntc_pk_center", "insanm", "insanm"},
    {"ct\\cmn\\ntc\\gui\\ntc_pk_center_drask", "insanm"},
    // the boss battle
    {"ct\\boss\\cpt\\gui\\gauge", nullptr, "base"},
    {"ct\\boss\\cpt\\gui\\gauge_num", nullptr},
    {"ct\\boss\\cpt\\gui\\gauge_sub", nullptr, "insmlt"},
    {"ct\\boss\\ntc\\gui\\challenge_ntc", "insanm"},
    {"ct\\boss\\ntc\\gui\\jpchance_ntc", "insanm"},
    {"ct\\boss\\ntc\\gui\\result_good", "insanm", "insanm"},
    {"ct\\boss\\ntc\\gui\\result_bad", "insanm", "insanm"},
    {"ct\\boss\\ntc\\gui\\eff_boss_hit_a", "insmlt"},
    {"ct\\boss\\ntc\\gui\\eff_boss_hit_f", nullptr},
    {"ct\\boss\\ntc\\gui\\atkpoint", "insmlt"},
    // the emergency and lucky modes
    {"ct\\rlt\\kinkyu\\cpt\\gui\\btn_atk", "insanm"},
    {"ct\\rlt\\kinkyu\\cpt\\gui\\gauge", nullptr, "base"},
    {"ct\\rlt\\kinkyu\\cpt\\gui\\gauge_num", nullptr},
    {"ct\\rlt\\kinkyu\\cpt\\gui\\gauge_sub", "insmlt", "insmlt"},
    {"ct\\rlt\\kinkyu\\ntc\\gui\\call_appear", "insanm", "insanm"},
    {"ct\\rlt\\kinkyu\\ntc\\gui\\call_final", "insanm"},
    {"ct\\rlt\\kinkyu\\ntc\\gui\\get_lucky", "insanm", "insanm"},
    {"ct\\rlt\\kinkyu\\ntc\\gui\\navi_rule", "insanm"},
    {"ct\\rlt\\kinkyu\\ntc\\gui\\stock_mdl", nullptr},
    {"ct\\rlt\\lucky\\ntc\\gui\\title", "insanm", "insanm"},
    {"ct\\rlt\\lucky\\ntc\\gui\\rule_centerpk", "insanm"},
    // the premium game's buttons and counters
    {"ct\\jp\\pre\\ntc\\gui\\ntc_rulebtn", "insanm"},
    {"ct\\jp\\pre\\ntc\\gui\\ntc_cnt", nullptr},
    {"ct\\jp\\pre\\ntc\\gui\\ntc_star", "insanm"},
    {"ct\\jp\\pre\\ntc\\gui\\ntc_get", "insanm", nullptr, "Null"},
    // the boot title
    {"ct\\adv\\ntc\\gui\\boot_title", "insanm"},
};

TEST_F(BuiltTurnedLayouts, EveryTurnedLayoutHoldsItsPartsUnderItsNullRot) {
    for (const TurnedLayout& c : kTurnedLayouts) {
        SCOPED_TRACE(c.path);
        rGUI* layout = qelCenterUnits::findLayout(c.path);
        ASSERT_NE(layout, nullptr);
        uGUI unit;
        unit.setResource(layout);
        // The instance: of the null class itself, every part under it.
        cGUIInstance* rot = unit.findNamedInstance("Null_rot");
        ASSERT_NE(rot, nullptr);
        EXPECT_TRUE(rot->isKindOf(&cGUIInstNull::DTI));
        EXPECT_FALSE(rot->isKindOf(&cGUIInstAnimation::DTI));
        u32 parts = 0;
        for (u32 i = 0; i < layout->getInstanceCount(); ++i) {
            cGUIInstance* in = unit.findInstanceById(layout->getInstances()[i].mId);
            if (!in || !in->isKindOf(&cGUIInstAnimation::DTI)) continue;
            ++parts;
            EXPECT_TRUE(under(in, rot)) << layout->getInstances()[i].mpName;
        }
        EXPECT_GT(parts, 0u);
        if (!c.shown) {
            EXPECT_EQ(unit.findObjectByName(c.object), nullptr);
            unit.clear();
            layout->release();
            continue;
        }
        // The object the turning units find is the shown part's, and holds
        // all of that part.
        auto* shown = static_cast<cGUIInstAnimation*>(unit.findNamedInstance(c.shown));
        ASSERT_NE(shown, nullptr);
        ASSERT_NE(shown->getTree(), nullptr);
        cGUIObject* object = unit.findObjectByName(c.object);
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(object->isKindOf(&cGUIObjNull::DTI));
        EXPECT_EQ(object, shown->getTree()->findObjectByName(c.object));
        EXPECT_EQ(shown->getTree()->mpChild, object);
        EXPECT_EQ(object->mpNext, nullptr);
        EXPECT_NE(object->mpChild, nullptr);
        unit.clear();
        layout->release();
    }
}

// The parts the center opens or plays and the items it sets a look or a
// digit in, each with its layout: a part or an item a layout lacks leaves
// its panel unshown, or showing a look other than the one its caller
// chose, without a word.
struct Hook {
    const char* path;
    const char* part;
    const char* item = nullptr;
};
const Hook kHooks[] = {
    // the jackpot's wheel overlay and notices
    {"ct\\jp\\cpt\\gui\\pk_attack", "insanm_pk_1"},
    {"ct\\jp\\cpt\\gui\\pk_lightning", "insanm_lightning"},
    {"ct\\jp\\cpt\\gui\\pk_blackfade", "insanm"},
    {"ct\\jp\\ntc\\gui\\jp_win_base", "insmlt"},
    {"ct\\jp\\ntc\\gui\\jp_win_base", "setmlt"},
    {"ct\\jp\\ntc\\gui\\jp_win_num", "insnum_1", "setnum"},
    {"ct\\jp\\ntc\\gui\\jp_win_num", "insnum_6", "setnum"},
    {"ct\\jp\\ntc\\gui\\get_jplv", "insmlt"},
    {"ct\\jp\\ntc\\gui\\get_jplv", "setmlt"},
    {"ct\\jp\\ntc\\gui\\jpc_ntc_shoot", "insmlt", "setmlt"},
    {"ct\\cmn\\ntc\\gui\\navi", "insmlt"},
    {"ct\\cmn\\ntc\\gui\\navi", "setmlt"},
    {"ct\\cmn\\sceneeff\\gui\\dim", "insanm"},
    {"ct\\cmn\\sceneeff\\gui\\dim_only_1", "insanm"},
    {"ct\\cmn\\sceneeff\\gui\\dim_z", "insanm"},
    {"ct\\cmn\\sceneeff\\gui\\dim_z", "insanm_100"},
    // the roulette's ball-in icon and window, and the pockets' notices
    {"ct\\cmn\\ntc\\gui\\ntc_win", "insmlt", "setmlt"},
    {"ct\\cmn\\ntc\\gui\\ntc_win_glow", "insmlt", "setmlt0"},
    {"ct\\boss\\ntc\\gui\\atkpoint", "insmlt", "setmlt_a"},
    {"ct\\boss\\ntc\\gui\\atkpoint", "insmlt", "setmlt_b"},
    // the boss battle's hit counts
    {"ct\\boss\\ntc\\gui\\eff_boss_hit_a", "insmlt"},
    {"ct\\boss\\ntc\\gui\\eff_boss_hit_c", "insmlt"},
    {"ct\\boss\\ntc\\gui\\eff_boss_hit_d", "setmlt"},
    {"ct\\boss\\ntc\\gui\\eff_boss_hit_e", "setmlt"},
    {"ct\\boss\\ntc\\gui\\eff_boss_hit_f", "setmlt"},
    // the counters of the stations' wins and medals
    {"ct\\cmn\\ntc\\gui\\result_win", "insnum_6", "setnum"},
    // the round's game number and stations' bets
    {"ct\\cmn\\gui\\gameno", "insanm"},
    {"ct\\cmn\\gui\\gameno", "insnum_3", "setnum"},
    {"ct\\cmn\\gui\\stbet", "insanm"},
    {"ct\\cmn\\gui\\stbet", "setmlt"},
    {"ct\\cmn\\gui\\stbet", "insnum_5", "setnum"},
    {"ct\\jp\\pre\\ntc\\gui\\ntc_cnt", "insanm"},
    {"ct\\jp\\pre\\ntc\\gui\\ntc_cnt", "insnum_2", "setnum"},
    {"ct\\rlt\\kinkyu\\ntc\\gui\\stock_mdl", "insanm"},
    {"ct\\rlt\\kinkyu\\ntc\\gui\\stock_mdl", "insnum_3", "setnum"},
};

TEST_F(BuiltTurnedLayouts, ThePartsAndItemsTheCenterSetsAreInItsLayouts) {
    for (const Hook& h : kHooks) {
        SCOPED_TRACE(std::string(h.path) + " " + h.part + " " + (h.item ? h.item : ""));
        rGUI* layout = qelCenterUnits::findLayout(h.path);
        ASSERT_NE(layout, nullptr);
        uGUI unit;
        unit.setResource(layout);
        cGUIInstance* part = unit.findNamedInstance(h.part);
        EXPECT_TRUE(part && part->isKindOf(&cGUIInstAnimation::DTI));
        if (part && h.item && part->isKindOf(&cGUIInstAnimation::DTI)) {
            EXPECT_NE(uExtGUI::findItem(static_cast<cGUIInstAnimation*>(part), h.item), nullptr);
        }
        unit.clear();
        layout->release();
    }
}

// Where an object stands on the layout (the screen's middle is 0, 0) once
// the unit's matrices are worked out.
void placeOf(uGUI& unit, const cGUIObject* o, f32* x, f32* y) {
    unit.getRoot()->updateMatrices(vxIdentity());
    *x = o->mWorldMatrix.m[3][0];
    *y = o->mWorldMatrix.m[3][1];
}

// The won medals' counter, turned by name like the other screens, turns
// whole: its panel and every digit of its number go round together.
TEST_F(BuiltTurnedLayouts, ANumberTurnedByNameTurnsWithItsDigits) {
    rGUI* layout = qelCenterUnits::findLayout("ct\\cmn\\ntc\\gui\\result_win");
    ASSERT_NE(layout, nullptr);
    uGUI unit;
    unit.setResource(layout);
    auto tree = [&](const char* part) {
        auto* p = static_cast<cGUIInstAnimation*>(unit.findNamedInstance(part));
        return p && p->isKindOf(&cGUIInstAnimation::DTI) ? p->getTree() : nullptr;
    };
    ASSERT_NE(tree("insanm"), nullptr);
    ASSERT_NE(tree("insnum_6"), nullptr);
    const cGUIObject* panel = tree("insanm")->mpChild;
    const cGUIObject* digits[2] = {tree("insnum_1")->findObjectByName("setnum"),
                                   tree("insnum_6")->findObjectByName("setnum")};
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(digits[0], nullptr);
    ASSERT_NE(digits[1], nullptr);
    f32 before[3][2], after[3][2];
    placeOf(unit, panel, &before[0][0], &before[0][1]);
    for (int k = 0; k < 2; ++k) placeOf(unit, digits[k], &before[k + 1][0], &before[k + 1][1]);
    EXPECT_TRUE(qelCenterUnits::turnObject(&unit, "Null_rot", 90.0f));
    placeOf(unit, panel, &after[0][0], &after[0][1]);
    for (int k = 0; k < 2; ++k) placeOf(unit, digits[k], &after[k + 1][0], &after[k + 1][1]);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        // A quarter turn about the middle: (x, y) goes to (-y, x) or (y, -x).
        const bool one = std::fabs(after[k][0] + before[k][1]) < 0.5f && std::fabs(after[k][1] - before[k][0]) < 0.5f;
        const bool other = std::fabs(after[k][0] - before[k][1]) < 0.5f && std::fabs(after[k][1] + before[k][0]) < 0.5f;
        EXPECT_TRUE(one || other) << before[k][0] << "," << before[k][1] << " -> " << after[k][0] << "," << after[k][1];
    }
    unit.clear();
    layout->release();
}

// The middle of a part's first box on the screen (its middle is 0, 0).
bool boxMiddle(uGUI* unit, const char* part, f32* x, f32* y) {
    if (!unit || !unit->getRoot()) return false;
    unit->getRoot()->updateMatrices(vxIdentity());
    auto* p = static_cast<cGUIInstAnimation*>(unit->findNamedInstance(part));
    cGUIObject* o = p && p->isKindOf(&cGUIInstAnimation::DTI) && p->getTree() ? p->getTree()->mpChild : nullptr;
    while (o && !o->isKindOf(&cGUIObjPolygon::DTI)) o = o->mpChild;
    if (!o) return false;
    const f32 w = static_cast<cGUIObjPolygon*>(o)->mSize[0] / 2.0f,
              h = static_cast<cGUIObjPolygon*>(o)->mSize[1] / 2.0f;
    const VxMatrix& m = o->mWorldMatrix;
    *x = m.m[3][0] + w * m.m[0][0] + h * m.m[1][0];
    *y = m.m[3][1] + w * m.m[0][1] + h * m.m[1][1];
    return true;
}

// The middle of the shown part's first box on the layout (the screen's
// middle is 0, 0), the unit played a few frames for its matrices.
bool panelMiddle(uGUI& unit, const char* part, f32* x, f32* y) {
    for (int i = 0; i < 3; ++i) unit.stepFlow(unit.frameStep(30.0f));
    return boxMiddle(&unit, part, x, y);
}

// The two-sided notices, timers and gauges: the center turns one copy by 90
// and the other by 270 degrees (by name, as its units do), and each stands
// on its own side of the screen's middle, not the two over each other.
TEST_F(BuiltTurnedLayouts, TheTwoCopiesOfATwoSidedScreenStandOnOppositeSides) {
    for (const TurnedLayout& c : kTurnedLayouts) {
        if (!c.twoSidedBy) continue;
        SCOPED_TRACE(c.path);
        rGUI* layout = qelCenterUnits::findLayout(c.path);
        ASSERT_NE(layout, nullptr);
        f32 x[2] = {}, y[2] = {};
        for (int k = 0; k < 2; ++k) {
            uGUI copy;
            copy.setResource(layout);
            copy.setPlay(1);
            EXPECT_TRUE(qelCenterUnits::turnObject(&copy, "Null_rot", k == 0 ? 90.0f : 270.0f));
            EXPECT_TRUE(panelMiddle(copy, c.twoSidedBy, &x[k], &y[k]));
            copy.clear();
        }
        EXPECT_GT(std::hypot(x[0] - x[1], y[0] - y[1]), 80.0f) << x[0] << "," << y[0] << " and " << x[1] << "," << y[1];
        EXPECT_LT(x[0] * x[1], 0.0f) << "on opposite sides";
        layout->release();
    }
}

// The sea battle's plain layouts show their panel as soon as the center
// starts them, with no widget to play their part: the attack buttons for
// as long as they stay up, the final call for its two and a half seconds,
// after which its flow ends and the center takes it away.
TEST_F(BuiltTurnedLayouts, TheSeaBattlesPlainLayoutsShowOnceStarted) {
    struct Plain {
        const char* path;
        bool ends;
    };
    for (const Plain& c :
         {Plain{"ct\\rlt\\kinkyu\\cpt\\gui\\btn_atk", false}, Plain{"ct\\rlt\\kinkyu\\ntc\\gui\\call_final", true}}) {
        SCOPED_TRACE(c.path);
        rGUI* layout = qelCenterUnits::findLayout(c.path);
        ASSERT_NE(layout, nullptr);
        uQelEmergencyCenterLayout unit;
        unit.setResource(layout);
        layout->release();
        unit.play(true);
        for (int f = 0; f < 3; ++f) unit.stepFlow(unit.frameStep(60.0f));
        auto* part = static_cast<cGUIInstAnimation*>(unit.findNamedInstance("insanm"));
        ASSERT_NE(part, nullptr);
        ASSERT_TRUE(part->isKindOf(&cGUIInstAnimation::DTI));
        EXPECT_EQ(part->getSequence(), uExtGUI::kSeqShown);
        EXPECT_TRUE(uGUI::isInstanceVisible(part));
        EXPECT_TRUE(unit.isPlaying());
        for (int f = 0; f < 140; ++f) unit.stepFlow(unit.frameStep(60.0f));
        EXPECT_TRUE(unit.isPlaying()) << "gone before its time";
        for (int f = 0; f < 20; ++f) unit.stepFlow(unit.frameStep(60.0f));
        EXPECT_EQ(unit.isPlaying(), !c.ends);
        unit.clear();
    }
}

void frames(sUnit& units, u32 n) {
    for (u32 i = 0; i < n; ++i) {
        getUnitLinkList().refreshAll();
        units.update();
        units.updatePassB();
    }
}

// Where a panel's first box stands on the layout (the screen's middle is 0,
// 0) once its matrices are worked out: the top-left corner of its panel.
bool boxCorner(cUnit* unit, const char* part, f32* x, f32* y) {
    auto* d = unit ? unit->as<uGUI>() : nullptr;
    if (!d || !d->getRoot()) return false;
    d->getRoot()->updateMatrices(vxIdentity());
    auto* p = static_cast<cGUIInstAnimation*>(d->findNamedInstance(part));
    cGUIObject* o = p && p->isKindOf(&cGUIInstAnimation::DTI) && p->getTree() ? p->getTree()->mpChild : nullptr;
    while (o && !o->isKindOf(&cGUIObjPolygon::DTI)) o = o->mpChild;
    if (!o) return false;
    *x = o->mWorldMatrix.m[3][0];
    *y = o->mWorldMatrix.m[3][1];
    return true;
}

// The six station panels of the jackpot, each turned to its station, stand
// round the screen's middle at six places, each with its amount on it.
TEST_F(BuiltTurnedLayouts, TheJackpotsStationPanelsStandRoundTheScreenOneAtEachStation) {
    cQelDataCenter data;
    data.getCommon()[1] = 0x3F;  // all six stations take part
    auto* ui = new uQelJpCenterUI(&data);
    units.addUnit(12, ui, 1);
    frames(units, 1);
    for (s32 i = 0; i < 6; ++i) ui->setStationAmount(i, 1000 + i);
    ui->showStations();
    frames(units, 5);
    f32 x[6], y[6];
    for (s32 i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(boxCorner(ui->mStation[i].get(), "insmlt", &x[i], &y[i]));
        f32 cx = 0.0f, cy = 0.0f;
        ASSERT_TRUE(boxCorner(ui->mCounter[i].get(), "insnum_1", &cx, &cy));
        EXPECT_LT(std::hypot(cx - x[i], cy - y[i]), 120.0f) << "the amount stands on its panel";
        EXPECT_GT(std::hypot(x[i], y[i]), 150.0f) << "away from the middle";
        for (s32 k = 0; k < i; ++k) EXPECT_GT(std::hypot(x[i] - x[k], y[i] - y[k]), 100.0f) << "apart from " << k;
        // Inside the 1024 x 768 screen.
        EXPECT_LT(std::fabs(x[i]), 512.0f);
        EXPECT_LT(std::fabs(y[i]), 384.0f);
    }
}

// Every box of a turned layout, each corner where it stands on the screen
// (its middle is 0, 0): the first corner that stands outside the screen's
// 1024 x 768 or under the cover strip along its top (36 rows), told with
// its place, or "" when every box stands inside.
std::string boxOutside(uGUI& unit, rGUI* layout) {
    unit.getRoot()->updateMatrices(vxIdentity());
    std::string outside;
    std::function<void(const cGUIObject*)> walk = [&](const cGUIObject* o) {
        for (; o && outside.empty(); o = o->mpNext) {
            if (o->isKindOf(&cGUIObjPolygon::DTI)) {
                const f32* size = static_cast<const cGUIObjPolygon*>(o)->mSize;
                const VxMatrix& m = o->mWorldMatrix;
                for (int c = 0; c < 4 && outside.empty(); ++c) {
                    const f32 u = (c & 1) ? size[0] : 0.0f, v = (c & 2) ? size[1] : 0.0f;
                    const f32 x = m.m[3][0] + u * m.m[0][0] + v * m.m[1][0];
                    const f32 y = m.m[3][1] + u * m.m[0][1] + v * m.m[1][1];
                    if (std::fabs(x) > 512.5f || y > 384.5f || y < -384.0f + 36.0f - 0.5f)
                        outside = "a corner at " + std::to_string(x) + "," + std::to_string(y);
                }
            }
            walk(o->mpChild);
        }
    };
    for (u32 i = 0; i < layout->getInstanceCount() && outside.empty(); ++i) {
        auto* in = static_cast<cGUIInstAnimation*>(unit.findInstanceById(layout->getInstances()[i].mId));
        if (in && in->isKindOf(&cGUIInstAnimation::DTI) && in->getTree()) walk(in->getTree()->mpChild);
    }
    return outside;
}

// The layouts the center turns to one station or another.
const char* const kStationPanels[] = {"ct\\cmn\\ntc\\gui\\navi",
                                      "ct\\cmn\\gui\\stbet",
                                      "ct\\jp\\ntc\\gui\\get_jplv",
                                      "ct\\jp\\ntc\\gui\\jp_win_base",
                                      "ct\\jp\\ntc\\gui\\jp_win_num",
                                      "ct\\boss\\ntc\\gui\\challenge_ntc",
                                      "ct\\cmn\\ntc\\gui\\result_win",
                                      "ct\\jp\\pre\\ntc\\gui\\ntc_rulebtn",
                                      "ct\\jp\\pre\\ntc\\gui\\ntc_cnt",
                                      "ct\\rlt\\kinkyu\\cpt\\gui\\btn_atk",
                                      "ct\\rlt\\kinkyu\\ntc\\gui\\stock_mdl"};

// The panels the center turns to the stations (its bet-time marker, the
// jackpot's station panels, the boss battle's call, the win counter, the
// premium game's button and coin counter, the sea battle's attack button and
// medal counter) stand whole on the screen at every station, and so do the
// two copies of a two-sided notice, timer or gauge, turned to the screen's
// sides: none of them is cut by the screen's edge or lies under the cover
// strip, and the station a panel faces reads every word of it.
TEST_F(BuiltTurnedLayouts, APanelTurnedToAStationStandsWholeOnTheScreenAtEveryStation) {
    struct Turned {
        const char* path;
        std::vector<f32> angles;
    };
    std::vector<Turned> cases;
    std::vector<f32> stations;
    for (s32 s = 0; s < 6; ++s) stations.push_back(uQelCenterMainBetTime::angleOf(s));
    for (const char* path : kStationPanels) cases.push_back({path, stations});
    for (const TurnedLayout& c : kTurnedLayouts)
        if (c.twoSidedBy) cases.push_back({c.path, {90.0f, 270.0f}});
    for (const Turned& c : cases) {
        rGUI* layout = qelCenterUnits::findLayout(c.path);
        ASSERT_NE(layout, nullptr) << c.path;
        for (f32 angle : c.angles) {
            SCOPED_TRACE(std::string(c.path) + " turned " + std::to_string(angle));
            uGUI unit;
            unit.setResource(layout);
            unit.setPlay(1);
            ASSERT_TRUE(qelCenterUnits::turnObject(&unit, "Null_rot", angle));
            for (int i = 0; i < 3; ++i) unit.stepFlow(unit.frameStep(30.0f));
            EXPECT_EQ(boxOutside(unit, layout), "");
            unit.clear();
        }
        layout->release();
    }
}

// How near to and how far from the middle of the screen the boxes of a
// layout's part stand, unturned: a box turned about the middle keeps both.
void radialBand(uGUI& unit, const char* part, f32* nearest, f32* farthest) {
    *nearest = 1e9f;
    *farthest = 0.0f;
    unit.setPlay(1);
    for (int i = 0; i < 3; ++i) unit.stepFlow(unit.frameStep(30.0f));
    unit.getRoot()->updateMatrices(vxIdentity());
    auto* p = static_cast<cGUIInstAnimation*>(unit.findNamedInstance(part));
    if (!p || !p->isKindOf(&cGUIInstAnimation::DTI) || !p->getTree()) return;
    std::function<void(const cGUIObject*)> walk = [&](const cGUIObject* o) {
        for (; o; o = o->mpNext) {
            if (o->isKindOf(&cGUIObjPolygon::DTI)) {
                const f32* size = static_cast<const cGUIObjPolygon*>(o)->mSize;
                const VxMatrix& m = o->mWorldMatrix;
                f32 x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
                for (int c = 0; c < 4; ++c) {
                    const f32 u = (c & 1) ? size[0] : 0.0f, v = (c & 2) ? size[1] : 0.0f;
                    const f32 x = m.m[3][0] + u * m.m[0][0] + v * m.m[1][0];
                    const f32 y = m.m[3][1] + u * m.m[0][1] + v * m.m[1][1];
                    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
                // The box's nearest point to the middle, and its farthest corner.
                const f32 nx = x0 > 0.0f ? x0 : x1 < 0.0f ? x1 : 0.0f, ny = y0 > 0.0f ? y0 : y1 < 0.0f ? y1 : 0.0f;
                *nearest = std::min(*nearest, std::hypot(nx, ny));
                *farthest = std::max(
                    *farthest,
                    std::hypot(std::max(std::fabs(x0), std::fabs(x1)), std::max(std::fabs(y0), std::fabs(y1))));
            }
            walk(o->mpChild);
        }
    };
    walk(p->getTree()->mpChild);
}

// The jackpot's pocket panels, lit or not, stand nearer to the middle than
// any part of a station's panels (its level, its amount, its marker): turned
// to any station, a station's panel covers no pocket.
TEST_F(BuiltTurnedLayouts, TheJackpotsStationPanelsCoverNoPocket) {
    struct Band {
        const char* path;
        const char* part;
    };
    const Band pockets[] = {{"ct\\jp\\cpt\\gui\\pk_attack", "insanm_pk_1"},
                            {"ct\\jp\\cpt\\gui\\pk_lightning", "insanm_lightning"}};
    const Band stations[] = {{"ct\\jp\\ntc\\gui\\jp_win_base", "insmlt"},
                             {"ct\\jp\\ntc\\gui\\jp_win_num", "insnum_1"},
                             {"ct\\jp\\ntc\\gui\\get_jplv", "insmlt"},
                             {"ct\\cmn\\ntc\\gui\\navi", "insmlt"},
                             {"ct\\cmn\\ntc\\gui\\navi", "setmlt"}};
    auto bandOf = [](const Band& b, f32* nearest, f32* farthest) {
        rGUI* layout = qelCenterUnits::findLayout(b.path);
        ASSERT_NE(layout, nullptr) << b.path;
        uGUI unit;
        unit.setResource(layout);
        radialBand(unit, b.part, nearest, farthest);
        unit.clear();
        layout->release();
    };
    for (const Band& pocket : pockets)
        for (const Band& station : stations) {
            SCOPED_TRACE(std::string(pocket.path) + " and " + station.path + " " + station.part);
            f32 pn = 0.0f, pf = 0.0f, sn = 0.0f, sf = 0.0f;
            bandOf(pocket, &pn, &pf);
            bandOf(station, &sn, &sf);
            ASSERT_GT(pf, 0.0f) << "the pocket has a box";
            ASSERT_GT(sf, 0.0f) << "the station's panel has a box";
            EXPECT_LT(pf, sn) << "the pocket reaches " << pf << ", the station's panel from " << sn;
        }
}

// The screen corners of every box of a layout (of its part `shown`, the
// one its caller shows, or of every part for none), turned by an angle
// about the middle: each box's four corners in their order round it.
struct Quad {
    f32 x[4], y[4];
};
std::vector<Quad> turnedBoxes(const char* path, f32 angle, const char* shown = nullptr) {
    std::vector<Quad> boxes;
    rGUI* layout = qelCenterUnits::findLayout(path);
    if (!layout) return boxes;
    uGUI unit;
    unit.setResource(layout);
    unit.setPlay(1);
    if (qelCenterUnits::turnObject(&unit, "Null_rot", angle)) {
        for (int i = 0; i < 3; ++i) unit.stepFlow(unit.frameStep(30.0f));
        unit.getRoot()->updateMatrices(vxIdentity());
        std::function<void(const cGUIObject*)> walk = [&](const cGUIObject* o) {
            for (; o; o = o->mpNext) {
                if (o->isKindOf(&cGUIObjPolygon::DTI)) {
                    const f32* size = static_cast<const cGUIObjPolygon*>(o)->mSize;
                    const VxMatrix& m = o->mWorldMatrix;
                    Quad q{};
                    static constexpr int kU[4] = {0, 1, 1, 0}, kV[4] = {0, 0, 1, 1};
                    for (int c = 0; c < 4; ++c) {
                        const f32 u = kU[c] * size[0], v = kV[c] * size[1];
                        q.x[c] = m.m[3][0] + u * m.m[0][0] + v * m.m[1][0];
                        q.y[c] = m.m[3][1] + u * m.m[0][1] + v * m.m[1][1];
                    }
                    boxes.push_back(q);
                }
                walk(o->mpChild);
            }
        };
        for (u32 i = 0; i < layout->getInstanceCount(); ++i) {
            auto* in = static_cast<cGUIInstAnimation*>(unit.findInstanceById(layout->getInstances()[i].mId));
            if (in && in->isKindOf(&cGUIInstAnimation::DTI) && in->getTree() &&
                (!shown || in == unit.findNamedInstance(shown)))
                walk(in->getTree()->mpChild);
        }
    }
    unit.clear();
    layout->release();
    return boxes;
}

// Whether two boxes cover one another: no edge of either parts them.
bool overlap(const Quad& a, const Quad& b) {
    for (const Quad* q : {&a, &b})
        for (int e = 0; e < 4; ++e) {
            const f32 nx = q->y[(e + 1) % 4] - q->y[e], ny = q->x[e] - q->x[(e + 1) % 4];
            f32 a0 = 1e9f, a1 = -1e9f, b0 = 1e9f, b1 = -1e9f;
            for (int c = 0; c < 4; ++c) {
                const f32 pa = a.x[c] * nx + a.y[c] * ny, pb = b.x[c] * nx + b.y[c] * ny;
                a0 = std::min(a0, pa), a1 = std::max(a1, pa), b0 = std::min(b0, pb), b1 = std::max(b1, pb);
            }
            if (a1 <= b0 || b1 <= a0) return false;
        }
    return true;
}

// The jackpot's two-sided notices, turned to the screen's sides, cover no
// panel the jackpot turns to a station (its level, its amount, its
// marker), the corner stations' included, so that the station reads its
// panel through every notice; and the notices shown over the star of a won
// jackpot stand beyond its spin, so that both are read.
TEST_F(BuiltTurnedLayouts, TheJackpotsNoticesCoverNoStationsPanelAndStandClearOfTheStar) {
    // Each notice with the part its caller shows.
    const std::pair<const char*, const char*> notices[] = {
        {"ct\\jp\\ntc\\gui\\title", "insanm"},         {"ct\\jp\\ntc\\gui\\title_sub", "insanm"},
        {"ct\\jp\\ntc\\gui\\get_jp", "insanm"},        {"ct\\jp\\ntc\\gui\\result_jp", "insanm"},
        {"ct\\jp\\ntc\\gui\\result_get", "insanm"},    {"ct\\jp\\ntc\\gui\\ntc_jpfinish", "insanm"},
        {"ct\\jp\\ntc\\gui\\ntc_finish", "insanm"},    {"ct\\jp\\ntc\\gui\\jpc_ntc_ball", "insanm"},
        {"ct\\jp\\ntc\\gui\\jpc_ntc_shoot", "insmlt"}, {"ct\\jp\\ntc\\gui\\jpc_ntc_center", "insanm"}};
    const char* const stations[] = {"ct\\jp\\ntc\\gui\\get_jplv", "ct\\jp\\ntc\\gui\\jp_win_base",
                                    "ct\\jp\\ntc\\gui\\jp_win_num", "ct\\cmn\\ntc\\gui\\navi"};
    for (const auto& [notice, part] : notices)
        for (f32 side : {90.0f, 270.0f}) {
            const std::vector<Quad> shown = turnedBoxes(notice, side, part);
            ASSERT_FALSE(shown.empty()) << notice;
            for (const char* station : stations)
                for (s32 i = 0; i < 6; ++i) {
                    SCOPED_TRACE(std::string(notice) + " turned " + std::to_string(side) + ", " + station + " at ST" +
                                 std::to_string(i + 1));
                    const std::vector<Quad> panel = turnedBoxes(station, qelJpPanel::stationAngle(i));
                    ASSERT_FALSE(panel.empty());
                    for (const Quad& n : shown)
                        for (const Quad& p : panel) EXPECT_FALSE(overlap(n, p));
                }
        }
    f32 near = 0.0f, starReach = 0.0f;
    {
        rGUI* layout = qelCenterUnits::findLayout("ct\\jp\\ntc\\gui\\jpc_get_star");
        ASSERT_NE(layout, nullptr);
        uGUI unit;
        unit.setResource(layout);
        radialBand(unit, "insanm", &near, &starReach);
        unit.clear();
        layout->release();
    }
    ASSERT_GT(starReach, 0.0f) << "the star has a box";
    for (const char* over : {"ct\\jp\\ntc\\gui\\get_jp", "ct\\jp\\ntc\\gui\\result_jp"}) {
        rGUI* layout = qelCenterUnits::findLayout(over);
        ASSERT_NE(layout, nullptr) << over;
        uGUI unit;
        unit.setResource(layout);
        f32 nearest = 0.0f, farthest = 0.0f;
        radialBand(unit, "insanm", &nearest, &farthest);
        EXPECT_GT(nearest, starReach) << over << " from " << nearest << ", the star's spin to " << starReach;
        unit.clear();
        layout->release();
    }
}

// The center's notices cover no panel turned to a station (its bet marker
// and bet, its win, its jackpot panels, the sea battle's medals and attack
// button, the premium game's buttons and coins, the boss battle's call),
// whichever way they are turned: the lucky challenge's title and rule spin
// on and on, a ball's window turns to its pocket and the two-sided notices
// to the wheel's sides, so every station reads its panel through them at
// every turn. Each stands in a box of the jackpot's notices' size, read in
// up to three lines. The window of a ball's pocket, turned to the pocket,
// covers none of the ball's kind icon in the middle, which stays up with it.
TEST_F(BuiltTurnedLayouts, TheCentersNoticesCoverNoStationsPanelAtAnyTurn) {
    struct Notice {
        const char* path;
        const char* part;  // the part its caller shows (null: every part)
    };
    const Notice notices[] = {
        // the normal game's and the roulette's
        {"ct\\cmn\\ntc\\gui\\startend_start", "insmlt"},
        {"ct\\cmn\\ntc\\gui\\startend_end", "insanm"},
        {"ct\\cmn\\ntc\\gui\\result_achieve", "insanm"},
        {"ct\\cmn\\ntc\\gui\\result_bad", "insmlt"},
        {"ct\\cmn\\ntc\\gui\\ntc_pk_center", "insanm"},
        {"ct\\cmn\\ntc\\gui\\ntc_pk_center_drask", "insanm"},
        {"ct\\cmn\\ntc\\gui\\ntc_pk", "insanm"},
        {"ct\\cmn\\ntc\\gui\\ntc_win_glow", "insmlt"},
        {"ct\\cmn\\ntc\\gui\\ntc_win_drask_glow", "insanm"},
        {"ct\\cmn\\ntc\\gui\\center_re", "insanm"},
        {"ct\\cmn\\ntc\\gui\\ntc_win", "insmlt"},
        // the boss battle's
        {"ct\\boss\\ntc\\gui\\eff_boss_hit_a", "insmlt"},
        {"ct\\boss\\ntc\\gui\\eff_boss_hit_b", "insmlt"},
        {"ct\\boss\\ntc\\gui\\eff_boss_hit_c", "insmlt"},
        {"ct\\boss\\ntc\\gui\\eff_boss_hit_d", nullptr},
        {"ct\\boss\\ntc\\gui\\eff_boss_hit_e", nullptr},
        {"ct\\boss\\ntc\\gui\\eff_boss_hit_f", nullptr},
        {"ct\\boss\\ntc\\gui\\jpchance_ntc", "insanm"},
        {"ct\\boss\\ntc\\gui\\result_good", "insanm"},
        {"ct\\boss\\ntc\\gui\\result_bad", "insanm"},
        // the jackpot's and the premium game's
        {"ct\\jp\\ntc\\gui\\title", "insanm"},
        {"ct\\jp\\ntc\\gui\\title_sub", "insanm"},
        {"ct\\jp\\ntc\\gui\\jpc_ntc_ball", "insanm"},
        {"ct\\jp\\ntc\\gui\\jpc_ntc_shoot", "insmlt"},
        {"ct\\jp\\ntc\\gui\\jpc_ntc_center", "insanm"},
        {"ct\\jp\\ntc\\gui\\jpc_get_star", "insanm"},
        {"ct\\jp\\ntc\\gui\\result_get", "insanm"},
        {"ct\\jp\\ntc\\gui\\ntc_jpfinish", "insanm"},
        {"ct\\jp\\ntc\\gui\\ntc_finish", "insanm"},
        {"ct\\jp\\pre\\ntc\\gui\\title", "insanm"},
        // the sea battle's and the lucky challenge's
        {"ct\\rlt\\kinkyu\\ntc\\gui\\call_appear", "insanm"},
        {"ct\\rlt\\kinkyu\\ntc\\gui\\get_lucky", "insanm"},
        {"ct\\rlt\\kinkyu\\ntc\\gui\\result_lose", "insanm"},
        {"ct\\rlt\\kinkyu\\ntc\\gui\\navi_rule", "insanm"},
        {"ct\\rlt\\kinkyu\\ntc\\gui\\call_final", "insanm"},
        {"ct\\rlt\\lucky\\ntc\\gui\\title", "insanm"},
        {"ct\\rlt\\lucky\\ntc\\gui\\rule_centerpk", "insanm"},
        {"ct\\rlt\\lucky\\ntc\\gui\\result", "insanm"},
    };
    std::vector<Quad> panels;
    for (const char* station : kStationPanels)
        for (const s32 turn : cQelEmergencyCenter::kDisplayTurn) {
            const std::vector<Quad> panel = turnedBoxes(station, static_cast<f32>(turn));
            ASSERT_FALSE(panel.empty()) << station;
            panels.insert(panels.end(), panel.begin(), panel.end());
        }
    for (const Notice& notice : notices)
        for (s32 angle = 0; angle < 360; angle += 5) {
            SCOPED_TRACE(std::string(notice.path) + " turned " + std::to_string(angle));
            const std::vector<Quad> shown = turnedBoxes(notice.path, static_cast<f32>(angle), notice.part);
            ASSERT_FALSE(shown.empty());
            for (const Quad& n : shown) {
                f32 left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
                for (int c = 0; c < 4; ++c) {
                    left = std::min(left, n.x[c]), right = std::max(right, n.x[c]);
                    top = std::min(top, n.y[c]), bottom = std::max(bottom, n.y[c]);
                }
                if (angle == 0) {
                    EXPECT_LE(right - left, 341.0f) << "wider than the jackpot's notices";
                    EXPECT_LE(bottom - top, 121.0f) << "taller than the jackpot's notices";
                }
                for (const Quad& p : panels) EXPECT_FALSE(overlap(n, p));
            }
        }
    const std::vector<Quad> icon = turnedBoxes("ct\\cmn\\ntc\\gui\\ntc_win", 0.0f, "insmlt");
    ASSERT_FALSE(icon.empty());
    for (const char* window : {"ct\\cmn\\ntc\\gui\\ntc_win_glow", "ct\\cmn\\ntc\\gui\\ntc_win_drask_glow"})
        for (s32 angle = 0; angle < 360; angle += 5) {
            SCOPED_TRACE(std::string(window) + " turned " + std::to_string(angle) + " over the kind icon");
            const std::vector<Quad> shown = turnedBoxes(window, static_cast<f32>(angle));
            ASSERT_FALSE(shown.empty());
            for (const Quad& n : shown)
                for (const Quad& i : icon) EXPECT_FALSE(overlap(n, i));
        }
}

// The eighteen pocket panels of the jackpot's wheel, turned 20 degrees
// apart, stand in a ring round the middle, none over its neighbour.
TEST_F(BuiltTurnedLayouts, TheJackpotsPocketPanelsStandInARingRoundTheWheel) {
    cQelDataCenter data;
    data.getCommon()[1] = 0x01;
    auto* ui = new uQelJpCenterUI(&data);
    units.addUnit(12, ui, 1);
    frames(units, 1);
    ui->showPockets();
    frames(units, 5);
    f32 x[uQelJpCenterUI::kPockets], y[uQelJpCenterUI::kPockets];
    for (s32 i = 0; i < uQelJpCenterUI::kPockets; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(boxCorner(ui->mPocket[i].get(), "insanm_pk_1", &x[i], &y[i]));
        EXPECT_GT(std::hypot(x[i], y[i]), 150.0f) << "on the ring, away from the middle";
        for (s32 k = 0; k < i; ++k) EXPECT_GT(std::hypot(x[i] - x[k], y[i] - y[k]), 60.0f) << "apart from " << k;
    }
}

// Whether the layout's part (an instance) is shown.
bool partShown(uGUI* unit, const char* part) {
    cGUIInstance* p = unit ? unit->findNamedInstance(part) : nullptr;
    return p && (p->mFlags & cGUIInstance::FLAG_VISIBLE) != 0;
}

// The digit a number's part shows: -1 while the part shows nothing (hidden,
// or not played), else its item's digit (10 for a blank).
s32 digitShown(uGUI* unit, const char* part, const char* item) {
    auto* p = unit ? static_cast<cGUIInstAnimation*>(unit->findNamedInstance(part)) : nullptr;
    if (!p || !p->isKindOf(&cGUIInstAnimation::DTI) || !(p->mFlags & cGUIInstance::FLAG_VISIBLE) ||
        p->getSequence() <= 0)
        return -1;
    cGUIObjChildAnimationRoot* i = uExtGUI::findItem(p, item);
    return i ? static_cast<s32>(i->getChildSequenceId()) - 10000 : -2;
}

// The number a layout's digit parts of one colour show (insnum_<colour>_1
// the units up to insnum_<colour>_<digits>; "" when it shows none of that
// colour).
std::string numberShown(uGUI* layout, const char* colour, int digits) {
    std::string shown;
    for (int k = digits; k >= 1; --k) {
        const std::string part = std::string("insnum_") + colour + "_" + std::to_string(k);
        const s32 d = digitShown(layout, part.c_str(), (std::string("setnum_") + colour).c_str());
        if (d >= 0) shown += static_cast<char>('0' + d);
    }
    return shown;
}

// The seconds a game timer shows in one colour.
std::string secondsShown(uGUI* timer, const char* colour) { return numberShown(timer, colour, 3); }

// The coin meter beside the playfield shows the count of the pulses the
// board drove on its six wheels, with their leading zeros, past 999999 from
// 000000 again.
TEST_F(BuiltTurnedLayouts, TheCoinMeterShowsThePulsesCountedOnItsWheels) {
    auto* field = new uQelRouletteField();
    field->mReadDevices = false;
    ASSERT_TRUE(units.addUnit(12, field, 1));
    frames(units, 2);
    uExtGUI* meter = field->mMeter.get() ? field->mMeter.get()->as<uExtGUI>() : nullptr;
    ASSERT_NE(meter, nullptr) << "the meter's layout is not built";
    auto wheels = [&] {
        std::string shown;
        for (int k = 6; k >= 1; --k) {
            const s32 d = digitShown(meter, ("insnum_" + std::to_string(k)).c_str(), "setnum");
            shown += d >= 0 && d <= 9 ? static_cast<char>('0' + d) : '?';
        }
        return shown;
    };
    EXPECT_EQ(wheels(), "000000");
    for (const auto& [counted, shown] : {std::pair<u32, const char*>{1, "000001"},
                                         {40, "000040"},
                                         {123456, "123456"},
                                         {uQelRouletteField::kMeterWrap - 1, "999999"},
                                         {uQelRouletteField::kMeterWrap + 7, "000007"}}) {
        field->mDevices.mMeterCounted = counted;
        frames(units, 2);
        EXPECT_EQ(wheels(), shown) << counted;
    }
}

// The bet time's two timers show the seconds they count, blue and then red
// from the last five seconds on, the blue digits gone once the red show.
TEST_F(BuiltTurnedLayouts, TheBetTimersShowTheirSecondsBlueThenRed) {
    cQelCenterTimerPair pair;
    pair.create(12, true, 1, 1);
    frames(units, 2);
    ASSERT_TRUE(pair.isActive());
    pair.open(true);
    for (int f = 0; f < 60 && !pair.isOpen(); ++f) frames(units, 1);
    ASSERT_TRUE(pair.isOpen());
    frames(units, 3);
    for (uQelCommonTimerBase* t : {pair.getTimerB(), pair.getTimerA()}) {
        EXPECT_EQ(secondsShown(t, "BLU"), "12");
        EXPECT_EQ(secondsShown(t, "RED"), "");
    }
    // The center counts 60 frames a second: B runs down to 4 (its first
    // counted frame shows 11), A follows it.
    pair.setCount(true);
    frames(units, 7 * 60 + 30);
    ASSERT_EQ(pair.getCurrentTime(), 4u);
    for (uQelCommonTimerBase* t : {pair.getTimerB(), pair.getTimerA()}) {
        EXPECT_EQ(secondsShown(t, "RED"), "4");
        EXPECT_EQ(secondsShown(t, "BLU"), "");
    }
    pair.kill();
}

// The emergency's life gauge: each half's bar opens with its parts, its
// fill is as long as the life is of the full life, its look follows the
// hits and the half mark, and its life number turns red at the half mark.
TEST_F(BuiltTurnedLayouts, TheEmergencyGaugesBarAndNumberFollowTheLife) {
    auto* gauge = new uQelEmergencyCenterHpGauge();
    gauge->setLife(20, 20);
    ASSERT_TRUE(units.addUnit(12, gauge, 1));
    frames(units, 20);
    auto fill = [&](u32 h) {
        auto* bar = gauge->mHalf[h].mBar.get() ? gauge->mHalf[h].mBar.get()->as<uExtGUIInstantDisp>() : nullptr;
        cGUIObject* o = bar ? bar->findObjectByName("fill_box") : nullptr;
        return o && o->isKindOf(&cGUIObjPolygon::DTI) ? static_cast<cGUIObjPolygon*>(o)->mSize[0] : -1.0f;
    };
    auto look = [&](u32 h) {
        auto* bar = gauge->mHalf[h].mBar.get() ? gauge->mHalf[h].mBar.get()->as<uExtGUIInstantDisp>() : nullptr;
        return digitShown(bar, "bar", "setbar") + 10000;
    };
    auto life = [&](u32 h, const char* colour) {
        uGUI* number = gauge->mHalf[h].mLife.get() ? gauge->mHalf[h].mLife.get()->as<uGUI>() : nullptr;
        return numberShown(number, colour, 2);
    };
    for (u32 h = 0; h < 2; ++h) {
        SCOPED_TRACE(h);
        auto* bar = gauge->mHalf[h].mBar.get() ? gauge->mHalf[h].mBar.get()->as<uExtGUIInstantDisp>() : nullptr;
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->isOpen());
        for (const char* part : {"base", "bar", "plus"}) EXPECT_NE(bar->findAnimationPart(part), nullptr) << part;
        EXPECT_NEAR(fill(h), 396.0f, 1.0f);
        EXPECT_EQ(look(h), 10020);
        EXPECT_EQ(life(h, "WHT"), "20");
        EXPECT_EQ(life(h, "RED"), "");
    }
    auto bar = [&](u32 h) {
        return gauge->mHalf[h].mBar.get() ? gauge->mHalf[h].mBar.get()->as<uExtGUIInstantDisp>() : nullptr;
    };
    for (u32 h = 0; h < 2; ++h) EXPECT_FALSE(partShown(bar(h), "glow")) << h;
    gauge->damage(12);
    frames(units, 5);
    for (u32 h = 0; h < 2; ++h) {
        SCOPED_TRACE(h);
        EXPECT_NEAR(fill(h), 396.0f * 8 / 20, 1.0f);
        EXPECT_EQ(look(h), 10022);
        EXPECT_EQ(life(h, "RED"), "8");
        EXPECT_EQ(life(h, "WHT"), "");
        EXPECT_TRUE(partShown(bar(h), "glow")) << "the hit's glow";
    }
    frames(units, 60);
    for (u32 h = 0; h < 2; ++h) {
        EXPECT_EQ(look(h), 10021) << h;
        EXPECT_FALSE(partShown(bar(h), "glow")) << h;
        EXPECT_TRUE(partShown(bar(h), "bar")) << h;
    }
    // Hidden, the gauge takes its bars away with its numbers.
    gauge->hide();
    for (int f = 0; f < 3; ++f)
        for (u32 h = 0; h < 2; ++h) bar(h)->stepFlow(bar(h)->frameStep(30.0f));
    for (u32 h = 0; h < 2; ++h) EXPECT_FALSE(partShown(bar(h), "bar")) << h;
}

// Where an object stands on the screen (its middle is 0, 0) once its
// display's matrices are worked out; false without the object.
bool placeOfObject(uGUI* unit, cGUIInstAnimation* part, const char* object, f32* x, f32* y) {
    cGUIObject* o = part && part->getTree() ? part->getTree()->findObjectByName(object) : nullptr;
    if (!unit || !unit->getRoot() || !o) return false;
    unit->getRoot()->updateMatrices(vxIdentity());
    *x = o->mWorldMatrix.m[3][0];
    *y = o->mWorldMatrix.m[3][1];
    return true;
}

// Where a number's two digits (of one colour) stand together: between its
// units and its tens.
bool numberMiddle(uGUI* number, const std::string& colour, f32* x, f32* y) {
    f32 at[2][2];
    for (int k = 0; k < 2; ++k) {
        const std::string part = "insnum_" + colour + "_" + std::to_string(k + 1);
        auto* p = number ? static_cast<cGUIInstAnimation*>(number->findNamedInstance(part.c_str())) : nullptr;
        if (!p || !p->isKindOf(&cGUIInstAnimation::DTI) ||
            !placeOfObject(number, p, ("setnum_" + colour).c_str(), &at[k][0], &at[k][1]))
            return false;
    }
    *x = (at[0][0] + at[1][0]) / 2.0f;
    *y = (at[0][1] + at[1][1]) / 2.0f;
    return true;
}

// The emergency's two numbers, the life and the full life, show the one
// number layout: each half's stand side by side below the middle of its
// bar, not over each other, and read their own values after a hit.
TEST_F(BuiltTurnedLayouts, TheEmergencyGaugesLifeAndFullLifeStandSideBySide) {
    auto* gauge = new uQelEmergencyCenterHpGauge();
    gauge->setLife(20, 20);
    ASSERT_TRUE(units.addUnit(12, gauge, 1));
    frames(units, 20);
    auto number = [&](const UnitLink& l) { return l.get() ? l.get()->as<uGUI>() : nullptr; };
    auto sideBySide = [&](const char* colour) {
        for (u32 h = 0; h < 2; ++h) {
            SCOPED_TRACE(h);
            const uQelEmergencyCenterHpGauge::Half& half = gauge->mHalf[h];
            f32 life[2], full[2], bar[2];
            ASSERT_TRUE(numberMiddle(number(half.mLife), colour, &life[0], &life[1]));
            ASSERT_TRUE(numberMiddle(number(half.mFull), colour, &full[0], &full[1]));
            ASSERT_TRUE(boxMiddle(number(half.mBar), "bar", &bar[0], &bar[1]));
            const f32 apart = std::hypot(life[0] - full[0], life[1] - full[1]);
            EXPECT_GT(apart, 70.0f) << life[0] << "," << life[1] << " and " << full[0] << "," << full[1];
            EXPECT_LT(apart, 120.0f);
            const f32 toLife = std::hypot(life[0] - bar[0], life[1] - bar[1]);
            EXPECT_NEAR(toLife, std::hypot(full[0] - bar[0], full[1] - bar[1]), 10.0f);
            EXPECT_LT(toLife, 120.0f) << "by the bar's middle";
        }
    };
    sideBySide("WHT");
    gauge->damage(12);
    frames(units, 5);
    sideBySide("RED");
    for (u32 h = 0; h < 2; ++h) {
        EXPECT_EQ(numberShown(number(gauge->mHalf[h].mLife), "RED", 2), "8") << h;
        EXPECT_EQ(numberShown(number(gauge->mHalf[h].mFull), "RED", 2), "20") << h;
    }
}

// The frame round each half of the emergency's gauge opens, flashes on a
// hit and closes over frames of its own: the gauge settles only once both
// frames have opened or flashed, and goes only once they have closed.
TEST_F(BuiltTurnedLayouts, TheEmergencyGaugesFrameOpensFlashesAndClosesOverItsFrames) {
    auto* gauge = new uQelEmergencyCenterHpGauge();
    gauge->setLife(20, 20);
    ASSERT_TRUE(units.addUnit(12, gauge, 1));
    UnitLink alive;
    alive = gauge;
    frames(units, 1);
    using G = uQelEmergencyCenterHpGauge;
    auto frameOf = [&](u32 h) { return gauge->mHalf[h].mFrame.get()->as<uQelGUIMultiDisp>(); };
    auto flashLit = [&](u32 h) {
        cGUIObject* o = frameOf(h)->findObjectByName("insmlt_flash");
        return o && o->isVisible() && frameOf(h)->getPart(0)->getSequence() == 10013;
    };
    // The frames the gauge stays in its state (at most 200).
    auto framesIn = [&](s32 state, bool lookForFlash = false) {
        u32 n = 0;
        for (; alive.get() && gauge->mState == state && n < 200; ++n) {
            for (u32 h = 0; h < 2 && lookForFlash; ++h) EXPECT_TRUE(flashLit(h)) << h << " at " << n;
            frames(units, 1);
        }
        return n;
    };
    for (u32 h = 0; h < 2; ++h) {
        ASSERT_NE(gauge->mHalf[h].mFrame.get(), nullptr);
        EXPECT_EQ(frameOf(h)->getPart(0)->getSequence(), 2) << h;
    }
    ASSERT_EQ(gauge->mState, G::STATE_OPENING);
    const u32 opening = framesIn(G::STATE_OPENING);
    EXPECT_GE(opening, 10u) << "the frame's opening ended at once";
    EXPECT_LT(opening, 200u);
    ASSERT_EQ(gauge->mState, G::STATE_IDLE);
    for (u32 h = 0; h < 2; ++h) EXPECT_EQ(frameOf(h)->getPart(0)->getSequence(), 1) << h;

    // Two hits, the second before the first one's flash has ended: each
    // flash lasts its frames from its own start.
    gauge->damage(3);
    frames(units, 3);
    ASSERT_EQ(gauge->mState, G::STATE_HIT);
    gauge->damage(3);
    const u32 hit = framesIn(G::STATE_HIT, true);
    EXPECT_GE(hit, 10u) << "the frame's flash ended at once";
    EXPECT_LT(hit, 200u);
    for (u32 h = 0; h < 2; ++h) {
        EXPECT_EQ(frameOf(h)->getPart(0)->getSequence(), 1) << h;
        EXPECT_FALSE(flashLit(h)) << h;
    }

    // Closing, the frame blinks out.
    auto frameShown = [&](u32 h) {
        cGUIObject* o = frameOf(h)->findObjectByName("Null_rot");
        return o && o->isVisible();
    };
    for (u32 h = 0; h < 2; ++h) EXPECT_TRUE(frameShown(h)) << h;
    gauge->hide();
    u32 closing = 0, hidden = 0;
    for (; alive.get() && closing < 200; ++closing) {
        hidden += !frameShown(0) && !frameShown(1);
        frames(units, 1);
    }
    EXPECT_GT(hidden, 0u) << "the frame did not blink";
    EXPECT_GE(closing, 10u) << "the gauge went before its frame had closed";
    EXPECT_LT(closing, 200u) << "the gauge never went";
}

// The boss battle's life gauge: each half's frame has the parts, variables
// and looks its code sets, its fill follows the life, the life and the full
// life show as numbers at the two ends of the bar, white and then red from
// the half mark on, and the frame and its look turn red there too.
TEST_F(BuiltTurnedLayouts, TheBossGaugeShowsTheLifeAndTheFullLifeAtItsBarsEnds) {
    cQelDataCenter data;
    data.getCommon()[28] = 24;
    cQelBossBattleCenterUI ui(&data);
    ui.init();
    ui.setBoss(nullptr);
    auto step = [&](u32 n) {
        for (u32 i = 0; i < n; ++i) {
            ui.update();
            frames(units, 1);
        }
    };
    step(20);
    auto display = [&](const UnitLink& l) { return l.get() ? l.get()->as<uExtGUIInstantDisp>() : nullptr; };
    auto fill = [&](u32 h) {
        uExtGUIInstantDisp* frame = display(ui.mGauge[h].mFrame);
        cGUIObject* o = frame ? frame->findObjectByName("fill_box") : nullptr;
        return o && o->isKindOf(&cGUIObjPolygon::DTI) ? static_cast<cGUIObjPolygon*>(o)->mSize[0] : -1.0f;
    };
    auto sequenceOf = [&](const UnitLink& l, const char* part) {
        uExtGUIInstantDisp* d = display(l);
        cGUIInstAnimation* p = d ? d->findAnimationPart(part) : nullptr;
        return p ? p->getSequence() : -1;
    };
    auto number = [&](const UnitLink& l, const char* colour) {
        uExtGUIInstantDisp* d = display(l);
        return numberShown(d, colour, 2);
    };
    for (u32 h = 0; h < 2; ++h) {
        SCOPED_TRACE(h);
        const cQelBossBattleCenterUI::Gauge& g = ui.mGauge[h];
        uExtGUIInstantDisp* frame = display(g.mFrame);
        uExtGUIInstantDisp* sub = display(g.mSub);
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(sub, nullptr);
        EXPECT_TRUE(frame->isOpen());
        for (const char* part : {"base", "bar", "plus", "gauge", "setbar"})
            EXPECT_NE(frame->findAnimationPart(part), nullptr) << part;
        cGUIVariable* gauge = frame->findVariableByName("gauge");
        cGUIVariable* flow = frame->findVariableByName("flow");
        EXPECT_TRUE(gauge && gauge->isKindOf(&cGUIVarFloat::DTI));
        EXPECT_TRUE(flow && flow->isKindOf(&cGUIVarInt::DTI));
        for (const char* part : {"insmlt", "setmlt"}) EXPECT_NE(sub->findAnimationPart(part), nullptr) << part;
        EXPECT_EQ(sequenceOf(g.mSub, "setmlt"), 10020);
        EXPECT_NEAR(fill(h), 224.0f, 1.0f);
        EXPECT_EQ(sequenceOf(g.mFrame, "setbar"), 10020);
        EXPECT_EQ(number(g.mLife, "white"), "24");
        EXPECT_EQ(number(g.mFull, "white"), "24");
        EXPECT_EQ(number(g.mLife, "red"), "");

        // The two numbers at the ends of the bar, one either side of its
        // middle, not over each other.
        f32 life[2], full[2], bar[2];
        ASSERT_TRUE(numberMiddle(display(g.mLife), "white", &life[0], &life[1]));
        ASSERT_TRUE(numberMiddle(display(g.mFull), "white", &full[0], &full[1]));
        ASSERT_TRUE(boxMiddle(frame, "bar", &bar[0], &bar[1]));
        const f32 toLife = std::hypot(life[0] - bar[0], life[1] - bar[1]);
        const f32 toFull = std::hypot(full[0] - bar[0], full[1] - bar[1]);
        EXPECT_GT(std::hypot(life[0] - full[0], life[1] - full[1]), 250.0f)
            << life[0] << "," << life[1] << " and " << full[0] << "," << full[1] << ", bar " << bar[0] << "," << bar[1];
        EXPECT_GT(toLife, 120.0f);
        EXPECT_LT(toLife, 220.0f);
        EXPECT_NEAR(toLife, toFull, 30.0f);
    }
    // The halves stand on opposite sides of the screen.
    f32 a[2], b[2];
    ASSERT_TRUE(boxMiddle(display(ui.mGauge[0].mFrame), "bar", &a[0], &a[1]));
    ASSERT_TRUE(boxMiddle(display(ui.mGauge[1].mFrame), "bar", &b[0], &b[1]));
    EXPECT_LT(a[0] * b[0], 0.0f) << a[0] << " and " << b[0];

    data.getCommon()[28] = 13;
    step(2);
    for (u32 h = 0; h < 2; ++h) {
        SCOPED_TRACE(h);
        EXPECT_NEAR(fill(h), 224.0f * 13 / 24, 1.0f);
        EXPECT_EQ(number(ui.mGauge[h].mLife, "white"), "13");
        EXPECT_EQ(sequenceOf(ui.mGauge[h].mFrame, "setbar"), 10022) << "the look while the edge flashes";
        EXPECT_TRUE(partShown(display(ui.mGauge[h].mFrame), "glow")) << "the hit's glow";
    }
    step(40);
    for (u32 h = 0; h < 2; ++h) {
        EXPECT_EQ(sequenceOf(ui.mGauge[h].mFrame, "setbar"), 10020) << h;
        EXPECT_FALSE(partShown(display(ui.mGauge[h].mFrame), "glow")) << h;
    }
    // The half mark: the numbers, the frame and its look turn red.
    data.getCommon()[28] = 12;
    step(40);
    for (u32 h = 0; h < 2; ++h) {
        SCOPED_TRACE(h);
        const cQelBossBattleCenterUI::Gauge& g = ui.mGauge[h];
        EXPECT_EQ(number(g.mLife, "red"), "12");
        EXPECT_EQ(number(g.mLife, "white"), "");
        EXPECT_EQ(number(g.mFull, "red"), "24");
        EXPECT_EQ(sequenceOf(g.mFrame, "base"), 10021);
        EXPECT_EQ(sequenceOf(g.mSub, "setmlt"), 10021);
        EXPECT_EQ(sequenceOf(g.mFrame, "setbar"), 10021);
    }
    data.getCommon()[28] = 7;
    step(40);
    for (u32 h = 0; h < 2; ++h) EXPECT_EQ(number(ui.mGauge[h].mLife, "red"), "7") << h;
    ui.clear();
    step(30);
}

// The boss gauge's gold edge flashes, from its start, on every change of
// the life, and the frame round the gauge with it; at critical life (1 to
// 3) the edge flashes on and on, the bar's look the hit's all the while,
// until the life reaches 0.
TEST_F(BuiltTurnedLayouts, TheBossGaugesEdgeFlashesOnEveryHitAndOnAndOnAtCriticalLife) {
    cQelDataCenter data;
    data.getCommon()[28] = 24;
    cQelBossBattleCenterUI ui(&data);
    ui.init();
    ui.setBoss(nullptr);
    auto display = [&](const UnitLink& l) { return l.get() ? l.get()->as<uExtGUIInstantDisp>() : nullptr; };
    auto lit = [&](const UnitLink& l, const char* object) {
        uExtGUIInstantDisp* d = display(l);
        cGUIObject* o = d ? d->findObjectByName(object) : nullptr;
        return o && o->isVisible();
    };
    struct Flashes {
        u32 edge[2] = {};
        u32 frame[2] = {};
    };
    // The times each half's edge and frame lit up over n frames.
    auto flashes = [&](u32 n) {
        Flashes f;
        bool edge[2] = {}, frame[2] = {};
        for (u32 h = 0; h < 2; ++h) {
            edge[h] = lit(ui.mGauge[h].mFrame, "plus_flash");
            frame[h] = lit(ui.mGauge[h].mSub, "insmlt_flash");
        }
        for (u32 i = 0; i < n; ++i) {
            ui.update();
            frames(units, 1);
            for (u32 h = 0; h < 2; ++h) {
                const bool e = lit(ui.mGauge[h].mFrame, "plus_flash");
                const bool s = lit(ui.mGauge[h].mSub, "insmlt_flash");
                f.edge[h] += e && !edge[h];
                f.frame[h] += s && !frame[h];
                edge[h] = e;
                frame[h] = s;
            }
        }
        return f;
    };
    auto look = [&](u32 h) {
        uExtGUIInstantDisp* d = display(ui.mGauge[h].mFrame);
        cGUIInstAnimation* p = d ? d->findAnimationPart("setbar") : nullptr;
        return p ? p->getSequence() : -1;
    };
    flashes(20);
    // life, frames watched, the edge's flashes (at least), the frame's,
    // the look at the end
    struct Step {
        u32 life, watched, edge, frame;
        s32 look;
    };
    const Step kSteps[] = {
        {13, 40, 1, 1, 10020},  // the first hit
        {10, 40, 1, 1, 10021},  // the next one flashes as well
        {3, 120, 3, 1, 10022},  // critical: on and on, the hit's look
        {2, 60, 2, 1, 10022},  // still critical
        {0, 60, 1, 1, 10021},  // the last hit, and then the edge rests
        {0, 60, 0, 0, 10021},
    };
    for (const Step& s : kSteps) {
        SCOPED_TRACE(s.life);
        data.getCommon()[28] = static_cast<u8>(s.life);
        const Flashes f = flashes(s.watched);
        for (u32 h = 0; h < 2; ++h) {
            SCOPED_TRACE(h);
            if (s.edge > 1) {
                EXPECT_GE(f.edge[h], s.edge);
            } else {
                EXPECT_EQ(f.edge[h], s.edge);
            }
            EXPECT_EQ(f.frame[h], s.frame);
            EXPECT_EQ(look(h), s.look);
        }
    }
    ui.clear();
    flashes(30);
}

}  // namespace center_turned_layouts_test

namespace center_turned_layouts_test {

// A station's unit bets and boss bet in its block.
void setBets(center_game_test::Blocks& blocks, u32 station, u16 unit0, u16 unit1, u16 unit2, u16 boss) {
    u8* b = blocks.blocks + 152 * station;
    const u16 unit[3] = {unit0, unit1, unit2};
    for (u32 i = 0; i < 3; ++i) {
        b[0x48 + 2 * i] = static_cast<u8>(unit[i]);
        b[0x49 + 2 * i] = static_cast<u8>(unit[i] >> 8);
    }
    b[0x60] = static_cast<u8>(boss);
    b[0x61] = static_cast<u8>(boss >> 8);
}

u32 shownBet(const cQelCenterRoundPanel& panel, u32 station) {
    cUnit* u = panel.mBet[station].get();
    auto* d = u ? u->as<uExtGUISimpleCounter>() : nullptr;
    return d ? d->getShownValue() : ~0u;
}

// The round's panel tags only the stations present, each with its unit bets
// and its boss bet together (five digits at most), follows the bets and the
// game number, turns each tag to its station and goes when closed.
TEST_F(BuiltTurnedLayouts, TheRoundsPanelTagsEachStationPresentWithItsBet) {
    center_game_test::Blocks blocks;
    blocks.common[1] = 0x25;  // stations 1, 3 and 6
    blocks.common[cQelCenterRoundPanel::kGameCounterByte] = 7;
    setBets(blocks, 0, 10, 20, 0, 5);
    setBets(blocks, 1, 50, 0, 0, 0);
    setBets(blocks, 5, 30000, 30000, 30000, 30000);
    cQelCenterRoundPanel panel;
    panel.openGame(&blocks.data, 1, 1);
    panel.openBets(&blocks.data, 1, 1);
    frames(units, 3);
    const struct {
        u32 station;
        u32 bet;  // ~0: no tag
    } kCases[] = {{0, 35}, {1, ~0u}, {2, 0}, {3, ~0u}, {4, ~0u}, {5, 99999}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.station);
        EXPECT_EQ(shownBet(panel, c.station), c.bet);
        if (c.bet == ~0u) continue;
        auto* rot = qelJpPanel::nullRot(panel.mBet[c.station].get());
        EXPECT_NEAR(qelJpPanel::angleOf(rot), uQelCenterMainBetTime::angleOf(static_cast<s32>(c.station)), 0.01f);
    }
    for (const UnitLink& game : panel.mGame) {
        auto* d = game.get() ? game.get()->as<uExtGUISimpleCounter>() : nullptr;
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->getShownValue(), 7u);
    }
    setBets(blocks, 2, 0, 4, 0, 0);
    blocks.common[cQelCenterRoundPanel::kGameCounterByte] = 8;
    panel.update(&blocks.data);
    EXPECT_EQ(shownBet(panel, 2), 4u);
    EXPECT_EQ(panel.mGame[1].get()->as<uExtGUISimpleCounter>()->getShownValue(), 8u);
    panel.closeBets();
    for (int f = 0; f < 120 && panel.mBet[0].get(); ++f) {
        frames(units, 1);
        panel.update(&blocks.data);
    }
    EXPECT_EQ(panel.mBet[0].get(), nullptr) << "a closed tag goes";
    EXPECT_NE(panel.mGame[0].get(), nullptr) << "the game number stays until closed";
    panel.kill();
}

}  // namespace center_turned_layouts_test
