// The area system's two costly moments: building the area tree from a class
// registry of 500 area classes (the area system's construction, which makes
// and deletes one instance of each class), and one change of the area stack
// across a six-level path, where every level of the old path is ended and
// deleted and every level of the new one created.
//
// frame_share is the time of one as a fraction of the satellite's 33.3 ms
// frame.
//
// The "DEBUG library" warning concerns Debian's build of the benchmark
// library itself, not this program.

#include <benchmark/benchmark.h>

#include <memory>

#include "engine/scene/sArea.h"
#include "testing/AreaClasses.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 30.0;

void setFrameShare(benchmark::State& state) {
    state.counters["frame_share"] =
        benchmark::Counter(kFrameSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BuildTree500(benchmark::State& state) {
    testing_area::DynamicAreaClasses classes(500, false);
    for (auto _ : state) {
        auto areas = std::make_unique<sArea>();
        benchmark::DoNotOptimize(areas->getNodeCount());
    }
    setFrameShare(state);
}
BENCHMARK(BM_BuildTree500)->Unit(benchmark::kMicrosecond);

void BM_ChangeSixLevelPath(benchmark::State& state) {
    testing_area::DynamicAreaClasses first(6, true, "aPathA");
    testing_area::DynamicAreaClasses second(6, true, "aPathB");
    sArea areas;
    const VxDTI* targets[2] = {first.get(5), second.get(5)};
    areas.changeArea(targets[1]);
    u32 next = 0;
    for (auto _ : state) {
        areas.changeArea(targets[next]);
        next ^= 1;
    }
    if (areas.getDepth() != 6) state.SkipWithError("the stack is not six levels deep");
    setFrameShare(state);
}
BENCHMARK(BM_ChangeSixLevelPath);

}  // namespace

BENCHMARK_MAIN();
