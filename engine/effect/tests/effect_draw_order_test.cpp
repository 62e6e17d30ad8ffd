// The order an effect draws its generators in: each generator's sort key
// from its particle block's blend kind, draw flags, fixed key and sort
// distance, its emitter position (or the effect's) under the view, and
// the effect's sort bias; drawn from the smallest key (the farthest) to
// the largest, equal keys in list order.

#include <gtest/gtest.h>

#include <vector>

#include "engine/effect/tests/effect_draw_support.h"

using namespace fxtest;

namespace effect_draw_order_test {

// One generator's particle block and emitter position.
struct Gen {
    u8 blendKind = 0;
    u32 drawFlags = 0;
    u16 fixedKey = 0;
    f32 sortDistance = 0.0f;
    bool moveBack = false;
    f32 z = 0.0f;  // emitter position (0, 0, z)
};

class EffectDrawOrderTest : public EffectDrawFixture {
protected:
    void TearDown() override {
        cTestGenerator::sKeepOrder = false;
        cTestGenerator::sDrawOrder.clear();
        EffectDrawFixture::TearDown();
    }
    // The camera at (0, 0, 10) looking down -Z: a point's view depth is
    // 10 - z.
    void viewFromTen() {
        VxMatrix view = vxIdentity();
        view.m[3][2] = -10.0f;
        const s32 viewport[4] = {0, 0, 64, 64};
        draw->setView(view, vxIdentity(), viewport, 0.0f);
    }
    // The generators of an effect of `gens.size()` entries given their
    // blocks and positions.
    uEffect* effectOf(const std::vector<Gen>& gens) {
        uEffect* e = addEffect(lines(static_cast<u32>(gens.size())));
        mBlocks.assign(gens.size(), Bytes(32));
        u32 i = 0;
        for (cParticleGenerator* g = e->getGenerators(); g; g = g->mpNext, ++i) {
            const Gen& s = gens[g->mOrdinal];
            Bytes& b = mBlocks[g->mOrdinal];
            b[1] = s.blendKind;
            put32(b, 4, s.drawFlags);
            putF(b, 16, s.sortDistance);
            put16(b, 20, s.fixedKey);
            put32(b, 24, s.moveBack ? 1u << 17 : 0u);
            g->mpParticleParam = b.data();
            g->mpBodyEnd = b.data() + b.size();
            g->mScaledMatrix = vxIdentity();
            g->mScaledMatrix.m[3][2] = s.z;
        }
        EXPECT_EQ(i, gens.size());
        return e;
    }
    std::vector<Bytes> mBlocks;
};

TEST_F(EffectDrawOrderTest, SortKeys) {
    struct Case {
        const char* name;
        Gen gen;
        s32 bias;  // the effect's, 20.12
        u32 key;
    };
    const Case cases[] = {
        {"depth 10", {0, 0, 0, 0, false, 0.0f}, 0, 0x7FFF - 10},
        {"depth 4.5 truncates", {0, 0, 0, 0, false, 5.5f}, 0, 0x7FFF - 4},
        {"behind the eye keeps depth 0, capped", {0, 0, 0, 0, false, 20.0f}, 0, 32766},
        {"beyond the far range", {0, 0, 0, 0, false, -40000.0f}, 0, 0},
        {"blend kind 3 first", {3, 0, 0, 0, false, 0.0f}, 0, 0},
        {"fixed key", {0, 2, 100, 0, false, 0.0f}, 0, 32766 - 100},
        {"fixed key past the range", {0, 2, 40000, 0, false, 0.0f}, 0, 0},
        {"moved back along the view", {0, 0, 0, 3.0f, true, 0.0f}, 0, 0x7FFF - 13},
        {"sort distance without its flag", {0, 0, 0, 3.0f, false, 0.0f}, 0, 0x7FFF - 10},
        {"the effect's position", {0, 0x100, 0, 0, false, 8.0f}, 0, 0x7FFF - 10},
        {"bias, 20.12", {0, 0, 0, 0, false, 0.0f}, -5 << 12, 0x7FFF - 15},
        {"bias clamps at 0", {0, 0, 0, 0, false, 0.0f}, -40000 << 12, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uEffect* e = effectOf({c.gen});
        e->mDrawDepthBias = c.bias;
        newFrame();
        viewFromTen();
        EXPECT_EQ(e->getGenerators()->computeSortKey(draw.get()), c.key);
    }
}

TEST_F(EffectDrawOrderTest, GeneratorsDrawFarthestFirst) {
    // Ordinals 0-4: near, far, blend kind 3, fixed key 30000 (key 2766),
    // far again (its equal key after ordinal 1).
    uEffect* e = effectOf({{0, 0, 0, 0, false, 5.0f},
                           {0, 0, 0, 0, false, -100.0f},
                           {3, 0, 0, 0, false, 9.0f},
                           {0, 2, 30000, 0, false, 0.0f},
                           {0, 0, 0, 0, false, -100.0f}});
    cTestGenerator::sKeepOrder = true;
    newFrame();
    basicState(*draw, mTarget, nullptr);
    viewFromTen();
    e->draw(draw.get());
    const std::vector<u16> expect = {2, 3, 1, 4, 0};
    EXPECT_EQ(cTestGenerator::sDrawOrder, expect);
}

}  // namespace effect_draw_order_test
