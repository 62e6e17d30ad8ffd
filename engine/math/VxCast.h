#pragma once
// Ray, line and segment casts against boxes, planes and triangles. Parameters
// are distances in world units along the normalised direction unless noted.
// Outputs are optional: a null address is not written.

#include "engine/math/VxShape.h"

// --- slab casts against a box --------------------------------------------------
// t = entry distance (negative when the start lies inside the box).
bool intersectAABBSegment(const VxAABB& box, const VxLineSegment& seg, float* t = nullptr);
bool intersectAABBRay(const VxAABB& box, const VxRay& ray, float* t = nullptr);
bool intersectAABBLine(const VxAABB& box, const VxLine& line, float* t = nullptr);

// --- plane casts (s(p) = normal . p + dist) ----------------------------------------
// True when the segment crosses the plane; distance along the segment and a
// pair of hit records (the plane's normal faces p0's side).
bool intersectSegmentPlane(const VxLineSegment& seg, const VxPlane& plane, float* distance = nullptr,
                           VxHitResult* segResult = nullptr, VxHitResult* planeResult = nullptr);
// True unless the line is parallel to the plane and off it (t = 3.4028235e38
// when parallel).
bool intersectLinePlane(const VxLine& line, const VxPlane& plane, float* t);
// True when the crossing lies on the segment (t >= 0 and length^2 + x >= t^2).
bool intersectSegmentPlaneParam(const VxLineSegment& seg, const VxPlane& plane, float* t, float x);
// True when the ray meets the plane at t >= 0.
bool intersectRayPlane(const VxRay& ray, const VxPlane& plane, float* t);

// --- triangle casts ------------------------------------------------------------------
bool intersectSegmentTriangle(const VxTriangle& tri, const VxLineSegment& seg, VxVector4* point, float* t);
bool intersectRayTriangle(const VxTriangle& tri, const VxRay& ray, VxVector4* point, float* t);
// intersectRayTriangle on the baseline instruction set, whatever the
// processor has: the same results bit for bit as the form chosen for it.
bool intersectRayTriangleBaseline(const VxTriangle& tri, const VxRay& ray, VxVector4* point, float* t);
// Vertical ray against an upward-facing triangle; t in units of the ray's dir.
bool intersectRayYTriangle(const VxRayY& ray, const VxTriangle& tri, float* t = nullptr,
                           VxHitResult* rayResult = nullptr, VxHitResult* triResult = nullptr);

bool testSegmentTriangle(const VxTriangle& tri, const VxLineSegment& seg);
bool testSegmentTriangle(const VxTriangle& tri, const VxLineSegment& seg, VxVector4* point);
bool testRayTriangle(const VxTriangle& tri, const VxRay& ray);
bool testRayYTriangle(const VxRayY& ray, const VxTriangle& tri);
// A line lying in the triangle's plane is reported as no hit.
bool testTriangleLine(const VxTriangle& tri, const VxLine& line);
// The shape classes pass (true, 0.001).
bool testTriangleContainsPoint(const VxTriangle& tri, const VxVector4& point, bool checkPlane, float planeTolerance);
