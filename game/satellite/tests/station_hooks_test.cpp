// The satellite program's hooks into the shared screens are set from its
// start: the notices' seat sound, the goal wipe's sound, the flying icons'
// seat data, views and sounds.
// The center's wipe sound stays the center's.

#include <gtest/gtest.h>

#include "game/common/uQelDiceGuiGoalWipe.h"
#include "game/common/uQelEffectGUI.h"
#include "game/common/uQelNotice.h"
#include "game/common/uQelWipeCenter.h"
#include "game/satellite/dice/QelDiceGoalWipeSound.h"
#include "game/satellite/screens/QelStationNotices.h"
#include "game/satellite/seat/QelStationFlyingIcons.h"

namespace station_hooks_test {

TEST(StationHooks, TheSatelliteSetsItsOwnAndLeavesTheCentersEmpty) {
    EXPECT_EQ(QelNoticeHooks::sSeatSound, &qelStationNoticeSound);
    EXPECT_EQ(uQelDiceGuiGoalWipe::sPlaySound, &qelDiceGoalWipeSound);
    EXPECT_EQ(uQelWipeCenter::sCenterSound, nullptr);
    const uQelEffectShootBase::ProgramServices& icons = uQelEffectShootBase::sProgram;
    EXPECT_EQ(icons.mSeatData, &qelStationIconSeatData);
    EXPECT_EQ(icons.mSlotView, &qelStationIconSlotView);
    EXPECT_EQ(icons.mSeatSound, &qelStationIconSound);
    EXPECT_EQ(icons.mSeatJingle, &qelStationIconJingle);
    EXPECT_EQ(icons.mStep, nullptr) << "the satellite's icons keep the shared step";
}

}  // namespace station_hooks_test
