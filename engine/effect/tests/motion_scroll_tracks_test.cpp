// The tracks that drive a free-flying particle's direction and a
// particle's texture scroll: the flags a birth sets from each track, the
// direction or scroll value every step takes from them, and an hour of
// steps with looping tracks.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/effect/ParticleTrack.h"
#include "engine/effect/cParticleGenerator.h"
#include "engine/effect/cParticleGeneratorTexline.h"
#include "engine/effect/tests/effect_support.h"

namespace motion_scroll_tracks_test {

using fxtest::Bytes;
using fxtest::put16;
using fxtest::put32;
using fxtest::putF;

constexpr u32 kStepKind = 3u << 27;
constexpr u32 kLoop = ParticleTrack::LOOP;
constexpr u32 kOnce = ParticleTrack::EVALUATE_ONCE;

// A scalar track at `at`: one key per (time, base, range).
void scalarTrack(Bytes* b, u32 at, u32 header, std::initializer_list<std::array<f32, 3>> keys) {
    put32(*b, at, header | static_cast<u32>(keys.size()));
    u32 k = at + 4;
    for (const auto& key : keys) {
        put32(*b, k, static_cast<u32>(key[0]));
        putF(*b, k + 4, key[1]);
        putF(*b, k + 8, key[2]);
        k += ParticleTrack::kScalarKey;
    }
}

// ---- Direction track of the free-flight kinds ----

// A generator over a motion block of the test, one particle in its pool.
struct Mover : cParticleGenerator {
    Mover(u32 motion, u32 stage, Bytes block) : mBlock(std::move(block)) {
        mpMotionParam = mBlock.data();
        mpBodyEnd = mBlock.data() + mBlock.size();
        mMode = (motion << 16) | (stage << 20);
        mMatrixFlags = 0;  // rotation order 0, basis axis +X
        mMaxCount = 2;
        mRunFlags = RUN_ACTIVE;
        EXPECT_TRUE(setupPool(sizeof(ParticleRecord), 0));
        EXPECT_TRUE(allocatePool());
    }
    ParticleRecord* birth() {
        mMotionRandomIndex = 0;
        ParticleRecord* p = takeParticle(0);
        p->mPos[0] = p->mPos[1] = {0, 0, 0, 0};
        EmitInfo info{};
        initParticleMotion(p, motionOf(p), &info);
        return p;
    }
    VxVector4 at(const ParticleRecord* p) const { return p->mPos[p->current()]; }
    Bytes mBlock;
};

// Free flight along +X at `speed`, no gravity, acceleration 0 (kinds 1,
// 9) or a damping factor of 1 (kinds 2, 10); the direction track at 0x100
// turns from (0, 0, 0) at age 0 to (0, 0, half a turn) at age 4 and holds
// it to age 8 (looping, it turns back to the first key by then).
Bytes flightWithDirectionTrack(u32 motion, bool angleForm, u32 header, f32 speed) {
    Bytes d(0x200);
    put32(d, 0, 2);
    putF(d, 0x28, speed);
    putF(d, 0x40, motion == 1 ? 0.0f : 1.0f);
    put16(d, 0x38, 0x100);
    put32(d, 0x100, header | (angleForm ? 0x100u : 0u) | 3u);
    for (u32 k = 0; k < 3; ++k) {
        const u32 key = 0x104 + k * ParticleTrack::kVectorKey;
        put32(d, key, k * 4);
        if (angleForm) {
            put32(d, key + 20, k ? 2048u : 0u);  // z base in 4096ths of a turn, range 0
        } else {
            putF(d, key + 20, k ? 3.14159265f : 0.0f);
        }
    }
    return d;
}

TEST(MotionScrollTracks, DirectionTrackSteersTheFreeFlight) {
    constexpr u16 DIR = ParticleMotion::TRACK_DIRECTION, ANGLES = ParticleMotion::TRACK_DIRECTION_ANGLES;
    struct Case {
        const char* name;
        u32 motion, stage;
        bool angleForm;
        u32 header;
        f32 speedTrack;  // 0: none
        u16 wantFlags;
        f32 wantLateStep;  // x moved by each step once the track has turned
    } cases[] = {
        {"vector track, accelerated", 1, 1, false, 0, 0, DIR, -0.5f},
        {"vector track, damped", 2, 2, false, 0, 0, DIR, -0.5f},
        {"angle track, accelerated", 1, 1, true, 0, 0, DIR | ANGLES, -0.5f},
        {"angle track, damped", 2, 2, true, 0, 0, DIR | ANGLES, -0.5f},
        {"with a speed track", 1, 1, false, 0, 0.25f, DIR | ParticleMotion::TRACK_SPEED, -0.25f},
        {"evaluated at birth only", 1, 1, false, kOnce, 0, 0, 0.5f},
        {"angle track at birth only", 2, 2, true, kOnce, 0, 0, 0.5f},
        {"fast kind reads no tracks", 1, 9, false, 0, 0, 0, 0.5f},
        {"damped fast kind reads no tracks", 2, 10, false, 0, 0, 0, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes d = flightWithDirectionTrack(c.motion, c.angleForm, c.header, 0.5f);
        if (c.speedTrack != 0.0f) {
            put16(d, 0x3A, 0x180);
            scalarTrack(&d, 0x180, 0, {{0, c.speedTrack, 0}});
        }
        Mover g(c.motion, c.stage, d);
        ParticleRecord* p = g.birth();
        const ParticleMotion* m = g.motionOf(p);
        EXPECT_EQ(m->mTrackFlags & (DIR | ANGLES | ParticleMotion::TRACK_SPEED), c.wantFlags);
        // Born along the track's first key: +X.
        EXPECT_NEAR(m->mDir.x, 1.0f, 1e-5f);
        for (u32 step = 0; step < 12; ++step) {
            const VxVector4 before = g.at(p);
            ASSERT_TRUE(g.moveParticle(p, g.motionOf(p)));
            const VxVector4 now = g.at(p);
            if (step < 6) continue;
            EXPECT_NEAR(now.x - before.x, c.wantLateStep, 1e-4f) << "step " << step;
            EXPECT_NEAR(now.y - before.y, 0.0f, 1e-4f) << "step " << step;
            EXPECT_NEAR(now.z - before.z, 0.0f, 1e-4f) << "step " << step;
            EXPECT_EQ(now.w, 0.0f);
        }
    }
}

TEST(MotionScrollTracks, AnHourOfALoopingDirectionTrackStaysFinite) {
    // 60 steps a second for an hour; the track swings the particle back and
    // forth, so it never gets farther than its speed allows.
    for (bool angleForm : {false, true}) {
        SCOPED_TRACE(angleForm ? "angle track" : "vector track");
        Mover g(2, 2, flightWithDirectionTrack(2, angleForm, kLoop, 0.5f));
        ParticleRecord* p = g.birth();
        for (u32 step = 0; step < 60u * 3600u; ++step) ASSERT_TRUE(g.moveParticle(p, g.motionOf(p)));
        const VxVector4 at = g.at(p);
        EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z));
        EXPECT_LT(std::fabs(at.x), 0.5f * 60 * 3600 * 0.5f);  // it does not fly straight
        EXPECT_LE(std::sqrt(at.x * at.x + at.y * at.y + at.z * at.z), 0.5f * 60 * 3600 + 1.0f);
        const VxVector4& dir = g.motionOf(p)->mDir;
        EXPECT_TRUE(std::isfinite(dir.x) && std::isfinite(dir.y) && std::isfinite(dir.z));
    }
}

// ---- Texture scroll tracks ----

// A texline pool of one particle over a particle block of the test, the
// scroll block at kScroll and its tracks behind it.
constexpr u32 kScroll = 0x200, kUTrack = 0x280, kVTrack = 0x2C0;

struct Scroller : cParticleGeneratorTexline {
    explicit Scroller(Bytes block) : mBlock(std::move(block)) {
        mpParticleParam = mBlock.data();
        mpBodyEnd = mBlock.data() + mBlock.size();
        mMaxCount = 1;
        EXPECT_TRUE(setupPool(sizeof(TexlineParticle), 0));
        EXPECT_TRUE(allocatePool());
        mpParticle = takeParticle(0);
    }
    void setSlot(u32 current) { mpParticle->mBufferSelect = static_cast<u8>(current ? 1 : 2); }
    ParticleRecord* mpParticle;
    Bytes mBlock;
};

// U starts at 0.25 with speed 0.1, V at -0.5 with speed 0.2, no decay.
Bytes scrollBlockWith(u32 uHeader, std::array<f32, 3> uKey, bool uRelative) {
    Bytes b(0x300, 0);
    putF(b, kScroll + 0x0, 0.25f);
    putF(b, kScroll + 0x8, -0.5f);
    putF(b, kScroll + 0x10, 0.1f);
    putF(b, kScroll + 0x18, 0.2f);
    putF(b, kScroll + 0x20, 1.0f);
    if (uHeader != ~0u) {
        put32(b, kScroll + 0x30, kUTrack);
        scalarTrack(&b, kUTrack, uHeader, {uKey});
    }
    put32(b, kScroll + 0x38, uRelative ? 1u : 0u);
    return b;
}

TEST(MotionScrollTracks, ScrollTracksStartAndStepTheirComponent) {
    constexpr u32 US = cParticleGenerator::UV_SCROLL_U_SPEED, UT = cParticleGenerator::UV_SCROLL_U_TRACK;
    constexpr u32 none = ~0u;
    struct Case {
        const char* name;
        u32 header;  // none: no U track
        std::array<f32, 3> key;  // time, base, range
        bool relative;
        u32 wantFlags;
        f32 wantStart;
        bool stepped;  // initUvScroll's answer
        f32 previous;  // U of the previous slot before the step
        f32 wantNow, wantBefore;
    } cases[] = {
        {"no track: the speed", none, {}, false, US, 0.25f, false, 1.0f, 1.1f, 1.0f},
        {"no track: the speed wraps both slots", none, {}, false, US, 0.25f, false, 2.1f, 0.2f, 0.1f},
        {"live absolute track replaces", 0, {0, 0.75f, 0}, false, UT, 0.75f, false, 1.0f, 0.75f, 1.0f},
        {"live absolute track is never wrapped", 0, {0, 3.0f, 0}, false, UT, 3.0f, false, 2.5f, 3.0f, 2.5f},
        {"live relative track adds", 0, {0, 0.3f, 0}, true, UT, 0.25f, false, 1.0f, 1.3f, 1.0f},
        {"live relative track wraps both slots", 0, {0, 0.3f, 0}, true, UT, 0.25f, false, 2.1f, 0.4f, 0.1f},
        {"live relative track, one slot past 2", 0, {0, 0.3f, 0}, true, UT, 0.25f, false, 1.9f, 2.2f, 1.9f},
        {"live track between steps", kStepKind, {0, 0.3f, 0}, true, UT, 0.25f, true, 1.0f, 1.3f, 1.0f},
        {"birth-only absolute track: its value, then the speed",
         kOnce,
         {0, 0.7f, 0},
         false,
         US,
         0.7f,
         false,
         1.0f,
         1.1f,
         1.0f},
        {"birth-only relative track: its value is the speed",
         kOnce,
         {0, 0.7f, 0},
         true,
         US,
         0.25f,
         false,
         1.0f,
         1.7f,
         1.0f},
        {"birth-only track of speed 0: no flag", kOnce, {0, 0.0f, 0}, true, 0, 0.25f, false, 1.0f, 7.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scroller g(scrollBlockWith(c.header, c.key, c.relative));
        ParticleRecord* p = g.mpParticle;
        const u8* block = g.scrollBlock(kScroll);
        ASSERT_NE(block, nullptr);
        f32 s[8] = {};
        EXPECT_EQ(g.initUvScroll(p, s, block), c.stepped);
        EXPECT_EQ(p->mFlags & (US | UT), c.wantFlags);
        EXPECT_FLOAT_EQ(s[0], c.wantStart);
        EXPECT_FLOAT_EQ(s[2], c.wantStart);
        // V has no track: it keeps to its speed.
        EXPECT_TRUE(p->mFlags & cParticleGenerator::UV_SCROLL_V_SPEED);
        EXPECT_FALSE(p->mFlags & cParticleGenerator::UV_SCROLL_V_TRACK);
        for (u32 current = 0; current < 2; ++current) {
            SCOPED_TRACE(testing::Message() << "current slot " << current);
            f32 t[8];
            std::copy(s, s + 8, t);
            t[2 * current] = 7.0f;  // stale: overwritten only by a step
            t[2 * (current ^ 1u)] = c.previous;
            t[2 * (current ^ 1u) + 1] = -0.5f;
            g.setSlot(current);
            g.stepUvScroll(p, t, block);
            EXPECT_NEAR(t[2 * current], c.wantNow, 1e-5f);
            EXPECT_NEAR(t[2 * (current ^ 1u)], c.wantBefore, 1e-5f);
            EXPECT_NEAR(t[2 * current + 1], -0.3f, 1e-5f);
        }
    }
}

TEST(MotionScrollTracks, ScrollTrackKeepsItsRandomInputAndFollowsTheAge) {
    // A live absolute track over two keys, each with a range: the value the
    // step finds at the birth's age is the birth's value, and later ages
    // follow the keys with the same random input.
    Bytes b = scrollBlockWith(~0u, {}, false);
    put32(b, kScroll + 0x30, kUTrack);
    put32(b, kUTrack, 2);
    put32(b, kUTrack + 4, 0);
    putF(b, kUTrack + 8, 0.5f);
    putF(b, kUTrack + 12, 1.0f);
    put32(b, kUTrack + 16, 10);
    putF(b, kUTrack + 20, 1.5f);
    putF(b, kUTrack + 24, 1.0f);
    Scroller g(b);
    ParticleRecord* p = g.mpParticle;
    p->mAge = 0;
    const u8* block = g.scrollBlock(kScroll);
    f32 s[8] = {};
    g.initUvScroll(p, s, block);
    const f32 r = s[4];
    EXPECT_GE(r, 0.0f);
    EXPECT_LT(r, 1.0f);
    EXPECT_FLOAT_EQ(s[0], 0.5f + r);
    for (u32 age : {0u, 5u, 10u, 20u}) {
        SCOPED_TRACE(age);
        p->mAge = age;
        g.setSlot(age & 1u);
        g.stepUvScroll(p, s, block);
        const f32 t = age >= 10 ? 1.0f : age / 10.0f;
        EXPECT_NEAR(s[2 * (age & 1u)], 0.5f + r + t, 1e-5f);
        EXPECT_FLOAT_EQ(s[4], r);
    }
}

TEST(MotionScrollTracks, ScrollBlockTooShortForTracksScrollsBySpeed) {
    // The block ends inside the list before its track words: no track.
    Bytes b = scrollBlockWith(0, {0, 0.75f, 0}, false);
    b.resize(kScroll + cParticleGenerator::kScrollBlockBytes);
    Scroller g(b);
    const u8* block = g.scrollBlock(kScroll);
    ASSERT_NE(block, nullptr);
    f32 s[8] = {};
    g.initUvScroll(g.mpParticle, s, block);
    EXPECT_EQ(g.mpParticle->mFlags & cParticleGenerator::UV_SCROLL_U_TRACK, 0u);
    EXPECT_FLOAT_EQ(s[0], 0.25f);
    EXPECT_FLOAT_EQ(s[4], 0.1f);
}

TEST(MotionScrollTracks, AnHourOfScrollTracksStaysSmall) {
    // U by a live relative track, V by its speed, 60 steps a second.
    Bytes b = scrollBlockWith(kLoop, {0, 0.37f, 0}, true);
    Scroller g(b);
    ParticleRecord* p = g.mpParticle;
    const u8* block = g.scrollBlock(kScroll);
    f32 s[8] = {};
    g.initUvScroll(p, s, block);
    for (u32 step = 0; step < 60u * 3600u; ++step) {
        ++p->mAge;
        g.setSlot(step & 1u);
        g.stepUvScroll(p, s, block);
    }
    for (u32 k = 0; k < 4; ++k) {
        EXPECT_TRUE(std::isfinite(s[k])) << k;
        EXPECT_LE(std::fabs(s[k]), 2.6f) << k;
    }
    // The last step wrote slot 1.
    EXPECT_NEAR(s[2] - s[0], 0.37f, 1e-3f);
    EXPECT_NEAR(s[3] - s[1], 0.2f, 1e-3f);
}

}  // namespace motion_scroll_tracks_test
