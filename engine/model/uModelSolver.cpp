// The model's solver stage: the waist adjustment, the base matrix, the
// dispatch of the leg and limb kernels by joint type, the rotation-inverse
// blend, and the joints' local-frame routines the kernels work with.

#include "engine/model/uModelSolver.h"

#include <cmath>

#include "engine/math/VxCurve.h"
#include "engine/model/rModel.h"
#include "engine/model/uModel.h"
#include "engine/model/uModelMath.h"

using namespace nModelSolver;

VxMatrix* uModel::Joint::getLocalMatrix(VxMatrix* out) const {
    *out = rotation(mQuat);
    setOrigin(*out, mTrans);
    return out;
}

// Splits a local frame into mQuat and mTrans. The rows must be orthonormal, since scale is not
// taken out and would distort the quaternion. Identity: t = 3, r = 2, s = 0.25, giving w = 1 and x
// = y = z = 0.
void uModel::Joint::setLocalMatrix(const VxMatrix& m) {
    const f32 t = m.m[0][0] + m.m[1][1] + m.m[2][2];
    f32 q[4];  // x, y, z, w
    if (t > 0.0f) {
        const f32 r = std::sqrt(t + 1.0f);
        const f32 s = 0.5f / r;
        q[3] = 0.5f * r;
        q[0] = (m.m[1][2] - m.m[2][1]) * s;
        q[1] = (m.m[2][0] - m.m[0][2]) * s;
        q[2] = (m.m[0][1] - m.m[1][0]) * s;
    } else {
        // With t at or below 0, w can be near 0 and a poor divisor, so the largest of x, y, z
        // comes first. A half turn about X has diagonal 1, -1, -1: i = 0, r = 2, q[0] = 1, w = 0.
        int i = m.m[1][1] > m.m[0][0] ? 1 : 0;
        if (m.m[2][2] > m.m[i][i]) i = 2;
        const int j = (i + 1) % 3, k = (j + 1) % 3;
        // For any finite frame the largest diagonal keeps this above 0.
        const f32 r = std::sqrt(m.m[i][i] - m.m[j][j] - m.m[k][k] + 1.0f);
        const f32 s = 0.5f / r;
        q[i] = 0.5f * r;
        q[3] = (m.m[j][k] - m.m[k][j]) * s;
        q[j] = (m.m[i][j] + m.m[j][i]) * s;
        q[k] = (m.m[i][k] + m.m[k][i]) * s;
    }
    setQuat({q[0], q[1], q[2], q[3]});
    mTrans = {m.m[3][0], m.m[3][1], m.m[3][2], 0.0f};
}

// Leaves the foot's world matrix alone, so the leg solvers aim at the animated pose. They ignore
// the result and read mWorld back, so an override moves the foot by writing there.
bool uModel::adjustFoot(Joint*, VxVector4*) { return false; }

void uModel::advanceWaistAdjust() {
    // The ground's tilt from up, through the ease curve; no upper clamp.
    f32 x = 1.0f - (mBasePlane.x * 0.0f + mBasePlane.y * 1.0f + mBasePlane.z * 0.0f);
    if (0.0f > x) x = 0.0f;
    const f32 target = evaluateEaseCurve(mWaistAdjustCurve, x) * mWaistAdjustFactor - mWaistOffset;
    // At most mWaistAdjustSpeed per call, toward the target.
    f32 v = mWaistAdjust;
    const f32 s = mWaistAdjustSpeed;
    // The second test sees v already stopped at target, so one call cannot step both ways. From v
    // = 0 with target 3 and speed 2, calls give 2, then 3.
    if (target > v) {
        v = v + s;
        if (v > target) v = target;
    }
    if (v > target) {
        v = v - s;
        if (target > v) v = target;
    }
    mWaistAdjust = v;
}

void uModel::blendRotationInverse(Joint& joint) {
    // A joint without parent has no parent rotation to undo: it stays.
    const Joint* parent = getJoint(joint.mParent);
    if (!parent) return;
    const VxVector4 q = joint.mQuat;
    const VxVector4 p = parent->mQuat;
    const f32 s = p.x * p.x + p.y * p.y + p.z * p.z + p.w * p.w;
    // Dividing by the squared length also inverts a parent quaternion that is not unit length. A
    // zero one gives r = 0: at weight 0.25, b is 0.75 q, and normalising returns q.
    const VxVector4 inverse = s > 0.0f ? VxVector4{-p.x / s, -p.y / s, -p.z / s, p.w / s} : VxVector4{0, 0, 0, 0};
    VxVector4 r = nModelMath::quatMul(inverse, q);
    // q and -q are the same rotation; flipping r to q's side makes the blend take the shorter way.
    if (q.x * r.x + q.y * r.y + q.z * r.z + q.w * r.w < 0.0f) r = vxScale(r, -1.0f);
    const VxVector4 b = nModelMath::lerp4(q, r, mRotInverseWeight);
    const f32 len = std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z + b.w * b.w);
    // A full blend toward a zero parent rotation has no direction: the
    // joint keeps its own.
    if (!(len > 0.0f)) return;
    joint.setQuat({b.x / len, b.y / len, b.z / len, b.w / len});
}

// n is the number of the chain's first joint; the leg solvers look up the following numbers
// themselves and change nothing if one is absent. Types outside the cases and ranges, such as 19
// and 20, are not solved.
void uModel::dispatchSolver(const VxMatrix& base, const Joint& joint) {
    const u8 n = joint.mNo;
    const u32 type = joint.mType;
    switch (type) {
        case 3: solveAnkleTargetLeg(base, n, 1.0f, 1.0f); break;
        case 4: solveAnkleTargetLeg(base, n, -1.0f, 1.0f); break;
        case 5: solveLimbPoleFrame(base, n, 1.0f, 1, 0); break;
        case 6: solveLimbPoleFrame(base, n, -1.0f, 1, 0); break;
        case 7: solveTwoBoneLeg(base, n, 1.0f, 1.0f, 0); break;
        case 8: solveTwoBoneLeg(base, n, -1.0f, 1.0f, 0); break;
        case 9: solveTwoBoneLeg(base, n, 1.0f, -1.0f, 0); break;
        case 10: solveTwoBoneLeg(base, n, -1.0f, -1.0f, 0); break;
        case 11: solveThreeBoneLeg(base, n, 1.0f, 1.0f); break;
        case 12: solveThreeBoneLeg(base, n, -1.0f, 1.0f); break;
        case 13: solveSplitKneeLeg(base, n, 1.0f, 1.0f); break;
        case 14: solveSplitKneeLeg(base, n, -1.0f, 1.0f); break;
        case 15: solveLimbSeparateBend(base, n, 1.0f, 0); break;
        case 16: solveLimbSeparateBend(base, n, -1.0f, 0); break;
        case 17: solveLimbAlignEnd(base, n, 1.0f, 1, 0); break;
        case 18: solveLimbAlignEnd(base, n, -1.0f, 0, 0); break;
        case 21: solveLimbPoleFrame(base, n, 1.0f, 0, 0); break;
        case 22: solveLimbPoleFrame(base, n, -1.0f, 0, 0); break;
        case 41: solveTwoBoneLeg(base, n, 1.0f, 1.0f, 1); break;
        case 42: solveTwoBoneLegX(base, n, -1.0f); break;
        case 43: solveTwoBoneLegX(base, n, 1.0f); break;
        case 44: solveLimbPoleFrame(base, n, 1.0f, 1, 1); break;
        case 45: solveLimbPoleFrame(base, n, -1.0f, 1, 1); break;
        case 46: solveLimbPoleFrame(base, n, 1.0f, 0, 1); break;
        case 47: solveLimbPoleFrame(base, n, -1.0f, 0, 1); break;
        case 48: solveLimbSeparateBend(base, n, 1.0f, 1); break;
        case 49: solveLimbSeparateBend(base, n, -1.0f, 1); break;
        case 50: solveLimbAlignEnd(base, n, 1.0f, 1, 1); break;
        case 51: solveLimbAlignEnd(base, n, -1.0f, 0, 1); break;
        default:
            // axisOfType counts from 23, 29 or 35, so each run of six uses the same axis order: 26
            // and 38 both pick (0, -1, 0).
            if ((type >= 23 && type <= 28) || (type >= 35 && type <= 40))
                solveAxisLeg(base, n, type);
            else if (type >= 29 && type <= 34)
                solveAxisLegAnkle(base, n, type);
            break;
    }
}

void uModel::solveJointTypes() {
    const rModel* model = jointModel();
    if (!model || model->getJointNum() == 0 || mJointNum == 0) return;
    advanceWaistAdjust();
    const f32 waist = mWaistAdjust;
    VxMatrix base = mUnscaledLocal;
    base.m[3][1] -= waist;
    const u32 count = mJointNum;
    for (u32 i = 0; i < count; ++i) {
        Joint& joint = mpJoints[i];
        dispatchSolver(base, joint);
        // Must follow the dispatch, which may have just rewritten this joint's mQuat.
        if (joint.mAttr & Joint::ATTR_ROT_INVERSE) blendRotationInverse(joint);
    }
    // Lowered only after the loop: base already carries the drop, and a frame built from joint 0's
    // translation on base would otherwise count it twice. The early return guarantees that joint 0
    // exists.
    mpJoints[0].mTrans.y -= waist;
}
