// 10,000 2D effect particles stepped and written per frame on the main
// system's job threads: 16 emitters of 625 particles, one job an emitter.
// Sprites: every particle's kind update (straight motion, growing size,
// damped spin) and its quad of four 32-byte vertices (corners turned about
// the pivot, blended colour). Line strips: every particle's update with
// its trail of 8 points and the strip's 8 vertices. The reference is a
// plain structure-of-arrays loop doing the sprites' arithmetic and writing
// the same vertices, on the same job threads in the same 16 parts.
//
// Counters: frame_share is the wall time of one frame over the cabinet's
// 33.3 ms frame; per_particle the wall time per particle. The ratio of an
// emitter row to the plain row is the figure to read.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/app/sMain.h"
#include "engine/base/VxBytes.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/effect/Effect2DDraw.h"
#include "engine/effect/Effect2DKinds.h"
#include "engine/effect/cEffect2DEmitter.h"
#include "engine/effect/rEffect2D.h"
#include "engine/math/VxSinTable.h"

namespace effect2d_particles_bench {

using Bytes = std::vector<u8>;
using namespace Effect2DKindBlock;

constexpr u32 kParticles = 10000;
constexpr u32 kParts = 16;
constexpr u32 kPerPart = kParticles / kParts;
constexpr u32 kStride = 512;
constexpr u32 kTrailPoints = 8;
constexpr double kFrameSeconds = 1.0 / 30.0;

sMain& mainSystem() {
    static sMain* main = new sMain;  // lives for the whole run
    return *main;
}

void put16(Bytes& b, size_t at, u16 v) { writeLE16(b.data() + at, v); }
void put32(Bytes& b, size_t at, u32 v) { writeLE32(b.data() + at, v); }
void putF(Bytes& b, size_t at, f32 v) {
    u32 w;
    std::memcpy(&w, &v, 4);
    writeLE32(b.data() + at, w);
}
Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A 2D effect file of one entry of the kind: intensity and scale 1, a
// straight motion of 0.5 a step along x; sprites grow and spin, strips
// keep a trail of 8 points.
Bytes effectFile(u32 kind) {
    Bytes header(112), kindBlock(440), env(48), motion(64);
    put32(header, 12, 7);
    putF(kindBlock, 40, 1.0f);
    putF(kindBlock, 48, 1.0f);
    put32(kindBlock, 32, 0xFF8040C0u);
    put32(kindBlock, 36, 0xFF8040C0u);
    if (kind == 0) {
        putF(kindBlock, K_WIDTH, 16.0f);
        putF(kindBlock, K_HEIGHT, 8.0f);
        putF(kindBlock, K_WIDTH_SPEED, 0.01f);
        putF(kindBlock, K_HEIGHT_SPEED, 0.01f);
        putF(kindBlock, K_ROTATION_SPEED, 0.02f);
        putF(kindBlock, K_ROTATION_DAMPING, 0.999f);
    } else {
        put16(kindBlock, stripFieldsAt(kind) + S_WORD, static_cast<u16>(kTrailPoints << 8));
    }
    putF(motion, 8, 0.5f);
    putF(motion, 48, 1.0f);
    Bytes data(448 + 16);
    const u32 hb = static_cast<u32>(data.size());
    data = cat(data, header);
    const u32 kb = static_cast<u32>(data.size());
    data = cat(data, kindBlock);
    const u32 eb = static_cast<u32>(data.size());
    data = cat(data, env);
    const u32 mb = static_cast<u32>(data.size());
    data = cat(data, motion);
    put32(data, 448, hb << 8);
    put32(data, 452, kb << 8 | kind);
    put32(data, 456, eb << 8);
    put32(data, 460, mb << 8 | 2);
    Bytes f(32);
    put32(f, 0, rEffect2D::kMagic);
    put32(f, 4, rEffect2D::kVersion);
    put32(f, 8, static_cast<u32>(data.size()));
    put32(f, 12, 1);
    putF(f, 16, 60.0f);
    return cat(f, data);
}

// The effect resource of a kind, loaded once.
class Effect {
public:
    explicit Effect(u32 kind) : mFile(effectFile(kind)) {
        VxMemoryStream stream(mFile.data(), static_cast<u32>(mFile.size()), 1);
        mLoaded = mFx.load(&stream);
        if (mLoaded) const_cast<rEffect2D::EntryResources&>(mFx.getEntries()[0]).mMissingFlags = 0;
    }
    Bytes mFile;
    rEffect2D mFx;
    bool mLoaded = false;
};

// One emitter with its pool of kPerPart live particles and its vertices.
class Part : public VxObject {
public:
    Part(const Effect& fx, u32 index)
        : mPool(size_t{kPerPart} * kStride, 0), mVertices(size_t{kPerPart} * kTrailPoints * 32) {
        mOwner.mScreenPos[0] = static_cast<f32>(index * 40);
        mE.initEmitterPool(&mOwner, kPerPart, kStride, mPool.data());
        mReady = fx.mLoaded && mE.setupEmitter(&fx.mFx, 0, 0, 256);
        if (!mReady) return;
        for (u32 i = 0; i < kPerPart; ++i) {
            cEffect2DParticle* p = mE.allocParticle(i);
            if (!p) break;
            mE.birthParticle(*p);
            p->mPosition[0][1] = p->mPosition[1][1] = static_cast<f32>(i);
        }
    }
    // One frame: every particle's buffers swapped and its kind's update,
    // then its vertices.
    void frame() {
        u8* out = mVertices.data();
        for (cEffect2DParticle* p = mE.mpLiveHead; p; p = p->mpNext) {
            p->mStatus ^= cEffect2DParticle::STATUS_CURRENT | cEffect2DParticle::STATUS_PREVIOUS;
            const u32 c = p->current(), o = p->previous();
            p->mPosition[c][0] = p->mPosition[o][0];
            p->mPosition[c][1] = p->mPosition[o][1];
            ++p->mAge;
            p->mStatus &= ~cEffect2DParticle::STATUS_STEP_MASK;
            mE.stepParticle(*p);
            out = write(*p, out);
        }
    }
    void job(uintptr_t) { frame(); }
    u32 count() const {
        u32 n = 0;
        for (const cEffect2DParticle* p = mE.mpLiveHead; p; p = p->mpNext) ++n;
        return n;
    }

    u8* write(cEffect2DParticle& p, u8* out) {
        const u32 a = p.previous(), b = p.current();
        if (mE.mKind == cEffect2DEmitter::Sprite) {
            const auto& k = *kindFields<Effect2DSpriteFields>(p);
            const u32 colour = Effect2DDraw::blendColour(k.mColour[a], k.mColour[b], 128);
            const f32 w = k.mWidth[a] + (k.mWidth[b] - k.mWidth[a]) * 0.5f;
            const f32 h = k.mHeight[a] + (k.mHeight[b] - k.mHeight[a]) * 0.5f;
            const f32 x = p.mPosition[a][0] + (p.mPosition[b][0] - p.mPosition[a][0]) * 0.5f;
            const f32 y = p.mPosition[a][1] + (p.mPosition[b][1] - p.mPosition[a][1]) * 0.5f;
            const u32 angle =
                static_cast<u32>(static_cast<s32>((k.mRotation[a] + k.mRotation[b]) * 0.5f * 651.8986f)) & 0xFFFu;
            return writeQuad(out, x, y, w, h, angle, colour);
        }
        f32 points[2 * kTrailPoints];
        const u32 n = Effect2DDraw::blendPoints(mE, p, points, p.mPointCount, 0.5f, 1.0f, 1.0f);
        const auto& colours = kindFields<Effect2DLineStripFields>(p)->mColours;
        const u32 colour = Effect2DDraw::blendColour(colours.mHead[a], colours.mHead[b], 128);
        for (u32 i = 0; i < n; ++i, out += 32)
            Effect2DDraw::writeSpriteVertex(out, points[2 * i] + p.mPosition[b][0],
                                            points[2 * i + 1] + p.mPosition[b][1], 0.0f, colour, 0, 0, 256);
        return out;
    }
    static u8* writeQuad(u8* out, f32 x, f32 y, f32 w, f32 h, u32 angle, u32 colour) {
        f32 corners[4][2];
        Effect2DDraw::spriteCorners(x, y, w, h, 8.0f, 4.0f, w / 16.0f, h / 8.0f, 16.0f, 8.0f, angle, corners);
        static constexpr s32 uv[4][2] = {{0, 0}, {16, 0}, {0, 8}, {16, 8}};
        for (u32 v = 0; v < 4; ++v, out += 32)
            Effect2DDraw::writeSpriteVertex(out, corners[v][0], corners[v][1], 0.0f, colour, uv[v][0], uv[v][1], 256);
        return out;
    }

    Effect2DOwner mOwner;
    std::vector<u8> mPool;
    std::vector<u8> mVertices;
    cEffect2DEmitter mE;
    bool mReady = false;
};

// The sprites' arithmetic on plain arrays.
class PlainPart : public VxObject {
public:
    explicit PlainPart(u32 index) : mVertices(size_t{kPerPart} * 4 * 32) {
        for (u32 i = 0; i < kPerPart; ++i) {
            mX.push_back(static_cast<f32>(index * 40));
            mY.push_back(static_cast<f32>(i));
            mW.push_back(16.0f);
            mH.push_back(8.0f);
            mAngle.push_back(0.0f);
            mSpin.push_back(0.02f);
        }
    }
    void frame() {
        const size_t n = mX.size();
        u8* out = mVertices.data();
        for (size_t i = 0; i < n; ++i) {
            const f32 x0 = mX[i], w0 = mW[i], h0 = mH[i], a0 = mAngle[i];
            mX[i] += 0.5f;
            mW[i] += 0.01f;
            mH[i] += 0.01f;
            mAngle[i] += mSpin[i];
            mSpin[i] *= 0.999f;
            const u32 angle = static_cast<u32>(static_cast<s32>((a0 + mAngle[i]) * 0.5f * 651.8986f)) & 0xFFFu;
            out = Part::writeQuad(out, (x0 + mX[i]) * 0.5f, mY[i], (w0 + mW[i]) * 0.5f, (h0 + mH[i]) * 0.5f, angle,
                                  0xFF8040C0u);
        }
    }
    void job(uintptr_t) { frame(); }

    std::vector<f32> mX, mY, mW, mH, mAngle, mSpin;
    std::vector<u8> mVertices;
};

void setCounters(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kParticles);
    state.counters["per_particle"] =
        benchmark::Counter(kParticles, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["frame_share"] =
        benchmark::Counter(kFrameSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["threads"] = mainSystem().getJobThreadNum();
}

template <class T>
void runOnJobThreads(benchmark::State& state, std::vector<std::unique_ptr<T>>& parts) {
    sMain& main = mainSystem();
    main.waitFrame();
    const sMain::JobFunction fn = sMain::jobMethod<&T::job>();
    for (auto _ : state) {
        for (auto& p : parts) main.addJob(sMain::JOB_ARG, p.get(), fn, 0);
        main.runJobs(sMain::JOB_ARG);
        benchmark::ClobberMemory();
    }
    setCounters(state);
}

void emitterRow(benchmark::State& state, u32 kind) {
    static Effect sprites(0), strips(3);
    const Effect& fx = kind == 0 ? sprites : strips;
    std::vector<std::unique_ptr<Part>> parts;
    for (u32 k = 0; k < kParts; ++k) {
        parts.push_back(std::make_unique<Part>(fx, k));
        if (!parts.back()->mReady || parts.back()->count() != kPerPart) {
            state.SkipWithError("the emitter did not set up");
            return;
        }
    }
    runOnJobThreads(state, parts);
    u32 alive = 0;
    for (auto& p : parts) alive += p->count();
    if (alive != kParticles) state.SkipWithError("particles lost");
}

void BM_spritesOnJobThreads(benchmark::State& state) { emitterRow(state, 0); }
void BM_lineStripsOnJobThreads(benchmark::State& state) { emitterRow(state, 3); }

void BM_plainSpritesOnJobThreads(benchmark::State& state) {
    std::vector<std::unique_ptr<PlainPart>> parts;
    for (u32 k = 0; k < kParts; ++k) parts.push_back(std::make_unique<PlainPart>(k));
    runOnJobThreads(state, parts);
}

BENCHMARK(BM_spritesOnJobThreads)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_lineStripsOnJobThreads)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_plainSpritesOnJobThreads)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace effect2d_particles_bench

BENCHMARK_MAIN();
