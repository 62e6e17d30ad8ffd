// The candidate walk of the casts and sweeps: the faces under an area, each
// cast against the moving body, the earliest contact kept.

#include "engine/collision/sCollisionCastWalk.h"

#include <algorithm>
#include <cmath>

#include "engine/collision/CollisionVectorOps.h"
#include "engine/collision/VxCapsuleBoxSweep.h"
#include "engine/collision/VxCapsuleSweep.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/VxShapeDispatch.h"
#include "engine/collision/VxSphereSweep.h"
#include "engine/collision/cGeometry.h"
#include "engine/collision/sCollisionQueryWork.h"
#include "engine/collision/sCollisionScrInfo.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/collision/uScrollCollisionGeometry.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxPointContact.h"
#include "engine/math/VxTriangleTriangle.h"
#include "engine/math/VxVectorOps.h"

namespace sCollision {

namespace castwalk {

using namespace collisionvec;

// The closest points of a segment and a triangle: their distance.
f32 segmentTriangleClosest(const VxVector4& a, const VxVector4& b, const VxVector4 v[3], VxVector4* onSegment,
                           VxVector4* onTriangle) {
    // Tries the crossing of the segment with the triangle's inside first, then both segment ends
    // against the triangle, then the segment against its three edges. Without a crossing the
    // closest pair always has a segment end or a triangle edge in it, so these cases cover
    // everything.
    const VxVector4 n = cross(sub(v[1], v[0]), sub(v[2], v[0]));
    const VxVector4 d = sub(b, a);
    const f32 dn = dot(d, n);
    // A segment parallel to the plane, or of no length as a sphere's is, has no single crossing
    // point; skipping it also avoids a division by almost zero. The end and edge tests below still
    // answer for it.
    if (std::fabs(dn) > kVxEpsilon) {
        // For the corners (0,0,0), (1,0,0), (0,1,0), n is (0,0,1). A segment from (0.2,0.2,1) to
        // (0.2,0.2,-1) gives dn = -2 and t = -1 / -2 = 0.5, so p is (0.2,0.2,0), which lies
        // inside.
        const f32 t = dot(sub(v[0], a), n) / dn;
        if (t >= 0.0f && t <= 1.0f) {
            const VxVector4 p = add(a, mul(d, t));
            bool inside = true;
            // n comes from the same corner order as the edges, so an inside point gives zero or
            // more at each edge whichever way the triangle is wound. A point on an edge counts as
            // inside.
            for (int i = 0; i < 3 && inside; ++i)
                inside = dot(cross(sub(v[(i + 1) % 3], v[i]), sub(p, v[i])), n) >= 0.0f;
            if (inside) {
                *onSegment = p;
                *onTriangle = p;
                return 0.0f;
            }
        }
    }
    f32 best = kVxFloatMax;
    for (const VxVector4& end : {a, b}) {
        const VxVector4 c = vxXYZ(trianglePointClosest(v[0], v[1], v[2], end, nullptr));
        const f32 dsq = lengthSq(sub(end, c));
        if (dsq < best) {
            best = dsq;
            *onSegment = end;
            *onTriangle = c;
        }
    }
    for (int i = 0; i < 3; ++i) {
        VxVector4 ps, pe;
        const f32 dsq = closestOnSegments(a, b, v[i], v[(i + 1) % 3], nullptr, &ps, &pe);
        if (dsq < best) {
            best = dsq;
            *onSegment = ps;
            *onTriangle = pe;
        }
    }
    return std::sqrt(best);
}

// A triangle the casts never hit: an edge shorter than the tolerance or two
// edges in one line. The test is relative to the edges' lengths, so that
// small faces of a fine mesh still count.
bool degenerate(const VxVector4 v[3]) {
    const VxVector4 e0 = sub(v[1], v[0]), e1 = sub(v[2], v[1]), e2 = sub(v[0], v[2]);
    // Written as a negated test so that NaN corners count as degenerate too. castBodyTriangle
    // relies on this check before it takes the unit normal from the cross product.
    if (!(lengthSq(e0) >= kVxEpsilon && lengthSq(e1) >= kVxEpsilon && lengthSq(e2) >= kVxEpsilon)) return true;
    const f32 c = dot(e0, e1) / std::sqrt(lengthSq(e0) * lengthSq(e1));
    return !(std::fabs(c) < 0.9999999f);
}

// The box against one triangle: the box sweep with the box shape's
// tolerances; a box already touching answers its static contact.
void castBoxTriangle(const VxAABB& box, const VxVector4& m, const VxVector4 v[3], const VxVector4& fn,
                     const SbcInfo& face, CastHit& best) {
    const VxTriangle tri{v[0], v[1], v[2]};
    f32 travel = 0.0f;
    VxHitResult mine, theirs;
    if (!sweepAABBTriangle(box, tri, m, &travel, &mine, &theirs, 0.0001f, 0.001f)) return;
    if (travel == 0.0f) {
        // The separation is capped at zero, because a positive one would make castConvex set the
        // box down closer than its resting distance.
        const f32 d = std::min(mine.separation, 0.0f);
        if (best.better(0.0f, d)) best.take(false, 0.0f, d, fn, vxXYZ(theirs.point), fn, face);
        return;
    }
    const f32 len = std::sqrt(lengthSq(m));
    // A box moving out along the face normal cannot run into the front of the face. The touching
    // case above comes first, so a box already in contact is reported even when it moves away.
    if (dot(m, fn) > 0.0f || len < kVxEpsilon) return;
    const f32 t = travel / len;
    if (!(t >= 0.0f && t <= 1.0f) || !best.better(t, 0.0f)) return;
    // The face normal serves as contact normal here, also where the box meets an edge or corner;
    // the sphere and capsule path works the normal out from the closest points.
    best.take(false, t, 0.0f, fn, vxXYZ(theirs.point), fn, face);
}

}  // namespace castwalk

VxCapsule CastBody::at(const VxVector4& p) const { return VxCapsule{castwalk::add(p, mA), castwalk::add(p, mB), mR}; }

// The bounds of the body at p. A segment from (0,0,0) to (0,2,0) with radius 0.5 at p = (10,0,0)
// gives (9.5,-0.5,-0.5) to (10.5,2.5,0.5); with radius 0 a box body comes back as itself.
VxAABB CastBody::boxAt(const VxVector4& p) const {
    const VxVector4 a = castwalk::add(p, mA), b = castwalk::add(p, mB), r = castwalk::v3(mR, mR, mR);
    return VxAABB{castwalk::sub(vxMin3(a, b), r), castwalk::add(vxMax3(a, b), r)};
}

VxAABB CastBody::sweptBox(const VxVector4& p, const VxVector4& m) const {
    VxAABB box = boxAt(p);
    const VxAABB end = boxAt(castwalk::add(p, m));
    box.minpos = vxXYZ(vxMin3(box.minpos, end.minpos));
    box.maxpos = vxXYZ(vxMax3(box.maxpos, end.maxpos));
    return box;
}

// Accepts spheres and capsules. For other shapes it returns false and does not write the body, so
// the caller must check the answer before using it.
bool castBodyOf(const VxGeomConvex& shape, CastBody* body) {
    if (shape.getType() == VxGeometry::TYPE_SPHERE) {
        const VxSphere& s = static_cast<const VxGeomSphere&>(shape).mSphere;
        body->mA = body->mB = castwalk::v3(s.mCenterX, s.mCenterY, s.mCenterZ);
        body->mR = s.r;
        body->mKind = CastBody::KIND_SPHERE;
        return true;
    }
    if (shape.getType() == VxGeometry::TYPE_CAPSULE) {
        const VxCapsule& c = static_cast<const VxGeomCapsule&>(shape).mCapsule;
        body->mA = vxXYZ(c.p0);
        body->mB = vxXYZ(c.p1);
        body->mR = c.r;
        body->mKind = CastBody::KIND_CAPSULE;
        return true;
    }
    return false;
}

void CastHit::take(bool primitive, f32 time, f32 distance, const VxVector4& n, const VxVector4& point,
                   const VxVector4& faceNormal, const SbcInfo& face) {
    mFound = true;
    mPrimitive = primitive;
    mTime = time;
    mDistance = distance;
    mNormal = n;
    mPoint = point;
    mFaceNormal = faceNormal;
    mFace = face;
}

// Casts the body, placed at p and moved by m, against one triangle and updates best if the contact
// is better. A contact at the start is handled before the sweep and gets time 0 with the overlap
// as a negative distance; a swept one gets its fraction of the motion with distance 0.
void castBodyTriangle(const CastBody& body, const VxVector4& p, const VxVector4& m, const VxVector4 v[3],
                      const SbcInfo& face, CastHit& best) {
    if (castwalk::degenerate(v)) return;
    const VxVector4 fn = castwalk::unit(castwalk::cross(castwalk::sub(v[1], v[0]), castwalk::sub(v[2], v[0])));
    if (body.isBox()) {
        castwalk::castBoxTriangle(body.boxAt(p), m, v, fn, face, best);
        return;
    }
    const VxCapsule c = body.at(p);
    // A body wholly behind the face never meets it.
    if (castwalk::dot(castwalk::sub(c.p0, v[0]), fn) < -c.r && castwalk::dot(castwalk::sub(c.p1, v[0]), fn) < -c.r)
        return;
    VxVector4 onAxis, onFace;
    const f32 d = castwalk::segmentTriangleClosest(c.p0, c.p1, v, &onAxis, &onFace);
    if (d < c.r) {
        // The normal points from the face to the body's axis. When the axis passes through the
        // face the two points coincide and give no direction, so the face normal steps in. A
        // radius of 0.5 with the axis 0.3 away gives a distance of -0.2.
        const VxVector4 n = d < kVxEpsilon ? fn : castwalk::mul(castwalk::sub(onAxis, onFace), 1.0f / d);
        if (best.better(0.0f, d - c.r)) best.take(false, 0.0f, d - c.r, n, onFace, fn, face);
        return;
    }
    const f32 len = std::sqrt(castwalk::lengthSq(m));
    if (len < kVxEpsilon || castwalk::dot(m, fn) > 0.0f) return;
    f32 travelled = 0.0f;
    if (body.isCapsule()) {
        const VxTriangle tri{v[0], v[1], v[2]};
        if (!sweepCapsuleTriangle(c, tri, m, &travelled, nullptr, nullptr)) return;
    } else {
        VxSphere s;
        s.pos = VxVector4{c.p0.x, c.p0.y, c.p0.z, c.r};
        if (!::sweepSphereTriangle(s, VxTriangle{v[0], v[1], v[2]}, m, &travelled, nullptr, nullptr)) return;
    }
    // The sweep answers a length and the walk compares fractions: a travel of 1 in a motion 4 long
    // is 0.25. The negated range test below drops NaN as well.
    const f32 t = travelled / len;
    if (!(t >= 0.0f && t <= 1.0f) || !best.better(t, 0.0f)) return;
    const VxVector4 moved = castwalk::mul(m, t);
    // The sweep's own contact results are not asked for; the point and normal come from the
    // closest points again, with the axis moved to the time of contact.
    const f32 dd =
        castwalk::segmentTriangleClosest(castwalk::add(c.p0, moved), castwalk::add(c.p1, moved), v, &onAxis, &onFace);
    const VxVector4 n = dd < kVxEpsilon ? fn : castwalk::mul(castwalk::sub(onAxis, onFace), 1.0f / dd);
    best.take(false, t, 0.0f, n, onFace, fn, face);
}

struct CastWalkCallbacks {
    // Answers true to go on to the next face, since the first contact found need not be the
    // earliest.
    static bool onFace(void* self, const SbcInfo& info) {
        static_cast<CastWalk*>(self)->face(info);
        return true;
    }

    // A cell holds two triangles, each tested on its own. The field they belong to comes from
    // mField, which walkHeightFields sets before it starts the query.
    static int onCell(void* self, s32 x, s32 z, s32, void*, const cGridCollision::QueryStamp*) {
        auto* w = static_cast<CastWalk*>(self);
        for (s32 t = 0; t < 2; ++t) {
            SbcInfo info;
            info.setHeightFieldHit(w->mField, t, x, z);
            if (!System::testAttributeMask(info.getHitAttribute(), &w->mpParam->mAttributeMask)) continue;
            if (!w->mpParam->passesFilter(&info)) continue;
            w->face(info);
        }
        return 0;
    }

    static int onScroll(void* self, const VxGeometry*, void* user, void*) {
        static_cast<CastWalk*>(self)->scroll(*static_cast<const uScrollCollisionGeometry*>(user));
        return 0;
    }
};

void CastWalk::run(const VxVector4& p, const VxVector4& m, const Param& param, CastHit& out) {
    // A little room, so that faces the body only touches are candidates.
    VxGeomAABB area;
    area.mAABB = mBody.sweptBox(p, m);
    area.mAABB.minpos = vxXYZ(vxSub(area.mAABB.minpos, VxVector4{0.001f, 0.001f, 0.001f, 0.0f}));
    area.mAABB.maxpos = vxXYZ(vxAdd(area.mAABB.maxpos, VxVector4{0.001f, 0.001f, 0.001f, 0.0f}));
    run(area, p, m, param, out);
}

// Stores the run's inputs in the walk, so that the callbacks reach them through self, then visits
// the faces. param and out stay the caller's and must live through the run. out is not cleared: a
// contact already in it has to be beaten.
void CastWalk::run(const VxGeomConvex& area, const VxVector4& p, const VxVector4& m, const Param& param, CastHit& out) {
    mP = p;
    mM = m;
    mpParam = &param;
    mpOut = &out;
    mSlot = getThreadSlot();
    // What the body can reach over the motion, with a little room.
    mReach = mBody.sweptBox(p, m);
    // Wider than the 0.001 added to the query areas, so that the reach test in face() does not
    // discard a face found just at the rim of the area.
    const f32 g = 0.01f;
    mReach.minpos = vxXYZ(vxSub(mReach.minpos, VxVector4{g, g, g, 0}));
    mReach.maxpos = vxXYZ(vxAdd(mReach.maxpos, VxVector4{g, g, g, 0}));
    // With a list, its faces are the whole world of this run: the area is not used and the scroll
    // colliders are not walked.
    if (mInList) {
        walkList(mpList);
        return;
    }
    mSys.visitFaces(area, param, &CastWalkCallbacks::onFace, this);
    VxGeomAABB box;
    box.mAABB = mBody.sweptBox(p, m);
    walkHeightFields(box);
    walkScroll(box);
}

void CastWalk::face(const SbcInfo& info) {
    VxVector4 v[3];
    if (!info.getHitTriangle(v[0], v[1], v[2])) return;
    // The probe looks at the face before the reach test, so it is also shown faces the body cannot
    // meet.
    if (mpProbe) {
        if (mpParam->mHitMode == 1) mpProbe->testSegmentFace(info);
        if (mpParam->mHitMode == 2) mpProbe->testSphereFace(info);
    }
    // A face wholly outside the body's reach is not cast against.
    const VxVector4 lo = vxMin3(vxMin3(v[0], v[1]), v[2]), hi = vxMax3(vxMax3(v[0], v[1]), v[2]);
    if (lo.x > mReach.maxpos.x || lo.y > mReach.maxpos.y || lo.z > mReach.maxpos.z || hi.x < mReach.minpos.x ||
        hi.y < mReach.minpos.y || hi.z < mReach.minpos.z)
        return;
    castBodyTriangle(mBody, mP, mM, v, info, *mpOut);
}

void CastWalk::walkList(const SbcInfoList* list) {
    if (!list) return;
    // Entries name their faces by index, so each is looked up afresh and passed over when its mesh
    // or height field cannot be found or is disabled.
    SbcInfoBase entry;
    const u32 cur = mSys.getCurMatrixSlot(mSlot), prev = mSys.getPrevMatrixSlot(mSlot);
    for (s32 i = 0; i < list->mCount; ++i) {
        if (!list->getEntry(i, entry)) break;
        SbcInfo info;
        if (entry.mHeightFieldIndex != -1) {
            const cSbcHeightField::cHeightField* field = mSys.getHeightField(entry.mHeightFieldIndex);
            if (!field || !field->mEnabled || !field->mpResource) continue;
            info.setHeightFieldHit(entry.mHeightFieldIndex, entry.mCellTriangle, entry.mCellX, entry.mCellZ);
            if (!System::testAttributeMask(info.getHitAttribute(), &mpParam->mAttributeMask)) continue;
            face(info);
            continue;
        }
        if (entry.mDynamicObject || entry.mGeometryHit || entry.mPartIndex < 0 || entry.mTriangleIndex < 0) continue;
        const Sbc* s = mSys.getSbc(entry.mSbcIndex);
        if (!s || !s->mEnabled || !s->mpObject) continue;
        const rCollision& mesh = *s->mpObject;
        const rCollision::Part* part = mesh.getPart(static_cast<u32>(entry.mPartIndex));
        // The sum is taken in 64 bits, because in 32 bits a first triangle of 0xFFFFFFFF plus 1
        // would wrap to 0 and pass the check.
        if (!part || u64{part->mFirstTriangle} + static_cast<u32>(entry.mTriangleIndex) >= mesh.getTriangleCount())
            continue;
        info.setSbcHit(entry.mSbcIndex, entry.mPartIndex, cur, prev);
        // mTriangleIndex counts from the part's first triangle: index 5 in a part that starts at
        // 100 is record 105 of the mesh.
        info.mTriangleRecord = mesh.getTriangles() + part->mFirstTriangle + entry.mTriangleIndex;
        info.mAttribute = &mesh.getAttributes()[info.mTriangleRecord->mAttribute];
        info.mSubIndex = entry.mSubIndex;
        info.mTriangleIndex = entry.mTriangleIndex;
        face(info);
    }
}

void CastWalk::walkHeightFields(const VxGeomAABB& shape) {
    for (u32 i = 0; i < mSys.getHeightFieldNum(); ++i) {
        const cSbcHeightField::cHeightField* entry = mSys.getHeightField(static_cast<s32>(i));
        if (!entry || !entry->mEnabled || !entry->mpResource) continue;
        if (!entry->mFilter.passes(mpParam->mScrTypeMask, mpParam->mScrGroupMask)) continue;
        // mExcludeObject is compared according to mExcludeKind: with a height field entry under 4,
        // with a scroll collider under 2 in scroll().
        if (mpParam->mExcludeKind == 4 && mpParam->mExcludeObject == entry) continue;
        mField = static_cast<s32>(i);
        entry->mpResource->query(&shape, this, &CastWalkCallbacks::onCell, nullptr, mSlot);
    }
}

// The body against each element of a scroll collider, in the collider's
// frame; a contact here is a primitive contact.
void CastWalk::scroll(const uScrollCollisionGeometry& u) {
    const Param& param = *mpParam;
    if (!u.getMove()) return;
    // The owner is checked for null first, otherwise a collider without an owner would match a
    // parameter that excludes nobody.
    if (u.getOwner() && u.getOwner() == param.mExcludeOwner) return;
    if (param.mExcludeKind == 2 && param.mExcludeObject == &u) return;
    if (!u.matchesFilter(param.mScrTypeMask, param.mScrGroupMask)) return;
    const nCollision::cScrCollisionMoveMatrix* matrix = u.isMoveMatrixSet() ? &u.mMoveMatrix : nullptr;
    const u32 cur = mSys.getCurMatrixSlot(mSlot), prev = mSys.getPrevMatrixSlot(mSlot);
    VxVector4 p = mP, m = mM;
    if (matrix) {
        const VxMatrix& inv = *matrix->getInvMatrix(cur);
        // The start is moved as a point and the motion as a direction, without translation. A
        // fraction of the motion means the same in both frames, so times compare directly with
        // those from world triangles.
        p = vxXYZ(vxTransformPoint(mP, inv));
        m = vxXYZ(vxTransformVector(mM, inv));
    }
    const VxCapsule c = mBody.at(p);
    VxGeomCapsule capsule;
    capsule.mCapsule = c;
    VxGeomSphere sphere;
    sphere.mSphere.pos = VxVector4{c.p0.x, c.p0.y, c.p0.z, c.r};
    VxGeomAABB box;
    box.mAABB = mBody.boxAt(p);
    // The body has no margin of its own: it meets the element's surface.
    capsule.mMargin = sphere.mMargin = box.mMargin = 0.0f;
    const VxGeometry& shape = mBody.isBox() ? static_cast<const VxGeometry&>(box)
        : mBody.isCapsule()                 ? static_cast<const VxGeometry&>(capsule)
                                            : sphere;
    for (u32 i = 0; i < u.getGeometryCount(); ++i) {
        const uScrollCollisionGeometry::cGeometryInfo* e = u.getGeometryInfoConst(i);
        if (!e || !e->Active || !e->Geometry) continue;
        if (!System::testAttributeMask(e->Attribute, &param.mAttributeMask)) continue;
        SbcInfo info;
        info.mDynamicObject = &u;
        info.mElementIndex = static_cast<s32>(i);
        info.mGeometryHit = 1;
        if (matrix) {
            info.mHasMatrix = 1;
            info.mMatrixStill = matrix->mStill;
            info.mCurMatrix = matrix->getMatrix(cur);
            info.mCurMatrixInv = matrix->getInvMatrix(cur);
            info.mPrevMatrix = matrix->getMatrix(prev);
            info.mPrevMatrixInv = matrix->getInvMatrix(prev);
        }
        if (!param.passesFilter(&info)) continue;
        if (mpProbe && param.mHitMode == 1) mpProbe->testPrimitive(*e->Geometry);
        VxHitResult mine, theirs;
        f32 time = 0.0f, distance = 0.0f;
        if (nCollision::testShapeOverlap(shape, *e->Geometry, &mine, &theirs)) {
            distance = std::min(mine.separation, 0.0f);
        } else {
            const f32 len = std::sqrt(castwalk::lengthSq(m));
            if (len < kVxEpsilon) continue;
            mine = VxHitResult{};
            theirs = VxHitResult{};
            // The pairwise sweeps take the solid targets where they stand;
            // other element kinds go through the convex solver.
            const VxShapeDispatch::ArgKind kind = VxShapeDispatch::argKindOf(e->Geometry->getType());
            // The two paths scale their answers differently: sweepShape's param is taken as a
            // length and divided by the motion's, testShapeSweep's as the fraction itself. The
            // range test leans on the order of the ArgKind values.
            if (kind >= VxShapeDispatch::ARG_TRIANGLE && kind <= VxShapeDispatch::ARG_SPHERE) {
                VxHitResult swept;
                if (!VxShapeDispatch::sweepShape(shape, *e->Geometry, m, &swept)) continue;
                time = swept.param / len;
                theirs.point = swept.point;
            } else {
                if (!nCollision::testShapeSweep(shape, m, *e->Geometry, castwalk::v3(0, 0, 0), &mine, &theirs))
                    continue;
                time = mine.param;
            }
            if (!(time >= 0.0f && time <= 1.0f)) continue;
        }
        if (!mpOut->better(time, distance)) continue;
        // The normal runs from the element's contact point to the body's
        // axis (a box: its centre) at the time of contact.
        const VxVector4 moved = castwalk::mul(m, time);
        // Half of min + max + 2 * moved is the centre plus the motion so far: on an axis from 0 to
        // 2 with 3 moved, (0 + 2 + 6) / 2 = 4.
        const VxVector4 axisPoint = mBody.isBox()
            ? castwalk::mul(
                  castwalk::add(castwalk::add(box.mAABB.minpos, box.mAABB.maxpos), castwalk::mul(moved, 2.0f)), 0.5f)
            : castwalk::segmentPoint(castwalk::add(c.p0, moved), castwalk::add(c.p1, moved), vxXYZ(theirs.point));
        VxVector4 n = castwalk::sub(axisPoint, vxXYZ(theirs.point));
        // A contact point on the axis itself leaves no direction, so the normal turns against the
        // motion.
        n = castwalk::lengthSq(n) < kVxEpsilon * kVxEpsilon ? castwalk::mul(castwalk::unit(m), -1.0f)
                                                            : castwalk::unit(n);
        VxVector4 point = vxXYZ(theirs.point);
        // Point and normal go back to the world before they are stored, as triangle contacts are
        // in world space; the normal is made unit again after the transform.
        if (matrix) {
            const VxMatrix& mat = *matrix->getMatrix(cur);
            n = castwalk::unit(vxXYZ(vxTransformVector(n, mat)));
            point = vxXYZ(vxTransformPoint(point, mat));
        }
        mpOut->take(true, time, distance, n, point, n, info);
    }
}

void CastWalk::walkScroll(const VxGeomAABB& shape) {
    const Param& param = *mpParam;
    if (!param.mTestDynamic || !(param.mKindMask & Param::KIND_DYNAMIC) || !mSys.mScrollObjects.mEnabled) return;
    for (u32 g = 0; g < SbcObject::kGroups; ++g) {
        if (!(param.mScrGroupMask & (1u << g))) continue;
        // Each group keeps its colliders in two trees, told apart by the moving flag, and both
        // have to be asked. A tree without a root is skipped.
        for (bool moving : {false, true}) {
            const cDynamicBVHCollision& tree = mSys.mScrollObjects.getTree(g, moving);
            if (tree.collisionTreeHasRoot())
                tree.collisionTreeQuery(&shape, this, &CastWalkCallbacks::onScroll, nullptr, false, mSlot);
        }
    }
}

// Answers just whether the body meets something between a and b. The probe is set aside for the
// run, so this test adds nothing to its findings, and put back afterwards.
bool castWalkHits(CastWalk& walk, const VxVector4& a, const VxVector4& b, const Param& param) {
    CastHit hit;
    ScrCollisionInfoAdjustPosition* probe = walk.mpProbe;
    walk.mpProbe = nullptr;
    walk.run(a, castwalk::sub(b, a), param, hit);
    walk.mpProbe = probe;
    return hit.mFound;
}

}  // namespace sCollision
