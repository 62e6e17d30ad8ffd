#pragma once
// What the ray (kind 3) and the vertical ray (kind 21) answer as one shape of
// a pair in the collision nodes' contact walk, and the box overlap of any
// query shape. A ray hands its origin and direction with the partner to the
// matching ray test: the ray takes segments and rays (within a squared
// distance of 0.001), spheres, capsules, boxes, oriented boxes and triangles
// (hit from either face, in front of the origin); the vertical ray takes
// triangles and boxes. Other partners are not taken (no contact).
// Stateless; any thread.

#include "engine/base/VxTypes.h"
#include "engine/math/VxShape.h"

class VxGeometry;

namespace nCollision {

// Kind 3 or 21.
bool isRayKind(u32 kind);

// The ray shape `ray` against `other`. The ray's record gets the contact
// point, the normal facing the ray and in `param` the distance along the
// ray (a ray's unit direction; the vertical ray's signed length); the
// partner's record the same point with the opposite normal. A ray starting
// inside a solid partner touches it at its origin, param 0. False when the
// pair is not taken or they do not meet.
bool testRayShape(const VxGeometry& ray, const VxGeometry& other, VxHitResult* rayResult, VxHitResult* otherResult);

// Whether a shape reaches into a box (the shape interface's box overlap):
// exact for segments, rays, vertical rays (origin's x and z within the box,
// the box reaching the origin's height from the side the ray points to),
// spheres, capsules, boxes, oriented boxes and triangles; the bounding box
// of any other bounded kind; false for a kind without a box.
bool shapeTouchesBox(const VxGeometry& shape, const VxAABB& box);

}  // namespace nCollision
