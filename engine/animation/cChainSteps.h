#pragma once
// The chain and cloth solver steps, written once for every home of a chain:
// the chain job runs them over the buffers it is given, the chain unit and
// the chain constraint over their own fields. Each step works on one chain
// through a view V, a small class of the caller that reaches that chain's
// buffers:
//
//   using Node, Rec                       the node state and node record types
//   u32 nodeNum(), kind()                 node count; 1 spring chain, 2 cloth
//   f32 gravityScale(), timeScale(), dampScale()
//   const cChainStepParam& param()        the parameter block of the step
//   Node& node(u32 i), const Rec& rec(u32 i), u32 linkNum(u32 i)
//   u32 jointNo(u32 i)                    the joint number of node i
//   static accessors of the node state:  matrix, rot, velocity, position,
//       prevPosition, force, exForce, restDir, restLength, bendLength,
//       linkNode, linkKind, poseMode (rot and prevPosition only where
//       buildPoses runs)
//   static accessors of the node record: flags, minAngle, maxAngle, spring,
//       relDamp, mass, limitOn, colKind, radius, airDamp, friction,
//       shapeStiffness, bendFactor
//   bool colliderMotionOn(), collisionOn()   the two switches
//   u32 colliderNum()
//   bool colliderMotion(u32, cChainColliderMotion*)  false: the collider rests
//   bool colliderShape(u32, cChainColliderShape*)    false: nothing to meet
//   void onHit(u32 collider)              a node touched that collider
//   void extraCollision()                 the caller's further collision
//                                         passes of a sub-step, before the
//                                         colliders' pass
//   void lateCollision()                  and after it
//   const VxMatrix* sourcePose(u32 jointNo), VxMatrix* resultPose(u32 jointNo)
//                                         null for a joint without a pose
//
// Threads: whatever the caller's buffers allow; the steps keep no state of
// their own. Random draws use the engine's shared generator.

#include <cmath>

#include "engine/core/VxRandom.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxContact.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxQuaternion.h"
#include "engine/math/VxShape.h"
#include "engine/math/VxVectorOps.h"

// The values of the parameter block that the steps read.
struct cChainStepParam {
    f32 mStepTime = 1.0f;
    f32 mGravity = 0.98f;
    f32 mSpeedDump = 0.0f;
    u32 mSolve = 2;
    bool mTransApplyWorld = true;
    bool mRandomDumpingFlag = true;
    f32 mMotionBlendRatio = 0.0f;
    f32 mLooseRange = 0.2f;
    f32 mBendRegistRatio = 0.0f;
    VxVector4 mModelMove{0, 0, 0, 0};  // the model's translation since the last frame
};

// A moving collider: its position advances by its velocity, its rotation
// blends from B (ratio 0) to A (ratio 1).
struct cChainColliderMotion {
    VxVector4* mpPosition = nullptr;
    const VxVector4* mpVelocity = nullptr;
    f32* mpRatio = nullptr;
    f32 mSpeed = 0.0f;
    const VxVector4* mpRotA = nullptr;
    const VxVector4* mpRotB = nullptr;
    VxMatrix* mpWorld = nullptr;
};

// A collider's shape in its own coordinates: sphere (centre mP0, mRadius),
// capsule (mP0, mP1, mRadius), axis-aligned or oriented box (corners mP0
// and mP1), with its scale and world matrix.
struct cChainColliderShape {
    u32 mKind = 0;  // 0 sphere, 1 capsule, 2 axis-aligned box, 3 oriented box
    VxVector4 mScale{1, 1, 1, 0};
    const VxMatrix* mpWorld = nullptr;
    VxVector4 mP0{0, 0, 0, 0};
    VxVector4 mP1{0, 0, 0, 0};
    f32 mRadius = 0.0f;
};

namespace nChainStep {

constexpr u32 kMaxLinks = 4;
constexpr u32 LINK_BEND = 4, LINK_LOOSE = 8;

inline VxVector4 v3(const VxVector4& v) { return {v.x, v.y, v.z, 0.0f}; }
inline VxVector4 pos3(const VxMatrix& m) { return {m.m[3][0], m.m[3][1], m.m[3][2], 0.0f}; }

inline VxVector4 normalized(const VxVector4& v) {
    const f32 l = vxLength3(v);
    return l >= kVxEpsilon ? vxScale(v3(v), 1.0f / l) : v3(v);
}

inline f32 rowLength(const VxMatrix& m, int r) { return vxLength4(vxRow(m, r)); }

// The unit quaternion of the rotation part (trace, else the largest
// diagonal element). Unlike the engine's quaternionFromRows it gives 0 for
// parts where the root would not be positive (non-finite input), so a bad
// frame cannot spread NaN through the chain.
inline VxVector4 quatOf(const VxMatrix& m) {
    const f32 t = m.m[0][0] + m.m[1][1] + m.m[2][2];
    if (t > 0.0f) {
        const f32 s = std::sqrt(t + 1.0f), k = 0.5f / s;
        return {(m.m[1][2] - m.m[2][1]) * k, (m.m[2][0] - m.m[0][2]) * k, (m.m[0][1] - m.m[1][0]) * k, s * 0.5f};
    }
    int i = m.m[1][1] > m.m[0][0] ? 1 : 0;
    if (m.m[2][2] > m.m[i][i]) i = 2;
    const int j = (i + 1) % 3, k = (j + 1) % 3;
    const f32 s = std::sqrt(std::fmax(0.0f, m.m[i][i] - m.m[j][j] - m.m[k][k] + 1.0f));
    const f32 sp = s > 0.0f ? 0.5f / s : 0.0f;
    f32 q[4];
    q[i] = s * 0.5f;
    q[3] = (m.m[j][k] - m.m[k][j]) * sp;
    q[j] = (m.m[i][j] + m.m[j][i]) * sp;
    q[k] = (m.m[i][k] + m.m[k][i]) * sp;
    return {q[0], q[1], q[2], q[3]};
}

// A random direction inside the box (0..range.x, 0..range.y, 0..range.z),
// from the engine's shared generator, x drawn first.
inline VxVector4 randomDir(const VxVector4& range) {
    const f32 x = static_cast<f32>(gRandom.next() & 0xFFFFu) * 1.5258789e-5f * range.x;
    const f32 y = static_cast<f32>(gRandom.next() & 0xFFFFu) * 1.5258789e-5f * range.y;
    const f32 z = static_cast<f32>(gRandom.next() & 0xFFFFu) * 1.5258789e-5f * range.z;
    return {x, y, z, 0.0f};
}

// The shortest rotation from unit a to unit b; nearly opposite vectors turn
// half about an axis at right angles to a.
inline VxVector4 shortestArc(const VxVector4& a, const VxVector4& b) {
    const f32 c = vxDot3(a, b);
    if (c >= -0.999f) {
        const f32 s = std::sqrt(2.0f * (1.0f + c));
        const VxVector4 x = vxScale(vxCross3(a, b), 1.0f / s);
        return {x.x, x.y, x.z, s * 0.5f};
    }
    const VxVector4 aux = std::fabs(a.x) < 0.01f ? VxVector4{1, 0, 0, 0}
        : std::fabs(a.y) < 0.01f                 ? VxVector4{0, 1, 0, 0}
                                                 : VxVector4{0, 0, 1, 0};
    const VxVector4 n = normalized(vxCross3(a, aux));
    const f32 half = kVxHalfPi;
    return {n.x * std::sin(half), n.y * std::sin(half), n.z * std::sin(half), std::cos(half)};
}

// A point through a matrix, divided by the resulting w.
inline VxVector4 project(const VxVector4& p, const VxMatrix& m) {
    VxVector4 r = vxTransformPoint(p, m);
    const f32 w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
    if (w != 0.0f && w != 1.0f) r = vxScale(r, 1.0f / w);
    return v3(r);
}

// One moving collider over one iteration.
inline void moveCollider(const cChainColliderMotion& c) {
    *c.mpPosition = v3(vxAdd(*c.mpPosition, *c.mpVelocity));
    *c.mpRatio += c.mSpeed;
    const f32 r = *c.mpRatio;
    f32 dot = vxDot4(*c.mpRotA, *c.mpRotB), sign = 1.0f;
    if (dot < 0.0f) sign = -1.0f, dot = -dot;
    f32 ka = r, kb = 1.0f - r;
    if (dot < 0.9999999f) {
        const f32 t = std::acos(dot), s = std::sin(t);
        ka = std::sin(r * t) / s;
        kb = std::sin((1.0f - r) * t) / s;
    }
    const VxVector4 q = vxAdd(vxScale(*c.mpRotA, ka), vxScale(*c.mpRotB, kb * sign));
    *c.mpWorld = quaternionFrame(q);
    vxSetRow(*c.mpWorld, 3, {c.mpPosition->x, c.mpPosition->y, c.mpPosition->z, 1.0f});
}

// m's 3x3 part with every column j divided by the length of row j (a
// row shorter than kVxEpsilon leaves its column as it is).
inline VxMatrix unscaledFrame(const VxMatrix& m) {
    VxMatrix n = m;
    for (int c = 0; c < 3; ++c) {
        const f32 len = rowLength(m, c);
        for (int r = 0; r < 3; ++r) n.m[r][c] = len >= kVxEpsilon ? m.m[r][c] / len : m.m[r][c];
    }
    return n;
}

// The random external force's pulse over one step of a chain whose time
// runs at `rate`: the countdown falls by the rate and, run out, starts
// again at `forceStep` with the phase at zero and a new direction drawn
// into *firstDir (then true is returned: the other nodes draw theirs too).
// The phase then climbs over half a turn per pulse; a pulse shorter than
// four steps (or a zero rate, which would give NaN) stays at full strength.
inline bool advanceRandomPulse(const VxVector4& range, f32 forceStep, f32 rate, f32* countdown, f32* phase,
                               VxVector4* firstDir) {
    bool drew = false;
    *countdown -= rate;
    if (*countdown < 0.0f) {
        drew = true;
        *countdown = forceStep;
        *phase = 0.0f;
        *firstDir = randomDir(range);
    }
    if (!(forceStep / rate >= 4.0f))
        *phase = kVxHalfPi;
    else
        *phase += kVxPi / forceStep * rate;
    return drew;
}

// A node's external force: the constant part plus its random direction
// scaled by the pulse, turned by the model's rotation unless it applies in
// world space.
inline VxVector4 externalForce(const VxVector4& constant, const VxVector4& dir, f32 phase, bool applyWorld,
                               const VxMatrix& modelRot) {
    VxVector4 f = vxAdd(v3(constant), vxScale(v3(dir), std::sin(phase)));
    if (!applyWorld) f = vxTransformVector(f, modelRot);
    return v3(f);
}

template <class V>
bool isFixed(const V& v, u32 i) {
    return (V::flags(v.rec(i)) & 1u) != 0;
}
template <class V>
bool isRigid(const V& v, u32 i) {
    return (V::flags(v.rec(i)) & 4u) != 0;
}

// The 4x4 matrix of the joint's source pose (the identity without one).
template <class V>
VxMatrix getSourcePoseMatrix(const V& v, u32 jointNo) {
    const VxMatrix* m = v.sourcePose(jointNo);
    return m ? *m : vxIdentity();
}

// Writes a 4x4 matrix into the joint's result pose (nothing without one).
template <class V>
void setResultPoseMatrix(V& v, u32 jointNo, const VxMatrix& m) {
    if (VxMatrix* r = v.resultPose(jointNo)) *r = m;
}

template <class V>
void moveColliders(V& v) {
    if (!v.colliderMotionOn()) return;
    for (u32 c = 0; c < v.colliderNum(); ++c) {
        cChainColliderMotion m;
        if (v.colliderMotion(c, &m)) moveCollider(m);
    }
}

template <class V>
void accumulateChainForces(V& v) {
    const cChainStepParam& p = v.param();
    const u32 n = v.nodeNum();
    for (u32 i = 0; i < n; ++i) {
        if (isFixed(v, i)) continue;
        const auto& r = v.rec(i);
        auto& s = v.node(i);
        VxVector4 f{0, -p.mGravity * V::mass(r) * v.gravityScale(), 0, 0};
        for (u32 j = 0; j < v.linkNum(i) && j < kMaxLinks; ++j) {
            const u32 k = V::linkNode(s)[j];
            if (k >= n) continue;
            const auto& o = v.node(k);
            const VxVector4 d = v3(vxSub(V::position(o), V::position(s)));
            VxVector4 u = V::restDir(s)[j];
            f32 e = 0.0f;
            if (vxLengthSq3(d) > kVxEpsilon) {
                const f32 len = vxLength3(d);
                u = vxScale(d, 1.0f / len);
                e = len - V::restLength(s)[j];
            }
            if (V::linkKind(s)[j] == LINK_LOOSE) {
                f32 b = p.mLooseRange;
                if (b > kVxEpsilon) {
                    b *= V::restLength(s)[j];
                    e = std::fabs(e) < b ? 0.0f : e > 0.0f ? e - b : e + b;
                }
            }
            f = vxAdd(f, vxScale(v3(u), e * V::spring(r)));
            if (V::linkKind(s)[j] == LINK_BEND) {
                const VxVector4 w = vxTransformVector(v3(V::restDir(s)[j]), V::matrix(o));
                const VxVector4 goal = vxSub(V::position(o), vxScale(w, V::bendLength(s)[j]));
                f = vxAdd(f, vxScale(v3(vxSub(goal, V::position(s))), p.mBendRegistRatio * V::bendFactor(r)));
            }
            f = vxSub(f, vxScale(v3(vxSub(V::velocity(s), V::velocity(o))), V::relDamp(r)));
        }
        V::force(s) = v3(vxAdd(V::exForce(s), f));
    }
}

template <class V>
void accumulateShapeForces(V& v) {
    const cChainStepParam& p = v.param();
    const u32 n = v.nodeNum();
    const auto animated = [&](u32 i) { return pos3(getSourcePoseMatrix(v, v.jointNo(i))); };
    // The centre of the fixed nodes' animated positions (of every node
    // when none is fixed, rather than a division by zero).
    VxVector4 c{0, 0, 0, 0};
    u32 count = 0;
    for (u32 pass = 0; pass < 2 && count == 0; ++pass)
        for (u32 i = 0; i < n; ++i)
            if (pass == 1 || isFixed(v, i)) {
                c = vxAdd(c, animated(i));
                ++count;
            }
    if (count) c = vxScale(c, 1.0f / static_cast<f32>(count));
    f32 r2 = 0.0f;
    for (u32 i = 0; i < n; ++i) r2 = std::fmax(r2, vxLengthSq3(vxSub(animated(i), c)));
    const f32 reach = 1.1f * std::sqrt(r2);
    for (u32 i = 0; i < n; ++i) {
        if (isFixed(v, i)) continue;
        const auto& r = v.rec(i);
        auto& s = v.node(i);
        const VxVector4 a = animated(i);
        const f32 l = reach >= kVxEpsilon ? 1.0f - vxLength3(vxSub(a, c)) / reach : 1.0f;
        const VxVector4 w =
            p.mTransApplyWorld ? vxScale(v3(p.mModelMove), V::mass(r) * V::spring(r)) : VxVector4{0, 0, 0, 0};
        VxVector4 f = vxScale(v3(vxSub(a, V::position(s))), (1.0f - V::shapeStiffness(r)) * l);
        f = vxAdd(f, vxScale(w, l));
        f.y -= p.mGravity * V::mass(r) * v.gravityScale();
        V::force(s) = v3(vxAdd(V::exForce(s), f));
    }
}

// The force step of the chain's kind.
template <class V>
void accumulateForces(V& v) {
    if (v.kind() == 1)
        accumulateChainForces(v);
    else if (v.kind() == 2)
        accumulateShapeForces(v);
}

// Calls visit(record, node, other) for each collision volume of each free
// node: its sphere (other null) or, with segment collision, one capsule for
// each link to a node nearer the root (other that node).
template <class V, class F>
void forEachCollisionVolume(V& v, F&& visit) {
    const u32 n = v.nodeNum();
    for (u32 i = 0; i < n; ++i) {
        if (isFixed(v, i)) continue;
        const auto& r = v.rec(i);
        auto& s = v.node(i);
        const bool segments = V::colKind(r) == 2;
        const u32 volumes = segments ? v.linkNum(i) : 1u;
        for (u32 l = 0; l < volumes && l < kMaxLinks; ++l) {
            typename V::Node* other = nullptr;
            if (segments) {
                const u32 k = V::linkNode(s)[l];
                if (k >= n || v.jointNo(k) > v.jointNo(i)) continue;
                other = &v.node(k);
            }
            visit(r, s, other);
        }
    }
}

// A volume's answer to a contact: the force's (or with byVelocity the
// velocity's) part along the surface slowed by the node's friction, shared
// with the other end of a capsule, and the node pushed out by the depth.
template <class V>
void respondToHit(const typename V::Rec& r, typename V::Node& s, typename V::Node* other, const VxContact& hit,
                  bool byVelocity) {
    const f32 fr = V::friction(r);
    if (fr > 0.0f) {
        const f32 cn = vxDot3(byVelocity ? V::velocity(s) : V::force(s), hit.normal);
        if (cn > 0.0f) {
            const VxVector4 d = vxScale(v3(vxSub(V::force(s), vxScale(hit.normal, cn))), fr);
            V::force(s) = v3(vxSub(V::force(s), d));
            if (other) V::force(*other) = v3(vxSub(V::force(*other), d));
        }
    }
    const VxVector4 moved = v3(vxAdd(V::position(s), vxScale(hit.normal, hit.depth)));
    V::velocity(s) = v3(vxAdd(V::velocity(s), vxSub(moved, V::position(s))));
    V::position(s) = moved;
}

template <class V>
void collideNodes(V& v) {
    if (!v.collisionOn()) return;
    forEachCollisionVolume(v, [&](const auto& r, auto& s, typename V::Node* other) {
        for (u32 c = 0; c < v.colliderNum(); ++c) {
            cChainColliderShape col;
            if (!v.colliderShape(c, &col) || col.mKind > 3 || !col.mpWorld) continue;
            // Built from the node's current place: a collider met earlier
            // in this pass may have moved it.
            VxSphere sph{};
            sph.pos = v3(V::position(s));
            sph.r = V::radius(r);
            const VxCapsule cap{v3(V::position(s)), other ? v3(V::position(*other)) : VxVector4{}, V::radius(r)};
            const VxMatrix& world = *col.mpWorld;
            const VxVector4 t = pos3(world);
            const VxVector4& sc = col.mScale;
            VxContact hit;
            bool touched = false, byVelocity = false;
            switch (col.mKind) {
                case 0: {
                    VxSphere o{};
                    o.pos = project(col.mP0, world);
                    o.r = col.mRadius * sc.y;
                    touched = other ? collideCapsuleSphere(cap, o, &hit) : collideSphereSphere(sph, o, &hit);
                    byVelocity = !other;
                    break;
                }
                case 1: {
                    const VxCapsule o{project(col.mP0, world), project(col.mP1, world),
                                      other ? col.mRadius * sc.y : col.mRadius};
                    touched = other ? collideCapsuleCapsule(cap, o, &hit) : collideSphereCapsule(sph, o, &hit);
                    byVelocity = !other;
                    break;
                }
                case 2: {
                    const VxVector4 &lo = col.mP0, &hi = col.mP1;
                    VxAABB box{};
                    if (other) {
                        box.minpos = {(lo.x + t.x) * sc.x, (lo.y + t.y) * sc.y, (lo.z + t.z) * sc.z, 0};
                        box.maxpos = {(hi.x + t.x) * sc.x, (hi.y + t.y) * sc.y, (hi.z + t.z) * sc.z, 0};
                    } else {
                        box.minpos = {lo.x * sc.x + t.x, lo.y * sc.y + t.y, lo.z * sc.z + t.z, 0};
                        box.maxpos = {hi.x * sc.x + t.x, hi.y * sc.y + t.y, hi.z * sc.z + t.z, 0};
                    }
                    touched = other ? collideCapsuleAABB(cap, box, &hit) : collideSphereAABB(sph, box, &hit);
                    break;
                }
                default: {
                    const VxVector4 mid = vxScale(vxAdd(col.mP0, col.mP1), 0.5f);
                    VxOBB box{};
                    box.coord = world;
                    const VxVector4 centre = project(mid, world);
                    vxSetRow(box.coord, 3, {centre.x, centre.y, centre.z, 1.0f});
                    const VxVector4 half = vxSub(col.mP1, mid);
                    box.extent = {std::fabs(half.x * sc.x), std::fabs(half.y * sc.y), std::fabs(half.z * sc.z), 0};
                    touched = other ? collideCapsuleOBB(cap, box, &hit) : collideSphereOBB(sph, box, &hit);
                    byVelocity = other != nullptr;
                    break;
                }
            }
            if (!touched) continue;
            respondToHit<V>(r, s, other, hit, byVelocity);
            v.onHit(c);
        }
    });
}

template <class V>
void limitAngles(V& v) {
    const u32 n = v.nodeNum();
    for (u32 i = 0; i < n; ++i) {
        const auto& r = v.rec(i);
        auto& s = v.node(i);
        if ((V::flags(r) & 5u) != 0 || !V::limitOn(r) || v.linkNum(i) == 0 || V::linkKind(s)[0] != LINK_BEND) continue;
        const u32 p = V::linkNode(s)[0];
        if (p >= n) continue;
        const auto& ps = v.node(p);
        VxMatrix f = isRigid(v, p) || (V::poseMode(ps) & 1u) ? getSourcePoseMatrix(v, v.jointNo(p)) : V::matrix(ps);
        for (int row = 0; row < 3; ++row) vxSetRow(f, row, normalized(vxRow(f, row)));
        const VxVector4 diff = v3(vxSub(V::position(ps), V::position(s)));
        const f32 l2 = vxLengthSq3(diff);
        if (l2 <= kVxEpsilon) continue;
        const f32 len = std::sqrt(l2);
        const VxVector4 u = vxScale(diff, 1.0f / len);
        const VxVector4 d{vxDot3(vxRow(f, 0), u), vxDot3(vxRow(f, 1), u), vxDot3(vxRow(f, 2), u), 0};
        const VxVector4 r0 = v3(V::restDir(s)[0]);
        const VxVector4 e = matrixToEulerOrder4(quaternionFrame(shortestArc(r0, d)));
        const f32 x = std::fmin(std::fmax(e.x, V::minAngle(r, 0)), V::maxAngle(r, 0));
        const f32 y = std::fmin(std::fmax(e.y, V::minAngle(r, 1)), V::maxAngle(r, 1));
        const f32 z = std::fmin(std::fmax(e.z, V::minAngle(r, 2)), V::maxAngle(r, 2));
        const f32 sx = std::sin(x), cx = std::cos(x), sy = std::sin(y), cy = std::cos(y), sz = std::sin(z),
                  cz = std::cos(z);
        VxMatrix lim = vxIdentity();
        vxSetRow(lim, 0, {sy * sx * sz + cz * cy, sz * cx, sz * sx * cy - cz * sy, 0});
        vxSetRow(lim, 1, {cz * sx * sy - sz * cy, cz * cx, cy * sx * cz + sz * sy, 0});
        vxSetRow(lim, 2, {sy * cx, -sx, cy * cx, 0});
        const VxVector4 clamped = vxTransformVector(r0, lim);
        const VxVector4 world = vxTransformVector(clamped, f);
        const VxVector4 old = V::position(s);
        V::position(s) = v3(vxSub(V::position(ps), vxScale(world, len)));
        VxMatrix top = f;
        vxSetRow(top, 3, {0, 0, 0, 1});
        V::matrix(s) = vxMul(quaternionFrame(shortestArc(r0, normalized(clamped))), top);
        vxSetRow(V::matrix(s), 3, {V::position(s).x, V::position(s).y, V::position(s).z, 1.0f});
        const VxVector4 c = vxSub(V::position(s), old);
        if (vxLengthSq3(c) > kVxEpsilon && vxDot3(V::force(s), c) < 0.0f) {
            const VxVector4 cn = normalized(c);
            V::force(s) = v3(vxSub(V::force(s), vxScale(cn, vxDot3(V::force(s), cn))));
        }
    }
}

// The iterations of the full step with their integration, then the damping
// of every node. The pose step is the caller's.
template <class V>
void integrateAndDamp(V& v) {
    const cChainStepParam& p = v.param();
    const u32 n = v.nodeNum();
    const f32 t = p.mStepTime * v.timeScale();
    const u32 solve = p.mSolve;
    const f32 h = solve != 0 && n != 0 ? t / (static_cast<f32>(solve) * static_cast<f32>(n)) : 0.0f;
    for (u32 it = 0; it < solve; ++it) {
        moveColliders(v);
        for (u32 sub = 0; sub < n; ++sub) {
            accumulateForces(v);
            v.extraCollision();
            collideNodes(v);
            v.lateCollision();
            limitAngles(v);
            for (u32 i = 0; i < n; ++i) {
                if (isFixed(v, i)) continue;
                const f32 mass = V::mass(v.rec(i));
                auto& s = v.node(i);
                V::velocity(s) = v3(vxAdd(V::velocity(s), vxScale(V::force(s), mass > 0.0f ? h / mass : h)));
                V::position(s) = v3(vxAdd(V::position(s), vxScale(V::velocity(s), h)));
            }
        }
    }
    const f32 k = p.mSpeedDump * v.dampScale();
    for (u32 i = 0; i < n; ++i) {
        auto& s = v.node(i);
        V::velocity(s) = vxScale(V::velocity(s), 1.0f - V::airDamp(v.rec(i)) * t);
        if (p.mRandomDumpingFlag) {
            const f32 rnd = static_cast<f32>(gRandom.next() & 0xffffu);
            V::velocity(s) = vxScale(V::velocity(s), 1.0f - rnd * k * 1.5258789e-5f * t);
        } else {
            V::velocity(s) = vxScale(V::velocity(s), 1.0f - k * t);
        }
    }
}

template <class V>
void buildPoses(V& v) {
    const u32 n = v.nodeNum();
    const f32 w = v.param().mMotionBlendRatio;
    const bool blended = w > kVxEpsilon;
    for (u32 i = 0; i < n; ++i) {
        auto& s = v.node(i);
        if (V::poseMode(s) == 1) continue;
        VxVector4 last{0, 0, 0, 1};
        u32 firstBend = kMaxLinks;
        for (u32 j = 0; j < v.linkNum(i) && j < kMaxLinks; ++j) {
            const u32 k = V::linkNode(s)[j];
            if (V::linkKind(s)[j] != LINK_BEND || k >= n) continue;
            if (firstBend == kMaxLinks) firstBend = j;
            auto& ks = v.node(k);
            VxMatrix* result = v.resultPose(v.jointNo(k));
            if (!result) continue;
            VxMatrix m = *result;
            const VxVector4 hdir = normalized(vxTransformVector(v3(V::restDir(s)[j]), m));
            const VxVector4 d0 = v3(vxSub(V::position(ks), V::position(s)));
            const VxVector4 d = vxLengthSq3(d0) <= kVxEpsilon ? v3(V::restDir(s)[j]) : normalized(d0);
            VxVector4 q = shortestArc(hdir, d);
            V::rot(ks) = q;
            if (blended) {
                f32 c = q.w;
                const f32 sign = c < 0.0f ? -1.0f : 1.0f;
                c = std::fabs(c);
                f32 kIdentity = w, kq = 1.0f - w;
                if (c < 0.9999999f) {
                    const f32 t = std::acos(c), st = std::sin(t);
                    kIdentity = std::sin(w * t) / st;
                    kq = std::sin((1.0f - w) * t) / st;
                }
                q = {q.x * sign * kq, q.y * sign * kq, q.z * sign * kq, q.w * sign * kq + kIdentity};
            }
            last = q;
            const VxMatrix rm = isRigid(v, k) ? vxIdentity() : quaternionFrame(q);
            for (int row = 0; row < 3; ++row) vxSetRow(m, row, vxTransformVector(vxRow(m, row), rm));
            VxVector4 at = V::position(ks);
            if (blended) at = vxAdd(at, vxScale(vxSub(pos3(getSourcePoseMatrix(v, v.jointNo(k))), V::position(ks)), w));
            vxSetRow(m, 3, {at.x, at.y, at.z, 1.0f});
            *result = m;
            V::matrix(ks) = m;
        }
        VxMatrix* own = v.resultPose(v.jointNo(i));
        if (own && V::poseMode(s) == 2) {
            if (isRigid(v, i)) {
                vxSetRow(*own, 3, {V::position(s).x, V::position(s).y, V::position(s).z, 1.0f});
            } else {
                const VxMatrix rm = quaternionFrame(last);
                VxMatrix m = *own;
                const int rows = blended ? 4 : 3;
                for (int row = 0; row < rows; ++row) {
                    VxVector4 t = vxTransformVector(vxRow(m, row), rm);
                    t.w = m.m[row][3];
                    vxSetRow(m, row, t);
                }
                if (!blended) vxSetRow(m, 3, {V::position(s).x, V::position(s).y, V::position(s).z, 1.0f});
                V::matrix(s) = m;
                setResultPoseMatrix(v, v.jointNo(i), m);
            }
        }
        if (own && blended && firstBend != kMaxLinks) {
            if (const VxMatrix* km = v.resultPose(v.jointNo(V::linkNode(s)[firstBend]))) {
                const VxVector4 at =
                    vxSub(pos3(*km),
                          vxScale(vxTransformVector(v3(V::restDir(s)[firstBend]), *km), V::bendLength(s)[firstBend]));
                vxSetRow(*own, 3, {at.x, at.y, at.z, 1.0f});
            }
        }
        V::prevPosition(s) = v3(V::position(s));
    }
}

// The full step of one chain: the iterations, the damping, the poses.
template <class V>
void fullStep(V& v) {
    integrateAndDamp(v);
    buildPoses(v);
}

}  // namespace nChainStep
