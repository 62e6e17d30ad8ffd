/*
 * Finds the nearest points of two triangles by gathering candidate pairs and keeping the closest.
 * triangleTriangleClosest feeds considerPair with edge crossings, edge against edge, and corners
 * against the opposite triangle. trianglePointClosest serves both the corner candidates and
 * segmentCrossesTriangle, which uses it to decide whether a point of the plane lies in the
 * triangle. Distances stay squared until the final return.
 */
#include "engine/math/VxTriangleTriangle.h"

#include "engine/math/VxDistance.h"
#include "engine/math/VxShapeOps.h"
#include "engine/math/VxVectorOps.h"

VxVector4 trianglePointClosest(const VxVector4& a, const VxVector4& b, const VxVector4& c, const VxVector4& p,
                               int* region, float* edgeT) {
    // Region 6 and t = 0 are the face's values. t is otherwise the fraction along the edge, from a
    // for ab and ac and from b for bc; the corner regions leave it at 0.
    int reg = 6;
    float t = 0.0f;
    VxVector4 out{};
    const VxVector4 ab = vxSub3(b, a);
    const VxVector4 ac = vxSub3(c, a);
    const VxVector4 ap = vxSub3(p, a);
    const VxVector4 bp = vxSub3(p, b);
    const VxVector4 cp = vxSub3(p, c);
    const float d1 = vxDot3(ab, ap);
    const float d2 = vxDot3(ac, ap);
    const float d3 = vxDot3(ab, bp);
    const float d4 = vxDot3(ac, bp);
    const float d5 = vxDot3(ab, cp);
    const float d6 = vxDot3(ac, cp);
    // vc, vb and va are the unnormalised weights of c, b and a. A weight at or below 0 puts p on
    // or beyond the edge opposite that corner.
    const float vc = d1 * d4 - d3 * d2;
    const float vb = d5 * d2 - d1 * d6;
    const float va = d3 * d6 - d5 * d4;
    if (d1 <= 0.0f && d2 <= 0.0f) {
        reg = 0;
        out = vxXYZ(a);
    } else if (d3 >= 0.0f && d4 <= d3) {
        reg = 1;
        out = vxXYZ(b);
    } else if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) {
        // den is the squared length of ab. With ab of length 4 and p projecting 1 along it, d1 = 4
        // and d3 = -12, so t = 4 / 16 = 0.25.
        const float den = d1 - d3;
        t = den != 0.0f ? d1 / den : 0.0f;
        reg = 3;
        out = t < 0.0f ? vxXYZ(a) : vxMad3(a, ab, t);
    } else if (d6 >= 0.0f && d5 <= d6) {
        reg = 2;
        out = vxXYZ(c);
    } else if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) {
        const float den = d2 - d6;
        t = den != 0.0f ? d2 / den : 0.0f;
        reg = 4;
        out = t < 0.0f ? vxXYZ(a) : vxMad3(a, ac, t);
    } else if (va <= 0.0f && d4 - d3 >= 0.0f) {
        // d4 - d3 is bc . bp and d5 - d6 is cb . cp, so den is the squared length of bc.
        const float den = (d4 - d3) + (d5 - d6);
        t = den != 0.0f ? (d4 - d3) / den : 0.0f;
        reg = 5;
        out = t < 0.0f ? vxXYZ(b) : vxMad3(b, vxSub3(c, b), t);
    } else {
        const float k = 1.0f / (va + vb + vc);
        out = vxAdd(vxAdd(vxXYZ(a), vxScale(ab, vb * k)), vxScale(ac, vc * k));
        // vxScale also scales w, and 0 times a non-finite weight would leave NaN there.
        out.w = 0.0f;
    }
    if (region) *region = reg;
    if (edgeT) *edgeT = t;
    return out;
}

namespace {

// The strict comparison keeps the earlier pair on a tie and drops a pair whose distance is NaN.
void considerPair(const VxVector4& pa, const VxVector4& pb, float* best, VxVector4* outA, VxVector4* outB) {
    const float d = vxDistanceSq3(pa, pb);
    if (d < *best) {
        *best = d;
        *outA = pa;
        *outB = pb;
    }
}

// Where segment (p, q) crosses triangle t, if it does.
bool segmentCrossesTriangle(const VxVector4& p, const VxVector4& q, const VxTriangle& t, VxVector4* at) {
    const VxVector4 n = vxCross3(vxSub3(t.p1, t.p0), vxSub3(t.p2, t.p0));
    if (vxLengthSq3(n) < kVxEpsilon * kVxEpsilon) return false;
    const float sp = vxDot3(n, vxSub3(p, t.p0));
    const float sq = vxDot3(n, vxSub3(q, t.p0));
    // sp == sq covers segments parallel to the plane or lying in it, and keeps the division below
    // from being 0 / 0. One end on the plane still counts as a crossing.
    if ((sp > 0.0f && sq > 0.0f) || (sp < 0.0f && sq < 0.0f) || sp == sq) return false;
    // The length of n cancels in the ratio, so n need not be normalised: sp = 3 and sq = -1 give s
    // = 0.75.
    const float s = sp / (sp - sq);
    const VxVector4 x = vxMad3(p, vxSub3(q, p), s);
    int region = 0;
    const VxVector4 c = trianglePointClosest(t.p0, t.p1, t.p2, x, &region);
    // x counts as inside when its nearest triangle point is x itself, within a squared distance of
    // kVxEpsilon.
    if (vxDistanceSq3(c, x) > kVxEpsilon) return false;
    *at = x;
    return true;
}

}  // namespace

float triangleTriangleClosest(const VxTriangle& a, const VxTriangle& b, VxVector4* pointA, VxVector4* pointB) {
    const VxVector4 va[3] = {vxXYZ(a.p0), vxXYZ(a.p1), vxXYZ(a.p2)};
    const VxVector4 vb[3] = {vxXYZ(b.p0), vxXYZ(b.p1), vxXYZ(b.p2)};
    float best = kVxFloatMax;
    VxVector4 outA = va[0];
    VxVector4 outB = vb[0];
    for (int i = 0; i < 3; ++i) {
        const VxVector4 ea0 = va[i];
        const VxVector4 ea1 = va[(i + 1) % 3];
        for (int j = 0; j < 3; ++j) {
            const VxVector4 eb0 = vb[j];
            const VxVector4 eb1 = vb[(j + 1) % 3];
            VxVector4 x{};
            // A crossing enters the same point for both triangles, at distance 0, which no later
            // pair can replace.
            if (segmentCrossesTriangle(ea0, ea1, b, &x)) considerPair(x, x, &best, &outA, &outB);
            if (segmentCrossesTriangle(eb0, eb1, a, &x)) considerPair(x, x, &best, &outA, &outB);
            const VxLineSegment sa{ea0, ea1};
            const VxLineSegment sb{eb0, eb1};
            float tA = 0.0f;
            float tB = 0.0f;
            segmentSegmentClosest(sa, sb, &tA, &tB, 0.001f);
            // tA and tB multiply unit directions, so they are used as lengths along the edges,
            // unlike the fraction t of trianglePointClosest.
            const VxVector4 pa = vxMad3(ea0, vxNormalize3(vxSub3(ea1, ea0)), tA);
            const VxVector4 pb = vxMad3(eb0, vxNormalize3(vxSub3(eb1, eb0)), tB);
            considerPair(pa, pb, &best, &outA, &outB);
        }
        const VxVector4 onB = trianglePointClosest(vb[0], vb[1], vb[2], va[i]);
        // Fails for NaN or infinite coordinates, which the face region can yield for a triangle
        // without area; the edge pairs then still supply candidates.
        if (vxLengthSq3(onB) < kVxFloatMax) considerPair(va[i], onB, &best, &outA, &outB);
        const VxVector4 onA = trianglePointClosest(va[0], va[1], va[2], vb[i]);
        if (vxLengthSq3(onA) < kVxFloatMax) considerPair(onA, vb[i], &best, &outA, &outB);
    }
    if (pointA) *pointA = vxXYZ(outA);
    if (pointB) *pointB = vxXYZ(outB);
    return std::sqrt(best);
}
