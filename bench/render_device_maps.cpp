// Writing 4 MB into a vertex buffer through each map path of the device
// objects on the null device, against memcpy of the same 4 MB:
//   dynamic discard  a dynamic buffer mapped straight (mode 3)
//   shadow update    a static buffer: a CPU block, uploaded in one update on unmap
//   staging trip     a read-write map: a staging copy made, mapped and copied back
// Printed at the end as each path's time over memcpy's (1.0: as fast as a
// plain copy), the medians when run with --benchmark_repetitions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/RenderBench.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/sRender.h"
#include "platform/gpu/NullDevice.h"

namespace {

constexpr u32 kBytes = 4u << 20;

const std::vector<u8>& source() {
    static const std::vector<u8> bytes = [] {
        std::vector<u8> v(kBytes);
        for (u32 i = 0; i < kBytes; ++i) v[i] = static_cast<u8>(i * 7 + (i >> 12));
        return v;
    }();
    return bytes;
}

void mapPath(benchmark::State& state, s32 usage, u32 mode) {
    renderbench::NullRenderer r;
    nDraw::VertexBuffer* buffer = new nDraw::VertexBuffer(kBytes, usage, nullptr);
    const u8* from = source().data();
    for (auto _ : state) {
        void* p = buffer->map(mode);
        if (!p) {
            state.SkipWithError("the map failed");
            break;
        }
        memcpy(p, from, kBytes);
        buffer->unmap();
        benchmark::ClobberMemory();
    }
    if (r.device->misuseTotal() != 0) state.SkipWithError("the maps misused the device");
    buffer->release();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
}

void BM_DynamicDiscard(benchmark::State& state) { mapPath(state, nDraw::Buffer::USAGE_DYNAMIC, 3); }
void BM_ShadowUpdate(benchmark::State& state) { mapPath(state, nDraw::Buffer::USAGE_STATIC, 3); }
void BM_StagingTrip(benchmark::State& state) { mapPath(state, nDraw::Buffer::USAGE_STATIC, 0); }

void BM_Memcpy(benchmark::State& state) {
    std::vector<u8> to(kBytes);
    const u8* from = source().data();
    for (auto _ : state) {
        memcpy(to.data(), from, kBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
}

BENCHMARK(BM_DynamicDiscard)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShadowUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StagingTrip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);

void printRatios(const renderbench::MedianReporter& reporter) {
    const double reference = reporter.median("BM_Memcpy");
    if (reference <= 0) return;
    std::printf("\nWriting 4 MB through each map path, time over memcpy of 4 MB (medians of the runs):\n");
    for (const char* name : {"BM_DynamicDiscard", "BM_ShadowUpdate", "BM_StagingTrip"})
        if (const double t = reporter.median(name); t > 0) std::printf("  %-18s %6.2f\n", name + 3, t / reference);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    renderbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(reporter);
    benchmark::Shutdown();
    return 0;
}
