// The center program's hooks into the shared screens: its wipe's sound is
// set from its start; the satellite's hooks stay empty, so the shared
// notices and the goal wipe play no seat sound there and start nothing.

#include <gtest/gtest.h>

#include "game/center/screens/QelCenterWipeSound.h"
#include "game/common/uQelDiceGuiGoalWipe.h"
#include "game/common/uQelNotice.h"
#include "game/common/uQelWipeCenter.h"

namespace center_hooks_test {

TEST(CenterHooks, TheCenterSetsItsWipeSoundOnly) {
    EXPECT_EQ(uQelWipeCenter::sCenterSound, &qelCenterWipeSound);
    EXPECT_EQ(QelNoticeHooks::sSeatSound, nullptr);
    EXPECT_EQ(QelNoticeHooks::sLaunchTarget, nullptr);
    EXPECT_EQ(uQelDiceGuiGoalWipe::sPlaySound, nullptr);
}

}  // namespace center_hooks_test
