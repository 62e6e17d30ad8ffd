#include "game/satellite/cQelMiniGame3UI.h"

#include "game/common/cQelDataCommonSatellite.h"

VX_DTI_DEFINE(cQelMiniGame3UI, cQelMinigameCptUI2, 0);

void cQelMiniGame3UI::setup() {
    cQelMinigameCptUI2::setup();
    const cQelDataCommonSatellite* common = getCommonData();
    setOddsStep(common && common->getByteSetting(static_cast<u32>(mStation)) != 0 ? 10 : 5);
}
