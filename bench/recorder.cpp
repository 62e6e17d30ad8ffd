// The draw-command recorder.
//
//  - cDraw::finish over 131,072 tags in 8 branches of 16,384, sorted on 8
//    job workers, against std::stable_sort of the same 8 branches on one
//    thread: the ratio of the times.
//  - Recording 10,000 draws of one shared state on 16 forked recorders (fork,
//    record on the job workers, join, finish), as a share of the 33.3 ms
//    frame of a 30 fps program.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/app/sMain.h"
#include "engine/core/sResource.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/shader/sShader2.h"

namespace {

constexpr u32 kBranches = 8;
constexpr u32 kBranchTags = 16384;
constexpr u32 kDraws = 10000;
constexpr u32 kRecorders = 16;
constexpr double kFrameNs = 33.3e6;

sMain* gMain = nullptr;
sRender* gRender = nullptr;

// The keys of the sorted tags: a few sets, many priorities, many ties.
std::vector<u32> makeKeys() {
    std::mt19937 rng(2024);
    std::vector<u32> keys(kBranches * kBranchTags);
    for (u32& k : keys) k = static_cast<u32>(rng() % 6) << 27 | static_cast<u32>(rng() % 5000);
    return keys;
}

u32 gRecords[16];

void BM_FinishOnWorkers(benchmark::State& state) {
    const std::vector<u32> keys = makeKeys();
    std::vector<nDraw::CommandTag> tags(sRender::kTagsPerList);
    auto draw = std::make_unique<cDraw>();
    for (auto _ : state) {
        state.PauseTiming();
        gRender->update();  // rewinds the frame memory
        draw->beginFrame(tags.data(), sRender::kTagsPerList);
        for (u32 b = 0; b < kBranches; ++b) {
            draw->beginSection(1, "Branch");
            for (u32 i = 0; i < kBranchTags; ++i) draw->tagCommand(&gRecords[i & 15], keys[b * kBranchTags + i]);
            draw->endSection();
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(draw->finish());
    }
    if (draw->getSortJobNum() != kBranches * 8) state.SkipWithError("the branches were not cut into 8 pieces");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBranches * kBranchTags);
}

void BM_StableSort(benchmark::State& state) {
    const std::vector<u32> keys = makeKeys();
    std::vector<nDraw::CommandTag> tags(keys.size());
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t i = 0; i < keys.size(); ++i) tags[i] = nDraw::CommandTag{keys[i], &gRecords[i & 15]};
        state.ResumeTiming();
        for (u32 b = 0; b < kBranches; ++b)
            std::stable_sort(tags.begin() + b * kBranchTags, tags.begin() + (b + 1) * kBranchTags,
                             [](const nDraw::CommandTag& x, const nDraw::CommandTag& y) { return x.key < y.key; });
        benchmark::DoNotOptimize(tags.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBranches * kBranchTags);
}

BENCHMARK(BM_FinishOnWorkers)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_StableSort)->Unit(benchmark::kMicrosecond)->UseRealTime();

// ---- Recording ----

// Recorder `o` draws its share of the draws.
void recordShare(VxObject* o, uintptr_t first, uintptr_t) {
    auto* d = static_cast<cDraw*>(o);
    const u32 end = static_cast<u32>(first) + kDraws / kRecorders;
    for (u32 i = static_cast<u32>(first); i < end; ++i) {
        d->mSortWord = 12 | (i & 63) << 5;
        d->commitState();
        if (auto* v = static_cast<f32*>(d->allocVertexData(3, 28)))
            for (u32 k = 0; k < 21; ++k) v[k] = 0.0f;
        d->endDraw();
    }
}

void BM_Record16(benchmark::State& state) {
    sShader2* shader = sShader2::getInstance();
    const u32 technique = shader ? shader->findObjectByName("TClear") : 0;
    const u32 format = shader ? shader->findObjectByName("VFPositionColour") : 0;
    if (!technique) {
        state.SkipWithError("no shader package");
        return;
    }
    auto* target = new nDraw::Texture(1280, 720, 1, 1, 7, 2, 0, nullptr, nullptr);
    std::vector<nDraw::CommandTag> tags(sRender::kTagsPerList);
    auto context = std::make_unique<cDraw>();
    auto workers = std::make_unique<cDraw[]>(kRecorders);
    u32 recorded = 0;
    for (auto _ : state) {
        state.PauseTiming();
        gRender->update();
        context->beginFrame(tags.data(), sRender::kTagsPerList);
        context->setTechnique(technique, 1);
        context->setVertexFormat(0, format);
        context->setRenderTarget(0, target->getRenderTargetView(0));
        context->setTargetSize(1280, 720);
        context->setViewport(0, 0, 0, 1280, 720);
        context->commitState();  // the shared blocks
        context->endDraw();
        context->beginSection(1, "Units");
        state.ResumeTiming();
        cDraw::fork(*context, workers.get(), kRecorders);
        for (u32 k = 0; k < kRecorders; ++k)
            gMain->addJob(sMain::JOB_ARG_B, &workers[k], &recordShare, k * (kDraws / kRecorders));
        gMain->runJobs(sMain::JOB_ARG_B);
        cDraw::join(*context, workers.get(), kRecorders);
        context->endSection();
        context->finish();
        recorded = context->getTotalTagNum();
    }
    if (recorded != kDraws + 1) state.SkipWithError("draws were dropped");
    target->release();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kDraws);
}

BENCHMARK(BM_Record16)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Keeps each benchmark's time per iteration for the figures at the end.
class FigureReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred || r.iterations <= 0 || r.run_type != Run::RT_Iteration) continue;
            mNs[r.run_name.function_name].push_back(r.real_accumulated_time * 1e9 / static_cast<double>(r.iterations));
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printFigures() const {
        const double finish = median("BM_FinishOnWorkers"), stable = median("BM_StableSort");
        if (finish > 0 && stable > 0)
            std::printf("\nfinish, %u tags in %u branches on %u workers: %.0f us; std::stable_sort: %.0f us: "
                        "%.2f of its time\n",
                        kBranches * kBranchTags, kBranches, gMain->getFrameJobThreadNum(), finish / 1e3, stable / 1e3,
                        finish / stable);
        if (const double record = median("BM_Record16"); record > 0)
            std::printf("recording %u draws on %u recorders: %.0f us, %.1f%% of a 33.3 ms frame\n", kDraws, kRecorders,
                        record / 1e3, 100.0 * record / kFrameNs);
    }

private:
    double median(const char* name) const {
        const auto it = mNs.find(name);
        if (it == mNs.end() || it->second.empty()) return 0;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }

    std::map<std::string, std::vector<double>> mNs;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    gMain = new sMain();
    gMain->mCPULogicalProcessorNum = 8;
    gMain->setJobThreadNum(8);
    gMain->mFps = 0.0f;
    gMain->waitFrame();
    sResource resources;
    resources.setRootDirectory((std::string(QEL_CONTENT_NATIVE) + "/..").c_str());
    gRender = new sRender(sRender::kDefaultFlags | sRender::FLAG_NO_RENDERING_THREAD, 64u << 20, 0, 16u << 20, 0x100000,
                          2, 0, sRender::kDefaultSceneAttribute);
    gRender->clearResetRequest();
    auto* shader = new sShader2();
    gRender->beginFrame();  // maps the dynamic buffers
    FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printFigures();
    gRender->endFrame();
    delete shader;
    delete gRender;
    delete gMain;
    benchmark::Shutdown();
    return 0;
}
