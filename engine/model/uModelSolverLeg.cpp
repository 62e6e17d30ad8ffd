// The model's leg solvers. Each poses a chain of consecutive joint numbers
// from the thigh (n) down to the foot: the foot's animated local pose, read
// in solver space, is written into the foot's world matrix as the target,
// offered to adjustFoot with the hip point, and thigh and knee are bent by
// the law of cosines so that the foot (or the ankle above it) reaches it.
// The solved frames are written back as local transforms relative to each
// joint's parent frame, rebuilt from the local values; the joint update
// that follows turns them into world matrices.

#include <cmath>

#include "engine/model/uModel.h"
#include "engine/model/uModelSolver.h"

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
    return rotation({axis.x * s, axis.y * s, axis.z * s, std::cos(theta * 0.5f)});
}

}  // namespace

// ---- Axis legs: the hinge follows the thigh's animated rotation ----

void uModel::solveAxisChain(const VxMatrix& base, u8 n, u32 type, bool withAnkle) {
    Joint* thigh = findJoint(n);
    Joint* knee = findJoint(static_cast<u8>(n + 1));
    Joint* shinEnd = findJoint(static_cast<u8>(n + 2));
    Joint* foot = withAnkle ? findJoint(static_cast<u8>(n + 3)) : shinEnd;
    if (!thigh || !knee || !shinEnd || !foot) return;
    Joint* ankle = withAnkle ? shinEnd : nullptr;

    const VxMatrix pw = parentFrame(*this, *thigh, base);
    const VxVector4 a = axisOfType(type);
    const VxVector4 h = point(thigh->mOffset, pw);
    // The thigh bone's rest frame: hinge c1, the reversed bone, c2.
    const VxVector4 up = scale3(normalizeGuard(knee->mOffset), -1.0f);
    const VxVector4 c1 = vxCross3(up, a);
    const VxVector4 c2 = vxCross3(c1, up);
    const VxMatrix restInverse = inverse3(frame(c1, up, c2, kZero));

    const VxMatrix g = footTarget(*this, *foot, *foot, base, h);
    VxMatrix tw;
    tw = vxMul(*thigh->getLocalMatrix(&tw), pw);
    // The point the shin must reach: the target, or the ankle above it.
    VxMatrix ankleFrame = vxIdentity();
    VxVector4 target = origin(g);
    if (ankle) {
        ankleFrame = vxMul(rotation(ankle->mQuat), axesOf(g));
        target = sub3(origin(g), direction(foot->mOffset, ankleFrame));
        setOrigin(ankleFrame, target);
        ankle->mWorld = ankleFrame;
    }

    const VxVector4 d = sub3(h, target);
    const f32 l1 = vxLength3(knee->mOffset), l2 = vxLength3(shinEnd->mOffset);
    f32 cosA, cosB;
    const bool reach = reachCosines(l1, l2, vxLength3(d), true, &cosA, &cosB);
    const f32 t1 = reach ? -std::acos(cosA) : 0.0f;
    const f32 t2 = reach ? kPi - std::acos(cosB) : 0.0f;

    // The animated hinge made perpendicular to the hip-target line.
    const VxVector4 e = direction(c1, tw);
    const VxVector4 f = vxCross3(e, d);
    const VxVector4 hinge = normalizeGuard(vxCross3(d, f));
    const VxMatrix m0 = vxMul(restInverse, frame(hinge, normalizeGuard(d), normalizeGuard(f), kZero));
    const VxMatrix q1 = axisTurn(hinge, t1), q2 = axisTurn(hinge, t2);
    VxMatrix thighFrame = vxMul(m0, q1);
    setOrigin(thighFrame, h);
    VxMatrix kneeFrame = vxMul(m0, vxMul(q2, q1));
    setOrigin(kneeFrame, add3(h, direction(knee->mOffset, thighFrame)));

    VxMatrix footFrame = g;
    if (!reach) {
        // Straight leg: the shin's end hangs below the knee.
        const VxMatrix square = vxMul(transpose3(kneeFrame), axesOf(kneeFrame));
        const VxVector4 end = point(shinEnd->mOffset, kneeFrame);
        if (ankle) {
            ankleFrame = vxMul(axesOf(ankleFrame), square);
            setOrigin(ankleFrame, end);
            ankle->mWorld = ankleFrame;
        } else {
            footFrame = vxMul(axesOf(g), square);
            setOrigin(footFrame, end);
            foot->mWorld = footFrame;
        }
    }

    thigh->setLocalMatrix(vxMul(thighFrame, rigidInverse(pw)));
    knee->setLocalMatrix(vxMul(kneeFrame, rigidInverse(thighFrame)));
    if (ankle) {
        ankle->setLocalMatrix(vxMul(ankleFrame, rigidInverse(kneeFrame)));
        foot->setLocalMatrix(vxMul(g, rigidInverse(ankleFrame)));
    } else {
        foot->setLocalMatrix(vxMul(footFrame, rigidInverse(kneeFrame)));
    }
}

void uModel::solveAxisLegAnkle(const VxMatrix& base, u8 n, u32 type) { solveAxisChain(base, n, type, true); }

void uModel::solveAxisLeg(const VxMatrix& base, u8 n, u32 type) { solveAxisChain(base, n, type, false); }

// ---- Two-bone legs: the hinge comes from a pole ----

void uModel::solveTwoBoneLeg(const VxMatrix& base, u8 n, f32 side, f32 bendSign, u32 polePlane) {
    Joint* thigh = findJoint(n);
    Joint* knee = findJoint(static_cast<u8>(n + 1));
    Joint* foot = findJoint(static_cast<u8>(n + 2));
    if (!thigh || !knee || !foot) return;
    const VxMatrix p = parentFrame(*this, *thigh, base);
    const VxVector4 h = point(thigh->mOffset, p);
    VxVector4 pole;
    if (polePlane == 0) {
        pole = scale3(direction(thigh->mTrans, p), -side);
    } else {
        // The normal of the plane through hip, pole point and animated target.
        const VxVector4 q = point(scale3(thigh->mTrans, side), p);
        const VxVector4 t = point(foot->mTrans, base);
        pole = vxCross3(sub3(h, q), sub3(h, t));
    }
    VxMatrix g = footTarget(*this, *foot, *foot, base, h);
    const VxVector4 d = sub3(h, origin(g));
    const f32 l1 = vxLength3(knee->mOffset), l2 = vxLength3(foot->mOffset);
    f32 cosA, cosB;
    const bool reach = reachCosines(l1, l2, vxLength3(d), false, &cosA, &cosB);
    const f32 alpha = reach ? -bendSign * std::acos(cosA) : 0.0f;
    const f32 beta = reach ? bendSign * (kPi - std::acos(cosB)) : 0.0f;

    const LegPlane plane = legPlane(pole, d);
    const f32 ca = std::cos(alpha), sa = std::sin(alpha), cb = std::cos(beta), sb = std::sin(beta);
    const VxMatrix thighFrame = planeFrame(plane, ca, sa, h);
    const VxMatrix kneeFrame =
        planeFrame(plane, ca * cb - sa * sb, sa * cb + ca * sb, point(knee->mOffset, thighFrame));
    if (!reach) {
        setOrigin(g, point(foot->mOffset, kneeFrame));
        foot->mWorld = g;
    }
    thigh->setLocalMatrix(vxMul(thighFrame, rigidInverse(p)));
    knee->setLocalMatrix(vxMul(kneeFrame, rigidInverse(thighFrame)));
    foot->setLocalMatrix(vxMul(g, rigidInverse(kneeFrame)));
}

void uModel::solveTwoBoneLegX(const VxMatrix& base, u8 n, f32 side) {
    Joint* thigh = findJoint(n);
    Joint* knee = findJoint(static_cast<u8>(n + 1));
    Joint* foot = findJoint(static_cast<u8>(n + 2));
    if (!thigh || !knee || !foot) return;
    const VxMatrix p = parentFrame(*this, *thigh, base);
    const VxVector4 h = point(thigh->mOffset, p);
    // The bend plane holds the pole direction and the animated target.
    const VxVector4 b = scale3(direction(thigh->mTrans, p), -side);
    const VxVector4 pole = vxCross3(b, sub3(h, point(foot->mTrans, base)));
    VxMatrix g = footTarget(*this, *foot, *foot, base, h);
    const VxVector4 d = sub3(h, origin(g));
    const f32 l1 = vxLength3(knee->mOffset), l2 = vxLength3(foot->mOffset);
    f32 cosA, cosB;
    const bool reach = reachCosines(l1, l2, vxLength3(d), false, &cosA, &cosB);
    // Bones along -X for side +1, along +X (a half turn further) for -1.
    f32 alpha = 0.0f, beta = 0.0f;
    if (reach && side > 0.0f) {
        alpha = -std::acos(cosA);
        beta = kPi - std::acos(cosB);
    } else if (reach) {
        alpha = kPi + std::acos(cosA);
        beta = -(kPi - std::acos(cosB));
    } else if (side < 0.0f) {
        alpha = kPi;
    }

    const LegPlane l = legPlane(pole, d);
    const f32 ca = std::cos(alpha), sa = std::sin(alpha), cb = std::cos(beta), sb = std::sin(beta);
    const f32 c = ca * cb - sa * sb, s = sa * cb + ca * sb;
    // The hinge becomes the joints' Z axis, the bone axis X.
    const VxMatrix thighFrame = frame(mix3(l.y, ca, l.z, sa), mix3(l.y, -sa, l.z, ca), l.x, h);
    const VxMatrix kneeFrame =
        frame(mix3(l.y, c, l.z, s), mix3(l.y, -s, l.z, c), l.x, point(knee->mOffset, thighFrame));
    if (!reach) {
        setOrigin(g, point(foot->mOffset, kneeFrame));
        foot->mWorld = g;
    }
    thigh->setLocalMatrix(vxMul(thighFrame, rigidInverse(p)));
    knee->setLocalMatrix(vxMul(kneeFrame, rigidInverse(thighFrame)));
    foot->setLocalMatrix(vxMul(g, rigidInverse(kneeFrame)));
}

void uModel::solveThreeBoneLeg(const VxMatrix& base, u8 n, f32 side, f32 bendSign) {
    Joint* thigh = findJoint(n);
    Joint* knee = findJoint(static_cast<u8>(n + 1));
    Joint* ankle = findJoint(static_cast<u8>(n + 2));
    Joint* foot = findJoint(static_cast<u8>(n + 3));
    if (!thigh || !knee || !ankle || !foot) return;
    const VxMatrix p = parentFrame(*this, *thigh, base);
    const VxVector4 h = point(thigh->mOffset, p);
    const VxVector4 pole = scale3(direction(thigh->mTrans, p), -side);
    VxMatrix g = footTarget(*this, *foot, *foot, base, h);
    const VxVector4 d = sub3(h, origin(g));
    // Thigh and shin make one straight upper segment.
    const f32 upper = vxLength3(knee->mOffset) + vxLength3(ankle->mOffset);
    const f32 lower = vxLength3(foot->mOffset);
    f32 cosA, cosB;
    const bool reach = reachCosines(upper, lower, vxLength3(d), false, &cosA, &cosB);
    const f32 alpha = reach ? -bendSign * std::acos(cosA) : 0.0f;
    const f32 beta = reach ? bendSign * (kPi - std::acos(cosB)) : 0.0f;

    const LegPlane plane = legPlane(pole, d);
    const f32 ca = std::cos(alpha), sa = std::sin(alpha), cb = std::cos(beta), sb = std::sin(beta);
    // A share of the bend turns the thigh about its parent's X axis ...
    const f32 g1 = kThighTurnShare * beta;
    const VxMatrix parentTurn =
        frame({1, 0, 0, 0}, {0, std::cos(g1), std::sin(g1), 0}, {0, -std::sin(g1), std::cos(g1), 0}, kZero);
    const VxMatrix thighFrame = vxMul(vxMul(vxMul(planeFrame(plane, ca, sa, h), rigidInverse(p)), parentTurn), p);
    // ... and another the knee about its own.
    const f32 g2 = kKneeTurnShare * beta;
    const VxMatrix kneeFrame = turnX(thighFrame, std::cos(g2), std::sin(g2), point(knee->mOffset, thighFrame));
    // The ankle stays where the two-bone solution puts it.
    const VxVector4 ankleAt = sub3(h, scale3(mix3(plane.y, ca, plane.z, sa), upper));
    const VxMatrix ankleFrame = planeFrame(plane, ca * cb - sa * sb, sa * cb + ca * sb, ankleAt);
    if (!reach) {
        setOrigin(g, point(foot->mOffset, ankleFrame));
        foot->mWorld = g;
    }
    thigh->setLocalMatrix(vxMul(thighFrame, rigidInverse(p)));
    knee->setLocalMatrix(vxMul(kneeFrame, rigidInverse(thighFrame)));
    ankle->setLocalMatrix(vxMul(ankleFrame, rigidInverse(kneeFrame)));
    foot->setLocalMatrix(vxMul(g, rigidInverse(ankleFrame)));
}

void uModel::solveSplitKneeLeg(const VxMatrix& base, u8 n, f32 side, f32 bendScale) {
    Joint* thigh = findJoint(n);
    Joint* knee = findJoint(static_cast<u8>(n + 1));
    Joint* ankle = findJoint(static_cast<u8>(n + 2));
    Joint* foot = findJoint(static_cast<u8>(n + 3));
    if (!thigh || !knee || !ankle || !foot) return;
    const VxMatrix p = parentFrame(*this, *thigh, base);
    const VxVector4 h = point(thigh->mOffset, p);
    const VxVector4 pole = scale3(direction(thigh->mTrans, p), -side);
    VxMatrix g = footTarget(*this, *foot, *foot, base, h);
    const VxVector4 d = sub3(h, origin(g));
    // The shin through the ankle is taken as straight.
    const f32 l1 = vxLength3(knee->mOffset);
    const f32 l2 = vxLength3(ankle->mOffset) + vxLength3(foot->mOffset);
    f32 cosA, cosB;
    const bool reach = reachCosines(l1, l2, vxLength3(d), false, &cosA, &cosB);
    const f32 alpha = reach ? -std::acos(cosA) * bendScale : 0.0f;
    const f32 beta = reach ? (kPi - std::acos(cosB)) * bendScale : 0.0f;

    // Past the knee limit, most of the excess moves to the ankle.
    f32 kneeBend = beta, ankleBend = 0.0f;
    if (beta > kKneeLimit) {
        const f32 e = beta - kKneeLimit;
        kneeBend = beta - e * kKneeShare;
        ankleBend = e * kAnkleExtraShare + e * kKneeShare;
    }
    const LegPlane plane = legPlane(pole, d);
    const VxMatrix thighFrame = planeFrame(plane, std::cos(alpha), std::sin(alpha), h);
    const f32 ck = std::cos(kneeBend), sk = std::sin(kneeBend);
    const VxMatrix kneeLocal = frame({1, 0, 0, 0}, {0, ck, sk, 0}, {0, -sk, ck, 0}, knee->mOffset);
    const VxMatrix kneeFrame = turnX(thighFrame, ck, sk, point(knee->mOffset, thighFrame));
    if (!reach) {
        // Out of reach nothing bends: the foot hangs at the straight shin's end.
        setOrigin(g, point(add3(ankle->mOffset, foot->mOffset), kneeFrame));
        foot->mWorld = g;
    }
    VxMatrix ankleFrame = turnX(kneeFrame, std::cos(ankleBend), std::sin(ankleBend), point(ankle->mOffset, kneeFrame));
    // The ankle slides so that the foot lands on the target.
    const VxVector4 landed = point(foot->mOffset, ankleFrame);
    setOrigin(ankleFrame, add3(origin(ankleFrame), sub3(origin(g), landed)));

    thigh->setLocalMatrix(vxMul(thighFrame, rigidInverse(p)));
    knee->setLocalMatrix(kneeLocal);
    ankle->setLocalMatrix(vxMul(ankleFrame, rigidInverse(kneeFrame)));
    foot->setLocalMatrix(vxMul(g, rigidInverse(ankleFrame)));
}

void uModel::solveAnkleTargetLeg(const VxMatrix& base, u8 n, f32 side, f32 bendSign) {
    Joint* thigh = findJoint(n);
    Joint* knee = findJoint(static_cast<u8>(n + 1));
    Joint* ankle = findJoint(static_cast<u8>(n + 2));
    Joint* foot = findJoint(static_cast<u8>(n + 3));
    if (!thigh || !knee || !ankle || !foot) return;
    const VxMatrix p = parentFrame(*this, *thigh, base);
    const VxVector4 h = point(thigh->mOffset, p);
    // The ankle's local pose is the target; the foot's rotation is the
    // ankle's orientation relative to it.
    const VxMatrix g = footTarget(*this, *foot, *ankle, base, h);
    VxMatrix target = vxMul(rotation(foot->mQuat), axesOf(g));
    const VxVector4 t = sub3(origin(g), direction(foot->mOffset, target));
    setOrigin(target, t);
    ankle->mWorld = target;
    foot->setLocalMatrix(vxMul(g, rigidInverse(target)));

    const VxVector4 d = sub3(h, t);
    const VxVector4 hint = scale3(direction(thigh->mTrans, p), side);
    const VxVector4 n1 = vxCross3(scale3(hint, -1.0f), d);
    const VxVector4 m = vxCross3(d, n1);
    const f32 l1 = vxLength3(knee->mOffset), l2 = vxLength3(ankle->mOffset);
    f32 cosA, cosB;
    const bool reach = reachCosines(l1, l2, vxLength3(d), false, &cosA, &cosB);
    const f32 alpha = reach ? -std::acos(cosA) * bendSign : 0.0f;
    const f32 beta = reach ? (kPi - std::acos(cosB)) * bendSign : 0.0f;

    const LegPlane plane{normalizeGuard(m), normalizeGuard(d), normalizeGuard(n1)};
    const f32 ca = std::cos(alpha), sa = std::sin(alpha), cb = std::cos(beta), sb = std::sin(beta);
    const VxMatrix thighFrame = planeFrame(plane, ca, sa, h);
    thigh->setLocalMatrix(vxMul(thighFrame, rigidInverse(p)));
    const VxMatrix kneeFrame =
        planeFrame(plane, ca * cb - sa * sb, sa * cb + ca * sb, point(knee->mOffset, thighFrame));
    knee->setLocalMatrix(vxMul(kneeFrame, rigidInverse(thighFrame)));
    VxMatrix ankleFrame = target;
    if (!reach) {
        // Straight leg: the ankle hangs at the shin's end, foot unchanged.
        ankleFrame = vxMul(axesOf(target), vxMul(transpose3(kneeFrame), axesOf(kneeFrame)));
        setOrigin(ankleFrame, point(ankle->mOffset, kneeFrame));
        ankle->mWorld = ankleFrame;
    }
    ankle->setLocalMatrix(vxMul(ankleFrame, rigidInverse(kneeFrame)));
}
