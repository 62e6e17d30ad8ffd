// The shared particle draw operations: pattern blends, pattern rectangles,
// draw words, double-buffered blends, thinning, the appear fade and the
// generator's fade axis.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/effect/ParticleDrawOps.h"
#include "engine/effect/ParticleRecord.h"
#include "engine/effect/cParticleGenerator.h"

namespace {

using namespace ParticleDraw;

// A pattern position blends from a toward b by t and is rounded to a whole index, so 3 to 4 gives
// 4 at 0.6 and 3 at 0.4. Without BLEND, or with NO_BLEND beside it, b and t are ignored and a is
// truncated. A falling pair counts as a wrap past the last pattern unless BACKWARDS or LINEAR is
// set: 7 to 1 at 0.5 with LINEAR is plainly 4.
TEST(ParticleDrawOpsTest, PatternIndexBetweenTwoPositions) {
    const u16 blend = PatternState::BLEND;
    struct Case {
        const char* name;
        u16 flags;
        u16 last;
        f32 a, b, t;
        s32 expected;
    } cases[] = {
        {"no blend truncates", 0, 7, 2.9f, 5.0f, 0.5f, 2},
        {"no-blend bit wins", blend | PatternState::NO_BLEND, 7, 2.9f, 5.0f, 0.9f, 2},
        {"forward rounds up", blend, 7, 3.0f, 4.0f, 0.6f, 4},
        {"forward rounds down", blend, 7, 3.0f, 4.0f, 0.4f, 3},
        {"wrapped before half", blend | PatternState::LOOP, 7, 7.8f, 0.2f, 0.4f, 0},
        {"wrapped from half", blend, 7, 7.8f, 0.2f, 0.5f, 0},
        {"wrapped, not looping", blend, 7, 7.8f, 0.2f, 0.4f, 7},
        {"backwards moves down", blend | PatternState::BACKWARDS, 7, 4.0f, 3.0f, 0.6f, 3},
        {"linear always", blend | PatternState::LINEAR, 7, 7.0f, 1.0f, 0.5f, 4},
        {"beyond the last", blend, 3, 9.0f, 9.0f, 0.0f, 3},
        {"negative gives the last", blend, 3, -1.0f, -1.0f, 0.0f, 3},
    };
    for (const Case& c : cases) {
        // The pattern count is derived from the last index so that the two agree in each case.
        const PatternState s{c.flags, 0, static_cast<u16>(c.last + 1), c.last, 0.0f, 0};
        EXPECT_EQ(computeTrackBlend(s, c.a, c.b, c.t), c.expected) << c.name;
    }
}

TEST(ParticleDrawOpsTest, PatternRectangleFromTheTable) {
    // Two rows; row 1's entries at 64: entry 1 = (8, 4) 16 x 12.
    std::vector<u8> table(64 + 48, 0);
    // Row headers are 32 bytes apart, so byte 32 opens row 1 and holds the offset of its entries.
    table[32] = 64;
    // Entries are 24 bytes long, which puts entry 1 at 64 + 24 = 88, with x, y, width and height
    // as 16-bit values from there.
    table[64 + 24] = 8;
    table[64 + 26] = 4;
    table[64 + 28] = 16;
    table[64 + 30] = 12;
    u32 rect[2];
    ASSERT_TRUE(patternRect(table.data(), static_cast<u32>(table.size()), 1, 1, rect));
    EXPECT_EQ(rect[0], 8u | (4u << 16));
    EXPECT_EQ(rect[1], 16u | (12u << 16));
    // Entry 2 would begin at 64 + 48 = 112, exactly the table's size, so the lookup must fail.
    EXPECT_FALSE(patternRect(table.data(), static_cast<u32>(table.size()), 1, 2, rect)) << "entry past the end";
    // The earlier success left 8 and 4 in this word, so a zero here proves that a failed lookup
    // clears the output.
    EXPECT_EQ(rect[0], 0u);
    // Row 4's header would begin at 4 * 32 = 128, beyond the 112 bytes.
    EXPECT_FALSE(patternRect(table.data(), static_cast<u32>(table.size()), 4, 0, rect)) << "row past the end";
    EXPECT_FALSE(patternRect(nullptr, 0, 0, 0, rect));
    // The same entry's region floats; the whole texture outside the table.
    const f32 region[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    // The four floats follow the rectangle's 8 bytes and end on the table's last byte, so the read
    // is accepted right up to the limit.
    std::memcpy(table.data() + 64 + 24 + 8, region, sizeof region);
    const VxVector4 r = patternRegion(table.data(), static_cast<u32>(table.size()), 1, 1);
    EXPECT_EQ((std::vector<f32>{r.x, r.y, r.z, r.w}), (std::vector<f32>{0.25f, 0.5f, 0.75f, 1.0f}));
    for (const VxVector4& w :
         {patternRegion(table.data(), static_cast<u32>(table.size()), 1, 2),
          patternRegion(table.data(), static_cast<u32>(table.size()), 4, 0), patternRegion(nullptr, 0, 0, 0)})
        EXPECT_EQ((std::vector<f32>{w.x, w.y, w.z, w.w}), (std::vector<f32>{0.0f, 0.0f, 1.0f, 1.0f}));
}

TEST(ParticleDrawOpsTest, DrawWordsAndBlends) {
    ParticleRecord p{};
    // Starting from all ones shows that the word is replaced, not merged with what it held.
    p.mDrawState = 0xFFFFFFFFu;
    setParticleDrawState(p, 0x9, 0x1300, 0xABCD);
    EXPECT_EQ(p.mDrawState, (0x9u << 5) | (7u << 26));
    EXPECT_EQ(p.mDrawState2, 0xABCDu);

    // Previous in slot 1, current in slot 0.
    p.mBufferSelect = ParticleRecord::SELECT_PREVIOUS;
    // Entry 0 is the current colour and entry 1 the previous; the weight runs from 0 (previous) to
    // 256 (current), so 128 gives (0xF0 + 0x10) / 2 = 0x80 in each channel.
    const u32 colours[2] = {0xF0F0F0F0u, 0x10101010u};
    EXPECT_EQ(blendParticleColor(p, colours, 128), 0x80808080u);
    EXPECT_EQ(blendParticleColor(p, colours, 0), 0x10101010u);
    EXPECT_EQ(blendParticleColor(p, colours, 256), 0xF0F0F0F0u);
    p.mVertexValue[0] = 100;
    p.mVertexValue[1] = -100;
    // -100 + (100 - -100) * 64 / 256 = -50.
    EXPECT_EQ(blendVertexValue(p, 64), -50);

    // The nines in row 0 would show up in the result if the pair were not read from row 1 onward;
    // w comes back 0 although both blended rows hold 1.
    const VxVector4 rows[3] = {{9, 9, 9, 9}, {0, 0, 0, 1}, {4, 8, 0, 1}};
    const VxVector4 v = blendVectorPair(rows, 1, 0.25f);
    EXPECT_FLOAT_EQ(v.x, 1.0f);
    EXPECT_FLOAT_EQ(v.y, 2.0f);
    EXPECT_EQ(v.w, 0.0f);
}

// Flags 0x100, 0x200 and 0x1000 set bits 26, 27 and 28 of the first word, and the second word is
// copied unchanged.
TEST(ParticleDrawOpsTest, ElementFlagsKeyTheFirstWord) {
    struct Case {
        u32 flags, first;
    } cases[] = {
        {0, 0x123u},
        {0x100, 0x123u | 1u << 26},
        {0x200, 0x123u | 1u << 27},
        {0x1000, 0x123u | 1u << 28},
        {0x1300, 0x123u | 7u << 26},
        {0x0CFF, 0x123u},  // no other flag keys the word
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        const u32 in[2] = {0x123u, 0xABCDu};
        u32 out[2] = {};
        applyElementKeyFlags(out, in, c.flags);
        EXPECT_EQ(out[0], c.first);
        EXPECT_EQ(out[1], 0xABCDu);
    }
    // Bits already set stay set.
    const u32 in[2] = {1u << 27, 0};
    u32 out[2];
    applyElementKeyFlags(out, in, 0x100);
    EXPECT_EQ(out[0], 3u << 26);
}

TEST(ParticleDrawOpsTest, FirstDrawnByThinningMask) {
    ParticleRecord list[4]{};
    for (u16 i = 0; i < 4; ++i) {
        // Numbering starts at 1 because an index of 0 would pass any mask.
        list[i].mIndex = static_cast<u16>(i + 1);
        list[i].mpNext = i < 3 ? &list[i + 1] : nullptr;
    }
    // A particle is drawn when its index has no bit in common with the mask's low two bits, so
    // mask 0 takes the head and mask 3 takes multiples of 4.
    EXPECT_EQ(findFirstDrawn(&list[0], 0), &list[0]);
    EXPECT_EQ(findFirstDrawn(&list[0], 1), &list[1]);  // slot 2
    EXPECT_EQ(findFirstDrawn(&list[0], 3), &list[3]);  // slot 4
    EXPECT_EQ(findFirstDrawn(&list[1], 0x10), &list[1]) << "only the two low bits thin";
    // 7 & 3 is 3, so no index in the list passes any more and the search runs off the end to null.
    list[3].mIndex = 7;
    EXPECT_EQ(findFirstDrawn(&list[0], 3), nullptr);
    EXPECT_EQ(findFirstDrawn(nullptr, 3), nullptr);
}

TEST(ParticleDrawOpsTest, AppearFadeByKind) {
    const u32 c = 0x80402010u;
    EXPECT_EQ(applyAppearFadeByKind(c, 0.5f, 0), c);
    EXPECT_EQ(applyAppearFadeByKind(c, 0.5f, 9), c);
    // Kind 1 scales alpha alone, 0x80 to 0x40, while kind 2 scales the three colour channels and
    // keeps alpha.
    EXPECT_EQ(applyAppearFadeByKind(c, 0.5f, 1), 0x40402010u);
    EXPECT_EQ(applyAppearFadeByKind(c, 0.5f, 2), 0x80201008u);
    EXPECT_EQ(applyAppearFadeByKind(0xFFFFFFFFu, 1.0f, 7), 0xFFFFFFFFu);
    // A negative factor is held at 0 instead of wrapping round in the alpha byte.
    EXPECT_EQ(applyAppearFadeByKind(0xFFFFFFFFu, -0.5f, 3), 0x00FFFFFFu);
}

}  // namespace

namespace particle_fade_axis_test {

// The generator's fade axis: none until the fade settings ask for it (bit
// 6 beside the switch), then the fade block's axis turned by the frame,
// blended from the previous slot toward the one bit 8 of mStateFlags names.
TEST(ParticleFadeAxisTest, TheGeneratorsFadeAxis) {
    cParticleGenerator g;
    std::vector<u8> P(0x80, 0);
    // This byte is the offset of the fade block within the parameters; the axis lies 4 bytes into
    // it, at 0x44.
    P[0x3E] = 0x40;  // the fade block
    const f32 axis[3] = {1.0f, 0.0f, 0.0f};
    std::memcpy(P.data() + 0x44, axis, sizeof axis);
    g.mpParticleParam = P.data();
    g.mpBodyEnd = P.data() + P.size();
    // A quarter turn about Z: X goes to Y.
    g.mScaledMatrix = vxIdentity();
    // Vectors multiply as rows, so row 0 is where the X axis ends up.
    g.mScaledMatrix.m[0][0] = 0.0f, g.mScaledMatrix.m[0][1] = 1.0f;
    g.mScaledMatrix.m[1][0] = -1.0f, g.mScaledMatrix.m[1][1] = 0.0f;
    auto near = [](const VxVector4& v, f32 x, f32 y, f32 z) {
        return std::fabs(v.x - x) < 1e-6f && std::fabs(v.y - y) < 1e-6f && std::fabs(v.z - z) < 1e-6f && v.w == 0.0f;
    };
    EXPECT_FALSE(g.hasFadeSettings());
    P[2] = 1;
    EXPECT_TRUE(g.hasFadeSettings());
    EXPECT_EQ(g.mpFadeAxis, nullptr);
    // With the switch on but bit 6 clear no axis object exists, and the answer is +Z.
    EXPECT_TRUE(near(g.getFadeAxis(0.5f), 0, 0, 1));
    P[2] = 0x41;
    // This call is more than a query: it creates mpFadeAxis once bit 6 is set, so it must come
    // before the axis is used.
    EXPECT_TRUE(g.hasFadeSettings());
    ASSERT_NE(g.mpFadeAxis, nullptr);
    EXPECT_TRUE(near(g.getFadeAxis(0.3f), 0, 1, 0));
    g.mpFadeAxis->mWorld[0] = {1, 0, 0, 0};
    g.mpFadeAxis->mWorld[1] = {0, 1, 0, 0};
    // Slot 0 is current here, giving 0.25 of X and 0.75 of Y; the blend is not normalised.
    EXPECT_TRUE(near(g.getFadeAxis(0.25f), 0.25f, 0.75f, 0));
    g.mStateFlags |= cParticleGenerator::STATE_FADE_AXIS_SLOT;
    // With the bit set slot 1 becomes current, and the same fraction gives the weights the other
    // way round.
    EXPECT_TRUE(near(g.getFadeAxis(0.25f), 0.75f, 0.25f, 0));
    // P is declared after g and so destroyed first; clearing the pointer keeps the generator's
    // destructor from seeing freed bytes through it.
    g.mpParticleParam = nullptr;
}

}  // namespace particle_fade_axis_test
