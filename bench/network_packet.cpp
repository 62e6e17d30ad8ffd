// Datagram finalising and checking (padding, keyed digest, scramble, then
// descramble and digest again) for a 512-byte datagram, against zlib's
// crc32 run over the same bytes twice; and the scramble alone over a full
// 768-byte datagram in sixteen lanes of 256-bit registers (where the
// processor has them) beside the eight lanes of 128-bit ones, in the same
// run.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

#include "engine/network/BitWriter.h"
#include "engine/network/PacketWriter.h"
#include "platform/sys/Cpu.h"

namespace {

constexpr u32 kDatagram = 512;

const std::vector<u8>& body() {
    static const std::vector<u8> bytes = [] {
        std::mt19937 rng(77u);
        std::vector<u8> v(kDatagram - 4);
        for (auto& b : v) b = static_cast<u8>(rng());
        return v;
    }();
    return bytes;
}

void BM_PacketFinalizeAndCheck(benchmark::State& state) {
    std::vector<u8> received(kDatagram);
    u32 pad = 1;
    for (auto _ : state) {
        nNetwork::PacketWriter writer(kDatagram);
        {
            BitWriter bits(writer.getStream());
            bits.writeBytes(body().data(), static_cast<u32>(body().size()));
        }
        const u32 length = writer.finalize(pad++, nNetwork::kPacketFormatTag);
        std::memcpy(received.data(), writer.getData(), length);
        nNetwork::PacketReader reader(received.data(), length);
        const bool ok = reader.check(nNetwork::kPacketFormatTag);
        benchmark::DoNotOptimize(ok);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kDatagram);
}

void BM_ZlibCrc32Twice(benchmark::State& state) {
    std::vector<u8> bytes(kDatagram);
    std::memcpy(bytes.data() + 4, body().data(), body().size());
    for (auto _ : state) {
        uLong a = ::crc32_z(0uL, bytes.data(), kDatagram);
        uLong b = ::crc32_z(0uL, bytes.data(), kDatagram);
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kDatagram);
}

// wide:1 the processor's own vectors, wide:0 without the 256-bit ones.
void BM_PacketScramble(benchmark::State& state) {
    platform::CpuFeatures features = platform::cpuFeatures();
    const bool wide = state.range(0) != 0;
    if (wide && !features.avx2) {
        state.SkipWithError("no 256-bit vectors on this processor");
        return;
    }
    features.avx2 = wide;
    platform::overrideCpuFeaturesForTest(&features);
    constexpr u32 kFull = 768;
    std::vector<u8> bytes(kFull);
    std::memcpy(bytes.data() + 4, body().data(), body().size());
    u32 seed = 1;
    for (auto _ : state) {
        bytes[0] = static_cast<u8>(seed);
        bytes[1] = static_cast<u8>(seed++ >> 8);
        nNetwork::packetScramble(bytes.data(), kFull);
        benchmark::ClobberMemory();
    }
    platform::overrideCpuFeaturesForTest(nullptr);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFull);
}

}  // namespace

BENCHMARK(BM_PacketFinalizeAndCheck);
BENCHMARK(BM_PacketScramble)->ArgName("wide")->Arg(0)->Arg(1);
BENCHMARK(BM_ZlibCrc32Twice);

BENCHMARK_MAIN();
