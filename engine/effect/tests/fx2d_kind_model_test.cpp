// 2D effect model parts: the rotation, scale and texture-scroll steps of
// their particles and the refusal of scrolling entries without their block.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/effect/Effect2DDraw.h"
#include "engine/effect/tests/fx2d_kind_support.h"
#include "engine/math/VxSinTable.h"

using namespace fx2dkind;

namespace {

Entry modelEntry() {
    Entry e;
    e.kind = 4;
    for (u32 i = 0; i < 3; ++i) putF(e.kindBlock, M_SCALE + 8 * i, 1.0f + static_cast<f32>(i));
    putF(e.kindBlock, M_SCALE_SPEED, 0.5f);
    put32(e.kindBlock, M_ORDER, 0x20);  // rotation speed
    putF(e.kindBlock, M_ROTATION + 16, 1.0f);
    putF(e.kindBlock, M_ROTATION_SPEED + 16, 0.4f);
    putF(e.kindBlock, M_ROTATION_DAMPING, 0.5f);
    return e;
}

TEST_F(Fx2dKindTest, ModelPartsTurnAndGrowByTheirSpeeds) {
    ASSERT_TRUE(start(modelEntry()));
    cEffect2DParticle* p = born();
    auto& f = fields<Effect2DModelFields>(p);
    EXPECT_FLOAT_EQ(f.mScale[0][1], 2.0f);
    EXPECT_FLOAT_EQ(f.mScale[1][3], 1.0f);  // the particle's scale
    ASSERT_TRUE(step(p));
    EXPECT_FLOAT_EQ(f.mScale[p->current()][0], 1.5f);
    EXPECT_FLOAT_EQ(f.mRotation[p->current()][2], 1.4f);
    ASSERT_TRUE(step(p));
    EXPECT_FLOAT_EQ(f.mRotation[p->current()][2], 1.6f);  // damped speed
    EXPECT_FLOAT_EQ(f.mRotation[p->current()][0], 0.0f);
}

TEST_F(Fx2dKindTest, ModelTextureScrollStaysInRangeWithoutAJump) {
    Entry e = modelEntry();
    e.shape = Bytes(kScrollBytes);  // appended after the kind block
    putF(e.shape, SC_U_SPEED, 0.7f);
    putF(e.shape, SC_V_SPEED, -0.9f);
    putF(e.shape, SC_DAMPING, 1.0f);
    // The scroll block's offset goes to +280 (the shape slot of the strips
    // is not used by models).
    put32(e.kindBlock, M_SCROLL, static_cast<u32>(e.kindBlock.size()));
    ASSERT_TRUE(start(e, 32));
    cEffect2DParticle* p = born();
    auto& st = *mE.areaAt<Effect2DScrollState>(*p, mE.mKindOffset);
    for (u32 i = 0; i < 40; ++i) {
        ASSERT_TRUE(step(p));
        for (u32 axis = 0; axis < 2; ++axis) {
            const f32 now = st.mOffset[p->current()][axis], before = st.mOffset[p->previous()][axis];
            EXPECT_GE(now, -2.9f);
            EXPECT_LE(now, 2.9f);
            EXPECT_NEAR(now - before, axis ? -0.9f : 0.7f, 1e-4f) << i;
        }
    }
    // A scrolling entry without the scroll area or the block is refused.
    EXPECT_FALSE(start(e, 0));
    Entry broken = modelEntry();
    put32(broken.kindBlock, M_SCROLL, 0x100000);
    EXPECT_FALSE(start(broken, 32));
}

TEST_F(Fx2dKindTest, ModelPartDrawValuesByPass) {
    fillSineTable();
    Entry e = modelEntry();
    putF(e.kindBlock, M_DRAW_SIZE, 10.0f);
    ASSERT_TRUE(start(e));
    cEffect2DParticle* p = born();
    ASSERT_TRUE(step(p));
    Effect2DDraw::ModelPart part;
    ASSERT_TRUE(Effect2DDraw::modelPartValues(mE, *p, 256, 0, {}, &part));
    const s32 rect[4] = {95, 45, 105, 55};
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(part.mRect[i], rect[i]) << i;
    const u8 colour[4] = {0x40, 0x20, 0x10, 0x80};
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(part.mColour[i], colour[i]) << i;
    EXPECT_EQ(part.mIntensity, 256u);
    // The rows carry the scale (x grew by its speed) whatever the turn.
    const f32 scale[3] = {1.5f, 2.0f, 3.0f};
    for (u32 r = 0; r < 3; ++r) {
        const f32 len =
            std::sqrt(part.mWorld.m[r][0] * part.mWorld.m[r][0] + part.mWorld.m[r][1] * part.mWorld.m[r][1] +
                      part.mWorld.m[r][2] * part.mWorld.m[r][2]);
        EXPECT_NEAR(len, scale[r], 1e-4f) << r;
    }
    mOwner.mPassCount = 2;
    ASSERT_TRUE(start(e));
    p = born();
    ASSERT_TRUE(Effect2DDraw::modelPartValues(mE, *p, 256, 1, {}, &part));
    EXPECT_EQ(part.mColour[0], 0xFFu);
    EXPECT_EQ(part.mColour[3], 0x80u);
    EXPECT_FALSE(Effect2DDraw::modelPartValues(mE, *p, 0, 0, {}, &part));
}

}  // namespace
