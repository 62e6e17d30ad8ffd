// The generator's particle orientation builders, direction helpers and
// particle collision.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/collision/sCollisionHit.h"
#include "engine/collision/sCollisionQuery.h"
#include "engine/effect/EffectMath.h"
#include "engine/effect/cParticleGenerator.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxQuaternion.h"

namespace particle_orientation_test {

namespace {

constexpr f32 kEps = 1e-5f;

void expectRow(const VxMatrix& m, int r, f32 x, f32 y, f32 z, f32 w, f32 eps = kEps) {
    EXPECT_NEAR(m.m[r][0], x, eps) << "row " << r;
    EXPECT_NEAR(m.m[r][1], y, eps) << "row " << r;
    EXPECT_NEAR(m.m[r][2], z, eps) << "row " << r;
    EXPECT_NEAR(m.m[r][3], w, eps) << "row " << r;
}

// A concrete generator for the builders (the base is abstract in the
// registry only).
struct Generator : cParticleGenerator {};

VxMatrix emitterFrame() {
    VxMatrix e = vxIdentity();  // a quarter turn about Z, scaled by 2, moved
    e.m[0][0] = 0;
    e.m[0][1] = 2;
    e.m[1][0] = -2;
    e.m[1][1] = 0;
    e.m[2][2] = 2;
    e.m[3][0] = 5;
    e.m[3][1] = 6;
    e.m[3][2] = 7;
    return e;
}

TEST(ParticleOrientationTest, PlainParticleTakesTheEmitterAxes) {
    Generator g;
    g.mScaledMatrix = emitterFrame();
    const VxMatrix m = g.buildParticleMatrix(0, {0, 0, 0, 0}, {0, 0, 1, 0}, {1, 1, 1, 0}, 0);
    expectRow(m, 0, 0, 2, 0, 0);
    expectRow(m, 1, -2, 0, 0, 0);
    expectRow(m, 2, 0, 0, 2, 0);
    expectRow(m, 3, 0, 0, 0, 0);

    // Draw kind 13 stops at scale and rotation.
    const VxMatrix local = g.buildParticleMatrix(0, {0, 0, 0, 0}, {0, 0, 1, 0}, {3, 4, 5, 0}, 13);
    expectRow(local, 0, 3, 0, 0, 0);
    expectRow(local, 1, 0, 4, 0, 0);
    expectRow(local, 2, 0, 0, 5, 0);
}

TEST(ParticleOrientationTest, FacingTurnsTheAxisOntoTheDirection) {
    Generator g;
    g.mScaledMatrix = emitterFrame();
    g.mDrawFlags = 4u << 24;  // face with +Z
    const u32 face = cParticleGenerator::PARTICLE_FACE | cParticleGenerator::PARTICLE_WORLD_DIRECTION;
    // +Z onto +X: row 2 (the local Z axis) becomes +X.
    VxMatrix m = g.buildParticleMatrixA(face, {0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 1, 0});
    expectRow(m, 2, 1, 0, 0, 0);
    // Exactly opposite: half a turn about +Y (the helper +X).
    m = g.buildParticleMatrixA(face, {0, 0, 0, 0}, {0, 0, -1, 0}, {1, 1, 1, 0});
    expectRow(m, 0, -1, 0, 0, 0);
    expectRow(m, 1, 0, 1, 0, 0);
    expectRow(m, 2, 0, 0, -1, 0);
    // A local direction is turned by the owner's axes first.
    g.mOwnerWorld = emitterFrame();
    m = g.buildParticleMatrixA(cParticleGenerator::PARTICLE_FACE, {0, 0, 0, 0}, {0.5f, 0, 0, 0}, {1, 1, 1, 0});
    expectRow(m, 2, 0, 1, 0, 0);
    // Facing kind 6 never faces.
    g.mDrawFlags = 6u << 24;
    m = g.buildParticleMatrixB(face, {0, 0, 0, 0}, {1, 0, 0, 0}, 1.0f);
    expectRow(m, 0, 0, 2, 0, 0);
    // World-aligned axes never face either.
    g.mDrawFlags = 4u << 24;
    g.mMatrixFlags = cParticleGenerator::MATRIX_WORLD_AXES;
    m = g.buildParticleMatrixB(face, {0, 0, 0, 0}, {1, 0, 0, 0}, 3.0f);
    expectRow(m, 0, 0, 6, 0, 0);
}

// The facing's Euler angles, read back through the rotation they give in
// the particle rotation order: the facing axis onto the motion direction
// (a local one turned by the owner's axes first), or the owner's own
// rotation for a particle that does not face or a facing kind of 6.
TEST(ParticleOrientationTest, FacingEulerAnglesGiveTheFacingsRotation) {
    Generator g;
    // The generator owns its pool and frees it through its class's heap.
    auto* pool = static_cast<u8*>(vxObjectAlloc(&cParticleGenerator::DTI, sizeof(ParticleMotion) + 16, 16));
    ASSERT_NE(pool, nullptr);
    std::memset(pool, 0, sizeof(ParticleMotion) + 16);
    g.mpPool = pool;
    g.mMotionOffset = 0;
    g.mMotionStride = static_cast<u16>((sizeof(ParticleMotion) + 15) & ~size_t{15});
    ParticleRecord p{};
    p.mIndex = 0;
    ParticleMotion* m = g.motionOf(&p);
    ASSERT_NE(m, nullptr);
    VxMatrix owner = vxIdentity();  // a quarter turn about Z
    owner.m[0][0] = 0, owner.m[0][1] = 1, owner.m[1][0] = -1, owner.m[1][1] = 0;
    owner.m[3][0] = 4;
    g.mOwnerWorld = owner;
    const u32 face = cParticleGenerator::PARTICLE_FACE, world = cParticleGenerator::PARTICLE_WORLD_DIRECTION;
    struct Case {
        const char* name;
        u32 facingKind, order, flags;
        VxVector4 motion;
        VxVector4 row2;  // the rotation's local Z axis
        VxVector4 row0;
    };
    const Case cases[] = {
        {"+Z onto a world +X", 4, 0, face | world, {3, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, -1, 0}},
        {"a local +X turned by the owner", 4, 2, face, {0.5f, 0, 0, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}},
        {"kind 6 takes the owner", 6, 1, face | world, {3, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}},
        {"not facing takes the owner", 4, 3, 0, {3, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g.mDrawFlags = c.facingKind << 24 | c.order << 16;
        p.mDirFlags = static_cast<u16>(c.flags);
        m->mDir = c.motion;
        // The engine's rotations take their sines from its 4096-step table.
        const VxMatrix r = matrixFromEulerOrder(g.facingEulerAngles(&p), c.order);
        expectRow(r, 2, c.row2.x, c.row2.y, c.row2.z, 0, 2e-3f);
        expectRow(r, 0, c.row0.x, c.row0.y, c.row0.z, 0, 2e-3f);
    }
}

TEST(ParticleOrientationTest, StretchFollowsTheOwnersMovement) {
    Generator g;
    g.mDrawFlags = 4u << 24;  // stretch along Z
    g.mMatrixOptions = cParticleGenerator::MATRIX_STRETCH | cParticleGenerator::MATRIX_STRETCH_LENGTH;
    g.mStretchScale = 0.5f;
    VxMatrix previous = vxIdentity();
    previous.m[3][1] = 4;  // moved 4 along Y between the two frames
    g.setOwnerFrame(vxIdentity(), previous, {1, 1, 1, 0});
    VxMatrix m = g.buildParticleMatrix(0, {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 0}, 0);
    // Z stretched by 4 x 0.5 and turned onto the movement.
    expectRow(m, 2, 0, 2, 0, 0);
    expectRow(m, 3, 0, 0, 0, 0);
    // Builder A aligns without stretching.
    m = g.buildParticleMatrixA(0, {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 0});
    expectRow(m, 2, 0, 1, 0, 0);
    // An owner standing still collapses the stretched axis.
    g.setOwnerFrame(vxIdentity(), vxIdentity(), {1, 1, 1, 0});
    m = g.buildParticleMatrix(0, {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 0}, 0);
    expectRow(m, 2, 0, 0, 0, 0);
    expectRow(m, 0, 1, 0, 0, 0);
}

TEST(ParticleOrientationTest, EmitDirectionScaledBlendedAndTurned) {
    Generator g;
    g.mMatrixFlags = 2u << 4;  // +Y
    g.setOwnerFrame(emitterFrame(), vxIdentity(), {2, 3, 4, 0});
    // Local result: the axis times the owner's scale.
    VxVector4 d = g.rotateEmitDirection({0, 0, 0, 0}, {0, 0, 0, 0}, 0x200);
    EXPECT_NEAR(d.y, 3.0f, kEps);
    // World result: also turned by the owner's axes (Y goes to -X, x 2).
    d = g.rotateEmitDirection({0, 0, 0, 0}, {0, 0, 0, 0}, 0);
    EXPECT_NEAR(d.x, -6.0f, kEps);
    EXPECT_NEAR(d.y, 0.0f, kEps);
    // An even blend with +X, normalised, then scaled.
    g.mEmitBlendBase = 0.5f;
    d = g.rotateEmitDirection({0, 0, 0, 0}, {1, 0, 0, 0}, 0x280);
    EXPECT_NEAR(d.x, 2.0f * 0.70710678f, kEps);
    EXPECT_NEAR(d.y, 3.0f * 0.70710678f, kEps);
    EXPECT_EQ(d.w, 0.0f);
    // Mirrored owner about +Y: the Z angle flips.
    g.mEmitBlendBase = 0.0f;
    g.mNewParticleFlags = cParticleGenerator::NEW_MIRRORED;
    const VxVector4 a = g.rotateEmitDirection({0, 0, 0.5f, 0}, {0, 0, 0, 0}, 0x200);
    g.mNewParticleFlags = 0;
    const VxVector4 b = g.rotateEmitDirection({0, 0, -0.5f, 0}, {0, 0, 0, 0}, 0x200);
    EXPECT_NEAR(a.x, b.x, kEps);
    EXPECT_NEAR(a.y, b.y, kEps);
}

TEST(ParticleOrientationTest, DirectionFromAnglesAboutTheParticlesDirection) {
    Generator g;
    g.mMatrixFlags = 4u << 4;  // +Z, rotation order 0
    const VxVector4 angles{0.4f, -0.3f, 0.2f, 0};
    const VxVector4 free = g.directionFromAngles(angles, {0, 0, 0, 0}, 0);
    // Without a direction of its own: the axis turned by the angles.
    const VxVector4 plain = rotateBasisVector(angles, 0, 4);
    EXPECT_NEAR(free.x, plain.x, kEps);
    EXPECT_NEAR(free.y, plain.y, kEps);
    EXPECT_NEAR(free.z, plain.z, kEps);
    // With one: zero angles give the direction itself (unit), and any
    // angles keep their spread about it.
    const VxVector4 base{0, -3, 0, 0};
    VxVector4 d = g.directionFromAngles({0, 0, 0, 0}, base, cParticleGenerator::PARTICLE_FACE);
    EXPECT_NEAR(d.y, -1.0f, kEps);
    d = g.directionFromAngles(angles, base, cParticleGenerator::PARTICLE_FACE);
    EXPECT_NEAR(vxLength3(d), 1.0f, kEps);
    EXPECT_NEAR(-d.y, plain.z, kEps);  // the same angle off the axis
    EXPECT_EQ(d.w, 0.0f);
    // The direction flag without a usable direction changes nothing.
    d = g.directionFromAngles(angles, {0, 0, 0, 0}, cParticleGenerator::PARTICLE_FACE);
    EXPECT_NEAR(d.x, plain.x, kEps);
    // A mirrored generator about +Z turns the Y angle the other way.
    g.mMirrorFlags = cParticleGenerator::NEW_MIRRORED;
    d = g.directionFromAngles(angles, {0, 0, 0, 0}, 0);
    const VxVector4 mirrored = rotateBasisVector({0.4f, 0.3f, 0.2f, 0}, 0, 4);
    EXPECT_NEAR(d.x, mirrored.x, kEps);
    EXPECT_NEAR(d.y, mirrored.y, kEps);
    EXPECT_NEAR(d.z, mirrored.z, kEps);
}

TEST(ParticleOrientationTest, BounceDirectionByKind) {
    struct Case {
        u8 kind;
        VxVector4 in;
        VxVector4 expected;
    } cases[] = {
        {0, {3, 4, 0, 1}, {0, 0, 1, 0}},
        {1, {3, 4, 0, 1}, {0.6f, 0.8f, 0, 0}},
        {1, {0, 1e-8f, 0, 0}, {0, 1e-8f, 0, 0}},
        {2, {0, -2, 0, 0}, {0, 1, 0, 0}},
        {3, {1, 0, 0, 0}, {0.25f, 0.5f, 0.75f, 0}},
        {9, {1, 0, 0, 0}, {0, 0, 1, 0}},
    };
    Generator g;
    g.mBounceVector = {0.25f, 0.5f, 0.75f, 1.0f};
    for (const Case& c : cases) {
        g.mBounceKind = c.kind;
        const VxVector4 d = g.bounceDirection(c.in);
        EXPECT_NEAR(d.x, c.expected.x, kEps) << int{c.kind};
        EXPECT_NEAR(d.y, c.expected.y, kEps) << int{c.kind};
        EXPECT_NEAR(d.z, c.expected.z, kEps) << int{c.kind};
        EXPECT_EQ(d.w, 0.0f);
    }
}

}  // namespace

namespace {

// A scene whose only surface is the plane y = -2 (normal +Y), hit by any
// segment that crosses it.
struct FloorScene {
    static inline int sCalls = 0;
    static s32 segment(const VxVector4 seg[2], u8, sCollision::TriangleInfo* out, const sCollision::Param&) {
        ++sCalls;
        const f32 a = seg[0].y + 2.0f, b = seg[1].y + 2.0f;
        if ((a > 0) == (b > 0)) return 0;
        const f32 t = a / (a - b);
        if (out) {
            out->mHitPos = vxAdd(seg[0], vxScale(vxSub(seg[1], seg[0]), t));
            out->mPlane = {0, 1, 0, 2};
        }
        return 1;
    }
};

struct CollideTest : ::testing::Test {
    sCollision::QueryService service;
    void SetUp() override {
        service.checkLineSegment = &FloorScene::segment;
        sCollision::setQueryService(&service);
        FloorScene::sCalls = 0;
    }
    void TearDown() override { sCollision::setQueryService(nullptr); }
};

TEST_F(CollideTest, ProbeAlongTheOwnersAxisBouncesByKind) {
    Generator g;
    g.mCollideProbe = 1.0f;
    g.mCollidePushOff = 0.5f;
    g.mBounceKind = 1;
    VxMatrix owner = vxIdentity();
    owner.m[3][0] = 3;  // owner at (3, 0, 0)
    g.setOwnerFrame(owner, owner, {1, 2, 1, 0});
    VxVector4 pos{3, -2.25f, 0, 1}, local{}, dir{1, 0, 0, 0};
    ASSERT_EQ(g.collideParticle(&pos, &local, &dir, true) & 0xFF, 1u);
    // Put back on the floor and pushed off against the probe (down).
    EXPECT_NEAR(pos.y, -2.5f, 1e-5f);
    EXPECT_NEAR(pos.x, 3.0f, 1e-5f);
    // In the owner's frame, divided by its scale.
    EXPECT_NEAR(local.x, 0.0f, 1e-5f);
    EXPECT_NEAR(local.y, -1.25f, 1e-5f);
    // Bounce kind 1: straight below the emitter gives (0, -1, 0).
    EXPECT_NEAR(dir.x, 0.0f, 1e-5f);
    EXPECT_NEAR(dir.y, -1.0f, 1e-5f);
}

TEST_F(CollideTest, ResponseByTheHitNormal) {
    Generator g;
    g.mCollideProbe = 2.0f;
    g.mCollidePushOff = 0.25f;
    g.mCollideUseNormal = true;
    VxVector4 pos{1, -1.5f, 0, 1}, local{}, dir{0, -3, 0, 0};
    ASSERT_EQ(g.collideParticle(&pos, &local, &dir, true), 1u);
    EXPECT_NEAR(pos.y, -1.75f, 1e-5f);
    EXPECT_NEAR(dir.y, 1.0f, 1e-5f);
}

TEST_F(CollideTest, MissesAndZeroProbes) {
    Generator g;
    g.mCollideProbe = 1.0f;
    VxVector4 pos{0, 5, 0, 1}, local{7, 7, 7, 0}, dir{1, 0, 0, 0};
    EXPECT_EQ(g.collideParticle(&pos, &local, &dir, true), 0u);
    EXPECT_EQ(pos.y, 5.0f);
    EXPECT_EQ(local.x, 7.0f);
    EXPECT_EQ(FloorScene::sCalls, 1);
    g.mCollideProbe = 0.0f;
    pos = {0, -2, 0, 1};
    EXPECT_EQ(g.collideParticle(&pos, &local, &dir, true), 0u);
    EXPECT_EQ(FloorScene::sCalls, 1) << "a probe of length 0 never asks";
}

}  // namespace

}  // namespace particle_orientation_test
