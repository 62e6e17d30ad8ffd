// The closing time on a station's screen drawn on OpenGL (llvmpipe,
// headless) with the built layouts, the wall clock driven by the test: the
// count-down of the last minutes shows one digit below ten minutes and two
// from ten, and at the closing time the closed screen covers the whole
// screen with its colour and its words, the count-down gone. Each picture
// is compared with its reference (QEL_GPU_REGENERATE=1 writes them;
// QEL_SCREEN_SHOT=<folder> keeps them). Skips where EGL offers no 4.5
// context.

#include <memory>
#include <utility>

#include "game/common/QelLinkCodec.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"
#include "game/satellite/system/sQelClosingSystem.h"
#include "platform/time/LocalClock.h"
#include "testing/GuiGlFixture.h"

namespace glrender {
namespace closing_screen {

using namespace gui_gl;

constexpr u32 kW = 1280, kH = 720;
// Station 0 draws into view 5 (its draw view bit 0x20).
constexpr u8 kView = 5;
constexpr u32 kSettleFrames = 20;
constexpr int kSameColour = 6;
constexpr int kBright = 200;
// 18:00 UTC, 03:00 at UTC+9: a business day starts; closing at 23:00 is
// 72000 seconds into it.
constexpr s64 kDayStart = 86400LL * 20000 + 64800;
constexpr s64 kClosing = kDayStart + 72000;

struct Box {
    u32 x0, y0, x1, y1;
};
// The layouts' own places and colours: the count-down's panel with its
// units and tens digits at its right, the closed screen's words in the
// middle of the screen.
constexpr u32 kCountdownX = 460, kCountdownY = 50;
constexpr Box kUnits{804, 64, 830, 106};
constexpr Box kTens{783, 64, 804, 106};
constexpr Box kClosedWords{400, 330, 880, 390};
constexpr Rgb kCountdown{110, 40, 20};
constexpr Rgb kClosed{20, 20, 40};

u32 brightPixels(const Image& picture, const Box& b) {
    u32 n = 0;
    for (u32 y = b.y0; y < b.y1; ++y)
        for (u32 x = b.x0; x < b.x1; ++x) {
            const Rgb c = colourAt(picture, x, y);
            n += c.r > kBright && c.g > kBright && c.b > kBright;
        }
    return n;
}

struct WallClock {
    WallClock() {
        platform::installLocalClockSetter([](const platform::CalendarTime&, void*) { return false; },
                                          [](void* self) { return static_cast<WallClock*>(self)->now; }, this);
    }
    ~WallClock() { platform::installLocalClockSetter(nullptr, nullptr, nullptr); }
    s64 now = kDayStart;
};

class ClosingScreenGl : public GuiGlFixture {
protected:
    ClosingScreenGl() : GuiGlFixture(kW, kH, kView, {"arch\\st\\system", "arch\\st\\error"}) {}

    void SetUp() override {
        GuiGlFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        u8* settings = common.getSettingsBlock();
        settings[qelLink::set::kClosingOn] = 1;
        settings[qelLink::set::kClosingHour] = 23;
        settings[qelLink::set::kClosingMinute] = 0;
        settings[qelLink::set::kClosingValue] = 15;
        closing = std::make_unique<sQelClosingSystem>();
        closing->setupStations(0, 1);
        closing->setCommonData(&common);
        closing->enable();
    }
    void TearDown() override {
        closing.reset();
        GuiGlFixture::TearDown();
    }
    // The wall clock at secondsLeft before the closing time, then frames
    // until the screens come to rest.
    Image at(s64 secondsLeft) {
        wall.now = kClosing - secondsLeft;
        Image picture;
        for (u32 f = 0; f < kSettleFrames; ++f) {
            closing->update();
            picture = drawUnits();
        }
        return picture;
    }

    WallClock wall;
    cQelDataCommonSatellite common;
    std::unique_ptr<sQelClosingSystem> closing;
};

TEST_F(ClosingScreenGl, TheCountDownsDigitsThenTheClosedScreenOverTheWholeScreen) {
    Image picture = at(540);
    ASSERT_EQ(closing->getSate(0)->getMinutesLeft(), 9u);
    EXPECT_TRUE(noDriverError());
    keep(picture, "closing_nine");
    EXPECT_TRUE(sameColour(colourAt(picture, kCountdownX, kCountdownY), kCountdown, kSameColour))
        << "the count-down's panel: " << colourAt(picture, kCountdownX, kCountdownY);
    EXPECT_GT(brightPixels(picture, kUnits), 20u) << "9 minutes: the units digit";
    EXPECT_EQ(brightPixels(picture, kTens), 0u) << "9 minutes: one digit, no leading 0";
    expectReference("closing_nine", picture);

    picture = at(600);
    ASSERT_EQ(closing->getSate(0)->getMinutesLeft(), 10u);
    keep(picture, "closing_ten");
    EXPECT_GT(brightPixels(picture, kUnits), 20u) << "10 minutes: the units digit";
    EXPECT_GT(brightPixels(picture, kTens), 20u) << "10 minutes: the tens digit";

    picture = at(0);
    ASSERT_TRUE(closing->isStationClosed(0));
    keep(picture, "closing_closed");
    // The closed screen's colour everywhere off its words: at the corners,
    // the middle of each edge, and where the count-down stood.
    for (const auto& [x, y] : {std::pair<u32, u32>{2, 2},
                               {kW - 3, 2},
                               {2, kH - 3},
                               {kW - 3, kH - 3},
                               {kW / 2, 4},
                               {kW / 2, kH - 5},
                               {4, kH / 2},
                               {kW - 5, kH / 2},
                               {kCountdownX, kCountdownY}})
        EXPECT_TRUE(sameColour(colourAt(picture, x, y), kClosed, kSameColour))
            << "the closed screen at " << x << "," << y << ": " << colourAt(picture, x, y);
    EXPECT_GT(brightPixels(picture, kClosedWords), 300u) << "the closed screen says so";
    EXPECT_EQ(brightPixels(picture, kUnits), 0u) << "the count-down has gone";
    expectReference("closing_closed", picture);
}

}  // namespace closing_screen
}  // namespace glrender
