#pragma once
// Plain four-float vectors and 4x4 row-major matrices shared by every math
// routine of the engine. Points are row vectors (p' = p * M); the
// translation lives in row 3.

#include <cmath>

#include "engine/math/VxConstants.h"

struct alignas(16) VxVector4 {
    float x, y, z, w;
};

struct alignas(16) VxMatrix {
    float m[4][4];
};

inline VxVector4 vxVector(float x, float y, float z, float w = 0.0f) { return VxVector4{x, y, z, w}; }
inline VxVector4 vxAdd(const VxVector4& a, const VxVector4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline VxVector4 vxSub(const VxVector4& a, const VxVector4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
inline VxVector4 vxScale(const VxVector4& a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
inline float vxDot3(const VxVector4& a, const VxVector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float vxDot4(const VxVector4& a, const VxVector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline VxVector4 vxCross3(const VxVector4& a, const VxVector4& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
inline float vxLengthSq3(const VxVector4& a) { return vxDot3(a, a); }
inline float vxLength3(const VxVector4& a) { return std::sqrt(vxDot3(a, a)); }
// Normalises x, y, z (w becomes 0); vectors shorter than the guard are returned unchanged.
inline VxVector4 vxNormalize3(const VxVector4& a) {
    float len = vxLength3(a);
    if (len < kVxEpsilon) return a;
    float inv = 1.0f / len;
    return {a.x * inv, a.y * inv, a.z * inv, 0.0f};
}

inline VxMatrix vxIdentity() { return VxMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}; }
inline VxVector4 vxRow(const VxMatrix& m, int r) { return {m.m[r][0], m.m[r][1], m.m[r][2], m.m[r][3]}; }
inline void vxSetRow(VxMatrix& m, int r, const VxVector4& v) {
    m.m[r][0] = v.x;
    m.m[r][1] = v.y;
    m.m[r][2] = v.z;
    m.m[r][3] = v.w;
}
// a * b: applies a first.
inline VxMatrix vxMul(const VxMatrix& a, const VxMatrix& b) {
    VxMatrix r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}
// Point (w taken as 1) times matrix.
inline VxVector4 vxTransformPoint(const VxVector4& p, const VxMatrix& m) {
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2], 1.0f};
}
// Direction (w taken as 0) times the upper 3x3.
inline VxVector4 vxTransformVector(const VxVector4& v, const VxMatrix& m) {
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0], v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2], 0.0f};
}
