/*
 * Holds the filter and motion records of scroll-collision objects. The filter keeps a group as a
 * mask and an index, and its setters write both together. The move matrix turns successive
 * placements into current, half-way and previous matrices with inverses, and setMatrix reports the
 * change of state as a transition code.
 */
#include "engine/collision/cScrCollisionMoveMatrix.h"

#include <cmath>

#include "engine/core/VxPropertyList.h"
#include "engine/math/VxShapeOps.h"

namespace nCollision {

VX_DTI_DEFINE_NAMED(cScrCommonFilter, "nCollision::cScrCommonFilter", VxObject, 0);
VX_DTI_DEFINE_NAMED(cScrCollisionMoveMatrix, "nCollision::cScrCollisionMoveMatrix", VxObject, 0);

void cScrCommonFilter::setGroup(u32 mask) {
    // Mask 12 stops at bit 2 and gives group mask 4 and index 2. Mask 0 runs to 32, which the
    // modulo below turns into mask 1.
    u32 i = 0;
    while (i < 32 && !(mask & (1u << i))) ++i;
    mGroupMask = 1u << (i % 32);
    mGroupIndex = static_cast<u8>(mask ? i : 0);
}

void cScrCommonFilter::setGroupIndex(u8 index) {
    mGroupIndex = index;
    mGroupMask = index < 32 ? 1u << index : 1u;
}

void cScrCommonFilter::registerProperties(VxPropertyList* list) {
    list->addMember<VX_TYPE_U32>(this, "mScrType", &mScrType);
    list->addAccessor<VX_TYPE_U32, &cScrCommonFilter::getGroupProperty, &cScrCommonFilter::setGroup>(this, "ScrGroup");
    list->addAccessor<VX_TYPE_U32, &cScrCommonFilter::getGroupIndexProperty, &cScrCommonFilter::setGroupIndexProperty>(
        this, "ScrGroup(Index)");
}

void cScrCommonFilter::registerLabeledProperties(VxPropertyList* list, const char* typeLabel, const char* groupLabel,
                                                 const char* indexLabel) {
    list->addMember<VX_TYPE_U32>(this, typeLabel, &mScrType);
    list->addAccessor<VX_TYPE_U32, &cScrCommonFilter::getGroupProperty, &cScrCommonFilter::setGroup>(this, groupLabel,
                                                                                                     0x10000u);
    list->addAccessor<VX_TYPE_U8, &cScrCommonFilter::getGroupIndexByte, &cScrCommonFilter::setGroupIndex>(
        this, indexLabel, 0x10000u);
}

const VxMatrix* collisionIdentity() {
    static const VxMatrix sIdentity = vxIdentity();
    return &sIdentity;
}

VxMatrix vxRigidInverse(const VxMatrix& m) {
    VxMatrix r = vxIdentity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = m.m[j][i];
    // The translation sits in row 3, so its inverse is minus its dot product with each rotation
    // row: with no rotation, (5, 0, 0) becomes (-5, 0, 0). This holds only while the upper 3x3
    // part is a pure rotation; a scaled matrix needs mFullInverse.
    for (int i = 0; i < 3; ++i) r.m[3][i] = -(m.m[3][0] * m.m[i][0] + m.m[3][1] * m.m[i][1] + m.m[3][2] * m.m[i][2]);
    return r;
}

cScrCollisionMoveMatrix::cScrCollisionMoveMatrix() { reset(); }

void cScrCollisionMoveMatrix::reset() {
    mValid = 0;
    mStill = 1;
    for (u32 i = 0; i < 3; ++i) mMatrix[i] = mInvMatrix[i] = vxIdentity();
}

void cScrCollisionMoveMatrix::setSlotMatrix(const VxMatrix& m, u32 slot) {
    if (slot >= 3) return;
    mMatrix[slot] = m;
    if (mFullInverse)
        vxInverseOrIdentity(m, &mInvMatrix[slot]);
    else
        mInvMatrix[slot] = vxRigidInverse(m);
}

int cScrCollisionMoveMatrix::setMatrix(const VxMatrix* m, bool still, bool detectStill) {
    if (!m) {
        // The code is worked out before reset, which overwrites both flags it depends on.
        const int code = !mValid ? KEPT : (mStill ? REMOVED_STILL : REMOVED_MOVING);
        reset();
        return code;
    }
    bool s = still;
    bool byForce = false;
    if (detectStill && !still) {
        bool equal = true;
        // Compares with the current slot; the negated test makes a NaN element count as a
        // difference.
        for (int i = 0; i < 4 && equal; ++i)
            for (int j = 0; j < 4; ++j)
                if (!(std::fabs(m->m[i][j] - mMatrix[0].m[i][j]) <= kVxEpsilon)) {
                    equal = false;
                    break;
                }
        s = mForceStill || equal;
        // Remembers that the force flag alone made this placement still. Only then is the flag
        // used up below; a matrix that was equal anyway leaves it set for a later placement.
        byForce = mForceStill && !equal;
    }
    int code;
    if (!mValid)
        code = s ? PLACED_STILL : PLACED_MOVING;
    else if (mStill)
        code = s ? KEPT : STARTED_MOVING;
    else
        code = s ? STOPPED_MOVING : KEPT;
    mValid = 1;
    mStill = s ? 1 : 0;
    if (s) {
        if (byForce) mForceStill = 0;
        setSlotMatrix(*m, SLOT_CURRENT);
        // Equal slots give a swept test no motion to cover.
        mMatrix[1] = mMatrix[2] = mMatrix[0];
        mInvMatrix[1] = mInvMatrix[2] = mInvMatrix[0];
        return code;
    }
    // The old current matrix must be saved before the new one overwrites slot 0.
    mMatrix[2] = mMatrix[0];
    mInvMatrix[2] = mInvMatrix[0];
    setSlotMatrix(*m, SLOT_CURRENT);
    VxMatrix half;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            half.m[i][j] = mMatrix[2].m[i][j] + (mMatrix[0].m[i][j] - mMatrix[2].m[i][j]) * 0.5f;
    // The half-way matrix is the mean of each element: x going from 2 to 6 gives 4.
    setSlotMatrix(half, SLOT_HALFWAY);
    return code;
}

}  // namespace nCollision
