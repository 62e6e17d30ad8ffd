// The seat units' flying icons as the satellite installs them: each kind
// makes its own icon started for the station, and its notice launches it
// from its start.

#include <gtest/gtest.h>

#include "game/common/uQelEffectGUI.h"
#include "game/common/uQelNotice.h"
#include "game/common/uQelNoticeGetMedalDice.h"
#include "game/satellite/seat/QelStationFlyingIcons.h"
#include "game/satellite/seat/cQelSeatUnits.h"

namespace flying_icons_test {

// The notices' launch, reachable by the test.
struct JackpotNotice : uQelNoticeJackpotRight {
    using uQelNoticeJackpotRight::launchTarget;
};
struct DiceNotice : uQelNoticeGetMedalDiceCommon {
    using uQelNoticeGetMedalDiceCommon::launchTarget;
};

struct Installed {
    Installed() { qelInstallFlyingIcons(); }
    ~Installed() { qelInstallFlyingIcons(false); }
};

TEST(FlyingIcons, EachKindFliesItsOwnIconOnceItsNoticeLaunchesIt) {
    EXPECT_EQ(cQelSeatUnits::makeIcon(cQelSeatUnits::ICON_GET_DICE, 0), nullptr) << "none before they are installed";
    Installed installed;
    struct Case {
        cQelSeatUnits::eFlyingIcon kind;
        const VxDTI* dti;
        f32 startX, startY;
        bool jackpotNotice;
    };
    const Case cases[] = {
        {cQelSeatUnits::ICON_JP_FROM_BOSS, &uQelEffectGUIGetJpFromBoss::DTI, 640.0f, 145.0f, true},
        {cQelSeatUnits::ICON_GET_DICE, &uQelEffectGUIGetDice::DTI, 640.0f, 470.0f, false},
        {cQelSeatUnits::ICON_GET_DICE_PREMIUM, &uQelEffectGUIGetDicePremium::DTI, 640.0f, 300.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dti->getName());
        cUnit* unit = cQelSeatUnits::makeIcon(c.kind, 3);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->getDTI(), c.dti);
        auto* icon = static_cast<uQelEffectShootBase*>(unit);
        EXPECT_EQ(icon->getSeat(), 3u);
        EXPECT_EQ(icon->getStart().x, c.startX);
        EXPECT_EQ(icon->getStart().y, c.startY);
        EXPECT_EQ(icon->getFlightFrames(), 20u);
        EXPECT_EQ(unit->getFlags() & cUnit::FLAG_MOVE, 0u) << "standing still until its notice launches it";
        if (c.jackpotNotice) {
            JackpotNotice notice;
            notice.launchTarget(unit);
        } else {
            DiceNotice notice;
            notice.launchTarget(unit);
        }
        // Launched: placed at its start, from where it flies.
        EXPECT_NE(unit->getFlags() & cUnit::FLAG_MOVE, 0u);
        EXPECT_FLOAT_EQ(icon->mOfs.x, 640.0f - c.startX);
        EXPECT_FLOAT_EQ(icon->mOfs.y, 360.0f - c.startY);
        EXPECT_FLOAT_EQ(icon->mOfs.z, 700.0f);
        delete unit;
    }
    // A target that is no flying icon is only waited for.
    cUnit other;
    JackpotNotice notice;
    notice.launchTarget(&other);
}

}  // namespace flying_icons_test
