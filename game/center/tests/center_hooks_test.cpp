// The center program's hooks into the shared screens: its wipe's sound and
// its flying icons' step are set from its start; the satellite's hooks stay
// empty, so the shared notices, the goal wipe and the icons play no seat
// sound there and credit no station.

#include <gtest/gtest.h>

#include "game/center/screens/QelCenterFlyingIcons.h"
#include "game/center/screens/QelCenterWipeSound.h"
#include "game/common/uQelDiceGuiGoalWipe.h"
#include "game/common/uQelEffectGUI.h"
#include "game/common/uQelNotice.h"
#include "game/common/uQelWipeCenter.h"

namespace center_hooks_test {

TEST(CenterHooks, TheCenterSetsItsWipeSoundAndIconStepOnly) {
    EXPECT_EQ(uQelWipeCenter::sCenterSound, &qelCenterWipeSound);
    EXPECT_EQ(QelNoticeHooks::sSeatSound, nullptr);
    EXPECT_EQ(uQelDiceGuiGoalWipe::sPlaySound, nullptr);
    const uQelEffectShootBase::ProgramServices& icons = uQelEffectShootBase::sProgram;
    EXPECT_EQ(icons.mSeatData, nullptr) << "no station is credited in the center";
    EXPECT_EQ(icons.mSlotView, nullptr);
    EXPECT_EQ(icons.mSeatSound, nullptr);
    EXPECT_EQ(icons.mSeatJingle, nullptr);
    EXPECT_EQ(icons.mStep, &qelCenterIconStep);
}

}  // namespace center_hooks_test
