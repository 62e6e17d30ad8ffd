#include "engine/collision/VxCylinderOverlap.h"

#include <cmath>

#include "engine/collision/VxContactQuery.h"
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

// A convex polygon of at most kMaxPolygon corners.
constexpr int kMaxPolygon = 8;
struct Polygon {
    VxVector4 p[kMaxPolygon];
    int n = 0;
};

// The part of the polygon where (x - origin) . u lies in [lo, hi].
Polygon clipToSlab(const Polygon& in, const VxVector4& origin, const VxVector4& u, float lo, float hi) {
    Polygon cur = in;
    for (int side = 0; side < 2; ++side) {
        Polygon out;
        auto keep = [&](const VxVector4& x) {
            const float h = vxDot3(vxSub3(x, origin), u);
            return side == 0 ? h - lo : hi - h;
        };
        for (int i = 0; i < cur.n && out.n < kMaxPolygon; ++i) {
            const VxVector4& a = cur.p[i];
            const VxVector4& b = cur.p[(i + 1) % cur.n];
            const float ka = keep(a), kb = keep(b);
            if (ka >= 0.0f) out.p[out.n++] = a;
            if ((ka >= 0.0f) != (kb >= 0.0f) && out.n < kMaxPolygon)
                out.p[out.n++] = vxMad3(a, vxSub3(b, a), ka / (ka - kb));
        }
        cur = out;
        if (cur.n == 0) break;
    }
    return cur;
}

// The polygon (between the cap planes already) comes within the radius of
// the axis line: the line crosses it, or one of its edges is near enough.
bool polygonNearAxis(const Polygon& poly, const VxLine& axis, float r2) {
    if (poly.n == 0) return false;
    // Slack for rounding at exact touching.
    const float slack = 1e-6f * (1.0f + r2);
    for (int i = 0; i < poly.n; ++i) {
        const VxLineSegment edge{poly.p[i], poly.p[(i + 1) % poly.n]};
        if (segmentLineClosest(edge, axis, nullptr, nullptr, kVxShapeParallel) <= r2 + slack) return true;
    }
    if (poly.n < 3) return false;
    VxVector4 n{0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 1; i + 1 < poly.n; ++i)
        n = vxAdd(n, vxCross3(vxSub3(poly.p[i], poly.p[0]), vxSub3(poly.p[i + 1], poly.p[0])));
    const float k = vxDot3(n, axis.dir);
    const float area = vxLength3(n);
    // A polygon without area, or one parallel to the line: its edges decided.
    if (!(area > kVxEpsilon) || !(std::fabs(k) > kVxEpsilon * area)) return false;
    const VxVector4 x = vxMad3(axis.from, axis.dir, vxDot3(n, vxSub3(poly.p[0], axis.from)) / k);
    for (int i = 0; i < poly.n; ++i) {
        const VxVector4& a = poly.p[i];
        const VxVector4& b = poly.p[(i + 1) % poly.n];
        if (!(vxDot3(vxCross3(vxSub3(b, a), vxSub3(x, a)), n) >= 0.0f)) return false;
    }
    return true;
}

// The exact answer for a cylinder against convex faces: some point of the
// faces lies between the cap planes within the radius of the axis line.
// For a solid, a cap centre inside it answers the rest.
bool facesMeetCylinder(const VxCylinder& c, const Polygon* faces, int count) {
    const VxVector4 axisVector = vxSub3(c.p1, c.p0);
    const float length = vxLength3(axisVector);
    const VxVector4 u = unitOr(axisVector);
    const VxLine axis{vxXYZ(c.p0), u};
    for (int i = 0; i < count; ++i)
        if (polygonNearAxis(clipToSlab(faces[i], c.p0, u, 0.0f, length), axis, c.r * c.r)) return true;
    return false;
}

bool boxMeetsCylinder(const VxCylinder& c, const VxAABB& b) {
    if (boxHolds(b, c.p0) || boxHolds(b, c.p1)) return true;
    const VxVector4 lo = b.minpos, hi = b.maxpos;
    auto corner = [&](int i) {
        return VxVector4{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z, 0.0f};
    };
    // The six faces, each as its four corners in order round it.
    static const int kFaces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                     {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    Polygon faces[6];
    for (int f = 0; f < 6; ++f) {
        faces[f].n = 4;
        for (int k = 0; k < 4; ++k) faces[f].p[k] = corner(kFaces[f][k]);
    }
    return facesMeetCylinder(c, faces, 6);
}

bool triangleMeetsCylinder(const VxCylinder& c, const VxTriangle& t) {
    Polygon face;
    face.n = 3;
    face.p[0] = vxXYZ(t.p0);
    face.p[1] = vxXYZ(t.p1);
    face.p[2] = vxXYZ(t.p2);
    return facesMeetCylinder(c, &face, 1);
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
    return nCylinderOverlap::boxMeetsCylinder(c, box);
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
    return nCylinderOverlap::triangleMeetsCylinder(c, tri);
}
