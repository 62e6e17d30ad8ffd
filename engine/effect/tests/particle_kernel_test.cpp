// The billboard quad kernel: the vertex bytes of one quad (texture
// corners with their flips, corner offsets centred and by pivot, size,
// angle and extra in their fixed-point forms), and which quads are
// skipped for depth, key and alpha.

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "engine/base/VxBytes.h"
#include "engine/effect/ParticleKernels.h"
#include "engine/effect/ParticleRecord.h"
#include "engine/math/VxConstants.h"
#include "engine/render/primitive/sPrimitive.h"

namespace {

using namespace ParticleKernels;

struct Quad {
    u8 bytes[128];
    u16 u(u32 k) const { return readLE16(bytes + k * 32 + 16); }
    u16 v(u32 k) const { return readLE16(bytes + k * 32 + 18); }
    s8 cx(u32 k) const { return static_cast<s8>(bytes[k * 32 + 28]); }
    s8 cy(u32 k) const { return static_cast<s8>(bytes[k * 32 + 29]); }
};

Quad build(u32 drawState, PatternRect rect, QuadSnapshot snap) {
    ParticleRecord p{};
    p.mDrawState = drawState;
    p.mPattern = 3;
    Quad q;
    buildBillboardQuad(q.bytes, p, {1, 2, 3, 0}, 0x80FF0000u, rect, snap);
    return q;
}

TEST(ParticleKernelTest, TextureCornersAndFlips) {
    const PatternRect rect{32u | (8u << 16), 16u | (4u << 16)};
    struct Case {
        const char* name;
        u32 state;
        u16 uv[4][2];
    } cases[] = {
        {"plain", 0, {{32, 8}, {48, 8}, {32, 12}, {48, 12}}},
        {"mirror U", 1u << 26, {{47, 8}, {31, 8}, {47, 12}, {31, 12}}},
        {"mirror V", 1u << 27, {{32, 11}, {48, 11}, {32, 7}, {48, 7}}},
        {"quarter turn", 1u << 28, {{47, 8}, {48, 12}, {32, 8}, {33, 12}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Quad q = build(c.state, rect, QuadSnapshot{});
        for (u32 k = 0; k < 4; ++k) {
            EXPECT_EQ(q.u(k), c.uv[k][0]) << k;
            EXPECT_EQ(q.v(k), c.uv[k][1]) << k;
        }
    }
}

TEST(ParticleKernelTest, CornerOffsetsSizeAngleAndExtra) {
    QuadSnapshot s{};
    s.mSize = 300.0f;  // 76800: only the low 16 bits travel
    s.mAngle = kVxTwoPi;  // a whole turn: 4096 & 0xFFF
    s.mExtra = 15.9375f;
    s.mShaderWordA = -1;
    s.mShaderWordB = 0x12345;
    const Quad q = build(0, {0, 1024u | (40u << 16)}, s);
    EXPECT_EQ(readLE16(q.bytes + 24), static_cast<u16>(76800 & 0xFFFF));
    EXPECT_EQ(readLE16(q.bytes + 26), 0u);
    EXPECT_EQ(q.bytes[30], 255u);
    EXPECT_EQ(static_cast<s8>(q.bytes[31]), 3 - 128);
    EXPECT_EQ(readLE16(q.bytes + 20), 0x7FFFu);
    EXPECT_EQ(readLE16(q.bytes + 22), 0x2345u);
    // A width of 1024 sends -128 as the corner byte; height 40 sends 5.
    EXPECT_EQ(q.cx(0), 128 - 256);
    EXPECT_EQ(q.cy(0), 5);
    EXPECT_EQ(q.cy(2), -5);
    f32 pos[3];
    std::memcpy(pos, q.bytes + 96, 12);
    EXPECT_EQ(pos[2], 3.0f);
    EXPECT_EQ(readLE32(q.bytes + 96 + 12), 0x80FF0000u);
    // Pivot at (w, 0): the quad reaches left and down only.
    s.mPivotMode = true;
    s.mPivot[0] = 64;
    s.mPivot[1] = 0;
    const Quad p = build(0, {0, 64u | (32u << 16)}, s);
    EXPECT_EQ(p.cx(0), -16);
    EXPECT_EQ(p.cx(1), 0);
    EXPECT_EQ(p.cy(0), 0);
    EXPECT_EQ(p.cy(2), -8);
}

// Sized corners keep sizes below a unit: they travel in sixteenths, held
// to the 16-bit range.
TEST(ParticleKernelTest, SizedCornersKeepSubUnitSizes) {
    struct Case {
        const char* name;
        SizedQuad sized;
        s16 left, right, top, bottom;
    } cases[] = {
        {"half a unit wide, a quarter high", {0.5f, 0.25f, 0, 0, false}, -4, 4, 2, -2},
        {"an eighth wide is a step a side, a tenth high none", {0.125f, 0.1f, 0, 0, false}, -1, 1, 0, 0},
        {"pivot at the right edge", {0.75f, 0.5f, 0.75f, 0.0f, true}, -12, 0, 0, -8},
        {"beyond 2047 units the corner stops", {5000.0f, 2.0f, 0, 0, false}, -32767, 32767, 16, -16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleRecord p{};
        u8 v[128];
        buildSizedQuad(v, p, {0, 0, 0, 0}, 0xFFFFFFFFu, {0, 0}, QuadSnapshot{}, c.sized);
        EXPECT_EQ(static_cast<s16>(readLE16(v + 26)), c.left);
        EXPECT_EQ(static_cast<s16>(readLE16(v + 32 + 26)), c.right);
        EXPECT_EQ(static_cast<s16>(readLE16(v + 28)), c.top);
        EXPECT_EQ(static_cast<s16>(readLE16(v + 64 + 28)), c.bottom);
    }
    EXPECT_EQ(encodeSizedCorner(std::numeric_limits<f32>::quiet_NaN()), 0);
    EXPECT_EQ(encodeSizedCorner(-1e30f), -32767);
}

TEST(ParticleKernelTest, QuadsSkippedByDepthKeyAndAlpha) {
    sPrimitive prim(0x10000, 64 * nPrim::kTagSize);
    prim.beginFrame();
    cPrim* c = prim.getContext(0);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->pushLayer(1), 0u);
    c->mTargetSet = 17;
    const VxMatrix vp = vxIdentity();  // depth = z
    ParticleRecord p{};
    QuadSnapshot s{};
    s.mColorStart = 0xFF000000u;
    s.mDepthKey = 0x7FFF;  // a key per quad from the view (identity: 0)
    const VxVector4 at[3] = {{0, 0, 0.5f, 0}, {0, 0, -1.0f, 0}, {0, 0, 2.0f, 0}};
    EXPECT_EQ(writeBillboardTrailQuads(p, c, vp, at, 3, {0, 0}, s), 1u);  // the others lie outside 0-1
    s.mDepthKey = 40000;
    p.mDrawState = (6u << 5) | 0x3FF0000u | 31u;  // the draw fills bits 0-4 and 16-25
    EXPECT_EQ(writeBillboardTrailQuads(p, c, vp, at, 1, {0, 0}, s), 1u);
    EXPECT_EQ((c->mTagList.mpRecordWrite - 1)->mHeader, (6u << 5) | 4u);
    EXPECT_EQ((c->mTagList.mpRecordWrite - 1)->mKey >> 12 & 0x7FFF, 0x7FFEu);  // held below 0x7FFF
    EXPECT_EQ((c->mTagList.mpRecordWrite - 1)->mFlags & 0x400000u, 0x400000u);
    EXPECT_EQ((c->mTagList.mpRecordWrite - 1)->mHeader & 31u, 4u);
    s.mDepthKey = -1;
    EXPECT_EQ(writeBillboardTrailQuads(p, c, vp, at, 1, {0, 0}, s), 0u);
    s.mDepthKey = 10;
    s.mColorStart = 0x00FFFFFFu;
    EXPECT_EQ(writeBillboardTrailQuads(p, c, vp, at, 1, {0, 0}, s), 0u);
    // Sub-steps: one quad between two positions; one position alone draws
    // once.
    s.mColorStart = 0xFF000000u;
    s.mSubSteps = 1;
    const VxVector4 two[2] = {{0, 0, 0.2f, 0}, {0, 0, 0.6f, 0}};
    EXPECT_EQ(writeBillboardTrailQuads(p, c, vp, two, 2, {0, 0}, s), 3u);
    f32 mid[3];
    std::memcpy(mid, (c->mTagList.mpRecordWrite - 2)->mpVertices, 12);
    EXPECT_FLOAT_EQ(mid[2], 0.4f);
    EXPECT_EQ(writeBillboardTrailQuads(p, c, vp, two, 1, {0, 0}, s), 1u);
}

}  // namespace
