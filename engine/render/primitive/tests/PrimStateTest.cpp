/*
 * Checks the functions that turn a primitive's kind, flags and parameters into choices, first as
 * plain calls that need no draw, then through sPrimitive's blend table and alpha test on a real
 * draw. Lighting mode comes before fog class, because the latter takes the former as an argument.
 * The numbers compared are package entries, so they change together with the package.
 */
#include <gtest/gtest.h>

#include "engine/render/primitive/sPrimitive.h"
#include "testing/DrawFixture.h"

using namespace drawtest;

TEST(PrimState, ChoicesByKindAndFlags) {
    // Starts at a value that no case expects, so the 0 for kind 11 has to be written by the call.
    u32 variant = 9;
    EXPECT_EQ(nPrim::techniqueOf(11, &variant), 2735u);
    EXPECT_EQ(variant, 0u);
    EXPECT_EQ(nPrim::techniqueOf(20, &variant), 2734u);
    EXPECT_EQ(variant, 2u);
    EXPECT_EQ(nPrim::techniqueOf(17, &variant), 2734u);
    EXPECT_EQ(variant, 1u);
    struct Case {
        u32 kind, flags, blend, lighting, fog, format;
    };
    const Case cases[] = {
        {11, 0, 3, 0, 0, 71},  // kinds 8-15: fog class 0 whatever the blend
        {11, 0, 1, 0, 0, 71},
        {2, 0, 1, 0, 1, 70},
        {2, 0, 3 + 17, 0, 3, 70},  // the alternate bank has the same class
        {1, 1u | 1u << 21, 0, 12, 2, 70},  // lines: their pairs in the ribbon's layout
        {1, 1u << 21, 1, 9, 2, 70},
        {1, 1u << 12, 0, 0, 0, 70},
        {3, 1u << 21, 1, 9, 2, 71},
        {20, 1u << 22, 0, 0, 2, 68},
        {20, 0, 0, 0, 2, 69},
        {4, 1u << 19 | 1u << 5, 2, 7, 3, 69},
        {0, 1u << 11, 0, 5, 2, 0},
    };
    for (const Case& c : cases) {
        // The second argument decides whether bit 11 counts: true gives mode 5 in the last row,
        // false gives 0 after the loop.
        const u32 lighting = nPrim::lightingModeOf(c.flags, true);
        EXPECT_EQ(lighting, c.lighting) << c.kind << " " << c.flags;
        EXPECT_EQ(nPrim::fogClassOf(c.kind, c.flags, lighting, c.blend), c.fog) << c.kind << " " << c.flags;
        EXPECT_EQ(nPrim::vertexFormatOf(c.kind, c.flags), c.format) << c.kind;
    }
    EXPECT_EQ(nPrim::lightingModeOf(1u << 11, false), 0u);
}

TEST(PrimState, SwitchesReadOnlyParametersThatExist) {
    u32 p4[11] = {};
    s32 p6[3] = {};
    nPrim::ParamSet set{};
    EXPECT_EQ(nPrim::switch2201Of(1u << 23, nullptr), 2201u);
    EXPECT_EQ(nPrim::switch2201Of(1u << 23, &set), 2201u);
    EXPECT_EQ(nPrim::switch1974Of(1u << 29, &set), 1974u);
    EXPECT_EQ(nPrim::switch1974Of(1u << 30, nullptr), 1974u);
    set.mParam[4] = p4;
    set.mParam[6] = p6;
    // Gives the same variant as a plain 2 does, so the higher bit has no influence here.
    p4[10] = 0x12;
    EXPECT_EQ(nPrim::switch2201Of(1u << 23, &set), 2203u);
    EXPECT_EQ(nPrim::switch2201Of(0, &set), 2201u);
    struct Case {
        u32 flags;
        s32 w;
        u32 v;
    };
    // The third word selects by sign: zero, negative, positive give 1975 to 1977 under bit 29 and
    // 1978 to 1980 under bit 30. With both bits set, bit 29 wins.
    for (const Case& c : {Case{1u << 29, 0, 1975}, Case{1u << 29, -3, 1976}, Case{1u << 29 | 1u << 30, 5, 1977},
                          Case{1u << 30, 0, 1978}, Case{1u << 30, -1, 1979}, Case{1u << 30, 2, 1980}}) {
        p6[2] = c.w;
        EXPECT_EQ(nPrim::switch1974Of(c.flags, &set), c.v) << c.flags << " " << c.w;
    }
    EXPECT_EQ(nPrim::depthStencilOf(1u << 3 | 1u << 4, 0), 426u);
    EXPECT_EQ(nPrim::depthStencilOf(1u << 3 | 1u << 13, 1), 658u);
    EXPECT_EQ(nPrim::depthStencilOf(1u << 13, 2), 425u);
}

class PrimStateDraw : public DrawFixture {};

TEST_F(PrimStateDraw, BlendEntriesAndAlphaTest) {
    sPrimitive prim;
    EXPECT_EQ(prim.mBlend.mKey[14], 500u);
    EXPECT_EQ(prim.mBlend.mKey[12], 500u);
    // Flags bit 6 adds 17 to the blend: 3 + 17 = 20.
    EXPECT_EQ(sPrimitive::blendIndex(draw.get(), 3u << 5, 1u << 6), 20u);
    EXPECT_EQ(prim.mBlend.mKey[20], 491u);
    EXPECT_EQ(prim.mBlend.mKey[16], 487u);
    EXPECT_EQ(prim.mBlend.mKey[33], 506u);
    struct Case {
        f32 clip;
        bool on;
        u32 fn, ref;
    };
    // Just a clip above zero turns the test on. The tiny 0.001 does so too, although its reference
    // is cut down to 0.
    for (const Case& c :
         {Case{0.5f, true, 4, 127}, Case{0.0f, false, 7, 0}, Case{-1.0f, false, 7, 0}, Case{0.001f, true, 4, 0}}) {
        prim.mPrimAlphaClip = c.clip;
        prim.setAlphaTest(draw.get());
        const u32 key = draw->getState().shaderKey;
        EXPECT_EQ((key & cDraw::KEY_ROP_TEST) != 0, c.on) << c.clip;
        EXPECT_EQ(key >> 3 & 0xFF, c.fn) << c.clip;
        EXPECT_EQ(key >> 11 & 0xFF, c.ref) << c.clip;
    }
}
