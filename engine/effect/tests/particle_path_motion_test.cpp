// The path motion kinds: particles along the basis axis, at a vector
// track's offset, along a curve of the path strip and along the path
// strand, each stepped from a fixed seed and compared with positions worked
// out here from the travel rules; the end of a path (clamp, death, release
// into free flight) and the closed strip's wrap.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/effect/EffectMath.h"
#include "engine/effect/ParticlePath.h"
#include "engine/effect/ParticleRandomTable.h"
#include "engine/effect/StrandKernels.h"
#include "engine/effect/cParticleGenerator.h"
#include "engine/effect/rEffectStrip.h"
#include "engine/effect/tests/effect_support.h"

namespace particle_path_motion_test {

using fxtest::Bytes;
using fxtest::put16;
using fxtest::put32;
using fxtest::putF;
using fxtest::StripVertex;

f32 rf(u32 k) { return ParticleRandomTable::floatAt(k); }

StripVertex vertex(f32 x, f32 y, f32 z) { return {{x, y, z}, {0, 0, 0, 0}, {0, 1, 0}, {255, 0, 0, 0}}; }

// A path motion block: field vector (1, 1, 1) x strength, speed base and
// range, speed change, start distance.
Bytes pathBlock(f32 strength, f32 speed, f32 speedRange, f32 accel, f32 start) {
    Bytes d(cParticleGenerator::kStrandPathBlockBytes);
    put32(d, 0, 2);  // gravity steps not scaled by the frame
    putF(d, 0x28, speed);
    putF(d, 0x2C, speedRange);
    putF(d, 0x48, accel);
    putF(d, 0x50, 1.0f);
    putF(d, 0x58, 1.0f);
    putF(d, 0x60, 1.0f);
    putF(d, 0x68, strength);
    putF(d, 0x70, start);
    return d;
}

// A generator over the test's motion block, with the path strip when given.
struct PathMover : cParticleGenerator {
    PathMover(u32 kind, Bytes block, const rEffectStrip* strip = nullptr, u32 matrixFlags = 0)
        : mBlock(std::move(block)) {
        mpMotionParam = mBlock.data();
        mpBodyEnd = mBlock.data() + mBlock.size();
        mpPathStrip = strip;
        mMatrixFlags = matrixFlags;
        mMode = (kind << 16) | (kind << 20);
        mMaxCount = 2;
        mRunFlags = RUN_ACTIVE;
        EXPECT_TRUE(setupPool(sizeof(ParticleRecord), 0));
        EXPECT_TRUE(allocatePool());
        mMotionRandomIndex = 0;
        EXPECT_TRUE(setupMotionWork());
        stepMotionWork(false);
    }
    ParticleRecord* birth(const VxVector4& base) {
        mMotionRandomIndex = 0;
        ParticleRecord* p = takeParticle(0);
        p->mPos[0] = p->mPos[1] = base;
        EmitInfo info{};
        info.mOffset = base;
        initParticleMotion(p, motionOf(p), &info);
        return p;
    }
    VxVector4 at(const ParticleRecord* p) const { return p->mPos[p->current()]; }
    Bytes mBlock;
};

void expectNear(const VxVector4& a, const VxVector4& b, const char* name, u32 step) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << name << " step " << step;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << name << " step " << step;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << name << " step " << step;
}

// The point at arc length d of a polyline (its last point past the end).
VxVector4 alongLine(const std::vector<VxVector4>& pts, f32 d) {
    for (size_t k = 0; k + 1 < pts.size(); ++k) {
        const VxVector4 seg = vxSub(pts[k + 1], pts[k]);
        const f32 len = vxLength3(seg);
        if (d < len) return vxAdd(pts[k], vxScale(seg, d / len));
        d -= len;
    }
    return pts.back();
}

TEST(ParticlePathMotionTest, KindsAlongTheirPathsFromAFixedSeed) {
    // Along +Y (basis kind 2) from base (1, 2, 3); a path of 10 x 1 that
    // clamps at its end.
    {
        Bytes d = pathBlock(10.0f, 0.5f, 0.25f, 0.1f, 1.0f);
        putF(d, 0x78, 1.0f);
        PathMover g(6, d, nullptr, 2u << 4);
        ParticleRecord* p = g.birth({1, 2, 3, 0});
        // Draws: the motion head's force value, then the speed.
        f32 speed = 0.5f + rf(2) * 0.25f, dist = 1.0f;
        expectNear(g.at(p), {1, 3, 3, 0}, "axis", 0);
        for (u32 step = 1; step <= 12; ++step) {
            ASSERT_TRUE(g.moveParticle(p, g.motionOf(p)));
            dist += speed;
            speed += 0.1f;
            expectNear(g.at(p), {1, 2 + std::fmin(dist, 10.0f), 3, 0}, "axis", step);
            EXPECT_EQ((p->mDirFlags & cParticleGenerator::PATH_END) != 0, dist > 10.0f) << step;
        }
    }
    // Behind the axis's start: held at 0 unless the loop flags (relaunch
    // word low byte and bit 8) let it run on; both report the end.
    for (const u32 word : {0u, 0x101u}) {
        Bytes d = pathBlock(10.0f, 0.0f, 0.0f, 0.0f, -1.0f);
        putF(d, 0x78, 1.0f);
        put32(d, 0x40, word);
        PathMover g(6, d, nullptr, 2u << 4);
        ParticleRecord* p = g.birth({0, 0, 0, 0});
        EXPECT_FLOAT_EQ(g.at(p).y, word ? -1.0f : 0.0f) << word;
        EXPECT_TRUE(p->mDirFlags & cParticleGenerator::PATH_END) << word;
    }
    // A vector track of the particle's age from (0, 0, 0) at 0 to (10, 10, 0)
    // at 10, scaled per axis by the field vector (1, 2, 1); the particle
    // dies at the track's end (relaunch word bit 9).
    {
        Bytes d = pathBlock(1.0f, 0, 0, 0, 0);
        putF(d, 0x58, 2.0f);
        put32(d, 0x40, 0x200);
        put32(d, 0x70, 0x110);
        d.resize(0x110 + 4 + 2 * 28);
        put32(d, 0x110, 2);
        put32(d, 0x114 + 28, 10);
        putF(d, 0x114 + 28 + 4, 10.0f);
        putF(d, 0x114 + 28 + 12, 10.0f);
        PathMover g(5, d);
        ParticleRecord* p = g.birth({0, 0, 5, 0});
        for (u32 step = 1; step < 10; ++step) {
            ASSERT_TRUE(g.moveParticle(p, g.motionOf(p))) << step;
            const f32 a = static_cast<f32>(step);
            expectNear(g.at(p), {a, 2 * a, 5, 0}, "track", step);
        }
        EXPECT_FALSE(g.moveParticle(p, g.motionOf(p)));
    }
}

class PathStripTest : public testing::Test {
protected:
    void SetUp() override {
        // An L of two segments: 4 along X, then 3 along Y.
        const Bytes file = fxtest::efsFile({{vertex(0, 0, 0), vertex(4, 0, 0), vertex(4, 3, 0)}}, {}, 0);
        ASSERT_TRUE(mStrip.load(fxtest::Stream(file)));
    }
    static Bytes stripBlock(f32 speed, f32 start, u32 word, u32 samples) {
        Bytes d = pathBlock(1.0f, speed, 0.0f, 0.0f, start);
        put16(d, 0x78, static_cast<u16>(word));
        put16(d, 0x7A, 0);
        put32(d, 0x7C, samples);
        return d;
    }
    rEffectStrip mStrip;
};

TEST_F(PathStripTest, LinearStripByArcLengthThenReleasedIntoFlight) {
    // Speed 0.75 from distance 0.5; at the end (7) the particle leaves the
    // path with the speed of its last movement (relaunch kind 1, bit 8) and
    // flies on as an accelerated particle without gravity.
    Bytes d = stripBlock(0.75f, 0.5f, 1, 4);
    put32(d, 0x40, 0x101);
    PathMover g(3, d, &mStrip);
    EXPECT_NEAR(g.pathTotalLength(), 7.0f, 1e-5f);
    EXPECT_EQ(g.pathLengthTableSize(), 32u);
    ParticleRecord* p = g.birth({0, 0, 0, 0});
    const std::vector<VxVector4> line = {{0, 0, 0, 0}, {4, 0, 0, 0}, {4, 3, 0, 0}};
    expectNear(g.at(p), alongLine(line, 0.5f), "strip", 0);
    f32 dist = 0.5f;
    u32 step = 1;
    for (; dist + 0.75f < 7.0f; ++step) {
        ASSERT_TRUE(g.moveParticle(p, g.motionOf(p)));
        dist += 0.75f;
        expectNear(g.at(p), alongLine(line, dist), "strip", step);
    }
    // The step that passes the end sits on the last key and releases.
    const VxVector4 before = g.at(p);
    ASSERT_TRUE(g.moveParticle(p, g.motionOf(p)));
    expectNear(g.at(p), {4, 3, 0, 0}, "strip end", step);
    const VxVector4 move = vxSub(g.at(p), before);
    VxVector4 here = g.at(p);
    for (u32 k = 0; k < 3; ++k) {
        ASSERT_TRUE(g.moveParticle(p, g.motionOf(p)));
        here = vxAdd(here, move);
        expectNear(g.at(p), here, "released", k);
    }
}

TEST_F(PathStripTest, ClosedStripWrapsAndOpenStripHoldsItsEnds) {
    struct Case {
        const char* name;
        u32 word;
        f32 start;
        VxVector4 expected;
        bool end;
    } cases[] = {
        // Closed: 4 + 3 + 5 = 12; -3 wraps to 9, two along the closing side.
        {"closed behind the start", 0x801, -3.0f, {2.4f, 1.8f, 0, 0}, false},
        {"closed past a turn", 0x801, 12.0f + 5.0f, {4, 1, 0, 0}, false},
        {"open before the start", 1, -1.0f, {0, 0, 0, 0}, false},
        {"open past the end", 1, 9.0f, {4, 3, 0, 0}, true},
        // The three-point curve passes through its keys.
        {"curve on a key", 2, 4.0f, {4, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        PathMover g(3, stripBlock(0.0f, c.start, c.word, 8), &mStrip);
        ParticleRecord* p = g.birth({0, 0, 0, 0});
        if (c.word == 2) {
            // The curve's table is its own arc length; a start on the first
            // segment's end lands on the key.
            auto* m = reinterpret_cast<ParticlePathMotion*>(g.motionOf(p));
            const f32* table = reinterpret_cast<const f32*>(g.mpMotionWork + 32);
            m->mDistance[p->current()] = table[7];
            VxVector4 at;
            g.stepStripPath(m, &at, p->current());
            expectNear(at, c.expected, c.name, 0);
            continue;
        }
        expectNear(g.at(p), c.expected, c.name, 0);
        EXPECT_EQ((p->mDirFlags & cParticleGenerator::PATH_END) != 0, c.end) << c.name;
    }
}

// A strip path deformed by the effect's model (motion word bit 14): the
// model scales by 2 and stands at `mAt`; the strip has no joints of its
// own, so it rides the model rigidly.
struct PathOnModel : PathMover {
    using PathMover::PathMover;
    bool effectStripModel(EffectStripModel* out) const override {
        *out = EffectStripModel{};
        for (int r = 0; r < 3; ++r) out->mUnitWorld.m[r][r] = 2.0f;
        out->mUnitWorld.m[3][0] = mAt.x;
        out->mUnitWorld.m[3][1] = mAt.y;
        return true;
    }
    VxVector4 mAt{10, 5, 0, 0};
};

TEST_F(PathStripTest, AStripPathOnTheModelFollowsItsDeformedKeys) {
    // The model's keys every step: the table measures the deformed path
    // (twice as long) and the particles are placed in the world on it.
    Bytes d = stripBlock(0.75f, 0.5f, 1 | cParticleGenerator::PATH_ON_MODEL, 4);
    PathOnModel g(3, d, &mStrip);
    g.mScaledMatrix.m[3][0] = 100.0f;  // the emitter frame has no say
    g.stepMotionWork(false);  // the step's rebuild, now that the model is there
    EXPECT_NEAR(g.pathTotalLength(), 14.0f, 1e-4f);
    ParticleRecord* p = g.birth({0, 0, 0, 0});
    expectNear(g.at(p), {10.5f, 5, 0, 0}, "on the model", 0);
    ASSERT_TRUE(g.moveParticle(p, g.motionOf(p)));
    expectNear(g.at(p), {11.25f, 5, 0, 0}, "on the model", 1);
    // The model moves: the next step's keys are where it is now.
    g.mAt = {20, 5, 0, 0};
    g.stepMotionWork(false);
    ASSERT_TRUE(g.moveParticle(p, g.motionOf(p)));
    expectNear(g.at(p), {22.0f, 5, 0, 0}, "moved model", 2);
    // Without the bit the same strip stays in its own space.
    PathOnModel h(3, stripBlock(0.0f, 0.5f, 1, 4), &mStrip);
    EXPECT_NEAR(h.pathTotalLength(), 7.0f, 1e-5f);
}

TEST_F(PathStripTest, ATableTooLargeOrEmptyIsRefused) {
    // More samples a segment than the table keeps, or none: no table, and
    // the particles stay on the path's start offset.
    for (const u32 samples : {0u, 5000u}) {
        PathMover g(3, stripBlock(1.0f, 2.0f, 1, samples), &mStrip);
        EXPECT_EQ(g.pathLengthTableSize(), 0u) << samples;
        EXPECT_EQ(g.pathTotalLength(), 0.0f) << samples;
        ParticleRecord* p = g.birth({1, 1, 1, 0});
        ASSERT_TRUE(g.moveParticle(p, g.motionOf(p)));
        expectNear(g.at(p), {1, 1, 1, 0}, "no table", samples);
    }
}

// A strand path of five nodes, length 4, pulled along -Y (force A), damped.
Bytes hangingStrandBlock() {
    Bytes d = pathBlock(1.0f, 1.0f, 0.0f, 0.0f, 0.5f);
    d[0x78] = 5;
    put32(d, 0x80 + 4, 3);  // force A: axis kind -Y
    putF(d, 0x80 + 0x08, 4.0f);
    putF(d, 0x80 + 0x28, 1.0f);  // damping
    return d;
}

TEST(ParticlePathMotionTest, StrandPathParticlesRideTheStrand) {
    // A strand of five nodes, length 4, hanging straight down (force A along
    // -Y) with no weight: its nodes stay one apart below the emitter, and a
    // particle at distance d sits d below it.
    Bytes d = hangingStrandBlock();
    PathMover g(4, d);
    StrandRecord* r = g.pathStrand();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->nodeCount(), 5u);
    for (u32 i = 0; i < 5; ++i) expectNear(r->positions(g.stateSlot())[i], {0, -static_cast<f32>(i), 0, 0}, "node", i);
    ParticleRecord* p = g.birth({0, 0, 0, 0});
    expectNear(g.at(p), {0, -0.5f, 0, 0}, "strand", 0);
    f32 dist = 0.5f;
    for (u32 step = 1; step <= 5; ++step) {
        ASSERT_TRUE(g.moveParticle(p, g.motionOf(p)));
        dist += 1.0f;
        expectNear(g.at(p), {0, -std::fmin(dist, 4.0f), 0, 0}, "strand", step);
        EXPECT_EQ((p->mDirFlags & cParticleGenerator::PATH_END) != 0, dist >= 4.0f) << step;
    }
}

// A move of the emitter carries the strand's root along: the strand keeps
// hanging straight below the moved emitter instead of swinging from it.
TEST(ParticlePathMotionTest, AnEmitterMoveCarriesTheStrandRoot) {
    Bytes d = hangingStrandBlock();
    PathMover g(4, d);
    StrandRecord* r = g.pathStrand();
    ASSERT_NE(r, nullptr);
    g.moveGeneratorAndParticles({6, 0, 0, 0});
    EXPECT_FLOAT_EQ(r->mRootLast.x, 6.0f);
    for (u32 step = 0; step < 3; ++step) {
        g.mStateFlags ^= cParticleGenerator::STATE_FADE_AXIS_SLOT;
        g.stepMotionWork(false);
        for (u32 i = 0; i < 5; ++i)
            expectNear(r->positions(g.stateSlot())[i], {0, -static_cast<f32>(i), 0, 0}, "node", i);
    }
}

}  // namespace particle_path_motion_test

namespace particle_path_motion_test {

TEST(ParticlePathMotionTest, ReplacedInAMovedFrameWithoutAdvancing) {
    // A traveller along +Y at distance 2 re-placed after the frame moved to
    // (5, 0, 0): it keeps its distance and jumps to the new frame; a step
    // afterwards advances it from there.
    Bytes d = pathBlock(10.0f, 0.5f, 0.0f, 0.0f, 2.0f);
    putF(d, 0x78, 1.0f);
    PathMover g(6, d, nullptr, 2u << 4);
    ParticleRecord* p = g.birth({0, 0, 0, 0});
    expectNear(g.at(p), {0, 2, 0, 0}, "birth", 0);
    g.mScaledMatrix.m[3][0] = 5.0f;
    g.replaceParticle(p);
    expectNear(g.at(p), {5, 2, 0, 0}, "re-placed", 0);
    EXPECT_TRUE(p->mDirFlags & ParticleRecord::DIR_JUMP);
    ASSERT_TRUE(g.moveParticle(p, g.motionOf(p)));
    expectNear(g.at(p), {5, 2.5f, 0, 0}, "stepped", 1);
}

}  // namespace particle_path_motion_test
