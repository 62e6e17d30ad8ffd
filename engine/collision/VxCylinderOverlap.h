#pragma once
// Overlap tests of a flat-capped cylinder against a box, an oriented box, a
// triangle and a sphere. Each splits the question into the cylinder's side
// and its two cap discs and answers from closed forms; where those leave the
// answer open (a box or a triangle beside a cap but not reached by the
// radial line through the cap, a triangle whose face alone crosses the
// side), the shape's faces clipped between the cap planes decide: one of
// them crosses the axis line or has an edge within the radius of it.
// Touching counts as overlapping. The cylinder's axis must have a length. Pure functions;
// any thread.

#include "engine/math/VxShape.h"

// The disc of the centre, radius and axis (any length) against a sphere:
// the sphere reaches the disc's radius segment towards the sphere's centre.
bool sphereDiscOverlap(const VxVector4& centre, float radius, const VxVector4& axis, const VxSphere& sphere);
bool testSphereCylinder(const VxCylinder& cylinder, const VxSphere& sphere);
bool testAABBCylinder(const VxCylinder& cylinder, const VxAABB& box);
// In the box's frame (the identity for a singular frame), the radius as it is.
bool testOBBCylinder(const VxCylinder& cylinder, const VxOBB& box);
bool testTriangleCylinder(const VxCylinder& cylinder, const VxTriangle& tri);
