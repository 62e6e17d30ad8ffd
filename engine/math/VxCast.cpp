#include "engine/math/VxCast.h"

#include <atomic>
#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "engine/math/VxDistance.h"
#include "engine/math/VxShapeOps.h"
#include "platform/sys/Cpu.h"

namespace {

enum class SlabKind { Segment, Ray, Line };

float comp(const VxVector4& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

// Slab cast of start + u t against the box. Segments pass their length.
bool slabCast(const VxAABB& box, const VxVector4& start, const VxVector4& u, SlabKind kind, float len, float* t) {
    float tEnter = -kVxFloatMax, tExit = kVxFloatMax;
    bool constrained = false;
    for (int i = 0; i < 3; ++i) {
        const float ui = comp(u, i), si = comp(start, i);
        const float lo = comp(box.minpos, i), hi = comp(box.maxpos, i);
        if (std::fabs(ui) < kVxShapeParallel) {
            // Parallel to this slab: the start must lie within it.
            if (si < lo || si > hi) return false;
            continue;
        }
        const float inv = 1.0f / ui;
        float t1 = (lo - si) * inv, t2 = (hi - si) * inv;
        if (kind != SlabKind::Line && t1 < 0.0f && t2 < 0.0f) return false;
        if (kind == SlabKind::Segment && t1 > len && t2 > len) return false;
        if (t1 > t2) {
            const float tmp = t1;
            t1 = t2;
            t2 = tmp;
        }
        t1 = vxClampf(t1, -kVxFloatMax, kVxFloatMax);
        t2 = vxClampf(t2, -kVxFloatMax, kVxFloatMax);
        if (t1 > tEnter) tEnter = t1;
        if (t2 < tExit) tExit = t2;
        if (tEnter > tExit) return false;
        constrained = true;
    }
    // A direction too short to leave any slab is a point at the start.
    if (t) *t = constrained ? tEnter : 0.0f;
    return true;
}

bool pointInBox(const VxAABB& box, const VxVector4& p) {
    return p.x >= box.minpos.x && p.x <= box.maxpos.x && p.y >= box.minpos.y && p.y <= box.maxpos.y &&
        p.z >= box.minpos.z && p.z <= box.maxpos.z;
}

float planeSide(const VxPlane& plane, const VxVector4& p) { return vxDot3(plane.normal, p) + plane.dist; }

// Signed distance of p from the triangle's plane along n.
float triangleSide(const VxTriangle& tri, const VxVector4& n, const VxVector4& p) {
    return vxDot3(n, p) - vxDot3(n, tri.p0);
}

}  // namespace

// --- slab casts against a box -----------------------------------------------------------

bool intersectAABBSegment(const VxAABB& box, const VxLineSegment& seg, float* t) {
    const VxVector4 d = vxSub3(seg.p1, seg.p0);
    const float len2 = vxLengthSq3(d);
    if (len2 < kVxEpsilon) {
        if (t) *t = 0.0f;
        return pointInBox(box, seg.p0);
    }
    const float len = std::sqrt(len2);
    return slabCast(box, seg.p0, vxScale(d, 1.0f / len), SlabKind::Segment, len, t);
}

bool intersectAABBRay(const VxAABB& box, const VxRay& ray, float* t) {
    return slabCast(box, ray.from, ray.dir, SlabKind::Ray, 0.0f, t);
}

bool intersectAABBLine(const VxAABB& box, const VxLine& line, float* t) {
    return slabCast(box, line.from, line.dir, SlabKind::Line, 0.0f, t);
}

// --- plane casts ------------------------------------------------------------------------

bool intersectSegmentPlane(const VxLineSegment& seg, const VxPlane& plane, float* distance, VxHitResult* segResult,
                           VxHitResult* planeResult) {
    const VxVector4 d = vxSub3(seg.p1, seg.p0);
    const float g = vxDot3(plane.normal, d);
    if (std::fabs(g) < kVxShapePlaneParallel) {
        if (distance) *distance = kVxFloatMax;
        return false;
    }
    const float s0 = planeSide(plane, seg.p0);
    const float f = -s0 / g;
    if (!(f >= 0.0f && f <= 1.0f)) return false;
    // The plane's normal turned toward p0's side.
    const VxVector4 n = s0 < 0.0f ? vxScale(plane.normal, -1.0f) : plane.normal;
    const VxVector4 hit = vxMad3(seg.p0, d, f);
    const float dist = f * vxLength3(d);
    if (distance) *distance = dist;
    if (segResult) segResult->setHitResult(hit, vxScale(n, -1.0f), 0.0f, dist, 1);
    if (planeResult) planeResult->setHitResult(hit, n, 0.0f, dist, 1);
    return true;
}

bool intersectLinePlane(const VxLine& line, const VxPlane& plane, float* t) {
    const float d = vxDot3(plane.normal, line.dir);
    const float s = planeSide(plane, line.from);
    if (std::fabs(d) < kVxShapePlaneParallel) {
        if (t) *t = kVxFloatMax;
        return std::fabs(s) <= kVxEpsilon;
    }
    if (t) *t = -s / d;
    return true;
}

bool intersectSegmentPlaneParam(const VxLineSegment& seg, const VxPlane& plane, float* t, float x) {
    const VxVector4 dv = vxSub3(seg.p1, seg.p0);
    const float len2 = vxLengthSq3(dv);
    const VxVector4 u = vxNormalize3(dv);
    const float d = vxDot3(plane.normal, u);
    if (std::fabs(d) < kVxShapePlaneParallel) {
        if (t) *t = kVxFloatMax;
        return false;
    }
    const float tt = -planeSide(plane, seg.p0) / d;
    if (t) *t = tt;
    return tt >= 0.0f && len2 + x >= tt * tt;
}

bool intersectRayPlane(const VxRay& ray, const VxPlane& plane, float* t) {
    const float d = vxDot3(plane.normal, ray.dir);
    if (std::fabs(d) < kVxShapePlaneParallel) {
        if (t) *t = kVxFloatMax;
        return false;
    }
    const float tt = -planeSide(plane, ray.from) / d;
    if (t) *t = tt;
    return tt >= 0.0f;
}

// --- triangle casts -----------------------------------------------------------------------

bool intersectSegmentTriangle(const VxTriangle& tri, const VxLineSegment& seg, VxVector4* point, float* t) {
    if (t) *t = 0.0f;
    const VxVector4 n = vxTriangleNormal(tri);
    const VxVector4 dv = vxSub3(seg.p1, seg.p0);
    const float len2 = vxLengthSq3(dv);
    const VxVector4 u = vxNormalize3(dv);
    const float v = vxDot3(n, u);
    const float s0 = triangleSide(tri, n, seg.p0);
    if (std::fabs(v) >= kVxShapePlaneParallel) {
        const float tt = -s0 / v;
        if (t) *t = tt;
        if (!(tt >= 0.0f && len2 + kVxEpsilon >= tt * tt)) return false;
        const VxVector4 p = vxMad3(seg.p0, u, tt);
        if (point) *point = p;
        return vxTriangleInside(tri, n, p);
    }
    // Parallel to the plane.
    if (t) *t = kVxFloatMax;
    if (std::fabs(s0) >= kVxShapeParallel) return false;
    // Lying in the plane: a crossing with an edge, else an end inside.
    const VxLineSegment edges[3] = {{tri.p0, tri.p1}, {tri.p1, tri.p2}, {tri.p0, tri.p2}};
    for (const VxLineSegment& e : edges) {
        float ts;
        if (segmentSegmentClosest(seg, e, &ts, nullptr, kVxShapeParallel) < kVxShapeParallel) {
            if (point) *point = vxMad3(seg.p0, u, ts);
            return true;
        }
    }
    if (vxTriangleInside(tri, n, seg.p0)) {
        if (point) *point = VxVector4{seg.p0.x, seg.p0.y, seg.p0.z, 0.0f};
        return true;
    }
    if (vxTriangleInside(tri, n, seg.p1)) {
        if (point) *point = VxVector4{seg.p1.x, seg.p1.y, seg.p1.z, 0.0f};
        return true;
    }
    return false;
}

namespace {

// The inside test of one weight w = wN / det of the hit (see below):
// w |c| >= -0.01, that is w >= 0 or w^2 |c|^2 <= 0.0001, held without the
// division as wN det >= 0 or wN^2 |c|^2 <= 0.0001 det^2 (bound).
inline bool rayWeightInside(float wN, float det, float cl2, float bound) {
    return wN * det >= 0.0f || wN * wN * cl2 <= bound;
}

}  // namespace

bool intersectRayTriangleBaseline(const VxTriangle& tri, const VxRay& ray, VxVector4* point, float* t) {
    // With c = e1 x e2 the unnormalised normal, the plane test |n . dir| >=
    // 0.00001 is |c . dir| >= 0.00001 |c| (compared as squares), and the
    // plane distance -(n . (from - p0)) / (n . dir) is (c . s) / det with
    // s = from - p0 and det = e1 . (dir x e2) = -(c . dir). The inside test's
    // edge values ((b - a) x (p - a)) . n come from the triple products of
    // the barycentric weights of the hit: with p = p0 + wu e1 + wv e2, the
    // edge p2 -> p0 gives wu |c|, p0 -> p1 gives wv |c| and p1 -> p2 gives
    // (1 - wu - wv) |c|, each held against the tolerance. The weights stay
    // scaled by det (wu det = s . (dir x e2), wv det = dir . (s x e1)): the
    // first is known with the plane test, without waiting for the division,
    // and a ray that passes beside it leaves before the third cross product.
    const VxVector4 e1 = vxSub3(tri.p1, tri.p0), e2 = vxSub3(tri.p2, tri.p0);
    const VxVector4 pv = vxCross3(ray.dir, e2);
    const VxVector4 c = vxCross3(e1, e2);
    const float det = vxDot3(e1, pv);
    const float cl2 = vxDot3(c, c);
    const float det2 = det * det;
    if (!(cl2 >= kVxEpsilon * kVxEpsilon) || !(det2 >= kVxShapePlaneParallel * kVxShapePlaneParallel * cl2)) {
        if (t) *t = kVxFloatMax;
        return false;
    }
    const VxVector4 s = vxSub3(ray.from, tri.p0);
    const float tt = vxDot3(s, c) / det;
    if (t) *t = tt;
    if (tt < 0.0f) return false;
    if (point) *point = vxMad3(ray.from, ray.dir, tt);
    const float bound = det2 * (kVxShapeTriangleInside * kVxShapeTriangleInside);
    const float wuN = vxDot3(s, pv);
    if (!rayWeightInside(wuN, det, cl2, bound)) return false;
    const float wvN = vxDot3(ray.dir, vxCross3(s, e1));
    return rayWeightInside(wvN, det, cl2, bound) && rayWeightInside(det - wuN - wvN, det, cl2, bound);
}

namespace {

#if defined(__x86_64__) || defined(__i386__)
// The same cast on vectors for processors with the 256-bit-era
// instructions: the first two cross products at once in the halves of a
// 256-bit vector (dir x e2 beside e1 x e2), each as yzx(a * yzx(b) -
// yzx(a) * b), which takes the products of vxCross3 in its order; four dot
// products from the lane products of two 256-bit vectors, interleaved and
// summed (x + y) + z as vxDot3 sums; the third cross product on 128 bits
// once the first weight has passed. Every value comes from the operations
// of the plain form in their order, so the results are the same bits; fused
// multiply-adds stay off, as they would round differently.
#define QEL_CAST_WIDE __attribute__((target("avx2")))

QEL_CAST_WIDE inline __m128 laneYzx(__m128 a) { return _mm_permute_ps(a, _MM_SHUFFLE(3, 0, 2, 1)); }
QEL_CAST_WIDE inline __m256 laneYzx(__m256 a) { return _mm256_permute_ps(a, _MM_SHUFFLE(3, 0, 2, 1)); }
QEL_CAST_WIDE inline __m256 bothHalves(const VxVector4& v) {
    return _mm256_broadcast_ps(reinterpret_cast<const __m128*>(&v.x));
}

QEL_CAST_WIDE bool rayTriangleWide(const VxTriangle& tri, const VxRay& ray, VxVector4* point, float* t) {
    const __m256 p0 = bothHalves(tri.p0);
    const __m256 e12 = _mm256_sub_ps(_mm256_loadu_ps(&tri.p1.x), p0);  // e1 | e2 (p1, p2 side by side)
    const __m256 e22 = _mm256_sub_ps(bothHalves(tri.p2), p0);
    const __m256 ss = _mm256_sub_ps(bothHalves(ray.from), p0);
    const __m128 dir = _mm_loadu_ps(&ray.dir.x);
    const __m128 e1 = _mm256_castps256_ps128(e12);
    const __m256 de1 = _mm256_insertf128_ps(_mm256_castps128_ps256(dir), e1, 1);
    const __m256 de1r = laneYzx(de1);
    const __m256 pc = laneYzx(_mm256_sub_ps(_mm256_mul_ps(de1, laneYzx(e22)), _mm256_mul_ps(de1r, e22)));  // pv | c
    const __m256 m1 = _mm256_mul_ps(_mm256_blend_ps(e12, pc, 0xF0), pc);  // e1 . pv | c . c
    const __m256 m2 = _mm256_mul_ps(ss, pc);  // s . pv | s . c
    const __m256 lo = _mm256_unpacklo_ps(m1, m2), hi = _mm256_unpackhi_ps(m1, m2);
    const __m256 dots = _mm256_add_ps(_mm256_add_ps(lo, _mm256_permute_ps(lo, _MM_SHUFFLE(3, 2, 3, 2))), hi);
    const __m128 dotsLo = _mm256_castps256_ps128(dots);  // det, wu det
    const __m128 dotsHi = _mm256_extractf128_ps(dots, 1);  // |c|^2, c . s
    const float det = _mm_cvtss_f32(dotsLo), cl2 = _mm_cvtss_f32(dotsHi);
    const float det2 = det * det;
    if (!(cl2 >= kVxEpsilon * kVxEpsilon) || !(det2 >= kVxShapePlaneParallel * kVxShapePlaneParallel * cl2)) {
        if (t) *t = kVxFloatMax;
        return false;
    }
    const float tt = _mm_cvtss_f32(_mm_movehdup_ps(dotsHi)) / det;
    if (t) *t = tt;
    if (tt < 0.0f) return false;
    if (point) {
        const __m128 p = _mm_add_ps(_mm_loadu_ps(&ray.from.x), _mm_mul_ps(dir, _mm_set1_ps(tt)));
        _mm_storeu_ps(&point->x, _mm_blend_ps(p, _mm_setzero_ps(), 8));  // w 0
    }
    const float bound = det2 * (kVxShapeTriangleInside * kVxShapeTriangleInside);
    const float wuN = _mm_cvtss_f32(_mm_movehdup_ps(dotsLo));
    if (!rayWeightInside(wuN, det, cl2, bound)) return false;
    const __m128 s = _mm256_castps256_ps128(ss);
    const __m128 qv = laneYzx(_mm_sub_ps(_mm_mul_ps(s, _mm256_extractf128_ps(de1r, 1)), _mm_mul_ps(laneYzx(s), e1)));
    const __m128 m3 = _mm_mul_ps(dir, qv);
    const float wvN = _mm_cvtss_f32(_mm_add_ss(_mm_add_ss(m3, _mm_movehdup_ps(m3)), _mm_movehl_ps(m3, m3)));
    return rayWeightInside(wvN, det, cl2, bound) && rayWeightInside(det - wuN - wvN, det, cl2, bound);
}
#undef QEL_CAST_WIDE
#endif

bool rayTriangleChoose(const VxTriangle& tri, const VxRay& ray, VxVector4* point, float* t);

using RayTriangleFn = bool (*)(const VxTriangle&, const VxRay&, VxVector4*, float*);
// Chosen at the first cast (constant-initialised, so casts during static
// initialisation choose too).
std::atomic<RayTriangleFn> gRayTriangle{rayTriangleChoose};

bool rayTriangleChoose(const VxTriangle& tri, const VxRay& ray, VxVector4* point, float* t) {
#if defined(__x86_64__) || defined(__i386__)
    const RayTriangleFn chosen = platform::cpuFeatures().avx2 ? rayTriangleWide : intersectRayTriangleBaseline;
#else
    const RayTriangleFn chosen = intersectRayTriangleBaseline;
#endif
    gRayTriangle.store(chosen, std::memory_order_relaxed);
    return chosen(tri, ray, point, t);
}

}  // namespace

bool intersectRayTriangle(const VxTriangle& tri, const VxRay& ray, VxVector4* point, float* t) {
    return gRayTriangle.load(std::memory_order_relaxed)(tri, ray, point, t);
}

bool intersectRayYTriangle(const VxRayY& ray, const VxTriangle& tri, float* t, VxHitResult* rayResult,
                           VxHitResult* triResult) {
    VxVector4 n = vxTriangleNormal(tri);
    const float dn = ray.dir * n.y;
    if (std::fabs(dn) < kVxShapePlaneParallel) return false;
    const VxVector4 from{ray.from.x, ray.from.y, ray.from.z, 0.0f};
    const float m = vxDot3(n, from) - vxDot3(n, tri.p0);
    const float tt = -m / dn;
    if (tt < 0.0f) return false;
    if (t) *t = tt;
    if (m < 0.0f) n = vxScale(n, -1.0f);
    // Edge test in the XZ plane; only upward-facing triangles can pass.
    const VxVector4* v[3] = {&tri.p0, &tri.p1, &tri.p2};
    for (int i = 0; i < 3; ++i) {
        const VxVector4& a = *v[i];
        const VxVector4& b = *v[(i + 1) % 3];
        if ((from.x - a.x) * (b.z - a.z) - (from.z - a.z) * (b.x - a.x) < 0.0f) return false;
    }
    const VxVector4 hit{from.x, from.y + ray.dir * tt, from.z, 0.0f};
    if (rayResult) rayResult->setHitResult(hit, vxScale(n, -1.0f), 0.0f, tt, 1);
    if (triResult) triResult->setHitResult(hit, n, 0.0f, tt, 1);
    return true;
}

bool testSegmentTriangle(const VxTriangle& tri, const VxLineSegment& seg) {
    return intersectSegmentTriangle(tri, seg, nullptr, nullptr);
}

bool testSegmentTriangle(const VxTriangle& tri, const VxLineSegment& seg, VxVector4* point) {
    return intersectSegmentTriangle(tri, seg, point, nullptr);
}

bool testRayTriangle(const VxTriangle& tri, const VxRay& ray) {
    return intersectRayTriangle(tri, ray, nullptr, nullptr);
}

bool testRayYTriangle(const VxRayY& ray, const VxTriangle& tri) { return intersectRayYTriangle(ray, tri); }

bool testTriangleLine(const VxTriangle& tri, const VxLine& line) {
    const VxVector4 n = vxTriangleNormal(tri);
    const float v = vxDot3(n, line.dir);
    // Parallel, whether in the plane or off it: no hit.
    if (std::fabs(v) < kVxShapePlaneParallel) return false;
    return vxTriangleInside(tri, n, vxMad3(line.from, line.dir, -triangleSide(tri, n, line.from) / v));
}

bool testTriangleContainsPoint(const VxTriangle& tri, const VxVector4& point, bool checkPlane, float planeTolerance) {
    const VxVector4 n = vxTriangleNormal(tri);
    if (checkPlane && std::fabs(vxDot3(n, point) - vxDot3(n, tri.p0)) > planeTolerance) return false;
    return vxTriangleInside(tri, n, point);
}
