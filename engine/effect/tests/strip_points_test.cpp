// The strip point writers of the generator base: fixed shapes, source
// points, points along the draw axis and jittered lines, written into the
// current point set and, when asked, the other one.

#include <gtest/gtest.h>

#include <vector>

#include "engine/effect/ParticleRandomTable.h"
#include "engine/effect/ParticleStrip.h"
#include "engine/effect/cParticleGenerator.h"

namespace strip_points_test {

using ParticleStrip::StripJitter;
using ParticleStrip::StripNode;

constexpr f32 kEps = 1e-5f;

struct Generator : cParticleGenerator {};

void expectPoint(const VxVector4& v, f32 x, f32 y, f32 z, const char* what, u32 i) {
    EXPECT_NEAR(v.x, x, kEps) << what << " point " << i;
    EXPECT_NEAR(v.y, y, kEps) << what << " point " << i;
    EXPECT_NEAR(v.z, z, kEps) << what << " point " << i;
    EXPECT_EQ(v.w, 0.0f) << what << " point " << i;
}

// A strip of n points whose current slot is the second; the point sets
// start filled with a marker so that untouched sets show.
struct Strip {
    explicit Strip(u8 n) : mSets(2u * n, VxVector4{9, 9, 9, 9}), mSource(n) {
        mNode.mPointCount = n;
        mNode.mFlags = StripNode::FLAG_CURRENT_SECOND;
        mNode.mpPointSets = mSets.data();
        mNode.mpSource = mSource.data();
    }
    VxVector4* current() { return mNode.pointSet(1); }
    VxVector4* other() { return mNode.pointSet(0); }
    StripNode mNode;
    std::vector<VxVector4> mSets;
    std::vector<VxVector4> mSource;
};

TEST(StripPointsTest, AxisWritersSpaceThePointsOverTheSlotLength) {
    Generator g;
    g.mDrawFlags = 2u << 20;  // +Y
    Strip s(4);
    s.mNode.mLength[1] = 3.0f;
    s.mNode.mSize[1] = 2.0f;
    s.mNode.mLength[0] = 6.0f;
    s.mNode.mSize[0] = 1.0f;
    g.writeStripPointsAlongAxis(s.mNode, false);
    for (u32 i = 0; i < 4; ++i) expectPoint(s.current()[i], 0, 2.0f * i, 0, "current", i);
    EXPECT_EQ(s.other()[0].x, 9.0f);  // one set only
    g.writeStripPointsAlongAxis(s.mNode, true);
    for (u32 i = 0; i < 4; ++i) expectPoint(s.other()[i], 0, 2.0f * i, 0, "other", i);
    // Shaped: the source points moved along the axis, scaled per axis by
    // the slot's scale times its size.
    s.mNode.mScale[1] = {1, 0.5f, 3, 0};
    for (u32 i = 0; i < 4; ++i) s.mSource[i] = {1.0f, 0, static_cast<f32>(i), 0};
    g.writeStripPointsShapedAxis(s.mNode, false);
    for (u32 i = 0; i < 4; ++i) expectPoint(s.current()[i], 2.0f, 1.0f * i, 6.0f * i, "shaped", i);
    // One point: no spacing to divide by.
    Strip one(1);
    one.mNode.mLength[1] = 5.0f;
    g.writeStripPointsAlongAxis(one.mNode, false);
    expectPoint(one.current()[0], 0, 0, 0, "single", 0);
}

TEST(StripPointsTest, ShapeAndSourceWriters) {
    Generator g;
    Strip s(3);
    // Turned: the strip's own shape scaled by the slot's scale x size.
    const VxVector4 shape[3] = {{1, 1, 1, 0}, {0, 2, 0, 0}, {-1, 0, 4, 0}};
    s.mNode.mScale[1] = {2, 3, 4, 0};
    s.mNode.mSize[1] = 0.5f;
    g.writeStripPointsTurned(s.mNode, shape, false);
    expectPoint(s.current()[0], 1, 1.5f, 2, "turned", 0);
    expectPoint(s.current()[1], 0, 3, 0, "turned", 1);
    expectPoint(s.current()[2], -1, 0, 8, "turned", 2);
    // A quarter turn about Z of the slot's angles carries X onto Y.
    s.mNode.mScale[1] = {1, 1, 1, 0};
    s.mNode.mSize[1] = 1.0f;
    s.mNode.mAngles[1] = {0, 0, kVxPi * 0.5f, 0};
    g.writeStripPointsTurned(s.mNode, shape, false);
    expectPoint(s.current()[2], 0, -1, 4, "quarter turn", 2);
    // Relative: the source points less each slot's own position.
    for (u32 i = 0; i < 3; ++i) s.mSource[i] = {static_cast<f32>(i), 5, 0, 0};
    s.mNode.mPos[1] = {1, 1, 1, 0};
    s.mNode.mPos[0] = {0, 5, 0, 0};
    g.writeStripPointsRelative(s.mNode, true);
    for (u32 i = 0; i < 3; ++i) {
        expectPoint(s.current()[i], i - 1.0f, 4, -1, "relative current", i);
        expectPoint(s.other()[i], static_cast<f32>(i), 0, 0, "relative other", i);
    }
}

TEST(StripPointsTest, JitterLeavesTheEndsAndEasesTheInnerPoints) {
    Generator g;
    auto r = [](u32 k) { return ParticleRandomTable::floatAt(k) - 0.5f; };
    Strip s(5);
    s.mNode.mRandomIndex = 100;
    s.mNode.mScale[1] = {1, 2, 1, 0};
    s.mNode.mSize[1] = 2.0f;
    s.mNode.mLength[1] = 100.0f;
    StripJitter j;
    j.mAmplitude = {1, 1, 0.5f, 0};
    g.writeStripJitter(s.mNode, j);
    expectPoint(s.current()[0], 0, 0, 0, "plain", 0);
    expectPoint(s.current()[4], 0, 0, 0, "plain", 4);
    for (u32 i = 1; i < 4; ++i) {
        const u32 k = 100 + 3 * (i - 1);
        expectPoint(s.current()[i], r(k + 1) * 2.0f, r(k + 2) * 4.0f, r(k + 3) * 1.0f, "plain", i);
    }
    EXPECT_EQ(s.mNode.mRandomIndex, 109u);
    EXPECT_EQ(s.other()[2].x, 9.0f);
    // Eased with both control values 0 (x^3): the middle point in full,
    // the two beside it at an eighth. Kept within a segment: the amplitude
    // (2, 4, 1) shortened to the segment length 1.
    s.mNode.mRandomIndex = 0;
    s.mNode.mLength[1] = 4.0f;
    j.mFlags = StripJitter::EASE | StripJitter::WITHIN_SEGMENT;
    g.writeStripJitter(s.mNode, j);
    const f32 k = 1.0f / std::sqrt(21.0f);
    const f32 ease[4] = {0, 0.125f, 1.0f, 0.125f};
    for (u32 i = 1; i < 4; ++i) {
        const u32 c = 3 * (i - 1);
        expectPoint(s.current()[i], r(c + 1) * 2 * k * ease[i], r(c + 2) * 4 * k * ease[i], r(c + 3) * k * ease[i],
                    "eased", i);
    }
    EXPECT_NEAR(ParticleStrip::jitterEase(0.5f, 1.0f, 0.0f), 3 * 0.5f * 0.25f + 0.125f, kEps);
    // Two points: only the zero ends, no draws.
    Strip two(2);
    two.mNode.mRandomIndex = 7;
    g.writeStripJitter(two.mNode, j);
    expectPoint(two.current()[0], 0, 0, 0, "two", 0);
    expectPoint(two.current()[1], 0, 0, 0, "two", 1);
    EXPECT_EQ(two.mNode.mRandomIndex, 7u);
}

}  // namespace strip_points_test
