// 2D effect drawing: the sprite quads an emitter records into a primitive
// context (corners, texels, colours and intensities per pass, the record's
// words, the screen-wrap copies) and the corner rule of a turned quad.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/effect/Effect2DDraw.h"
#include "engine/effect/tests/fx2d_kind_support.h"
#include "engine/math/VxSinTable.h"
#include "engine/render/primitive/cPrim.h"
#include "engine/render/primitive/sPrimitive.h"

using namespace fx2dkind;

namespace {

struct Vertex {
    f32 x, y, depth;
    u32 colour;
    u16 u, v, tag, intensity;
};

Vertex vertexAt(const u8* p) {
    Vertex v;
    std::memcpy(&v.x, p, 4);
    std::memcpy(&v.y, p + 4, 4);
    std::memcpy(&v.depth, p + 8, 4);
    v.colour = readLE32(p + 12);
    v.u = readLE16(p + 16);
    v.v = readLE16(p + 18);
    v.tag = readLE16(p + 20);
    v.intensity = readLE16(p + 22);
    return v;
}

class Fx2dDrawKindTest : public Fx2dKindTest {
protected:
    void SetUp() override {
        fillSineTable();
        mPrim.p.beginFrame();
        mC = mPrim.p.getContext(0);
        ASSERT_EQ(mC->pushLayer(1), 0u);
    }
    // The records drawn by one emitter draw.
    std::vector<const nPrim::Record*> draw(s32 unitAlpha, u32 pass, const Effect2DDraw::View& view = {}) {
        const u32 before = mC->mTagList.getTotal();
        Effect2DDraw::drawEmitter(mE, nullptr, mC, unitAlpha, pass, view);
        std::vector<const nPrim::Record*> out;
        const cPrimTagList::Layer* top = mC->mTagList.getTopLayer();
        for (u32 i = before; i < mC->mTagList.getTotal(); ++i) out.push_back(top->mpSort[i].mpRecord);
        return out;
    }
    // A sprite of one 16 x 8 frame at its nominal size at (100, 50).
    Entry sprite() {
        Entry e;
        putF(e.kindBlock, K_WIDTH, 1.0f);
        putF(e.kindBlock, K_HEIGHT, 1.0f);
        putF(e.header, 24, 0.25f);  // depth
        put32(e.kindBlock, 4, 3);  // texture number of pass 0
        return e;
    }
    struct Prim {
        Prim() : p(0x100000, 64 * nPrim::kTagSize) {}
        sPrimitive p;
    } mPrim;
    cPrim* mC = nullptr;
};

TEST_F(Fx2dDrawKindTest, SpriteQuadCornersTexelsAndRecord) {
    mOwner.mPassCount = 2;
    ASSERT_TRUE(start(sprite()));
    cEffect2DParticle* p = born();
    ASSERT_TRUE(step(p));
    auto recs = draw(128, 0);
    ASSERT_EQ(recs.size(), 1u);
    const nPrim::Record& r = *recs[0];
    EXPECT_EQ(r.mHeader & 31u, 0x0Du);
    EXPECT_EQ((r.mHeader >> 5) & 0x7FFu, 3u);  // the pass's texture number
    // The pass's texture resource holds no device texture here: the sprite
    // draws untextured, never with a resource where a holder belongs.
    EXPECT_EQ((r.mHeader >> 16) & 0x3FFu, 0u);
    EXPECT_EQ(r.mFlags, mE.mPassState[0] | 0x400000u);
    EXPECT_EQ(r.mVertexNum, 4u);
    EXPECT_EQ(r.mIndexNum, 6u);
    const f32 want[4][2] = {{100, 50}, {116, 50}, {100, 58}, {116, 58}};
    const u16 uv[4][2] = {{0, 0}, {16, 0}, {0, 8}, {16, 8}};
    for (u32 i = 0; i < 4; ++i) {
        const Vertex v = vertexAt(static_cast<const u8*>(r.mpVertices) + 32 * i);
        EXPECT_FLOAT_EQ(v.x, want[i][0]) << i;
        EXPECT_FLOAT_EQ(v.y, want[i][1]) << i;
        EXPECT_FLOAT_EQ(v.depth, 0.25f);
        EXPECT_EQ(v.colour, 0x40402010u);  // alpha 0x80 at half the unit's alpha
        EXPECT_EQ(v.u, uv[i][0]);
        EXPECT_EQ(v.v, uv[i][1]);
        EXPECT_EQ(v.tag, 0x8000u);
        EXPECT_EQ(v.intensity, 256u);
    }
    // The second pass draws white with the same alpha at full intensity.
    recs = draw(256, 1);
    ASSERT_EQ(recs.size(), 1u);
    const Vertex v = vertexAt(static_cast<const u8*>(recs[0]->mpVertices));
    EXPECT_EQ(v.colour, 0x80FFFFFFu);
    EXPECT_EQ(v.intensity, 256u);
    // Nothing at a unit alpha of 0 or in a pass without its texture.
    EXPECT_TRUE(draw(0, 0).empty());
    EXPECT_TRUE(draw(256, 2).empty());
}

TEST_F(Fx2dDrawKindTest, WrappedSpriteInACornerIsDrawnFourTimes) {
    Entry e = sprite();
    put32(e.header, 56, 3);
    putF(e.header, 16, 95.0f);  // at (195, 95)
    putF(e.header, 20, 45.0f);
    ASSERT_TRUE(start(e));
    ASSERT_TRUE(step(born()));
    Effect2DDraw::View view;
    view.mScreen[0] = 200;
    view.mScreen[1] = 100;
    const auto recs = draw(256, 0, view);
    ASSERT_EQ(recs.size(), 4u);
    // The item's own quad comes last.
    EXPECT_FLOAT_EQ(vertexAt(static_cast<const u8*>(recs[3]->mpVertices)).x, 195.0f);
    EXPECT_FLOAT_EQ(vertexAt(static_cast<const u8*>(recs[0]->mpVertices)).x, -5.0f);
}

TEST_F(Fx2dDrawKindTest, PriorityKeysAndNegativePrioritiesSkip) {
    ASSERT_TRUE(start(sprite()));
    ASSERT_TRUE(step(born()));
    struct Case {
        s64 owner;
        bool drawn;
        u32 priority;
    } cases[] = {{0x7FFF, true, 0}, {0x9000, true, 0x7FFE}, {5, true, 5}, {-1, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.owner);
        Effect2DDraw::View view;
        view.mOwnerPriority = c.owner;
        const auto recs = draw(256, 0, view);
        ASSERT_EQ(recs.size(), c.drawn ? 1u : 0u);
        if (c.drawn) {
            EXPECT_EQ((recs[0]->mKey >> 12) & 0x7FFFu, c.priority);
        }
    }
}

TEST(Fx2dDrawCorners, TurnedQuadTurnsAboutThePivot) {
    fillSineTable();
    f32 out[4][2];
    // A quarter turn (1024 steps) of a 4 x 2 quad about its top-left texel.
    Effect2DDraw::spriteCorners(10.0f, 20.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 4.0f, 2.0f, 1024, out);
    const f32 want[4][2] = {{10, 20}, {10, 24}, {8, 20}, {8, 24}};
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_NEAR(out[i][0], want[i][0], 1e-4f) << i;
        EXPECT_NEAR(out[i][1], want[i][1], 1e-4f) << i;
    }
}

}  // namespace

namespace {

TEST(Fx2dStripPoints, SubdivisionKeepsThePointsAndFollowsALine) {
    const f32 line[5][2] = {{0, 0}, {1, 2}, {2, 4}, {3, 6}, {4, 8}};
    f32 out[13][2];
    ASSERT_EQ(Effect2DDraw::subdivide(&out[0][0], &line[0][0], 5, 2), 13u);
    for (u32 i = 0; i < 13; ++i) {
        EXPECT_NEAR(out[i][0], static_cast<f32>(i) / 3.0f, 1e-4f) << i;
        EXPECT_NEAR(out[i][1], 2.0f * static_cast<f32>(i) / 3.0f, 1e-4f) << i;
    }
    // A bend: the original points are kept at every third place.
    const f32 bend[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    f32 b[10][2];
    ASSERT_EQ(Effect2DDraw::subdivide(&b[0][0], &bend[0][0], 4, 2), 10u);
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(b[3 * i][0], bend[i][0]);
        EXPECT_FLOAT_EQ(b[3 * i][1], bend[i][1]);
    }
}

TEST(Fx2dStripPoints, TrimKeepsTheMovingRun) {
    struct Case {
        std::vector<f32> x;
        u32 count;
        f32 first;
    } cases[] = {
        {{0, -2, -4, -4, -4}, 3, 0},  // moved two steps, then rested
        {{0, 0, 0, -1, -2, -2}, 3, 0},  // rested first: the run starts later
        {{0, 0.1f, 0.2f, 0.3f}, 0, 0},  // steps too short
        {{5, 5, 5}, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<f32> p;
        for (f32 x : c.x) p.insert(p.end(), {x, 0.0f});
        EXPECT_EQ(Effect2DDraw::trimPoints(p.data(), static_cast<u32>(c.x.size())), c.count);
        if (c.count) {
            EXPECT_FLOAT_EQ(p[0], c.first);
        }
    }
}

class Fx2dStripDrawTest : public Fx2dDrawKindTest {
protected:
    std::vector<u8> mScratch = std::vector<u8>(0x10000);
    std::vector<const nPrim::Record*> drawStrips(s32 unitAlpha, const Effect2DDraw::View& view = {}) {
        const u32 before = mC->mTagList.getTotal();
        Effect2DDraw::drawEmitter(mE, nullptr, mC, unitAlpha, 0, view, mScratch.data(),
                                  static_cast<u32>(mScratch.size()));
        std::vector<const nPrim::Record*> out;
        for (u32 i = before; i < mC->mTagList.getTotal(); ++i)
            out.push_back(mC->mTagList.getTopLayer()->mpSort[i].mpRecord);
        return out;
    }
};

TEST_F(Fx2dStripDrawTest, TrimmedTrailDrawsOnlyItsMovingPartAndNothingAtRest) {
    // A 5-point trail moving 2 a step for two steps, then resting.
    Entry e;
    e.kind = 3;
    e.strip(5, 0, 2);
    put32(e.kindBlock, 24, 1u << 17);  // trim
    e.motionMode = 2;
    e.motion = straightMotion(2.0f);
    putF(e.motion, 48, 0.0f);  // damping 0: one step of motion, then rest
    ASSERT_TRUE(start(e));
    cEffect2DParticle* p = born();
    ASSERT_TRUE(step(p));  // moves
    ASSERT_TRUE(step(p));  // rests
    auto recs = drawStrips(256);
    ASSERT_EQ(recs.size(), 1u);
    // Points head, head - 2 (trimmed to 2) are padded to 4 and subdivided: 10.
    EXPECT_EQ(recs[0]->mHeader & 31u, 0x09u);
    EXPECT_EQ(recs[0]->mVertexNum, 10u);
    EXPECT_EQ(recs[0]->mIndexNum, 12u);
    EXPECT_EQ((recs[0]->mHeader >> 16) & 0x3FFu, 0u);  // no texture
    for (u32 i = 0; i < 8; ++i) ASSERT_TRUE(step(p));
    EXPECT_TRUE(drawStrips(256).empty());
}

TEST_F(Fx2dStripDrawTest, GradientColoursAndTheirAbsence) {
    for (u32 gradient : {0u, 1u}) {
        SCOPED_TRACE(gradient);
        Entry e;
        e.kind = 3;
        e.strip(3, 2);
        e.shape = Bytes(kShape2Bytes);
        putF(e.shape, SH2_LENGTH, 4.0f);
        const u32 s = stripFieldsAt(3);
        e.kindBlock[s + S_GRADIENT] = static_cast<u8>(gradient);
        put32(e.kindBlock, s + S_TAIL_COLOURS, 0x00000000u);
        put32(e.kindBlock, 32, 0xFF0000FFu);
        ASSERT_TRUE(start(e));
        ASSERT_TRUE(step(born()));
        const auto recs = drawStrips(256);
        ASSERT_EQ(recs.size(), 1u);
        ASSERT_EQ(recs[0]->mVertexNum, 3u);
        const u8* v = static_cast<const u8*>(recs[0]->mpVertices);
        EXPECT_EQ(readLE32(v + 12), 0xFF0000FFu);
        EXPECT_EQ(readLE32(v + 2 * 32 + 12), gradient ? 0u : 0xFF0000FFu);
        f32 x;
        std::memcpy(&x, v + 2 * 32, 4);
        EXPECT_FLOAT_EQ(x, 104.0f);
    }
}

TEST_F(Fx2dStripDrawTest, RibbonVerticesCarryWidthsTangentsAndTexels) {
    Entry e;
    e.kind = 1;
    e.strip(2, 2);
    e.shape = Bytes(kShape2Bytes);
    putF(e.shape, SH2_LENGTH, 10.0f);
    const u32 s = stripFieldsAt(1);
    putF(e.kindBlock, s + S_HEAD_WIDTH, 1.5f);
    ASSERT_TRUE(start(e));
    ASSERT_TRUE(step(born()));
    auto recs = drawStrips(256);
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0]->mHeader & 31u, 0x0Au);
    EXPECT_EQ(recs[0]->mVertexNum, 4u);
    EXPECT_EQ(recs[0]->mIndexNum, 6u);
    EXPECT_EQ(recs[0]->mFlags & 0x400000u, 0x400000u);
    const u8* v = static_cast<const u8*>(recs[0]->mpVertices);
    struct Want {
        s16 side;
        u16 u, v;
    } want[4] = {{-24, 0, 0}, {24, 16, 0}, {-24, 0, 8}, {24, 16, 8}};
    for (u32 i = 0; i < 4; ++i) {
        const u8* o = v + 32 * i;
        EXPECT_EQ(static_cast<s16>(readLE16(o + 24)), want[i].side) << i;
        EXPECT_EQ(readLE16(o + 16), want[i].u) << i;
        EXPECT_EQ(readLE16(o + 18), want[i].v) << i;
        EXPECT_EQ(o[28], 127u);  // tangent x +1: 127.5 kept inside a signed byte
        EXPECT_EQ(o[29], 0u);
        EXPECT_EQ(o[31], 0x80u);
    }
    // Head and tail faded out by the unit draw nothing.
    EXPECT_TRUE(drawStrips(0).empty());
    // Without the scratch the strips are skipped.
    const u32 before = mC->mTagList.getTotal();
    Effect2DDraw::drawEmitter(mE, nullptr, mC, 256, 0, {}, nullptr, 0);
    EXPECT_EQ(mC->mTagList.getTotal(), before);
}

}  // namespace
