// Datagram finalising and checking (padding, keyed digest, scramble, then
// descramble and digest again) for a 512-byte datagram, against zlib's
// crc32 run over the same bytes twice.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

#include "engine/network/BitWriter.h"
#include "engine/network/PacketWriter.h"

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

}  // namespace

BENCHMARK(BM_PacketFinalizeAndCheck);
BENCHMARK(BM_ZlibCrc32Twice);

BENCHMARK_MAIN();
