/*
 * Copies the animated joints of a target model into pose arrays, blends a change made to those
 * poses with the animation, and puts the resulting matrices back into the model. setTargetModel
 * sizes the buffers for one model, and captureJoints then fills them and sets mJointsReady. The
 * extract, blend and write steps return at once while that flag is false, so they have to follow a
 * capture.
 */
#include "engine/animation/uJointAnimator.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/VxPropertyList.h"
#include "engine/math/VxQuaternion.h"
#include "engine/math/VxVectorOps.h"
#include "engine/model/rModel.h"

VX_DTI_DEFINE(uJointAnimator, cUnit, VxDTI::ATTR_ABSTRACT);

namespace {

template <class T>
T* allocArray(u32 count) {
    void* mem = vxObjectTryAlloc(&uJointAnimator::DTI, sizeof(T) * static_cast<size_t>(count), 16);
    if (!mem) return nullptr;
    T* out = static_cast<T*>(mem);
    for (u32 i = 0; i < count; ++i) ::new (out + i) T();
    return out;
}

template <class T>
void freeArray(T** p) {
    // No destructors run here, so allocArray suits only element types that need none.
    if (*p) vxObjectFree(&uJointAnimator::DTI, *p);
    *p = nullptr;
}

// b q, the Hamilton product with b on the left, summed in the order of the
// blend's own definition (x = bw qx + bx qw + by qz - bz qy, y = bw qy +
// by qw + bz qx - bx qz, ...). That order rounds differently from
// quaternionMultiply's in the last bit, so the blended poses keep it.
VxVector4 jointQuatMul(const VxVector4& b, const VxVector4& q) {
    return {b.w * q.x + b.x * q.w + b.y * q.z - b.z * q.y, b.w * q.y + b.y * q.w + b.z * q.x - b.x * q.z,
            b.w * q.z + b.z * q.w + b.x * q.y - b.y * q.x, b.w * q.w - b.x * q.x - b.y * q.y - b.z * q.z};
}

// Row' = R(B) row (column form, as the blend is given).
VxVector4 jointTurn(const VxVector4& b, const VxVector4& v) {
    // The matrix is a pure rotation only for a unit b; v.w passes through, so a row keeps its
    // fourth column.
    const f32 x = b.x, y = b.y, z = b.z, w = b.w;
    return {(1 - 2 * (y * y + z * z)) * v.x + 2 * (x * y - w * z) * v.y + 2 * (x * z + w * y) * v.z,
            2 * (x * y + w * z) * v.x + (1 - 2 * (x * x + z * z)) * v.y + 2 * (y * z - w * x) * v.z,
            2 * (x * z - w * y) * v.x + 2 * (y * z + w * x) * v.y + (1 - 2 * (x * x + y * y)) * v.z, v.w};
}

}  // namespace

uJointAnimator::~uJointAnimator() { releaseBuffers(); }

void uJointAnimator::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    list->addMember<VX_TYPE_F32>(this, "mBlendRatio", &mBlendRatio);
}

void uJointAnimator::releaseBuffers() {
    freeArray(&mpSourcePose);
    freeArray(&mpResultPose);
    freeArray(&mpModelMatrixA);
    freeArray(&mpModelMatrixB);
    freeArray(&mpJointNoTable);
    mJointsReady = false;
}

void uJointAnimator::setTargetModel(uModel* model) {
    mpTargetModel = model;
    releaseBuffers();
    if (!model) {
        mJointNum = 0;
        return;
    }
    const u32 n = model->getJointNum();
    mJointNum = n;
    // A model without joints gets no pose arrays, which is why their null pointers count as a
    // failure below only when n is not 0.
    if (n != 0) {
        mpSourcePose = allocArray<JointPose>(n);
        mpResultPose = allocArray<JointPose>(n);
        mpModelMatrixA = allocArray<VxMatrix>(n);
        mpModelMatrixB = allocArray<VxMatrix>(n);
    }
    mpJointNoTable = allocArray<u8>(256);
    if ((n != 0 && (!mpSourcePose || !mpResultPose || !mpModelMatrixA || !mpModelMatrixB)) || !mpJointNoTable) {
        mForcedInvalid = true;
        return;
    }
    const rModel* resource = model->getModel();
    std::memset(mpJointNoTable, 255, 256);
    // The entry is the joint's position in the joint array: number 12 found at position 3 gives
    // mpJointNoTable[12] = 3, and numbers without a joint keep 255.
    for (u32 no = 0; no < 256; ++no)
        if (const uModel::Joint* j = model->findJoint(no)) mpJointNoTable[no] = static_cast<u8>(j - model->getJoints());
    const VxMatrix* a = resource ? resource->getBindMatrices() : nullptr;
    const VxMatrix* b = resource ? resource->getFurtherMatrices() : nullptr;
    const u32 have = resource ? resource->getJointNum() : 0;
    // The resource may be absent or hold fewer joints than the model; the rest get identity.
    for (u32 i = 0; i < n; ++i) {
        mpModelMatrixA[i] = a && i < have ? a[i] : vxIdentity();
        mpModelMatrixB[i] = b && i < have ? b[i] : vxIdentity();
    }
}

void uJointAnimator::captureJoints() {
    // Cleared first, so that an early return leaves the later steps disabled.
    mJointsReady = false;
    uModel* model = mpTargetModel;
    if (mForcedInvalid || !model || !mpSourcePose || !mpResultPose) return;
    u32 flags = 0;
    for (u32 s = 0; s < uModel::kSlotNum; ++s) flags |= model->getMotionSlot(s).mAttr;
    const bool scaled = (flags & uModel::ATTR_SCALE_TRACKS) != 0;
    if (!model->isActive()) return;
    // The model's joint count may differ from the one the buffers were sized for, so the smaller
    // count bounds the loop.
    const u32 n = mJointNum < model->getJointNum() ? mJointNum : model->getJointNum();
    for (u32 i = 0; i < n; ++i) {
        const uModel::Joint* j = model->getJoint(i);
        JointPose& src = mpSourcePose[i];
        mpResultPose[i].mMatrix = j->mWorld;
        src.mMatrix = j->mWorld;
        if (scaled)
            src.mScale = {vxLength4(vxRow(j->mWorld, 0)), vxLength4(vxRow(j->mWorld, 1)),
                          vxLength4(vxRow(j->mWorld, 2)), 0.0f};
        else
            src.mScale = {1, 1, 1, 0};
        src.mRot = j->mQuat;
        src.mPos = {j->mWorld.m[3][0], j->mWorld.m[3][1], j->mWorld.m[3][2], 0.0f};
    }
    mJointsReady = true;
}

void uJointAnimator::extractDeltaRotations() {
    if (!mJointsReady) return;
    for (u32 i = 0; i < mJointNum; ++i) {
        const VxVector4& sc = mpSourcePose[i].mScale;
        VxMatrix s = vxIdentity();
        s.m[0][0] = sc.x, s.m[1][1] = sc.y, s.m[2][2] = sc.z;
        // With row vectors the left factor acts first: scale, then the second model matrix, then
        // the result matrix.
        const VxMatrix m = vxMul(vxMul(s, mpModelMatrixB[i]), mpResultPose[i].mMatrix);
        mpResultPose[i].mRot = quaternionFromRows(m);
    }
    applyBlendedDeltas();
}

void uJointAnimator::applyBlendedDeltas() {
    if (!mJointsReady) return;
    const f32 r = mBlendRatio;
    for (u32 i = 0; i < mJointNum; ++i) {
        JointPose& res = mpResultPose[i];
        const JointPose& src = mpSourcePose[i];
        // mRot comes in as the delta and leaves as the blended rotation, so a second call needs a
        // new extractDeltaRotations before it.
        const VxVector4 d = res.mRot;
        f32 c = d.w;
        // d and -d are the same rotation; the sign picks the shorter arc.
        const f32 sign = c < 0.0f ? -1.0f : 1.0f;
        c = std::fabs(c);
        f32 kI = r, kD = 1.0f - r;
        // Spherical weights between identity and delta; near c = 1 the sine goes to 0, so the
        // linear weights stay. With r = 0.5 and a 90 degree delta about z, t is 45 degrees, both
        // weights are 0.541 and b is a 45 degree turn.
        if (c < 0.9999999f) {
            const f32 t = std::acos(c), st = std::sin(t);
            kI = std::sin(r * t) / st;
            kD = std::sin((1.0f - r) * t) / st;
        }
        const VxVector4 b{sign * kD * d.x, sign * kD * d.y, sign * kD * d.z, kI + sign * kD * d.w};
        res.mRot = jointQuatMul(b, src.mRot);
        // The turn starts from the source matrix and includes row 3, so the position swings about
        // the world origin; mPos is not updated.
        for (int row = 0; row < 4; ++row) vxSetRow(res.mMatrix, row, jointTurn(b, vxRow(src.mMatrix, row)));
    }
}

void uJointAnimator::writeJointMatrices() {
    if (!mJointsReady || !mpTargetModel) return;
    const u32 n = mJointNum < mpTargetModel->getJointNum() ? mJointNum : mpTargetModel->getJointNum();
    for (u32 i = 0; i < n; ++i) mpTargetModel->getJoint(i)->mWorld = mpResultPose[i].mMatrix;
}

void uJointAnimator::shiftOrigin(const VxVector4& offset, const VxVector4&) {
    if (!mpTargetModel) return;
    // Both arrays move, so that source and result stay relative to one common origin.
    for (JointPose* poses : {mpSourcePose, mpResultPose}) {
        if (!poses) continue;
        for (u32 i = 0; i < mJointNum; ++i) {
            poses[i].mMatrix.m[3][0] += offset.x;
            poses[i].mMatrix.m[3][1] += offset.y;
            poses[i].mMatrix.m[3][2] += offset.z;
            poses[i].mPos.x += offset.x;
            poses[i].mPos.y += offset.y;
            poses[i].mPos.z += offset.z;
        }
    }
}
