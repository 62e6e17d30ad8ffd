// Textured-line particles: the ramp, colour and texture-coordinate writers
// against hand-computed points, and chain and trail lines played by an
// effect unit, stepped frame by frame and drawn as line strips through the
// primitive system on the null device.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/effect/cParticleGeneratorLine.h"
#include "engine/effect/cParticleGeneratorTexline.h"
#include "engine/effect/tests/particle_family_support.h"

using namespace fxtest;

namespace {

using G = cParticleGeneratorTexline;

// ---- Writers ----

TEST(TexlineWritersTest, RampFactors) {
    struct Case {
        u32 mode, p, last, i;
        f32 factor;
    } cases[] = {
        {0, 2, 4, 3, 0.0f},
        {1, 0, 4, 0, 0.0f},
        {1, 0, 4, 1, 0.25f},
        {1, 0, 4, 4, 1.0f},
        {2, 2, 4, 1, 0.5f},
        {2, 2, 4, 2, 1.0f},
        {2, 2, 4, 3, 0.5f},
        {2, 2, 4, 4, 0.0f},
        {3, 2, 4, 2, 0.0f},
        {3, 2, 4, 3, 0.5f},
        {3, 2, 4, 4, 1.0f},
        {4, 2, 4, 1, 0.5f},
        {4, 2, 4, 3, 1.0f},
        {5, 0, 4, 1, 1.0f},
        {15, 0, 4, 0, 0.0f},
        {15, 0, 4, 2, 1.0f},
        // Mode 2 with ramp point 0: (last - i) / last after the first point.
        {2, 0, 4, 1, 0.75f},
        {2, 0, 4, 3, 0.25f},
        // A ramp point on or past the last point has no span after it.
        {3, 4, 4, 4, 0.0f},
        {3, 6, 4, 3, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(G::computeGradientRamp(c.mode, c.p, c.last, c.i), c.factor)
            << c.mode << " " << c.p << " " << c.last << " " << c.i;
}

TEST(TexlineWritersTest, TexCoordsRunAlongThePattern) {
    const f32 rect[4] = {10.0f, 20.0f, 42.0f, 36.0f};
    struct Case {
        u32 flags, count;
        f32 u[4], v[4];
    } cases[] = {
        // One point: the last pair; two: first and last; four: 0, 1/4, 1/2, 1.
        {0, 1, {10}, {36}},
        {0, 2, {10, 10}, {20, 36}},
        {0, 4, {10, 10, 10, 10}, {20, 24, 28, 36}},
        {0x200, 2, {10, 10}, {36, 20}},  // v swapped
        {0x1000, 4, {10, 18, 26, 42}, {36, 36, 36, 36}},  // rotated: along u
        {0x1100, 2, {42, 10}, {36, 36}},  // rotated, u swapped
    };
    for (const Case& c : cases) {
        TexlinePoint pts[4]{};
        G::writeLineTexCoords(pts, c.count, rect, c.flags);
        for (u32 i = 0; i < c.count; ++i) {
            EXPECT_FLOAT_EQ(pts[i].mU, c.u[i]) << std::hex << c.flags << " " << c.count << " " << i;
            EXPECT_FLOAT_EQ(pts[i].mV, c.v[i]) << std::hex << c.flags << " " << c.count << " " << i;
        }
    }
}

TexlineParticle texParticle(u32 a, u32 b, u32 mode, u32 points, u32 rampPoint = 0) {
    TexlineParticle p{};
    p.mBufferSelect = ParticleRecord::SELECT_PREVIOUS;  // current slot 0, previous slot 1
    p.mColorA[0] = p.mColorA[1] = a;
    p.mColorB[0] = p.mColorB[1] = b;
    p.mLineKind = (points << 8) | (rampPoint << 16) | (mode << 24);
    p.mLevel[0] = p.mLevel[1] = 512;
    return p;
}

TEST(TexlineWritersTest, ColoursAndWidths) {
    const f32 unit[4] = {0, 0, 4096, 4096};
    TexlinePoint pts[8]{};
    // Mode 0: colour A everywhere; transparent A hides the line whatever B.
    TexlineParticle p = texParticle(0x00FFFFFFu, 0xFFFFFFFFu, 0, 3);
    EXPECT_FALSE(G::writeLineColors(p, pts, 3, 256, 256, unit, 0));
    p = texParticle(0xFF102030u, 0xFFFFFFFFu, 0, 3);
    ASSERT_TRUE(G::writeLineColors(p, pts, 3, 256, 256, unit, 0));
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(pts[i].mColor, 0xFF102030u);
    // The draw alpha scales the alpha byte: 255 x 128 >> 8 = 127.
    ASSERT_TRUE(G::writeLineColors(p, pts, 3, 128, 256, unit, 0));
    EXPECT_EQ(pts[2].mColor, 0x7F102030u);
    // Modes 5-15: A on the first point, B on all others.
    p = texParticle(0xFF000000u, 0xFF0000FFu, 7, 3);
    ASSERT_TRUE(G::writeLineColors(p, pts, 3, 256, 256, unit, 0));
    EXPECT_EQ(pts[0].mColor, 0xFF000000u);
    EXPECT_EQ(pts[1].mColor, 0xFF0000FFu);
    EXPECT_EQ(pts[2].mColor, 0xFF0000FFu);
    // With a ramp both must be transparent to hide the line.
    p = texParticle(0x00000000u, 0x01000000u, 1, 2);
    EXPECT_TRUE(G::writeLineColors(p, pts, 2, 256, 256, unit, 0));
    p = texParticle(0x00000000u, 0x00FFFFFFu, 1, 2);
    EXPECT_FALSE(G::writeLineColors(p, pts, 2, 256, 256, unit, 0));
    // Ramp point 2 of 5 points drawn as 17 moves to 2 x 16 / 4 = 8.
    p = texParticle(0xFF000000u, 0xFF0000FFu, 2, 5, 2);
    TexlinePoint many[17]{};
    ASSERT_TRUE(G::writeLineColorsScaled(p, many, 17, 256, 256, unit, 0));
    EXPECT_EQ(many[8].mColor, 0xFF0000FFu);
    EXPECT_EQ(many[4].mColor, 0xFF00007Fu);  // r = 128: 255 x 128 >> 8
    EXPECT_EQ(many[16].mColor, 0xFF000000u);
    // A one-point line scaled: the ramp point falls back to 0.
    p = texParticle(0xFF000000u, 0xFF0000FFu, 4, 1, 2);
    ASSERT_TRUE(G::writeLineColorsScaled(p, pts, 3, 256, 256, unit, 0));
    EXPECT_EQ(pts[1].mColor, 0xFF0000FFu);
    // Width and colour blended from the previous step by the blend factor.
    p = texParticle(0xFF000000u, 0xFF000000u, 0, 2);
    p.mLevel[1] = 1024;  // previous
    p.mColorA[1] = 0xFF0000FFu;
    ASSERT_TRUE(G::writeLineColors(p, pts, 2, 256, 128, unit, 0));
    EXPECT_EQ(pts[0].mWidth, 768u);
    EXPECT_EQ(pts[1].mColor & 0xFFu, 0x7Fu);  // 255 + (-255 x 128 >> 8)
}

// The untextured lines' writers give the textured writers' colours and
// widths and leave the texture coordinates as they were.
TEST(TexlineWritersTest, PlainWritersLeaveTheTextureCoordinates) {
    const f32 unit[4] = {0, 0, 4096, 4096};
    struct Case {
        u32 a, b, mode, points, rampPoint, count;
        bool scaled;
    } cases[] = {{0xFF102030u, 0xFFFFFFFFu, 0, 3, 0, 3, false},
                 {0xFF000000u, 0xFF0000FFu, 2, 5, 2, 17, true},
                 {0xFF000000u, 0xFF0000FFu, 1, 4, 0, 4, false},
                 {0x00000000u, 0x00FFFFFFu, 1, 2, 0, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.count);
        const TexlineParticle p = texParticle(c.a, c.b, c.mode, c.points, c.rampPoint);
        TexlinePoint textured[17]{}, plain[17]{};
        for (TexlinePoint& k : plain) k.mU = k.mV = -3.0f;
        const bool t = c.scaled ? G::writeLineColorsScaled(p, textured, c.count, 200, 256, unit, 0)
                                : G::writeLineColors(p, textured, c.count, 200, 256, unit, 0);
        const bool q = c.scaled ? cParticleGeneratorLine::writeLineColorsPlainScaled(p, plain, c.count, 200, 256)
                                : cParticleGeneratorLine::writeLineColorsPlain(p, plain, c.count, 200, 256);
        ASSERT_EQ(q, t);
        for (u32 i = 0; i < c.count; ++i) {
            if (t) {
                EXPECT_EQ(plain[i].mColor, textured[i].mColor) << i;
                EXPECT_EQ(plain[i].mWidth, textured[i].mWidth) << i;
            }
            EXPECT_FLOAT_EQ(plain[i].mU, -3.0f) << i;
            EXPECT_FLOAT_EQ(plain[i].mV, -3.0f) << i;
        }
    }
}

TEST(TexlineWritersTest, ShortRunsArePaddedToFourPoints) {
    VxVector4 two[4] = {{0, 0, 0, 0}, {3, 0, 0, 0}};
    G::padShortRun(two, 2);
    const f32 xs2[4] = {0, 1, 2, 3};
    for (u32 i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(two[i].x, xs2[i]) << i;
    VxVector4 three[4] = {{0, 0, 0, 0}, {3, 3, 0, 0}, {6, 0, 0, 0}};
    G::padShortRun(three, 3);
    const f32 xs3[4] = {0, 2, 4, 6}, ys3[4] = {0, 2, 2, 0};
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(three[i].x, xs3[i]) << i;
        EXPECT_FLOAT_EQ(three[i].y, ys3[i]) << i;
    }
}

// ---- Generators ----

// A texline particle block: `points` control points, size 1 (width 256),
// colour A 0xFF102030, ramp mode and subdivisions as given.
Bytes texBlock(u32 points, u32 rampMode = 0, u32 subdivisions = 0, u32 options = 0) {
    Bytes p(G::kParamBytes + 0x40);
    FamilyFixture::paths(p, true);  // the family needs its pattern table
    p[3] = 6;  // technique
    put32(p, 4, 1u | options);  // a depth key per line
    put32(p, 0x0C, 5);
    putF(p, 0x20, 1.0f);
    putF(p, 0x28, 1.0f);  // size
    put32(p, 0x48, 0xFF102030u);
    put32(p, 0x4C, 0xFF102030u);
    p[0x170] = 4;
    p[0x171] = static_cast<u8>(points);
    p[0x173] = static_cast<u8>(rampMode | (1u << 4));
    p[0x174] = static_cast<u8>(subdivisions);
    put32(p, 0x178, 0xFF0000FFu);
    put32(p, 0x17C, 0xFF0000FFu);
    return p;
}

class TexlineTest : public FamilyFixture {
protected:
    // A single particle played `frames` steps and drawn at its current
    // step; the vertices of its one draw.
    std::vector<u8> drawOne(const FamilyEntry& s, const Bytes& p, u32 frames, u32 vertices) {
        uEffect* e = play(s, p);
        EXPECT_NE(e, nullptr) << std::hex << mStartFlags << " " << mMissing;
        if (!e) return {};
        for (u32 f = 0; f < frames; ++f) frame(e);
        showCurrentStep(e);
        const Frame f = drawFrame(0);
        hide(e);
        EXPECT_EQ(f.draws.size(), 1u);
        if (f.draws.size() != 1) return {};
        EXPECT_EQ(f.indices(), 2 * vertices + 1);  // the band's strip and its cut
        return linePointBytes(f.draws[0], vertices);
    }
    static f32 y(const std::vector<u8>& v, u32 i) {
        f32 out;
        std::memcpy(&out, v.data() + i * 32 + 4, 4);
        return out;
    }
};

// The point motion kinds that orient their points take the rotation order
// (bits 16-19 of the draw flags), the facing axis (20-23) and the third
// kind (24-27) from the motion block behind the family's fields: kind 1
// from its word at +0x60, kinds 4 and 6 from +0x30, kind 5 from +4 (sub-
// kind 0: no third kind, 6) or +0x50 (sub-kinds 1 and 2; 3 takes nothing);
// a third kind other than 6 marks new particles as facing (0x4000).
TEST_F(TexlineTest, MotionKindsTakeTheirOrientationKinds) {
    struct Case {
        u8 kind, sub;
        u32 at, word, expect;
        bool facing;
    } cases[] = {
        {1, 1, 0x60, 0x632, 0x623, false}, {4, 1, 0x30, 0x215, 0x251, true},  {6, 1, 0x30, 0x640, 0x604, false},
        {5, 0, 0x04, 0x234, 0x643, false}, {5, 1, 0x50, 0x971, 0x917, true},  {5, 2, 0x50, 0x612, 0x621, false},
        {5, 3, 0x50, 0x612, 0x000, false}, {0, 1, 0x30, 0x612, 0x000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << u32{c.kind} << " sub-kind " << u32{c.sub});
        Bytes p = texBlock(4);
        p.resize(G::kParamBytes + 0x70, 0);
        p[0x170] = c.kind;
        p[0x173] = static_cast<u8>(c.sub << 4);
        put32(p, G::kParamBytes + c.at, c.word);
        FamilyEntry s;
        s.kind = 3;
        uEffect* e = play(s, p);
        ASSERT_NE(e, nullptr) << std::hex << mStartFlags << " " << mMissing;
        const cParticleGenerator* g = e->getGenerators();
        EXPECT_EQ((g->mDrawFlags >> 16) & 0xFFFu, c.expect) << std::hex << g->mDrawFlags;
        EXPECT_EQ((g->mParticleFlagsInit & 0x4000u) != 0, c.facing);
        hide(e);
    }
}

TEST_F(TexlineTest, EntryKindChoosesTheDrawPass) {
    struct Case {
        u32 kind;
        bool faded;
        u8 draw;
    } cases[] = {{3, false, 3}, {13, false, 16}, {3, true, 28}, {13, true, 40}};
    for (const Case& c : cases) {
        Bytes p = texBlock(4);
        if (c.faded) {
            put16(p, 2, 1);
            put16(p, 0x3E, static_cast<u16>(p.size()));
            p = cat(p, Bytes(48));
        }
        FamilyEntry s;
        s.kind = c.kind;
        uEffect* e = play(s, p);
        ASSERT_NE(e, nullptr) << std::hex << mStartFlags << " " << mMissing;
        EXPECT_EQ(std::string(e->getGenerators()->getDTI()->getName()), "cParticleGeneratorTexline");
        EXPECT_EQ(static_cast<G*>(e->getGenerators())->mDrawType, c.draw) << c.kind << " " << c.faded;
        hide(e);
    }
}

TEST_F(TexlineTest, BrokenBlocksAreRefused) {
    FamilyEntry s;
    s.kind = 3;
    Bytes shortBlock = texBlock(4);
    shortBlock.resize(0x100);
    EXPECT_EQ(play(s, shortBlock), nullptr);
    // A block cut inside the texline's own fields.
    shortBlock = texBlock(4);
    shortBlock.resize(G::kParamBytes - 1);
    EXPECT_EQ(play(s, shortBlock), nullptr);
}

TEST_F(TexlineTest, ChainPointsFollowAndColourBStartsAsA) {
    FamilyEntry s;
    s.kind = 3;
    uEffect* e = play(s, texBlock(4));
    ASSERT_NE(e, nullptr);
    auto* g = static_cast<G*>(e->getGenerators());
    for (u32 f = 0; f < 3; ++f) frame(e);
    EXPECT_EQ(g->mLiveCount, 3u);
    for (const auto* p : live<TexlineParticle>(g)) {
        const u32 cur = p->current();
        EXPECT_EQ(p->mLevel[cur], 256);
        EXPECT_EQ(p->mColorA[cur], 0xFF102030u);
        EXPECT_EQ(p->mColorB[cur], 0xFF102030u);  // ramp mode 0
        EXPECT_EQ(p->mBaseColorB, p->mBaseColorA);
        const VxVector4* pts = g->ownPoints(p);
        for (u32 i = 0; i < 4; ++i) {
            const f32 at = p->mAge > i ? static_cast<f32>(p->mAge - i) : 0.0f;
            EXPECT_FLOAT_EQ(pts[2 * i + cur].y, at) << p->mAge << " point " << i;
        }
    }
    hide(e);
}

TEST_F(TexlineTest, ChainLineIsOneStripOfOneVertexAPoint) {
    FamilyEntry s;
    s.kind = 3;
    s.run = 1;
    s.repeat = 1;
    const std::vector<u8> v = drawOne(s, texBlock(4, 1), 3, 4);
    ASSERT_EQ(v.size(), 4u * 32u);
    // Points at y = 3, 2, 1, 0; colour A to B along the line; v down the
    // first 32 x 16 pattern at fractions 0, 1/4, 1/2 and 1.
    const u32 red[4] = {0x30, 0x30 + ((0xFF - 0x30) * 85 >> 8), 0x30 + ((0xFF - 0x30) * 170 >> 8), 0xFF};
    const s16 vs[4] = {0, 4, 8, 16};
    for (u32 i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const u8* vx = v.data() + i * 32;
        EXPECT_FLOAT_EQ(y(v, i), 3.0f - static_cast<f32>(i));
        EXPECT_EQ(readLE32(vx + 12) & 0xFFu, red[i]);
        EXPECT_EQ(static_cast<s16>(readLE16(vx + 16)), 0);
        EXPECT_EQ(static_cast<s16>(readLE16(vx + 18)), vs[i]);
        EXPECT_EQ(readLE16(vx + 20), 5u + 32768u);
        EXPECT_EQ(readLE16(vx + 22), 256u);
        EXPECT_EQ(static_cast<s8>(vx[31]), -128);
    }
}

TEST_F(TexlineTest, StripBindsTheEntryTexture) {
    const nDraw::Texture* t = lendEntryTexture();
    FamilyEntry s;
    s.kind = 3;
    s.run = 1;
    s.repeat = 1;
    uEffect* e = play(s, texBlock(4, 1));
    ASSERT_NE(e, nullptr);
    for (u32 f = 0; f < 3; ++f) frame(e);
    showCurrentStep(e);
    const Frame f = drawFrame(0);
    ASSERT_EQ(f.draws.size(), 1u);
    EXPECT_TRUE(binds(f.draws[0], t));
}

TEST_F(TexlineTest, SubdivisionAndTrimming) {
    // After three steps the chain of 4 lies at y = 3, 2, 1, 0; after one
    // step at y = 1, 0, 0, 0 (trimmed to its first segment).
    struct Case {
        const char* name;
        u32 points, subdivisions, options, frames, vertices;
        f32 last;
    } cases[] = {
        {"three points are not subdivided", 3, 2, 0, 3, 3, 1.0f},
        {"four points get two between each", 4, 2, 0, 3, 10, 0.0f},
        {"trimmed to the wide run", 4, 0, G::OPTION_TRIM, 1, 2, 0.0f},
        {"a trimmed pair padded to four", 4, 1, G::OPTION_TRIM, 1, 7, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FamilyEntry s;
        s.kind = 3;
        s.run = 1;
        s.repeat = 1;
        const std::vector<u8> v = drawOne(s, texBlock(c.points, 0, c.subdivisions, c.options), c.frames, c.vertices);
        ASSERT_EQ(v.size(), c.vertices * 32u);
        EXPECT_FLOAT_EQ(y(v, c.vertices - 1), c.last);
    }
    // A chain still on one spot has no wide run: nothing drawn.
    FamilyEntry s;
    s.kind = 3;
    s.speed = 0.0f;
    uEffect* e = play(s, texBlock(4, 0, 0, G::OPTION_TRIM));
    ASSERT_NE(e, nullptr);
    frame(e);
    showCurrentStep(e);
    EXPECT_TRUE(drawFrame(0).draws.empty());
    hide(e);
}

TEST_F(TexlineTest, TrailLineDrawsItsHistoryNewestFirst) {
    FamilyEntry s;
    s.kind = 13;
    s.run = 1;
    s.repeat = 1;
    // Two steps: the positions 2 and 1, then the birth place twice.
    const std::vector<u8> v = drawOne(s, texBlock(4), 2, 4);
    ASSERT_EQ(v.size(), 4u * 32u);
    const f32 ys[4] = {2, 1, 0, 0};
    for (u32 i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(y(v, i), ys[i]) << i;
}

TEST_F(TexlineTest, NoPointsDrawNothing) {
    FamilyEntry s;
    s.kind = 3;
    uEffect* e = play(s, texBlock(0));
    ASSERT_NE(e, nullptr);
    frame(e);
    showCurrentStep(e);
    EXPECT_TRUE(drawFrame(0).draws.empty());
    hide(e);
}

}  // namespace
