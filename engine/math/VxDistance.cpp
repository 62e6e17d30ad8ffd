// Index (its sections, in order):
//   segment / segment
//   box edges
//   boxes
//   points against lines, rays and segments
//   two line-like shapes
//   triangles
//   line-like shapes against boxes

#include "engine/math/VxDistance.h"

#include <cmath>
#include <initializer_list>

#include "engine/math/VxCast.h"
#include "engine/math/VxShapeOps.h"

namespace {

// Nearly parallel directions whose |dA x dB|^2 lies above this floor are
// solved both ways (see bestOfParallel); closer to parallel than about 1e-5
// rad, a crossing lies beyond 1e5 units and is lost in rounding.
constexpr float kNearParallelFloor = 1.0e-10f;

// Unit direction and length of a segment; a zero-length segment gets a zero
// direction, which every kernel below then treats as the point p0.
struct SegDir {
    VxVector4 u;
    float len;
};

SegDir segDir(const VxLineSegment& s) {
    const VxVector4 d = vxSub3(s.p1, s.p0);
    const float len2 = vxLengthSq3(d);
    if (!(len2 > 1.0e-30f)) return SegDir{VxVector4{0.0f, 0.0f, 0.0f, 0.0f}, 0.0f};
    const float len = std::sqrt(len2);
    const float inv = 1.0f / len;
    return SegDir{VxVector4{d.x * inv, d.y * inv, d.z * inv, 0.0f}, len};
}

float axis(const VxVector4& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
void setAxis(VxVector4& v, int i, float f) {
    if (i == 0)
        v.x = f;
    else if (i == 1)
        v.y = f;
    else
        v.z = f;
}

// Point against a segment given by start, unit direction and length:
// t = u . (p - p0), first min(t, L), then max(t, 0).
float pointOnSeg(const VxVector4& p0, const VxVector4& u, float len, const VxVector4& p, float* t) {
    float tt = vxDot3(u, vxSub3(p, p0));
    if (tt > len) tt = len;
    if (tt < 0.0f) tt = 0.0f;
    if (t) *t = tt;
    return vxDistanceSq3(p, vxMad3(p0, u, tt));
}

// Unconstrained closest parameters of two lines with unit directions;
// denom = 1 - c^2. Near-parallel directions are solved through the cross
// product n = dA x dB, which keeps its precision where 1 - c^2 loses it, and
// the distance of an unclamped pair is then the skew distance (w . n)^2 / |n|^2
// rather than the difference of two far-away points.
struct Solve {
    float tA, tB;
    float skewD2;
    bool skew;
};

Solve solveLines(const VxVector4& pA, const VxVector4& dA, const VxVector4& pB, const VxVector4& dB, float c,
                 float denom, bool nearParallel) {
    if (nearParallel) {
        const VxVector4 n = vxCross3(dA, dB);
        const float nn = vxLengthSq3(n);
        const VxVector4 w = vxSub3(pB, pA);
        const float inv = 1.0f / nn;
        const float wn = vxDot3(w, n);
        return Solve{vxDot3(vxCross3(w, dB), n) * inv, vxDot3(vxCross3(w, dA), n) * inv, wn * wn * inv, true};
    }
    const VxVector4 w = vxSub3(pA, pB);
    const float dAw = vxDot3(dA, w);
    const float dBw = vxDot3(dB, w);
    const float inv = 1.0f / denom;
    return Solve{(c * dBw - dAw) * inv, (dBw - c * dAw) * inv, 0.0f, false};
}

float interiorDistSq(const Solve& s, const VxVector4& a, const VxVector4& b) {
    return s.skew ? s.skewD2 : vxDistanceSq3(a, b);
}

struct Pair {
    float d2;
    float tA;
    float tB;
};

// Nearly parallel directions (1 - c^2 at most the caller's threshold) are
// measured by the parallel rules. When the directions are not exactly
// parallel, two shapes can still cross far from where those rules look, so
// the general solution is measured too (when |dA x dB|^2 is above the floor,
// below which the crossing is lost in rounding) and kept when it is nearer.
template <class General>
Pair bestOfParallel(const Pair& parallel, const VxVector4& dA, const VxVector4& dB, General general) {
    if (!(vxLengthSq3(vxCross3(dA, dB)) > kNearParallelFloor)) return parallel;
    const Pair g = general(true);
    return g.d2 < parallel.d2 ? g : parallel;
}

// --- segment / segment -------------------------------------------------------

// The general steps in world units for nearly parallel segments (the
// common case works in fractions, see segmentSegmentClosest).
Pair segSegNearParallel(const VxLineSegment& a, const SegDir& A, const VxLineSegment& b, const SegDir& B, float c) {
    const Solve sol = solveLines(a.p0, A.u, b.p0, B.u, c, 1.0f - c * c, true);
    const float tA = sol.tA, tB = sol.tB;
    // One clamped end of A against B, re-clamped onto A when it falls off B.
    auto endOfA = [&](const VxVector4& pa, float ta) {
        const float proj = vxDot3(B.u, vxSub3(pa, b.p0));
        Pair r;
        if (proj > B.len) {
            r.tB = B.len;
            r.d2 = pointOnSeg(a.p0, A.u, A.len, b.p1, &r.tA);
        } else if (proj < 0.0f) {
            r.tB = 0.0f;
            r.d2 = pointOnSeg(a.p0, A.u, A.len, b.p0, &r.tA);
        } else {
            r.tA = ta;
            r.tB = proj;
            r.d2 = vxDistanceSq3(pa, vxMad3(b.p0, B.u, proj));
        }
        return r;
    };
    if (tA > A.len) return endOfA(a.p1, A.len);
    if (tA < 0.0f) return endOfA(a.p0, 0.0f);
    Pair r;
    if (tB > B.len) {
        r.tB = B.len;
        r.d2 = pointOnSeg(a.p0, A.u, A.len, b.p1, &r.tA);
        return r;
    }
    if (tB < 0.0f) {
        r.tB = 0.0f;
        r.d2 = pointOnSeg(a.p0, A.u, A.len, b.p0, &r.tA);
        return r;
    }
    r.tA = tA;
    r.tB = tB;
    r.d2 = interiorDistSq(sol, vxMad3(a.p0, A.u, tA), vxMad3(b.p0, B.u, tB));
    return r;
}

Pair segSegParallel(const VxLineSegment& a, const SegDir& A, const VxLineSegment& b, const SegDir& B, float c) {
    // Orient B to run the same way as A.
    const bool reversed = c < 0.0f;
    const VxVector4& S = reversed ? b.p1 : b.p0;
    const VxVector4& E = reversed ? b.p0 : b.p1;
    const VxVector4 uB = reversed ? vxScale(B.u, -1.0f) : B.u;
    const float a0 = vxDot3(A.u, a.p0), a1 = vxDot3(A.u, a.p1);
    const float s = vxDot3(A.u, S), e = vxDot3(A.u, E);
    Pair r;
    if (s <= a0 && a0 <= e) {
        r.tA = 0.0f;
        r.d2 = pointOnSeg(S, uB, B.len, a.p0, &r.tB);
    } else if (s <= a1 && a1 <= e) {
        r.tA = A.len;
        r.d2 = pointOnSeg(S, uB, B.len, a.p1, &r.tB);
    } else if (a0 <= s && e <= a1) {
        r.tB = 0.0f;
        r.d2 = pointOnSeg(a.p0, A.u, A.len, S, &r.tA);
    } else if (a0 > e) {
        r.tA = 0.0f;
        r.tB = B.len;
        r.d2 = vxDistanceSq3(a.p0, E);
    } else {
        r.tA = A.len;
        r.tB = 0.0f;
        r.d2 = vxDistanceSq3(a.p1, S);
    }
    if (reversed) r.tB = B.len - r.tB;
    return r;
}

// --- box edges ---------------------------------------------------------------

// Side of each axis in a region code: -1 none, 0 below minpos, 1 above
// maxpos. Returns the number of axes with a side, or -1 for a code with both
// bits of one axis or bits beyond the six.
int decodeRegion(unsigned code, int side[3]) {
    if (code & ~63u) return -1;
    int n = 0;
    for (int a = 0; a < 3; ++a) {
        const unsigned bits = (code >> (2 * a)) & 3u;
        if (bits == 3u) return -1;
        side[a] = bits == 1u ? 0 : (bits == 2u ? 1 : -1);
        if (side[a] >= 0) ++n;
    }
    return n;
}

// The box edge along axis k; the other two axes sit at their given sides.
VxLineSegment boxEdge(const VxAABB& box, int k, const int side[3]) {
    VxLineSegment s{box.minpos, box.maxpos};
    s.p0.w = 0.0f;
    s.p1.w = 0.0f;
    for (int a = 0; a < 3; ++a) {
        if (a == k) continue;
        const float v = axis(side[a] ? box.maxpos : box.minpos, a);
        setAxis(s.p0, a, v);
        setAxis(s.p1, a, v);
    }
    return s;
}

// Face bits of the edge along axis k at the given sides.
unsigned edgeFaceBits(int k, const int side[3]) {
    unsigned bits = 0;
    for (int a = 0; a < 3; ++a)
        if (a != k) bits |= 1u << (2 * a + side[a]);
    return bits;
}

unsigned directionCode(const VxVector4& d) {
    unsigned code = 0;
    if (d.x < 0.0f) code |= 1u;
    if (d.x > 0.0f) code |= 2u;
    if (d.y < 0.0f) code |= 4u;
    if (d.y > 0.0f) code |= 8u;
    if (d.z < 0.0f) code |= 16u;
    if (d.z > 0.0f) code |= 32u;
    return code;
}

// Squared gap of a point to the face of a one-bit region code.
float faceGapSq(const VxAABB& box, const VxVector4& p, unsigned code) {
    int side[3];
    decodeRegion(code, side);
    for (int a = 0; a < 3; ++a) {
        if (side[a] < 0) continue;
        const float g = side[a] ? axis(p, a) - axis(box.maxpos, a) : axis(box.minpos, a) - axis(p, a);
        return g * g;
    }
    return 0.0f;
}

bool isSingleFace(unsigned code) {
    int side[3];
    return decodeRegion(code, side) == 1;
}

template <class Fn>
void forEachEdge(const VxAABB& box, unsigned mask, Fn fn) {
    for (int k = 0; k < 3; ++k)
        for (int s0 = 0; s0 < 2; ++s0)
            for (int s1 = 0; s1 < 2; ++s1) {
                int side[3] = {0, 0, 0};
                side[(k + 1) % 3] = s0;
                side[(k + 2) % 3] = s1;
                if (edgeFaceBits(k, side) & mask) fn(boxEdge(box, k, side));
            }
}

int regionCodeOf(const VxVector4& p0, const VxVector4& p1, const VxVector4& p2, const VxVector4& p, float* s, float* t,
                 float* det) {
    const VxVector4 e1 = vxSub3(p1, p0), e2 = vxSub3(p2, p0), v = vxSub3(p, p0);
    const float d11 = vxDot3(e1, e1), d12 = vxDot3(e1, e2), d22 = vxDot3(e2, e2);
    const float dv1 = vxDot3(v, e1), dv2 = vxDot3(v, e2);
    const float dt = d11 * d22 - d12 * d12;
    const float sN = d22 * dv1 - d12 * dv2;
    const float tN = d11 * dv2 - d12 * dv1;
    if (s) *s = sN;
    if (t) *t = tN;
    if (det) *det = dt;
    int code = 0;
    if (tN < 0.0f) code |= 1;
    if (sN < 0.0f) code |= 2;
    if (sN + tN > dt) code |= 4;
    return code;
}

// Edges of a triangle that hold the nearest point for a region: an edge
// region names its edge; a corner region (whose nearest point may lie on
// either edge at that corner when the corner's angle is obtuse) names both.
int regionEdges(const VxTriangle& tri, int code, VxLineSegment out[2]) {
    const VxLineSegment e01{tri.p0, tri.p1}, e20{tri.p2, tri.p0}, e12{tri.p1, tri.p2};
    switch (code) {
        case 1: out[0] = e01; return 1;
        case 2: out[0] = e20; return 1;
        case 4: out[0] = e12; return 1;
        case 3:
            out[0] = e01;
            out[1] = e20;
            return 2;
        case 5:
            out[0] = e01;
            out[1] = e12;
            return 2;
        case 6:
            out[0] = e20;
            out[1] = e12;
            return 2;
        default: return 0;
    }
}

float planeDistance(const VxVector4& n, const VxVector4& onPlane, const VxVector4& p) {
    return vxDot3(n, vxSub3(p, onPlane));
}

}  // namespace

// --- boxes ---------------------------------------------------------------------

float aabbPointDistanceSq(const VxAABB& box, const VxVector4& point) { return aabbClosestPoint(box, point, nullptr); }

float aabbClosestPoint(const VxAABB& box, const VxVector4& point, VxVector4* closest) {
    const VxVector4 c{vxClampf(point.x, box.minpos.x, box.maxpos.x), vxClampf(point.y, box.minpos.y, box.maxpos.y),
                      vxClampf(point.z, box.minpos.z, box.maxpos.z), 0.0f};
    if (closest) *closest = c;
    return vxDistanceSq3(point, c);
}

unsigned aabbOutcode(const VxAABB& box, const VxVector4& p) {
    unsigned code = 0;
    if (p.x < box.minpos.x) code |= 1u;
    if (p.x > box.maxpos.x) code |= 2u;
    if (p.y < box.minpos.y) code |= 4u;
    if (p.y > box.maxpos.y) code |= 8u;
    if (p.z < box.minpos.z) code |= 16u;
    if (p.z > box.maxpos.z) code |= 32u;
    return code;
}

float obbClosestPoint(const VxOBB& box, const VxVector4& point, VxVector4* closest) {
    VxMatrix inv;
    const bool singular = vxInverseOrIdentity(box.coord, &inv) == 0.0f;
    const VxVector4 q = vxTransformPoint(point, inv);
    const VxVector4 c{vxClampf(q.x, -box.extent.x, box.extent.x), vxClampf(q.y, -box.extent.y, box.extent.y),
                      vxClampf(q.z, -box.extent.z, box.extent.z), 0.0f};
    if (closest) {
        // A singular box is measured as the identity box; its point comes back the same way.
        VxVector4 w = vxTransformPoint(c, singular ? inv : box.coord);
        w.w = 0.0f;
        *closest = w;
    }
    return vxDistanceSq3(q, c);
}

bool aabbRegionEdge(VxLineSegment* out, const VxAABB& box, unsigned code) {
    int side[3];
    if (decodeRegion(code, side) != 2) return false;
    int k = 0;
    while (side[k] >= 0) ++k;
    if (out) *out = boxEdge(box, k, side);
    return true;
}

bool aabbRegionCorner(VxVector4* out, const VxAABB& box, unsigned code) {
    int side[3];
    if (decodeRegion(code, side) != 3) return false;
    if (out)
        *out = VxVector4{side[0] ? box.maxpos.x : box.minpos.x, side[1] ? box.maxpos.y : box.minpos.y,
                         side[2] ? box.maxpos.z : box.minpos.z, 0.0f};
    return true;
}

float aabbEdgeDistanceLine(const VxAABB& box, const VxLine& line, unsigned mask, float* t) {
    float best = kVxFloatMax, bestT = 0.0f;
    forEachEdge(box, mask, [&](const VxLineSegment& e) {
        float tl;
        const float d = segmentLineClosest(e, line, nullptr, &tl, kVxShapeParallel);
        if (d < best) {
            best = d;
            bestT = tl;
        }
    });
    if (t) *t = bestT;
    return best;
}

float aabbEdgeDistanceRay(const VxAABB& box, const VxRay& ray, unsigned mask, float* t) {
    float best = kVxFloatMax, bestT = 0.0f;
    forEachEdge(box, mask, [&](const VxLineSegment& e) {
        float tr;
        const float d = segmentRayClosest(ray, e, &tr, nullptr, kVxShapeParallel);
        if (d < best) {
            best = d;
            bestT = tr;
        }
    });
    if (t) *t = bestT;
    return best;
}

// --- points against lines, rays and segments -----------------------------------------

float linePointDistanceSq(const VxLine& line, const VxVector4& point, float* t) {
    const float tt = vxDot3(line.dir, vxSub3(point, line.from));
    if (t) *t = tt;
    return vxDistanceSq3(point, vxMad3(line.from, line.dir, tt));
}

float rayPointDistanceSq(const VxRay& ray, const VxVector4& point, float* t) {
    float tt = vxDot3(ray.dir, vxSub3(point, ray.from));
    if (tt < 0.0f) tt = 0.0f;
    if (t) *t = tt;
    return vxDistanceSq3(point, vxMad3(ray.from, ray.dir, tt));
}

float segmentPointDistanceSq(const VxLineSegment& seg, const VxVector4& point, float* t) {
    const SegDir S = segDir(seg);
    return pointOnSeg(seg.p0, S.u, S.len, point, t);
}

float segmentClosestPoint(const VxLineSegment& seg, const VxVector4& point, VxVector4* offset, VxVector4* closest,
                          float* t) {
    const SegDir S = segDir(seg);
    float tt;
    const float d2 = pointOnSeg(seg.p0, S.u, S.len, point, &tt);
    const VxVector4 c = vxMad3(seg.p0, S.u, tt);
    if (t) *t = tt;
    if (closest) *closest = c;
    if (offset) *offset = vxSub3(point, c);
    return d2;
}

// --- two line-like shapes -----------------------------------------------------------

float lineLineClosest(const VxLine& a, const VxLine& b, float* tA, float* tB, float x) {
    const float c = vxDot3(a.dir, b.dir);
    const float denom = 1.0f - c * c;
    auto general = [&](bool nearParallel) {
        const Solve sol = solveLines(a.from, a.dir, b.from, b.dir, c, denom, nearParallel);
        return Pair{interiorDistSq(sol, vxMad3(a.from, a.dir, sol.tA), vxMad3(b.from, b.dir, sol.tB)), sol.tA, sol.tB};
    };
    Pair r;
    if (denom <= x) {
        Pair p;
        p.tA = 0.0f;
        p.d2 = linePointDistanceSq(b, a.from, &p.tB);
        r = bestOfParallel(p, a.dir, b.dir, general);
    } else {
        r = general(false);
    }
    if (tA) *tA = r.tA;
    if (tB) *tB = r.tB;
    return r.d2;
}

float segmentLineClosest(const VxLineSegment& seg, const VxLine& line, float* tSeg, float* tLine, float x) {
    const SegDir S = segDir(seg);
    const float c = vxDot3(S.u, line.dir);
    const float denom = 1.0f - c * c;
    // The segment parameter fixed at ts; the line parameter projects that point.
    auto atSeg = [&](float ts) {
        Pair r;
        r.tA = ts;
        r.d2 = linePointDistanceSq(line, vxMad3(seg.p0, S.u, ts), &r.tB);
        return r;
    };
    auto general = [&](bool nearParallel) {
        const Solve sol = solveLines(seg.p0, S.u, line.from, line.dir, c, denom, nearParallel);
        if (sol.tA < 0.0f) return atSeg(0.0f);
        if (sol.tA > S.len) return atSeg(S.len);
        return Pair{interiorDistSq(sol, vxMad3(seg.p0, S.u, sol.tA), vxMad3(line.from, line.dir, sol.tB)), sol.tA,
                    sol.tB};
    };
    const Pair r = denom <= x ? bestOfParallel(atSeg(0.0f), S.u, line.dir, general) : general(false);
    if (tSeg) *tSeg = r.tA;
    if (tLine) *tLine = r.tB;
    return r.d2;
}

float segmentSegmentClosest(const VxLineSegment& a, const VxLineSegment& b, float* tA, float* tB, float x) {
    const VxVector4 d1 = vxSub3(a.p1, a.p0), d2 = vxSub3(b.p1, b.p0), r = vxSub3(a.p0, b.p0);
    const float aa = vxDot3(d1, d1), ee = vxDot3(d2, d2), bb = vxDot3(d1, d2);
    const float den = aa * ee - bb * bb;  // (1 - c^2) |d1|^2 |d2|^2
    Pair res;
    if (!(aa > 1.0e-30f) || !(ee > 1.0e-30f)) {
        // A zero-length segment is its start point.
        res.tA = 0.0f;
        res.tB = 0.0f;
        if (aa > 1.0e-30f)
            res.d2 = segmentPointDistanceSq(a, b.p0, &res.tA);
        else if (ee > 1.0e-30f)
            res.d2 = segmentPointDistanceSq(b, a.p0, &res.tB);
        else
            res.d2 = vxLengthSq3(r);
    } else if (den <= x * aa * ee) {
        const SegDir A = segDir(a), B = segDir(b);
        const float c = vxDot3(A.u, B.u);
        res = bestOfParallel(segSegParallel(a, A, b, B, c), A.u, B.u,
                             [&](bool) { return segSegNearParallel(a, A, b, B, c); });
    } else {
        // The general case in fractions of each segment (the same steps as
        // in world units, without normalising); converted on output.
        const float c1 = vxDot3(d1, r), f = vxDot3(d2, r);
        const float inv = 1.0f / den;
        const float s0 = (bb * f - c1 * ee) * inv, t0 = (aa * f - bb * c1) * inv;
        const float invA = 1.0f / aa;
        auto ontoA = [&](const VxVector4& p) { return vxClampf(vxDot3(d1, vxSub3(p, a.p0)) * invA, 0.0f, 1.0f); };
        float sA, sB;
        if (s0 > 1.0f || s0 < 0.0f) {
            // The clamped end of A onto B, re-clamped onto A when it falls off B.
            const float end = s0 > 1.0f ? 1.0f : 0.0f;
            const float proj = vxDot3(d2, vxSub3(vxMad3(a.p0, d1, end), b.p0)) / ee;
            if (proj > 1.0f) {
                sB = 1.0f;
                sA = ontoA(b.p1);
            } else if (proj < 0.0f) {
                sB = 0.0f;
                sA = ontoA(b.p0);
            } else {
                sA = end;
                sB = proj;
            }
        } else if (t0 > 1.0f) {
            sB = 1.0f;
            sA = ontoA(b.p1);
        } else if (t0 < 0.0f) {
            sB = 0.0f;
            sA = ontoA(b.p0);
        } else {
            sA = s0;
            sB = t0;
        }
        res.d2 = vxDistanceSq3(vxMad3(a.p0, d1, sA), vxMad3(b.p0, d2, sB));
        res.tA = tA ? sA * std::sqrt(aa) : 0.0f;
        res.tB = tB ? sB * std::sqrt(ee) : 0.0f;
    }
    if (tA) *tA = res.tA;
    if (tB) *tB = res.tB;
    return res.d2;
}

float rayRayClosest(const VxRay& a, const VxRay& b, float* tA, float* tB, float x) {
    const float c = vxDot3(a.dir, b.dir);
    const float denom = 1.0f - c * c;
    // A's origin projected onto ray B, and B's origin onto ray A.
    auto aOntoB = [&]() {
        Pair r;
        r.tA = 0.0f;
        r.d2 = rayPointDistanceSq(b, a.from, &r.tB);
        return r;
    };
    auto bOntoA = [&]() {
        Pair r;
        r.tB = 0.0f;
        r.d2 = rayPointDistanceSq(a, b.from, &r.tA);
        return r;
    };
    auto general = [&](bool nearParallel) {
        const Solve sol = solveLines(a.from, a.dir, b.from, b.dir, c, denom, nearParallel);
        if (sol.tA < 0.0f && sol.tB < 0.0f) return sol.tA < sol.tB ? aOntoB() : bOntoA();
        if (sol.tA < 0.0f) return aOntoB();
        if (sol.tB < 0.0f) return bOntoA();
        return Pair{interiorDistSq(sol, vxMad3(a.from, a.dir, sol.tA), vxMad3(b.from, b.dir, sol.tB)), sol.tA, sol.tB};
    };
    Pair r;
    if (denom <= x) {
        // The origin lying further along A's direction goes onto the other ray.
        const Pair p = vxDot3(a.dir, b.from) > vxDot3(a.dir, a.from) ? bOntoA() : aOntoB();
        r = bestOfParallel(p, a.dir, b.dir, general);
    } else {
        r = general(false);
    }
    if (tA) *tA = r.tA;
    if (tB) *tB = r.tB;
    return r.d2;
}

float lineRayClosest(const VxRay& ray, const VxLine& line, float* tRay, float* tLine, float x) {
    const float c = vxDot3(ray.dir, line.dir);
    const float denom = 1.0f - c * c;
    auto originOntoLine = [&]() {
        Pair r;
        r.tA = 0.0f;
        r.d2 = linePointDistanceSq(line, ray.from, &r.tB);
        return r;
    };
    auto general = [&](bool nearParallel) {
        const Solve sol = solveLines(ray.from, ray.dir, line.from, line.dir, c, denom, nearParallel);
        if (sol.tA < 0.0f) return originOntoLine();
        return Pair{interiorDistSq(sol, vxMad3(ray.from, ray.dir, sol.tA), vxMad3(line.from, line.dir, sol.tB)), sol.tA,
                    sol.tB};
    };
    const Pair r = denom <= x ? bestOfParallel(originOntoLine(), ray.dir, line.dir, general) : general(false);
    if (tRay) *tRay = r.tA;
    if (tLine) *tLine = r.tB;
    return r.d2;
}

float segmentRayClosest(const VxRay& ray, const VxLineSegment& seg, float* tRay, float* tSeg, float x) {
    const SegDir S = segDir(seg);
    const float c = vxDot3(ray.dir, S.u);
    const float denom = 1.0f - c * c;
    // The ray's origin projected onto the segment.
    auto originOntoSeg = [&]() {
        Pair r;
        r.tA = 0.0f;
        r.d2 = pointOnSeg(seg.p0, S.u, S.len, ray.from, &r.tB);
        return r;
    };
    auto general = [&](bool nearParallel) {
        const Solve sol = solveLines(ray.from, ray.dir, seg.p0, S.u, c, denom, nearParallel);
        if (sol.tB > S.len || sol.tB < 0.0f) {
            // The nearer end of the segment onto the ray, unless it lies behind the origin.
            const bool atEnd = sol.tB > S.len;
            const VxVector4& end = atEnd ? seg.p1 : seg.p0;
            const float proj = vxDot3(ray.dir, vxSub3(end, ray.from));
            if (proj < 0.0f) return originOntoSeg();
            return Pair{vxDistanceSq3(end, vxMad3(ray.from, ray.dir, proj)), proj, atEnd ? S.len : 0.0f};
        }
        if (sol.tA < 0.0f) return originOntoSeg();
        return Pair{interiorDistSq(sol, vxMad3(ray.from, ray.dir, sol.tA), vxMad3(seg.p0, S.u, sol.tB)), sol.tA,
                    sol.tB};
    };
    Pair r;
    if (denom <= x) {
        // The end lying further along the ray (the end point on a tie) onto the ray.
        const bool useStart = vxDot3(ray.dir, seg.p0) > vxDot3(ray.dir, seg.p1);
        Pair p;
        p.tB = useStart ? 0.0f : S.len;
        p.d2 = rayPointDistanceSq(ray, useStart ? seg.p0 : seg.p1, &p.tA);
        r = bestOfParallel(p, ray.dir, S.u, general);
    } else {
        r = general(false);
    }
    if (tRay) *tRay = r.tA;
    if (tSeg) *tSeg = r.tB;
    return r.d2;
}

// --- triangles ----------------------------------------------------------------------

int triangleRegion(const VxTriangle& tri, const VxVector4& point) {
    return regionCodeOf(tri.p0, tri.p1, tri.p2, point, nullptr, nullptr, nullptr);
}

int triangleRegionOfPoints(const VxVector4& p0, const VxVector4& p1, const VxVector4& p2, const VxVector4& point) {
    return regionCodeOf(p0, p1, p2, point, nullptr, nullptr, nullptr);
}

int triangleBarycentricRegion(const VxTriangle& tri, const VxVector4& point, float* w0, float* w1, float* w2) {
    float sN, tN, det;
    const int code = regionCodeOf(tri.p0, tri.p1, tri.p2, point, &sN, &tN, &det);
    if (w0 || w1 || w2) {
        float s = 0.0f, t = 0.0f;
        if (det != 0.0f) {
            s = sN / det;
            t = tN / det;
        }
        if (w0) *w0 = 1.0f - s - t;
        if (w1) *w1 = s;
        if (w2) *w2 = t;
    }
    return code;
}

float pointTriangleDistanceSq(const VxTriangle& tri, const VxVector4& point) {
    // Squared distance to an edge from its fraction along it (no output
    // parameter is needed here, so the edge is not normalised).
    auto edgeDistSq = [&](const VxVector4& a, const VxVector4& b) {
        const VxVector4 ab = vxSub3(b, a), ap = vxSub3(point, a);
        const float ll = vxDot3(ab, ab);
        const float f = ll > 0.0f ? vxClampf(vxDot3(ap, ab) / ll, 0.0f, 1.0f) : 0.0f;
        return vxDistanceSq3(point, vxMad3(a, ab, f));
    };
    const VxVector4 cr = vxCross3(vxSub3(tri.p1, tri.p0), vxSub3(tri.p2, tri.p0));
    const float crSq = vxLengthSq3(cr);
    float d01, d20, d12;
    if (!(crSq >= kVxEpsilon * kVxEpsilon)) {
        // Corners in a line: the triangle is its edges.
        d01 = edgeDistSq(tri.p0, tri.p1);
        d20 = edgeDistSq(tri.p2, tri.p0);
        d12 = edgeDistSq(tri.p1, tri.p2);
        return std::fmin(d01, std::fmin(d20, d12));
    }
    // Inside the triangle's prism (barycentric weights in double, so that
    // thin triangles do not cancel): the distance to the plane. Outside, the
    // nearest point lies on an edge; the region of a thin or obtuse triangle
    // can name the wrong one, so all three are measured.
    const double e1[3] = {double(tri.p1.x) - tri.p0.x, double(tri.p1.y) - tri.p0.y, double(tri.p1.z) - tri.p0.z};
    const double e2[3] = {double(tri.p2.x) - tri.p0.x, double(tri.p2.y) - tri.p0.y, double(tri.p2.z) - tri.p0.z};
    const double ep[3] = {double(point.x) - tri.p0.x, double(point.y) - tri.p0.y, double(point.z) - tri.p0.z};
    auto dot = [](const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    const double g11 = dot(e1, e1), g12 = dot(e1, e2), g22 = dot(e2, e2), gp1 = dot(ep, e1), gp2 = dot(ep, e2);
    const double denom = g11 * g22 - g12 * g12;
    if (denom > 0.0) {
        const double v = (g22 * gp1 - g12 * gp2) / denom, w = (g11 * gp2 - g12 * gp1) / denom;
        if (v >= 0.0 && w >= 0.0 && v + w <= 1.0) {
            const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                 e1[0] * e2[1] - e1[1] * e2[0]};
            const double h = dot(n, ep);
            return static_cast<float>(h * h / dot(n, n));
        }
    }
    d01 = edgeDistSq(tri.p0, tri.p1);
    d20 = edgeDistSq(tri.p2, tri.p0);
    d12 = edgeDistSq(tri.p1, tri.p2);
    return std::fmin(d01, std::fmin(d20, d12));
}

float segmentTriangleDistanceSq(const VxTriangle& tri, const VxLineSegment& seg, float* t) {
    const VxVector4 n = vxTriangleNormal(tri);
    const VxVector4 d = vxSub3(seg.p1, seg.p0);
    const float len = vxLength3(d);
    float best = kVxFloatMax, bestT = 0.0f;
    auto tryEdge = [&](const VxLineSegment& e) {
        float ts;
        const float dd = segmentSegmentClosest(seg, e, &ts, nullptr, kVxShapeParallel);
        if (dd < best) {
            best = dd;
            bestT = ts;
        }
    };
    if (!vxTriangleNormalUsable(n)) {
        // Corners in a line: the triangle is its edges.
        tryEdge(VxLineSegment{tri.p0, tri.p1});
        tryEdge(VxLineSegment{tri.p1, tri.p2});
        tryEdge(VxLineSegment{tri.p2, tri.p0});
        if (t) *t = bestT;
        return best;
    }
    // The segment crosses the triangle.
    const float g = vxDot3(n, d);
    const float s0 = planeDistance(n, tri.p0, seg.p0);
    if (std::fabs(g) >= kVxShapePlaneParallel) {
        const float f = -s0 / g;
        if (f >= 0.0f && f <= 1.0f && vxTriangleInside(tri, n, vxMad3(seg.p0, d, f))) {
            if (t) *t = f * len;
            return 0.0f;
        }
    }
    const int c0 = triangleRegion(tri, seg.p0);
    const int c1 = triangleRegion(tri, seg.p1);
    if (c0 == 0) {
        best = s0 * s0;
        bestT = 0.0f;
    }
    if (c1 == 0) {
        const float s1 = planeDistance(n, tri.p0, seg.p1);
        if (s1 * s1 < best) {
            best = s1 * s1;
            bestT = len;
        }
    }
    VxLineSegment edges[2];
    for (int code : {c0, c1}) {
        const int count = regionEdges(tri, code, edges);
        for (int i = 0; i < count; ++i) tryEdge(edges[i]);
    }
    if (t) *t = bestT;
    return best;
}

float segmentTriangleDistanceSq(const VxTriangle& tri, const VxCapsule& capsule, float* t) {
    return segmentTriangleDistanceSq(tri, VxLineSegment{capsule.p0, capsule.p1}, t);
}

// --- line-like shapes against boxes ---------------------------------------------------

float segmentAABBDistanceSq(const VxAABB& box, const VxLineSegment& seg, float* t) {
    float tEnter;
    if (intersectAABBSegment(box, seg, &tEnter)) {
        if (t) *t = tEnter;
        return 0.0f;
    }
    const SegDir S = segDir(seg);
    const unsigned c0 = aabbOutcode(box, seg.p0);
    const unsigned c1 = aabbOutcode(box, seg.p1);
    // An end in the box (or on it) that the slab test lost to rounding, as it
    // can on a box of zero thickness: the segment touches the box there.
    if (c0 == 0 || c1 == 0) {
        if (t) *t = c0 == 0 ? 0.0f : S.len;
        return 0.0f;
    }
    float best = kVxFloatMax, bestT = 0.0f;
    auto tryEdge = [&](const VxLineSegment& e) {
        float ts;
        const float dd = segmentSegmentClosest(seg, e, &ts, nullptr, kVxShapeParallel);
        if (dd < best) {
            best = dd;
            bestT = ts;
        }
    };
    int side[3];
    if (c0 == c1) {
        switch (decodeRegion(c0, side)) {
            case 1: {
                const float g0 = faceGapSq(box, seg.p0, c0), g1 = faceGapSq(box, seg.p1, c0);
                if (g0 < g1) {
                    best = g0;
                    bestT = 0.0f;
                } else {
                    best = g1;
                    bestT = S.len;
                }
                break;
            }
            case 2: {
                VxLineSegment e;
                aabbRegionEdge(&e, box, c0);
                tryEdge(e);
                break;
            }
            case 3: {
                VxVector4 corner;
                aabbRegionCorner(&corner, box, c0);
                best = pointOnSeg(seg.p0, S.u, S.len, corner, &bestT);
                break;
            }
            default:
                // Both ends inside: the slab test has already reported the hit.
                best = 0.0f;
                bestT = 0.0f;
                break;
        }
    } else {
        const float g0 = isSingleFace(c0) ? faceGapSq(box, seg.p0, c0) : kVxFloatMax;
        const float g1 = isSingleFace(c1) ? faceGapSq(box, seg.p1, c1) : kVxFloatMax;
        if (g0 < g1) {
            best = g0;
            bestT = 0.0f;
        } else {
            best = g1;
            bestT = S.len;
        }
        // Each coordinate runs linearly along the segment, so every region the
        // segment passes through (the one of its point nearest the box
        // included) has its bits in c0 | c1. The box edges on those faces
        // therefore hold the nearest edge wherever the segment comes closest.
        forEachEdge(box, c0 | c1, tryEdge);
    }
    if (t) *t = bestT;
    return best;
}

float rayAABBDistanceSq(const VxAABB& box, const VxRay& ray, float* t) {
    float tEnter;
    if (intersectAABBRay(box, ray, &tEnter)) {
        if (t) *t = tEnter;
        return 0.0f;
    }
    const unsigned co = aabbOutcode(box, ray.from);
    float best = isSingleFace(co) ? faceGapSq(box, ray.from, co) : kVxFloatMax;
    float bestT = 0.0f;
    float te;
    const float de = aabbEdgeDistanceRay(box, ray, co | directionCode(ray.dir), &te);
    if (de < best) {
        best = de;
        bestT = te;
    }
    if (t) *t = bestT;
    return best;
}

float lineAABBDistanceSq(const VxAABB& box, const VxLine& line, float* t) {
    float tEnter;
    if (intersectAABBLine(box, line, &tEnter)) {
        if (t) *t = tEnter;
        return 0.0f;
    }
    const unsigned mask = directionCode(line.dir) | directionCode(vxScale(line.dir, -1.0f));
    float tl;
    const float d = aabbEdgeDistanceLine(box, line, mask, &tl);
    if (t) *t = tl;
    return d < kVxFloatMax ? d : kVxFloatMax;
}
