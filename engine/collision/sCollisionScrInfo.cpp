/*
 * Tests the faces and primitives a scroll-collision query meets against its segment or moving
 * sphere and keeps the earliest hits in the query's record. For each candidate a prepare method
 * has to run first: it points mpSegment or mpSphere at the parameters or at a local copy and grows
 * the candidate's box. The tests read those pointers and write mAdjustHit[0] for the query itself
 * and mAdjustHit[1] for its probe segment, replacing a hit when the new time is smaller or, in one
 * sphere case, equal. finishHits comes last and turns the planes and classes of hits that have a
 * matrix into world space.
 */
#include "engine/collision/sCollisionScrInfo.h"

#include <algorithm>
#include <cmath>

#include "engine/collision/cGeometry.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxPointContact.h"
#include "engine/math/VxVectorOps.h"

namespace sCollision {

VX_DTI_DEFINE_NAMED(ScrCollisionInfoBase, "sCollision::ScrCollisionInfoBase", VxObject, 0);
VX_DTI_DEFINE_NAMED(ScrCollisionInfo, "sCollision::ScrCollisionInfo", ScrCollisionInfoBase, 0);
VX_DTI_DEFINE_NAMED(ScrCollisionInfoFind, "sCollision::ScrCollisionInfoFind", ScrCollisionInfo, 0);
VX_DTI_DEFINE_NAMED(ScrCollisionInfoCastConvex, "sCollision::ScrCollisionInfoCastConvex", ScrCollisionInfoFind, 0);
VX_DTI_DEFINE_NAMED(ScrCollisionInfoAdjustPosition, "sCollision::ScrCollisionInfoAdjustPosition",
                    ScrCollisionInfoCastConvex, 0);
VX_DTI_DEFINE_NAMED(ScrCollisionInfoGetAreaPoly, "sCollision::ScrCollisionInfoGetAreaPoly", ScrCollisionInfo, 0);
VX_DTI_DEFINE_NAMED(ScrCollisionInfoOriginal, "sCollision::ScrCollisionInfoOriginal", ScrCollisionInfo, 0);
VX_DTI_DEFINE_NAMED(ScrCollisionInfoPreTraverse, "sCollision::ScrCollisionInfoPreTraverse", ScrCollisionInfo, 0);
VX_DTI_DEFINE_NAMED(ScrCollisionInfoFind4, "sCollision::ScrCollisionInfoFind4", ScrCollisionInfoBase, 0);

namespace {

// Compared with squared lengths in some tests and with plain lengths in others, so a change shifts
// both kinds of cut-off.
constexpr f32 kTinySq = kVxEpsilon;
// Limits the dot product of direction and normal in the segment and sphere tests, and also the
// squared cross product in faceUsable.
constexpr f32 kCollisionScrInfoParallel = 1e-4f;

VxVector4 vec3(f32 x, f32 y, f32 z) { return VxVector4{x, y, z, 0.0f}; }

// A null box is allowed and ignored, which lets the prepare methods run without one. The w
// components of the box are kept.
void growBox(VxAABB* box, const VxVector4& p) {
    if (!box) return;
    box->minpos = VxVector4{std::min(box->minpos.x, p.x), std::min(box->minpos.y, p.y), std::min(box->minpos.z, p.z),
                            box->minpos.w};
    box->maxpos = VxVector4{std::max(box->maxpos.x, p.x), std::max(box->maxpos.y, p.y), std::max(box->maxpos.z, p.z),
                            box->maxpos.w};
}

// Boxes the sphere at both ends of the move; the path between them is straight, so this covers the
// whole sweep. A centre at x 0 with radius 1 and a move of 4 in x covers -1 to 5.
void growBoxBySphere(VxAABB* box, const f32* sphere, const VxVector4& move) {
    const VxVector4 c = vec3(sphere[0], sphere[1], sphere[2]);
    const f32 r = sphere[3];
    const VxVector4 e = vxAdd(c, vxXYZ(move));
    growBox(box, vxSub(c, vec3(r, r, r)));
    growBox(box, vxAdd(c, vec3(r, r, r)));
    growBox(box, vxSub(e, vec3(r, r, r)));
    growBox(box, vxAdd(e, vec3(r, r, r)));
}

// Smallest root of a t^2 + b t + c = 0 within [0, limit].
bool smallestRoot(f32 a, f32 b, f32 c, f32 limit, f32* root) {
    // Without a quadratic term there is no division to make. This happens for a motion parallel to
    // an edge, where a corner or the face is touched first anyway.
    if (std::fabs(a) < 1e-12f) return false;
    const f32 disc = b * b - 4.0f * a * c;
    if (disc < 0.0f) return false;
    const f32 s = std::sqrt(disc);
    f32 r1 = (-b - s) / (2.0f * a);
    f32 r2 = (-b + s) / (2.0f * a);
    // A negative a reverses the order of the two roots; the checks below need the smaller one
    // first.
    if (r1 > r2) std::swap(r1, r2);
    if (r1 >= 0.0f && r1 <= limit) {
        *root = r1;
        return true;
    }
    if (r2 >= 0.0f && r2 <= limit) {
        *root = r2;
        return true;
    }
    return false;
}

// Expects n to agree with the winding of v0, v1, v2. There is no tolerance: a point exactly on an
// edge counts as inside, one just past it does not and is left to the edge and corner tests.
bool insideTriangle(const VxVector4& p, const VxVector4& v0, const VxVector4& v1, const VxVector4& v2,
                    const VxVector4& n) {
    const VxVector4 v[3] = {v0, v1, v2};
    for (u32 i = 0; i < 3; ++i) {
        const VxVector4& a = v[i];
        const VxVector4& b = v[(i + 1) % 3];
        if (vxDot3(vxCross3(vxSub(b, a), vxSub(p, a)), n) < 0.0f) return false;
    }
    return true;
}

// The rotated, normalised normal; left as it is when too short.
VxVector4 rotateNormal(const VxVector4& n, const VxMatrix& m) {
    const VxVector4 r = vxTransformVector(n, m);
    const f32 lenSq = vxLengthSq3(r);
    if (std::sqrt(lenSq) < kTinySq) return r;
    return vxScale(r, 1.0f / std::sqrt(lenSq));
}

System* systemOrNull() { return getInstance(); }

// Without a system the contact is CONTACT_NONE, but callers still record the hit with its plane
// and time.
s32 judgeContactOf(u32 kind, const VxVector4& n, u32 attribute) {
    const System* system = systemOrNull();
    return system ? system->judgeContact(kind, n, attribute) : System::CONTACT_NONE;
}

}  // namespace

// ---- Free tests ----

bool testSegmentTriangle(const VxVector4& start, const VxVector4& end, const VxVector4& v0, const VxVector4& v1,
                         const VxVector4& v2, const VxVector4& n, VxHitResult* out) {
    const VxVector4 d = vxXYZ(vxSub(end, start));
    const f32 length = vxLength3(d);
    const f32 pd = vxDot3(n, v0);
    const f32 denom = vxDot3(d, n);
    // A positive denom means the segment leaves through the front, so the face is seen from
    // behind. d is not normalised, so the parallel limit also drops very short segments: with a
    // unit n, one that sinks less than 1e-4 towards the face never hits.
    if (denom > 0.0f || std::fabs(denom) < kCollisionScrInfoParallel || length <= 0.0f) return false;
    // For a start at y 1, an end at y -1 and a face at y 0 with n up, denom is -2 and t is -(1 -
    // 0) / -2 = 0.5.
    const f32 t = -(vxDot3(n, start) - pd) / denom;
    if (t < 0.0f || t > 1.0f) return false;
    const VxVector4 p = vxXYZ(vxAdd(start, vxScale(d, t)));
    const VxVector4 v[3] = {v0, v1, v2};
    for (u32 i = 0; i < 3; ++i) {
        const VxVector4& a = v[i];
        const VxVector4& b = v[(i + 1) % 3];
        // The small negative limit lets a segment through the seam between two faces hit at least
        // one of them despite rounding.
        if (vxDot3(vxCross3(vxSub(a, p), vxSub(b, a)), n) < -0.01f) return false;
    }
    if (out) out->setHitResult(p, vxScale(d, 1.0f / length), 0.0f, t, 1);
    return true;
}

bool sweepSphereTriangle(const VxSphere& sphere, const VxVector4& v0, const VxVector4& v1, const VxVector4& v2,
                         const VxVector4& motion, f32* time) {
    const VxVector4 c = vec3(sphere.mCenterX, sphere.mCenterY, sphere.mCenterZ);
    const f32 r = sphere.r;
    const VxVector4 m = vxXYZ(motion);
    const f32 mLen = vxLength3(m);
    // Touching at the start.
    VxTriangle tri{vxXYZ(v0), vxXYZ(v1), vxXYZ(v2)};
    VxHitResult closest;
    triangleClosestPoint(tri, c, &closest);  // the point is written inside or not
    // Has to come before the sweep: for a sphere that already overlaps a corner, the first root
    // lies behind the start and the second is the moment of leaving, which would be reported as
    // the touch.
    if (vxLengthSq3(vxSub(vxXYZ(closest.point), c)) <= r * r) {
        *time = 0.0f;
        return true;
    }
    if (mLen * mLen < kTinySq) return false;
    // Starts above 1, the end of the motion, so a value still above 1 after all the tests means no
    // touch.
    f32 best = 2.0f;  // as a fraction of the motion
    const VxVector4 cross = vxCross3(vxSub(v1, v0), vxSub(v2, v0));
    const f32 crossLen = vxLength3(cross);
    // A triangle without area has no normal; its face is skipped, but its edges and corners are
    // still swept.
    if (crossLen > 0.0f) {
        const VxVector4 n = vxScale(cross, 1.0f / crossLen);
        const f32 d0 = vxDot3(n, vxSub(c, v0));
        const f32 dn = vxDot3(n, m);
        if (std::fabs(dn) > 1e-12f) {
            // The sphere may come from either side, so the plane is offset by the radius towards
            // the centre's side. With d0 3, r 1 and dn -4 the touch is at t = (1 - 3) / -4 = 0.5.
            const f32 side = d0 >= 0.0f ? 1.0f : -1.0f;
            const f32 t = (side * r - d0) / dn;
            if (t >= 0.0f && t <= 1.0f) {
                // The touching point lies one radius from the centre, towards the plane. If it is
                // outside the triangle, the first touch can only be on an edge or corner.
                const VxVector4 p = vxSub(vxAdd(c, vxScale(m, t)), vxScale(n, side * r));
                if (insideTriangle(p, v0, v1, v2, n)) best = t;
            }
        }
    }
    const VxVector4 v[3] = {vxXYZ(v0), vxXYZ(v1), vxXYZ(v2)};
    const f32 mm = vxDot3(m, m);
    for (u32 i = 0; i < 3; ++i) {
        // Corner.
        const VxVector4 s = vxSub(c, v[i]);
        f32 t = 0.0f;
        // Solves |s + m t| = r. A centre 3 away from the corner, radius 1 and a motion of 4
        // straight at it give 16 t^2 - 24 t + 8 = 0, with roots 0.5 and 1; the sphere touches at
        // 0.5.
        if (smallestRoot(mm, 2.0f * vxDot3(m, s), vxDot3(s, s) - r * r, 1.0f, &t)) best = std::min(best, t);
        // Edge.
        const VxVector4 e = vxSub(v[(i + 1) % 3], v[i]);
        const f32 ee = vxDot3(e, e);
        // An edge of almost no length would make the division by ee below unusable; its corners
        // are tested in any case.
        if (ee < kTinySq) continue;
        const f32 em = vxDot3(e, m);
        const f32 es = vxDot3(e, s);
        // The same equation for the distance to the endless line through the edge, multiplied by
        // ee so that nothing is divided until the touch is known.
        const f32 a = ee * mm - em * em;
        const f32 b = ee * 2.0f * vxDot3(m, s) - 2.0f * em * es;
        const f32 cc = ee * (vxDot3(s, s) - r * r) - es * es;
        if (smallestRoot(a, b, cc, 1.0f, &t)) {
            // Where along the edge the touch lies, 0 at v[i] and 1 at the next corner. Outside
            // that range the line was touched beyond the edge, so the root does not count.
            const f32 f = (em * t + es) / ee;
            if (f >= 0.0f && f <= 1.0f) best = std::min(best, t);
        }
    }
    // The fraction is turned into a length below: 0.5 of a motion of 4 gives a time of 2. Callers
    // that compare fractions have to divide by the motion's length again.
    if (best > 1.0f) return false;
    *time = best * mLen;
    return true;
}

// ---- Records ----

ScrCollisionInfoBase::ScrCollisionInfoBase(const VxVector4& start, const VxVector4& move)
    : mStart(vxXYZ(start)), mLocalStart(vxXYZ(start)), mMove(vxXYZ(move)), mLocalMove(vxXYZ(move)) {}

ScrCollisionInfo::ScrCollisionInfo(const VxVector4& start, const VxVector4& move, VxGeomConvex* shape,
                                   VxGeomConvex* localShape)
    : ScrCollisionInfoBase(start, move), mpShape(shape), mpLocalShape(localShape) {}

// Reads the local start and move, so both must be set for the candidate, along with mpCurShape,
// before the call. With no shape in use the box keeps its old contents.
void ScrCollisionInfo::getSweptBounds(VxAABB* box) const {
    if (!box || !mpCurShape) return;
    const VxVector4 s = vxXYZ(mLocalStart);
    const VxVector4 m = vxXYZ(mLocalMove);
    if (mpCurShape->getType() == VxGeometry::TYPE_SPHERE) {
        const VxSphere& sp = static_cast<const VxGeomSphere*>(mpCurShape)->mSphere;
        const VxVector4 c = vec3(sp.mCenterX, sp.mCenterY, sp.mCenterZ);
        // The shape's own centre counts as an offset from the start, not as a world position.
        const VxVector4 a = vxAdd(s, c);
        const VxVector4 b = vxAdd(vxAdd(s, m), c);
        // The margin keeps objects that are barely touched inside the box. Radius 1, a zero centre
        // and a move from x 0 to 4 give -1.01 to 5.01.
        const f32 g = sp.r + 0.01f;
        box->minpos = vxSub(vxMin3(a, b), vec3(g, g, g));
        box->maxpos = vxAdd(vxMax3(a, b), vec3(g, g, g));
    } else if (mpCurShape->getType() == VxGeometry::TYPE_CAPSULE) {
        const VxCapsule& cp = static_cast<const VxGeomCapsule*>(mpCurShape)->mCapsule;
        const VxVector4 pts[4] = {vxAdd(s, vxXYZ(cp.p0)), vxAdd(s, vxXYZ(cp.p1)), vxAdd(vxAdd(s, m), vxXYZ(cp.p0)),
                                  vxAdd(vxAdd(s, m), vxXYZ(cp.p1))};
        // The two end points at the start and at the end of the move bound the whole sweep; the
        // radius is added once afterwards.
        VxVector4 lo = pts[0], hi = pts[0];
        for (const VxVector4& p : pts) {
            lo = vxMin3(lo, p);
            hi = vxMax3(hi, p);
        }
        const f32 g = cp.r + 0.001f;
        box->minpos = vxSub(lo, vec3(g, g, g));
        box->maxpos = vxAdd(hi, vec3(g, g, g));
    }
}

ScrCollisionInfoFind::ScrCollisionInfoFind(const VxVector4& start, const VxVector4& move, VxGeomConvex* shape,
                                           VxGeomConvex* localShape, TriangleInfo* user)
    : ScrCollisionInfo(start, move, shape, localShape), mpUser(user) {}

void ScrCollisionInfoFind::getHitNormalWorld(VxVector4* out, const SbcInfo& hit) const {
    if (!out) return;
    *out = hit.mHasMatrix == 1 && hit.mCurMatrix ? rotateNormal(vxXYZ(mHitNormal), *hit.mCurMatrix) : vxXYZ(mHitNormal);
}

ScrCollisionInfoCastConvex::ScrCollisionInfoCastConvex() {
    // The class record's form: the contact's time starts at 0.
    mContact.separation = kVxFloatMax;
    mContact.param = 0.0f;
    mContact.hit = 0;
}

ScrCollisionInfoCastConvex::ScrCollisionInfoCastConvex(const VxVector4& start, const VxVector4& move,
                                                       VxGeomConvex* shape, VxGeomConvex* localShape,
                                                       TriangleInfo* user, f32 skinDistance)
    : ScrCollisionInfoFind(start, move, shape, localShape, user), mSkinDistance(skinDistance) {
    mContact.separation = kVxFloatMax;
    // Starts at the largest float, as resetResults leaves it, where the default constructor starts
    // at 0.
    mContact.param = kVxFloatMax;
    mContact.hit = 0;
}

// The separation that is kept still matters afterwards: faceUsable turns down part faces while it
// is negative.
void ScrCollisionInfoCastConvex::resetResults() {
    mHitFlag = 0;
    mHitTime = kVxFloatMax;
    mHitDistance = kVxFloatMax;
    mContact.param = kVxFloatMax;
    mContact.hit = 0;
    mSeparating = 0;
    mContactKind = 0;
}

ScrCollisionInfoAdjustPosition::ScrCollisionInfoAdjustPosition(const VxVector4& start, const VxVector4& move,
                                                               VxGeomConvex* shape, VxGeomConvex* localShape,
                                                               TriangleInfo* user, f32 skinDistance, f32 adjustValue,
                                                               u8 groundFit)
    : ScrCollisionInfoCastConvex(start, move, shape, localShape, user, 0.01f), mAdjustValue(adjustValue),
      mGroundFit(groundFit) {
    // Replaces the 0.01 handed to the base constructor, so the caller's distance is the one in
    // force.
    mSkinDistance = skinDistance;
}

// Sets the capacity but no storage: mpPolygons stays null and mCount 0, so the array has to be
// supplied separately.
ScrCollisionInfoGetAreaPoly::ScrCollisionInfoGetAreaPoly(const VxVector4& start, const VxVector4& move,
                                                         VxGeomConvex* shape, VxGeomConvex* localShape, s32 capacity,
                                                         u8 facingTest, const VxVector4& facingDir, f32 facingLimit)
    : ScrCollisionInfo(start, move, shape, localShape), mCapacity(capacity), mFacingTest(facingTest),
      mFacingDir(vxXYZ(facingDir)), mFacingLimit(facingLimit) {}

// ---- Adjust-position tests ----

s32 ScrCollisionInfoAdjustPosition::prepareLocalSegment(VxAABB* box, const VxMatrix& worldToLocal) {
    if (!mpParam) return 0;
    mLocalSegment[0] = vxXYZ(vxTransformPoint(mpParam->mSegmentStart, worldToLocal));
    mLocalSegment[1] = vxXYZ(vxTransformPoint(mpParam->mSegmentEnd, worldToLocal));
    // Points into this record itself, so a copy of the record would still refer to the original's
    // segment until it is prepared again.
    mpSegment = mLocalSegment;
    growBox(box, mLocalSegment[0]);
    growBox(box, mLocalSegment[1]);
    return 0;
}

s32 ScrCollisionInfoAdjustPosition::prepareWorldSegment(VxAABB* box) {
    if (!mpParam) return 0;
    // The tests read the end as mpSegment[1], so mSegmentEnd has to follow mSegmentStart directly
    // in Param, and the parameters must outlive the query.
    mpSegment = &mpParam->mSegmentStart;
    growBox(box, mpParam->mSegmentStart);
    growBox(box, mpParam->mSegmentEnd);
    return 0;
}

s32 ScrCollisionInfoAdjustPosition::prepareLocalSphere(VxAABB* box, const VxMatrix& worldToLocal) {
    if (!mpParam) return 0;
    const f32* s = mpParam->mSphere;
    const VxVector4 c = vxTransformPoint(vec3(s[0], s[1], s[2]), worldToLocal);
    mLocalSphere[0] = c.x;
    mLocalSphere[1] = c.y;
    mLocalSphere[2] = c.z;
    // The radius is taken over unchanged, which fits a worldToLocal without scale.
    mLocalSphere[3] = s[3];
    // The offset is a direction, so it is rotated but, unlike the centre, not translated.
    mLocalSphereMove = vxTransformVector(mpParam->mOffset, worldToLocal);
    mpSphere = mLocalSphere;
    mpSphereMove = &mLocalSphereMove;
    growBoxBySphere(box, mLocalSphere, mLocalSphereMove);
    return 0;
}

s32 ScrCollisionInfoAdjustPosition::prepareWorldSphere(VxAABB* box) {
    if (!mpParam) return 0;
    mpSphere = mpParam->mSphere;
    mpSphereMove = &mpParam->mOffset;
    growBoxBySphere(box, mpSphere, *mpSphereMove);
    return 0;
}

// Builds the probe from whatever the last prepare call selected, so it is in the same space as the
// candidate's faces.
bool ScrCollisionInfoAdjustPosition::getProbeSegment(VxVector4 out[2]) const {
    if (!mpParam) return false;
    if (mpParam->mHitMode == 1) {
        if (!mpSegment) return false;
        const VxVector4 a = vxXYZ(mpSegment[0]);
        const VxVector4 b = vxXYZ(mpSegment[1]);
        out[0] = a;
        // Without a move in use the probe is the segment itself.
        if (!mpMove) {
            out[1] = b;
            return true;
        }
        const VxVector4 d = vxSub(b, a);
        const f32 length = vxLength3(d);
        if (length < kTinySq) return false;
        // The y of mpMove is read as a length, not as a height. A segment 2 long with y 5 is
        // stretched to 5 in its own direction; with y 1 it stays 2 long.
        out[1] = vxAdd(a, vxScale(d, std::max(length, mpMove->y) / length));
        return true;
    }
    if (mpParam->mHitMode == 2) {
        if (!mpSphere) return false;
        const VxVector4 c = vec3(mpSphere[0], mpSphere[1], mpSphere[2]);
        const f32 r = mpSphere[3];
        const VxVector4 m = mpSphereMove ? vxXYZ(*mpSphereMove) : VxVector4{0, 0, 0, 0};
        const f32 lenSq = vxLengthSq3(m);
        const f32 len = std::sqrt(lenSq);
        // A sphere that hardly moves has no direction to probe in, so u is zero.
        const VxVector4 u = lenSq <= kTinySq ? VxVector4{0, 0, 0, 0} : vxScale(m, 1.0f / len);
        out[0] = c;
        // Starts at the centre, hence the added radius to reach past the sphere's front. A move of
        // 4 with radius 1 gives a probe of 5, or of 7 when the y of mpMove is 6.
        out[1] = mpMove ? vxAdd(c, vxScale(u, std::max(len, mpMove->y) + r)) : vxAdd(vxAdd(c, vxScale(u, r)), m);
        return true;
    }
    return false;
}

bool ScrCollisionInfoAdjustPosition::faceUsable(const SbcInfo& face, VxVector4 v[3]) const {
    if (!face.getHitTriangleLocal(v[0], v[1], v[2])) return false;
    // Faces of geometry primitives may be degenerate; mesh and height-field
    // faces come checked from their resources.
    if (!face.mGeometryHit || !face.mGeometry) return true;
    const VxVector4 e0 = vxSub(v[1], v[0]);
    const VxVector4 e1 = vxSub(v[2], v[1]);
    const VxVector4 e2 = vxSub(v[0], v[2]);
    if (vxLengthSq3(e0) < kTinySq || vxLengthSq3(e1) < kTinySq || vxLengthSq3(e2) < kTinySq) return false;
    // Two edges in almost the same or the opposite direction make a sliver, whose normal cannot be
    // relied on.
    if (std::fabs(vxDot3(vxNormalize3(e1), vxNormalize3(e0))) >= 0.9999999f) return false;
    // The cross product is twice the area, so this drops triangles below an area of 0.005: legs of
    // 0.05 and 0.1 give 0.005, squared 0.000025.
    if (vxLengthSq3(vxCross3(vxSub(v[2], v[0]), e0)) < kCollisionScrInfoParallel) return false;
    if (face.mPartRecord && mContact.separation < 0.0f) return false;
    return true;
}

// Overwrites slot k without comparing times; callers check that the new hit is the better one. The
// face's info is stored beside the hit because finishHits needs its matrix and attribute later.
void ScrCollisionInfoAdjustPosition::recordHit(u32 k, s32 cls, const VxVector4& n, const VxVector4& v0, f32 time,
                                               const SbcInfo& info) {
    AdjustHit& h = mAdjustHit[k];
    h.mClass = cls;
    h.mPlane[0] = n.x;
    h.mPlane[1] = n.y;
    h.mPlane[2] = n.z;
    // Chosen so that n . p + d is 0 on the plane: a face at y 2 with n up stores -2.
    h.mPlane[3] = -vxDot3(v0, n);
    h.mTime = time;
    h.mPending = 1;
    mAdjustHitInfo[k] = info;
}

s32 ScrCollisionInfoAdjustPosition::testSegmentFace(const SbcInfo& face) {
    if (!mpParam || mpParam->mHitMode != 1 || !mpSegment) return 0;
    VxVector4 v[3];
    if (!faceUsable(face, v)) return 0;
    VxVector4 n;
    face.getHitNormal(&n);
    s32 result = 0;
    VxHitResult c;
    // The stored time starts at the largest float, so the first hit always enters. The comparison
    // is strict, so of two faces at the same time the earlier tested one stays.
    if (testSegmentTriangle(mpSegment[0], mpSegment[1], v[0], v[1], v[2], n, &c) && c.param < mAdjustHit[0].mTime) {
        result = judgeContactOf(0, n, face.getHitAttribute());
        recordHit(0, result, n, v[0], c.param, face);
    }
    VxVector4 probe[2];
    if (getProbeSegment(probe) && testSegmentTriangle(probe[0], probe[1], v[0], v[1], v[2], n, &c) &&
        c.param < mAdjustHit[1].mTime) {
        recordHit(1, judgeContactOf(0, n, face.getHitAttribute()), n, v[0], c.param, face);
    }
    // Reports the segment's own hit only; a face met by the probe alone is recorded but returns 0.
    return result;
}

s32 ScrCollisionInfoAdjustPosition::testSphereFace(const SbcInfo& face) {
    if (!mpParam || mpParam->mHitMode != 2 || !mpSphere) return 0;
    VxVector4 v[3];
    if (!faceUsable(face, v)) return 0;
    const VxVector4 m = mpSphereMove ? vxXYZ(*mpSphereMove) : VxVector4{0, 0, 0, 0};
    const f32 mLen = vxLength3(m);
    const VxVector4 u = mLen < kTinySq ? m : vxScale(m, 1.0f / mLen);
    VxVector4 n;
    face.getHitNormal(&n);
    const f32 nu = vxDot3(n, u);
    // Only faces the sphere moves against count. A motion of zero gives nu 0 and ends here, even
    // if the sphere already touches the face, and the probe is not tried either.
    if (nu > 0.0f || std::fabs(nu) < kCollisionScrInfoParallel) return 0;
    VxSphere sphere;
    sphere.pos = VxVector4{mpSphere[0], mpSphere[1], mpSphere[2], mpSphere[3]};
    f32 raw = 0.0f;
    if (!sweepSphereTriangle(sphere, v[0], v[1], v[2], m, &raw)) return 0;
    // The sweep returns a length, while the record compares fractions of the motion: 2 out of 4
    // becomes 0.5.
    const f32 tf = mLen > 0.0f ? raw / mLen : 0.0f;
    const u32 attribute = face.getHitAttribute();
    s32 result = 0;
    AdjustHit& h1 = mAdjustHit[0];
    if (tf < h1.mTime) {
        // Judged from the normal as the face gives it; for hits with a matrix, finishHits judges
        // again with the world normal.
        result = judgeContactOf(0, n, attribute);
        recordHit(0, result, n, v[0], tf, face);
    } else if (tf == h1.mTime) {
        // The world normal serves only for the class. The plane is recorded with the unrotated n,
        // because finishHits does the rotation.
        const VxVector4 nw = face.mHasMatrix && face.mCurMatrix ? rotateNormal(n, *face.mCurMatrix) : n;
        const s32 c = judgeContactOf(0, nw, attribute) & 0xF;
        const bool replace =
            (c == System::CONTACT_SLOPE && (h1.mClass & 1)) || (c == System::CONTACT_WALL && (h1.mClass & 3));
        // A slope replaces a stored class with bit 0 set, a wall one with bit 0 or 1 set;
        // otherwise the earlier face stays.
        if (replace) {
            recordHit(0, c, n, v[0], h1.mTime, face);
            result = c;
        }
    }
    // Runs even when the sphere's hit was not an improvement, since the probe keeps its own best
    // time.
    testProbeFace(face);
    return result;
}

s32 ScrCollisionInfoAdjustPosition::testProbeFace(const SbcInfo& face) {
    VxVector4 probe[2];
    if (!getProbeSegment(probe)) return 0;
    VxVector4 v[3];
    if (!faceUsable(face, v)) return 0;
    VxVector4 n;
    face.getHitNormal(&n);
    VxHitResult c;
    if (!testSegmentTriangle(probe[0], probe[1], v[0], v[1], v[2], n, &c) || !(c.param < mAdjustHit[1].mTime)) return 0;
    const s32 cls = judgeContactOf(0, n, face.getHitAttribute());
    recordHit(1, cls, n, v[0], c.param, face);
    return cls;
}

s32 ScrCollisionInfoAdjustPosition::testPrimitive(const VxGeometry& primitive) {
    if (!mpParam) return 0;
    VxHitResult c1;
    VxHitResult c2;
    bool second = false;
    const VxVector4 zero{0, 0, 0, 0};
    if (mpParam->mHitMode == 1) {
        if (!mpSegment) return 0;
        // The segment as a point moving from its start to its end: the
        // contact's time is then already a fraction of the segment.
        VxGeomSphere point;
        // The cleared w leaves the sphere a radius of 0, which makes it a point.
        point.mSphere.pos = vxXYZ(mpSegment[0]);
        const VxVector4 d = vxXYZ(vxSub(mpSegment[1], mpSegment[0]));
        if (vxLengthSq3(d) < kTinySq) return 0;
        if (!nCollision::testShapeSweep(point, d, primitive, zero, &c1, nullptr)) return 0;
        c1.point = vxAdd(vxXYZ(mpSegment[0]), vxScale(d, c1.param));
        c2 = c1;
        second = true;
    } else if (mpParam->mHitMode == 2) {
        if (!mpSphere) return 0;
        VxGeomSphere sphere;
        sphere.mSphere.pos = VxVector4{mpSphere[0], mpSphere[1], mpSphere[2], mpSphere[3]};
        const VxVector4 m = mpSphereMove ? vxXYZ(*mpSphereMove) : zero;
        if (!nCollision::testShapeSweep(sphere, m, primitive, zero, &c1, nullptr)) return 0;
        // From the centre at the time of contact, one radius along the sweep's normal. This has to
        // happen before c1.normal is reversed below.
        c1.point = vxAdd(vxAdd(vxXYZ(sphere.mSphere.pos), vxScale(m, c1.param)), vxScale(c1.normal, mpSphere[3]));
        const f32 lenSq = vxLengthSq3(m);
        const f32 len = std::sqrt(lenSq);
        const VxVector4 u = lenSq <= kTinySq ? zero : vxScale(m, 1.0f / len);
        VxGeomSphere point;
        point.mSphere.pos = vxXYZ(sphere.mSphere.pos);
        // The motion lengthened by the radius, so the probe from the centre reaches as far as the
        // sphere's front. Without motion it is zero and no second hit is sought.
        const VxVector4 probe = vxAdd(m, vxScale(u, mpSphere[3]));
        if (vxLengthSq3(probe) >= kTinySq && nCollision::testShapeSweep(point, probe, primitive, zero, &c2, nullptr)) {
            // The cast's time is a fraction of the probe; as a length along
            // it, over the motion's length.
            c2.point = vxAdd(point.mSphere.pos, vxScale(probe, c2.param));
            // With a motion of 4 and radius 1 the probe is 5 long; a hit at 0.6 lies 3 along it
            // and is stored as 3 / 4 = 0.75. Values above 1 are possible, for contacts beyond the
            // end of the motion.
            c2.param = len > 0.0f ? c2.param * vxLength3(probe) / len : c2.param;
            second = true;
        }
    } else {
        return 0;
    }
    c1.normal = vxScale(c1.normal, -1.0f);
    // mHitInfo has to describe this primitive before the call: it supplies the attribute here and
    // is stored with the hits.
    const u32 attribute = mHitInfo.getHitAttribute();
    if (second && c2.param < mAdjustHit[1].mTime) {
        recordHit(1, judgeContactOf(0, c2.normal, attribute), c2.normal, c2.point, c2.param, mHitInfo);
    }
    s32 result = 0;
    if (c1.param < mAdjustHit[0].mTime) {
        result = judgeContactOf(0, c1.normal, attribute);
        recordHit(0, result, c1.normal, c1.point, c1.param, mHitInfo);
    }
    // If mHitInfo also yields a triangle, the probe is tried against it and may replace the second
    // hit.
    testProbeFace(mHitInfo);
    return result;
}

// To be called once the traversal is over, since the face tests work with planes in the
// candidate's own space. Hits without a matrix keep their plane and class and only lose the
// pending mark.
void ScrCollisionInfoAdjustPosition::finishHits() {
    const System* system = systemOrNull();
    for (u32 k = 0; k < 2; ++k) {
        AdjustHit& h = mAdjustHit[k];
        if (h.mPending != 1) continue;
        const SbcInfo& info = mAdjustHitInfo[k];
        if (info.mHasMatrix) {
            const VxVector4 n = vec3(h.mPlane[0], h.mPlane[1], h.mPlane[2]);
            VxVector4 nn;
            if (!info.mDynamicObject) {
                info.getHitPlane(&nn);
            } else {
                nn = info.mCurMatrix ? rotateNormal(n, *info.mCurMatrix) : n;
            }
            const u32 attribute = info.getHitAttribute();
            // Attributes outrank the angle and are checked in a fixed order: a face carrying both
            // ground and wall bits becomes forced ground.
            if (system && (attribute & system->mGroundAttrMask)) {
                h.mClass = System::CONTACT_FORCED_GROUND;
            } else if (system && (attribute & system->mSlopeAttrMask)) {
                h.mClass = System::CONTACT_FORCED_SLOPE;
            } else if (system && (attribute & system->mWallAttrMask)) {
                h.mClass = System::CONTACT_FORCED_WALL;
            } else {
                // With no forcing attribute, the height of the world normal decides the class.
                h.mClass = system ? system->judgeSlope(0, nn.y) : System::CONTACT_NONE;
            }
            const f32 d = h.mPlane[3] * vxDot3(n, nn);
            h.mPlane[0] = nn.x;
            h.mPlane[1] = nn.y;
            h.mPlane[2] = nn.z;
            h.mPlane[3] = d;
        }
        // Cleared so that a second call does not rotate the same plane again.
        h.mPending = 0;
    }
}

}  // namespace sCollision
