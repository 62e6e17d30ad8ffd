#pragma once
// The desert pitfall's cockpit: the framework cockpit without a payout
// counter, with the rule navigation, the last-tile balloon, the jackpot
// navigation (shown once per arming, after the navigation signal has been
// up for 61 frames) and the flight of a won dice chance. Frame thread only.

#include "game/satellite/minigames/cQelMinigameCptUI2.h"
#include "game/satellite/minigames/uQelDiceChanceFlight.h"

class cQelMinigame4UI : public cQelMinigameCptUI2 {
    VX_DTI_DECLARE(cQelMinigame4UI)

public:
    // A dice chance's flight from the dice display.
    class uQelEffectGUIDiceChance : public uQelDiceChanceFlight {
        VX_DTI_DECLARE(uQelEffectGUIDiceChance)
    };

    static constexpr s32 kNaviDelay = 60;
    static constexpr s32 kDiceSteps = 15;
    static constexpr s32 kDiceHold = 2;

    cQelMinigame4UI() = default;
    ~cQelMinigame4UI() override;

    void setup() override;
    bool update() override;
    bool isDiceChanceIdle() const override;
    void showDiceChanceEffect() override;

    void openBalloon();
    void closeBalloon();
    void closeJackpotNavi();
    void armJackpotNavi() { mNaviArmed = 1; }
    void signalNavi() {
        mNaviSignal = 1;
        mNaviCount = 0;
    }
    bool isNaviArmed() const { return mNaviArmed != 0; }
    bool hasJackpotNavi() const { return mJackpotNavi.get() != nullptr; }
    bool hasBalloon() const { return mBalloon.get() != nullptr; }
    bool hasRuleNavi() const { return mRuleNavi.get() != nullptr; }
    // The flight of the dice chance, null when none was started.
    uQelEffectGUIDiceChance* getDiceEffect() const;

private:
    void openDisplay(UnitLink& link, u32 layout, u32 priority);

    rGUI* mpOwnLayout[3] = {};  // jpnavi, bln, rulenavi
    UnitLink mRuleNavi;
    UnitLink mBalloon;
    UnitLink mJackpotNavi;
    u8 mNaviArmed = 0;
    u8 mNaviSignal = 0;
    s32 mNaviCount = 0;
    // The dice-chance flight: from (-90, 40) to (-7, 130) in 15 steps, then
    // a hold of 2 frames.
    UnitLink mDiceEffect;
};
