// The sound system's own signal processing against plain references, over
// one second of 48 kHz audio in 10 ms quanta:
//   - the four-band equaliser on stereo against a plain biquad cascade of
//     the same four sections (direct form I, channel by channel), without
//     and with the equaliser's floor on tiny outputs;
//   - the pitch shifter (+12 semitones, mono) against a resampling
//     reference that plays the same block twice as fast by linear
//     interpolation (pitch and speed change together).
// Figures: time per second of audio and the two ratios.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/SoundBenchSummary.h"
#include "engine/sound/cSoundMultiBandEQ.h"
#include "engine/sound/cSoundPitchShifter.h"

namespace {

using EQ = cSoundMultiBandEQ;
constexpr u32 kRate = 48000;
constexpr u32 kQuantum = 480;

std::vector<f32> noise(size_t n) {
    std::mt19937 rng(11u);
    std::uniform_real_distribution<f32> d(-0.5f, 0.5f);
    std::vector<f32> s(n);
    for (f32& v : s) v = d(rng);
    return s;
}

struct Band {
    u32 kind;
    f32 freq, gain, q;
};
const Band kBands[4] = {{EQ::KIND_LOW_SHELF, 150.0f, 4.0f, 1.0f},
                        {EQ::KIND_PEAKING, 700.0f, -6.0f, 1.5f},
                        {EQ::KIND_PEAKING, 3000.0f, 3.0f, 0.8f},
                        {EQ::KIND_HIGH_SHELF, 8000.0f, -3.0f, 1.0f}};

void BM_EqFourBand(benchmark::State& state) {
    EQ eq;
    eq.setChannelNum(2);
    eq.setEnable(true);
    eq.setLowBand(true, kBands[0].kind, kBands[0].freq, kBands[0].gain, kBands[0].q);
    eq.setMidLowBand(true, kBands[1].freq, kBands[1].gain, kBands[1].q);
    eq.setMidHighBand(true, kBands[2].freq, kBands[2].gain, kBands[2].q);
    eq.setHighBand(true, kBands[3].kind, kBands[3].freq, kBands[3].gain, kBands[3].q);
    std::vector<f32> s = noise(2 * kRate);
    for (auto _ : state) {
        for (u32 at = 0; at < kRate; at += kQuantum) eq.run(s.data() + 2 * at, kQuantum);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_EqFourBand)->Unit(benchmark::kMicrosecond);

// The same four sections, each a plain biquad with its own state per
// channel, run one after the other over the interleaved quantum; with
// `floor`, outputs below 1e-6 in magnitude become 0 as in the equaliser.
template <bool floor>
void plainCascade(benchmark::State& state) {
    EQ::Section sec[4];
    for (u32 b = 0; b < 4; ++b) sec[b] = EQ::design(kBands[b].kind, kBands[b].freq, kBands[b].gain, kBands[b].q);
    f32 z[2][4][4] = {};
    std::vector<f32> s = noise(2 * kRate);
    for (auto _ : state) {
        for (u32 at = 0; at < kRate; at += kQuantum) {
            f32* q = s.data() + 2 * at;
            for (u32 b = 0; b < 4; ++b)
                for (u32 ch = 0; ch < 2; ++ch) {
                    f32* h = z[ch][b];
                    const EQ::Section& c = sec[b];
                    for (u32 i = 0; i < kQuantum; ++i) {
                        const f32 x = q[2 * i + ch];
                        f32 y = c.b0 * x + c.b1 * h[0] + c.b2 * h[1] + c.f1 * h[2] + c.f2 * h[3];
                        if (floor && !(std::fabs(y) >= 1e-6f)) y = 0.0f;
                        h[1] = h[0], h[0] = x, h[3] = h[2], h[2] = y;
                        q[2 * i + ch] = y;
                    }
                }
        }
        benchmark::DoNotOptimize(s.data());
    }
}
void BM_EqPlainCascade(benchmark::State& state) { plainCascade<false>(state); }
BENCHMARK(BM_EqPlainCascade)->Unit(benchmark::kMicrosecond);
void BM_EqPlainCascadeWithFloor(benchmark::State& state) { plainCascade<true>(state); }
BENCHMARK(BM_EqPlainCascadeWithFloor)->Unit(benchmark::kMicrosecond);

std::vector<f32> sine(size_t n) {
    std::vector<f32> s(n);
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<f32>(0.5 * std::sin(2.0 * M_PI * 440.0 * i / kRate));
    return s;
}

void BM_PitchShifter(benchmark::State& state) {
    cSoundPitchShifter p;
    p.setPitch(1200);
    p.setPeriodTable({{0, 218}, {kRate, 218}});
    p.setLoop(true, 0, kRate);
    const std::vector<f32> in = sine(kRate);
    std::vector<f32> s(kRate);
    for (auto _ : state) {
        s = in;
        for (u32 at = 0; at < kRate; at += kQuantum) p.process(s.data() + at, kQuantum, 1);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_PitchShifter)->Unit(benchmark::kMicrosecond);

// Twice the speed by linear interpolation: each output quantum reads two
// quanta of input.
void BM_PitchResampleReference(benchmark::State& state) {
    const std::vector<f32> in = sine(2 * kRate + 1);
    std::vector<f32> s(kRate);
    for (auto _ : state) {
        f64 pos = 0.0;
        const f64 step = 2.0;
        for (u32 at = 0; at < kRate; at += kQuantum)
            for (u32 i = 0; i < kQuantum; ++i, pos += step) {
                const size_t k = static_cast<size_t>(pos);
                const f32 t = static_cast<f32>(pos - static_cast<f64>(k));
                s[at + i] = in[k] + t * (in[k + 1] - in[k]);
            }
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_PitchResampleReference)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return sound_bench::run(argc, argv, [](const sound_bench::SecondsReporter& r) {
        const double eq = r.seconds("BM_EqFourBand"), plain = r.seconds("BM_EqPlainCascade");
        const double floored = r.seconds("BM_EqPlainCascadeWithFloor");
        const double shift = r.seconds("BM_PitchShifter"), resample = r.seconds("BM_PitchResampleReference");
        if (eq > 0 && plain > 0)
            std::printf("\nfour-band EQ, 1 s of 48 kHz stereo: %.1f us; equaliser / plain cascade time: %.2f\n",
                        eq * 1e6, eq / plain);
        if (eq > 0 && floored > 0)
            std::printf("equaliser / plain cascade with the same 1e-6 output floor: %.2f\n", eq / floored);
        if (shift > 0 && resample > 0)
            std::printf("pitch shifter, 1 s of 48 kHz mono: %.1f us; shifter / resampling reference time: %.2f\n",
                        shift * 1e6, shift / resample);
    });
}
