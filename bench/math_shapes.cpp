// Shape-test kernels, each side by side with a textbook single-precision
// reference written here: segment-segment closest points and point-triangle
// closest point after Ericson (Real-Time Collision Detection, 5.1.9 and
// 5.1.5), and the Moller-Trumbore ray/triangle test. Inputs are 1024 random
// records within +-10 units (fixed seed); ns_per_call is the time per query.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "engine/math/VxCast.h"
#include "engine/math/VxDistance.h"

namespace {

// Runs the engine's shape queries and the local references over the same generated records, so
// that a pair of timings differs by the routine alone. The records are built once, on the first
// call of inputs(), which each benchmark makes before its timed loop. Results are summed or
// counted and passed to DoNotOptimize to keep the calls alive. The ray benchmarks also report
// their hit share, which shows whether the routines agree on how many rays hit.
constexpr int kInputs = 1024;

struct Inputs {
    std::vector<VxLineSegment> segA, segB;
    std::vector<VxTriangle> tris;
    std::vector<VxVector4> points;
    std::vector<VxRay> rays;
};

VxVector4 randomPoint(std::mt19937& g) {
    std::uniform_real_distribution<float> d(-10.0f, 10.0f);
    return VxVector4{d(g), d(g), d(g), 0.0f};
}

const Inputs& inputs() {
    // Built once and shared by all the benchmarks. The values depend on the order of the draws
    // from g, so adding or moving a randomPoint call changes the records that follow it.
    static const Inputs in = [] {
        Inputs r;
        std::mt19937 g(4357);
        for (int i = 0; i < kInputs; ++i) {
            r.segA.push_back({randomPoint(g), randomPoint(g)});
            r.segB.push_back({randomPoint(g), randomPoint(g)});
            r.tris.push_back({randomPoint(g), randomPoint(g), randomPoint(g)});
            r.points.push_back(randomPoint(g));
            // Rays aimed near the triangle's centroid so that about half hit.
            const VxTriangle& t = r.tris.back();
            const VxVector4 from = randomPoint(g);
            // The aim point is the centroid moved by up to 3 units per axis (0.3 of a point within
            // 10). The direction is normalised, so a hit's t is a distance in units.
            const VxVector4 aim =
                vxAdd(vxScale(vxAdd(vxAdd(t.p0, t.p1), t.p2), 1.0f / 3.0f), vxScale(randomPoint(g), 0.3f));
            r.rays.push_back({from, vxNormalize3(vxSub(aim, from))});
        }
        return r;
    }();
    return in;
}

void perCall(benchmark::State& state) {
    // Call this after the timed loop: before the loop starts, state.iterations() is still 0.
    state.counters["ns_per_call"] = benchmark::Counter(static_cast<double>(state.iterations()) * kInputs,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// --- references -------------------------------------------------------------------------

float refSegmentSegment(const VxLineSegment& a, const VxLineSegment& b) {
    const VxVector4 d1 = vxSub(a.p1, a.p0), d2 = vxSub(b.p1, b.p0), r = vxSub(a.p0, b.p0);
    const float aa = vxDot3(d1, d1), e = vxDot3(d2, d2), f = vxDot3(d2, r);
    float s, t;
    // aa and e are squared lengths. Segments this short are treated as points, which keeps both
    // values out of the divisions below.
    if (aa <= 1e-7f && e <= 1e-7f) return vxDot3(r, r);
    if (aa <= 1e-7f) {
        s = 0.0f;
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = vxDot3(d1, r);
        if (e <= 1e-7f) {
            t = 0.0f;
            s = std::clamp(-c / aa, 0.0f, 1.0f);
        } else {
            const float bb = vxDot3(d1, d2), denom = aa * e - bb * bb;
            // Parallel segments give a denom of 0. Their closest pair is not unique, so s may
            // start at 0 and t is derived from it.
            s = denom != 0.0f ? std::clamp((bb * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (bb * s + f) / e;
            // Moving t back to an end of b changes which point of a is nearest, so s has to be
            // solved again for that end.
            if (t < 0.0f) {
                t = 0.0f;
                s = std::clamp(-c / aa, 0.0f, 1.0f);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = std::clamp((bb - c) / aa, 0.0f, 1.0f);
            }
        }
    }
    const VxVector4 d = vxSub(vxAdd(a.p0, vxScale(d1, s)), vxAdd(b.p0, vxScale(d2, t)));
    return vxDot3(d, d);
}

// Returns the squared distance from p. The tests go through the regions around the triangle,
// corners and edges first, and return at the first that contains p; the face case at the end
// relies on all of them having failed.
float refPointTriangle(const VxTriangle& tri, const VxVector4& p) {
    const VxVector4 &a = tri.p0, &b = tri.p1, &c = tri.p2;
    const VxVector4 ab = vxSub(b, a), ac = vxSub(c, a), ap = vxSub(p, a);
    auto d2 = [&](const VxVector4& q) {
        const VxVector4 v = vxSub(p, q);
        return vxDot3(v, v);
    };
    const float d1 = vxDot3(ab, ap), d2v = vxDot3(ac, ap);
    if (d1 <= 0.0f && d2v <= 0.0f) return d2(a);
    const VxVector4 bp = vxSub(p, b);
    const float d3 = vxDot3(ab, bp), d4 = vxDot3(ac, bp);
    if (d3 >= 0.0f && d4 <= d3) return d2(b);
    const float vc = d1 * d4 - d3 * d2v;
    // The two sign conditions on d1 and d3 put the quotient within [0, 1]. For a=(0,0,0),
    // b=(4,0,0), c=(0,4,0) and p=(1,-2,0), d1 is 4 and d3 is -12, so the nearest point lies 4/16
    // along ab, at (1,0,0), and the result is 4.
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) return d2(vxAdd(a, vxScale(ab, d1 / (d1 - d3))));
    const VxVector4 cp = vxSub(p, c);
    const float d5 = vxDot3(ab, cp), d6 = vxDot3(ac, cp);
    if (d6 >= 0.0f && d5 <= d6) return d2(c);
    const float vb = d5 * d2v - d1 * d6;
    if (vb <= 0.0f && d2v >= 0.0f && d6 <= 0.0f) return d2(vxAdd(a, vxScale(ac, d2v / (d2v - d6))));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
        return d2(vxAdd(b, vxScale(vxSub(c, b), (d4 - d3) / ((d4 - d3) + (d5 - d6)))));
    // va, vb and vc are unscaled barycentric weights. For the same triangle and p=(1,1,3) they are
    // 128, 64 and 64, giving the point (1,1,0) and the result 9.
    const float denom = 1.0f / (va + vb + vc);
    return d2(vxAdd(a, vxAdd(vxScale(ab, vb * denom), vxScale(ac, vc * denom))));
}

// Triangles are hit from both sides, as the test on det uses its absolute value. For the triangle
// (0,0,0), (4,0,0), (0,4,0) and a ray from (1,1,5) along -z, det is 16, u and v are 0.25 and t is
// 5.
bool refRayTriangle(const VxTriangle& tri, const VxRay& ray, float* t) {
    const VxVector4 e1 = vxSub(tri.p1, tri.p0), e2 = vxSub(tri.p2, tri.p0);
    const VxVector4 p = vxCross3(ray.dir, e2);
    const float det = vxDot3(e1, p);
    // A det near 0 means that the ray runs along the triangle's plane or that the triangle has no
    // area; no division is done then.
    if (std::fabs(det) < 1e-8f) return false;
    const float inv = 1.0f / det;
    const VxVector4 s = vxSub(ray.from, tri.p0);
    const float u = vxDot3(s, p) * inv;
    if (u < 0.0f || u > 1.0f) return false;
    const VxVector4 q = vxCross3(s, e1);
    const float v = vxDot3(ray.dir, q) * inv;
    if (v < 0.0f || u + v > 1.0f) return false;
    *t = vxDot3(e2, q) * inv;
    // t has been written by now even if the plane lies behind the origin and the result is false,
    // while the earlier returns leave it untouched. Read it only after a true result.
    return *t >= 0.0f;
}

// --- benchmarks --------------------------------------------------------------------------

void BM_SegmentSegmentClosest(benchmark::State& state) {
    const Inputs& in = inputs();
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i < kInputs; ++i) {
            float ta, tb;
            sum += segmentSegmentClosest(in.segA[i], in.segB[i], &ta, &tb, 0.001f);
        }
        benchmark::DoNotOptimize(sum);
    }
    perCall(state);
}
void BM_SegmentSegmentReference(benchmark::State& state) {
    const Inputs& in = inputs();
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i < kInputs; ++i) sum += refSegmentSegment(in.segA[i], in.segB[i]);
        benchmark::DoNotOptimize(sum);
    }
    perCall(state);
}

void BM_PointTriangleDistanceSq(benchmark::State& state) {
    const Inputs& in = inputs();
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i < kInputs; ++i) sum += pointTriangleDistanceSq(in.tris[i], in.points[i]);
        benchmark::DoNotOptimize(sum);
    }
    perCall(state);
}
void BM_PointTriangleReference(benchmark::State& state) {
    const Inputs& in = inputs();
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i < kInputs; ++i) sum += refPointTriangle(in.tris[i], in.points[i]);
        benchmark::DoNotOptimize(sum);
    }
    perCall(state);
}

void BM_IntersectRayTriangle(benchmark::State& state) {
    const Inputs& in = inputs();
    int hits = 0;
    for (auto _ : state) {
        // Cleared per pass, so that hit_fraction after the loop is that of a single pass over the
        // records.
        hits = 0;
        for (int i = 0; i < kInputs; ++i) {
            VxVector4 p;
            float t;
            hits += intersectRayTriangle(in.tris[i], in.rays[i], &p, &t);
        }
        benchmark::DoNotOptimize(hits);
    }
    perCall(state);
    state.counters["hit_fraction"] = static_cast<double>(hits) / kInputs;
}
void BM_RayTriangleReference(benchmark::State& state) {
    const Inputs& in = inputs();
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (int i = 0; i < kInputs; ++i) {
            float t;
            hits += refRayTriangle(in.tris[i], in.rays[i], &t);
        }
        benchmark::DoNotOptimize(hits);
    }
    perCall(state);
    state.counters["hit_fraction"] = static_cast<double>(hits) / kInputs;
}

// The reference as the engine's routine is reached: one call per test from
// outside the loop's unit, so that neither side is folded into the loop.
__attribute__((noinline)) bool refRayTriangleCalled(const VxTriangle& tri, const VxRay& ray, float* t) {
    return refRayTriangle(tri, ray, t);
}
void BM_RayTriangleReferenceCalled(benchmark::State& state) {
    const Inputs& in = inputs();
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (int i = 0; i < kInputs; ++i) {
            float t;
            hits += refRayTriangleCalled(in.tris[i], in.rays[i], &t);
        }
        benchmark::DoNotOptimize(hits);
    }
    perCall(state);
    state.counters["hit_fraction"] = static_cast<double>(hits) / kInputs;
}

BENCHMARK(BM_SegmentSegmentClosest);
BENCHMARK(BM_SegmentSegmentReference);
BENCHMARK(BM_PointTriangleDistanceSq);
BENCHMARK(BM_PointTriangleReference);
BENCHMARK(BM_IntersectRayTriangle);
BENCHMARK(BM_RayTriangleReference);
BENCHMARK(BM_RayTriangleReferenceCalled);

}  // namespace

BENCHMARK_MAIN();
