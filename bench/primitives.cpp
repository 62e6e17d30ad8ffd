// Immediate primitives, 80,000 quads, with 3 and with 7 job threads (the
// main system's counts on a two-core and an eight-core machine), one context
// per job thread:
//
//  - The flush's sort and merge (random depths, a few target sets): every
//    context's entries sorted on the job threads, then merged into one list,
//    greatest key first, against the same work done with the standard
//    library on the same threads (std::stable_sort of each context's entries
//    as one job each, then a heap merge of the sorted lists on the calling
//    thread, higher context first on equal keys): the ratio of the times.
//  - A frame's recording and flush: the job threads record the quads
//    (vertices, depth key, record) on their own contexts, then the flush
//    sorts, merges and draws them in one chunk per forked recorder, which are
//    joined and finished: a share of the 33.3 ms frame; the recording alone
//    is shown beside it.
//
// The tag storage is sized for 80,000 tags (the main system's 4 MiB holds
// fewer at this build's record size), the vertex arena for their vertices.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <queue>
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
constexpr u32 kMaxThreads = 8;
constexpr double kFrameSeconds = 33.3e-3;

sMain* gMain = nullptr;
sRender* gRender = nullptr;

struct Scene {
    Scene() {
        std::mt19937 rng(11);
        for (u32 i = 0; i < kQuads; ++i)
            keys.push_back(makePrimSortKey(17 + (rng() % 3) * 2, static_cast<s32>(rng() % 32768), rng() & 0xFFF));
    }
    // Records every quad again on `contexts` contexts (a frame's recording).
    void record(u32 contexts) {
        prim.beginFrame();
        for (u32 k = 0; k < contexts; ++k) prim.getContext(k)->pushLayer(1);
        for (u32 i = 0; i < kQuads; ++i) {
            nPrim::Record r{};
            initPrimDrawRecord(&r, 11, 0, 0, keys[i], nullptr, nullptr, nullptr, 0, 4, 0);
            pushDrawCommands(&prim.getContext(i % contexts)->mTagList, &r, 1);
        }
    }
    sPrimitive prim{kQuads * 4 * nPrim::kVertexSize + 0x40000, (kQuads + 64) * nPrim::kTagSize};
    std::vector<u32> keys;
};

Scene& scene() {
    static Scene s;
    return s;
}

// CPU seconds of every thread of the process: the work of a timed stretch,
// apart from how the machine shares its cores out.
double processSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The job threads of a run: the benchmark's argument.
u32 useThreads(const benchmark::State& state) {
    const u32 n = static_cast<u32>(state.range(0));
    gMain->setJobThreadNum(n);
    gMain->waitFrame();  // the frame's job threads
    return gMain->getJobThreadNum();
}

void BM_FlushSortMerge(benchmark::State& state) {
    const u32 threads = useThreads(state);
    Scene& s = scene();
    std::vector<nPrim::SortEntry> list(kQuads);
    for (auto _ : state) {
        state.PauseTiming();
        s.record(threads);
        state.ResumeTiming();
        s.prim.sortAndMerge(list.data(), kQuads);
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
}

// Context `c`'s top layer sorted by std::stable_sort, greatest key first.
void stdSortContext(VxObject*, uintptr_t c, uintptr_t) {
    cPrim* ctx = scene().prim.getContext(static_cast<u32>(c));
    const cPrimTagList::Layer* top = ctx->mTagList.getTopLayer();
    std::stable_sort(top->mpSort, top->mpSort + top->mCount,
                     [](const nPrim::SortEntry& a, const nPrim::SortEntry& b) { return a.mKey > b.mKey; });
}

void BM_StdSortMerge(benchmark::State& state) {
    const u32 threads = useThreads(state);
    Scene& s = scene();
    std::vector<nPrim::SortEntry> list(kQuads);
    struct Head {
        u32 key, context, at;
        bool operator<(const Head& o) const { return key != o.key ? key < o.key : context < o.context; }
    };
    std::vector<Head> storage;
    storage.reserve(kMaxThreads);
    for (auto _ : state) {
        state.PauseTiming();
        s.record(threads);
        state.ResumeTiming();
        for (u32 k = 0; k < threads; ++k) gMain->addJob(sMain::JOB_ARG2, nullptr, &stdSortContext, k, 0);
        gMain->runJobs(sMain::JOB_ARG2);
        storage.clear();
        std::priority_queue<Head> heads(std::less<Head>(), std::move(storage));
        for (u32 k = 0; k < threads; ++k)
            if (const cPrimTagList::Layer* top = s.prim.getContext(k)->mTagList.getTopLayer(); top->mCount)
                heads.push({top->mpSort[0].mKey, k, 0});
        for (u32 o = 0; o < kQuads && !heads.empty(); ++o) {
            Head h = heads.top();
            heads.pop();
            const cPrimTagList::Layer* top = s.prim.getContext(h.context)->mTagList.getTopLayer();
            list[o] = top->mpSort[h.at];
            if (++h.at < top->mCount) {
                h.key = top->mpSort[h.at].mKey;
                heads.push(h);
            }
        }
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
}

// ---- A frame's recording and flush ----

// Worker recorder `o` records its context's share of the quads.
u32 gRecordThreads = 1;

void recordQuads(VxObject* o, uintptr_t first, uintptr_t) {
    auto* d = static_cast<cDraw*>(o);
    Scene& s = scene();
    cPrim* c = s.prim.beginContext(d, 17, reinterpret_cast<const void*>(first << 8));
    if (!c) return;
    for (u32 i = static_cast<u32>(first); i < kQuads; i += gRecordThreads) {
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

// One frame: the recording, and with `flush` the flush, the join and the
// finish.
void recordFrame(benchmark::State& state, bool flush) {
    sShader2* shader = sShader2::getInstance();
    if (!shader || !shader->findObjectByName("TFixed2735")) {
        state.SkipWithError("no shader package");
        return;
    }
    const u32 threads = useThreads(state);
    gRecordThreads = threads;
    Scene& s = scene();
    auto* target = new nDraw::Texture(1280, 720, 1, 1, 7, 2, 0, nullptr, nullptr);
    std::vector<nDraw::CommandTag> tags(sRender::kTagsPerList);
    auto context = std::make_unique<cDraw>();
    auto workers = std::make_unique<cDraw[]>(threads);
    u32 drawn = 0;
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        gRender->update();  // rewinds the frame memory
        context->beginFrame(tags.data(), sRender::kTagsPerList);
        context->setRenderTarget(0, target->getRenderTargetView(0));
        context->setTargetSize(1280, 720);
        context->setViewport(0, 0, 0, 1280, 720);
        s.prim.beginFrame();
        state.ResumeTiming();
        const double cpuStart = processSeconds();
        cDraw::fork(*context, workers.get(), threads);
        primPushLayer(context.get(), workers.get(), threads, 1);
        for (u32 k = 0; k < threads; ++k) gMain->addJob(sMain::JOB_ARG_B, &workers[k], &recordQuads, k);
        gMain->runJobs(sMain::JOB_ARG_B);
        if (flush) {
            primFlush(context.get(), workers.get(), threads);
            cDraw::join(*context, workers.get(), threads);
            context->finish();
            drawn = context->getTotalTagNum();
            cpu += processSeconds() - cpuStart;
        } else {
            cpu += processSeconds() - cpuStart;
            state.PauseTiming();
            primFlush(context.get(), workers.get(), threads);
            cDraw::join(*context, workers.get(), threads);
            context->finish();
            drawn = context->getTotalTagNum();
            state.ResumeTiming();
        }
    }
    if (drawn == 0) state.SkipWithError("nothing was drawn");
    state.counters["draws"] = drawn;
    // CPU time of all threads per frame, in ms.
    state.counters["cpu_ms"] = state.iterations() ? cpu * 1e3 / static_cast<double>(state.iterations()) : 0;
    target->release();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kQuads);
}

void BM_RecordAndFlush(benchmark::State& state) { recordFrame(state, true); }
void BM_RecordOnly(benchmark::State& state) { recordFrame(state, false); }

BENCHMARK(BM_FlushSortMerge)->ArgName("threads")->Arg(1)->Arg(3)->Arg(7)->UseRealTime();
BENCHMARK(BM_StdSortMerge)->ArgName("threads")->Arg(1)->Arg(3)->Arg(7)->UseRealTime();
BENCHMARK(BM_RecordAndFlush)->ArgName("threads")->Arg(1)->Arg(3)->Arg(7)->UseRealTime();
BENCHMARK(BM_RecordOnly)->ArgName("threads")->Arg(1)->Arg(3)->Arg(7)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    gMain = new sMain();
    gMain->mCPULogicalProcessorNum = kMaxThreads;
    gMain->setJobThreadNum(kMaxThreads);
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
    for (const char* t : {"3", "7"}) {
        const std::string at = std::string("/threads:") + t + "/real_time";
        const double ours = reporter.runSeconds("BM_FlushSortMerge" + at),
                     ref = reporter.runSeconds("BM_StdSortMerge" + at);
        if (ours > 0 && ref > 0)
            std::printf(
                "\n%s job threads: sort and merge of %u quads %.0f us, the standard library's %.0f us: %.2f of its "
                "time\n",
                t, kQuads, ours * 1e6, ref * 1e6, ours / ref);
        const double frame = reporter.runSeconds("BM_RecordAndFlush" + at),
                     rec = reporter.runSeconds("BM_RecordOnly" + at);
        if (frame > 0)
            std::printf("%s job threads: recording and flushing %u quads %.0f us, %.1f%% of a 33.3 ms frame (recording "
                        "%.0f us, %.1f%%)\n",
                        t, kQuads, frame * 1e6, 100.0 * frame / kFrameSeconds, rec * 1e6, 100.0 * rec / kFrameSeconds);
    }
    gRender->endFrame();
    delete shader;
    delete gRender;
    delete gMain;
    benchmark::Shutdown();
    return 0;
}
