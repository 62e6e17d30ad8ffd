// The particle generator families drawn on the GL back end, one small
// picture each: an effect list made here by the effect-list writer with
// one entry of the family, played by an effect unit for some frames at the
// origin and drawn through the primitive system. The particles rise along
// +Y from the origin; the pictures show them against the black clear.
#include "engine/render/glimages/tests/EffectPictureFixture.h"
#include "engine/render/glimages/tests/EntryPictureFixture.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/rArchive.h"
#include "engine/effect/ParticleFade.h"
#include "engine/effect/cParticleGenerator.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/rEffectListWriter.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/primitive/sPrimitive.h"
#include "engine/scene/sUnit.h"

namespace effect_generators_gl_test {

using namespace glrender;

constexpr u32 kSize = effectentry::EntryPictureFixture::kPictureSize;

using namespace effectentry;

// A billboard particle block: quads of `size` in the colour.
Bytes billboardBlock(u32 colour, f32 size) {
    Bytes p(0x200, 0);
    putParticleHead(p, colour, size);
    putF(p, 0x190, 1.0f);  // no spin damping
    spotPaths(p);
    return p;
}

// A sized billboard block: quads of their own width and height (world
// units), pivoted at the centre.
Bytes sizedBlock(u32 colour, f32 width, f32 height) {
    Bytes p = billboardBlock(colour, 1.0f);
    putF(p, 0x180, width);
    putF(p, 0x188, 0.0f);
    putF(p, 0x190, height);
    putF(p, 0x1A0, 0.5f);
    putF(p, 0x1A4, 0.5f);
    return p;
}

// A billboard strip block: quads at the particle's last `points`
// positions, the colour running from `start` at the head to `end`.
Bytes stripBlock(u32 start, u32 end, u32 points, f32 size) {
    Bytes p = billboardBlock(start, size);
    p.resize(0x240, 0);
    p[0x1A0] = 0;  // the point kind
    p[0x1A1] = static_cast<u8>(points);
    put16(p, 0x1A2, 1);  // the colour runs along the trail
    put32(p, 0x1A8, end);
    put32(p, 0x1AC, end);
    p[0x1B0] = 0;  // no quads between two points
    return p;
}

// A polygon block: quads of the plane kind of half sizes hx and hy.
Bytes polygonBlock(u32 colour, f32 hx, f32 hy, u32 plane = 4) {
    Bytes p(0x280, 0);
    spotPaths(p);
    putParticleHead(p, colour);
    put32(p, 0x1A0, plane);
    putF(p, 0x1C0, hx);
    putF(p, 0x1C8, hy);
    for (u32 k = 0; k < 4; ++k) putF(p, 0x1E0 + 4 * k, 1.0f);
    return p;
}

// A trail block: each particle keeps its last `points` places, one a
// step, and is drawn as a ribbon of the half-width through them (the
// vertices keep it in sixteenths of a unit).
Bytes trailBlock(u32 colour, u32 points, f32 halfWidth) {
    Bytes p(0x1B0, 0);
    spotPaths(p);
    putParticleHead(p, colour);
    put16(p, 0x170, static_cast<u16>(points));
    put16(p, 0x174, 1);  // a sample every step
    putF(p, 0x188, 1.0f);  // one texture repeat a unit of width
    putF(p, 0x190, halfWidth);
    return p;
}

// A polyline block: a line of `points` points of the width (a history
// of the particle's places for the trail-line kind), the texture
// repeated once a unit of width.
Bytes polylineBlock(u32 colour, u32 points, f32 width) {
    Bytes p(0x1F0, 0);
    spotPaths(p);
    putParticleHead(p, colour);
    p[0x170] = 4;
    p[0x171] = static_cast<u8>(points);
    putF(p, 0x180, width);
    putF(p, 0x1A0, 1.0f);
    return p;
}

using EffectGeneratorsGl = EntryPictureFixture;

// Plain billboards: a column of rising quads, each with area.
TEST_F(EffectGeneratorsGl, BillboardsRiseAsAColumnOfQuads) {
    EntryDesc s;
    uEffect* e = play(listFile(s, billboardBlock(0xFF40A0FFu, 0.01f)), 16);
    ASSERT_NE(e, nullptr);
    ASSERT_GT(liveParticles(e), 8u);
    const Image image = draw(e);
    const Coverage c = coverageOf(image);
    EXPECT_GT(c.pixels, 40u) << "the quads have no area";
    EXPECT_GT(c.maxY - c.minY, kSize / 8) << "the column does not rise";
    EXPECT_TRUE(matchesReference("gl_effect_gen_billboard", image, 3, 8));
    for (f32& t : e->mTransparency) t = 0.0f;

    // With the effect's tessellation on, the quads go to the tessellating
    // pass as patches (two three-point patches a quad) and come out of it
    // as they went in: the same picture. The tessellating programs are
    // cache files.
    tessellate = true;
    shader->setDynamicShaderLoading(true);
    uEffect* t = play(listFile(s, billboardBlock(0xFF40A0FFu, 0.01f)), 16);
    ASSERT_NE(t, nullptr);
    const cParticleGenerator* g = t->getGenerators();
    ASSERT_NE(g->mpFirst, nullptr);
    EXPECT_NE(g->mpFirst->mDrawState2 & (1u << 27), 0u) << "the particles are not drawn as patches";
    const Image patches = draw(t);
    EXPECT_TRUE(noDriverError());
    EXPECT_EQ(coverageOf(patches).pixels, c.pixels);
    EXPECT_TRUE(matchesReference("gl_effect_gen_billboard", patches, 3, 8));
}

// Sized billboards: quads 0.5 wide and 0.2 high, a rising column of
// overlapping bars.
TEST_F(EffectGeneratorsGl, SizedBillboardsAreWideBars) {
    EntryDesc s;
    s.kind = 20;
    s.speed = 0.08f;
    uEffect* e = play(listFile(s, sizedBlock(0xFF4080FFu, 0.5f, 0.2f)), 12);
    ASSERT_NE(e, nullptr);
    ASSERT_GT(liveParticles(e), 6u);
    const Image image = draw(e);
    const Coverage c = coverageOf(image);
    EXPECT_GT(c.maxX - c.minX, kSize / 6) << "the bars are not wide";
    EXPECT_TRUE(matchesReference("gl_effect_gen_sized_billboard", image, 3, 8));
}

// Polygons of plane kind 4: each a flat quad whose X half size runs along
// Y and whose Y half size runs along X, seen from in front as a rising
// stack of flat bars.
TEST_F(EffectGeneratorsGl, PolygonsFaceTheirAxis) {
    EntryDesc s;
    s.kind = 2;
    s.speed = 0.1f;
    uEffect* e = play(listFile(s, polygonBlock(0xFFFF8040u, 0.04f, 0.2f)), 10);
    ASSERT_NE(e, nullptr);
    ASSERT_GT(liveParticles(e), 4u);
    const Image image = draw(e);
    const Coverage c = coverageOf(image);
    EXPECT_GT(c.pixels, 40u) << "the quads have no area";
    EXPECT_GT(c.maxX - c.minX, kSize / 8) << "the bars are not wide";
    EXPECT_TRUE(matchesReference("gl_effect_gen_polygons", image, 3, 8));
}

// Polygons of plane kinds 0-3 lie in planes that hold the Z axis (their
// normals are +X, -X, +Y and -Y): a camera looking along +Z sees them edge
// on, so they are drawn from above one side, where each shows its plane,
// a rising stack of flat bars.
TEST_F(EffectGeneratorsGl, PolygonsOfTheSidePlanesFaceTheirNormals) {
    struct Case {
        u32 plane;
        const char* picture;
    } cases[] = {{0, "gl_effect_gen_polygons_plane_x"},
                 {1, "gl_effect_gen_polygons_plane_neg_x"},
                 {2, "gl_effect_gen_polygons_plane_y"},
                 {3, "gl_effect_gen_polygons_plane_neg_y"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.picture);
        EntryDesc s;
        s.kind = 2;
        s.speed = 0.1f;
        uEffect* e = play(listFile(s, polygonBlock(0xFFFF8040u, 0.04f, 0.2f, k.plane)), 10);
        ASSERT_NE(e, nullptr);
        ASSERT_GT(liveParticles(e), 4u);
        // From in front, edge on: at most slivers of the quads off the
        // eye's height.
        const Coverage front = coverageOf(draw(e));
        const Image image = drawEffect(e, {1.6f, 1.4f, -1.6f, 1.0f}, {0.0f, 0.4f, 0.0f, 1.0f});
        const Coverage c = coverageOf(image);
        EXPECT_GT(c.pixels, 40u) << "the quads have no area";
        EXPECT_LT(4 * front.pixels, c.pixels) << "seen from in front, the quads are not edge on";
        EXPECT_TRUE(matchesReference(k.picture, image, 3, 8));
    }
}

// Billboard strips: each particle, spread along X, leaves a trail of
// quads behind it as it rises, orange at its head and blue at its tail.
TEST_F(EffectGeneratorsGl, BillboardStripsLeaveTrailsOfQuads) {
    EntryDesc s;
    s.kind = 19;
    s.capacity = 4;
    s.spread = 0.6f;
    s.speed = 0.05f;
    uEffect* e = play(listFile(s, stripBlock(0xFF4080FFu, 0xFFFF8040u, 8, 0.006f)), 14);
    ASSERT_NE(e, nullptr);
    ASSERT_GT(liveParticles(e), 2u);
    const Image image = draw(e);
    const Coverage c = coverageOf(image);
    EXPECT_GT(c.pixels, 40u) << "the trails have no area";
    EXPECT_GT(c.maxY - c.minY, kSize / 8) << "the trails do not rise";
    EXPECT_TRUE(matchesReference("gl_effect_gen_billboard_strip", image, 3, 8));
}

// Trails: each particle, spread along X, draws a ribbon through its last
// eight places as it rises, facing the camera; the ribbon's ends fade out.
TEST_F(EffectGeneratorsGl, TrailsAreRibbonsBehindRisingParticles) {
    EntryDesc s;
    s.kind = 26;
    s.capacity = 4;
    s.spread = 0.6f;
    s.speed = 0.05f;
    uEffect* e = play(listFile(s, trailBlock(0xFFFFC040u, 8, 0.0625f)), 14);
    ASSERT_NE(e, nullptr);
    ASSERT_GT(liveParticles(e), 2u);
    const Image image = draw(e);
    const Coverage c = coverageOf(image);
    EXPECT_GT(c.pixels, 40u) << "the ribbons have no area";
    EXPECT_GT(c.maxY - c.minY, kSize / 8) << "the ribbons do not rise";
    EXPECT_TRUE(matchesReference("gl_effect_gen_trail", image, 3, 8));
}

// Trail lines: the polyline kind that draws each particle's history as a
// ribbon of its width, newest place first.
TEST_F(EffectGeneratorsGl, TrailLinesAreRibbonsThroughTheirHistory) {
    EntryDesc s;
    s.kind = 12;
    s.capacity = 4;
    s.spread = 0.6f;
    s.speed = 0.05f;
    uEffect* e = play(listFile(s, polylineBlock(0xFF40FF80u, 8, 0.0625f)), 14);
    ASSERT_NE(e, nullptr);
    ASSERT_GT(liveParticles(e), 2u);
    const Image image = draw(e);
    const Coverage c = coverageOf(image);
    EXPECT_GT(c.pixels, 40u) << "the ribbons have no area";
    EXPECT_GT(c.maxY - c.minY, kSize / 8) << "the ribbons do not rise";
    EXPECT_TRUE(matchesReference("gl_effect_gen_trail_line", image, 3, 8));
}

// Trails added to what is behind them show their texture (a soft spot
// across the ribbon): the texture words carry their coordinates with a
// bias that the texture binding takes back off.
TEST_F(EffectGeneratorsGl, AddedTrailsShowTheirTexture) {
    EntryDesc s;
    s.kind = 26;
    s.capacity = 4;
    s.spread = 0.6f;
    s.speed = 0.05f;
    Bytes p = trailBlock(0xFFFFC040u, 8, 0.0625f);
    p[3] = 1;  // added
    uEffect* e = play(listFile(s, p), 14);
    ASSERT_NE(e, nullptr);
    const Image image = draw(e);
    u32 best = 0;
    for (u32 y = 0; y < image.height; ++y)
        for (u32 x = 0; x < image.width; ++x) best = std::max<u32>(best, image.at(x, y)[1]);
    EXPECT_GT(best, 24u) << "the texture is read outside the spot";
}

// The faded trail variants: the trail above with a distance fade record.
// The eye is 2.53 from the emitter; the particles, spread along X, from
// about 2.5 to 2.6. A fade for the generator goes by the emitter's
// distance, one for each particle by the particle's.
struct TrailFade {
    const char* picture;  // null: compared with the plain trail only
    u32 flags;
    f32 nearStart, nearEnd, farStart, farEnd;
    u32 subdivisions;
    bool trimmed;
    u32 drawn;  // 0 nothing, 1 as the plain trail, 2 some of it
};

// The trimmed variants keep the segments longer than the root of a tenth
// of the effect's scale: their particles move 0.35 a step.
constexpr f32 kTrimmedSpeed = 0.35f;

Bytes fadedTrailBlock(const TrailFade& f) {
    Bytes p = trailBlock(0xFFFFC040u, 8, 0.0625f);
    p[2] |= 1;  // the faded draws (byte 3 is the technique)
    if (f.trimmed) put32(p, 4, 1u | 0x20000u);
    p[0x172] = static_cast<u8>(f.subdivisions);
    put16(p, 0x3E, static_cast<u16>(p.size()));
    Bytes fade(48, 0);
    put32(fade, 0, f.flags);
    putF(fade, 16, f.nearStart);
    putF(fade, 20, f.nearEnd);
    putF(fade, 24, f.farStart);
    putF(fade, 28, f.farEnd);
    p.insert(p.end(), fade.begin(), fade.end());
    return p;
}

TEST_F(EffectGeneratorsGl, FadedTrailsFadeByTheirDistance) {
    using namespace ParticleFade;
    constexpr u32 kDistance = FLAG_DISTANCE, kEach = FLAG_DISTANCE | FLAG_PER_PARTICLE,
                  kCutFar = FLAG_DISTANCE | FLAG_FAR_CUT;
    const TrailFade cases[] = {
        // Well inside the range: drawn as the plain trail.
        {nullptr, kDistance, 0.0f, 0.5f, 10.0f, 20.0f, 0, false, 1},
        // Cut beyond 2.55: the emitter is nearer, so all of it for the
        // generator; only the particles nearer than that for each.
        {nullptr, kCutFar, 0.0f, 0.5f, 2.55f, 3.0f, 0, false, 1},
        {"gl_effect_gen_trail_faded_each", kCutFar | FLAG_PER_PARTICLE, 0.0f, 0.5f, 2.55f, 3.0f, 0, false, 2},
        // The smooth and the trimmed variants.
        {"gl_effect_gen_trail_faded_smooth", kDistance, 0.0f, 0.5f, 10.0f, 20.0f, 2, false, 2},
        {"gl_effect_gen_trail_faded_trimmed", kDistance, 0.0f, 0.5f, 10.0f, 20.0f, 0, true, 2},
        {"gl_effect_gen_trail_faded_trimmed_smooth", kEach, 0.0f, 0.5f, 10.0f, 20.0f, 2, true, 2},
        // Nearer than the near start: nothing, for the generator or for
        // each particle.
        {nullptr, kDistance, 3.0f, 4.0f, 10.0f, 20.0f, 0, false, 0},
        {nullptr, kEach, 3.0f, 4.0f, 10.0f, 20.0f, 2, true, 0},
    };
    EntryDesc s;
    s.kind = 26;
    s.capacity = 4;
    s.spread = 0.6f;
    s.speed = 0.05f;
    uEffect* plain = play(listFile(s, trailBlock(0xFFFFC040u, 8, 0.0625f)), 14);
    ASSERT_NE(plain, nullptr);
    const Image plainImage = draw(plain);
    const u32 plainPixels = coverageOf(plainImage).pixels;
    ASSERT_GT(plainPixels, 40u);
    for (f32& t : plain->mTransparency) t = 0.0f;
    for (const TrailFade& k : cases) {
        SCOPED_TRACE(testing::Message() << (k.picture ? k.picture : "") << " near " << k.nearStart << " far "
                                        << k.farStart << " flags " << std::hex << k.flags);
        EntryDesc d = s;
        if (k.trimmed) d.speed = kTrimmedSpeed;
        uEffect* e = play(listFile(d, fadedTrailBlock(k)), k.trimmed ? 4 : 14);
        ASSERT_NE(e, nullptr);
        ASSERT_GT(liveParticles(e), 2u);
        const Image image = draw(e);
        const u32 pixels = coverageOf(image).pixels;
        if (k.drawn == 0) {
            EXPECT_EQ(pixels, 0u);
        } else if (k.drawn == 1) {
            EXPECT_TRUE(image.rgba == plainImage.rgba) << "not the plain trail";
        } else {
            EXPECT_GT(pixels, 20u);
        }
        if (k.picture && k.subdivisions == 0 && !k.trimmed) {
            EXPECT_LT(pixels, plainPixels) << "nothing was cut";
        }
        if (k.picture) {
            EXPECT_TRUE(matchesReference(k.picture, image, 3, 8));
        }
        for (f32& t : e->mTransparency) t = 0.0f;
    }
}

}  // namespace effect_generators_gl_test
