// The box cast's callbacks: the box is an axis-aligned box given by its
// corners relative to the start; in an object with its own matrix it turns
// into an oriented box in the object's space.

#include <cmath>

#include "engine/collision/ShapeCastCallbacks.h"
#include "engine/collision/ShapeCastCallbacksDetail.h"
#include "engine/collision/VxCollisionGjk.h"
#include "engine/collision/VxContactQuery.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/VxTriangleContactQuery.h"
#include "engine/collision/sCollisionHit.h"
#include "engine/collision/sCollisionScrInfo.h"
#include "engine/math/VxShapeOps.h"
#include "engine/math/VxVectorOps.h"

namespace sCollision {

namespace {

// The start, motion and shape in use point at the ones given.
void useCastBox(ScrCollisionInfoCastConvex& query, const VxVector4* start, const VxVector4* move,
                const VxGeomConvex* shape) {
    // These are kept as pointers, so what they point at must outlive the walk through the object;
    // the enter callbacks pass the query's own members.
    query.mpStart = start;
    query.mpMove = move;
    query.mpCurShape = shape;
}

// Grows [lo, hi] by p.
void growCastBounds(VxVector4& lo, VxVector4& hi, const VxVector4& p) {
    lo = vxMin3(lo, p);
    hi = vxMax3(hi, p);
}

}  // namespace

// Rebuilds the local box, start and motion from the world values on each call, so nothing carries
// over from the object before. With missing or wrong shape kinds it returns early and the query
// keeps its previous pointers.
s32 castBoxEnterMoved(VxAABB* bounds, const SbcInfo* hit, ScrCollisionInfoCastConvex& query) {
    if (!query.mpShape || !query.mpLocalShape || query.mpShape->getType() != VxGeometry::TYPE_AABB ||
        query.mpLocalShape->getType() != VxGeometry::TYPE_OBB)
        return 0;
    const VxMatrix& m = castdetail::castMatrixOf(hit);
    const VxAABB& box = static_cast<const VxGeomAABB*>(query.mpShape)->mAABB;
    VxOBB& local = static_cast<VxGeomOBB*>(query.mpLocalShape)->mOBB;
    local.coord = vxIdentity();
    // The first three rows of the world-to-object matrix are the world axes seen from the object,
    // which makes them the axes of the turned box.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) local.coord.m[r][c] = m.m[r][c];
    // The centre is an offset from the start: it turns with the box.
    const VxVector4 centre = vxScale(vxAdd(vxXYZ(box.minpos), vxXYZ(box.maxpos)), 0.5f);
    // Turned as a vector, without the matrix's translation: mLocalStart already carries that, and
    // a point transform would count it twice.
    const VxVector4 turned = vxXYZ(vxTransformVector(centre, m));
    local.coord.m[3][0] = turned.x;
    local.coord.m[3][1] = turned.y;
    local.coord.m[3][2] = turned.z;
    // Half the size on each axis: corners (-1, 0, -1) and (1, 4, 1) give centre (0, 2, 0) and
    // extent (1, 2, 1).
    local.extent = vxSub3(box.maxpos, centre);
    query.mLocalStart = vxXYZ(vxTransformPoint(vxXYZ(query.mStart), m));
    query.mLocalMove = vxXYZ(vxTransformVector(vxXYZ(query.mMove), m));
    useCastBox(query, &query.mLocalStart, &query.mLocalMove, query.mpLocalShape);
    if (bounds) {
        // Starts inside out, so the first corner sets both ends.
        VxVector4 lo{kVxFloatMax, kVxFloatMax, kVxFloatMax, 0.0f};
        VxVector4 hi = vxScale(lo, -1.0f);
        // Each bit of k picks the sign on one axis: k = 5 is +x, -y, +z. Every corner is added at
        // the start and at the end of the motion, which encloses all positions between them.
        for (int k = 0; k < 8; ++k) {
            VxVector4 p = vxXYZ(vxRow(local.coord, 3));
            p = vxMad3(p, vxRow(local.coord, 0), (k & 1) ? local.extent.x : -local.extent.x);
            p = vxMad3(p, vxRow(local.coord, 1), (k & 2) ? local.extent.y : -local.extent.y);
            p = vxMad3(p, vxRow(local.coord, 2), (k & 4) ? local.extent.z : -local.extent.z);
            p = vxAdd(p, query.mLocalStart);
            growCastBounds(lo, hi, p);
            growCastBounds(lo, hi, vxAdd(p, query.mLocalMove));
        }
        bounds->minpos = lo;
        bounds->maxpos = hi;
    }
    return 0;
}

s32 castBoxEnterStatic(VxAABB* bounds, const SbcInfo* /*hit*/, ScrCollisionInfoCastConvex& query) {
    // Done before any check, so the query returns to world space even without bounds; after a
    // moved object it would otherwise still point at that object's local copies.
    useCastBox(query, &query.mStart, &query.mMove, query.mpShape);
    if (bounds && query.mpShape && query.mpShape->getType() == VxGeometry::TYPE_AABB) {
        const VxAABB& box = static_cast<const VxGeomAABB*>(query.mpShape)->mAABB;
        const VxVector4 m = vxXYZ(query.mMove);
        const VxVector4 zero{0, 0, 0, 0};
        // The motion stretches only the side it heads for: a move of (3, -2, 0) lowers the minimum
        // y by 2 and raises the maximum x by 3.
        bounds->minpos = vxAdd(vxAdd(vxXYZ(box.minpos), vxXYZ(query.mStart)), vxMin3(m, zero));
        bounds->maxpos = vxAdd(vxAdd(vxXYZ(box.maxpos), vxXYZ(query.mStart)), vxMax3(m, zero));
    }
    return 0;
}

// Runs the static test first and sweeps only when the box starts clear of the face. A sweep that
// reports no travel falls back to the static result, so contacts at the start share the code at
// the end.
s32 castBoxTriangle(System* owner, SbcInfo& hit, ScrCollisionInfoCastConvex& query) {
    if (!query.mpCurShape || !query.mpStart || !query.mpMove) return 0;
    VxVector4 v[3];
    VxVector4 n;
    if (!castdetail::castFaceOf(hit, query, v, &n)) return 0;
    if (castdetail::skipGeometryFace(hit, v, query)) return 0;
    const VxTriangle tri{v[0], v[1], v[2]};
    const VxVector4 start = vxXYZ(*query.mpStart);
    const VxVector4 move = vxXYZ(*query.mpMove);
    const f32 length = vxLength3(move);
    if (!std::isfinite(length)) return 0;
    const u32 kind = query.mpCurShape->getType();
    VxAABB box{};
    VxOBB obb{};
    if (kind == VxGeometry::TYPE_AABB) {
        const VxAABB& b = static_cast<const VxGeomAABB*>(query.mpCurShape)->mAABB;
        box = VxAABB{vxAdd(vxXYZ(b.minpos), start), vxAdd(vxXYZ(b.maxpos), start)};
    } else if (kind == VxGeometry::TYPE_OBB) {
        obb = static_cast<const VxGeomOBB*>(query.mpCurShape)->mOBB;
        obb.coord.m[3][0] += start.x;
        obb.coord.m[3][1] += start.y;
        obb.coord.m[3][2] += start.z;
    } else {
        return 0;
    }
    // A box moving away from the face never hits it.
    if (vxDot3(n, move) > 0.0f) return 0;
    // Offset of the face plane, with n.p + d = 0 for points on it.
    const f32 d = -vxDot3(n, v[0]);

    VxHitResult h0;
    const bool overlap = kind == VxGeometry::TYPE_AABB ? collideTriangleAABB(tri, box, nullptr, &h0)
                                                       : collideTriangleOBB(tri, obb, nullptr, &h0);
    f32 startDistance = 0.0f;
    // A gap under 0.001 counts as touching. startDistance then stays 0; only a real overlap brings
    // in its measured depth.
    bool atStart = overlap || h0.separation < 0.001f;
    if (overlap) startDistance = h0.separation;
    if (!atStart) {
        VxHitResult h1;
        f32 travel = 0.0f;
        if (kind == VxGeometry::TYPE_AABB) {
            VxCollisionGjk gjk(0.00001f, 64, 0.001f, 0.00001f);
            if (!gjk.sweepAABBTriangle(box, tri, move, &h1, nullptr, false)) return 0;
            travel = h1.param * length;
        } else {
            VxCollisionGjk gjk(0.002f, 64, 0.001f, 0.001f);
            if (!gjk.castShapes(obb, tri, move, &h1, nullptr, true)) return 0;
            travel = h1.param * length;
        }
        if (travel == 0.0f && h1.separation == 0.0f) {
            atStart = true;
        } else if (travel == 0.0f || (travel >= 0.0f && h1.separation < 0.0f)) {
            // Within the cast's margin at the start (overlapping, or only
            // near): a contact at the start at the static test's distance.
            atStart = true;
            // Here the static gap is at least 0.001, so the distance is positive: a gap of 0.004
            // is stored as 0.003 and gives way to any touching or overlapping contact.
            startDistance = h0.separation;
        } else {
            const f32 fraction = length > 0.0f ? travel / length : 0.0f;
            if (!acceptSweptHit(owner, fraction, h1.normal, hit, query, n, query.mSkinDistance)) return 0;
            castdetail::keepCastHit(query, h1, n, d, hit, castdetail::isEdgeContact(n, h1.normal));
            query.mContact.param = travel;
            // mHitDistance is left at its maximum, so later swept hits can still compete.
            query.mHitTime = fraction;
            return 1;
        }
    }
    // The kept distance was lowered by 0.001, so a new contact has to be more than that much
    // deeper: after an overlap of -0.02, stored as -0.021, another face at -0.02 is refused.
    if (startDistance >= query.mHitDistance) return 0;
    // Point and normal come from the static test, even when the sweep was what found the contact
    // at the start.
    castdetail::keepCastHit(query, h0, n, d, hit, castdetail::isEdgeContact(n, h0.normal));
    // Time 0 together with a set distance makes acceptSweptHit refuse every swept hit that
    // follows.
    query.mHitTime = 0.0f;
    query.mHitDistance = startDistance - 0.001f;
    query.mContact.separation = query.mHitDistance;
    query.mContact.param = 0.0f;
    return 1;
}

}  // namespace sCollision
