// The polyline's buffer-fed bodies played by an effect unit: a textured
// shape line whose block selects the GPU path gets a polyline emitter of
// the GPU particle system at prepare (the effect does not start without
// one), and its draw hands every ribbon's points to that emitter's strip
// in one batch instead of drawing a ribbon per particle.

#include <gtest/gtest.h>

#include "engine/effect/cParticleGeneratorPolyline.h"
#include "engine/effect/sGpuParticle.h"
#include "engine/effect/tests/particle_family_support.h"

using namespace fxtest;

namespace gen_gpu_path_polyline_test {

// Four points trailing the particle, width 2, textured, the GPU path
// selected (the selector's bits 4-7 at +0x18); `faded` adds a distance
// fade whose range lies far beyond the eye, lifted to full by its floor.
Bytes fedLineBlock(bool faded) {
    Bytes p(cParticleGeneratorPolyline::kParamBytes + 0x40 + (faded ? 48 : 0));
    FamilyFixture::paths(p, true);
    p[3] = 6;
    put32(p, 4, 1);
    put32(p, 0x0C, 5);
    p[0x18] = 0x10;
    putF(p, 0x20, 1.0f);
    putF(p, 0x28, 1.0f);
    put32(p, 0x48, 0xFF102030u);
    put32(p, 0x4C, 0xFF102030u);
    p[0x171] = 4;
    putF(p, 0x180, 2.0f);
    putF(p, 0x1A0, 1.0f);
    if (faded) {
        const u32 at = cParticleGeneratorPolyline::kParamBytes + 0x40;
        p[2] |= 1;
        put16(p, 0x3E, static_cast<u16>(at));
        put32(p, at, 1u << 29);  // by distance
        putF(p, at + 16, 1e6f);
        putF(p, at + 20, 2e6f);
        putF(p, at + 24, 3e6f);
        putF(p, at + 28, 4e6f);
        putF(p, at + 40, 1.0f);  // the floor
    }
    return p;
}

// The system's polyline emitter that also keeps what each draw was handed:
// the strip's vertex and index counts and the batch's count and layer.
class RecordingPolylineEmitter : public cGpuParticleEmitterPolyline {
public:
    using cGpuParticleEmitterPolyline::cGpuParticleEmitterPolyline;
    u32 submitBatch(cDraw* d, s32 layer, s32 count, u32 flags0, u32 flags1, s32 sortValue) override {
        const Strip& s = stripOf(d);
        mVertices = s.mVertexCount;
        mIndices = s.mIndexCount;
        mCount = static_cast<u32>(count);
        mLayer = static_cast<u32>(layer);
        ++mDraws;
        return cGpuParticleEmitterPolyline::submitBatch(d, layer, count, flags0, flags1, sortValue);
    }
    u32 mVertices = 0, mIndices = 0, mCount = 0, mLayer = 0, mDraws = 0;
};

class GpuPathPolylineTest : public FamilyFixture {
protected:
    void TearDown() override {
        mUnits.reset();
        delete mGpu;
        mGpu = nullptr;
        FamilyFixture::TearDown();
    }
    sGpuParticle* mGpu = nullptr;
};

TEST_F(GpuPathPolylineTest, WithoutTheGpuSystemTheEffectDoesNotStart) {
    ASSERT_EQ(sGpuParticle::getInstance(), nullptr);
    FamilyEntry s;
    EXPECT_EQ(play(s, fedLineBlock(false)), nullptr);
    EXPECT_NE(mStartFlags & (1u << 27), 0u);
}

TEST_F(GpuPathPolylineTest, RibbonsGoToTheEmittersStripInOneBatch) {
    mGpu = new sGpuParticle(0x300000, 0x100000);
    mGpu->mDrawParticle = true;
    sGpuParticle::setInstance(mGpu);
    for (bool faded : {false, true}) {
        SCOPED_TRACE(faded);
        FamilyEntry s;
        s.count = 2;
        s.run = 1;
        s.repeat = 1;
        uEffect* e = play(s, fedLineBlock(faded));
        ASSERT_NE(e, nullptr) << std::hex << mStartFlags << " " << mMissing;
        auto* g = static_cast<cParticleGeneratorPolyline*>(e->getGenerators());
        EXPECT_EQ(g->mDrawVariant, faded ? 48u : 24u);
        ASSERT_NE(g->mpGpuPoints, nullptr);
        EXPECT_EQ(g->mpGpuPoints->mCapacity, u32{g->mMaxCount} * 4u);
        for (int f = 0; f < 4; ++f) frame(e);
        ASSERT_EQ(g->mLiveCount, 2u);
        showCurrentStep(e);
        cGpuParticleEmitterPolyline* made = g->mpGpuPoints;
        RecordingPolylineEmitter recorder(mGpu, made->mCapacity);
        g->mpGpuPoints = &recorder;
        mGpu->beginFrame();
        drawFrame(0);
        mGpu->endFrame();
        g->mpGpuPoints = made;
        EXPECT_EQ(g->mDrawnNum, 2u) << "both ribbons in the batch";
        // One batch: two vertices a point, the strip's indices and a cut a
        // ribbon.
        EXPECT_EQ(recorder.mDraws, 1u);
        EXPECT_EQ(recorder.mCount, 2u);
        EXPECT_EQ(recorder.mVertices, 2u * 2u * 4u);
        EXPECT_EQ(recorder.mIndices, 2u * (2u * 4u + 1u));
        hide(e);
    }
}

// Without the selection the textured line draws its own ribbons and makes
// no emitter.
TEST_F(GpuPathPolylineTest, WithoutTheSelectionNoEmitterIsMade) {
    mGpu = new sGpuParticle(0x300000, 0x100000);
    sGpuParticle::setInstance(mGpu);
    Bytes p = fedLineBlock(false);
    p[0x18] = 0;
    FamilyEntry s;
    uEffect* e = play(s, p);
    ASSERT_NE(e, nullptr);
    auto* g = static_cast<cParticleGeneratorPolyline*>(e->getGenerators());
    EXPECT_EQ(g->mpGpuPoints, nullptr);
    EXPECT_EQ(g->mDrawVariant, 1u);
}

}  // namespace gen_gpu_path_polyline_test
