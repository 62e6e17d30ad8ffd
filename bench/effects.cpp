// Effect units through the unit manager's three passes: 500 effects of 8
// generators each (a small test generator that moves 32 particles with its
// joint every effect frame), on one line run serially and on one line run
// in parallel on 8 of the main system's job threads. frame_share_30 and
// frame_share_60 are one frame's three passes as a fraction of the 33.3 ms
// and the 16.7 ms frame.
//
// Also matrixFromEulerOrder (rotation order 0) beside glm's eulerAngleXYZ
// over the same angles, every element of the rotation used; the ratio is
// printed after the table.
//
// The "DEBUG library" warning concerns Debian's build of the benchmark
// library itself, not this program.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <glm/gtx/euler_angles.hpp>
#include <memory>
#include <vector>

#include "bench/BenchTimes.h"
#include "engine/app/sMain.h"
#include "engine/base/VxBytes.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/effect/cEffectEmitterRecord.h"
#include "engine/effect/cParticleGenerator.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect.h"
#include "engine/math/VxQuaternion.h"
#include "engine/scene/sUnit.h"

constexpr u32 kEffects = 500, kGenerators = 8, kParticles = 32, kAngles = 10000;

// Moves its particles along with its joint every effect frame.
class BenchGenerator : public cParticleGenerator {
    VX_DTI_DECLARE(BenchGenerator)

public:
    bool step() override {
        const VxVector4 move = mpJoint ? mpJoint->mPosChange : VxVector4{0, 0, 0, 0};
        for (u32 i = 0; i < kParticles; ++i) {
            VxVector4& p = mParticles[i];
            p.x += move.x + 0.01f * static_cast<f32>(i);
            p.y += move.y - 0.02f;
            p.z += move.z;
        }
        return true;
    }
    VxVector4 mParticles[kParticles] = {};
};

VX_DTI_DEFINE_NAMED(BenchGenerator, "cParticleGeneratorLine", cParticleGenerator, 0);

namespace {

// An effect list of kGenerators line entries on one joint.
std::vector<u8> listFile() {
    std::vector<u8> body(1024, 0);
    writeLE32(body.data() + kGenerators * 16, 256);  // joint block
    std::vector<u8> emitter(192, 0xFF);
    const u32 emitterAt = 384;
    std::memcpy(body.data() + emitterAt, emitter.data(), 8);
    for (u32 i = 0; i < kGenerators; ++i) {
        writeLE32(body.data() + 16 * i, emitterAt << 8);
        writeLE32(body.data() + 16 * i + 4, 4);
    }
    std::vector<u8> file(48 + body.size(), 0);
    writeLE32(file.data(), rEffectList::kMagic);
    writeLE32(file.data() + 4, rEffectList::kVersion);
    writeLE32(file.data() + 8, static_cast<u32>(body.size()));
    const f32 fps = 60.0f;
    std::memcpy(file.data() + 12, &fps, 4);
    writeLE16(file.data() + 16, kGenerators);
    writeLE16(file.data() + 18, 1);
    writeLE32(file.data() + 20, 0x100);
    std::memcpy(file.data() + 48, body.data(), body.size());
    return file;
}

sMain& mainSystem() {
    static sMain* main = [] {
        auto* m = new sMain;
        m->setJobThreadNum(8);
        return m;
    }();
    return *main;
}

void effectPasses(benchmark::State& state, bool parallel) {
    sMain& main = mainSystem();
    main.waitFrame();
    main.mDeltaTime = 1.0f;
    auto fx = std::make_unique<sEffect>();
    fx->mEffectFpsEnable = true;
    fx->mEffectFps = 30.0f;  // two effect frames per game frame
    std::vector<u8> bytes = listFile();
    VxMemoryStream stream(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    auto* list = new rEffectList();
    if (!list->load(&stream)) {
        state.SkipWithError("the list does not load");
        return;
    }
    list->addRef();
    auto units = std::make_unique<sUnit>(4, 32);
    units->getLine(0)->setParallel(parallel);
    for (u32 i = 0; i < kEffects; ++i) {
        auto* e = new uEffect();
        e->startFree(list, ~0u, ~0u, {0, 0, 0, 1}, {static_cast<f32>(i), 0, 0, 0}, 0);
        units->addUnit(0, e, 0);
        if (e->mGeneratorNum != kGenerators) {
            state.SkipWithError("an effect did not build");
            return;
        }
    }
    units->update();  // every unit started
    for (auto _ : state) {
        units->update();
        units->updatePassC();
        units->updatePassB();
    }
    state.counters["frame_share_30"] =
        benchmark::Counter(1.0 / 30.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["frame_share_60"] =
        benchmark::Counter(1.0 / 60.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["threads"] = main.getFrameJobThreadNum();
    units.reset();
    delete list;
    fx.reset();
}

void BM_effectPassesSerial(benchmark::State& state) { effectPasses(state, false); }
void BM_effectPassesParallel(benchmark::State& state) { effectPasses(state, true); }
BENCHMARK(BM_effectPassesSerial)->UseRealTime();
BENCHMARK(BM_effectPassesParallel)->UseRealTime();

VxVector4 angleOf(u32 i) {
    return {0.001f * static_cast<f32>(i % 6283), 0.002f * static_cast<f32>(i % 3141), 0.0005f * static_cast<f32>(i), 0};
}

void BM_matrixFromEulerOrder(benchmark::State& state) {
    for (auto _ : state) {
        f32 sum = 0.0f;
        for (u32 i = 0; i < kAngles; ++i) {
            const VxMatrix m = matrixFromEulerOrder(angleOf(i), 0);
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) sum += m.m[r][c];
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_matrixFromEulerOrder);

void BM_glmEulerAngleXYZ(benchmark::State& state) {
    for (auto _ : state) {
        f32 sum = 0.0f;
        for (u32 i = 0; i < kAngles; ++i) {
            const VxVector4 a = angleOf(i);
            const glm::mat4 m = glm::eulerAngleXYZ(a.x, a.y, a.z);
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) sum += m[r][c];
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_glmEulerAngleXYZ);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchtimes::TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.seconds("BM_matrixFromEulerOrder"), glm = reporter.seconds("BM_glmEulerAngleXYZ");
    if (ours > 0 && glm > 0) std::printf("matrixFromEulerOrder / glm eulerAngleXYZ: %.2f\n", ours / glm);
    const double serial = reporter.seconds("BM_effectPassesSerial"),
                 parallel = reporter.seconds("BM_effectPassesParallel");
    if (serial > 0 && parallel > 0) std::printf("parallel / serial effect passes: %.2f\n", parallel / serial);
    benchmark::Shutdown();
    return 0;
}
