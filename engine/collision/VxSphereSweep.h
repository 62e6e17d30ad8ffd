#pragma once
// Sweeps of a sphere moved by a motion vector M (from c to c + M) against a
// target at rest. Every sweep first asks whether the sphere already touches
// the target; if so it answers that static contact with travel 0, so shapes
// that start interpenetrating never get a first contact. Otherwise a hit is
// reported where the moved sphere touches the target: both records hold the
// touching point, H1's normal points from the sphere into the target,
// separation 0; travel and H1's param are distances along M. Records and
// outputs otherwise follow VxRayCast.h. A motion or shape with non-finite
// coordinates and a triangle without area are refused (false, nothing
// written). Pure functions; any thread.

#include "engine/base/VxTypes.h"
#include "engine/math/VxShape.h"

// A contact beyond the motion answers false but still writes travel and both
// records with hit 0.
bool sweepSphereSphere(const VxSphere& sphere, const VxSphere& target, const VxVector4& motion, f32* travel,
                       VxHitResult* h1, VxHitResult* h2);
// H2's param holds the distance along the capsule's axis.
bool sweepSphereCapsule(const VxSphere& sphere, const VxCapsule& capsule, const VxVector4& motion, f32* travel,
                        VxHitResult* h1, VxHitResult* h2);
// Faces, edges (capsules of radius r) and corners (spheres of radius r) by
// the region of the grown box's entry point.
bool sweepSphereAABB(const VxSphere& sphere, const VxAABB& box, const VxVector4& motion, f32* travel, VxHitResult* h1,
                     VxHitResult* h2);
// In box space (the radius scaled by the box's largest axis scale); travel in
// box-space units.
bool sweepSphereOBB(const VxSphere& sphere, const VxOBB& box, const VxVector4& motion, f32* travel, VxHitResult* h1,
                    VxHitResult* h2);
// Two-sided. A motion parallel to the plane clears both records and answers
// false; a contact outside the motion answers false with travel and records
// written (hit 0).
bool sweepSpherePlane(const VxSphere& sphere, const VxPlane& plane, const VxVector4& motion, f32* travel,
                      VxHitResult* h1, VxHitResult* h2);
bool sweepSpherePlaneXZ(const VxSphere& sphere, const VxPlaneXZ& plane, const VxVector4& motion, f32* travel,
                        VxHitResult* h1, VxHitResult* h2);
// Two-sided: the face, else the earliest of the three edges.
bool sweepSphereTriangle(const VxSphere& sphere, const VxTriangle& tri, const VxVector4& motion, f32* travel,
                         VxHitResult* h1, VxHitResult* h2);
// A triangle of a collision mesh with its own normal n: only the edges whose
// flag is set are rounded (tested as edges); a plane contact on an unflagged
// edge counts within a squared distance of 0.001.
bool sweepSphereMeshTriangle(const VxSphere& sphere, const VxTriangle& tri, const VxVector4& n, const VxVector4& motion,
                             VxHitResult* h1, bool edgeAB, bool edgeBC, bool edgeCA);
