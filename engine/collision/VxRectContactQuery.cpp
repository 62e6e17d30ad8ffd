/*
 * Answers contacts with a rectangle by first querying its whole plane, then asking in which of
 * nine regions the resulting point falls. Over the rectangle the plane's record stands; elsewhere
 * the region code selects the edges or the corner to measure instead. The segment queries share
 * segmentRectRecord and differ in how they build the plane, the corners and the region test. The
 * sphere query follows the same path with its own edge and corner tests. Corners must come in the
 * order P0, P1, P2, P3, since regionEdges picks them by index.
 */
#include "engine/collision/VxRectContactQuery.h"

#include <cmath>

#include "engine/collision/VxContactQuery.h"
#include "engine/collision/VxContactQueryDetail.h"
#include "engine/math/VxDistance.h"

using namespace nContactQueryDetail;

namespace nRectContact {

// One bit for each side crossed, at most one per direction, so two bits name a corner. With a =
// -1, b = 7 and bMax = 5 the code is 1 | 8 = 9. A point exactly on a border counts as inside.
int regionOf(float a, float b, float aMax, float bMax) {
    int code = 0;
    if (a < 0.0f)
        code |= 1;
    else if (a > aMax)
        code |= 2;
    if (b < 0.0f)
        code |= 4;
    else if (b > bMax)
        code |= 8;
    return code;
}

// The edges to measure for a region code, in the order the code lists them;
// false for a code outside the table.
bool regionEdges(int code, const VxVector4 c[4], VxLineSegment* first, VxLineSegment* second, bool* two) {
    // e01 and e23 run along v at the two ends of u; e02 and e13 run along u at the two ends of v.
    const VxLineSegment e01{c[0], c[1]}, e23{c[2], c[3]}, e02{c[0], c[2]}, e13{c[1], c[3]};
    *two = true;
    switch (code) {
        case 1:
            *first = e01;
            *two = false;
            return true;
        case 2:
            *first = e23;
            *two = false;
            return true;
        case 4:
            *first = e02;
            *two = false;
            return true;
        case 8:
            *first = e13;
            *two = false;
            return true;
        case 5:
            *first = e01;
            *second = e02;
            return true;
        case 6:
            *first = e23;
            *second = e02;
            return true;
        case 9:
            *first = e01;
            *second = e13;
            return true;
        case 10:
            *first = e23;
            *second = e13;
            return true;
        // Reached by 0, which has no edge to measure, and by codes naming opposite sides at once,
        // such as 3.
        default: return false;
    }
}

// The closest points of the segment and the region's edges; the record and
// the result of the edge steps.
bool edgeRecord(const VxLineSegment& seg, int code, const VxVector4 corners[4], float* segDist, VxHitResult* result) {
    VxLineSegment first, second;
    bool two = false;
    if (!regionEdges(code, corners, &first, &second, &two)) return false;
    // s and t come back as distances, so the points are rebuilt with unit directions; the raw
    // difference of the end points would scale them by the length.
    const VxVector4 su = unitOrKeep(vxSub3(seg.p1, seg.p0));
    const auto measure = [&](const VxLineSegment& e, VxVector4* onEdge, VxVector4* onSeg, float* sd) {
        float s = 0.0f, t = 0.0f;
        const float d2 = segmentSegmentClosest(seg, e, &s, &t, kNear);
        *onSeg = vxMad3(seg.p0, su, s);
        *onEdge = vxMad3(e.p0, unitOrKeep(vxSub3(e.p1, e.p0)), t);
        *sd = s;
        return d2;
    };
    VxVector4 e, p;
    float sd = 0.0f;
    // A corner region borders on two edges, and the segment may pass nearer to either, so both are
    // measured and the better one kept.
    float best = measure(first, &e, &p, &sd);
    if (two) {
        VxVector4 e2, p2;
        float sd2 = 0.0f;
        const float d2 = measure(second, &e2, &p2, &sd2);
        // The second edge wins unless strictly farther.
        if (!(d2 > best)) {
            best = d2;
            e = e2;
            p = p2;
            sd = sd2;
        }
    }
    // From the edge toward the segment, which gives the record's normal its direction.
    const VxVector4 off = vxSub3(p, e);
    const float d = vxLength3(off);
    const bool hit = d < kEps;
    // Below kEps the division by d is avoided, and the raw offset, shorter than kEps, stands as
    // the normal. The nearest points are recorded whether or not they touch.
    put(result, e, d < kEps ? off : scale3(off, 1.0f / d), d, hit);
    if (segDist) *segDist = sd;
    return hit;
}

// Where the segment crosses the plane (parallel below 1e-5): the distance along it.
bool crossing(const VxLineSegment& seg, const VxPlane& plane, VxVector4* x, float* dist) {
    const VxVector4 dv = vxSub3(seg.p1, seg.p0);
    const float den = vxDot3(plane.normal, dv);
    // den grows with the segment's length, so a very short segment counts as parallel too.
    if (std::fabs(den) < 1e-5f) return false;
    // Fraction of the segment at which it meets the plane. From y = 3 to y = -1 against y = 0: den
    // = -4, k = -3 / -4 = 0.75, and on a vertical segment the distance is 3.
    const float k = -(vxDot3(plane.normal, seg.p0) + plane.dist) / den;
    if (k < 0.0f || k > 1.0f) return false;
    *x = vxMad3(seg.p0, dv, k);
    *dist = k * vxLength3(dv);
    return true;
}

}  // namespace nRectContact

using namespace nRectContact;

int collisionRectRegion(const CollisionRect& rect, const VxVector4& point) {
    // Measured in the rectangle's own axes; the offset along the normal plays no part, so a point
    // high above the panel still gets code 0.
    const VxVector4 q = vxSub3(point, rect.p0);
    return regionOf(vxDot3(rect.u, q), vxDot3(rect.v, q), rect.width, rect.height);
}

// Reads the limits from three corners: corner 0 for the smallest x and z, corner 2 for the largest
// x, corner 3 for the largest z. Corners in another order would give wrong codes.
int collisionRectXZRegion(const CollisionRectXZ& rect, const VxVector4& point) {
    int code = 0;
    if (point.x < rect.corner[0][0])
        code |= 1;
    else if (point.x > rect.corner[2][0])
        code |= 2;
    if (point.z < rect.corner[0][1])
        code |= 4;
    else if (point.z > rect.corner[3][1])
        code |= 8;
    return code;
}

namespace nRectContact {

// The segment against a rectangle in the plane: the plane's crossing (or
// nearest point) when the rectangle's region code puts it inside, else the
// nearest of the edges the code names.
template <class Region>
bool segmentRectRecord(const VxLineSegment& seg, const VxPlane& plane, int planeMode, Region region,
                       const VxVector4 (&corners)[4], float* segDist, VxHitResult* result) {
    VxHitResult q;
    float sd = 0.0f;
    const bool crosses = collidePlaneSegment(plane, seg, nullptr, nullptr, &q, &sd, planeMode);
    VxVector4 probe = q.point;
    VxVector4 x;
    float xd = 0.0f;
    // When the segment does meet the plane, that crossing decides the region and the segment
    // distance in place of the plane record's point.
    if (crosses && crossing(seg, plane, &x, &xd)) {
        probe = x;
        sd = xd;
    }
    const int code = region(probe);
    if (code == 0) {
        // The plane query's own record is passed on, not the probe, and it is written even when
        // the result is false.
        if (result) result->copyHitResultPoints(q);
        if (segDist) *segDist = sd;
        return crosses;
    }
    return edgeRecord(seg, code, corners, segDist, result);
}

}  // namespace nRectContact

bool collideSegmentCollisionRect(const VxLineSegment& seg, const CollisionRect& rect, float* segDist,
                                 VxHitResult* result) {
    if (!contactShapeValid(seg) || !finite3(rect.p0) || !finite3(rect.normal) || !finite3(rect.u) || !finite3(rect.v) ||
        !std::isfinite(rect.width) || !std::isfinite(rect.height))
        return false;
    VxPlane plane;
    plane.normal = vxXYZ(rect.normal);
    // Places p0 on the plane: dot(normal, p0) + dist = 0.
    plane.dist = -vxDot3(rect.normal, rect.p0);
    const VxVector4 corners[4] = {rect.p0, rect.p1, rect.p2, rect.p3};
    return segmentRectRecord(
        seg, plane, 1, [&](const VxVector4& p) { return collisionRectRegion(rect, p); }, corners, segDist, result);
}

bool collideSegmentCollisionRectXZ(const VxLineSegment& seg, const CollisionRectXZ& rect, float* segDist,
                                   VxHitResult* result) {
    if (!contactShapeValid(seg) || !std::isfinite(rect.y)) return false;
    for (const auto& c : rect.corner)
        if (!std::isfinite(c[0]) || !std::isfinite(c[1])) return false;
    VxPlane plane;
    plane.normal = VxVector4{0.0f, 1.0f, 0.0f, 0.0f};
    plane.dist = -rect.y;
    VxVector4 corners[4];
    // Lifts the (x, z) pairs to height y and keeps their index order, so a region code names the
    // same edges as for the oriented rectangle.
    for (int i = 0; i < 4; ++i) corners[i] = VxVector4{rect.corner[i][0], rect.y, rect.corner[i][1], 0.0f};
    return segmentRectRecord(
        seg, plane, 0, [&](const VxVector4& p) { return collisionRectXZRegion(rect, p); }, corners, segDist, result);
}

bool collideSphereCollisionRect(const VxSphere& sphere, const CollisionRect& rect, VxHitResult* result, int* code) {
    if (!contactShapeValid(sphere) || !finite3(rect.p0) || !finite3(rect.normal)) return false;
    VxPlane plane;
    plane.normal = vxXYZ(rect.normal);
    plane.dist = -vxDot3(rect.normal, rect.p0);
    // The sphere-plane record stands unless an edge or a corner replaces
    // it, a miss of the plane included.
    VxHitResult r;
    const bool touches = collideSpherePlane(sphere, plane, &r, nullptr);
    // Copied before the miss test, so the caller has the plane's record even when false is
    // returned; code is left alone in that case.
    if (result) result->copyHitResultPoints(r);
    if (!touches) return false;
    const int c = collisionRectRegion(rect, r.point);
    if (code) *code = c;
    if (c == 0) return true;
    const VxVector4 corners[4] = {rect.p0, rect.p1, rect.p2, rect.p3};
    VxLineSegment edge, unused;
    bool two = false;
    if (!regionEdges(c, corners, &edge, &unused, &two)) return false;
    // The radius is moved from the sphere to the edge: a sphere touches a segment exactly when its
    // centre lies in the capsule of that radius around it. The result replaces the plane's record.
    if (!two) return collideCapsulePoint(VxCapsule{edge.p0, edge.p1, sphere.r}, sphere.pos, result);
    // The corner the code names: P0, P2, P1 or P3.
    const VxVector4& corner = c == 5 ? rect.p0 : (c == 6 ? rect.p2 : (c == 9 ? rect.p1 : rect.p3));
    // The same exchange for a corner: a sphere of equal radius sits on the corner and the moving
    // sphere's centre is the point. The radius is set after pos because pos carries it in its
    // fourth component.
    VxSphere s;
    s.pos = corner;
    s.r = sphere.r;
    return collideSpherePoint(s, sphere.pos, result);
}
