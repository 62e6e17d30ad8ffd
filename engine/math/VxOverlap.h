#pragma once
// Boolean overlap tests between two shape records and point containment.
// Touching counts as overlap wherever a distance is compared with a radius.
// One function serves both orders of a pair; the callers swap arguments.
// A capsule whose squared axis length is below 1.1920929e-7 is the sphere at p0.

#include "engine/math/VxShape.h"

// --- spheres ---------------------------------------------------------------------
bool testSphereSphere(const VxSphere& a, const VxSphere& b);
bool testAABBSphere(const VxAABB& box, const VxSphere& sphere);
bool testSphereOBB(const VxSphere& sphere, const VxOBB& box);
bool testOBBSphere(const VxOBB& box, const VxSphere& sphere);
bool testCapsuleSphere(const VxCapsule& capsule, const VxSphere& sphere);
bool testSphereSegment(const VxSphere& sphere, const VxLineSegment& seg);
bool testSphereRay(const VxSphere& sphere, const VxRay& ray);
bool testSphereLine(const VxSphere& sphere, const VxLine& line);

// --- capsules --------------------------------------------------------------------
bool testCapsuleCapsule(const VxCapsule& a, const VxCapsule& b);
bool testAABBCapsule(const VxAABB& box, const VxCapsule& capsule);
bool testCapsuleOBB(const VxCapsule& capsule, const VxOBB& box);
bool testOBBCapsule(const VxOBB& box, const VxCapsule& capsule);
bool testCapsuleSegment(const VxCapsule& capsule, const VxLineSegment& seg);
bool testCapsuleRay(const VxCapsule& capsule, const VxRay& ray);
bool testCapsuleLine(const VxCapsule& capsule, const VxLine& line);
// A capsule of non-zero length treats the plane as bounding a solid
// half-space (behind the plane overlaps); a degenerate one uses the absolute
// distance.
bool testCapsulePlane(const VxCapsule& capsule, const VxPlane& plane);

// --- boxes -----------------------------------------------------------------------
// Separating-axis routine of two oriented boxes over fifteen axes: true when
// they overlap. Clears both hit flags first. With testOnly (or without
// contacts) it returns at the first separating axis; with contacts it writes
// both records (both must be given): overlapping boxes get the deepest point
// of the incident face clipped by the reference face, or the closest points
// of the two edges; boxes apart get their exact closest points and the
// distance. Normals point from each box toward the other; param 0.
bool intersectOBBOBB(const VxOBB& a, const VxOBB& b, VxHitResult* resultA, VxHitResult* resultB, bool testOnly,
                     bool contacts);
bool testOBBOBB(const VxOBB& a, const VxOBB& b);
bool testAABBOBB(const VxAABB& box, const VxOBB& obb);
bool testOBBAABB(const VxOBB& obb, const VxAABB& box);
bool testAABBSegment(const VxAABB& box, const VxLineSegment& seg);
bool testAABBRay(const VxAABB& box, const VxRay& ray);
bool testAABBLine(const VxAABB& box, const VxLine& line);
bool testOBBSegment(const VxOBB& box, const VxLineSegment& seg);
bool testOBBRay(const VxOBB& box, const VxRay& ray);
bool testOBBLine(const VxOBB& box, const VxLine& line);
bool testAABBPlane(const VxAABB& box, const VxPlane& plane);
bool testOBBPlane(const VxOBB& box, const VxPlane& plane);

// --- thin shapes: overlap when the squared distance is strictly below x ---------------
// (the shape classes pass x = 1.1920929e-7)
bool testSegmentSegment(const VxLineSegment& a, const VxLineSegment& b, float x);
bool testSegmentLine(const VxLineSegment& seg, const VxLine& line, float x);
bool testLineSegment(const VxLine& line, const VxLineSegment& seg, float x);
// Always against 1.1920929e-7.
bool testSegmentRay(const VxLineSegment& seg, const VxRay& ray);
bool testRaySegment(const VxRay& ray, const VxLineSegment& seg, float x);
bool testLineLine(const VxLine& a, const VxLine& b, float x);
bool testLineRay(const VxLine& line, const VxRay& ray, float x);
bool testRayLine(const VxRay& ray, const VxLine& line, float x);
bool testRayRay(const VxRay& a, const VxRay& b, float x);

// --- planes -------------------------------------------------------------------------
bool testLinePlane(const VxLine& line, const VxPlane& plane);
// A segment lying in the plane (parallel to it) does not overlap it.
bool testSegmentPlane(const VxLineSegment& seg, const VxPlane& plane);
bool testRayPlane(const VxRay& ray, const VxPlane& plane);
bool testRayYPlane(const VxRayY& ray, const VxPlane& plane);

// --- point containment ----------------------------------------------------------------
bool testSphereContainsPoint(const VxSphere& sphere, const VxVector4& point);
bool testCapsuleContainsPoint(const VxCapsule& capsule, const VxVector4& point);
bool testOBBContainsPoint(const VxOBB& box, const VxVector4& point);
bool testSegmentContainsPoint(const VxLineSegment& seg, const VxVector4& point, float x);
bool testRayContainsPoint(const VxRay& ray, const VxVector4& point, float x);
bool testLineContainsPoint(const VxLine& line, const VxVector4& point, float x);
