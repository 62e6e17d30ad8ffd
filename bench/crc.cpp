// Checksum throughput: our CRC-32 (the carry-less multiply where the
// processor has it) against zlib's and against its own table path, and
// CRC-32C through the processor's instruction against its table path. The
// 384-byte row is a datagram of the transport.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "engine/core/VxCrc.h"

namespace {

const std::vector<u8>& input() {
    static const std::vector<u8> bytes = [] {
        std::mt19937 rng(1234u);
        std::vector<u8> v(1u << 20);
        for (auto& b : v) b = static_cast<u8>(rng());
        return v;
    }();
    return bytes;
}

template <class Fn>
void run(benchmark::State& state, Fn fn) {
    const size_t n = static_cast<size_t>(state.range(0));
    const u8* p = input().data();
    for (auto _ : state) {
        u32 c = fn(p, n);
        benchmark::DoNotOptimize(c);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}

void BM_Crc32(benchmark::State& state) {
    state.SetLabel(crc32UsesHardware() ? "carry-less multiply" : "table");
    run(state, [](const u8* p, size_t n) { return crc32(p, n, 0xFFFFFFFFu); });
}
void BM_Crc32Table(benchmark::State& state) {
    run(state, [](const u8* p, size_t n) { return crc32Table(p, n, 0xFFFFFFFFu); });
}
void BM_Crc32Zlib(benchmark::State& state) {
    run(state, [](const u8* p, size_t n) { return static_cast<u32>(::crc32_z(0uL, p, n)); });
}
void BM_Crc32c(benchmark::State& state) {
    state.SetLabel(crc32cUsesHardware() ? "instruction" : "table");
    run(state, [](const u8* p, size_t n) { return crc32c(p, n, 0xFFFFFFFFu); });
}
void BM_Crc32cTable(benchmark::State& state) {
    run(state, [](const u8* p, size_t n) { return crc32cTable(p, n, 0xFFFFFFFFu); });
}

#define QEL_CRC_SIZES ->Arg(64)->Arg(384)->Arg(4 << 10)->Arg(1 << 20)
BENCHMARK(BM_Crc32) QEL_CRC_SIZES;
BENCHMARK(BM_Crc32Table) QEL_CRC_SIZES;
BENCHMARK(BM_Crc32Zlib) QEL_CRC_SIZES;
BENCHMARK(BM_Crc32c) QEL_CRC_SIZES;
BENCHMARK(BM_Crc32cTable) QEL_CRC_SIZES;

}  // namespace

BENCHMARK_MAIN();
