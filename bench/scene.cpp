// The scene system.
//
//  - writeLightParams for 2,000 draws among 200 local lights, the light
//    tree's search against the walk of the light bucket: the ratio of the
//    times, and each as a share of the 33.3 ms frame of a 30 fps program.
//  - endPaletteFrame blending all 64 palette rows toward the previous frame
//    (and keeping the frame's copies) against a memcpy of the same bytes:
//    the ratio of the times.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "bench/BenchTimes.h"
#include <vector>

#include "engine/app/sMain.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/shader/sShader2.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/uLight.h"

namespace {

constexpr u32 kLights = 200;
constexpr u32 kDraws = 2000;
// The 33.3 ms frame in nanoseconds, the unit printFigures converts the light times to before
// taking their share.
constexpr double kFrameNs = 33.3e6;

// Both are set in main before any benchmark runs and deleted there afterwards; the benchmarks only
// borrow them.
sRender* gRender = nullptr;
sScene* gScene = nullptr;

// A light whose bounds are filled in by hand. The box is the cube around the sphere: centre x 10
// with radius 5 gives 5 to 15 on that axis.
class BenchLight : public uLight {
public:
    BenchLight(VxVector4 c, f32 r, u32 priority) : uLight(2, 0, true) {
        setPriority(priority);
        mSphere = {c.x, c.y, c.z, r};
        mBoxMin = {c.x - r, c.y - r, c.z - r, 0.0f};
        mBoxMax = {c.x + r, c.y + r, c.z + r, 0.0f};
        mExactTechnique = 0x1000u | 1304u;
        mApproximateTechnique = 0x2000u | 1300u;
        // The state word is set through the light's registered properties, looked up by name, so
        // the name must match the registered one.
        VxPropertyList list;
        registerProperties(&list);
        list.findByName("mBeFlag")->setU32(cUnit::STATE_ACTIVE);
    }
};

std::vector<std::unique_ptr<BenchLight>> gLights;
// One bounding sphere per draw, centre in x, y, z and radius in w.
std::vector<VxVector4> gSpheres;

// Fills the scene from a fixed seed, so runs of one build measure the same layout. Heights are
// scaled by 0.1, which spreads lights and draws over a flat slab: 400 units wide, but only -20 to
// 20 in y.
void makeScene() {
    std::mt19937 rng(46);
    std::uniform_real_distribution<f32> pos(-200.0f, 200.0f), radius(5.0f, 30.0f), size(1.0f, 4.0f);
    std::uniform_int_distribution<u32> priority(0, 200);
    for (u32 i = 0; i < kLights; ++i)
        gLights.push_back(std::make_unique<BenchLight>(VxVector4{pos(rng), pos(rng) * 0.1f, pos(rng), 1.0f},
                                                       radius(rng), priority(rng)));
    for (u32 i = 0; i < kDraws; ++i) gSpheres.push_back({pos(rng), pos(rng) * 0.1f, pos(rng), size(rng)});
    // The light benchmarks never update the scene themselves, so this must come after the lights
    // are made.
    gScene->update();
}

// One iteration covers all 2,000 draws, so the reported time is for a whole frame's worth of
// calls, while the item rate counts single draws.
void lightParams(benchmark::State& state, bool tree) {
    std::vector<nDraw::CommandTag> tags(1024);
    auto draw = std::make_unique<cDraw>();
    gScene->mUseBVH = tree;
    for (auto _ : state) {
        // Rewinding and restarting the draw each iteration keeps memory use from growing with the
        // iteration count; pausing leaves that work out of the time.
        state.PauseTiming();
        gRender->update();  // rewinds the frame memory
        draw->beginFrame(tags.data(), 1024);
        state.ResumeTiming();
        for (const VxVector4& s : gSpheres) gScene->writeLightParams(draw.get(), 1, 8, s);
    }
    // The scene is shared, so the tree search is switched back on for whatever runs next.
    gScene->mUseBVH = true;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kDraws);
}

void BM_LightParamsTree(benchmark::State& state) { lightParams(state, true); }
void BM_LightParamsBucket(benchmark::State& state) { lightParams(state, false); }
BENCHMARK(BM_LightParamsTree)->UseRealTime();
BENCHMARK(BM_LightParamsBucket)->UseRealTime();

void BM_EndPaletteFrameBlend(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        gRender->update();
        // Every end needs its own begin; only the end is timed.
        gScene->beginPaletteFrame();
        state.ResumeTiming();
        gScene->endPaletteFrame();
    }
    if (gScene->getPaletteFrames() == 0) state.SkipWithError("no palette frame");
}

void BM_PaletteMemcpy(benchmark::State& state) {
    std::vector<u8> from(64u * sScene::kPaletteRowBytes, 1), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        // These two calls make the copied bytes count as used, so the compiler can't drop the
        // memcpy.
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EndPaletteFrameBlend)->UseRealTime();
BENCHMARK(BM_PaletteMemcpy)->UseRealTime();

void printFigures(const benchtimes::TimeReporter& times) {
    const double tree = times.seconds("BM_LightParamsTree") * 1e9, walk = times.seconds("BM_LightParamsBucket") * 1e9;
    // A pair is printed only if both times are positive, which also keeps the divisor from being
    // zero. As an example, 3.33e6 ns prints as 3330 us and 10.0%.
    if (tree > 0 && walk > 0)
        std::printf("\nwriteLightParams, %u draws among %u local lights: tree %.0f us (%.1f%% of a 33.3 ms frame), "
                    "bucket walk %.0f us (%.1f%%): the tree takes %.2f of the walk's time\n",
                    kDraws, kLights, tree / 1e3, 100.0 * tree / kFrameNs, walk / 1e3, 100.0 * walk / kFrameNs,
                    tree / walk);
    const double blend = times.seconds("BM_EndPaletteFrameBlend"), copy = times.seconds("BM_PaletteMemcpy");
    if (blend > 0 && copy > 0)
        std::printf(
            "endPaletteFrame blending 64 rows: %.0f us, memcpy of the same bytes %.0f us: %.2f times its time\n",
            blend * 1e6, copy * 1e6, blend / copy);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Leaves before any engine system exists, so there is nothing to tear down.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    auto* main = new sMain();
    main->mFps = 0.0f;
    sResource resources;
    resources.setRootDirectory((std::string(QEL_CONTENT_NATIVE) + "/..").c_str());
    gRender = new sRender(sRender::kDefaultFlags | sRender::FLAG_NO_RENDERING_THREAD, 64u << 20, 0, 16u << 20, 0x100000,
                          2, 0, sRender::kDefaultSceneAttribute);
    gRender->clearResetRequest();
    auto* shader = new sShader2();
    auto* cameras = new sCamera();
    // A blend between 0 and 1 gives endPaletteFrame a real mix with the previous frame to compute.
    cameras->mPrevFrameBlend = 0.5f;
    gScene = new sScene();
    for (u32 r = 0; r < sScene::kPaletteRows; ++r) gScene->allocPaletteRows(256);
    makeScene();
    benchtimes::TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printFigures(reporter);
    // The lights go before the scene, and the systems are then deleted in reverse order of
    // creation. The resource system is a local, so it outlives them all.
    gLights.clear();
    delete gScene;
    delete cameras;
    delete shader;
    delete gRender;
    delete main;
    benchmark::Shutdown();
    return 0;
}
