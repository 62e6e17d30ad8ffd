#pragma once
// The satellite's own small classes of the jackpot challenge: the ball
// counter and the challenge's camera. Frame thread only.

#include "engine/scene/uFreeCamera.h"
#include "game/common/uExtGUICounter.h"

// The ball counter of the jackpot challenge.
class uGUIJpBallNum : public uExtGUICounterPlus {
    VX_DTI_DECLARE(uGUIJpBallNum)

public:
    uGUIJpBallNum() = default;
};

// The view of the jackpot challenge until a cut brings its own camera.
class uQelJpSatelliteCamera : public uFreeCamera {
    VX_DTI_DECLARE(uQelJpSatelliteCamera)

public:
    uQelJpSatelliteCamera();
};
