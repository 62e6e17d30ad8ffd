#pragma once
// Bounding helpers of the shape records: boxes of capsule-like records, the
// nearest point of a segment, a triangle's centre and bounding sphere, and
// the copy rules of the records (the fourth word of every vector, and the
// last word of the oriented box, are written as 0).

#include "engine/math/VxShape.h"

// Conservative box of a capsule or cylinder: the end points' bounds grown by
// the radius on every side (w 0).
void computeCylinderAABB(const VxCapsule& capsule, VxAABB* out);
void computeCylinderAABB(const VxCylinder& cylinder, VxAABB* out);

// Distance from the segment's start to its point nearest the given point,
// between 0 and the segment's length.
float segmentNearestParam(const VxLineSegment& seg, const VxVector4& point);

// Centre of the circle through the three corners (w 0). A triangle without
// a usable plane, or one whose corner p0 is too sharp to intersect the edge
// bisectors reliably, gets the midpoint of its first edge.
VxVector4 triangleCenter(const VxTriangle& tri);
// Sphere around triangleCenter that holds all three corners.
void triangleBoundingSphere(const VxTriangle& tri, VxSphere* out);

void copyVector3Pair(VxAABB* out, const VxAABB& source);
void copyObbShape(VxOBB* out, const VxOBB& source);
void copyCapsuleShape(VxCapsule* out, const VxCapsule& source);
