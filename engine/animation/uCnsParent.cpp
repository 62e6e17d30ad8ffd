/*
 * Makes a joint follow a joint of another model in orientation, scale, position or a mix of them.
 * apply looks the parent up by number on every call, hands both world matrices to cnsFollowMatrix
 * and blends the result by the weight. The resource supplies the flags and the two joint numbers
 * but no parent model; until one is set, apply leaves the joint alone.
 */
#include "engine/animation/uCnsParent.h"

#include "engine/animation/rConstraint.h"
#include "engine/core/VxPropertyList.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxVectorOps.h"

VX_DTI_DEFINE(uCnsParent, uConstraint, 0);

// Starts from j and replaces just the parts asked for, so with all three switches off the result
// equals j. Returns a new matrix and leaves both inputs untouched.
VxMatrix cnsFollowMatrix(const VxMatrix& j, const VxMatrix& p, bool orient, bool scale, bool position) {
    VxMatrix m = j;
    for (int r = 0; r < 3; ++r) {
        const VxVector4 pr = vxRow(p, r), jr = vxRow(j, r);
        // Row length is axis scale. For a parent row (0, 3, 0) and a joint row (2, 0, 0),
        // orientation alone gives (0, 2, 0), scale alone (3, 0, 0) and both (0, 3, 0).
        const f32 pl = vxLength4(pr), jl = vxLength4(jr);
        // A row without length gives no direction: the other row stays.
        if (orient && scale)
            vxSetRow(m, r, pr);
        else if (orient && pl >= kVxEpsilon)
            vxSetRow(m, r, vxScale(pr, jl / pl));
        else if (scale && jl >= kVxEpsilon)
            vxSetRow(m, r, vxScale(jr, pl / jl));
    }
    if (position) vxSetRow(m, 3, vxRow(p, 3));
    return m;
}

uCnsParent::~uCnsParent() {
    cResource* held = mpCnsParentRes;
    releaseResource(&held);
}

void uCnsParent::registerProperties(VxPropertyList* list) {
    uConstraint::registerProperties(list);
    list->addAccessorCustom<&uConstraint::getResourceProperty, &uConstraint::setResourceProperty>(
        this, "mpCnsParentRes", "resource");
    list->addAccessor<VX_TYPE_S32, &uCnsParent::getJointProperty, &uCnsParent::setJointNo>(this, "Joint");
    list->addMember<VX_TYPE_CLASSREF>(this, "mpParentModel", &mpParentModel, VxProperty::ATTR_REFERENCE);
    list->addAccessor<VX_TYPE_S32, &uCnsParent::getParentJointProperty, &uCnsParent::setParentJointProperty>(
        this, "mpParentJoint");
    list->addAccessor<VX_TYPE_U32, &uCnsParent::getAttrProperty, &uCnsParent::setAttrProperty>(this, "mAttr");
}

void uCnsParent::move() {
    // A parent model on its way out must not be read again.
    if (mpParentModel && !mpParentModel->isActive()) mpParentModel = nullptr;
    uConstraint::move();
}

uModel::Joint* uCnsParent::getDependJoint(u32) const {
    // The index is ignored, as there is one parent at most. The result may be null when the number
    // matches no joint.
    return mpParentModel ? mpParentModel->findJoint(mpParentJoint) : nullptr;
}

void uCnsParent::setJointNo(s32 number) {
    // A negative number means no joint: -1 is stored as 255 and the constraint detaches.
    mJointNo = static_cast<u8>(number);
    if (number < 0)
        detachJoint();
    else
        attachJointNo(getModel(), static_cast<u32>(number));
}

void uCnsParent::apply(uModel::Joint* joint, uModel*) {
    // A flag value above 7 is refused whole, not masked: 9 does nothing, although its lowest bit
    // alone would be accepted.
    if (!mEnable || !mpParentModel || mBlendWeight == 0.0f || mAttr == 0 || mAttr > 7) return;
    const uModel::Joint* parent = mpParentModel->findJoint(mpParentJoint);
    if (!parent) return;
    const VxMatrix& j = joint->mWorld;
    const VxMatrix m = cnsFollowMatrix(j, parent->mWorld, (mAttr & ATTR_ORIENTATION) != 0, (mAttr & ATTR_SCALE) != 0,
                                       (mAttr & ATTR_POSITION) != 0);
    // j still reads the old pose here, because cnsFollowMatrix returned its result by value and
    // mWorld is assigned last.
    joint->mWorld = mBlendWeight == 1.0f ? m : blendMatrix(m, j, mBlendWeight);
}

void uCnsParent::setResource(cResource* resource) {
    cResource* held = mpCnsParentRes;
    const bool taken = takeResource(&held, resource, &rCnsParent::DTI);
    mpCnsParentRes = static_cast<rCnsParent*>(held);
    if (!taken) return;
    mAttr = mpCnsParentRes->mData.attr;
    mJointNo = mpCnsParentRes->mData.jointNo;
    // mpParentJoint holds a joint number, not a pointer; it is resolved through findJoint when
    // needed.
    mpParentJoint = mpCnsParentRes->mData.parentNo;
}

cResource* uCnsParent::getResource() const { return mpCnsParentRes; }

void uCnsParent::setJoints(uModel::Joint* const* joints, u32 count) {
    // Just the first joint counts. An empty list or a null first entry leaves the present
    // attachment as it is.
    if (count == 0 || !joints || !joints[0]) return;
    mJointNo = joints[0]->mNo;
    attachJointNo(getModel(), mJointNo);
}
