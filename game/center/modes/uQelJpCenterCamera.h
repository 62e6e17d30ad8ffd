#pragma once
// The fixed camera of the jackpot event on the center, made current when
// the event starts: looking down on the stage from above.

#include "engine/scene/uFreeCamera.h"

class uQelJpCenterCamera : public uFreeCamera {
    VX_DTI_DECLARE(uQelJpCenterCamera)

public:
    uQelJpCenterCamera();
};
