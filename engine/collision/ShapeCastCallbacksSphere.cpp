// The sphere cast's callbacks: the sphere is a centre (an offset from the
// start) and a radius; in an object with its own matrix the centre turns
// into the object's space.

#include <cmath>

#include "engine/collision/ParticleContact.h"
#include "engine/collision/ShapeCastCallbacks.h"
#include "engine/collision/ShapeCastCallbacksDetail.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/VxRectSweep.h"
#include "engine/collision/sCollisionHit.h"
#include "engine/collision/sCollisionParam.h"
#include "engine/collision/sCollisionScrInfo.h"
#include "engine/math/VxShapeOps.h"
#include "engine/math/VxVectorOps.h"

namespace sCollision {

namespace {

VxSphere* sphereOfShape(VxGeomConvex* shape) {
    return shape && shape->getType() == VxGeometry::TYPE_SPHERE ? &static_cast<VxGeomSphere*>(shape)->mSphere : nullptr;
}

// Borrows the mutable overload for the type test; nothing is written, and the result is const
// again.
const VxSphere* sphereOfShape(const VxGeomConvex* shape) { return sphereOfShape(const_cast<VxGeomConvex*>(shape)); }

VxVector4 centreOf(const VxSphere& s) { return VxVector4{s.mCenterX, s.mCenterY, s.mCenterZ, 0.0f}; }

void sphereSweepBounds(VxAABB* bounds, const VxVector4& start, const VxSphere& s, const VxVector4& move) {
    const VxVector4 r{s.r, s.r, s.r, 0.0f};
    const VxVector4 c = vxAdd(start, centreOf(s));
    const VxVector4 zero{0, 0, 0, 0};
    // The resting sphere's box grows only on the side the motion goes to. With the centre at x =
    // 5, a radius of 1 and a motion of x = 3, x runs from 4 to 9.
    bounds->minpos = vxAdd(vxSub3(c, r), vxMin3(move, zero));
    bounds->maxpos = vxAdd(vxAdd(c, r), vxMax3(move, zero));
}

bool sphereIsOneSided(const ScrCollisionInfoCastConvex& query) {
    // Without a parameter record the faces count as two-sided.
    return query.mpParam && query.mpParam->mFrontSideOnly;
}

// A contact at the start: refused behind a one-sided face; kept when it is
// shallower than the kept one, or lies in front of its face where the kept
// one lies behind its own.
s32 keepSphereStartContact(SbcInfo& hit, ScrCollisionInfoCastConvex& query, const VxHitResult& h, const VxVector4& n,
                           f32 d, f32 e, bool edge) {
    // e is the signed distance of the sphere's centre from the face's plane, negative behind it. A
    // centre exactly on the plane passes.
    if (sphereIsOneSided(query) && e < 0.0f) return 0;
    // mContactKind is 1 while the kept contact has its centre on or behind its face. Then a
    // contact from the front wins whatever its depth; otherwise the lower separation, so the
    // deeper contact, wins.
    if (!((query.mContactKind && e > 0.0f) || h.separation < query.mHitDistance)) return 0;
    castdetail::keepCastHit(query, h, n, d, hit, edge);
    query.mHitTime = 0.0f;
    // Follows keepCastHit, which stores the contact these lines adjust. The 0.001 makes a later
    // contact beat this one by more than rounding. A front contact of -0.01 that replaces a stored
    // -0.051 raises the limit to -0.011.
    query.mHitDistance = h.separation - 0.001f;
    query.mContact.separation = query.mHitDistance;
    query.mContact.param = 0.0f;
    query.mContactKind = e <= 0.0f ? 1 : 0;
    return 1;
}

}  // namespace

void setSphereCastBounds(const VxSphere& sphere, VxAABB* sweep, VxVector4* extent) {
    // Only the sweep box gets the margin of 0.01: a radius of 0.5 gives a box reaching 0.51 each
    // way and an extent of 0.5. The box lies around the sphere's own centre, with no start or
    // motion added. Either output may be null.
    const f32 g = sphere.r + 0.01f;
    const VxVector4 c = centreOf(sphere);
    if (sweep) {
        sweep->minpos = vxSub3(c, VxVector4{g, g, g, 0.0f});
        sweep->maxpos = vxAdd(c, VxVector4{g, g, g, 0.0f});
    }
    if (extent) *extent = VxVector4{sphere.r, sphere.r, sphere.r, 0.0f};
}

s32 castSphereEnterMoved(VxAABB* bounds, const SbcInfo* hit, ScrCollisionInfoCastConvex& query) {
    const VxSphere* world = sphereOfShape(query.mpShape);
    VxSphere* local = sphereOfShape(query.mpLocalShape);
    if (!world || !local) return 0;
    const VxMatrix& m = castdetail::castMatrixOf(hit);
    query.mLocalStart = vxXYZ(vxTransformPoint(vxXYZ(query.mStart), m));
    // The motion is a direction, so it turns without the matrix's translation; the start above is
    // a point and takes it.
    query.mLocalMove = vxXYZ(vxTransformVector(vxXYZ(query.mMove), m));
    // Read before the local sphere is written, so the radius survives even if both shapes are the
    // same object.
    const f32 r = world->r;
    local->pos = vxXYZ(vxTransformVector(centreOf(*world), m));
    // The radius shares storage with the fourth component of pos, which the line above has just
    // set to 0, so it must be written last. It is not scaled by the matrix.
    local->r = r;
    query.mpStart = &query.mLocalStart;
    query.mpMove = &query.mLocalMove;
    query.mpCurShape = query.mpLocalShape;
    if (bounds) sphereSweepBounds(bounds, query.mLocalStart, *local, query.mLocalMove);
    return 0;
}

s32 castSphereEnterStatic(VxAABB* bounds, const SbcInfo* /*hit*/, ScrCollisionInfoCastConvex& query) {
    // Drops the local copies an earlier object may have left in use, so the tests that follow run
    // in world space.
    query.mpStart = &query.mStart;
    query.mpMove = &query.mMove;
    query.mpCurShape = query.mpShape;
    const VxSphere* s = sphereOfShape(query.mpShape);
    if (bounds && s) sphereSweepBounds(bounds, vxXYZ(query.mStart), *s, vxXYZ(query.mMove));
    return 0;
}

s32 castSphereTriangle(System* owner, SbcInfo& hit, ScrCollisionInfoCastConvex& query) {
    const VxSphere* s = sphereOfShape(query.mpCurShape);
    if (!s || !query.mpStart || !query.mpMove) return 0;
    VxSphere placed{};
    // The shape's centre is an offset from the start. Setting pos also clears the radius, so r
    // follows it.
    placed.pos = vxAdd(centreOf(*s), vxXYZ(*query.mpStart));
    placed.r = s->r;
    return castSphereTriangleAt(owner, hit, *query.mpStart, *query.mpMove, placed, query);
}

// The placed sphere and the motion must be in the space the query currently runs in, since
// castFaceOf gives the face in that space. The start is not read here, as the sphere already
// includes it.
s32 castSphereTriangleAt(System* owner, SbcInfo& hit, const VxVector4& /*start*/, const VxVector4& move,
                         const VxSphere& placed, ScrCollisionInfoCastConvex& query) {
    const VxVector4 m = vxXYZ(move);
    const f32 length = vxLength3(m);
    if (!std::isfinite(length)) return 0;
    VxVector4 v[3];
    VxVector4 n;
    if (!castdetail::castFaceOf(hit, query, v, &n)) return 0;
    if (castdetail::skipGeometryFace(hit, v, query)) return 0;
    const f32 d = -vxDot3(n, v[0]);
    VxHitResult h;
    bool edge = false;
    if (!particleSphereTriangle(placed, m, VxTriangle{v[0], v[1], v[2]}, n, &h, &edge)) return 0;
    // param is the fraction of the motion at contact. Zero means the sphere touches at the start,
    // where depth and side decide instead of time.
    if (h.param != 0.0f) {
        const f32 fraction = h.param;
        if (!acceptSweptHit(owner, fraction, h.normal, hit, query, n, query.mSkinDistance)) return 0;
        castdetail::keepCastHit(query, h, n, d, hit, edge);
        // The contact keeps a distance: a fraction of 0.25 on a motion of length 8 gives 2.
        query.mContact.param = fraction * length;
        query.mHitTime = fraction;
        return 1;
    }
    const f32 e = vxDot3(n, centreOf(placed)) + d;
    return keepSphereStartContact(hit, query, h, n, d, e, edge);
}

s32 castSphereQuad(System* owner, SbcInfo& hit, ScrCollisionInfoCastConvex& query) {
    // This test uses the world shape, start and motion even when the query currently runs on its
    // local copies.
    const VxSphere* s = sphereOfShape(query.mpShape);
    if (!s) return 0;
    const VxVector4 m = vxXYZ(query.mMove);
    const f32 length = vxLength3(m);
    if (!std::isfinite(length)) return 0;
    VxSphere placed{};
    placed.pos = vxAdd(centreOf(*s), vxXYZ(query.mStart));
    placed.r = s->r;
    VxHitResult h;
    f32 e = 0.0f;
    bool flag = false;
    VxVector4 corners[3];
    // The test works on a copy of the record, so the caller's hit stays as it was unless the
    // contact is kept.
    SbcInfo half(hit);
    if (!particleSphereQuad(placed, m, half, &h, &e, &flag, corners)) return 0;
    // Read after the quad test, so the normal belongs to the face that half names by then.
    VxVector4 n{0, 0, 0, 0};
    half.getMovedFaceNormal(&n);
    n = vxNormalize3(vxXYZ(n));
    const f32 d = -vxDot3(n, corners[0]);
    // The quad's faces are the world's: so are the start and motion kept.
    const VxVector4* start = query.mpStart;
    const VxVector4* move = query.mpMove;
    // keepCastHit records the start and motion these pointers name, so they must point at the
    // world values while a contact is kept.
    query.mpStart = &query.mStart;
    query.mpMove = &query.mMove;
    const bool edge = castdetail::isEdgeContact(n, h.normal);
    s32 kept = 0;
    if (h.param != 0.0f) {
        if (acceptSweptHit(owner, h.param, h.normal, half, query, n, query.mSkinDistance)) {
            castdetail::keepCastHit(query, h, n, d, half, edge);
            query.mContact.param = h.param * length;
            query.mHitTime = h.param;
            kept = 1;
        }
    } else {
        kept = keepSphereStartContact(half, query, h, n, d, e, edge);
    }
    // Put back on both paths, refused or kept, because later tests of the same object go through
    // these pointers.
    query.mpStart = start;
    query.mpMove = move;
    if (kept) hit.copyFrom(half);
    return kept;
}

s32 castSphereCellQuad(System* owner, SbcInfo& hit, ScrCollisionInfoCastConvex& query) {
    const VxSphere* s = sphereOfShape(query.mpCurShape);
    if (!s || !query.mpStart || !query.mpMove) return 0;
    const VxVector4 move = vxXYZ(*query.mpMove);
    const f32 length = vxLength3(move);
    if (!std::isfinite(length)) return 0;
    castdetail::CastCell cell;
    if (!castdetail::castCellOf(owner, hit, &cell)) return 0;
    VxSphere placed{};
    placed.pos = vxAdd(centreOf(*s), vxXYZ(*query.mpStart));
    placed.r = s->r;
    VxHitResult h;
    f32 fraction = 0.0f;
    bool edge = false;
    if (cell.flat) {
        const CollisionRectXZ rect{
            {{cell.minX, cell.minZ}, {cell.minX, cell.maxZ}, {cell.maxX, cell.minZ}, {cell.maxX, cell.maxZ}},
            cell.height};
        u32 region = 0;
        if (!sweepSphereCollisionRectXZ(placed, rect, move, &h, &region, true)) return 0;
        // The flat sweep gives a distance, which is turned into a fraction here; the triangle test
        // below already gives a fraction.
        fraction = length > 0.0f ? h.param / length : 0.0f;
        edge = region != 0;
    } else if (cell.planar) {
        // The quad's face: the earlier contact of its two halves (resting,
        // the deeper); a motion below 2^-23 squared rests.
        const VxVector4 velocity = length * length < castdetail::kTiny ? VxVector4{0, 0, 0, 0} : move;
        bool found = false;
        for (const auto& t : cell.tri) {
            VxHitResult mine;
            bool mineEdge = false;
            if (!particleSphereTriangle(placed, velocity, VxTriangle{t[0], t[1], t[2]}, cell.normal, &mine, &mineEdge))
                continue;
            // The second half replaces the first only if it is met earlier, or at the same
            // fraction with a lower separation: after (0.5, 0), a contact at 0.4 wins, while
            // another (0.5, 0) is passed over.
            if (found && (mine.param > fraction || (mine.param == fraction && mine.separation >= h.separation)))
                continue;
            found = true;
            fraction = mine.param;
            h = mine;
            edge = mineEdge;
        }
        if (!found) return 0;
    } else {
        return 0;
    }
    return castdetail::keepCellHit(query, hit, cell, h, fraction, length, edge);
}

}  // namespace sCollision
