#pragma once
// Unit quaternions (x, y, z, w) and the row-vector rotation matrices they
// stand for. Pure functions; any thread.

#include "engine/base/VxTypes.h"
#include "engine/math/VxVector.h"

// The rotation of q in rows 0-2 (fourth column 0); row 3 is zero.
VxMatrix quaternionToMatrix(const VxVector4& q);
// The quaternion of the rotation in rows 0-2: by the trace when it is above
// 0, else by the largest diagonal element, whose component comes out
// positive (w may then be below 0). Unit length for a rotation; not
// normalised otherwise. A finite matrix never divides by 0 here.
VxVector4 quaternionFromRows(const VxMatrix& r);
// quaternionFromRows, negated as a whole when its w would be below 0.
VxVector4 quaternionFromMatrix(const VxMatrix& r);
// The rotations about one axis by an angle in radians (identity rows 3 and
// the axis's own), the factors of eulerRotation.
VxMatrix matrixRotationX(f32 angle);
VxMatrix matrixRotationY(f32 angle);
VxMatrix matrixRotationZ(f32 angle);
// The rotation of Euler angles (x, y, z; radians) in rotation order 0-5:
// Rx Ry Rz, Rx Rz Ry, Ry Rx Rz, Ry Rz Rx, Rz Rx Ry, Rz Ry Rx (others give
// the identity).
VxMatrix eulerRotation(const VxVector4& angle, u32 order);
