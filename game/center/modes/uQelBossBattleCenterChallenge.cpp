/*
 * Startup loads one layout, turns its null part by the station's angle and opens it; move then
 * counts frames until closing and removal. Whether the unit holds a resource decides which of
 * move's two paths runs.
 */
#include "game/center/modes/uQelBossBattleCenterChallenge.h"

#include "engine/gui/rGUI.h"
#include "game/center/modes/cQelBossBattleCenterUI.h"
#include "game/center/modes/uQelBossBattleUnitBase.h"

VX_DTI_DEFINE(uQelBossBattleCenterChallenge, uExtGUIInstantDisp, 0);

uQelBossBattleCenterChallenge::uQelBossBattleCenterChallenge(s32 station)
    : mStation(station < 0 || station > 5 ? 0 : station) {}

uQelBossBattleCenterChallenge::~uQelBossBattleCenterChallenge() = default;

// Neighbouring stations lie 54 degrees apart, except that 72 degrees separate 36 and 324 across
// zero. Any other station gives 0.
f32 uQelBossBattleCenterChallenge::panelAngleOf(s32 station) {
    static constexpr f32 kAngle[6] = {144.0f, 90.0f, 36.0f, 324.0f, 270.0f, 216.0f};
    return station >= 0 && station < 6 ? kAngle[station] : 0.0f;
}

void uQelBossBattleCenterChallenge::startup() {
    uExtGUIInstantDisp::startup();
    auto* layout =
        static_cast<rGUI*>(uQelBossBattleUnitBase::loadResource(&rGUI::DTI, "ct\\boss\\ntc\\gui\\challenge_ntc"));
    if (!layout) return;
    setResource(layout);
    layout->release();
    setPriority(1400);
    setScreenLayer(10);
    setPosition(512.0f, 384.0f);
    setPart(0, "insanm");
    cQelBossBattleCenterUI::turnNullRot(this, panelAngleOf(mStation));
    open();
}

void uQelBossBattleCenterChallenge::move() {
    // With no layout there is no closing to wait for, so the count ends straight in kill.
    if (!getResource()) {
        if (++mShownFrames >= kShownFrames) kill();
        return;
    }
    uExtGUIInstantDisp::move();
    if (isOpen() && ++mShownFrames >= kShownFrames) close();
    if (isClosed()) kill();
}
