#pragma once
// Frame arithmetic shared by the model's joint solvers: frames are row-vector
// 4 x 4 matrices whose rows 0-2 are the axes and row 3 the origin (fourth
// column 0, 0, 0, 1). Header-only, inline, pure functions; any thread.
// Included only by the solver sources of the model unit.

#include <cmath>

#include "engine/math/VxConstants.h"
#include "engine/math/VxQuaternion.h"
#include "engine/math/VxVector.h"
#include "engine/model/uModel.h"

namespace nModelSolver {

inline VxVector4 xyz(const VxVector4& v) { return {v.x, v.y, v.z, 0.0f}; }
inline VxVector4 add3(const VxVector4& a, const VxVector4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, 0.0f}; }
inline VxVector4 sub3(const VxVector4& a, const VxVector4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
inline VxVector4 scale3(const VxVector4& a, f32 s) { return {a.x * s, a.y * s, a.z * s, 0.0f}; }
// a * ca + b * cb.
inline VxVector4 mix3(const VxVector4& a, f32 ca, const VxVector4& b, f32 cb) {
    return {ca * a.x + cb * b.x, ca * a.y + cb * b.y, ca * a.z + cb * b.z, 0.0f};
}
// Divided by its length unless that is below the guard (then unchanged).
inline VxVector4 normalizeGuard(const VxVector4& v) { return vxNormalize3(xyz(v)); }

inline VxMatrix frame(const VxVector4& x, const VxVector4& y, const VxVector4& z, const VxVector4& origin) {
    return VxMatrix{
        {{x.x, x.y, x.z, 0.0f}, {y.x, y.y, y.z, 0.0f}, {z.x, z.y, z.z, 0.0f}, {origin.x, origin.y, origin.z, 1.0f}}};
}
inline VxVector4 origin(const VxMatrix& m) { return {m.m[3][0], m.m[3][1], m.m[3][2], 0.0f}; }
inline VxVector4 axis(const VxMatrix& m, int r) { return {m.m[r][0], m.m[r][1], m.m[r][2], 0.0f}; }
inline void setOrigin(VxMatrix& m, const VxVector4& p) {
    m.m[3][0] = p.x, m.m[3][1] = p.y, m.m[3][2] = p.z, m.m[3][3] = 1.0f;
}
// Rows 0-2 of m only (origin 0, fourth column 0, 0, 0, 1).
inline VxMatrix axesOf(const VxMatrix& m) { return frame(axis(m, 0), axis(m, 1), axis(m, 2), {0, 0, 0, 0}); }
inline VxVector4 point(const VxVector4& p, const VxMatrix& m) { return xyz(vxTransformPoint(p, m)); }
inline VxVector4 direction(const VxVector4& v, const VxMatrix& m) { return vxTransformVector(v, m); }

// Transposed axes; origin -(t x transposed axes). Also used on frames whose
// axes are not orthonormal.
inline VxMatrix rigidInverse(const VxMatrix& m) {
    const VxVector4 t = origin(m);
    VxMatrix r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = m.m[j][i];
    r.m[3][0] = -(t.x * m.m[0][0] + t.y * m.m[0][1] + t.z * m.m[0][2]);
    r.m[3][1] = -(t.x * m.m[1][0] + t.y * m.m[1][1] + t.z * m.m[1][2]);
    r.m[3][2] = -(t.x * m.m[2][0] + t.y * m.m[2][1] + t.z * m.m[2][2]);
    r.m[3][3] = 1.0f;
    return r;
}

// Axes turned about their own X axis: Y' = c Y + s Z, Z' = -s Y + c Z.
inline VxMatrix turnX(const VxMatrix& m, f32 c, f32 s, const VxVector4& at) {
    const VxVector4 y = axis(m, 1), z = axis(m, 2);
    return frame(axis(m, 0), mix3(y, c, z, s), mix3(y, -s, z, c), at);
}
// Axes turned about their own Y axis: X' = c X - s Z, Z' = s X + c Z.
inline VxMatrix turnY(const VxMatrix& m, f32 c, f32 s, const VxVector4& at) {
    const VxVector4 x = axis(m, 0), z = axis(m, 2);
    return frame(mix3(x, c, z, -s), axis(m, 1), mix3(x, s, z, c), at);
}

// A law-of-cosines ratio clamped to [-1, 1]. An undefined ratio (0 / 0:
// a zero-length segment or a target on the chain's root) is taken as 1,
// no turn, so that a degenerate chain never turns into NaN.
inline f32 clampCosine(f32 c) {
    if (std::isnan(c)) return 1.0f;
    if (-1.0f > c) return -1.0f;
    if (c > 1.0f) return 1.0f;
    return c;
}

// The thigh-side and knee-side cosines of a two-segment chain with lengths
// l1, l2 reaching over distance d; false (and both 1) when out of reach
// (l1 + l2 not above d). `reciprocal` forms each ratio as numerator times
// the reciprocal of the denominator.
inline bool reachCosines(f32 l1, f32 l2, f32 d, bool reciprocal, f32* cosA, f32* cosB) {
    *cosA = *cosB = 1.0f;
    if (!(l1 + l2 > d)) return false;
    const f32 na = l1 * l1 - l2 * l2 + d * d, da = 2.0f * l1 * d;
    const f32 nb = l1 * l1 + l2 * l2 - d * d, db = 2.0f * l1 * l2;
    *cosA = clampCosine(reciprocal ? (1.0f / da) * na : na / da);
    *cosB = clampCosine(reciprocal ? (1.0f / db) * nb : nb / db);
    return true;
}

// The turns of a two-segment chain with lengths l1, l2 reaching over
// distance d, before any sign: -acos(cosA) at the root, pi - acos(cosB) at
// the middle joint. False, and both 0, when out of reach.
inline bool bendAngles(f32 l1, f32 l2, f32 d, bool reciprocal, f32* alpha, f32* beta) {
    f32 cosA, cosB;
    const bool reach = reachCosines(l1, l2, d, reciprocal, &cosA, &cosB);
    *alpha = reach ? -std::acos(cosA) : 0.0f;
    *beta = reach ? kVxPi - std::acos(cosB) : 0.0f;
    return reach;
}

// The parent frame of a joint in solver space: the local frames of its
// ancestors, nearest first, then the base matrix. A broken parent chain
// (an index past the joints, or a loop) ends the walk.
inline VxMatrix parentFrame(const uModel& model, const uModel::Joint& joint, const VxMatrix& base) {
    VxMatrix p = vxIdentity();
    u32 k = joint.mParent;
    for (u32 steps = 0; k < model.getJointNum() && steps < model.getJointNum(); ++steps) {
        const uModel::Joint& a = *model.getJoint(k);
        VxMatrix local;
        p = vxMul(p, *a.getLocalMatrix(&local));
        k = a.mParent;
    }
    return vxMul(p, base);
}

// The local frame of the joint's parent (identity without one).
inline VxMatrix parentLocal(const uModel& model, const uModel::Joint& joint) {
    VxMatrix local = vxIdentity();
    if (const uModel::Joint* p = model.getJoint(joint.mParent)) p->getLocalMatrix(&local);
    return local;
}

// The joints numbered n, n+1, ... of a chain, the first one's parent frame
// and its position (its rest offset through that frame).
struct Chain {
    uModel::Joint* joint[4] = {};
    VxMatrix parent;
    VxVector4 root;
};
// False when one of the count joints is missing.
inline bool findChain(const uModel& model, const VxMatrix& base, u8 n, u32 count, Chain* chain) {
    for (u32 k = 0; k < count; ++k)
        if (!(chain->joint[k] = model.findJoint(static_cast<u8>(n + k)))) return false;
    chain->parent = parentFrame(model, *chain->joint[0], base);
    chain->root = point(chain->joint[0]->mOffset, chain->parent);
    return true;
}

// Each joint's local transform from its solved frame and the frame before
// it (the chain's parent frame for the first).
inline void writeChain(const Chain& chain, const VxMatrix* frames, u32 count) {
    for (u32 k = 0; k < count; ++k)
        chain.joint[k]->setLocalMatrix(vxMul(frames[k], rigidInverse(k ? frames[k - 1] : chain.parent)));
}

// Out of reach: the end joint's target frame moves to the end of the
// straightened chain (offset through the frame above it), keeping its axes,
// and is stored as the joint's world matrix again.
inline void hangAtChainEnd(uModel::Joint& end, VxMatrix* target, const VxVector4& offset, const VxMatrix& above) {
    setOrigin(*target, point(offset, above));
    end.mWorld = *target;
}

// Writes a joint's world matrix as a target frame from its local pose taken
// into solver space.
inline void writeTargetFrame(uModel::Joint& target, const uModel::Joint& source, const VxMatrix& base) {
    VxMatrix local;
    target.mWorld = vxMul(*source.getLocalMatrix(&local), base);
}

}  // namespace nModelSolver
