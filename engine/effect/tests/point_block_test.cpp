// The point blocks of shape lines: the trail follows the particle; the
// strip chain bends from the particle to its birth point on the emitter,
// breaks once stretched too far and then trails.

#include <gtest/gtest.h>

#include "engine/effect/cParticleGeneratorPolyline.h"
#include "engine/effect/tests/effect_support.h"

namespace point_block_test {

using fxtest::Bytes;
using fxtest::putF;
using G = cParticleGeneratorPolyline;

struct Lines : G {
    explicit Lines(u8 kind, f32 chainBase) : mBlock(G::kParamBytes + G::kPointMotionBytes) {
        putF(mBlock, G::kParamBytes, chainBase);
        mpParticleParam = mBlock.data();
        mpBodyEnd = mBlock.data() + mBlock.size();
        mMode = 1;
        mMaxCount = 1;
        EXPECT_TRUE(setupPool(sizeof(PolylineParticle), pointBlockSize(5, kind, 0)));
        EXPECT_TRUE(allocatePool());
        mParticle = static_cast<PolylineParticle*>(takeParticle(0));
        mParticle->mPointKind = kind;
        mParticle->mPointCount = 5;
        mParticle->mPos[0] = mParticle->mPos[1] = {0, 0, 0, 0};
        EmitInfo info{};
        info.mOffset = {0, 0, 0, 0};
        initPointBlock(mParticle, info);
    }
    // The particle moved to `at` in a new step.
    void step(const VxVector4& at) {
        mParticle->mBufferSelect ^= ParticleRecord::SELECT_CURRENT | ParticleRecord::SELECT_PREVIOUS;
        mParticle->mPos[mParticle->current()] = at;
        stepPointBlock(mParticle);
    }
    VxVector4 point(u32 i) const { return ownPoints(mParticle)[2 * i + mParticle->current()]; }
    Bytes mBlock;
    PolylineParticle* mParticle = nullptr;
};

TEST(PointBlockTest, TrailFollowsTheParticle) {
    Lines g(G::POINT_TRAIL, 0.0f);
    for (u32 k = 1; k <= 3; ++k) g.step({static_cast<f32>(k), 0, 0, 0});
    const f32 want[5] = {3, 2, 1, 0, 0};
    for (u32 i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(g.point(i).x, want[i]) << i;
}

TEST(PointBlockTest, StripChainBendsToItsBirthPointAndBreaks) {
    // A chain of 5 that may stretch 2.5 (with a positive value: breakable).
    Lines g(G::POINT_STRIP_CHAIN, 2.5f);
    const G::ChainRecord* r = g.chainRecord(g.mParticle);
    ASSERT_NE(r, nullptr);
    EXPECT_FLOAT_EQ(r->mChainValue, 2.5f);
    EXPECT_EQ((r->mStripWord >> 16) & 0xFF, G::CHAIN_BREAKABLE);
    // The emitter moved to x = 10 and the particle to y = 1, 2: history
    // (2, 1, 0, 0, 0) in y; point j = lerp(history j, anchor, (j/4)^2).
    g.mScaledMatrix = vxIdentity();
    g.mScaledMatrix.m[3][0] = 1.0f;
    g.step({0, 1, 0, 0});
    g.step({0, 2, 0, 0});
    EXPECT_EQ((r->mStripWord >> 16) & 0xFF, G::CHAIN_BREAKABLE);  // 2.24 < 2.5: still bound
    EXPECT_FLOAT_EQ(g.point(0).y, 2.0f);
    EXPECT_FLOAT_EQ(g.point(4).x, 1.0f);
    EXPECT_FLOAT_EQ(g.point(4).y, 0.0f);
    EXPECT_FLOAT_EQ(g.point(2).x, 0.25f);  // lerp(0, 1, 0.25)
    EXPECT_FLOAT_EQ(g.point(2).y, 0.0f);
    EXPECT_FLOAT_EQ(g.point(1).y, 1.0f - 1.0f / 16.0f);
    // Three from the anchor: the chain breaks and trails from then on.
    g.step({0, 3, 0, 0});
    EXPECT_EQ((r->mStripWord >> 16) & 0xFF, G::CHAIN_DETACHED);
    g.mScaledMatrix.m[3][0] = 50.0f;
    g.step({0, 4, 0, 0});
    EXPECT_FLOAT_EQ(g.point(0).y, 4.0f);
    EXPECT_LT(g.point(4).x, 2.0f);  // no longer bound to the emitter
}

TEST(PointBlockTest, AChainWithoutALengthNeverBreaks) {
    Lines g(G::POINT_STRIP_CHAIN, 0.0f);
    const G::ChainRecord* r = g.chainRecord(g.mParticle);
    EXPECT_EQ((r->mStripWord >> 16) & 0xFF, G::CHAIN_BOUND);
    for (u32 k = 1; k <= 20; ++k) g.step({0, static_cast<f32>(k), 0, 0});
    EXPECT_EQ((r->mStripWord >> 16) & 0xFF, G::CHAIN_BOUND);
    EXPECT_FLOAT_EQ(g.point(4).y, 0.0f);
}

}  // namespace point_block_test
