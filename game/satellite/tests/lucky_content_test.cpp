// The lucky challenge's congratulation on the layout the content tool
// built: it shows at once and goes on its own after its time, for the
// station waits for it to go before it shows what its characters won. A
// congratulation that stayed held the station's results, and with them the
// center's end of the challenge.

#include <gtest/gtest.h>

#include "engine/scene/UnitLink.h"
#include "engine/scene/sUnit.h"
#include "game/satellite/modes/uQelLuckyChallengeScreens.h"
#include "game/satellite/tests/BuiltLayoutsSupport.h"

namespace lucky_content_test {

TEST(BuiltLuckyChallenge, TheCongratulationShowsThenGoesOnItsOwn) {
    BuiltLayouts layouts;
    sUnit units{16, 64};
    ASSERT_TRUE(layouts.load("arch\\st\\lucky")) << "arch\\st\\lucky is not built";
    auto* clear = new uQelLuckyChallengeSatelliteClear();
    ASSERT_TRUE(units.addUnit(13, clear, 0));
    UnitLink link(clear);
    u32 frames = 0;
    bool shown = false;
    for (; link.get() && frames < 600; ++frames) {
        units.update();
        units.updatePassB();
        shown = shown || (link.get() && clear->getResource() && clear->isPlaying());
    }
    EXPECT_TRUE(shown) << "the congratulation never showed";
    EXPECT_EQ(link.get(), nullptr) << "the congratulation stays up";
    EXPECT_GE(frames, 140u) << "gone before its time";
    units.deleteAllUnits();
}

}  // namespace lucky_content_test
