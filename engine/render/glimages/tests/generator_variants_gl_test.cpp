// The draw variants of the billboard, polyline and polygon generators on
// the GL back end: the faded quads and trails, the lean (lite) forms, the
// shape lines with and without a texture, the polygons faced to the
// camera, aimed along an axis and drawn as grids of cells. Each case plays
// one entry of an effect list made by the effect-list writer at the origin
// and draws it through the primitive system against the black clear; the
// particles rise along +Y, spread along X.
#include "engine/render/glimages/tests/EntryGpuPictureFixture.h"
#include "engine/render/glimages/tests/EntryPictureFixture.h"

#include <algorithm>

#include "engine/effect/ParticleFade.h"
#include "engine/effect/uEffect.h"

namespace generator_variants_gl_test {

using namespace effectentry;
using glrender::Image;

constexpr u32 kSize = EntryPictureFixture::kPictureSize;

// A distance fade record behind the block, and the block's fade switch on.
// The eye is 2.5 in front of the emitter; the particles, spread along X,
// about 2.5 to 2.6 from it.
void addFade(Bytes& p, u32 flags, f32 nearStart, f32 nearEnd, f32 farStart, f32 farEnd) {
    p[2] |= 1;
    put16(p, 0x3E, static_cast<u16>(p.size()));
    Bytes fade(48, 0);
    put32(fade, 0, flags);
    putF(fade, 16, nearStart);
    putF(fade, 20, nearEnd);
    putF(fade, 24, farStart);
    putF(fade, 28, farEnd);
    p.insert(p.end(), fade.begin(), fade.end());
}

// Each particle cut beyond 2.55: those spread to the sides are not drawn.
void addCutFade(Bytes& p) {
    using namespace ParticleFade;
    addFade(p, FLAG_DISTANCE | FLAG_FAR_CUT | FLAG_PER_PARTICLE, 0.0f, 0.5f, 2.55f, 3.0f);
}
// A fade well inside its range: drawn as without it.
void addOpenFade(Bytes& p) { addFade(p, ParticleFade::FLAG_DISTANCE, 0.0f, 0.5f, 10.0f, 20.0f); }

Bytes billboardBlock(u32 colour, f32 size) {
    Bytes p(0x200, 0);
    putParticleHead(p, colour, size);
    putF(p, 0x190, 1.0f);
    spotPaths(p);
    return p;
}

Bytes sizedBlock(u32 colour, f32 width, f32 height) {
    Bytes p = billboardBlock(colour, 1.0f);
    putF(p, 0x180, width);
    putF(p, 0x190, height);
    putF(p, 0x1A0, 0.5f);
    putF(p, 0x1A4, 0.5f);
    return p;
}

Bytes stripBlock(u32 start, u32 end, u32 points, f32 size) {
    Bytes p = billboardBlock(start, size);
    p.resize(0x240, 0);
    p[0x1A1] = static_cast<u8>(points);
    put16(p, 0x1A2, 1);
    put32(p, 0x1A8, end);
    put32(p, 0x1AC, end);
    return p;
}

// Shape lines: each particle's own trail of `points` points, a ribbon of
// the width; without the pattern table the ribbon is untextured.
Bytes shapeLineBlock(u32 colour, u32 points, f32 width, bool textured) {
    Bytes p(0x1F0, 0);
    putParticleHead(p, colour);
    putText(p, 112, kSpotTexture);
    if (textured) putText(p, 304, kSpotPattern);
    p[0x170] = 0;
    p[0x171] = static_cast<u8>(points);
    putF(p, 0x180, width);
    putF(p, 0x1A0, 1.0f);
    return p;
}

// Polygons: quads of half sizes hx and hy; `quadWord` carries the plane
// kind (low bits), the facing kind (bits 20-23) and the subdivision count
// (bits 24-27); the cells are drawn at any distance.
Bytes polygonBlock(u32 colour, f32 hx, f32 hy, u32 quadWord = 4) {
    Bytes p(0x280, 0);
    spotPaths(p);
    putParticleHead(p, colour);
    put32(p, 0x1A0, quadWord);
    putF(p, 0x1C0, hx);
    putF(p, 0x1C8, hy);
    for (u32 k = 0; k < 4; ++k) putF(p, 0x1E0 + 4 * k, 1.0f);
    return p;
}

// The longest run of covered pixels along a row of the picture.
u32 longestRowRun(const Image& image) {
    u32 best = 0;
    for (u32 y = 0; y < image.height; ++y) {
        u32 run = 0;
        for (u32 x = 0; x < image.width; ++x) {
            const u8* p = image.at(x, y);
            run = (p[0] > 16 || p[1] > 16 || p[2] > 16) ? run + 1 : 0;
            best = std::max(best, run);
        }
    }
    return best;
}

class GeneratorVariantsGl : public EntryPictureFixture {
protected:
    // The entry played and drawn; the effect is hidden afterwards so that
    // the next case's picture shows only its own.
    Image shot(const EntryDesc& s, const Bytes& block, u32 frames) {
        uEffect* e = play(listFile(s, block), frames);
        EXPECT_NE(e, nullptr);
        if (!e) return Image{};
        EXPECT_GT(liveParticles(e), 2u);
        const Image image = draw(e);
        for (f32& t : e->mTransparency) t = 0.0f;
        return image;
    }
};

EntryDesc spread(u32 kind, f32 speed = 0.05f) {
    EntryDesc s;
    s.kind = kind;
    s.capacity = 6;
    s.spread = 0.6f;
    s.speed = speed;
    return s;
}

// The billboard family's faded variants against their plain ones: an open
// fade draws the plain picture, a cut one only the particles near the
// middle. The lean billboard draws plain quads whatever its fade.
TEST_F(GeneratorVariantsGl, FadedBillboardsDrawOnlyWhatTheirFadeKeeps) {
    struct Case {
        const char* picture;
        u32 kind;
        u32 lite;
        Bytes block;
    };
    const Case cases[] = {
        {"gl_fxvar_billboard_faded", 0, 0, billboardBlock(0xFF40A0FFu, 0.01f)},
        {"gl_fxvar_sized_billboard_faded", 20, 0, sizedBlock(0xFF4080FFu, 0.5f, 0.2f)},
        {"gl_fxvar_billboard_strip_faded", 19, 0, stripBlock(0xFF4080FFu, 0xFFFF8040u, 8, 0.006f)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.picture);
        EntryDesc s = spread(k.kind);
        const Image plain = shot(s, k.block, 14);
        const u32 plainPixels = coverageOf(plain).pixels;
        ASSERT_GT(plainPixels, 40u);
        Bytes open = k.block;
        addOpenFade(open);
        EXPECT_TRUE(shot(s, open, 14).rgba == plain.rgba) << "an open fade changed the picture";
        Bytes cut = k.block;
        addCutFade(cut);
        const Image image = shot(s, cut, 14);
        const Coverage c = coverageOf(image);
        EXPECT_GT(c.pixels, 10u) << "the middle particles are cut too";
        EXPECT_LT(c.pixels, plainPixels) << "nothing was cut";
        EXPECT_TRUE(matchesReference(k.picture, image, 3, 8));
    }
    // The lean billboard with a cutting fade draws all its quads: as many
    // as the plain billboard (its births draw fewer random values, so they
    // are not placed alike), more than the faded one.
    EntryDesc s = spread(0);
    const u32 plainPixels = coverageOf(shot(s, billboardBlock(0xFF40A0FFu, 0.01f), 14)).pixels;
    Bytes cut = billboardBlock(0xFF40A0FFu, 0.01f);
    addCutFade(cut);
    const u32 fadedPixels = coverageOf(shot(s, cut, 14)).pixels;
    s.lite = 1;
    const Image lite = shot(s, cut, 14);
    const u32 litePixels = coverageOf(lite).pixels;
    EXPECT_GT(litePixels, fadedPixels) << "the lean billboard was faded";
    EXPECT_GT(litePixels, plainPixels * 3 / 4);
    EXPECT_LT(litePixels, plainPixels * 5 / 4);
    EXPECT_TRUE(matchesReference("gl_fxvar_lite_billboard", lite, 3, 8));
}

// Shape lines: textured ribbons show the spot across them, untextured ones
// are solid bands; the lean form draws its textured ribbon as the full
// form does; a cutting fade keeps only the middle ribbons.
TEST_F(GeneratorVariantsGl, ShapeLinesAreRibbonsTexturedOrSolid) {
    const EntryDesc s = spread(1);
    const Image textured = shot(s, shapeLineBlock(0xFF40FF80u, 8, 0.0625f, true), 14);
    const Image solid = shot(s, shapeLineBlock(0xFF40FF80u, 8, 0.0625f, false), 14);
    const Coverage t = coverageOf(textured), u = coverageOf(solid);
    ASSERT_GT(t.pixels, 40u);
    ASSERT_GT(u.pixels, 40u);
    EXPECT_GT(t.maxY - t.minY, kSize / 8) << "the ribbons do not rise";
    // The spot is dark at its rim: the textured ribbons cover less.
    EXPECT_LT(t.pixels, u.pixels);
    EXPECT_TRUE(matchesReference("gl_fxvar_shape_line", textured, 3, 8));
    EXPECT_TRUE(matchesReference("gl_fxvar_shape_line_solid", solid, 3, 8));
    EntryDesc lite = s;
    lite.lite = 1;
    EXPECT_TRUE(shot(lite, shapeLineBlock(0xFF40FF80u, 8, 0.0625f, true), 14).rgba == textured.rgba);
    Bytes cut = shapeLineBlock(0xFF40FF80u, 8, 0.0625f, true);
    addCutFade(cut);
    const Image faded = shot(s, cut, 14);
    const u32 fadedPixels = coverageOf(faded).pixels;
    EXPECT_GT(fadedPixels, 10u);
    EXPECT_LT(fadedPixels, t.pixels);
    EXPECT_TRUE(matchesReference("gl_fxvar_shape_line_faded", faded, 3, 8));
    // Trail lines with the same fade.
    EntryDesc trail = spread(12);
    Bytes trailCut = shapeLineBlock(0xFF40FF80u, 8, 0.0625f, false);
    addCutFade(trailCut);
    const Image trailFaded = shot(trail, trailCut, 14);
    EXPECT_GT(coverageOf(trailFaded).pixels, 10u);
    EXPECT_TRUE(matchesReference("gl_fxvar_trail_line_faded_solid", trailFaded, 3, 8));
}

// Polygons: the lean form lays its quads as the full form does; a quad drawn as
// a grid of cells shows the same picture as one quad; a faded polygon
// keeps the middle quads; quads turned to face the camera and quads aimed
// along an axis have their own pictures.
TEST_F(GeneratorVariantsGl, PolygonsAsQuadsCellsAndFacingQuads) {
    const EntryDesc s = spread(2, 0.1f);
    const Image plain = shot(s, polygonBlock(0xFFFF8040u, 0.04f, 0.2f), 10);
    const u32 plainPixels = coverageOf(plain).pixels;
    ASSERT_GT(plainPixels, 40u);
    EntryDesc lite = s;
    lite.lite = 1;
    // The lean polygon's quads lie as the full form's: wide flat bars.
    const Image litePolygon = shot(lite, polygonBlock(0xFFFF8040u, 0.04f, 0.2f), 10);
    const Coverage lc = coverageOf(litePolygon);
    EXPECT_GT(lc.pixels, plainPixels * 3 / 4);
    EXPECT_GT(longestRowRun(plain), kSize / 8) << "the polygon's bars are not wide";
    EXPECT_GT(longestRowRun(litePolygon), kSize / 8) << "the lean polygon's bars are not wide";
    EXPECT_TRUE(matchesReference("gl_fxvar_lite_polygon", litePolygon, 3, 8));
    for (u32 n : {1u, 3u}) {
        SCOPED_TRACE(n);
        const Image cells = shot(s, polygonBlock(0xFFFF8040u, 0.04f, 0.2f, 4 | n << 24), 10);
        EXPECT_TRUE(matchesReference("gl_fxvar_polygon_plain_ref", cells, 3, 24)) << "the cells differ from the quad";
    }
    EXPECT_TRUE(matchesReference("gl_fxvar_polygon_plain_ref", plain, 3, 8));
    Bytes cut = polygonBlock(0xFFFF8040u, 0.04f, 0.2f);
    addCutFade(cut);
    const Image faded = shot(s, cut, 10);
    EXPECT_GT(coverageOf(faded).pixels, 10u);
    EXPECT_LT(coverageOf(faded).pixels, plainPixels);
    EXPECT_TRUE(matchesReference("gl_fxvar_polygon_faded", faded, 3, 8));
    // Facing kind 1 with two cells a side.
    const Image facing = shot(s, polygonBlock(0xFFFF8040u, 0.04f, 0.2f, 4 | 1u << 20 | 2u << 24), 10);
    EXPECT_GT(coverageOf(facing).pixels, 40u);
    EXPECT_TRUE(matchesReference("gl_fxvar_polygon_facing_cells", facing, 3, 8));
    // The axis polygon: quads stretched along their axis (0.5, 1, 0).
    Bytes axis = polygonBlock(0xFF80FF40u, 0.04f, 0.1f);
    putF(axis, 0x1F0, 0.5f);
    putF(axis, 0x1F8, 1.0f);
    const Image axisImage = shot(spread(23, 0.1f), axis, 10);
    EXPECT_GT(coverageOf(axisImage).pixels, 40u);
    EXPECT_TRUE(matchesReference("gl_fxvar_axis_polygon", axisImage, 3, 8));
}

using GeneratorVariantsGpuGl = EntryGpuPictureFixture;

// The billboard's faded GPU path keeps the particles that its fade keeps,
// as the faded quads on the processor do.
TEST_F(GeneratorVariantsGpuGl, FadedGpuBillboardsKeepWhatTheFadeKeeps) {
    const EntryDesc s = spread(0);
    Bytes quads = billboardBlock(0xFF40A0FFu, 0.01f);
    addCutFade(quads);
    uEffect* cpu = play(listFile(s, quads), 14);
    ASSERT_NE(cpu, nullptr);
    const Coverage q = coverageOf(drawGpu(cpu));
    for (f32& t : cpu->mTransparency) t = 0.0f;
    Bytes gpu = quads;
    put32(gpu, 0x18, 1u << 4);
    uEffect* e = play(listFile(s, gpu), 14);
    ASSERT_NE(e, nullptr);
    const Image image = drawGpu(e);
    const Coverage c = coverageOf(image);
    ASSERT_GT(q.pixels, 10u);
    EXPECT_GT(c.pixels, q.pixels / 2);
    EXPECT_LT(c.pixels, q.pixels * 2);
    EXPECT_NEAR(static_cast<f32>(c.maxX - c.minX), static_cast<f32>(q.maxX - q.minX), 2.0f);
    EXPECT_TRUE(matchesReference("gl_fxvar_gpu_billboard_faded", image, 3, 8));
}

}  // namespace generator_variants_gl_test
