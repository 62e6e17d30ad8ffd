#pragma once
// Contact queries against bounded rectangles, for particles hitting flat
// panels: a segment against a rectangle in any orientation or a horizontal
// one, and a sphere against a rectangle. The record describes the
// rectangle's side (a point on it, the normal toward the segment or
// sphere); the segment distance is measured from p0 along the segment.
// Pure functions; any thread.

#include "engine/math/VxShape.h"

// A rectangle in space with its frame: P1 = P0 + v height, P2 = P0 + u width,
// P3 = P0 + u width + v height; normal, u and v of unit length.
struct alignas(16) CollisionRect {
    VxVector4 p0, p1, p2, p3;
    VxVector4 normal;
    float width = 0.0f;
    float height = 0.0f;
    VxVector4 u;
    VxVector4 v;
};

// A horizontal rectangle: corners as (x, z) pairs (corner 0 the smallest x
// and z, corner 1 along z, corner 2 along x, corner 3 opposite) at height y.
struct CollisionRectXZ {
    float corner[4][2];
    float y;
};

// Region code of a point: 0 over the rectangle, 1 beyond edge P0-P1, 2 beyond
// P2-P3, 4 beyond P0-P2, 8 beyond P1-P3, 5, 6, 9, 10 the corners P0, P2, P1, P3.
int collisionRectRegion(const CollisionRect& rect, const VxVector4& point);
int collisionRectXZRegion(const CollisionRectXZ& rect, const VxVector4& point);

bool collideSegmentCollisionRect(const VxLineSegment& seg, const CollisionRect& rect, float* segDist,
                                 VxHitResult* result);
bool collideSegmentCollisionRectXZ(const VxLineSegment& seg, const CollisionRectXZ& rect, float* segDist,
                                   VxHitResult* result);
// code receives the region code of the sphere's point nearest the plane when
// the sphere touches the plane.
bool collideSphereCollisionRect(const VxSphere& sphere, const CollisionRect& rect, VxHitResult* result, int* code);
