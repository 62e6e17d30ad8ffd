// The cloth sheet draw: grid normals, one primitive per cell with its own
// key, the texture range and turn, and the vertex words.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/effect/ClothSheet.h"
#include "engine/effect/tests/effect_draw_support.h"

namespace {

using namespace fxtest;

class ClothSheetTest : public EffectDrawFixture {
protected:
    cPrim* open() {
        primitives();
        newFrame();
        basicState(*draw, mTarget, nullptr);
        // The identity view looks down -Z: depth keys are -z.
        const VxMatrix id = vxIdentity();
        const s32 viewport[4] = {0, 0, 64, 64};
        draw->setView(id, id, viewport, 0.0f);
        EXPECT_EQ(primPushLayer(draw.get(), nullptr, 0, 1), 0u);
        return sPrimitive::getInstance()->beginContext(draw.get(), 17, this);
    }
    void close() { EXPECT_EQ(primFlush(draw.get(), nullptr, 0), 0u); }
    static u32 recordNum(cPrim* c) {
        const cPrimTagList::Layer* top = c->mTagList.getTopLayer();
        return top ? top->mCount : 0;
    }
    static const nPrim::Record* record(cPrim* c, u32 i) {
        const cPrimTagList::Layer* top = c->mTagList.getTopLayer();
        return top && i < top->mCount ? &top->mpRecords[i] : nullptr;
    }
    static const u8* vertex(cPrim* c, u32 quad, u32 corner) {
        return static_cast<const u8*>(record(c, quad)->mpVertices) + 32 * corner;
    }
    static s16 u(const u8* v) { return static_cast<s16>(readLE16(v + 16)); }
    static s16 v(const u8* v) { return static_cast<s16>(readLE16(v + 18)); }

    // A sheet of `cols` columns one unit apart along +X, each hanging
    // `points` points one unit apart down -Y, in the plane z = -10.
    void sheet(u32 cols, u32 points) {
        mParticle = PolygonParticle{};
        mParticle.mClothColumns = static_cast<u8>(cols);
        mParticle.mClothPoints = static_cast<u8>(points);
        mParticle.mTangentSign = 1.0f;
        mParticle.mPattern = 130;
        mGrid.assign(ClothSheet::clothGridVectors(cols, points), VxVector4{});
        for (u32 c = 0; c < cols; ++c)
            for (u32 k = 0; k < points; ++k)
                mGrid[c * points + k] = {static_cast<f32>(c), -static_cast<f32>(k), -10.0f, 0.0f};
    }
    ClothSheet::DrawParams params(s32 key = 100) const {
        ClothSheet::DrawParams d{};
        d.mColor = 0x80FF0000u;
        d.mDepthKey = key;
        d.mWithNormals = 1;
        return d;
    }

    PolygonParticle mParticle{};
    std::vector<VxVector4> mGrid;
};

TEST_F(ClothSheetTest, NormalsAreUnitAndSmooth) {
    // A sheet folded along its middle column: the middle points average
    // the two planes.
    const u32 cols = 3, pts = 2;
    std::vector<VxVector4> g(ClothSheet::clothGridVectors(cols, pts));
    const VxVector4 P[6] = {{0, 0, 0, 0}, {0, -1, 0, 0}, {1, 0, 0, 0}, {1, -1, 0, 0}, {1, 0, 1, 0}, {1, -1, 1, 0}};
    std::memcpy(g.data(), P, sizeof P);
    ClothSheet::computeClothNormals({g.data(), g.data() + 6, g.data() + 12, 3 | 2 << 8 | 2 << 16 | 1 << 24});
    const VxVector4* n = g.data() + 6;
    EXPECT_NEAR(n[0].z, 1.0f, 1e-5f);
    EXPECT_NEAR(n[5].x, -1.0f, 1e-5f);
    // Two triangles of the flat cell and one of the folded cell meet there.
    EXPECT_NEAR(n[2].x, -0.4472136f, 1e-5f);
    EXPECT_NEAR(n[2].z, 0.8944272f, 1e-5f);
    for (u32 i = 0; i < 6; ++i) EXPECT_EQ(n[i].w, 0.0f);
    // Cell normals: two per cell.
    EXPECT_NEAR(g[12].z, 1.0f, 1e-5f);
    EXPECT_NEAR(g[15].x, -1.0f, 1e-5f);
}

TEST_F(ClothSheetTest, OneRecordPerCellWithItsKind) {
    cPrim* c = open();
    ASSERT_NE(c, nullptr);
    sheet(3, 4);
    EXPECT_EQ(ClothSheet::drawClothSheet(mParticle, c, mGrid.data(), nullptr, params()), 6u);
    ASSERT_EQ(recordNum(c), 6u);
    EXPECT_EQ(record(c, 0)->mHeader & 31u, 3u);
    EXPECT_EQ(record(c, 0)->mVertexNum, 4u);
    EXPECT_EQ(record(c, 0)->mIndexNum, 4u);
    EXPECT_EQ((record(c, 0)->mKey >> 12) & 0x7FFFu, 100u);
    // Quad 1 is the second cell down the first column pair.
    EXPECT_FLOAT_EQ(readLEF32(vertex(c, 1, 0) + 4), -1.0f);
    EXPECT_FLOAT_EQ(readLEF32(vertex(c, 1, 3)), 1.0f);
    EXPECT_FLOAT_EQ(readLEF32(vertex(c, 1, 3) + 4), -2.0f);

    mParticle.mDrawState2 = (1u << 27) | (1u << 11);
    EXPECT_EQ(ClothSheet::drawClothSheet(mParticle, c, mGrid.data(), nullptr, params()), 6u);
    EXPECT_EQ(record(c, 6)->mHeader & 31u, 19u);
    EXPECT_EQ(record(c, 6)->mIndexNum, 6u);

    // A single column or a single point draws nothing; a negative key
    // neither.
    sheet(1, 4);
    EXPECT_EQ(ClothSheet::drawClothSheet(mParticle, c, mGrid.data(), nullptr, params()), 0u);
    sheet(3, 1);
    EXPECT_EQ(ClothSheet::drawClothSheet(mParticle, c, mGrid.data(), nullptr, params()), 0u);
    sheet(3, 4);
    EXPECT_EQ(ClothSheet::drawClothSheet(mParticle, c, mGrid.data(), nullptr, params(-1)), 0u);
    EXPECT_EQ(recordNum(c), 12u);
    close();
}

TEST_F(ClothSheetTest, KeyPerQuadFromItsFirstCorner) {
    cPrim* c = open();
    sheet(2, 3);
    // Tilt the sheet so that its rows lie at different depths.
    for (u32 k = 0; k < 3; ++k) {
        mGrid[k].z = -10.0f - 10.0f * static_cast<f32>(k);
        mGrid[3 + k].z = mGrid[k].z;
    }
    ASSERT_EQ(ClothSheet::drawClothSheet(mParticle, c, mGrid.data(), nullptr, params(0x7FFF)), 2u);
    const s32 want0 = computeDrawDepthKey(c, mGrid[0]);
    const s32 want1 = computeDrawDepthKey(c, mGrid[1]);
    EXPECT_EQ(want0, 10);
    EXPECT_EQ(want1, 20);
    EXPECT_EQ((record(c, 0)->mKey >> 12) & 0x7FFFu, 10u);
    EXPECT_EQ((record(c, 1)->mKey >> 12) & 0x7FFFu, 20u);
    // A key computed past the range is held at 0x7FFE.
    for (VxVector4& p : mGrid) p.z = -40000.0f;
    ASSERT_EQ(ClothSheet::drawClothSheet(mParticle, c, mGrid.data(), nullptr, params(0x7FFF)), 2u);
    EXPECT_EQ((record(c, 2)->mKey >> 12) & 0x7FFFu, 0x7FFEu);
    close();
}

TEST_F(ClothSheetTest, TextureRangeMirrorAndTurn) {
    cPrim* c = open();
    sheet(3, 3);
    struct Case {
        u16 flags;
        bool rect;
        // u and v of corner 1 (column 1, point 0) and corner 2 (column 0,
        // point 1) of the first quad, and of corner 3 of the last quad
        // (column 2, point 2), in 4.12.
        s16 u1, v1, u2, v2, uLast, vLast;
    };
    const Case cases[] = {
        {0, false, 2048, 0, 0, 2048, 4096, 4096},
        // The rectangle runs backwards across the columns...
        {0, true, 2048, 0, 4096, 2048, 0, 4096},
        // ...and mirror U turns it forward again.
        {0x100, true, 2048, 0, 0, 2048, 4096, 4096},
        {0x200, false, 2048, 4096, 0, 2048, 4096, 0},
        // A quarter turn: v across the columns, u backwards down the points.
        {0x1000, false, 4096, 2048, 2048, 0, 0, 4096},
    };
    const f32 backwards[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    u32 first = 0;
    for (const Case& k : cases) {
        mParticle.mPatternState.mPatternFlags = k.flags;
        ASSERT_EQ(ClothSheet::drawClothSheet(mParticle, c, mGrid.data(), k.rect ? backwards : nullptr, params()), 4u);
        EXPECT_EQ(u(vertex(c, first, 1)), k.u1) << k.flags;
        EXPECT_EQ(v(vertex(c, first, 1)), k.v1) << k.flags;
        EXPECT_EQ(u(vertex(c, first, 2)), k.u2) << k.flags;
        EXPECT_EQ(v(vertex(c, first, 2)), k.v2) << k.flags;
        EXPECT_EQ(u(vertex(c, first + 3, 3)), k.uLast) << k.flags;
        EXPECT_EQ(v(vertex(c, first + 3, 3)), k.vLast) << k.flags;
        first += 4;
    }
    close();
}

TEST_F(ClothSheetTest, VertexWordsNormalsAndTangents) {
    cPrim* c = open();
    sheet(2, 2);
    mParticle.mBufferSelect = ParticleRecord::SELECT_PREVIOUS;  // current 0, previous 1
    mParticle.mVertexValue[1] = 300;
    mParticle.mVertexValue[0] = 100;
    mParticle.mTangentSign = -1.0f;
    mParticle.mMirrorParity = 1;
    ClothSheet::DrawParams d = params();
    d.mShaderWordA = 5;
    d.mBlend256 = 128;
    ASSERT_EQ(ClothSheet::drawClothSheet(mParticle, c, mGrid.data(), nullptr, d), 1u);
    const u8* v0 = vertex(c, 0, 0);
    EXPECT_EQ(readLE32(v0 + 12), 0x80FF0000u);
    EXPECT_EQ(readLE16(v0 + 20), 0x8005u);
    EXPECT_EQ(readLE16(v0 + 22), 200u);  // 300 + ((100 - 300) x 128 >> 8)
    EXPECT_EQ(static_cast<s8>(v0[26]), 127);  // normal +Z
    EXPECT_EQ(v0[27], 1u);
    EXPECT_EQ(static_cast<s8>(v0[28]), -127);  // tangent +X, mirrored
    EXPECT_EQ(static_cast<s8>(v0[31]), 2);

    // Without normals bytes 24-30 keep what the reserved memory held.
    auto* pending = static_cast<u8*>(reservePrimVertices(&c->mVertexWindow, 128));
    ASSERT_NE(pending, nullptr);
    std::memset(pending, 0xAB, 128);
    d.mWithNormals = 0;
    ASSERT_EQ(ClothSheet::drawClothSheet(mParticle, c, mGrid.data(), nullptr, d), 1u);
    const u8* bare = vertex(c, 1, 2);
    ASSERT_EQ(bare, pending + 64);
    for (u32 b = 24; b < 31; ++b) EXPECT_EQ(bare[b], 0xABu) << b;
    EXPECT_EQ(static_cast<s8>(bare[31]), 2);
    close();
}

}  // namespace
