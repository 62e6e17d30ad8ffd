// Sine-table look-up against the C library's sinf/cosf, and the frustum's
// sphere test. Each look-up benchmark also reports the largest absolute
// difference from the library over a sweep of its angles (max_abs_err).

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/math/VxFrustum.h"
#include "engine/math/VxSinTable.h"

namespace {

// Times tableSin, tableCos and the library's float sine and cosine over one shared list of 4,096
// angles, and frustumTestSphere over 1,024 generated spheres. Each benchmark folds its results
// into a sum or count handed to DoNotOptimize, so the calls cannot be dropped as unused. The table
// variants add an untimed error sweep after their loop.
constexpr int kAngles = 4096;

const std::vector<float>& sweepAngles() {
    static const std::vector<float> angles = [] {
        std::vector<float> a(kAngles);
        // Irregular spacing over [-50, 50) radians so that no pattern lines up with the table steps.
        for (int i = 0; i < kAngles; ++i)
            a[i] = -50.0f + 100.0f * static_cast<float>(i) / kAngles + 0.000123f * (i % 7);
        return a;
    }();
    return angles;
}

// Both functions are template arguments, so each pair gets its own instance with direct calls.
// Steps of 0.0001 give 2,000,000 angles over a range twice as wide as the timed one.
template <float (*Fast)(float), float (*Reference)(float)>
float maxAbsError() {
    float worst = 0.0f;
    for (int i = -1000000; i < 1000000; ++i) {
        const float a = static_cast<float>(i) * 0.0001f;  // [-100, 100) radians
        worst = std::fmax(worst, std::fabs(Fast(a) - Reference(a)));
    }
    return worst;
}

float libSin(float a) { return std::sin(a); }
float libCos(float a) { return std::cos(a); }

template <float (*F)(float)>
void runSweep(benchmark::State& state) {
    const std::vector<float>& angles = sweepAngles();
    for (auto _ : state) {
        float sum = 0.0f;
        for (float a : angles) sum += F(a);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kAngles);
    // kIsRate divides the count by the elapsed time and kInvert flips it to seconds per call:
    // 1,000 iterations taking 8.192 ms are 4,096,000 calls, or 2e-9 s each.
    state.counters["ns_per_call"] = benchmark::Counter(static_cast<double>(state.iterations()) * kAngles,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_TableSin(benchmark::State& state) {
    runSweep<tableSin>(state);
    // The library may call a benchmark function several times while it settles on an iteration
    // count; the static keeps the two-million-step sweep to one run per process.
    static const float err = maxAbsError<tableSin, libSin>();
    state.counters["max_abs_err"] = err;
}
void BM_LibSinf(benchmark::State& state) { runSweep<libSin>(state); }
void BM_TableCos(benchmark::State& state) {
    runSweep<tableCos>(state);
    static const float err = maxAbsError<tableCos, libCos>();
    state.counters["max_abs_err"] = err;
}
void BM_LibCosf(benchmark::State& state) { runSweep<libCos>(state); }

BENCHMARK(BM_TableSin);
BENCHMARK(BM_LibSinf);
BENCHMARK(BM_TableCos);
BENCHMARK(BM_LibCosf);

// Spheres scattered in and around a 90-degree frustum, about half of them visible.
void runFrustumSphere(benchmark::State& state, bool farPlane) {
    VxFrustum frustum;
    if (farPlane)
        frustum.frustumFromFovFar(1.5707964f, 1.5f, 1.0f, 100.0f);
    else
        frustum.frustumFromFov(1.5707964f, 1.5f, 1.0f);
    constexpr int kSpheres = 1024;
    std::vector<VxSphere> spheres(kSpheres);
    unsigned seed = 12345;
    auto next = [&seed] {
        // Unsigned arithmetic wraps modulo 2^32, and the fixed seed gives both frustum benchmarks
        // the same spheres. The shift keeps 24 bits, which a float holds exactly, so the result
        // lies in [0, 1) and cannot round up to 1.
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (VxSphere& s : spheres)
        s.pos = VxVector4{next() * 240 - 120, next() * 160 - 80, -next() * 130 + 10, next() * 3};
    int visible = 0;
    for (auto _ : state) {
        // Reset per pass, so that visible_share describes one pass and not a total over the
        // iterations.
        visible = 0;
        for (const VxSphere& s : spheres) visible += frustum.frustumTestSphere(s) ? 1 : 0;
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * kSpheres);
    state.counters["ns_per_call"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSpheres,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["visible_share"] = static_cast<double>(visible) / kSpheres;
}

void BM_FrustumSphere(benchmark::State& state) { runFrustumSphere(state, true); }
void BM_FrustumSphereNoFar(benchmark::State& state) { runFrustumSphere(state, false); }

BENCHMARK(BM_FrustumSphere);
BENCHMARK(BM_FrustumSphereNoFar);

}  // namespace

BENCHMARK_MAIN();
