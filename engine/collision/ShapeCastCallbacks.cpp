#include "engine/collision/ShapeCastCallbacks.h"

#include <cmath>

#include "engine/collision/ShapeCastCallbacksDetail.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/cGeometry.h"
#include "engine/collision/sCollisionHit.h"
#include "engine/collision/sCollisionScrInfo.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/math/VxShapeOps.h"
#include "engine/math/VxVectorOps.h"

namespace sCollision {

namespace castdetail {

bool inLocalSpace(const ScrCollisionInfoCastConvex& query) { return query.mpStart == &query.mLocalStart; }

const VxMatrix& castMatrixOf(const SbcInfo* hit) {
    static const VxMatrix identity = vxIdentity();
    return hit && hit->mHasMatrix && hit->mCurMatrixInv ? *hit->mCurMatrixInv : identity;
}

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

bool skipGeometryFace(const SbcInfo& hit, const VxVector4 v[3], const ScrCollisionInfoCastConvex& query) {
    if (!hit.mGeometryHit) return false;
    const VxVector4 e0 = vxSub3(v[1], v[0]);
    const VxVector4 e1 = vxSub3(v[2], v[1]);
    const VxVector4 e2 = vxSub3(v[0], v[2]);
    if (vxLengthSq3(e0) < kTiny || vxLengthSq3(e1) < kTiny || vxLengthSq3(e2) < kTiny) return true;
    if (std::fabs(vxDot3(vxNormalize3(e0), vxNormalize3(e1))) >= 0.99999988f) return true;
    if (vxLengthSq3(vxCross3(e0, vxSub3(v[2], v[0]))) < 0.0001f) return true;
    return query.mHitInfo.mPartRecord && query.mContact.separation < 0.0f;
}

void keepCastHit(ScrCollisionInfoCastConvex& query, const VxHitResult& h, const VxVector4& n, f32 d, const SbcInfo& hit,
                 bool edge) {
    query.mContact.copyHitResultPoints(h);
    query.mContact.hit = 1;
    query.mHitPos = vxXYZ(h.point);
    query.mHitNormal = vxScale(vxXYZ(h.normal), -1.0f);
    query.mHitPlane[0] = n.x;
    query.mHitPlane[1] = n.y;
    query.mHitPlane[2] = n.z;
    query.mHitPlane[3] = d;
    query.mHitInfo.copyFrom(hit);
    query.mHitStart = *query.mpStart;
    query.mHitMove = *query.mpMove;
    query.mSeparating = edge ? 1 : 0;
    query.mHitFlag = 0;
    query.mContactFound = 1;
}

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

// A copy of a convex shape with every point moved by offset; null for the
// kinds the casts do not move.
struct PlacedShape {
    VxGeomLineSegment segment;
    VxGeomSphere sphere;
    VxGeomCapsule capsule;
    VxGeomAABB aabb;
    VxGeomOBB obb;
    VxGeomTriangle triangle;

    const VxGeometry* place(const VxGeometry& shape, const VxVector4& offset) {
        const VxVector4 o = vxXYZ(offset);
        switch (shape.getType()) {
            case VxGeometry::TYPE_LINE_SEGMENT: {
                const VxLineSegment& s = static_cast<const VxGeomLineSegment&>(shape).mLineSegment;
                segment.mLineSegment = VxLineSegment{vxAdd(vxXYZ(s.p0), o), vxAdd(vxXYZ(s.p1), o)};
                return &segment;
            }
            case VxGeometry::TYPE_SPHERE: {
                const VxSphere& s = static_cast<const VxGeomSphere&>(shape).mSphere;
                sphere.mSphere.pos = vxAdd(vxXYZ(s.pos), o);
                sphere.mSphere.r = s.r;
                return &sphere;
            }
            case VxGeometry::TYPE_CAPSULE: {
                const VxCapsule& c = static_cast<const VxGeomCapsule&>(shape).mCapsule;
                capsule.mCapsule = VxCapsule{vxAdd(vxXYZ(c.p0), o), vxAdd(vxXYZ(c.p1), o), c.r};
                return &capsule;
            }
            case VxGeometry::TYPE_AABB: {
                const VxAABB& b = static_cast<const VxGeomAABB&>(shape).mAABB;
                aabb.mAABB = VxAABB{vxAdd(vxXYZ(b.minpos), o), vxAdd(vxXYZ(b.maxpos), o)};
                return &aabb;
            }
            case VxGeometry::TYPE_OBB: {
                obb.mOBB = static_cast<const VxGeomOBB&>(shape).mOBB;
                obb.mOBB.coord.m[3][0] += o.x;
                obb.mOBB.coord.m[3][1] += o.y;
                obb.mOBB.coord.m[3][2] += o.z;
                return &obb;
            }
            case VxGeometry::TYPE_TRIANGLE: {
                const VxTriangle& t = static_cast<const VxGeomTriangle&>(shape).mTriangle;
                triangle.mTriangle = VxTriangle{vxAdd(vxXYZ(t.p0), o), vxAdd(vxXYZ(t.p1), o), vxAdd(vxXYZ(t.p2), o)};
                return &triangle;
            }
            default: return nullptr;
        }
    }
};

}  // namespace

bool acceptSweptHit(const System* owner, f32 fraction, const VxVector4& normal, const SbcInfo& hit,
                    const ScrCollisionInfoCastConvex& query, const VxVector4& faceNormal, f32 tolerance) {
    if (!(fraction > 0.0f)) return false;  // 0, or not a number
    if (query.mHitDistance != kVxFloatMax) return false;
    const f32 best = query.mHitTime;
    if (fraction > best) {
        const int p = castGroundPreference(owner, normal, hit, query, fraction - best);
        if (p == 1) return false;
        if (p == 2) return true;
        const bool faceContact = normal.x == -faceNormal.x && normal.y == -faceNormal.y && normal.z == -faceNormal.z;
        return query.mSeparating && faceContact && fraction - best <= tolerance;
    }
    return castGroundPreference(owner, normal, hit, query, best - fraction) != 1;
}

bool castPrimitivePart(System* /*owner*/, const SbcInfo& hit, const VxGeometry& part,
                       ScrCollisionInfoCastConvex& query) {
    if (!query.mpCurShape || !query.mpStart || !query.mpMove) return false;
    PlacedShape copy;
    const VxGeometry* shape = copy.place(*query.mpCurShape, *query.mpStart);
    if (!shape) return false;
    const VxVector4 move = vxXYZ(*query.mpMove);
    const f32 moveSq = vxLengthSq3(move);
    if (!std::isfinite(moveSq)) return false;
    VxHitResult h;
    f32 fraction = 0.0f;
    bool accept = false;
    if (moveSq < castdetail::kTiny) {
        if (!nCollision::testShapeOverlap(*shape, part, &h, nullptr)) return false;
        accept = query.mHitTime > 0.0f || query.mHitDistance > h.separation;
    } else {
        const VxVector4 still{0, 0, 0, 0};
        if (!nCollision::testShapeSweep(*shape, move, part, still, &h, nullptr)) return false;
        fraction = h.param;
        accept = query.mHitTime > fraction || (query.mHitTime <= 0.0f && query.mHitDistance > h.separation);
    }
    if (!accept) return false;
    const VxVector4 n = vxXYZ(h.normal);
    const VxVector4 faceNormal = vxScale(n, -1.0f);
    castdetail::keepCastHit(query, h, faceNormal, -vxDot3(faceNormal, h.point), hit, false);
    query.mHitFlag = 1;
    query.mHitTime = fraction;
    const f32 distance = h.separation == 0.0f ? 0.0f : h.separation + 0.001f;
    query.mHitDistance = distance;
    query.mContact.separation = distance;
    query.mContact.param = fraction * std::sqrt(moveSq);
    return true;
}

const CastCallbackSet& CastCallbackSet::box() {
    static const CastCallbackSet set{nullptr,           castBoxTriangle, castBoxEnterMoved, castBoxEnterStatic,
                                     castPrimitivePart, nullptr};
    return set;
}

const CastCallbackSet& CastCallbackSet::capsule() {
    static const CastCallbackSet set{
        nullptr, castCapsuleTriangle, castCapsuleEnterMoved, castCapsuleEnterStatic, castPrimitivePart, nullptr};
    return set;
}

const CastCallbackSet& CastCallbackSet::sphere() {
    static const CastCallbackSet set{castSphereQuad,        castSphereTriangle, castSphereEnterMoved,
                                     castSphereEnterStatic, castPrimitivePart,  nullptr};
    return set;
}

}  // namespace sCollision
