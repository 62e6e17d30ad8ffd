#pragma once
// Sweeps of a moving axis-aligned box against a plane, a horizontal plane
// and a triangle at rest (the box's other sweeps and the capsule's stand in
// VxCollisionMpr.h and VxCapsuleSweep.h). Conventions of VxSphereSweep.h: a
// box already touching answers the static contact with travel 0; travel and
// H1's param are distances along the motion; H1 is the box's record, H2 the
// target's. Non-finite input and triangles without area are refused (false,
// nothing written). Pure functions; any thread.

#include "engine/base/VxTypes.h"
#include "engine/math/VxShape.h"

// The box is swept as the sphere of its extent along the plane's normal; the
// reported point is the box's contact 0.001 short of the plane.
bool sweepAABBPlane(const VxAABB& box, const VxPlane& plane, const VxVector4& motion, f32* travel, VxHitResult* h1,
                    VxHitResult* h2);
bool sweepAABBPlaneXZ(const VxAABB& box, const VxPlaneXZ& plane, const VxVector4& motion, f32* travel, VxHitResult* h1,
                      VxHitResult* h2);
// The convex solver's sweep, with its distance and cast tolerances (the box
// shape passes 0.0001 and 0.001, the particle kernels 1e-5 and 1e-5), finds
// whether the box comes near; the box's and the triangle's features that
// meet first give the exact contact: the point, the normal from the box
// toward the triangle, separation 0.
bool sweepAABBTriangle(const VxAABB& box, const VxTriangle& tri, const VxVector4& motion, f32* travel, VxHitResult* h1,
                       VxHitResult* h2, f32 distanceTolerance, f32 castTolerance);
