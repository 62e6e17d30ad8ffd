// The center payout system's weighted lottery over the 72-entry normal
// roulette table, against std::discrete_distribution with the same weights
// and an equal generator (the engine's xorshift generator, seeded alike).
// The weights are those of the built content's roulette table when it is
// there, else uneven weights that add up to 100.
//
// Prints the ratio after the table.

#include <benchmark/benchmark.h>

#include <stdio.h>

#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchTimes.h"
#include "engine/base/VxBytes.h"
#include "engine/core/VxRandom.h"
#include "game/center/roulette/sQelPayoutCenter.h"

namespace {

// The engine's generator as a standard random bit generator.
struct Generator {
    using result_type = u32;
    static constexpr u32 min() { return 0; }
    static constexpr u32 max() { return 0xFFFFFFFFu; }
    u32 operator()() { return mRandom.next(); }
    VxRandom mRandom{20170116};
};

std::vector<f32> weights() {
    std::vector<f32> w(sQelPayoutCenter::kNormal);
#ifdef QEL_BENCH_ROULETTE
    std::ifstream in(QEL_BENCH_ROULETTE, std::ios::binary);
    const std::vector<u8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() >= 8 + 4 * w.size()) {
        for (size_t i = 0; i < w.size(); ++i) w[i] = readLEF32(bytes.data() + 8 + 4 * i);
        return w;
    }
#endif
    for (size_t i = 0; i < w.size(); ++i) w[i] = f32(i % 7 + 1) * 100.0f / 285.0f;
    return w;
}

const std::vector<f32> kWeights = weights();

void BM_PayoutLottery(benchmark::State& state) {
    Generator g;
    u32 sum = 0;
    for (auto _ : state) sum += sQelPayoutCenter::weightedIndex(g(), kWeights.data(), u32(kWeights.size()));
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_PayoutLottery);

void BM_DiscreteDistribution(benchmark::State& state) {
    Generator g;
    std::discrete_distribution<u32> draw(kWeights.begin(), kWeights.end());
    u32 sum = 0;
    for (auto _ : state) sum += draw(g);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_DiscreteDistribution);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchtimes::TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.seconds("BM_PayoutLottery");
    const double theirs = reporter.seconds("BM_DiscreteDistribution");
    if (ours > 0 && theirs > 0)
        printf("\nweighted lottery over 72 entries: %.2f x the time of std::discrete_distribution\n", ours / theirs);
    benchmark::Shutdown();
    return 0;
}
