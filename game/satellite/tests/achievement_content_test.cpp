// The achievement banner of a round played to its twentieth ball, on the
// layout the content tool built: it shows at once and goes on its own once
// its layout has played, for the station waits for it to go before it
// tells the center the round is over. A banner that stayed held the
// station in its last ball, and with it the center's end of the round and
// the lucky challenge that follows it.

#include <gtest/gtest.h>

#include "engine/scene/UnitLink.h"
#include "engine/scene/sUnit.h"
#include "game/common/uQelNotice.h"
#include "game/satellite/tests/BuiltLayoutsSupport.h"

namespace achievement_content_test {

TEST(BuiltAchievement, TheBannerShowsThenGoesOnItsOwn) {
    BuiltLayouts layouts;
    sUnit units{16, 64};
    ASSERT_TRUE(layouts.load("arch\\st\\mini_cmn")) << "arch\\st\\mini_cmn is not built";
    auto* banner = new uQelNoticeAchievement();
    ASSERT_TRUE(units.addUnit(13, banner, 0));
    UnitLink link(banner);
    u32 frames = 0;
    bool shown = false;
    for (; link.get() && frames < 600; ++frames) {
        units.update();
        units.updatePassB();
        shown = shown || (link.get() && banner->getResource() && banner->isPlaying());
    }
    EXPECT_TRUE(shown) << "the banner never showed";
    EXPECT_EQ(link.get(), nullptr) << "the banner stays up";
    EXPECT_GE(frames, 60u) << "gone before a player could read it";
    units.deleteAllUnits();
}

}  // namespace achievement_content_test
