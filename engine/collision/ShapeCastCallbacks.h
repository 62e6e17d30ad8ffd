#pragma once
// The callbacks through which the box, capsule and sphere casts visit what
// a collision walk finds: each cast installs one set (CastCallbackSet), and
// the walker calls an enter callback when it starts on an object (it places
// the cast in the object's space) and a face callback for every candidate
// triangle or mesh quad (it tests the cast shape against it and keeps the
// better hit). Geometry primitives go through the walker's per-primitive
// step, which calls castPrimitivePart for each convex part.
//
// The callbacks work on the cast's query record, ScrCollisionInfoCastConvex:
// - mpStart, mpMove, mpCurShape: the start, the motion and the shape in use
//   (the world ones or the object's local copies; the shape's points are
//   offsets from the start);
// - mHitTime: fraction of the motion at the best swept hit (FLT_MAX while
//   there is none, 0 once a contact at the start is kept);
// - mHitDistance: separation of the best contact at the start (FLT_MAX while
//   there is none; negative = penetration);
// - mContact: the best hit (point, normal from the cast shape towards what
//   it touched, separation, param = the travel along the motion, hit 1);
// - mHitPos, mHitNormal, mHitPlane: its point, the contact normal (pointing
//   away from the touched face) and the touched face's plane (n, d);
// - mHitStart, mHitMove: the start and motion that produced it; mHitInfo: the
//   touched face; mHitFlag: 1 for a primitive's part;
// - mSkinDistance: the tie tolerance of swept hits (0.01 in every cast);
// - mSeparating: the contact is an edge or corner contact (its normal is not
//   the face's); mContactKind: the kept start contact lies behind its face;
//   mContactFound: some callback kept a hit.
// A rejected candidate leaves the record untouched. A face callback returns
// 1 when it kept a better hit, else 0; the enter callbacks return 0.
//
// A query record belongs to one cast on one thread; the callbacks keep no
// state of their own, so casts on several threads may run at once.

#include "engine/base/VxTypes.h"
#include "engine/math/VxShape.h"

class VxGeometry;

namespace sCollision {

class SbcInfo;
class ScrCollisionInfoCastConvex;
class System;

// The six slots of a cast, in the walker's order. An empty face slot makes
// the walker fall back: without onQuad the two triangles of a quad go to
// onTriangle one by one, without onCellQuad likewise.
struct CastCallbackSet {
    using FaceTest = s32 (*)(System* owner, SbcInfo& hit, ScrCollisionInfoCastConvex& query);
    // bounds (may be null) receives the box the cast sweeps in the object's
    // space; hit is the object's record (null for an object without matrix).
    using Enter = s32 (*)(VxAABB* bounds, const SbcInfo* hit, ScrCollisionInfoCastConvex& query);
    using PrimitiveTest = bool (*)(System* owner, const SbcInfo& hit, const VxGeometry& part,
                                   ScrCollisionInfoCastConvex& query);
    using CellTest = s32 (*)(System* owner, SbcInfo& hit, ScrCollisionInfoCastConvex& query);

    FaceTest onQuad = nullptr;
    FaceTest onTriangle = nullptr;
    Enter onEnterMoved = nullptr;
    Enter onEnterStatic = nullptr;
    PrimitiveTest onPrimitivePart = nullptr;
    CellTest onCellQuad = nullptr;

    static const CastCallbackSet& box();
    static const CastCallbackSet& capsule();
    static const CastCallbackSet& sphere();
};

// The swept-hit acceptance of the casts: whether a swept hit at fraction
// (with contact normal normal, on the face with normal faceNormal) replaces
// the query's best. Fraction 0 and any swept hit once a start contact is
// kept are refused; an earlier hit wins, except that within 0.001 a ground
// face (by the system's judge of the query's parameters) keeps its place
// against one that is not; a later hit wins only as a face contact replacing
// a kept edge contact within tolerance, or as ground replacing non-ground
// within 0.001. Without a system every face counts alike.
bool acceptSweptHit(const System* owner, f32 fraction, const VxVector4& normal, const SbcInfo& hit,
                    const ScrCollisionInfoCastConvex& query, const VxVector4& faceNormal, f32 tolerance);

// --- box cast: the world shape is a VxGeomAABB, the local copy a VxGeomOBB.
s32 castBoxEnterMoved(VxAABB* bounds, const SbcInfo* hit, ScrCollisionInfoCastConvex& query);
s32 castBoxEnterStatic(VxAABB* bounds, const SbcInfo* hit, ScrCollisionInfoCastConvex& query);
s32 castBoxTriangle(System* owner, SbcInfo& hit, ScrCollisionInfoCastConvex& query);

// --- capsule cast: world shape and local copy are VxGeomCapsules.
s32 castCapsuleEnterMoved(VxAABB* bounds, const SbcInfo* hit, ScrCollisionInfoCastConvex& query);
s32 castCapsuleEnterStatic(VxAABB* bounds, const SbcInfo* hit, ScrCollisionInfoCastConvex& query);
s32 castCapsuleTriangle(System* owner, SbcInfo& hit, ScrCollisionInfoCastConvex& query);
// Both triangles of the height-field cell the record names (its cell x, z)
// at once, in the world: a flat cell as its rectangle (face normal up), a
// cell whose two triangles lie in one plane as that one face; any other
// cell is the triangles' (0). A hit no later than the best is kept, the
// record's cell triangle set to the half the contact lies over; the contact
// normal points away from the cell, as for every other face.
s32 castCapsuleCellQuad(System* owner, SbcInfo& hit, ScrCollisionInfoCastConvex& query);

// --- sphere cast: world shape and local copy are VxGeomSpheres.
// The broad-phase box of a sphere cast before the walk: the sphere's centre
// less and plus (r + 0.01) on every axis, and the extent (r, r, r).
void setSphereCastBounds(const VxSphere& sphere, VxAABB* sweep, VxVector4* extent);
s32 castSphereEnterMoved(VxAABB* bounds, const SbcInfo* hit, ScrCollisionInfoCastConvex& query);
s32 castSphereEnterStatic(VxAABB* bounds, const SbcInfo* hit, ScrCollisionInfoCastConvex& query);
s32 castSphereTriangle(System* owner, SbcInfo& hit, ScrCollisionInfoCastConvex& query);
// The triangle test proper, with the sphere already placed at start.
s32 castSphereTriangleAt(System* owner, SbcInfo& hit, const VxVector4& start, const VxVector4& move,
                         const VxSphere& placed, ScrCollisionInfoCastConvex& query);
// A mesh quad (the two triangles of a primitive) as one face pair: the
// kernel picks the half the contact lies on and names it in hit. The quad's
// faces are taken in the world, so the test runs with the world start,
// motion and sphere whatever space the object put the query in.
s32 castSphereQuad(System* owner, SbcInfo& hit, ScrCollisionInfoCastConvex& query);
// The sphere's height-field cell, as castCapsuleCellQuad; a motion shorter
// than 2^-23 squared tests the resting sphere.
s32 castSphereCellQuad(System* owner, SbcInfo& hit, ScrCollisionInfoCastConvex& query);

// The per-thread copies of the cast shapes: the copy of group (0 to
// kShapeCopyGroups - 1) for the calling thread's slot is overwritten with
// shape's data, every point moved by offset (a segment's, sphere's,
// capsule's, box's or triangle's; an oriented box's centre), and returned;
// null for another kind or group. A copy stays valid until the same thread
// places another shape in the same group; threads of different slots never
// share one.
inline constexpr u32 kShapeCopyGroups = 8;
inline constexpr u32 kPrimitivePartCopyGroup = 5;
VxGeometry* placeShapeCopy(const VxGeometry& shape, u32 group, const VxVector4& offset);

// --- every cast: one convex part of a geometry primitive against a copy of
// the shape in use placed at the start; a static test for a motion shorter
// than 2^-23 squared, else the swept test. True when it kept a better hit.
bool castPrimitivePart(System* owner, const SbcInfo& hit, const VxGeometry& part, ScrCollisionInfoCastConvex& query);

}  // namespace sCollision
