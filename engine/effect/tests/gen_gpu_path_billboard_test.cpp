// The billboard's GPU path played by an effect unit: the emitter the GPU
// particle system makes at prepare, the effect's flag when there is none,
// the particles handed to it at draw, and the emitter given back with the
// effect.

#include <gtest/gtest.h>

#include "engine/effect/cParticleGeneratorBillboard.h"
#include "engine/effect/sGpuParticle.h"
#include "engine/effect/tests/particle_family_support.h"

using namespace fxtest;

namespace {

Bytes gpuBillboardBlock() {
    Bytes p(0x1C0);
    FamilyFixture::paths(p, true);  // the billboard needs its pattern table
    p[3] = 6;
    put32(p, 4, 1);
    put32(p, 0x0C, 5);
    put32(p, 0x18, 0x10);  // the GPU path
    putF(p, 0x20, 1.0f);
    putF(p, 0x28, 2.0f);
    put32(p, 0x48, 0xFF204060u);
    put32(p, 0x4C, 0xFF204060u);
    return p;
}

class GpuPathBillboardTest : public FamilyFixture {
protected:
    void TearDown() override {
        // The effects give their emitters back before the system ends,
        // and the system's buffers go before the device is checked.
        mUnits.reset();
        delete mGpu;
        mGpu = nullptr;
        FamilyFixture::TearDown();
    }
    // A billboard list as the billboard family's own tests build it, with
    // the particle block p.
    uEffect* playBillboard(const Bytes& p) {
        EflBuilder b(1, 1);
        Bytes emitter(192);
        put32(emitter, 0, ~0u);
        put32(emitter, 4, ~0u);
        put16(emitter, 0x0C, 4);
        emitter[15] = 1;
        put32(emitter, 16, 7);
        put16(emitter, 0x48, 1);
        put16(emitter, 0x4C, 1);
        put16(emitter, 0x50, 1);
        putF(emitter, 0x40, 1.0f);
        for (u32 at : {0x88u, 0x90u, 0x98u}) putF(emitter, at, 1.0f);
        Bytes c(20);
        put16(c, 4, 100);
        Bytes d(0x50);
        put32(d, 4, 2u << 4);
        putF(d, 0x40, 1.0f);
        const u32 e = b.block(emitter), pb = b.block(p), cb = b.block(c), db = b.block(d);
        b.entry(0, word(e, 0), word(pb, 0), word(cb, 1u << 4), word(db, 2));
        rEffectList* l = list(b.file(0x100, 60.0f));
        auto* fx = new uEffect();
        fx->setDrawMode(1);
        for (f32& t : fx->mTransparency) t = 1.0f;
        EXPECT_TRUE(mUnits->addUnit(0, fx, 0));
        if (!fx->startFree(l, ~0u, ~0u, {0, 0, 0, 1}, {0, 0, 0.5f, 0}, 0)) {
            mStartFlags = fx->mModeFlags;
            return nullptr;
        }
        mUnits->update();
        return fx;
    }
    sGpuParticle* mGpu = nullptr;
};

TEST_F(GpuPathBillboardTest, WithoutTheGpuSystemTheEffectDoesNotStart) {
    ASSERT_EQ(sGpuParticle::getInstance(), nullptr);
    EXPECT_EQ(playBillboard(gpuBillboardBlock()), nullptr);
    EXPECT_NE(mStartFlags & cParticleGeneratorBillboard::MODE_ERROR_GPU_EMITTER, 0u);
}

TEST_F(GpuPathBillboardTest, ParticlesGoToTheSystemsEmitterWhichComesBackWithTheEffect) {
    mGpu = new sGpuParticle(0x300000, 0x100000);
    sGpuParticle::setInstance(mGpu);
    uEffect* e = playBillboard(gpuBillboardBlock());
    ASSERT_NE(e, nullptr) << std::hex << mStartFlags << " " << mMissing;
    auto* g = static_cast<cParticleGeneratorBillboard*>(e->getGenerators());
    ASSERT_NE(g->mpGpuPoints, nullptr);
    EXPECT_EQ(mGpu->getFirstEmitter(), g->mpGpuPoints);
    EXPECT_EQ(mGpu->mContextCount, 1u);
    EXPECT_EQ(g->mpGpuPoints->mCapacity, g->mMaxCount);

    frame(e);
    ASSERT_EQ(g->mLiveCount, 1u);
    showCurrentStep(e);
    mGpu->beginFrame();
    drawFrame(0);
    EXPECT_EQ(g->getDrawnNum(), 1u);
    mGpu->endFrame();

    // The effect gone, its emitter is given back.
    mUnits.reset();
    EXPECT_EQ(mGpu->mContextCount, 0u);
    EXPECT_EQ(mGpu->getFirstEmitter(), nullptr);
}

TEST_F(GpuPathBillboardTest, WithoutTheGpuSelectionNoEmitterIsMade) {
    mGpu = new sGpuParticle(0x300000, 0x100000);
    sGpuParticle::setInstance(mGpu);
    Bytes p = gpuBillboardBlock();
    put32(p, 0x18, 0x100);  // a light block may follow; no GPU path
    uEffect* e = playBillboard(p);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(static_cast<cParticleGeneratorBillboard*>(e->getGenerators())->mpGpuPoints, nullptr);
    EXPECT_EQ(mGpu->mContextCount, 0u);
}

}  // namespace
