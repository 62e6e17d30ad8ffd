// The satellite program's hooks into the shared screens are set from its
// start: the notices' seat sound and flying icon, the goal wipe's sound.
// The center's wipe sound stays the center's.

#include <gtest/gtest.h>

#include "game/common/uQelDiceGuiGoalWipe.h"
#include "game/common/uQelNotice.h"
#include "game/common/uQelWipeCenter.h"
#include "game/satellite/dice/QelDiceGoalWipeSound.h"
#include "game/satellite/screens/QelStationNotices.h"

namespace station_hooks_test {

TEST(StationHooks, TheSatelliteSetsItsOwnAndLeavesTheCentersEmpty) {
    EXPECT_EQ(QelNoticeHooks::sSeatSound, &qelStationNoticeSound);
    EXPECT_EQ(QelNoticeHooks::sLaunchTarget, &qelStationNoticeLaunch);
    EXPECT_EQ(uQelDiceGuiGoalWipe::sPlaySound, &qelDiceGoalWipeSound);
    EXPECT_EQ(uQelWipeCenter::sCenterSound, nullptr);
}

}  // namespace station_hooks_test
