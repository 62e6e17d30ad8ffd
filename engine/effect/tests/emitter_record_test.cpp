// The emitter record: seeds, random scale, start delay and clock, motion
// integration, tracks and the matrix forms, checked against values worked
// out here from the random tables.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/effect/ParticleRandomTable.h"
#include "engine/effect/cEffectEmitterRecord.h"
#include "engine/effect/tests/effect_support.h"
#include "engine/effect/uEffect.h"
#include "engine/math/VxQuaternion.h"

namespace emitter_record_test {

using fxtest::Bytes;
using fxtest::put16;
using fxtest::put32;
using fxtest::putF;

// Builds emitter blocks byte by byte, runs them through a cEffectEmitterRecord and compares its
// fields and matrices with expected values. block() gives the fixed 112 bytes, while addMotion()
// and addConstantTrack() append optional parts and store their offsets in it. Started then brings
// a record to its first frame, after which tests step it, integrate its motion or ask for a
// matrix. Expected random values come from the same tables at indices derived from the seed, so
// changing the number or order of draws breaks these tests.
f32 rf(u32 k) { return ParticleRandomTable::floatAt(k); }

// An emitter block with seed `seed`, scale pairs and an optional tail.
Bytes block(s32 seed) {
    Bytes b(112);
    // Offsets 8 to 28 hold a base and a range for each axis: x starts at 1.0 with range 0.5, y is
    // fixed at 2.0 by its zero range, z starts at 3.0 with range 1.0.
    putF(b, 8, 1.0f);
    putF(b, 12, 0.5f);
    putF(b, 16, 2.0f);
    putF(b, 20, 0.0f);
    putF(b, 24, 3.0f);
    putF(b, 28, 1.0f);
    // The w of the quaternion at 48 to 60; with x, y and z zero it means no rotation.
    putF(b, 60, 1.0f);
    put32(b, 96, static_cast<u32>(seed));
    return b;
}

// A motion block behind the emitter block: start angles, velocities,
// damping and seed.
void addMotion(Bytes* b, const f32 angle[6], const f32 velocity[6], f32 damping, s32 seed) {
    // Taken before anything is appended, because the part starts at the block's current end and
    // its u16 offset counts from the block's start.
    const u32 at = static_cast<u32>(b->size());
    put16(*b, 110, static_cast<u16>(at));
    // Each six floats are base and range pairs for x, y and z, so angle[2] and angle[3] belong to
    // y.
    for (u32 k = 0; k < 6; ++k) putF(*b, at + 4 * k, angle[k]);
    for (u32 k = 0; k < 6; ++k) putF(*b, at + 24 + 4 * k, velocity[k]);
    putF(*b, at + 48, damping);
    put32(*b, at + 52, static_cast<u32>(seed));
}

// A one-key vector track of constant value behind the block, named by the
// u16 field.
void addConstantTrack(Bytes* b, u32 field, VxVector4 v) {
    const u32 at = static_cast<u32>(b->size());
    put16(*b, field, static_cast<u16>(at));
    put32(*b, at, 1);
    put32(*b, at + 4, 0);
    // x, y and z stand eight bytes apart, and the closing zero word makes the track 32 bytes long.
    putF(*b, at + 8, v.x);
    putF(*b, at + 16, v.y);
    putF(*b, at + 24, v.z);
    put32(*b, at + 28, 0);
}

// Holds a record that has gone through initFromList, allocateExtra, pickSeed and start, in that
// order. The seed must be picked before start, which draws the scale and delay from it. The null
// effect means no unit delay is added.
struct Started {
    cEffectEmitterRecord r;
    explicit Started(const Bytes& b) {
        r.initFromList(nullptr, 0, 0, b.data(), static_cast<u32>(b.size()));
        EXPECT_TRUE(r.allocateExtra());
        r.pickSeed();
        r.start();
    }
};

TEST(EmitterRecordTest, SeedAndRandomScaleFollowTheTables) {
    for (s32 seed : {0, 17, 4095, 40000}) {
        // The temporary block is gone after this line, so only values already stored in the record
        // are read below.
        Started s(block(seed));
        // The first draw uses the index after the seed: seed 17 reads 18, 19 and 20 for the scale
        // and 21 for the delay. The y draw is spent even though its range is zero.
        const u32 u = (static_cast<u32>(seed) & 0xFFFF) + 1;
        EXPECT_EQ(s.r.mSeed, static_cast<u16>(seed & 0xFFFF)) << seed;
        EXPECT_FLOAT_EQ(s.r.mRandomScale.x, rf(u) * 0.5f + 1.0f) << seed;
        EXPECT_FLOAT_EQ(s.r.mRandomScale.y, 2.0f) << seed;
        EXPECT_FLOAT_EQ(s.r.mRandomScale.z, rf(u + 2) * 1.0f + 3.0f) << seed;
        EXPECT_FLOAT_EQ(s.r.mMaxScale, s.r.mRandomScale.z) << seed;
        // Scale (three draws) and delay (one more).
        EXPECT_EQ(s.r.mRandomCounter, u + 3) << seed;
    }
    // A seed of -1 asks the record to pick its own, below 4096; given seeds such as 40000 keep all
    // 16 bits.
    Started a(block(-1)), b(block(-1));
    EXPECT_LT(a.r.mSeed, 4096u);
    Started c(block(99)), d(block(99));
    EXPECT_EQ(c.r.mRandomScale.x, d.r.mRandomScale.x);
    EXPECT_EQ(c.r.mRandomScale.z, d.r.mRandomScale.z);
}

TEST(EmitterRecordTest, StartDelayCountsDownBeforeTheClock) {
    struct Case {
        u16 base, range;
        u32 seed;
    };
    for (const Case& c : {Case{0, 0, 5}, Case{3, 0, 5}, Case{2, 4, 5}, Case{1, 7, 300}}) {
        Bytes b = block(static_cast<s32>(c.seed));
        put16(b, 100, c.base);
        put16(b, 102, c.range);
        Started s(b);
        // The delay is the fourth draw, after the three for scale, so seed 5 reads index 9.
        const u32 w = c.seed + 4;
        // The range is inclusive: base 2 with range 4 gives 2 to 6 frames.
        const u32 delay = c.base + (c.range ? ParticleRandomTable::integerAt(w) % (c.range + 1u) : 0u);
        EXPECT_EQ(s.r.mStartDelay, delay);
        for (u32 f = 0; f < delay; ++f) {
            s.r.step();
            EXPECT_FALSE(s.r.isRunning()) << f;
            EXPECT_EQ(s.r.mClock, 0u);
        }
        // The step after the last waiting one starts the clock at 1; with no delay that is the
        // very first step.
        s.r.step();
        EXPECT_TRUE(s.r.isRunning());
        EXPECT_EQ(s.r.mClock, 1u);
        s.r.step();
        EXPECT_EQ(s.r.mClock, 2u);
    }
}

// The effect unit's start delay adds to the emitter's own; a sum past 16
// bits waits the longest the field holds.
TEST(EmitterRecordTest, TheEffectsStartDelayAddsToTheEmitters) {
    struct Case {
        u16 base;
        u16 wait;
        u16 delay;
    };
    // In the last case 66000 must stop at 65535; wrapping to 16 bits would leave a delay of only
    // 464.
    for (const Case& c : {Case{0, 0, 0}, Case{3, 5, 8}, Case{0, 7, 7}, Case{65000, 1000, 65535}}) {
        uEffect fx;
        fx.mWaitFrame = c.wait;
        Bytes b = block(5);
        put16(b, 100, c.base);
        cEffectEmitterRecord r;
        r.initFromList(&fx, 0, 0, b.data(), static_cast<u32>(b.size()));
        ASSERT_TRUE(r.allocateExtra());
        r.pickSeed();
        r.start();
        EXPECT_EQ(r.mStartDelay, c.delay) << c.base << " + " << c.wait;
    }
}

TEST(EmitterRecordTest, MotionStartsFromRandomAnglesAndDamps) {
    const f32 angle[6] = {0.1f, 0.2f, -0.3f, 0.0f, 0.5f, 0.4f};
    const f32 velocity[6] = {0.01f, 0.02f, 0.03f, 0.0f, -0.02f, 0.04f};
    for (f32 damping : {1.0f, 0.5f, 0.0f}) {
        Bytes b = block(7);
        addMotion(&b, angle, velocity, damping, 40);
        Started s(b);
        ASSERT_NE(s.r.motion(), nullptr);
        EXPECT_TRUE(s.r.mFlags & cEffectEmitterRecord::FLAG_MOTION);
        // The motion block has its own seed and reads from that index itself, without the
        // emitter's step of one: 40 to 42 for angles, 43 to 45 for velocities.
        VxVector4 a{rf(40) * 0.2f + 0.1f, rf(41) * 0.0f - 0.3f, rf(42) * 0.4f + 0.5f, 0};
        VxVector4 v{rf(43) * 0.02f + 0.01f, rf(44) * 0.0f + 0.03f, rf(45) * 0.04f - 0.02f, 0};
        // Both slots hold the start angle, so blending between them before the first integration
        // gives no movement.
        EXPECT_FLOAT_EQ(s.r.motion()->mAngle[0].x, a.x);
        EXPECT_FLOAT_EQ(s.r.motion()->mAngle[1].z, a.z);
        EXPECT_FLOAT_EQ(s.r.motion()->mVelocity.y, v.y);
        for (u32 f = 0; f < 4; ++f) {
            s.r.integrateMotion();
            // The angle moves by the old velocity before damping applies. Damping 0 therefore
            // still turns one step, and damping 0.5 has covered 1.875 times the start velocity
            // after four.
            a = {a.x + v.x, a.y + v.y, a.z + v.z, 0};
            v = {v.x * damping, v.y * damping, v.z * damping, 0};
            const u32 cur = (s.r.mStepFlags & cEffectEmitterRecord::STEP_MOTION_SLOT) ? 1 : 0;
            EXPECT_NEAR(s.r.motion()->mAngle[cur].x, a.x, 1e-6f) << damping << " " << f;
            EXPECT_NEAR(s.r.motion()->mAngle[cur].z, a.z, 1e-6f) << damping << " " << f;
        }
        // The matrix at the half frame lies between the two slots.
        s.r.integrateMotion();
        const u32 cur = (s.r.mStepFlags & cEffectEmitterRecord::STEP_MOTION_SLOT) ? 1 : 0;
        const VxVector4 p = s.r.motion()->mAngle[cur ^ 1], q = s.r.motion()->mAngle[cur];
        VxMatrix m;
        s.r.computeMatrix(&m, nullptr, 0.5f);
        // The blend is made on the angles and only then turned into a matrix, in the record's own
        // rotation order.
        const VxMatrix e =
            matrixFromEulerOrder({(p.x + q.x) * 0.5f, (p.y + q.y) * 0.5f, (p.z + q.z) * 0.5f, 0}, s.r.rotationOrder());
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(m.m[r][c], e.m[r][c], 1e-5f) << r << c;
    }
}

TEST(EmitterRecordTest, TracksDriveScalePositionAndRotationOverTheMotion) {
    const f32 angle[6] = {0.3f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    const f32 velocity[6] = {0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    Bytes b = block(3);
    addMotion(&b, angle, velocity, 1.0f, 0);
    addConstantTrack(&b, 104, {2, 3, 4, 0});
    addConstantTrack(&b, 106, {5, 6, 7, 0});
    addConstantTrack(&b, 108, {0, 0, kVxHalfPi, 0});
    Started s(b);
    // All four bits are expected with a motion and three tracks present; the last test expects the
    // same bits clear when its offsets are rejected.
    EXPECT_EQ(s.r.mFlags & 0x72u, 0x72u);
    ASSERT_NE(s.r.trackRandoms(), nullptr);
    VxMatrix m;
    VxVector4 pos;
    s.r.computeMatrix(&m, &pos, 1.0f);
    // The scale goes to mScaleVector and stays out of the matrix, whose first row keeps length 1
    // below although x scale is 2.
    EXPECT_FLOAT_EQ(s.r.mScaleVector.x, 2.0f);
    EXPECT_FLOAT_EQ(s.r.mScaleVector.z, 4.0f);
    EXPECT_FLOAT_EQ(s.r.mMaxScale, 4.0f);
    EXPECT_FLOAT_EQ(pos.y, 6.0f);
    EXPECT_FLOAT_EQ(m.m[3][2], 7.0f);
    // A quarter turn about Z from the rotation track: X goes to Y.
    EXPECT_NEAR(m.m[0][0], 0.0f, 1e-6f);
    // The absolute value accepts either turning direction.
    EXPECT_NEAR(std::fabs(m.m[0][1]), 1.0f, 1e-6f);
}

TEST(EmitterRecordTest, QuaternionFormAndItsMirror) {
    Bytes b = block(0);
    // With y and w both the root of one half, 2y^2 and 2wy are each 1.
    const f32 h = std::sqrt(0.5f);
    putF(b, 48, 0.0f);
    putF(b, 52, h);
    putF(b, 56, 0.0f);
    putF(b, 60, h);
    putF(b, 32, 1.0f);
    Started s(b);
    VxMatrix m;
    s.r.computeMatrix(&m, nullptr, 1.0f);
    // A quarter turn about Y: row 0 = (1 - 2y^2, 0, -2wy) = (0, 0, -1).
    EXPECT_NEAR(m.m[0][0], 0.0f, 1e-6f);
    EXPECT_NEAR(m.m[0][2], -1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(m.m[3][0], 1.0f);
    // Set by hand after start; mirroring turns the sign of this element from -1 to 1.
    s.r.mStepFlags |= cEffectEmitterRecord::STEP_MIRRORED;
    s.r.computeMatrix(&m, nullptr, 1.0f);
    EXPECT_NEAR(m.m[0][2], 1.0f, 1e-6f);
}

TEST(EmitterRecordTest, OffsetsOutsideTheListAreNotFollowed) {
    Bytes b = block(0);
    // 0xFFF0 is 65520, far past the 112 bytes given.
    put16(b, 104, 0xFFF0);
    put16(b, 110, 100);  // overlaps the block's own end: no room for 56 bytes
    Started s(b);
    EXPECT_EQ(s.r.mFlags & 0x72u, 0u);
    EXPECT_EQ(s.r.motion(), nullptr);
    // A block shorter than the record's is none: identity and unit scale.
    cEffectEmitterRecord r;
    // The data is valid but its stated size of 96 is below 112, so the record takes no block, and
    // pickSeed and start must still work without one.
    r.initFromList(nullptr, 0, 0, b.data(), 96);
    EXPECT_EQ(r.mpBlock, nullptr);
    r.pickSeed();
    r.start();
    EXPECT_EQ(r.mScale.x, 1.0f);
}

}  // namespace emitter_record_test
