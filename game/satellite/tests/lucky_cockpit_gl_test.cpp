// The station's lucky challenge cockpits drawn on OpenGL (llvmpipe,
// headless) with the built layouts: both versions' betting screens with
// their bet buttons and counters, the second version's windows after two
// hits and the first version's treasures slid up over its pocket rule.
// Every unit on the unit system is drawn into the challenge's own view
// (1280 x 512, the coordinates its layouts use) as the odd station's view.
// The bet buttons must stand exactly where their touch areas are, for a
// touch beside a drawn button is a bet on the character next to it.
// QEL_SCREEN_SHOT=<folder> keeps the pictures; each is compared with its
// reference (QEL_GPU_REGENERATE=1 writes them). Skips where EGL offers no
// 4.5 context.

#include <memory>

#include "engine/scene/UnitLink.h"
#include "game/common/QelLinkCodec.h"
#include "game/common/uExtGUIButton.h"
#include "game/satellite/modes/cQelLuckyChallengeSatellite2Cockpit.h"
#include "game/satellite/modes/cQelLuckyChallengeSatelliteCockpit.h"
#include "game/satellite/modes/uQelLuckyChallengeScreens.h"
#include "game/satellite/records/cQelPayoutGames.h"
#include "game/satellite/tests/PayoutTestSupport.h"
#include "game/satellite/tests/SeatTestSupport.h"
#include "testing/GuiGlFixture.h"

namespace glrender {
namespace lucky_cockpit {

using namespace gui_gl;

// The challenge's view: the size of its render target and of its layouts.
constexpr u32 kW = 1280, kH = 512;
// The view the odd station draws the challenge into (view bit 0x80).
constexpr u8 kView = 7;
// The bet buttons' touch areas in view coordinates: key k (64-67) covers x
// from kKeyLeft + kKeyPitch * (k - 64), kKeyWidth wide, y kKeyTop to
// kKeyBottom.
constexpr u32 kKeyLeft = 296;
// The distance from one touch area to the next.
constexpr u32 kKeyPitch = 176;
// The width of a touch area.
constexpr u32 kKeyWidth = 160;
// The top of the touch areas.
constexpr u32 kKeyTop = 392;
// The bottom of the touch areas (the first row below them).
constexpr u32 kKeyBottom = 488;
// A button's colour is read in the middle of its area this far below its
// top, above its text.
constexpr u32 kReadDown = 4;
// The corners are read this far inside an area, the edges this far outside.
constexpr u32 kInset = 6;
// Two readings are one colour within this much on every channel.
constexpr int kSameColour = 6;
// The second version's bet row in each character's column (the column of
// its key): y kBetRowTop to kBetRowBottom.
constexpr u32 kBetRowTop = 140;
// The bottom of the bet row (the first row below it).
constexpr u32 kBetRowBottom = 186;
// At most this many frames for a result to show all its panels.
constexpr u32 kResultLimit = 600;
// The results' rows hold their numbers at their right: x kResultDigitsLeft
// to kResultDigitsRight.
constexpr u32 kResultDigitsLeft = 840;
// The right end of the results' numbers.
constexpr u32 kResultDigitsRight = 970;
// A digit pixel is brighter than this on every channel.
constexpr int kDigitLevel = 200;
// A counter that shows its value has more digit pixels than this.
constexpr u32 kMinDigitPixels = 30;
// Frames an opening or a press takes to come to rest, and more.
constexpr u32 kSettleFrames = 30;
// At most this many frames for the first version's treasures to slide up,
// and for a map icon to walk to its next coin.
constexpr u32 kSlideLimit = 100;
// The first version's map: a character's lane at x kLaneX + kLanePitch x
// character, its first coin at y kFirstCoinY.
constexpr u32 kLaneX = 1088;
// The distance from one lane to the next.
constexpr u32 kLanePitch = 48;
// The height of the first coin on every lane.
constexpr u32 kFirstCoinY = 264;
// Where the icons stand at the start: read this low, beside their initials.
constexpr u32 kStartY = 342;
// An icon is read this far left of its lane's middle, off its initial.
constexpr u32 kIconAside = 12;

bool sameColour(const Rgb& a, const Rgb& b) { return gui_gl::sameColour(a, b, kSameColour); }

u32 keyLeft(u32 key) { return kKeyLeft + kKeyPitch * (key - 64); }

// The colour a button shows: the middle of its area, near its top.
Rgb buttonColour(const Image& picture, u32 key) {
    return colourAt(picture, keyLeft(key) + kKeyWidth / 2, kKeyTop + kReadDown);
}

// Whether the colour is as bright as lettering and digits are.
bool isLettering(const Rgb& c) { return c.r > kDigitLevel && c.g > kDigitLevel && c.b > kDigitLevel; }

// The button's colour at its reading point, which must be on the button and
// off its lettering.
Rgb readButton(const Image& picture, u32 key) {
    const Rgb colour = buttonColour(picture, key);
    EXPECT_FALSE(sameColour(colour, Rgb{})) << "no button drawn at key " << key << "'s area";
    EXPECT_FALSE(isLettering(colour)) << "key " << key << "'s reading point " << keyLeft(key) + kKeyWidth / 2 << ","
                                      << kKeyTop + kReadDown << " is on the button's lettering";
    return colour;
}

// The key's area drawn in the colour from corner to corner, and the colour
// ending at the area's left and right edges.
::testing::AssertionResult buttonAtTouchArea(const Image& picture, u32 key, const Rgb& colour) {
    const u32 left = keyLeft(key), right = left + kKeyWidth - 1, top = kKeyTop, bottom = kKeyBottom - 1;
    const u32 corners[4][2] = {{left + kInset, top + kInset},
                               {right - kInset, top + kInset},
                               {left + kInset, bottom - kInset},
                               {right - kInset, bottom - kInset}};
    for (const auto& at : corners) {
        const Rgb seen = colourAt(picture, at[0], at[1]);
        if (!sameColour(seen, colour))
            return ::testing::AssertionFailure() << "key " << key << ": " << at[0] << "," << at[1]
                                                 << " inside its area is " << seen << ", not the button's " << colour;
    }
    const u32 y = kKeyTop + kReadDown;
    for (const u32 x : {left - kInset, right + kInset}) {
        const Rgb seen = colourAt(picture, x, y);
        if (sameColour(seen, colour))
            return ::testing::AssertionFailure()
                << "key " << key << ": the button's " << colour << " runs on outside its area to " << x << "," << y;
    }
    return ::testing::AssertionSuccess();
}

// Pixels brighter than kDigitLevel on every channel from x0, y0 up to (not
// including) x1, y1.
u32 brightPixels(const Image& picture, u32 x0, u32 y0, u32 x1, u32 y1) {
    u32 n = 0;
    for (u32 y = y0; y < y1; ++y)
        for (u32 x = x0; x < x1; ++x) {
            const u8* p = picture.at(x, y);
            n += isLettering(Rgb{p[0], p[1], p[2]});
        }
    return n;
}
// Those in the key's column of the second version's bet row.
u32 digitPixelsInBetRow(const Image& picture, u32 key) {
    return brightPixels(picture, keyLeft(key), kBetRowTop, keyLeft(key) + kKeyWidth, kBetRowBottom);
}

// A cockpit with the seat data of the test, no sounds, and the touch of the
// next frame.
template <class Cockpit>
class Touched : public Cockpit {
public:
    ~Touched() override { this->releaseUnits(); }
    cQelDataSatellite* getData() const override { return mpData; }
    void requestSe(s32) override {}
    void requestLuckySe(s32) override {}
    void stopLuckySe(s32) override {}
    void setBetKeys(bool on) override { mKeys = on; }
    bool isKeyPressed(u32 key) const override { return mKeys && key == mPressed; }

    cQelDataSatellite* mpData = nullptr;
    bool mKeys = false;
    u32 mPressed = 0;
};

class LuckyCockpitGl : public GuiGlFixture {
protected:
    LuckyCockpitGl() : GuiGlFixture(kW, kH, kView, {"arch\\st\\system", "arch\\st\\lucky"}) {}

    // One frame: the cockpit's update with the touch given it, then the
    // units' frame.
    template <class Cockpit>
    Image frame(Touched<Cockpit>& cockpit) {
        cockpit.update();
        cockpit.mPressed = 0;
        return drawUnits();
    }
    // A result unit as the mode puts it up for the odd station; its
    // pictures until it has shown every panel (at most kResultLimit frames).
    template <class Result>
    Image showResult(Result* result) {
        result->setDrawView(0x80);
        EXPECT_TRUE(units->addUnit(12, result, 0x10280000ull));
        UnitLink link(result);
        Image picture;
        for (u32 n = 0; n < kResultLimit && link.get() && !result->isDone(); ++n) picture = drawUnits();
        EXPECT_TRUE(link.get() && result->isDone()) << "the result never showed all its panels";
        return picture;
    }
    template <class Cockpit>
    Image settle(Touched<Cockpit>& cockpit, u32 frames = kSettleFrames) {
        Image picture;
        for (u32 i = 0; i < frames; ++i) picture = frame(cockpit);
        return picture;
    }
    // A touch on the key in the next frame.
    template <class Cockpit>
    void touch(Touched<Cockpit>& cockpit, u32 key) {
        cockpit.mPressed = key;
        frame(cockpit);
    }
    // All four buttons at their touch areas in the colour key 64 shows.
    void expectFourAlikeAtTheirAreas(const Image& picture) {
        const Rgb colour = readButton(picture, 64);
        if (isLettering(colour)) return;  // told: the reading point is off the button's ground
        for (u32 key = 64; key < 68; ++key) EXPECT_TRUE(buttonAtTouchArea(picture, key, colour));
    }

    seat_test::Seat seat;
    cQelDataSatellite* data = seat.mpData;
};

using V2 = cQelLuckyChallengeSatellite2Cockpit;

// The second version: one character chosen by the first touch, its bet
// counted in its window; after the bets, the hits in theirs.
TEST_F(LuckyCockpitGl, SecondVersionBetsOnGarvoThenShowsTheHits) {
    cQelPayoutLuckyChallenge2 payout;
    const u8 table[4] = {};
    payout.setupFrom(1, table);
    data->addCredit(500);
    auto cockpit = std::make_unique<Touched<V2>>();
    cockpit->mpData = data;
    cockpit->setup(1, &payout);
    cockpit->openTitle();
    cockpit->openBetWindow();
    settle(*cockpit);
    cockpit->startBetting();
    const Image open = settle(*cockpit);
    EXPECT_TRUE(noDriverError());
    keep(open, "lucky_v2_open");
    for (u32 c = 0; c < 4; ++c) {
        uExtGUIButton* button = cockpit->getBetButton(c);
        ASSERT_NE(button, nullptr) << c;
        EXPECT_TRUE(button->isEnabled()) << c;
    }
    {
        SCOPED_TRACE("before the first touch");
        expectFourAlikeAtTheirAreas(open);
    }

    touch(*cockpit, 65);  // Garvo
    touch(*cockpit, 65);
    ASSERT_EQ(cockpit->getSelected(), 1u);
    ASSERT_EQ(cockpit->getValue(V2::WIN_BET, 1), 2u * data->getBetStep());
    const Image betting = settle(*cockpit);
    EXPECT_TRUE(noDriverError());
    expectReference("lucky_v2_betting", betting);
    {
        SCOPED_TRACE("after the touches on Garvo");
        for (u32 key = 64; key < 68; ++key) {
            const Rgb colour = readButton(betting, key);
            if (isLettering(colour)) continue;  // told: the reading point is off the button's ground
            EXPECT_TRUE(buttonAtTouchArea(betting, key, colour));
        }
        EXPECT_FALSE(sameColour(buttonColour(betting, 65), buttonColour(betting, 64)))
            << "Garvo's button looks like Tobin's disabled one: " << buttonColour(betting, 65);
    }
    EXPECT_GT(digitPixelsInBetRow(betting, 65), kMinDigitPixels) << "Garvo's bet is not shown";
    EXPECT_EQ(digitPixelsInBetRow(betting, 64), 0u) << "Tobin's zero bet is drawn";

    cockpit->closeBetWindow();
    cockpit->openPocketRule();
    for (const s32 pocket : {1, 0}) {
        ++payout.mCounter[2 + pocket];
        payout.judge();
        cockpit->addHit(pocket);
        frame(*cockpit);
    }
    ASSERT_EQ(cockpit->getValue(V2::WIN_HITS, 1), 1u);
    ASSERT_EQ(cockpit->getValue(V2::WIN_HITS, 0), 1u);
    const Image hits = settle(*cockpit);
    EXPECT_TRUE(noDriverError());
    expectReference("lucky_v2_hits", hits);
}

// The first version: bets on any of the four, each with its treasure; after
// the bets the treasures slide up over the pocket rule.
TEST_F(LuckyCockpitGl, FirstVersionBetsThenSlidesItsTreasuresUp) {
    // Coins from twice the bet (a bet of 10: coins of 10 and 5).
    cQelPayoutLuckyChallenge payout;
    setupLuckyPayout(payout, 1, 2.0f);
    qelLink::wr16(seat.mCommon.getSettingsBlock(), qelLink::set::kBetStep + 2, 10);
    data->resetBetStep();
    data->addCredit(5000);
    auto cockpit = std::make_unique<Touched<cQelLuckyChallengeSatelliteCockpit>>();
    cockpit->mpData = data;
    cockpit->setup(1, &payout);
    cockpit->openTitle();
    cockpit->openMap();
    settle(*cockpit);
    cockpit->startBetting();
    settle(*cockpit);
    touch(*cockpit, 64);  // Tobin
    touch(*cockpit, 66);  // Selka
    ASSERT_EQ(cockpit->getBet(0), 10u);
    ASSERT_EQ(cockpit->getBet(2), 10u);
    const Image betting = settle(*cockpit);
    EXPECT_TRUE(noDriverError());
    expectReference("lucky_v1_betting", betting);
    for (u32 c = 0; c < 4; ++c) {
        uExtGUIButton* button = cockpit->getBetButton(c);
        ASSERT_NE(button, nullptr) << c;
        EXPECT_TRUE(button->isEnabled()) << c;
    }
    expectFourAlikeAtTheirAreas(betting);
    // The coins lie on the ways of the characters bet on, and on no other.
    const Rgb ground = colourAt(betting, kLaneX + kLanePitch, kFirstCoinY);
    EXPECT_FALSE(sameColour(colourAt(betting, kLaneX, kFirstCoinY - 12), ground)) << "no coin on Tobin's way";
    EXPECT_FALSE(sameColour(colourAt(betting, kLaneX + 2 * kLanePitch, kFirstCoinY - 12), ground))
        << "no coin on Selka's way";
    EXPECT_TRUE(sameColour(colourAt(betting, kLaneX + 3 * kLanePitch, kFirstCoinY), ground))
        << "a coin on Rumbo's way, who has no bet";

    cockpit->closeBetWindow();
    cockpit->openPocketRule();
    for (u32 n = 0; n < kSlideLimit && cockpit->isSliding(); ++n) frame(*cockpit);
    ASSERT_FALSE(cockpit->isSliding());
    // A hit of Tobin's: his icon walks up to his first coin and takes it.
    const Rgb icon = colourAt(betting, kLaneX - kIconAside, kStartY);
    cockpit->advanceMapIcon(0);
    for (u32 n = 0; n < kSlideLimit && cockpit->getCoinTotal() == 0; ++n) frame(*cockpit);
    EXPECT_EQ(cockpit->getCoinTotal(), 10u);
    const Image rule = settle(*cockpit);
    EXPECT_TRUE(noDriverError());
    expectReference("lucky_v1_rule", rule);
    EXPECT_FALSE(sameColour(colourAt(rule, kLaneX - kIconAside, kStartY), icon))
        << "Tobin's icon is still at the start";
    EXPECT_TRUE(sameColour(colourAt(rule, kLaneX + kLanePitch - kIconAside, kStartY), icon))
        << "Garvo's icon left the start without a hit";
}

// The results of both versions, their panels revealed one after another:
// each row's number on its digits at the row's right (a panel whose digits
// did not play would show its label alone).
TEST_F(LuckyCockpitGl, TheResultsShowEveryNumberOnItsRow) {
    struct Row {
        u32 top, bottom;
        const char* what;
    };
    {
        auto* result = new uQelLuckyChallengeSatellite2Result();
        result->setValues(1, 1, 200, 20, 2, 80);  // Garvo at x2.00, 20 bet, 2 hits, 80 won
        const Image picture = showResult(result);
        EXPECT_TRUE(noDriverError());
        expectReference("lucky_v2_result", picture);
        for (const Row& row :
             {Row{144, 194, "rate"}, Row{204, 254, "bet"}, Row{264, 314, "hits"}, Row{324, 384, "win"}})
            EXPECT_GT(brightPixels(picture, kResultDigitsLeft, row.top, kResultDigitsRight, row.bottom),
                      kMinDigitPixels)
                << "version 2: no number in the " << row.what << " row";
        // It takes its panels down and goes on its own.
        UnitLink gone(result);
        for (u32 n = 0; n < kResultLimit && gone.get(); ++n) drawUnits();
        EXPECT_EQ(gone.get(), nullptr) << "the version 2 result stays up";
    }
    {
        auto* result = new uQelLuckyChallengeSatelliteResult();
        result->setValues(1, 120, 15, 40);  // chests 120, coins 15
        const Image picture = showResult(result);
        EXPECT_TRUE(noDriverError());
        expectReference("lucky_v1_result", picture);
        for (const Row& row : {Row{144, 194, "treasure"}, Row{204, 254, "coin"}, Row{264, 324, "total"}})
            EXPECT_GT(brightPixels(picture, kResultDigitsLeft, row.top, kResultDigitsRight, row.bottom),
                      kMinDigitPixels)
                << "version 1: no number in the " << row.what << " row";
    }
}

}  // namespace lucky_cockpit
}  // namespace glrender
