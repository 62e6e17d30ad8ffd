// 100,000 billboard particles stepped and written per frame on the main
// system's job threads: 16 particle generators of 6,250 damped free-flight
// particles each, one job a generator, every job running the generator's
// motion pass and writing each particle's four 32-byte billboard vertices
// into the job's own vertex buffer. The reference is a plain structure-of-
// arrays loop doing the same arithmetic (position += velocity with the
// growing gravity, velocity scaled by the damping factor) and writing the
// same vertices, on the same job threads in the same 16 parts. Both run
// single-threaded too.
//
// Counters: frame_share is the wall time of one frame of 100,000 particles
// over the cabinet's 33.3 ms frame; per_particle the wall time per
// particle. The ratio of the generator's time to the plain loop's is the
// figure to read.
//
// The "DEBUG library" warning concerns Debian's build of the benchmark
// library itself, not this program.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/app/sMain.h"
#include "engine/base/VxBytes.h"
#include "engine/effect/ParticleKernels.h"
#include "engine/effect/cParticleGenerator.h"

namespace effect_particles_bench {

constexpr u32 kParticles = 100000;
constexpr u32 kParts = 16;
constexpr u32 kPerPart = kParticles / kParts;
constexpr double kFrameSeconds = 1.0 / 30.0;
constexpr u32 kQuadBytes = 4 * ParticleKernels::kQuadVertexSize;

sMain& mainSystem() {
    static sMain* main = new sMain;  // lives for the whole run
    return *main;
}

// A motion block of the damped kind: base axis +Y, speed 0.01, factor
// 0.999, gravity step 0.0001, no collision.
std::vector<u8> motionBlock() {
    std::vector<u8> d(0x50, 0);
    writeLE32(d.data(), 2);
    writeLE32(d.data() + 4, 2u << 4);
    auto putF = [&](u32 at, f32 v) {
        u32 bits;
        std::memcpy(&bits, &v, 4);
        writeLE32(d.data() + at, bits);
    };
    putF(0x28, 0.01f);
    putF(0x2C, 0.01f);
    putF(0x10, 0.5f);
    putF(0x14, 1.0f);
    putF(0x30, 0.0001f);
    putF(0x40, 0.999f);
    return d;
}

// One generator of kPerPart particles, born spread over a square, and its
// vertex buffer.
class Part : public cParticleGenerator {
public:
    explicit Part(u32 index) : mBlock(motionBlock()), mVertices(size_t{kPerPart} * kQuadBytes) {
        mpMotionParam = mBlock.data();
        mpBodyEnd = mBlock.data() + mBlock.size();
        mMode = (2u << 16) | (2u << 20);
        mMaxCount = static_cast<u16>(kPerPart);
        mRunFlags = RUN_ACTIVE;
        mMotionRandomIndex = index * 977u;
        setupPool(sizeof(ParticleRecord), 0);
        allocatePool();
        for (u32 i = 0; i < kPerPart; ++i) {
            ParticleRecord* p = takeParticle(i);
            const VxVector4 at{static_cast<f32>(i % 100), 0.0f, static_cast<f32>(i / 100 + index * 100), 0.0f};
            p->mPos[0] = p->mPos[1] = at;
            EmitInfo info{};
            initParticleMotion(p, motionOf(p), &info);
        }
    }
    // One frame: the motion pass, then every particle's quad.
    void frame() {
        moveParticles();
        u8* out = mVertices.data();
        for (const ParticleRecord* p = mpFirst; p; p = p->mpNext, out += kQuadBytes)
            ParticleKernels::buildBillboardQuad(out, *p, p->mPos[p->current()], 0xFFFFFFFFu, kRect, kSnap);
    }
    void job(uintptr_t) { frame(); }
    u32 count() const {
        u32 n = 0;
        for (const ParticleRecord* p = mpFirst; p; p = p->mpNext) ++n;
        return n;
    }

    static constexpr ParticleKernels::PatternRect kRect{0, 32u | (32u << 16)};
    static constexpr ParticleKernels::QuadSnapshot kSnap{1.0f, 0.0f, 0.0f,  0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0x7FFF,
                                                         0,    0,    false, {0, 0},      0,           0, nullptr};
    std::vector<u8> mBlock;
    std::vector<u8> mVertices;
};

// The same particles as plain arrays.
class PlainPart : public VxObject {
public:
    explicit PlainPart(const Part& source) : mVertices(size_t{kPerPart} * kQuadBytes) {
        for (const ParticleRecord* p = source.mpFirst; p; p = p->mpNext) {
            const ParticleMotion* m = source.motionOf(p);
            const VxVector4 at = p->mPos[p->current()];
            mX.push_back(at.x);
            mY.push_back(at.y);
            mZ.push_back(at.z);
            mVx.push_back(m->mVelocity.x);
            mVy.push_back(m->mVelocity.y);
            mVz.push_back(m->mVelocity.z);
            mGravity.push_back(m->mGravity);
            mGravityStep.push_back(m->mGravityStep);
            mFactor.push_back(m->mAccelScale);
        }
    }
    void frame() {
        const size_t n = mX.size();
        for (size_t i = 0; i < n; ++i) {
            mX[i] += mVx[i];
            mY[i] += mVy[i] - mGravity[i];
            mZ[i] += mVz[i];
            mVx[i] *= mFactor[i];
            mVy[i] *= mFactor[i];
            mVz[i] *= mFactor[i];
            mGravity[i] += mGravityStep[i];
        }
        ParticleRecord r{};
        u8* out = mVertices.data();
        for (size_t i = 0; i < n; ++i, out += kQuadBytes)
            ParticleKernels::buildBillboardQuad(out, r, {mX[i], mY[i], mZ[i], 0.0f}, 0xFFFFFFFFu, Part::kRect,
                                                Part::kSnap);
    }
    void job(uintptr_t) { frame(); }

    std::vector<f32> mX, mY, mZ, mVx, mVy, mVz, mGravity, mGravityStep, mFactor;
    std::vector<u8> mVertices;
};

struct Scene {
    std::vector<std::unique_ptr<Part>> mParts;
    std::vector<std::unique_ptr<PlainPart>> mPlain;
    Scene() {
        for (u32 k = 0; k < kParts; ++k) {
            mParts.push_back(std::make_unique<Part>(k));
            mPlain.push_back(std::make_unique<PlainPart>(*mParts.back()));
        }
    }
};

void setCounters(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kParticles);
    state.counters["per_particle"] =
        benchmark::Counter(kParticles, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // Inverted rate: (wall time / iterations) / kFrameSeconds.
    state.counters["frame_share"] =
        benchmark::Counter(kFrameSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["threads"] = mainSystem().getJobThreadNum();
}

void BM_generatorsOnJobThreads(benchmark::State& state) {
    sMain& main = mainSystem();
    main.waitFrame();
    Scene scene;
    const sMain::JobFunction fn = sMain::jobMethod<&Part::job>();
    for (auto _ : state) {
        for (auto& p : scene.mParts) main.addJob(sMain::JOB_ARG, p.get(), fn, 0);
        main.runJobs(sMain::JOB_ARG);
        benchmark::ClobberMemory();
    }
    u32 alive = 0;
    for (auto& p : scene.mParts) alive += p->count();
    if (alive != kParticles) state.SkipWithError("particles lost");
    setCounters(state);
}

void BM_plainArraysOnJobThreads(benchmark::State& state) {
    sMain& main = mainSystem();
    main.waitFrame();
    Scene scene;
    const sMain::JobFunction fn = sMain::jobMethod<&PlainPart::job>();
    for (auto _ : state) {
        for (auto& p : scene.mPlain) main.addJob(sMain::JOB_ARG, p.get(), fn, 0);
        main.runJobs(sMain::JOB_ARG);
        benchmark::ClobberMemory();
    }
    setCounters(state);
}

void BM_generatorsOneThread(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        for (auto& p : scene.mParts) p->frame();
        benchmark::ClobberMemory();
    }
    setCounters(state);
}

void BM_plainArraysOneThread(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        for (auto& p : scene.mPlain) p->frame();
        benchmark::ClobberMemory();
    }
    setCounters(state);
}

BENCHMARK(BM_generatorsOnJobThreads)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_plainArraysOnJobThreads)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_generatorsOneThread)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_plainArraysOneThread)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace effect_particles_bench

BENCHMARK_MAIN();
