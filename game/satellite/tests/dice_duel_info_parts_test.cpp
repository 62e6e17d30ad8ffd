// The fortress duel's info screen and its parts: the two lane markers, the
// two ball counts, the prize, the navigation and the result banner, each
// on its layout, layer and place; the markers show the lanes as they are
// known and the boss's roulette as it runs; the counts and the prize show
// once asked; the navigation opens and goes; the banner tells the result.

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/sGUI.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/sUnit.h"
#include "game/common/uExtGUICounter.h"
#include "game/satellite/dice/uQelDiceGuiTower.h"
#include "testing/WidgetLayout.h"

using namespace widget_test;

namespace dice_duel_info {

class PartsInfo : public uQelDiceGuiTowerInfo {
public:
    u32 mPockets[4] = {};
    u32 mPool = 0;
    u32 mDraw = 0;

protected:
    u32 getPocketCount(s32 pocket) override { return mPockets[pocket]; }
    u32 getFortressPool() override { return mPool; }
    u32 drawRandom() override { return mDraw; }
};

using Part = uQelDiceGuiTowerInfo::ePart;

class DiceDuelInfo : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Shared by the tests of the suite. The GUI system is made before the resources and
        // deleted after them.
        sGui = new sGUI(sGUI::Values{64, 4096, 4096, 1});
        sResources = new Resources();
        LayoutDesc d;
        // One description serves all six layouts, so it names the parts and items any of them is
        // asked for.
        d.mParts = {"insanm", "insmlt", "insnum_1", "insnum_2", "insnum_3"};
        d.mItems = {"setmlt", "setnum"};
        for (const char* name :
             {"st\\sugo\\gui\\toride_titlemini", "st\\sugo\\gui\\toride_pk", "st\\sugo\\gui\\toride_cnt",
              "st\\sugo\\gui\\toride_win", "st\\sugo\\gui\\toride_navi", "st\\sugo\\gui\\toride_result"})
            sResources->put(name, d);
    }
    static void TearDownTestSuite() {
        delete sResources;
        delete sGui;
    }
    PartsInfo* add(PartsInfo* info) {
        mUnits.addUnit(12, info, 0);
        return info;
    }
    // Both passes belong to a frame; a test that ran only the first would see units half updated.
    void frame(u32 n = 1) {
        for (u32 i = 0; i < n; ++i) {
            mUnits.update();
            mUnits.updatePassB();
        }
    }
    // Returns the number of frames it ran. A result equal to the limit means the condition never
    // came, which is why callers check that it is below the limit.
    template <class F>
    u32 until(F done, u32 limit = 1000) {
        u32 n = 0;
        while (!done() && n < limit) {
            frame();
            ++n;
        }
        return n;
    }
    // The casts here and in the two helpers below are unchecked, so the caller has to ask for a
    // part of the matching type. A part that is gone comes back as null.
    static uQelDiceGuiTowerLane* marker(const PartsInfo* info, Part p) {
        return static_cast<uQelDiceGuiTowerLane*>(info->getPartUnit(p));
    }
    static uExtGUICounter* counter(const PartsInfo* info, Part p) {
        return static_cast<uExtGUICounter*>(info->getPartUnit(p));
    }
    static uExtGUIInstantDisp* display(const PartsInfo* info, Part p) {
        return static_cast<uExtGUIInstantDisp*>(info->getPartUnit(p));
    }
    // Gives the child sequence of a named item, which is how a test tells the picture a part
    // shows. -2 means the item was not found, so a missing item cannot pass for one of the
    // expected 100xx numbers.
    static s32 item(uExtGUI* unit, const char* part, const char* name) {
        auto* it = uExtGUI::findItem(unit->findAnimationPart(part), name);
        return it ? static_cast<s32>(it->getChildSequenceId()) : -2;
    }
    // A missing unit or one without a resource gives an empty path, so the comparison fails
    // instead of the test crashing.
    static std::string path(cUnit* unit) {
        auto* gui = static_cast<uGUI*>(unit);
        return gui && gui->getResource() ? gui->getResource()->getPath() : "";
    }

    static inline sGUI* sGui = nullptr;
    static inline Resources* sResources = nullptr;
    sUnit mUnits{16, 64};
};

TEST_F(DiceDuelInfo, TheScreenMakesItsPartsOnTheirLayoutsAndPlaces) {
    auto* info = add(new PartsInfo());
    // 32 is the draw view the parts must take over; the two -1 are lanes not known yet.
    info->setup({32, 0, nullptr, -1, -1, 100});
    frame();
    const struct {
        Part part;
        const char* layout;
        u32 layer, priority;
        f32 x;
        bool drawn;
    } cases[] = {
        {Part::PART_PLAYER_LANE, "st\\sugo\\gui\\toride_pk", 10, 1200, 0, true},
        {Part::PART_BOSS_LANE, "st\\sugo\\gui\\toride_pk", 10, 1200, 192, true},
        {Part::PART_PLAYER_COUNT, "st\\sugo\\gui\\toride_cnt", 10, 1100, 0, false},
        {Part::PART_BOSS_COUNT, "st\\sugo\\gui\\toride_cnt", 10, 1100, 352, false},
        {Part::PART_PRIZE, "st\\sugo\\gui\\toride_win", 10, 1000, 0, false},
        {Part::PART_NAVI, "st\\sugo\\gui\\toride_navi", 9, 10, 0, true},
        {Part::PART_RESULT, "st\\sugo\\gui\\toride_result", 10, 1500, 0, true},
    };
    // The two markers share a layout, and so do the two counts. Only x tells the boss's from the
    // player's: 192 and 352 to the right.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        auto* unit = static_cast<uGUI*>(info->getPartUnit(c.part));
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(path(unit), c.layout);
        EXPECT_EQ(unit->getMoveLine(), 13u);
        EXPECT_EQ(unit->getScreenLayer(), c.layer);
        EXPECT_EQ(unit->getPriority(), c.priority);
        EXPECT_EQ(unit->getDrawView(), 32u);
        EXPECT_FLOAT_EQ(unit->mPos.x, c.x);
        EXPECT_EQ(unit->getDraw(), c.drawn) << "the counts and the prize wait to be shown";
    }
    EXPECT_FALSE(marker(info, Part::PART_PLAYER_LANE)->isHeld()) << "no lane known yet";
    EXPECT_FALSE(marker(info, Part::PART_BOSS_LANE)->isHeld());
    // The navigation and the banner are drawable from the start but not open, unlike the counts,
    // whose drawing is switched off.
    EXPECT_FALSE(display(info, Part::PART_NAVI)->isOpen());
    EXPECT_FALSE(display(info, Part::PART_RESULT)->isOpen());
    // The screen is gone after its kill: its parts are looked at through
    // links of their own, which lose a unit that died when the links are
    // refreshed, as each frame's start does.
    std::vector<UnitLink> parts;
    // Room for all links is made first, so the vector does not move links already made while it
    // grows.
    parts.reserve(std::size(cases));
    for (const auto& c : cases) parts.emplace_back(info->getPartUnit(c.part));
    UnitLink screen(info);
    info->kill();
    // The parts are killed through the screen, so a few frames are allowed for the kill to reach
    // them and the units to go.
    for (int i = 0; i < 3; ++i) {
        getUnitLinkList().refreshAll();
        frame();
    }
    getUnitLinkList().refreshAll();
    EXPECT_EQ(screen.get(), nullptr);
    for (const UnitLink& part : parts) EXPECT_EQ(part.get(), nullptr) << "killed with the screen";
}

TEST_F(DiceDuelInfo, TheDuelRunsThroughItsParts) {
    auto* info = add(new PartsInfo());
    info->setup({32, 0, nullptr, -1, -1, 100});
    until([&] { return info->getStep() == uQelDiceGuiTowerInfo::INFO_WAIT_ROULETTE; });
    info->setPlayerLane(1);
    uQelDiceGuiTowerLane* player = marker(info, Part::PART_PLAYER_LANE);
    // No frame has run since the lane was set: the player's marker changes within the call.
    EXPECT_TRUE(player->isHeld());
    EXPECT_EQ(player->getSequence(), 2);
    // The item is 10020 plus the lane, so lane 1 is 10021 and the boss's lane 3 further down is
    // 10023.
    EXPECT_EQ(item(player, "insmlt", "setmlt"), 10021);

    info->setBossLane(3);
    uQelDiceGuiTowerLane* boss = marker(info, Part::PART_BOSS_LANE);
    u32 frames = 0;
    while (!info->isRouletteDone() && frames++ < 1000) {
        frame();
        // The frame that stops the roulette already shows the final look, so the checks for the
        // running roulette must not see it.
        if (info->isRouletteDone()) break;
        EXPECT_TRUE(boss->isHeld());
        EXPECT_EQ(boss->getSequence(), 1) << "drawing";
        const s32 shown = item(boss, "insmlt", "setmlt") - 10020;
        EXPECT_TRUE(shown >= 0 && shown < 4) << shown;
        // The draw always returns 0 here, and still the roulette has to step over lane 1, which
        // the player holds.
        EXPECT_NE(shown, 1) << "never the player's lane";
    }
    EXPECT_EQ(boss->getSequence(), 2) << "drawn";
    EXPECT_EQ(item(boss, "insmlt", "setmlt"), 10023);

    // Pockets are indexed by lane: 1 is the player's and 3 the boss's, so the counts below must
    // read 12 and 4.
    info->mPockets[1] = 12;
    info->mPockets[3] = 4;
    info->mPool = 57;
    info->showCounts();
    frame();
    for (Part p : {Part::PART_PLAYER_COUNT, Part::PART_BOSS_COUNT}) EXPECT_TRUE(counter(info, p)->getDraw());
    EXPECT_EQ(counter(info, Part::PART_PLAYER_COUNT)->getValue(), 12u);
    EXPECT_EQ(counter(info, Part::PART_BOSS_COUNT)->getValue(), 4u);
    EXPECT_FALSE(counter(info, Part::PART_PRIZE)->getDraw());
    // The prize is the setup's 100 plus a tenth of the pool, rounded down: 57 / 10 = 5, so 105.
    EXPECT_EQ(counter(info, Part::PART_PRIZE)->getValue(), 105u) << "the prize runs on unseen";

    info->setNavigation(1);
    // Opening the navigation also switches the prize on, at once and without a frame.
    EXPECT_TRUE(counter(info, Part::PART_PRIZE)->getDraw());
    EXPECT_LT(until([&] { return display(info, Part::PART_NAVI)->isOpen(); }), 1000u);
    EXPECT_EQ(info->getStep(), uQelDiceGuiTowerInfo::INFO_NAVI);
    info->mPool = 90;
    frame();
    // 100 + 90 / 10 = 109: the prize keeps following the pool while the navigation is up.
    EXPECT_EQ(counter(info, Part::PART_PRIZE)->getValue(), 109u);
    info->setNavigation(0);  // the prize is held from here
    // A prize still following the pool would go to 100 + 500 / 10 = 150; it has to stay at 109.
    info->mPool = 500;
    EXPECT_LT(until([&] { return info->getPartUnit(Part::PART_NAVI) == nullptr; }), 1000u) << "closed, then killed";
    EXPECT_EQ(counter(info, Part::PART_PRIZE)->getValue(), 109u);
    EXPECT_EQ(info->getStep(), uQelDiceGuiTowerInfo::INFO_COUNTING);

    info->mPockets[3] = 13;  // the boss's last ball before the counts hold
    // The frame lets the boss's count take in the new ball before the freeze. With 13 against 12
    // the banner then names the boss; with the earlier 4 it would not.
    frame();
    info->freeze();
    EXPECT_LT(until([&] { return info->getStep() == uQelDiceGuiTowerInfo::INFO_HELD; }), 1000u);
    EXPECT_TRUE(display(info, Part::PART_RESULT)->isOpen());
    EXPECT_EQ(item(display(info, Part::PART_RESULT), "insmlt", "setmlt"), 10021) << "the boss has more";
}

TEST_F(DiceDuelInfo, AResumedScreenShowsEverythingAtOnceAndItsBanner) {
    auto* info = new PartsInfo();
    // The values are in place before the setup and the first frame, since a resumed screen shows
    // them without waiting for any call.
    info->mPockets[0] = 6;
    info->mPockets[2] = 6;
    info->mPool = 200;
    // The 1 makes it a resumed screen, and lanes 0 and 2 are known from the start, so no roulette
    // is run.
    info->setup({2048, 1, nullptr, 0, 2, 100});
    add(info);
    frame();
    EXPECT_TRUE(marker(info, Part::PART_PLAYER_LANE)->isHeld());
    EXPECT_EQ(item(marker(info, Part::PART_PLAYER_LANE), "insmlt", "setmlt"), 10020);
    EXPECT_TRUE(marker(info, Part::PART_BOSS_LANE)->isHeld());
    EXPECT_EQ(item(marker(info, Part::PART_BOSS_LANE), "insmlt", "setmlt"), 10022);
    for (Part p : {Part::PART_PLAYER_COUNT, Part::PART_BOSS_COUNT, Part::PART_PRIZE})
        EXPECT_TRUE(counter(info, p)->getDraw());
    EXPECT_EQ(counter(info, Part::PART_PLAYER_COUNT)->getValue(), 6u);
    EXPECT_EQ(counter(info, Part::PART_BOSS_COUNT)->getValue(), 6u);
    // 100 + 200 / 10 = 120, visible although the navigation was never opened.
    EXPECT_EQ(counter(info, Part::PART_PRIZE)->getValue(), 120u);
    // Nobody calls freeze() here: the resumed screen goes on to its banner by itself, and 60
    // frames are the most it may take.
    EXPECT_LT(until([&] { return info->getStep() == uQelDiceGuiTowerInfo::INFO_HELD; }, 60), 60u)
        << "the banner opens in the first frames";
    // 6 against 6 is a draw and has its own picture, 10022, next to the 10021 of a boss who has
    // more.
    EXPECT_EQ(item(display(info, Part::PART_RESULT), "insmlt", "setmlt"), 10022) << "equal counts";
    EXPECT_EQ(display(info, Part::PART_RESULT)->getDrawView(), 2048u);
}

}  // namespace dice_duel_info
