// Material animation tracks: 10,000 scalar tracks of 8 keys evaluated at
// one time each, linear and wrapping cubic, beside glm's Hermite and
// Catmull-Rom on the same keys (the same key search in front of them).

#include <benchmark/benchmark.h>

#include <cstring>
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/spline.hpp>
#include <vector>

#include "engine/render/material/Animation.h"

namespace {

constexpr u32 kTracks = 10000, kKeys = 8;
constexpr f32 kLength = 80.0f;

struct Tracks {
    std::vector<u32> mWords;  // per track: kKeys x {frame, value}
    std::vector<nDraw::Animation::Track> mTracks;
    explicit Tracks(u32 mode) : mWords(size_t{kTracks} * kKeys * 2), mTracks(kTracks) {
        for (u32 t = 0; t < kTracks; ++t) {
            for (u32 k = 0; k < kKeys; ++k) {
                const f32 v = static_cast<f32>((t * 7 + k * 13) % 17) / 17.0f;
                mWords[(size_t{t} * kKeys + k) * 2] = k * 10;
                std::memcpy(&mWords[(size_t{t} * kKeys + k) * 2 + 1], &v, 4);
            }
            mTracks[t].mWord1 = mode << 4 | kKeys << 8;
            mTracks[t].mpKeys = reinterpret_cast<const u8*>(&mWords[size_t{t} * kKeys * 2]);
        }
    }
};

f32 timeOf(u32 t) { return static_cast<f32>((t * 37) % 790) / 10.0f; }

// Interpolation mode 1 (linear) or 4 (wrapping cubic).
void BM_Track(benchmark::State& state) {
    Tracks tracks(static_cast<u32>(state.range(0)));
    for (auto _ : state) {
        f32 sum = 0.0f;
        for (u32 t = 0; t < kTracks; ++t)
            sum += nDraw::Animation::interpolate(tracks.mTracks[t], 0, timeOf(t), kLength);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_Track)->Arg(1)->Arg(4);

// The reference: the same key search, then glm on the segment's keys.
template <bool kHermite>
void reference(benchmark::State& state) {
    Tracks tracks(4);
    for (auto _ : state) {
        f32 sum = 0.0f;
        for (u32 t = 0; t < kTracks; ++t) {
            const nDraw::Animation::Track& track = tracks.mTracks[t];
            const f32 time = timeOf(t);
            const auto frame = static_cast<u32>(time);
            u32 m = 0;
            while (m + 1 < kKeys && nDraw::Animation::keyFrame(track, m + 1) <= frame) ++m;
            auto value = [&](u32 k) { return glm::vec1(nDraw::Animation::keyValue(track, k % kKeys, 0)); };
            const f32 s = (time - static_cast<f32>(nDraw::Animation::keyFrame(track, m))) / 10.0f;
            const glm::vec1 p0 = value(m + kKeys - 1), p1 = value(m), p2 = value(m + 1), p3 = value(m + 2);
            if constexpr (kHermite)
                sum += glm::hermite(p1, (p2 - p0) * 0.5f, p2, (p3 - p1) * 0.5f, s).x;
            else
                sum += glm::catmullRom(p0, p1, p2, p3, s).x;
        }
        benchmark::DoNotOptimize(sum);
    }
}

void BM_GlmHermite(benchmark::State& state) { reference<true>(state); }
BENCHMARK(BM_GlmHermite);
void BM_GlmCatmullRom(benchmark::State& state) { reference<false>(state); }
BENCHMARK(BM_GlmCatmullRom);

}  // namespace

BENCHMARK_MAIN();
