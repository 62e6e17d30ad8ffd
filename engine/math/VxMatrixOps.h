#pragma once
// Matrix builders of the engine: views, projections, reflection, Euler
// rotations in the six rotation orders, blending and angle clamping.
//
// Conventions: 4 x 4 floats row by row, points are row vectors
// (p' = p * M), the translation is row 3, A * B applies A first. Euler
// angles are (x, y, z, 0) in radians; rotation orders 0..5 are the products
// Rx*Ry*Rz, Rx*Rz*Ry, Ry*Rx*Rz, Ry*Rz*Rx, Rz*Rx*Ry, Rz*Ry*Rx with
//   Rx = (1 0 0 / 0 c s / 0 -s c), Ry = (c 0 -s / 0 1 0 / s 0 c),
//   Rz = (c s 0 / -s c 0 / 0 0 1).
// Vectors shorter than kVxEpsilon are left unnormalised. A projection whose
// size, depth range, aspect or field of view is zero gets 0 in the entries
// that would divide by it, so no builder returns an infinity or NaN.
// All operations are stateless and may run on any thread.

#include "engine/base/VxTypes.h"
#include "engine/math/VxVector.h"

// View matrices looking from eye to target with the given up direction.
VxMatrix matrixLookAt(const VxVector4& eye, const VxVector4& target, const VxVector4& up);
VxMatrix matrixLookAtLH(const VxVector4& eye, const VxVector4& target, const VxVector4& up);

// Orthographic projections of a width x height view between near and far.
VxMatrix matrixOrthographicLH(float width, float height, float nearDist, float farDist);
VxMatrix matrixOrthographic(float width, float height, float nearDist, float farDist);

// Perspective projections from a vertical field of view (radians) and an
// aspect ratio (width / height).
VxMatrix matrixPerspectiveLH(float nearDist, float farDist, float fovY, float aspect);
VxMatrix matrixPerspective(float nearDist, float farDist, float fovY, float aspect);

// Perspective projections from the size of the rectangle at the near distance.
VxMatrix matrixPerspectiveSizeLH(float width, float height, float nearDist, float farDist);
VxMatrix matrixPerspectiveSize(float width, float height, float nearDist, float farDist);

// Reflection through the plane a x + b y + c z + d = 0 given as (a, b, c, d).
// A plane whose normal is shorter than the guard yields the identity.
VxMatrix matrixReflect(const VxVector4& plane);

// Rx * Ry * Rz of the angles with the point (x, y, z) as translation.
VxMatrix matrixFromEuler(const VxVector4& euler, const VxVector4& point);

// matrix = matrix * matrixFromEuler(euler, point).
void multiplyByEulerMatrix(VxMatrix& matrix, const VxVector4& euler, const VxVector4& point);

// Euler angles of a rotation matrix for each rotation order. When the
// order's tested element is +1 or -1 (or beyond) the middle angle is fixed at
// +-pi/2 and the third at 0. w is always 0.
VxVector4 matrixToEulerOrder0(const VxMatrix& m);
VxVector4 matrixToEulerOrder1(const VxMatrix& m);
VxVector4 matrixToEulerOrder2(const VxMatrix& m);
VxVector4 matrixToEulerOrder3(const VxMatrix& m);
VxVector4 matrixToEulerOrder4(const VxMatrix& m);
VxVector4 matrixToEulerOrder5(const VxMatrix& m);
// The same for the order given (0-5); the zero vector for another order.
VxVector4 matrixToEulerOrder(const VxMatrix& m, u32 order);

// Blends A (weight t) and B (weight 1 - t): rows 0 and 2 are blended as
// directions, the basis is re-orthogonalised, row lengths are blended
// separately, and row 3 is blended linearly.
VxMatrix blendMatrix(const VxMatrix& a, const VxMatrix& b, float t);

// Clamps an angle to the arc running from lower to upper with increasing
// angle. Returns the angle itself when it lies on the arc, else the bound
// nearer in direction (upper on a tie). *clamped (when given) tells which.
// Bounds a whole turn apart leave every angle unchanged.
float clampAngle(float angle, float lower, float upper, bool* clamped);
