// The model's solver stage: the waist adjustment, the base matrix, the
// dispatch of the leg and limb kernels by joint type, the rotation-inverse
// blend, and the joints' local-frame routines the kernels work with.

#include "engine/animation/uModelSolver.h"

#include <cmath>

#include "engine/collision/sCollisionHit.h"
#include "engine/collision/sCollisionQuery.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxCurve.h"
#include "engine/math/VxQuaternion.h"
#include "engine/model/rModel.h"
#include "engine/model/uModel.h"
#include "engine/model/uModelMath.h"

using namespace nModelSolver;

VxMatrix* uModel::Joint::getLocalMatrix(VxMatrix* out) const {
    *out = quaternionFrame(mQuat);
    setOrigin(*out, mTrans);
    return out;
}

// Only a rotation and a translation are stored, so scale in m does not come back from
// getLocalMatrix.
void uModel::Joint::setLocalMatrix(const VxMatrix& m) {
    setQuat(quaternionFromRows(m));
    mTrans = {m.m[3][0], m.m[3][1], m.m[3][2], 0.0f};
}

// Casts a segment from point through the joint and mHeelHeight beyond it. A hit moves the joint's
// world matrix along that segment to mHeelHeight before the hit; a miss leaves the matrix alone
// and returns false.
bool uModel::adjustFoot(Joint* joint, VxVector4* point) {
    if (!mFootAdjust || !joint || !point) return false;
    constexpr u8 kOnGround = 2, kLanded = 4;
    VxMatrix& world = joint->mWorld;
    const VxVector4 p = vxVector(point->x, point->y, point->z);
    VxVector4 d = vxVector(world.m[3][0] - p.x, world.m[3][1] - p.y, world.m[3][2] - p.z);
    const f32 length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (length >= kVxEpsilon) d = vxVector(d.x / length, d.y / length, d.z / length);
    const f32 reach = length + mHeelHeight;
    const VxVector4 segment[2] = {p, vxVector(p.x + d.x * reach, p.y + d.y * reach, p.z + d.z * reach)};

    sCollision::TriangleInfo hit;
    sCollision::Param param(sCollision::DefaultParam);
    param.set(mFootAdjustType, mFootAdjustFilter, mFootAdjustGroupBit, 1);
    param.setModel(this);
    if ((sCollision::checkLineSegment(segment, 0, &hit, param) & 3) == 0) {
        joint->mAttr = static_cast<u8>(joint->mAttr & ~(kOnGround | kLanded));
        return false;
    }
    const VxVector4 h = hit.mHitPos;
    const f32 toHit = std::sqrt((h.x - p.x) * (h.x - p.x) + (h.y - p.y) * (h.y - p.y) + (h.z - p.z) * (h.z - p.z));
    // With the joint 10 from point and a heel of 2, the segment is 12 long; a hit at 9 puts the
    // joint at 7.
    const f32 s = toHit - mHeelHeight;

    if (mAnkleAdjust) {
        VxVector4 n = vxVector(hit.mPlane.x, hit.mPlane.y, hit.mPlane.z);
        const f32 nl = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        if (nl >= kVxEpsilon) n = vxVector(n.x / nl, n.y / nl, n.z / nl);
        // The shortest turn that takes up onto the ground normal; a ground
        // facing down is a half turn about -z.
        f32 qx, qy, qz, qw;
        const f32 c = n.y;
        // Near c = -1 the divisor s2 goes to 0 and up x n no longer gives an axis, so this case
        // uses a fixed one.
        if (c < -0.999f) {
            const f64 half = static_cast<f64>(kVxHalfPi);
            qx = 0.0f, qy = 0.0f, qz = static_cast<f32>(-std::sin(half)), qw = static_cast<f32>(std::cos(half));
        } else {
            // s2 is twice the cosine of half the angle. For n = (0.6, 0.8, 0), s2 is 1.897, qz
            // -0.316 and qw 0.949, which takes up onto n.
            const f32 s2 = std::sqrt((c + 1.0f) * 2.0f);
            // up x n with up = (0, 1, 0).
            qx = n.z / s2, qy = 0.0f, qz = -n.x / s2, qw = s2 * 0.5f;
        }
        const f32 r[3][3] = {
            {1 - 2 * (qy * qy + qz * qz), 2 * (qx * qy + qw * qz), 2 * (qx * qz - qw * qy)},
            {2 * (qx * qy - qw * qz), 1 - 2 * (qx * qx + qz * qz), 2 * (qy * qz + qw * qx)},
            {2 * (qx * qz + qw * qy), 2 * (qy * qz - qw * qx), 1 - 2 * (qx * qx + qy * qy)},
        };
        // The turn is multiplied on the right, so it acts in world space after the joint's own
        // rotation; a, b and e hold the row because it is overwritten in place.
        for (int row = 0; row < 3; ++row) {
            const f32 a = world.m[row][0], b = world.m[row][1], e = world.m[row][2];
            for (int col = 0; col < 3; ++col) world.m[row][col] = a * r[0][col] + b * r[1][col] + e * r[2][col];
        }
    }
    world.m[3][0] = p.x + d.x * s;
    world.m[3][1] = p.y + d.y * s;
    world.m[3][2] = p.z + d.z * s;
    world.m[3][3] = 1.0f;
    // kLanded marks only the first hit after a miss: miss, hit, hit gives neither bit, both bits,
    // then kOnGround alone.
    if (joint->mAttr & kOnGround)
        joint->mAttr = static_cast<u8>(joint->mAttr & ~kLanded);
    else
        joint->mAttr = static_cast<u8>(joint->mAttr | kOnGround | kLanded);
    return true;
}

void uModel::advanceWaistAdjust() {
    // The ground's tilt from up, through the ease curve; no upper clamp.
    f32 x = 1.0f - (mBasePlane.x * 0.0f + mBasePlane.y * 1.0f + mBasePlane.z * 0.0f);
    // Level ground gives 0 and a vertical plane 1; a normal slightly longer than 1 could go below
    // 0.
    if (0.0f > x) x = 0.0f;
    const f32 target = evaluateEaseCurve(mWaistAdjustCurve, x) * mWaistAdjustFactor - mWaistOffset;
    // At most mWaistAdjustSpeed per call, toward the target.
    f32 v = mWaistAdjust;
    // From 0 toward 5 with a speed of 2, successive calls give 2, 4 and 5; the clamp keeps the
    // value from overshooting.
    const f32 s = mWaistAdjustSpeed;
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
    // Dividing by the squared length gives the true inverse even for a parent quaternion that is
    // not of unit length.
    const VxVector4 inverse = s > 0.0f ? VxVector4{-p.x / s, -p.y / s, -p.z / s, p.w / s} : VxVector4{0, 0, 0, 0};
    VxVector4 r = nModelMath::quatMul(inverse, q);
    // Both signs of r are the same rotation; the one nearer q makes the blend take the shorter
    // way.
    if (q.x * r.x + q.y * r.y + q.z * r.z + q.w * r.w < 0.0f) r = vxScale(r, -1.0f);
    const VxVector4 b = nModelMath::lerp4(q, r, mRotInverseWeight);
    const f32 len = std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z + b.w * b.w);
    // A full blend toward a zero parent rotation has no direction: the
    // joint keeps its own.
    if (!(len > 0.0f)) return;
    joint.setQuat({b.x / len, b.y / len, b.z / len, b.w / len});
}

// Picks the kernel by mType and hands it the joint's number, not its index. Types outside the
// listed cases and ranges, such as 19 and 20, run no kernel.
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
        // Here the flag changes along with the sign: 17 passes 1 and 18 passes 0, as 50 and 51 do.
        case 18: solveLimbAlignEnd(base, n, -1.0f, 0, 0); break;
        case 21: solveLimbPoleFrame(base, n, 1.0f, 0, 0); break;
        case 22: solveLimbPoleFrame(base, n, -1.0f, 0, 0); break;
        case 41: solveTwoBoneLeg(base, n, 1.0f, 1.0f, 1); break;
        case 42: solveTwoBoneLegX(base, n, -1.0f); break;
        case 43: solveTwoBoneLegX(base, n, 1.0f); break;
        // Types 44 to 51 repeat 5, 6, 21, 22 and 15 to 18 with the last argument 1.
        case 44: solveLimbPoleFrame(base, n, 1.0f, 1, 1); break;
        case 45: solveLimbPoleFrame(base, n, -1.0f, 1, 1); break;
        case 46: solveLimbPoleFrame(base, n, 1.0f, 0, 1); break;
        case 47: solveLimbPoleFrame(base, n, -1.0f, 0, 1); break;
        case 48: solveLimbSeparateBend(base, n, 1.0f, 1); break;
        case 49: solveLimbSeparateBend(base, n, -1.0f, 1); break;
        case 50: solveLimbAlignEnd(base, n, 1.0f, 1, 1); break;
        case 51: solveLimbAlignEnd(base, n, -1.0f, 0, 1); break;
        default:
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
    // base is a copy, so mUnscaledLocal keeps its height while the kernels get a base lowered by
    // waist.
    base.m[3][1] -= waist;
    const u32 count = mJointNum;
    for (u32 i = 0; i < count; ++i) {
        Joint& joint = mpJoints[i];
        dispatchSolver(base, joint);
        // Follows the kernel, so it works on the solved rotation; a parent earlier in the array
        // has already been through both steps itself.
        if (joint.mAttr & Joint::ATTR_ROT_INVERSE) blendRotationInverse(joint);
    }
    // The first joint takes over the drop only after the loop: parentFrame multiplies the
    // ancestors' local frames by base, so lowering the joint earlier would count waist twice for
    // chains below it.
    mpJoints[0].mTrans.y -= waist;
}
