/*
 * Registers two engine types and starts the camera at y 200, looking down to y -100.
 */
#include "game/satellite/modes/uGUIJpBallNum.h"

VX_DTI_DEFINE(uGUIJpBallNum, uExtGUICounterPlus, 0);
VX_DTI_DEFINE(uQelJpSatelliteCamera, uFreeCamera, 0);

uQelJpSatelliteCamera::uQelJpSatelliteCamera() {
    mCameraPos = {0.0f, 200.0f, 1000.0f, 0.0f};
    mTargetPos = {0.0f, -100.0f, 0.0f, 0.0f};
}
