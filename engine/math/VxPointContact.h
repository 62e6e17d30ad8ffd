#pragma once
// Point containment and point contacts of the shape records, the triangle
// closest-point and ray tests, and the whole-line box entry tests. A contact
// record gets the nearest surface point, a unit normal, the signed distance
// in `separation` (negative inside) and the inside flag in `hit`; `param`
// is 0.

#include "engine/math/VxShape.h"

bool sphereContainsPoint(const VxSphere& sphere, const VxVector4& point);
bool capsuleContainsPoint(const VxCapsule& capsule, const VxVector4& point);
// Within the radius of the axis line and between the two end planes.
bool cylinderContainsPoint(const VxCylinder& cylinder, const VxVector4& point);
// Within +-extent in the box frame.
bool obbContainsPoint(const VxOBB& box, const VxVector4& point);
// Squared distance from the point to the segment below the tolerance.
bool segmentNearPoint(const VxLineSegment& seg, const VxVector4& point, float tolerance);

// Point contacts; true when the point lies inside.
bool aabbPointContact(const VxAABB& box, const VxVector4& point, VxHitResult* out);
bool obbPointContact(const VxOBB& box, const VxVector4& point, VxHitResult* out);
bool spherePointContact(const VxSphere& sphere, const VxVector4& point, VxHitResult* out);
bool capsulePointContact(const VxCapsule& capsule, const VxVector4& point, VxHitResult* out);
bool cylinderPointContact(const VxCylinder& cylinder, const VxVector4& point, VxHitResult* out);
// Plane normal . p + dist = 0. Without a record: |g| < 0.001.
bool planePointContact(const VxPlane& plane, const VxVector4& point, VxHitResult* out);

// Closest point of the triangle: point, unit normal on the point's side,
// distance (not squared), inside flag when the point lies within 0.001 of
// the plane over the face. Returns the inside flag.
bool triangleClosestPoint(const VxTriangle& tri, const VxVector4& point, VxHitResult* out);
// Ray against triangle: true with the crossing point when the ray meets the
// triangle; parallel (1e-5) or behind the origin gives triangleClosestPoint
// of the origin.
bool rayTriangleHit(const VxTriangle& tri, const VxRay& ray, VxHitResult* out);
// With planeCheck, false when farther than tolerance from the plane; then
// the three edge tests against the unit normal, each allowed down to -0.01.
bool pointOnTriangle(const VxTriangle& tri, const VxVector4& point, bool planeCheck, float tolerance);

// Slab test of the whole line (from, unit dir); out->point = from + dir t at
// the entry parameter t (negative when the entry lies behind from).
bool lineAABBEntry(const VxAABB& box, const VxLine& line, VxHitResult* out);
bool lineOBBEntry(const VxOBB& box, const VxLine& line, VxHitResult* out);

// Segment overlaps the triangle (touching counts).
bool testTriangleSegment(const VxTriangle& tri, const VxLineSegment& seg);
// Segment overlaps the flat-capped cylinder.
bool testCylinderSegment(const VxCylinder& cylinder, const VxLineSegment& seg);
