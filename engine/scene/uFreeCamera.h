#pragma once
// The free camera: an eye and a target point, each optionally carried by a
// unit (the parent carries the eye, and the target too while no target unit
// is set), with a perspective projection. With pad flying on, a pad moves
// it: the left stick slides (or, with R3, R2 or up on pad 0, moves forward;
// with L2, dollies), the right stick looks around; R1 and L1 speed it up
// four times each.

#include "engine/scene/UnitLink.h"
#include "engine/scene/uCamera.h"

class uFreeCamera : public uCamera {
    VX_DTI_DECLARE(uFreeCamera)

public:
    // Stick values below this magnitude give no step.
    static constexpr s32 kStickStep = 8191;

    uFreeCamera();
    ~uFreeCamera() override;

    void registerProperties(VxPropertyList* list) override;
    // Drops dead links and flies the camera with its pad.
    void move() override;
    void shiftOrigin(const VxVector4& offset, const VxVector4& second) override;
    VxVector4* getTargetPos(VxVector4* out) override;
    VxMatrix* getViewMatrix(VxMatrix* out) override;
    VxMatrix* getProjectionMatrix(VxMatrix* out) override;

    cUnit* getParent() const { return mParent.get(); }
    void setParent(cUnit* unit) { mParent = unit; }
    cUnit* getTarget() const { return mTarget.get(); }
    void setTarget(cUnit* unit) { mTarget = unit; }

    s32 mParentNo = -1;
    s32 mTargetNo = -1;
    s32 mControlPad = -1;
    VxVector4 mControlSpeed = {1.0f, 1.0f, 1.0f, 0.0f};
    bool mPadControl = false;

private:
    void flyWithPad();

    UnitLink mParent;
    UnitLink mTarget;
};
