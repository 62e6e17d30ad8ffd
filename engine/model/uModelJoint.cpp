// Joints of the animated model unit: set-up from the model resource,
// calculation order and constraint dependencies, the joint update with its
// four kernels, rest poses and joint bounds.

#include <cstring>
#include <new>

#include "engine/core/VxPropertyList.h"
#include "engine/math/VxQuaternion.h"
#include "engine/math/VxShapeOps.h"
#include "engine/model/rModel.h"
#include "engine/model/uModel.h"
#include "engine/model/uModelMath.h"

using namespace nModelMath;

VX_DTI_DEFINE_FULL(uModel::Joint, "uModel::Joint", VxObject, 0, false);
VX_DTI_DEFINE_NAMED(uModel::Constraint, "uModel::Constraint", VxObject, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE_FULL(uModel::JointDAGNode, "uModel::JointDAGNode", VxObject, 0, false);

// ---- Joint ----

void uModel::Joint::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    // Links go through accessors because their setters refuse indices that the joint walks could
    // not follow.
    list->addAccessor<VX_TYPE_U32, &Joint::getAttrProperty, &Joint::setAttrProperty>(this, "mAttr");
    list->addAccessor<VX_TYPE_U32, &Joint::getParentProperty, &Joint::setParentProperty>(this, "mParent");
    list->addAccessor<VX_TYPE_U32, &Joint::getSymmetryProperty, &Joint::setSymmetryProperty>(this, "mSymmetry");
    list->addAccessor<VX_TYPE_U32, &Joint::getTypeProperty, &Joint::setTypeProperty>(this, "mType");
    // No setter is given for these three, so the list exposes them for reading only.
    list->addAccessor<VX_TYPE_U32, &Joint::getNoProperty>(this, "mNo");
    list->addAccessor<VX_TYPE_U32, &Joint::getCalcNoProperty>(this, "mCalcNo");
    list->addAccessor<VX_TYPE_U32, &Joint::getChildNumProperty>(this, "mChildNum");
    // From here on the list points straight at the fields, so a written value bypasses any check;
    // the kernels pick up the pose fields on the next update.
    list->addMember<VX_TYPE_F32>(this, "mLength", &mLength);
    list->addMember<VX_TYPE_VECTOR3>(this, "mOffset", &mOffset);
    list->addMember<VX_TYPE_QUATERNION>(this, "mQuat", &mQuat);
    list->addMember<VX_TYPE_VECTOR3>(this, "mScale", &mScale);
    list->addMember<VX_TYPE_VECTOR3>(this, "mTrans", &mTrans);
    list->addMember<VX_TYPE_U32>(this, "mDepth", &mDepth);
}

// Null for a root as well as for a joint without an owner, so callers have to fall back to the
// unit's matrix themselves.
uModel::Joint* uModel::Joint::getParentJoint() const {
    if (!mpOwner || mParent == kNoJoint) return nullptr;
    return mpOwner->getJoint(mParent);
}

// Gives the joint's position in the calculation order by searching for its index: with the order
// {2, 0, 1}, joint 0 yields 1. The index comes from pointer distance, so the joint must be an
// element of its owner's array.
u8 uModel::Joint::getCalcNo() const {
    if (!mpOwner || !mpOwner->mpCalcOrder) return kNoJoint;
    const u32 self = static_cast<u32>(this - mpOwner->mpJoints);
    for (u32 i = 0; i < mpOwner->mJointNum; ++i)
        if (mpOwner->mpCalcOrder[i] == self) return static_cast<u8>(i);
    return kNoJoint;
}

// Stores the pointer without freeing the one it replaces. On an inactive unit that is all that
// happens, and buildCalcOrder marks the chain when it next runs. Passing null leaves
// CALC_CONSTRAINTS set, as other joints may still carry constraints.
void uModel::Joint::setConstraint(Constraint* constraint) {
    mpConstraint = constraint;
    if (!mpOwner || !mpOwner->isActive()) return;
    // The first constraint of a live model switches its constraint pass on.
    if (constraint) {
        mpOwner->mMotionCalcFlag |= CALC_CONSTRAINTS;
        mpOwner->markConstraintChain(this);
    }
    // Constraint targets count towards joint depth, so adding or removing a constraint can change
    // the calculation order.
    mpOwner->requestJointDependencyUpdate();
}

// A parent that is past the joints or would close a cycle is refused: the
// depth walks follow parents to a root.
void uModel::Joint::setParentProperty(u32 v) {
    if (!mpOwner) return;
    const u32 self = static_cast<u32>(this - mpOwner->mpJoints);
    // kNoJoint skips the chain test, since a joint turned into a root cannot close a cycle.
    if (v != kNoJoint && !mpOwner->parentChainValid(self, v)) return;
    mParent = static_cast<u8>(v);
    mpOwner->requestJointDependencyUpdate();
}

void uModel::Joint::setSymmetryProperty(u32 v) {
    // An index can only be checked against an owner's joint count, so without an owner just
    // kNoJoint is accepted.
    if (v != kNoJoint && (!mpOwner || v >= mpOwner->mJointNum)) return;
    mSymmetry = static_cast<u8>(v);
}

// Undoes jointKernelScaled: the world matrix times the parent's inverse gives the local one, which
// is split into row lengths, rotation and translation. With unrotated, unscaled matrices, a parent
// at x = 10 and a joint at x = 13 give mTrans.x = 3. The model argument matters only for roots,
// whose parent is the unit's world matrix.
void uModel::Joint::setLocalFromWorld(uModel* model, u32 /*flag*/) {
    const Joint* parent = getParentJoint();
    const VxMatrix& p = parent ? parent->mWorld : model->mWorldMatrix;
    VxMatrix inv;
    vxInverseOrIdentity(p, &inv);
    const VxMatrix local = vxMul(mWorld, inv);
    VxVector4 len;
    // The lengths are taken out before the quaternion is made, because scaled rows are not a
    // rotation.
    const VxMatrix rot = normalizedRows(local, &len);
    mScale = len;
    mQuat = quaternionFromMatrix(rot);
    mTrans = {local.m[3][0], local.m[3][1], local.m[3][2], 0.0f};
}

// ---- JointDAGNode ----

uModel::JointDAGNode::~JointDAGNode() {
    // Only the pointer array is freed; the child nodes themselves are left alone.
    if (mppChildren) vxObjectFree(&DTI, mppChildren);
}

// The array starts at 4 entries and doubles when full, so the fifth child grows it to 8. If the
// allocation fails the result is false and the existing children are untouched, because the old
// array is freed only after the copy.
bool uModel::JointDAGNode::addChild(JointDAGNode* child) {
    if (mChildNum == mCapacity) {
        const u32 cap = mCapacity ? mCapacity * 2 : 4;
        auto* grown = static_cast<JointDAGNode**>(vxObjectTryAlloc(&DTI, sizeof(JointDAGNode*) * cap, 16));
        if (!grown) return false;
        if (mChildNum) std::memcpy(grown, mppChildren, sizeof(JointDAGNode*) * mChildNum);
        if (mppChildren) vxObjectFree(&DTI, mppChildren);
        mppChildren = grown;
        mCapacity = cap;
    }
    mppChildren[mChildNum++] = child;
    return true;
}

// ---- uModel: joint set-up ----

bool uModel::parentChainValid(u32 index, u32 parent) const {
    if (parent >= mJointNum) return false;
    // Walks up from the proposed parent. In a chain 2, 1, 0, making 2 the parent of 0 meets joint
    // 0 on the way and is refused, while making 0 the parent of 2 reaches the root and is
    // accepted. The step limit ends the walk if the existing links already loop somewhere that
    // does not include index.
    u32 k = parent;
    for (u32 steps = 0; steps <= mJointNum; ++steps) {
        if (k == index) return false;
        const u8 next = mpJoints[k].mParent;
        if (next == kNoJoint) return true;
        if (next >= mJointNum) return false;
        k = next;
    }
    return false;
}

VxVector4 uModel::getRestQuat(u32 index) const {
    if (mpRestQuat && index < mJointNum) return mpRestQuat[index];
    return kIdentityQuat;
}

// Loads every joint from the resource and puts it in its starting pose. The joint and
// rest-quaternion arrays must already hold mJointNum entries, as only the joint array is tested
// for null.
void uModel::initJointsFromModel() {
    const rModel* model = jointModel();
    if (!model || !mpJoints) return;
    const rModel::Joint* src = model->getJoints();
    const VxMatrix* bind = model->getBindMatrices();
    for (u32 i = 0; i < mJointNum; ++i) {
        Joint& j = mpJoints[i];
        j.mType = 0;
        // A parent index past the joints turns the joint into a root, which lets the child count
        // below index the array with only a kNoJoint test.
        j.mParent = src[i].mParent < mJointNum ? src[i].mParent : kNoJoint;
        j.mNo = src[i].mNo;
        j.mAttr = 0;
        j.mSymmetry = src[i].mSymmetry < mJointNum ? src[i].mSymmetry : kNoJoint;
        j.mOffset = {src[i].mOffset[0], src[i].mOffset[1], src[i].mOffset[2], 0.0f};
        j.mLength = src[i].mLength;
        // Starting from the bind matrix gives the joint a usable world matrix before the first
        // update.
        j.mWorld = bind[i];
        j.mpConstraint = nullptr;
        j.mTrans = j.mOffset;
        mpRestQuat[i] = quaternionFromMatrix(bind[i]);
        j.mQuat = mpRestQuat[i];
        j.mScale = {1.0f, 1.0f, 1.0f, 0.0f};
        j.mChain = 0;
        j.mDepth = 0;
        j.mChildNum = 0;
        j.mpOwner = this;
    }
    // Counted in a second pass because a child may come before its parent, and the first pass
    // zeroes each count when it reaches the joint.
    for (u32 i = 0; i < mJointNum; ++i)
        if (mpJoints[i].mParent != kNoJoint) ++mpJoints[mpJoints[i].mParent].mChildNum;
    buildCalcOrder();
}

// Maps a joint number to an index through a 256-entry table. Only the low byte counts, so 0x105
// finds the same joint as 5, and an entry at or past mJointNum means there is no such joint.
uModel::Joint* uModel::findJoint(u32 number) const {
    const u8 index = mpNumberTable[number & 0xFFu];
    return index < mJointNum ? &mpJoints[index] : nullptr;
}

// Never returns null: a negative or unknown number yields the unit's own world matrix.
const VxMatrix* uModel::getJointMatrix(s32 number) {
    if (number >= 0) {
        if (Joint* j = findJoint(static_cast<u32>(number))) return &j->mWorld;
    }
    return &mWorldMatrix;
}

const VxMatrix* uModel::getWorldMatrix(s32 number) { return getJointMatrix(number); }

// Flags the joint and all its ancestors, so that an update limited to constraint chains also
// recomputes the parents a constrained joint depends on. The walk stops at a root, whose parent
// index is outside the joints, and the step limit stops it on looping links.
void uModel::markConstraintChain(Joint* joint) {
    if (!joint || joint->mpOwner != this) return;
    u32 k = static_cast<u32>(joint - mpJoints);
    for (u32 steps = 0; k < mJointNum && steps <= mJointNum; ++steps) {
        mpJoints[k].mChain |= Joint::CHAIN_CONSTRAINT;
        k = mpJoints[k].mParent;
    }
}

// Orders joints by rising depth, so a parent is calculated before its children. Depths {2, 0, 1}
// give the order {1, 2, 0}. Joints of equal depth may end up in any order among themselves, so
// nothing should rely on index order within a level.
void uModel::sortCalcOrder() {
    for (u32 i = 0; i < mJointNum; ++i) mpCalcOrder[i] = static_cast<u8>(i);
    for (u32 i = 0; i + 1 < mJointNum; ++i)
        for (u32 j = i + 1; j < mJointNum; ++j)
            if (mpJoints[mpCalcOrder[j]].mDepth < mpJoints[mpCalcOrder[i]].mDepth) {
                const u8 t = mpCalcOrder[i];
                mpCalcOrder[i] = mpCalcOrder[j];
                mpCalcOrder[j] = t;
            }
}

// Derives depth from parents alone, with roots at 0; targets of constraints are taken into account
// only by rebuildJointDependency.
void uModel::buildCalcOrder() {
    if (!mpJoints) return;
    for (u32 i = 0; i < mJointNum; ++i) {
        Joint& j = mpJoints[i];
        u32 depth = 0;
        // The limit on depth ends the count if the parent links loop.
        for (u32 k = j.mParent; k < mJointNum && depth <= mJointNum; k = mpJoints[k].mParent) ++depth;
        j.mDepth = depth;
        j.mChain &= static_cast<u8>(~Joint::CHAIN_CONSTRAINT);
    }
    // Must follow the loop above: marking reaches up to other joints, and a clear that came later
    // would wipe their flags.
    for (u32 i = 0; i < mJointNum; ++i)
        if (mpJoints[i].mpConstraint) markConstraintChain(&mpJoints[i]);
    sortCalcOrder();
}

// Returns the greatest depth among the constraint's targets, working it out where it is not yet
// known. Null targets, joints of other units and joints still being visited are passed over; the
// last of these keeps mutually dependent constraints from recursing forever. The targets' chains
// are flagged too, so a constraint-only update refreshes what the constraint reads.
u32 uModel::maxTargetDepth(const Constraint* list) {
    if (!list) return 0;
    u32 best = 0;
    const u32 n = list->getTargetNum();
    for (u32 i = 0; i < n; ++i) {
        Joint* t = list->getTarget(i);
        if (!t || t->mpOwner != this || (t->mChain & Joint::CHAIN_VISITING) != 0) continue;
        markConstraintChain(t);
        const u32 d = computeJointDepth(t);
        if (d > best) best = d;
    }
    return best;
}

// Gives a joint one more than the greater of its parent's depth and its constraint targets'
// depths, so it is calculated after all of them. With a parent at 1 and a target at 4 the joint
// gets 5. Results are kept in mDepth, so each joint is worked out once per rebuild.
u32 uModel::computeJointDepth(Joint* joint) {
    if (joint->mDepth != Joint::kDepthUnknown) return joint->mDepth;
    // Set before the recursion and cleared on both ways out; while it is set, joints reached from
    // here treat this one as part of a cycle.
    joint->mChain |= Joint::CHAIN_VISITING;
    if (joint->mParent >= mJointNum) {
        joint->mChain &= static_cast<u8>(~Joint::CHAIN_VISITING);
        joint->mDepth = 0;
        return 0;
    }
    Joint* parent = &mpJoints[joint->mParent];
    // A parent still being visited closes a cycle; it counts as a root.
    u32 d = (parent->mChain & Joint::CHAIN_VISITING) ? 0 : computeJointDepth(parent);
    if (const Constraint* c = joint->mpConstraint) {
        markConstraintChain(joint);
        const u32 subs = c->getSubConstraintNum();
        // When there are sub-constraints, only their targets count and the outer constraint's own
        // list is not consulted.
        if (subs != 0) {
            for (u32 s = 0; s < subs; ++s) {
                const u32 t = maxTargetDepth(c->getSubConstraint(s));
                if (t > d) d = t;
            }
        } else {
            const u32 t = maxTargetDepth(c);
            if (t > d) d = t;
        }
    }
    joint->mChain &= static_cast<u8>(~Joint::CHAIN_VISITING);
    joint->mDepth = d + 1;
    return joint->mDepth;
}

void uModel::rebuildJointDependency() {
    if (!mpJoints) return;
    // Every joint is reset before any depth is computed, because the recursion jumps ahead to
    // parents and targets and would take an old depth there for a finished one.
    for (u32 i = 0; i < mJointNum; ++i) {
        mpJoints[i].mChain &= static_cast<u8>(~(Joint::CHAIN_CONSTRAINT | Joint::CHAIN_VISITING));
        mpJoints[i].mDepth = Joint::kDepthUnknown;
    }
    for (u32 i = 0; i < mJointNum; ++i) computeJointDepth(&mpJoints[i]);
    sortCalcOrder();
}

// ---- Joint update ----

namespace {

// local = rows (R row k x scale k, 0) and (t, 1); world = local x P.
inline void composeWorld(uModel::Joint& j, const VxVector4& scale, const VxVector4& t, const VxMatrix& p) {
    VxMatrix local = quaternionToMatrix(j.mQuat);
    for (int k = 0; k < 3; ++k) {
        // Scaling row k of the rotation stretches along the joint's own axis k, before the
        // parent's transform applies. The indexing relies on x, y and z lying next to each other.
        const f32 s = (&scale.x)[k];
        local.m[k][0] *= s, local.m[k][1] *= s, local.m[k][2] *= s;
        local.m[k][3] = 0.0f;
    }
    local.m[3][0] = t.x, local.m[3][1] = t.y, local.m[3][2] = t.z, local.m[3][3] = 1.0f;
    j.mWorld = vxMul(local, p);
}

}  // namespace

// Returns a reference to the live matrix, so the parent has to be calculated earlier in the same
// pass or the child follows last frame's pose.
const VxMatrix& uModel::jointParentMatrix(const Joint& joint) const {
    return joint.mParent < mJointNum ? mpJoints[joint.mParent].mWorld : mWorldMatrix;
}

void uModel::jointKernelScaled(Joint& joint) {
    composeWorld(joint, joint.mScale, joint.mTrans, jointParentMatrix(joint));
}

// Ignores the joint's own mScale, though scale in the parent's matrix still reaches the joint
// through the product.
void uModel::jointKernelUnscaled(Joint& joint) {
    composeWorld(joint, VxVector4{1.0f, 1.0f, 1.0f, 0.0f}, joint.mTrans, jointParentMatrix(joint));
}

// The parent's row lengths move and scale the child; the rows it is put on
// are normalised, so a non-uniform parent scale does not shear it.
void uModel::jointKernelParentScale(Joint& joint) {
    VxVector4 len;
    const VxMatrix np = normalizedRows(jointParentMatrix(joint), &len);
    // If the parent's x row has length 2, a child with mTrans.x = 3 and mScale.x = 1 is placed 6
    // units along the normalised row with an x scale of 2.
    const VxVector4 s{joint.mScale.x * len.x, joint.mScale.y * len.y, joint.mScale.z * len.z, 0.0f};
    const VxVector4 t{joint.mTrans.x * len.x, joint.mTrans.y * len.y, joint.mTrans.z * len.z, 0.0f};
    composeWorld(joint, s, t, np);
}

// As the parent-scale kernel, but the joint takes the unit's scale instead
// of its parent's.
void uModel::jointKernelUnitScale(Joint& joint) {
    VxVector4 len;
    const VxMatrix np = normalizedRows(jointParentMatrix(joint), &len);
    // Only the scale changes its source; the translation below still stretches with the parent.
    // With a parent x length of 2 and a unit scale of 1.5, an offset of 3 becomes 6 while the
    // joint's own scale becomes 1.5.
    const VxVector4 s{joint.mScale.x * mScale.x, joint.mScale.y * mScale.y, joint.mScale.z * mScale.z, 0.0f};
    const VxVector4 t{joint.mTrans.x * len.x, joint.mTrans.y * len.y, joint.mTrans.z * len.z, 0.0f};
    composeWorld(joint, s, t, np);
}

// Recomputes world matrices in the given order, which must put parents before children. Bit 0 of
// flags limits the work to joints on a constraint chain, and bit 1 keeps constraints from being
// applied.
void uModel::updateJointMatrices(const u8* order, u32 count, u32 flags) {
    if (!mpJoints || !order) return;
    const bool constraints = (flags & 2u) == 0 && (mMotionCalcFlag & CALC_CONSTRAINTS) != 0;
    // Done before the walk because it re-sorts mpCalcOrder in place; a caller that passed that
    // array gets the new order in this very call.
    if (mPendingDependency) {
        rebuildJointDependency();
        mPendingDependency = 0;
    }
    void (uModel::*kernel)(Joint&) = &uModel::jointKernelScaled;
    // The tests run by priority: CALC_NO_KERNEL beats CALC_UNSCALED, which beats
    // CALC_PARENT_SCALE, and within the last CALC_PLAIN_ANYWAY beats CALC_UNIT_SCALE. With no
    // kernel the world matrices stay as they are, but constraints still run on them.
    if (mMotionCalcFlag & CALC_NO_KERNEL)
        kernel = nullptr;
    else if (mMotionCalcFlag & CALC_UNSCALED)
        kernel = &uModel::jointKernelUnscaled;
    else if (mMotionCalcFlag & CALC_PARENT_SCALE) {
        markWorldNotPlain();
        kernel = (mMotionCalcFlag & CALC_PLAIN_ANYWAY) ? &uModel::jointKernelScaled
            : (mMotionCalcFlag & CALC_UNIT_SCALE)      ? &uModel::jointKernelUnitScale
                                                       : &uModel::jointKernelParentScale;
    }
    if (count > mJointNum) count = mJointNum;
    for (u32 i = 0; i < count; ++i) {
        if (order[i] >= mJointNum) continue;
        Joint& j = mpJoints[order[i]];
        // A skipped joint keeps its last world matrix, and its children still build on it.
        if ((j.mAttr & Joint::ATTR_SKIP) != 0) continue;
        if ((flags & 1u) != 0 && (j.mChain & Joint::CHAIN_CONSTRAINT) == 0) continue;
        if (kernel) (this->*kernel)(j);
        // Applied straight after the joint's kernel, so children later in the order inherit the
        // constrained matrix.
        if (constraints && j.mpConstraint) j.mpConstraint->apply(&j, this);
    }
}

// Resets the local pose only; world matrices keep the old pose until the next joint update.
void uModel::resetPose() {
    if (!mpJoints) return;
    const bool identity = (mMotionCalcFlag & CALC_IDENTITY_REST) != 0;
    for (u32 i = 0; i < mJointNum; ++i) {
        Joint& j = mpJoints[i];
        j.mTrans = identity ? kZero : j.mOffset;
        j.mTrans.w = 0.0f;
        j.mQuat = identity ? kIdentityQuat : mpRestQuat[i];
        j.mScale = {1.0f, 1.0f, 1.0f, 0.0f};
    }
}

// Divides the joint's bind matrix by its parent's: bind positions of x = 5 and x = 2, unrotated,
// give a local x of 3. Any scale is normalised away and not returned. A null joint yields zero
// translation and the identity quaternion, so both outputs are written on every path.
void uModel::computeJointLocalFromBind(const Joint* joint, VxVector4* trans, VxVector4* quat) const {
    const rModel* model = jointModel();
    const u32 index = joint && mpJoints ? static_cast<u32>(joint - mpJoints) : mJointNum;
    if (!model || index >= mJointNum) {
        *trans = kZero;
        *quat = kIdentityQuat;
        return;
    }
    const VxMatrix* bind = model->getBindMatrices();
    VxMatrix local = bind[index];
    if (joint->mParent < mJointNum) {
        VxMatrix inv;
        vxInverseOrIdentity(bind[joint->mParent], &inv);
        local = vxMul(local, inv);
    }
    *trans = {local.m[3][0], local.m[3][1], local.m[3][2], 0.0f};
    *quat = quaternionFromMatrix(normalizedRows(local, nullptr));
}

void uModel::syncJointsFromWorld() {
    // Any order will do, since each call reads world matrices and writes only local values.
    for (u32 i = 0; i < mJointNum; ++i) mpJoints[i].setLocalFromWorld(this, 0);
}

// Treats each joint as a sphere, builds a box around the spheres, then measures a bounding sphere
// from the box centre. Two joints at x = 0 and x = 10 with radius 1 give a box from -1 to 11, a
// centre of 5, a half extent of 6 and a sphere radius of 6 in x.
void uModel::updateBoundsFromJoints() {
    const rModel* model = jointModel();
    if (!model || !mpJoints || mJointNum == 0) return;
    const rModel::Joint* src = model->getJoints();
    const bool scaled = worldNotPlain();
    // The box starts inside out, so the first joint sets both limits.
    VxVector4 lo{kVxFloatMax, kVxFloatMax, kVxFloatMax, 0}, hi{-kVxFloatMax, -kVxFloatMax, -kVxFloatMax, 0};
    auto grow = [&](const VxMatrix& m, f32 r) {
        for (int c = 0; c < 3; ++c) {
            const f32 v = m.m[3][c];
            if (v - r < (&lo.x)[c]) (&lo.x)[c] = v - r;
            if (v + r > (&hi.x)[c]) (&hi.x)[c] = v + r;
        }
    };
    auto radiusOf = [&](u32 i) {
        f32 r;  // the joint entry's radius, at byte 4
        std::memcpy(&r, &src[i].mReserved1, 4);
        if (scaled) {
            // Uses the longest row, so a sphere under uneven scale still covers the stretched
            // axis: row lengths 1, 2 and 1 turn a radius of 0.5 into 1.
            f32 best = 0.0f;
            for (int k = 0; k < 3; ++k) {
                const VxVector4 row = vxRow(mpJoints[i].mWorld, k);
                const f32 l = std::sqrt(vxDot3(row, row));
                if (l > best) best = l;
            }
            r *= best;
        }
        return r;
    };
    for (u32 i = 0; i < mJointNum; ++i) {
        const f32 r = radiusOf(i);
        grow(mpJoints[i].mWorld, r);
        // The joint's radius is also applied at its parent's position, so the box covers both ends
        // of the link at that thickness.
        if (mpJoints[i].mParent < mJointNum) grow(mpJoints[mpJoints[i].mParent].mWorld, r);
    }
    const VxVector4 centre{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f, 0.0f};
    f32 radius = 0.0f;
    for (u32 i = 0; i < mJointNum; ++i) {
        const VxVector4 p{mpJoints[i].mWorld.m[3][0], mpJoints[i].mWorld.m[3][1], mpJoints[i].mWorld.m[3][2], 0.0f};
        const f32 d = vxLength3(vxSub(p, centre)) + radiusOf(i);
        if (d > radius) radius = d;
    }
    setJointBounds(centre, radius, vxScale(vxSub(hi, lo), 0.5f));
}
