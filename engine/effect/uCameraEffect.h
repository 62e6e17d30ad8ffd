#pragma once
// An effect unit that lives in the frame of the camera that shows it: its
// effect matrix stands at the eye of the first camera viewport in its view
// mask, with mOfs as an offset in a frame that faces the viewing direction
// (turned about Y only, or by yaw and pitch with mYAngleFlag). With
// mRepeatFlag its particles stay inside each emitter's area box, wrapped to
// the opposite side when they leave it (a field of rain or snow round the
// viewer). The parent, relation type and end rule play no part in its
// placement; its joints still read a parent's bones.
//
// A unit of the unit manager, as uEffect.

#include "engine/effect/uEffect.h"

class uCameraEffect : public uEffect {
    VX_DTI_DECLARE(uCameraEffect)

public:
    // ConstUpdateMode on: every joint counts as following.
    uCameraEffect();
    ~uCameraEffect() override;

    void registerProperties(VxPropertyList* list) override;
    void updateWorldMatrix() override;
    // The effect unit's update, then the repeat wrap.
    void movePassB() override;

    // The facing frame: rotation rows and the eye as position; the identity
    // at the origin without a camera.
    VxMatrix facingFrame() const;
    // Moves every live particle that left its emitter's area box to the
    // opposite side (both position slots by the same amount).
    void wrapParticles();

    bool mRepeatFlag = false;
    bool mYAngleFlag = false;
};
