/*
 * Bends a chain of three or four model joints, that is two or three bones, so that its last joint,
 * the effector, reaches for a target point. bindResource copies the settings and ends in update,
 * which measures the bones and attaches to the effector. On apply the chain is counted and a
 * solver chosen; prepare fills a Frame and may lift the target onto the ground. The solver stores
 * world positions in mSolvePos and runs the callback, then poseJoints turns the points into joint
 * matrices and blendAnimation mixes in the animated pose for a partial weight. The ground state
 * left by checkGround steers the effector's fit in poseJoints, so the target has to be settled
 * before posing.
 */
#include "engine/animation/uCnsTinyIK.h"

#include <cmath>

#include "engine/animation/rConstraint.h"
#include "engine/core/VxPropertyList.h"
#include "engine/math/VxQuaternion.h"
#include "engine/math/VxVectorOps.h"
#include "engine/model/uModelMath.h"

VX_DTI_DEFINE(uCnsTinyIK, uConstraint, 0);

namespace {

VxVector4 ikV3(const VxVector4& v) { return {v.x, v.y, v.z, 0.0f}; }
VxVector4 ikPos3(const VxMatrix& m) { return {m.m[3][0], m.m[3][1], m.m[3][2], 0.0f}; }

// A vector shorter than the epsilon comes back unchanged, not as NaN, so callers may get a result
// that is not unit length.
VxVector4 norm3(const VxVector4& v) {
    const f32 l = vxLength3(v);
    return l >= kVxEpsilon ? vxScale(v, 1.0f / l) : v;
}

// The shortest-arc rotation from unit f to unit g; nearly opposite
// directions turn half about an axis at right angles to f.
VxVector4 ikShortestArc(const VxVector4& f, const VxVector4& g) {
    const f32 c = vxDot3(f, g);
    if (c >= -0.999f) {
        // r is twice the cosine of the half angle, so the cross product over r has the sine of the
        // half angle as its length. At a right angle c = 0, r = 1.414, and both that length and w
        // are 0.707. Near c = -1 the division would blow up, hence the other branch.
        const f32 r = std::sqrt((1.0f + c) * 2.0f);
        const VxVector4 k = vxScale(vxCross3(f, g), 1.0f / r);
        return {k.x, k.y, k.z, r * 0.5f};
    }
    // The reference axis must not be parallel to f, or the cross product vanishes. An axis on
    // which f has almost no component is near a right angle to it; if x and y both have some, f
    // cannot lie along Z.
    const VxVector4 ref = std::fabs(f.x) < 0.01f ? VxVector4{1, 0, 0, 0}
        : std::fabs(f.y) < 0.01f                 ? VxVector4{0, 1, 0, 0}
                                                 : VxVector4{0, 0, 1, 0};
    const VxVector4 k = norm3(vxCross3(f, ref));
    return {k.x, k.y, k.z, 0.0f};
}

// The identity turned toward q by the fraction t (the polynomial slerp).
VxVector4 slerpFromIdentity(const VxVector4& q, f32 t) {
    f32 d = q.w, sign = 1.0f;
    // q and -q are the same rotation; flipping the sign when w is negative takes the shorter way
    // round.
    if (d < 0.0f) d = -d, sign = -1.0f;
    const f32 c0 = ((0.0058487062f * d - 0.015671898f) * d + 0.014189627f) * d - 0.004354103f;
    const f32 c1 = ((0.10792796f - 0.014393978f * d) * d - 0.1730437f) * d + 0.07949824f;
    const f32 c2 = ((0.08610324f - 0.03465123f * d) * d + 0.5945658f) * d - 0.6461396f;
    const f32 c3 = ((0.043199494f * d - 0.17836577f) * d + 0.56429297f) * d + 1.5709944f;
    // f(v) approximates sin(v * angle) / sin(angle) with d as the cosine of the angle. It divides
    // by 1 + d instead of the sine, so it stays finite as q nears the identity, where f(v) tends
    // to v.
    const auto f = [&](f32 v) {
        const f32 v2 = v * v;
        return v * (((v2 * c0 + c1) * v2 + c2) * v2 + c3) / (1.0f + d);
    };
    const f32 a = f(1.0f - t), b = f(t) * sign;
    // The identity has only a w part, so its weight a shows up there alone.
    return {q.x * b, q.y * b, q.z * b, a + q.w * b};
}

VxVector4 nlerp(const VxVector4& a, VxVector4 b, f32 t) { return nModelMath::blendQuat(a, b, t); }

// v turned by the rotation of q (as a row vector times R(q)).
VxVector4 ikTurn(const VxVector4& q, const VxVector4& v) { return vxTransformVector(ikV3(v), quaternionToMatrix(q)); }

// Replaces the three axis rows and leaves the position row. Any scale held in the old rows is
// lost, so callers put the model scale back afterwards.
void setRotation(VxMatrix* m, const VxVector4& q) {
    const VxMatrix r = quaternionToMatrix(q);
    for (int k = 0; k < 3; ++k) vxSetRow(*m, k, {r.m[k][0], r.m[k][1], r.m[k][2], 0.0f});
}

void setPosition(VxMatrix* m, const VxVector4& p) { vxSetRow(*m, 3, {p.x, p.y, p.z, 1.0f}); }

void scaleRows(VxMatrix* m, f32 k) {
    for (int r = 0; r < 3; ++r) vxSetRow(*m, r, vxScale(vxRow(*m, r), k));
}

// Two circles: the point of a bend of bones l1, l2 over a base d (length D)
// from p0, to the side of nrm. The height is 0 when the bones cannot meet.
VxVector4 knee(const VxVector4& p0, const VxVector4& d, f32 dl, f32 l1, f32 l2, const VxVector4& nrm, bool flip) {
    // m is how far along the base the joint's foot lies, h its height above the base. With l1 = 3,
    // l2 = 4 and dl = 5, m = (9 - 16 + 25) / 10 = 1.8 and h = sqrt(9 - 3.24) = 2.4. dl must not be
    // zero, and nrm must be of unit length for h to be a true distance.
    const f32 m = (l1 * l1 - l2 * l2 + dl * dl) / (2.0f * dl);
    const f32 h = std::sqrt(std::fmax(0.0f, l1 * l1 - m * m));
    const VxVector4 c = vxAdd(p0, vxScale(d, m / dl));
    return flip ? vxSub(c, vxScale(nrm, h)) : vxAdd(c, vxScale(nrm, h));
}

}  // namespace

// Inputs of one solve, filled by prepare and in world space: p0 is the root joint, t the target, d
// the line from p0 to t with length dl, and a the root's side axis. nrm is the unit bend direction
// at right angles to d and a; u is the part of the side axis at right angles to d. w is the blend
// weight and s the model scale.
struct uCnsTinyIK::Frame {
    uModel::Joint* joints[4] = {};
    f32 w = 1.0f, s = 1.0f, dl = 0.0f;
    VxVector4 p0, t, d, a, nrm, u;
};

// The low three bits of mSolveFlags cache the IK side axis and the next three the fit side axis;
// the SOLVE_ flags share the same word. The axis setters must therefore replace just their own
// bits.
uCnsTinyIK::uCnsTinyIK() { mSolveFlags = calcSideAxis(mIKDir, mIKUp) | (calcSideAxis(mFitDir, mFitUp) << 3); }

uCnsTinyIK::~uCnsTinyIK() {
    cResource* held = mpResource;
    releaseResource(&held);
}

cResource* uCnsTinyIK::getResource() const { return mpResource; }

// Null or a resource of another type is ignored and the bound one stays. bindResource with null,
// in contrast, unbinds and detaches.
void uCnsTinyIK::setResource(cResource* resource) {
    if (resource && resource->isKindOf(&rCnsTinyIK::DTI)) bindResource(resource);
}

void uCnsTinyIK::bindResource(cResource* resource) {
    // Binding the same resource again does not copy its values again, so settings changed since
    // the first bind survive.
    if (resource == mpResource) return;
    if (resource && !resource->isKindOf(&rCnsTinyIK::DTI)) return;
    cResource* held = mpResource;
    releaseResource(&held);
    mpResource = nullptr;
    // The old reference is already given back here, so a failed addRef leaves the constraint with
    // no resource and detached.
    if (!resource || !resource->addRef()) {
        remove();
        return;
    }
    mpResource = static_cast<rCnsTinyIK*>(resource);
    const rCnsTinyIK& r = *mpResource;
    mAttr = r.mAttr2 & 0xFFFu;
    // The cast keeps the low byte, so -1 becomes 255, the number that ends the chain in
    // countChain.
    for (u32 i = 0; i < 4; ++i) mJointNo[i] = static_cast<u8>(r.mJointNo[i]);
    // The direction and up codes go through their setters so that the cached side axes follow. The
    // first call of each pair still sees the old up code; the second one settles the result.
    setIKDir(r.mIKDir);
    setIKUp(r.mIKUp);
    setFitDir(r.mFitDir);
    setFitUp(r.mFitUp);
    setBlendMode(r.mBlendMode), setJntRotMode(r.mJntRotMode), setEffRotMode(r.mEffRotMode);
    setFitMode(r.mFitMode), setFitBlendMode(r.mFitBlendMode);
    m3BonePushResist = r.m3BonePushResist, m3BonePullResist = r.m3BonePullResist;
    mCollisionMode = r.mCollisionMode;
    mGroundOffset = r.mGroundOffset, mGroundBlendDist = r.mGroundBlendDist;
    mCheckGroundLengthUpper = r.mCheckGroundLengthUpper, mCheckGroundLengthLower = r.mCheckGroundLengthLower;
    mColParam.mScrTypeMask = r.mColType, mColParam.mScrGroupMask = r.mColGroup, mColParam.mAttributeMask = r.mColFilter;
    mCashTargetJntNo = static_cast<u32>(r.mCashTargetJntNo);
    mCashRange = r.mCashRange;
    // Must come last: it looks up the joints by the numbers copied above.
    update();
}

// Values with derived state, such as the axis codes and joint numbers, go through accessors so
// that setting one refreshes that state. The plain members are written directly. mEffPos,
// mGroundLevel, mFitBlendRate and mpCashShareIK are not filled by bindResource.
void uCnsTinyIK::registerProperties(VxPropertyList* list) {
    uConstraint::registerProperties(list);
    list->addAccessorCustom<&uConstraint::getResourceProperty, &uCnsTinyIK::setResourcePointer>(this, "mpResource",
                                                                                                "resource");
    list->addIndexedAccessor<VX_TYPE_U8, &uCnsTinyIK::getJointNoProperty, &uCnsTinyIK::setJointNoProperty,
                             &uCnsTinyIK::getJointNoCount>(this, "mJointNo");
    list->addAccessor<VX_TYPE_U32, &uCnsTinyIK::getIKDir, &uCnsTinyIK::setIKDir>(this, "mIKDir");
    list->addAccessor<VX_TYPE_U32, &uCnsTinyIK::getIKUp, &uCnsTinyIK::setIKUp>(this, "mIKUp");
    list->addAccessor<VX_TYPE_U32, &uCnsTinyIK::getFitDir, &uCnsTinyIK::setFitDir>(this, "mFitDir");
    list->addAccessor<VX_TYPE_U32, &uCnsTinyIK::getFitUp, &uCnsTinyIK::setFitUp>(this, "mFitUp");
    list->addAccessor<VX_TYPE_U32, &uCnsTinyIK::getAttrProperty, &uCnsTinyIK::setAttrProperty>(this, "mAttr");
    list->addAccessor<VX_TYPE_U32, &uCnsTinyIK::getBlendMode, &uCnsTinyIK::setBlendMode>(this, "mBlendMode");
    list->addAccessor<VX_TYPE_U32, &uCnsTinyIK::getJntRotMode, &uCnsTinyIK::setJntRotMode>(this, "mJntRotMode");
    list->addAccessor<VX_TYPE_U32, &uCnsTinyIK::getEffRotMode, &uCnsTinyIK::setEffRotMode>(this, "mEffRotMode");
    list->addAccessor<VX_TYPE_U32, &uCnsTinyIK::getFitMode, &uCnsTinyIK::setFitMode>(this, "mFitMode");
    list->addAccessor<VX_TYPE_U32, &uCnsTinyIK::getFitBlendMode, &uCnsTinyIK::setFitBlendMode>(this, "mFitBlendMode");
    list->addMember<VX_TYPE_F32>(this, "mFitBlendRate", &mFitBlendRate);
    list->addMember<VX_TYPE_VECTOR3>(this, "mEffPos", &mEffPos);
    list->addMember<VX_TYPE_F32>(this, "m3BonePushResist", &m3BonePushResist);
    list->addMember<VX_TYPE_F32>(this, "m3BonePullResist", &m3BonePullResist);
    list->addMember<VX_TYPE_U32>(this, "mCollisionMode", &mCollisionMode);
    list->addMember<VX_TYPE_F32>(this, "mGroundLevel", &mGroundLevel);
    list->addMember<VX_TYPE_F32>(this, "mGroundOffset", &mGroundOffset);
    list->addMember<VX_TYPE_F32>(this, "mGroundBlendDist", &mGroundBlendDist);
    list->addMember<VX_TYPE_F32>(this, "mCheckGroundLengthUpper", &mCheckGroundLengthUpper);
    list->addMember<VX_TYPE_F32>(this, "mCheckGroundLengthLower", &mCheckGroundLengthLower);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpCashShareIK", &mpCashShareIK, VxProperty::ATTR_REFERENCE);
    list->addMember<VX_TYPE_U32>(this, "mCashTargetJntNo", &mCashTargetJntNo);
    list->addMember<VX_TYPE_F32>(this, "mCashRange", &mCashRange);
    list->addMember<VX_TYPE_U32>(this, "col_type", &mColParam.mScrTypeMask);
    list->addMember<VX_TYPE_U32>(this, "col_group", &mColParam.mScrGroupMask);
    list->addMember<VX_TYPE_U32>(this, "col_filter", &mColParam.mAttributeMask);
}

// A code holds an axis in its low two bits, 1 to 3 for X to Z with 0 for none, and a minus sign in
// bit 4. The result is the axis up x dir in the same form, or 0 if either is missing or both share
// an axis. For dir 1 and up 2, Y x X = -Z gives 3 | 4 = 7.
u32 uCnsTinyIK::calcSideAxis(u32 dir, u32 up) {
    const u32 a = dir & 3u, b = up & 3u;
    if (a == 0 || b == 0 || a == b) return 0;
    // cross(e_b, e_a) = +-e_c: positive when a follows b in X, Y, Z order.
    const bool positive = a == b % 3u + 1u;
    const bool negated = ((dir ^ up) & 4u) != 0;
    return (6u - a - b) | (positive != negated ? 0u : 4u);
}

// Reads a signed axis code as a row of m: code 6 is the negated Y row. The row keeps the scale of
// m, so callers that need a unit vector normalize it.
VxVector4 uCnsTinyIK::axisOf(const VxMatrix& m, u32 code) {
    const u32 a = code & 3u;
    if (a == 0) return {0, 0, 0, 0};
    const VxVector4 r = ikV3(vxRow(m, static_cast<int>(a - 1)));
    return (code & 4u) ? vxScale(r, -1.0f) : r;
}

void uCnsTinyIK::setIKDir(u32 code) {
    mIKDir = static_cast<u8>(code & 7u);
    mSolveFlags = (mSolveFlags & ~7u) | calcSideAxis(mIKDir, mIKUp);
}
void uCnsTinyIK::setIKUp(u32 code) {
    mIKUp = static_cast<u8>(code & 7u);
    mSolveFlags = (mSolveFlags & ~7u) | calcSideAxis(mIKDir, mIKUp);
}
void uCnsTinyIK::setFitDir(u32 code) {
    mFitDir = static_cast<u8>(code & 7u);
    mSolveFlags = (mSolveFlags & ~0x38u) | (calcSideAxis(mFitDir, mFitUp) << 3);
}
void uCnsTinyIK::setFitUp(u32 code) {
    mFitUp = static_cast<u8>(code & 7u);
    mSolveFlags = (mSolveFlags & ~0x38u) | (calcSideAxis(mFitDir, mFitUp) << 3);
}

void uCnsTinyIK::setJointNo(u32 index, u32 number) {
    if (index >= 4) return;
    mJointNo[index] = static_cast<u8>(number);
    update();
}

// Counts joints from the root up to the first 255 or the first number the model lacks. Entries of
// joints beyond the count are left untouched, and a null joints asks for the count alone.
u32 uCnsTinyIK::countChain(uModel* model, uModel::Joint** joints) const {
    u32 n = 0;
    for (; n < 4 && model && mJointNo[n] != 255; ++n) {
        uModel::Joint* j = model->findJoint(mJointNo[n]);
        if (!j) break;
        if (joints) joints[n] = j;
    }
    return model ? n : 0;
}

void uCnsTinyIK::remove() {
    detachJoint();
    mSolveFlags &= ~SOLVE_ATTACHED;
}

void uCnsTinyIK::update() {
    remove();
    if (!mpModel) return;
    uModel::Joint* joints[4] = {};
    const u32 n = countChain(mpModel, joints);
    // The offset of joint i spans the bone that ends there, so it goes to index i - 1. Lengths are
    // stored without the model scale; the solvers multiply it in.
    for (u32 i = 1; i < n; ++i) mBoneLength[i - 1] = vxLength3(joints[i]->mOffset);
    if (n != 3 && n != 4) return;
    attachJointNo(mpModel, mJointNo[n - 1]);
    mSolveFlags |= SOLVE_ATTACHED;
}

// Only x is read, so the scale is taken to be uniform.
f32 uCnsTinyIK::modelScale() const { return mpModel ? mpModel->mScale.x : 1.0f; }

void uCnsTinyIK::apply(uModel::Joint*, uModel* model) {
    if (!mEnable) return;
    const u32 n = countChain(model, nullptr);
    if (n == 3)
        solve2Bone();
    else if (n == 4)
        solve3Bone();
    if (n == 3 || n == 4) {
        // This records that the chain had a usable count, not that a pose was written: the solver
        // may still return early, for instance on zero weight. mSolveJointNum counts joints, not
        // bones.
        mSolveFlags |= SOLVE_RAN;
        mSolveJointNum = n;
    } else {
        mSolveFlags &= ~SOLVE_RAN;
        mSolveJointNum = 0;
    }
}

// n counts bones, so the chain must have n + 1 joints. False means that the joints keep their
// animated pose; zero weight, no model and zero scale end here too.
bool uCnsTinyIK::prepare(u32 n, Frame* f) {
    f->w = mBlendWeight;
    if (f->w == 0.0f || !mpModel) return false;
    f->s = mpModel->mScale.x;
    if (f->s == 0.0f || countChain(mpModel, f->joints) != n + 1) return false;
    // Takes the lengths from the current joint translations, for chains whose bones stretch in the
    // animation. They overwrite those from update and stay until the next measurement.
    if (mAttr & ATTR_MEASURE_BONES)
        for (u32 i = 1; i <= n; ++i) mBoneLength[i - 1] = vxLength3(f->joints[i]->mTrans);
    f->p0 = ikPos3(f->joints[0]->mWorld);
    mSolvePos[0] = f->p0;
    const VxVector4 e = vxRow(f->joints[n]->mWorld, 3);
    f->t = (mAttr & ATTR_EFF_POS) ? ikV3(mEffPos) : e;
    if (mAttr & ATTR_GROUND_CHECK) checkGround(&f->t);
    // In blend mode 1 the weight moves the target: at w = 0.25, a target 8 units from the animated
    // effector becomes one 2 units away. It comes after the ground check, so the corrected target
    // is what gets blended. Mode 0 solves in full and blends rotations later.
    if (f->w != 1.0f && mBlendMode == 1) f->t = vxAdd(e, vxScale(vxSub(f->t, e), f->w));
    f->d = ikV3(vxSub(f->t, f->p0));
    f->dl = vxLength3(f->d);
    f->a = axisOf(f->joints[0]->mWorld, getIKSideAxis());
    // If the side axis lies along d the cross product is zero, nrm has no length to speak of, and
    // the bend collapses onto the line.
    f->nrm = norm3(vxCross3(f->d, f->a));
    f->u = vxCross3(f->nrm, f->d);
    return true;
}

void uCnsTinyIK::solve2Bone() {
    Frame f;
    if (!prepare(2, &f) || f.dl < kVxEpsilon) return;
    const f32 l1 = mBoneLength[0] * f.s, l2 = mBoneLength[1] * f.s;
    const VxVector4 d1 = vxScale(f.d, 1.0f / f.dl);
    VxVector4 p1, p2;
    // Out of reach: the bones lie straight toward the target and the end stops short of it.
    if (f.dl >= l1 + l2) {
        p1 = vxAdd(f.p0, vxScale(d1, l1));
        p2 = vxAdd(f.p0, vxScale(d1, l1 + l2));
    } else if (std::fabs(l1 - l2) > f.dl) {
        // Too near for a triangle: the first bone points away from the target and the second folds
        // back over it. With l1 = 2, l2 = 5 and dl = 1, the middle joint sits at -2 along the line
        // and the end at 3.
        p1 = vxSub(f.p0, vxScale(d1, l1));
        p2 = vxSub(f.p0, vxScale(d1, l1 - l2));
    } else {
        p1 = knee(f.p0, f.d, f.dl, l1, l2, f.nrm, (mAttr & ATTR_FLIP_KNEE) != 0);
        p2 = ikV3(f.t);
    }
    mSolvePos[1] = ikV3(p1);
    mSolvePos[2] = ikV3(p2);
    // Runs after the points are stored and before poseJoints reads them, so a change made to
    // mSolvePos here reaches the pose.
    if (mpCallbackObj && mCallback) mCallback(mpCallbackObj, this);
    poseJoints(2, f.joints, f.u);
    if (f.w != 1.0f && mBlendMode == 0) blendAnimation(2, f.joints);
}

void uCnsTinyIK::solve3Bone() {
    Frame f;
    if (!prepare(3, &f)) return;
    const f32 l1 = mBoneLength[0] * f.s, l2 = mBoneLength[1] * f.s, l3 = mBoneLength[2] * f.s;
    const f32 l12 = l1 + l2, len = l12 + l3;
    // With the target on the root there is no direction to solve along; the joints stay as
    // animated and the chain is flagged as pushed.
    if (f.dl <= kVxEpsilon) {
        mSolveFlags = (mSolveFlags | SOLVE_PUSH) & ~SOLVE_PULL;
        return;
    }
    VxVector4 p1, p2, p3;
    if (f.dl >= len) {
        const VxVector4 d1 = vxScale(f.d, 1.0f / f.dl);
        p1 = vxAdd(f.p0, vxScale(d1, l1));
        p2 = vxAdd(f.p0, vxScale(d1, l12));
        p3 = vxAdd(f.p0, vxScale(d1, len));
        mSolveFlags = (mSolveFlags | SOLVE_PULL) & ~SOLVE_PUSH;
    } else {
        const VxVector4 j3 = ikPos3(f.joints[3]->mWorld);
        VxVector4 e = vxSub(j3, ikPos3(f.joints[2]->mWorld));
        const VxVector4 fv = vxSub(j3, f.p0);
        // The last bone keeps its animated direction relative to the line
        // from the root to the effector while that line turns onto d.
        VxMatrix a = vxIdentity(), b = vxIdentity();
        makeAxisMatrix(&a, mIKDir, getIKSideAxis(), f.d, f.nrm, {0, 0, 0, 1});
        makeAxisMatrix(&b, mIKDir, getIKSideAxis(), fv, vxCross3(fv, f.a), {0, 0, 0, 1});
        e = ikV3(vxTransformVector(vxTransformVector(e, cnsInverse(b)), a));
        if ((mAttr & ATTR_NO_RESIST) == 0) {
            const f32 fl = vxLength3(fv), delta = fl - f.dl;
            if (delta > 0.0f) {
                // The target is nearer than the animated effector, so the last bone turns toward
                // the bend direction. With fl = 10, dl = 8 and a resist of 0.5, t = 2 / 5 = 0.4; a
                // larger resist turns it less. A resist of zero gives infinity, which the clamp
                // makes a full turn.
                const f32 t = std::fmin(std::fmax(delta / (m3BonePushResist * fl), 0.0f), 1.0f);
                const VxVector4 v = (mAttr & ATTR_FLIP_SECOND) ? vxScale(f.nrm, -1.0f) : f.nrm;
                e = ikTurn(slerpFromIdentity(ikShortestArc(norm3(e), v), std::isfinite(t) ? t : 1.0f), e);
                mSolveFlags = (mSolveFlags | SOLVE_PUSH) & ~SOLVE_PULL;
            } else if (delta < 0.0f) {
                // The target is farther, so the last bone turns toward the line to it. With fl =
                // 6, dl = 8, len = 10 and a resist of 1, t = 2 / 4 = 0.5. Here fl < dl < len, so
                // len - fl is above zero.
                const f32 t = std::fmin(std::fmax((f.dl - fl) / ((len - fl) * m3BonePullResist), 0.0f), 1.0f);
                e = ikTurn(slerpFromIdentity(ikShortestArc(norm3(e), norm3(f.d)), std::isfinite(t) ? t : 1.0f), e);
                mSolveFlags = (mSolveFlags | SOLVE_PULL) & ~SOLVE_PUSH;
            } else {
                mSolveFlags &= ~(SOLVE_PUSH | SOLVE_PULL);
            }
        }
        // With the last bone's vector e fixed, its start must lie at the target minus e. What
        // remains is a two-bone problem from the root to t2.
        const VxVector4 t2 = vxSub(ikV3(f.t), e);
        const VxVector4 d2 = vxSub(t2, f.p0);
        const f32 dl2 = vxLength3(d2);
        // Equality belongs to the folded case: for equal bones and dl2 = 0 this keeps knee from
        // dividing by zero. The end follows from e here and need not meet the target.
        if (dl2 <= l12 && dl2 <= std::fabs(l1 - l2)) {
            const VxVector4 e2 = norm3(d2);
            p1 = vxSub(f.p0, vxScale(e2, l1));
            p2 = vxSub(f.p0, vxScale(e2, l1 - l2));
            p3 = vxAdd(p2, e);
        } else if (dl2 <= l12) {
            // Crossing with u, not the raw side axis, keeps the bend plane of the original line
            // while the base moves to d2.
            const VxVector4 nrm2 = norm3(vxCross3(d2, f.u));
            p1 = knee(f.p0, d2, dl2, l1, l2, nrm2, (mAttr & ATTR_FLIP_KNEE) != 0);
            p2 = t2;
            p3 = ikV3(f.t);
        } else {
            // The first two bones straightened; a target nearer than the
            // last bone allows puts the middle joint on the line (height 0).
            p2 = knee(f.p0, f.d, f.dl, l12, l3, vxScale(f.nrm, -1.0f), (mAttr & ATTR_FLIP_SECOND) != 0);
            p1 = vxAdd(f.p0, vxScale(norm3(vxSub(p2, f.p0)), l1));
            p3 = ikV3(f.t);
        }
    }
    mSolvePos[1] = ikV3(p1);
    mSolvePos[2] = ikV3(p2);
    mSolvePos[3] = ikV3(p3);
    if (mpCallbackObj && mCallback) mCallback(mpCallbackObj, this);
    poseJoints(3, f.joints, f.u);
    if (f.w != 1.0f && mBlendMode == 0) blendAnimation(3, f.joints);
}

// Sets mGroundState to 0 for no contact, 1 for within the blend band above the ground and 2 for at
// or below it, and lifts the target only in state 2. Without contact from the segment test, the
// distance and normal keep earlier values, so read them only when the state is not 0.
u32 uCnsTinyIK::checkGround(VxVector4* t) {
    mSolveFlags &= ~SOLVE_CACHE;
    const f32 s = modelScale();
    const f32 off = mGroundOffset * s, band = mGroundBlendDist * s, y0 = t->y - off;
    mGroundState = 0;
    if (mCollisionMode == 1) {
        mGroundDist = y0 - mGroundLevel;
        mGroundNormal = {0, 1, 0, 0};
        if (mGroundDist <= 0.0f) {
            mGroundState = 2;
            mGroundDist = 0.0f;
            // With the ground at 0, an offset of 2 and a target at height 1, y0 is -1 and the
            // target rises to 2.
            t->y = mGroundLevel + off;
        } else if (mGroundDist <= band) {
            mGroundState = 1;
        }
        return mGroundState;
    }
    // The collision system answers plain segment tests: the hinted and the
    // cached tests run as one.
    const VxVector4 segment[2] = {{t->x, y0 + mCheckGroundLengthUpper, t->z, 0.0f},
                                  {t->x, y0 - mCheckGroundLengthLower, t->z, 0.0f}};
    sCollision::TriangleInfo hit;
    if (sCollision::checkLineSegment(segment, 0, &hit, mColParam) == 0) return 0;
    if (mCollisionMode == 2) mGroundHit = hit;
    mGroundDist = y0 - hit.mHitPos.y;
    mGroundNormal = ikV3(hit.mPlane);
    if (mGroundDist <= 0.0f) {
        mGroundState = 2;
        mGroundDist = 0.0f;
        t->y = hit.mHitPos.y + off;
    } else if (mGroundDist < band) {
        mGroundState = 1;
    }
    return mGroundState;
}

void uCnsTinyIK::poseJoints(u32 n, uModel::Joint* const* joints, const VxVector4& u) {
    const f32 s = modelScale();
    uModel::Joint* eff = joints[n];
    // Saved before anything is written, because fit mode 2 needs the effector's animated
    // orientation.
    const VxMatrix o = eff->mWorld;
    for (u32 i = 0; i < n; ++i) {
        VxMatrix& m = joints[i]->mWorld;
        const VxVector4 pi = mSolvePos[i], bone = vxSub(mSolvePos[i + 1], pi);
        if (mJntRotMode == 1) {
            const VxVector4 g = norm3(bone);
            // Both matrices still hold the animated pose here, since the loop runs from the root
            // and sets each position last. The shortest arc from the old bone direction to the new
            // one keeps the animated twist, which the axis matrix in the other branch replaces.
            const VxVector4 f = norm3(vxSub(ikPos3(joints[i + 1]->mWorld), ikPos3(m)));
            const VxVector4 r = ikShortestArc(f, g);
            // The rows must have unit length before they are read as a quaternion.
            if (s != 1.0f) scaleRows(&m, 1.0f / s);
            setRotation(&m, nModelMath::normalize4(nModelMath::quatMul(r, quaternionFromMatrix(m))));
            setPosition(&m, pi);
        } else {
            makeAxisMatrix(&m, mIKDir, getIKSideAxis(), bone, u, {pi.x, pi.y, pi.z, 1.0f});
        }
    }
    if (mEffRotMode == 1) {
        // Keeps the effector's animated rotation relative to its parent. The parent's rows have no
        // model scale yet, so the scale is added to the product here; the position is overwritten
        // further down. In other modes the effector starts from its animated world rotation.
        VxMatrix l = quaternionToMatrix(eff->mQuat);
        for (int k = 0; k < 3; ++k) l.m[k][3] = 0.0f;
        setPosition(&l, eff->mTrans);
        eff->mWorld = vxMul(l, joints[n - 1]->mWorld);
        if (s != 1.0f) scaleRows(&eff->mWorld, s);
    }
    // Tells the end of the method whether a fit has replaced the effector's rows and so dropped
    // their scale.
    bool rebuilt = false;
    if ((mAttr & ATTR_GROUND_FIT) == 0 || mGroundState == 0) {
        setPosition(&eff->mWorld, mSolvePos[n]);
    } else {
        // The rate is 1 on the ground and falls linearly to 0 at the top of the band: with s = 2,
        // a blend distance of 5 and a distance of 4, it is 1 - 4 / 10 = 0.6. Fit blend mode 1
        // leaves the rate as it was set from outside.
        if (mFitBlendMode != 1)
            mFitBlendRate = mGroundState == 2 || mGroundBlendDist == 0.0f || s == 0.0f
                ? 1.0f
                : 1.0f - mGroundDist / (s * mGroundBlendDist);
        // In blend mode 1 no later pass applies the weight to the rotation, so it is multiplied in
        // here.
        const f32 r = mBlendMode == 1 ? mFitBlendRate * mBlendWeight : mFitBlendRate;
        const VxVector4 nrm = mGroundNormal;
        VxMatrix& m = eff->mWorld;
        switch (mFitMode) {
            case 0: {
                VxMatrix frame = m;
                // Builds the whole orientation from the ground normal and u, so the effector's own
                // heading does not enter the target frame.
                makeAxisMatrix(&frame, mFitDir, getFitSideAxis(), nrm, u, {0, 0, 0, 1});
                if (r == 1.0f)
                    setRotation(&m, quaternionFromMatrix(frame));
                else
                    setRotation(&m, nlerp(quaternionFromMatrix(m), quaternionFromMatrix(frame), r));
                break;
            }
            case 1: {
                if (s != 1.0f) scaleRows(&m, 1.0f / s);
                // Tilts the effector just enough to bring its fit axis onto the normal, which
                // keeps its heading.
                VxVector4 q = ikShortestArc(norm3(axisOf(m, mFitDir)), nrm);
                if (r != 1.0f) q = nlerp(nModelMath::kIdentityQuat, q, r);
                setRotation(&m, nModelMath::normalize4(nModelMath::quatMul(q, quaternionFromMatrix(m))));
                break;
            }
            case 2: {
                VxMatrix animated = o;
                if (s != 1.0f) scaleRows(&animated, 1.0f / s);
                // Applies the tilt from world up to the normal to the animated orientation, so
                // level ground gives back the animated rotation.
                const VxVector4 t =
                    nModelMath::quatMul(ikShortestArc({0, 1, 0, 0}, nrm), quaternionFromMatrix(animated));
                setRotation(&m, nlerp(quaternionFromMatrix(m), t, r));
                break;
            }
            default: break;
        }
        // Every fit, mode 3 included, puts the effector on the solved end.
        setPosition(&m, mSolvePos[n]);
        rebuilt = mFitMode <= 2;
    }
    // Restores the scale last, after all reads of unscaled rows. The effector is scaled only if a
    // fit rebuilt it; otherwise its rows already carry the scale.
    if (s != 1.0f) {
        for (u32 i = 0; i < n; ++i) scaleRows(&joints[i]->mWorld, s);
        if (rebuilt) scaleRows(&eff->mWorld, s);
    }
}

void uCnsTinyIK::blendAnimation(u32 n, uModel::Joint* const* joints) {
    const f32 w = mBlendWeight;
    uModel::Joint* parent = joints[0]->getParentJoint();
    const VxMatrix p = parent ? parent->mWorld : *mpModel->getWorldMatrix(-1);
    // Runs from the effector to the root because each joint needs its parent's world matrix, which
    // must not have been made local yet.
    for (u32 i = n; i >= 1; --i) joints[i]->mWorld = vxMul(joints[i]->mWorld, cnsInverse(joints[i - 1]->mWorld));
    joints[0]->mWorld = vxMul(joints[0]->mWorld, cnsInverse(p));
    for (u32 i = 0; i <= n; ++i) {
        VxMatrix& m = joints[i]->mWorld;
        // Blends only the rotations, from the animated local one toward the solved one by w; the
        // solved local positions stay. At a partial weight the effector therefore need not lie on
        // the line between its animated and solved places.
        setRotation(&m, nlerp(joints[i]->mQuat, quaternionFromMatrix(m), w));
        m.m[3][3] = 1.0f;
    }
    // World matrices are rebuilt from the root outward, the reverse of the order above, since each
    // product needs its parent finished.
    joints[0]->mWorld = vxMul(joints[0]->mWorld, p);
    for (u32 i = 1; i <= n; ++i) joints[i]->mWorld = vxMul(joints[i]->mWorld, joints[i - 1]->mWorld);
}
