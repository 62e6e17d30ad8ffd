/*
 * Takes a station character from idle through one throw and back. startAction starts the motion
 * and the count, and move advances them and picks the moment to return to idle. The character
 * stays active in the done phase until resetAction.
 */
#include "game/center/modes/uQelPremiumCenterChara.h"

#include "engine/math/VxVector.h"
#include "game/center/screens/QelCenterUnits.h"

VX_DTI_DEFINE(uQelPremiumCenterChara, uQelModel, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(uQelPremiumCenterTobin, uQelPremiumCenterChara, 0);
VX_DTI_DEFINE(uQelPremiumCenterSelka, uQelPremiumCenterChara, 0);
VX_DTI_DEFINE(uQelPremiumCenterRumbo, uQelPremiumCenterChara, 0);
VX_DTI_DEFINE(uQelPremiumCenterGarvo, uQelPremiumCenterChara, 0);
VX_DTI_DEFINE(uQelPremiumCenterFenna, uQelPremiumCenterChara, 0);
VX_DTI_DEFINE(uQelPremiumCenterPollo, uQelPremiumCenterChara, 0);

void uQelPremiumCenterChara::startup() {
    qelCenterUnits::bindModel(this, modelPath(), motionPath());
    setDrawView(1u << 5);
    qelCenterUnits::playMotion(this, static_cast<u32>(getIdleMotion()), 10.0f);
    mPos = VxVector4{0.0f, -mStandHeight, -6000.0f, 0.0f};
}

void uQelPremiumCenterChara::startAction() {
    // The first move after this makes the count 1, so a hit frame of 22 is reached on the 22nd
    // move.
    mFrameCount = 0;
    mActive = 1;
    mPhase = PHASE_THROWING;
    qelCenterUnits::playMotion(this, static_cast<u32>(getActionMotion()), 10.0f);
}

void uQelPremiumCenterChara::move() {
    if (mActive && mPhase == PHASE_THROWING) {
        ++mFrameCount;
        // A throw that ends before its hit frame (or has no motion) still
        // reaches it: the station's prize is drawn there.
        if (qelCenterUnits::isMotionOver(this) && mFrameCount > getHitFrame()) {
            // The count is already past the hit frame here, so it cannot stop on it and leave
            // isHitFrame true.
            mPhase = PHASE_DONE;
            qelCenterUnits::playMotion(this, static_cast<u32>(getIdleMotion()), 10.0f);
        }
    }
    uQelModel::move();
}
