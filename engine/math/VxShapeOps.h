#pragma once
// Small building blocks shared by the shape tests: thresholds, a general
// matrix inverse with the identity fallback, the triangle normal and the
// triangle inside test. Header-only and light; included by the shape-test
// sources and by later collision code that needs the same rules.

#include "engine/math/VxShape.h"
#include "engine/math/VxVector.h"

// Shared thresholds of the shape tests.
inline constexpr float kVxShapeParallel = 0.001f;  // parallel directions, near-coincident points
inline constexpr float kVxShapePlaneParallel = 0.00001f;  // direction parallel to a plane
inline constexpr float kVxShapeTriangleInside = -0.01f;  // triangle inside tolerance
inline constexpr float kVxShapeContainsPlaneTol = 0.001f;  // plane tolerance of the triangle point test

inline float vxDistanceSq3(const VxVector4& a, const VxVector4& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// a + d * t with w 0.
inline VxVector4 vxMad3(const VxVector4& a, const VxVector4& d, float t) {
    return VxVector4{a.x + d.x * t, a.y + d.y * t, a.z + d.z * t, 0.0f};
}

inline VxVector4 vxSub3(const VxVector4& a, const VxVector4& b) {
    return VxVector4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
}

inline float vxClampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// General 4x4 inverse by cofactors. When the determinant is exactly 0 the
// identity is written instead. Returns the determinant.
inline float vxInverseOrIdentity(const VxMatrix& src, VxMatrix* out) {
    const float* m = &src.m[0][0];
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
        m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
        m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
        m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
        m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
        m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
        m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
        m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
        m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
        m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
        m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
        m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
        m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
        m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
        m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
        m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] -
        m[8] * m[2] * m[5];
    const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (det == 0.0f) {
        *out = vxIdentity();
        return det;
    }
    const float invDet = 1.0f / det;
    float* o = &out->m[0][0];
    for (int i = 0; i < 16; ++i) o[i] = inv[i] * invDet;
    return det;
}

// Normal of (p1 - p0) x (p2 - p0), normalised; left as it is when shorter
// than the length guard (a degenerate triangle then has a near-zero normal).
inline VxVector4 vxTriangleNormal(const VxTriangle& tri) {
    return vxNormalize3(vxCross3(vxSub3(tri.p1, tri.p0), vxSub3(tri.p2, tri.p0)));
}

// True when the normal is long enough to stand for a plane.
inline bool vxTriangleNormalUsable(const VxVector4& n) { return vxLengthSq3(n) >= kVxEpsilon * kVxEpsilon; }

// Inside test of a point lying (about) in the triangle's plane: for each edge
// a -> b (p0 -> p1, p1 -> p2, p2 -> p0), ((b - a) x (P - a)) . n >= -0.01.
// A triangle whose normal is too short to stand for a plane (collinear or
// coincident corners) has no inside and contains no point.
inline bool vxTriangleInside(const VxTriangle& tri, const VxVector4& n, const VxVector4& p) {
    if (!vxTriangleNormalUsable(n)) return false;
    return vxDot3(vxCross3(vxSub3(tri.p1, tri.p0), vxSub3(p, tri.p0)), n) >= kVxShapeTriangleInside &&
        vxDot3(vxCross3(vxSub3(tri.p2, tri.p1), vxSub3(p, tri.p1)), n) >= kVxShapeTriangleInside &&
        vxDot3(vxCross3(vxSub3(tri.p0, tri.p2), vxSub3(p, tri.p2)), n) >= kVxShapeTriangleInside;
}
