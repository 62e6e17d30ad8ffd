#pragma once
// Quaternion helpers of the model unit's joint and motion code: Hamilton
// products, inverses, rotations and the rotation of a matrix's upper 3x3.
// Header-only, inline; pure functions.

#include <cmath>

#include "engine/math/VxVector.h"

namespace nModelMath {

inline constexpr VxVector4 kIdentityQuat{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr VxVector4 kZero{0.0f, 0.0f, 0.0f, 0.0f};

// p . q = (pw q.xyz + qw p.xyz + p.xyz x q.xyz, pw qw - p.xyz . q.xyz),
// summed in that grouping. The same product as engine/math's
// quaternionMultiply, but its sums round differently in the last bit for
// most inputs, and the model's poses (and the solvers that read them) are
// fixed with these: keep the two apart.
inline VxVector4 quatMul(const VxVector4& p, const VxVector4& q) {
    return {p.w * q.x + q.w * p.x + (p.y * q.z - p.z * q.y), p.w * q.y + q.w * p.y + (p.z * q.x - p.x * q.z),
            p.w * q.z + q.w * p.z + (p.x * q.y - p.y * q.x), p.w * q.w - (p.x * q.x + p.y * q.y + p.z * q.z)};
}

// Conjugate over the squared length; a zero-length quaternion gives zero.
inline VxVector4 quatInverse(const VxVector4& q) {
    const f32 n = vxDot4(q, q);
    if (n == 0.0f) return kZero;
    const f32 k = 1.0f / n;
    return {-q.x * k, -q.y * k, -q.z * k, q.w * k};
}

// v turned by q (q v q^-1 for a unit q); w of the result 0.
inline VxVector4 quatRotate(const VxVector4& q, const VxVector4& v) {
    const VxVector4 u{q.x, q.y, q.z, 0.0f};
    const VxVector4 t = vxScale(vxCross3(u, v), 2.0f);
    const VxVector4 c = vxCross3(u, t);
    return {v.x + q.w * t.x + c.x, v.y + q.w * t.y + c.y, v.z + q.w * t.z + c.z, 0.0f};
}

inline VxVector4 normalize4(const VxVector4& q) {
    const f32 n = std::sqrt(vxDot4(q, q));
    if (n < kVxEpsilon) return q;
    const f32 k = 1.0f / n;
    return vxScale(q, k);
}

// a + (b - a) t, componentwise over four floats.
inline VxVector4 lerp4(const VxVector4& a, const VxVector4& b, f32 t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}

// normalise(a + (b' - a) t) with b' = b negated when it points away from a.
inline VxVector4 blendQuat(const VxVector4& a, VxVector4 b, f32 t) {
    if (vxDot4(a, b) < 0.0f) b = vxScale(b, -1.0f);
    return normalize4(lerp4(a, b, t));
}

// The identity turned toward q by weight t (q taken with w >= 0).
inline VxVector4 weightedQuat(VxVector4 q, f32 t) {
    if (q.w < 0.0f) q = vxScale(q, -1.0f);
    return normalize4(lerp4(kIdentityQuat, q, t));
}

// The rows 0-2 of m divided by their lengths (rows shorter than the guard
// stay); the lengths go to *len (x, y, z).
inline VxMatrix normalizedRows(const VxMatrix& m, VxVector4* len) {
    VxMatrix r = m;
    f32 l[3];
    for (int k = 0; k < 3; ++k) {
        const VxVector4 row = vxRow(m, k);
        l[k] = std::sqrt(vxDot4(row, row));
        if (l[k] > kVxEpsilon) vxSetRow(r, k, vxScale(row, 1.0f / l[k]));
    }
    if (len) *len = {l[0], l[1], l[2], 0.0f};
    return r;
}

}  // namespace nModelMath
