#pragma once
// The orthographic camera: looks from mCameraPos at mTargetPos; the view
// volume is mViewHeight high (and mAspect times that wide), divided by
// mScale.

#include "engine/scene/uCamera.h"

class uOrthoCamera : public uCamera {
    VX_DTI_DECLARE(uOrthoCamera)

public:
    uOrthoCamera();
    ~uOrthoCamera() override;

    void registerProperties(VxPropertyList* list) override;
    VxMatrix* getViewMatrix(VxMatrix* out) override;
    VxMatrix* getProjectionMatrix(VxMatrix* out) override;

    f32 mViewHeight = 500.0f;
    f32 mScale = 1.0f;
};
