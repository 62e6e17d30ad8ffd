/*
 * Sets a view from 550 on the y axis to near the origin.
 */
#include "game/center/modes/uQelJpCenterCamera.h"

VX_DTI_DEFINE(uQelJpCenterCamera, uFreeCamera, 0);

uQelJpCenterCamera::uQelJpCenterCamera() {
    mFov = 35.0f;
    mCameraPos = VxVector4{0.0f, 550.0f, 0.0f, 0.0f};
    mTargetPos = VxVector4{10.0f, 10.0f, 0.0f, 0.0f};
}
