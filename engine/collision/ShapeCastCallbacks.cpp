/*
 * Decides which candidate contact a shape cast keeps and writes it into the query record. An enter
 * callback chooses the space by pointing the query at a start, motion and shape; the face helpers
 * read corners and normal in that space, acceptSweptHit weighs a swept candidate against the best
 * one, and keepCastHit stores the winner. Later candidates are measured against the record's hit
 * time and start distance, so whoever stores a hit must also set its time. Convex parts take their
 * own path through castPrimitivePart, which tests a per-thread copy of the shape.
 */
#include "engine/collision/ShapeCastCallbacks.h"

#include <cmath>

#include "engine/collision/CollisionThreadSlot.h"
#include "engine/collision/ShapeCastCallbacksDetail.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/cGeometry.h"
#include "engine/collision/rCollisionHeightField.h"
#include "engine/collision/sCollisionHit.h"
#include "engine/collision/sCollisionScrInfo.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/math/VxDistance.h"
#include "engine/math/VxShapeOps.h"
#include "engine/math/VxVectorOps.h"

namespace sCollision {

namespace castdetail {

// Compares addresses, not values: the query counts as local only while mpStart points at its own
// mLocalStart, so a pointer to a copy of that vector would read as world space.
bool inLocalSpace(const ScrCollisionInfoCastConvex& query) { return query.mpStart == &query.mLocalStart; }

const VxMatrix& castMatrixOf(const SbcInfo* hit) {
    static const VxMatrix identity = vxIdentity();
    return hit && hit->mHasMatrix && hit->mCurMatrixInv ? *hit->mCurMatrixInv : identity;
}

// Corners and normal come out in the space the query is in. On false, n is left unwritten.
bool castFaceOf(const SbcInfo& hit, const ScrCollisionInfoCastConvex& query, VxVector4 v[3], VxVector4* n) {
    const bool local = inLocalSpace(query);
    if (!(local ? hit.getHitTriangleLocal(v[0], v[1], v[2]) : hit.getHitTriangle(v[0], v[1], v[2]))) return false;
    VxVector4 face{0, 0, 0, 0};
    if (!local && hit.mHasMatrix && hit.mCurMatrix && hit.mTriangleRecord)
        hit.getMovedFaceNormal(&face);
    else
        hit.getHitNormal(&face);
    face = vxXYZ(face);
    // Faces that carry no stored normal (a collider node's triangle) take
    // their vertices' winding.
    if (vxLengthSq3(face) < kTiny) face = vxCross3(vxSub3(v[1], v[0]), vxSub3(v[2], v[0]));
    *n = vxNormalize3(face);
    return true;
}

// Filters faces of geometry hits only; mesh and other faces pass untouched. Slivers go because
// their normal is unreliable: legs of 0.05 and 0.1 at a right angle give a cross product of 0.005,
// squared 0.000025, which is under the 0.0001 limit.
bool skipGeometryFace(const SbcInfo& hit, const VxVector4 v[3], const ScrCollisionInfoCastConvex& query) {
    if (!hit.mGeometryHit) return false;
    const VxVector4 e0 = vxSub3(v[1], v[0]);
    const VxVector4 e1 = vxSub3(v[2], v[1]);
    const VxVector4 e2 = vxSub3(v[0], v[2]);
    if (vxLengthSq3(e0) < kTiny || vxLengthSq3(e1) < kTiny || vxLengthSq3(e2) < kTiny) return true;
    // The absolute value catches both cases of parallel neighbours: an edge that runs straight on
    // and one that folds back.
    if (std::fabs(vxDot3(vxNormalize3(e0), vxNormalize3(e1))) >= 0.99999988f) return true;
    if (vxLengthSq3(vxCross3(e0, vxSub3(v[2], v[0]))) < 0.0001f) return true;
    // Once a penetrating contact on a face with a part record is kept, further geometry faces are
    // skipped.
    return query.mHitInfo.mPartRecord && query.mContact.separation < 0.0f;
}

// Fills the record except for mHitTime and mHitDistance. The caller sets what applies after this
// call, or the next candidate is compared with stale values.
void keepCastHit(ScrCollisionInfoCastConvex& query, const VxHitResult& h, const VxVector4& n, f32 d, const SbcInfo& hit,
                 bool edge) {
    query.mContact.copyHitResultPoints(h);
    query.mContact.hit = 1;
    query.mHitPos = vxXYZ(h.point);
    // The kernel's normal points into the face, the stored one out of it: a shape landing on a
    // floor has h.normal (0, -1, 0) and mHitNormal (0, 1, 0).
    query.mHitNormal = vxScale(vxXYZ(h.normal), -1.0f);
    query.mHitPlane[0] = n.x;
    query.mHitPlane[1] = n.y;
    query.mHitPlane[2] = n.z;
    query.mHitPlane[3] = d;
    query.mHitInfo.copyFrom(hit);
    // Start and motion are copied by value because mpStart and mpMove may point at the local pair,
    // which entering the next moved object overwrites.
    query.mHitStart = *query.mpStart;
    query.mHitMove = *query.mpMove;
    query.mSeparating = edge ? 1 : 0;
    query.mHitFlag = 0;
    query.mContactFound = 1;
}

// Gathers the cell's two triangles, its x and z range and its common plane. False when the record
// names no cell, or the field or quad can't be found; cell may be partly written by then.
bool castCellOf(const System* owner, const SbcInfo& hit, CastCell* cell) {
    if (hit.mHeightFieldIndex == -1 || hit.mCellX < 0 || hit.mCellZ < 0) return false;
    const System* system = owner ? owner : getInstance();
    const cSbcHeightField::cHeightField* entry = system ? system->getHeightField(hit.mHeightFieldIndex) : nullptr;
    const rCollisionHeightField* field = entry ? entry->mpResource : nullptr;
    if (!field) return false;
    const s32 index = field->getCellQuad(static_cast<u32>(hit.mCellX), static_cast<u32>(hit.mCellZ));
    const rCollisionHeightField::Quad* quad = index >= 0 ? field->getQuad(static_cast<u32>(index)) : nullptr;
    VxVector4 c00, c01, c10, c11;
    if (!quad || !field->getQuadTriangles(cell->tri[0], cell->tri[1], c00, c01, c10, c11, static_cast<u32>(index)))
        return false;
    // c00 and c11 are opposite corners, so these two give the whole range whichever of them is the
    // larger.
    cell->minX = std::fmin(c00.x, c11.x);
    cell->maxX = std::fmax(c00.x, c11.x);
    cell->minZ = std::fmin(c00.z, c11.z);
    cell->maxZ = std::fmax(c00.z, c11.z);
    cell->height = c00.y;
    cell->flat = c01.y == c00.y && c10.y == c00.y && c11.y == c00.y;
    // One plane: both halves present and their normals alike.
    VxVector4 n[2];
    for (int t = 0; t < 2; ++t) {
        n[t] =
            vxNormalize3(vxCross3(vxSub3(cell->tri[t][1], cell->tri[t][0]), vxSub3(cell->tri[t][2], cell->tri[t][0])));
        // Both normals are turned upward first, so two halves wound in opposite directions still
        // compare as one plane.
        if (n[t].y < 0.0f) n[t] = vxScale(n[t], -1.0f);
    }
    cell->planar = quad->mPresent[0] && quad->mPresent[1] && vxDot3(n[0], n[1]) > 0.9999999f;
    cell->normal = cell->flat ? VxVector4{0, 1, 0, 0} : n[0];
    // The plane satisfies n.p + d = 0: a flat cell at height 3 has normal (0, 1, 0) and d = -3.
    cell->d = cell->flat ? -cell->height : -vxDot3(cell->normal, cell->tri[0][0]);
    return true;
}

// Equal fractions replace the kept hit, unlike the strict comparison in castPrimitivePart, and the
// negated test also turns away a fraction that is not a number. With fraction 0.25 and length 8,
// the stored travel is 2.
s32 keepCellHit(ScrCollisionInfoCastConvex& query, SbcInfo& hit, const CastCell& cell, const VxHitResult& h,
                f32 fraction, f32 length, bool edge) {
    if (!(fraction <= query.mHitTime)) return 0;
    // The half the contact lies over: the nearer one (a point on the
    // cell's rim may test a hair outside both by rounding).
    const VxTriangle first{cell.tri[0][0], cell.tri[0][1], cell.tri[0][2]};
    const VxTriangle second{cell.tri[1][0], cell.tri[1][1], cell.tri[1][2]};
    // Must be set before keepCastHit, which copies hit into the query. A point equally near to
    // both halves goes to half 0.
    hit.mCellTriangle = pointTriangleDistanceSq(second, h.point) < pointTriangleDistanceSq(first, h.point) ? 1 : 0;
    keepCastHit(query, h, cell.normal, cell.d, hit, edge);
    query.mHitTime = fraction;
    query.mContact.param = fraction * length;
    return 1;
}

// For a face contact the two normals cancel. With n = (0, 1, 0), a contact normal (0, -1, 0) sums
// to zero, while (0.6, -0.8, 0) leaves (0.6, 0.2, 0), squared length 0.4, and counts as an edge.
bool isEdgeContact(const VxVector4& n, const VxVector4& contactNormal) {
    return vxLengthSq3(vxAdd(vxXYZ(n), vxXYZ(contactNormal))) > kTiny;
}

}  // namespace castdetail

namespace {

// 1: the kept hit is ground and the candidate not; 2: the other way round;
// 0: alike, or the fractions more than 0.001 apart.
int castGroundPreference(const System* owner, const VxVector4& normal, const SbcInfo& hit,
                         const ScrCollisionInfoCastConvex& query, f32 difference) {
    if (difference > 0.001f || !owner || !query.mContactFound) return 0;
    const u32 kind = query.mpParam ? query.mpParam->mJudgeKind : 0;
    VxVector4 candidate = vxScale(vxXYZ(normal), -1.0f);
    // The judge compares directions in the world, as the kept normal is fetched in the world too;
    // a candidate tested in object space has to be turned back first.
    if (hit.mHasMatrix && hit.mCurMatrix && castdetail::inLocalSpace(query))
        candidate = vxXYZ(vxTransformVector(candidate, *hit.mCurMatrix));
    VxVector4 kept{0, 0, 0, 0};
    query.getHitNormalWorld(&kept, query.mHitInfo);
    const bool candidateGround = (owner->judgeContact(kind, candidate, hit.getHitAttribute()) & 1) != 0;
    const bool keptGround = (owner->judgeContact(kind, kept, query.mHitInfo.getHitAttribute()) & 1) != 0;
    if (keptGround && !candidateGround) return 1;
    if (candidateGround && !keptGround) return 2;
    return 0;
}

// The per-thread shape copies: for each kind the casts move, kShapeCopyGroups
// groups of one shape per thread slot.
struct ShapeCopies {
    static constexpr u32 kCount = kShapeCopyGroups * kCollisionThreadSlotCount;
    VxGeomLineSegment segment[kCount];
    VxGeomSphere sphere[kCount];
    VxGeomCapsule capsule[kCount];
    VxGeomAABB aabb[kCount];
    VxGeomOBB obb[kCount];
    VxGeomTriangle triangle[kCount];
};

// Built on the first call and shared by all threads; they stay apart only through the slot in the
// index.
ShapeCopies& shapeCopies() {
    static ShapeCopies copies;
    return copies;
}

}  // namespace

// Gives a cast a shape it can move without touching the caller's. Also null when the calling
// thread has no valid slot, so callers must check the result.
VxGeometry* placeShapeCopy(const VxGeometry& shape, u32 group, const VxVector4& offset) {
    const s32 slot = getThreadSlot();
    if (group >= kShapeCopyGroups || slot < 0 || static_cast<u32>(slot) >= kCollisionThreadSlotCount) return nullptr;
    // Slots lie side by side within a group: with 16 slots, group 5 and slot 2 give index 82.
    const u32 at = group * kCollisionThreadSlotCount + static_cast<u32>(slot);
    ShapeCopies& copies = shapeCopies();
    const VxVector4 o = vxXYZ(offset);
    switch (shape.getType()) {
        case VxGeometry::TYPE_LINE_SEGMENT: {
            const VxLineSegment& s = static_cast<const VxGeomLineSegment&>(shape).mLineSegment;
            copies.segment[at].mLineSegment = VxLineSegment{vxAdd(vxXYZ(s.p0), o), vxAdd(vxXYZ(s.p1), o)};
            return &copies.segment[at];
        }
        case VxGeometry::TYPE_SPHERE: {
            const VxSphere& s = static_cast<const VxGeomSphere&>(shape).mSphere;
            copies.sphere[at].mSphere.pos = vxAdd(vxXYZ(s.pos), o);
            copies.sphere[at].mSphere.r = s.r;
            return &copies.sphere[at];
        }
        case VxGeometry::TYPE_CAPSULE: {
            const VxCapsule& c = static_cast<const VxGeomCapsule&>(shape).mCapsule;
            copies.capsule[at].mCapsule = VxCapsule{vxAdd(vxXYZ(c.p0), o), vxAdd(vxXYZ(c.p1), o), c.r};
            return &copies.capsule[at];
        }
        case VxGeometry::TYPE_AABB: {
            const VxAABB& b = static_cast<const VxGeomAABB&>(shape).mAABB;
            copies.aabb[at].mAABB = VxAABB{vxAdd(vxXYZ(b.minpos), o), vxAdd(vxXYZ(b.maxpos), o)};
            return &copies.aabb[at];
        }
        case VxGeometry::TYPE_OBB: {
            // The whole box is copied afresh before the offset is added, so offsets don't pile up
            // over repeated calls. Axes and extents stay as they are.
            copies.obb[at].mOBB = static_cast<const VxGeomOBB&>(shape).mOBB;
            copies.obb[at].mOBB.coord.m[3][0] += o.x;
            copies.obb[at].mOBB.coord.m[3][1] += o.y;
            copies.obb[at].mOBB.coord.m[3][2] += o.z;
            return &copies.obb[at];
        }
        case VxGeometry::TYPE_TRIANGLE: {
            const VxTriangle& t = static_cast<const VxGeomTriangle&>(shape).mTriangle;
            copies.triangle[at].mTriangle =
                VxTriangle{vxAdd(vxXYZ(t.p0), o), vxAdd(vxXYZ(t.p1), o), vxAdd(vxXYZ(t.p2), o)};
            return &copies.triangle[at];
        }
        default: return nullptr;
    }
}

bool acceptSweptHit(const System* owner, f32 fraction, const VxVector4& normal, const SbcInfo& hit,
                    const ScrCollisionInfoCastConvex& query, const VxVector4& faceNormal, f32 tolerance) {
    if (!(fraction > 0.0f)) return false;  // 0, or not a number
    // Anything but the maximum means a distance is already recorded, and a swept hit can't
    // displace that.
    if (query.mHitDistance != kVxFloatMax) return false;
    const f32 best = query.mHitTime;
    if (fraction > best) {
        // Example with the best at 0.5, an edge contact, and tolerance 0.01: a face contact at
        // 0.505 is too far apart for the ground rule but wins on tolerance; one at 0.52 loses.
        const int p = castGroundPreference(owner, normal, hit, query, fraction - best);
        if (p == 1) return false;
        if (p == 2) return true;
        // An exact comparison: the kernel has to return the negated face normal bit for bit, or
        // the hit doesn't count as a face contact here. isEdgeContact allows a small difference.
        const bool faceContact = normal.x == -faceNormal.x && normal.y == -faceNormal.y && normal.z == -faceNormal.z;
        return query.mSeparating && faceContact && fraction - best <= tolerance;
    }
    // An equal fraction lands here with difference 0, so the newcomer wins unless it would push
    // out ground. While nothing is kept, the preference is 0 and the hit is accepted.
    return castGroundPreference(owner, normal, hit, query, best - fraction) != 1;
}

bool castPrimitivePart(System* /*owner*/, const SbcInfo& hit, const VxGeometry& part,
                       ScrCollisionInfoCastConvex& query) {
    if (!query.mpCurShape || !query.mpStart || !query.mpMove) return false;
    // The shape's points are offsets from the start, so the copy is placed there. The group is
    // overwritten by the next part tested on this thread.
    const VxGeometry* shape = placeShapeCopy(*query.mpCurShape, kPrimitivePartCopyGroup, *query.mpStart);
    if (!shape) return false;
    const VxVector4 move = vxXYZ(*query.mpMove);
    const f32 moveSq = vxLengthSq3(move);
    if (!std::isfinite(moveSq)) return false;
    VxHitResult h;
    f32 fraction = 0.0f;
    bool accept = false;
    if (moveSq < castdetail::kTiny) {
        if (!nCollision::testShapeOverlap(*shape, part, &h, nullptr)) return false;
        // A resting contact beats any hit later than the start; among contacts at the start, the
        // smaller separation wins.
        accept = query.mHitTime > 0.0f || query.mHitDistance > h.separation;
    } else {
        const VxVector4 still{0, 0, 0, 0};
        if (!nCollision::testShapeSweep(*shape, move, part, still, &h, nullptr)) return false;
        fraction = h.param;
        accept = query.mHitTime > fraction || (query.mHitTime <= 0.0f && query.mHitDistance > h.separation);
    }
    if (!accept) return false;
    const VxVector4 n = vxXYZ(h.normal);
    // A convex part brings no face of its own, so the plane is made from the contact: the reversed
    // normal, through the contact point.
    const VxVector4 faceNormal = vxScale(n, -1.0f);
    castdetail::keepCastHit(query, h, faceNormal, -vxDot3(faceNormal, h.point), hit, false);
    // Must follow keepCastHit, which clears the flag.
    query.mHitFlag = 1;
    query.mHitTime = fraction;
    // Exact touching stays 0; any other separation is raised by 0.001, so -0.05 is stored as
    // -0.049.
    const f32 distance = h.separation == 0.0f ? 0.0f : h.separation + 0.001f;
    query.mHitDistance = distance;
    query.mContact.separation = distance;
    query.mContact.param = fraction * std::sqrt(moveSq);
    return true;
}

const CastCallbackSet& CastCallbackSet::box() {
    // The initialisers go by position. Quad, triangle and cell callbacks share one signature, as
    // do the two enter callbacks, so the compiler won't notice a swap. The box leaves quad and
    // cell empty and gets their triangles singly.
    static const CastCallbackSet set{nullptr,           castBoxTriangle, castBoxEnterMoved, castBoxEnterStatic,
                                     castPrimitivePart, nullptr};
    return set;
}

const CastCallbackSet& CastCallbackSet::capsule() {
    static const CastCallbackSet set{
        nullptr,           castCapsuleTriangle, castCapsuleEnterMoved, castCapsuleEnterStatic,
        castPrimitivePart, castCapsuleCellQuad};
    return set;
}

const CastCallbackSet& CastCallbackSet::sphere() {
    static const CastCallbackSet set{castSphereQuad,        castSphereTriangle, castSphereEnterMoved,
                                     castSphereEnterStatic, castPrimitivePart,  castSphereCellQuad};
    return set;
}

}  // namespace sCollision
