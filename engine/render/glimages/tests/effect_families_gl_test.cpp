// The particle generator families beyond the billboards, polygons and
// ribbons drawn on the GL back end, one small picture each: an effect list
// made here by the effect-list writer with one entry of the family, played
// by an effect unit for some frames at the origin and drawn through the
// primitive system against the black clear.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/effect/cParticleGeneratorLensFlare.h"
#include "engine/effect/cParticleGeneratorLine.h"
#include "engine/effect/cParticleGeneratorPolygonStrip.h"
#include "engine/effect/cParticleGeneratorTexline.h"
#include "engine/effect/sGpuParticle.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/render/glimages/tests/EntryGpuPictureFixture.h"

namespace effect_families_gl_test {

using namespace glrender;

using namespace effectentry;
using EffectFamiliesGl = EntryPictureFixture;

constexpr u32 kSize = EntryPictureFixture::kPictureSize;

// Colours are packed red in the low byte: these are orange and blue.
constexpr u32 kOrange = 0xFF4080FFu, kBlue = 0xFFFF8040u, kGreen = 0xFF40FF40u;

// A line block: a chain of `points` points, colour A at the head running
// to colour B at the tail.
Bytes lineBlock(u32 a, u32 b, u32 points, f32 width = 1.0f) {
    Bytes p(cParticleGeneratorLine::kParamBytes + 0x40, 0);
    putText(p, 112, kSpotTexture);
    putParticleHead(p, a, width);
    p[0x50] = 4;
    p[0x51] = static_cast<u8>(points);
    p[0x53] = static_cast<u8>(1u | (1u << 4));  // a ramp from the head, no trail
    put32(p, 0x58, b);
    put32(p, 0x5C, b);
    return p;
}

// A texline block: as the line's, with the texture and its pattern table,
// and `subdivisions` spline points between two points.
Bytes texlineBlock(u32 a, u32 b, u32 points, u32 subdivisions) {
    Bytes p(cParticleGeneratorTexline::kParamBytes + 0x40, 0);
    spotPaths(p);
    putParticleHead(p, a);
    p[0x170] = 4;
    p[0x171] = static_cast<u8>(points);
    p[0x173] = static_cast<u8>(1u | (1u << 4));
    p[0x174] = static_cast<u8>(subdivisions);
    put32(p, 0x178, b);
    put32(p, 0x17C, b);
    return p;
}

// Lines and texlines: each particle, spread along X and rising, is a line
// strip through its chain of points (kinds 3 and 4) or its recent places
// (kinds 13 and 14), orange at the head running to blue at the tail.
TEST_F(EffectFamiliesGl, LinesAreStripsThroughTheirPoints) {
    struct Case {
        u32 kind;
        bool textured;
        u32 subdivisions;
        const char* picture;
    } cases[] = {{4, false, 0, "gl_effect_fam_line"},
                 {14, false, 0, "gl_effect_fam_line_trail"},
                 {3, true, 0, "gl_effect_fam_texline"},
                 {3, true, 2, "gl_effect_fam_texline_smooth"},
                 {13, true, 0, "gl_effect_fam_texline_trail"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.picture);
        EntryDesc s;
        s.kind = k.kind;
        s.capacity = 4;
        s.spread = 0.6f;
        s.speed = 0.1f;
        const Bytes block = k.textured ? texlineBlock(kOrange, kBlue, 6, k.subdivisions) : lineBlock(kOrange, kBlue, 6);
        uEffect* e = play(listFile(s, block), 10);
        ASSERT_NE(e, nullptr);
        ASSERT_GT(liveParticles(e), 2u);
        const Image image = draw(e);
        const Coverage c = coverageOf(image);
        EXPECT_GT(c.pixels, 20u) << "no line drawn";
        EXPECT_GT(c.maxY - c.minY, kSize / 8) << "the lines do not rise";
        EXPECT_TRUE(matchesReference(k.picture, image, 3, 8));
        for (f32& t : e->mTransparency) t = 0.0f;
    }
}

// Lines are as wide as their particles' size says (in pixels, one at
// least): the trails of particles rising side by side are upright bands,
// each row crossing every band in a run of that many lit pixels.
TEST_F(EffectFamiliesGl, LinesAreTheWidthOfTheirSize) {
    struct Case {
        f32 size;
        u32 lo, hi;  // the run of lit pixels across a band
        const char* picture;
    } cases[] = {{1.0f, 1, 2, nullptr}, {4.0f, 3, 5, "gl_effect_fam_line_wide"}, {0.25f, 1, 2, nullptr}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.size);
        EntryDesc s;
        s.kind = 14;
        s.capacity = 4;
        s.spread = 0.6f;
        s.speed = 0.1f;
        uEffect* e = play(listFile(s, lineBlock(kOrange, kOrange, 6, k.size)), 10);
        ASSERT_NE(e, nullptr);
        ASSERT_GT(liveParticles(e), 2u);
        const Image image = draw(e);
        const Coverage c = coverageOf(image);
        ASSERT_GT(c.maxY - c.minY, kSize / 8) << "the trails do not rise";
        // The rows through the middle of the bands: every run at least the
        // width, and most of them the width (bands may overlap).
        std::vector<u32> runs(kSize + 1, 0);
        u32 total = 0;
        for (u32 y = c.minY + (c.maxY - c.minY) / 3; y <= c.maxY - (c.maxY - c.minY) / 3; ++y)
            for (u32 x = 0, run = 0; x <= image.width; ++x) {
                if (x < image.width && image.at(x, y)[0] > 16) {
                    ++run;
                    continue;
                }
                if (run == 0) continue;
                ++runs[run];
                ++total;
                EXPECT_GE(run, k.lo) << "row " << y << " ends a run at " << x;
                run = 0;
            }
        const u32 usual = static_cast<u32>(std::max_element(runs.begin(), runs.end()) - runs.begin());
        EXPECT_GE(usual, k.lo);
        EXPECT_LE(usual, k.hi);
        EXPECT_GT(total, 4u) << "no band crossed";
        if (k.picture) {
            EXPECT_TRUE(matchesReference(k.picture, image, 3, 8));
        }
        for (f32& t : e->mTransparency) t = 0.0f;
    }
}

// The brightest pixel of a channel.
struct Peak {
    f32 x = 0, y = 0;
};
Peak peakOf(const Image& image, u32 channel) {
    Peak p;
    s32 best = -1;
    for (u32 y = 0; y < image.height; ++y)
        for (u32 x = 0; x < image.width; ++x) {
            const u8* q = image.at(x, y);
            // The channel over the other two: the element's own colour.
            const s32 v = 2 * q[channel] - q[(channel + 1) % 3] - q[(channel + 2) % 3];
            if (v > best) best = v, p.x = static_cast<f32>(x), p.y = static_cast<f32>(y);
        }
    return p;
}

// A lens-flare block: elements of (colour, size, place along the flare's
// line), a depth per primitive, no fade, no edge margin.
struct FlareElement {
    u32 colour;
    f32 size, along;
};
Bytes flareBlock(const std::vector<FlareElement>& elements) {
    Bytes p(cParticleGeneratorLensFlare::kElementBase + 32 * elements.size() + 16, 0);
    p[3] = 1;  // added to what is behind: the soft spot shows
    put32(p, 4, 1);
    putF(p, 0x20, 1.0f);
    putF(p, 0x28, 1.0f);
    put16(p, 64, static_cast<u16>(elements.size() | (4u << 8)));
    putText(p, 160, kSpotPattern);
    putText(p, 224, kSpotTexture);
    for (size_t i = 0; i < elements.size(); ++i) {
        const size_t at = cParticleGeneratorLensFlare::kElementBase + 32 * i;
        put32(p, at + 4, elements[i].colour);
        putF(p, at + 16, elements[i].size);
        putF(p, at + 20, elements[i].along);
        put16(p, at + 8, 8);  // pivoted at the pattern's centre
        put16(p, at + 10, 8);
    }
    return p;
}

TEST_F(EffectFamiliesGl, LensFlaresLineUpThroughTheScreenCentre) {
    EntryDesc s;
    s.kind = 7;
    s.capacity = 1;
    s.run = 1;
    s.repeat = 1;
    s.motion = 0;
    // The effects' screen is the target: a size of 1 is a pattern texel a
    // pixel.
    fx->mDefaultScreenSize[0] = fx->mDefaultScreenSize[1] = kSize;
    uEffect* e = play(listFile(s, flareBlock({{kOrange, 1.0f, 0.0f}, {kBlue, 0.5f, 0.5f}, {kGreen, 0.75f, 1.3f}})), 2);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(liveParticles(e), 1u);
    const Image image = drawEffect(e, {0.5f, 0.4f, -2.5f, 1.0f}, {0.5f, 0.4f, 0.0f, 1.0f});
    // The brightest pixel of each element's own channel: the blue one at
    // the centre, the orange (red) one at the source, the green one beyond
    // the centre on the far side, all on one line.
    const Peak red = peakOf(image, 0), green = peakOf(image, 1), blue = peakOf(image, 2);
    EXPECT_NEAR(blue.x, kSize / 2.0f, 1.5f);
    EXPECT_NEAR(blue.y, kSize / 2.0f, 1.5f);
    EXPECT_LT(red.x, blue.x - 8);
    EXPECT_GT(red.y, blue.y + 8) << "the source is below the centre";
    EXPECT_GT(green.x, blue.x + 8);
    EXPECT_LT(green.y, blue.y - 8);
    // (green - blue) is 0.8 / 0.5 of (blue - red).
    EXPECT_NEAR(green.x - blue.x, 1.6f * (blue.x - red.x), 2.0f);
    EXPECT_NEAR(green.y - blue.y, 1.6f * (blue.y - red.y), 2.0f);
    EXPECT_TRUE(matchesReference("gl_effect_fam_lens_flare", image, 3, 8));
}

// A polygon-strip block: a ribbon through each particle's last `points`
// places of the width across +X, facing +Z, its colour running from the
// head's to the tail's.
Bytes polygonStripBlock(u32 head, u32 tail, u32 points, f32 width) {
    Bytes p(cParticleGeneratorPolygonStrip::kParamBytes + 16, 0);
    putText(p, 112, kSpotTexture);
    putParticleHead(p, head);
    p[0x170] = static_cast<u8>(points);
    p[0x171] = 1;  // no columns
    p[0x173] = 1;  // a place a step
    put16(p, 0x174, 0x600);  // cross axis +X, facing +Z
    putF(p, 0x17C, 0.5f);  // pivoted at the middle of the width
    put32(p, 0x180, tail);
    put32(p, 0x184, tail);
    putF(p, 0x1C0, width);
    return p;
}

// Polygon strips: each particle, spread along X and rising, draws a flat
// ribbon through its recent places, face on to the camera along +Z,
// orange at the head and blue at the tail.
TEST_F(EffectFamiliesGl, PolygonStripsAreFlatRibbonsThroughTheirPlaces) {
    EntryDesc s;
    s.kind = 15;
    s.capacity = 4;
    s.spread = 0.6f;
    s.speed = 0.05f;
    uEffect* e = play(listFile(s, polygonStripBlock(kOrange, kBlue, 8, 0.12f)), 14);
    ASSERT_NE(e, nullptr);
    ASSERT_GT(liveParticles(e), 2u);
    const Image image = draw(e);
    const Coverage c = coverageOf(image);
    EXPECT_GT(c.pixels, 40u) << "the ribbons have no area";
    EXPECT_GT(c.maxY - c.minY, kSize / 8) << "the ribbons do not rise";
    EXPECT_TRUE(matchesReference("gl_effect_fam_polygon_strip", image, 3, 8));
}

// The families that draw through the GPU particle system.
using EffectGpuFamiliesGl = EntryGpuPictureFixture;

// A point block: points of the colour at level 1.
Bytes pointBlock(u32 colour, f32 size) {
    Bytes p(0x60, 0);
    p[3] = 6;
    putF(p, 0x20, 1.0f);
    putF(p, 0x28, size);
    put32(p, 0x48, colour);
    put32(p, 0x4C, colour);
    return p;
}

// Points: each particle, spread along X and rising, a single pixel.
TEST_F(EffectGpuFamiliesGl, PointsRiseAsAColumnOfSinglePixels) {
    EntryDesc s;
    s.kind = 22;
    s.spread = 0.4f;
    uEffect* e = play(listFile(s, pointBlock(kOrange, 1.0f)), 16);
    ASSERT_NE(e, nullptr);
    ASSERT_GT(liveParticles(e), 8u);
    const Image image = drawGpu(e);
    const Coverage c = coverageOf(image);
    EXPECT_GE(c.pixels, 8u) << "the points are not drawn";
    EXPECT_GT(c.maxY - c.minY, kSize / 8) << "the points do not rise";
    // Points, not lines between them: no run of lit pixels along a row.
    u32 longest = 0;
    for (u32 y = 0; y < image.height; ++y)
        for (u32 x = 0, run = 0; x < image.width; ++x) {
            run = image.at(x, y)[0] > 16 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    EXPECT_LE(longest, 2u) << "the points are joined into lines";
    EXPECT_TRUE(matchesReference("gl_effect_fam_points", image, 3, 8));
}

}  // namespace effect_families_gl_test
