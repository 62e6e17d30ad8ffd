// Filter and light particle colours: brightness splits of colours above 1,
// the fade of the colour, neutral and fade members, the growing range, and
// the light particle's mode words.

#include <gtest/gtest.h>

#include "engine/effect/ParticleFilterColor.h"

using namespace ParticleFilterColor;

namespace {

// Everything not set here is zero, so the particle has no colour or intensity of its own until a
// test sets mFlags.
FilterParticle particle() {
    FilterParticle p{};
    p.mBufferSelect = ParticleRecord::SELECT_PREVIOUS;  // current slot 0
    return p;
}

void expectColour(const VxVector4& c, f32 r, f32 g, f32 b, f32 a) {
    EXPECT_FLOAT_EQ(c.x, r);
    EXPECT_FLOAT_EQ(c.y, g);
    EXPECT_FLOAT_EQ(c.z, b);
    EXPECT_FLOAT_EQ(c.w, a);
}

TEST(FilterColorTest, BrightColourFadesItsBrightnessAndItsShare) {
    FilterColorSettings s;
    s.mFilterColorA = {2.0f, 1.0f, 0.5f, 1.0f};
    s.mRangeStart[0] = 3.0f;
    s.mRangeStart[1] = 8.0f;
    FilterParticle p = particle();
    // The init writes both copies, so a blend between them is valid from the first frame. The step
    // below writes only the current one.
    initFilterParticleColor(p, s, 1.0f);
    for (u32 b = 0; b < 2; ++b) {
        expectColour(p.mFilterColor[b], 2.0f, 1.0f, 0.5f, 1.0f);
        EXPECT_FLOAT_EQ(p.mFilterRange[b][0], 3.0f);
        EXPECT_FLOAT_EQ(p.mFilterRange[b][1], 8.0f);
        EXPECT_FLOAT_EQ(p.mFilterRange[b][2], 0.0f);
        EXPECT_FLOAT_EQ(p.mFilterFade[b], 1.0f);
    }
    stepFilterParticleColor(p, s, 0.5f);
    // The largest channel, 2, is the brightness and the shares are 1, 0.5 and 0.25. At fade 0.5
    // the brightness goes halfway to 1, giving 1.5, and the shares are halved, so red is 1.5 * 0.5
    // = 0.75 and blue 1.5 * 0.125 = 0.1875.
    expectColour(p.mFilterColor[0], 0.75f, 0.375f, 0.1875f, 0.5f);
    expectColour(p.mFilterColor[1], 2.0f, 1.0f, 0.5f, 1.0f);  // the previous copy stays
    EXPECT_FLOAT_EQ(p.mFilterFade[0], 0.5f);
}

TEST(FilterColorTest, OwnColourBytesAndIntensity) {
    FilterParticle p = particle();
    const VxVector4 settings{2.0f, 1.0f, 0.5f, 0.25f};
    expectColour(resolveHdrColorAlpha(p, settings), 2.0f, 1.0f, 0.5f, 0.25f);
    p.mFlags = FilterParticle::OWN_INTENSITY;
    p.mVertexValueF = 4.0f;
    // The particle's intensity 4 replaces the brightness 2 of the settings: the shares 1, 0.5 and
    // 0.25 times 4 give 4, 2 and 1. Alpha is not touched.
    expectColour(resolveHdrColorAlpha(p, settings), 4.0f, 2.0f, 1.0f, 0.25f);
    // This assignment also clears OWN_INTENSITY, so the brightness is again the 2 of the settings.
    p.mFlags = FilterParticle::OWN_COLOR;
    p.mTrackColor[0] = 255;
    p.mTrackColor[3] = 51;
    // The bytes are fractions of 255: red is 255 / 255 * 2 = 2 and alpha 51 / 255 = 0.2.
    expectColour(resolveHdrColorAlpha(p, settings), 2.0f, 0.0f, 0.0f, 0.2f);
    expectColour(resolveHdrColor(p, settings), 2.0f, 0.0f, 0.0f, 0.0f);
}

TEST(FilterColorTest, NeutralByBlendKind) {
    FilterParticle p = particle();
    FilterColorSettings s;
    s.mFilterColorA = {0.2f, 0.4f, 0.6f, 1.0f};
    // Fade 0 must give the colour that leaves the picture unchanged under the blend kind: 0.5 for
    // kinds 0 and 3, and 1 for 8 and 9. Kind 0 keeps 0.5 even at full fade, while kind 1 fades to
    // black, 0.2 * 0.5 = 0.1.
    struct Case {
        u8 kind;
        f32 fade;
        f32 r;
    } cases[] = {{0, 1.0f, 0.5f}, {0, 0.0f, 0.5f}, {8, 0.0f, 1.0f}, {9, 0.0f, 1.0f},
                 {3, 0.0f, 0.5f}, {3, 1.0f, 0.2f}, {1, 0.5f, 0.1f}};
    for (const Case& c : cases) {
        s.mFilterKind = c.kind;
        const VxVector4 v = computeFilterColor(p, s, c.fade);
        EXPECT_FLOAT_EQ(v.x, c.r) << int{c.kind} << " " << c.fade;
        EXPECT_FLOAT_EQ(v.w, 0.0f);
    }
    s.mFilterKind = 8;
    initFilterParticleNeutral(p, s, 0.0f);
    expectColour(p.mFilterColor[1], 1.0f, 1.0f, 1.0f, 0.0f);
}

TEST(FilterColorTest, GrowingRangeStopsAtZeroAndKeepsOuterAboveInner) {
    FilterColorSettings s;
    s.mFilterFlags = FilterColorSettings::RANGE_GROWS;
    s.mRangeStart[0] = 1.0f;
    s.mRangeStart[1] = 1.5f;
    // The inner value runs 1, 0.25, 0 and the outer 1.5, 0.5, 0. Both would be -0.5 after the
    // second step and are held at 0.
    s.mRangeGrowth[0] = -0.75f;
    s.mRangeGrowth[1] = -1.0f;
    FilterParticle p = particle();
    initFilterParticleColor2(p, s, 1.0f);
    const f32 want[][2] = {{0.25f, 0.5f}, {0.0f, 0.0f}, {0.0f, 0.0f}};
    for (const auto& w : want) {
        // Flipping both bits swaps the current and previous copies, as a new frame does. The step
        // grows the range from the previous copy, so without the swap it would start from 1 and
        // 1.5 each time.
        p.mBufferSelect ^= ParticleRecord::SELECT_CURRENT | ParticleRecord::SELECT_PREVIOUS;
        stepFilterParticleColor2(p, s, 1.0f);
        EXPECT_FLOAT_EQ(p.mFilterRange[p.current()][0], w[0]);
        EXPECT_FLOAT_EQ(p.mFilterRange[p.current()][1], w[1]);
    }
    // Without the flag the range stays.
    s.mFilterFlags = 0;
    // The planted 9 would be overwritten if the step still wrote the range.
    p.mFilterRange[p.current()][0] = 9.0f;
    stepFilterParticleColor2(p, s, 1.0f);
    EXPECT_FLOAT_EQ(p.mFilterRange[p.current()][0], 9.0f);
}

TEST(FilterColorTest, FadeMembersByOptions) {
    FilterFadeSettings s;
    s.mFadeColor = {0.5f, 1.0f, 0.0f, 0.8f};
    s.mRangeExtra = 4.0f;
    struct Case {
        u32 options;
        VxVector4 colour;
        f32 extra;
    } cases[] = {
        {0, {0.5f, 1.0f, 0.0f, 0.8f}, 4.0f},  // the fade leaves the colour alone
        {FilterFadeSettings::FADE_ALPHA | FilterFadeSettings::FADE_EXTRA, {0.5f, 1.0f, 0.0f, 0.4f}, 2.0f},
        {FilterFadeSettings::FADE_COLOR, {0.75f, 1.0f, 0.5f, 0.8f}, 4.0f},  // toward white
        {FilterFadeSettings::FADE_COLOR | 1, {0.25f, 0.5f, 0.0f, 0.8f}, 4.0f},  // toward black
    };
    // With fade 0.5 the colour 0.5 goes to 0.75 toward white or to 0.25 toward black, and alpha
    // 0.8 to 0.4.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        s.mFadeOptions = c.options;
        FilterParticle p = particle();
        initFilterParticleFade(p, s, 0.5f);
        expectColour(p.mFilterColor[1], c.colour.x, c.colour.y, c.colour.z, c.colour.w);
        EXPECT_FLOAT_EQ(p.mFilterRange[1][2], c.extra);
        stepFilterParticleFade(p, s, 0.25f);
        // The step fades from the settings, not from the value the init left: 4 * 0.25 = 1, where
        // fading the 2 again would give 0.5.
        EXPECT_FLOAT_EQ(p.mFilterRange[0][2], (c.options & FilterFadeSettings::FADE_EXTRA) ? 1.0f : 4.0f);
    }
}

TEST(FilterColorTest, LightModeWords) {
    // The sub kind is the low four bits of the second byte of flags2, so 0xF300 gives 3 and the
    // upper bits drop out. Bit 0x10 of flags1 sets the solid flag and its factor; bit 0x2 changes
    // the mode code.
    struct Case {
        u32 flags1, flags2;
        u8 sub, solid;
        u32 code;
        f32 factor;
    } cases[] = {{0x10, 0x0500, 5, 1, 72, 1.0f}, {0x2, 0xF300, 3, 0, 66, 0.0f}, {0x0, 0, 0, 0, 72, 0.0f}};
    for (const Case& c : cases) {
        LightParticleMode m;
        initLightParticleMode(m, c.flags1, c.flags2);
        EXPECT_EQ(m.mLightSubKind, c.sub);
        EXPECT_EQ(m.mLightSolid, c.solid);
        EXPECT_EQ(m.mLightModeCode, c.code);
        EXPECT_FLOAT_EQ(m.mLightSolidFactor, c.factor);
    }
}

}  // namespace
