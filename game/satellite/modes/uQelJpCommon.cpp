/*
 * Registers the jackpot screens' types with their bases; getDigitCount hands its value straight to
 * cQelSeatUnits::digitCount, so a change to the digit limits belongs there.
 */
#include "game/satellite/modes/uQelJpCommon.h"

#include "game/satellite/station/cQelSeatUnits.h"

VX_DTI_DEFINE(uQelJpCommon, cUnit, 0);
VX_DTI_DEFINE(uQelJpNotice, uQelJpCommon, 0);
VX_DTI_DEFINE(uQelJpUI, uQelJpCommon, 0);
VX_DTI_DEFINE(uGUIJpBallNum, uExtGUICounterPlus, 0);
VX_DTI_DEFINE(uQelJpSatelliteCamera, uFreeCamera, 0);

s32 uQelJpCommon::getDigitCount(u32 value) { return cQelSeatUnits::digitCount(value); }

uQelJpSatelliteCamera::uQelJpSatelliteCamera() {
    mCameraPos = {0.0f, 200.0f, 1000.0f, 0.0f};
    mTargetPos = {0.0f, -100.0f, 0.0f, 0.0f};
}
