// The motion kinds and the collision of particles: positions after a number
// of steps against values worked out here from the step formulas, the
// spiral point kernels, births from a fixed seed, and the floor plane's
// bounces and stops.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/effect/ParticleRandomTable.h"
#include "engine/effect/SpiralKernels.h"
#include "engine/effect/cParticleGenerator.h"
#include "engine/effect/tests/effect_support.h"
#include "engine/effect/uEffect.h"
#include "engine/math/VxQuaternion.h"
#include "engine/math/VxSinTable.h"

namespace particle_motion_test {

using fxtest::Bytes;
using fxtest::put16;
using fxtest::put32;
using fxtest::putF;

f32 rf(u32 k) { return ParticleRandomTable::floatAt(k); }

// A generator over a motion block of the test, one particle in its pool.
struct Mover : cParticleGenerator {
    Mover(u32 motion, u32 stage, Bytes block) : mBlock(std::move(block)) {
        mpMotionParam = mBlock.data();
        mpBodyEnd = mBlock.data() + mBlock.size();
        mMode = (motion << 16) | (stage << 20);
        // What setup takes from the motion word at +4: rotation order and
        // basis axis.
        const u32 w4 = fxtest::get32(mBlock, 4);
        mMatrixFlags = ((w4 >> 12) & 0xF) | (((w4 >> 4) & 0xF) << 4);
        mMaxCount = 2;
        mRunFlags = RUN_ACTIVE;
        EXPECT_TRUE(setupPool(sizeof(ParticleRecord), 0));
        EXPECT_TRUE(allocatePool());
    }
    // A particle born at `at` with the seed's motion counter.
    ParticleRecord* birth(const VxVector4& at, u32 seed = 0) {
        mMotionRandomIndex = seed;
        ParticleRecord* p = takeParticle(0);
        p->mPos[0] = p->mPos[1] = at;
        EmitInfo info{};
        info.mOffset = at;
        initParticleMotion(p, motionOf(p), &info);
        return p;
    }
    VxVector4 at(const ParticleRecord* p) const { return p->mPos[p->current()]; }
    Bytes mBlock;
};

// A free-flight motion block: base axis kind `axis`, speed, acceleration
// factor and gravity step without ranges.
Bytes freeFlight(u32 axis, f32 speed, f32 accel, f32 gravityStep) {
    Bytes d(0xC0);
    put32(d, 0, 2);  // gravity steps not scaled by the frame
    put32(d, 4, axis << 4);
    putF(d, 0x28, speed);
    putF(d, 0x30, gravityStep);
    putF(d, 0x40, accel);
    return d;
}

// A collision block behind the motion block at 0x100: flag word, radius,
// restitution and bounce count, floor height.
void addCollision(Bytes* d, u32 word, f32 radius, f32 growth, f32 restitution, u16 bounces, f32 floor) {
    d->resize(0x100 + 0x24);
    put16(*d, 6, 0x100);
    put32(*d, 0x100, word);
    putF(*d, 0x104, growth);
    putF(*d, 0x108, radius);
    putF(*d, 0x10C, 0.0f);
    putF(*d, 0x110, restitution);
    put16(*d, 0x118, bounces);
    putF(*d, 0x120, floor);
}

struct FreeCase {
    const char* name;
    u32 motion, stage;
    f32 speed, accel, gravityStep;
};

TEST(ParticleMotionTest, FreeFlightKindsAfterTenSteps) {
    // Kind 1 adds speed x accel along the axis every step; kind 2 scales
    // the velocity by the factor; both subtract the growing gravity from y.
    for (const FreeCase& c :
         {FreeCase{"accel", 1, 1, 0.5f, 0.1f, 0.02f}, FreeCase{"damped", 2, 2, 0.5f, 0.9f, 0.02f},
          FreeCase{"accel fast", 1, 9, 0.5f, 0.1f, 0.0f}, FreeCase{"damped fast", 2, 10, 0.25f, 0.5f, 0.01f}}) {
        Bytes d = freeFlight(0, c.speed, c.accel, c.gravityStep);  // +X
        if (c.stage >= 9) put32(d, 0, 2u | (1u << 24));
        Mover g(c.motion, c.stage, d);
        ParticleRecord* p = g.birth({1, 2, 3, 0});
        const bool accelerated = c.motion == 1;
        f32 vx = c.speed, gravity = 0.0f, x = 1.0f, y = 2.0f;
        for (u32 step = 0; step < 10; ++step) {
            ASSERT_TRUE(g.moveParticle(p, g.motionOf(p))) << c.name;
            x += vx;
            y -= gravity;
            vx = accelerated ? vx + c.accel : vx * c.accel;
            gravity += c.gravityStep;
            EXPECT_NEAR(g.at(p).x, x, 1e-4f) << c.name << " " << step;
            EXPECT_NEAR(g.at(p).y, y, 1e-4f) << c.name << " " << step;
            EXPECT_FLOAT_EQ(g.at(p).z, 3.0f) << c.name;
        }
        EXPECT_TRUE(p->mDirFlags & ParticleRecord::DIR_HAS_DIRECTION) << c.name;
    }
}

TEST(ParticleMotionTest, ForceChannelCarriesFreeFlightWithTheWind) {
    // Channel 1 of the effect unit adds wind x parameter to every step of
    // each free-flight kind; channel 0 and channels the unit does not know
    // leave the flight as it is.
    struct Owner : uEffect {
        u32 applyForce(u32 kind, f32 factor, const VxVector4& direction, VxVector4* vector) override {
            ++mCalls;
            mKind = kind;
            mFactor = factor;
            return uEffect::applyForce(kind, factor, direction, vector);
        }
        u32 mCalls = 0, mKind = 0;
        f32 mFactor = 0.0f;
    };
    struct Case {
        u32 motion, stage;
        u8 channel;
        f32 windStep;  // what the force adds to x every step
    } cases[] = {{1, 1, 1, 0.25f}, {2, 2, 1, 0.25f}, {1, 9, 1, 0.25f}, {2, 10, 1, 0.25f},
                 {1, 1, 0, 0.0f},  {1, 1, 3, 0.0f},  {2, 10, 3, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stage " << c.stage << ", channel " << int{c.channel});
        Bytes d = freeFlight(0, 0.5f, c.motion == 1 ? 0.0f : 1.0f, 0.0f);
        if (c.stage >= 9) put32(d, 0, 2u | (1u << 24));
        d[4] = c.channel;
        putF(d, 8, 0.5f);  // the parameter, without a range
        Mover g(c.motion, c.stage, d);
        Owner owner;
        g.mpEffect = &owner;
        g.mWind = {0.5f, 0.0f, -1.0f, 0.0f};
        ParticleRecord* p = g.birth({1, 2, 3, 0});
        for (u32 step = 0; step < 10; ++step) ASSERT_TRUE(g.moveParticle(p, g.motionOf(p)));
        EXPECT_NEAR(g.at(p).x, 1.0f + 10 * (0.5f + c.windStep), 1e-4f);
        EXPECT_FLOAT_EQ(g.at(p).y, 2.0f);
        EXPECT_NEAR(g.at(p).z, 3.0f - 10 * 2 * c.windStep, 1e-4f);
        EXPECT_EQ(g.at(p).w, 0.0f);
        EXPECT_EQ(owner.mCalls, c.channel ? 10u : 0u);
        if (c.channel) {
            EXPECT_EQ(owner.mKind, c.channel);
            EXPECT_FLOAT_EQ(owner.mFactor, 0.5f);
        }
    }
}

TEST(ParticleMotionTest, AnHourInTheWindStaysFinite) {
    // A damped particle blown by the wind for an hour at 60 steps a second.
    Bytes d = freeFlight(0, 0.5f, 0.99f, 0.0f);
    d[4] = 1;
    putF(d, 8, 0.01f);
    Mover g(2, 2, d);
    uEffect owner;
    g.mpEffect = &owner;
    g.mWind = {1.0f, 0.0f, 0.5f, 0.0f};
    ParticleRecord* p = g.birth({0, 0, 0, 0});
    for (u32 step = 0; step < 60u * 3600u; ++step) ASSERT_TRUE(g.moveParticle(p, g.motionOf(p)));
    const VxVector4 at = g.at(p);
    EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z));
    // The damped start, then the wind alone (within the rounding of an
    // hour of float sums).
    EXPECT_NEAR(at.x, 50.0f + 0.01f * 60 * 3600, 25.0f);
    EXPECT_NEAR(at.z, 0.005f * 60 * 3600, 12.0f);
}

TEST(ParticleMotionTest, InheritFollowsTheFrameAndHeldOrDeadStates) {
    Bytes d(0x20);
    Mover g(0, 0, d);
    ParticleRecord* p = g.birth({1, 0, 0, 0});
    for (u32 step = 1; step <= 3; ++step) {
        g.mScaledMatrix = vxIdentity();
        g.mScaledMatrix.m[0][0] = 2.0f;  // the frame scaled along X and moving along Z
        g.mScaledMatrix.m[3][2] = static_cast<f32>(step);
        ASSERT_TRUE(g.moveParticle(p, g.motionOf(p)));
        EXPECT_FLOAT_EQ(g.at(p).x, 2.0f);
        EXPECT_FLOAT_EQ(g.at(p).z, static_cast<f32>(step));
        EXPECT_EQ(p->mPos[0].z, p->mPos[1].z);
    }
    // A held free-flight particle keeps its place; a dead one is released.
    Mover h(2, 2, freeFlight(0, 1.0f, 1.0f, 0.0f));
    ParticleRecord* q = h.birth({0, 0, 0, 0});
    ParticleMotion* m = h.motionOf(q);
    m->mMotionFlags &= ~ParticleMotion::STATE_MASK;
    EXPECT_TRUE(h.moveParticle(q, m));
    EXPECT_EQ(h.at(q).x, 0.0f);
    EXPECT_EQ(q->mAge, 1u);
    m->mMotionFlags |= ParticleMotion::STATE_DEAD;
    EXPECT_FALSE(h.moveParticle(q, m));
}

// The spiral point as the formula gives it: centre + E x (sx sin, 0,
// sz cos) x radius.
VxVector4 spiralPoint(const ParticleSpiralMotion& m, const VxVector4& s, u32 order) {
    const f32 sn = tableSin(m.mSpiralPhase), cs = tableCos(m.mSpiralPhase);
    const VxVector4 l{s.x * sn * m.mSpiralRadius, 0, s.z * cs * m.mSpiralRadius, 0};
    const VxVector4 t = vxTransformPoint(l, matrixFromEulerOrder(m.mSpinAngle, order));
    return {m.centre().x + t.x, m.centre().y + t.y, m.centre().z + t.z, 0};
}

TEST(ParticleMotionTest, SpiralKernels) {
    ParticleSpiralMotion m{};
    m.centre() = {1, 2, 3, 0};
    m.mSpiralRadius = 2.0f;
    const VxVector4 scale{1, 5, 3, 0};
    // Phase 0: (0, 0, sz x radius) from the centre; 2 pi wraps to 0.
    for (f32 phase : {0.0f, kVxTwoPi}) {
        m.mSpiralPhase = phase;
        const VxVector4 p = computeSpiralPoint(m, scale, 0);
        EXPECT_NEAR(p.x, 1.0f, 1e-5f);
        EXPECT_NEAR(p.y, 2.0f, 1e-5f);
        EXPECT_NEAR(p.z, 9.0f, 1e-5f);
    }
    m.mSpiralPhase = 1.0f;
    m.mSpinAngle = {0.3f, -0.2f, 0.7f, 0};
    for (u32 order = 0; order < 6; ++order) {
        const VxVector4 p = computeSpiralPoint(m, scale, order), q = spiralPoint(m, scale, order);
        EXPECT_NEAR(p.x, q.x, 1e-5f) << order;
        EXPECT_NEAR(p.z, q.z, 1e-5f) << order;
    }
    // Oriented: a zero velocity leaves the spiral unturned; travel along
    // the basis axis too; travel opposite it takes the half turn and stays
    // finite.
    m.mSpinAngle = {0, 0, 0, 0};
    const VxVector4 plain = computeSpiralPoint(m, scale, 0);
    for (VxVector4 v : {VxVector4{0, 0, 0, 0}, VxVector4{0, 3, 0, 0}}) {
        m.mVelocity = v;
        const VxVector4 p = computeSpiralPointOriented(m, scale, 0, 2);
        EXPECT_NEAR(p.x, plain.x, 1e-5f);
        EXPECT_NEAR(p.z, plain.z, 1e-5f);
    }
    m.mVelocity = {0, -1, 0, 0};
    const VxVector4 flipped = computeSpiralPointOriented(m, scale, 0, 2);
    EXPECT_TRUE(std::isfinite(flipped.x) && std::isfinite(flipped.y) && std::isfinite(flipped.z));
    // Half a turn about Z (the axis of +Y and its helper +X): x mirrors
    // around the centre, z stays.
    EXPECT_NEAR(flipped.x - 1.0f, -(plain.x - 1.0f), 1e-5f);
    EXPECT_NEAR(flipped.z, plain.z, 1e-5f);
    // Travel along +X turns the spiral's Y axis onto X, and X onto -Y.
    m.mVelocity = {1, 0, 0, 0};
    const VxVector4 turned = computeSpiralPointOriented(m, scale, 0, 2);
    EXPECT_NEAR(turned.x, 1.0f, 1e-5f);
    EXPECT_NEAR(turned.y, 2.0f - (plain.x - 1.0f), 1e-5f);
    EXPECT_NEAR(turned.z, plain.z, 1e-5f);
}

// A spiral motion block: damped centre along +X, spin speed about Y,
// radius and phase with their speeds and decays.
Bytes spiralBlock(u32 flags) {
    Bytes d = freeFlight(0, 0.1f, 1.0f, 0.0f);
    put32(d, 0, 2u | flags);
    putF(d, 0x70, 0.05f);  // spin speed y
    for (u32 at : {0x80u, 0x84u, 0x88u}) putF(d, at, 1.0f);
    putF(d, 0x90, 1.5f);  // radius
    putF(d, 0x98, 0.1f);  // radius speed
    putF(d, 0xA0, 0.5f);  // radius decay
    putF(d, 0xA8, 0.25f);  // phase
    putF(d, 0xB0, 0.2f);  // phase speed
    putF(d, 0xB8, 1.0f);
    return d;
}

TEST(ParticleMotionTest, SpiralKindsCircleAMovingCentre) {
    for (u32 stage : {8u, 11u}) {
        Bytes d = spiralBlock(stage == 11 ? 1u << 24 : 0u);
        Mover g(8, stage, d);
        ParticleRecord* p = g.birth({0, 1, 0, 0}, 40);
        auto* m = static_cast<ParticleSpiralMotion*>(g.motionOf(p));
        // Ten draws and a sign integer at birth; no sign bits in the block.
        EXPECT_FLOAT_EQ(m->mSpiralRadius, 1.5f);
        EXPECT_FLOAT_EQ(m->mSpinSpeed.y, 0.05f);
        EXPECT_FLOAT_EQ(m->centre().y, 1.0f);
        EXPECT_NEAR(g.at(p).z, 1.5f * tableCos(0.25f), 1e-5f);
        ParticleSpiralMotion expect = *m;
        f32 radiusSpeed = 0.1f;
        for (u32 step = 0; step < 8; ++step) {
            ASSERT_TRUE(g.moveParticle(p, m)) << stage;
            expect.centre().x += 0.1f;
            expect.mSpinAngle.y += 0.05f;
            expect.mSpiralRadius += radiusSpeed;
            radiusSpeed *= 0.5f;
            expect.mSpiralPhase += 0.2f;
            const VxVector4 q = spiralPoint(expect, {1, 1, 1, 0}, 0);
            EXPECT_NEAR(g.at(p).x, q.x, 1e-4f) << stage << " " << step;
            EXPECT_NEAR(g.at(p).y, q.y, 1e-4f) << stage << " " << step;
            EXPECT_NEAR(g.at(p).z, q.z, 1e-4f) << stage << " " << step;
        }
    }
    // Sign bits allowed: the drawn integer's bits 0-2 flip the speeds.
    Mover g(8, 8, spiralBlock(7));
    for (u32 seed = 0; seed < 8; ++seed) {
        ParticleRecord* p = g.birth({0, 0, 0, 0}, seed);
        auto* m = static_cast<ParticleSpiralMotion*>(g.motionOf(p));
        // The head draws the force value, free flight three angles and
        // three values, the spiral ten floats, then the integer.
        const u32 n = ParticleRandomTable::integerAt(seed + 1 + 6 + 10 + 1);
        EXPECT_EQ(m->mSpinSpeed.y < 0.0f, (n & 1u) != 0) << seed;
        EXPECT_EQ(m->mSpiralRadiusSpeed < 0.0f, (n & 2u) != 0) << seed;
        EXPECT_EQ(m->mSpiralPhaseSpeed < 0.0f, (n & 4u) != 0) << seed;
        g.releaseParticle(p);
    }
}

// A move of the emitter (the effect's jump) carries the spiral's centre
// with the particle: it circles on about the moved centre, where a twin
// that never moved circles the old one.
TEST(ParticleMotionTest, AnEmitterMoveCarriesTheSpiralCentre) {
    const VxVector4 v{3, -2, 5, 0};
    Mover a(8, 8, spiralBlock(0)), b(8, 8, spiralBlock(0));
    ParticleRecord* pa = a.birth({0, 1, 0, 0}, 40);
    ParticleRecord* pb = b.birth({0, 1, 0, 0}, 40);
    for (u32 step = 0; step < 3; ++step) {
        ASSERT_TRUE(a.moveParticle(pa, a.motionOf(pa)));
        ASSERT_TRUE(b.moveParticle(pb, b.motionOf(pb)));
    }
    b.moveGeneratorAndParticles(v);
    const VxVector4 centre = static_cast<const ParticleSpiralMotion*>(b.motionOf(pb))->centre();
    const VxVector4 old = static_cast<const ParticleSpiralMotion*>(a.motionOf(pa))->centre();
    EXPECT_FLOAT_EQ(centre.x, old.x + v.x);
    EXPECT_FLOAT_EQ(centre.z, old.z + v.z);
    for (u32 step = 0; step < 4; ++step) {
        ASSERT_TRUE(a.moveParticle(pa, a.motionOf(pa)));
        ASSERT_TRUE(b.moveParticle(pb, b.motionOf(pb)));
        EXPECT_NEAR(b.at(pb).x, a.at(pa).x + v.x, 1e-4f) << step;
        EXPECT_NEAR(b.at(pb).y, a.at(pa).y + v.y, 1e-4f) << step;
        EXPECT_NEAR(b.at(pb).z, a.at(pa).z + v.z, 1e-4f) << step;
    }
}

// The step of a double-buffered vector with its change: moved by the
// change, which then shrinks by the factor (and by the restitution after a
// bounce that asks to be reported); held still, its spin and track flags
// are dropped for good.
TEST(ParticleMotionTest, VectorPairStepsByItsChange) {
    struct Case {
        const char* name;
        u16 dirFlags;
        u32 flags;
        f32 current, change;
        u32 flagsAfter;
    } cases[] = {
        {"spin", 0, cParticleGenerator::PARTICLE_SPIN, 1.5f, 0.45f, cParticleGenerator::PARTICLE_SPIN},
        {"reported bounce", cParticleGenerator::HIT_BOUNCE_REPORT, cParticleGenerator::PARTICLE_SPIN, 1.5f, 0.225f,
         cParticleGenerator::PARTICLE_SPIN},
        {"unreported bounce", cParticleGenerator::HIT_BOUNCED, cParticleGenerator::PARTICLE_SPIN, 1.5f, 0.45f,
         cParticleGenerator::PARTICLE_SPIN},
        {"held", cParticleGenerator::DIR_HOLD,
         cParticleGenerator::PARTICLE_SPIN | cParticleGenerator::PARTICLE_ROTATION_TRACK, 1.0f, 0.5f, 0},
        {"still", 0, 0, 1.0f, 0.5f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mover g(1, 1, freeFlight(0, 0.0f, 1.0f, 0.0f));
        ParticleRecord* p = g.birth({0, 0, 0, 0});
        g.motionOf(p)->mRestitution = 0.5f;
        p->mDirFlags = c.dirFlags;
        p->mFlags = c.flags;
        VxVector4 current{}, change{0.5f, 0, -0.5f, 0};
        g.stepVectorPair(p, &current, {1, 2, 3, 0}, &change, 0, 0.9f);
        EXPECT_FLOAT_EQ(current.x, c.current);
        EXPECT_FLOAT_EQ(current.y, 2.0f);
        EXPECT_FLOAT_EQ(change.x, c.change);
        EXPECT_FLOAT_EQ(change.z, -c.change);
        EXPECT_EQ(p->mFlags, c.flagsAfter);
        g.releaseParticle(p);
    }
}

TEST(ParticleMotionTest, CollisionHeadFromTheFixedSeed) {
    Bytes d = freeFlight(3, 1.0f, 1.0f, 0.0f);
    addCollision(&d, 0x4000u | (3u << 16), 0.5f, 0.0f, 0.5f, 2, 0.0f);
    put16(d, 0x11A, 3);  // bounce count range
    putF(d, 0x114, 0.25f);  // restitution range
    Mover g(2, 2, d);
    for (u32 seed : {0u, 9u, 200u}) {
        ParticleRecord* p = g.birth({0, 5, 0, 0}, seed);
        const ParticleMotion* m = g.motionOf(p);
        const u32 bounces = 2 + ParticleRandomTable::integerAt(seed + 1) % 4;
        EXPECT_EQ(m->mMotionFlags & 3u, ParticleMotion::STATE_COLLIDING);
        EXPECT_EQ((m->mMotionFlags >> 8) & 0xFF, bounces) << seed;
        EXPECT_EQ((m->mMotionFlags >> 16) & 0xFF, 3u);
        EXPECT_FLOAT_EQ(m->mRestitution, rf(seed + 2) * 0.25f + 0.5f) << seed;
        EXPECT_FLOAT_EQ(m->mRadius, 0.5f);
        g.releaseParticle(p);
    }
}

struct FloorCase {
    const char* name;
    u32 stopKind;
    u16 bounces;
    u32 expectState;  // after the first contact
    bool alive;  // at the step after
};

TEST(ParticleMotionTest, FloorPlaneBouncesOrStops) {
    // Thrown down at 1 a step from y = 2.5 towards the floor at y = 0 (the
    // frame at y = 0 plus the block's height 0): the third step crosses it.
    for (const FloorCase& c : {FloorCase{"vanish", 0, 0, ParticleMotion::STATE_DEAD, false},
                               FloorCase{"stick", 1, 0, ParticleMotion::STATE_HELD, true},
                               FloorCase{"pass", 2, 0, ParticleMotion::STATE_MOVING, true},
                               FloorCase{"bounce", 0, 1, ParticleMotion::STATE_COLLIDING, true}}) {
        Bytes d = freeFlight(3, 1.0f, 1.0f, 0.0f);  // -Y
        addCollision(&d, 0x4000u | c.stopKind | 0x100u, 0.0f, 0.0f, 1.0f, c.bounces, 0.0f);
        Mover g(2, 2, d);
        ParticleRecord* p = g.birth({0, 2.5f, 0, 0});
        ParticleMotion* m = g.motionOf(p);
        ASSERT_TRUE(g.moveParticle(p, m));
        ASSERT_TRUE(g.moveParticle(p, m));
        EXPECT_FLOAT_EQ(g.at(p).y, 0.5f) << c.name;
        ASSERT_TRUE(g.moveParticle(p, m)) << c.name;
        EXPECT_TRUE(p->mDirFlags & cParticleGenerator::HIT_CONTACT) << c.name;
        EXPECT_EQ(m->mMotionFlags & 3u, c.expectState) << c.name;
        if (c.bounces) {
            // Mirrored about +Y with restitution 1: up again at 1 a step,
            // put back 0.1 above the contact.
            EXPECT_TRUE(p->mDirFlags & cParticleGenerator::HIT_BOUNCED);
            EXPECT_NEAR(m->mVelocity.y, 1.0f, 1e-5f);
            EXPECT_NEAR(g.at(p).y, 0.1f, 1e-5f);
            ASSERT_TRUE(g.moveParticle(p, m));
            EXPECT_NEAR(g.at(p).y, 1.1f, 1e-5f);
            continue;
        }
        EXPECT_TRUE(p->mDirFlags & cParticleGenerator::HIT_MARK_B) << c.name;  // the stop mark of bit 8
        if (c.stopKind != 2) {
            EXPECT_NEAR(g.at(p).y, 0.0f, 1e-5f) << c.name;  // at the contact
        } else {
            EXPECT_NEAR(g.at(p).y, -0.5f, 1e-5f) << c.name;
        }
        EXPECT_EQ(g.moveParticle(p, m), c.alive) << c.name;
        if (c.stopKind == 1) {
            EXPECT_NEAR(g.at(p).y, 0.0f, 1e-5f);
        }
    }
}

TEST(ParticleMotionTest, FloorFromBelowAndAShrinkingRadius) {
    // Moving up through the plane from below: stopped, the normal down.
    Bytes d = freeFlight(2, 1.0f, 1.0f, 0.0f);  // +Y
    addCollision(&d, 0x4000u | 1u, 0.0f, 0.0f, 1.0f, 0, 2.0f);
    Mover g(2, 2, d);
    ParticleRecord* p = g.birth({0, 0.5f, 0, 0});
    ASSERT_TRUE(g.moveParticle(p, g.motionOf(p)));
    ASSERT_TRUE(g.moveParticle(p, g.motionOf(p)));
    EXPECT_EQ(g.motionOf(p)->mMotionFlags & 3u, ParticleMotion::STATE_HELD);
    EXPECT_NEAR(g.at(p).y, 2.0f, 1e-5f);
    // Growth -0.5 from radius 1: 0.5, 0, then below 0 in the third test.
    Bytes s = freeFlight(0, 0.1f, 1.0f, 0.0f);
    addCollision(&s, 0x4000u, 1.0f, -0.5f, 1.0f, 0, -100.0f);
    Mover h(2, 2, s);
    ParticleRecord* q = h.birth({0, 0, 0, 0});
    EXPECT_TRUE(h.moveParticle(q, h.motionOf(q)));
    EXPECT_TRUE(h.moveParticle(q, h.motionOf(q)));
    EXPECT_FALSE(h.moveParticle(q, h.motionOf(q)));
}

TEST(ParticleMotionTest, MarkFlagReachesEveryLiveParticleAndIsCleared) {
    Mover g(1, 1, freeFlight(0, 0.0f, 0.0f, 0.0f));
    ParticleRecord* a = g.birth({0, 0, 0, 0});
    ParticleRecord* b = g.birth({1, 0, 0, 0});
    a->mDrawState2 = 0x1;
    b->mDrawState2 = 0x4000;
    EXPECT_EQ(g.mMarkFlag, 0u);
    g.mMarkFlag = 5;
    g.applyMarkFlag();
    EXPECT_EQ(a->mDrawState2, 0x1u | cParticleGenerator::DRAW2_MARKED);
    EXPECT_EQ(b->mDrawState2, 0x4000u | cParticleGenerator::DRAW2_MARKED);
    g.mMarkFlag = 0;
    g.applyMarkFlag();
    EXPECT_EQ(a->mDrawState2, 0x1u);
    EXPECT_EQ(b->mDrawState2, 0x4000u);
}

TEST(ParticleMotionTest, ForceSpanSplits) {
    struct Case {
        u32 total, unit, limit, count, extra;
        u16 a, b;
    } cases[] = {
        {10, 4, 8, 3, 0, 2, 8},  // f 3, g 0, h 10, F 4: r = 10 / 4
        {10, 4, 2, 1, 0, 1, 1},  // past the limit: g 2, h 2, F 2, r 1
        {10, 4, 8, 0, 1, 10, 0},  // F 7, r = 10 reaches h: out (h, 0)
    };
    for (const Case& c : cases) {
        u16 out[2] = {7, 7};
        splitForceSpan(c.total, c.unit, c.limit, c.count, c.extra, out);
        EXPECT_EQ(out[0], c.a) << c.total << " " << c.unit << " " << c.limit << " " << c.count;
        EXPECT_EQ(out[1], c.b) << c.total << " " << c.unit << " " << c.limit << " " << c.count;
    }
    // Zero unit and limit from the data divide by nothing.
    u16 out[2] = {};
    splitForceSpan(10, 0, 0, 1, 0, out);
}

}  // namespace particle_motion_test
