/*
 * Finds contacts and closest points between a triangle and points, round shapes, segments, lines,
 * boxes and other triangles. The queries lean on trianglePointRegion to tell whether a plane
 * contact falls on the face, and search the three edges when it does not. Round shapes build on
 * thinner ones: a sphere is its centre and a capsule its axis, with the radius taken off the
 * separation. An oriented box is handled in its own space, and a box overlap is measured by
 * pushing the triangle clear and carrying the closest point back. A positive separation is a gap,
 * a negative one a depth. Positions along a segment are lengths, not fractions.
 */
#include "engine/collision/VxTriangleContactQuery.h"

#include <cmath>
#include <initializer_list>
#include <utility>

#include "engine/collision/VxCollisionContact.h"
#include "engine/collision/VxContactQuery.h"
#include "engine/collision/VxContactQueryDetail.h"
#include "engine/math/VxDistance.h"
#include "engine/math/VxTriangleTriangle.h"

using namespace nContactQueryDetail;

namespace nTriangleContact {

// The triangle's plane: n . p + d is 0 on it and positive on the side n points to.
struct Frame {
    VxVector4 n;
    float d;  // plane offset: n . p + d
};

// unitOrKeep leaves a cross product that is too short to normalise as it is, so the normal has
// unit length only for a triangle with area. trianglePointRegion steers the others to their edges.
Frame frameOf(const VxTriangle& tri) {
    const VxVector4 n = unitOrKeep(vxCross3(vxSub3(tri.p1, tri.p0), vxSub3(tri.p2, tri.p0)));
    return Frame{n, -vxDot3(n, tri.p0)};
}

VxPlane planeOf(const Frame& f) {
    VxPlane p;
    p.normal = f.n;
    // dist shares its storage with the normal's w, so it has to be written after the normal.
    p.dist = f.d;
    return p;
}

// Weights of A, B, C; det 0 gives (1, 0, 0). Worked in double: the
// determinant of a sliver triangle cancels in single precision.
void weights(const VxTriangle& tri, const VxVector4& p, float* wa, float* wb, float* wc, double* sOut, double* tOut,
             double* detOut) {
    const double e1[3] = {double(tri.p1.x) - tri.p0.x, double(tri.p1.y) - tri.p0.y, double(tri.p1.z) - tri.p0.z};
    const double e2[3] = {double(tri.p2.x) - tri.p0.x, double(tri.p2.y) - tri.p0.y, double(tri.p2.z) - tri.p0.z};
    const double v[3] = {double(p.x) - tri.p0.x, double(p.y) - tri.p0.y, double(p.z) - tri.p0.z};
    const auto dot = [](const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    const double e11 = dot(e1, e1), e22 = dot(e2, e2), e12 = dot(e1, e2);
    const double ve1 = dot(v, e1), ve2 = dot(v, e2);
    // p - A is split into t/det of AB plus s/det of AC, so t belongs to B and s to C. For A (0,
    // 0), B (1, 0), C (0, 1) and p (0.25, 0.5): det = 1, t = 0.25, s = 0.5, and the weights are
    // 0.25, 0.25 and 0.5.
    const double s = ve2 * e11 - ve1 * e12;
    const double t = ve1 * e22 - ve2 * e12;
    const double det = e11 * e22 - e12 * e12;
    // The undivided values let trianglePointRegion compare signs and sums without a division.
    if (sOut) *sOut = s;
    if (tOut) *tOut = t;
    if (detOut) *detOut = det;
    if (det != 0.0) {
        *wc = static_cast<float>(s / det);
        *wb = static_cast<float>(t / det);
        *wa = 1.0f - *wb - *wc;
    } else {
        *wa = 1.0f;
        *wb = 0.0f;
        *wc = 0.0f;
    }
}

// Edge 0 is AB, 1 is BC and 2 is CA. oppositeEdge depends on this numbering: BC lies opposite A,
// CA opposite B and AB opposite C.
VxLineSegment edge(const VxTriangle& tri, int i) {
    switch (i) {
        case 0: return VxLineSegment{tri.p0, tri.p1};
        case 1: return VxLineSegment{tri.p1, tri.p2};
        default: return VxLineSegment{tri.p2, tri.p0};
    }
}

// The point t units of length from p0 towards p1.
VxVector4 along(const VxLineSegment& s, float t) { return vxMad3(s.p0, unitOrKeep(vxSub3(s.p1, s.p0)), t); }

// The edge opposite the smallest weight (A before B before C on ties).
VxLineSegment oppositeEdge(const VxTriangle& tri, float wa, float wb, float wc) {
    if (wa <= wb && wa <= wc) return edge(tri, 1);
    if (wb <= wc) return edge(tri, 2);
    return edge(tri, 0);
}

// Nearest point of the triangle's boundary to p over all three edges
// (an obtuse triangle's region code may name an edge that is not nearest).
float nearestEdgePoint(const VxTriangle& tri, const VxVector4& p, VxVector4* q) {
    float best = kVxFloatMax;
    for (int i = 0; i < 3; ++i) {
        const VxLineSegment e = edge(tri, i);
        float t = 0.0f;
        const float d2 = segmentPointDistanceSq(e, p, &t);
        if (d2 < best) {
            best = d2;
            *q = along(e, t);
        }
    }
    return best;
}

// Closest points of the segment and the nearest of the triangle's edges.
float nearestEdgeToSegment(const VxTriangle& tri, const VxLineSegment& seg, VxVector4* onTri, VxVector4* onSeg,
                           float* segDist) {
    float best = kVxFloatMax;
    for (int i = 0; i < 3; ++i) {
        const VxLineSegment e = edge(tri, i);
        float s = 0.0f, t = 0.0f;
        const float d2 = segmentSegmentClosest(seg, e, &s, &t, kNear);
        if (d2 < best) {
            best = d2;
            *onSeg = along(seg, s);
            *onTri = along(e, t);
            *segDist = s;
        }
    }
    return best;
}

// Tells whether the segment passes through the face. x and dist are written as soon as the plane
// is met within the segment, even at a point off the face, so they mean something only when the
// answer is true.
bool crossesTriangle(const VxTriangle& tri, const Frame& f, const VxLineSegment& seg, VxVector4* x, float* dist) {
    const VxVector4 dv = vxSub3(seg.p1, seg.p0);
    const float len = vxLength3(dv);
    if (len < kEps) return false;
    const VxVector4 u = scale3(dv, 1.0f / len);
    const float k = vxDot3(f.n, u);
    // k is the cosine between segment and normal. Near 0 the segment runs along the plane and the
    // division below would blow up; a zero normal ends here too.
    if (std::fabs(k) < 1e-5f) return false;
    const float t = -(vxDot3(f.n, seg.p0) + f.d) / k;
    if (t < 0.0f || t * t > len * len + kEps) return false;
    *x = vxMad3(seg.p0, u, t);
    *dist = t;
    return trianglePointRegion(tri, *x) == 0;
}

}  // namespace nTriangleContact

using namespace nTriangleContact;

// Tells where the point's projection onto the plane falls: 0 on the face, 1 beyond AB, 2 beyond
// CA, 4 beyond BC, and 3, 5 and 6 past the corners A, B and C. The height above the plane plays no
// part.
int trianglePointRegion(const VxTriangle& tri, const VxVector4& point) {
    // A triangle without area has no face: every point is measured against
    // its edges (else any point would lie on its zero-normal plane).
    const VxVector4 n = vxCross3(vxSub3(tri.p1, tri.p0), vxSub3(tri.p2, tri.p0));
    if (vxLengthSq3(n) < kEps * kEps) return 1;
    float wa, wb, wc;
    double s, t, det;
    weights(tri, point, &wa, &wb, &wc, &s, &t, &det);
    // s + t above det means a negative weight for A, so the point is beyond BC. For A (0, 0), B
    // (1, 0), C (0, 1) and det = 1, the point (0.25, -0.5) has s = -0.5 and t = 0.25, region 1,
    // while (2, -0.5) has s + t = 1.5 and s < 0, region 5. A point exactly on an edge counts as on
    // the face.
    if (det >= s + t) return (s < 0.0f ? 1 : 0) + (t < 0.0f ? 2 : 0);
    return t < 0.0f ? 6 : 4 + (s < 0.0f ? 1 : 0);
}

// The answer is src's hit even when dst is null.
bool copyHitResult(VxHitResult* dst, const VxHitResult& src) {
    if (dst) dst->copyHitResultPoints(src);
    return src.hit != 0;
}

// Contact is told by the return value; the record leaves with hit false either way, and
// collideTriangleSphere sets its own.
bool collideTrianglePoint(const VxTriangle& tri, const VxVector4& point, VxHitResult* result) {
    if (!contactShapeValid(tri) || !contactPointValid(point)) return false;
    const Frame f = frameOf(tri);
    if (trianglePointRegion(tri, point) == 0) {
        const float s = vxDot3(f.n, point) + f.d;
        if (std::fabs(s) < kNear) {
            put(result, point, f.n, 0.0f, false);
            return true;
        }
        // The normal is turned to the side the point is on, so the separation is positive on both
        // sides of the face.
        put(result, vxMad3(point, f.n, -s), s < 0.0f ? neg3(f.n) : f.n, std::fabs(s), false);
        return false;
    }
    VxVector4 q{0.0f, 0.0f, 0.0f, 0.0f};
    const float d2 = nearestEdgePoint(tri, point, &q);
    if (d2 < kNear) {
        put(result, q, f.n, 0.0f, false);
        return true;
    }
    // d2 is at least kNear here, so d is no zero divisor.
    const float d = std::sqrt(d2);
    put(result, q, scale3(vxSub3(point, q), 1.0f / d), d, false);
    return false;
}

bool collideTriangleSphere(const VxTriangle& tri, const VxSphere& sphere, VxHitResult* resultTri,
                           VxHitResult* resultSphere) {
    if (!contactShapeValid(tri) || !contactShapeValid(sphere)) return false;
    VxHitResult r;
    // The return value is not needed: the record is filled whether or not the centre touches, with
    // separation 0 if it does.
    collideTrianglePoint(tri, sphere.pos, &r);
    // A centre 1.5 above the face with radius 2 gives sep = -0.5, and the sphere's own contact
    // point then lies 0.5 below the face.
    const float sep = r.separation - sphere.r;
    const bool hit = sep < kNear;
    put(resultTri, r.point, r.normal, sep, hit);
    put(resultSphere, vxMad3(sphere.pos, r.normal, -sphere.r), neg3(r.normal), sep, hit);
    return hit;
}

bool collideTriangleCapsule(const VxTriangle& tri, const VxCapsule& capsule, VxHitResult* resultTri,
                            VxHitResult* resultCapsule) {
    if (!contactShapeValid(tri) || !contactShapeValid(capsule)) return false;
    // An axis this short has no direction, so the capsule is treated as the sphere around p0.
    if (vxDistanceSq3(capsule.p1, capsule.p0) < kNear) {
        VxSphere s;
        s.pos = capsule.p0;
        // r shares its storage with pos.w, so it is set after pos.
        s.r = capsule.r;
        return collideTriangleSphere(tri, s, resultTri, resultCapsule);
    }
    VxHitResult r;
    float u = 0.0f;
    const VxLineSegment axis{capsule.p0, capsule.p1};
    // The last argument asks for an outward normal where the axis passes right through an edge.
    closestPointsTriangleSegment(tri, axis, nullptr, nullptr, nullptr, &r, &u, true);
    // An axis that pierces the face already has a negative separation, so its depth and the radius
    // add up: -0.3 with radius 1 gives -1.3.
    const float sep = r.separation - capsule.r;
    const bool hit = capsule.r > r.separation;
    put(resultTri, r.point, r.normal, sep, hit);
    put(resultCapsule, vxMad3(along(axis, u), r.normal, -capsule.r), neg3(r.normal), sep, hit);
    return hit;
}

// Takes the cases in turn: a segment without length, one lying in the plane, one that misses the
// face and one that pierces it. Each case relies on the earlier ones having been ruled out. The
// plane and both end distances are written before the first case, so callers get them whichever
// case answers.
bool closestPointsTriangleSegment(const VxTriangle& tri, const VxLineSegment& seg, VxVector4* planeOut, float* d0Out,
                                  float* d1Out, VxHitResult* result, float* segDist, bool axisMode) {
    if (!contactShapeValid(tri) || !contactShapeValid(seg)) return false;
    const Frame f = frameOf(tri);
    const VxPlane plane = planeOf(f);
    if (planeOut) *planeOut = VxVector4{f.n.x, f.n.y, f.n.z, f.d};
    const float d0 = vxDot3(f.n, seg.p0) + f.d, d1 = vxDot3(f.n, seg.p1) + f.d;
    if (d0Out) *d0Out = d0;
    if (d1Out) *d1Out = d1;
    const VxVector4 dv = vxSub3(seg.p1, seg.p0);
    const float len = vxLength3(dv);
    if (segDist) *segDist = 0.0f;
    // A segment without length is its point p0.
    if (len < kEps) return collideTrianglePoint(tri, seg.p0, result);
    const VxVector4 u = scale3(dv, 1.0f / len);
    // Record of a gap, with the normal from the triangle to the segment. Below kEps the difference
    // is kept undivided, as it has no reliable direction.
    const auto featureRecord = [&](const VxVector4& onTri, const VxVector4& onSeg, float d2, float sd) {
        const float d = std::sqrt(d2);
        put(result, onTri, d < kEps ? vxSub3(onSeg, onTri) : scale3(vxSub3(onSeg, onTri), 1.0f / d), d, false);
        if (segDist) *segDist = sd;
    };

    // The segment counts as lying in the plane when it runs parallel to it and at least one end is
    // within kNear of it. The ends are tried against the face before the edges are searched.
    if (std::fabs(vxDot3(f.n, u)) < kNear && std::fmin(std::fabs(d0), std::fabs(d1)) < kNear) {
        if (trianglePointRegion(tri, seg.p0) == 0) {
            put(result, seg.p0, f.n, 0.0f, true);
            return true;
        }
        if (trianglePointRegion(tri, seg.p1) == 0) {
            put(result, seg.p1, f.n, 0.0f, true);
            if (segDist) *segDist = len;
            return true;
        }
        VxVector4 onTri, onSeg;
        float sd = 0.0f;
        const float d2 = nearestEdgeToSegment(tri, seg, &onTri, &onSeg, &sd);
        if (d2 < kNear) {
            put(result, onTri, neg3(u), 0.0f, true);
            if (segDist) *segDist = sd;
        } else {
            featureRecord(onTri, onSeg, d2, sd);
        }
        return false;
    }

    VxVector4 x;
    float sx = 0.0f;
    // Without a crossing, the closest pair is either the segment's nearest point to the plane,
    // provided that it falls on the face, or a pair between the segment and an edge.
    if (!crossesTriangle(tri, f, seg, &x, &sx)) {
        VxHitResult p;
        float pd = 0.0f;
        collidePlaneSegment(plane, seg, nullptr, nullptr, &p, &pd, 1);
        if (trianglePointRegion(tri, p.point) == 0) {
            if (result) result->copyHitResultPoints(p);
            if (segDist) *segDist = pd;
            return false;
        }
        VxVector4 onTri, onSeg;
        float sd = 0.0f;
        const float d2 = nearestEdgeToSegment(tri, seg, &onTri, &onSeg, &sd);
        featureRecord(onTri, onSeg, d2, sd);
        return false;
    }

    float wa, wb, wc;
    weights(tri, x, &wa, &wb, &wc, nullptr, nullptr, nullptr);
    // The segment pierces the face at x, and the shorter way out is wanted: sideways over an edge,
    // or along the plane's normal. The sideways way starts with the edge whose opposite corner
    // weighs least at x.
    const VxLineSegment e = oppositeEdge(tri, wa, wb, wc);
    float te = 0.0f;
    const float dE = segmentPointDistanceSq(e, x, &te);
    const VxVector4 onEdge = along(e, te);
    if (axisMode && dE < kEps) {
        // The dropped vertex's foot on the edge's line: the edge's outward direction.
        const VxVector4& dropped = (wa <= wb && wa <= wc) ? tri.p0 : (wb <= wc ? tri.p1 : tri.p2);
        // From the dropped corner to its foot leads out of the triangle at right angles to the
        // edge. For A (0, 0), B (1, 0), C (0, 1) and a crossing at (0.5, 0), C has weight 0 and is
        // dropped, its foot is (0, 0) and the normal is (0, -1).
        const VxVector4 ed = unitOrKeep(vxSub3(e.p1, e.p0));
        const VxVector4 foot = vxMad3(e.p0, ed, vxDot3(vxSub3(dropped, e.p0), ed));
        put(result, x, unitOrKeep(vxSub3(foot, dropped)), 0.0f, true);
        if (segDist) *segDist = sx;
        return true;
    }
    VxHitResult q;
    float qd = 0.0f;
    collidePlaneSegment(plane, seg, nullptr, nullptr, &q, &qd, 0);
    const float depth2 = q.separation * q.separation;
    float best = dE, bestDist = sx;
    VxVector4 triPoint = onEdge, segPoint = x;
    for (int end = 0; end < 2; ++end) {
        const VxVector4& p = end == 0 ? seg.p0 : seg.p1;
        // Once an end projects off the face, the segment reaches out over the rim, and its closest
        // approach to an edge may be shorter than the way from x.
        if (trianglePointRegion(tri, p) == 0) continue;
        VxVector4 onTri, onSeg;
        float sd = 0.0f;
        const float d2 = nearestEdgeToSegment(tri, seg, &onTri, &onSeg, &sd);
        if (d2 < best) {
            best = d2;
            triPoint = onTri;
            segPoint = onSeg;
            bestDist = sd;
        }
    }
    // Both sides are squared depths and the smaller one wins: with best = 0.25 and depth2 = 0.04
    // the plane's record is taken, 0.2 being less than 0.5.
    if (best > depth2) {
        if (result) result->copyHitResultPoints(q);
        if (segDist) *segDist = qd;
        return true;
    }
    // For a depth the normal runs from the segment's point to the triangle's, the reverse of the
    // gap record above.
    put(result, triPoint, unitOrKeep(vxSub3(triPoint, segPoint)), -std::sqrt(best), true);
    if (segDist) *segDist = bestDist;
    return true;
}

bool collideTriangleSegment(const VxTriangle& tri, const VxLineSegment& seg, VxHitResult* result, float* segDist) {
    return closestPointsTriangleSegment(tri, seg, nullptr, nullptr, nullptr, result, segDist, false);
}

namespace nTriangleContact {

// The line-like query: o + d t for t in [tMin, inf) (tMin -inf for a line).
bool lineLike(const VxTriangle& tri, const VxVector4& o, const VxVector4& d, bool ray, VxHitResult* result,
              float* param) {
    const Frame f = frameOf(tri);
    const float k = vxDot3(f.n, d);
    float t = 0.0f;
    bool meets = std::fabs(k) >= 1e-5f;
    if (meets) {
        t = -(vxDot3(f.n, o) + f.d) / k;
        if (ray && t < 0.0f) meets = false;
    }
    // If the line is parallel to the plane, or the plane lies behind the ray's start, the point o
    // answers by itself with param 0.
    if (!meets) {
        if (param) *param = 0.0f;
        return collideTrianglePoint(tri, o, result);
    }
    if (param) *param = t;
    const VxVector4 x = vxMad3(o, d, t);
    float wa, wb, wc;
    weights(tri, x, &wa, &wb, &wc, nullptr, nullptr, nullptr);
    if (trianglePointRegion(tri, x) == 0) {
        const VxLineSegment e = oppositeEdge(tri, wa, wb, wc);
        float te = 0.0f;
        segmentPointDistanceSq(e, x, &te);
        const VxVector4 onEdge = along(e, te);
        const float de2 = vxDistanceSq3(onEdge, x);
        // A ray can also be cleared by way of its start. If that is nearer to x than the edge is,
        // the depth is taken along d: a start 0.5 before the face with the edge 2 away gives 4 >
        // 0.25 and a separation of -0.5.
        if (ray && de2 > t * t) {
            put(result, x, d, -t, true);
        } else {
            put(result, onEdge, unitOrKeep(vxSub3(onEdge, x)), -std::sqrt(de2), true);
        }
        return true;
    }
    // Outside the triangle: the nearest of the three edges to the line.
    float best = kVxFloatMax;
    VxVector4 onTri = tri.p0, onLine = o;
    for (int i = 0; i < 3; ++i) {
        const VxLineSegment e = edge(tri, i);
        float se = 0.0f, tl = 0.0f, d2;
        if (ray) {
            // The two calls hand back their parameters in opposite order: the ray's comes first
            // here, the edge's first in the line call.
            d2 = segmentRayClosest(VxRay{o, d}, e, &tl, &se, kNear);
        } else {
            d2 = segmentLineClosest(e, VxLine{o, d}, &se, &tl, kNear);
        }
        if (d2 < best) {
            best = d2;
            onTri = along(e, se);
            onLine = vxMad3(o, d, tl);
        }
    }
    const float dist = std::sqrt(best);
    // The record's point lies on the line and its normal points to the triangle. param still holds
    // the crossing with the plane, not the position of this point.
    put(result, onLine, unitOrKeep(vxSub3(onTri, onLine)), dist, false);
    return false;
}

}  // namespace nTriangleContact

bool collideTriangleLine(const VxTriangle& tri, const VxLine& line, VxHitResult* result, float* param) {
    if (!contactShapeValid(tri) || !contactShapeValid(line)) return false;
    return lineLike(tri, line.from, line.dir, false, result, param);
}

bool collideTriangleRay(const VxTriangle& tri, const VxRay& ray, VxHitResult* result, float* param) {
    if (!contactShapeValid(tri) || !contactShapeValid(ray)) return false;
    return lineLike(tri, ray.from, ray.dir, true, result, param);
}

bool collideTriangleOBB(const VxTriangle& tri, const VxOBB& box, VxHitResult* resultTri, VxHitResult* resultBox) {
    if (!contactShapeValid(tri) || !contactShapeValid(box)) return false;
    const BoxFrame f = boxFrame(box);
    const VxTriangle local{toPoint(tri.p0, f.inv), toPoint(tri.p1, f.inv), toPoint(tri.p2, f.inv)};
    const bool hit = collideTriangleAABB(local, f.box, resultTri, resultBox);
    // The records are carried back whether or not the shapes touch, since closest points are
    // reported for a miss as well.
    recordToWorld(resultTri, box.coord);
    recordToWorld(resultBox, box.coord);
    return hit;
}

bool closestPointsTriangleAABB(const VxTriangle& tri, const VxAABB& box, VxHitResult* resultTri,
                               VxHitResult* resultBox) {
    if (!contactShapeValid(tri) || !contactShapeValid(box)) return false;
    const Frame f = frameOf(tri);
    VxHitResult rb, rp;
    collideAABBPlane(box, planeOf(f), &rb, &rp);
    VxHitResult rt;
    // If the plane's contact point falls on the face, the answer for the plane is also the answer
    // for the triangle.
    if (trianglePointRegion(tri, rp.point) == 0) {
        rt = rp;
    } else {
        // Nearest of the three edges (an obtuse triangle's region may not
        // name it), nearest-bounded first: the gap between an edge's bounds
        // and the box bounds its distance from below.
        float bound[3];
        int order[3] = {0, 1, 2};
        for (int i = 0; i < 3; ++i) {
            const VxLineSegment e = edge(tri, i);
            float g2 = 0.0f;
            for (int k = 0; k < 3; ++k) {
                const float lo = std::fmin(comp(e.p0, k), comp(e.p1, k)), hi = std::fmax(comp(e.p0, k), comp(e.p1, k));
                // The gap on one axis, 0 where the ranges overlap: an edge from 5 to 7 against a
                // box that ends at 3 gives 5 - 3 = 2.
                const float gap = std::fmax(std::fmax(comp(box.minpos, k) - hi, lo - comp(box.maxpos, k)), 0.0f);
                g2 += gap * gap;
            }
            bound[i] = std::sqrt(g2);
        }
        // Sorts the edges by rising bound, which the early exit below depends on.
        for (int i = 0; i < 2; ++i)
            for (int j = i + 1; j < 3; ++j)
                if (bound[order[j]] < bound[order[i]]) std::swap(order[i], order[j]);
        float bestSep = kVxFloatMax;
        for (int i : order) {
            // The remaining edges have bounds at least this large, so none of them can come closer
            // than bestSep.
            if (bound[i] >= bestSep) break;
            const VxLineSegment e = edge(tri, i);
            VxHitResult r;
            float s = 0.0f;
            collideAABBSegment(box, e, &r, &s);
            // An edge that starts inside the box reports its entry behind
            // its start: the contact point stays on the edge, and the box
            // touches it there.
            const float clamped = std::fmin(std::fmax(s, 0.0f), vxLength3(vxSub3(e.p1, e.p0)));
            if (clamped != s && r.separation == 0.0f) r.point = along(e, clamped);
            s = clamped;
            if (r.separation < bestSep) {
                bestSep = r.separation;
                rb = r;
                rt.setHitResult(along(e, s), neg3(r.normal), r.separation, 0.0f, 0);
            }
        }
    }
    // Contact means a separation of exactly 0. Depth is left to collideTriangleAABB, which calls
    // this with the triangle already pushed away.
    const bool hit = rb.separation == 0.0f;
    rb.hit = hit ? 1 : 0;
    rt.hit = rb.hit;
    rt.separation = rb.separation;
    rt.param = 0.0f;
    rb.param = 0.0f;
    if (resultTri) resultTri->copyHitResultPoints(rt);
    if (resultBox) resultBox->copyHitResultPoints(rb);
    return hit;
}

bool collideTriangleAABB(const VxTriangle& tri, const VxAABB& box, VxHitResult* resultTri, VxHitResult* resultBox) {
    if (!contactShapeValid(tri) || !contactShapeValid(box)) return false;
    const Frame f = frameOf(tri);
    const VxVector4 c{(box.minpos.x + box.maxpos.x) * 0.5f, (box.minpos.y + box.maxpos.y) * 0.5f,
                      (box.minpos.z + box.maxpos.z) * 0.5f, 0.0f};
    const VxVector4 h = vxSub3(box.maxpos, c);
    const VxVector4 w[3] = {vxSub3(tri.p0, c), vxSub3(tri.p1, c), vxSub3(tri.p2, c)};
    const VxVector4 e[3] = {vxSub3(tri.p1, tri.p0), vxSub3(tri.p2, tri.p1), vxSub3(tri.p0, tri.p2)};
    // An axis built from edge i is at right angles to it, so both ends of that edge project to the
    // same value. One end and the third corner therefore span the whole triangle.
    constexpr int kPair[3][2] = {{0, 2}, {0, 1}, {1, 2}};
    float best = -kVxFloatMax;
    VxVector4 push{0.0f, 0.0f, 0.0f, 0.0f};
    bool separated = false;
    for (int axis = 0; axis < 3 && !separated; ++axis)
        for (int i = 0; i < 3; ++i) {
            VxVector4 l = vxCross3(axisVector(axis), e[i]);
            // An edge along this box axis gives a zero cross product, which is no direction to
            // test.
            if (vxLength3(l) < kEps) continue;
            l = vxNormalize3(l);
            if (vxDot3(l, f.n) > 0.0f) l = neg3(l);
            const float pa = vxDot3(w[kPair[i][0]], l), pb = vxDot3(w[kPair[i][1]], l);
            const float lo = std::fmin(pa, pb), hi = std::fmax(pa, pb);
            // The box's half width along l. The corners in w are relative to the box's centre, so
            // its interval is simply -rr to rr.
            const float rr = std::fabs(l.x) * h.x + std::fabs(l.y) * h.y + std::fabs(l.z) * h.z;
            float v = 0.0f;
            int sideOut = 0;
            const int state = intervalOverlap(lo, hi, -rr, rr, &v, &sideOut);
            if (state == 0) {
                // One axis without overlap proves the shapes apart. No depth is needed then, and
                // the closest points answer at the end.
                separated = true;
                break;
            }
            if (state == 2) continue;
            // Overlaps are compared as negative separations, so the largest is the shallowest:
            // -0.2 replaces -0.5.
            if (v >= best) {
                best = v;
                push = sideOut == 1 ? l : neg3(l);
            }
        }
    if (!separated) {
        VxAABB bounds;
        bounds.minpos = vxMin3(vxMin3(tri.p0, tri.p1), tri.p2);
        bounds.maxpos = vxMax3(vxMax3(tri.p0, tri.p1), tri.p2);
        VxHitResult fr;
        VxHitResult q;
        // The remaining axes: the bounds cover the box's three face directions, the plane covers
        // the triangle's normal. If either query finds a gap, the closest points answer instead.
        if (collideAABBAABB(bounds, box, &fr, nullptr, true, true) && collideAABBPlane(box, planeOf(f), nullptr, &q)) {
            float depth = best;
            VxVector4 dir = push;
            if (fr.separation > depth) {
                depth = fr.separation;
                dir = fr.normal;
            }
            if (q.separation > depth) {
                depth = q.separation;
                dir = q.normal;
            }
            // depth is negative, so the shift runs against dir. The extra tenth leaves a gap for
            // the closest-point query to measure: a depth of -0.5 moves the triangle by 0.55.
            const VxVector4 shift = scale3(dir, 1.1f * depth);
            const VxTriangle moved{add3(tri.p0, shift), add3(tri.p1, shift), add3(tri.p2, shift)};
            VxHitResult rt, rb;
            closestPointsTriangleAABB(moved, box, &rt, &rb);
            // The point found on the moved triangle goes back to where the triangle really is; its
            // distance to the box's point is then the depth.
            const VxVector4 tp = vxSub3(rt.point, shift);
            const VxVector4 wv = vxSub3(rb.point, tp);
            const float qlen = vxLength3(wv);
            const VxVector4 wn = qlen >= kEps ? scale3(wv, 1.0f / qlen) : wv;
            put(resultTri, tp, neg3(wn), -qlen, true);
            put(resultBox, rb.point, wn, -qlen, true);
            return true;
        }
    }
    return closestPointsTriangleAABB(tri, box, resultTri, resultBox);
}

bool closestPointsTriangleTriangle(const VxTriangle& a, const VxTriangle& b, VxHitResult* resultA,
                                   VxHitResult* resultB) {
    if (!contactShapeValid(a) || !contactShapeValid(b)) return false;
    float best = kVxFloatMax;
    VxVector4 q1 = a.p0, q2 = b.p0;
    // Nine edge pairs find triangles that are closest along their rims; the corner tests below add
    // a corner over the other's face.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const VxLineSegment ea = edge(a, i), eb = edge(b, j);
            float s = 0.0f, t = 0.0f;
            const float d2 = segmentSegmentClosest(ea, eb, &s, &t, kNear);
            if (d2 < best) {
                best = d2;
                q1 = along(ea, s);
                q2 = along(eb, t);
            }
        }
    // best turns from a square into a distance, because the corner separations it is compared with
    // are distances.
    best = std::sqrt(best);
    const auto corners = [&](const VxTriangle& from, const VxTriangle& onto, bool firstIsA) {
        // A triangle with next to no area has no face to offer; its edges were covered by the
        // pairs above.
        if (vxLengthSq3(vxCross3(vxSub3(onto.p1, onto.p0), vxSub3(onto.p2, onto.p0))) < 1e-4f) return;
        for (const VxVector4* p : {&from.p0, &from.p1, &from.p2}) {
            VxHitResult r;
            collideTrianglePoint(onto, *p, &r);
            if (r.separation < best) {
                best = r.separation;
                // q1 stays on a and q2 on b, whichever triangle supplied the corner.
                q1 = firstIsA ? *p : r.point;
                q2 = firstIsA ? r.point : *p;
            }
        }
    };
    corners(a, b, true);
    corners(b, a, false);
    // Triangles that cross touch: edges and corners alone would miss it.
    const Frame fa = frameOf(a), fb = frameOf(b);
    // Edges of both triangles are tried, since a crossing may come from one of them alone. A
    // crossing sets both points to the same place, so the distance computed below is 0.
    for (int i = 0; i < 3 && best > 0.0f; ++i) {
        VxVector4 x;
        float sd = 0.0f;
        if (crossesTriangle(b, fb, edge(a, i), &x, &sd) || crossesTriangle(a, fa, edge(b, i), &x, &sd)) {
            best = 0.0f;
            q1 = x;
            q2 = x;
        }
    }
    const VxVector4 d = vxSub3(q2, q1);
    const float dist = vxLength3(d);
    const bool hit = dist < kEps;
    // Below kEps the difference goes out undivided, so the normal of a touching pair is close to
    // zero and gives no direction.
    const VxVector4 n = dist < kEps ? d : scale3(d, 1.0f / dist);
    put(resultA, q1, n, dist, hit);
    put(resultB, q2, neg3(n), dist, hit);
    return hit;
}
