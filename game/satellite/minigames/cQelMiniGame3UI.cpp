/*
 * Adds the fishing's own odds display, payout lookup and dice flights to the common cockpit.
 * setPayout3() has to run before setup(), which hands the payout on to the odds display. Spots
 * marked through markSpot() decide where showDiceChanceEffect() sends its flights, and
 * isDiceChanceIdle() then tells when they have arrived.
 */
#include "game/satellite/minigames/cQelMiniGame3UI.h"

#include "game/satellite/minigames/cQelMinigameOdds2.h"
#include "game/satellite/records/cQelPayoutMinigame3.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"

#include "engine/scene/sUnit.h"

VX_DTI_DEFINE(cQelMiniGame3UI, cQelMinigameCptUI2, 0);
VX_DTI_DEFINE(cQelMiniGame3UI::uQelEffectGUIDiceChance, uEffect, 0);

cQelMiniGame3UI::~cQelMiniGame3UI() {
    delete mpOdds3;
    mpOdds3 = nullptr;
    for (UnitLink& l : mDiceLine) killLink(l);
}

cQelMiniGame3UI::uQelEffectGUIDiceChance* cQelMiniGame3UI::getDiceLine(s32 spot) const {
    return spot >= 0 && spot < 4 ? linked<uQelEffectGUIDiceChance>(mDiceLine[spot]) : nullptr;
}

bool cQelMiniGame3UI::isDiceChanceIdle() const {
    if (!cQelMinigameCptUI2::isDiceChanceIdle()) return false;
    // Spots without a line count as arrived, so unmarked spots never delay the answer.
    for (s32 i = 0; i < 4; ++i)
        if (uQelEffectGUIDiceChance* e = getDiceLine(i); e && !e->hasArrived()) return false;
    return true;
}

void cQelMiniGame3UI::showDiceChanceEffect() {
    // The end point of each spot's flight, by spot number; the start point and the depth of 70 are
    // shared.
    static constexpr f32 kTo[4][2] = {{17.5f, 46.5f}, {-4.5f, 49.5f}, {-27.5f, 52.5f}, {-55.5f, 55.5f}};
    sUnit* units = sUnit::getInstance();
    for (s32 i = 0; i < 4; ++i) {
        if (!mSpotMark[i] || !units) continue;
        auto* e = new uQelEffectGUIDiceChance();
        e->setFlight(VxVector4{53.0f, 5.0f, 70.0f, 0.0f}, VxVector4{kTo[i][0], kTo[i][1], 70.0f, 0.0f}, 10, 4);
        e->setDrawView(getViewMask());
        // The old line is killed only once the new one has been accepted, so a failure leaves the
        // spot as it was.
        if (!units->addUnit(14, e, getGroupMask())) {
            delete e;
            continue;
        }
        killLink(mDiceLine[i]);
        mDiceLine[i] = e;
        if (!e->isActive()) e->start();
    }
}

void cQelMiniGame3UI::setPayout3(cQelPayoutMinigame3* payout) {
    mpPayout3 = payout;
    setPayout(payout);
}

s32 cQelMiniGame3UI::tableValue(u32 count) const {
    // Integer division drops the incomplete step: 23 Fint read entry 4 at step 5 and entry 2 at
    // step 10. setOddsStep() keeps the divisor at 1 or more.
    return mpPayout3 ? mpPayout3->getTableValue(count / static_cast<u32>(mOddsStep)) : 0;
}

void cQelMiniGame3UI::setup() {
    cQelMinigameCptUI2::setup();
    const cQelDataCommonSatellite* common = getCommonData();
    // Has to come before the odds display is built, which takes the step in its own setup().
    // Without common data the step is 5.
    setOddsStep(common && common->getByteSetting(static_cast<u32>(mStation)) != 0 ? 10 : 5);
    // Built once and owned here until the destructor; a repeated setup() keeps it.
    if (!mpOdds3) {
        mpOdds3 = new cQelMinigameOdds3();
        mpOdds3->mStation = mStation;
        mpOdds3->mUnitIndex = mUnitIndex;
        mpOdds3->setup(2, mOddsStep);
        mpOdds3->setOddsSource(mpPayout);
        mpOdds3->show();
        setOdds(mpOdds3);
    }
    setFlameSequence(10022);
}
