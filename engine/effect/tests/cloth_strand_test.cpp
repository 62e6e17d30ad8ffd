// Strand and cloth column kernels: one step against hand-worked values,
// the force blend, wind and wave weights, the initialisers, the phase
// histories and the cloth roots.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/effect/StrandKernels.h"
#include "engine/math/VxConstants.h"

namespace cloth_strand_test {

namespace {

// A record with room for its arrays.
struct Strand {
    alignas(16) u8 mMemory[8192] = {};
    StrandRecord& r() { return *reinterpret_cast<StrandRecord*>(mMemory); }
    const StrandRecord& r() const { return *reinterpret_cast<const StrandRecord*>(mMemory); }

    Strand(u32 nodes, u32 softRoot = 0) {
        r().mStrandFlags = nodes << 16 | softRoot << 24;
        r().mDamping = 0.5f;
        r().mWeight = 1.0f;
        r().mBias = 0.5f;
    }
    // A cloth sheet of `columns` columns, its phase histories after the
    // columns.
    static Strand cloth(u32 columns, u32 nodes) {
        Strand s(nodes);
        s.r().mStrandFlags |= 2u << 12;
        s.r().mColumnCount = static_cast<u8>(columns);
        s.r().mColumnStride = static_cast<u16>(clothColumnStride(nodes));
        s.r().mColumnPhaseOffset = static_cast<u16>(sizeof(StrandRecord) + columns * clothColumnStride(nodes));
        s.r().mNodePhaseOffset = static_cast<u16>(s.r().mColumnPhaseOffset + columns * 4);
        return s;
    }
    // Nodes hanging straight down from the root, one unit apart.
    void hang(VxVector4* p, VxVector4* v) const {
        for (u32 i = 0; i < r().nodeCount(); ++i) {
            p[i] = {0.0f, -static_cast<f32>(i), 0.0f, 0.0f};
            v[i] = {0.0f, 0.0f, 0.0f, 0.0f};
        }
    }
};

const VxVector4 kZero{0, 0, 0, 0};
constexpr f32 kEps = 1e-4f;

TEST(ClothStrandTest, OneStepDampsMovesAndHoldsTheLength) {
    // One node swinging sideways: damped (more softly near a soft root),
    // moved, then pulled back onto the unit circle around the root.
    struct Case {
        u32 softRoot;
        f32 x, y;
    };
    const Case cases[] = {{0, 0.4472136f, -0.8944272f}, {2, 0.6585046f, -0.7525767f}};
    for (const Case& c : cases) {
        Strand s(2, c.softRoot);
        VxVector4 p[2], v[2];
        s.hang(p, v);
        v[1] = {1.0f, 0.0f, 0.0f, 0.0f};
        EXPECT_EQ(stepStrand(s.r(), p, v, kZero, 1.0f), 2u);
        EXPECT_NEAR(p[1].x, c.x, kEps) << c.softRoot;
        EXPECT_NEAR(p[1].y, c.y, kEps) << c.softRoot;
        EXPECT_NEAR(s.r().mCurrentLength, 1.0f, kEps);
        EXPECT_EQ(p[0].x, 0.0f);
        EXPECT_EQ(v[1].w, 0.0f);
    }
}

TEST(ClothStrandTest, DegenerateStrands) {
    // One node: nothing moves, no length.
    Strand one(1);
    VxVector4 p[4], v[4];
    one.hang(p, v);
    one.r().mCurrentLength = 5.0f;
    EXPECT_EQ(stepStrandWind(one.r(), p, v, {1, 0, 0, 0}, 1.0f, {1, 1, 1, 0}), 1u);
    EXPECT_EQ(p[0].x, 0.0f);
    EXPECT_EQ(one.r().mCurrentLength, 0.0f);

    // Rest length 0: every node is pulled onto its predecessor.
    Strand s(4);
    s.hang(p, v);
    stepStrand(s.r(), p, v, {0, -1, 0, 0}, 0.0f);
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_NEAR(p[i].x, 0.0f, kEps);
        EXPECT_NEAR(p[i].y, 0.0f, kEps);
    }
    EXPECT_NEAR(s.r().mCurrentLength, 0.0f, kEps);
}

TEST(ClothStrandTest, BiasPicksTheRootOrTipForce) {
    // Bias 0: the root force everywhere; bias 1: the tip force everywhere.
    const VxVector4 a{1, 0, 0, 0}, b{0, 0, 1, 0};
    for (const f32 bias : {0.0f, 1.0f}) {
        Strand s(4);
        s.r().mBias = bias;
        s.r().mDamping = 0.0f;
        VxVector4 p[4], v[4];
        s.hang(p, v);
        stepStrandBlend(s.r(), p, v, a, b, 1.0f);
        for (u32 i = 1; i < 4; ++i) {
            if (bias == 0.0f) {
                EXPECT_GT(p[i].x, 0.0f) << i;
                EXPECT_EQ(p[i].z, 0.0f) << i;
            } else {
                EXPECT_EQ(p[i].x, 0.0f) << i;
                EXPECT_GT(p[i].z, 0.0f) << i;
            }
        }
    }
    // Linear bias: the middle node takes half of each.
    Strand s(3);
    s.r().mDamping = 0.0f;
    VxVector4 p[3], v[3];
    s.hang(p, v);
    stepStrandBlend(s.r(), p, v, a, b, 1.0f);
    EXPECT_NEAR(v[1].x, v[1].z, kEps);
}

TEST(ClothStrandTest, WindFalloffCanTurnAgainstTheWind) {
    // Falloff 2 on three nodes: the middle node's weight is 1 - 2 = -1.
    Strand s(3);
    s.r().mDamping = 0.0f;
    s.r().mWindScale = 1.0f;
    s.r().mWindFalloff = 2.0f;
    VxVector4 p[3], v[3];
    s.hang(p, v);
    stepStrandWind(s.r(), p, v, kZero, 1.0f, {1, 0, 0, 0});
    EXPECT_NEAR(p[1].x, -0.7071068f, kEps);
    EXPECT_GT(p[2].x, 0.0f);
}

TEST(ClothStrandTest, InitialisersPlaceAndPreRun) {
    // Without pre-steps: nodes along the unit direction, velocities zero.
    Strand s(4);
    s.r().mWeight = 2.0f;
    initStrand(s.r(), {0, 0}, 1, 0.5f, {0, 0, -3, 0}, kZero);
    const VxVector4* p = s.r().positions(1);
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_NEAR(p[i].z, -0.5f * static_cast<f32>(i), kEps);
        EXPECT_EQ(s.r().velocities()[i].z, 0.0f);
    }
    EXPECT_EQ(s.r().mStrandFlags & 1u, 0u);
    // Buffer 0 was not touched.
    EXPECT_EQ(s.r().positions(0)[3].z, 0.0f);

    // A zero direction starts at the root; wind pre-steps unfold it.
    Strand w(4);
    w.r().mWindScale = 1.0f;
    initStrand(w.r(), {0x10, 8}, 0, 1.0f, kZero, {1, 0, 0, 0});
    EXPECT_EQ(w.r().positions(0)[0].x, 0.0f);
    EXPECT_GT(w.r().positions(0)[3].x, 1.0f);
    EXPECT_GT(w.r().mCurrentLength, 0.0f);

    // The two-force start bends from A to B and marks the record.
    Strand b(3);
    initStrandBlend(b.r(), {0, 0}, 0, 1.0f, {1, 0, 0, 0}, {0, 0, 1, 0}, kZero);
    EXPECT_NEAR(b.r().positions(0)[1].x, 1.0f, kEps);
    EXPECT_NEAR(b.r().positions(0)[2].x, 1.5f, kEps);
    EXPECT_NEAR(b.r().positions(0)[2].z, 0.5f, kEps);
    EXPECT_EQ(b.r().mStrandFlags & 1u, 1u);
}

TEST(ClothStrandTest, PhasesWrapIntoOneTurn) {
    EXPECT_FLOAT_EQ(wrapPhase(-0.25f), 0.75f);
    EXPECT_FLOAT_EQ(wrapPhase(1.5f), 0.5f);
    EXPECT_FLOAT_EQ(wrapPhase(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(wrapPhase(0.3f), 0.3f);

    Strand s = Strand::cloth(3, 2);
    s.r().mPhaseFlags = 1;
    s.r().mColumnPhaseSpeed = 0.5f;
    s.r().mColumnPhaseJitter = 1.0f;
    s.r().mColumnChaos = 0.5f;
    s.r().mColumnChaosRate = 2.0f;
    f32* h = s.r().columnPhases();
    h[0] = 0.25f;
    h[1] = 0.125f;
    updateClothPhases(s.r());
    EXPECT_FLOAT_EQ(s.r().mColumnChaos, 0.5f);
    EXPECT_FLOAT_EQ(h[0], 0.25f);  // 0.5 + 0.5 + 0.25 wraps to 0.25
    EXPECT_FLOAT_EQ(h[1], 0.25f);
    EXPECT_FLOAT_EQ(h[2], 0.125f);
    // The node history is off.
    EXPECT_EQ(s.r().nodePhases()[0], 0.0f);
}

TEST(ClothStrandTest, CrossColumnWave) {
    // Three columns, step 1/2, amount 1/2: the wind pushes columns 0 and 2
    // in full and the middle one by half.
    Strand s = Strand::cloth(3, 2);
    s.r().mColumnStep = 0.5f;
    s.r().mWaveAmount = 0.5f;
    s.r().mPhaseFlags = 1;
    s.r().mDamping = 0.0f;
    const f32 want[3] = {1.0f, 0.5f, 1.0f};
    for (u32 c = 0; c < 3; ++c) {
        VxVector4* p = s.r().columnPositions(c);
        VxVector4* v = s.r().columnVelocities(c);
        s.hang(p, v);
        stepClothColumn(s.r(), p, v, kZero, 1.0f, {1, 0, 0, 0}, c);
        const f32 f = want[c];
        EXPECT_NEAR(p[1].x, f / std::sqrt(1.0f + f * f), kEps) << c;
    }
    // Without phases the wave is off: no sideways push at all.
    s.r().mPhaseFlags = 0;
    VxVector4* p = s.r().columnPositions(1);
    s.hang(p, s.r().columnVelocities(1));
    stepClothColumn(s.r(), p, s.r().columnVelocities(1), kZero, 1.0f, {1, 0, 0, 0}, 1);
    EXPECT_EQ(p[1].x, 0.0f);
}

TEST(ClothStrandTest, ClothRootsFollowTheirSettings) {
    Strand s = Strand::cloth(3, 2);
    s.r().mColumnStep = 0.5f;
    s.r().mRootWaveFreq = kVxHalfPi;  // a quarter turn per column
    const VxVector4 rs[4] = {{0, 0, 0, 0}, {4, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 2, 0}};
    placeClothRoots(s.r(), {10, 0, 0, 0}, rs);
    EXPECT_NEAR(s.r().columnRoot(0).x, 10.0f, kEps);
    EXPECT_NEAR(s.r().columnRoot(0).z, 0.0f, kEps);
    EXPECT_NEAR(s.r().columnRoot(1).x, 12.0f, kEps);
    EXPECT_NEAR(s.r().columnRoot(1).z, 2.0f, kEps);
    EXPECT_NEAR(s.r().columnRoot(2).x, 14.0f, kEps);
    EXPECT_NEAR(s.r().columnRoot(2).z, 0.0f, kEps);
    EXPECT_EQ(s.r().mClothDirection.y, -1.0f);

    // Moving the origin drags each column's first node by its root's move.
    moveClothRoots(s.r(), {11, 0, 0, 0}, rs, 0);
    EXPECT_NEAR(s.r().columnPositions(2)[0].x, 1.0f, kEps);
    EXPECT_NEAR(s.r().columnRoot(2).x, 15.0f, kEps);
    // With reset the roots are placed first: no movement.
    moveClothRoots(s.r(), {20, 0, 0, 0}, rs, 1);
    EXPECT_NEAR(s.r().columnPositions(0)[0].x, 0.0f, kEps);

    EXPECT_EQ(shiftClothRoots(s.r(), {0, 5, 0, 0}), 3u);
    EXPECT_NEAR(s.r().columnRoot(1).y, 5.0f, kEps);
}

TEST(ClothStrandTest, ClothInitialisersRunEveryColumn) {
    Strand s = Strand::cloth(2, 3);
    initCloth(s.r(), {0, 2}, 1.0f, {0, -1, 0, 0}, kZero);
    for (u32 c = 0; c < 2; ++c) {
        EXPECT_NEAR(s.r().columnPositions(c)[2].y, -2.0f, kEps) << c;
        // The pull along the strand is held by the length constraint.
        EXPECT_NEAR(s.r().columnPositions(c)[2].x, 0.0f, kEps) << c;
    }
    EXPECT_EQ(s.r().mStrandFlags & 1u, 0u);
    initClothBlend(s.r(), {0, 0}, 1.0f, {0, -1, 0, 0}, {1, 0, 0, 0}, kZero);
    EXPECT_EQ(s.r().mStrandFlags & 1u, 1u);
    EXPECT_NEAR(s.r().columnPositions(1)[2].x, 0.5f, kEps);
}

}  // namespace

}  // namespace cloth_strand_test
