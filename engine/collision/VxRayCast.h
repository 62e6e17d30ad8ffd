#pragma once
// Casts of a ray against the convex shapes, and of the vertical ray: does
// the ray reach the target, how far along it is the first contact, where,
// and with which normal. Conventions of every cast and sweep of the engine:
// - arguments (ray, target, travel, H1, H2); travel, H1 (the casting
//   shape's record) and H2 (the target's) are optional outputs;
// - on a hit both records hold the contact point, H1's normal points into
//   the target and H2's the opposite way, separation 0, hit 1; H1's param
//   holds the travel along the ray, H2's 0 unless a cast says otherwise;
// - the sphere and capsule casts need a unit direction; the plane, box and
//   triangle casts take any length and measure travel in its multiples;
// - a ray starting inside a sphere, box or capsule reports where it leaves;
// - non-finite input and triangles without area are refused: false,
//   nothing written. Otherwise nothing is written on a miss unless the cast
//   says so.
// Pure functions of single-precision floats; any thread.

#include "engine/base/VxTypes.h"
#include "engine/math/VxShape.h"

bool castRaySphere(const VxRay& ray, const VxSphere& sphere, f32* travel, VxHitResult* h1, VxHitResult* h2);
// Faces are tried in x, y, z order; a start on a face counts as inside.
bool castRayAABB(const VxRay& ray, const VxAABB& box, f32* travel, VxHitResult* h1, VxHitResult* h2);
// In box space; travel in box-space units.
bool castRayOBB(const VxRay& ray, const VxOBB& box, f32* travel, VxHitResult* h1, VxHitResult* h2);
// H2's param holds the distance along the axis from p0 to the contact.
bool castRayCapsule(const VxRay& ray, const VxCapsule& capsule, f32* travel, VxHitResult* h1, VxHitResult* h2);
// H2's param also holds the travel.
bool castRayPlane(const VxRay& ray, const VxPlane& plane, f32* travel, VxHitResult* h1, VxHitResult* h2);
bool castRayPlaneXZ(const VxRay& ray, const VxPlaneXZ& plane, f32* travel, VxHitResult* h1, VxHitResult* h2);
// Both faces are hit. The plane crossing is written before the edge test, so
// a crossing outside the triangle returns false with the outputs written.
bool castRayTriangle(const VxRay& ray, const VxTriangle& tri, f32* travel, VxHitResult* h1, VxHitResult* h2);

// The vertical ray runs from its origin along (0, dir, 0): the box and plane
// casts measure travel in multiples of dir, the sphere and capsule casts take
// dir as the unit direction +1 or -1.
bool castRayYSphere(const VxRayY& ray, const VxSphere& sphere, f32* travel, VxHitResult* h1, VxHitResult* h2);
bool castRayYAABB(const VxRayY& ray, const VxAABB& box, f32* travel, VxHitResult* h1, VxHitResult* h2);
bool castRayYOBB(const VxRayY& ray, const VxOBB& box, f32* travel, VxHitResult* h1, VxHitResult* h2);
bool castRayYCapsule(const VxRayY& ray, const VxCapsule& capsule, f32* travel, VxHitResult* h1, VxHitResult* h2);
bool castRayYPlaneXZ(const VxRayY& ray, const VxPlaneXZ& plane, f32* travel, VxHitResult* h1, VxHitResult* h2);

// The line (unit dir) against a sphere: the entry root, or the exit root with
// exitRoot; the travel may be negative. H1's normal points out of the sphere.
bool castLineSphereRoot(const VxLine& line, const VxSphere& sphere, bool exitRoot, f32* travel, VxHitResult* h1,
                        VxHitResult* h2);
