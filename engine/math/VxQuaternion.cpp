/*
 * Converts rotations between Euler angles, row-vector matrices and quaternions.
 * quaternionFromEuler runs the whole path: matrixFromEulerOrder takes the sines and cosines and
 * picks an eulerProduct instance, then quaternionFromMatrix reads the matrix through
 * quaternionFromRows and settles the sign. Vectors multiply from the left, so the left factor of a
 * product turns first. No state is shared between calls.
 */
#include "engine/math/VxQuaternion.h"

#include <cmath>

// The positive sine sits at row 1, column 2, so a quarter turn takes the row vector (0, 1, 0) to
// (0, 0, 1). elementary<0> has to keep the same signs.
VxMatrix matrixRotationX(f32 a) {
    const f32 c = std::cos(a), s = std::sin(a);
    return VxMatrix{{{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1}}};
}
VxMatrix matrixRotationY(f32 b) {
    const f32 c = std::cos(b), s = std::sin(b);
    return VxMatrix{{{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}}};
}
VxMatrix matrixRotationZ(f32 g) {
    const f32 c = std::cos(g), s = std::sin(g);
    return VxMatrix{{{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

VxMatrix matrixRotationXYZ(const VxVector4& a) {
    const f32 sx = std::sin(a.x), cx = std::cos(a.x);
    const f32 sy = std::sin(a.y), cy = std::cos(a.y);
    const f32 sz = std::sin(a.z), cz = std::cos(a.z);
    return VxMatrix{{{cy * cz, cy * sz, -sy, 0.0f},
                     {sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy, 0.0f},
                     {cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy, 0.0f},
                     {0.0f, 0.0f, 0.0f, 1.0f}}};
}

VxVector4 quaternionFromRows(const VxMatrix& r) {
    f32 q[4];  // x, y, z, w
    const f32 trace = r.m[0][0] + r.m[1][1] + r.m[2][2];
    if (trace > 0.0f) {
        // For a unit quaternion trace + 1 is 4ww, so s is 2w and k is 1 / (4w). Each difference
        // below is 4w times one component, for example m[1][2] - m[2][1] = 4wx.
        const f32 s = std::sqrt(trace + 1.0f);
        const f32 k = 0.5f / s;
        q[3] = s * 0.5f;
        q[0] = (r.m[1][2] - r.m[2][1]) * k;
        q[1] = (r.m[2][0] - r.m[0][2]) * k;
        q[2] = (r.m[0][1] - r.m[1][0]) * k;
    } else {
        int i = 0;
        if (r.m[1][1] > r.m[0][0]) i = 1;
        if (r.m[2][2] > r.m[i][i]) i = 2;
        // j and k follow i cyclically; any other order would flip the sign of w in m[j][k] -
        // m[k][j].
        const int j = (i + 1) % 3;
        const int k = (j + 1) % 3;
        // The radicand is 4 q[i] squared. With the largest diagonal element at i and a trace not
        // above 0 it is at least 1, which keeps h bounded. A half turn about z has the diagonal
        // (-1, -1, 1): i = 2, s = 2, and the result is (0, 0, 1, 0).
        const f32 s = std::sqrt(r.m[i][i] - r.m[j][j] - r.m[k][k] + 1.0f);
        const f32 h = 0.5f / s;
        q[i] = s * 0.5f;
        q[3] = (r.m[j][k] - r.m[k][j]) * h;
        q[j] = (r.m[i][j] + r.m[j][i]) * h;
        q[k] = (r.m[i][k] + r.m[k][i]) * h;
    }
    return VxVector4{q[0], q[1], q[2], q[3]};
}

VxVector4 quaternionFromMatrix(const VxMatrix& r) {
    const VxVector4 q = quaternionFromRows(r);
    // q and -q stand for the same rotation, so flipping all four components changes only the
    // representation.
    return q.w < 0.0f ? VxVector4{-q.x, -q.y, -q.z, -q.w} : q;
}

namespace {

struct Rot3 {
    f32 m[3][3];
};

// The elementary rotation about one axis (0 x, 1 y, 2 z), rows.
template <int Axis>
inline Rot3 elementary(f32 c, f32 s) {
    if constexpr (Axis == 0) return {{{1, 0, 0}, {0, c, s}, {0, -s, c}}};
    if constexpr (Axis == 1) return {{{c, 0, -s}, {0, 1, 0}, {s, 0, c}}};
    return {{{c, s, 0}, {-s, c, 0}, {0, 0, 1}}};
}

inline Rot3 mul3(const Rot3& a, const Rot3& b) {
    Rot3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    return r;
}

// The product in application order A, B, C; the constant zeros and ones
// of the elementary rotations fold away in each instance. For finite
// angles it equals the 4x4 product of matrixRotationX/Y/Z bit for bit.
template <int A, int B, int C>
inline VxMatrix eulerProduct(const f32 c[3], const f32 s[3]) {
    // c and s are indexed by axis, not by position in the product: <2, 0, 1> reads c[2] first. The
    // grouping (A B) C is part of the exact result, since float products are not associative.
    const Rot3 r = mul3(mul3(elementary<A>(c[A], s[A]), elementary<B>(c[B], s[B])), elementary<C>(c[C], s[C]));
    return VxMatrix{{{r.m[0][0], r.m[0][1], r.m[0][2], 0},
                     {r.m[1][0], r.m[1][1], r.m[1][2], 0},
                     {r.m[2][0], r.m[2][1], r.m[2][2], 0},
                     {0, 0, 0, 1}}};
}

}  // namespace

VxMatrix matrixFromEulerOrder(const VxVector4& a, u32 order) {
    // Leaves 0 to 5 for the switch, so its default label stands for order 5 alone.
    if (order > 5) return vxIdentity();
    f32 c[3], s[3];
    const f32 angle[3] = {a.x, a.y, a.z};
    for (int i = 0; i < 3; ++i) {
        s[i] = std::sin(angle[i]);
        c[i] = std::cos(angle[i]);
    }
    switch (order) {
        case 0: return eulerProduct<0, 1, 2>(c, s);
        case 1: return eulerProduct<0, 2, 1>(c, s);
        case 2: return eulerProduct<1, 0, 2>(c, s);
        case 3: return eulerProduct<1, 2, 0>(c, s);
        case 4: return eulerProduct<2, 0, 1>(c, s);
        default: return eulerProduct<2, 1, 0>(c, s);
    }
}

VxVector4 quaternionFromEuler(const VxVector4& angles, u32 order) {
    return quaternionFromMatrix(matrixFromEulerOrder(angles, order));
}
