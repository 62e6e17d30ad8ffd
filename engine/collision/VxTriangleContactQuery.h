#pragma once
// Contact queries of a triangle against the other shapes, one record per
// shape (see VxContactQuery.h for the shared conventions). A triangle with
// corners A, B, C has the face normal (B - A) x (C - A), normalised unless
// shorter than 1.1920929e-7. Tolerances are absolute, in world units. The
// segment, line and ray queries describe the contact from the triangle's
// side and return the distance along the other shape. Pure functions; any
// thread.

#include "engine/math/VxShape.h"

// True when the point lies on the triangle within 0.001.
bool collideTrianglePoint(const VxTriangle& tri, const VxVector4& point, VxHitResult* result);
bool collideTriangleSphere(const VxTriangle& tri, const VxSphere& sphere, VxHitResult* resultTri,
                           VxHitResult* resultSphere);
bool collideTriangleCapsule(const VxTriangle& tri, const VxCapsule& capsule, VxHitResult* resultTri,
                            VxHitResult* resultCapsule);
// plane: the triangle's plane (n, -n . A); d0, d1: the ends' signed
// distances; segDist: distance from p0 to the segment's contact point. With
// axisMode a crossing on an edge reports the edge's outward direction.
bool closestPointsTriangleSegment(const VxTriangle& tri, const VxLineSegment& seg, VxVector4* plane, float* d0,
                                  float* d1, VxHitResult* result, float* segDist, bool axisMode);
bool collideTriangleSegment(const VxTriangle& tri, const VxLineSegment& seg, VxHitResult* result, float* segDist);
// True when the line (ray) passes through the triangle.
bool collideTriangleLine(const VxTriangle& tri, const VxLine& line, VxHitResult* result, float* param);
bool collideTriangleRay(const VxTriangle& tri, const VxRay& ray, VxHitResult* result, float* param);
bool collideTriangleOBB(const VxTriangle& tri, const VxOBB& box, VxHitResult* resultTri, VxHitResult* resultBox);
// Proximity of a triangle and a box from the box's corner nearest the
// triangle's plane; hit when the separation is exactly 0.
bool closestPointsTriangleAABB(const VxTriangle& tri, const VxAABB& box, VxHitResult* resultTri,
                               VxHitResult* resultBox);
// Closest points of two triangles; crossing triangles touch (distance 0).
bool closestPointsTriangleTriangle(const VxTriangle& a, const VxTriangle& b, VxHitResult* resultA,
                                   VxHitResult* resultB);
// Copies every field (w words 0); returns the hit byte.
bool copyHitResult(VxHitResult* dst, const VxHitResult& src);
// Region code of the point's projection: 0 face, 1 edge AB, 2 edge CA,
// 4 edge BC, 3 vertex A, 5 vertex B, 6 vertex C. A triangle without area
// has no face and answers 1.
int trianglePointRegion(const VxTriangle& tri, const VxVector4& point);
