// The particle generator families of the second half of the effect
// system, each with 10,000 particles: 10 effect units of one entry of the
// family with 1,000 particles each, on a parallel line of the unit manager,
// so that their move passes (the families' per-frame steps) and their
// draws (the vertices, commands and instance records the families write)
// run on the main system's job threads. One iteration is one game frame:
// the unit manager's three move passes and its draw into a recorder of a
// render system over the null device, through the primitive system and
// the GPU particle system. Families: texlines (a chain of 8 points and
// their subdivision), lines, primitive models (a band of four cells),
// polygon strips, trails (ribbons through their last 8 places), mass
// billboards (one instance record a particle) and points.
//
// The mass billboards run beside a plain instanced loop: 10 parts of 1,000
// particles as structure-of-arrays moving by their velocity and writing
// the same 24-byte instance records, on the same job threads; its rows
// hold only that work, no unit passes.
//
// Counters: frame_share is one frame's wall time over the cabinet's
// 33.3 ms frame, write_share the part of it spent in the draw;
// per_particle the wall time a particle. The ratios of the
// mass billboards to the plain loop are printed after the table.
//
// The "DEBUG library" warning concerns Debian's build of the benchmark
// library itself, not this program.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/BenchTimes.h"
#include "bench/EffectListBench.h"
#include "bench/RenderBench.h"
#include "engine/app/sMain.h"
#include "engine/base/VxBytes.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/sResource.h"
#include "engine/effect/GpuDirectEmitters.h"
#include "engine/effect/cParticleGenerator.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/rEffectListWriter.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/sGpuParticle.h"
#include "engine/effect/uEffect.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/primitive/sPrimitive.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/sUnit.h"

namespace effect_families_bench {

using namespace effect_list_bench;

constexpr u32 kEffects = 10, kPerEffect = 1000, kParticles = kEffects * kPerEffect;
constexpr double kFrameSeconds = 1.0 / 30.0;

sMain& mainSystem() {
    static sMain* main = [] {
        auto* m = new sMain;
        m->setJobThreadNum(8);
        return m;
    }();
    return *main;
}

// The head every family's block shares: technique 6, a depth key a
// primitive, vertex value 1, the size and the colour.
void putHead(Bytes& p, u32 colour, f32 size) {
    p[3] = 6;
    put32(p, 4, 1);
    putF(p, 0x20, 1.0f);
    putF(p, 0x28, size);
    put32(p, 0x48, colour);
    put32(p, 0x4C, colour);
}

constexpr u32 kOrange = 0xFF4080FFu, kBlue = 0xFFFF8040u;

// The entries' texture and pattern table: empty resources of the manager
// (the families draw untextured, with one pattern frame).
constexpr const char* kTexture = "fx\\tex";
constexpr const char* kPatterns = "fx\\anim";
void putText(Bytes& b, size_t at, const char* text) { std::memcpy(b.data() + at, text, std::strlen(text) + 1); }
void standardPaths(Bytes& p) {
    putText(p, 112, kTexture);
    putText(p, 304, kPatterns);
}

Bytes texlineBlock() {
    Bytes p(0x200, 0);
    standardPaths(p);
    putHead(p, kOrange, 1.0f);
    p[0x170] = 4;  // the points follow the particle
    p[0x171] = 8;
    p[0x173] = 1u | 1u << 4;  // a ramp from the head
    p[0x174] = 2;  // two spline points between two points
    put32(p, 0x178, kBlue);
    put32(p, 0x17C, kBlue);
    return p;
}

Bytes lineBlock() {
    Bytes p(0x100, 0);
    putText(p, 112, kTexture);
    putHead(p, kOrange, 1.0f);
    p[0x50] = 4;
    p[0x51] = 8;
    p[0x53] = 1u | 1u << 4;
    put32(p, 0x58, kBlue);
    put32(p, 0x5C, kBlue);
    return p;
}

// An untextured band about Y of four cells, 0.1 across.
Bytes primBlock() {
    Bytes p(0x280, 0);
    putHead(p, kOrange, 1.0f);
    p[0x170] = 0 | 1u << 4;
    p[0x171] = 6u << 4;
    put32(p, 0x178, kOrange);
    put32(p, 0x17C, kOrange);
    put16(p, 0x180, 4);
    put16(p, 0x186, 3);
    put16(p, 0x188, 1);
    for (u32 axis = 0; axis < 3; ++axis) putF(p, 0x190 + 8 * axis, 1.0f);
    putF(p, 0x1F0, 0.05f);
    putF(p, 0x1F8, 0.05f);
    putF(p, 0x210, 0.0f);
    putF(p, 0x218, 0.1f);
    return p;
}

Bytes polygonStripBlock() {
    Bytes p(0x220, 0);
    putText(p, 112, kTexture);
    putHead(p, kOrange, 1.0f);
    p[0x170] = 8;
    p[0x171] = 1;
    p[0x173] = 1;
    put16(p, 0x174, 0x600);
    putF(p, 0x17C, 0.5f);
    put32(p, 0x180, kBlue);
    put32(p, 0x184, kBlue);
    putF(p, 0x1C0, 0.05f);
    return p;
}

Bytes trailBlock() {
    Bytes p(0x1B0, 0);
    standardPaths(p);
    putHead(p, kOrange, 1.0f);
    put16(p, 0x170, 8);
    put16(p, 0x174, 1);
    putF(p, 0x188, 1.0f);
    putF(p, 0x190, 0.03f);
    return p;
}

Bytes massBlock() {
    Bytes p(0x100, 0);
    putText(p, 96, kPatterns);
    putText(p, 160, kTexture);
    putHead(p, kOrange, 0.01f);
    return p;
}

Bytes pointBlock() {
    Bytes p(0x60, 0);
    putHead(p, kOrange, 1.0f);
    return p;
}

// A list of one entry of the kind: 1,000 particles born in the first step
// over a box 4 across, living for the whole run, rising slowly.
Bytes listFile(u32 kind, const Bytes& p) {
    return oneEntryList({kind, 0, static_cast<u16>(kPerEffect), 2.0f, 0xFFFF, 0.0005f}, p);
}

void setCounters(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kParticles);
    state.counters["per_particle"] =
        benchmark::Counter(kParticles, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["frame_share"] =
        benchmark::Counter(kFrameSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["threads"] = mainSystem().getFrameJobThreadNum();
}

// One family: its effects stepped and drawn every iteration.
void family(benchmark::State& state, u32 kind, const Bytes& block) {
    sMain& main = mainSystem();
    main.waitFrame();
    main.mDeltaTime = 1.0f;
    renderbench::NullRenderer null;
    auto resources = std::make_unique<sResource>();
    cResource* texture = resources->createEntry(&rTexture::DTI, kTexture, 0, 2);
    cResource* patterns = resources->createEntry(&rEffectAnim::DTI, kPatterns, 0, 2);
    auto fx = std::make_unique<sEffect>();
    fx->mEffectFpsEnable = true;
    fx->mEffectFps = 30.0f;
    auto gpu = std::make_unique<sGpuParticle>(0x1000000, 0x400000);
    sGpuParticle::setInstance(gpu.get());
    auto prim = std::make_unique<sPrimitive>(0x4000000u, 400000u * nPrim::kTagSize);
    std::vector<nDraw::CommandTag> tags(400000);
    const Bytes bytes = listFile(kind, block);
    auto* list = new rEffectList();
    VxMemoryStream stream(const_cast<u8*>(bytes.data()), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    if (!list->load(&stream)) {
        state.SkipWithError("the list does not load");
        delete list;
        sGpuParticle::setInstance(nullptr);
        if (texture) texture->release();
        if (patterns) patterns->release();
        return;
    }
    list->addRef();
    auto units = std::make_unique<sUnit>(4, 32);
    units->getLine(0)->setParallel(true);
    bool started = true;
    std::vector<uEffect*> effects;
    for (u32 i = 0; i < kEffects; ++i) {
        auto* e = new uEffect();
        effects.push_back(e);
        e->setDrawMode(1);
        for (f32& t : e->mTransparency) t = 1.0f;
        units->addUnit(0, e, 0);
        started =
            e->startFree(list, ~0u, ~0u, {0, 0, 0, 1}, {static_cast<f32>(i) * 4.0f - 18.0f, 0, 0, 0}, 0) && started;
    }
    // Born, then a few frames for the trails to fill.
    for (u32 k = 0; k < 12 && started; ++k) {
        units->update();
        units->updatePassC();
        units->updatePassB();
    }
    const VxMatrix view = matrixLookAtLH({0.0f, 0.4f, -30.0f, 1.0f}, {0.0f, 0.4f, 0.0f, 1.0f}, {0, 1, 0, 0});
    const VxMatrix projection = matrixPerspectiveLH(0.1f, 100.0f, 0.8f, 1.0f);
    const s32 viewport[4] = {0, 0, 640, 480};
    // The share of the frame spent in the draw (the families' writes).
    double drawSeconds = 0.0;
    for (auto _ : state) {
        if (!started) break;
        units->update();
        units->updatePassC();
        units->updatePassB();
        const auto drawStart = std::chrono::steady_clock::now();
        cDraw d;
        d.beginFrame(tags.data(), static_cast<u32>(tags.size()));
        d.setView(view, projection, viewport, 1.0f);
        prim->beginFrame();
        gpu->beginFrame();
        units->draw(&d);
        gpu->endFrame();
        benchmark::DoNotOptimize(d.finish());
        drawSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - drawStart).count();
    }
    u32 alive = 0;
    for (const uEffect* e : effects) alive += liveParticles(e);
    if (!started)
        state.SkipWithError("an effect did not start");
    else if (alive != kParticles)
        state.SkipWithError("particles lost");
    else if (prim->getDroppedNum() != 0)
        state.SkipWithError("primitives dropped");
    setCounters(state);
    if (state.iterations() > 0)
        state.counters["write_share"] = drawSeconds / static_cast<double>(state.iterations()) / kFrameSeconds;
    units.reset();
    delete list;
    prim.reset();
    sGpuParticle::setInstance(nullptr);
    gpu.reset();
    fx.reset();
    if (texture) texture->release();
    if (patterns) patterns->release();
}

void BM_texlines(benchmark::State& state) { family(state, 3, texlineBlock()); }
void BM_lines(benchmark::State& state) { family(state, 4, lineBlock()); }
void BM_primitiveModels(benchmark::State& state) { family(state, 6, primBlock()); }
void BM_polygonStrips(benchmark::State& state) { family(state, 15, polygonStripBlock()); }
void BM_trails(benchmark::State& state) { family(state, 26, trailBlock()); }
void BM_massBillboards(benchmark::State& state) { family(state, 8, massBlock()); }
void BM_points(benchmark::State& state) { family(state, 22, pointBlock()); }

// The plain instanced loop: the particles as arrays, moved and written as
// the mass billboards' instance records.
class PlainInstances : public VxObject {
public:
    explicit PlainInstances(u32 part) : mRecords(kPerEffect) {
        for (u32 i = 0; i < kPerEffect; ++i) {
            mX.push_back(static_cast<f32>(part) * 4.0f - 18.0f + static_cast<f32>(i % 40) * 0.1f - 2.0f);
            mY.push_back(0.0f);
            mZ.push_back(static_cast<f32>(i / 40) * 0.1f);
            mVy.push_back(0.0005f);
            mColour.push_back(kOrange);
            mSize.push_back(0.16f);
        }
    }
    void frame() {
        const size_t n = mX.size();
        for (size_t i = 0; i < n; ++i) mY[i] += mVy[i];
        GpuInstanceRecord* out = mRecords.data();
        for (size_t i = 0; i < n; ++i, ++out) {
            out->x = mX[i];
            out->y = mY[i];
            out->z = mZ[i];
            out->mColor = mColour[i];
            out->mSize = static_cast<u16>(static_cast<s32>(mSize[i] * 256.0f));
            out->mPattern = 0;
            out->mVertexValue = 256;
            out->mAngle = 0;
        }
    }
    void job(uintptr_t) { frame(); }

private:
    std::vector<f32> mX, mY, mZ, mVy, mSize;
    std::vector<u32> mColour;
    std::vector<GpuInstanceRecord> mRecords;
};

void BM_plainInstancedLoop(benchmark::State& state) {
    sMain& main = mainSystem();
    main.waitFrame();
    std::vector<std::unique_ptr<PlainInstances>> parts;
    for (u32 k = 0; k < kEffects; ++k) parts.push_back(std::make_unique<PlainInstances>(k));
    const sMain::JobFunction fn = sMain::jobMethod<&PlainInstances::job>();
    for (auto _ : state) {
        for (auto& p : parts) main.addJob(sMain::JOB_ARG, p.get(), fn, 0);
        main.runJobs(sMain::JOB_ARG);
        benchmark::ClobberMemory();
    }
    setCounters(state);
}

BENCHMARK(BM_texlines)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_lines)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_primitiveModels)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_polygonStrips)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_trails)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_points)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_massBillboards)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_plainInstancedLoop)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace effect_families_bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchtimes::TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double mass = reporter.seconds("BM_massBillboards"), plain = reporter.seconds("BM_plainInstancedLoop");
    if (mass > 0 && plain > 0) std::printf("mass billboards / plain instanced loop: %.2f\n", mass / plain);
    benchmark::Shutdown();
    return 0;
}
