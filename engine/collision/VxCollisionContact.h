#pragma once
// Small stateless geometry for contact and distance tests: polygon clipping,
// a box cut by a plane, the one-axis overlap of separating-axis tests, the
// features of an axis-aligned box named by face bits, triangle weights and
// regions, the line where two planes meet and the distance of a vertical line
// to another line.
//
// Face bits of a box: 1 min X, 2 max X, 4 min Y, 8 max Y, 16 min Z, 32 max Z.
// One bit names a face, two bits of different axes an edge, three a corner.
// The outside code of a point is aabbOutcode (engine/math/VxDistance.h).

#include <cstdint>

#include "engine/math/VxShape.h"

// Keeps the part of a closed polygon on the non-negative side of the plane
// (normal in x, y, z, offset in w). The output needs room for count + 1
// points. True when at least one point was kept.
bool clipPolygonPlane(const VxPlane& plane, const VxVector4* points, int count, VxVector4* outPoints,
                      float* outDistances, int* outCount);

// Cuts an oriented box by a plane: one segment per face whose edges the plane
// crosses; returns the number of segments (at most 6).
int obbPlaneSection(const VxOBB& box, const VxPlane& plane, VxLineSegment* outSegments);

// Compares [a0, a1] with [b0, b1]: 0 apart (amount = the gap, side 0 when a
// lies above b), 1 overlapping (amount = the smaller overlap, negated, with
// its side), 2 when both are single points or the two are equal (nothing
// written).
int intervalOverlap(float a0, float a1, float b0, float b1, float* amount, int* side);

bool aabbEdgeFromFaces(VxLineSegment* out, const VxAABB& box, unsigned mask);
bool aabbFaceCorners(VxVector4* c0, VxVector4* c1, VxVector4* c2, VxVector4* c3, const VxAABB& box, unsigned mask);
bool aabbCornerFromFaces(VxVector4* out, const VxAABB& box, unsigned mask);
// The feature's outline: 4 segments for a face, 1 for an edge, the 3 edges
// leaving a corner; 0 for any other mask. out needs room for 4.
int aabbFeatureSegments(VxLineSegment* out, const VxAABB& box, unsigned mask);

// Box edge `edge` (0-11) when its candidate flag is set.
bool aabbEdge(const VxAABB& box, VxLineSegment* out, const std::uint8_t* candidates, int edge);
// The edges worth testing for a point with this outside code (0: all twelve).
void aabbEdgeCandidates(unsigned outcode, std::uint8_t* outFlags);
// Smallest squared distance between a candidate edge and the segment; t gets
// the distance along the segment of that closest pair. 3.4028235e38 when no
// edge is a candidate. The B form measures with the segment as the first
// argument of the segment-segment distance.
float aabbEdgeSegmentDistance(const VxAABB& box, const VxLineSegment& seg, unsigned outcode, float* t);
float aabbEdgeSegmentDistanceB(const VxAABB& box, const VxLineSegment& seg, unsigned outcode, float* t);

// Weights of p against the triangle; code bit 0 when w2 < 0, bit 1 when
// w1 < 0, bit 2 when w0 < 0. A triangle without area gives (1, 0, 0), code 0.
unsigned triangleBarycentric(const VxTriangle& tri, const VxVector4& p, float* w0, float* w1, float* w2);
void triangleRegionCodes(int* outCodes, const VxTriangle& tri, const VxVector4& p, const VxVector4& q);

// Direction (and a point) of the line where two planes meet; false when they
// are parallel.
bool planePlaneLine(const VxPlane& a, const VxPlane& b, VxLine* out);

// Squared distance between the vertical line through p with direction
// (0, p.w, 0) and the line through q with unit direction dir.
float lineYLineDistanceSq(const VxVector4& p, const VxLine& line);
