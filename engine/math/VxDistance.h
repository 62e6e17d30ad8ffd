#pragma once
// Distance kernels between shape records. Every kernel works in single
// precision and returns a squared distance. Parameters along a segment, line
// or ray are distances from its start in world units (a segment's direction is
// normalised here; a line's or ray's dir is taken as unit length). Outputs are
// optional: a null address is simply not written.
//
// Kernels comparing two directions take a parallel threshold x (callers pass
// 0.001): unit directions with cosine c are parallel when 1 - c^2 <= x.
// A segment of zero length is measured as the point p0 (parameter 0).

#include "engine/math/VxShape.h"

// --- boxes -----------------------------------------------------------------

// Squared distance from the point to the box (0 inside).
float aabbPointDistanceSq(const VxAABB& box, const VxVector4& point);
// Squared distance and the point clamped into the box (w 0).
float aabbClosestPoint(const VxAABB& box, const VxVector4& point, VxVector4* closest);
// Region bits of the point: 1 x below minpos, 2 x above maxpos, 4 y below,
// 8 y above, 16 z below, 32 z above.
unsigned aabbOutcode(const VxAABB& box, const VxVector4& point);
// Closest point of an oriented box; the squared distance is measured in box
// space, the point is returned in world space. A singular matrix is taken as
// the identity.
float obbClosestPoint(const VxOBB& box, const VxVector4& point, VxVector4* closest);

// Box edge of a two-bit (edge) region; false for any other code.
bool aabbRegionEdge(VxLineSegment* out, const VxAABB& box, unsigned code);
// Box corner of a three-bit (corner) region; false for any other code.
bool aabbRegionCorner(VxVector4* out, const VxAABB& box, unsigned code);
// Smallest segmentLineClosest (x = 0.001) over the box edges lying on a face
// whose bit is set in mask; 3.4028235e38 when none. t: the line parameter of
// the winner.
float aabbEdgeDistanceLine(const VxAABB& box, const VxLine& line, unsigned mask, float* t);
// The same with segmentRayClosest; t is the ray parameter.
float aabbEdgeDistanceRay(const VxAABB& box, const VxRay& ray, unsigned mask, float* t);

// --- points against lines, rays and segments --------------------------------

// t = dir . (point - from), unclamped.
float linePointDistanceSq(const VxLine& line, const VxVector4& point, float* t = nullptr);
// t clamped to at least 0.
float rayPointDistanceSq(const VxRay& ray, const VxVector4& point, float* t = nullptr);
// t clamped to [0, length].
float segmentPointDistanceSq(const VxLineSegment& seg, const VxVector4& point, float* t = nullptr);
// As segmentPointDistanceSq, also the closest point and the offset vector from
// the closest point to the point.
float segmentClosestPoint(const VxLineSegment& seg, const VxVector4& point, VxVector4* offset, VxVector4* closest,
                          float* t);

// --- two line-like shapes ----------------------------------------------------

float lineLineClosest(const VxLine& a, const VxLine& b, float* tA, float* tB, float x);
// tSeg in [0, length], tLine unclamped.
float segmentLineClosest(const VxLineSegment& seg, const VxLine& line, float* tSeg, float* tLine, float x);
// tA in [0, length A], tB in [0, length B].
float segmentSegmentClosest(const VxLineSegment& a, const VxLineSegment& b, float* tA, float* tB, float x);
// Both parameters at least 0.
float rayRayClosest(const VxRay& a, const VxRay& b, float* tA, float* tB, float x);
// tRay at least 0.
float lineRayClosest(const VxRay& ray, const VxLine& line, float* tRay, float* tLine, float x);
// tSeg in [0, length], tRay at least 0.
float segmentRayClosest(const VxRay& ray, const VxLineSegment& seg, float* tRay, float* tSeg, float x);

// --- triangles -----------------------------------------------------------------

// Region of the point's projection on the triangle's plane, from the weights
// s of p1 and t of p2 (point = p0 + s e1 + t e2): bit 1 when t < 0, bit 2 when
// s < 0, bit 4 when s + t > 1. 0 inside; 1, 2, 4 the edge regions p0-p1,
// p2-p0, p1-p2; 3, 5, 6 the corner regions p0, p1, p2.
int triangleRegion(const VxTriangle& tri, const VxVector4& point);
int triangleRegionOfPoints(const VxVector4& p0, const VxVector4& p1, const VxVector4& p2, const VxVector4& point);
// The same region code with the three weights (of p0, p1, p2). A triangle
// without area gives the weights (1, 0, 0).
int triangleBarycentricRegion(const VxTriangle& tri, const VxVector4& point, float* w0, float* w1, float* w2);

float pointTriangleDistanceSq(const VxTriangle& tri, const VxVector4& point);
// t along the segment.
float segmentTriangleDistanceSq(const VxTriangle& tri, const VxLineSegment& seg, float* t = nullptr);
// The same for a capsule's axis.
float segmentTriangleDistanceSq(const VxTriangle& tri, const VxCapsule& capsule, float* t = nullptr);

// --- line-like shapes against boxes ----------------------------------------------

// 0 with t = the entry distance when the segment passes through the box
// (negative when p0 lies inside).
float segmentAABBDistanceSq(const VxAABB& box, const VxLineSegment& seg, float* t = nullptr);
float rayAABBDistanceSq(const VxAABB& box, const VxRay& ray, float* t = nullptr);
// At most 3.4028235e38.
float lineAABBDistanceSq(const VxAABB& box, const VxLine& line, float* t = nullptr);
