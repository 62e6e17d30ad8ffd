#pragma once
// The base of the camera units: an eye point, a target point, an up vector
// and projection parameters, answering with a view and a projection matrix
// (4 x 4, row vectors, right-handed view space looking along -Z). Cameras
// carry no transform of their own, only points and vectors in world space.
// The kinds (free, orthographic, motion) give the matrices; the base keeps
// the world eye and target that movePassB publishes once per frame.

#include "engine/math/VxVector.h"
#include "engine/scene/cUnit.h"

class uCamera : public cUnit {
    VX_DTI_DECLARE(uCamera)

public:
    uCamera();
    ~uCamera() override;

    void registerProperties(VxPropertyList* list) override;
    // Publishes the world eye (from the view matrix) and the world target.
    void movePassB() override;
    // Adds the offset to mCameraPos and mTargetPos.
    void shiftOrigin(const VxVector4& offset, const VxVector4& second) override;

    // The world-space point the camera looks at: the base takes the point
    // |mTargetPos - mCameraPos| straight ahead of the world eye.
    virtual VxVector4* getTargetPos(VxVector4* out);
    virtual VxMatrix* getViewMatrix(VxMatrix* out) = 0;
    virtual VxMatrix* getProjectionMatrix(VxMatrix* out) = 0;

    const VxVector4& getWorldEye() const { return mWorldEye; }
    const VxVector4& getWorldTarget() const { return mWorldTarget; }

    f32 mFarPlane = 4000000.0f;
    f32 mNearPlane = 16.0f;
    f32 mAspect = 1.0f;
    f32 mFov = 40.0f;
    VxVector4 mCameraPos = {0.0f, 200.0f, -700.0f, 0.0f};
    VxVector4 mCameraUp = {0.0f, 1.0f, 0.0f, 0.0f};
    VxVector4 mTargetPos = {0.0f, 200.0f, 0.0f, 0.0f};

protected:
    // The unit's properties, then the eye, target, up and the two planes.
    void registerPlacement(VxPropertyList* list);
    // The eye of a rigid view matrix.
    static VxVector4 eyeOf(const VxMatrix& view);

    VxVector4 mWorldEye = {0.0f, 200.0f, -700.0f, 0.0f};
    VxVector4 mWorldTarget = {0.0f, 200.0f, 0.0f, 0.0f};
};
