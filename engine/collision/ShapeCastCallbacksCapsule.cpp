// The capsule cast's callbacks: the capsule is a segment (offsets from the
// start) with a radius; in an object with its own matrix its points turn
// into the object's space.

#include <algorithm>
#include <cmath>

#include "engine/collision/ParticleContact.h"
#include "engine/collision/ShapeCastCallbacks.h"
#include "engine/collision/ShapeCastCallbacksDetail.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/VxRectSweep.h"
#include "engine/collision/sCollisionHit.h"
#include "engine/collision/sCollisionParam.h"
#include "engine/collision/sCollisionScrInfo.h"
#include "engine/math/VxDistance.h"
#include "engine/math/VxShapeOps.h"
#include "engine/math/VxVectorOps.h"

namespace sCollision {

namespace {

// Both type tags are read through VxGeomCapsule. A null shape or another type gives null, which
// the callbacks below test before they touch the capsule.
const VxCapsule* capsuleOfShape(const VxGeomConvex* shape) {
    if (!shape) return nullptr;
    const u32 kind = shape->getType();
    if (kind != VxGeometry::TYPE_CAPSULE && kind != VxGeometry::TYPE_LINE_SWEPT_SPHERE) return nullptr;
    return &static_cast<const VxGeomCapsule*>(shape)->mCapsule;
}

VxCapsule* capsuleOfShape(VxGeomConvex* shape) {
    // The cast to a const pointer picks the overload above; without it this function would call
    // itself without end. Dropping const from the result is sound because the caller's shape was
    // not const.
    return const_cast<VxCapsule*>(capsuleOfShape(static_cast<const VxGeomConvex*>(shape)));
}

}  // namespace

s32 castCapsuleEnterMoved(VxAABB* bounds, const SbcInfo* hit, ScrCollisionInfoCastConvex& query) {
    const VxCapsule* world = capsuleOfShape(query.mpShape);
    VxCapsule* local = capsuleOfShape(query.mpLocalShape);
    // Leaves before the first write, so with a shape of another type the query still points at
    // whatever start, motion and shape it used before.
    if (!world || !local) return 0;
    const VxMatrix& m = castdetail::castMatrixOf(hit);
    const VxVector4 end = vxAdd(vxXYZ(query.mStart), vxXYZ(query.mMove));
    query.mLocalStart = vxXYZ(vxTransformPoint(vxXYZ(query.mStart), m));
    // The end point is transformed and the local start subtracted, so the matrix's translation
    // cancels and only the turned motion is left.
    query.mLocalMove = vxSub3(vxTransformPoint(end, m), query.mLocalStart);
    // The end points are offsets from the start, so they turn as vectors. The translation is
    // already in mLocalStart and would count twice if it were applied here too.
    local->p0 = vxXYZ(vxTransformVector(vxXYZ(world->p0), m));
    local->p1 = vxXYZ(vxTransformVector(vxXYZ(world->p1), m));
    // The radius is copied unscaled, so the local capsule matches the world one only under a
    // matrix that keeps lengths.
    local->r = world->r;
    // From here the triangle and cell tests work on the local copies. These are addresses inside
    // the query itself, so they hold only as long as it does.
    query.mpStart = &query.mLocalStart;
    query.mpMove = &query.mLocalMove;
    query.mpCurShape = query.mpLocalShape;
    if (bounds) query.getSweptBounds(bounds);
    return 0;
}

s32 castCapsuleEnterStatic(VxAABB* bounds, const SbcInfo* /*hit*/, ScrCollisionInfoCastConvex& query) {
    // Points the query back at the world values, so that local copies chosen for an earlier object
    // are not used for this one.
    query.mpStart = &query.mStart;
    query.mpMove = &query.mMove;
    query.mpCurShape = query.mpShape;
    const VxCapsule* c = capsuleOfShape(query.mpShape);
    if (bounds && c) {
        const VxVector4 r{c->r, c->r, c->r, 0.0f};
        const VxVector4 m = vxXYZ(query.mMove);
        const VxVector4 zero{0, 0, 0, 0};
        const VxVector4 s = vxXYZ(query.mStart);
        // The box of the resting capsule is stretched only toward the motion. With p0.y = 0, p1.y
        // = 2, r = 0.5, start y = 10 and motion y = -3, y runs from 0 - 0.5 + 10 - 3 = 6.5 to 2 +
        // 0.5 + 10 + 0 = 12.5.
        bounds->minpos = vxAdd(vxAdd(vxSub3(vxMin3(vxXYZ(c->p0), vxXYZ(c->p1)), r), s), vxMin3(m, zero));
        bounds->maxpos = vxAdd(vxAdd(vxAdd(vxMax3(vxXYZ(c->p0), vxXYZ(c->p1)), r), s), vxMax3(m, zero));
    }
    return 0;
}

// Tests one face and returns 1 when the query takes the contact. Overlaps at the start compete by
// depth, contacts met on the way by travel, and once an overlap is kept no swept contact can
// replace it.
s32 castCapsuleTriangle(System* owner, SbcInfo& hit, ScrCollisionInfoCastConvex& query) {
    const VxCapsule* shape = capsuleOfShape(query.mpCurShape);
    if (!shape || !query.mpStart || !query.mpMove) return 0;
    const VxVector4 move = vxXYZ(*query.mpMove);
    const f32 length = vxLength3(move);
    if (!std::isfinite(length)) return 0;
    // A motion too short to divide by its length is used as it is; below only the sign of its dot
    // product with the normal matters.
    const VxVector4 u = length < castdetail::kTiny ? move : vxScale(move, 1.0f / length);
    const VxVector4 start = vxXYZ(*query.mpStart);
    const VxCapsule placed{vxAdd(vxXYZ(shape->p0), start), vxAdd(vxXYZ(shape->p1), start), shape->r};
    VxVector4 v[3];
    VxVector4 n;
    if (!castdetail::castFaceOf(hit, query, v, &n)) return 0;
    const f32 d = -vxDot3(n, v[0]);
    // A capsule at rest counts as approaching, so an overlap is still reported when there is no
    // motion.
    const bool approaching = (move.x == 0.0f && move.y == 0.0f && move.z == 0.0f) || vxDot3(n, u) <= 0.0f;
    if (castdetail::skipGeometryFace(hit, v, query)) return 0;
    const VxTriangle tri{v[0], v[1], v[2]};
    // The sweep goes no further than the best hit so far (and the motion).
    const f32 reach = std::min(query.mHitTime, 1.0f);
    f32 travel = 0.0f;
    VxHitResult h;
    bool faceContact = false;
    if (!particleCapsuleTriangle(placed, tri, n, move, reach, &travel, &h, &faceContact)) return 0;
    const bool edge = !faceContact;
    if (approaching && h.separation < 0.0f) {
        if (query.mpParam && query.mpParam->mFrontSideOnly) {
            // The axis point nearest the face must not lie behind it.
            f32 t = 0.0f;
            segmentTriangleDistanceSq(tri, VxLineSegment{placed.p0, placed.p1}, &t);
            const VxVector4 axis = vxSub3(placed.p1, placed.p0);
            const f32 axisLength = vxLength3(axis);
            // t is a distance along the axis, so it is divided by the axis length: t = 1 on an
            // axis of length 4 gives the point a quarter of the way along. An axis of no length
            // uses p0.
            const VxVector4 p = axisLength > 0.0f ? vxMad3(placed.p0, axis, t / axisLength) : placed.p0;
            if (vxDot3(n, p) + d < 0.0f) return 0;
        }
        // Separation is negative in an overlap, so only a deeper one replaces the kept one.
        if (h.separation >= query.mHitDistance) return 0;
        castdetail::keepCastHit(query, h, n, d, hit, edge);
        query.mHitTime = 0.0f;
        // The margin of 0.001 keeps nearly equal depths from replacing each other: after -0.02 is
        // stored as -0.021, a depth of -0.0205 is refused and -0.03 is taken.
        query.mHitDistance = h.separation - 0.001f;
        query.mContact.separation = query.mHitDistance;
        query.mContact.param = 0.0f;
        return 1;
    }
    // A swept contact is refused once the branch above has lowered mHitDistance from kVxFloatMax,
    // when the motion is shorter than 0.001, or when it leads away from the face.
    if (query.mHitDistance != kVxFloatMax || length * length < 0.000001f || vxDot3(n, u) > 0.0f) return 0;
    // A capsule that already touches the face skips acceptSweptHit; a contact further on must pass
    // it.
    if (travel == 0.0f && h.separation <= 0.0f) {
        h.separation = 0.0f;
    } else if (!acceptSweptHit(owner, travel, h.normal, hit, query, n, query.mSkinDistance)) {
        return 0;
    }
    castdetail::keepCastHit(query, h, n, d, hit, edge);
    // The contact stores a distance and mHitTime a fraction: a travel of 0.25 on a motion of
    // length 8 gives 2 and 0.25.
    query.mContact.param = travel * length;
    query.mHitTime = travel;
    return 1;
}

s32 castCapsuleCellQuad(System* owner, SbcInfo& hit, ScrCollisionInfoCastConvex& query) {
    const VxCapsule* shape = capsuleOfShape(query.mpCurShape);
    if (!shape || !query.mpStart || !query.mpMove) return 0;
    const VxVector4 move = vxXYZ(*query.mpMove);
    const f32 length = vxLength3(move);
    if (!std::isfinite(length)) return 0;
    castdetail::CastCell cell;
    if (!castdetail::castCellOf(owner, hit, &cell)) return 0;
    const VxVector4 start = vxXYZ(*query.mpStart);
    const VxCapsule placed{vxAdd(vxXYZ(shape->p0), start), vxAdd(vxXYZ(shape->p1), start), shape->r};
    VxHitResult h;
    f32 fraction = 0.0f;
    bool edge = false;
    if (cell.flat) {
        const CollisionRectXZ rect{
            {{cell.minX, cell.minZ}, {cell.minX, cell.maxZ}, {cell.maxX, cell.minZ}, {cell.maxX, cell.maxZ}},
            cell.height};
        u32 region = 0;
        if (!sweepCapsuleCollisionRectXZ(placed, rect, move, &h, &region, true)) return 0;
        // The rectangle sweep reports a distance, while keepCellHit takes a fraction. A motion of
        // no length gives 0 instead of a division by zero.
        fraction = length > 0.0f ? h.param / length : 0.0f;
        edge = region != 0;
    } else if (cell.planar) {
        // The quad's face: the earlier contact of its two halves.
        const f32 reach = std::min(query.mHitTime, 1.0f);
        bool found = false;
        for (const auto& t : cell.tri) {
            f32 travel = 0.0f;
            VxHitResult mine;
            bool faceContact = false;
            if (!particleCapsuleTriangle(placed, VxTriangle{t[0], t[1], t[2]}, cell.normal, move, reach, &travel, &mine,
                                         &faceContact))
                continue;
            // Both halves can report the same contact on their shared diagonal. The earlier one
            // wins, and at equal travel the one with the lower separation, so the result does not
            // depend on their order.
            if (found && (travel > fraction || (travel == fraction && mine.separation >= h.separation))) continue;
            found = true;
            fraction = travel;
            h = mine;
            edge = !faceContact;
        }
        if (!found) return 0;
    } else {
        return 0;
    }
    return castdetail::keepCellHit(query, hit, cell, h, fraction, length, edge);
}

}  // namespace sCollision
