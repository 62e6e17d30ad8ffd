#include "engine/collision/VxRectSweep.h"

#include <cmath>

#include "engine/collision/VxCastRecord.h"
#include "engine/collision/VxCollisionGjk.h"
#include "engine/collision/VxContactQuery.h"
#include "engine/collision/VxSegmentCast.h"
#include "engine/collision/VxSphereSweep.h"

namespace {

bool rectFinite(const CollisionRect& rect) {
    return castFinite3(rect.p0) && castFinite3(rect.p1) && castFinite3(rect.p2) && castFinite3(rect.p3) &&
        castFinite3(rect.normal) && castFinite3(rect.u) && castFinite3(rect.v) && std::isfinite(rect.width) &&
        std::isfinite(rect.height);
}

bool rectXZFinite(const CollisionRectXZ& rect) {
    if (!std::isfinite(rect.y)) return false;
    for (const auto& c : rect.corner)
        if (!std::isfinite(c[0]) || !std::isfinite(c[1])) return false;
    return true;
}

// The sphere against the rectangle with corners P0..P3 in its plane:
// the plane sweep, then, off the face, the rim: a start already within r
// of an edge is the static contact, else the earliest edge the path meets
// (the edge capsules' ends cover the corners).
bool sweepSphereRect(const VxSphere& sphere, const VxPlane& plane, const VxVector4 (&corners)[4],
                     int (*regionOf)(const void*, const VxVector4&), const void* rect, const VxVector4& motion,
                     VxHitResult* h1, u32* region) {
    VxHitResult rec;
    if (!sweepSpherePlane(sphere, plane, motion, nullptr, &rec, nullptr)) return false;
    const int code = regionOf(rect, rec.point);
    if (region) *region = static_cast<u32>(code);
    if (code == 0) {
        if (h1) h1->copyHitResultPoints(rec);
        return true;
    }
    const VxVector4 c{sphere.mCenterX, sphere.mCenterY, sphere.mCenterZ, 0.0f};
    const int edges[4][2] = {{0, 1}, {2, 3}, {0, 2}, {1, 3}};
    VxHitResult best;
    f32 bestT = kVxFloatMax;
    f32 nearest = kVxFloatMax;
    bool touching = false, found = false;
    for (const auto& e : edges) {
        const VxCapsule edge{corners[e[0]], corners[e[1]], sphere.r};
        VxHitResult r;
        if (collideCapsulePoint(edge, c, &r)) {
            if (!touching || r.separation < nearest) {
                nearest = r.separation;
                // From the rim onto the centre, facing the rim.
                r.point = vxMad3(r.point, r.normal, r.separation);
                r.normal = castNeg(r.normal);
                best = r;
            }
            touching = true;
            continue;
        }
        if (touching) continue;
        f32 t = 0.0f;
        if (castSegmentCapsule(VxLineSegment{c, vxAdd(c, vxXYZ(motion))}, edge, &t, &r, nullptr) && t < bestT) {
            bestT = t;
            r.point = vxMad3(r.point, r.normal, sphere.r);
            best = r;
            found = true;
        }
    }
    if (!touching && !found) return false;
    if (h1) h1->copyHitResultPoints(best);
    return true;
}

int rectRegionOf(const void* rect, const VxVector4& p) {
    return collisionRectRegion(*static_cast<const CollisionRect*>(rect), p);
}
int rectXZRegionOf(const void* rect, const VxVector4& p) {
    return collisionRectXZRegion(*static_cast<const CollisionRectXZ*>(rect), p);
}

VxPlane rectPlane(const CollisionRect& rect) {
    VxPlane plane;
    plane.normal = VxVector4{rect.normal.x, rect.normal.y, rect.normal.z, -vxDot3(rect.normal, rect.p0)};
    return plane;
}

VxPlane rectXZPlane(const CollisionRectXZ& rect) {
    VxPlane plane;
    plane.normal = VxVector4{0.0f, 1.0f, 0.0f, -rect.y};
    return plane;
}

void rectXZCorners(const CollisionRectXZ& rect, VxVector4 (&corners)[4]) {
    for (int i = 0; i < 4; ++i) corners[i] = VxVector4{rect.corner[i][0], rect.y, rect.corner[i][1], 0.0f};
}

// The capsule's static answer: its axis within r of the rectangle.
bool capsuleRectStatic(bool contact, f32 r, VxHitResult& rec, VxHitResult* h1) {
    if (!contact && !(r > std::fabs(rec.separation))) return false;
    rec.normal = castNeg(rec.normal);
    rec.separation = -(r - rec.separation);
    rec.hit = 1;
    if (h1) h1->copyHitResultPoints(rec);
    return true;
}

// The sphere of the capsule centred s along its unmoved axis.
VxSphere capsuleSphereNear(const VxCapsule& capsule, f32 s) {
    const VxVector4 axis = castUnit(vxSub3(capsule.p1, capsule.p0));
    const VxVector4 c = vxMad3(capsule.p0, axis, s);
    VxSphere sphere;
    sphere.pos = VxVector4{c.x, c.y, c.z, capsule.r};
    return sphere;
}

}  // namespace

bool sweepSphereCollisionRect(const VxSphere& sphere, const CollisionRect& rect, const VxVector4& motion,
                              VxHitResult* h1, u32* region, bool oneSided) {
    if (!contactShapeValid(sphere) || !rectFinite(rect) || !castMotionValid(motion)) return false;
    if (oneSided && vxDot3(rect.normal, castUnit(vxXYZ(motion))) > 0.0f) return false;
    const VxVector4 corners[4] = {vxXYZ(rect.p0), vxXYZ(rect.p1), vxXYZ(rect.p2), vxXYZ(rect.p3)};
    return sweepSphereRect(sphere, rectPlane(rect), corners, rectRegionOf, &rect, motion, h1, region);
}

bool sweepSphereCollisionRectXZ(const VxSphere& sphere, const CollisionRectXZ& rect, const VxVector4& motion,
                                VxHitResult* h1, u32* region, bool oneSided) {
    if (!contactShapeValid(sphere) || !rectXZFinite(rect) || !castMotionValid(motion)) return false;
    if (oneSided && castUnit(vxXYZ(motion)).y > 0.0f) return false;
    VxVector4 corners[4];
    rectXZCorners(rect, corners);
    return sweepSphereRect(sphere, rectXZPlane(rect), corners, rectXZRegionOf, &rect, motion, h1, region);
}

bool sweepCapsuleCollisionRect(const VxCapsule& capsule, const CollisionRect& rect, const VxVector4& motion,
                               VxHitResult* h1, u32* region, bool oneSided) {
    if (!contactShapeValid(capsule) || !rectFinite(rect) || !castMotionValid(motion)) return false;
    const VxVector4 e = castUnit(vxXYZ(motion));
    if (oneSided && vxDot3(rect.normal, e) > 0.0f) return false;
    const VxLineSegment axis{vxXYZ(capsule.p0), vxXYZ(capsule.p1)};
    VxHitResult rec;
    if (capsuleRectStatic(collideSegmentCollisionRect(axis, rect, nullptr, &rec), capsule.r, rec, h1)) return true;
    if (vxLengthSq3(motion) < kVxEpsilon) return false;
    const VxCollisionGjk gjk(0.75f, 64, 0.001f, 0.001f);
    QuadPanel quad;
    quad.set(rect.p0, rect.p1, rect.p2, rect.p3, rect.normal);
    ConvexPair pair;
    pair.shapeA = &capsule;
    pair.shapeB = &quad;
    VxHitResult coarse;
    if (!gjk.castCapsuleQuad(pair, vxScale(vxXYZ(motion), -1.0f), &coarse, nullptr)) return false;
    const f32 u = coarse.param;
    const VxVector4 shift = vxAdd(vxScale(vxXYZ(motion), u), vxScale(e, capsule.r));
    VxHitResult near;
    f32 s = 0.0f;
    collideSegmentCollisionRect(VxLineSegment{vxAdd(axis.p0, shift), vxAdd(axis.p1, shift)}, rect, &s, &near);
    return sweepSphereCollisionRect(capsuleSphereNear(capsule, s), rect, motion, h1, region, oneSided);
}

bool sweepCapsuleCollisionRectXZ(const VxCapsule& capsule, const CollisionRectXZ& rect, const VxVector4& motion,
                                 VxHitResult* h1, u32* region, bool oneSided) {
    if (!contactShapeValid(capsule) || !rectXZFinite(rect) || !castMotionValid(motion)) return false;
    const VxVector4 e = castUnit(vxXYZ(motion));
    if (oneSided && e.y > 0.0f) return false;
    const VxLineSegment axis{vxXYZ(capsule.p0), vxXYZ(capsule.p1)};
    VxHitResult rec;
    if (capsuleRectStatic(collideSegmentCollisionRectXZ(axis, rect, nullptr, &rec), capsule.r, rec, h1)) return true;
    if (vxLengthSq3(motion) < kVxEpsilon) return false;
    const VxCollisionGjk gjk(0.75f, 64, 0.001f, 0.001f);
    RectXZ panel;
    for (int i = 0; i < 4; ++i) {
        panel.corner[i][0] = rect.corner[i][0];
        panel.corner[i][1] = rect.corner[i][1];
    }
    panel.y = rect.y;
    VxHitResult coarse;
    if (!gjk.sweepCapsuleRectXZ(capsule, panel, motion, &coarse, nullptr)) return false;
    const f32 u = coarse.param;
    const VxVector4 shift = vxAdd(vxScale(vxXYZ(motion), u), vxScale(e, capsule.r));
    VxHitResult near;
    f32 s = 0.0f;
    collideSegmentCollisionRectXZ(VxLineSegment{vxAdd(axis.p0, shift), vxAdd(axis.p1, shift)}, rect, &s, &near);
    return sweepSphereCollisionRectXZ(capsuleSphereNear(capsule, s), rect, motion, h1, region, oneSided);
}
