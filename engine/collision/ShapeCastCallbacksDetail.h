#pragma once
// What the cast callbacks share: the candidate face in the query's space,
// the checks of a geometry primitive's faces and the keeping of a hit. Any
// thread (the callers' query records are their own).

#include "engine/base/VxTypes.h"
#include "engine/math/VxShape.h"

namespace sCollision {

class SbcInfo;
class ScrCollisionInfoCastConvex;
class System;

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
// The height-field cell a hit names, as the cell callbacks test it: the
// quad that covers it (its four corners and two triangles, in the world),
// whether it is flat (its corners at one height) and whether its two
// triangles form one plane (a quad cell), with that plane's unit normal
// (facing up) and distance. False when the record names no cell of a
// registered field. owner null: the system instance.
struct CastCell {
    VxVector4 tri[2][3];
    f32 minX = 0.0f, maxX = 0.0f, minZ = 0.0f, maxZ = 0.0f, height = 0.0f;
    VxVector4 normal{0, 1, 0, 0};
    f32 d = 0.0f;
    bool flat = false;
    bool planar = false;
};
bool castCellOf(const System* owner, const SbcInfo& hit, CastCell* cell);
// Keeps a cell's hit h at fraction of the motion when it is no later than
// the best: names the cell's triangle the contact lies over in hit, then
// keeps it as keepCastHit does. 1 when kept.
s32 keepCellHit(ScrCollisionInfoCastConvex& query, SbcInfo& hit, const CastCell& cell, const VxHitResult& h,
                f32 fraction, f32 length, bool edge);

// Whether the contact normal is not the reversed face normal.
bool isEdgeContact(const VxVector4& n, const VxVector4& contactNormal);

}  // namespace castdetail
}  // namespace sCollision
