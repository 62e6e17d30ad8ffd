// A station's main game drawn on OpenGL with the built layouts: the seat's
// cockpit as it builds and places its units (counters, stocks, jackpot
// gauge, ball counter with its history, map, help page, bet buttons), and
// in the game views the frames and the minigames' cockpit screens as the
// views show them. Nothing of it may stand on another: the ball history's
// chips each show their pocket beside the next, and every counter shows
// its digits. The picture is compared with its reference
// (QEL_GPU_REGENERATE=1 writes it; QEL_SCREEN_SHOT=<folder> keeps it).

#include <set>
#include <string>
#include <vector>

#include "engine/core/sResource.h"
#include "engine/gui/rGUI.h"
#include "engine/scene/UnitLink.h"
#include "game/common/QelLinkCodec.h"
#include "game/common/uExtGUIInstantDisp.h"
#include "game/satellite/seat/cQelCockpitSatellite.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/station/cQelCashEntryControl.h"
#include "game/satellite/tests/SeatTestSupport.h"
#include "testing/GuiGlFixture.h"

namespace glrender {
namespace station_main_screen {

using namespace gui_gl;

constexpr u32 kW = 1280, kH = 720;
// The view the odd seat's screens draw into (the seat of seat_test::Seat
// is station 1).
constexpr u8 kView = 11;
constexpr u32 kSettleFrames = 60;
// The ball history's chips: the newest at 1248, each older 24 further
// left, under the ball counter.
constexpr s32 kChipX = 1248, kChipY = 140, kChipStep = 24;

class MainGameCockpit : public cQelCockpitSatellite {
public:
    cQelDataSatellite* getData() const override { return mpData; }
    cQelDataCommonSatellite* getCommon() const override { return mpCommon; }
    void requestSe(s32) override {}
    s32 getSlotView(u32 slot) const override { return static_cast<s32>(slot < 3 ? slot : 0); }
    void setTouchArea(u32, bool) override {}
    bool isTouched(u32, u32) const override { return false; }
    bool isFramePaused() const override { return false; }

    cQelDataSatellite* mpData = nullptr;
    cQelDataCommonSatellite* mpCommon = nullptr;
};

// A screen of the game views: its layout, part, and the view's place and
// scale on the station's screen.
struct ViewScreen {
    const char* layout;
    const char* part;
    f32 x, y, scale;
};

constexpr f32 kSmall = 0.3125f;
const ViewScreen kViewScreens[] = {
    {"st\\mini\\cmn\\gui\\baseflm", "insmlt", 256, 208, 1},
    {"st\\mini\\cmn\\gui\\baseflm", "insmlt", 1032, 384, kSmall},
    {"st\\mini\\cmn\\gui\\baseflm", "insmlt", 1032, 552, kSmall},
    {"st\\mini\\cmn\\gui\\stock_mdl", "insmlt", 256, 208, 1},
    {"st\\mini\\cmn\\gui\\bet_mdl", "insmlt", 256, 208, 1},
    {"st\\mini\\cmn\\gui\\dicemachine", "insanm", 256, 208, 1},
    {"st\\mini\\cmn\\gui\\win_x_ntc", "insanm", 256, 208, 1},
    {"st\\mini\\cmn\\gui\\minibet_base", "insanm", 256, 208, 1},
    {"st\\mini\\cmn\\gui\\minibet_btn_nom", "insanm", 256, 208, 1},
    {"st\\mini\\cmn\\gui\\minibet_btn_re", "insanm", 256, 208, 1},
    {"st\\mini\\cmn\\gui\\minibet_btn_win", "insanm", 256, 208, 1},
    {"st\\mini\\cmn\\gui\\btn_gamechange", "insanm", 256, 208, 1},
};

class StationMainScreenGl : public GuiGlFixture {
protected:
    StationMainScreenGl()
        : GuiGlFixture(kW, kH, kView,
                       {"arch\\st\\system", "arch\\st\\cmn_cockpit", "arch\\st\\cmn_attendant", "arch\\st\\dice_cmn",
                        "arch\\st\\mini_cmn"}) {}

    // A view screen shown as its view shows it; null when its layout is
    // not built.
    uExtGUIInstantDisp* show(const ViewScreen& s) {
        cResource* layout = resources->getResource(&rGUI::DTI, s.layout, sResource::REQ_LOOKUP);
        if (!layout) return nullptr;
        auto* unit = new uExtGUIInstantDisp();
        unit->setResource(static_cast<rGUI*>(layout));
        layout->release();
        unit->setParts(s.part);
        unit->setPosition(s.x, s.y);
        unit->mScale = VxVector4{s.scale, s.scale, s.scale, 0.0f};
        unit->setDrawView(1u << kView);
        if (!units->addUnit(6, unit, 0)) return nullptr;
        unit->open();
        return unit;
    }
    // The ball history of the playfield's game: n balls of the kinds
    // 0, 1, 2, ... in turn.
    void setHistory(u32 n) {
        u8* list = seat.mCommon.getCommonBlock() + qelLink::com::kEntryList;
        for (u32 i = 0; i < 10; ++i) list[i] = 0xFF;
        for (u32 i = 0; i < n && i < 20; ++i)
            list[i / 2] = static_cast<u8>((list[i / 2] & ~(15u << (4 * (i & 1)))) | ((i % 4) << (4 * (i & 1))));
    }

    seat_test::Seat seat;
};

TEST_F(StationMainScreenGl, TheMainGameShowsEveryPanelClearOfTheOthers) {
    seat.mpData->addCredit(1234);
    setHistory(12);
    MainGameCockpit cockpit;
    cockpit.mpData = seat.mpData;
    cockpit.mpCommon = &seat.mCommon;
    cockpit.setSeat(1);
    cockpit.build();
    cockpit.setupForMainGame();
    cockpit.showBetButtons();
    std::vector<UnitLink> shown;
    for (const ViewScreen& s : kViewScreens) {
        uExtGUIInstantDisp* unit = show(s);
        ASSERT_NE(unit, nullptr) << s.layout << " is not built";
        shown.emplace_back(unit);
    }
    Image picture;
    for (u32 f = 0; f < kSettleFrames; ++f) {
        cockpit.update();
        picture = drawUnits();
    }
    EXPECT_TRUE(noDriverError());
    EXPECT_TRUE(cockpit.isRequestIdle()) << "the cockpit's parts never came to rest";

    // The history shows the latest ten balls, each chip whole beside the
    // next: its ground at its left and right, the gap between two chips
    // dark.
    const Rgb chip = colourAt(picture, kChipX + 2, kChipY + 4);
    EXPECT_FALSE(sameColour(chip, Rgb{}, 6)) << "no chip of the newest ball";
    for (s32 k = 0; k < 10; ++k) {
        const s32 x = kChipX - k * kChipStep;
        SCOPED_TRACE("chip " + std::to_string(k));
        EXPECT_TRUE(sameColour(colourAt(picture, x + 2, kChipY + 4), chip, 6));
        EXPECT_TRUE(sameColour(colourAt(picture, x + 19, kChipY + 44), chip, 6));
        EXPECT_TRUE(sameColour(colourAt(picture, x + 23, kChipY + 24), Rgb{}, 6)) << "chips run into each other";
    }
    EXPECT_TRUE(sameColour(colourAt(picture, kChipX - 10 * kChipStep + 11, kChipY + 24), Rgb{}, 6))
        << "an eleventh chip";
    expectReference("station_main_game", picture);
    cockpit.release();
    for (UnitLink& link : shown)
        if (cUnit* unit = link.get()) unit->kill();
    for (u32 f = 0; f < 2; ++f) drawUnits();
}

// The cash entry with coins in, over the main game: the panel stands in the
// left column between its exchange and lend buttons, a row for each count
// of coins with its label at the left and its medals at the right, the
// cursor round the row of the coins in; nothing of it in the large game
// view, where the minigame plays.
class CoinPanel : public cQelCashEntryControl {
public:
    CoinPanel() : cQelCashEntryControl(1) {}
    bool isAreaTouched(u32) const override { return false; }
    void setTouchAreas(bool) override {}
    void playSe(s32) override {}
    void reportEntryLimit(bool) override {}
    void logRental(u32, u32) override {}
};

// The bright (text) pixels of a region.
u32 brightIn(const Image& picture, u32 x0, u32 y0, u32 x1, u32 y1) {
    u32 n = 0;
    for (u32 y = y0; y < y1; ++y)
        for (u32 x = x0; x < x1; ++x) {
            const Rgb c = colourAt(picture, x, y);
            n += c.r > 200 && c.g > 200 && c.b > 200;
        }
    return n;
}

TEST_F(StationMainScreenGl, ACoinInShowsTheCashEntryBesideTheGameView) {
    u8* settings = seat.mCommon.getSettingsBlock();
    settings[qelLink::set::kMedalsPerCoin] = 20;
    settings[qelLink::set::kBulkOn] = 0;
    settings[qelLink::set::kCashEntry] = 5;
    seat.mBlock[qelLink::blk::kCoinsPending] = 2;
    MainGameCockpit cockpit;
    cockpit.mpData = seat.mpData;
    cockpit.mpCommon = &seat.mCommon;
    cockpit.setSeat(1);
    cockpit.build();
    cockpit.setupForMainGame();
    cockpit.showBetButtons();
    std::vector<UnitLink> shown;
    for (const ViewScreen& s : kViewScreens)
        if (uExtGUIInstantDisp* unit = show(s)) shown.emplace_back(unit);
    CoinPanel panel;
    panel.setDataSources(seat.mpData, &seat.mCommon);
    panel.setEnabled(true);
    Image picture;
    for (u32 f = 0; f < kSettleFrames * 3 && !(panel.getState() == 2 && f > kSettleFrames); ++f) {
        panel.update();
        cockpit.update();
        picture = drawUnits();
    }
    for (u32 f = 0; f < kSettleFrames; ++f) {
        panel.update();
        cockpit.update();
        picture = drawUnits();
    }
    ASSERT_EQ(panel.getState(), 2) << "the panel never came up";
    EXPECT_TRUE(noDriverError());

    // The large view's middle, where the game's field shows, is left to it.
    for (u32 y = 340; y < 540; y += 10)
        for (u32 x = 300; x < 1000; x += 10)
            ASSERT_TRUE(sameColour(colourAt(picture, x, y), Rgb{}, 8))
                << "the cash entry covers the game view at " << x << "," << y;
    // Each row reads: its label at the left, its medals at the right.
    for (u32 row = 0; row < 5; ++row) {
        SCOPED_TRACE("row " + std::to_string(row + 1));
        const u32 y = 320 + row * 24;
        EXPECT_GT(brightIn(picture, 8, y, 90, y + 22), 20u) << "no label";
        EXPECT_GT(brightIn(picture, 190, y, 248, y + 22), 20u) << "no medals";
    }
    EXPECT_GT(brightIn(picture, 8, 298, 248, 318), 40u) << "no heading over the rows";
    // The cursor frames the second row (two coins in).
    const Rgb cursor = colourAt(picture, 128, 344 + 1);
    EXPECT_GT(cursor.r, 200) << "no cursor round the row of the coins in";
    EXPECT_TRUE(sameColour(colourAt(picture, 250, 320 + 1), colourAt(picture, 250, 300), 8))
        << "the cursor stands on another row";
    expectReference("station_cash_entry", picture);
    panel.end();
    cockpit.release();
    for (UnitLink& link : shown)
        if (cUnit* unit = link.get()) unit->kill();
    for (u32 f = 0; f < 2; ++f) drawUnits();
}

}  // namespace station_main_screen
}  // namespace glrender
