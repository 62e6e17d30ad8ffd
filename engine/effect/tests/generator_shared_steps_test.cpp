// Operations every generator family shares: the extra bytes of a
// multi-point particle and of its trail, the trail storage of the pool
// slots and its record, and the rotation step of oriented particles.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/effect/cParticleGeneratorTexline.h"
#include "engine/effect/tests/effect_support.h"

namespace generator_shared_steps_test {

using fxtest::Bytes;

// The points multiply the size, so zero points cost nothing under any kind. With 4 points, kind 0
// takes 192 bytes, kind 1 takes 128 + 96 = 224 and kind 6 takes 192 + 144 = 336.
TEST(GeneratorSharedSteps, ExtraBytesByMotionKindAndTrailKind) {
    struct Case {
        u32 points, kind, sub, bytes;
    } cases[] = {
        {0, 1, 0, 0},  // no points, no bytes, whatever the kind
        {0, 5, 0, 0},  //
        {4, 0, 0, 48 * 4},  // kind 0: 48N
        {4, 1, 0, 32 * 4 + 96}, {4, 2, 0, 48 * 4 + 48}, {4, 4, 0, 32 * 4 + 64}, {4, 6, 0, 48 * 4 + 144},
        {4, 7, 0, 48 * 4},  // unknown kinds: 48N
        {4, 5, 4, 0},  // a link layout the links do not know
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.points << " " << c.kind << " " << c.sub);
        EXPECT_EQ(cParticleGenerator::extraBytesForMotion(c.points, c.kind, c.sub), c.bytes);
    }
    // Kinds 0 and 2 take 32 bytes a point, the others here 16, the size of one VxVector4: 5 points
    // give 160 or 80 bytes. The trail tests below size their storage by this figure.
    struct Trail {
        u32 kind, points, bytes;
    } trails[] = {{0, 5, 160}, {2, 5, 160}, {1, 5, 80}, {3, 5, 80}, {4, 5, 80}, {0, 0, 0}};
    for (const Trail& t : trails) {
        SCOPED_TRACE(testing::Message() << t.kind << " " << t.points);
        EXPECT_EQ(cParticleGenerator::trailBytesPerParticle(t.kind, t.points), t.bytes);
    }
}

// A texline pool of `slots` particles with a zero particle block.
struct Pool : cParticleGeneratorTexline {
    // The block and the slot count are set before setupPool, and allocatePool comes last. A gtest
    // ASSERT cannot be used in a constructor, so a failed setup is reported by EXPECT and the test
    // body still runs.
    explicit Pool(u32 slots) : mBlock(kParamBytes, 0) {
        mpParticleParam = mBlock.data();
        mpBodyEnd = mBlock.data() + mBlock.size();
        mMaxCount = static_cast<u16>(slots);
        EXPECT_TRUE(setupPool(sizeof(TexlineParticle), 0));
        EXPECT_TRUE(allocatePool());
    }
    // Both position slots get the same place, so the particle starts at rest whichever slot is
    // current. Take no more particles than the pool has slots, as the result is written to at
    // once.
    ParticleRecord* take(const VxVector4& at) {
        ParticleRecord* p = takeParticle(0);
        p->mPos[0] = p->mPos[1] = at;
        return p;
    }
    // Holds the bytes mpParticleParam and mpBodyEnd point into, so its size must not change after
    // construction.
    Bytes mBlock;
};

TEST(GeneratorSharedSteps, TrailsLieBehindOneDescriptorASlot) {
    struct Case {
        u32 kind, points;
    } cases[] = {{0, 3}, {1, 3}, {2, 4}, {3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.points);
        Pool g(3);
        const u32 stride = cParticleGenerator::trailBytesPerParticle(c.kind, c.points);
        // Each slot needs a 16-byte descriptor and its stride. All descriptors come first, then
        // the storages: for kind 1 with 3 points the stride is 48, the buffer 192 bytes, and slot
        // 2's points start at 48 + 2 x 48 = 144. The 0xEE fill lets the check of the last byte
        // show that setup cleared the storage.
        std::vector<u8> work(3 * (16 + stride), 0xEE);
        g.setupTrails(c.kind, c.points, static_cast<u32>(work.size()), work.data());
        for (u32 slot = 0; slot < 3; ++slot) {
            const cParticleGenerator::TrailDescriptor* t = g.trailOf(slot);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(static_cast<const void*>(t), work.data() + 16 * slot);
            EXPECT_EQ(t->mKind, c.kind);
            EXPECT_EQ(t->mCount, c.points);
            EXPECT_EQ(static_cast<const void*>(t->mpPoints), work.data() + 3 * 16 + slot * stride);
        }
        // The storages start cleared.
        EXPECT_EQ(work.back(), 0u);
    }
}

TEST(GeneratorSharedSteps, NoTrailsWithoutBytesOrRoom) {
    Pool g(2);
    std::vector<u8> work(2 * (16 + 48));
    g.setupTrails(1, 3, 0, work.data());
    EXPECT_EQ(g.trailOf(0), nullptr);
    // Too few bytes for every slot's descriptor and storage.
    g.setupTrails(1, 3, static_cast<u32>(work.size()) - 1, work.data());
    EXPECT_EQ(g.trailOf(0), nullptr);
    g.setupTrails(1, 3, static_cast<u32>(work.size()), nullptr);
    EXPECT_EQ(g.trailOf(0), nullptr);
}

TEST(GeneratorSharedSteps, TrailRecordKeepsTheNewestPointsOfEveryParticle) {
    Pool g(2);
    std::vector<u8> work(2 * (16 + 48));
    g.setupTrails(3, 3, static_cast<u32>(work.size()), work.data());
    ParticleRecord* a = g.take({1, 0, 0, 0});
    ParticleRecord* b = g.take({0, 5, 0, 0});
    // The reset seeds the ring with the birth position and must come before the first step. Three
    // steps later that seed (x = 1 for a, y = 5 for b) has been overwritten.
    g.resetTrail(a->mIndex, 3, a->mPos[0]);
    g.resetTrail(b->mIndex, 3, b->mPos[0]);
    // Steps to x = 2, 3, 4 (a) and y = 6, 7, 8 (b): the ring holds the last
    // three, the newest at the head.
    for (u32 k = 1; k <= 3; ++k) {
        // Nothing swaps the position slots here, so the same current slot is rewritten each time
        // and one stepTrailKind3 call records both particles.
        a->mPos[a->current()] = {1.0f + static_cast<f32>(k), 0, 0, 0};
        b->mPos[b->current()] = {0, 5.0f + static_cast<f32>(k), 0, 0};
        g.stepTrailKind3();
    }
    for (const ParticleRecord* p : {a, b}) {
        const cParticleGenerator::TrailDescriptor* t = g.trailOf(p->mIndex);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->mHead, 0u);  // three records in a ring of three
        const f32 newest = p == a ? t->mpPoints[t->mHead].x : t->mpPoints[t->mHead].y;
        EXPECT_FLOAT_EQ(newest, p == a ? 4.0f : 8.0f);
        // The entry after the head, modulo the ring size, is the next to be overwritten and so the
        // oldest: with the head at 0 it is entry 1, holding x = 2 for a.
        const VxVector4 oldest = t->mpPoints[(t->mHead + 1) % 3];
        EXPECT_FLOAT_EQ(p == a ? oldest.x : oldest.y, p == a ? 2.0f : 6.0f);
    }
}

TEST(GeneratorSharedSteps, RotationStepsBySpinOrHolds) {
    struct Case {
        const char* name;
        u32 flags;
        f32 damping;
        VxVector4 rotation, speed;
    } cases[] = {
        {"spin: previous + speed, the speed damped", 0x400, 0.5f, {1.5f, 2.25f, 3.0f, 0}, {0.25f, 0.125f, 0, 0}},
        {"spin undamped", 0x400, 1.0f, {1.5f, 2.25f, 3.0f, 0}, {0.5f, 0.25f, 0, 0}},
        {"no step marked: the previous rotation", 0, 0.5f, {1, 2, 3, 0}, {0.5f, 0.25f, 0, 0}},
        {"a track without its track: held", 0x200000, 0.5f, {1, 2, 3, 0}, {0.5f, 0.25f, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pool g(1);
        ParticleRecord* p = g.take({0, 0, 0, 0});
        p->mFlags |= c.flags;
        // Both slots start with a stale 9, so a held rotation passes only if the step copies the
        // previous slot into the current one.
        VxVector4 rotation[2] = {{9, 9, 9, 9}, {9, 9, 9, 9}};
        rotation[p->previous()] = {1, 2, 3, 7};
        VxVector4 speed{0.5f, 0.25f, 0, 3};
        // The speed is added before it is damped: x goes from 1 to 1.5 with the full 0.5, and only
        // then does the speed drop to 0.25.
        g.stepParticleRotation(p, rotation, &speed, 0, c.damping);
        const VxVector4& r = rotation[p->current()];
        EXPECT_FLOAT_EQ(r.x, c.rotation.x);
        EXPECT_FLOAT_EQ(r.y, c.rotation.y);
        EXPECT_FLOAT_EQ(r.z, c.rotation.z);
        EXPECT_FLOAT_EQ(speed.x, c.speed.x);
        EXPECT_FLOAT_EQ(speed.y, c.speed.y);
    }
}

TEST(GeneratorSharedSteps, TextureScrollStepsFlaggedSpeedsAndWrapsBothSlots) {
    constexpr u32 U = cParticleGenerator::UV_SCROLL_U_SPEED, V = cParticleGenerator::UV_SCROLL_V_SPEED;
    struct Case {
        const char* name;
        u32 flags;
        f32 previous, speed;  // the same for U and V
        f32 wantNow, wantBefore, wantSpeed;  // for a flagged component
    } cases[] = {
        {"2.1 then 2.5: both past 2, a turn off both", U | V, 2.1f, 0.4f, 0.5f, 0.1f, 0.2f},
        {"1.9 then 2.5: one slot only, kept", U | V, 1.9f, 0.6f, 2.5f, 1.9f, 0.3f},
        {"-2.1 then -2.5: a turn onto both", U | V, -2.1f, -0.4f, -0.5f, -0.1f, -0.2f},
        {"small values step without a wrap", U | V, 0.25f, 0.5f, 0.75f, 0.25f, 0.25f},
        {"U alone", U, 2.1f, 0.4f, 0.5f, 0.1f, 0.2f},
        {"V alone", V, 2.1f, 0.4f, 0.5f, 0.1f, 0.2f},
        {"no speed flag: nothing moves", 0, 2.1f, 0.4f, 0, 0, 0},
    };
    for (const Case& c : cases) {
        for (u32 current = 0; current < 2; ++current) {
            SCOPED_TRACE(testing::Message() << c.name << ", current slot " << current);
            const u32 prev = current ^ 1u;
            // Layout: U and V of slot 0, U and V of slot 1, the two speeds, one value the step
            // must leave alone, and the speed damping.
            f32 s[8] = {};
            s[2 * current] = s[2 * current + 1] = 7.0f;  // stale: overwritten only by a step
            s[2 * prev] = s[2 * prev + 1] = c.previous;
            s[4] = s[5] = c.speed;
            s[6] = 11.0f;
            s[7] = 0.5f;
            Pool g(1);
            ParticleRecord* p = g.take({0, 0, 0, 0});
            p->mFlags = c.flags;
            // Select value 1 makes slot 1 current and 2 makes slot 0 current, so each case runs
            // with the slots in both roles.
            p->mBufferSelect = static_cast<u8>(current ? 1 : 2);
            g.stepUvScroll(p, s, nullptr);
            for (u32 k = 0; k < 2; ++k) {
                const bool moves = (c.flags & (k == 0 ? U : V)) != 0;
                // A wrap takes 2 off both slots or neither, which keeps their difference equal to
                // the step: 2.1 and 2.5 become 0.1 and 0.5. Wrapping one slot alone would make a
                // blend between them sweep backwards across the texture.
                EXPECT_NEAR(s[2 * current + k], moves ? c.wantNow : 7.0f, 1e-5f) << "component " << k;
                EXPECT_NEAR(s[2 * prev + k], moves ? c.wantBefore : c.previous, 1e-5f) << "component " << k;
                EXPECT_FLOAT_EQ(s[4 + k], moves ? c.wantSpeed : c.speed) << "component " << k;
            }
            EXPECT_EQ(s[6], 11.0f);
            EXPECT_EQ(s[7], 0.5f);
        }
    }
}

TEST(GeneratorSharedSteps, TextureScrollOfAnHourStaysSmall) {
    // An hour at 60 steps a second, one slot current after the other, with
    // an undamped speed each way.
    f32 s[8] = {0.3f, -0.2f, 0.3f, -0.2f, 0.37f, -0.51f, 0.0f, 1.0f};
    Pool g(1);
    ParticleRecord* p = g.take({0, 0, 0, 0});
    p->mFlags = cParticleGenerator::UV_SCROLL_U_SPEED | cParticleGenerator::UV_SCROLL_V_SPEED;
    // Unwrapped, U would reach about 216000 x 0.37 = 79920, where neighbouring floats lie about
    // 0.008 apart, too coarse for the 1e-3 check below.
    for (u32 step = 0; step < 60u * 3600u; ++step) {
        p->mBufferSelect = static_cast<u8>((step & 1u) ? 1 : 2);
        g.stepUvScroll(p, s, nullptr);
    }
    for (u32 k = 0; k < 4; ++k) {
        EXPECT_TRUE(std::isfinite(s[k])) << k;
        // A slot may pass 2 while the other is still below it, so the bound is 2 plus the larger
        // step, 2.51, with a little room.
        EXPECT_LE(std::fabs(s[k]), 2.6f) << k;
    }
    // The last step wrote slot 1: the step from slot 0 is still the speed.
    EXPECT_NEAR(s[2] - s[0], 0.37f, 1e-3f);
    EXPECT_NEAR(s[3] - s[1], -0.51f, 1e-3f);
}

TEST(GeneratorSharedSteps, TextureScrollStartFlagsTheSpeedsItDraws) {
    struct Case {
        f32 uSpeed, vSpeed;
        u32 flags;
    } cases[] = {{0.5f, 0, cParticleGenerator::UV_SCROLL_U_SPEED},
                 {0, -0.25f, cParticleGenerator::UV_SCROLL_V_SPEED},
                 {0.5f, 0.5f, cParticleGenerator::UV_SCROLL_U_SPEED | cParticleGenerator::UV_SCROLL_V_SPEED},
                 {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.uSpeed << " " << c.vSpeed);
        Pool g(1);
        ParticleRecord* p = g.take({0, 0, 0, 0});
        // The start must clear flags as well as set them: with a U speed of 0 this bit has to be
        // gone afterwards, or later steps would treat U as scrolling.
        p->mFlags |= cParticleGenerator::UV_SCROLL_U_SPEED;  // left over from an earlier start
        // The whole block, its track fields zero: no tracks.
        Bytes block(cParticleGenerator::kScrollTrackBlockBytes, 0);
        // The start reads the U speed at 0x10, the V speed at 0x18 and the damping at 0x20.
        std::memcpy(block.data() + 0x10, &c.uSpeed, 4);
        std::memcpy(block.data() + 0x18, &c.vSpeed, 4);
        const f32 decay = 1.0f;
        std::memcpy(block.data() + 0x20, &decay, 4);
        f32 s[8] = {};
        g.initUvScroll(p, s, block.data());
        EXPECT_EQ(p->mFlags & (cParticleGenerator::UV_SCROLL_U_SPEED | cParticleGenerator::UV_SCROLL_V_SPEED), c.flags);
        // The speeds land in the same two entries stepUvScroll reads, unchanged, so they compare
        // exactly.
        EXPECT_EQ(s[4], c.uSpeed);
        EXPECT_EQ(s[5], c.vSpeed);
    }
}

}  // namespace generator_shared_steps_test
