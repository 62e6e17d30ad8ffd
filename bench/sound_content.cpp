// The sound content's build, as the build runs it: each source of
// content/sound (the satellite's and the center's) parsed and built into
// its archives, cold (every sound made, the announcer's lines read by
// espeak-ng, the music's loops encoded) and from a warm cache (every sound
// taken from it); and the making of one effect of each kind and of one
// loop. Figures: time per whole build, per effect and per loop.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/sound_content/SoundContent.h"
#include "tools/sound_content/Synth.h"

namespace {

using namespace sound_content;

std::string readSource(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Builds every archive of the source with the options; false on an error.
bool buildAll(const std::string& text, BuildOptions* options) {
    std::vector<Archive> archives;
    std::string error;
    if (!parse(text, "source", &archives, &error)) return false;
    for (const Archive& a : archives) {
        std::vector<u8> bytes;
        std::vector<LooseFile> loose;
        if (!buildArchive(a, options, &bytes, &loose, &error)) return false;
    }
    return true;
}

std::string cacheFolder() {
    return (std::filesystem::temp_directory_path() / ("bench_sound_content_" + std::to_string(getpid()))).string();
}

void BM_BuildCold(benchmark::State& state, const char* path) {
    const std::string text = readSource(path), cache = cacheFolder();
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(cache);
        state.ResumeTiming();
        BuildOptions options;
        options.mCacheFolder = cache;
        if (!buildAll(text, &options)) state.SkipWithError("the source does not build (is espeak-ng installed?)");
        state.counters["made"] = options.mMade;
    }
    std::filesystem::remove_all(cache);
}

void BM_BuildCached(benchmark::State& state, const char* path) {
    const std::string text = readSource(path), cache = cacheFolder();
    BuildOptions first;
    first.mCacheFolder = cache;
    if (!buildAll(text, &first)) state.SkipWithError("the source does not build (is espeak-ng installed?)");
    for (auto _ : state) {
        BuildOptions options;
        options.mCacheFolder = cache;
        buildAll(text, &options);
        state.counters["cached"] = options.mCached;
    }
    std::filesystem::remove_all(cache);
}

BENCHMARK_CAPTURE(BM_BuildCold, satellite, QEL_BENCH_SOUND_SATELLITE)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_BuildCold, center, QEL_BENCH_SOUND_CENTER)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_BuildCached, satellite, QEL_BENCH_SOUND_SATELLITE)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuildCached, center, QEL_BENCH_SOUND_CENTER)->Unit(benchmark::kMillisecond);

void BM_Effect(benchmark::State& state) {
    Effect e;
    e.mKind = static_cast<EffectKind>(state.range(0));
    e.mSize = 3;
    state.SetLabel(effectWord(e.mKind));
    for (auto _ : state) benchmark::DoNotOptimize(renderEffect(e));
}
BENCHMARK(BM_Effect)->DenseRange(0, static_cast<int>(EffectKind::Cue))->Unit(benchmark::kMicrosecond);

void BM_Loop(benchmark::State& state) {
    Loop loop;
    loop.mTempo = 128;
    for (int i = 0; i < 32; ++i) loop.mMelody.push_back(i % 4 == 3 ? -1.0 : 440.0 + 20.0 * (i % 7));
    loop.mBass = {130.81, 174.61, 196.0, 130.81};
    for (auto _ : state) benchmark::DoNotOptimize(renderLoop(loop));
}
BENCHMARK(BM_Loop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
