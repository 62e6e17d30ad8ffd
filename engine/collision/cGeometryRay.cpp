/*
 * Turns a ray or a vertical ray and a partner shape into a contact, and answers whether a shape
 * reaches into a box. testRayShape cuts a ray to its xyz parts and drops one without direction,
 * then rayAgainst picks the test by the partner's kind; a vertical ray goes through rayYAgainst
 * instead. The helpers find a parameter and a normal facing the ray and hand them to write, except
 * for the vertical ray against a triangle, where the math routine gets the records itself.
 * shapeTouchesBox stands apart and fills no record. Nothing is kept between calls.
 */
#include "engine/collision/cGeometryRay.h"

#include <algorithm>
#include <cmath>

#include "engine/collision/BoxEntry.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/cCollisionNode.h"
#include "engine/collision/cDynamicBVHCollision.h"
#include "engine/collision/cGeometry.h"
#include "engine/math/VxCast.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxDistance.h"
#include "engine/math/VxOverlap.h"
#include "engine/math/VxOverlapTriangle.h"
#include "engine/math/VxPointContact.h"
#include "engine/math/VxVectorOps.h"

namespace nCollision {

namespace {

// Compared with squared distances, so two lines count as meeting up to about 0.032 apart (the
// square root of 0.001).
constexpr f32 kSegmentTolerance = 0.001f;
constexpr f32 kPointTolerance = kVxEpsilon;

VxVector4 at(const VxRay& ray, f32 t) { return vxXYZ(vxAdd(ray.from, vxScale(ray.dir, t))); }

// towardRay points from the partner back at the ray. The partner's record takes it as it is and
// the ray's record takes its negative, so a helper works out one normal only. Either record may be
// null and is then skipped.
void write(VxHitResult* rayResult, VxHitResult* otherResult, const VxVector4& point, const VxVector4& towardRay,
           f32 param) {
    const VxVector4 n = vxXYZ(towardRay);
    if (rayResult) rayResult->setHitResult(vxXYZ(point), vxScale(n, -1.0f), 0.0f, param, 1);
    if (otherResult) otherResult->setHitResult(vxXYZ(point), n, 0.0f, param, 1);
}

// A unit direction across from d, for contacts whose normal has no length.
VxVector4 against(const VxVector4& d) {
    // The reversed direction serves as normal when the geometry gives none. If normalizing leaves
    // no length, straight up is used, so the result is never a zero vector.
    const VxVector4 n = vxNormalize3(vxScale(vxXYZ(d), -1.0f));
    return vxLengthSq3(n) > 0.0f ? n : VxVector4{0.0f, 1.0f, 0.0f, 0.0f};
}

bool rayAABB(const VxRay& ray, const VxAABB& b, VxHitResult* rr, VxHitResult* orr) {
    const VxVector4 axes[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    const f32 half[3] = {0.5f * (b.maxpos.x - b.minpos.x), 0.5f * (b.maxpos.y - b.minpos.y),
                         0.5f * (b.maxpos.z - b.minpos.z)};
    f32 t = 0.0f;
    VxVector4 n;
    // The box goes in as centre, axes and half sizes, so this test and rayOBB share enterBox. A
    // box from x 2 to 6 becomes centre 4 and half size 2.
    if (!enterBox(ray.from, ray.dir, kVxFloatMax, vxXYZ(vxScale(vxAdd(b.minpos, b.maxpos), 0.5f)), axes, half, &t, &n))
        return false;
    write(rr, orr, at(ray, t), n, t);
    return true;
}

bool rayOBB(const VxRay& ray, const VxOBB& b, VxHitResult* rr, VxHitResult* orr) {
    VxVector4 axes[3];
    // Rows 0 to 2 of the matrix are the box axes and row 3 its centre. Normalizing drops any scale
    // in the rows, so the size comes from extent alone.
    for (int i = 0; i < 3; ++i) axes[i] = vxNormalize3(VxVector4{b.coord.m[i][0], b.coord.m[i][1], b.coord.m[i][2], 0});
    const f32 half[3] = {b.extent.x, b.extent.y, b.extent.z};
    f32 t = 0.0f;
    VxVector4 n;
    const VxVector4 c{b.coord.m[3][0], b.coord.m[3][1], b.coord.m[3][2], 0.0f};
    if (!enterBox(ray.from, ray.dir, kVxFloatMax, c, axes, half, &t, &n)) return false;
    write(rr, orr, at(ray, t), n, t);
    return true;
}

bool raySphere(const VxRay& ray, const VxVector4& c, f32 r, VxHitResult* rr, VxHitResult* orr) {
    const VxVector4 m = vxXYZ(vxSub(ray.from, c));
    // k is the squared distance from the centre to the origin less the squared radius: zero or
    // below means the ray starts in or on the sphere and touches at parameter 0.
    const f32 k = vxDot3(m, m) - r * r;
    if (k <= 0.0f) {
        write(rr, orr, ray.from, against(ray.dir), 0.0f);
        return true;
    }
    const f32 b = vxDot3(m, ray.dir);
    const f32 a = vxDot3(ray.dir, ray.dir);
    // From here the origin is outside, so b above 0 means the ray points away. The smaller root is
    // the entry: origin 5 before the centre, radius 2 and a unit direction give b = -5, k = 21,
    // disc = 4 and t = 3.
    const f32 disc = b * b - a * k;
    if (b > 0.0f || disc < 0.0f || a <= 0.0f) return false;
    const f32 t = (-b - std::sqrt(disc)) / a;
    const VxVector4 p = at(ray, t);
    const VxVector4 n = vxNormalize3(vxSub(p, c));
    write(rr, orr, p, vxLengthSq3(n) > 0.0f ? n : against(ray.dir), t);
    return true;
}

bool rayCapsule(const VxRay& ray, const VxCapsule& cap, VxHitResult* rr, VxHitResult* orr) {
    if (!testCapsuleRay(cap, ray)) return false;
    // The first touch lies on one of the spheres along the axis; the sphere
    // at the axis point nearest the ray finds it within its own radius.
    const VxLineSegment axis{vxXYZ(cap.p0), vxXYZ(cap.p1)};
    f32 tRay = 0.0f, tAxis = 0.0f;
    // tAxis is used as a distance along the axis, hence the division by length below to get a
    // fraction. An axis without length leaves just the sphere at p0.
    segmentRayClosest(ray, axis, &tRay, &tAxis, kPointTolerance);
    const f32 length = std::sqrt(vxLengthSq3(vxSub(axis.p1, axis.p0)));
    const VxVector4 centre =
        length > 0.0f ? vxXYZ(vxAdd(axis.p0, vxScale(vxSub(axis.p1, axis.p0), tAxis / length))) : axis.p0;
    if (raySphere(ray, centre, cap.r, rr, orr)) return true;
    // Grazing contact: the nearest points themselves.
    const VxVector4 p = at(ray, tRay);
    write(rr, orr, p, against(ray.dir), tRay);
    return true;
}

bool raySegment(const VxRay& ray, const VxLineSegment& seg, VxHitResult* rr, VxHitResult* orr) {
    f32 tRay = 0.0f, tSeg = 0.0f;
    if (segmentRayClosest(ray, seg, &tRay, &tSeg, kPointTolerance) > kSegmentTolerance) return false;
    // Two crossing lines have no surface normal, so the contact faces straight back along the ray.
    // The point is taken on the ray, not on the segment.
    write(rr, orr, at(ray, tRay), against(ray.dir), tRay);
    return true;
}

bool rayRay(const VxRay& a, const VxRay& b, VxHitResult* rr, VxHitResult* orr) {
    f32 tA = 0.0f, tB = 0.0f;
    if (rayRayClosest(a, b, &tA, &tB, kPointTolerance) > kSegmentTolerance) return false;
    write(rr, orr, at(a, tA), against(a.dir), tA);
    return true;
}

bool rayTriangle(const VxRay& ray, const VxTriangle& tri, VxHitResult* rr, VxHitResult* orr) {
    VxVector4 point;
    f32 t = 0.0f;
    if (!intersectRayTriangle(tri, ray, &point, &t)) return false;
    VxVector4 n = vxNormalize3(vxCross3(vxSub(tri.p1, tri.p0), vxSub(tri.p2, tri.p0)));
    // The winding order may give a normal on either side; flipping it makes both faces report one
    // that faces the ray. A triangle without area has no normal and falls back to the reversed
    // direction.
    if (vxDot3(n, ray.dir) > 0.0f) n = vxScale(n, -1.0f);
    write(rr, orr, point, vxLengthSq3(n) > 0.0f ? n : against(ray.dir), t);
    return true;
}

bool rayYAABB(const VxRayY& ray, const VxAABB& b, VxHitResult* rr, VxHitResult* orr) {
    if (!testRayYAABB(ray, b)) return false;
    const bool down = ray.dir < 0.0f;
    // Takes the face the ray reaches first, or the origin's own height when it is already past
    // that face. From height 10 with dir -2 and a box top at 4, y is 4 and param is (4 - 10) / -2
    // = 3; from inside the box, param is 0.
    const f32 y = down ? std::min(ray.mFromY, b.maxpos.y) : std::max(ray.mFromY, b.minpos.y);
    // A dir of 0 counts as pointing up, and the check keeps it from being a divisor.
    const f32 param = ray.dir != 0.0f ? (y - ray.mFromY) / ray.dir : 0.0f;
    const VxVector4 n{0.0f, down ? 1.0f : -1.0f, 0.0f, 0.0f};
    write(rr, orr, VxVector4{ray.mFromX, y, ray.mFromZ, 0.0f}, n, param);
    return true;
}

bool rayYTriangle(const VxRayY& ray, const VxTriangle& tri, VxHitResult* rr, VxHitResult* orr) {
    f32 t = 0.0f;
    // The routine fills both records itself, so write is not used and t is dropped here.
    return intersectRayYTriangle(ray, tri, &t, rr, orr);
}

bool rayAgainst(const VxRay& ray, const VxGeometry& other, VxHitResult* rr, VxHitResult* orr) {
    // The casts rely on getType matching the real class of the object. A new kind needs its own
    // case, or it falls to the default and never makes contact.
    switch (other.getType()) {
        case VxGeometry::TYPE_LINE_SEGMENT:
            return raySegment(ray, static_cast<const VxGeomLineSegment&>(other).mLineSegment, rr, orr);
        case VxGeometry::TYPE_RAY: return rayRay(ray, static_cast<const VxGeomRay&>(other).mRay, rr, orr);
        case VxGeometry::TYPE_SPHERE: {
            const VxSphere& s = static_cast<const VxGeomSphere&>(other).mSphere;
            return raySphere(ray, VxVector4{s.mCenterX, s.mCenterY, s.mCenterZ, 0.0f}, s.r, rr, orr);
        }
        // Both kinds are read through VxGeomCapsule, so they share one test.
        case VxGeometry::TYPE_CAPSULE:
        case VxGeometry::TYPE_LINE_SWEPT_SPHERE:
            return rayCapsule(ray, static_cast<const VxGeomCapsule&>(other).mCapsule, rr, orr);
        case VxGeometry::TYPE_AABB: return rayAABB(ray, static_cast<const VxGeomAABB&>(other).mAABB, rr, orr);
        case VxGeometry::TYPE_OBB: return rayOBB(ray, static_cast<const VxGeomOBB&>(other).mOBB, rr, orr);
        case VxGeometry::TYPE_TRIANGLE:
            return rayTriangle(ray, static_cast<const VxGeomTriangle&>(other).mTriangle, rr, orr);
        default: return false;
    }
}

bool rayYAgainst(const VxRayY& ray, const VxGeometry& other, VxHitResult* rr, VxHitResult* orr) {
    switch (other.getType()) {
        case VxGeometry::TYPE_AABB: return rayYAABB(ray, static_cast<const VxGeomAABB&>(other).mAABB, rr, orr);
        case VxGeometry::TYPE_TRIANGLE:
            return rayYTriangle(ray, static_cast<const VxGeomTriangle&>(other).mTriangle, rr, orr);
        default: return false;
    }
}

}  // namespace

bool isRayKind(u32 kind) { return kind == VxGeometry::TYPE_RAY || kind == VxGeometry::TYPE_RAY_Y; }

bool testRayShape(const VxGeometry& ray, const VxGeometry& other, VxHitResult* rayResult, VxHitResult* otherResult) {
    switch (ray.getType()) {
        case VxGeometry::TYPE_RAY: {
            VxRay r = static_cast<const VxGeomRay&>(ray).mRay;
            // Works on a copy with only xyz kept, so that w cannot leak into the sums of the
            // helpers.
            r.from = vxXYZ(r.from);
            r.dir = vxXYZ(r.dir);
            // The tests below divide by or normalize the direction, so a ray without length is
            // turned away here.
            if (vxLengthSq3(r.dir) <= 0.0f) return false;
            return rayAgainst(r, other, rayResult, otherResult);
        }
        case VxGeometry::TYPE_RAY_Y:
            return rayYAgainst(static_cast<const VxGeomRayY&>(ray).mRayY, other, rayResult, otherResult);
        default: return false;
    }
}

// Fills no contact record. The kinds with a case get their own overlap test; the rest are judged
// by their bounding box, which can report a touch where the shape itself stays outside.
bool shapeTouchesBox(const VxGeometry& shape, const VxAABB& box) {
    switch (shape.getType()) {
        case VxGeometry::TYPE_LINE_SEGMENT:
            return testAABBSegment(box, static_cast<const VxGeomLineSegment&>(shape).mLineSegment);
        case VxGeometry::TYPE_RAY: return testAABBRay(box, static_cast<const VxGeomRay&>(shape).mRay);
        case VxGeometry::TYPE_RAY_Y: return testRayYAABB(static_cast<const VxGeomRayY&>(shape).mRayY, box);
        case VxGeometry::TYPE_SPHERE: {
            VxSphere s = static_cast<const VxGeomSphere&>(shape).mSphere;
            return testAABBSphere(box, s);
        }
        case VxGeometry::TYPE_CAPSULE:
        case VxGeometry::TYPE_LINE_SWEPT_SPHERE:
            return testAABBCapsule(box, static_cast<const VxGeomCapsule&>(shape).mCapsule);
        case VxGeometry::TYPE_AABB: return boxesTouch(static_cast<const VxGeomAABB&>(shape).mAABB, box);
        case VxGeometry::TYPE_OBB: return testAABBOBB(box, static_cast<const VxGeomOBB&>(shape).mOBB);
        case VxGeometry::TYPE_TRIANGLE:
            return testTriangleAABB(static_cast<const VxGeomTriangle&>(shape).mTriangle, box);
        default: {
            VxAABB own{};
            // A kind for which getShapeAABB yields no box never touches.
            return getShapeAABB(shape, &own) && boxesTouch(own, box);
        }
    }
}

}  // namespace nCollision
