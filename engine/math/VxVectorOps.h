#pragma once
// Further small inline helpers on VxVector4 and VxMatrix, beside the basic
// ones of VxVector.h. Any math file may include this header; keep it light
// (no state, no allocation) because it is pulled into hot kernels.

#include <cmath>

#include "engine/math/VxVector.h"

// Length of all four components.
inline float vxLength4(const VxVector4& a) { return std::sqrt(vxDot4(a, a)); }

// Normalises all four components; vectors shorter than the guard are returned unchanged.
inline VxVector4 vxNormalize4(const VxVector4& a) {
    const float len = vxLength4(a);
    if (len < kVxEpsilon) return a;
    const float inv = 1.0f / len;
    return {a.x * inv, a.y * inv, a.z * inv, a.w * inv};
}

// t * a + (1 - t) * b, all four components.
inline VxVector4 vxBlend4(const VxVector4& a, const VxVector4& b, float t) {
    const float u = 1.0f - t;
    return {t * a.x + u * b.x, t * a.y + u * b.y, t * a.z + u * b.z, t * a.w + u * b.w};
}

// Componentwise minimum and maximum of x, y, z; w becomes 0.
inline VxVector4 vxMin3(const VxVector4& a, const VxVector4& b) {
    return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z, 0.0f};
}
inline VxVector4 vxMax3(const VxVector4& a, const VxVector4& b) {
    return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z, 0.0f};
}

// x, y, z of a with w set to 0.
inline VxVector4 vxXYZ(const VxVector4& a) { return {a.x, a.y, a.z, 0.0f}; }

// M * v with v taken as a column vector (all four components). Planes
// (nx, ny, nz, d) move this way: a plane of the space before the row-vector
// transform M is M * plane in the space after M's inverse, and vice versa.
inline VxVector4 vxMulColumn(const VxMatrix& m, const VxVector4& v) {
    return {m.m[0][0] * v.x + m.m[0][1] * v.y + m.m[0][2] * v.z + m.m[0][3] * v.w,
            m.m[1][0] * v.x + m.m[1][1] * v.y + m.m[1][2] * v.z + m.m[1][3] * v.w,
            m.m[2][0] * v.x + m.m[2][1] * v.y + m.m[2][2] * v.z + m.m[2][3] * v.w,
            m.m[3][0] * v.x + m.m[3][1] * v.y + m.m[3][2] * v.z + m.m[3][3] * v.w};
}
