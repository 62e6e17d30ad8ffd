// The particle generator families that draw model pieces or nothing at
// all, on the GL back end: an effect list of one entry written by the
// effect-list writer, played by an effect unit at the origin and drawn
// through the primitive system against the black clear. Model particles
// show their primitive of the entry's model (the content's medal) where
// their place and size put it; hit spheres and the particles of a plain
// effect unit's custom entry are not drawn at all.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/effect/cParticleGeneratorCustom.h"
#include "engine/effect/cParticleGeneratorHit.h"
#include "engine/effect/cParticleGeneratorModel.h"
#include "engine/render/glimages/tests/EntryPictureFixture.h"

namespace effect_models_gl_test {

using namespace effectentry;
using glrender::Image;

constexpr u32 kPicture = EntryPictureFixture::kPictureSize;

// Where a point of the plane z = 0 lands in the fixture's picture: the
// eye 2.5 in front of (0, 0.4, 0), a vertical field of 0.8 radians.
f32 pixelsPerUnit() { return kPicture * 0.5f / (2.5f * std::tan(0.4f)); }
f32 columnOf(f32 x) { return kPicture * 0.5f + x * pixelsPerUnit(); }
f32 rowOf(f32 y) { return kPicture * 0.5f - (y - 0.4f) * pixelsPerUnit(); }

// The center's medal: a flat disc of radius 0.3 about (0, 0, -0.05), from
// y = 0 to y = 0.1, its one primitive in group 0.
constexpr const char* kMedalArchive = "arch\\ct\\payout";
constexpr const char* kMedal = "chr\\obj\\coin\\mod\\coin";

class EffectModelsGl : public EntryPictureFixture {
protected:
    void SetUp() override {
        EntryPictureFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        medals = resources->getResource(&rArchive::DTI, kMedalArchive, sResource::REQ_LOAD_NOW);
        ASSERT_NE(medals, nullptr) << "the medal's archive is not built";
    }
    void releaseTaken() override {
        EntryPictureFixture::releaseTaken();
        if (medals) resources->releaseResource(medals);
        medals = nullptr;
    }
    cResource* medals = nullptr;
};

// A model block: the medal's group 0 at unit scale vector, the given size,
// white, no rotation.
Bytes modelBlock(f32 size) {
    Bytes p(cParticleGeneratorModel::kParamBytes + 0x40, 0);
    put16(p, 3, 6);
    putF(p, 0x20, 1.0f);
    putF(p, 0x28, size);
    put32(p, 72, 0xFFFFFFFFu);
    put32(p, 76, 0xFFFFFFFFu);
    putText(p, 80, kMedal);
    for (u32 axis = 0; axis < 3; ++axis) putF(p, 144 + 8 * axis, 1.0f);
    put32(p, 256, 6u << 4);  // group 0, no range, no orientation
    return p;
}

// One particle at the origin: the medal, scaled by the particle's size
// about it, seen from in front and a little above: its top face shows as a
// flat ellipse whose far edge is the outline's top, the near edge of its
// base the outline's bottom, the rim at its widest the sides.
TEST_F(EffectModelsGl, ModelParticlesShowTheirPrimitiveAtTheirPlaceAndSize) {
    struct Case {
        f32 size;
        const char* picture;
    } cases[] = {{1.0f, "gl_effect_fam_model"}, {0.5f, nullptr}, {1.6f, nullptr}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.size);
        EntryDesc s;
        s.kind = 5;
        s.capacity = 1;
        s.run = 1;
        s.repeat = 1;
        s.motion = 0;
        uEffect* e = play(listFile(s, modelBlock(k.size)), 2);
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(liveParticles(e), 1u);
        const Image image = draw(e);
        const Coverage c = coverageOf(image);
        ASSERT_GT(c.pixels, 20u) << "no model drawn";
        // A point (y, distance from the eye) on the row, and the focal
        // length in pixels.
        const f32 f = pixelsPerUnit() * 2.5f, m = k.size;
        auto row = [&](f32 y, f32 z) { return kPicture * 0.5f - (y - 0.4f) * f / (z + 2.5f); };
        const f32 near = (-0.05f - 0.3f) * m, far = (-0.05f + 0.3f) * m, middle = -0.05f * m;
        EXPECT_NEAR(static_cast<f32>(c.minY), row(0.1f * m, far), 1.5f);
        EXPECT_NEAR(static_cast<f32>(c.maxY + 1), row(0.0f, near), 1.5f);
        EXPECT_NEAR(static_cast<f32>(c.minX), kPicture * 0.5f - 0.3f * m * f / (middle + 2.5f), 1.5f);
        EXPECT_NEAR(static_cast<f32>(c.maxX + 1), kPicture * 0.5f + 0.3f * m * f / (middle + 2.5f), 1.5f);
        // Filled, not an outline.
        EXPECT_GT(c.pixels * 10, 7 * (c.maxX - c.minX + 1) * (c.maxY - c.minY + 1));
        if (k.picture) {
            EXPECT_TRUE(matchesReference(k.picture, image, 3, 8));
        }
        for (f32& t : e->mTransparency) t = 0.0f;
    }
}

// A model particle with a texture scroll that starts half a texture back
// in u and v and does not move: the medal's first texture channel is drawn
// with its coordinates moved by the particle's offset. The content's
// material shows its coordinates as colour (u red, v green), so the medal's
// green falls by half of full, its blue stays, and its red falls by no
// more than half.
TEST_F(EffectModelsGl, ModelParticlesMoveTheirTextureByTheirOffsets) {
    EntryDesc s;
    s.kind = 5;
    s.capacity = 1;
    s.run = 1;
    s.repeat = 1;
    s.motion = 0;
    const Bytes plain = modelBlock(1.0f);
    Bytes scrolled = plain;
    const u32 scroll = cParticleGeneratorModel::kParamBytes;
    put16(scrolled, 308, static_cast<u16>(scroll));
    putF(scrolled, scroll + 0x00, -0.5f);  // u
    putF(scrolled, scroll + 0x08, -0.5f);  // v
    putF(scrolled, scroll + 0x20, 1.0f);  // no decay to speak of: no speed
    u32 colours[2][3] = {};
    u32 counts[2] = {};
    Image shifted;
    for (u32 k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        uEffect* e = play(listFile(s, k ? scrolled : plain), 2);
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(liveParticles(e), 1u);
        const Image image = draw(e);
        for (u32 y = 0; y < image.height; ++y)
            for (u32 x = 0; x < image.width; ++x) {
                const u8* px = image.at(x, y);
                if (px[0] <= 16 && px[1] <= 16 && px[2] <= 16) continue;
                for (u32 c = 0; c < 3; ++c) colours[k][c] += px[c];
                ++counts[k];
            }
        if (k) shifted = image;
        for (f32& t : e->mTransparency) t = 0.0f;
    }
    ASSERT_GT(counts[0], 20u);
    ASSERT_EQ(counts[1], counts[0]) << "the offset moves the colour, not the medal";
    const f32 n = static_cast<f32>(counts[0]);
    auto mean = [&](u32 k, u32 c) { return static_cast<f32>(colours[k][c]) / n; };
    EXPECT_NEAR(mean(0, 1) - mean(1, 1), 127.5f, 2.0f) << "green";
    EXPECT_NEAR(mean(1, 2), mean(0, 2), 1.0f) << "blue";
    EXPECT_LE(mean(0, 0) - mean(1, 0), 128.0f) << "red";
    EXPECT_TRUE(matchesReference("gl_effect_fam_model_uv_offset", shifted, 3, 8));
}

// A hit block: spheres of radius 0.2 growing by 0.05 a step up to 0.5.
Bytes hitBlock() {
    Bytes p(cParticleGeneratorHit::kParamBytes + 16, 0);
    putParticleHead(p, 0xFFFFFFFFu);
    putF(p, 0x40, 0.2f);
    putF(p, 0x44, 0.3f);
    putF(p, 0x48, 0.05f);
    return p;
}

// A custom block: what the base reads and a white colour range, in the
// block size the list reads for the kind.
Bytes customBlock() {
    Bytes p(0x180, 0);
    putParticleHead(p, 0xFFFFFFFFu);
    put32(p, 0x48, 0xFFFFFFFFu);
    put32(p, 0x4C, 0xFFFFFFFFu);
    return p;
}

// Hit spheres are kept, not drawn: the particles live and their radii grow
// step by step to the maximum, and the picture stays the clear. The custom
// entry of a plain effect unit emits particles that end at their first step
// and draws nothing either.
TEST_F(EffectModelsGl, HitSpheresAndPlainCustomParticlesDrawNothing) {
    EntryDesc s;
    s.capacity = 8;
    s.spread = 0.4f;
    s.kind = 11;
    uEffect* hit = play(listFile(s, hitBlock()), 4);
    ASSERT_NE(hit, nullptr);
    ASSERT_GT(liveParticles(hit), 2u);
    const auto* first = static_cast<const cParticleGeneratorHit::Particle*>(hit->getGenerators()->mpFirst);
    ASSERT_NE(first, nullptr);
    // The oldest sphere has stepped once a frame, its first frame included.
    EXPECT_NEAR(first->mBaseHitRadius, 0.4f, 1e-5f);
    EXPECT_FLOAT_EQ(first->mHitRadiusMax, 0.5f);
    for (u32 k = 0; k < 6; ++k) {
        hit->move();
        hit->movePassC();
        hit->movePassB();
    }
    EXPECT_FLOAT_EQ(first->mBaseHitRadius, 0.5f) << "the radius stops at the maximum";
    EXPECT_EQ(coverageOf(draw(hit)).pixels, 0u) << "a hit sphere is drawn";
    for (f32& t : hit->mTransparency) t = 0.0f;

    s.kind = 16;
    uEffect* custom = play(listFile(s, customBlock()), 4);
    ASSERT_NE(custom, nullptr);
    EXPECT_GT(static_cast<const cParticleGeneratorCustom*>(custom->getGenerators())->mSpawned, 2u);
    EXPECT_EQ(liveParticles(custom), 0u) << "a plain effect unit keeps custom particles";
    EXPECT_EQ(coverageOf(draw(custom)).pixels, 0u) << "a custom particle is drawn";
}

}  // namespace effect_models_gl_test
