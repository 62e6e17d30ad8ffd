#include "engine/scene/uOrthoCamera.h"

#include "engine/core/VxPropertyList.h"
#include "engine/math/VxMatrixOps.h"

VX_DTI_DEFINE(uOrthoCamera, uCamera, 0);

uOrthoCamera::uOrthoCamera() {
    mCameraPos = {0.0f, 0.0f, -700.0f, 0.0f};
    mTargetPos = {0.0f, 0.0f, 0.0f, 0.0f};
    mWorldEye = mCameraPos;
    mWorldTarget = mTargetPos;
}

uOrthoCamera::~uOrthoCamera() = default;

void uOrthoCamera::registerProperties(VxPropertyList* list) {
    // Built on the unit's list: the orthographic camera has no "mFov".
    registerPlacement(list);
    list->addMember<VX_TYPE_F32>(this, "mScale", &mScale);
    list->addMember<VX_TYPE_F32>(this, "mViewHeight", &mViewHeight);
    list->addMember<VX_TYPE_F32>(this, "mAspect", &mAspect);
}

VxMatrix* uOrthoCamera::getViewMatrix(VxMatrix* out) {
    *out = matrixLookAt(mCameraPos, mTargetPos, mCameraUp);
    return out;
}

VxMatrix* uOrthoCamera::getProjectionMatrix(VxMatrix* out) {
    // A zero scale gives a zero-sized volume, which the builder turns into
    // zero entries rather than infinities.
    const f32 height = mScale != 0.0f ? mViewHeight / mScale : 0.0f;
    *out = matrixOrthographic(mAspect * height, height, mNearPlane, mFarPlane);
    return out;
}
