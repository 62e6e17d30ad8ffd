/*
 * Builds the cockpit of the fishing on top of the common one and adds an odds ladder that it owns.
 */
#include "game/satellite/cQelMiniGame3UI.h"

#include "game/common/cQelDataCommonSatellite.h"
#include "game/satellite/cQelMinigameOdds2.h"
#include "game/satellite/cQelPayoutMinigame.h"

VX_DTI_DEFINE(cQelMiniGame3UI, cQelMinigameCptUI2, 0);

cQelMiniGame3UI::~cQelMiniGame3UI() {
    delete mpOdds3;
    mpOdds3 = nullptr;
}

void cQelMiniGame3UI::setup() {
    cQelMinigameCptUI2::setup();
    const cQelDataCommonSatellite* common = getCommonData();
    // Chosen before the ladder is built, which takes the step: 10 for a non-zero setting,
    // otherwise 5, also without common data.
    setOddsStep(common && common->getByteSetting(static_cast<u32>(mStation)) != 0 ? 10 : 5);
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
