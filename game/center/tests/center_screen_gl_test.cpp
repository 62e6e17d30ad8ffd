// The center's screens drawn on OpenGL (llvmpipe, headless) with the built
// content: the boot logo and the title the game flow shows in turn, the
// bet time's two timers, the emergency's and the boss battle's life
// gauges, and the projector test's colour bar and all-white patterns the
// test system shows on the center display. QEL_SCREEN_SHOT=<folder> keeps the pictures.
// Skips where EGL offers no 4.5 context.

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/rArchive.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/sGUI.h"
#include "engine/gui/uGUI.h"
#include "engine/render/draw/cDraw.h"
#include "engine/scene/sUnit.h"
#include "game/center/flow/sQelSystem.h"
#include "game/center/modes/cQelBossBattleCenterUI.h"
#include "game/center/modes/uQelEmergencyCenterHpGauge.h"
#include "game/center/stage/cQelCenterTimerPair.h"
#include "game/center/state/cQelDataCenter.h"
#include "game/center/testmode/uQelTestCenterGuiBase.h"
#include "game/common/uExtGUIInstantDisp.h"
#include "game/common/uQelCommonTimer.h"
#include "testing/GlRenderFixture.h"
#include "testing/GuiFrame.h"
#include "testing/GuiGlFixture.h"

namespace glrender {
namespace center_screens {

constexpr u32 kW = 1024, kH = 768;

class CenterScreenGl : public gui_gl::GuiGlFixture {
protected:
    CenterScreenGl() : GuiGlFixture(kW, kH, 0, {"arch\\ct\\system"}) {}

    // One frame of the units into the target, cleared to black first.
    Image drawFrame(cUnit* unit) { return drawFrame(std::vector<cUnit*>{unit}); }
    Image drawFrame(const std::vector<cUnit*>& drawn) {
        testing_gui::drawGuiFrame(*render, *gui, *units, *colour, *depth, tags, kW, kH, 0, [&](cDraw* draw) {
            for (cUnit* unit : drawn)
                if (unit) unit->draw(draw);
        });
        return readBack(colour->getHandle());
    }
    Image settle(cUnit* unit) { return settle(std::vector<cUnit*>{unit}); }
    Image settle(const std::vector<cUnit*>& drawn) {
        Image picture;
        for (int i = 0; i < 4; ++i) picture = drawFrame(drawn);
        return picture;
    }
    // A boot screen as the game flow puts it up: its "insanm" part opened.
    uExtGUIInstantDisp* bootScreen(const char* path) {
        cResource* layout = resources->getResource(&rGUI::DTI, path, sResource::REQ_LOOKUP);
        EXPECT_NE(layout, nullptr) << path;
        if (!layout) return nullptr;
        auto* unit = new uExtGUIInstantDisp();
        unit->setResource(static_cast<rGUI*>(layout));
        layout->release();
        unit->setParts("insanm");
        unit->setPosition(512.0f, 384.0f);
        EXPECT_TRUE(units->addUnit(6, unit, 0));
        unit->open();
        return unit;
    }
};

TEST_F(CenterScreenGl, TheBootLogoThenTheTitle) {
    struct Case {
        const char* path;
        const char* picture;
        int r, g, b;
    };
    const Case cases[] = {{sQelSystem::kLogoLayout, "boot_logo", 10, 10, 30},
                          {sQelSystem::kTitleLayout, "boot_title", 20, 40, 90}};
    for (const Case& c : cases) {
        uExtGUIInstantDisp* screen = bootScreen(c.path);
        ASSERT_NE(screen, nullptr);
        Image picture;
        for (int f = 0; f < 30 && !screen->isOpen(); ++f) picture = drawFrame(screen);
        EXPECT_TRUE(screen->isOpen()) << c.path;
        picture = settle(screen);
        EXPECT_TRUE(noDriverError());
        keep(picture, c.picture);
        // The panel over the whole screen, corner to corner, the text white
        // in the middle.
        for (const std::array<u32, 2>& at : {std::array<u32, 2>{8, 8}, {kW - 8, 8}, {8, kH - 8}, {kW - 8, kH - 8}})
            EXPECT_TRUE(isColour(picture, at[0], at[1], c.r, c.g, c.b, 255, 3)) << c.path;
        u32 white = 0;
        for (u32 y = kH / 2 - 40; y < kH / 2 + 40; ++y)
            for (u32 x = kW / 2 - 200; x < kW / 2 + 200; ++x) {
                const u8* p = picture.at(x, y);
                white += p[0] > 200 && p[1] > 200 && p[2] > 200;
            }
        EXPECT_GT(white, 100u) << c.path << ": its text is not drawn";
        screen->kill();
        units->update();
        units->update();
    }
}

// A notice of the center's events, where the center puts it: the boss
// pocket's window stands just beyond the middle of the screen, where the
// ball's kind icon stands, towards its pocket (unturned: below the middle),
// and short of the station panels round the wheel.
TEST_F(CenterScreenGl, ANoticeStandsBesideTheMiddleOfTheScreen) {
    cResource* notices = resources->getResource(&rArchive::DTI, "arch\\ct\\cmn_notice", sResource::REQ_LOAD_NOW);
    ASSERT_NE(notices, nullptr);
    uExtGUIInstantDisp* screen = bootScreen("ct\\cmn\\ntc\\gui\\ntc_win_drask_glow");
    ASSERT_NE(screen, nullptr);
    const Image picture = settle(screen);
    keep(picture, "notice");
    EXPECT_TRUE(isColour(picture, kW / 2 - 80, kH / 2 + 116, 160, 40, 40, 255, 3));
    EXPECT_TRUE(isColour(picture, kW / 2 + 80, kH / 2 + 192, 160, 40, 40, 255, 3));
    EXPECT_TRUE(isColour(picture, kW / 2, kH / 2 + 100, 0, 0, 0, 255, 3)) << "clear of the middle";
    EXPECT_TRUE(isColour(picture, kW / 2, kH / 2 + 206, 0, 0, 0, 255, 3)) << "short of the panels";
    EXPECT_TRUE(isColour(picture, kW / 2 + 95, kH / 2 + 150, 0, 0, 0, 255, 3)) << "short of the panels";
    EXPECT_TRUE(isColour(picture, 8, 8, 0, 0, 0, 255, 3));
    screen->kill();
    units->update();
    notices->release();
}

// Pixels of the colour (within a few steps) in the columns x0 to x1 of the
// whole height.
u32 colourIn(const Image& picture, u32 x0, u32 x1, int r, int g, int b) {
    u32 n = 0;
    for (u32 y = 0; y < kH; ++y)
        for (u32 x = x0; x < x1; ++x) {
            const u8* p = picture.at(x, y);
            n += std::abs(p[0] - r) <= 3 && std::abs(p[1] - g) <= 3 && std::abs(p[2] - b) <= 3;
        }
    return n;
}

// The bet time's two timers as the center opens them (turned by 90 and 270
// degrees about the middle of the screen): one on each side of the wheel,
// each with its seconds in bright digits, and nothing of them in the middle.
TEST_F(CenterScreenGl, TheBetTimersStandOnTheirOwnSidesWithTheirSeconds) {
    cResource* screens = resources->getResource(&rArchive::DTI, "arch\\ct\\game_control", sResource::REQ_LOAD_NOW);
    ASSERT_NE(screens, nullptr);
    cQelCenterTimerPair pair;
    pair.create(12, true, 1, 1);
    const std::vector<cUnit*> timers = {pair.getTimerB(), pair.getTimerA()};
    ASSERT_NE(timers[0], nullptr);
    for (int f = 0; f < 30 && !pair.isActive(); ++f) drawFrame(timers);
    pair.open(true);
    for (int f = 0; f < 60 && !pair.isOpen(); ++f) drawFrame(timers);
    EXPECT_TRUE(pair.isOpen());
    const Image picture = settle(timers);
    EXPECT_TRUE(noDriverError());
    keep(picture, "bet_timers");
    // The panels (layout colour 20, 40, 110) a hundred and more pixels
    // either side of the middle, their digits (220, 235, 255) on them.
    const u32 side[2][2] = {{kW / 2 - 210, kW / 2 - 90}, {kW / 2 + 90, kW / 2 + 210}};
    for (const auto& s : side) {
        SCOPED_TRACE(s[0]);
        EXPECT_GT(colourIn(picture, s[0], s[1], 20, 40, 110), 8000u);
        EXPECT_GT(colourIn(picture, s[0], s[1], 220, 235, 255), 300u) << "no seconds on the panel";
    }
    EXPECT_EQ(colourIn(picture, kW / 2 - 80, kW / 2 + 80, 20, 40, 110), 0u) << "a timer in the middle";
    pair.kill();
    units->update();
    units->update();
    screens->release();
}

// The emergency's life gauge, its two halves turned by 90 and 270 degrees:
// a bar along each side of the screen, filled as far as the life is of the
// full life.
TEST_F(CenterScreenGl, TheEmergencyGaugeStandsAlongBothSides) {
    cResource* screens = resources->getResource(&rArchive::DTI, "arch\\ct\\emergency", sResource::REQ_LOAD_NOW);
    ASSERT_NE(screens, nullptr);
    auto* gauge = new uQelEmergencyCenterHpGauge();
    gauge->setLife(20, 20);
    ASSERT_TRUE(units->addUnit(12, gauge, 0));
    units->update();
    auto halves = [&] {
        std::vector<cUnit*> drawn;
        for (const uQelEmergencyCenterHpGauge::Half& h : gauge->mHalf)
            for (const UnitLink* l : {&h.mBar, &h.mFrame, &h.mFull, &h.mLife}) drawn.push_back(l->get());
        return drawn;
    };
    Image full = settle(halves());
    for (int f = 0; f < 20; ++f) full = drawFrame(halves());
    EXPECT_TRUE(noDriverError());
    keep(full, "emergency_gauge_full");
    gauge->damage(12);
    Image hit;
    for (int f = 0; f < 70; ++f) hit = drawFrame(halves());
    keep(hit, "emergency_gauge_hit");
    // The fill (220, 60, 40) at each side, beyond the middle's 300 pixels:
    // at full life 396 by 22 pixels (the bar under the life's figures).
    const u32 side[2][2] = {{0, kW / 2 - 300}, {kW / 2 + 300, kW}};
    for (const auto& s : side) {
        SCOPED_TRACE(s[0]);
        const u32 before = colourIn(full, s[0], s[1], 220, 60, 40);
        const u32 after = colourIn(hit, s[0], s[1], 220, 60, 40);
        EXPECT_GT(before, 396u * 22u * 9u / 10u);
        EXPECT_NEAR(static_cast<double>(after) / before, 8.0 / 20.0, 0.05);
    }
    EXPECT_EQ(colourIn(full, kW / 2 - 300, kW / 2 + 300, 220, 60, 40), 0u);
    gauge->kill();
    units->update();
    units->update();
    screens->release();
}

// The boss battle's life gauge, its halves turned by 100 and 280 degrees: a
// bar at each side of the stage, filled as far as the life is of the full
// life, the two numbers at its ends in white, and in red from the half
// mark on.
TEST_F(CenterScreenGl, TheBossGaugeStandsAtBothSidesWithItsNumbers) {
    cResource* screens = resources->getResource(&rArchive::DTI, "arch\\ct\\boss", sResource::REQ_LOAD_NOW);
    ASSERT_NE(screens, nullptr);
    cQelDataCenter data;
    data.getCommon()[28] = 24;
    auto ui = std::make_unique<cQelBossBattleCenterUI>(&data);
    ui->init();
    ui->setBoss(nullptr);
    auto frame = [&] {
        ui->update();
        std::vector<cUnit*> drawn;
        for (const cQelBossBattleCenterUI::Gauge& g : ui->mGauge)
            for (const UnitLink* l : {&g.mFrame, &g.mSub, &g.mLife, &g.mFull}) drawn.push_back(l->get());
        return drawFrame(drawn);
    };
    Image full;
    for (int f = 0; f < 20; ++f) full = frame();
    EXPECT_TRUE(noDriverError());
    keep(full, "boss_gauge_full");
    data.getCommon()[28] = 12;
    Image hit;
    for (int f = 0; f < 70; ++f) hit = frame();
    keep(hit, "boss_gauge_half");
    // The fill (190, 70, 230) and the numbers, white (255, 255, 255) and
    // then red (255, 110, 100), at each side, beyond the middle's 300
    // columns.
    const u32 side[2][2] = {{0, kW / 2 - 150}, {kW / 2 + 150, kW}};
    for (const auto& s : side) {
        SCOPED_TRACE(s[0]);
        const u32 before = colourIn(full, s[0], s[1], 190, 70, 230);
        EXPECT_GT(before, 5000u);
        EXPECT_NEAR(static_cast<double>(colourIn(hit, s[0], s[1], 190, 70, 230)) / before, 12.0 / 24.0, 0.05);
        EXPECT_GT(colourIn(full, s[0], s[1], 255, 255, 255), 200u) << "no white numbers";
        EXPECT_EQ(colourIn(hit, s[0], s[1], 255, 255, 255), 0u) << "white numbers at half life";
        EXPECT_GT(colourIn(hit, s[0], s[1], 255, 110, 100), 200u) << "no red numbers";
    }
    EXPECT_EQ(colourIn(full, kW / 2 - 150, kW / 2 + 150, 190, 70, 230), 0u);
    ui->clear();
    for (int f = 0; f < 30; ++f) frame();
    ui.reset();
    units->update();
    units->update();
    screens->release();
}

TEST_F(CenterScreenGl, TheProjectorTestsColourBarAndAllWhite) {
    struct Case {
        s32 pattern;
        const char* picture;
        std::vector<std::vector<int>> samples;  // x, r, g, b at mid height
    };
    const Case cases[] = {
        {2,
         "colour_bar",
         {{64, 255, 255, 255},
          {192, 255, 255, 0},
          {320, 0, 255, 255},
          {448, 0, 255, 0},
          {576, 255, 0, 255},
          {704, 255, 0, 0},
          {832, 0, 0, 255},
          {960, 0, 0, 0}}},
        {3, "all_white", {{64, 255, 255, 255}, {512, 255, 255, 255}, {960, 255, 255, 255}}},
    };
    for (const Case& c : cases) {
        auto* pattern = new uQelTestCenterGuiBase();
        pattern->setup(1, c.pattern);
        ASSERT_TRUE(units->addUnit(13, pattern, 0x10000));
        const Image picture = settle(pattern);
        EXPECT_TRUE(noDriverError());
        keep(picture, c.picture);
        for (const std::vector<int>& s : c.samples)
            EXPECT_TRUE(isColour(picture, static_cast<u32>(s[0]), kH / 2, s[1], s[2], s[3], 255, 3))
                << c.picture << " at x " << s[0];
        pattern->kill();
        units->update();
        units->update();
    }
}

}  // namespace center_screens
}  // namespace glrender
