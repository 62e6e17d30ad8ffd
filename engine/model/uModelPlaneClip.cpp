/*
 * Keeps a plane equation in step with the model, recomputing d on each offset change and, while
 * clipping is on, after the base move.
 */
#include "engine/model/uModelPlaneClip.h"

#include <cmath>

#include "engine/core/VxPropertyList.h"

VX_DTI_DEFINE(uModelPlaneClip, uModel, 0);

void uModelPlaneClip::registerProperties(VxPropertyList* list) {
    uModel::registerProperties(list);
    list->addMember<VX_TYPE_BOOL>(this, "mEnableClip", &mEnableClip);
    list->addAccessor<VX_TYPE_VECTOR3, &uModelPlaneClip::getPlaneNormal, &uModelPlaneClip::setPlaneNormal>(
        this, "mPlaneNormal");
    list->addAccessor<VX_TYPE_VECTOR3, &uModelPlaneClip::getPlaneOffset, &uModelPlaneClip::setPlaneOffset>(
        this, "mPlaneOffset");
}

void uModelPlaneClip::placePlane() {
    const VxMatrix& world = getWorldMatrixRef();
    // Only the translation row is added, so the offset runs along world axes and does not turn
    // with the model.
    const f32 x = mPlaneOffset.x + world.m[3][0];
    const f32 y = mPlaneOffset.y + world.m[3][1];
    const f32 z = mPlaneOffset.z + world.m[3][2];
    // Solves n·p + d = 0 for d: normal (0, 1, 0) and y = 5 give -5.
    mPlane.w = -(x * mPlane.x + y * mPlane.y + z * mPlane.z);
}

void uModelPlaneClip::move() {
    uModel::move();
    if (mEnableClip) placePlane();
}

// d fits the old normal until placePlane next runs, so with clipping off, set the normal before
// the offset.
void uModelPlaneClip::setPlaneNormal(const VxVector4& v) {
    const f32 len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (len < kNormalGuard) {
        mPlane.x = v.x, mPlane.y = v.y, mPlane.z = v.z;
        return;
    }
    mPlane.x = v.x / len, mPlane.y = v.y / len, mPlane.z = v.z / len;
}

void uModelPlaneClip::setPlaneOffset(const VxVector4& v) {
    mPlaneOffset = {v.x, v.y, v.z, 0.0f};
    placePlane();
}
