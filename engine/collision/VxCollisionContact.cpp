/*
 * Supplies the geometry that contact building rests on: clipping a polygon by a plane, cutting an
 * oriented box with a plane, naming the face, edge or corner of an axis-aligned box, and placing
 * points against triangles and lines. The box routines share one numbering. Mask bits 0 to 5 stand
 * for min x, max x, min y, max y, min z and max z, and edges 0 to 11 follow the order of
 * kEdgeEnds, so the edge lists of the later functions must change together with that table. No
 * state is kept between calls; results go to the caller's arrays, which must be large enough.
 */
#include "engine/collision/VxCollisionContact.h"

#include <cmath>

#include "engine/math/VxDistance.h"
#include "engine/math/VxShapeOps.h"
#include "engine/math/VxVectorOps.h"

namespace {

// The plane holds the points where normal · p + dist = 0, so the result is positive on the
// normal's side; it is a true length only for a unit normal.
float signedDistance(const VxPlane& plane, const VxVector4& p) { return vxDot3(plane.normal, p) + plane.dist; }

// Box edges: from, to as (x, y, z) picks of 0 = min, 1 = max.
constexpr std::uint8_t kEdgeEnds[12][2][3] = {
    {{0, 1, 1}, {1, 1, 1}}, {{1, 1, 1}, {1, 0, 1}}, {{1, 0, 1}, {0, 0, 1}}, {{0, 0, 1}, {0, 1, 1}},
    {{0, 1, 0}, {1, 1, 0}}, {{1, 1, 0}, {1, 0, 0}}, {{1, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {0, 1, 0}},
    {{0, 1, 0}, {0, 1, 1}}, {{1, 1, 0}, {1, 1, 1}}, {{1, 0, 0}, {1, 0, 1}}, {{0, 0, 0}, {0, 0, 1}},
};

VxVector4 pick(const VxAABB& box, const std::uint8_t s[3]) {
    return {s[0] ? box.maxpos.x : box.minpos.x, s[1] ? box.maxpos.y : box.minpos.y, s[2] ? box.maxpos.z : box.minpos.z,
            0.0f};
}

// Face corners as picks, in output order.
constexpr std::uint8_t kFaceCorners[6][4][3] = {
    {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}, {{1, 0, 0}, {1, 0, 1}, {1, 1, 1}, {1, 1, 0}},
    {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}},
    {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 1}, {1, 1, 1}, {1, 0, 1}, {0, 0, 1}},
};

// Gives a face index only when exactly one of the six bits is set; zero and the two- or three-bit
// masks of edges and corners give -1.
int singleFace(unsigned mask) {
    for (int f = 0; f < 6; ++f)
        if (mask == (1u << f)) return f;
    return -1;
}

// Returns the squared distance from the segment to the nearest candidate edge; on a tie the lower
// edge number wins. The template flag changes only the order in which the two segments are handed
// to the solver: t belongs to seg either way. If no edge is a candidate the result is kVxFloatMax
// and t stays unwritten.
template <bool kSegmentFirst>
float edgeSegmentDistance(const VxAABB& box, const VxLineSegment& seg, unsigned outcode, float* t) {
    std::uint8_t flags[12];
    aabbEdgeCandidates(outcode, flags);
    float best = kVxFloatMax;
    float bestT = 0.0f;
    for (int e = 0; e < 12; ++e) {
        VxLineSegment edge;
        if (!aabbEdge(box, &edge, flags, e)) continue;
        float tSeg = 0.0f;
        const float d = kSegmentFirst ? segmentSegmentClosest(seg, edge, &tSeg, nullptr, 0.001f)
                                      : segmentSegmentClosest(edge, seg, nullptr, &tSeg, 0.001f);
        if (d < best) {
            best = d;
            bestT = tSeg;
        }
    }
    if (t && best < kVxFloatMax) *t = bestT;
    return best;
}

}  // namespace

// Keeps the part with distance >= 0. The walk starts at the last vertex, so the closing edge comes
// first and the output may begin with that vertex. A convex polygon can gain one point, so the
// outputs need room for count + 1. outPoints must not overlap points, because an input vertex is
// read again after the first write.
bool clipPolygonPlane(const VxPlane& plane, const VxVector4* points, int count, VxVector4* outPoints,
                      float* outDistances, int* outCount) {
    *outCount = 0;
    if (count <= 0) return false;
    int n = 0;
    auto emit = [&](const VxVector4& p, float s) {
        outPoints[n] = vxXYZ(p);
        outDistances[n] = s;
        ++n;
    };
    VxVector4 prev = points[count - 1];
    float sPrev = signedDistance(plane, prev);
    for (int i = 0; i < count; ++i) {
        const VxVector4& cur = points[i];
        const float sCur = signedDistance(plane, cur);
        // Both tests are strict about zero: a vertex lying on the plane is emitted once as a
        // vertex and not again as a crossing.
        const bool crosses = (sPrev >= 0.0f && sPrev != 0.0f && sCur < 0.0f) || (sPrev < 0.0f && sCur > 0.0f);
        if (sPrev >= 0.0f) emit(prev, sPrev);
        // With distances 2 and -1 the cut lies 2 / (2 + 1) = 2/3 of the way from prev to cur.
        if (crosses) emit(vxMad3(prev, vxSub3(cur, prev), sPrev / (sPrev - sCur)), 0.0f);
        prev = cur;
        sPrev = sCur;
    }
    *outCount = n;
    return n > 0;
}

// Cuts the twelve edges first, then joins the first two cut edges found on each face. At most one
// segment comes from a face, so outSegments needs room for six; they follow face order and do not
// form a chained loop.
int obbPlaneSection(const VxOBB& box, const VxPlane& plane, VxLineSegment* outSegments) {
    const VxVector4 centre = vxXYZ(vxRow(box.coord, 3));
    const VxVector4 axes[3] = {vxScale(vxXYZ(vxRow(box.coord, 0)), box.extent.x),
                               vxScale(vxXYZ(vxRow(box.coord, 1)), box.extent.y),
                               vxScale(vxXYZ(vxRow(box.coord, 2)), box.extent.z)};
    VxVector4 hit[12];
    bool has[12];
    for (int e = 0; e < 12; ++e) {
        VxVector4 ends[2];
        for (int k = 0; k < 2; ++k) {
            VxVector4 p = centre;
            for (int a = 0; a < 3; ++a) p = vxMad3(p, axes[a], kEdgeEnds[e][k][a] ? 1.0f : -1.0f);
            ends[k] = p;
        }
        const VxVector4 edge = vxSub3(ends[1], ends[0]);
        const float lenSq = vxLengthSq3(edge);
        const VxVector4 u = vxNormalize3(edge);
        const float nu = vxDot3(plane.normal, u);
        has[e] = false;
        // An edge nearly parallel to the plane has no stable cut and would divide by almost zero.
        // An edge collapsed by a zero extent also drops out here.
        if (std::fabs(nu) < 0.00001f) continue;
        // u has unit length, so t is a length along the edge: a start at distance -3 with nu 0.5
        // gives t = 6. It is then checked against the edge's squared length.
        const float t = -signedDistance(plane, ends[0]) / nu;
        if (t >= 0.0f && t * t <= lenSq + kVxEpsilon) {
            has[e] = true;
            hit[e] = vxMad3(ends[0], u, t);
        }
    }
    // The four edges of each face, walked around the face.
    static constexpr int kFaceEdges[6][4] = {{3, 7, 8, 11}, {1, 5, 9, 10}, {2, 6, 10, 11},
                                             {0, 4, 8, 9},  {4, 5, 6, 7},  {0, 1, 2, 3}};
    int n = 0;
    for (const auto& face : kFaceEdges) {
        for (int i = 0; i < 4; ++i) {
            if (!has[face[i]]) continue;
            int j = i + 1;
            while (j < 4 && !has[face[j]]) ++j;
            if (j < 4) outSegments[n++] = VxLineSegment{hit[face[i]], hit[face[j]]};
            break;
        }
    }
    return n;
}

// Returns 0 for intervals apart or just touching, with the gap in amount, and 1 for overlap, with
// amount negative. Side 0 pairs a's low end with b's high end, side 1 the reverse. Equal
// intervals, or two of zero length, return 2 and leave both outputs unwritten.
int intervalOverlap(float a0, float a1, float b0, float b1, float* amount, int* side) {
    if ((a0 == a1 && b0 == b1) || (a0 == b0 && a1 == b1)) return 2;
    if (a0 >= b1) {
        *amount = a0 - b1;
        *side = 0;
        return 0;
    }
    if (a1 <= b0) {
        *amount = b0 - a1;
        *side = 1;
        return 0;
    }
    // The shallower way out is the larger, less negative value: a = [0, 4] and b = [3, 10] give -1
    // against -10, so amount is -1 and side 1. A tie takes side 0.
    if (b0 - a1 > a0 - b1) {
        *amount = b0 - a1;
        *side = 1;
    } else {
        *amount = a0 - b1;
        *side = 0;
    }
    return 1;
}

bool aabbEdgeFromFaces(VxLineSegment* out, const VxAABB& box, unsigned mask) { return aabbRegionEdge(out, box, mask); }

bool aabbCornerFromFaces(VxVector4* out, const VxAABB& box, unsigned mask) { return aabbRegionCorner(out, box, mask); }

// Neighbouring corners share an edge, so the four form a closed loop. Its winding faces outward on
// some faces and inward on others, so don't derive a normal from the order. Nothing is written
// unless the mask names one face.
bool aabbFaceCorners(VxVector4* c0, VxVector4* c1, VxVector4* c2, VxVector4* c3, const VxAABB& box, unsigned mask) {
    const int f = singleFace(mask);
    if (f < 0) return false;
    *c0 = pick(box, kFaceCorners[f][0]);
    *c1 = pick(box, kFaceCorners[f][1]);
    *c2 = pick(box, kFaceCorners[f][2]);
    *c3 = pick(box, kFaceCorners[f][3]);
    return true;
}

// Tries the mask as a face, then an edge, then a corner, giving 4, 1 or 3 segments, or 0 if none
// fits; out needs room for four.
int aabbFeatureSegments(VxLineSegment* out, const VxAABB& box, unsigned mask) {
    VxVector4 c[4];
    if (aabbFaceCorners(&c[0], &c[1], &c[2], &c[3], box, mask)) {
        for (int i = 0; i < 4; ++i) out[i] = VxLineSegment{c[i], c[(i + 1) % 4]};
        return 4;
    }
    if (aabbEdgeFromFaces(out, box, mask)) return 1;
    VxVector4 corner;
    if (!aabbCornerFromFaces(&corner, box, mask)) return 0;
    // The opposite end on each axis: mask 42 (bits 1, 3 and 5) is the all-maximum corner, so its
    // three edges run to the minimum values.
    const float other[3] = {(mask & 2u) ? box.minpos.x : box.maxpos.x, (mask & 8u) ? box.minpos.y : box.maxpos.y,
                            (mask & 32u) ? box.minpos.z : box.maxpos.z};
    for (int a = 0; a < 3; ++a) {
        VxVector4 end = corner;
        if (a == 0) end.x = other[0];
        if (a == 1) end.y = other[1];
        if (a == 2) end.z = other[2];
        out[a] = VxLineSegment{corner, end};
    }
    return 3;
}

bool aabbEdge(const VxAABB& box, VxLineSegment* out, const std::uint8_t* candidates, int edge) {
    if (edge < 0 || edge >= 12 || !candidates[edge]) return false;
    out->p0 = pick(box, kEdgeEnds[edge][0]);
    out->p1 = pick(box, kEdgeEnds[edge][1]);
    return true;
}

// Several bits give the union of their faces' edges: outcode 5 (min x and min y) marks seven, as
// edge 11 is shared. Outcode 0 marks all twelve.
void aabbEdgeCandidates(unsigned outcode, std::uint8_t* outFlags) {
    // Per outside bit, the four edges on that side's face (edges 4-7 lie at
    // minimum Z, 0-3 at maximum Z).
    static constexpr int kBitEdges[6][4] = {{3, 7, 8, 11}, {1, 5, 9, 10}, {2, 6, 10, 11},
                                            {0, 4, 8, 9},  {4, 5, 6, 7},  {0, 1, 2, 3}};
    const std::uint8_t all = outcode == 0 ? 1 : 0;
    for (int e = 0; e < 12; ++e) outFlags[e] = all;
    for (int b = 0; b < 6; ++b)
        if (outcode & (1u << b))
            for (int e : kBitEdges[b]) outFlags[e] = 1;
}

float aabbEdgeSegmentDistance(const VxAABB& box, const VxLineSegment& seg, unsigned outcode, float* t) {
    return edgeSegmentDistance<false>(box, seg, outcode, t);
}

float aabbEdgeSegmentDistanceB(const VxAABB& box, const VxLineSegment& seg, unsigned outcode, float* t) {
    return edgeSegmentDistance<true>(box, seg, outcode, t);
}

// Solves for the weights of p's projection on the triangle's plane; height above it has no effect.
// The mask sets 1, 2 or 4 when w2, w1 or w0 is negative. For corners (0,0,0), (1,0,0), (0,1,0) the
// point (1,1,5) has weights -1, 1, 1 and gives 4.
unsigned triangleBarycentric(const VxTriangle& tri, const VxVector4& p, float* w0, float* w1, float* w2) {
    const VxVector4 e1 = vxSub3(tri.p1, tri.p0);
    const VxVector4 e2 = vxSub3(tri.p2, tri.p0);
    const VxVector4 q = vxSub3(p, tri.p0);
    const float l1 = vxLengthSq3(e1), l2 = vxLengthSq3(e2), c = vxDot3(e1, e2);
    const float den = l1 * l2 - c * c;
    float a = 1.0f, b = 0.0f, g = 0.0f;
    // The bound scales with the edge lengths, so it tests the angle and not the size. A degenerate
    // triangle keeps weights 1, 0, 0 and mask 0; the zero test covers an edge of no length.
    if (std::fabs(den) >= kVxEpsilon * l1 * l2 && den != 0.0f) {
        const float k = 1.0f / den;
        b = (vxDot3(q, e1) * l2 - vxDot3(q, e2) * c) * k;
        g = (vxDot3(q, e2) * l1 - vxDot3(q, e1) * c) * k;
        a = 1.0f - b - g;
    }
    if (w0) *w0 = a;
    if (w1) *w1 = b;
    if (w2) *w2 = g;
    return (g < 0.0f ? 1u : 0u) | (b < 0.0f ? 2u : 0u) | (a < 0.0f ? 4u : 0u);
}

// Yields the same bit meanings as triangleBarycentric without dividing: r and s are the weights of
// p2 and p1 multiplied by D. Note that e1 and e2 are swapped here.
void triangleRegionCodes(int* outCodes, const VxTriangle& tri, const VxVector4& p, const VxVector4& q) {
    const VxVector4 e1 = vxSub3(tri.p2, tri.p0);
    const VxVector4 e2 = vxSub3(tri.p1, tri.p0);
    const float h = vxLengthSq3(e1), m = vxLengthSq3(e2), o = vxDot3(e1, e2);
    const float D = h * m - o * o;
    const VxVector4* pts[2] = {&p, &q};
    for (int i = 0; i < 2; ++i) {
        const VxVector4 d = vxSub3(*pts[i], tri.p0);
        const float r = vxDot3(d, e1) * m - vxDot3(d, e2) * o;
        const float s = vxDot3(d, e2) * h - vxDot3(d, e1) * o;
        if (D >= r + s)
            outCodes[i] = (r < 0.0f ? 1 : 0) + (s < 0.0f ? 2 : 0);
        else
            outCodes[i] = s < 0.0f ? 6 : 4 + (r < 0.0f ? 1 : 0);
    }
}

// Needs unit normals, since the parallel test compares their dot product with a constant. For x =
// 2 (dist -2) and y = 3 (dist -3) the line runs along z through (2, 3, 0). out is written only on
// success.
bool planePlaneLine(const VxPlane& a, const VxPlane& b, VxLine* out) {
    const VxVector4 n1 = vxXYZ(a.normal);
    const VxVector4 n2 = vxXYZ(b.normal);
    if (vxDot3(n1, n2) >= 0.99999988f) return false;
    const VxVector4 u = vxCross3(n1, n2);
    const float lenSq = vxLengthSq3(u);
    // Planes facing opposite ways meet nowhere (or everywhere): no line.
    if (lenSq < kVxEpsilon * kVxEpsilon) return false;
    // The point of the line nearest the origin.
    const VxVector4 point = vxScale(vxCross3(vxSub3(vxScale(n1, b.dist), vxScale(n2, a.dist)), u), 1.0f / lenSq);
    out->from = vxXYZ(point);
    out->dir = vxNormalize3(u);
    return true;
}

// The first line passes through p along (0, p.w, 0); line.dir must have unit length. With p.w = 0
// it shrinks to the point p, and the result is the squared distance from p to the line.
float lineYLineDistanceSq(const VxVector4& p, const VxLine& line) {
    const float s = p.w;
    const VxVector4& q = line.from;
    const VxVector4& d = line.dir;
    const float c = s * d.y;
    const float k = 1.0f - c * c;
    // Nearly parallel lines would make the divisions by k unstable, so the distance is taken at
    // line.from; for p.w of 1 or -1 the height term vanishes.
    if (k <= 0.001f) {
        const float dy = (q.y - p.y) * (1.0f - s * s);
        return (q.x - p.x) * (q.x - p.x) + (q.z - p.z) * (q.z - p.z) + dy * dy;
    }
    const float u = (q.y - p.y) * s;
    const float l = vxDot3(d, vxSub3(p, q));
    const float t = (u * c + l) / k;
    const float tp = (l * c + u) / k;
    const VxVector4 onLine = vxMad3(q, d, t);
    const VxVector4 onY{p.x, p.y + s * tp, p.z, 0.0f};
    return vxDistanceSq3(onLine, onY);
}
