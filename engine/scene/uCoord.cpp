/*
 * Turns a unit's position, quaternion and scale into a world matrix, optionally through a parent.
 * updateLocalMatrix builds rotation and position; updateWorldMatrix then combines them with the
 * parent's stored matrix and applies mScale last. The parent is not updated on the way, so it must
 * have updated its own matrices first or the child follows an old position. The quaternion is the
 * stored rotation, and Euler angles are computed from it on each read.
 */
#include "engine/scene/uCoord.h"

#include <cmath>

#include "engine/core/VxPropertyList.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxQuaternion.h"

VX_DTI_DEFINE(uCoord, cUnit, VxDTI::ATTR_ABSTRACT);

namespace {

f32 rowLength(const VxMatrix& m, int r) {
    return std::sqrt(m.m[r][0] * m.m[r][0] + m.m[r][1] * m.m[r][1] + m.m[r][2] * m.m[r][2] + m.m[r][3] * m.m[r][3]);
}

}  // namespace

uCoord::uCoord() = default;
uCoord::~uCoord() = default;

void uCoord::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    list->addMember<VX_TYPE_VECTOR3>(this, "mPos", &mPos, VxProperty::ATTR_SCENE);
    // The angles hold no state of their own: reading converts mQuat and writing replaces it, both
    // with the mOrder of that moment.
    list->addAccessor<VX_TYPE_VECTOR3, &uCoord::getAngleProperty, &uCoord::setAngle>(this, "mAngle",
                                                                                     VxProperty::ATTR_NOSAVE);
    list->addMember<VX_TYPE_VECTOR3>(this, "mScale", &mScale, VxProperty::ATTR_SCENE);
    list->addMember<VX_TYPE_QUATERNION>(this, "mQuat", &mQuat, VxProperty::ATTR_SCENE);
    list->addAccessor<VX_TYPE_U32, &uCoord::getParentFlagsProperty, &uCoord::setParentFlagsProperty>(this,
                                                                                                     "mParentFlags");
    list->addAccessor<VX_TYPE_U32, &uCoord::getOrderProperty, &uCoord::setOrderProperty>(this, "mOrder");
    list->addMember<VX_TYPE_S32>(this, "mParentNo", &mParentNo);
    list->addAccessor<VX_TYPE_CLASSREF, &uCoord::getParent, &uCoord::setParentProperty>(this, "mpParent",
                                                                                        VxProperty::ATTR_REFERENCE);
}

const VxVector4* uCoord::getAngleProperty(VxVector4* scratch) const {
    *scratch = getAngle();
    return scratch;
}

void uCoord::setParent(uCoord* parent, s32 parentNo) {
    mParentLink = parent;
    mParentNo = parentNo;
}

VxVector4 uCoord::getAngle() const { return matrixToEulerOrder(quaternionToMatrix(mQuat), mOrder); }

void uCoord::setAngle(const VxVector4& angle) { mQuat = quaternionFromEuler(angle, mOrder); }

// Goes through all three angles, so x and z are whatever the decomposition of mQuat yields, not
// necessarily the values last set.
void uCoord::setAngleY(f32 y) {
    VxVector4 a = getAngle();
    a.y = y;
    setAngle(a);
}

void uCoord::updateLocalMatrix() {
    mLocalMatrix = quaternionToMatrix(mQuat);
    mLocalMatrix.m[3][0] = mPos.x;
    mLocalMatrix.m[3][1] = mPos.y;
    mLocalMatrix.m[3][2] = mPos.z;
    mLocalMatrix.m[3][3] = 1.0f;
}

void uCoord::updateWorldMatrix() {
    uCoord* parent = getParent();
    if (parent && !parent->isActive()) {
        // The parent has died: the unit is its own root from now on.
        mParentLink = nullptr;
        parent = nullptr;
    }
    if (!parent) {
        mWorldMatrix = mLocalMatrix;
    } else {
        const VxMatrix* p = mParentNo < 0 ? &parent->mWorldMatrix : parent->getWorldMatrix(mParentNo);
        // An override of getWorldMatrix may answer null for a number; the parent's own matrix then
        // stands in.
        if (!p) p = &parent->mWorldMatrix;
        mWorldMatrix = vxMul(mLocalMatrix, *p);
        // No mode touches row 3, so the position follows the parent in all of them. mLocalMatrix
        // carries no scale: with a parent scaled by 2 and an mScale of 3, mode 1 ends with rows of
        // length 3 and mode 3 with rows of length 6.
        switch (mParentFlags) {
            case 0:
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 4; ++c) mWorldMatrix.m[r][c] = r == c ? 1.0f : 0.0f;
                break;
            case 1:
                for (int r = 0; r < 3; ++r) {
                    const f32 len = rowLength(mWorldMatrix, r);
                    if (len < kVxEpsilon) continue;
                    for (int c = 0; c < 4; ++c) mWorldMatrix.m[r][c] /= len;
                }
                break;
            case 2:
                for (int r = 0; r < 3; ++r) {
                    const f32 len = rowLength(mWorldMatrix, r);
                    for (int c = 0; c < 4; ++c) mWorldMatrix.m[r][c] = r == c ? len : 0.0f;
                }
                break;
            default: break;
        }
    }
    const f32 scale[3] = {mScale.x, mScale.y, mScale.z};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) mWorldMatrix.m[r][c] *= scale[r];
}

const VxMatrix* uCoord::getWorldMatrix(s32) { return &mWorldMatrix; }

void uCoord::shiftOrigin(const VxVector4& offset, const VxVector4&) {
    mWorldMatrix.m[3][0] += offset.x;
    mWorldMatrix.m[3][1] += offset.y;
    mWorldMatrix.m[3][2] += offset.z;
    // A child's mPos is relative to its parent, whose own shift already carries it; adding the
    // offset here would move it twice. mLocalMatrix keeps the old position, so updateLocalMatrix
    // must run before the next updateWorldMatrix.
    if (!getParent()) {
        mPos.x += offset.x;
        mPos.y += offset.y;
        mPos.z += offset.z;
    }
}
