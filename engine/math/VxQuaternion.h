#pragma once
// Unit quaternions (x, y, z, w) and the row-vector rotation matrices they
// stand for. Pure functions; any thread.

#include "engine/base/VxTypes.h"
#include "engine/math/VxVector.h"

// The Hamilton product a b: b applied first, then a. Each component is
// summed left to right in this order, which callers' stored results rely on:
//   x = aw bx + ax bw + ay bz - az by    y = aw by - ax bz + ay bw + az bx
//   z = aw bz + ax by - ay bx + az bw    w = aw bw - ax bx - ay by - az bz
inline VxVector4 quaternionMultiply(const VxVector4& a, const VxVector4& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// The rotation of q in rows 0-2 (fourth column 0); row 3 is zero.
inline VxMatrix quaternionToMatrix(const VxVector4& q) {
    const f32 x = q.x, y = q.y, z = q.z, w = q.w;
    VxMatrix m{};
    m.m[0][0] = 1.0f - 2.0f * (y * y + z * z);
    m.m[0][1] = 2.0f * (x * y + w * z);
    m.m[0][2] = 2.0f * (x * z - w * y);
    m.m[1][0] = 2.0f * (x * y - w * z);
    m.m[1][1] = 1.0f - 2.0f * (x * x + z * z);
    m.m[1][2] = 2.0f * (y * z + w * x);
    m.m[2][0] = 2.0f * (x * z + w * y);
    m.m[2][1] = 2.0f * (y * z - w * x);
    m.m[2][2] = 1.0f - 2.0f * (x * x + y * y);
    return m;
}
// The frame of q placed at `at`: rows 0-2 as quaternionToMatrix, row 3
// (at.x, at.y, at.z, 1).
inline VxMatrix quaternionFrame(const VxVector4& q, const VxVector4& at = VxVector4{0.0f, 0.0f, 0.0f, 0.0f}) {
    VxMatrix m = quaternionToMatrix(q);
    m.m[3][0] = at.x;
    m.m[3][1] = at.y;
    m.m[3][2] = at.z;
    m.m[3][3] = 1.0f;
    return m;
}
// The quaternion of the rotation in rows 0-2: by the trace when it is above
// 0, else by the largest diagonal element, whose component comes out
// positive (w may then be below 0). Unit length for a rotation; not
// normalised otherwise. A finite matrix never divides by 0 here.
VxVector4 quaternionFromRows(const VxMatrix& r);
// quaternionFromRows, negated as a whole when its w would be below 0.
VxVector4 quaternionFromMatrix(const VxMatrix& r);
// The rotations about one axis by an angle in radians (identity rows 3 and
// the axis's own), the factors of matrixFromEulerOrder.
VxMatrix matrixRotationX(f32 angle);
VxMatrix matrixRotationY(f32 angle);
VxMatrix matrixRotationZ(f32 angle);
// Rx Ry Rz written out element by element, each product grouped from the x
// side (sx sy cz - cx sz, ...), row 3 (0, 0, 0, 1): the rotation of
// matrixFromEulerOrder(angles, 0) and equal to it bit for bit, except that
// an angle of exactly 0 can leave -0 where that product gives +0.
// (VxMatrixOps's matrixFromEuler groups its products from the z side.)
VxMatrix matrixRotationXYZ(const VxVector4& angles);
// The rotation of Euler angles (x, y, z; radians) in rotation order 0-5:
// Rx Ry Rz, Rx Rz Ry, Ry Rx Rz, Ry Rz Rx, Rz Rx Ry, Rz Ry Rx, the first
// factor the first rotation applied (others give the identity). Rows 0-2
// are the 3x3 products of the factors; row 3 and column 3 are always
// (0, 0, 0, 1), whatever the angles.
VxMatrix matrixFromEulerOrder(const VxVector4& angles, u32 order);
// The quaternion of that rotation (quaternionFromMatrix, w >= 0).
VxVector4 quaternionFromEuler(const VxVector4& angles, u32 order);
