// The colour-correction filter and its corrector kinds: the kinds' matrices,
// their composition, the fade setters and the passes it records.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/VxPropertyList.h"
#include "engine/postfx/tests/FilterFixture.h"
#include "engine/postfx/uColorCorrectFilter.h"
#include "engine/render/device/Scene.h"

namespace {

using CP = uColorCorrectFilter::CorrectorParam;

// Builds a corrector record for one kind. The default factors suit the calls that name only the
// type, such as the negative, kind 16.
CP kind(u32 type, VxVector4 f = {0.5f, 0.5f, 0.5f, 0.0f}, VxVector4 g = {1.0f, 1.0f, 1.0f, 0.0f}) {
    CP c;
    c.mType = type;
    c.mFactor = f;
    c.mFactor2 = g;
    return c;
}

// (r, g, b, 1) x m.
VxVector4 apply(const VxMatrix& m, VxVector4 c) {
    VxVector4 out;
    f32* o = &out.x;
    // A colour is a row vector, so row 3 of the matrix is the offset. It is added whole and c.w is
    // not read, which lets the additive kinds work on colours whose w is 0. In a product A x B the
    // colour therefore meets A first.
    for (int j = 0; j < 4; ++j) o[j] = c.x * m.m[0][j] + c.y * m.m[1][j] + c.z * m.m[2][j] + m.m[3][j];
    return out;
}

void expectMatrix(const VxMatrix& a, const VxMatrix& b, f32 tolerance, const char* what) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(a.m[i][j], b.m[i][j], tolerance) << what << " [" << i << "][" << j << "]";
}

void expectColour(const VxVector4& c, f32 r, f32 g, f32 b, const char* what) {
    EXPECT_NEAR(c.x, r, 1e-5f) << what;
    EXPECT_NEAR(c.y, g, 1e-5f) << what;
    EXPECT_NEAR(c.z, b, 1e-5f) << what;
}

class ColorCorrectTest : public filtertest::FilterFixture {
protected:
    // Colour correction needs no extra part of the scene, hence no flags.
    void sceneOf() { sceneView(64, 32, 0); }
};

}  // namespace

TEST(ColorCorrectorKinds, NeutralSettingsAndOutOfRangeKinds) {
    const VxMatrix identity = vxIdentity();
    struct Case {
        u32 type;
        VxVector4 f, g;
    };
    // The neutral factor depends on the kind: 0.5 where the setting swings both ways, 1 for the
    // scale of kind 8, 0 for the offset of kind 22, and 0 with a second factor of 1 for a pair of
    // levels. Kinds 19, 20 and 21 are neutral at the unit vector of red, green and blue. Kinds 0
    // and 24 lie outside the range and give the identity whatever their factors are.
    const Case neutral[] = {
        {1, {0.5f, 0, 0, 0}, {1, 1, 1, 0}},        {2, {0.5f, 0.5f, 0.5f, 0}, {1, 1, 1, 0}},
        {4, {0.5f, 0.5f, 0.5f, 0}, {1, 1, 1, 0}},  {5, {0.5f, 0, 0, 0}, {1, 1, 1, 0}},
        {6, {0.5f, 0.5f, 0.5f, 0}, {1, 1, 1, 0}},  {8, {1, 1, 1, 0}, {1, 1, 1, 0}},
        {10, {0, 0, 0, 0}, {1, 1, 1, 0}},          {12, {0, 0, 0, 0}, {1, 1, 1, 0}},
        {14, {0.5f, 0, 0, 0}, {1, 1, 1, 0}},       {15, {0.5f, 0, 0, 0}, {1, 1, 1, 0}},
        {19, {1, 0, 0, 0}, {1, 1, 1, 0}},          {20, {0, 1, 0, 0}, {1, 1, 1, 0}},
        {21, {0, 0, 1, 0}, {1, 1, 1, 0}},          {22, {0, 0, 0, 0}, {1, 1, 1, 0}},
        {23, {0, 0, 0, 0}, {1, 1, 1, 0}},          {0, {0.2f, 0.3f, 0.4f, 0}, {1, 1, 1, 0}},
        {24, {0.2f, 0.3f, 0.4f, 0}, {1, 1, 1, 0}},
    };
    for (const Case& c : neutral) {
        const std::string what = "kind " + std::to_string(c.type);
        expectMatrix(kind(c.type, c.f, c.g).buildMatrix(), identity, 1e-6f, what.c_str());
    }
    // The luminance kinds at neutral: A x B, not quite the identity.
    for (const Case& c : {Case{3, {0.5f, 0, 0, 0}, {1, 1, 1, 0}}, Case{7, {0.5f, 0, 0, 0}, {1, 1, 1, 0}},
                          Case{9, {1, 0, 0, 0}, {1, 1, 1, 0}}, Case{11, {0, 0, 0, 0}, {1, 1, 1, 0}},
                          Case{13, {0, 0, 0, 0}, {1, 1, 1, 0}}}) {
        // The tolerance of 2e-5 is smaller than the gap between these values and 1, which is at
        // least 9e-5. A kind that returned the exact identity here would fail as well.
        const VxMatrix m = kind(c.type, c.f, c.g).buildMatrix();
        EXPECT_NEAR(m.m[0][0], 0.99991f, 2e-5f) << c.type;
        EXPECT_NEAR(m.m[1][1], 0.99961f, 2e-5f) << c.type;
        EXPECT_NEAR(m.m[2][2], 1.00048f, 2e-5f) << c.type;
    }
}

TEST(ColorCorrectorKinds, WhatTheKindsDoToColours) {
    const VxVector4 red = {1, 0, 0, 1}, white = {1, 1, 1, 1};
    // A factor of 1 doubles the distance from middle grey: (0.25 - 0.5) * 2 + 0.5 = 0 and (0.75 -
    // 0.5) * 2 + 0.5 = 1, while 0.5 stays where it is.
    expectColour(apply(kind(2, {1, 1, 1, 0}).buildMatrix(), {0.25f, 0.75f, 0.5f, 1}), 0.0f, 1.0f, 0.5f, "contrast");
    // Each channel has its own factor: 0 takes red down to black and 1 takes it up to full, while
    // the channels at 0.5 pass unchanged.
    expectColour(apply(kind(6, {0, 0.5f, 0.5f, 0}).buildMatrix(), {0.7f, 0.7f, 0.7f, 1}), 0.0f, 0.7f, 0.7f, "dark");
    expectColour(apply(kind(6, {1, 0.5f, 0.5f, 0}).buildMatrix(), {0.7f, 0.7f, 0.7f, 1}), 1.0f, 0.7f, 0.7f, "bright");
    // Inverting twice gives the colour back, 1 - (1 - x) = x, so the matrix times itself must be
    // the identity.
    const VxMatrix negative = kind(16).buildMatrix();
    expectMatrix(vxMul(negative, negative), vxIdentity(), 1e-6f, "negative twice");
    // The factors are weights divided by their sum. Equal weights give (0.3 + 0.6 + 0.9) / 3 =
    // 0.6, and a red weight of 2 alone gives 2 * 0.3 / 2 = 0.3 rather than twice the red.
    expectColour(apply(kind(18, {1, 1, 1, 0}).buildMatrix(), {0.3f, 0.6f, 0.9f, 1}), 0.6f, 0.6f, 0.6f, "average");
    expectColour(apply(kind(18, {2, 0, 0, 0}).buildMatrix(), {0.3f, 0.6f, 0.9f, 1}), 0.3f, 0.3f, 0.3f, "red only");
    // The factor maps to an angle of (f - 0.5) * 360 degrees. 1/6 gives -120, which turns red into
    // blue, and 5/6 gives +120, which turns it into green.
    expectColour(apply(kind(1, {1.0f / 6.0f, 0, 0, 0}).buildMatrix(), red), 0.0f, 0.0f, 1.0f, "hue -120");
    expectColour(apply(kind(1, {5.0f / 6.0f, 0, 0, 0}).buildMatrix(), red), 0.0f, 1.0f, 0.0f, "hue +120");
    expectColour(apply(kind(14, {0, 0, 0, 0}).buildMatrix(), white), 240.0f / 255.0f, 200.0f / 255.0f, 145.0f / 255.0f,
                 "sepia");
    expectColour(apply(kind(22, {0.1f, 0.2f, 0.3f, 0}).buildMatrix(), {0.5f, 0.5f, 0.5f, 1}), 0.6f, 0.7f, 0.8f, "add");
    // Output levels squeeze 0..1 into the range from low to high: 0.2 + 0.5 * (0.6 - 0.2) = 0.4.
    // The input levels below do the reverse and stretch that range to 0..1: (0.4 - 0.2) / (0.6 -
    // 0.2) = 0.5.
    expectColour(apply(kind(12, {0.2f, 0, 0, 0}, {0.6f, 1, 1, 0}).buildMatrix(), {0.5f, 0.5f, 0.5f, 1}), 0.4f, 0.5f,
                 0.5f, "output levels");
    expectColour(apply(kind(10, {0.2f, 0, 0, 0}, {0.6f, 1, 1, 0}).buildMatrix(), {0.4f, 0.5f, 0.5f, 1}), 0.5f, 0.5f,
                 0.5f, "input levels");
    // Levels that meet stay finite: the channel is left as it is.
    const VxMatrix met = kind(10, {0.4f, 0, 0, 0}, {0.4f, 1, 1, 0}).buildMatrix();
    expectColour(apply(met, {0.3f, 0.5f, 0.5f, 1}), 0.3f, 0.5f, 0.5f, "levels met");
    const VxMatrix lumaMet = kind(11, {0.4f, 0, 0, 0}, {0.4f, 0, 0, 0}).buildMatrix();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_TRUE(std::isfinite(lumaMet.m[i][j]));
}

TEST(ColorCorrectorKinds, CompositionInIndexOrderSkippingDisabledAndNone) {
    const CP add = kind(22, {0.5f, 0, 0, 0}), scale = kind(8, {0.5f, 1, 1, 0});
    // Were it not skipped, this negative would invert the result. The record of kind 0 likewise
    // carries factors of 0.9, which would show in the sum if they were used.
    CP off = kind(16);
    off.mEnable = false;
    const CP none = kind(0, {0.9f, 0.9f, 0.9f, 0});
    const CP* addThenScale[] = {&add, &off, &none, &scale};
    const CP* scaleThenAdd[] = {&scale, &add};
    const VxVector4 grey = {0.2f, 0.2f, 0.2f, 1};
    // The order matters: (0.2 + 0.5) * 0.5 = 0.35 when the offset comes first, and 0.2 * 0.5 + 0.5
    // = 0.6 when the scale does.
    expectColour(apply(uColorCorrectFilter::composeMatrix(addThenScale, 4), grey), 0.35f, 0.2f, 0.2f, "add first");
    expectColour(apply(uColorCorrectFilter::composeMatrix(scaleThenAdd, 2), grey), 0.6f, 0.2f, 0.2f, "scale first");

    uColorCorrectFilter filter;
    // The two slots are apart and the rest keep their defaults, so the result shows that untouched
    // slots change nothing. move() composes the slots into mParam.mMatrix.
    filter.mCorrector[3].mParam = add;
    filter.mCorrector[7].mParam = scale;
    filter.move();
    expectColour(apply(filter.mParam.mMatrix, grey), 0.35f, 0.2f, 0.2f, "filter");
    // The block's own records compose the same way.
    filter.mParam.mCorrectorParam[0] = scale;
    filter.mParam.mCorrectorParam[1] = add;
    // Replaces the matrix that move() left: multiplying onto it would not give 0.6.
    filter.mParam.buildMatrix();
    expectColour(apply(filter.mParam.mMatrix, grey), 0.6f, 0.2f, 0.2f, "block");
}

TEST(ColorCorrectorKinds, FadeSettersCurvesAndAssign) {
    uColorCorrectFilter filter;
    EXPECT_EQ(filter.mPriority, 26000u);
    ASSERT_NE(filter.mParam.mpToneMap, nullptr);
    struct Case {
        f32 start, end;
        u32 enabled;
    };
    // The fade is off only when both distances are zero bit for bit. -0.0f equals 0.0f as a float,
    // yet either distance at -0.0f leaves the fade on, so a plain comparison with 0 in the setters
    // would change this. The first case turns the fade on, so the second also shows that it is
    // turned off again.
    for (const Case c : {Case{10, 20, 1}, Case{0, 0, 0}, Case{-0.0f, 0, 1}, Case{0, -0.0f, 1}, Case{0, 5, 1}}) {
        filter.setStartZ(c.start);
        filter.setEndZ(c.end);
        EXPECT_EQ(filter.mParam.mAttenuationEnable, c.enabled) << c.start << " " << c.end;
    }
    VxHermiteCurve curve = uColorCorrectFilter::linearCurve();
    curve.mY[1] = 0.5f;
    VxPropertyList list;
    filter.registerProperties(&list);
    ASSERT_NE(list.findByName("ToneCurveRGB"), nullptr);
    ASSERT_NE(list.findByName("mCorrector"), nullptr);
    // Sets the curves of the channels together; the blue one and the getter are read back to see
    // the new value.
    filter.setToneCurveRGB(curve);
    EXPECT_EQ(filter.mParam.mToneCurveB.mY[1], 0.5f);
    EXPECT_EQ(filter.getToneCurveRGB().mY[1], 0.5f);

    uColorCorrectFilter::Param other;
    other.reset();
    other.mGamma = {2, 2, 2, 0};
    // Remembered before the assignment, which copies settings such as the gamma but must leave
    // this pointer alone.
    nDraw::Texture* own = filter.mParam.mpToneMap;
    filter.mParam.assign(other);
    EXPECT_EQ(filter.mParam.mGamma.x, 2.0f);
    EXPECT_EQ(filter.mParam.mpToneMap, own) << "the block keeps its own textures";
}

TEST_F(ColorCorrectTest, NeutralBlocksDrawNothingAndTheConstantsOfAPass) {
    sceneOf();
    uColorCorrectFilter filter;
    filter.move();
    // The next two calls take both ways in, the filter's own draw() and the pass function with an
    // explicit weight. Neither may record anything while the block is neutral.
    const u32 start = draw->getTagNum();
    filter.draw(draw.get());
    drawColorCorrectPass(draw.get(), &filter, &filter.mParam, 0.5f);
    EXPECT_EQ(draw->getTagNum(), start) << "neutral, whatever the weight";

    filter.mParam.mGamma = {2, 2, 2, 0};
    drawColorCorrectPass(draw.get(), &filter, &filter.mParam, 0.5f);
    auto d = drawTags(start);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0]->key, 22u << 27 | 26000u);
    const f32* gamma = block(uColorCorrectFilter::OBJ_GAMMA);
    ASSERT_NE(gamma, nullptr);
    // The weight moves the gamma from 1 towards its setting before the reciprocal is taken: 1 + (2
    // - 1) * 0.5 = 1.5. The weight is also handed over by itself in the last float of its block.
    EXPECT_FLOAT_EQ(gamma[0], 1.0f / 1.5f);
    EXPECT_FLOAT_EQ(block(uColorCorrectFilter::OBJ_WEIGHT)[3], 0.5f);
    EXPECT_EQ(draw->getBinding(uColorCorrectFilter::OBJ_PASS_VARIANT).mKey, 0x5CBDA7D4u);

    // The distance fade on the weight: the eye at the origin.
    filter.mParam.mGamma = {1, 1, 1, 0};
    // The gamma is neutral again, so the negative is what makes the filter draw. move() has to run
    // after the slot is set, because the pass uses the composed matrix.
    filter.mCorrector[0].mParam = kind(16);
    filter.move();
    struct Fade {
        f32 start, end, distance, weight;
        bool drawn;
    };
    // The weight is 1 up to the start, falls evenly to 0 at the end and stays there: at 15 between
    // 10 and 20 it is (20 - 15) / (20 - 10) = 0.5. With the start beyond the end there is no ramp:
    // 15 is past the end at 10 and gives 0, while 8 is before it and gives 1. The constants are
    // written for a weight of 0 too, or the block would still hold the weight of the case before.
    for (const Fade f : {Fade{10, 20, 5, 1.0f, true}, Fade{10, 20, 15, 0.5f, true}, Fade{10, 20, 25, 0.0f, true},
                         Fade{20, 10, 15, 0.0f, true}, Fade{20, 10, 8, 1.0f, true}}) {
        filter.setStartZ(f.start);
        filter.setEndZ(f.end);
        // With the eye at the origin, a position of -distance along z lies exactly that far away.
        filter.mParam.mPos = {0, 0, -f.distance, 0};
        filter.draw(draw.get());
        const f32* w = block(uColorCorrectFilter::OBJ_WEIGHT);
        ASSERT_NE(w, nullptr);
        EXPECT_FLOAT_EQ(w[3], f.weight) << f.start << " " << f.end << " " << f.distance;
    }
    const f32* m = block(uColorCorrectFilter::OBJ_MATRIX);
    ASSERT_NE(m, nullptr);
    // The negative as the shader gets it: a scale of -1 on the diagonal and, from float 12, the
    // offset row with 1, so that x becomes 1 - x.
    EXPECT_EQ(m[0], -1.0f);
    EXPECT_EQ(m[12], 1.0f);
    EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
    draw->setScene(nullptr);
}

TEST_F(ColorCorrectTest, CurvesAreBakedIntoTheToneMapFirst) {
    sceneOf();
    uColorCorrectFilter filter;
    VxHermiteCurve curve = uColorCorrectFilter::linearCurve();
    curve.mY[1] = 0.5f;
    // Only the green curve is bent, and that alone is enough for the filter to draw.
    filter.mParam.mToneCurveG = curve;
    const u32 start = draw->getTagNum();
    filter.draw(draw.get());
    EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
    // Three curve lines into the tone map (set 0, sort value 1000), then
    // the pass.
    const auto d = drawTags(start);
    ASSERT_EQ(d.size(), 4u);
    for (u32 i = 0; i < 3; ++i) {
        // The set number starts at bit 27 of the key, so set 0 leaves just the sort value. This
        // key is below that of the pass in set 22, which puts the lines ahead of the draw that
        // reads the tone map.
        EXPECT_EQ(d[i]->key, 1000u) << i;
        const auto* r = static_cast<const nDraw::DrawRecord*>(d[i]->record);
        EXPECT_EQ(r->count, 2u);
        EXPECT_EQ(r->renderState->colour[0]->getTexture(), filter.mParam.mpToneMap);
    }
    EXPECT_EQ(d[3]->key, 22u << 27 | 26000u);
    EXPECT_EQ(draw->getBinding(uColorCorrectFilter::OBJ_PASS_VARIANT).mKey, 0xED10C7D5u);
    // The texture bound for the pass must be the very one the three lines were drawn into.
    EXPECT_EQ(draw->getBinding(uColorCorrectFilter::OBJ_TONE_MAP).mValue,
              reinterpret_cast<uintptr_t>(filter.mParam.mpToneMap));
    const f32* points = block(uColorCorrectFilter::OBJ_CURVE);
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points[5], 1.0f) << "the blue curve drawn last";
    EXPECT_EQ(executedDraws(), 4u);
    draw->setScene(nullptr);
}
