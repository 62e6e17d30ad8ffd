// Point particles, drawn as one batch through a GPU point emitter, and
// custom particles, run by the owning effect unit's custom operations.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/effect/GpuDirectEmitters.h"
#include "engine/effect/cParticleGeneratorCustom.h"
#include "engine/effect/cParticleGeneratorPoint.h"
#include "engine/effect/sGpuParticle.h"
#include "engine/effect/tests/gen_gpu_path_support.h"
#include "engine/effect/tests/particle_family_support.h"

using namespace fxtest;

namespace {

using P = cParticleGeneratorPoint;
using C = cParticleGeneratorCustom;

// The list loader reads `size` bytes of the block for the entry kind.
Bytes headBlock(u32 colour, f32 level, u32 size = 0x60) {
    Bytes p(size);
    p[3] = 6;  // technique
    putF(p, 0x20, level);
    putF(p, 0x28, 1.0f);
    put32(p, 0x48, colour);
    put32(p, 0x4C, colour);
    return p;
}

class PointTest : public FamilyFixture {
protected:
    // The generators take their emitters from the GPU particle system.
    void SetUp() override {
        FamilyFixture::SetUp();
        mGpu = new sGpuParticle(0x300000, 0x100000);
        sGpuParticle::setInstance(mGpu);
    }
    void TearDown() override {
        mUnits.reset();
        delete mGpu;
        mGpu = nullptr;
        FamilyFixture::TearDown();
    }
    // The generator's emitter given back and replaced by one that keeps
    // what it is handed.
    RecordingPointEmitter* record(P* g) {
        mGpu->releaseEmitter(g->mpGpuEmitter);
        g->mpGpuEmitter = &mRecorder;
        return &mRecorder;
    }
    sGpuParticle* mGpu = nullptr;
    RecordingPointEmitter mRecorder{8};
    uEffect* playPoints(u32 colour, f32 level) {
        FamilyEntry s;
        s.kind = 22;
        s.run = 1;
        s.repeat = 1;
        s.count = 2;
        return play(s, headBlock(colour, level));
    }
    static P* gen(uEffect* e) { return static_cast<P*>(e->getGenerators()); }
};

TEST_F(PointTest, PointsAreHandedToTheEmitterAsOneBatch) {
    uEffect* e = playPoints(0x80102030u, 1.5f);
    ASSERT_NE(e, nullptr) << std::hex << mStartFlags << " " << mMissing;
    P* g = gen(e);
    EXPECT_EQ(g->mDrawType, 21);
    ASSERT_NE(g->mpGpuEmitter, nullptr);
    EXPECT_EQ(g->mpGpuEmitter->mCapacity, 8u);
    EXPECT_EQ(mGpu->getFirstEmitter(), g->mpGpuEmitter);
    RecordingPointEmitter* emitter = record(g);
    for (int f = 0; f < 2; ++f) frame(e);
    showCurrentStep(e);
    drawFrame(0);
    const RecordingPointEmitter::Batch& b = emitter->lastBatch();
    ASSERT_EQ(b.mCount, 2u);
    ASSERT_EQ(b.mRecords.size(), 64u);
    EXPECT_EQ(b.mDrawWord, 6u << 5);
    // Alpha 0x80 at draw alpha 256; the level in 8.8 (1.5 as 384).
    EXPECT_EQ(readLE32(b.mRecords.data() + 12), 0x80102030u);
    EXPECT_EQ(readLE32(b.mRecords.data() + 16), 0u);
    EXPECT_EQ(readLE32(b.mRecords.data() + 20), 384u);
    f32 y;
    std::memcpy(&y, b.mRecords.data() + 4, 4);
    const auto* p = static_cast<const P::Particle*>(g->mpFirst);
    EXPECT_FLOAT_EQ(y, p->mPos[p->current()].y);
    // A refused batch submits nothing.
    const u32 submits = emitter->submitCount();
    emitter->setRefuse(true);
    drawFrame(0);
    EXPECT_EQ(emitter->submitCount(), submits);
    emitter->setRefuse(false);
    hide(e);
}

TEST_F(PointTest, WithoutTheGpuSystemTheEffectIsFlagged) {
    sGpuParticle::setInstance(nullptr);
    EXPECT_EQ(playPoints(0x80102030u, 1.0f), nullptr);
    EXPECT_NE(mStartFlags & P::MODE_ERROR_GPU_EMITTER, 0u);
    sGpuParticle::setInstance(mGpu);
}

TEST_F(PointTest, TransparentPointsAreLeftOut) {
    // Alpha 0 never reaches the batch; the plain pass still submits it.
    uEffect* e = playPoints(0x00FFFFFFu, 1.0f);
    ASSERT_NE(e, nullptr);
    RecordingPointEmitter* emitter = record(gen(e));
    frame(e);
    showCurrentStep(e);
    drawFrame(0);
    EXPECT_EQ(emitter->lastBatch().mCount, 0u);
    EXPECT_EQ(emitter->lastBatch().mRecords.size(), 0u);
    EXPECT_EQ(emitter->submitCount(), 1u);
    hide(e);
}

// An effect unit that gives custom particles 20 bytes, keeps them for three
// steps and counts its calls.
class uCustomEffect : public uEffect {
public:
    u32 getCustomParticleSize(const u8*) override { return 20; }
    u32 getCustomWorkAreaSize(const u8*) override { return 64; }
    void initCustomParticle(cParticleGenerator* g, ParticleRecord* p, f32) override {
        std::memset(static_cast<C*>(g)->customBytes(p), 0, 20);
        ++mInits;
    }
    bool stepCustomParticle(cParticleGenerator* g, ParticleRecord* p) override {
        u8* own = static_cast<C*>(g)->customBytes(p);
        ++mSteps;
        return ++own[0] < 3;
    }
    void moveCustomGenerator(cParticleGenerator*) override { ++mMoves; }
    void drawCustomGenerator(cParticleGenerator*, cDraw*, u32, void* work) override {
        ++mDraws;
        mWork = work;
    }
    u32 mInits = 0, mMoves = 0, mDraws = 0, mSteps = 0;
    void* mWork = nullptr;
};

class CustomTest : public FamilyFixture {
protected:
    template <class E>
    E* playCustom() {
        FamilyEntry s;
        s.kind = 16;
        s.run = 1;
        s.repeat = 1;
        rEffectList* l = list(familyList(s, headBlock(0xFFFFFFFFu, 1.0f, 0x180)));
        auto* e = new E();
        e->setDrawMode(1);
        for (f32& t : e->mTransparency) t = 1.0f;
        EXPECT_TRUE(mUnits->addUnit(0, e, 0));
        if (!e->startFree(l, ~0u, ~0u, {0, 0, 0, 1}, {0, 0, 0, 0}, 0)) {
            ADD_FAILURE() << std::hex << e->mModeFlags << " " << l->getEntry(0)->mMissingFlags;
            return nullptr;
        }
        mUnits->update();
        return e;
    }
};

TEST_F(CustomTest, PlainEffectReleasesCustomParticlesAtTheirFirstStep) {
    uEffect* e = playCustom<uEffect>();
    ASSERT_NE(e, nullptr);
    auto* g = static_cast<C*>(e->getGenerators());
    EXPECT_EQ(g->mDrawType, 49);
    EXPECT_EQ(g->mCustomBytes, 0u);
    // Born and stepped in the same step: released at once.
    frame(e);
    EXPECT_EQ(g->mSpawned, 1u);
    EXPECT_EQ(g->mpFirst, nullptr);
    hide(e);
}

TEST_F(CustomTest, EffectUnitRunsItsParticles) {
    auto* e = playCustom<uCustomEffect>();
    ASSERT_NE(e, nullptr);
    auto* g = static_cast<C*>(e->getGenerators());
    // 20 bytes raised to 32.
    EXPECT_EQ(g->mCustomBytes, 32u);
    EXPECT_EQ(g->mRecordStride - g->mRecordSize, 32u);
    frame(e);
    EXPECT_EQ(e->mInits, 1u);
    EXPECT_EQ(e->mSteps, 1u);
    EXPECT_EQ(g->mSpawned, 1u);
    ASSERT_NE(g->mpFirst, nullptr);
    EXPECT_GT(e->mMoves, 0u);
    // Kept while the unit's step says so (its third step ends it).
    frame(e);
    EXPECT_NE(g->mpFirst, nullptr);
    frame(e);
    EXPECT_EQ(g->mpFirst, nullptr);
    EXPECT_EQ(e->mSteps, 3u);
    // The draw goes to the unit with the work area it asked for.
    showCurrentStep(e);
    g->draw(nullptr, 256, this);
    EXPECT_EQ(e->mDraws, 1u);
    EXPECT_EQ(e->mWork, this);
    hide(e);
}

}  // namespace
