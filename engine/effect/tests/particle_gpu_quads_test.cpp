// The billboards' GPU path: what the instance emitter receives.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/effect/EffectMath.h"
#include "engine/effect/GpuDirectEmitters.h"
#include "engine/effect/cParticleGeneratorBillboard.h"
#include "engine/effect/sGpuParticle.h"
#include "engine/effect/tests/gen_gpu_path_support.h"

namespace {

class GpuBillboard : public cParticleGeneratorBillboard {
public:
    using Particle = cBillboardGeneratorBase::Particle;
    std::vector<u8> param = std::vector<u8>(kParamBytes, 0);
    RecordingEmitter emitter{8};

    explicit GpuBillboard(u16 capacity) {
        mMaxCount = capacity;
        mpParticleParam = param.data();
        EXPECT_TRUE(setupPool(sizeof(Particle), 0));
        EXPECT_TRUE(allocatePool());
        mpGpuPoints = &emitter;
        mFrameFraction = 0.5f;
        mFrameWord = 128;
    }
    // The emitter is a member: the generator must not give it back.
    ~GpuBillboard() override { mpGpuPoints = nullptr; }
    // A live particle moving from (0, 0, 0) to (2, 4, 6) in colour c.
    Particle* add(u32 colour, f32 size) {
        auto* p = static_cast<Particle*>(takeParticle(0));
        p->mBufferSelect = ParticleRecord::SELECT_PREVIOUS;  // current 0, previous 1
        p->mPos[1] = {0, 0, 0, 0};
        p->mPos[0] = {2, 4, 6, 0};
        p->mColor[0] = p->mColor[1] = colour;
        p->mQuadRow[0][0] = p->mQuadRow[1][0] = size;
        p->mQuadRow[1][1] = 0.0f;
        p->mQuadRow[0][1] = 2.0f;  // blended angle 1 radian
        p->mVertexValue[0] = p->mVertexValue[1] = 0x12345;
        return p;
    }
};

TEST(ParticleGpuQuadsTest, InstanceRecordsAndTheBatch) {
    GpuBillboard g(4);
    g.param[3] = 9;  // kind
    g.param[0x50] = 0x00;
    g.param[0x51] = 0x01;  // blend flag 0x100
    g.mDrawLayer = 3;
    g.add(0xFF102030u, 2.0f);
    g.add(0x00FFFFFFu, 2.0f);  // transparent: skipped
    g.add(0xFF102030u, 0.9f / 256.0f);  // truncated to size 0
    EXPECT_EQ(g.drawGpuQuads(nullptr, 128), 2u);

    const RecordingEmitter::Batch& b = g.emitter.lastBatch();
    ASSERT_EQ(b.mRecords.size(), 2u);
    EXPECT_EQ(b.mInstances, 2u);
    EXPECT_EQ(b.mLayer, 3u);
    ParticleDrawRecord sort{};
    packParticleSortKey(sort, 9, 0x100, 0x7FFF);
    EXPECT_EQ(b.mSortWord, sort.mSort);
    const GpuInstanceRecord& r = b.mRecords[0];
    EXPECT_FLOAT_EQ(r.x, 1.0f);
    EXPECT_FLOAT_EQ(r.y, 2.0f);
    EXPECT_FLOAT_EQ(r.z, 3.0f);
    EXPECT_EQ(r.mColor, 0x7F102030u) << "alpha scaled by the pass alpha";
    EXPECT_EQ(r.mSize, 512u);
    EXPECT_EQ(r.mAngle, 651);
    EXPECT_EQ(r.mVertexValue, 0x2345u);
    EXPECT_EQ(b.mRecords[1].mSize, 0u);
    EXPECT_EQ(g.emitter.finishCount(), 1u);
}

TEST(ParticleGpuQuadsTest, EmptyRefusedAndMissingEmitters) {
    // Nothing visible: no begin, but finish and submit with a count of 0.
    GpuBillboard g(2);
    g.add(0x00FFFFFFu, 1.0f);
    EXPECT_EQ(g.drawGpuQuads(nullptr, 256), 0u);
    EXPECT_EQ(g.emitter.beginCount(), 0u);
    EXPECT_EQ(g.emitter.finishCount(), 1u);
    EXPECT_EQ(g.emitter.submitCount(), 1u);
    EXPECT_EQ(g.emitter.lastBatch().mInstances, 0u);

    // A refused begin: nothing added, finished or submitted.
    GpuBillboard h(2);
    h.add(0xFFFFFFFFu, 1.0f);
    h.emitter.setRefuse(true);
    EXPECT_EQ(h.drawGpuQuads(nullptr, 256), 0u);
    EXPECT_EQ(h.emitter.beginCount(), 1u);
    EXPECT_EQ(h.emitter.finishCount(), 0u);
    EXPECT_EQ(h.emitter.submitCount(), 0u);

    // No emitter: nothing at all.
    GpuBillboard k(2);
    k.add(0xFFFFFFFFu, 1.0f);
    k.mpGpuPoints = nullptr;
    EXPECT_EQ(k.drawGpuQuads(nullptr, 256), 0u);
    EXPECT_EQ(k.emitter.beginCount(), 0u);
}

}  // namespace
