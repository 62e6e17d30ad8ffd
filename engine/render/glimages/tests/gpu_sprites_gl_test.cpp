// The billboards that the GPU particle system draws as point sprites, on
// the GL back end: the plain billboard generator with its GPU path chosen
// and the mass billboard, each against the same billboards drawn as quads
// on the processor. A sprite must cover what the quad covers: the same
// place, the same size (the drawn size per texel of the pattern), the same
// colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/render/glimages/tests/EntryGpuPictureFixture.h"

namespace gpu_sprites_gl_test {

using namespace effectentry;
using glrender::Image;
using GpuSpritesGl = EntryGpuPictureFixture;

constexpr u32 kPicture = EntryPictureFixture::kPictureSize;

// A billboard block: quads of `size` a texel of the 16-texel spot in the
// colour, drawn on the GPU when `gpu`.
Bytes spriteBlock(u32 colour, f32 size, bool gpu) {
    Bytes p(0x200, 0);
    putParticleHead(p, colour, size);
    putF(p, 0x190, 1.0f);  // no spin damping
    spotPaths(p);
    if (gpu) put32(p, 0x18, 1u << 4);
    return p;
}

// A mass-billboard block of the same quads: its texture and pattern table
// paths lie where the family keeps them.
Bytes massBlock(u32 colour, f32 size) {
    Bytes p(224, 0);
    putParticleHead(p, colour, size);
    putText(p, 96, kSpotPattern);
    putText(p, 160, kSpotTexture);
    return p;
}

// The covered pixels' mean colour and their centre along X.
struct Shade {
    f32 r = 0, g = 0, b = 0, centreX = 0;
};
Shade shadeOf(const Image& image) {
    Shade s;
    u32 n = 0;
    for (u32 y = 0; y < image.height; ++y)
        for (u32 x = 0; x < image.width; ++x) {
            const u8* p = image.at(x, y);
            if (p[0] <= 16 && p[1] <= 16 && p[2] <= 16) continue;
            s.r += p[0], s.g += p[1], s.b += p[2], s.centreX += static_cast<f32>(x);
            ++n;
        }
    if (n) s.r /= n, s.g /= n, s.b /= n, s.centreX /= n;
    return s;
}

TEST_F(GpuSpritesGl, SpritesCoverWhatTheQuadsCover) {
    constexpr u32 kOrange = 0xFF4080FFu;
    struct Case {
        u32 kind;
        bool gpu;
        const char* picture;
    } cases[] = {{0, true, "gl_gpu_sprite_billboard"}, {8, false, "gl_gpu_sprite_mass_billboard"}};
    // The quads drawn on the processor: a column of rising spots 0.16
    // across (16 texels of 0.01).
    EntryDesc s;
    uEffect* cpu = play(listFile(s, spriteBlock(kOrange, 0.01f, false)), 16);
    ASSERT_NE(cpu, nullptr);
    const Image quads = drawGpu(cpu);
    const Coverage q = coverageOf(quads);
    ASSERT_GT(q.pixels, 40u);
    for (f32& t : cpu->mTransparency) t = 0.0f;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.picture);
        EntryDesc d = s;
        d.kind = k.kind;
        uEffect* e =
            play(listFile(d, k.kind == 8 ? massBlock(kOrange, 0.01f) : spriteBlock(kOrange, 0.01f, k.gpu)), 16);
        ASSERT_NE(e, nullptr);
        ASSERT_GT(liveParticles(e), 8u);
        const Image image = drawGpu(e);
        const Coverage c = coverageOf(image);
        EXPECT_GT(c.pixels, q.pixels / 2) << "the sprites are smaller than the quads";
        EXPECT_LT(c.pixels, q.pixels * 2) << "the sprites are larger than the quads";
        EXPECT_NEAR(static_cast<f32>(c.maxX - c.minX), static_cast<f32>(q.maxX - q.minX), 2.0f) << "not as wide";
        EXPECT_NEAR(static_cast<f32>(c.minY), static_cast<f32>(q.minY), 2.0f) << "not at the quads' place";
        EXPECT_NEAR(static_cast<f32>(c.maxY), static_cast<f32>(q.maxY), 2.0f) << "not at the quads' place";
        const Shade a = shadeOf(quads), b = shadeOf(image);
        EXPECT_NEAR(b.centreX, a.centreX, 1.0f);
        EXPECT_NEAR(b.r, a.r, 24.0f);
        EXPECT_NEAR(b.g, a.g, 24.0f);
        EXPECT_NEAR(b.b, a.b, 24.0f);
        EXPECT_TRUE(matchesReference(k.picture, image, 3, 8));
        for (f32& t : e->mTransparency) t = 0.0f;
    }
}

// One still billboard turned an eighth of a turn, 0.64 across, drawn solid:
// the sprite shows the turned quad (a diamond), as the processor draws it.
TEST_F(GpuSpritesGl, TurnedSpritesShowTheTurnedQuad) {
    constexpr u32 kGreen = 0xFF40FF40u;
    EntryDesc s;
    s.capacity = 1;
    s.run = 1;
    s.repeat = 1;
    s.motion = 0;
    Image pictures[2];
    for (u32 gpuPath = 0; gpuPath < 2; ++gpuPath) {
        Bytes p = spriteBlock(kGreen, 0.04f, gpuPath != 0);
        putF(p, 0x170, 0.785398f);
        uEffect* e = play(listFile(s, p), 2);
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(liveParticles(e), 1u);
        pictures[gpuPath] = drawGpu(e);
        for (f32& t : e->mTransparency) t = 0.0f;
    }
    const Coverage q = coverageOf(pictures[0]), c = coverageOf(pictures[1]);
    ASSERT_GT(q.pixels, 40u);
    EXPECT_NEAR(static_cast<f32>(c.pixels), static_cast<f32>(q.pixels), 0.2f * q.pixels);
    EXPECT_NEAR(static_cast<f32>(c.minX), static_cast<f32>(q.minX), 1.5f);
    EXPECT_NEAR(static_cast<f32>(c.maxX), static_cast<f32>(q.maxX), 1.5f);
    EXPECT_NEAR(static_cast<f32>(c.minY), static_cast<f32>(q.minY), 1.5f);
    EXPECT_NEAR(static_cast<f32>(c.maxY), static_cast<f32>(q.maxY), 1.5f);
    // A diamond: the corners of its box are dark.
    EXPECT_LE(pictures[1].at(c.minX + 1, c.minY + 1)[1], 16) << "the sprite is not turned";
    EXPECT_TRUE(matchesReference("gl_gpu_sprite_turned", pictures[1], 3, 8));
}

}  // namespace gpu_sprites_gl_test
