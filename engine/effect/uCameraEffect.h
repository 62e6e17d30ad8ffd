#pragma once
// An effect unit drawn relative to the camera: its offset places it on the
// screen rather than in the world. Adds the repeat and Y-angle switches to
// the effect unit.
//
// A unit of the unit manager, as uEffect.

#include "engine/effect/uEffect.h"

class uCameraEffect : public uEffect {
    VX_DTI_DECLARE(uCameraEffect)

public:
    uCameraEffect() = default;
    ~uCameraEffect() override;

    u8 mRepeatFlag = 0;
    u8 mYAngleFlag = 0;
};
