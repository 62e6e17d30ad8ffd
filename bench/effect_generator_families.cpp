// 10,000 particles of one generator family a row, in 16 effect units of
// one entry of 625 particles, as the cabinet runs them: the unit manager's
// three passes with its line run in parallel on the main system's job
// threads (every generator's emission and particle step), then, on one
// thread, every unit's draw into a recorder through the primitive system
// (the family's vertex writer: billboard quads, billboard trail quads, polyline ribbons,
// polygon quads and lean polygon quads). The effect lists are made by the
// effect-list writer.
//
// Rows: <family>Step is the three passes, <family>Write the draws, both of
// one frame; records counts the primitives a write made. frame_share is the wall time of one frame over the cabinet's
// 33.3 ms frame. The plain reference of the billboard's step and quads is
// the billboard rows of bench_effect_particles.
//
// The "DEBUG library" warning concerns Debian's build of the benchmark
// library itself, not this program.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/EffectListBench.h"
#include "engine/app/sMain.h"
#include "engine/base/VxBytes.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/effect/cParticleGenerator.h"
#include "engine/effect/cParticleGeneratorBillboard.h"
#include "engine/effect/cParticleGeneratorBillboardStrip.h"
#include "engine/effect/cParticleGeneratorPolygon.h"
#include "engine/effect/cParticleGeneratorPolyline.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/rEffectListWriter.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/primitive/sPrimitive.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/sUnit.h"

namespace effect_generator_families_bench {

using namespace effect_list_bench;

constexpr u32 kEffects = 16;
constexpr u16 kPerEffect = 625;
constexpr u32 kParticles = kEffects * kPerEffect;
constexpr double kFrameSeconds = 1.0 / 30.0;

// The head every family's particle block shares: a depth key per quad,
// vertex value 1, size and colour.
void putHead(Bytes& p, f32 size) {
    p[3] = 6;
    put32(p, 4, 1);
    putF(p, 0x20, 1.0f);
    putF(p, 0x28, size);
    put32(p, 0x48, 0xFF40A0FFu);
    put32(p, 0x4C, 0xFF40A0FFu);
}

Bytes billboardBlock() {
    Bytes p(0x200, 0);
    putHead(p, 0.01f);
    putF(p, 0x190, 1.0f);
    return p;
}
Bytes billboardStripBlock() {
    Bytes p = billboardBlock();
    p.resize(0x240, 0);
    p[0x1A1] = 8;
    return p;
}
Bytes polylineBlock() {
    Bytes p(0x1F0, 0);
    putHead(p, 1.0f);
    p[0x171] = 8;
    putF(p, 0x180, 0.05f);
    putF(p, 0x1A0, 1.0f);
    return p;
}
Bytes polygonBlock() {
    Bytes p(0x280, 0);
    putHead(p, 1.0f);
    put32(p, 0x1A0, 4);
    putF(p, 0x1C0, 0.04f);
    putF(p, 0x1C8, 0.2f);
    for (u32 k = 0; k < 4; ++k) putF(p, 0x1E0 + 4 * k, 1.0f);
    return p;
}

// A pattern table of one 16 x 16 frame, in its file.
Bytes patternFile() {
    Bytes anim(32 + 24, 0);
    put32(anim, 0, 32);
    put16(anim, 4, 1);
    put16(anim, 28, 16);
    put16(anim, 30, 16);
    put16(anim, 36, 16);
    put16(anim, 38, 16);
    Bytes f(16 + anim.size(), 0);
    put32(f, 0, 0x004E4145);
    put32(f, 4, 0x20120224);
    put32(f, 8, static_cast<u32>(anim.size()));
    std::memcpy(f.data() + 16, anim.data(), anim.size());
    return f;
}

// One entry of the kind: all its particles born in the first step, spread
// over a box, held for 60,000 steps and moving along +Y.
Bytes listFile(u32 kind, u32 lite, const Bytes& p) {
    return oneEntryList({kind, lite, kPerEffect, 0.6f, 60000, 0.001f}, p);
}

// The factory finds the generator classes by name: their records are
// linked in here.
const VxDTI* const kFamilies[] = {&cParticleGeneratorBillboard::DTI,      &cParticleGeneratorLiteBillboard::DTI,
                                  &cParticleGeneratorBillboardStrip::DTI, &cParticleGeneratorPolyline::DTI,
                                  &cParticleGeneratorPolygon::DTI,        &cParticleGeneratorLitePolygon::DTI};

sMain& mainSystem() {
    static sMain* main = new sMain;  // lives for the whole run
    return *main;
}

// The effects of one family on a parallel line, started and stepped once.
struct Scene {
    Scene(u32 kind, u32 lite, const Bytes& block) : mFile(listFile(kind, lite, block)) {
        benchmark::DoNotOptimize(kFamilies);
        mainSystem().waitFrame();
        mainSystem().mDeltaTime = 1.0f;
        mFx = std::make_unique<sEffect>();
        mFx->mEffectFpsEnable = true;
        mFx->mEffectFps = 30.0f;
        mFx->allocWorkBuffer(1u << 20);
        if (mFile.empty()) return;
        VxMemoryStream stream(mFile.data(), static_cast<u32>(mFile.size()), VxMemoryStream::FLAG_READ);
        mList = new rEffectList();
        if (!mList->load(&stream)) return;
        mList->addRef();
        // The entry's texture and pattern table are lent by the benchmark
        // (there is no content archive here); the draw writes the same
        // vertices whatever the texture holds.
        mPatternFile = patternFile();
        VxMemoryStream patternStream(mPatternFile.data(), static_cast<u32>(mPatternFile.size()),
                                     VxMemoryStream::FLAG_READ);
        if (!mPattern.load(&patternStream)) return;
        auto* entry = const_cast<rEffectList::EntryResources*>(mList->getEntry(0));
        if (!entry) return;
        entry->mpTexture[0] = &mTexture;
        entry->mpEffectAnim = &mPattern;
        entry->mMissingFlags &= ~(rEffectList::NO_TEXTURE0 | rEffectList::NO_ANIM);
        mEntry = entry;
        mUnits = std::make_unique<sUnit>(4, 32);
        mUnits->getLine(0)->setParallel(true);
        for (u32 i = 0; i < kEffects; ++i) {
            auto* e = new uEffect();
            e->setDrawMode(1);
            for (f32& t : e->mTransparency) t = 1.0f;
            mUnits->addUnit(0, e, 0);
            e->startFree(mList, ~0u, ~0u, {0, 0, 0, 1}, {static_cast<f32>(i), 0, 0, 0}, 0);
            mEffects.push_back(e);
        }
        // Long enough for every trail to fill its points.
        for (u32 k = 0; k < 16; ++k) frame();
    }
    ~Scene() {
        mUnits.reset();
        mFx.reset();
        if (mEntry) {
            mEntry->mpTexture[0] = nullptr;
            mEntry->mpEffectAnim = nullptr;
        }
        delete mList;
    }
    void frame() {
        mUnits->update();
        mUnits->updatePassC();
        mUnits->updatePassB();
    }
    u32 alive() const {
        u32 n = 0;
        for (const uEffect* e : mEffects) n += liveParticles(e);
        return n;
    }
    Bytes mFile;
    std::unique_ptr<sEffect> mFx;
    rEffectList* mList = nullptr;
    rEffectList::EntryResources* mEntry = nullptr;
    Bytes mPatternFile;
    rEffectAnim mPattern;
    rTexture mTexture;
    std::unique_ptr<sUnit> mUnits;
    std::vector<uEffect*> mEffects;
};

void setCounters(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kParticles);
    state.counters["frame_share"] =
        benchmark::Counter(kFrameSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["per_particle"] =
        benchmark::Counter(kParticles, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["threads"] = mainSystem().getJobThreadNum();
}

void stepRow(benchmark::State& state, u32 kind, u32 lite, const Bytes& block) {
    Scene scene(kind, lite, block);
    if (scene.alive() != kParticles) {
        state.SkipWithError(("the effects did not fill their pools: " + std::to_string(scene.alive())).c_str());
        return;
    }
    for (auto _ : state) {
        scene.frame();
        benchmark::ClobberMemory();
    }
    if (scene.alive() != kParticles) state.SkipWithError("particles lost");
    setCounters(state);
}

void writeRow(benchmark::State& state, u32 kind, u32 lite, const Bytes& block) {
    Scene scene(kind, lite, block);
    if (scene.alive() != kParticles) {
        state.SkipWithError(("the effects did not fill their pools: " + std::to_string(scene.alive())).c_str());
        return;
    }
    std::vector<nDraw::CommandTag> tags(1u << 16);
    sPrimitive prim(64u << 20, (1u << 17) * nPrim::kTagSize);
    const VxMatrix view =
        matrixLookAtLH({8.0f, 0.4f, -20.0f, 1.0f}, {8.0f, 0.4f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f});
    const VxMatrix projection = matrixPerspectiveLH(0.1f, 100.0f, 0.8f, 1.0f);
    const s32 viewport[4] = {0, 0, 1280, 720};
    u32 records = 0, dropped = 0;
    for (auto _ : state) {
        cDraw d;
        d.beginFrame(tags.data(), static_cast<u32>(tags.size()));
        d.setView(view, projection, viewport, 1.0f);
        prim.beginFrame();
        primPushLayer(&d, nullptr, 0, 1);
        for (uEffect* e : scene.mEffects) e->draw(&d);
        records = prim.getContext(0)->mTagList.getTotal();
        dropped = prim.getDroppedNum();
        benchmark::ClobberMemory();
    }
    if (records == 0) state.SkipWithError("nothing was written");
    state.counters["records"] = records;
    state.counters["dropped"] = dropped;
    setCounters(state);
}

void BM_billboardStep(benchmark::State& s) { stepRow(s, 0, 0, billboardBlock()); }
void BM_billboardWrite(benchmark::State& s) { writeRow(s, 0, 0, billboardBlock()); }
void BM_billboardStripStep(benchmark::State& s) { stepRow(s, 19, 0, billboardStripBlock()); }
void BM_billboardStripWrite(benchmark::State& s) { writeRow(s, 19, 0, billboardStripBlock()); }
void BM_polylineStep(benchmark::State& s) { stepRow(s, 1, 0, polylineBlock()); }
void BM_polylineWrite(benchmark::State& s) { writeRow(s, 1, 0, polylineBlock()); }
void BM_polygonStep(benchmark::State& s) { stepRow(s, 2, 0, polygonBlock()); }
void BM_polygonWrite(benchmark::State& s) { writeRow(s, 2, 0, polygonBlock()); }
void BM_litePolygonStep(benchmark::State& s) { stepRow(s, 2, 1, polygonBlock()); }
void BM_litePolygonWrite(benchmark::State& s) { writeRow(s, 2, 1, polygonBlock()); }

BENCHMARK(BM_billboardStep)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_billboardWrite)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_billboardStripStep)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_billboardStripWrite)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_polylineStep)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_polylineWrite)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_polygonStep)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_polygonWrite)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_litePolygonStep)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_litePolygonWrite)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace effect_generator_families_bench

BENCHMARK_MAIN();
