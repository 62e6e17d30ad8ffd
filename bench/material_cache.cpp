// The draw-command cache: a model of 40 primitives (each with its own
// vertex binding and world block) recorded afresh, against the same model
// replayed from its cache, 100 models per frame, as shares of the 33.3 ms
// frame of a 30 fps program.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/RenderBench.h"
#include "engine/app/sMain.h"
#include "engine/core/sResource.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/material/CommandCache.h"
#include "engine/render/shader/sShader2.h"

namespace {

constexpr u32 kPrimitives = 40;
constexpr u32 kModels = 100;
constexpr double kFrameNs = 33.3e6;

sRender* gRender = nullptr;

// Holds what both benchmarks draw with. capture() runs once to fill the cache; after that, begin()
// opens each frame and either record() or the cache supplies the draws.
struct Model {
    u32 technique = 0;
    u32 format = 0;
    nDraw::Texture* target = nullptr;
    std::vector<nDraw::VertexBuffer*> buffers;
    // The draw context writes into this storage through the pointer passed to beginFrame, so the
    // vector must not be resized during a frame. Declared before draw, it is also destroyed after
    // it.
    std::vector<nDraw::CommandTag> tags = std::vector<nDraw::CommandTag>(sRender::kTagsPerList);
    std::unique_ptr<cDraw> draw = std::make_unique<cDraw>();
    nDraw::CommandCache* cache = nullptr;

    Model() {
        sShader2* shader = sShader2::getInstance();
        // Zero stands for no technique, and BM_RecordAfresh then skips itself with an error.
        technique = shader ? shader->findObjectByName("TClear") : 0;
        format = shader ? shader->findObjectByName("VFPositionColour") : 0;
        target = new nDraw::Texture(1280, 720, 1, 1, 7, 2, 0, nullptr, nullptr);
        for (u32 i = 0; i < kPrimitives; ++i) buffers.push_back(new nDraw::VertexBuffer(4096, 0, nullptr));
    }
    ~Model() {
        if (cache) cache->release();
        for (nDraw::VertexBuffer* b : buffers) b->release();
        target->release();
    }

    // A new frame with the view's state set.
    void begin() {
        gRender->update();  // rewinds the frame memory
        draw->beginFrame(tags.data(), sRender::kTagsPerList);
        draw->setTechnique(technique, 1);
        draw->setVertexFormat(0, format);
        draw->setRenderTarget(0, target->getRenderTargetView(0));
        draw->setTargetSize(1280, 720);
        draw->setViewport(0, 0, 0, 1280, 720);
    }

    // The model's primitives as its draw records them.
    void record() {
        for (u32 i = 0; i < kPrimitives; ++i) {
            cDraw::State& s = draw->editState();
            // Clearing the whole block first leaves no binding from earlier state in the other
            // slots.
            s.unitVertices = nDraw::VertexBindingBlock{};
            s.unitVertices.buffers[0] = buffers[i];
            s.unitVertices.strides[0] = 28;
            s.unitVerticesChanged = true;
            // Each primitive writes different values (5, 6, 7, 8 for i = 5), so its block differs
            // from its neighbours'. With no memory for the block, the write is skipped.
            if (f32* world = draw->writeConstantBlock(cDraw::OBJ_SCENE_COMMON))
                for (u32 k = 0; k < 4; ++k) world[k] = static_cast<f32>(i + k);
            draw->commitState();
            // A failed allocation leaves this draw out without stopping the model; the draw counts
            // checked in capture() and runModels() bring it to light.
            if (auto* d = static_cast<nDraw::DrawRecord*>(draw->allocCommand(sizeof(nDraw::DrawRecord)))) {
                *d = nDraw::DrawRecord{};
                // The header goes in after the record is reset, since the reset would wipe it.
                d->header = nDraw::commandHeader(nDraw::CMD_DRAW_INDEXED);
                d->count = 300;
                draw->recordDraw(d);
            }
            draw->endDraw();
        }
    }

    // Records one model between beginCommandCache and endCommandCache and builds the cache from
    // the captured tags. Succeeds only if the cache holds all 40 draws.
    bool capture() {
        begin();
        draw->beginCommandCache();
        record();
        u32 count = 0;
        const nDraw::CommandTag* captured = draw->endCommandCache(&count);
        cache = captured ? nDraw::CommandCache::create(captured, count, *draw) : nullptr;
        return cache && cache->getDrawCount() == kPrimitives;
    }
};

Model* gModel = nullptr;

// 100 models per frame, each drawn by `drawModel`.
template <class F>
void runModels(benchmark::State& state, bool ready, F drawModel) {
    Model& m = *gModel;
    if (!ready) {
        state.SkipWithError("no shader package or no cache");
        return;
    }
    u32 tagged = 0;
    for (auto _ : state) {
        // Opening the frame and setting the view's state happens with the clock stopped, so only
        // the 100 models are timed.
        state.PauseTiming();
        m.begin();
        state.ResumeTiming();
        for (u32 k = 0; k < kModels; ++k) drawModel(m);
        tagged = m.draw->getTagNum();
    }
    // A full frame holds 100 * 40 = 4,000 tags. Any other count in the last frame makes the timing
    // meaningless, so it is reported as an error.
    if (tagged != kModels * kPrimitives) state.SkipWithError("draws were dropped");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kModels);
}

void BM_RecordAfresh(benchmark::State& state) {
    runModels(state, gModel->technique != 0, [](Model& m) { m.record(); });
}

void BM_ReplayCache(benchmark::State& state) {
    runModels(state, gModel->cache != nullptr, [](Model& m) { m.draw->drawCommandCache(m.cache); });
}

BENCHMARK(BM_RecordAfresh)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ReplayCache)->Unit(benchmark::kMicrosecond)->UseRealTime();

void printFigures(const renderbench::MedianReporter& reporter) {
    // The medians are in seconds and become nanoseconds here. For example, 2,000,000 ns prints as
    // 2000 us and 6.01% of the frame.
    const double fresh = reporter.median("BM_RecordAfresh") * 1e9, replay = reporter.median("BM_ReplayCache") * 1e9;
    // Nothing is printed unless both benchmarks gave a time, as one may be filtered out or
    // skipped.
    if (fresh <= 0 || replay <= 0) return;
    std::printf("\n%u models of %u primitives: recorded %.0f us (%.2f%% of a 33.3 ms frame), replayed from their "
                "cache %.0f us (%.2f%%): %.2f of the recording's time\n",
                kModels, kPrimitives, fresh / 1e3, 100.0 * fresh / kFrameNs, replay / 1e3, 100.0 * replay / kFrameNs,
                replay / fresh);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    auto* main = new sMain();
    main->mFps = 0.0f;
    sResource resources;
    // The root directory is set before the shader system is created.
    resources.setRootDirectory((std::string(QEL_CONTENT_NATIVE) + "/..").c_str());
    gRender = new sRender(sRender::kDefaultFlags | sRender::FLAG_NO_RENDERING_THREAD, 64u << 20, 0, 16u << 20, 0x100000,
                          2, 0, sRender::kDefaultSceneAttribute);
    gRender->clearResetRequest();
    auto* shader = new sShader2();
    // This frame stays open through the model's construction and all benchmarks; endFrame closes
    // it after the model is gone.
    gRender->beginFrame();
    gModel = new Model();
    // Not fatal: without a cache the replay benchmark skips itself, and recording can still be
    // measured.
    if (!gModel->capture()) std::printf("the model's capture gave no cache\n");
    renderbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printFigures(reporter);
    // Teardown runs against the order of creation: the model goes first, as its buffers, target
    // and cache came from the renderer's side, and the main system goes last.
    delete gModel;
    gRender->endFrame();
    delete shader;
    delete gRender;
    delete main;
    benchmark::Shutdown();
    return 0;
}
