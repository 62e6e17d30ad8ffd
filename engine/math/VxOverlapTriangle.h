#pragma once
// Overlap tests of a triangle against the convex shapes that collect faces
// (sphere, capsule, axis-aligned box, oriented box). Touching counts as
// overlapping. No state; any thread.

#include "engine/math/VxShape.h"

// Squared distance from the centre to the triangle minus r^2 <= 0.001.
bool testTriangleSphere(const VxTriangle& tri, const VxSphere& sphere);
// Squared distance from the axis to the triangle at most r^2.
bool testTriangleCapsule(const VxTriangle& tri, const VxCapsule& capsule);
// Separating axes: the box's faces, the triangle's plane and the nine
// edge-direction cross products.
bool testTriangleAABB(const VxTriangle& tri, const VxAABB& box);
// The triangle taken into the box's frame, then the box test.
bool testTriangleOBB(const VxTriangle& tri, const VxOBB& box);
