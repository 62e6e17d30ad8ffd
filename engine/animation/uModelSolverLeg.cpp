// The model's leg solvers. Each poses a chain of consecutive joint numbers
// from the thigh (n) down to the foot: the foot's animated local pose, read
// in solver space, is written into the foot's world matrix as the target,
// offered to adjustFoot with the hip point, and thigh and knee are bent by
// the law of cosines so that the foot (or the ankle above it) reaches it.
// The solved frames are written back as local transforms relative to each
// joint's parent frame, rebuilt from the local values; the joint update
// that follows turns them into world matrices.

#include <cmath>

#include "engine/animation/uModelSolver.h"
#include "engine/model/uModel.h"

using namespace nModelSolver;

namespace {

constexpr VxVector4 kZero{0.0f, 0.0f, 0.0f, 0.0f};

// Knee limit of the split-knee leg (50 degrees) and the shares of the
// excess taken off the knee and given to the ankle.
constexpr f32 kKneeLimit = 0.87266463f;
constexpr f32 kKneeShare = 0.7f;
constexpr f32 kAnkleExtraShare = 0.25f;
// Shares of the three-bone leg's knee bend handed to thigh and knee.
constexpr f32 kThighTurnShare = -0.2f;
constexpr f32 kKneeTurnShare = 0.35f;

// The foot's target: its local pose (or `source`'s) in solver space, put
// on the ground by the model; the foot's world matrix afterwards.
VxMatrix footTarget(uModel& model, uModel::Joint& foot, const uModel::Joint& source, const VxMatrix& base,
                    const VxVector4& hip) {
    writeTargetFrame(foot, source, base);
    VxVector4 p{hip.x, hip.y, hip.z, 1.0f};
    model.adjustFoot(&foot, &p);
    return foot.mWorld;
}

// The pole direction of a leg: the thigh's animated translation read as a
// direction in its parent frame, signed by -side.
VxVector4 poleDirection(const Chain& leg, f32 side) {
    return scale3(direction(leg.joint[0]->mTrans, leg.parent), -side);
}

// The leg plane: X the hinge (the pole's part perpendicular to d), Y along
// d (from the target up to the hip), Z = X x Y; each normalised with guard.
struct LegPlane {
    VxVector4 x, y, z;
};
LegPlane legPlane(const VxVector4& pole, const VxVector4& d) {
    const VxVector4 c1 = vxCross3(pole, d);
    const VxVector4 c2 = vxCross3(d, c1);
    return {normalizeGuard(c2), normalizeGuard(d), normalizeGuard(c1)};
}
// The leg plane turned about its X axis by the angle of (c, s).
VxMatrix planeFrame(const LegPlane& l, f32 c, f32 s, const VxVector4& at) {
    return frame(l.x, mix3(l.y, c, l.z, s), mix3(l.y, -s, l.z, c), at);
}

VxMatrix transpose3(const VxMatrix& m) {
    VxMatrix t = vxIdentity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t.m[i][j] = m.m[j][i];
    return t;
}

// General inverse of the upper 3 x 3; the identity when it is singular.
VxMatrix inverse3(const VxMatrix& f) {
    const auto& m = f.m;
    const f32 c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const f32 c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const f32 c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const f32 det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    if (det == 0.0f) return vxIdentity();
    const f32 k = 1.0f / det;
    VxMatrix r = vxIdentity();
    r.m[0][0] = c00 * k;
    r.m[1][0] = c01 * k;
    r.m[2][0] = c02 * k;
    r.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * k;
    r.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * k;
    r.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * k;
    r.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * k;
    r.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * k;
    r.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * k;
    return r;
}

// The bend axis of an axis leg in the thigh's rest frame, by type.
VxVector4 axisOfType(u32 type) {
    static constexpr VxVector4 kAxes[6] = {{0, 0, 1, 0},  {0, 0, -1, 0}, {0, 1, 0, 0},
                                           {0, -1, 0, 0}, {1, 0, 0, 0},  {-1, 0, 0, 0}};
    const u32 first = type >= 35 ? 35u : type >= 29 ? 29u : 23u;
    return kAxes[(type - first) % 6u];
}

// A turn by theta about a unit axis, as a frame at the origin.
VxMatrix axisTurn(const VxVector4& axis, f32 theta) {
    const f32 s = std::sin(theta * 0.5f);
    return quaternionFrame({axis.x * s, axis.y * s, axis.z * s, std::cos(theta * 0.5f)});
}

}  // namespace

// ---- Axis legs: the hinge follows the thigh's animated rotation ----

void uModel::solveAxisChain(const VxMatrix& base, u8 n, u32 type, bool withAnkle) {
    Chain leg;
    if (!findChain(*this, base, n, withAnkle ? 4u : 3u, &leg)) return;
    Joint* knee = leg.joint[1];
    Joint* shinEnd = leg.joint[2];
    Joint* ankle = withAnkle ? shinEnd : nullptr;
    Joint* foot = withAnkle ? leg.joint[3] : shinEnd;

    const VxVector4 a = axisOfType(type);
    const VxVector4 h = leg.root;
    // The thigh bone's rest frame: hinge c1, the reversed bone, c2.
    const VxVector4 up = scale3(normalizeGuard(knee->mOffset), -1.0f);
    const VxVector4 c1 = vxCross3(up, a);
    const VxVector4 c2 = vxCross3(c1, up);
    const VxMatrix restInverse = inverse3(frame(c1, up, c2, kZero));

    const VxMatrix g = footTarget(*this, *foot, *foot, base, h);
    VxMatrix tw;
    tw = vxMul(*leg.joint[0]->getLocalMatrix(&tw), leg.parent);
    // The point the shin must reach: the target, or the ankle above it.
    VxMatrix frames[4];
    frames[2] = g;
    VxVector4 target = origin(g);
    if (ankle) {
        frames[2] = vxMul(quaternionFrame(ankle->mQuat), axesOf(g));
        target = sub3(origin(g), direction(foot->mOffset, frames[2]));
        setOrigin(frames[2], target);
        ankle->mWorld = frames[2];
        frames[3] = g;
    }

    const VxVector4 d = sub3(h, target);
    f32 t1, t2;
    const bool reach = bendAngles(vxLength3(knee->mOffset), vxLength3(shinEnd->mOffset), vxLength3(d), true, &t1, &t2);

    // The animated hinge made perpendicular to the hip-target line.
    const VxVector4 e = direction(c1, tw);
    const VxVector4 f = vxCross3(e, d);
    const VxVector4 hinge = normalizeGuard(vxCross3(d, f));
    const VxMatrix m0 = vxMul(restInverse, frame(hinge, normalizeGuard(d), normalizeGuard(f), kZero));
    const VxMatrix q1 = axisTurn(hinge, t1), q2 = axisTurn(hinge, t2);
    frames[0] = vxMul(m0, q1);
    setOrigin(frames[0], h);
    frames[1] = vxMul(m0, vxMul(q2, q1));
    setOrigin(frames[1], add3(h, direction(knee->mOffset, frames[0])));

    if (!reach) {
        // Straight leg: the shin's end hangs below the knee.
        frames[2] = vxMul(axesOf(frames[2]), vxMul(transpose3(frames[1]), axesOf(frames[1])));
        setOrigin(frames[2], point(shinEnd->mOffset, frames[1]));
        shinEnd->mWorld = frames[2];
    }
    writeChain(leg, frames, withAnkle ? 4u : 3u);
}

void uModel::solveAxisLegAnkle(const VxMatrix& base, u8 n, u32 type) { solveAxisChain(base, n, type, true); }

void uModel::solveAxisLeg(const VxMatrix& base, u8 n, u32 type) { solveAxisChain(base, n, type, false); }

// ---- Two-bone legs: the hinge comes from a pole ----

void uModel::solveTwoBoneLeg(const VxMatrix& base, u8 n, f32 side, f32 bendSign, u32 polePlane) {
    Chain leg;
    if (!findChain(*this, base, n, 3, &leg)) return;
    Joint* knee = leg.joint[1];
    Joint* foot = leg.joint[2];
    const VxVector4 h = leg.root;
    VxVector4 pole = poleDirection(leg, side);
    if (polePlane != 0) {
        // The normal of the plane through hip, pole point and animated target.
        const VxVector4 q = point(scale3(leg.joint[0]->mTrans, side), leg.parent);
        pole = vxCross3(sub3(h, q), sub3(h, point(foot->mTrans, base)));
    }
    VxMatrix frames[3];
    frames[2] = footTarget(*this, *foot, *foot, base, h);
    const VxVector4 d = sub3(h, origin(frames[2]));
    f32 alpha, beta;
    const bool reach =
        bendAngles(vxLength3(knee->mOffset), vxLength3(foot->mOffset), vxLength3(d), false, &alpha, &beta);
    alpha = bendSign * alpha;
    beta = bendSign * beta;

    const LegPlane plane = legPlane(pole, d);
    const f32 ca = std::cos(alpha), sa = std::sin(alpha), cb = std::cos(beta), sb = std::sin(beta);
    frames[0] = planeFrame(plane, ca, sa, h);
    frames[1] = planeFrame(plane, ca * cb - sa * sb, sa * cb + ca * sb, point(knee->mOffset, frames[0]));
    if (!reach) hangAtChainEnd(*foot, &frames[2], foot->mOffset, frames[1]);
    writeChain(leg, frames, 3);
}

void uModel::solveTwoBoneLegX(const VxMatrix& base, u8 n, f32 side) {
    Chain leg;
    if (!findChain(*this, base, n, 3, &leg)) return;
    Joint* knee = leg.joint[1];
    Joint* foot = leg.joint[2];
    const VxVector4 h = leg.root;
    // The bend plane holds the pole direction and the animated target.
    const VxVector4 pole = vxCross3(poleDirection(leg, side), sub3(h, point(foot->mTrans, base)));
    VxMatrix frames[3];
    frames[2] = footTarget(*this, *foot, *foot, base, h);
    const VxVector4 d = sub3(h, origin(frames[2]));
    f32 alpha, beta;
    const bool reach =
        bendAngles(vxLength3(knee->mOffset), vxLength3(foot->mOffset), vxLength3(d), false, &alpha, &beta);
    // Bones along -X for side +1, along +X (a half turn further) for -1.
    if (reach && !(side > 0.0f)) {
        alpha = kVxPi - alpha;
        beta = -beta;
    } else if (!reach && side < 0.0f) {
        alpha = kVxPi;
    }

    const LegPlane l = legPlane(pole, d);
    const f32 ca = std::cos(alpha), sa = std::sin(alpha), cb = std::cos(beta), sb = std::sin(beta);
    const f32 c = ca * cb - sa * sb, s = sa * cb + ca * sb;
    // The hinge becomes the joints' Z axis, the bone axis X.
    frames[0] = frame(mix3(l.y, ca, l.z, sa), mix3(l.y, -sa, l.z, ca), l.x, h);
    frames[1] = frame(mix3(l.y, c, l.z, s), mix3(l.y, -s, l.z, c), l.x, point(knee->mOffset, frames[0]));
    if (!reach) hangAtChainEnd(*foot, &frames[2], foot->mOffset, frames[1]);
    writeChain(leg, frames, 3);
}

void uModel::solveThreeBoneLeg(const VxMatrix& base, u8 n, f32 side, f32 bendSign) {
    Chain leg;
    if (!findChain(*this, base, n, 4, &leg)) return;
    Joint* foot = leg.joint[3];
    const VxMatrix& p = leg.parent;
    const VxVector4 h = leg.root;
    VxMatrix frames[4];
    frames[3] = footTarget(*this, *foot, *foot, base, h);
    const VxVector4 d = sub3(h, origin(frames[3]));
    // Thigh and shin make one straight upper segment.
    const f32 upper = vxLength3(leg.joint[1]->mOffset) + vxLength3(leg.joint[2]->mOffset);
    f32 alpha, beta;
    const bool reach = bendAngles(upper, vxLength3(foot->mOffset), vxLength3(d), false, &alpha, &beta);
    alpha = bendSign * alpha;
    beta = bendSign * beta;

    const LegPlane plane = legPlane(poleDirection(leg, side), d);
    const f32 ca = std::cos(alpha), sa = std::sin(alpha), cb = std::cos(beta), sb = std::sin(beta);
    // A share of the bend turns the thigh about its parent's X axis ...
    const f32 g1 = kThighTurnShare * beta;
    const VxMatrix parentTurn =
        frame({1, 0, 0, 0}, {0, std::cos(g1), std::sin(g1), 0}, {0, -std::sin(g1), std::cos(g1), 0}, kZero);
    frames[0] = vxMul(vxMul(vxMul(planeFrame(plane, ca, sa, h), rigidInverse(p)), parentTurn), p);
    // ... and another the knee about its own.
    const f32 g2 = kKneeTurnShare * beta;
    frames[1] = turnX(frames[0], std::cos(g2), std::sin(g2), point(leg.joint[1]->mOffset, frames[0]));
    // The ankle stays where the two-bone solution puts it.
    const VxVector4 ankleAt = sub3(h, scale3(mix3(plane.y, ca, plane.z, sa), upper));
    frames[2] = planeFrame(plane, ca * cb - sa * sb, sa * cb + ca * sb, ankleAt);
    if (!reach) hangAtChainEnd(*foot, &frames[3], foot->mOffset, frames[2]);
    writeChain(leg, frames, 4);
}

void uModel::solveSplitKneeLeg(const VxMatrix& base, u8 n, f32 side, f32 bendScale) {
    Chain leg;
    if (!findChain(*this, base, n, 4, &leg)) return;
    Joint* knee = leg.joint[1];
    Joint* ankle = leg.joint[2];
    Joint* foot = leg.joint[3];
    const VxVector4 h = leg.root;
    VxMatrix g = footTarget(*this, *foot, *foot, base, h);
    const VxVector4 d = sub3(h, origin(g));
    // The shin through the ankle is taken as straight.
    const f32 shin = vxLength3(ankle->mOffset) + vxLength3(foot->mOffset);
    f32 alpha, beta;
    const bool reach = bendAngles(vxLength3(knee->mOffset), shin, vxLength3(d), false, &alpha, &beta);
    alpha = alpha * bendScale;
    beta = beta * bendScale;

    // Past the knee limit, most of the excess moves to the ankle.
    f32 kneeBend = beta, ankleBend = 0.0f;
    if (beta > kKneeLimit) {
        const f32 e = beta - kKneeLimit;
        kneeBend = beta - e * kKneeShare;
        ankleBend = e * kAnkleExtraShare + e * kKneeShare;
    }
    const VxMatrix thighFrame = planeFrame(legPlane(poleDirection(leg, side), d), std::cos(alpha), std::sin(alpha), h);
    const f32 ck = std::cos(kneeBend), sk = std::sin(kneeBend);
    const VxMatrix kneeLocal = frame({1, 0, 0, 0}, {0, ck, sk, 0}, {0, -sk, ck, 0}, knee->mOffset);
    const VxMatrix kneeFrame = turnX(thighFrame, ck, sk, point(knee->mOffset, thighFrame));
    // Out of reach nothing bends: the foot hangs at the straight shin's end.
    if (!reach) hangAtChainEnd(*foot, &g, add3(ankle->mOffset, foot->mOffset), kneeFrame);
    VxMatrix ankleFrame = turnX(kneeFrame, std::cos(ankleBend), std::sin(ankleBend), point(ankle->mOffset, kneeFrame));
    // The ankle slides so that the foot lands on the target.
    const VxVector4 landed = point(foot->mOffset, ankleFrame);
    setOrigin(ankleFrame, add3(origin(ankleFrame), sub3(origin(g), landed)));

    leg.joint[0]->setLocalMatrix(vxMul(thighFrame, rigidInverse(leg.parent)));
    knee->setLocalMatrix(kneeLocal);
    ankle->setLocalMatrix(vxMul(ankleFrame, rigidInverse(kneeFrame)));
    foot->setLocalMatrix(vxMul(g, rigidInverse(ankleFrame)));
}

void uModel::solveAnkleTargetLeg(const VxMatrix& base, u8 n, f32 side, f32 bendSign) {
    Chain leg;
    if (!findChain(*this, base, n, 4, &leg)) return;
    Joint* knee = leg.joint[1];
    Joint* ankle = leg.joint[2];
    Joint* foot = leg.joint[3];
    const VxVector4 h = leg.root;
    // The ankle's local pose is the target; the foot's rotation is the
    // ankle's orientation relative to it.
    const VxMatrix g = footTarget(*this, *foot, *ankle, base, h);
    VxMatrix frames[3];
    frames[2] = vxMul(quaternionFrame(foot->mQuat), axesOf(g));
    const VxVector4 t = sub3(origin(g), direction(foot->mOffset, frames[2]));
    setOrigin(frames[2], t);
    ankle->mWorld = frames[2];
    foot->setLocalMatrix(vxMul(g, rigidInverse(frames[2])));

    const VxVector4 d = sub3(h, t);
    const VxVector4 n1 = vxCross3(poleDirection(leg, side), d);
    const VxVector4 m = vxCross3(d, n1);
    f32 alpha, beta;
    const bool reach =
        bendAngles(vxLength3(knee->mOffset), vxLength3(ankle->mOffset), vxLength3(d), false, &alpha, &beta);
    alpha = alpha * bendSign;
    beta = beta * bendSign;

    const LegPlane plane{normalizeGuard(m), normalizeGuard(d), normalizeGuard(n1)};
    const f32 ca = std::cos(alpha), sa = std::sin(alpha), cb = std::cos(beta), sb = std::sin(beta);
    frames[0] = planeFrame(plane, ca, sa, h);
    frames[1] = planeFrame(plane, ca * cb - sa * sb, sa * cb + ca * sb, point(knee->mOffset, frames[0]));
    if (!reach) {
        // Straight leg: the ankle hangs at the shin's end, foot unchanged.
        frames[2] = vxMul(axesOf(frames[2]), vxMul(transpose3(frames[1]), axesOf(frames[1])));
        setOrigin(frames[2], point(ankle->mOffset, frames[1]));
        ankle->mWorld = frames[2];
    }
    writeChain(leg, frames, 3);
}
