/*
 * Aims a joint by rebuilding its world matrix in apply from two directions: the one to the target
 * and the joint's present up row. Settings arrive through properties, setters or a resource;
 * setDir and setUp turn axis codes into mAxisFlags, which apply decodes. The target position is
 * read relative to mpTargetModel and mTargetJointNo, so those two decide what mTargetPos means.
 * The model has to be bound before a joint number or resource is given, because joint numbers are
 * checked against it.
 */
#include "engine/animation/uCnsLookAt.h"

#include "engine/animation/rConstraint.h"
#include "engine/core/VxPropertyList.h"
#include "engine/math/VxMatrixOps.h"

VX_DTI_DEFINE(uCnsLookAt, uConstraint, 0);

uCnsLookAt::~uCnsLookAt() {
    cResource* held = mpCnsLookAtRes;
    // releaseResource wants a cResource**, and an rCnsLookAt** does not convert to one, hence the
    // local copy.
    releaseResource(&held);
}

void uCnsLookAt::registerProperties(VxPropertyList* list) {
    uConstraint::registerProperties(list);
    list->addAccessorCustom<&uConstraint::getResourceProperty, &uConstraint::setResourceProperty>(
        this, "mpCnsLookAtRes", "resource");
    list->addAccessor<VX_TYPE_S32, &uCnsLookAt::getJointProperty, &uCnsLookAt::setJointProperty>(this, "Joint");
    list->addAccessor<VX_TYPE_U8, &uCnsLookAt::getDirProperty, &uCnsLookAt::setDirProperty>(this, "mDir");
    list->addAccessor<VX_TYPE_U8, &uCnsLookAt::getUpProperty, &uCnsLookAt::setUpProperty>(this, "mUp");
    list->addAccessor<VX_TYPE_CLASSREF, &uCnsLookAt::getTargetModelProperty, &uCnsLookAt::setTargetModelProperty>(
        this, "mpTargetModel", VxProperty::ATTR_REFERENCE);
    list->addAccessor<VX_TYPE_S32, &uCnsLookAt::getTargetJointProperty, &uCnsLookAt::setTargetJointProperty>(
        this, "mpTargetJoint");
    list->addMember<VX_TYPE_VECTOR3>(this, "mTargetPos", &mTargetPos);
    // Derived from mTargetPos through the target model and joint bound at that moment, so bind
    // those before writing this property.
    list->addAccessor<VX_TYPE_VECTOR3, &uCnsLookAt::getTargetWorldPos, &uCnsLookAt::setTargetWorldPos>(
        this, "TargetWPos", VxProperty::ATTR_NOSAVE);
}

void uCnsLookAt::move() {
    // With the pointer cleared, getDependJointNum reports 0 and apply reads mTargetPos as a world
    // position.
    if (mpTargetModel && !mpTargetModel->isActive()) mpTargetModel = nullptr;
    uConstraint::move();
}

void uCnsLookAt::shiftOrigin(const VxVector4& offset, const VxVector4&) {
    // A position relative to a model follows that model's own matrix; shifting it too would count
    // the offset twice.
    if (mpTargetModel) return;
    mTargetPos.x += offset.x, mTargetPos.y += offset.y, mTargetPos.z += offset.z;
}

uModel::Joint* uCnsLookAt::getDependJoint(u32) const {
    // Can be null even while getDependJointNum returns 1, since the number may match no joint.
    return mpTargetModel ? mpTargetModel->findJoint(mTargetJointNo) : nullptr;
}

void uCnsLookAt::setJointProperty(s32 v) {
    if (v < 0 || !isJointNoValid(getModel(), static_cast<u32>(v))) return;
    mJointNo = static_cast<u8>(v);
    update();
}

void uCnsLookAt::setDir(u32 code) {
    static constexpr u32 kLook[6] = {0x10, 0x20, 0x40, 0x90, 0xa0, 0xc0};
    mDir = static_cast<u8>(code);
    // Replaces the look bits and keeps the up bits: code 3 turns the default 0x142 into 0x102 |
    // 0x90 = 0x192, look -X with up still +Y.
    if (code <= 5) mAxisFlags = (mAxisFlags & ~0xF0u) | kLook[code];
}

void uCnsLookAt::setUp(u32 code) {
    static constexpr u32 kUp[6] = {0x001, 0x102, 0x204, 0x009, 0x10a, 0x20c};
    mUp = static_cast<u8>(code);
    // The counterpart of setDir: it keeps the look bits and replaces the up axis, its sign and its
    // row. Code 3 turns 0x142 into 0x40 | 0x009 = 0x049, up -X read from row 0.
    if (code <= 5) mAxisFlags = (mAxisFlags & 0xF0u) | kUp[code];
}

bool uCnsLookAt::setJointNo(u32 jointNo) {
    if (!isJointNoValid(getModel(), jointNo)) return false;
    mJointNo = static_cast<u8>(jointNo);
    update();
    return true;
}

void uCnsLookAt::setResource(cResource* resource) {
    // Null lets go of the resource but leaves the settings taken from it in force.
    if (!resource) {
        cResource* held = mpCnsLookAtRes;
        releaseResource(&held);
        mpCnsLookAtRes = nullptr;
        return;
    }
    if (!resource->isKindOf(&rCnsLookAt::DTI)) return;
    applyResource(resource);
}

void uCnsLookAt::applyResource(cResource* resource) {
    // Giving the held resource again does not reload its settings, so values changed since then
    // survive.
    if (resource == mpCnsLookAtRes) return;
    cResource* held = mpCnsLookAtRes;
    releaseResource(&held);
    mpCnsLookAtRes = nullptr;
    if (!resource || !resource->isKindOf(&rCnsLookAt::DTI) || !resource->addRef()) return;
    mpCnsLookAtRes = static_cast<rCnsLookAt*>(resource);
    uConstraint::setResource(resource);
    const rCnsLookAt::Data& d = mpCnsLookAtRes->mData;
    setDir(d.dir);
    setUp(d.up);
    // A joint number the model does not have is skipped, while the axes and target are still
    // taken.
    if (isJointNoValid(getModel(), d.jointNo)) {
        mJointNo = d.jointNo;
        update();
    }
    mTargetJointNo = d.targetJointNo;
    mTargetPos = {d.targetPos.x, d.targetPos.y, d.targetPos.z, 0.0f};
}

void uCnsLookAt::setup(uModel* model, cResource* resource, uModel* targetModel) {
    // The model goes first: applyResource checks the resource's joint number against it.
    setModel(model);
    mpTargetModel = targetModel;
    applyResource(resource);
}

cResource* uCnsLookAt::getResource() const { return mpCnsLookAtRes; }

void uCnsLookAt::setJoints(uModel::Joint* const* joints, u32 count) {
    if (count == 0 || !joints || !joints[0] || !isJointNoValid(getModel(), joints[0]->mNo)) return;
    mJointNo = joints[0]->mNo;
    update();
}

namespace {

const VxMatrix& targetMatrix(uModel* model, u32 jointNo) {
    // The mask matches the 8-bit number a look-at stores, so a wider caller value such as
    // 0xFFFFFFFF is looked up as 255 here too.
    if (uModel::Joint* j = model->findJoint(jointNo & 0xFFu)) return j->mWorld;
    return *model->getWorldMatrix(-1);
}

}  // namespace

VxVector4 uCnsLookAt::targetToWorld(uModel* model, u32 jointNo, const VxVector4& pos) {
    if (!model) return {pos.x, pos.y, pos.z, 0.0f};
    const VxMatrix& m = targetMatrix(model, jointNo);
    // Row-vector convention: rows 0-2 are the axes and row 3 the translation. With unrotated axes
    // and row 3 at (5, 0, 0), position (0, 0, 2) becomes (5, 0, 2).
    VxVector4 r = vxAdd(vxAdd(vxScale(vxRow(m, 0), pos.x), vxScale(vxRow(m, 1), pos.y)),
                        vxAdd(vxScale(vxRow(m, 2), pos.z), vxRow(m, 3)));
    r.w = 0.0f;
    return r;
}

VxVector4 uCnsLookAt::worldToTarget(uModel* model, u32 jointNo, const VxVector4& p) {
    if (!model) return {p.x, p.y, p.z, 0.0f};
    const VxMatrix& m = targetMatrix(model, jointNo);
    const VxVector4 d = vxSub(p, vxRow(m, 3));
    return {vxDot3(d, vxRow(m, 0)), vxDot3(d, vxRow(m, 1)), vxDot3(d, vxRow(m, 2)), 0.0f};
}

void uCnsLookAt::apply(uModel::Joint* joint, uModel*) {
    if (!mEnable) return;
    VxVector4 t = mTargetPos;
    if (mpTargetModel) {
        uModel::Joint* j = mTargetJointNo != 255 ? mpTargetModel->findJoint(mTargetJointNo) : nullptr;
        if (j) {
            const VxMatrix& m = j->mWorld;
            const f32 x = mTargetPos.x, y = mTargetPos.y, z = mTargetPos.z;
            // The homogeneous divisor, 1 for a plain affine matrix. When it is 0 the division is
            // skipped and the target is the world origin.
            const f32 h = x * m.m[0][3] + y * m.m[1][3] + z * m.m[2][3] + m.m[3][3];
            t = {0, 0, 0, 0};
            if (h != 0.0f)
                for (int k = 0; k < 3; ++k) (&t.x)[k] = (x * m.m[0][k] + y * m.m[1][k] + z * m.m[2][k] + m.m[3][k]) / h;
        } else {
            const VxMatrix& m = *mpTargetModel->getWorldMatrix(-1);
            // Without a joint the position is an offset along the world axes from the model's
            // translation row.
            t = {mTargetPos.x + m.m[3][0], mTargetPos.y + m.m[3][1], mTargetPos.z + m.m[3][2], 0.0f};
        }
    }
    t.w = 0.0f;
    // Stored before the early returns below, so it is current even when the joint is left
    // unturned.
    mTargetWorldPos = t;

    const VxMatrix& w = joint->mWorld;
    VxMatrix m = w;
    const VxVector4 p = vxRow(w, 3);
    const u32 upRow = (mAxisFlags >> 8) & 0xFu;
    // Guards the row index, as mAxisFlags is public and four bits can hold more than rows 0-2.
    if (upRow > 2) return;
    VxVector4 up = vxRow(w, static_cast<int>(upRow));
    up.w = 0.0f;
    if (mAxisFlags & 0x8u) up = vxScale(up, -1.0f);
    // For a negated look axis the vector runs from target to joint. With the joint at the origin
    // and the target at (0, 0, 4), d is (0, 0, -4): +Z faces away and -Z faces the target.
    VxVector4 d = (mAxisFlags & 0x80u) ? vxSub(p, t) : vxSub(t, p);
    d.w = 0.0f;
    // Nearly parallel directions define no turn. d is not normalized, so distance counts as well:
    // d = (0.3, 0, 0) against a unit Y up gives 0.09 and the joint keeps its pose.
    if (vxLengthSq3(vxCross3(d, up)) < 0.1f) return;
    // Look and up on one axis build nothing: the joint stays as it is.
    using Builder = void (*)(VxMatrix*, const VxVector4&, const VxVector4&, const VxVector4&);
    Builder build = nullptr;
    if (mAxisFlags & 0x1u)
        build = (mAxisFlags & 0x20u) ? &makeAxisMatrixYX : (mAxisFlags & 0x40u) ? &makeAxisMatrixZX : nullptr;
    else if (mAxisFlags & 0x2u)
        build = (mAxisFlags & 0x10u) ? &makeAxisMatrixXY : (mAxisFlags & 0x40u) ? &makeAxisMatrixZY : nullptr;
    else if (mAxisFlags & 0x4u)
        build = (mAxisFlags & 0x10u) ? &makeAxisMatrixXZ : (mAxisFlags & 0x20u) ? &makeAxisMatrixYZ : nullptr;
    if (!build) return;
    build(&m, d, up, p);
    // w refers to joint->mWorld, which is not written until the blend below, so it still supplies
    // the original row lengths.
    cnsKeepRowLengths(&m, w);
    if (mBlendWeight == 1.0f)
        joint->mWorld = m;
    else
        joint->mWorld = blendMatrix(m, joint->mWorld, mBlendWeight);
}
