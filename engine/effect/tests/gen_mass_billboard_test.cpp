// Mass-billboard particles: one 24-byte instance record per visible
// particle handed to a GPU instance emitter, one batch per draw.

#include <gtest/gtest.h>

#include "engine/effect/GpuDirectEmitters.h"
#include "engine/effect/cParticleGeneratorMassBillboard.h"
#include "engine/effect/sGpuParticle.h"
#include "engine/effect/tests/gen_gpu_path_support.h"
#include "engine/effect/tests/particle_family_support.h"

namespace gen_mass_billboard_test {

using namespace fxtest;

namespace {

using G = cParticleGeneratorMassBillboard;
using MB = MassBillboardParticle;

// A mass-billboard block: size 1.25, level 1, colour 0x80102030, the
// entry's animation and texture.
Bytes massBlock(bool faded = false) {
    Bytes p(224);
    p[3] = 6;
    putF(p, 0x20, 1.0f);
    putF(p, 0x28, 1.25f);
    put32(p, 0x48, 0x80102030u);
    put32(p, 0x4C, 0x80102030u);
    putText(p, 96, "fx\\anim");
    putText(p, 160, "fx\\tex");
    if (faded) {
        put16(p, 2, 1);
        put16(p, 0x3E, static_cast<u16>(p.size()));
        p = cat(p, Bytes(48));
    }
    return p;
}

class MassBillboardTest : public FamilyFixture {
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
    RecordingEmitter* record(G* g) {
        mGpu->releaseEmitter(g->mpGpuEmitter);
        g->mpGpuEmitter = &mRecorder;
        return &mRecorder;
    }
    sGpuParticle* mGpu = nullptr;
    RecordingEmitter mRecorder{64};
    uEffect* start(const Bytes& p, u16 count = 1) {
        FamilyEntry s;
        s.kind = 8;
        s.count = count;
        s.run = 1;
        s.repeat = 1;
        return play(s, p);
    }
    static G* gen(uEffect* e) { return static_cast<G*>(e->getGenerators()); }
};

TEST_F(MassBillboardTest, DrawKindAndEmitter) {
    for (bool faded : {false, true}) {
        SCOPED_TRACE(faded);
        uEffect* e = start(massBlock(faded));
        ASSERT_NE(e, nullptr) << std::hex << mStartFlags << " " << mMissing;
        EXPECT_EQ(gen(e)->mDrawType, faded ? 44u : 20u);
        ASSERT_NE(gen(e)->mpGpuEmitter, nullptr);
        hide(e);
    }
    Bytes cut = massBlock();
    cut.resize(G::kParamBytes - 1);
    EXPECT_EQ(start(cut), nullptr);
}

TEST_F(MassBillboardTest, EmitterComesFromTheGpuSystemAndGoesBackToIt) {
    uEffect* e = start(massBlock());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(mGpu->getFirstEmitter(), gen(e)->mpGpuEmitter);
    EXPECT_EQ(mGpu->mContextCount, 1u);
    mUnits.reset();
    EXPECT_EQ(mGpu->mContextCount, 0u);
}

TEST_F(MassBillboardTest, WithoutTheGpuSystemTheEffectIsFlagged) {
    sGpuParticle::setInstance(nullptr);
    EXPECT_EQ(start(massBlock()), nullptr);
    EXPECT_NE(mStartFlags & G::MODE_ERROR_GPU_EMITTER, 0u);
    sGpuParticle::setInstance(mGpu);
}

TEST_F(MassBillboardTest, InstanceRecordsOfTheVisibleParticles) {
    uEffect* e = start(massBlock(), 4);
    ASSERT_NE(e, nullptr);
    frame(e);
    showCurrentStep(e);
    G* g = gen(e);
    RecordingEmitter* emitter = record(g);
    g->draw(draw.get(), 256, nullptr);
    const RecordingEmitter::Batch& b = emitter->lastBatch();
    ASSERT_EQ(b.mInstances, 4u);
    ASSERT_EQ(b.mRecords.size(), 4u);
    const GpuInstanceRecord& r = b.mRecords[0];
    EXPECT_EQ(r.mColor, 0x80102030u);
    // 1.25 x 256 = 320, truncated.
    EXPECT_EQ(r.mSize, 320u);
    EXPECT_EQ(r.mVertexValue, 256u);
    EXPECT_EQ(r.mAngle, 0);
    EXPECT_NE(b.mpTexture, nullptr);
    // Half the draw alpha halves the colour's alpha.
    g->draw(draw.get(), 128, nullptr);
    EXPECT_EQ(emitter->lastBatch().mRecords[0].mColor >> 24, 0x40u);
    // An alpha product below 256 is not sent, yet the plain draw submits
    // its empty batch without opening one.
    const u32 begins = emitter->beginCount();
    g->draw(draw.get(), 1, nullptr);
    EXPECT_EQ(emitter->lastBatch().mInstances, 0u);
    EXPECT_EQ(emitter->beginCount(), begins);
    // A refused batch submits nothing.
    const u32 submits = emitter->submitCount();
    emitter->setRefuse(true);
    g->draw(draw.get(), 256, nullptr);
    EXPECT_EQ(emitter->submitCount(), submits);
    emitter->setRefuse(false);
    hide(e);
}

TEST_F(MassBillboardTest, FadedDrawWithNothingVisibleSubmitsNothing) {
    uEffect* e = start(massBlock(true));
    ASSERT_NE(e, nullptr);
    frame(e);
    showCurrentStep(e);
    G* g = gen(e);
    RecordingEmitter* emitter = record(g);
    g->draw(draw.get(), 256, nullptr);
    const u32 submits = emitter->submitCount();
    EXPECT_EQ(submits, 1u);
    g->draw(draw.get(), 0, nullptr);
    EXPECT_EQ(emitter->submitCount(), submits);
    hide(e);
}

}  // namespace

}  // namespace gen_mass_billboard_test
