// Link line kernels: rope placement and steps, the curve, straight and
// noise builders, and the list helpers.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/effect/LinkLines.h"
#include "engine/math/VxCurve.h"

namespace {

using namespace LinkLines;

constexpr f32 kEps = 1e-4f;

struct Link {
    std::vector<VxVector4> mStorage;
    LinkList mList{};
    LinkExtra mExtra{};

    Link(u8 kind, u8 n) : mStorage(2 * n + 1) {
        initLinkList(&mList, mStorage.data(), kind, n);
        mExtra.mLinkLength[0] = mExtra.mLinkLength[1] = 4.0f;
        mExtra.mLinkForce = 1.0f;
        mExtra.mLinkDamping = 1.0f;
    }
    VxVector4& p(u32 i) { return mList.mpLinkPoints[i]; }
    VxVector4& v(u32 i) { return mList.state()[i]; }
    void dirStart(const VxVector4& d) { mExtra.mLinkDirStart[0] = mExtra.mLinkDirStart[1] = d; }
    void dirEnd(const VxVector4& d) { mExtra.mLinkDirEnd[0] = mExtra.mLinkDirEnd[1] = d; }
};

const VxVector4 kStart{0, 0, 0, 0};
const VxVector4 kEnd{8, 0, 0, 0};

f32 dist(const VxVector4& a, const VxVector4& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

TEST(ClothLinkTest, ListLayout) {
    EXPECT_EQ(linkListBytes(KIND_ROPE, 5), 160u);
    EXPECT_EQ(linkListBytes(KIND_NOISE, 5), 160u);
    EXPECT_EQ(linkListBytes(KIND_CURVE, 5), 80u);
    EXPECT_EQ(linkListBytes(KIND_STRAIGHT, 5), 80u);
    EXPECT_EQ(linkListBytes(9, 5), 0u);
    Link l(KIND_CURVE, 3);
    EXPECT_EQ(l.mList.mKind, KIND_CURVE);
    EXPECT_EQ(l.mList.mLinkPointCount, 3u);
    buildLinkStraight(l.mList, kStart, kEnd);
    EXPECT_EQ(shiftLinkPoints(l.mList, {0, 1, 0, 0}), 3u);
    EXPECT_FLOAT_EQ(l.p(1).x, 4.0f);
    EXPECT_FLOAT_EQ(l.p(2).y, 1.0f);
}

TEST(ClothLinkTest, RopePlacementByPin) {
    struct Case {
        u16 pin;
        VxVector4 first, last;
    };
    const Case cases[] = {
        // Particle end pinned: the free end lies the rope's length along the
        // start direction.
        {0, {0, 0, 0, 0}, {0, -4, 0, 0}},
        // Target end pinned: the free end hangs from the target along the
        // end direction.
        {0x80, {8, 0, 4, 0}, {8, 0, 0, 0}},
        // Both pinned: a straight line between them.
        {0xC0, {0, 0, 0, 0}, {8, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Link l(KIND_ROPE, 5);
        l.dirStart({0, -2, 0, 0});
        l.dirEnd({0, 0, 3, 0});
        l.mExtra.mLinkPin = c.pin;
        placeLinkRope(l.mList, l.mExtra, kStart, kEnd, 1.0f, 0, 1.0f);
        EXPECT_NEAR(dist(l.p(0), c.first), 0.0f, kEps) << c.pin;
        EXPECT_NEAR(dist(l.p(4), c.last), 0.0f, kEps) << c.pin;
        // Inner points evenly between the ends.
        EXPECT_NEAR(l.p(2).x, (c.first.x + c.last.x) / 2, kEps) << c.pin;
        EXPECT_NEAR(l.p(2).y, (c.first.y + c.last.y) / 2, kEps) << c.pin;
        if (c.pin == 0xC0) {
            EXPECT_FLOAT_EQ(l.v(0).y, 0.0f);
            // Velocity blends from the start to the end direction.
            EXPECT_NEAR(l.v(1).y, -1.5f, kEps);
            EXPECT_NEAR(l.v(1).z, 0.75f, kEps);
        } else if (c.pin == 0) {
            EXPECT_FLOAT_EQ(l.v(0).y, 0.0f);
            EXPECT_FLOAT_EQ(l.v(4).y, -2.0f);
        } else {
            EXPECT_FLOAT_EQ(l.v(4).z, 0.0f);
            EXPECT_FLOAT_EQ(l.v(0).z, 3.0f);
        }
    }
}

TEST(ClothLinkTest, BlendedValuesFollowTheBufferBit) {
    Link l(KIND_ROPE, 2);
    l.mExtra.mLinkLength[0] = 2.0f;  // current with buffer 0
    l.mExtra.mLinkLength[1] = 6.0f;
    l.dirStart({1, 0, 0, 0});
    placeLinkRope(l.mList, l.mExtra, kStart, kEnd, 1.0f, 0, 0.25f);
    EXPECT_NEAR(l.p(1).x, 5.0f, kEps);  // 6 + (2 - 6) x 0.25
    placeLinkRope(l.mList, l.mExtra, kStart, kEnd, 0.5f, 1, 1.0f);
    EXPECT_NEAR(l.p(1).x, 3.0f, kEps);  // 6 x 0.5
}

TEST(ClothLinkTest, RopeHangsAndHoldsItsSegments) {
    Link l(KIND_ROPE, 5);
    l.dirStart({0, -1, 0, 0});
    l.mExtra.mLinkDamping = 0.5f;
    l.mExtra.mLinkPreSteps = 40;
    initLinkRope(l.mList, l.mExtra, {1, 2, 3, 0}, kEnd, 1.0f, 0, 1.0f);
    EXPECT_NEAR(dist(l.p(0), {1, 2, 3, 0}), 0.0f, kEps);
    for (u32 i = 1; i < 5; ++i) {
        EXPECT_NEAR(dist(l.p(i), l.p(i - 1)), 1.0f, kEps) << i;
        EXPECT_NEAR(l.p(i).x, 1.0f, kEps) << i;
    }
    EXPECT_NEAR(l.p(4).y, -2.0f, kEps);

    // Length 0: every point collapses onto the pinned end.
    Link z(KIND_ROPE, 4);
    z.mExtra.mLinkLength[0] = z.mExtra.mLinkLength[1] = 0.0f;
    z.mExtra.mLinkPin = 0x80;
    z.dirEnd({0, -1, 0, 0});
    z.mExtra.mLinkPreSteps = 3;
    initLinkRope(z.mList, z.mExtra, kStart, kEnd, 1.0f, 0, 1.0f);
    for (u32 i = 0; i < 4; ++i) EXPECT_NEAR(dist(z.p(i), kEnd), 0.0f, kEps) << i;

    // Two points both pinned: nothing free to move.
    Link two(KIND_ROPE, 2);
    two.mExtra.mLinkPin = 0xC0;
    two.dirStart({0, 5, 0, 0});
    placeLinkRope(two.mList, two.mExtra, kStart, kEnd, 1.0f, 0, 1.0f);
    stepLinkRope(two.mList, two.mExtra, kStart, kEnd, 1.0f, 0, 1.0f, 1.0f);
    EXPECT_NEAR(dist(two.p(0), kStart), 0.0f, kEps);
    EXPECT_NEAR(dist(two.p(1), kEnd), 0.0f, kEps);
}

TEST(ClothLinkTest, RopeWindWeighsByDistanceFromThePin) {
    // Particle end pinned: the point next to the pin has k = n - 2, the tip
    // k = 0; with falloff 1/2 on three points the middle one gets half the
    // wind.
    Link l(KIND_ROPE, 3);
    l.mExtra.mLinkLength[0] = l.mExtra.mLinkLength[1] = 20.0f;  // segments longer than the moves
    l.mExtra.mLinkDamping = 0.0f;
    l.mExtra.mLinkWindScale = 2.0f;
    l.mExtra.mLinkWindFalloff = 0.5f;
    for (u32 i = 0; i < 3; ++i) l.p(i) = {0, -10.0f * static_cast<f32>(i), 0, 0};
    stepLinkRopeWind(l.mList, l.mExtra, kStart, kEnd, 1.0f, 0, 1.0f, 1.0f, {0, 0, 1, 0});
    // Before the constraint point 1 moved by z 1, point 2 by z 2; the
    // constraint then pushes each out to the rest length of 10.
    EXPECT_GT(l.p(2).z, l.p(1).z);
    EXPECT_NEAR(dist(l.p(1), l.p(0)), 10.0f, kEps);
    EXPECT_NEAR(l.p(1).z / std::fabs(l.p(1).y), 0.1f, kEps);
}

TEST(ClothLinkTest, CurveShapes) {
    // No bend: both curve forms give the straight line.
    for (const u8 arc : {u8{0}, u8{1}}) {
        Link l(KIND_CURVE, 5);
        l.dirStart({0, 1, 0, 0});
        l.mExtra.mLinkArc = arc;
        buildLinkCurve(l.mList, {0, {0, 0}}, l.mExtra, kStart, kEnd, 1.0f, 0, 1.0f);
        for (u32 i = 0; i < 5; ++i) {
            EXPECT_NEAR(l.p(i).x, 2.0f * static_cast<f32>(i), kEps) << int(arc) << " " << i;
            EXPECT_NEAR(l.p(i).y, 0.0f, kEps);
        }
    }
    // The arc bulges by the bend in the middle; with settings bit 0 the
    // amplitude scales with the link length.
    Link arc(KIND_CURVE, 5);
    arc.dirStart({0, 1, 0, 0});
    arc.mExtra.mLinkArc = 1;
    arc.mExtra.mLinkBend = 0.5f;
    buildLinkCurve(arc.mList, {0, {0, 0}}, arc.mExtra, kStart, kEnd, 3.0f, 0, 1.0f);
    EXPECT_NEAR(arc.p(2).y, 1.5f, kEps);
    EXPECT_NEAR(arc.p(1).y, 1.5f * 0.7071068f, 1e-3f);
    buildLinkCurve(arc.mList, {1, {0, 0}}, arc.mExtra, kStart, kEnd, 3.0f, 0, 1.0f);
    EXPECT_NEAR(arc.p(2).y, 4.0f, kEps);
    // The two-piece curve passes through the bent midpoint.
    arc.mExtra.mLinkArc = 0;
    buildLinkCurve(arc.mList, {0, {0, 0}}, arc.mExtra, kStart, kEnd, 3.0f, 0, 1.0f);
    EXPECT_NEAR(arc.p(2).x, 4.0f, kEps);
    EXPECT_NEAR(arc.p(2).y, 1.5f, kEps);
    EXPECT_NEAR(arc.p(4).x, 8.0f, kEps);

    // Two points: only the ends.
    Link two(KIND_NOISE, 2);
    two.mExtra.mLinkNoiseFlags = 1;
    buildLinkNoise(two.mList, {0, {0, 0}}, two.mExtra, kStart, kEnd, 1.0f, 0, 1.0f);
    EXPECT_NEAR(dist(two.p(1), kEnd), 0.0f, kEps);
}

TEST(ClothLinkTest, NoiseOffsetsAreKeptUntilRegenerated) {
    Link l(KIND_NOISE, 5);
    l.mExtra.mLinkNoiseFlags = 1;
    l.mExtra.mLinkNoiseAmount[0] = l.mExtra.mLinkNoiseAmount[1] = l.mExtra.mLinkNoiseAmount[2] = 1.0f;
    l.mExtra.mLinkNoiseScale[0] = l.mExtra.mLinkNoiseScale[1] = {1, 1, 1, 0};
    buildLinkNoise(l.mList, {0, {0, 0}}, l.mExtra, kStart, kEnd, 1.0f, 0, 1.0f);
    EXPECT_EQ(l.mExtra.mLinkNoiseFlags & 1u, 0u);
    EXPECT_EQ(l.mExtra.mLinkRandomIndex, 9u);  // three values for each of three inner points
    const VxVector4 bent = l.p(2);
    const VxVector4 offset = l.v(2);
    EXPECT_NEAR(bent.x, 4.0f + offset.x, kEps);
    // Offsets lie within half the amplitude on each axis.
    for (u32 i = 1; i < 4; ++i) EXPECT_LE(std::fabs(l.v(i).y), 0.5f);
    // A later build without the bit adds the same offsets to the new curve.
    buildLinkNoise(l.mList, {0, {0, 0}}, l.mExtra, {0, 10, 0, 0}, {8, 10, 0, 0}, 1.0f, 0, 1.0f);
    EXPECT_NEAR(l.p(2).y, 10.0f + offset.y, kEps);
    EXPECT_EQ(l.mExtra.mLinkRandomIndex, 9u);

    // Limited to the mean segment length (2 here).
    Link big(KIND_NOISE, 5);
    big.mExtra.mLinkNoiseFlags = 1;
    big.mExtra.mLinkNoiseAmount[0] = big.mExtra.mLinkNoiseAmount[1] = big.mExtra.mLinkNoiseAmount[2] = 100.0f;
    big.mExtra.mLinkNoiseScale[0] = big.mExtra.mLinkNoiseScale[1] = {1, 1, 1, 0};
    buildLinkNoise(big.mList, {0x200, {0, 0}}, big.mExtra, kStart, kEnd, 1.0f, 0, 1.0f);
    for (u32 i = 1; i < 4; ++i) {
        const VxVector4& o = big.v(i);
        EXPECT_LE(std::sqrt(o.x * o.x + o.y * o.y + o.z * o.z), 1.0f + kEps) << i;
    }
}

TEST(ClothLinkTest, NoiseFrameAndEnvelope) {
    // A link straight down -Z takes the half turn and stays finite.
    Link l(KIND_NOISE, 3);
    l.mExtra.mLinkNoiseFlags = 1;
    l.mExtra.mLinkNoiseAmount[0] = l.mExtra.mLinkNoiseAmount[1] = l.mExtra.mLinkNoiseAmount[2] = 1.0f;
    l.mExtra.mLinkNoiseScale[0] = l.mExtra.mLinkNoiseScale[1] = {1, 1, 1, 0};
    buildLinkNoise(l.mList, {0, {0, 0}}, l.mExtra, kStart, {0, 0, -6, 0}, 1.0f, 0, 1.0f);
    EXPECT_TRUE(std::isfinite(l.p(1).x) && std::isfinite(l.p(1).y) && std::isfinite(l.p(1).z));
    const VxVector4 turned = l.v(1);

    // The same draw along +Z keeps the frame: x and z flip against the half
    // turn, y stays.
    Link up(KIND_NOISE, 3);
    up.mExtra = l.mExtra;
    up.mExtra.mLinkNoiseFlags = 1;
    up.mExtra.mLinkRandomIndex = 0;
    buildLinkNoise(up.mList, {0, {0, 0}}, up.mExtra, kStart, {0, 0, 6, 0}, 1.0f, 0, 1.0f);
    EXPECT_NEAR(up.v(1).x, -turned.x, kEps);
    EXPECT_NEAR(up.v(1).y, turned.y, kEps);
    EXPECT_NEAR(up.v(1).z, -turned.z, kEps);

    // Envelope on five points: x = 1/2, 1, 1/2 along the inner points.
    auto noise = [](u16 flags, Link* out) {
        out->mExtra.mLinkNoiseFlags = 1;
        out->mExtra.mLinkNoiseAmount[0] = out->mExtra.mLinkNoiseAmount[1] = out->mExtra.mLinkNoiseAmount[2] = 1.0f;
        out->mExtra.mLinkNoiseScale[0] = out->mExtra.mLinkNoiseScale[1] = {1, 1, 1, 0};
        buildLinkNoise(out->mList, {flags, {0.2f, 0.9f}}, out->mExtra, kStart, {0, 0, 6, 0}, 1.0f, 0, 1.0f);
    };
    Link plain(KIND_NOISE, 5), env(KIND_NOISE, 5);
    noise(0, &plain);
    noise(0x100, &env);
    const f32 half = evaluateEaseCurve(0.2f, 0.9f, 0.5f);
    const f32 full = evaluateEaseCurve(0.2f, 0.9f, 1.0f);
    const f32 want[3] = {half, full, half};
    for (u32 i = 1; i < 4; ++i) {
        EXPECT_NEAR(env.v(i).x, plain.v(i).x * want[i - 1], kEps) << i;
        EXPECT_NEAR(env.v(i).z, plain.v(i).z * want[i - 1], kEps) << i;
    }
}

}  // namespace
