// The generator draws not yet pictured elsewhere, each from an effect list
// of one entry written by the effect-list writer and drawn through the
// effect unit on the GL back end: mass billboards (one instance record a
// particle, drawn by the GPU particle system as one batch), plain and
// faded by their distance; and the primitive-model shapes that the shape
// pictures leave out: the untextured spheroid, and the band and the
// spheroid faded by the angle to the eye.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/effect/ParticleFade.h"
#include "engine/effect/cParticleGeneratorMassBillboard.h"
#include "engine/effect/cParticleGeneratorPrimModel.h"
#include "engine/render/glimages/tests/EntryGpuPictureFixture.h"

namespace effect_instances_gl_test {

using namespace effectentry;
using glrender::Image;
using EffectInstancesGl = EntryGpuPictureFixture;

constexpr u32 kPicture = EntryPictureFixture::kPictureSize;
constexpr u32 kGreen = 0xFF40FF40u, kOrange = 0xFF4080FFu;

f32 pixelsPerUnit() { return kPicture * 0.5f / (2.5f * std::tan(0.4f)); }
f32 columnOf(f32 x) { return kPicture * 0.5f + x * pixelsPerUnit(); }
f32 rowOf(f32 y) { return kPicture * 0.5f - (y - 0.4f) * pixelsPerUnit(); }

// The sum of one channel over the picture.
f32 channelSum(const Image& image, u32 channel) {
    f32 sum = 0.0f;
    for (u32 y = 0; y < image.height; ++y)
        for (u32 x = 0; x < image.width; ++x) sum += image.at(x, y)[channel];
    return sum;
}

// A distance fade record appended to a block and named by its head.
void appendDistanceFade(Bytes& p, u32 flags, f32 farStart, f32 farEnd) {
    p[2] |= 1;
    put16(p, 0x3E, static_cast<u16>(p.size()));
    Bytes fade(ParticleFade::kBlockSize, 0);
    put32(fade, 0, flags);
    putF(fade, 16, 0.0f);
    putF(fade, 20, 0.1f);
    putF(fade, 24, farStart);
    putF(fade, 28, farEnd);
    p.insert(p.end(), fade.begin(), fade.end());
}

// A mass-billboard block: the soft spot's pattern table and texture (the
// family names them at 96 and 160), the colour and a size of 0.025 a
// texel of the 16-texel spot (0.4 across).
Bytes massBlock(u32 colour) {
    Bytes p(0x100, 0);
    putText(p, 96, kSpotPattern);
    putText(p, 160, kSpotTexture);
    putParticleHead(p, colour, 0.025f);
    p[3] = 0;  // alpha blended, so that a fade shows
    return p;
}

// Four particles born along X in one step and left where they are.
EntryDesc massEntry() {
    EntryDesc s;
    s.kind = 8;
    s.capacity = 8;
    s.count = 4;
    s.run = 1;
    s.repeat = 1;
    s.spread = 0.6f;
    s.motion = 0;
    return s;
}

// The distance-faded draw (the plain one is pictured with the GPU
// sprites): with the eye 2.5 away, a far fade from 2 to 3 halves the
// alpha of every spot; one that has ended before 2.5 sends nothing, for
// the generator as for each particle.
TEST_F(EffectInstancesGl, MassBillboardsFadeByTheirDistance) {
    uEffect* plain = play(listFile(massEntry(), massBlock(kGreen)), 2);
    ASSERT_NE(plain, nullptr);
    const f32 full = channelSum(drawGpu(plain), 1);
    ASSERT_GT(full, 1000.0f);
    for (f32& t : plain->mTransparency) t = 0.0f;

    Bytes half = massBlock(kGreen);
    appendDistanceFade(half, ParticleFade::FLAG_DISTANCE, 2.0f, 3.0f);
    uEffect* e = play(listFile(massEntry(), half), 2);
    ASSERT_NE(e, nullptr);
    const Image image = drawGpu(e);
    const auto* g = static_cast<const cParticleGeneratorMassBillboard*>(e->getGenerators());
    EXPECT_EQ(g->mDrawType, 44);
    EXPECT_EQ(g->mDrawnNum, 4u);
    // Blended over black, half the alpha is about half the light.
    const f32 faded = channelSum(image, 1);
    EXPECT_GT(faded, 0.35f * full) << "faded too far";
    EXPECT_LT(faded, 0.65f * full) << "not faded by half";
    EXPECT_TRUE(matchesReference("gl_effect_inst_mass_faded", image, 3, 8));
    for (f32& t : e->mTransparency) t = 0.0f;

    for (const u32 flags :
         {ParticleFade::FLAG_DISTANCE, ParticleFade::FLAG_DISTANCE | ParticleFade::FLAG_PER_PARTICLE}) {
        SCOPED_TRACE(flags);
        Bytes gone = massBlock(kGreen);
        appendDistanceFade(gone, flags, 1.0f, 2.0f);
        uEffect* none = play(listFile(massEntry(), gone), 2);
        ASSERT_NE(none, nullptr);
        EXPECT_EQ(coverageOf(drawGpu(none)).pixels, 0u);
        EXPECT_EQ(static_cast<const cParticleGeneratorMassBillboard*>(none->getGenerators())->mDrawnNum, 0u);
        for (f32& t : none->mTransparency) t = 0.0f;
    }
}

// A primitive-model block as the shape pictures write it, with the view
// fade's nibble and range.
struct PrimShape {
    u8 kind;
    u16 segments, rows;
    f32 s[4];
    u8 viewFade;  // 0: none; 1: faded by the angle to the eye
    const char* picture;
};

Bytes primBlock(const PrimShape& k, u32 colour) {
    Bytes p(cParticleGeneratorPrimModel::kParamBytes + 16, 0);
    spotPaths(p);
    putParticleHead(p, colour);
    put32(p, 4, 1);
    p[0x170] = static_cast<u8>(k.kind | 1u << 4);  // about Y
    p[0x171] = 6u << 4;
    p[0x173] = static_cast<u8>(k.viewFade << 4);
    // The view-faded shapes blend by their alpha.
    if (k.viewFade) p[3] = 0;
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
    // Full alpha to 0.3 radians off the view, none from 1.4 on.
    putF(p, 0x230, 0.3f);
    putF(p, 0x234, 1.4f);
    return p;
}

// Mean of one channel over a box of pixels.
f32 meanOver(const Image& image, u32 channel, u32 x0, u32 x1, u32 y0, u32 y1) {
    f32 sum = 0.0f;
    u32 n = 0;
    for (u32 y = y0; y <= y1; ++y)
        for (u32 x = x0; x <= x1; ++x, ++n) sum += image.at(x, y)[channel];
    return n ? sum / static_cast<f32>(n) : 0.0f;
}

// The untextured spheroid (flat, one colour across its disc) and the band
// and spheroid faded by the angle to the eye: full where they face it,
// none where they turn away, so bright in the middle and dark at the
// sides. The view-faded spheroid stands on its particle (centre offset 0):
// its normals run from the particle to its points.
TEST_F(EffectInstancesGl, PrimitiveShapesUntexturedAndViewFaded) {
    const PrimShape cases[] = {
        {2, 16, 8, {0.3f, 0.3f, 0.3f, 0.4f}, 0, "gl_effect_inst_prim_spheroid"},
        {0, 16, 1, {0.3f, 0.3f, 0.1f, 0.7f}, 1, "gl_effect_inst_prim_band_view_faded"},
        {2, 16, 8, {0.3f, 0.3f, 0.3f, 0.0f}, 1, "gl_effect_inst_prim_spheroid_view_faded"},
    };
    const u32 side = static_cast<u32>(0.27f * pixelsPerUnit());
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
        // The box: x -0.3 to 0.3; y from s2 to s3 for the band, the
        // centre s3 -+ 0.3 for the spheroid.
        const f32 y0 = k.kind == 0 ? k.s[2] : k.s[3] - 0.3f, y1 = k.kind == 0 ? k.s[3] : k.s[3] + 0.3f;
        EXPECT_GE(static_cast<f32>(c.minX), columnOf(-0.3f) - 1.5f);
        EXPECT_LE(static_cast<f32>(c.maxX + 1), columnOf(0.3f) + 1.5f);
        EXPECT_GE(static_cast<f32>(c.minY), rowOf(y1) - 1.5f);
        EXPECT_LE(static_cast<f32>(c.maxY + 1), rowOf(y0) + 1.5f);
        const u32 cx = static_cast<u32>(columnOf(0.0f) - 0.5f), cy = static_cast<u32>(rowOf(0.5f * (y0 + y1)));
        const f32 middle = meanOver(image, 0, cx - 1, cx + 1, cy - 1, cy + 1);
        const f32 left = meanOver(image, 0, cx - side - 1, cx - side + 1, cy - 1, cy + 1);
        const f32 right = meanOver(image, 0, cx + side - 1, cx + side + 1, cy - 1, cy + 1);
        if (k.viewFade) {
            EXPECT_GT(middle, 200.0f) << "the side facing the eye is faded";
            EXPECT_GT(middle, 1.5f * std::max(left, right)) << "the sides are not faded";
        } else {
            const u32 in = static_cast<u32>(0.2f * pixelsPerUnit());
            EXPECT_NEAR(middle, meanOver(image, 0, cx - in - 1, cx - in + 1, cy - 1, cy + 1), 6.0f);
            EXPECT_NEAR(middle, meanOver(image, 0, cx + in - 1, cx + in + 1, cy - 1, cy + 1), 6.0f);
        }
        EXPECT_TRUE(matchesReference(k.picture, image, 3, 8));
        for (f32& t : e->mTransparency) t = 0.0f;
    }
}

}  // namespace effect_instances_gl_test
