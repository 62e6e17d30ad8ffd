// Keyframe tracks against hand-computed values: the key search, every
// interpolation kind of each track type, the defaults between keys of the
// kinds without a curve, the colour clamps and the envelope curve.

#include <gtest/gtest.h>

#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/effect/ParticleTrack.h"
#include "engine/effect/cParticleGenerator.h"
#include "engine/math/VxConstants.h"

namespace {

using namespace ParticleTrack;
using Bytes = std::vector<u8>;

u32 header(u32 n, u32 kind, bool loop = false, u32 extra = 0) { return n | (kind << 27) | (loop ? LOOP : 0u) | extra; }

void put32(Bytes& b, u32 v) {
    const size_t at = b.size();
    b.resize(at + 4);
    writeLE32(b.data() + at, v);
}
void putF(Bytes& b, f32 v) {
    u32 bits;
    std::memcpy(&bits, &v, 4);
    put32(b, bits);
}

// Scalar keys (time, base, range).
struct ScalarKey {
    u32 t;
    f32 base, range;
};
Bytes scalarTrack(u32 kind, bool loop, std::initializer_list<ScalarKey> keys) {
    Bytes b;
    put32(b, header(static_cast<u32>(keys.size()), kind, loop));
    for (const ScalarKey& k : keys) {
        put32(b, k.t);
        putF(b, k.base);
        putF(b, k.range);
    }
    return b;
}

TEST(ParticleTrackTest, KeySearchStates) {
    const Bytes t = scalarTrack(0, false, {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    struct Case {
        bool loop;
        u32 input, state, index;
        f32 fraction;
    } cases[] = {
        {false, 0, STATE_FIRST, 0, 0.0f},    {false, 5, STATE_BETWEEN, 0, 0.5f}, {false, 10, STATE_ON_KEY, 1, 0.0f},
        {false, 15, STATE_BETWEEN, 1, 0.5f}, {false, 25, STATE_LAST, 2, 0.0f},   {true, 0, STATE_FIRST, 0, 0.0f},
        {true, 20, STATE_FIRST, 0, 0.0f},    {true, 25, STATE_BETWEEN, 0, 0.5f}, {true, 47, STATE_BETWEEN, 0, 0.7f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        KeySearch s;
        findTrackKey(&s, 3, t.data() + 4, kScalarKey, c.loop, c.input);
        EXPECT_EQ(s.mState, c.state);
        EXPECT_EQ(s.mIndex, c.index);
        EXPECT_FLOAT_EQ(s.mFraction, c.fraction);
    }
    // One key: always the first.
    KeySearch s;
    findTrackKey(&s, 1, t.data() + 4, kScalarKey, false, 99);
    EXPECT_EQ(s.mState, STATE_FIRST);
    // The 8-bit fraction: (1 << 8) / 3.
    const Bytes t3 = scalarTrack(0, false, {{0, 0, 0}, {3, 0, 0}});
    findTrackKey8(&s, 2, t3.data() + 4, kScalarKey, false, 1);
    EXPECT_EQ(s.mFraction8, 85u);
    // Below the first key of a looping track wraps from the last.
    const Bytes t4 = scalarTrack(0, true, {{10, 0, 0}, {20, 0, 0}, {30, 0, 0}});
    findTrackKey(&s, 3, t4.data() + 4, kScalarKey, true, 5);  // 30 - (5 mod 20) = 25
    EXPECT_EQ(s.mIndex, 1u);
    EXPECT_FLOAT_EQ(s.mFraction, 0.5f);
}

TEST(ParticleTrackTest, ScalarKinds) {
    struct Case {
        const char* name;
        u32 kind;
        bool loop;
        u32 input;
        f32 expect;
    } cases[] = {
        {"linear", 0, false, 5, 5.0f},
        {"linear second", 0, false, 15, 25.0f},
        {"on a key", 0, false, 10, 10.0f},
        {"past the end", 0, false, 25, 40.0f},
        {"loop wraps 25 to 5", 0, true, 25, 5.0f},
        {"loop end is key 0", 0, true, 20, 0.0f},
        {"loop last segment returns to key 0", 0, true, 15, 5.0f},
        {"hermite first segment", 1, false, 5, 2.5f},
        {"hermite last segment is linear", 1, false, 15, 25.0f},
        {"step", 3, false, 15, 10.0f},
        {"kind 5 between keys", 5, false, 5, 0.0f},
        {"kind 5 on a key", 5, false, 10, 10.0f},
        {"kind 5 outside", 5, false, 30, 40.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes t = scalarTrack(c.kind, c.loop, {{0, 0, 0}, {10, 10, 0}, {20, 40, 0}});
        EXPECT_NEAR(evaluateScalarTrack(t.data(), c.input, 0.0f), c.expect, 1e-5f);
    }
    // One key: its ranged value at any input.
    const Bytes one = scalarTrack(1, false, {{7, 5.0f, 2.0f}});
    for (u32 input : {0u, 7u, 100u}) EXPECT_FLOAT_EQ(evaluateScalarTrack(one.data(), input, 0.5f), 6.0f);
    // The four-key cubic through a parabola (values k^2) is the parabola.
    const Bytes sq = scalarTrack(2, false, {{0, 0, 0}, {10, 1, 0}, {20, 4, 0}, {30, 9, 0}});
    EXPECT_NEAR(evaluateScalarTrack(sq.data(), 5, 0.0f), 0.25f, 1e-5f);
    EXPECT_NEAR(evaluateScalarTrack(sq.data(), 15, 0.0f), 2.25f, 1e-5f);
    EXPECT_NEAR(evaluateScalarTrack(sq.data(), 25, 0.0f), 6.25f, 1e-5f);
    // Too few keys for the cubic: linear.
    const Bytes two = scalarTrack(2, false, {{0, 0, 0}, {10, 10, 0}});
    EXPECT_FLOAT_EQ(evaluateScalarTrack(two.data(), 3, 0.0f), 3.0f);
    // No keys at all: the default.
    const Bytes none = scalarTrack(0, false, {});
    EXPECT_FLOAT_EQ(evaluateScalarTrack(none.data(), 3, 0.0f), 0.0f);
}

TEST(ParticleTrackTest, IntegerAngleAndVectorTracks) {
    // Integer keys: time, u16 base, u16 range. 2.9 truncates to 2.
    Bytes it;
    put32(it, header(2, 0));
    put32(it, 0);
    put32(it, 2);
    put32(it, 10);
    put32(it, 3);
    EXPECT_EQ(evaluateIntTrack(it.data(), 9, 0), 2u);
    // A ranged key: 5 + 10 mod 4.
    Bytes ranged;
    put32(ranged, header(1, 0));
    put32(ranged, 0);
    put32(ranged, 5u | (3u << 16));
    EXPECT_EQ(evaluateIntTrack(ranged.data(), 0, 10), 7u);
    EXPECT_EQ(readRangedKey(ranged.data() + 4, 10), 7u);

    // Angle key base 1024, range 0: a quarter turn.
    Bytes at;
    put32(at, header(1, 0));
    put32(at, 0);
    for (s32 base : {1024, -2048, 0}) {
        put32(at, static_cast<u32>(base));
        put32(at, 0);
    }
    const u32 R[3] = {7, 7, 7};
    VxVector4 a;
    evaluateAngleTrack(&a, at.data(), 3, R);
    EXPECT_NEAR(a.x, 1.5707963f, 1e-6f);
    EXPECT_NEAR(a.y, -kVxPi, 1e-6f);
    EXPECT_EQ(a.z, 0.0f);

    // Vector keys with their own random per component; state out.
    Bytes vt;
    put32(vt, header(2, 0));
    put32(vt, 0);
    for (f32 v : {0.0f, 2.0f, 1.0f, 0.0f, 0.0f, 0.0f}) putF(vt, v);
    put32(vt, 10);
    for (f32 v : {10.0f, 0.0f, 1.0f, 0.0f, 0.0f, 4.0f}) putF(vt, v);
    const f32 r3[3] = {0.5f, 0.25f, 0.5f};
    VxVector4 v;
    u32 state = 9;
    evaluateVectorTrack(&v, vt.data(), 5, r3, &state);
    EXPECT_EQ(state, STATE_BETWEEN);
    EXPECT_FLOAT_EQ(v.x, 0.5f * 1.0f + 0.5f * 10.0f);
    EXPECT_FLOAT_EQ(v.y, 1.0f);
    EXPECT_FLOAT_EQ(v.z, 0.5f * 2.0f);
    EXPECT_EQ(v.w, 0.0f);
    evaluateVectorTrack(&v, vt.data(), 11, r3, &state);
    EXPECT_EQ(state, STATE_LAST);
}

Bytes colorTrack(u32 kind, u32 extra, std::initializer_list<std::pair<u32, std::pair<u32, u32>>> keys) {
    Bytes b;
    put32(b, header(static_cast<u32>(keys.size()), kind, false, extra));
    for (const auto& k : keys) {
        put32(b, k.first);
        put32(b, k.second.first);
        put32(b, k.second.second);
    }
    return b;
}

TEST(ParticleTrackTest, ColourTracks) {
    u32 c = 0;
    const Bytes one = colorTrack(0, 0, {{0, {0x10203040u, 0x20406080u}}});
    evaluateColorTrack(&c, one.data(), 0, 0);
    EXPECT_EQ(c, 0x10203040u);
    evaluateColorTrack(&c, one.data(), 0, 256);
    EXPECT_EQ(c, 0x20406080u);
    // Channel by channel: a falling channel moves by an arithmetic shift.
    evaluateColorTrack(&c, colorTrack(0, 0, {{0, {0x000000FFu, 0x00000000u}}}).data(), 0, 128);
    EXPECT_EQ(c, 0x0000007Fu);
    // Linear between keys in integers; fixed colours ignore the weight.
    const Bytes lin = colorTrack(0, FIXED_COLOR, {{0, {0x000000FFu, 0}}, {256, {0x0000FF00u, 0}}});
    evaluateColorTrack(&c, lin.data(), 128, 77);
    EXPECT_EQ(c, 0x00007F7Fu);  // 255 - 128 (arithmetic shift of -127.5) and 127
    // Hermite overshoots clamp: channel 0 goes 200, 255, 0 (266.25 -> 255),
    // channel 1 goes 50, 0, 255 (-13.1 -> 0).
    const Bytes her =
        colorTrack(1, FIXED_COLOR, {{0, {0x000032C8u, 0}}, {256, {0x000000FFu, 0}}, {512, {0x0000FF00u, 0}}});
    evaluateColorTrack(&c, her.data(), 128, 0);
    EXPECT_EQ(c & 0xFFFFu, 0x00FFu);
    // An invalid kind between keys is white.
    const Bytes bad = colorTrack(5, FIXED_COLOR, {{0, {0x11u, 0}}, {256, {0x22u, 0}}});
    evaluateColorTrack(&c, bad.data(), 128, 0);
    EXPECT_EQ(c, 0xFFFFFFFFu);
    evaluateColorTrack(&c, bad.data(), 256, 0);
    EXPECT_EQ(c, 0x22u);

    const f32 v[4] = {-1.0f, 2.9f, 300.0f, 128.5f};
    EXPECT_EQ(packColorClamped(v), 0x80FF0200u);
}

TEST(ParticleTrackTest, FourKeyEnvelopeCurve) {
    auto curve = [](bool loop) {
        Bytes b;
        putF(b, 0.0f);
        putF(b, 0.25f);
        putF(b, 0.5f);
        put32(b, loop ? 1u : 0u);
        for (f32 y : {0.0f, 1.0f, 1.0f, 0.5f}) putF(b, y);
        return b;
    };
    const Bytes plain = curve(false), loop = curve(true);
    EXPECT_EQ(evaluateFourKeyCurve(plain.data(), -1.0f), 0.0f);
    EXPECT_EQ(evaluateFourKeyCurve(plain.data(), 1.0f), 0.5f);
    EXPECT_EQ(evaluateFourKeyCurve(loop.data(), 1.0f), 0.0f);
    // Row 0 at u = 0.5: m0 = 1, m1 = 0.5 -> 0.5625.
    EXPECT_NEAR(evaluateFourKeyCurve(plain.data(), 0.125f), 0.5625f, 1e-6f);
    // The overshoot of the hold between two equal keys stays within 1.
    for (f32 x = 0.0f; x < 1.0f; x += 0.03125f) {
        const f32 y = evaluateFourKeyCurve(plain.data(), x);
        EXPECT_GE(y, 0.0f);
        EXPECT_LE(y, 1.0f);
    }
}

TEST(ParticleTrackTest, PolynomialBases) {
    f32 c[4];
    fourPointCubic(c, 1.0f, 2.0f, 5.0f, 10.0f);  // 1 + u^2
    for (f32 u : {0.0f, 1.0f, 2.0f, 3.0f, 1.5f}) EXPECT_NEAR(evaluateCubic(c, u), 1.0f + u * u, 1e-5f);
    cubicBezier(c, 0.0f, 1.0f, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(evaluateCubic(c, 0.5f), 0.75f);
    VxVector4 cv[4];
    cubicBezierVector(cv, {0, 0, 0, 0}, {1, 2, 0, 0}, {1, 2, 0, 0}, {0, 0, 0, 0});
    const VxVector4 mid = evaluateCubicVector(cv, 0.5f);
    EXPECT_FLOAT_EQ(mid.x, 0.75f);
    EXPECT_FLOAT_EQ(mid.y, 1.5f);
}

TEST(ParticleTrackTest, TracksMustFitTheirBytes) {
    const Bytes t = scalarTrack(0, false, {{0, 1, 0}, {10, 2, 0}});
    Bytes block(8, 0);
    block.insert(block.end(), t.begin(), t.end());
    const u8* end = block.data() + block.size();
    EXPECT_EQ(resolveTrack(block.data(), 8, end, kScalarKey), block.data() + 8);
    EXPECT_EQ(resolveTrack(block.data(), 0, end, kScalarKey), nullptr);
    EXPECT_EQ(resolveTrack(block.data(), 8, end - 1, kScalarKey), nullptr);
    EXPECT_EQ(resolveTrack(block.data(), 1000, end, kScalarKey), nullptr);
}

// A generator's tracks blended between its previous step and this one by
// the frame's fraction: on the generator's own clock (source 1) at step 5
// the inputs are 5 and 6, that clock is not stepped back.
TEST(ParticleTrackTest, GeneratorTracksBlendBetweenSteps) {
    struct Generator : cParticleGenerator {};
    Generator g;
    g.mStepCount = 5;
    g.mFrameFraction = 0.25f;
    const u32 clock = 1u << 24;
    Bytes scalar = scalarTrack(0, false, {{0, 0, 0}, {10, 10, 0}});
    writeLE32(scalar.data(), readLE32(scalar.data()) | clock);
    EXPECT_FLOAT_EQ(g.evaluateScalarBlended(scalar.data(), 0.0f), 5.25f);
    // Colours channel by channel: halfway from FF to 0 and from 0 to FF.
    Bytes colour = colorTrack(0, FIXED_COLOR | clock, {{5, {0x000000FFu, 0}}, {6, {0x0000FF00u, 0}}});
    g.mFrameFraction = 0.5f;
    EXPECT_EQ(g.evaluateColorBlended(colour.data(), 0), 0x00007F7Fu);
    g.mFrameFraction = 1.0f;
    EXPECT_EQ(g.evaluateColorBlended(colour.data(), 0), 0x0000FF00u);
}

// The inputs of a track by its source, with and without a particle, and
// those of the step before: every input steps back one (never below 0)
// except the generator's own clock without a particle (source 1) and the
// particle's age on source 0; without a particle the sources that would
// read its age read the generator's step count.
TEST(ParticleTrackTest, InputsByTheirSourceAndTheStepBefore) {
    struct Generator : cParticleGenerator {};
    Generator g;
    g.mStepCount = 7;
    ParticleRecord p{};
    p.mAge = 3;
    struct Case {
        u32 source;
        u32 withParticle, previousWithParticle, alone, previousAlone;
    };
    const Case cases[] = {
        {0, 3, 3, 7, 6}, {1, 7, 6, 7, 7}, {2, 0, 0, 0, 0}, {5, 3, 2, 7, 6}, {7, 3, 2, 7, 6},
    };
    for (const Case& c : cases) {
        Bytes t = scalarTrack(0, false, {{0, 0, 0}});
        writeLE32(t.data(), readLE32(t.data()) | c.source << 24);
        SCOPED_TRACE(c.source);
        EXPECT_EQ(g.selectTrackInput(t.data(), &p), c.withParticle);
        EXPECT_EQ(g.particleTrackInputPrevious(t.data(), &p), c.previousWithParticle);
        EXPECT_EQ(g.selectPrevTrackInput(t.data(), &p), c.previousWithParticle);
        EXPECT_EQ(g.trackInput(t.data()), c.alone);
        EXPECT_EQ(g.selectTrackInput(t.data(), nullptr), c.alone);
        EXPECT_EQ(g.trackInputPrevious(t.data()), c.previousAlone);
        EXPECT_EQ(g.selectPrevTrackInput(t.data(), nullptr), c.previousAlone);
    }
}

}  // namespace
