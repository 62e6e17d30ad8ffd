// Immediate primitives, 80,000 quads on eight contexts:
//
//  - The flush's sort and merge (random depths, a few target sets), sorted
//    per context on the main system's eight job threads and merged into one
//    list, greatest key first, against std::stable_sort of the same entries
//    in one array (descending): the ratio of the times.
//  - A frame's recording and flush: eight job threads each record 10,000
//    quads (vertices, depth key, record) on their own context, then the
//    flush sorts, merges and draws them in eight chunks on eight forked
//    recorders, which are joined and finished: a share of the 33.3 ms frame.
//
// The tag storage is sized for 80,000 tags (the main system's 4 MiB holds
// fewer at this build's record size), the vertex arena for their vertices.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchTimes.h"
#include "engine/app/sMain.h"
#include "engine/core/sResource.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/primitive/sPrimitive.h"
#include "engine/render/shader/sShader2.h"

namespace {

constexpr u32 kQuads = 80000;
constexpr u32 kContexts = 8;
constexpr double kFrameSeconds = 33.3e-3;

sMain* gMain = nullptr;
sRender* gRender = nullptr;

struct Scene {
    Scene() {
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
    sPrimitive prim{kQuads * 4 * nPrim::kVertexSize + 0x40000, (kQuads + 64) * nPrim::kTagSize};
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
BENCHMARK(BM_FlushSortMerge)->UseRealTime();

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
BENCHMARK(BM_StdStableSort)->UseRealTime();

// ---- A frame's recording and flush ----

// Worker recorder `o` records its context's share of the quads.
void recordQuads(VxObject* o, uintptr_t first, uintptr_t) {
    auto* d = static_cast<cDraw*>(o);
    Scene& s = scene();
    cPrim* c = s.prim.beginContext(d, 17, reinterpret_cast<const void*>(first << 8));
    if (!c) return;
    for (u32 i = static_cast<u32>(first); i < kQuads; i += kContexts) {
        auto* v = static_cast<f32*>(reservePrimVertices(&c->mVertexWindow, 4 * nPrim::kVertexSize));
        if (!v) continue;
        const f32 x = static_cast<f32>(i % 256), y = static_cast<f32>(i / 256 % 256);
        const f32 z = static_cast<f32>(s.keys[i] >> 12 & 0x7FFF) * 0.03f;
        for (u32 k = 0; k < 4; ++k) {
            f32* at = v + 8 * k;
            at[0] = x + static_cast<f32>(k & 1);
            at[1] = y + static_cast<f32>(k >> 1);
            at[2] = z;
            at[3] = 0.0f;  // colour bytes
            for (u32 w = 4; w < 8; ++w) at[w] = 0.0f;
        }
        c->mVertexWindow.commit();
        // The scene's random depths (the benchmark's view has none).
        const u32 key = makePrimSortKey(17, static_cast<s32>(s.keys[i] >> 12 & 0x7FFF), c->mObjectId);
        nPrim::Record r{};
        initPrimDrawRecord(&r, 11, 0, 0, key, &c->mVertexWindow, nullptr, v, 0, 4, 0);
        pushDrawCommands(&c->mTagList, &r, 1);
    }
}

void BM_RecordAndFlush8(benchmark::State& state) {
    sShader2* shader = sShader2::getInstance();
    if (!shader || !shader->findObjectByName("TFixed2735")) {
        state.SkipWithError("no shader package");
        return;
    }
    Scene& s = scene();
    auto* target = new nDraw::Texture(1280, 720, 1, 1, 7, 2, 0, nullptr, nullptr);
    std::vector<nDraw::CommandTag> tags(sRender::kTagsPerList);
    auto context = std::make_unique<cDraw>();
    auto workers = std::make_unique<cDraw[]>(kContexts);
    u32 drawn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        gRender->update();  // rewinds the frame memory
        context->beginFrame(tags.data(), sRender::kTagsPerList);
        context->setRenderTarget(0, target->getRenderTargetView(0));
        context->setTargetSize(1280, 720);
        context->setViewport(0, 0, 0, 1280, 720);
        s.prim.beginFrame();
        state.ResumeTiming();
        cDraw::fork(*context, workers.get(), kContexts);
        primPushLayer(context.get(), workers.get(), kContexts, 1);
        for (u32 k = 0; k < kContexts; ++k) gMain->addJob(sMain::JOB_ARG_B, &workers[k], &recordQuads, k);
        gMain->runJobs(sMain::JOB_ARG_B);
        primFlush(context.get(), workers.get(), kContexts);
        cDraw::join(*context, workers.get(), kContexts);
        context->finish();
        drawn = context->getTotalTagNum();
    }
    if (drawn == 0) state.SkipWithError("nothing was drawn");
    state.counters["draws"] = drawn;
    target->release();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kQuads);
}
BENCHMARK(BM_RecordAndFlush8)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    gMain = new sMain();
    gMain->mCPULogicalProcessorNum = kContexts;
    gMain->setJobThreadNum(kContexts);
    gMain->mFps = 0.0f;
    gMain->waitFrame();
    sResource resources;
    resources.setRootDirectory((std::string(QEL_CONTENT_NATIVE) + "/..").c_str());
    gRender = new sRender(sRender::kDefaultFlags | sRender::FLAG_NO_RENDERING_THREAD, 64u << 20, 0, 32u << 20, 4u << 20,
                          2, 0, sRender::kDefaultSceneAttribute);
    gRender->clearResetRequest();
    auto* shader = new sShader2();
    gRender->beginFrame();  // maps the dynamic buffers
    benchtimes::TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.seconds("BM_FlushSortMerge"), stable = reporter.seconds("BM_StdStableSort");
    if (ours > 0 && stable > 0)
        std::printf(
            "\nsort and merge of %u quads on %u contexts: %.0f us; std::stable_sort: %.0f us: %.2f of its time\n",
            kQuads, kContexts, ours * 1e6, stable * 1e6, ours / stable);
    if (const double frame = reporter.seconds("BM_RecordAndFlush8"); frame > 0)
        std::printf("recording and flushing %u quads on %u job threads: %.0f us, %.1f%% of a 33.3 ms frame\n", kQuads,
                    kContexts, frame * 1e6, 100.0 * frame / kFrameSeconds);
    gRender->endFrame();
    delete shader;
    delete gRender;
    delete gMain;
    benchmark::Shutdown();
    return 0;
}
