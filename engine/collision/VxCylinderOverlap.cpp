#include "engine/collision/VxCylinderOverlap.h"

#include <cmath>

#include "engine/collision/VxCollisionGjk.h"
#include "engine/collision/VxContactQuery.h"
#include "engine/collision/VxGeomCylinder.h"
#include "engine/collision/VxGeometry.h"
#include "engine/math/VxCast.h"
#include "engine/math/VxDistance.h"
#include "engine/math/VxShapeOps.h"
#include "engine/math/VxVectorOps.h"

namespace nCylinderOverlap {

// Closer than this to the end of the axis, the end cap decides.
constexpr float kCapBand = 0.001f;

// Unit unless shorter than the float guard (then as it is).
VxVector4 unitOr(const VxVector4& v) {
    const float length = vxLength3(v);
    return length < kVxEpsilon ? vxXYZ(v) : vxScale(vxXYZ(v), 1.0f / length);
}

bool boxHolds(const VxAABB& b, const VxVector4& p) {
    return p.x >= b.minpos.x && p.x <= b.maxpos.x && p.y >= b.minpos.y && p.y <= b.maxpos.y && p.z >= b.minpos.z &&
        p.z <= b.maxpos.z;
}

// The general convex test of the cylinder and the other shape: the answer
// where the closed forms leave it open.
template <typename G, typename R>
bool convexOverlap(const VxCylinder& cylinder, R G::*member, const R& record) {
    const VxGeomCylinder a(cylinder);
    G b;
    b.*member = record;
    const VxCollisionGjk solver(0.002f, 64, 0.001f, 0.001f);
    return solver.intersect(a, b, nullptr, nullptr);
}

// The cap at the given end against the box: the radius segment from the cap
// centre towards the box's nearest point w (taken across the axis) meets
// the box. False leaves the answer open.
bool capReachesBox(const VxVector4& centre, const VxVector4& w, float r, const VxAABB& box) {
    if (vxLengthSq3(w) < kVxEpsilon) return boxHolds(box, centre);
    const VxLineSegment radius{centre, vxMad3(centre, w, r / vxLength3(w))};
    return intersectAABBSegment(box, radius);
}

}  // namespace nCylinderOverlap

bool sphereDiscOverlap(const VxVector4& centre, float radius, const VxVector4& axis, const VxSphere& sphere) {
    const VxVector4 a = nCylinderOverlap::unitOr(axis);
    const VxVector4 s = vxXYZ(sphere.pos);
    const VxVector4 rel = vxSub3(s, centre);
    const VxVector4 w = nCylinderOverlap::unitOr(vxMad3(rel, a, -vxDot3(a, rel)));
    const VxLineSegment spoke{vxXYZ(centre), vxMad3(centre, w, radius)};
    return sphere.r * sphere.r >= segmentPointDistanceSq(spoke, s);
}

bool testSphereCylinder(const VxCylinder& c, const VxSphere& sphere) {
    const VxLineSegment axis{c.p0, c.p1};
    float t = 0.0f;
    const float d2 = segmentPointDistanceSq(axis, vxXYZ(sphere.pos), &t);
    const float reach = c.r + sphere.r;
    if (d2 > reach * reach) return false;
    const float length = vxLength3(vxSub3(c.p1, c.p0));
    const VxVector4 axisVector = vxSub3(c.p1, c.p0);
    if (std::fabs(t - length) <= nCylinderOverlap::kCapBand) return sphereDiscOverlap(c.p1, c.r, axisVector, sphere);
    if (t <= 0.0f) return sphereDiscOverlap(c.p0, c.r, axisVector, sphere);
    return true;
}

bool testAABBCylinder(const VxCylinder& c, const VxAABB& box) {
    const VxLineSegment axis{vxXYZ(c.p0), vxXYZ(c.p1)};
    VxHitResult nearest;
    float t = 0.0f;
    if (collideAABBSegment(box, axis, &nearest, &t)) return true;  // the axis meets the box
    if (nearest.separation > c.r) return false;  // farther than the radius from the whole axis
    const VxVector4 u = nCylinderOverlap::unitOr(vxSub3(c.p1, c.p0));
    const float length = vxLength3(vxSub3(c.p1, c.p0));
    const VxVector4 q = vxMad3(c.p0, u, t);
    const VxVector4 v = vxSub3(nearest.point, q);
    const VxVector4 w = vxMad3(v, u, -vxDot3(u, v));
    if (t > 0.0f && t < length - nCylinderOverlap::kCapBand) return true;  // the side is within the radius
    const VxVector4& end = t <= 0.0f ? c.p0 : c.p1;
    if (nCylinderOverlap::capReachesBox(vxXYZ(end), w, c.r, box)) return true;
    // The box lies beside a cap: it may still cross the disc away from the
    // radius towards its nearest point.
    return nCylinderOverlap::convexOverlap(c, &VxGeomAABB::mAABB, box);
}

bool testOBBCylinder(const VxCylinder& c, const VxOBB& box) {
    VxMatrix inverse;
    vxInverseOrIdentity(box.coord, &inverse);
    const VxCylinder local{vxXYZ(vxTransformPoint(c.p0, inverse)), vxXYZ(vxTransformPoint(c.p1, inverse)), c.r};
    const VxAABB bounds{VxVector4{-box.extent.x, -box.extent.y, -box.extent.z, 0.0f},
                        VxVector4{box.extent.x, box.extent.y, box.extent.z, 0.0f}};
    return testAABBCylinder(local, bounds);
}

bool testTriangleCylinder(const VxCylinder& c, const VxTriangle& tri) {
    const VxLineSegment axis{vxXYZ(c.p0), vxXYZ(c.p1)};
    // The cylinder lies within the capsule of its radius round the axis.
    if (segmentTriangleDistanceSq(tri, axis) > c.r * c.r) return false;
    if (testSegmentTriangle(tri, axis)) return true;  // the axis crosses the triangle
    const VxVector4 axisVector = vxSub3(c.p1, c.p0);
    const float length = vxLength3(axisVector);
    const VxVector4 u = nCylinderOverlap::unitOr(axisVector);
    const float r2 = c.r * c.r;
    // A point between the cap planes within the radius of the axis line.
    auto inside = [&](const VxVector4& p) {
        const VxVector4 rel = vxSub3(p, c.p0);
        const float h = vxDot3(rel, u);
        return h >= 0.0f && h <= length && vxLengthSq3(rel) - h * h < r2;
    };
    const VxVector4 corner[3] = {tri.p0, tri.p1, tri.p2};
    for (const VxVector4& p : corner)
        if (inside(p)) return true;
    for (int i = 0; i < 3; ++i) {
        const VxLineSegment edge{vxXYZ(corner[i]), vxXYZ(corner[(i + 1) % 3])};
        float te = 0.0f, ta = 0.0f;
        const float d2 = segmentSegmentClosest(edge, axis, &te, &ta, kVxShapeParallel);
        if (d2 < r2 && inside(vxMad3(edge.p0, nCylinderOverlap::unitOr(vxSub3(edge.p1, edge.p0)), te))) return true;
    }
    // Only the face may cross the side or a cap.
    return nCylinderOverlap::convexOverlap(c, &VxGeomTriangle::mTriangle, tri);
}
