#pragma once
// What the cast callbacks share: the candidate face in the query's space,
// the checks of a geometry primitive's faces and the keeping of a hit. Any
// thread (the callers' query records are their own).

#include "engine/base/VxTypes.h"
#include "engine/math/VxShape.h"

namespace sCollision {

class SbcInfo;
class ScrCollisionInfoCastConvex;

namespace castdetail {

inline constexpr f32 kTiny = 1.1920929e-7f;  // 2^-23

// The query runs in an object's space (an enter callback with a matrix
// pointed it at the local copies).
bool inLocalSpace(const ScrCollisionInfoCastConvex& query);
// The matrix that carries the world into the space of the object the
// record names: its current inverse matrix, the identity without one.
const VxMatrix& castMatrixOf(const SbcInfo* hit);
// The hit's triangle and unit face normal in the query's space; false when
// the record names no face.
bool castFaceOf(const SbcInfo& hit, const ScrCollisionInfoCastConvex& query, VxVector4 v[3], VxVector4* n);
// A geometry primitive's face that no cast tests: an edge shorter than
// 2^-23 squared, two edges parallel, a cross product below 0.0001 squared,
// or a kept mesh hit that penetrates.
bool skipGeometryFace(const SbcInfo& hit, const VxVector4 v[3], const ScrCollisionInfoCastConvex& query);
// Keeps h as the best hit on the face (n, d): the contact, its point, the
// contact normal -h.normal, the plane, the face, the start and motion in
// use, whether it is an edge contact, and the found flag. The caller sets
// the fraction and distances.
void keepCastHit(ScrCollisionInfoCastConvex& query, const VxHitResult& h, const VxVector4& n, f32 d, const SbcInfo& hit,
                 bool edge);
// Whether the contact normal is not the reversed face normal.
bool isEdgeContact(const VxVector4& n, const VxVector4& contactNormal);

}  // namespace castdetail
}  // namespace sCollision
