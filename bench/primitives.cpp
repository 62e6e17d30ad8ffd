// The primitive flush's sort and merge: 80,000 quads recorded on eight
// contexts (random depths, a few target sets), sorted per context on the
// main system's eight job threads and merged into one list, greatest key
// first, against std::stable_sort of the same entries in one array
// (descending). Compare the two times as a ratio.
//
// The tag storage is sized for 80,000 tags (the main system's 4 MiB holds
// fewer at this build's record size).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/app/sMain.h"
#include "engine/render/primitive/sPrimitive.h"

namespace {

constexpr u32 kQuads = 80000;
constexpr u32 kContexts = 8;

struct Scene {
    Scene() {
        main.mCPULogicalProcessorNum = kContexts;
        main.setJobThreadNum(kContexts);
        main.mFps = 0.0f;
        main.waitFrame();
        std::mt19937 rng(11);
        for (u32 i = 0; i < kQuads; ++i)
            keys.push_back(makePrimSortKey(17 + (rng() % 3) * 2, static_cast<s32>(rng() % 32768), rng() & 0xFFF));
    }
    // Records every quad again (a frame's recording).
    void record() {
        prim.beginFrame();
        for (u32 k = 0; k < kContexts; ++k) prim.getContext(k)->pushLayer(1);
        for (u32 i = 0; i < kQuads; ++i) {
            nPrim::Record r{};
            initPrimDrawRecord(&r, 11, 0, 0, keys[i], nullptr, nullptr, nullptr, 0, 4, 0);
            pushDrawCommands(&prim.getContext(i % kContexts)->mTagList, &r, 1);
        }
    }
    sMain main;
    sPrimitive prim{0x100000, (kQuads + 64) * nPrim::kTagSize};
    std::vector<u32> keys;
};

Scene& scene() {
    static Scene s;
    return s;
}

void BM_FlushSortMerge(benchmark::State& state) {
    Scene& s = scene();
    std::vector<nPrim::SortEntry> list(kQuads);
    for (auto _ : state) {
        state.PauseTiming();
        s.record();
        state.ResumeTiming();
        s.prim.sortAndMerge(list.data(), kQuads);
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(BM_FlushSortMerge)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_StdStableSort(benchmark::State& state) {
    Scene& s = scene();
    std::vector<nPrim::SortEntry> base(kQuads), list;
    for (u32 i = 0; i < kQuads; ++i) base[i] = {nullptr, s.keys[i]};
    for (auto _ : state) {
        state.PauseTiming();
        list = base;
        state.ResumeTiming();
        std::stable_sort(list.begin(), list.end(),
                         [](const nPrim::SortEntry& a, const nPrim::SortEntry& b) { return a.mKey > b.mKey; });
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(BM_StdStableSort)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
