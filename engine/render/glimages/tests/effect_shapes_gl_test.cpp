// The generator families that build their own shapes, drawn on the GL back
// end from an effect list of one entry written by the effect-list writer:
// light shafts (a chain of camera-facing quads along the particle's axis,
// growing from the near size to the far size) and primitive models
// (bands, spheroids and planes cut into cells). Each picture is checked
// against where the shape's corners project.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/effect/cParticleGeneratorLightShaft.h"
#include "engine/effect/cParticleGeneratorPrimModel.h"
#include "engine/render/glimages/tests/EntryPictureFixture.h"

namespace effect_shapes_gl_test {

using namespace effectentry;
using glrender::Image;
using EffectShapesGl = EntryPictureFixture;

constexpr u32 kPicture = EntryPictureFixture::kPictureSize;
constexpr u32 kBlue = 0xFFFF8040u, kOrange = 0xFF4080FFu;

// Where a point of the plane z = 0 lands in the fixture's picture: the
// eye 2.5 in front of (0, 0.4, 0), a vertical field of 0.8 radians.
f32 pixelsPerUnit() { return kPicture * 0.5f / (2.5f * std::tan(0.4f)); }
f32 columnOf(f32 x) { return kPicture * 0.5f + x * pixelsPerUnit(); }
f32 rowOf(f32 y) { return kPicture * 0.5f - (y - 0.4f) * pixelsPerUnit(); }

// The width of the covered run of pixels in rows [y0, y1].
u32 widestRow(const Image& image, u32 y0, u32 y1) {
    u32 widest = 0;
    for (u32 y = y0; y <= y1 && y < image.height; ++y) {
        u32 lo = ~0u, hi = 0;
        for (u32 x = 0; x < image.width; ++x) {
            const u8* p = image.at(x, y);
            if (p[0] <= 16 && p[1] <= 16 && p[2] <= 16) continue;
            lo = std::min(lo, x), hi = std::max(hi, x);
        }
        if (lo <= hi) widest = std::max(widest, hi - lo + 1);
    }
    return widest;
}

// A light-shaft block: `quads` quads along +Y from the particle (the near
// point) to `far` beyond it, their sizes running from nearSize to farSize
// (sixteenths of a unit), showing the soft spot, the alpha full at both
// ends.
Bytes shaftBlock(u32 colour, u32 quads, f32 far, f32 nearSize, f32 farSize) {
    Bytes p(cParticleGeneratorLightShaft::kParamBytes, 0);
    spotPaths(p);  // the family needs its pattern table
    putParticleHead(p, colour);
    put32(p, 0x1A0, 2u | (6u << 8) | (quads << 16));  // axis +Y, no facing
    putF(p, 0x1A4, 1.0f);
    putF(p, 0x1AC, 1.0f);
    putF(p, 0x1B0, 0.0f);
    putF(p, 0x1B4, far);
    putF(p, 0x1B8, nearSize);
    putF(p, 0x1BC, farSize);
    putF(p, 0x1C0, 1.0f / 3.0f);
    putF(p, 0x1C4, 2.0f / 3.0f);
    return p;
}

// One particle at the origin: a shaft of three quads standing up from it
// to 0.8, 0.25 across at its foot and 0.5 at its top.
TEST_F(EffectShapesGl, LightShaftsAreQuadsGrowingAlongTheAxis) {
    EntryDesc s;
    s.kind = 21;
    s.capacity = 1;
    s.run = 1;
    s.repeat = 1;
    s.motion = 0;
    uEffect* e = play(listFile(s, shaftBlock(kBlue, 3, 0.8f, 4.0f, 8.0f)), 2);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(liveParticles(e), 1u);
    const Image image = draw(e);
    const Coverage c = coverageOf(image);
    ASSERT_GT(c.pixels, 40u) << "no shaft drawn";
    EXPECT_NEAR(static_cast<f32>(c.minY), rowOf(0.8f + 0.25f), 1.5f) << "the top quad is not at the far point";
    EXPECT_NEAR(static_cast<f32>(c.maxY), rowOf(-0.125f), 1.5f) << "the foot quad is not at the particle";
    EXPECT_NEAR(static_cast<f32>(c.maxX - c.minX + 1), 0.5f * pixelsPerUnit(), 2.0f)
        << "the far quad is not 0.5 across";
    EXPECT_NEAR(0.5f * (c.minX + c.maxX), columnOf(0.0f) - 0.5f, 1.0f);
    // Narrow at the foot, wide at the top.
    const u32 foot = widestRow(image, static_cast<u32>(rowOf(0.0f)) - 1, c.maxY);
    EXPECT_NEAR(static_cast<f32>(foot), 0.25f * pixelsPerUnit(), 2.0f);
    EXPECT_TRUE(matchesReference("gl_effect_shape_light_shaft", image, 3, 8));
    for (f32& t : e->mTransparency) t = 0.0f;

    // Added to what is behind, the quads show the texture's pattern: the
    // soft spot, bright at the far quad's centre and dark at its rim.
    Bytes added = shaftBlock(kBlue, 3, 0.8f, 4.0f, 8.0f);
    added[3] = 1;
    uEffect* a = play(listFile(s, added), 2);
    ASSERT_NE(a, nullptr);
    const Image spot = draw(a);
    const u32 cx = static_cast<u32>(columnOf(0.0f)), cy = static_cast<u32>(rowOf(0.8f));
    const u32 rim = static_cast<u32>(0.22f * pixelsPerUnit());
    EXPECT_GT(spot.at(cx, cy)[2], 4 * spot.at(cx - rim, cy)[2] + 8) << "the quad does not show the spot";
    EXPECT_TRUE(matchesReference("gl_effect_shape_light_shaft_added", spot, 3, 8));
}

// A primitive-model block of one shape: `segments` cells around (or
// across) and `rows` along, the four shape values, colour A and B the
// same, a depth key per cell, the soft spot's texture, unit scale.
struct PrimShape {
    u8 kind, axis;
    u16 segments, rows;
    f32 s[4];
    const char* picture;
    f32 x0, x1, y0, y1;  // where its outline lies in the plane z = 0
};

Bytes primBlock(const PrimShape& k, u32 colour) {
    Bytes p(cParticleGeneratorPrimModel::kParamBytes + 16, 0);
    spotPaths(p);
    putParticleHead(p, colour);
    put32(p, 4, 1);
    p[0x170] = static_cast<u8>(k.kind | k.axis << 4);
    p[0x171] = 6u << 4;
    put32(p, 0x178, colour);
    put32(p, 0x17C, colour);
    put16(p, 0x180, k.segments);
    put16(p, 0x184, 0);
    put16(p, 0x186, static_cast<u16>(k.segments - 1));
    put16(p, 0x188, k.rows);
    put16(p, 0x18C, 0);
    put16(p, 0x18E, static_cast<u16>(k.rows - 1));
    for (u32 axis = 0; axis < 3; ++axis) putF(p, 0x190 + 8 * axis, 1.0f);
    putF(p, 0x1F0, k.s[0]);
    putF(p, 0x1F8, k.s[1]);
    putF(p, 0x210, k.s[2]);
    putF(p, 0x218, k.s[3]);
    return p;
}

// A band round Y (a cylinder 0.6 across from 0.1 to 0.7), a spheroid of
// radius 0.3 about (0, 0.4, 0), and a plane of four cells from edge 0.1 to
// edge 0.7, 0.6 wide at both: seen from in front, a square, a disc and a
// square over the same box.
TEST_F(EffectShapesGl, PrimitiveModelsDrawTheirShapes) {
    const PrimShape cases[] = {
        {3, 1, 16, 8, {0.3f, 0.3f, 0.3f, 0.4f}, "gl_effect_shape_prim_spheroid", -0.3f, 0.3f, 0.1f, 0.7f},
        {0, 1, 16, 1, {0.3f, 0.3f, 0.1f, 0.7f}, "gl_effect_shape_prim_band", -0.3f, 0.3f, 0.1f, 0.7f},
        {4, 1, 4, 1, {0.6f, 0.6f, 0.1f, 0.7f}, "gl_effect_shape_prim_plane", -0.3f, 0.3f, 0.1f, 0.7f},
    };
    for (const PrimShape& k : cases) {
        SCOPED_TRACE(k.picture);
        EntryDesc s;
        s.kind = 6;
        s.capacity = 1;
        s.run = 1;
        s.repeat = 1;
        s.motion = 0;
        uEffect* e = play(listFile(s, primBlock(k, kOrange)), 2);
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(liveParticles(e), 1u);
        const Image image = draw(e);
        const Coverage c = coverageOf(image);
        ASSERT_GT(c.pixels, 40u) << "no shape drawn";
        EXPECT_NEAR(static_cast<f32>(c.minX), columnOf(k.x0), 1.5f);
        EXPECT_NEAR(static_cast<f32>(c.maxX + 1), columnOf(k.x1), 1.5f);
        EXPECT_NEAR(static_cast<f32>(c.minY), rowOf(k.y1), 1.5f);
        EXPECT_NEAR(static_cast<f32>(c.maxY + 1), rowOf(k.y0), 1.5f);
        // Filled, not an outline: the shape covers most of its box.
        EXPECT_GT(c.pixels * 4, 3 * (c.maxX - c.minX + 1) * (c.maxY - c.minY + 1) * (k.kind == 3 ? 3 : 4) / 4);
        EXPECT_TRUE(matchesReference(k.picture, image, 3, 8));
        for (f32& t : e->mTransparency) t = 0.0f;
    }
}

// Mean of the first channel over the 3 x 3 pixels about a point of the
// plane z = 0 (on the side nearer the eye for the band).
f32 meanAt(const Image& image, f32 x, f32 y) {
    const s32 cx = static_cast<s32>(columnOf(x)), cy = static_cast<s32>(rowOf(y));
    f32 sum = 0.0f;
    for (s32 dy = -1; dy <= 1; ++dy)
        for (s32 dx = -1; dx <= 1; ++dx) sum += image.at(static_cast<u32>(cx + dx), static_cast<u32>(cy + dy))[0];
    return sum / 9.0f;
}

// The textured kinds blended by their alpha over the black clear: the
// soft spot is white and carries its shape in its alpha, so a blend that
// leaves the alpha out (the shape pictures' premultiplied mode) shows the
// shape's colour alone. The plane's pattern spans its four cells (three
// repeats across: the cells share one spot, bright at the plane's centre,
// gone at its sides and ends); the band's cells each show the whole spot,
// bright halfway up and gone at the rings.
TEST_F(EffectShapesGl, TexturedShapesShowTheirPattern) {
    struct Textured {
        PrimShape shape;
        u16 uRepeat;
        f32 brightX, brightY;  // where the spot is at its brightest
        f32 darkX, darkY;  // where the spot has faded out
        f32 endX, endY;  // and a second such place
    };
    const Textured cases[] = {
        {{5, 1, 4, 1, {0.6f, 0.6f, 0.1f, 0.7f}, "gl_effect_shape_prim_plane_textured", -0.3f, 0.3f, 0.1f, 0.7f},
         3,
         0.0f,
         0.4f,
         0.27f,
         0.4f,
         0.0f,
         0.13f},
        {{1, 1, 16, 1, {0.3f, 0.3f, 0.1f, 0.7f}, "gl_effect_shape_prim_band_textured", -0.3f, 0.3f, 0.1f, 0.7f},
         0,
         0.06f,
         0.4f,
         0.06f,
         0.13f,
         0.06f,
         0.67f},
    };
    for (const Textured& k : cases) {
        SCOPED_TRACE(k.shape.picture);
        Bytes p = primBlock(k.shape, kOrange);
        p[3] = 0;  // alpha blended
        put16(p, 0x182, k.uRepeat);
        EntryDesc s;
        s.kind = 6;
        s.capacity = 1;
        s.run = 1;
        s.repeat = 1;
        s.motion = 0;
        uEffect* e = play(listFile(s, p), 2);
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(liveParticles(e), 1u);
        const Image image = draw(e);
        const Coverage c = coverageOf(image);
        ASSERT_GT(c.pixels, 40u) << "no shape drawn";
        const f32 bright = meanAt(image, k.brightX, k.brightY);
        EXPECT_GT(bright, 120.0f) << "the spot's centre is not shown";
        EXPECT_GT(bright, 4.0f * meanAt(image, k.darkX, k.darkY) + 8.0f) << "the spot does not fade to its rim";
        EXPECT_GT(bright, 4.0f * meanAt(image, k.endX, k.endY) + 8.0f) << "the spot does not fade to its rim";
        EXPECT_TRUE(matchesReference(k.shape.picture, image, 3, 8));
        for (f32& t : e->mTransparency) t = 0.0f;
    }
}

}  // namespace effect_shapes_gl_test
