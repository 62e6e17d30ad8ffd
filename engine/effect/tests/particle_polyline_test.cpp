// Polyline particles: the point writers against hand-computed points, and
// shape and trail lines played by an effect unit, stepped frame by frame
// and drawn as ribbons through the primitive system on the null device.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/effect/LinkLines.h"
#include "engine/effect/ParticleFade.h"
#include "engine/effect/PolylinePoints.h"
#include "engine/effect/cParticleGeneratorPolyline.h"
#include "engine/effect/tests/particle_family_support.h"
#include "engine/math/VxConstants.h"

namespace particle_polyline_test {

using namespace fxtest;
using namespace PolylinePoints;

namespace {

// ---- Point writers ----

TEST(PolylinePointsTest, GradientWeights) {
    struct Case {
        u32 kind, point, last, index;
        f32 weight;
    } cases[] = {
        {0, 2, 4, 3, 0.0f},
        {1, 2, 4, 0, 0.0f},
        {1, 0, 4, 1, 0.25f},
        {1, 0, 4, 4, 1.0f},
        {2, 2, 4, 1, 0.5f},
        {2, 2, 4, 2, 1.0f},
        {2, 2, 4, 3, 0.5f},
        {2, 2, 4, 4, 0.0f},
        {3, 2, 4, 1, 0.0f},
        {3, 2, 4, 3, 0.5f},
        {3, 2, 4, 4, 1.0f},
        {4, 2, 4, 1, 0.5f},
        {4, 2, 4, 3, 1.0f},
        {5, 0, 4, 1, 1.0f},
        {15, 0, 4, 2, 1.0f},
        // A fade point on or past the last point has no span past it.
        {2, 4, 4, 4, 0.0f},
        {3, 4, 4, 4, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(stripGradientWeight(c.kind, c.point, c.last, c.index), c.weight)
            << c.kind << " " << c.point << " " << c.last << " " << c.index;
}

PolylineParticle lineParticle(u32 start, u32 end, u8 fadeMode, u8 points) {
    PolylineParticle p{};
    p.mBufferSelect = ParticleRecord::SELECT_PREVIOUS;  // current slot 0, previous slot 1
    p.mLineColor[0][0] = p.mLineColor[1][0] = start;
    p.mLineColor[0][1] = p.mLineColor[1][1] = end;
    p.mColorFadeMode = fadeMode;
    p.mPointCount = points;
    p.mWidth[0] = p.mWidth[1] = 2.0f;
    p.mEndWidth[0] = p.mEndWidth[1] = 2.0f;
    p.mVertexValue[0] = p.mVertexValue[1] = 256;
    return p;
}

constexpr LineBlend kWhole{1.0f, 256, nullptr, 0};

TEST(PolylinePointsTest, ColoursFadeAlongTheLine) {
    WidePoint pts[17]{};
    u32 rect[2];
    // Fade kind 0 with a zero start alpha: invisible, whatever the end.
    PolylineParticle p = lineParticle(0x00FFFFFFu, 0xFFFFFFFFu, 0, 2);
    EXPECT_FALSE(writeWidePoints(p, pts, 256, kWhole, rect));
    // Two points, fade kind 1: the start colour, then the end colour.
    p = lineParticle(0xFF000000u, 0xFFFF8040u, 1, 2);
    ASSERT_TRUE(writeWidePoints(p, pts, 256, kWhole, rect));
    EXPECT_EQ(pts[0].mColor, 0xFF000000u);
    EXPECT_EQ(pts[1].mColor, 0xFFFF8040u);
    EXPECT_FLOAT_EQ(pts[1].mWidth, 2.0f);
    EXPECT_EQ(pts[1].mValue, 256u);
    // The pass alpha scales both ends: 255 x 128 >> 8 = 127.
    ASSERT_TRUE(writeWidePoints(p, pts, 128, kWhole, rect));
    EXPECT_EQ(pts[0].mColor >> 24, 127u);
    EXPECT_EQ(pts[1].mColor >> 24, 127u);
    // Both ends transparent: invisible.
    p = lineParticle(0x00000000u, 0x00FFFFFFu, 1, 2);
    EXPECT_FALSE(writeWidePoints(p, pts, 256, kWhole, rect));
    // Five stored points with the fade point 2, drawn as 17: the fade point
    // moves to 8 (kind 2 peaks there).
    p = lineParticle(0xFF000000u, 0xFF0000FFu, 2, 5);
    p.mColorFadePoint = 2;
    ASSERT_TRUE(writeWidePointsN(p, pts, 256, 17, kWhole, rect));
    EXPECT_EQ(pts[8].mColor, 0xFF0000FFu);
    EXPECT_EQ(pts[7].mColor & 0xFF, (7u * 256u / 8u * 255u) >> 8);
    EXPECT_EQ(pts[16].mColor, 0xFF000000u);
    // One stored point has nothing to scale over: the fade point stays.
    p = lineParticle(0xFF000000u, 0xFF0000FFu, 4, 1);
    p.mColorFadePoint = 2;
    ASSERT_TRUE(writeWidePointsN(p, pts, 256, 3, kWhole, rect));
    EXPECT_EQ(pts[1].mColor & 0xFF, 0x7Fu);
}

TEST(PolylinePointsTest, WidthsAndBlendsBetweenSteps) {
    WidePoint pts[3]{};
    u32 rect[2];
    PolylineParticle p = lineParticle(0xFFFFFFFFu, 0xFFFFFFFFu, 0, 3);
    p.mWidth[1] = 4.0f;  // previous step
    p.mEndWidth[0] = 0.0f;  // current end width
    p.mEndWidth[1] = 2.0f;
    p.mVertexValue[1] = 0;
    p.mWidthFade = 1u << 8;  // kind 1
    const LineBlend half{0.5f, 128, nullptr, 0};
    ASSERT_TRUE(writeWidePoints(p, pts, 256, half, rect));
    // W0 = 4 + (2 - 4) / 2 = 3, W1 = 2 + (0 - 2) / 2 = 1.
    EXPECT_FLOAT_EQ(pts[0].mWidth, 3.0f);
    EXPECT_FLOAT_EQ(pts[1].mWidth, 2.0f);
    EXPECT_FLOAT_EQ(pts[2].mWidth, 1.0f);
    EXPECT_EQ(pts[0].mValue, 128u);
}

TEST(PolylinePointsTest, TextureUGrowsWithLengthAndStops) {
    WidePoint pts[4]{};
    const f32 ys[4] = {0.0f, 1.0f, 3.0f, 200.0f};
    for (u32 i = 0; i < 4; ++i) pts[i].mPos[1] = ys[i];
    PolylineParticle p = lineParticle(0xFFFFFFFFu, 0xFFFFFFFFu, 0, 4);
    p.mUvScale = 4.0f;  // two repeats a unit at width 2
    ASSERT_TRUE(writeWidePointsUv(p, pts, 256, 4, kWhole, nullptr));
    EXPECT_FLOAT_EQ(pts[0].mU, 0.0f);
    EXPECT_FLOAT_EQ(pts[1].mU, 2.0f);
    EXPECT_FLOAT_EQ(pts[2].mU, 6.0f);
    EXPECT_FLOAT_EQ(pts[3].mU, 255.0f);
    EXPECT_FLOAT_EQ(pts[3].mV, 1.0f);
    // A scroll state starts U and V: (-0.25, 0.5) gives 0.75 and 1.5.
    const f32 scroll[8] = {-0.25f, 0.5f, -0.25f, 0.5f, 0, 0, 0, 1};
    ASSERT_TRUE(writeWidePointsUv(p, pts, 256, 2, kWhole, scroll));
    EXPECT_FLOAT_EQ(pts[0].mU, 0.75f);
    EXPECT_FLOAT_EQ(pts[0].mV, 1.5f);
    // No width: the U stays where it starts.
    p.mWidth[0] = p.mWidth[1] = 0.0f;
    ASSERT_TRUE(writeWidePointsUv(p, pts, 256, 4, kWhole, nullptr));
    EXPECT_FLOAT_EQ(pts[3].mU, 0.0f);
}

TEST(PolylinePointsTest, ScrollPairsWrapIntoOneTurn) {
    const f32 zero[2] = {0, 0};
    f32 out[2];
    // Current slot 0 (1.25, -1.5), other (0, 0): wrapped to (-0.75, 0.5).
    const f32 state[4] = {1.25f, -1.5f, 0.0f, 0.0f};
    lerpUvPair(state, 0, 1.0f, zero, out);
    EXPECT_FLOAT_EQ(out[0], -0.75f);
    EXPECT_FLOAT_EQ(out[1], 0.5f);
    lerpUvPair(state, 0, 0.5f, zero, out);
    EXPECT_FLOAT_EQ(out[0], 0.625f);
    EXPECT_FLOAT_EQ(out[1], -0.75f);
}

TEST(PolylinePointsTest, StoreWritesTwoVerticesAPoint) {
    NarrowPoint pts[3]{};
    for (u32 i = 0; i < 3; ++i) {
        pts[i].mPos[0] = static_cast<f32>(i);
        pts[i].mColor = 0xFF112233u;
        pts[i].mWidth = 3.5f;
    }
    u8 vertices[8 * 32]{};
    u16 indices[8]{};
    PointStore store{vertices, 1, 8, indices, 1, 8};
    const u32 rect[2] = {10u | (20u << 16), 8u | (4u << 16)};
    ASSERT_EQ(writeStorePoints(&store, pts, 3, rect), STORE_DONE);
    EXPECT_EQ(store.mVertexCount, 7u);
    EXPECT_EQ(store.mIndexCount, 8u);
    const u16 expected[7] = {1, 2, 3, 4, 5, 6, 0xFFFF};
    EXPECT_EQ(std::memcmp(indices + 1, expected, sizeof expected), 0);
    struct V {
        u32 index;
        s16 u, v;
        f32 side;
    } checks[] = {{0, 10, 20, -16.0f}, {1, 10, 24, 16.0f}, {2, 14, 20, -16.0f}, {5, 18, 24, 16.0f}};
    for (const V& c : checks) {
        const u8* v = vertices + (1 + c.index) * 32;
        EXPECT_EQ(readLE32(v + 12), 0xFF112233u);
        EXPECT_EQ(static_cast<s16>(readLE16(v + 18)), 3);
        EXPECT_EQ(static_cast<s16>(readLE16(v + 20)), c.u) << c.index;
        EXPECT_EQ(static_cast<s16>(readLE16(v + 22)), c.v) << c.index;
        EXPECT_EQ(static_cast<s8>(v[24]), 127);  // tangent +X
        EXPECT_EQ(v[25], 0u);
        f32 side;
        std::memcpy(&side, v + 28, 4);
        EXPECT_EQ(side, c.side);
    }
    // No room: vertices first, then indices; nothing written.
    EXPECT_EQ(writeStorePoints(&store, pts, 1, rect), STORE_NO_VERTICES);
    PointStore tight{vertices, 0, 8, indices, 0, 2};
    EXPECT_EQ(writeStorePoints(&tight, pts, 1, rect), STORE_NO_INDICES);
    EXPECT_EQ(tight.mVertexCount, 0u);
    // One point: no tangent to take, the rectangle's start.
    PointStore one{vertices, 0, 8, indices, 0, 8};
    ASSERT_EQ(writeStorePoints(&one, pts, 1, rect), STORE_DONE);
    EXPECT_EQ(vertices[24], 0u);
    EXPECT_EQ(static_cast<s16>(readLE16(vertices + 32 + 22)), 24);
}

// ---- Generators ----

// A polyline particle block: four points, width 2 shrinking by `step`,
// untextured with two texture repeats a unit of width.
Bytes lineBlock(u32 points, f32 widthStep, u32 lineWord = 0, bool patterns = false) {
    Bytes p(cParticleGeneratorPolyline::kParamBytes + 0x40);
    FamilyFixture::paths(p, patterns);
    p[3] = 6;  // blend kind
    put32(p, 4, 1);  // a depth key per ribbon
    put32(p, 0x0C, 5);
    putF(p, 0x20, 1.0f);  // vertex value
    putF(p, 0x28, 1.0f);  // size
    put32(p, 0x48, 0xFF102030u);
    put32(p, 0x4C, 0xFF102030u);
    p[0x170] = 0;  // the points trail the particle
    p[0x171] = static_cast<u8>(points);
    put32(p, 0x174, lineWord);
    putF(p, 0x180, 2.0f);
    putF(p, 0x188, widthStep);
    putF(p, 0x1A0, 4.0f);  // texture repeats
    return p;
}

class PolylineTest : public FamilyFixture {};

TEST_F(PolylineTest, EntryKindAndLiteByteChooseTheClass) {
    struct Case {
        u32 kind, lite;
        const char* name;
    } cases[] = {{1, 1, "cParticleGeneratorLitePolyline"},
                 {1, 0, "cParticleGeneratorPolyline"},
                 {12, 1, "cParticleGeneratorPolyline"}};
    for (const Case& c : cases) {
        FamilyEntry s;
        s.kind = c.kind;
        s.lite = c.lite;
        uEffect* e = play(s, lineBlock(4, 0.0f));
        ASSERT_NE(e, nullptr) << std::hex << mStartFlags << " " << mMissing;
        EXPECT_EQ(std::string(e->getGenerators()->getDTI()->getName()), c.name);
        auto* g = static_cast<cParticleGeneratorPolyline*>(e->getGenerators());
        EXPECT_EQ(g->mDrawVariant, c.kind == 1 ? 12u : 19u);
    }
    EXPECT_EQ(cParticleGeneratorPolyline::drawnPointCount(5, 3), 17u);
    EXPECT_EQ(cParticleGeneratorPolyline::drawnPointCount(0, 3), 0u);
    EXPECT_EQ(cParticleGenerator::trailBufferSize(0, 1, 0), 0u);
    // A link line's block is its link record, whatever the layout; none for
    // a layout the links do not know.
    EXPECT_EQ(cParticleGenerator::trailBufferSize(4, 5, 2), (sizeof(LinkLines::LinkRecord) + 15) & ~15u);
    EXPECT_EQ(cParticleGenerator::trailBufferSize(4, 5, 4), 0u);
}

// The point kinds that orient their points take the rotation order (bits
// 16-19 of the draw flags), the facing axis (20-23) and the third kind
// (24-27) from their point motion block at every update: the figure from
// its word at +0x60, the swing and the moving figure from +0x30, the link
// kind from +4 (layout 0: order and axis only, no third kind) or +0x50
// (layouts 1 and 2; layout 3 takes nothing); a third kind other than 6
// marks the new particles as facing (0x4000).
// The lean form knows itself by its class, so its third kind stays as the
// block gives it.
TEST_F(PolylineTest, PointKindsTakeTheirOrientationKindsFromTheirBlock) {
    struct Case {
        u8 pointKind;
        u32 layout, at, lite;
        u32 kinds;  // the block's word: bits 0-3 axis, 4-7 order, 8-11 third kind
        u32 expect;  // draw flags bits 16-27
        bool facing;
    } cases[] = {
        {1, 0, 0x60, 0, 0x632, 0x623, false}, {4, 0, 0x30, 0, 0x215, 0x251, true},
        {6, 0, 0x30, 0, 0x640, 0x604, false}, {5, 0, 0x04, 0, 0x234, 0x643, false},
        {5, 1, 0x50, 0, 0x971, 0x917, true},  {5, 2, 0x50, 0, 0x612, 0x621, false},
        {5, 3, 0x50, 0, 0x612, 0x000, false}, {1, 0, 0x60, 1, 0x632, 0x623, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "point kind " << u32{c.pointKind} << " layout " << c.layout);
        Bytes p = lineBlock(4, 0.0f, c.layout << 8);
        p.resize(cParticleGeneratorPolyline::kParamBytes + 0xB0, 0);
        p[0x170] = c.pointKind;
        put32(p, cParticleGeneratorPolyline::kParamBytes + c.at, c.kinds);
        FamilyEntry s;
        s.kind = 1;
        s.lite = c.lite;
        uEffect* e = play(s, p);
        ASSERT_NE(e, nullptr) << std::hex << mStartFlags << " " << mMissing;
        auto* g = static_cast<cParticleGeneratorPolyline*>(e->getGenerators());
        EXPECT_EQ((g->mDrawFlags >> 16) & 0xFFFu, c.expect) << std::hex << g->mDrawFlags;
        EXPECT_EQ((g->mParticleFlagsInit & 0x4000u) != 0, c.facing);
    }
}

// A list whose shape lines have no points keeps no point block for them:
// the births of every point kind leave the pool's list whole.
TEST_F(PolylineTest, LinesWithoutPointsKeepThePoolWhole) {
    for (u8 kind : {0, 1, 2, 4, 6}) {
        SCOPED_TRACE(static_cast<int>(kind));
        FamilyEntry s;
        s.count = 3;
        Bytes p = lineBlock(0, 0.0f);
        p[0x170] = kind;
        p.resize(cParticleGeneratorPolyline::kParamBytes + 0xB0, 0);
        putF(p, cParticleGeneratorPolyline::kParamBytes,
             1.0f);  // a chain's length, a figure's vector
        uEffect* e = play(s, p);
        ASSERT_NE(e, nullptr);
        auto* g = static_cast<cParticleGeneratorPolyline*>(e->getGenerators());
        for (u32 f = 0; f < 4; ++f) frame(e);
        u32 n = 0;
        for (const ParticleRecord* r = g->mpFirst; r && n <= g->mMaxCount; r = r->mpNext) ++n;
        EXPECT_EQ(n, g->mLiveCount);
        EXPECT_EQ(g->mLiveCount, g->mMaxCount);
        hide(e);
    }
}

TEST_F(PolylineTest, ShrinkingWidthEndsTheParticleAndPointsFollow) {
    FamilyEntry s;
    uEffect* e = play(s, lineBlock(4, -0.5f));
    ASSERT_NE(e, nullptr);
    auto* g = static_cast<cParticleGeneratorPolyline*>(e->getGenerators());
    // Widths 1.5, 1, 0.5 after the first three steps; 0 ends the particle.
    const u32 counts[] = {1, 2, 3, 3, 3};
    for (u32 f = 0; f < 5; ++f) {
        frame(e);
        EXPECT_EQ(g->mLiveCount, counts[f]) << f;
    }
    for (const auto* p : live<PolylineParticle>(g)) {
        const u32 cur = p->current();
        EXPECT_FLOAT_EQ(p->mWidth[cur], 2.0f - 0.5f * static_cast<f32>(p->mAge));
        EXPECT_EQ(p->mWidth[cur], p->mEndWidth[cur]);  // no width fade
        // Colour fade mode 0: the end colour follows the start colour.
        EXPECT_EQ(p->mLineColor[cur][0], 0xFF102030u);
        EXPECT_EQ(p->mLineColor[cur][1], 0xFF102030u);
        // The points trail the particle a step apart.
        const VxVector4* pts = g->ownPoints(p);
        for (u32 i = 0; i < 4; ++i) {
            const f32 y = p->mAge > i ? static_cast<f32>(p->mAge - i) : 0.0f;
            EXPECT_FLOAT_EQ(pts[2 * i + cur].y, y) << p->mAge << " point " << i;
        }
    }
}

TEST_F(PolylineTest, ShapeLineIsDrawnAsOneRibbon) {
    FamilyEntry s;
    s.run = 1;
    s.repeat = 1;
    uEffect* e = play(s, lineBlock(4, 0.0f));
    ASSERT_NE(e, nullptr);
    for (int f = 0; f < 3; ++f) frame(e);
    auto* g = static_cast<cParticleGeneratorPolyline*>(e->getGenerators());
    ASSERT_EQ(g->mLiveCount, 1u);
    showCurrentStep(e);
    const Frame f = drawFrame(0);
    EXPECT_EQ(g->mDrawnNum, 1u);
    ASSERT_EQ(f.draws.size(), 1u);
    EXPECT_EQ(f.indices(), 9u);  // eight vertices and the cut
    const std::vector<u8> v = vertexBytes(f.draws[0], 8);
    ASSERT_EQ(v.size(), 8u * 32u);
    // Points at y = 3, 2, 1, 0; U runs two units a point (4 / width 2).
    for (u32 i = 0; i < 4; ++i) {
        for (u32 side = 0; side < 2; ++side) {
            SCOPED_TRACE(testing::Message() << i << " " << side);
            const u8* vx = v.data() + (2 * i + side) * 32;
            f32 pos[3];
            std::memcpy(pos, vx, 12);
            EXPECT_FLOAT_EQ(pos[1], 3.0f - static_cast<f32>(i));
            EXPECT_EQ(readLE32(vx + 12), 0xFF102030u);
            EXPECT_EQ(static_cast<s16>(readLE16(vx + 16)), static_cast<s16>(512 * static_cast<s32>(i) - 32767));
            EXPECT_EQ(static_cast<s16>(readLE16(vx + 18)), side ? -32767 : 256 - 32767);
            EXPECT_EQ(readLE16(vx + 20), 5u + 32768u);
            EXPECT_EQ(readLE16(vx + 22), 256u);
            EXPECT_EQ(static_cast<s16>(readLE16(vx + 24)), side ? 32 : -32);
            EXPECT_EQ(static_cast<s8>(vx[28]), 0);
            EXPECT_EQ(static_cast<s8>(vx[29]), -127);
            EXPECT_EQ(static_cast<s8>(vx[31]), -128);
        }
    }
    // A transparent effect draws nothing.
    for (f32& t : e->mTransparency) t = 0.001f;
    EXPECT_TRUE(drawFrame(0).of(Call::DrawIndexed).empty());
}

TEST_F(PolylineTest, RibbonsBindTheEntryTexture) {
    FamilyEntry s;
    s.run = 1;
    s.repeat = 1;
    const nDraw::Texture* t = lendEntryTexture();
    uEffect* e = play(s, lineBlock(4, 0.0f));
    ASSERT_NE(e, nullptr);
    for (int f = 0; f < 3; ++f) frame(e);
    showCurrentStep(e);
    const Frame f = drawFrame(0);
    ASSERT_EQ(f.draws.size(), 1u);
    EXPECT_TRUE(binds(f.draws[0], t));
}

// The texture words of the untextured bodies are texture repeats in 8.8
// fixed point, those of the textured bodies texels of their pattern: the
// state scales the first by 1/256 (a holder of the texture) and the others
// by the texture's size (the texture itself).
TEST_F(PolylineTest, TheTextureStateScalesTheWordsOfTheBody) {
    const nDraw::Texture* t = lendEntryTexture();
    struct Case {
        bool patterns;
        u32 variant, flags;
    } cases[] = {{false, 12, 1}, {true, 1, 2}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.variant);
        FamilyEntry s;
        s.run = 1;
        s.repeat = 1;
        uEffect* e = play(s, lineBlock(4, 0.0f, 0, k.patterns));
        ASSERT_NE(e, nullptr);
        auto* g = static_cast<cParticleGeneratorPolyline*>(e->getGenerators());
        ASSERT_EQ(g->mDrawVariant, k.variant);
        for (int f = 0; f < 3; ++f) frame(e);
        showCurrentStep(e);
        const Frame f = drawFrame(0);
        ASSERT_EQ(f.draws.size(), 1u);
        const nPrim::StateEntry& state = primitives()->getContext(0)->mStateRecord;
        EXPECT_EQ(state.mFlags, k.flags);
        if (k.flags == 1) {
            const auto* holder = static_cast<const nPrim::TextureHolder*>(state.mpSource[0]);
            EXPECT_EQ(holder->mpTexture, t);
            EXPECT_EQ(holder->mValue[0], 1.0f / 256.0f);
            EXPECT_EQ(holder->mValue[1], 1.0f / 256.0f);
        } else {
            EXPECT_EQ(state.mpSource[0], t);
        }
        hide(e);
    }
}

TEST_F(PolylineTest, UntexturedLinesAreTrimmedTexturedOnesSpanTheirPattern) {
    // One step old: points at y = 1, 0, 0, 0.
    struct Case {
        bool patterns;
        u32 vertices;
        u8 variant;
    } cases[] = {{false, 4, 12}, {true, 8, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.patterns);
        FamilyEntry s;
        s.run = 1;
        s.repeat = 1;
        uEffect* e = play(s, lineBlock(4, 0.0f, 0, c.patterns));
        ASSERT_NE(e, nullptr);
        frame(e);
        auto* g = static_cast<cParticleGeneratorPolyline*>(e->getGenerators());
        EXPECT_EQ(g->mDrawVariant, c.variant);
        showCurrentStep(e);
        const Frame f = drawFrame(0);
        hide(e);
        ASSERT_EQ(f.draws.size(), 1u);
        EXPECT_EQ(f.indices(), c.vertices + 1);
        if (!c.patterns) continue;
        // Across the ribbon U 0 and 32; along it V from 0 to 16.
        const std::vector<u8> v = vertexBytes(f.draws[0], 8);
        ASSERT_EQ(v.size(), 8u * 32u);
        const s16 vs[4] = {0, 5, 10, 16};
        for (u32 i = 0; i < 4; ++i) {
            EXPECT_EQ(static_cast<s16>(readLE16(v.data() + 2 * i * 32 + 16)), 0);
            EXPECT_EQ(static_cast<s16>(readLE16(v.data() + (2 * i + 1) * 32 + 16)), 32);
            EXPECT_EQ(static_cast<s16>(readLE16(v.data() + 2 * i * 32 + 18)), vs[i]) << i;
            EXPECT_EQ(static_cast<s16>(readLE16(v.data() + (2 * i + 1) * 32 + 18)), vs[i]) << i;
        }
    }
}

TEST_F(PolylineTest, FadedLinesFadeByTheEmittersDistance) {
    // Distance fade on, near start beyond the eye's distance: the factor is
    // 0, lifted by the floor.
    struct Case {
        f32 floor;
        u32 draws;
        u32 alpha;
    } cases[] = {{0.0f, 0, 0}, {0.5f, 1, 127}, {1.0f, 1, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.floor);
        Bytes p = lineBlock(4, 0.0f);
        put16(p, 2, 1);  // fade settings present
        put16(p, 0x3E, static_cast<u16>(p.size()));
        Bytes fade(48);
        put32(fade, 0, 1u << 29);
        putF(fade, 16, 1e6f);
        putF(fade, 20, 2e6f);
        putF(fade, 24, 3e6f);
        putF(fade, 28, 4e6f);
        putF(fade, 40, c.floor);
        p = cat(p, fade);
        FamilyEntry s;
        s.run = 1;
        s.repeat = 1;
        uEffect* e = play(s, p);
        ASSERT_NE(e, nullptr);
        frame(e);
        auto* g = static_cast<cParticleGeneratorPolyline*>(e->getGenerators());
        EXPECT_EQ(g->mDrawVariant, 36u);
        showCurrentStep(e);
        const Frame f = drawFrame(0);
        hide(e);
        ASSERT_EQ(f.draws.size(), c.draws);
        if (!c.draws) continue;
        const std::vector<u8> v = vertexBytes(f.draws[0], 1);
        ASSERT_EQ(v.size(), 32u);
        EXPECT_EQ(readLE32(v.data() + 12) >> 24, c.alpha);
    }
}

// The lean form's draw runs only its two plain bodies: with the fade
// switch on its variant stays plain and it draws as the plain line, and a
// faded variant given to it draws nothing, while the full form draws it.
TEST_F(PolylineTest, LiteLineDrawsOnlyItsPlainBodies) {
    struct Case {
        u32 lite;
        u8 variant;  // forced after the update; 0: the update's own
        u32 draws;
    } cases[] = {{1, 0, 1}, {1, 36, 0}, {0, 36, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "lite " << c.lite << " variant " << u32{c.variant});
        Bytes p = lineBlock(4, 0.0f);
        put16(p, 2, 1);  // fade settings present
        put16(p, 0x3E, static_cast<u16>(p.size()));
        Bytes fade(48);
        put32(fade, 0, 1u << 29);
        putF(fade, 24, 3e6f);  // far start and end well away: no fade
        putF(fade, 28, 4e6f);
        putF(fade, 16, -1.0f);
        putF(fade, 20, -0.5f);
        p = cat(p, fade);
        FamilyEntry s;
        s.lite = c.lite;
        s.run = 1;
        s.repeat = 1;
        uEffect* e = play(s, p);
        ASSERT_NE(e, nullptr);
        frame(e);
        auto* g = static_cast<cParticleGeneratorPolyline*>(e->getGenerators());
        if (c.lite) {
            EXPECT_EQ(g->mDrawVariant, 12u);
        }
        if (c.variant) g->mDrawVariant = c.variant;
        showCurrentStep(e);
        const Frame f = drawFrame(0);
        hide(e);
        EXPECT_EQ(f.draws.size(), c.draws);
    }
}

TEST_F(PolylineTest, TrailLineDrawsItsHistory) {
    FamilyEntry s;
    s.kind = 12;
    s.run = 1;
    s.repeat = 1;
    uEffect* e = play(s, lineBlock(4, 0.0f));
    ASSERT_NE(e, nullptr);
    auto* g = static_cast<cParticleGeneratorPolyline*>(e->getGenerators());
    ASSERT_NE(g->trailOf(0), nullptr);
    frame(e);
    frame(e);
    ASSERT_NE(g->mpFirst, nullptr);
    // Newest first: 2, 1, then the birth place twice.
    showCurrentStep(e);
    const Frame f = drawFrame(0);
    ASSERT_EQ(f.draws.size(), 1u);
    const std::vector<u8> v = vertexBytes(f.draws[0], 8);
    ASSERT_EQ(v.size(), 8u * 32u);
    const f32 ys[4] = {2, 1, 0, 0};
    for (u32 i = 0; i < 4; ++i) {
        f32 y;
        std::memcpy(&y, v.data() + 2 * i * 32 + 4, 4);
        EXPECT_FLOAT_EQ(y, ys[i]) << i;
    }
    // An emitter move carries the whole trail with the particle.
    const cParticleGenerator::TrailDescriptor* t = g->trailOf(g->mpFirst->mIndex);
    std::vector<VxVector4> before(t->mpPoints, t->mpPoints + t->mCount);
    g->addEmitterMove({0, 0, 5, 0});
    for (u32 i = 0; i < t->mCount; ++i) {
        EXPECT_FLOAT_EQ(t->mpPoints[i].y, before[i].y) << i;
        EXPECT_FLOAT_EQ(t->mpPoints[i].z, before[i].z + 5.0f) << i;
    }
}

TEST_F(PolylineTest, LiteLineIgnoresTheWidthTrack) {
    // A constant width track of 7 at the block's end: the full form takes
    // it, the lean form its width range (2).
    struct Case {
        u32 lite;
        f32 width;
    } cases[] = {{0, 7.0f}, {1, 2.0f}};
    for (const Case& c : cases) {
        Bytes p = lineBlock(4, 0.0f);
        const u16 at = static_cast<u16>(p.size());
        put16(p, 0x1AA, at);
        put32(p, at, 1u | (1u << 31));  // one key, kept from birth
        putF(p, at + 8, 7.0f);
        p.resize(at + 16u);
        FamilyEntry s;
        s.lite = c.lite;
        uEffect* e = play(s, p);
        ASSERT_NE(e, nullptr);
        frame(e);
        const auto* q = static_cast<const PolylineParticle*>(e->getGenerators()->mpFirst);
        ASSERT_NE(q, nullptr);
        EXPECT_FLOAT_EQ(q->mWidth[q->current()], c.width) << c.lite;
        hide(e);
    }
}

TEST_F(PolylineTest, RibbonTooLongForAVertexBlockIsSkipped) {
    // 255 points smoothed with 15 extra points a segment: 4065 points, more
    // than one vertex block holds; the effect runs and draws nothing.
    FamilyEntry s;
    uEffect* e = play(s, lineBlock(255, 0.0f, 15u << 12));
    if (!e) return;  // the effect system's work slice refused the scratch
    frame(e);
    showCurrentStep(e);
    const Frame f = drawFrame(0);
    EXPECT_TRUE(f.draws.empty());
}

TEST_F(PolylineTest, ShortParticleBlockIsRefused) {
    FamilyEntry s;
    Bytes shortBlock = lineBlock(4, 0.0f);
    shortBlock.resize(0x100);
    EXPECT_EQ(play(s, shortBlock), nullptr);
}

}  // namespace

namespace {

// ---- Distance and view-angle fade ----

TEST(ParticleFadeTest, DistanceAndAngleFactors) {
    const VxVector4 front{0, 0, 1, 0}, axis{0, 0, 1, 0};
    struct Case {
        const char* name;
        u32 flags;
        f32 distance, floor;
        VxVector4 toEye, axis;
        s32 value, result;
    } cases[] = {
        {"no fade", 0, 5.0f, 0.0f, front, axis, 200, 200},
        {"on the near start", 1u << 29, 10.0f, 0.0f, front, axis, 256, 0},
        {"on the far end", 1u << 29, 40.0f, 0.0f, front, axis, 256, 0},
        {"half way up the near ramp", 1u << 29, 15.0f, 0.0f, front, axis, 256, 128},
        {"on the near end", 1u << 29, 20.0f, 0.0f, front, axis, 256, 256},
        {"near cut gives the floor", (1u << 29) | (1u << 30), 15.0f, 0.25f, front, axis, 256, 64},
        {"half way down the far ramp", 1u << 29, 35.0f, 0.0f, front, axis, 256, 128},
        {"floor 1 never fades", 1u << 29, 10.0f, 1.0f, front, axis, 77, 77},
        {"seen from behind", 1u << 7, 5.0f, 0.0f, {0, 0, -1, 0}, axis, 256, 0},
        {"two-sided from behind", (1u << 7) | (1u << 16), 5.0f, 0.0f, {0, 0, -1, 0}, axis, 256, 256},
        {"two-sided keeps the smaller", (1u << 7) | (1u << 16) | (1u << 28), 5.0f, 0.0f, front, axis, 256, 0},
        {"zero axis: a right angle", 1u << 7, 5.0f, 0.0f, front, {0, 0, 0, 0}, 256, 128},
        {"negative value rounds down", 1u << 29, 15.0f, 0.0f, front, axis, -3, -2},
    };
    for (const Case& c : cases) {
        ParticleFade::Settings s{};
        s.mFadeFlags = c.flags;
        s.mFadeNearStart = 10.0f;
        s.mFadeNearEnd = 20.0f;
        s.mFadeFarStart = 30.0f;
        s.mFadeFarEnd = 40.0f;
        s.mFadeAngleStart = 0.0f;
        s.mFadeAngleEnd = kVxPi;
        s.mFadeFloor = c.floor;
        EXPECT_EQ(ParticleFade::computeDistanceFade(s, c.distance, c.toEye, c.axis, c.value), c.result) << c.name;
    }
}

// An effect that answers its particles' colours with its own and counts the
// calls.
struct LineTintEffect : uEffect {
    void adjustParticleColors(cParticleGenerator*, u32* colours, u32 count, s32* value) override {
        ++mCalls;
        mLastCount = count;
        for (u32 k = 0; k < count; ++k) colours[k] = 0xFF0000FFu + k;
        *value = 77;
    }
    u32 mCalls = 0, mLastCount = 0;
};

// With the owner-colour bits of the particle block (word +0x18, bits 0-3)
// the effect converts both end colours and the vertex value of every line
// particle, at birth into both slots and after every step; without them it
// is never asked. The lean form asks as well.
TEST_F(PolylineTest, TheOwnersColourConversionTakesBothEnds) {
    struct Case {
        u32 lite, hook;
    };
    for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{0, 0}}) {
        SCOPED_TRACE(testing::Message() << "lite " << c.lite << " hook " << c.hook);
        FamilyEntry s;
        s.lite = c.lite;
        s.capacity = 1;
        Bytes p = lineBlock(4, 0.0f);
        put32(p, 0x18, c.hook);
        rEffectList* l = list(familyList(s, p));
        auto* e = new LineTintEffect();
        e->setDrawMode(1);
        ASSERT_TRUE(mUnits->addUnit(0, e, 0));
        ASSERT_TRUE(e->startFree(l, ~0u, ~0u, {0, 0, 0, 1}, {0, 0, 0, 0}, 0));
        mUnits->update();
        frame(e);
        const auto* r = static_cast<const PolylineParticle*>(e->getGenerators()->mpFirst);
        ASSERT_NE(r, nullptr);
        if (!c.hook) {
            frame(e);
            EXPECT_EQ(e->mCalls, 0u);
            continue;
        }
        EXPECT_EQ(e->mLastCount, 2u);
        for (u32 slot = 0; slot < 2; ++slot) {
            EXPECT_EQ(r->mLineColor[slot][0], 0xFF0000FFu) << slot;
            EXPECT_EQ(r->mLineColor[slot][1], 0xFF000100u) << slot;
            EXPECT_EQ(r->mVertexValue[slot], 77) << slot;
        }
        const u32 calls = e->mCalls;
        frame(e);
        EXPECT_GT(e->mCalls, calls);
        EXPECT_EQ(r->mLineColor[r->current()][1], 0xFF000100u);
    }
}

}  // namespace

}  // namespace particle_polyline_test
