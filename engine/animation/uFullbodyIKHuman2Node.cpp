// The full-body IK unit's nodes and the two constraint kinds it hangs on
// joints: the FBIK matrix constraint on the target's joints and the
// up-vector constraint on the rig's shoulders and hips.

#include <cmath>

#include "engine/animation/uFullbodyIKHuman2.h"
#include "engine/core/VxPropertyList.h"
#include "engine/math/VxQuaternion.h"
#include "engine/math/VxVectorOps.h"

// The node's state is published to the property system, and two constraints act on joints through
// apply(). One copies a rig joint's placement onto a target joint. The other works out a goal and
// a bend point for a limb's IK from the poses kept in the nodes, so it depends on those having
// been captured and blended. Both hold a joint number that attaches once a model is set, and both
// leave their joint alone when disabled or lacking an owner.
VX_DTI_DEFINE_NAMED(uFullbodyIKHuman2::Node, "uFullbodyIKHuman2::Node", VxObject, 0);
VX_DTI_DEFINE_NAMED(uFullbodyIKHuman2::uCnsFBIKMatrix, "uFullbodyIKHuman2::uCnsFBIKMatrix", uConstraint,
                    VxDTI::ATTR_HIDDEN);
VX_DTI_DEFINE_NAMED(uFullbodyIKHuman2::uCnsUpVectorCalc, "uFullbodyIKHuman2::uCnsUpVectorCalc", uConstraint,
                    VxDTI::ATTR_HIDDEN);

// ---- Node ----

void uFullbodyIKHuman2::Node::registerProperties(VxPropertyList* list) {
    list->addMember<VX_TYPE_BOOL>(this, "mActive", &mActive);
    list->addMember<VX_TYPE_F32>(this, "mBlend", &mBlend);
    list->addMember<VX_TYPE_MATRIX44>(this, "mEff", &mEff);
    list->addMember<VX_TYPE_MATRIX44>(this, "mWMat", &mWMat);
    list->addMember<VX_TYPE_MATRIX44>(this, "mOrgMat", &mOrgMat);
    // mJntNo indexes the target model's joints and mFBIKJntNo the rig's own; the two numberings
    // must not be mixed.
    list->addMember<VX_TYPE_U32>(this, "mJntNo", &mJntNo, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_U32>(this, "mFBIKJntNo", &mFBIKJntNo, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_BOOL>(this, "mAssigned", &mAssigned, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_BOOL>(this, "mRotate", &mRotate);
    // A point in the node's own frame. The solve adds it when it places an idle limb effector and
    // takes it off again when it blends towards one.
    list->addMember<VX_TYPE_VECTOR3>(this, "mEffOffset", &mEffOffset);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpEffTgtModel", &mpEffTgtModel, VxProperty::ATTR_REFERENCE);
    // 255 selects the model's own world matrix instead of one of its joints.
    list->addMember<VX_TYPE_U32>(this, "mEffTgtJntNo", &mEffTgtJntNo);
    list->addMember<VX_TYPE_BOOL>(this, "mEffTgtAlign", &mEffTgtAlign);
    list->addMember<VX_TYPE_F32>(this, "mResist", &mResist);
}

// ---- FBIK matrix constraint ----

uFullbodyIKHuman2::uCnsFBIKMatrix::~uCnsFBIKMatrix() {
    // It sits on another unit's joint: never leave it hooked there.
    detachJoint();
}

void uFullbodyIKHuman2::uCnsFBIKMatrix::registerProperties(VxPropertyList* list) {
    uConstraint::registerProperties(list);
    list->addAccessor<VX_TYPE_S32, &uCnsFBIKMatrix::getJointProperty, &uCnsFBIKMatrix::setJointProperty>(this, "Joint");
    list->addMember<VX_TYPE_MATRIX44>(this, "mMat", &mMat);
    list->addMember<VX_TYPE_U32>(this, "mJoint", &mJoint, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_U32>(this, "mFBIKJntNo", &mFBIKJntNo, VxProperty::ATTR_READONLY);
}

// The rig, rig joint and priority are stored before the attach, so the constraint is complete once
// it hangs on the joint. The model must come first because attaching needs it.
void uFullbodyIKHuman2::uCnsFBIKMatrix::setup(uModel* model, u32 jointNo, uFullbodyIKHuman2* rig, u32 rigJointNo,
                                              u32 priority) {
    setModel(model);
    mpRig = rig;
    mFBIKJntNo = rigJointNo;
    setPriority(priority);
    mJoint = jointNo;
    if (uModel* m = getModel()) attachJointNo(m, mJoint);
}

// The number is kept even without a model; the result is then false and no attach is tried.
bool uFullbodyIKHuman2::uCnsFBIKMatrix::setJoint(u32 jointNo) {
    mJoint = jointNo;
    uModel* m = getModel();
    return m ? attachJointNo(m, mJoint) : false;
}

// Takes rotation and position from the rig but keeps the joint's own scale: each rig row is
// multiplied by the length of the row it replaces. With a joint row of length 2 and a rig row (0,
// 1, 0), the result is (0, 2, 0). This relies on unit rows in the rig, otherwise the two scales
// multiply.
void uFullbodyIKHuman2::uCnsFBIKMatrix::apply(uModel::Joint* joint, uModel*) {
    if (!mEnable || !mpRig) return;
    const uModel::Joint* rig = mpRig->findJoint(mFBIKJntNo & 0xFFu);
    if (!rig) return;
    VxMatrix& w = joint->mWorld;
    for (int r = 0; r < 3; ++r) vxSetRow(w, r, vxScale(vxRow(rig->mWorld, r), vxLength4(vxRow(w, r))));
    vxSetRow(w, 3, vxRow(rig->mWorld, 3));
}

// ---- Up-vector constraint ----

namespace {

// v turned by fraction t of the angle from a to b about a x b, as a row-
// vector rotation matrix; the identity for short or (anti)parallel input.
VxMatrix rotationMatrixToward(const VxVector4& a, const VxVector4& b, f32 t) {
    const f32 la = vxLengthSq3(a), lb = vxLengthSq3(b);
    if (la < kVxEpsilon || lb < kVxEpsilon) return vxIdentity();
    const VxVector4 an = vxScale(vxXYZ(a), 1.0f / std::sqrt(la));
    const VxVector4 bn = vxScale(vxXYZ(b), 1.0f / std::sqrt(lb));
    const VxVector4 c = vxCross3(an, bn);
    const f32 lc = vxLength3(c);
    // For unit vectors this length is the sine of the angle, so the cut lies about 0.06 degrees
    // from parallel or opposite, where the cross product gives no usable axis.
    if (lc <= 0.001f) return vxIdentity();
    const VxVector4 n = vxScale(c, 1.0f / lc);
    f32 cosA = vxDot3(an, bn);
    // Rounding can push the dot product just past 1, and acos would then return NaN.
    cosA = cosA < -1.0f ? -1.0f : (cosA > 1.0f ? 1.0f : cosA);
    // A quaternion holds half the angle: a right angle with t = 1 gives h = pi/4, so w is 0.707
    // and the axis is scaled by 0.707.
    const f32 h = std::acos(cosA) * t * 0.5f;
    const f32 s = std::sin(h);
    const f32 x = n.x * s, y = n.y * s, z = n.z * s, w = std::cos(h);
    return quaternionFrame({x, y, z, w});
}

// The rigid inverse: transposed 3 x 3, position -(t.X, t.Y, t.Z).
VxMatrix nodeRigidInverse(const VxMatrix& m) {
    // Holds for orthonormal rows only; with scale in the matrix the transpose is no longer the
    // inverse.
    VxMatrix r = vxIdentity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = m.m[j][i];
    const VxVector4 t = vxRow(m, 3);
    for (int j = 0; j < 3; ++j) r.m[3][j] = -vxDot3(t, vxRow(m, j));
    return r;
}

// (p, 1) x m divided by its fourth component (0 gives the origin).
VxVector4 transformDivide(const VxVector4& p, const VxMatrix& m) {
    f32 h[4];
    for (int c = 0; c < 4; ++c) h[c] = p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + m.m[3][c];
    const f32 k = h[3] == 0.0f ? 0.0f : 1.0f / h[3];
    return {h[0] * k, h[1] * k, h[2] * k, 0.0f};
}

// t is not clamped, so a blend outside 0 to 1 extrapolates.
VxVector4 lerp3(const VxVector4& a, const VxVector4& b, f32 t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, 0.0f};
}

// Joint numbers are the rig's. row and sign choose the reference joint's axis that stands for the
// limb's straight direction; side chooses which way along row 2 the bend points lie.
struct LimbSetup {
    u8 root, end, reference;
    u8 row;
    f32 sign;  // of the reference row
    f32 side;  // bend side s
};
// Indexed by mLimb. Entry 0, for example, runs from joint 11 to 13, compares with minus row 0 of
// joint 2 and bends towards minus row 2.
constexpr LimbSetup kLimb[4] = {{11, 13, 2, 0, -1.0f, -1.0f},
                                {21, 23, 2, 0, 1.0f, -1.0f},
                                {30, 32, 3, 1, -1.0f, 1.0f},
                                {40, 42, 3, 1, -1.0f, 1.0f}};

}  // namespace

void uFullbodyIKHuman2::uCnsUpVectorCalc::registerProperties(VxPropertyList* list) {
    uConstraint::registerProperties(list);
    list->addAccessor<VX_TYPE_S32, &uCnsUpVectorCalc::getJointProperty, &uCnsUpVectorCalc::setJointProperty>(this,
                                                                                                             "Joint");
    list->addMember<VX_TYPE_U32>(this, "mJoint", &mJoint, VxProperty::ATTR_READONLY);
}

bool uFullbodyIKHuman2::uCnsUpVectorCalc::setJoint(u32 jointNo) {
    mJoint = jointNo;
    uModel* m = getModel();
    return m ? attachJointNo(m, mJoint) : false;
}

// Builds the bend point in the captured pose with the limb laid along the reference axis, carries
// it into the current pose, then turns it about the joint towards the goal. The bend direction
// thus follows both the trunk and the limb's aim.
void uFullbodyIKHuman2::uCnsUpVectorCalc::apply(uModel::Joint* joint, uModel*) {
    if (!mEnable || !mpOwner || !mpLimbIK || mLimb < 0 || mLimb > 3) return;
    const LimbSetup& L = kLimb[mLimb];
    const uModel::Joint* refJoint = mpOwner->findJoint(L.reference);
    if (!refJoint) return;
    const Node& refNode = mpOwner->mNode[nodeOfJoint(L.reference)];
    const Node& rootNode = mpOwner->mNode[nodeOfJoint(L.root)];
    const Node& endNode = mpOwner->mNode[nodeOfJoint(L.end)];
    const VxMatrix& N = refNode.mOrgMat;
    const VxMatrix& J = refJoint->mWorld;
    const VxVector4 pj = vxXYZ(vxRow(joint->mWorld, 3));
    const VxVector4 troot = vxXYZ(vxRow(rootNode.mOrgMat, 3));
    const VxVector4 tend = vxXYZ(vxRow(endNode.mOrgMat, 3));
    const VxVector4 zroot = vxXYZ(vxRow(rootNode.mOrgMat, 2));
    const VxVector4 wend = vxXYZ(vxRow(endNode.mWMat, 3));
    const f32 b = endNode.mBlend;

    // Takes a captured world point to where it would be had it moved rigidly with the reference
    // joint.
    const VxMatrix X = vxMul(nodeRigidInverse(N), J);
    const VxVector4 pend = transformDivide(tend, X);
    // With blend 0 the goal is the captured end carried along by the trunk; with 1 it is the end
    // node's working position.
    const VxVector4 goal = lerp3(pend, wend, b);
    const f32 d = vxLength3(vxSub(goal, pend));
    const VxVector4 q = vxAdd(troot, vxScale(vxXYZ(vxRow(N, 2)), L.side * 100.0f));
    const VxVector4 pole0 = vxAdd(vxScale(vxAdd(troot, tend), 0.5f), vxScale(zroot, L.side * 50.0f));
    const VxVector4 refN = vxScale(vxXYZ(vxRow(N, L.row)), L.sign);
    // Turning the captured limb onto the reference axis also brings its middle bend point into the
    // straight pose, where it can be mixed with the fixed point q.
    const VxMatrix r1 = rotationMatrixToward(vxSub(tend, troot), refN, 1.0f);
    const VxVector4 pole1 = vxAdd(troot, vxXYZ(vxTransformVector(vxSub(pole0, troot), r1)));
    // Falls from 1 to 0 as the goal moves 50 units off the carried end; at d = 10 it is 0.8. Near
    // the captured pose the bend follows the animation, further away the fixed point takes over,
    // and the clamp keeps the weight from going negative.
    const f32 w = (50.0f - (d < 50.0f ? d : 50.0f)) * 0.02f;
    const VxVector4 bend = lerp3(q, pole1, w);
    const VxVector4 p = transformDivide(bend, X);
    const VxVector4 refJ = vxScale(vxXYZ(vxRow(J, L.row)), L.sign);
    // Undoes the straight pose: the same turn that takes the reference axis to the goal direction
    // is given to the bend point, about the joint's position.
    const VxMatrix r2 = rotationMatrixToward(refJ, vxSub(goal, pj), 1.0f);
    const VxVector4 up = vxAdd(pj, vxXYZ(vxTransformVector(vxSub(p, pj), r2)));
    mpLimbIK->setUpVectorPos(up);
    mpLimbIK->setEffectorPos(goal);
}
