/*
 * Finds the first contact of a sphere or capsule, moving in a straight line, with a flat
 * rectangle. The public sweeps check their input, drop motion along the normal when one-sided, and
 * reduce either kind of rectangle to a plane, four corners and a region callback, so one sphere
 * routine and one capsule routine serve both kinds. Capsule sweeps ask for a static contact first,
 * because the exact sweep needs a capsule that starts apart; it then reuses the sphere routine for
 * the capsule's two ends. Rim tests swap roles and cast a point against a capsule of the moving
 * shape's radius.
 */
#include "engine/collision/VxRectSweep.h"

#include <cmath>
#include <initializer_list>

#include "engine/collision/VxCastRecord.h"
#include "engine/collision/VxContactQuery.h"
#include "engine/collision/VxSegmentCast.h"
#include "engine/collision/VxSphereSweep.h"

namespace {

// A NaN let through here would make later comparisons false and so pick their branches by
// accident; isfinite refuses NaN as well as infinity.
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
    // The rectangle lies in this plane, so a sphere that does not reach the plane cannot reach the
    // rim either.
    if (!sweepSpherePlane(sphere, plane, motion, nullptr, &rec, nullptr)) return false;
    // A non-zero code means the plane was met outside the rectangle. That is not yet a miss, since
    // the sphere may still catch an edge there or farther along its path.
    const int code = regionOf(rect, rec.point);
    if (region) *region = static_cast<u32>(code);
    if (code == 0) {
        if (h1) h1->copyHitResultPoints(rec);
        return true;
    }
    // The fourth component of a sphere's position carries its radius, so the centre is rebuilt
    // with 0 there.
    const VxVector4 c{sphere.mCenterX, sphere.mCenterY, sphere.mCenterZ, 0.0f};
    // The corners are numbered in rows, not round the rim: 0-1 and 2-3 are opposite sides, as are
    // 0-2 and 1-3, while 0-3 and 1-2 would be diagonals.
    const int edges[4][2] = {{0, 1}, {2, 3}, {0, 2}, {1, 3}};
    VxHitResult best;
    f32 bestT = kVxFloatMax;
    f32 nearest = kVxFloatMax;
    bool touching = false, found = false;
    for (const auto& e : edges) {
        // A sphere meets an edge when its centre comes within r of it, so the edge grows to a
        // capsule of radius r and the sphere shrinks to its centre point.
        const VxCapsule edge{corners[e[0]], corners[e[1]], sphere.r};
        VxHitResult r;
        if (collideCapsulePoint(edge, c, &r)) {
            // The lowest separation is the deepest touch, so -0.3 replaces -0.1. The first touch
            // also overwrites a swept hit kept from an earlier edge.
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
        // A contact at the start outranks a swept one, so after one touch the remaining edges are
        // tested for touching only.
        if (touching) continue;
        f32 t = 0.0f;
        if (castSegmentCapsule(VxLineSegment{c, vxAdd(c, vxXYZ(motion))}, edge, &t, &r, nullptr) && t < bestT) {
            bestT = t;
            // The cast stops on the edge capsule's surface with the normal towards its axis, so r
            // along the normal leads to the edge itself: edge at x = 0, r = 2, centre stopped at x
            // = 2, normal (-1, 0, 0) gives x = 0.
            r.point = vxMad3(r.point, r.normal, sphere.r);
            best = r;
            found = true;
        }
    }
    if (!touching && !found) return false;
    if (h1) h1->copyHitResultPoints(best);
    return true;
}

// Untyped so that both rectangle kinds fit one callback signature. The cast is unchecked: the
// pointer handed to the sweep must be of the kind this callback expects.
int rectRegionOf(const void* rect, const VxVector4& p) {
    return collisionRectRegion(*static_cast<const CollisionRect*>(rect), p);
}
int rectXZRegionOf(const void* rect, const VxVector4& p) {
    return collisionRectXZRegion(*static_cast<const CollisionRectXZ*>(rect), p);
}

VxPlane rectPlane(const CollisionRect& rect) {
    VxPlane plane;
    // Points x of the plane satisfy n.x + w = 0, so w is minus the height of a corner along the
    // normal.
    plane.normal = VxVector4{rect.normal.x, rect.normal.y, rect.normal.z, -vxDot3(rect.normal, rect.p0)};
    return plane;
}

VxPlane rectXZPlane(const CollisionRectXZ& rect) {
    VxPlane plane;
    // For a rectangle at height 3 this is (0, 1, 0, -3), which is zero just where y = 3.
    plane.normal = VxVector4{0.0f, 1.0f, 0.0f, -rect.y};
    return plane;
}

void rectXZCorners(const CollisionRectXZ& rect, VxVector4 (&corners)[4]) {
    for (int i = 0; i < 4; ++i) corners[i] = VxVector4{rect.corner[i][0], rect.y, rect.corner[i][1], 0.0f};
}

// The capsule's static answer: its axis within r of the rectangle.
bool capsuleRectStatic(bool contact, f32 r, VxHitResult& rec, VxHitResult* h1) {
    // Without a crossing, the axis must still be nearer than r. The comparison is strict, so a
    // distance of exactly r is left to the sweep.
    if (!contact && !(r > std::fabs(rec.separation))) return false;
    rec.normal = castNeg(rec.normal);
    // The record held the axis distance; taking r off gives that of the capsule's surface. With r
    // = 0.5 and an axis 0.2 away the result is -0.3.
    rec.separation = -(r - rec.separation);
    rec.hit = 1;
    if (h1) h1->copyHitResultPoints(rec);
    return true;
}

// The capsule moving by motion against the rectangle with corners P0..P3,
// exactly: the earliest of its two end spheres against the rectangle, the
// rectangle's corners against the capsule (rays back along the motion), and
// each edge against the axis where the closest points of both lines lie
// inside both (the distance along their common normal reaching r). The
// capsule is apart from the rectangle at the start (the static test said
// so). The record: the touching point, the normal from the capsule into the
// rectangle, separation 0, param = distance along the motion.
bool sweepCapsuleRectExact(const VxCapsule& capsule, const VxPlane& plane, const VxVector4 (&corners)[4],
                           int (*regionOf)(const void*, const VxVector4&), const void* rect, const VxVector4& motion,
                           VxHitResult* h1, u32* region) {
    const VxVector4 m = vxXYZ(motion);
    const f32 length = vxLength3(m);
    VxHitResult best;
    f32 bestTravel = kVxFloatMax;
    u32 bestRegion = 0;
    auto take = [&](const VxHitResult& r, f32 travel, u32 code) {
        // The strict comparison keeps the earlier candidate on a tie, so end spheres go before
        // corners and corners before edges. A NaN travel is refused too.
        if (!(travel < bestTravel)) return;
        bestTravel = travel;
        best = r;
        best.separation = 0.0f;
        best.param = travel;
        best.hit = 1;
        bestRegion = code;
    };
    for (const VxVector4& end : {capsule.p0, capsule.p1}) {
        VxSphere sphere;
        sphere.pos = VxVector4{end.x, end.y, end.z, capsule.r};
        VxHitResult r;
        u32 code = 0;
        if (sweepSphereRect(sphere, plane, corners, regionOf, rect, motion, &r, &code) && r.param <= length)
            take(r, r.param, code);
    }
    const VxCapsule still{vxXYZ(capsule.p0), vxXYZ(capsule.p1), capsule.r};
    const u32 cornerCode[4] = {5, 9, 6, 10};
    for (int i = 0; i < 4; ++i) {
        f32 t = 0.0f;
        VxHitResult r;
        // Moving the capsule by m against a fixed corner is the same as moving the corner by -m
        // against a fixed capsule, and the travel is equal. The contact point is then the corner
        // where it really stands.
        if (!castSegmentCapsule(VxLineSegment{corners[i], vxSub3(corners[i], m)}, still, &t, &r, nullptr)) continue;
        VxHitResult c;
        c.point = corners[i];
        c.normal = castNeg(r.normal);  // the capsule's outward normal, turned to the corner
        take(c, t, cornerCode[i]);
    }
    const int edges[4][2] = {{0, 1}, {2, 3}, {0, 2}, {1, 3}};
    const u32 edgeCode[4] = {1, 2, 4, 8};
    const VxVector4 a = vxSub3(capsule.p1, capsule.p0);
    for (int k = 0; k < 4; ++k) {
        const VxVector4 q0 = corners[edges[k][0]];
        const VxVector4 e = vxSub3(corners[edges[k][1]], q0);
        const VxVector4 n = vxCross3(a, e);
        const f32 nn = vxLengthSq3(n);
        // The squared cross product is compared with the squared lengths, which makes this a limit
        // on the angle alone, whatever the sizes. The test for zero catches an axis or edge
        // without length.
        if (nn < kVxEpsilon * vxLengthSq3(a) * vxLengthSq3(e) || nn == 0.0f) continue;  // parallel: the ends decide
        const VxVector4 u = vxScale(n, 1.0f / std::sqrt(nn));
        const f32 s0 = vxDot3(vxSub3(capsule.p0, q0), u);
        const f32 ds = vxDot3(m, u);
        // s0 is the signed gap between the two lines along their common normal and ds its change
        // over the whole motion. Opposite signs mean that the gap closes.
        if (!(std::fabs(s0) > capsule.r) || !(s0 * ds < 0.0f)) continue;
        // With s0 = 3, r = 1 and ds = -4 the gap has 2 to lose of 4, so f = 0.5, half the motion.
        const f32 f = (std::fabs(s0) - capsule.r) / std::fabs(ds);
        if (!(f <= 1.0f)) continue;
        // The closest points of the two lines there.
        const VxVector4 p = vxMad3(capsule.p0, m, f);
        const VxVector4 w = vxSub3(p, q0);
        const f32 aa = vxDot3(a, a), ae = vxDot3(a, e), ee = vxDot3(e, e);
        const f32 den = aa * ee - ae * ae;
        if (!(den > 0.0f)) continue;
        // Solves for the points p + sa*a and q0 + se*e whose difference is perpendicular to both
        // lines. With a = (2, 0, 0), e = (0, 0, 4) and w = (-1, 1, 1), sa = 0.5 and se = 0.25.
        const f32 sa = (ae * vxDot3(w, e) - ee * vxDot3(w, a)) / den;
        const f32 se = (aa * vxDot3(w, e) - ae * vxDot3(w, a)) / den;
        // Outside 0 to 1 the lines meet beyond the axis or the edge; such a contact belongs to an
        // end sphere or a corner, both handled above.
        if (sa < 0.0f || sa > 1.0f || se < 0.0f || se > 1.0f) continue;
        VxHitResult c;
        c.point = vxMad3(q0, e, se);
        c.normal = castUnit(vxSub3(c.point, vxMad3(p, a, sa)));
        take(c, f * length, edgeCode[k]);
    }
    if (bestTravel == kVxFloatMax) return false;
    if (region) *region = bestRegion;
    if (h1) h1->copyHitResultPoints(best);
    return true;
}

}  // namespace

bool sweepSphereCollisionRect(const VxSphere& sphere, const CollisionRect& rect, const VxVector4& motion,
                              VxHitResult* h1, u32* region, bool oneSided) {
    if (!contactShapeValid(sphere) || !rectFinite(rect) || !castMotionValid(motion)) return false;
    // This comes before the contact tests, so a shape leaving along the normal gets no answer even
    // while touching. Motion within the plane gives 0 and is still tested.
    if (oneSided && vxDot3(rect.normal, castUnit(vxXYZ(motion))) > 0.0f) return false;
    const VxVector4 corners[4] = {vxXYZ(rect.p0), vxXYZ(rect.p1), vxXYZ(rect.p2), vxXYZ(rect.p3)};
    return sweepSphereRect(sphere, rectPlane(rect), corners, rectRegionOf, &rect, motion, h1, region);
}

bool sweepSphereCollisionRectXZ(const VxSphere& sphere, const CollisionRectXZ& rect, const VxVector4& motion,
                                VxHitResult* h1, u32* region, bool oneSided) {
    if (!contactShapeValid(sphere) || !rectXZFinite(rect) || !castMotionValid(motion)) return false;
    // The normal is (0, 1, 0), so the dot product with it is just the y component.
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
    // The static test has already run, so a capsule at rest can still report a touch; only the
    // sweep needs a real motion.
    if (vxLengthSq3(motion) < kVxEpsilon) return false;
    const VxVector4 corners[4] = {vxXYZ(rect.p0), vxXYZ(rect.p1), vxXYZ(rect.p2), vxXYZ(rect.p3)};
    return sweepCapsuleRectExact(capsule, rectPlane(rect), corners, rectRegionOf, &rect, motion, h1, region);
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
    VxVector4 corners[4];
    rectXZCorners(rect, corners);
    return sweepCapsuleRectExact(capsule, rectXZPlane(rect), corners, rectXZRegionOf, &rect, motion, h1, region);
}
