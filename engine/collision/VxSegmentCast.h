#pragma once
// Casts of a line segment and of an infinite line against the convex shapes,
// and the tests of a line, segment or ray against a disc. Records and travel
// follow the conventions of VxRayCast.h. Travel along a segment is the
// distance from p0 unless a cast says otherwise; along a line it is the
// signed distance from its origin (the line's dir is of unit length).
// Non-finite input and triangles without area are refused: false, nothing
// written. Pure functions; any thread.

#include "engine/base/VxTypes.h"
#include "engine/math/VxShape.h"

// A segment with both ends inside answers true with travel = its length, the
// point p1, normals along the segment and the separation of p1. From inside
// to outside it reports the exit point. A segment of zero length answers as
// the contact test of p0.
bool castSegmentSphere(const VxLineSegment& seg, const VxSphere& sphere, f32* travel, VxHitResult* h1, VxHitResult* h2);
// The same rules; a segment leaving the box reports the travel from p1 and
// the exit face's normal turned along the segment.
bool castSegmentAABB(const VxLineSegment& seg, const VxAABB& box, f32* travel, VxHitResult* h1, VxHitResult* h2);
// A segment shorter than about 0.03 answers as the box's point test of p0.
bool castSegmentOBB(const VxLineSegment& seg, const VxOBB& box, f32* travel, VxHitResult* h1, VxHitResult* h2);
// A segment starting inside answers the static contact with travel = the
// nearest segment point's distance. H2's param holds the axis distance.
bool castSegmentCapsule(const VxLineSegment& seg, const VxCapsule& capsule, f32* travel, VxHitResult* h1,
                        VxHitResult* h2);
bool castSegmentPlaneXZ(const VxLineSegment& seg, const VxPlaneXZ& plane, f32* travel, VxHitResult* h1,
                        VxHitResult* h2);
// A segment lying in the triangle's plane reports the edge crossing nearest
// its line, with the segment's direction as normal.
bool castSegmentTriangle(const VxLineSegment& seg, const VxTriangle& tri, f32* travel, VxHitResult* h1,
                         VxHitResult* h2);

// The line's entry point, wherever the origin lies.
bool castLineSphere(const VxLine& line, const VxSphere& sphere, f32* travel, VxHitResult* h1, VxHitResult* h2);
// A box behind the origin is found only within three half-diagonals of it.
bool castLineAABB(const VxLine& line, const VxAABB& box, f32* travel, VxHitResult* h1, VxHitResult* h2);
bool castLineOBB(const VxLine& line, const VxOBB& box, f32* travel, VxHitResult* h1, VxHitResult* h2);
bool castLineCapsule(const VxLine& line, const VxCapsule& capsule, f32* travel, VxHitResult* h1, VxHitResult* h2);
// A line parallel to the plane is no hit, but the outputs are written (travel
// 0, the origin as point).
bool castLinePlane(const VxLine& line, const VxPlane& plane, f32* travel, VxHitResult* h1, VxHitResult* h2);
bool castLineTriangle(const VxLine& line, const VxTriangle& tri, f32* travel, VxHitResult* h1, VxHitResult* h2);

// Disc given by its plane, centre and radius; a crossing exactly on the rim
// misses, and so does a shape lying in the disc's plane. The intersect forms
// also give the parameter of the crossing and its point (always written).
bool testLineDisc(const VxLine& line, const VxPlane& plane, const VxVector4& centre, f32 radius);
bool testSegmentDisc(const VxLineSegment& seg, const VxPlane& plane, const VxVector4& centre, f32 radius);
bool testRayDisc(const VxRay& ray, const VxPlane& plane, const VxVector4& centre, f32 radius);
bool intersectLineDisc(const VxLine& line, const VxPlane& plane, const VxVector4& centre, f32 radius, f32* param,
                       VxVector4* point);
bool intersectSegmentDisc(const VxLineSegment& seg, const VxPlane& plane, const VxVector4& centre, f32 radius,
                          f32* param, VxVector4* point, f32 tolerance);
bool intersectRayDisc(const VxRay& ray, const VxPlane& plane, const VxVector4& centre, f32 radius, f32* param,
                      VxVector4* point);
