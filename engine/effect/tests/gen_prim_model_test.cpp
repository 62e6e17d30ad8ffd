// Primitive-model particles: shape parameters and colours stepped per
// particle, and the plane shapes cut into cells, each its own primitive.

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "engine/effect/cParticleGeneratorPrimModel.h"
#include "engine/effect/tests/particle_family_support.h"
#include "engine/math/VxSinTable.h"
#include "engine/render/primitive/cPrim.h"
#include "engine/render/primitive/sPrimitive.h"

namespace gen_prim_model_test {

using namespace fxtest;

namespace {

using G = cParticleGeneratorPrimModel;
using PM = PrimModelParticle;

struct Shape {
    u8 kind = 4;
    u8 axis = 0;
    u8 variant = 0;
    u16 segments = 4, first = 0, last = 3;
    u16 rows = 1, firstRow = 0, lastRow = 0;
    f32 s[4] = {2.0f, 2.0f, 0.0f, 1.0f};
    f32 rate0 = 0.0f;
    u16 colorBMode = 0;
    bool edgeFade = false;
};

// A primitive-model block: size 1, level 1, colour A 0xFF204060 and
// colour B 0xFFFFFFFF, unit scale vector, a depth key per cell, shape axis
// x (points (a, 0, w)).
Bytes primBlock(const Shape& s) {
    Bytes p(G::kParamBytes + 16);
    FamilyFixture::paths(p, false);
    p[3] = 6;
    put32(p, 4, 1u | (s.edgeFade ? 1u << 19 : 0u));
    put32(p, 0x0C, 5);
    putF(p, 0x20, 1.0f);
    putF(p, 0x28, 1.0f);
    put32(p, 0x48, 0xFF204060u);
    put32(p, 0x4C, 0xFF204060u);
    p[0x170] = static_cast<u8>(s.kind | s.axis << 4);
    p[0x177] = s.variant;
    p[0x171] = 6u << 4;
    put16(p, 0x172, s.colorBMode);
    put32(p, 0x178, 0xFFFFFFFFu);
    put32(p, 0x17C, 0xFFFFFFFFu);
    put16(p, 0x180, s.segments);
    put16(p, 0x184, s.first);
    put16(p, 0x186, s.last);
    put16(p, 0x188, s.rows);
    put16(p, 0x18C, s.firstRow);
    put16(p, 0x18E, s.lastRow);
    for (u32 axis = 0; axis < 3; ++axis) putF(p, 0x190 + 8 * axis, 1.0f);
    putF(p, 0x1F0, s.s[0]);
    putF(p, 0x1F8, s.s[1]);
    putF(p, 0x210, s.s[2]);
    putF(p, 0x218, s.s[3]);
    putF(p, 0x200, s.rate0);
    return p;
}

class PrimModelTest : public FamilyFixture {
protected:
    uEffect* start(const Shape& s) {
        FamilyEntry e;
        e.kind = 6;
        e.run = 1;
        e.repeat = 1;
        e.motion = 0;
        return play(e, primBlock(s));
    }
    static G* gen(uEffect* e) { return static_cast<G*>(e->getGenerators()); }
    std::vector<nPrim::Record> drawRecords(G* g, u32 alpha = 256) {
        primitives();
        cPrim* c = mPrim->getContext(draw->getWorkerIndex());
        c->bindDrawContext(draw.get());
        c->pushLayer(1);
        std::vector<VxVector4> work(64);
        g->draw(draw.get(), alpha, work.data());
        const cPrimTagList::Layer* layer = c->mTagList.getTopLayer();
        std::vector<nPrim::Record> out;
        for (u32 i = 0; layer && i < layer->mCount; ++i) out.push_back(layer->mpRecords[i]);
        c->popLayer();
        return out;
    }
    static f32 vertexF(const nPrim::Record& r, u32 i, u32 at) {
        f32 v;
        std::memcpy(&v, static_cast<const u8*>(r.mpVertices) + 32 * i + at, 4);
        return v;
    }
    static u32 vertexColour(const nPrim::Record& r, u32 i) {
        return readLE32(static_cast<const u8*>(r.mpVertices) + 32 * i + 12);
    }
};

TEST(PrimModelShared, FadeRatioKinds) {
    struct Case {
        u32 kind;
        s32 a, b, v, out;
    } cases[] = {
        {2, 4, 8, 0, 0}, {2, 4, 8, 2, 128}, {2, 4, 8, 4, 256}, {2, 4, 8, 6, 128}, {2, 4, 8, 8, 0},
        {3, 4, 8, 4, 0}, {3, 4, 8, 6, 128}, {1, 0, 8, 8, 256}, {1, 0, 8, 2, 64},  {7, 0, 0, 3, 256},
        {0, 4, 8, 6, 0}, {4, 4, 8, 2, 128}, {4, 4, 8, 5, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.v);
        EXPECT_EQ(G::computeFadeRatio(c.kind, c.a, c.b, c.v), c.out);
    }
}

TEST(PrimModelShared, BandSegmentCorners) {
    const VxVector4 ends[4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 2, 0, 0}, {1, 2, 0, 0}};
    const s32 fades[4] = {256, 128, 64, 0};
    ShapeCorner q[4];
    for (ShapeCorner& k : q) k = ShapeCorner{{0, 0, 0, 0}, 0xFF000000u, 0, 0, 0};
    G::lerpBandSegment(q, ends, fades, 0, 1.0f);
    EXPECT_FLOAT_EQ(q[0].mPos.y, 0.0f);
    EXPECT_FLOAT_EQ(q[1].mPos.x, 1.0f);
    EXPECT_FLOAT_EQ(q[2].mPos.y, 2.0f);
    EXPECT_FLOAT_EQ(q[3].mPos.x, 1.0f);
    EXPECT_EQ(q[0].mColor >> 24, 255u);
    EXPECT_EQ(q[1].mColor >> 24, 127u);
    EXPECT_EQ(q[2].mColor >> 24, 63u);
    EXPECT_EQ(q[3].mColor >> 24, 0u);
}

TEST_F(PrimModelTest, UvRectByPatternFlags) {
    uEffect* e = start(Shape{});
    ASSERT_NE(e, nullptr) << std::hex << mStartFlags << " " << mMissing;
    frame(e);
    auto* p = static_cast<PM*>(gen(e)->mpFirst);
    ASSERT_NE(p, nullptr);
    struct Case {
        u16 flags;
        bool transposed;
        f32 out[8];
    } cases[] = {
        {0, false, {0, 0, 1, 0, 0, 1, 1, 1}},
        {0x300, false, {1, 1, 0, 1, 1, 0, 0, 0}},
        {0x1000, true, {1, 0, 1, 1, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        p->mPatternState.mPatternFlags = c.flags;
        f32 out[8];
        EXPECT_EQ(gen(e)->getParticleUvRect(*p, out), c.transposed);
        for (u32 k = 0; k < 8; ++k) EXPECT_FLOAT_EQ(out[k], c.out[k]) << k;
    }
    // A running pattern without a table to read keeps the whole texture.
    p->mPatternState.mPatternFlags = 0;
    p->mBufferSelect |= ParticleRecord::SELECT_PATTERN_LIVE;
    f32 out[8];
    EXPECT_FALSE(gen(e)->getParticleUvRect(*p, out));
    for (u32 k = 0; k < 8; ++k) EXPECT_FLOAT_EQ(out[k], cases[0].out[k]) << k;
    hide(e);
}

// The frame entry of the running pattern: pattern headers of 32 bytes
// naming their arrays of 24-byte entries; the entry at the previous
// position's frame (no blend asked for).
TEST(PrimModelPattern, FrameEntryOfTheParticlesPattern) {
    Bytes table(136, 0);
    put32(table, 0, 64);  // row 0: entries at 64 and 88
    put32(table, 32, 112);  // row 1: one entry at 112
    struct Case {
        u16 row;
        f32 position;
        s32 entry;  // -1: none
    } cases[] = {{0, 0.0f, 64}, {0, 1.0f, 88}, {0, 1.9f, 88}, {1, 0.0f, 112}, {1, 1.0f, -1}, {5, 0.0f, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << " " << c.position);
        PM p{};
        p.mPatternState.mPatternRow = c.row;
        p.mPatternState.mPatternLast = 7;
        p.mPatternPos[0] = p.mPatternPos[1] = c.position;
        const u8* frame = G::findPatternFrame(p, table.data(), static_cast<u32>(table.size()), 0.5f);
        if (c.entry < 0)
            EXPECT_EQ(frame, nullptr);
        else
            EXPECT_EQ(frame, table.data() + c.entry);
    }
    PM p{};
    EXPECT_EQ(G::findPatternFrame(p, nullptr, 0, 0.5f), nullptr);
}

TEST_F(PrimModelTest, ShapeParametersStepByTheirRates) {
    Shape s;
    s.rate0 = 0.5f;
    uEffect* e = start(s);
    ASSERT_NE(e, nullptr);
    frame(e);
    auto* p = static_cast<PM*>(gen(e)->mpFirst);
    ASSERT_NE(p, nullptr);
    const f32 before = p->mShapeParams[p->current()][0];
    frame(e);
    EXPECT_FLOAT_EQ(p->mShapeParams[p->current()][0], before + 0.5f);
    EXPECT_FLOAT_EQ(p->mShapeParams[p->current()][1], 2.0f);
    // Colour-B mode 0: colour B follows colour A.
    EXPECT_EQ(p->mColorB[p->current()], p->mColorA[p->current()]);
    hide(e);
}

TEST_F(PrimModelTest, PlaneCellsSpanTheEdges) {
    uEffect* e = start(Shape{});
    ASSERT_NE(e, nullptr);
    frame(e);
    showCurrentStep(e);
    const std::vector<nPrim::Record> r = drawRecords(gen(e));
    ASSERT_EQ(r.size(), 4u);
    // Edge 1 at x = s2 = 0, edge 2 at x = s3 = 1; the columns step along z
    // from -1 to 1 by 0.5.
    for (u32 j = 0; j < 4; ++j) {
        SCOPED_TRACE(j);
        EXPECT_FLOAT_EQ(vertexF(r[j], 0, 8), -1.0f + 0.5f * static_cast<f32>(j));
        EXPECT_FLOAT_EQ(vertexF(r[j], 1, 8), -0.5f + 0.5f * static_cast<f32>(j));
        EXPECT_FLOAT_EQ(vertexF(r[j], 0, 0), 0.0f);
        EXPECT_FLOAT_EQ(vertexF(r[j], 2, 0), 1.0f);
        EXPECT_EQ(vertexColour(r[j], 0), 0xFF204060u);
        // Untextured: primitive code 3, six elements.
        EXPECT_EQ(r[j].mHeader & 31u, 3u);
        EXPECT_EQ(r[j].mIndexNum, 6u);
    }
    // Alpha 0 draws nothing; shape kinds above 5 draw nothing.
    EXPECT_TRUE(drawRecords(gen(e), 0).empty());
    gen(e)->mShapeKind = 7;
    EXPECT_TRUE(drawRecords(gen(e)).empty());
    hide(e);
}

TEST_F(PrimModelTest, RowGradientAndEdgeFade) {
    Shape s;
    s.kind = 5;
    s.segments = 2;
    s.last = 1;
    s.rows = 2;
    s.lastRow = 1;
    s.colorBMode = 1;  // rise over the rows
    s.edgeFade = true;
    uEffect* e = start(s);
    ASSERT_NE(e, nullptr) << std::hex << mStartFlags << " " << mMissing;
    frame(e);
    showCurrentStep(e);
    const std::vector<nPrim::Record> r = drawRecords(gen(e));
    ASSERT_EQ(r.size(), 4u);
    // Cell (0, 0) is written 1, 3, 0, 2 with its first column and first
    // row cleared: only corner 3 (row 1, half way to colour B) keeps alpha.
    EXPECT_EQ(vertexColour(r[0], 1), 0xFF8F9FAFu);
    EXPECT_EQ(vertexColour(r[0], 0) >> 24, 0u);
    EXPECT_EQ(vertexColour(r[0], 2) >> 24, 0u);
    EXPECT_EQ(vertexColour(r[0], 3) >> 24, 0u);
    // Textured: the primitive code follows the state word (3 here).
    EXPECT_EQ(r[0].mHeader & 31u, 3u);
    EXPECT_EQ(r[0].mIndexNum, 4u);
    hide(e);
}

TEST_F(PrimModelTest, BandRingStartsAtMinusPiWithTruncatedIndices) {
    // A cylinder of radius 1 around z (axis 2: (cos, sin, h)) from h 0 to
    // 1, six segments: points at table indices 2048, 2731, 3414, 0, 682,
    // 1365 (and 2048 again).
    Shape s;
    s.kind = 0;
    s.axis = 2;
    s.segments = 6;
    s.last = 5;
    s.s[0] = s.s[1] = 1.0f;
    s.s[2] = 0.0f;
    s.s[3] = 1.0f;
    uEffect* e = start(s);
    ASSERT_NE(e, nullptr);
    frame(e);
    showCurrentStep(e);
    const std::vector<nPrim::Record> r = drawRecords(gen(e));
    ASSERT_EQ(r.size(), 6u);
    const u32 index[7] = {2048, 2731, 3414, 0, 682, 1365, 2048};
    for (u32 j = 0; j < 6; ++j) {
        SCOPED_TRACE(j);
        for (u32 corner = 0; corner < 2; ++corner) {
            const u32 k = index[j + corner];
            EXPECT_FLOAT_EQ(vertexF(r[j], corner, 0), gSinTable.mSin[(k + 1024) & 4095]);
            EXPECT_FLOAT_EQ(vertexF(r[j], corner, 4), gSinTable.mSin[k]);
            EXPECT_FLOAT_EQ(vertexF(r[j], corner, 8), 0.0f);
            EXPECT_FLOAT_EQ(vertexF(r[j], corner + 2, 8), 1.0f);
        }
    }
    hide(e);
}

TEST_F(PrimModelTest, SpheroidHasCapsAndQuadRows) {
    // Three rows: top cap triangles, one row of quads, bottom cap
    // triangles; radius 1, half-axis 2, centre at 0.5 on z.
    for (u8 variant : {u8{0}, u8{1}}) {
        SCOPED_TRACE(int{variant});
        Shape s;
        s.kind = 3;
        s.variant = variant;
        s.axis = 2;
        s.segments = 4;
        s.last = 3;
        s.rows = 3;
        s.lastRow = 2;
        s.s[0] = 1.0f;
        s.s[2] = 2.0f;
        s.s[3] = 0.5f;
        uEffect* e = start(s);
        ASSERT_NE(e, nullptr);
        frame(e);
        showCurrentStep(e);
        const std::vector<nPrim::Record> r = drawRecords(gen(e));
        ASSERT_EQ(r.size(), 12u);
        for (u32 j = 0; j < 4; ++j) {
            SCOPED_TRACE(j);
            EXPECT_EQ(r[j].mVertexNum, 3u);
            EXPECT_EQ(r[4 + j].mVertexNum, 4u);
            EXPECT_EQ(r[8 + j].mVertexNum, 3u);
            // Top cap written 2, 1, 3: the pole second; bottom cap 0, 1, 2:
            // the pole last.
            EXPECT_FLOAT_EQ(vertexF(r[j], 1, 8), 2.5f);
            EXPECT_FLOAT_EQ(vertexF(r[8 + j], 2, 8), -1.5f);
        }
        if (variant) {
            // Projected: the poles sit at the rectangle's centre.
            const u8* top = static_cast<const u8*>(r[0].mpVertices) + 32;
            EXPECT_EQ(readLE16(top + 16), 2048u);
            EXPECT_EQ(readLE16(top + 18), 2048u);
        }
        hide(e);
    }
}

TEST_F(PrimModelTest, ViewFadedSpheroidRowsKeepTheirFactors) {
    // Four rows, so the third row's rings are computed while the second's
    // factors are still read; the view fade's inner angle covers every
    // angle (4 radians), so each corner keeps its row colour's full alpha.
    for (const auto& [kind, variant] : {std::pair<u8, u8>{2, 0}, {3, 0}, {3, 1}}) {
        SCOPED_TRACE(testing::Message() << "kind " << int{kind} << " variant " << int{variant});
        Shape s;
        s.kind = kind;
        s.variant = variant;
        s.axis = 2;
        s.segments = 4;
        s.last = 3;
        s.rows = 4;
        s.lastRow = 3;
        s.s[0] = 1.0f;
        s.s[2] = 2.0f;
        s.s[3] = 0.5f;
        Bytes block = primBlock(s);
        block[0x173] = 1u << 4;
        putF(block, 0x230, 4.0f);
        putF(block, 0x234, 5.0f);
        FamilyEntry entry;
        entry.kind = 6;
        entry.run = 1;
        entry.repeat = 1;
        entry.motion = 0;
        uEffect* e = play(entry, block);
        ASSERT_NE(e, nullptr);
        frame(e);
        showCurrentStep(e);
        const std::vector<nPrim::Record> r = drawRecords(gen(e));
        ASSERT_EQ(r.size(), 16u);
        for (u32 cell = 0; cell < r.size(); ++cell)
            for (u32 k = 0; k < r[cell].mVertexNum; ++k)
                EXPECT_EQ(vertexColour(r[cell], k) >> 24, 0xFFu) << "cell " << cell << " corner " << k;
        hide(e);
    }
}

}  // namespace

}  // namespace gen_prim_model_test
