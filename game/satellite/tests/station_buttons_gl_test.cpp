// A station's touch controls drawn on OpenGL with the built layouts, each
// where its screen puts it, against the touch area the gesture system
// registers for it: the button a player sees must stand on the area that
// takes the touch (a button drawn beside its area does nothing when
// touched, or worse, is a touch on its neighbour's). Each control is drawn
// alone on the station's 1280 x 720 screen: its colour fills the area from
// corner to corner and ends at the area's edges (or, for the few drawn
// smaller than their area, stands inside it; the small game views' frames
// run round theirs); a button of a screen line shows its press lighter and
// its disabled state grey there. The lucky challenge's bet buttons have their own test
// with its cockpits. Every button of the station's screens stands here
// (the areas that cover the whole screen, or a part of it while a guide
// is shown, block touches and have no button).

#include <string>

#include "engine/core/sResource.h"
#include "engine/gui/rGUI.h"
#include "engine/scene/UnitLink.h"
#include "game/common/sQelGesture.h"
#include "game/common/uExtGUIInstantDisp.h"
#include "testing/GuiGlFixture.h"

namespace glrender {
namespace station_buttons {

using namespace gui_gl;

constexpr u32 kW = 1280, kH = 720;
// The view the controls draw into here (any serves: the bit only has to
// match the units').
constexpr u8 kView = 7;
// The minigames' view stands at this place of the screen, drawn 1:1.
constexpr s32 kMiniX = 256, kMiniY = 208;
// The corners are read this far inside an area, the edges this far outside.
constexpr s32 kInset = 6;
// Two readings are one colour within this much on every channel.
constexpr int kSameColour = 6;
// Frames an opening takes to come to rest, and more.
constexpr u32 kSettleFrames = 20;

using Gesture = sQelGesture;
constexpr u32 kSlotArea = Gesture::ROW_SLOT_AREA;
constexpr u32 kSlotButton = Gesture::ROW_SLOT_BUTTON;

struct Case {
    const char* what;
    const char* layout;
    const char* part;
    // Where the unit stands on the screen: its position plus its view's place.
    s32 x, y;
    // Registers the control's areas (station 0) ...
    void (*areas)(Gesture&);
    // ... of which the control's is the one of this kind in this row (the
    // nth of them, counted from 0).
    u32 row, kind;
    // The button is drawn inside a larger area rather than on it.
    bool inside = false;
    u32 nth = 0;
    // The unit's scale about its origin (a small game view's 0.3125).
    f32 scale = 1.0f;
    // The control is a frame round its area (a small game view the player
    // touches to bring it to the large view): its bands run along the
    // area's edges.
    bool frame = false;
};

// The small game views, where the minigames' screens are drawn at this
// scale (768 x 512 in 240 x 160).
constexpr f32 kSmall = 0.3125f;
constexpr s32 kUpperX = 1032, kUpperY = 384, kLowerX = 1032, kLowerY = 552;

const Case kCases[] = {
    {"bet change", "st\\cmn\\gui\\betchange", "insanm", 0, 0, [](Gesture& g) { g.setAreaRow18(0, true); }, 18, 14},
    {"re-bet", "st\\cmn\\gui\\betallrebet", "insanm", 0, 0, [](Gesture& g) { g.setAreaRow19(0, true); }, 19, 70},
    {"help pager", "st\\cmn\\gui\\rule_mini1", "insanm", 0, 0, [](Gesture& g) { g.setAreaRow17(0, true); }, 17, 80},
    {"cash exchange", "st\\cmn\\gui\\100cpt_btn_ex", "insanm", 0, 0, [](Gesture& g) { g.setAreaRow8(0, 1); }, 8, 52},
    {"cash lend", "st\\cmn\\gui\\100cpt_list_btn_lend", "insanm", 0, 0, [](Gesture& g) { g.setAreaRow8(0, 1); }, 8, 53},
    {"drask bet", "st\\cmn\\gui\\drbet_btn", "insanm", 0, 0, [](Gesture& g) { g.setAreaRow42(0, true); }, 42, 69},
    {"premiere start", "st\\mini\\cmn\\select\\gui\\ex_btn_start", "insanm", 0, 0,
     [](Gesture& g) { g.setAreaRow9(0, true); }, 9, 72},
    {"premiere back", "st\\mini\\cmn\\select\\gui\\ex_btn_back", "insanm", 0, 0,
     [](Gesture& g) { g.setAreaRow9(0, true); }, 9, 73},
    {"first game", "st\\mini\\cmn\\select\\gui\\select_btn_game", "insanm", 128, 0,
     [](Gesture& g) { g.setAreaRow11(0, true); }, 11, 20},
    {"fifth game", "st\\mini\\cmn\\select\\gui\\select_btn_game", "insanm", 312, 152,
     [](Gesture& g) { g.setAreaRow11(0, true); }, 11, 24},
    {"premiere game", "st\\mini\\cmn\\select\\gui\\select_btn_game", "insanm", 688, 32,
     [](Gesture& g) { g.setAreaRow11(0, true); }, 11, 26},
    {"game select close", "st\\mini\\cmn\\select\\gui\\select_btn_close", "insanm", 0, 0,
     [](Gesture& g) { g.setAreaRow11(0, true); }, 11, 27},
    {"first fortress lane", "st\\sugo\\gui\\toride_btn_pk", "insanm", 0, 0, [](Gesture& g) { g.setAreaRow13(0, true); },
     13, 74},
    {"last fortress lane", "st\\sugo\\gui\\toride_btn_pk", "insanm", 3 * 136, 0,
     [](Gesture& g) { g.setAreaRow13(0, true); }, 13, 77},
    {"guide pages", "st\\beginner\\gui\\navi_base_bet", "insanm", 0, 0, [](Gesture& g) { g.setAreaRow16(0, 1); }, 16,
     83},
    {"guide close", "st\\beginner\\gui\\navi_btn", "insanm", 0, 0, [](Gesture& g) { g.setAreaRow16(0, 1); }, 16, 84},
    {"beginner cover", "st\\beginner\\gui\\hide_bk", "insanm", 0, 0, [](Gesture& g) { g.setAreaRow16(0, 1); }, 16, 62,
     false, 1},
    {"guide wanted", "st\\beginner\\gui\\select", "insanm", 0, 0, [](Gesture& g) { g.setAreaRow7(0, true); }, 7, 81},
    {"no guide", "st\\beginner\\gui\\select", "insanm", 0, 0, [](Gesture& g) { g.setAreaRow7(0, true); }, 7, 82},
    {"attack", "st\\rlt\\kinkyu\\gui\\btn_atk", "insanm", 0, 0, [](Gesture& g) { g.setAreaRow10(0, true); }, 10, 86},
    {"jackpot wait bet", "st\\jp\\etc\\gui\\window_btn", "insanm", 0, 0, [](Gesture& g) { g.setAreaRow21(0, true); },
     21, 44},
    {"premium jump", "st\\jp\\pre\\gui\\btn_jamp", "insanm", 0, 0, [](Gesture& g) { g.setAreaRow22(0, true); }, 22, 71,
     true},
    {"test mode enter", "st\\sys\\test\\gui\\testmode_btn", "insmlt", 990, 342, [](Gesture& g) { g.setAreaRow1(0, 2); },
     1, 58},
    {"test mode up", "st\\sys\\test\\gui\\testmode_btn", "insmlt", 1154, 502, [](Gesture& g) { g.setAreaRow1(0, 2); },
     1, 59},
    {"test mode second", "st\\sys\\test\\gui\\testmode_btn", "insmlt", 1154, 342,
     [](Gesture& g) { g.setAreaRow1(0, 2); }, 1, 61},
    {"test mode third", "st\\sys\\test\\gui\\testmode_btn", "insmlt", 990, 502, [](Gesture& g) { g.setAreaRow1(0, 2); },
     1, 60},
    {"second game", "st\\mini\\cmn\\select\\gui\\select_btn_game", "insanm", 312, 0,
     [](Gesture& g) { g.setAreaRow11(0, true); }, 11, 21},
    {"third game", "st\\mini\\cmn\\select\\gui\\select_btn_game", "insanm", 496, 0,
     [](Gesture& g) { g.setAreaRow11(0, true); }, 11, 22},
    {"fourth game", "st\\mini\\cmn\\select\\gui\\select_btn_game", "insanm", 128, 152,
     [](Gesture& g) { g.setAreaRow11(0, true); }, 11, 23},
    {"sixth game", "st\\mini\\cmn\\select\\gui\\select_btn_game", "insanm", 496, 152,
     [](Gesture& g) { g.setAreaRow11(0, true); }, 11, 25},
    {"second fortress lane", "st\\sugo\\gui\\toride_btn_pk", "insanm", 136, 0,
     [](Gesture& g) { g.setAreaRow13(0, true); }, 13, 75},
    {"third fortress lane", "st\\sugo\\gui\\toride_btn_pk", "insanm", 2 * 136, 0,
     [](Gesture& g) { g.setAreaRow13(0, true); }, 13, 76},
    // The small game views, which a touch brings to the large view: their
    // frames stand on the swap's areas.
    {"upper view swap", "st\\mini\\cmn\\gui\\baseflm", "insmlt", kUpperX, kUpperY,
     [](Gesture& g) { g.setAreaRow45(0, true); }, 45, 19, false, 0, kSmall, true},
    {"lower view swap", "st\\mini\\cmn\\gui\\baseflm", "insmlt", kLowerX, kLowerY,
     [](Gesture& g) { g.setAreaRow44(0, true); }, 44, 18, false, 0, kSmall, true},
    // The minigames' bet panel, game change and own buttons in the large
    // view (slot 0 stands there once the seats are set up).
    {"minigame bet", "st\\mini\\cmn\\gui\\minibet_btn_nom", "insanm", kMiniX, kMiniY,
     [](Gesture& g) { g.registerTouchArea(0, 0, 1); }, kSlotArea, 1},
    {"minigame re-bet", "st\\mini\\cmn\\gui\\minibet_btn_re", "insanm", kMiniX, kMiniY,
     [](Gesture& g) { g.registerTouchArea(0, 0, 1); }, kSlotArea, 3},
    {"minigame win bet", "st\\mini\\cmn\\gui\\minibet_btn_win", "insanm", kMiniX, kMiniY,
     [](Gesture& g) { g.registerTouchArea(0, 0, 1); }, kSlotArea, 4},
    {"minigame bet panel", "st\\mini\\cmn\\gui\\minibet_base", "insanm", kMiniX, kMiniY,
     [](Gesture& g) { g.registerTouchArea(0, 0, 1); }, kSlotArea, 63},
    {"minigame second bet", "st\\mini\\cmn\\gui\\minibet_btn_one", "insanm", kMiniX, kMiniY,
     [](Gesture& g) { g.registerTouchArea(0, 0, 2); }, kSlotArea, 2},
    {"minigame 2 shuffle", "st\\mini\\mini2\\gui\\shufflebtn", "insanm", kMiniX, kMiniY,
     [](Gesture& g) { g.registerTouchArea(0, 0, 3); }, kSlotArea, 8},
    {"minigame 5 shuffle", "st\\mini\\mini5\\gui\\shufflebtn", "insanm", kMiniX, kMiniY,
     [](Gesture& g) { g.registerTouchArea(0, 0, 4); }, kSlotArea, 9},
    {"minigame 6 first lane", "st\\mini\\mini6\\gui\\icon_btn", "insanm", kMiniX, kMiniY,
     [](Gesture& g) { g.registerTouchArea(0, 0, 5); }, kSlotArea, 10},
    {"minigame 6 last lane", "st\\mini\\mini6\\gui\\icon_btn", "insanm", kMiniX + 354, kMiniY,
     [](Gesture& g) { g.registerTouchArea(0, 0, 5); }, kSlotArea, 13},
    {"game change", "st\\mini\\cmn\\gui\\btn_gamechange", "insanm", kMiniX, kMiniY,
     [](Gesture& g) { g.setSlotButton(0, 0, true); }, kSlotButton, 6},
    // The same in the small views (slots 1 and 2 stand there), drawn at
    // their scale.
    {"upper view bet", "st\\mini\\cmn\\gui\\minibet_btn_nom", "insanm", kUpperX, kUpperY,
     [](Gesture& g) { g.registerTouchArea(0, 1, 1); }, kSlotArea + 1, 1, false, 0, kSmall},
    {"lower view win bet", "st\\mini\\cmn\\gui\\minibet_btn_win", "insanm", kLowerX, kLowerY,
     [](Gesture& g) { g.registerTouchArea(0, 2, 1); }, kSlotArea + 2, 4, false, 0, kSmall},
    {"upper view minigame 6 lane", "st\\mini\\mini6\\gui\\icon_btn", "insanm", kUpperX, kUpperY,
     [](Gesture& g) { g.registerTouchArea(0, 1, 5); }, kSlotArea + 1, 10, false, 0, kSmall},
    {"upper view game change", "st\\mini\\cmn\\gui\\btn_gamechange", "insanm", kUpperX, kUpperY,
     [](Gesture& g) { g.setSlotButton(0, 1, true); }, kSlotButton + 1, 6, false, 0, kSmall},
    {"lower view game change", "st\\mini\\cmn\\gui\\btn_gamechange", "insanm", kLowerX, kLowerY,
     [](Gesture& g) { g.setSlotButton(0, 2, true); }, kSlotButton + 2, 6, false, 0, kSmall},
};

// The buttons built from screen lines (touch=1): pressed (10012) their
// panel is lighter, disabled (7) grey, on the same area.
const char* const kPressable[] = {
    "st\\cmn\\gui\\betchange",
    "st\\cmn\\gui\\betallrebet",
    "st\\cmn\\gui\\100cpt_btn_ex",
    "st\\cmn\\gui\\100cpt_list_btn_lend",
    "st\\cmn\\gui\\drbet_btn",
    "st\\mini\\cmn\\select\\gui\\ex_btn_start",
    "st\\mini\\cmn\\select\\gui\\ex_btn_back",
    "st\\mini\\cmn\\select\\gui\\select_btn_game",
    "st\\mini\\cmn\\select\\gui\\select_btn_close",
    "st\\sugo\\gui\\toride_btn_pk",
    "st\\beginner\\gui\\navi_btn",
    "st\\rlt\\kinkyu\\gui\\btn_atk",
    "st\\jp\\etc\\gui\\window_btn",
    "st\\mini\\cmn\\gui\\minibet_btn_nom",
    "st\\mini\\cmn\\gui\\minibet_btn_re",
    "st\\mini\\cmn\\gui\\minibet_btn_win",
    "st\\mini\\cmn\\gui\\minibet_btn_one",
    "st\\mini\\mini2\\gui\\shufflebtn",
    "st\\mini\\mini5\\gui\\shufflebtn",
    "st\\mini\\cmn\\gui\\btn_gamechange",
};
constexpr Rgb kGrey{70, 70, 76};

bool pressable(const char* layout) {
    for (const char* p : kPressable)
        if (std::string(p) == layout) return true;
    return false;
}
int brightness(const Rgb& c) { return c.r + c.g + c.b; }

// The nth area of the kind in the row; null when there is none.
const Gesture::TouchInfo* areaOf(const Gesture& gestures, u32 row, u32 kind, u32 nth) {
    for (u32 i = 0; i < gestures.getAreaCount(row); ++i)
        if (gestures.getArea(row, i)->mKind == kind && nth-- == 0) return gestures.getArea(row, i);
    return nullptr;
}

bool onScreen(s32 x, s32 y) { return x >= 0 && y >= 0 && x < static_cast<s32>(kW) && y < static_cast<s32>(kH); }

// The control's colour from corner to corner of its area (read 6 pixels in)
// and not beyond its edges; or, for one inside its area, in the middle of
// the area and not beyond its edges either.
// A frame's colour on each of its bands just inside the area's edges (the
// bottom and right ones nearer the corner where a button may stand) and
// not beyond them.
::testing::AssertionResult framesItsArea(const Image& picture, const Gesture::TouchInfo& a) {
    const s32 left = a.mX, top = a.mY, right = a.mX + a.mWidth - 1, bottom = a.mY + a.mHeight - 1;
    const s32 midX = (left + right) / 2, midY = (top + bottom) / 2;
    const Rgb colour = colourAt(picture, static_cast<u32>(left + 2), static_cast<u32>(midY));
    if (sameColour(colour, Rgb{}, kSameColour)) return ::testing::AssertionFailure() << "no frame on the area's left";
    const s32 bands[3][2] = {{midX, top + 2}, {right - 2, top + 40}, {left + 40, bottom - 2}};
    for (const auto& at : bands) {
        const Rgb seen = colourAt(picture, static_cast<u32>(at[0]), static_cast<u32>(at[1]));
        if (!sameColour(seen, colour, kSameColour))
            return ::testing::AssertionFailure()
                << at[0] << "," << at[1] << " on the area's edge is " << seen << ", not the frame's " << colour;
    }
    const s32 outside[4][2] = {{left - 4, midY}, {right + 4, top + 40}, {midX, top - 4}, {left + 40, bottom + 4}};
    for (const auto& at : outside) {
        if (!onScreen(at[0], at[1])) continue;
        if (sameColour(colourAt(picture, static_cast<u32>(at[0]), static_cast<u32>(at[1])), colour, kSameColour))
            return ::testing::AssertionFailure()
                << "the frame's " << colour << " runs on outside the area to " << at[0] << "," << at[1];
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult standsOnItsArea(const Image& picture, const Gesture::TouchInfo& a, bool inside) {
    const s32 left = a.mX, top = a.mY, right = a.mX + a.mWidth - 1, bottom = a.mY + a.mHeight - 1;
    const Rgb colour = inside
        ? colourAt(picture, static_cast<u32>(left + right) / 2, static_cast<u32>(top + bottom) / 2)
        : colourAt(picture, static_cast<u32>(left + kInset), static_cast<u32>(top + kInset));
    if (sameColour(colour, Rgb{}, kSameColour)) return ::testing::AssertionFailure() << "nothing drawn on the area";
    if (!inside) {
        const s32 corners[3][2] = {
            {right - kInset, top + kInset}, {left + kInset, bottom - kInset}, {right - kInset, bottom - kInset}};
        for (const auto& at : corners) {
            const Rgb seen = colourAt(picture, static_cast<u32>(at[0]), static_cast<u32>(at[1]));
            if (!sameColour(seen, colour, kSameColour))
                return ::testing::AssertionFailure()
                    << at[0] << "," << at[1] << " inside the area is " << seen << ", not the button's " << colour;
        }
    }
    const s32 midX = (left + right) / 2, midY = (top + bottom) / 2;
    const s32 outside[4][2] = {
        {left - kInset, midY}, {right + kInset, midY}, {midX, top - kInset}, {midX, bottom + kInset}};
    for (const auto& at : outside) {
        if (!onScreen(at[0], at[1])) continue;
        if (sameColour(colourAt(picture, static_cast<u32>(at[0]), static_cast<u32>(at[1])), colour, kSameColour))
            return ::testing::AssertionFailure()
                << "the button's " << colour << " runs on outside the area to " << at[0] << "," << at[1];
    }
    return ::testing::AssertionSuccess();
}

class StationButtonsGl : public GuiGlFixture {
protected:
    StationButtonsGl()
        : GuiGlFixture(kW, kH, kView,
                       {"arch\\st\\system", "arch\\st\\cmn_cockpit", "arch\\st\\cmn_attendant", "arch\\st\\mini_cmn",
                        "arch\\st\\minigame2", "arch\\st\\minigame5", "arch\\st\\minigame6", "arch\\st\\dice_cmn",
                        "arch\\st\\emergency", "arch\\st\\jp_wait", "arch\\st\\premium", "arch\\st\\testmode"}) {}

    // The control shown as its screen shows it, settled; null when its
    // layout is not built.
    uExtGUIInstantDisp* show(const Case& c) {
        cResource* layout = resources->getResource(&rGUI::DTI, c.layout, sResource::REQ_LOOKUP);
        if (!layout) return nullptr;
        auto* unit = new uExtGUIInstantDisp();
        unit->setResource(static_cast<rGUI*>(layout));
        layout->release();
        unit->setParts(c.part);
        unit->setPosition(static_cast<f32>(c.x), static_cast<f32>(c.y));
        unit->mScale = VxVector4{c.scale, c.scale, c.scale, 0.0f};
        unit->setDrawView(1u << kView);
        if (!units->addUnit(6, unit, 0)) return nullptr;
        unit->open();
        return unit;
    }
};

TEST_F(StationButtonsGl, EveryControlStandsOnItsTouchArea) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.what) + " (" + c.layout + ")");
        Gesture gestures;
        gestures.setupSeats(1);
        c.areas(gestures);
        const Gesture::TouchInfo* area = areaOf(gestures, c.row, c.kind, c.nth);
        ASSERT_NE(area, nullptr) << "no area of kind " << c.kind << " in row " << c.row;
        uExtGUIInstantDisp* unit = show(c);
        ASSERT_NE(unit, nullptr) << "the layout is not built";
        UnitLink shown(unit);
        Image picture;
        for (u32 f = 0; f < kSettleFrames; ++f) picture = drawUnits();
        EXPECT_TRUE(noDriverError());
        const ::testing::AssertionResult onArea =
            c.frame ? framesItsArea(picture, *area) : standsOnItsArea(picture, *area, c.inside);
        EXPECT_TRUE(onArea) << "area " << area->mX << "," << area->mY << " " << area->mWidth << " x " << area->mHeight;
        if (!onArea)
            keep(picture,
                 ("off_" + std::to_string(c.row) + "_" + std::to_string(c.kind) + "_" + std::to_string(c.nth) + "_" +
                  std::to_string(c.x))
                     .c_str());
        if (onArea && pressable(c.layout) && !c.inside) {
            const s32 px = area->mX + kInset, py = area->mY + kInset;
            const Rgb shown = colourAt(picture, static_cast<u32>(px), static_cast<u32>(py));
            uExtGUI::playPart(unit->findAnimationPart(c.part), uExtGUI::kSeqPressed, true);
            for (u32 f = 0; f < 2; ++f) picture = drawUnits();
            const Rgb pressed = colourAt(picture, static_cast<u32>(px), static_cast<u32>(py));
            EXPECT_GT(brightness(pressed), brightness(shown) + 60) << "pressed, the button is " << pressed;
            EXPECT_TRUE(standsOnItsArea(picture, *area, false)) << "pressed";
            uExtGUI::playPart(unit->findAnimationPart(c.part), uExtGUI::kSeqDisabled, true);
            for (u32 f = 0; f < 2; ++f) picture = drawUnits();
            const Rgb grey = colourAt(picture, static_cast<u32>(px), static_cast<u32>(py));
            EXPECT_TRUE(sameColour(grey, kGrey, kSameColour)) << "disabled, the button is " << grey;
            EXPECT_TRUE(standsOnItsArea(picture, *area, false)) << "disabled";
        }
        unit->kill();
        for (u32 f = 0; f < 2 && shown.get(); ++f) drawUnits();
    }
}

}  // namespace station_buttons
}  // namespace glrender
