// The fortress duel's info screen drawn on OpenGL (llvmpipe, headless)
// with the built layouts, as a player sees it through a duel: the small
// title, both lane markers once the boss's roulette has stopped, both ball
// counts, the prize and the navigation while the balls are played, then
// the result banner once the counts hold. The screen draws on the seat's
// 1280 x 720 screen. QEL_SCREEN_SHOT=<folder> keeps the pictures; each is
// compared with its reference (QEL_GPU_REGENERATE=1 writes them). Skips
// where EGL offers no 4.5 context.

#include "engine/scene/UnitLink.h"
#include "game/satellite/dice/uQelDiceGuiTower.h"
#include "testing/GuiGlFixture.h"

namespace glrender {
namespace dice_duel {

using namespace gui_gl;

constexpr u32 kW = 1280, kH = 720;
// The view the screen draws into here (any serves: the bit only has to
// match the units').
constexpr u8 kView = 7;
// Frames an opening or a change of look takes to come to rest, and more.
constexpr u32 kSettleFrames = 20;
// At most this many frames for a step of the duel to come.
constexpr u32 kLimit = 600;
// Two readings are one colour within this much on every channel.
constexpr int kSameColour = 6;
// A digit or letter pixel is brighter than this on every channel.
constexpr int kBright = 200;

// The places of the screen's parts (the layouts' own coordinates): a
// point on each panel, off its lettering, and the boxes its digits or
// letters stand in.
struct Box {
    u32 x0, y0, x1, y1;
};
constexpr u32 kMarkerX = 52, kMarkerY = 104;  // the player's lane, inside its frame
constexpr u32 kBossMarkerDx = 192;
constexpr Box kPlayerCount{120, 166, 212, 212};
constexpr u32 kBossCountDx = 352;
constexpr Box kPrize{660, 126, 766, 172};
constexpr u32 kNaviX = 24, kNaviY = 230;
constexpr u32 kResultX = 348, kResultY = 280;
constexpr Box kResultLook{640, 290, 930, 350};
// The panels' colours in the layouts.
constexpr Rgb kKnownLane{220, 170, 50};
constexpr Rgb kNavi{20, 60, 110};
constexpr Rgb kResult{110, 40, 30};

// Bright pixels in the box: the digits or letters shown there.
u32 brightPixels(const Image& picture, const Box& b, u32 dx = 0) {
    u32 n = 0;
    for (u32 y = b.y0; y < b.y1; ++y)
        for (u32 x = b.x0 + dx; x < b.x1 + dx; ++x) {
            const Rgb c = colourAt(picture, x, y);
            n += c.r > kBright && c.g > kBright && c.b > kBright;
        }
    return n;
}

class DuelInfo : public uQelDiceGuiTowerInfo {
public:
    u32 mPockets[4] = {};
    u32 mPool = 0;

protected:
    u32 getPocketCount(s32 pocket) override { return mPockets[pocket]; }
    u32 getFortressPool() override { return mPool; }
    u32 drawRandom() override { return 1; }
    void playSound(s32) override {}
};

class DiceDuelGl : public GuiGlFixture {
protected:
    DiceDuelGl() : GuiGlFixture(kW, kH, kView, {"arch\\st\\system", "arch\\st\\dice_cmn"}) {}

    template <class F>
    bool drawUntil(F done, Image& picture) {
        for (u32 f = 0; f < kLimit; ++f) {
            picture = drawUnits();
            if (done()) return true;
        }
        return false;
    }
    void settle(Image& picture) {
        for (u32 f = 0; f < kSettleFrames; ++f) picture = drawUnits();
    }
};

TEST_F(DiceDuelGl, TheInfoScreenShowsTheLanesTheCountsThePrizeAndTheResult) {
    auto* info = new DuelInfo();
    info->setup({1u << kView, 0, nullptr, -1, -1, 100});
    ASSERT_TRUE(units->addUnit(12, info, 0));
    UnitLink shown(info);
    Image picture;
    ASSERT_TRUE(drawUntil([&] { return info->getStep() == uQelDiceGuiTowerInfo::INFO_WAIT_ROULETTE; }, picture));
    info->setPlayerLane(1);
    info->setBossLane(3);
    ASSERT_TRUE(drawUntil([&] { return info->isRouletteDone(); }, picture));
    info->mPockets[1] = 12;
    info->mPockets[3] = 7;
    info->mPool = 250;
    info->showCounts();
    info->setNavigation(1);
    settle(picture);
    EXPECT_TRUE(noDriverError());
    keep(picture, "duel_info_play");

    EXPECT_TRUE(sameColour(colourAt(picture, kMarkerX, kMarkerY), kKnownLane, kSameColour))
        << "the player's lane marker: " << colourAt(picture, kMarkerX, kMarkerY);
    EXPECT_TRUE(sameColour(colourAt(picture, kMarkerX + kBossMarkerDx, kMarkerY), kKnownLane, kSameColour))
        << "the boss's lane marker: " << colourAt(picture, kMarkerX + kBossMarkerDx, kMarkerY);
    EXPECT_GT(brightPixels(picture, kPlayerCount), 30u) << "the player's count shows its digits";
    EXPECT_GT(brightPixels(picture, kPlayerCount, kBossCountDx), 30u) << "the boss's count shows its digits";
    EXPECT_GT(brightPixels(picture, kPrize), 30u) << "the prize shows its digits";
    EXPECT_TRUE(sameColour(colourAt(picture, kNaviX, kNaviY), kNavi, kSameColour))
        << "the navigation: " << colourAt(picture, kNaviX, kNaviY);
    EXPECT_FALSE(sameColour(colourAt(picture, kResultX, kResultY), kResult, kSameColour)) << "no result yet";
    expectReference("duel_info_play", picture);

    info->setNavigation(0);
    ASSERT_TRUE(drawUntil([&] { return info->getStep() == uQelDiceGuiTowerInfo::INFO_COUNTING; }, picture));
    info->freeze();
    ASSERT_TRUE(drawUntil([&] { return info->getStep() == uQelDiceGuiTowerInfo::INFO_HELD; }, picture));
    settle(picture);
    keep(picture, "duel_info_result");
    EXPECT_TRUE(sameColour(colourAt(picture, kResultX, kResultY), kResult, kSameColour))
        << "the result banner: " << colourAt(picture, kResultX, kResultY);
    EXPECT_GT(brightPixels(picture, kResultLook), 100u) << "the banner says who won";
    EXPECT_FALSE(sameColour(colourAt(picture, kNaviX, kNaviY), kNavi, kSameColour)) << "the navigation has gone";
    EXPECT_GT(brightPixels(picture, kPlayerCount), 30u) << "the counts stay";
    expectReference("duel_info_result", picture);
    info->kill();
    for (u32 f = 0; f < 3 && shown.get(); ++f) drawUnits();
}

}  // namespace dice_duel
}  // namespace glrender
