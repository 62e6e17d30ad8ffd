// The full-body IK solve: the capture of the target's pose, the trunk
// passes, the trunk output and the rotation functions they share.

#include <cmath>

#include "engine/animation/uFullbodyIKHuman2.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxQuaternion.h"
#include "engine/math/VxVectorOps.h"

namespace {

constexpr VxVector4 kIdentityQuat{0, 0, 0, 1};

// The transpose inverts the rotation only while rows 0-2 are orthonormal, so callers pass built
// frames or normalized matrices. An unturned frame at (5, 0, 0) gives position (-5, 0, 0).
VxMatrix solveRigidInverse(const VxMatrix& m) {
    VxMatrix r = vxIdentity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = m.m[j][i];
    const VxVector4 t = vxRow(m, 3);
    for (int j = 0; j < 3; ++j) r.m[3][j] = -vxDot3(t, vxRow(m, j));
    return r;
}

// Rows 0-2 divided by their four-component lengths (a zero row stays).
void normalizeRows(VxMatrix* m) {
    // Stripping the scale lets the matrices be inverted by transposing and turned into
    // quaternions. Row 3, the position, is not touched.
    for (int r = 0; r < 3; ++r) {
        const VxVector4 row = vxRow(*m, r);
        const f32 len = vxLength4(row);
        if (len > 0.0f) vxSetRow(*m, r, vxScale(row, 1.0f / len));
    }
}

// (p.xyz, w) x m, all four components.
VxVector4 times4(const VxVector4& p, f32 w, const VxMatrix& m) {
    VxVector4 h;
    // The result is written by index from x on, so x, y, z and w must be consecutive floats in
    // VxVector4.
    f32* out = &h.x;
    for (int c = 0; c < 4; ++c) out[c] = p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + w * m.m[3][c];
    return h;
}

// The point with the homogeneous divide; w 0 gives (0, 0, 0).
VxVector4 divided(const VxVector4& h) {
    if (h.w == 0.0f) return {0, 0, 0, 0};
    const f32 k = 1.0f / h.w;
    return {h.x * k, h.y * k, h.z * k, 0.0f};
}

VxVector4 pos(const VxMatrix& m) { return {m.m[3][0], m.m[3][1], m.m[3][2], 0.0f}; }

void setPos(VxMatrix* m, const VxVector4& p) { vxSetRow(*m, 3, {p.x, p.y, p.z, 1.0f}); }

VxVector4 solveAdd3(const VxVector4& a, const VxVector4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, 0.0f}; }
VxVector4 solveSub3(const VxVector4& a, const VxVector4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
VxVector4 solveScale3(const VxVector4& a, f32 s) { return {a.x * s, a.y * s, a.z * s, 0.0f}; }

}  // namespace

// ---- Shared frame helper ----

void matrixFromUpAndSide(VxMatrix* out, const VxVector4& up, const VxVector4& side, const VxVector4& position) {
    // up is kept exactly and side is only a hint, since x is rebuilt from the other two. Side (1,
    // 0, 0) with up (0, 1, 0) gives z (0, 0, 1) and x (1, 0, 0).
    const VxVector4 u = vxXYZ(up);
    const VxVector4 z = vxCross3(vxXYZ(side), u);
    // When side and up are parallel or zero, rows 0-2 keep what the caller's matrix already held;
    // the position is still written.
    if (vxLengthSq3(z) >= kVxEpsilon) {
        const VxVector4 yn = vxNormalize3(u);
        const VxVector4 zn = vxNormalize3(z);
        const VxVector4 xn = vxCross3(yn, zn);
        vxSetRow(*out, 0, {xn.x, xn.y, xn.z, 0.0f});
        vxSetRow(*out, 1, {yn.x, yn.y, yn.z, 0.0f});
        vxSetRow(*out, 2, {zn.x, zn.y, zn.z, 0.0f});
    }
    vxSetRow(*out, 3, position);
}

// ---- Rotation functions ----

VxVector4 quatSlerpApprox(const VxVector4& a, const VxVector4& b, f32 t) {
    // The polynomials stand in for sin(u * angle) / sin(angle), with d the cosine of the angle, so
    // no trigonometry and no special case for nearly equal inputs is needed. At d = 0 and u = 0.5
    // the weight is about 0.707, and at d = 1 it is about u. The result is only nearly of unit
    // length.
    f32 d = vxDot4(a, b);
    f32 s = 1.0f;
    // q and -q are the same rotation. Flipping one takes the shorter way and keeps 1 + d at 1 or
    // more for the division.
    if (d < 0.0f) d = -d, s = -1.0f;
    const f32 k = 1.0f / (1.0f + d);
    const f32 e = ((0.0058487062f * d - 0.015671898f) * d + 0.014189627f) * d - 0.004354103f;
    const f32 f = ((0.10792796f - 0.014393978f * d) * d - 0.1730437f) * d + 0.07949824f;
    const f32 g = ((0.08610324f - 0.03465123f * d) * d + 0.5945658f) * d - 0.6461396f;
    const f32 h = ((0.043199494f * d - 0.17836577f) * d + 0.56429297f) * d + 1.5709944f;
    auto weight = [&](f32 u) {
        const f32 u2 = u * u;
        return (((e * u2 + f) * u2 + g) * u2 + h) * u * k;
    };
    const f32 wa = weight(1.0f - t), wb = s * weight(t);
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

// Finds the shortest turn between the two directions, then goes the fraction t of the way from
// identity. Lengths of from and to do not matter, and one too short to have a direction gives
// identity. out is also returned so that the call can sit inside a quaternionMultiply.
VxVector4* uFullbodyIKHuman2::partialArcRotation(VxVector4* out, const VxVector4& from, const VxVector4& to, f32 t) {
    const f32 lf = vxLengthSq3(from), lt = vxLengthSq3(to);
    if (lf < kVxEpsilon || lt < kVxEpsilon) {
        *out = kIdentityQuat;
        return out;
    }
    const VxVector4 f = solveScale3(from, 1.0f / std::sqrt(lf));
    const VxVector4 g = solveScale3(to, 1.0f / std::sqrt(lt));
    const f32 c = vxDot3(f, g);
    VxVector4 q;
    // Near 180 degrees r below tends to 0 and the division would blow up, so a half turn about a
    // perpendicular axis is used.
    if (c < -0.999f) {
        // The helper axis must not be parallel to f. A tiny x component makes the x axis nearly
        // perpendicular, a tiny y does the same for y, and otherwise f cannot lie along z. For f =
        // (0, 0, 1) the helper is x and the turn axis is y.
        VxVector4 aux{0, 0, 1, 0};
        if (std::fabs(f.x) < 0.01f)
            aux = {1, 0, 0, 0};
        else if (std::fabs(f.y) < 0.01f)
            aux = {0, 1, 0, 0};
        const VxVector4 n = vxNormalize3(vxCross3(f, aux));
        const f64 half = static_cast<f64>(kVxHalfPi);
        const f32 sh = static_cast<f32>(std::sin(half)), ch = static_cast<f32>(std::cos(half));
        q = {n.x * sh, n.y * sh, n.z * sh, ch};
    } else {
        // r is twice the cosine of the half angle, which gives the quaternion without
        // trigonometry. At a right angle c = 0, r = 1.414, and both w and the vector's length are
        // 0.707.
        const f32 r = std::sqrt(2.0f * (1.0f + c));
        const VxVector4 x = vxCross3(f, g);
        q = {x.x / r, x.y / r, x.z / r, r * 0.5f};
    }
    *out = quatSlerpApprox(kIdentityQuat, q, t);
    return out;
}

// Rotates the offset from c by the quaternion and adds c back. p is read before out is written, so
// callers may pass the same vector for both.
VxVector4* uFullbodyIKHuman2::rotateAroundPivot(VxVector4* out, const VxVector4& p, const VxVector4& c,
                                                const VxVector4& q) {
    const VxVector4 v = solveSub3(p, c);
    const f32 len = vxLength4(q);
    // Written as a negation so that a NaN length is caught as well.
    if (!(len > 0.0f)) {  // no rotation to speak of: the point stays
        *out = vxXYZ(p);
        return out;
    }
    // The turns come from quatSlerpApprox and products of its results, which drift from unit
    // length; without this the offset would stretch or shrink.
    const VxVector4 n = vxScale(q, 1.0f / len);
    const VxVector4 u{n.x, n.y, n.z, 0.0f};
    const VxVector4 t = solveScale3(vxCross3(u, v), 2.0f);
    const VxVector4 r = solveAdd3(solveAdd3(v, solveScale3(t, n.w)), vxCross3(u, t));
    *out = solveAdd3(c, r);
    return out;
}

// ---- Preparation ----

void uFullbodyIKHuman2::captureNode(u32 n, u32 fallback) {
    // An unassigned node copies the fallback's mWMat, so the fallback has to be captured before
    // the nodes that rest on it.
    Node& node = mNode[n];
    if (node.mAssigned) {
        const Joint* joint = mpTargetModel->findJoint(node.mJntNo & 0xFFu);
        if (!joint) return;  // the bound joint is gone: the node keeps its values
        VxMatrix m = joint->mWorld;
        normalizeRows(&m);
        node.mOrgMat = m;
        node.mWMat = m;
        // With its effector on the pose itself, an idle node is not moved by the blending whatever
        // its mBlend. An active node keeps its goal.
        if (!node.mActive) node.mEff = m;
        writeRigJoint(node.mFBIKJntNo, node.mWMat);
    } else {
        const VxMatrix& f = mNode[fallback].mWMat;
        node.mOrgMat = f;
        node.mWMat = f;
        writeRigJoint(node.mFBIKJntNo, f);
    }
}

// Refreshes mEff before the solve. An active node follows its target model, and keeps its present
// effector when there is no active model or the joint is not found. An idle one gets the offset
// point of its current pose.
void uFullbodyIKHuman2::updateEffector(Node* node) {
    if (node->mActive) {
        uModel* target = node->mpEffTgtModel;
        if (!target || !target->isActive()) return;
        const VxMatrix* source = target->getWorldMatrix(-1);
        if (node->mEffTgtJntNo != 255) {
            const Joint* joint = target->findJoint(node->mEffTgtJntNo & 0xFFu);
            if (!joint) return;
            source = &joint->mWorld;
        }
        // Without alignment only the position follows the source, and the effector keeps its own
        // rotation.
        if (node->mEffTgtAlign) {
            VxMatrix m = *source;
            normalizeRows(&m);
            node->mEff = m;
        } else {
            vxSetRow(node->mEff, 3, vxRow(*source, 3));
        }
        return;
    }
    // blendEffectors takes the same offset off again in the effector's frame, so an idle limb end
    // with a freshly captured effector comes back to its own position.
    const VxVector4 p = times4(node->mEffOffset, 1.0f, node->mWMat);
    if (p.w == 0.0f)
        vxSetRow(node->mEff, 3, {0, 0, 0, 1});
    else
        vxSetRow(node->mEff, 3, {p.x / p.w, p.y / p.w, p.z / p.w, 1.0f});
}

// Sets up what solveBody reads: node poses, effectors, the upper and lower body frames and the
// parts' matrices relative to them. It has to run before each solve, because the solve overwrites
// the working matrices, frames and relative matrices.
void uFullbodyIKHuman2::prepareSolve() {
    for (u32 n = 0; n <= 12; ++n) captureNode(n, kModelNode);
    // Pairs of node and fallback, in an order that captures each fallback first. With no spine
    // node assigned, 17 copies 22, 18 copies 17 and so on up to 21, so the whole chain collapses
    // onto the upper body's pose.
    static constexpr u8 kOptional[][2] = {{15, 1},  {16, 4},  {22, 0},  {23, 0},  {17, 22}, {18, 17},
                                          {19, 18}, {20, 19}, {21, 20}, {14, 21}, {13, 14}};
    for (const auto& o : kOptional) captureNode(o[0], o[1]);

    const Joint* head = mpTargetModel->findJoint(mNode[13].mJntNo & 0xFFu);
    // Without the head joint the preparation ends here, and the frames and relative matrices below
    // keep their earlier values.
    if (!head) return;
    Node& look = mNode[kLookAtNode];
    const VxMatrix& h = head->mWorld;
    look.mOrgMat = h;
    // The default look-at point lies 100 units along the head's row 2: a head at (0, 160, 0) with
    // row 2 (0, 0, 1) looks at (0, 160, 100).
    vxSetRow(look.mOrgMat, 3, vxAdd(vxRow(h, 3), vxScale(vxRow(h, 2), 100.0f)));
    look.mWMat = look.mOrgMat;
    if (!look.mActive) look.mEff = look.mWMat;

    // Comes after the capture because the idle branch builds on the fresh mWMat.
    for (u32 n : {3u, 6u, 9u, 12u, 0u, 25u}) updateEffector(&mNode[n]);

    const VxMatrix tw = *mpTargetModel->getWorldMatrix(-1);
    Node& model = mNode[kModelNode];
    model.mWMat = model.mOrgMat = model.mEff = tw;

    mPos = vxXYZ(mpTargetModel->mPos);
    mQuat = mpTargetModel->mQuat;
    // The rig has no parent: its local matrix is its world matrix, and the
    // joint update below starts from it.
    mLocalMatrix = tw;
    mWorldMatrix = tw;

    mRootOrgMat = mNode[0].mOrgMat;

    const VxVector4 rs = pos(mNode[1].mWMat), ls = pos(mNode[4].mWMat);
    const VxVector4 rh = pos(mNode[7].mWMat), lh = pos(mNode[10].mWMat);
    const VxVector4 shoulders = solveScale3(solveAdd3(rs, ls), 0.5f);
    const VxVector4 hips = solveScale3(solveAdd3(rh, lh), 0.5f);
    const VxVector4 root = pos(mNode[0].mOrgMat);
    // Up runs from the middle of the hips to the middle of the shoulders and side from right to
    // left shoulder, so the frame describes the trunk's real lean rather than one joint's axes.
    // The origin is the root.
    matrixFromUpAndSide(&mBodyFrame, solveSub3(shoulders, hips), solveSub3(ls, rs), {root.x, root.y, root.z, 1.0f});

    Node& chest = mNode[24];
    // The chest is not captured from a joint: it takes the body frame's rotation at the middle of
    // the shoulders.
    chest.mOrgMat = mBodyFrame;
    setPos(&chest.mOrgMat, shoulders);
    chest.mWMat = chest.mOrgMat;
    if (!chest.mActive) chest.mEff = chest.mWMat;
    writeRigJoint(2, chest.mWMat);

    // Rotation of node 23 at the root's position, so the legs' half can turn apart from the upper
    // body.
    mLowerBodyFrame = mNode[23].mOrgMat;
    vxSetRow(mLowerBodyFrame, 3, vxRow(mRootOrgMat, 3));

    // Each part is stored as its world matrix times the inverse frame. Multiplying by a turned
    // frame later gives the part's new world matrix with its place in the trunk unchanged.
    const VxMatrix inv = solveRigidInverse(mBodyFrame);
    mChestRel = vxMul(chest.mWMat, inv);
    mRCollarRel = vxMul(mNode[15].mWMat, inv);
    mLCollarRel = vxMul(mNode[16].mWMat, inv);
    for (u32 k = 0; k < 5; ++k) mSpineRel[k] = vxMul(mNode[17 + k].mWMat, inv);
    mUpperBodyRel = vxMul(mNode[22].mWMat, inv);
    mLowerBodyRel = vxMul(mNode[23].mWMat, solveRigidInverse(mLowerBodyFrame));

    syncJointsFromWorld();
}

// Derives each joint's local rotation and translation from its world matrix; scale is dropped.
void uFullbodyIKHuman2::rebuildLocalPose() {
    Joint* joints = getJoints();
    const u32 count = getJointNum();
    if (!joints) return;
    // A separate pass, because the loop below inverts the parents' matrices, and a parent must
    // already be free of scale wherever it stands in the array.
    for (u32 i = 0; i < count; ++i) normalizeRows(&joints[i].mWorld);
    VxMatrix unit = mWorldMatrix;
    normalizeRows(&unit);
    for (u32 i = 0; i < count; ++i) {
        Joint& j = joints[i];
        const Joint* parent = j.getParentJoint();
        // Joints without a parent are taken relative to the unit itself. Unturned, a parent at (0,
        // 100, 0) and a child at (0, 150, 0) give the local position (0, 50, 0).
        const VxMatrix local = vxMul(j.mWorld, solveRigidInverse(parent ? parent->mWorld : unit));
        j.mQuat = quaternionFromRows(local);
        j.mTrans = pos(local);
    }
}

// ---- The trunk passes ----

struct uFullbodyIKHuman2::SolveState {
    VxMatrix M;  // the body frame at entry
    // Points in the coordinates of M, moved pass by pass. P is the pivot and starts with S3 at
    // node 23; S1 is node 22, S2 the chest, S10 and S20 the collars, S11 and S21 the shoulders,
    // S30 and S40 the hips, S6 the spine.
    VxVector4 P, S1, S2, S3, S10, S11, S20, S21, S30, S40, S6[5];
    // Turns summed over the passes, identity at the start; outputPose applies them to the
    // matrices.
    VxVector4 Xup, Xlow, Xrc, Xlc, Xsup, Xs[5];
    bool slot[6];  // upper, spine 0-4
};

// Effectors blended into the working matrices.
void uFullbodyIKHuman2::blendEffectors() {
    // mWMat is both input and output, so this may run only once per capture; a second run would
    // move the nodes further towards their effectors.
    for (u32 i = 0; i < kNodeNum; ++i) {
        Node& n = mNode[i];
        const f32 b = n.mBlend;
        VxMatrix e = n.mEff;
        // A limb effector marks the offset point, not the node itself, so the offset is taken off
        // in the effector's frame. With offset (0, 0, 10) and an unturned effector at (0, 0, 50),
        // the node's goal is (0, 0, 40).
        if (i == 3 || i == 6 || i == 9 || i == 12) {
            const VxVector4 off{-n.mEffOffset.x, -n.mEffOffset.y, -n.mEffOffset.z, 0.0f};
            const VxVector4 p = times4(off, 1.0f, e);
            const VxVector4 t = divided(p);
            setPos(&e, t);
        }
        const VxVector4 qw = quaternionFromRows(n.mWMat);
        VxVector4 qe = quaternionFromRows(e);
        // Opposite signs can describe nearly the same rotation; blending them unflipped would go
        // the long way or cancel out.
        if (vxDot4(qw, qe) < 0.0f) qe = vxScale(qe, -1.0f);
        VxVector4 q = vxAdd(qw, vxScale(vxSub(qe, qw), b));
        const f32 len = vxLength4(q);
        q = len > 0.0f ? vxScale(q, 1.0f / len) : kIdentityQuat;
        const VxVector4 tw = pos(n.mWMat), te = pos(e);
        n.mWMat = quaternionFrame(q);
        setPos(&n.mWMat, solveAdd3(tw, solveScale3(solveSub3(te, tw), b)));
    }
}

// Reach lengths of the four limbs from the captured pose.
void uFullbodyIKHuman2::reachLengths(f32 reach[4]) const {
    static constexpr u8 kLimbNodes[4][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
    for (u32 l = 0; l < 4; ++l) {
        const Node& r = mNode[kLimbNodes[l][0]];
        const Node& m = mNode[kLimbNodes[l][1]];
        const Node& e = mNode[kLimbNodes[l][2]];
        const VxVector4 orr = pos(r.mOrgMat), om = pos(m.mOrgMat), oe = pos(e.mOrgMat);
        // Both bone lengths added: how far the end can get from the limb's root when straight.
        const f32 full = vxLength3(solveSub3(oe, om)) + vxLength3(solveSub3(om, orr));
        reach[l] = full;
        if (e.mResist != 0.0f) {
            const f32 d0 = vxLength3(solveSub3(oe, orr));
            // Resistance shortens the reach so that the body is pulled before the limb is
            // straight, yet never below the captured distance d0. With full 60, d0 40, the goal at
            // 70 and resist 0.5, len is 40 + 30 * 0.5 = 55, so the limb counts as short by 15
            // instead of 10. Resist 1 holds it at 40.
            const f32 len = d0 + (vxLength3(solveSub3(pos(e.mWMat), orr)) - d0) * (1.0f - e.mResist);
            if (d0 > len || full > len) reach[l] = d0 > len ? d0 : len;
        }
    }
}

// The share of each spine slot (upper, then spine 0-4) in the upper body's
// turn, and the whole turn's share (0 without a slot turning).
void uFullbodyIKHuman2::spineWeights(SolveState& s, f32 weight[6], f32* full) const {
    const f32 rates[6] = {mSpineUpperRotRate, mSpine0RotRate, mSpine1RotRate,
                          mSpine2RotRate,     mSpine3RotRate, mSpine4RotRate};
    s.slot[0] = mSpineUpperRotRate != 0.0f;
    // A spine joint needs both a rate and a bound joint; the upper slot needs just a rate.
    for (u32 k = 0; k < 5; ++k) s.slot[k + 1] = rates[k + 1] != 0.0f && mNode[17 + k].mAssigned;
    if (mUseSpineRot) {
        f32 sum = 0.0f;
        for (u32 k = 0; k < 6; ++k)
            if (s.slot[k]) sum += rates[k];
        // With a zero sum the caller's zeros stay, and the upper body does not turn. Otherwise
        // active rates of 0.5, 0.5 and 1 become 0.25, 0.25 and 0.5. Inactive slots may get a
        // weight too, but turnUpperBody does not read it.
        if (sum != 0.0f) {
            for (u32 k = 0; k < 6; ++k) weight[k] = rates[k] / sum;
            *full = 1.0f;
        }
    }
}

// One pass's turn S of the upper body over the spine slots (K, by their
// weights) and the points it carries; the turn of the upper pivot.
VxVector4 uFullbodyIKHuman2::turnUpperBody(SolveState& s, const VxVector4& S, const f32 weight[6], f32 full,
                                           VxVector4 K[6]) const {
    VxVector4 Qp;
    VxVector4* const carried[5] = {&s.S11, &s.S21, &s.S10, &s.S20, &s.S2};
    if (mUseSpineRot) {
        // Inactive slots keep the identity the caller put in K.
        for (u32 k = 0; k < 6; ++k)
            if (s.slot[k]) K[k] = quatSlerpApprox(kIdentityQuat, S, weight[k]);
        Qp = quatSlerpApprox(kIdentityQuat, S, full);
        VxVector4 old[5];
        // Each link is rotated about its predecessor's old place, which the loop has by then
        // overwritten in S6.
        for (u32 k = 0; k < 5; ++k) old[k] = s.S6[k];
        rotateAroundPivot(&s.S6[0], old[0], s.S1, K[0]);
        VxVector4 C = K[0];
        for (u32 k = 0; k < 4; ++k) {
            // C gathers the turns from the bottom up, so each link carries its own share and those
            // of the links below it.
            if (s.slot[k + 1]) C = quaternionMultiply(K[k + 1], C);
            VxVector4 r;
            rotateAroundPivot(&r, old[k + 1], old[k], C);
            // The predecessor's displacement is added so that the distance between neighbouring
            // spine points stays the same.
            s.S6[k + 1] = solveAdd3(r, solveSub3(s.S6[k], old[k]));
        }
        // Collars, shoulders and chest ride on the last spine point: they take the full turn about
        // its old place and then its displacement.
        const VxVector4 shift = solveSub3(s.S6[4], old[4]);
        for (VxVector4* pt : carried) {
            rotateAroundPivot(pt, *pt, old[4], Qp);
            *pt = solveAdd3(*pt, shift);
        }
    } else {
        Qp = S;
        for (VxVector4* pt : carried) rotateAroundPivot(pt, *pt, s.S1, S);
    }
    return Qp;
}

// One pass's pull of the legs: each active foot out of reach turns the lower
// body (A) and, by the sync rate, the upper body (B) towards it and moves
// the pivot after it.
void uFullbodyIKHuman2::pullByLegs(SolveState& s, const VxVector4& p0, const VxVector4& t32, const VxVector4& t42,
                                   const f32 reach[4], VxVector4* A, VxVector4* B) {
    VxVector4 q;
    for (u32 side = 0; side < 2; ++side) {
        const Node& end = mNode[side == 0 ? 9 : 12];
        if (!end.mActive) continue;
        const f32 b = end.mBlend;
        const VxVector4& hip = side == 0 ? s.S30 : s.S40;
        const VxVector4 to = solveSub3(side == 0 ? t32 : t42, hip);
        const f32 L = reach[2 + side];
        const f32 dist = vxLength3(to), e = dist - L;
        if (!(e > 0.0f)) continue;
        // The turn grows with the missing length and is capped: a reach of 80 and a foot 100 away
        // give e = 20 and r = 0.25.
        const f32 r = e / L < 1.0f ? e / L : 1.0f;
        const VxVector4 from = solveSub3(hip, p0);
        *A = quaternionMultiply(*partialArcRotation(&q, from, to, mLowerBodyRotRate * r * b), *A);
        *B = quaternionMultiply(*partialArcRotation(&q, from, to, mUpperBodySyncRate * mLowerBodyRotRate * r * b), *B);
        mState |= side == 0 ? STATE_RLEG : STATE_LLEG;
        // The step has length e before the rates, so with blend and rate 1 a foot 100 away with
        // reach 80 pulls the pivot 20 units, just enough to close the gap.
        s.P = solveAdd3(s.P, solveScale3(to, b * mLowerBodyTransRate * (e / dist)));
    }
}

// Needs prepareSolve first. Nodes are blended towards their effectors, the trunk's points are
// taken into body coordinates, and each pass turns and shifts them towards the goals; outputPose
// then rebuilds the trunk matrices from the summed turns. mState collects which limbs pulled and
// whether the waist limit acted.
void uFullbodyIKHuman2::solveBody() {
    mState = 0;

    blendEffectors();

    f32 reach[4];
    reachLengths(reach);

    SolveState s;
    // A copy, because outputPose replaces mBodyFrame while still needing the frame at entry.
    s.M = mBodyFrame;
    const VxMatrix& M = s.M;
    const VxVector4 origin = pos(M);
    auto local = [&](const VxVector4& p) {
        const VxVector4 v = solveSub3(p, origin);
        // Dot products with the rows undo the frame, which holds because its rows are orthonormal.
        return VxVector4{vxDot3(v, vxRow(M, 0)), vxDot3(v, vxRow(M, 1)), vxDot3(v, vxRow(M, 2)), 0.0f};
    };
    s.P = s.S3 = local(pos(mNode[23].mWMat));
    s.S1 = local(pos(mNode[22].mWMat));
    s.S2 = pos(mChestRel);
    s.S10 = local(pos(mNode[15].mWMat));
    s.S11 = local(pos(mNode[1].mWMat));
    s.S20 = local(pos(mNode[16].mWMat));
    s.S21 = local(pos(mNode[4].mWMat));
    s.S30 = local(pos(mNode[7].mWMat));
    s.S40 = local(pos(mNode[10].mWMat));
    for (u32 k = 0; k < 5; ++k) s.S6[k] = local(pos(mNode[17 + k].mWMat));
    // Goals stay fixed during the passes while the points in s move towards them. The o values
    // come from the captured pose and give the directions to turn from.
    const VxVector4 t13 = local(pos(mNode[3].mWMat)), t23 = local(pos(mNode[6].mWMat));
    const VxVector4 t32 = local(pos(mNode[9].mWMat)), t42 = local(pos(mNode[12].mWMat));
    const VxVector4 t0 = local(pos(mNode[0].mWMat)), t70 = local(pos(mNode[kLookAtNode].mWMat));
    const VxVector4 o13 = local(pos(mNode[3].mOrgMat)), o23 = local(pos(mNode[6].mOrgMat));
    const VxVector4 o70 = local(pos(mNode[kLookAtNode].mOrgMat));
    const f32 feet = (t32.y + t42.y) * 0.5f;

    // Spine slots: upper, then spine 0-4.
    f32 weight[6] = {};
    f32 full = 0.0f;
    spineWeights(s, weight, &full);

    s.Xup = s.Xlow = s.Xrc = s.Xlc = s.Xsup = kIdentityQuat;
    for (VxVector4& x : s.Xs) x = kIdentityQuat;

    // World-vertical component removed from a body-local vector.
    auto flatten = [&](const VxVector4& v) {
        if (!mLookAtWorldCoordRot) return VxVector4{v.x, 0.0f, v.z, 0.0f};
        // The vector is taken to the world as a point, set to the origin's height and brought
        // back, so the look-at turn stays level in the world even when the trunk leans.
        VxVector4 w = divided(times4(v, 1.0f, M));
        w.y = origin.y;
        return local(w);
    };

    VxVector4 q;
    for (u32 pass = 0; pass < mIteration; ++pass) {
        // Turns and pulls are measured from the pivot at the start of the pass, so a limb's pull
        // on s.P does not change the directions used for the next limb.
        const VxVector4 p0 = s.P;
        VxVector4 U = kIdentityQuat, LS = kIdentityQuat, A = kIdentityQuat, B = kIdentityQuat;
        VxVector4 LU = kIdentityQuat, LL = kIdentityQuat, Rc = kIdentityQuat, Lc = kIdentityQuat;
        VxVector4 K[6] = {kIdentityQuat, kIdentityQuat, kIdentityQuat, kIdentityQuat, kIdentityQuat, kIdentityQuat};

        // Arms: pass 0 turns the collars, later passes pull the body.
        for (u32 side = 0; side < 2; ++side) {
            const Node& end = mNode[side == 0 ? 3 : 6];
            if (!end.mActive) continue;
            const f32 b = end.mBlend;
            const VxVector4& shoulder = side == 0 ? s.S11 : s.S21;
            const VxVector4 to = solveSub3(side == 0 ? t13 : t23, shoulder);
            // With mIteration at 1 the arms therefore never pull the body.
            if (pass > 0) {
                const f32 dist = vxLength3(to), e = dist - reach[side];
                if (e > 0.0f) {
                    const f32 r = e / reach[side] < 1.0f ? e / reach[side] : 1.0f;
                    const VxVector4 from = solveSub3(shoulder, p0);
                    U = quaternionMultiply(*partialArcRotation(&q, from, to, r * mUpperBodyRotRate * b), U);
                    LS = quaternionMultiply(
                        *partialArcRotation(&q, from, to, mLowerBodySyncRate * mUpperBodyRotRate * r * b), LS);
                    mState |= side == 0 ? STATE_RARM : STATE_LARM;
                    s.P = solveAdd3(s.P, solveScale3(to, b * mUpperBodyTransRate * (e / dist)));
                }
                continue;
            }
            const f32 rot = side == 0 ? mRCollarRotBlend : mLCollarRotBlend;
            if (rot == 0.0f) continue;
            VxVector4 qc;
            // The turn that takes the captured hand direction, seen from the shoulder, to the goal
            // direction.
            partialArcRotation(&qc, solveSub3(side == 0 ? o13 : o23, shoulder), to, b * rot);
            const f32 y = qc.y, z = qc.z;
            f32 f = 0.0f, u = 0.0f;
            // The sign of y tells front from back and the sign of z up from down; they are
            // mirrored between the sides, hence the swapped tests.
            if (side == 0) {
                f = y > 0.0f ? mRCollarFrontBlend : (y < 0.0f ? mRCollarBackBlend : 0.0f);
                u = z > 0.0f ? mRCollarDownBlend : (z < 0.0f ? mRCollarUpBlend : 0.0f);
            } else {
                f = y < 0.0f ? mLCollarFrontBlend : (y > 0.0f ? mLCollarBackBlend : 0.0f);
                u = z < 0.0f ? mLCollarDownBlend : (z > 0.0f ? mLCollarUpBlend : 0.0f);
            }
            const f32 ay = std::fabs(y), az = std::fabs(z);
            // Mixes the two blends by how much of the turn lies on each axis. y = 0.3 and z = 0.1
            // weigh f by 0.75 and u by 0.25; with f = 1 and u = 0.5 the collar takes 0.875 of the
            // turn. The zero test avoids 0 / 0.
            const f32 dw = ay + az == 0.0f ? 0.0f : (1.0f - ay / (ay + az)) * u + (ay / (ay + az)) * f;
            (side == 0 ? Rc : Lc) = quatSlerpApprox(kIdentityQuat, qc, dw);
        }

        // Legs, every pass.
        pullByLegs(s, p0, t32, t42, reach, &A, &B);

        // Root goal.
        if (mNode[0].mActive) {
            const VxVector4 v = solveSub3(t0, p0);
            if (vxLength3(v) > 0.0f) s.P = solveAdd3(s.P, solveScale3(v, mNode[0].mBlend * mLowerBodyTransRate));
        }

        // Look-at.
        if (mNode[kLookAtNode].mActive) {
            const f32 b = mNode[kLookAtNode].mBlend;
            const VxVector4 from = flatten(solveSub3(o70, p0)), to = flatten(solveSub3(t70, p0));
            LU = quaternionMultiply(*partialArcRotation(&q, from, to, mUpperBodyLookAtRate * b), LU);
            LL = quaternionMultiply(*partialArcRotation(&q, from, to, mLowerBodyLookAtRate * b), LL);
        }

        // Waist height.
        if (mWaistHeightLimit >= 0.0f && s.P.y < feet + mWaistHeightLimit) {
            s.P.y = feet + mWaistHeightLimit;
            mState |= STATE_WAIST;
        }

        // Collars.
        if (mRCollarRotBlend != 0.0f) rotateAroundPivot(&s.S11, s.S11, s.S10, Rc);
        if (mLCollarRotBlend != 0.0f) rotateAroundPivot(&s.S21, s.S21, s.S20, Lc);

        // Upper body.
        const VxVector4 Qp = turnUpperBody(s, quaternionMultiply(LU, quaternionMultiply(B, U)), weight, full, K);

        // Lower body.
        const VxVector4 Lw = quaternionMultiply(LL, quaternionMultiply(LS, A));
        // The hips turn about S3 before the translation below, while S3 is still at the pivot's
        // old place.
        rotateAroundPivot(&s.S30, s.S30, s.S3, Lw);
        rotateAroundPivot(&s.S40, s.S40, s.S3, Lw);

        // Translation of the whole trunk by the pivot's move.
        const VxVector4 d = solveSub3(s.P, p0);
        for (VxVector4* pt : {&s.S1, &s.S2, &s.S3, &s.S10, &s.S11, &s.S20, &s.S21, &s.S30, &s.S40})
            *pt = solveAdd3(*pt, d);
        for (VxVector4& pt : s.S6) pt = solveAdd3(pt, d);

        // Each pass's turn goes on the left of the sum, in the order in which the points were
        // turned.
        s.Xup = quaternionMultiply(Qp, s.Xup);
        s.Xlow = quaternionMultiply(Lw, s.Xlow);
        s.Xrc = quaternionMultiply(Rc, s.Xrc);
        s.Xlc = quaternionMultiply(Lc, s.Xlc);
        s.Xsup = quaternionMultiply(K[0], s.Xsup);
        for (u32 k = 0; k < 5; ++k) s.Xs[k] = quaternionMultiply(K[k + 1], s.Xs[k]);
    }

    outputPose(s);
}

// ---- The trunk output ----

void uFullbodyIKHuman2::outputPose(SolveState& s) {
    const VxMatrix M = s.M;
    const VxVector4 pw = divided(times4(s.P, 1.0f, M));
    setPos(&mRootOrgMat, pw);

    // The relative matrices are changed in place, so prepareSolve must rebuild them before another
    // solve, or the turns would add up.
    mRCollarRel = vxMul(mRCollarRel, quaternionFrame(s.Xrc));
    mLCollarRel = vxMul(mLCollarRel, quaternionFrame(s.Xlc));

    Node& chest = mNode[24];
    Node& rcollar = mNode[15];
    Node& lcollar = mNode[16];
    if (mUseSpineRot) {
        const VxMatrix up = quaternionFrame(s.Xup);
        mChestRel = vxMul(mChestRel, up);
        // The passes have already moved this point, so its position replaces the one the product
        // gave.
        setPos(&mChestRel, s.S2);
        mRCollarRel = vxMul(mRCollarRel, up);
        mLCollarRel = vxMul(mLCollarRel, up);
        // With spine rotation the body frame takes just the upper slot's turn; the spine matrices
        // carry the rest.
        mBodyFrame = vxMul(quaternionFrame(s.Xsup), M);
        setPos(&mBodyFrame, pw);
        VxVector4 C = s.Xsup;
        for (u32 k = 0; k < 5; ++k) {
            // The same bottom-up chain as in turnUpperBody; an inactive slot passes on the turn of
            // the one below.
            if (s.slot[k + 1]) C = quaternionMultiply(s.Xs[k], C);
            mSpineRel[k] = vxMul(mSpineRel[k], quaternionFrame(C));
            setPos(&mSpineRel[k], s.S6[k]);
        }
        // Multiplied by the entry frame M, not the new mBodyFrame, since turn and shift are
        // already in the relative matrices and would otherwise count twice.
        chest.mWMat = vxMul(mChestRel, M);
        rcollar.mWMat = vxMul(mRCollarRel, M);
        lcollar.mWMat = vxMul(mLCollarRel, M);
        for (u32 k = 0; k < 5; ++k) mNode[17 + k].mWMat = vxMul(mSpineRel[k], M);
    } else {
        // Without spine rotation the frame takes the whole turn, and the parts follow it rigidly.
        mBodyFrame = vxMul(quaternionFrame(s.Xup), M);
        setPos(&mBodyFrame, pw);
        const VxMatrix& m2 = mBodyFrame;
        chest.mWMat = vxMul(mChestRel, m2);
        rcollar.mWMat = vxMul(mRCollarRel, m2);
        lcollar.mWMat = vxMul(mLCollarRel, m2);
        for (u32 k = 0; k < 5; ++k) mNode[17 + k].mWMat = vxMul(mSpineRel[k], m2);
    }

    // The turn was found in body coordinates, so the frame is taken into them, turned and brought
    // back to the world.
    mLowerBodyFrame = vxMul(vxMul(vxMul(mLowerBodyFrame, solveRigidInverse(M)), quaternionFrame(s.Xlow)), M);
    const VxVector4 shift = solveSub3(pw, pos(M));
    mLowerBodyFrame.m[3][0] += shift.x, mLowerBodyFrame.m[3][1] += shift.y, mLowerBodyFrame.m[3][2] += shift.z;

    // Comes after both frames are final, as these nodes are placed through them.
    mNode[22].mWMat = vxMul(mUpperBodyRel, mBodyFrame);
    mNode[23].mWMat = vxMul(mLowerBodyRel, mLowerBodyFrame);
    // The root keeps its captured rotation and takes just the pivot's new position.
    mNode[0].mWMat = mRootOrgMat;
}
