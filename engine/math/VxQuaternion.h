#pragma once
// Unit quaternions (x, y, z, w) and the row-vector rotation matrices they
// stand for. Pure functions; any thread.

#include "engine/base/VxTypes.h"
#include "engine/math/VxVector.h"

// The rotation of q in rows 0-2 (fourth column 0); row 3 is zero.
VxMatrix quaternionToMatrix(const VxVector4& q);
// The unit quaternion of the rotation in rows 0-2 (largest-diagonal
// method), negated as a whole when its w would be below 0.
VxVector4 quaternionFromMatrix(const VxMatrix& r);
// The rotation of Euler angles (x, y, z; radians) in rotation order 0-5:
// Rx Ry Rz, Rx Rz Ry, Ry Rx Rz, Ry Rz Rx, Rz Rx Ry, Rz Ry Rx (others give
// the identity).
VxMatrix eulerRotation(const VxVector4& angle, u32 order);
