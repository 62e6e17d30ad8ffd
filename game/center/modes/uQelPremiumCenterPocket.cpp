/*
 * Loads the pocket's model, sets its angle each frame from its base angle plus the wheel's, and
 * counts hits even when there is no motion to play.
 */
#include "game/center/modes/uQelPremiumCenterPocket.h"

#include "engine/math/VxVector.h"
#include "game/center/screens/QelCenterUnits.h"

VX_DTI_DEFINE(uQelPremiumCenterPocket, uQelRoulettePocket, 0);

void uQelPremiumCenterPocket::startup() {
    qelCenterUnits::bindModel(this, "chr\\obj\\pocket\\mod\\pocket", "chr\\obj\\pocket\\mot\\pocket");
    uQelRoulettePocket::startup();
}

void uQelPremiumCenterPocket::playHit() {
    ++mHits;
    if (getModel() && getMotionList(0)) setMotionSlot0(2, 0.0f, 0.0f, 1.0f, 0);
}

void uQelPremiumCenterPocket::move() {
    setAngle(VxVector4{0.0f, 0.0f, mBaseAngle + mWheelAngle, 0.0f});
    // Goes straight to uModel's move, with the new angle already set.
    uModel::move();
}
