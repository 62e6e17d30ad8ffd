// Effects drawn through the unit draw pass and the primitive system, read
// back from the null device: what was drawn, with which topology and which
// vertex bytes.

#include <gtest/gtest.h>

#include "engine/app/sMain.h"
#include "engine/effect/tests/effect_draw_support.h"
#include "platform/gpu/Types.h"

using namespace fxtest;

namespace {

using EffectDrawTest = EffectDrawFixture;

TEST_F(EffectDrawTest, TransparencyGivesTheVertexAlphaAndHighViewportsUseViewportZero) {
    uEffect* e = addEffect(lines(2));
    for (f32& t : e->mTransparency) t = 1.0f;
    e->mTransparency[0] = 0.5f;
    // View 0 through the unit pass; view 14, which the pass does not draw,
    // through the unit's own draw: both read viewport 0's transparency.
    for (u8 view : {u8{0}, u8{14}}) {
        SCOPED_TRACE(int(view));
        const Frame f = drawFrame(view, view == 0 ? nullptr : e);
        // The two strips of the two generators batch into one draw.
        ASSERT_EQ(f.of(Call::DrawIndexed).size(), 1u);
        EXPECT_EQ(f.indices(), 2u * 5u);
        const std::vector<CallRecord> topology = f.of(Call::SetTopology);
        ASSERT_FALSE(topology.empty());
        EXPECT_EQ(topology.back().args[0], static_cast<u32>(platform::gpu::Topology::TriangleStrip));
        ASSERT_EQ(f.draws.size(), 1u);
        const std::vector<u8> v = vertexBytes(f.draws[0], 8);
        ASSERT_EQ(v.size(), 8u * nPrim::kVertexSize);
        u32 perGenerator[2] = {};
        for (u32 i = 0; i < 8; ++i) {
            EXPECT_EQ(v[i * nPrim::kVertexSize + 15], 128u) << i;  // 0.5 x 256
            const u8 ordinal = v[i * nPrim::kVertexSize + 12];
            if (ordinal < 2) ++perGenerator[ordinal];
        }
        EXPECT_EQ(perGenerator[0], 4u);  // each generator's whole strip
        EXPECT_EQ(perGenerator[1], 4u);
    }
    // Next to nothing, or asleep: no draw at all.
    e->mTransparency[0] = 0.001f;
    EXPECT_TRUE(drawFrame(0).of(Call::DrawIndexed).empty());
    e->mTransparency[0] = 1.0f;
    e->setSleep(true);
    EXPECT_TRUE(drawFrame(0).of(Call::DrawIndexed).empty());
    e->setSleep(false);
    const Frame full = drawFrame(0);
    ASSERT_EQ(full.draws.size(), 1u);
    EXPECT_EQ(vertexBytes(full.draws[0], 1)[15], 255u);  // 256 saturates in the byte
}

TEST_F(EffectDrawTest, DeadGeneratorsAndFinishedEffectsDrawNothing) {
    cTestGenerator::sLife = 2;
    uEffect* e = addEffect(lines(3));
    EXPECT_EQ(drawFrame(0).indices(), 3u * 5u);
    e->move();
    e->movePassC();
    e->movePassB();
    e->move();
    e->movePassC();
    e->movePassB();
    ASSERT_EQ(e->getState(), cUnit::STATE_DYING);
    EXPECT_TRUE(drawFrame(0).of(Call::DrawIndexed).empty());
}

// Sixteen job threads run the unit draw pass, each into its own recorder
// and its own primitive context and work slice; the flush merges the
// sixteen contexts. Every strip arrives once.
TEST_F(EffectDrawTest, SixteenDrawWorkersRecordEveryStripOnce) {
    sMain main;
    main.mCPULogicalProcessorNum = 16;
    main.setJobThreadNum(16);
    main.mFps = 0.0f;
    main.waitFrame();
    ASSERT_EQ(main.getFrameJobThreadNum(), 16u);
    cTestGenerator::sWorkSize = 256;
    rEffectList* l = lines(2);
    for (int i = 0; i < 64; ++i) ASSERT_TRUE(addEffect(l)->reserveCount(256));
    std::vector<cDraw> workers(16);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        cTestGenerator::sDraws = 0;
        const Frame f = drawFrame(0, nullptr, workers.data(), 16);
        EXPECT_EQ(cTestGenerator::sDraws.load(), 64u * 2u);
        EXPECT_EQ(f.indices(), 64u * 2u * 5u);
        EXPECT_EQ(mPrim->getDroppedNum(), 0u);
    }
    // A worker's slice carries only its own number.
    for (u32 k = 0; k < 16; ++k) {
        const u8* slice = static_cast<const u8*>(mFx->getWorkSlice(static_cast<s32>(k)));
        EXPECT_TRUE(slice[0] == 0 || slice[0] == k + 1) << k;
    }
}

}  // namespace
