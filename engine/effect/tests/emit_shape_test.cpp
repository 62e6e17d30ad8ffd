// Emission shapes: every analytic shape kind, with sizes as numbers and
// from a vector track, against points worked out here from the shape
// formulas with the random table at a fixed seed, and the random sequence
// a caller may share between generators.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/effect/ParticleRandomTable.h"
#include "engine/effect/cParticleGenerator.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/tests/effect_support.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxSinTable.h"

namespace emit_shape_test {

using fxtest::Bytes;
using fxtest::put16;
using fxtest::put32;
using fxtest::putF;

f32 rf(u32 k) { return ParticleRandomTable::floatAt(k); }

struct Shaper : cParticleGenerator {};

// The point of shape `kind` by the formulas, drawing from counter c; the
// sizes P as three (base, extra) pairs.
VxVector4 expected(u32 kind, u32 i, u32 n, const f32 P[6], u32* c, const VxVector4& scale) {
    if (kind < 1 || kind > 8) return {0, 0, 0, 0};  // no shape, nothing drawn
    auto draw = [&] { return rf(++*c); };
    const u32 m = kind <= 3 ? n + 1 : n;
    const f32 f = n ? static_cast<f32>(i % m) / static_cast<f32>(n) : draw();
    const f32 h = 2 * f - 1;
    f32 x = 0, y = 0, z = 0;
    if (kind >= 1 && kind <= 3) {
        const f32 r1 = draw(), r2 = draw();
        const f32 a = 2 * r1 - 1, b = 2 * r2 - 1;
        if (kind == 1) x = h * P[0], y = a * P[2], z = b * P[4];
        if (kind == 2) y = h * P[2], x = a * P[0], z = b * P[4];
        if (kind == 3) z = h * P[4], x = a * P[0], y = b * P[2];
    } else if (kind >= 4 && kind <= 6) {
        const f32 r1 = draw(), r2 = draw();
        const f32 v = 1 - tableSin(r1 * kVxHalfPi), a = kVxTwoPi * f;
        if (kind == 4) x = P[0] + r2 * P[1], y = (P[2] + v * P[3]) * tableCos(a), z = (P[4] + v * P[5]) * tableSin(a);
        if (kind == 5) y = P[2] + r2 * P[3], x = (P[0] + v * P[1]) * tableSin(a), z = (P[4] + v * P[5]) * tableCos(a);
        if (kind == 6) z = P[4] + r2 * P[5], x = (P[0] + v * P[1]) * tableCos(a), y = (P[2] + v * P[3]) * tableSin(a);
    } else if (kind == 7 || kind == 8) {
        const f32 p = kind == 7 ? kVxPi * f : kVxPi * f / 2;
        const f32 u = kVxTwoPi * draw();
        const f32 sr = tableSin(draw() * kVxHalfPi);
        const f32 t = kind == 7 ? 1 - sr : sr;
        const f32 r3 = draw();
        x = (P[0] + t * P[1]) * tableSin(u) * tableSin(p);
        y = tableCos(p) * (P[2] + r3 * P[3]);
        z = (P[4] + t * P[5]) * tableCos(u) * tableSin(p);
    }
    return {scale.x * x, scale.y * y, scale.z * z, 0};
}

TEST(EmitShapeTest, EveryKindFromAFixedSeed) {
    const f32 P[6] = {2.0f, 0.5f, 3.0f, 0.25f, 4.0f, 1.0f};
    const VxVector4 scale{1.0f, 0.5f, 2.0f, 0};
    for (u32 kind = 0; kind <= 9; ++kind)
        for (u32 n : {0u, 4u, 7u}) {
            Shaper g;
            g.mShapeScale = scale;
            g.mRandomCounter = 123;
            u32 c = 123;
            for (u32 i = 0; i < 9; ++i) {
                const VxVector4 got = g.computeEmitShapeOffset(i, kind, n, P);
                const VxVector4 want = expected(kind, i, n, P, &c, scale);
                EXPECT_NEAR(got.x, want.x, 1e-5f) << kind << " " << n << " " << i;
                EXPECT_NEAR(got.y, want.y, 1e-5f) << kind << " " << n << " " << i;
                EXPECT_NEAR(got.z, want.z, 1e-5f) << kind << " " << n << " " << i;
                EXPECT_EQ(got.w, 0.0f);
            }
            EXPECT_EQ(g.mRandomCounter, c) << kind << " " << n;
        }
}

TEST(EmitShapeTest, ASharedSequenceDrawsForBothGenerators) {
    const f32 P[6] = {1, 0, 1, 0, 1, 0};
    Shaper a, b;
    a.mRandomCounter = b.mRandomCounter = 50;
    u16 sequence = 900;
    a.computeEmitShapeOffset(0, 7, 4, P, &sequence);
    b.computeEmitShapeOffset(1, 7, 4, P, &sequence);
    EXPECT_EQ(sequence, 906u);  // three draws each, from the one sequence
    EXPECT_EQ(a.mRandomCounter, 50u);
    // Without one: three draws for a sphere point in a batch, four alone.
    a.computeEmitShapeOffset(0, 7, 4, P);
    EXPECT_EQ(a.mRandomCounter, 53u);
    a.computeEmitShapeOffset(0, 7, 0, P);
    EXPECT_EQ(a.mRandomCounter, 57u);
}

// A manager block with shape kind `kind`, batch count n and a one-key
// vector track of sizes D with ranges R (the track inputs pick inside).
Bytes trackShapeBlock(u32 kind, u16 n, VxVector4 D, VxVector4 R) {
    Bytes a(0xC0 + 32);
    a[0x78] = static_cast<u8>(kind);
    put16(a, 0xA0, n);
    put16(a, 0xB6, 0xC0);
    put32(a, 0xC0, 1);
    put32(a, 0xC4, 0);
    putF(a, 0xC8, D.x);
    putF(a, 0xCC, R.x);
    putF(a, 0xD0, D.y);
    putF(a, 0xD4, R.y);
    putF(a, 0xD8, D.z);
    putF(a, 0xDC, R.z);
    return a;
}

TEST(EmitShapeTest, TrackSizedShapes) {
    const VxVector4 D{2, 3, 4, 0}, R{1, 0.5f, 2, 0};
    for (u32 kind = 1; kind <= 8; ++kind) {
        Bytes a = trackShapeBlock(kind, 4, D, R);
        Shaper g;
        g.mpManagerParam = a.data();
        g.mpBodyEnd = a.data() + a.size();
        g.mRandomCounter = 10;
        u32 c = 10;
        for (u32 i = 0; i < 6; ++i) {
            const VxVector4 got = g.computeEmitTrackShapeOffset(i);
            const f32 f = static_cast<f32>(i % (kind <= 3 ? 5 : 4)) / 4.0f, h = 2 * f - 1;
            auto size = [&](f32 ix, f32 iy, f32 iz) {
                return VxVector4{D.x + ix * R.x, D.y + iy * R.y, D.z + iz * R.z, 0};
            };
            VxVector4 want{};
            if (kind <= 3) {
                const VxVector4 s = size(0, 0, 0);
                const f32 r1 = rf(++c), r2 = rf(++c);
                if (kind == 1) want = {h * s.x, (2 * r1 - 1) * s.y, (2 * r2 - 1) * s.z, 0};
                if (kind == 2) want = {(2 * r1 - 1) * s.x, h * s.y, (2 * r2 - 1) * s.z, 0};
                if (kind == 3) want = {(2 * r1 - 1) * s.x, (2 * r2 - 1) * s.y, h * s.z, 0};
            } else if (kind <= 6) {
                const f32 v = 1 - tableSin(rf(++c) * kVxHalfPi), r = rf(++c), an = kVxTwoPi * f;
                if (kind == 4) {
                    const VxVector4 s = size(r, v, v);
                    want = {s.x, tableCos(an) * s.y, tableSin(an) * s.z, 0};
                } else if (kind == 5) {
                    const VxVector4 s = size(v, r, v);
                    want = {tableSin(an) * s.x, s.y, tableCos(an) * s.z, 0};
                } else {
                    const VxVector4 s = size(v, v, r);
                    want = {tableCos(an) * s.x, tableSin(an) * s.y, s.z, 0};
                }
            } else {
                const f32 p = kind == 7 ? kVxPi * f : kVxPi * f / 2;
                const f32 u = kVxTwoPi * rf(++c), v = 1 - tableSin(rf(++c) * kVxHalfPi), r = rf(++c);
                const VxVector4 s = size(v, r, v);
                want = {tableSin(u) * tableSin(p) * s.x, tableCos(p) * s.y, tableCos(u) * tableSin(p) * s.z, 0};
            }
            EXPECT_NEAR(got.x, want.x, 1e-5f) << kind << " " << i;
            EXPECT_NEAR(got.y, want.y, 1e-5f) << kind << " " << i;
            EXPECT_NEAR(got.z, want.z, 1e-5f) << kind << " " << i;
        }
    }
    // No track, a track past the block, or an unknown kind: no offset.
    Bytes a = trackShapeBlock(9, 4, D, R);
    Shaper g;
    g.mpManagerParam = a.data();
    g.mpBodyEnd = a.data() + a.size();
    EXPECT_EQ(g.computeEmitTrackShapeOffset(0).x, 0.0f);
    a[0x78] = 1;
    put16(a, 0xB6, 0xFFF0);
    EXPECT_EQ(g.emitShapeTrack(), nullptr);
    EXPECT_EQ(g.computeEmitTrackShapeOffset(0).x, 0.0f);
}

}  // namespace emit_shape_test

namespace emit_shape_test {

// Entries naming an emission shape or a motion kind past the known ones
// are marked damaged when the list loads; the known ones stay complete.
TEST(EmitShapeTest, UnknownShapeAndMotionKindsAreRefusedByTheList) {
    struct Case {
        u8 shape;
        u32 motion;
        bool complete;
    };
    for (const Case& c : {Case{0, 0, true}, Case{8, 8, true}, Case{9, 0, false}, Case{255, 2, false}, Case{1, 9, false},
                          Case{1, 15, false}}) {
        fxtest::EflBuilder b(1, 1);
        Bytes emitter(192);
        put32(emitter, 0, ~0u);
        put32(emitter, 4, ~0u);
        emitter[0x78] = c.shape;
        const u32 e = b.block(emitter), d = b.block(Bytes(0x50));
        b.entry(0, fxtest::word(e, 0), 0, 0, fxtest::word(d, c.motion));
        rEffectList list;
        ASSERT_TRUE(list.load(fxtest::Stream(b.file())));
        ASSERT_NE(list.getEntry(0), nullptr);
        EXPECT_EQ(list.getEntry(0)->isComplete(), c.complete) << u32{c.shape} << " " << c.motion;
    }
}

}  // namespace emit_shape_test
