// The point blocks of shape lines: the trail follows the particle; the
// strip chain bends from the particle to its birth point on the emitter,
// breaks once stretched too far and then trails; the figures (ring, swing
// and moving figure) keep their points about the particle by their vector,
// angles and length after some steps, and a swing whose length runs out
// ends its particle.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/effect/StrandKernels.h"
#include "engine/effect/cParticleGeneratorPolyline.h"
#include "engine/effect/tests/effect_support.h"
#include "engine/effect/uEffect.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxQuaternion.h"

namespace point_block_test {

using fxtest::Bytes;
using fxtest::put16;
using fxtest::put32;
using fxtest::putF;
using G = cParticleGeneratorPolyline;

// A particle block followed by the point motion block `motion`.
Bytes withMotion(const Bytes& motion) {
    Bytes b(G::kParamBytes, 0);
    b.insert(b.end(), motion.begin(), motion.end());
    return b;
}

Bytes chainMotion(f32 chainBase) {
    Bytes m(G::kPointMotionBytes, 0);
    putF(m, 0, chainBase);
    return m;
}

struct Lines : G {
    explicit Lines(u8 kind, f32 chainBase) : Lines(kind, withMotion(chainMotion(chainBase))) {}
    Lines(u8 kind, Bytes block) : mBlock(std::move(block)) {
        mpParticleParam = mBlock.data();
        mpBodyEnd = mBlock.data() + mBlock.size();
        mMode = 1;
        mMaxCount = 1;
        EXPECT_TRUE(setupPool(sizeof(PolylineParticle), trailBufferSize(5, kind, 0)));
        EXPECT_TRUE(allocatePool());
        mParticle = static_cast<PolylineParticle*>(takeParticle(0));
        mParticle->mPointKind = kind;
        mParticle->mPointCount = 5;
        mParticle->mPos[0] = mParticle->mPos[1] = {0, 0, 0, 0};
        EmitInfo info{};
        info.mOffset = {0, 0, 0, 0};
        initPointBlock(mParticle, info);
    }
    // The particle moved to `at` in a new step.
    bool step(const VxVector4& at) {
        mParticle->mBufferSelect ^= ParticleRecord::SELECT_CURRENT | ParticleRecord::SELECT_PREVIOUS;
        mParticle->mPos[mParticle->current()] = at;
        return stepPointBlock(mParticle);
    }
    VxVector4 point(u32 i) const { return ownPoints(mParticle)[2 * i + mParticle->current()]; }
    Bytes mBlock;
    PolylineParticle* mParticle = nullptr;
};

TEST(PointBlockTest, TrailFollowsTheParticle) {
    Lines g(G::POINT_TRAIL, 0.0f);
    for (u32 k = 1; k <= 3; ++k) g.step({static_cast<f32>(k), 0, 0, 0});
    const f32 want[5] = {3, 2, 1, 0, 0};
    for (u32 i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(g.point(i).x, want[i]) << i;
}

TEST(PointBlockTest, StripChainBendsToItsBirthPointAndBreaks) {
    // A chain of 5 that may stretch 2.5 (with a positive value: breakable).
    Lines g(G::POINT_STRIP_CHAIN, 2.5f);
    const G::ChainRecord* r = g.chainRecord(g.mParticle);
    ASSERT_NE(r, nullptr);
    EXPECT_FLOAT_EQ(r->mChainValue, 2.5f);
    EXPECT_EQ((r->mStripWord >> 16) & 0xFF, G::CHAIN_BREAKABLE);
    // The emitter moved to x = 10 and the particle to y = 1, 2: history
    // (2, 1, 0, 0, 0) in y; point j = lerp(history j, anchor, (j/4)^2).
    g.mScaledMatrix = vxIdentity();
    g.mScaledMatrix.m[3][0] = 1.0f;
    g.step({0, 1, 0, 0});
    g.step({0, 2, 0, 0});
    EXPECT_EQ((r->mStripWord >> 16) & 0xFF, G::CHAIN_BREAKABLE);  // 2.24 < 2.5: still bound
    EXPECT_FLOAT_EQ(g.point(0).y, 2.0f);
    EXPECT_FLOAT_EQ(g.point(4).x, 1.0f);
    EXPECT_FLOAT_EQ(g.point(4).y, 0.0f);
    EXPECT_FLOAT_EQ(g.point(2).x, 0.25f);  // lerp(0, 1, 0.25)
    EXPECT_FLOAT_EQ(g.point(2).y, 0.0f);
    EXPECT_FLOAT_EQ(g.point(1).y, 1.0f - 1.0f / 16.0f);
    // Three from the anchor: the chain breaks and trails from then on.
    g.step({0, 3, 0, 0});
    EXPECT_EQ((r->mStripWord >> 16) & 0xFF, G::CHAIN_DETACHED);
    g.mScaledMatrix.m[3][0] = 50.0f;
    g.step({0, 4, 0, 0});
    EXPECT_FLOAT_EQ(g.point(0).y, 4.0f);
    EXPECT_LT(g.point(4).x, 2.0f);  // no longer bound to the emitter
}

TEST(PointBlockTest, AChainWithoutALengthNeverBreaks) {
    Lines g(G::POINT_STRIP_CHAIN, 0.0f);
    const G::ChainRecord* r = g.chainRecord(g.mParticle);
    EXPECT_EQ((r->mStripWord >> 16) & 0xFF, G::CHAIN_BOUND);
    for (u32 k = 1; k <= 20; ++k) g.step({0, static_cast<f32>(k), 0, 0});
    EXPECT_EQ((r->mStripWord >> 16) & 0xFF, G::CHAIN_BOUND);
    EXPECT_FLOAT_EQ(g.point(4).y, 0.0f);
}

// Point motion blocks of the figures without random ranges: a ring vector
// (1, 0.5) growing by 0.1 in x a step, a swing length with its speed and
// decay, angles about Z with their spin, and the moving figure's offset
// and reshape interval.
struct FigureCase {
    const char* name;
    u8 kind;
    f32 spin;  // about Z a step
    f32 length, speed, decay;
    u16 reshape;  // steps between shapes (moving figure)
    bool keepShape;
};

Bytes figureMotion(const FigureCase& c) {
    Bytes m(G::pointMotionBytes(c.kind), 0);
    if (c.kind == G::POINT_FIGURE) {
        putF(m, G::kFigureVectorRanges, 1.0f);
        putF(m, G::kFigureVectorRanges + 8, 0.5f);
        putF(m, G::kFigureRateRanges, 0.1f);
        putF(m, G::kFigureSpinRanges + 16, c.spin);
        putF(m, G::kFigureSpinFactor, 1.0f);
        return m;
    }
    putF(m, G::kSwingSpinRanges + 16, c.spin);
    putF(m, G::kSwingSpinFactor, 1.0f);
    putF(m, G::kSwingLengthRange, c.length);
    putF(m, G::kSwingSpeedRange, c.speed);
    putF(m, G::kSwingLengthDecay, c.decay);
    if (c.kind == G::POINT_MOVING_FIGURE) {
        putF(m, G::kMovingOffsetRanges, 0.25f);
        put16(m, G::kMovingReshape, c.reshape);
        if (c.keepShape) put32(m, G::kMovingFlags, G::MOVING_NO_RESHAPE);
        putF(m, G::kMovingVectorRanges, 0.5f);
        putF(m, G::kMovingVectorRanges + 8, 0.5f);
        putF(m, G::kMovingVectorRanges + 16, 0.5f);
        putF(m, G::kMovingRateRanges + 8, 0.1f);  // y grows
    }
    return m;
}

// Point i of a figure after `steps` steps at `centre`, from the formulas:
// a ring of n points scaled by the vector, or a line of the length down
// from the particle (with the moving figure's shape times its vector plus
// its offset), turned about Z by the summed spin.
VxVector4 expectedPoint(const FigureCase& c, const G::MovingFigureRecord* m, const VxVector4* shape, u32 i, u32 n,
                        u32 steps, f32 length, const VxVector4& centre) {
    const f32 turn = c.spin * static_cast<f32>(steps);
    VxVector4 local{};
    if (c.kind == G::POINT_FIGURE) {
        const f32 a = kVxTwoPi * static_cast<f32>(i) / static_cast<f32>(n - 1);
        local = {std::cos(a) * (1.0f + 0.1f * static_cast<f32>(steps)), std::sin(a) * 0.5f, 0.0f, 0.0f};
    } else {
        local = {0.0f, -length * static_cast<f32>(i) / static_cast<f32>(n - 1), 0.0f, 0.0f};
        if (m) {
            const f32 vy = 0.5f + 0.1f * static_cast<f32>(steps);
            local.x += shape[i].x * 0.5f + 0.25f;
            local.y += shape[i].y * vy;
            local.z += shape[i].z * 0.5f;
        }
    }
    const VxMatrix r = matrixFromEulerOrder({0.0f, 0.0f, turn, 0.0f}, 0);
    const VxVector4 t = vxTransformVector(local, r);
    return {centre.x + t.x, centre.y + t.y, centre.z + t.z, 0.0f};
}

TEST(PointBlockTest, FiguresKeepTheirPointsAboutTheParticle) {
    const FigureCase cases[] = {
        {"ring", G::POINT_FIGURE, 0.25f, 0, 0, 0, 0, false},
        {"swing growing", G::POINT_SWING, 0.1f, 1.0f, 0.4f, 0.5f, 0, false},
        {"swing still", G::POINT_SWING, 0.0f, 2.0f, 0.0f, 1.0f, 0, false},
        {"moving figure", G::POINT_MOVING_FIGURE, 0.2f, 1.0f, 0.5f, 0.5f, 2, false},
        {"moving figure kept", G::POINT_MOVING_FIGURE, 0.2f, 1.0f, 0.5f, 0.5f, 2, true},
    };
    constexpr u32 kSteps = 6;
    for (const FigureCase& c : cases) {
        SCOPED_TRACE(c.name);
        Lines g(c.kind, withMotion(figureMotion(c)));
        const u32 n = g.mParticle->mPointCount;
        const G::MovingFigureRecord* m = g.movingFigureRecord(g.mParticle);
        const VxVector4* shape = m ? g.ownPoints(g.mParticle) + 2 * n : nullptr;
        std::vector<VxVector4> firstShape(shape ? shape : nullptr, shape ? shape + n : nullptr);
        f32 length = c.length, speed = c.speed;
        u32 reshapes = 0, timer = c.reshape;
        for (u32 step = 1; step <= kSteps; ++step) {
            SCOPED_TRACE(step);
            const VxVector4 centre{0.5f * static_cast<f32>(step), 1.0f, 0.0f, 0.0f};
            ASSERT_TRUE(g.step(centre));
            if (speed != 0.0f) {
                length += speed;
                speed *= c.decay;
            }
            if (m && !c.keepShape) {
                if (timer == 0) {
                    ++reshapes;
                    timer = c.reshape;
                } else {
                    --timer;
                }
            }
            for (u32 i = 0; i < n; ++i) {
                const VxVector4 want = expectedPoint(c, m, shape, i, n, step, length, centre);
                EXPECT_NEAR(g.point(i).x, want.x, 1e-4f) << i;
                EXPECT_NEAR(g.point(i).y, want.y, 1e-4f) << i;
                EXPECT_NEAR(g.point(i).z, want.z, 1e-4f) << i;
            }
        }
        if (m) {
            // Redrawn once the timer ran out (steps 3 and 6 of six), or kept.
            EXPECT_EQ(reshapes, c.keepShape ? 0u : 2u);
            bool same = true;
            for (u32 i = 0; i < n; ++i) same = same && shape[i].x == firstShape[i].x && shape[i].y == firstShape[i].y;
            EXPECT_EQ(same, c.keepShape);
            for (u32 i = 0; i < n; ++i) {
                EXPECT_LE(std::fabs(shape[i].x), 1.0f);
                EXPECT_LE(std::fabs(shape[i].z), 1.0f);
            }
        }
    }
}

TEST(PointBlockTest, ASwingEndsItsParticleWhenItsLengthRunsOut) {
    // Length 2 shrinking by 0.5 a step: 1.5, 1, 0.5, then 0 ends it.
    for (u8 kind : {G::POINT_SWING, G::POINT_MOVING_FIGURE}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const FigureCase c{"", kind, 0.0f, 2.0f, -0.5f, 1.0f, 100, true};
        Lines g(kind, withMotion(figureMotion(c)));
        for (u32 k = 1; k <= 3; ++k) EXPECT_TRUE(g.step({0, 0, 0, 0})) << k;
        EXPECT_FLOAT_EQ(g.swingRecord(g.mParticle)->mSwingValue[g.mParticle->current()], 0.5f);
        EXPECT_FALSE(g.step({0, 0, 0, 0}));
    }
}

// A list that ends before the settings a figure reads: the figure's
// points trail the particle as the plain trail's do, nothing is read past
// the list's end.
TEST(PointBlockTest, AFigureWithoutItsSettingsTrails) {
    for (u8 kind : {G::POINT_FIGURE, G::POINT_SWING, G::POINT_MOVING_FIGURE}) {
        SCOPED_TRACE(static_cast<int>(kind));
        Lines g(kind, withMotion(Bytes(G::pointMotionBytes(kind) - 4, 0)));
        for (u32 k = 1; k <= 3; ++k) EXPECT_TRUE(g.step({static_cast<f32>(k), 0, 0, 0}));
        const f32 want[5] = {3, 2, 1, 0, 0};
        for (u32 i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(g.point(i).x, want[i]) << i;
    }
}

// An emitter move carries a strand's root along with its particle and its
// points, so the next step sees no movement of the root.
TEST(PointBlockTest, AnEmitterMoveCarriesTheStrandRoot) {
    Lines g(G::POINT_STRAND, withMotion(Bytes(cParticleGenerator::kStrandSettingsBytes, 0)));
    const auto* r = reinterpret_cast<const StrandRecord*>(g.ownPoints(g.mParticle) + 2u * g.mParticle->mPointCount);
    const VxVector4 root = r->mRootLast, point = g.point(2);
    g.addEmitterMove({2, -1, 4, 0});
    EXPECT_FLOAT_EQ(r->mRootLast.x, root.x + 2.0f);
    EXPECT_FLOAT_EQ(r->mRootLast.y, root.y - 1.0f);
    EXPECT_FLOAT_EQ(r->mRootLast.z, root.z + 4.0f);
    EXPECT_FLOAT_EQ(g.point(2).z, point.z + 4.0f);
    EXPECT_FLOAT_EQ(g.mParticle->mPos[0].x, 2.0f);
}

// A frame without steps that moved particles (their jump flag set): the
// figures are built again about the particle's new place in both slots; a
// particle that did not jump, and a trail, keep their points.
TEST(PointBlockTest, JumpedFiguresAreBuiltAgainAboutTheirParticle) {
    const FigureCase cases[] = {
        {"ring", G::POINT_FIGURE, 0.25f, 0, 0, 0, 0, false},
        {"swing", G::POINT_SWING, 0.1f, 2.0f, 0.0f, 1.0f, 0, false},
        {"moving figure", G::POINT_MOVING_FIGURE, 0.2f, 1.0f, 0.5f, 0.5f, 2, true},
    };
    const VxVector4 before{1, 1, 0, 0}, after{11, -3, 2, 0};
    for (const FigureCase& c : cases) {
        SCOPED_TRACE(c.name);
        Lines g(c.kind, withMotion(figureMotion(c)));
        PolylineParticle* p = g.mParticle;
        const u32 n = p->mPointCount;
        ASSERT_TRUE(g.step(before));
        ASSERT_TRUE(g.step(before));
        const f32 length = c.length + c.speed + c.speed * c.decay;
        const G::MovingFigureRecord* m = g.movingFigureRecord(p);
        const VxVector4* shape = m ? g.ownPoints(p) + 2 * n : nullptr;
        p->mPos[0] = p->mPos[1] = after;
        p->mDirFlags = 0;
        const VxVector4 kept = g.point(1);
        g.resetPointBuilders(g.pointMotionBlock(c.kind));
        EXPECT_EQ(g.point(1).x, kept.x);
        EXPECT_EQ(g.point(1).y, kept.y);
        p->mDirFlags = ParticleRecord::DIR_JUMP;
        g.resetPointBuilders(g.pointMotionBlock(c.kind));
        for (u32 i = 0; i < n; ++i) {
            const VxVector4 want = expectedPoint(c, m, shape, i, n, 2, length, after);
            for (u32 slot = 0; slot < 2; ++slot) {
                const VxVector4 got = g.ownPoints(p)[2 * i + slot];
                EXPECT_NEAR(got.x, want.x, 1e-4f) << i << " slot " << slot;
                EXPECT_NEAR(got.y, want.y, 1e-4f) << i << " slot " << slot;
                EXPECT_NEAR(got.z, want.z, 1e-4f) << i << " slot " << slot;
            }
        }
    }
    Lines trail(G::POINT_TRAIL, 0.0f);
    for (u32 k = 1; k <= 3; ++k) trail.step({static_cast<f32>(k), 0, 0, 0});
    trail.mParticle->mPos[0] = trail.mParticle->mPos[1] = after;
    trail.mParticle->mDirFlags = ParticleRecord::DIR_JUMP;
    trail.resetPointBuilders(trail.pointMotionBlock(G::POINT_TRAIL));
    const f32 want[5] = {3, 2, 1, 0, 0};
    for (u32 i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(trail.point(i).x, want[i]) << i;
}

// A point kind the line family does not know is the owner's: it places the
// points once they stand on the particle, and moves them every step; the
// generator moves none of them itself.
TEST(PointBlockTest, AnUnknownPointKindIsTheOwnersToPlaceAndMove) {
    struct Owner : uEffect {
        void initCustomPoints(cParticleGenerator* g, ParticleRecord* p) override {
            mGenerator = g;
            mParticle = p;
            ++mInits;
        }
        void stepCustomPoints(cParticleGenerator* g, ParticleRecord* p) override {
            EXPECT_EQ(g, mGenerator);
            EXPECT_EQ(p, mParticle);
            ++mSteps;
            // The owner's own figure: every point 10 above the particle.
            auto* lines = static_cast<G*>(g);
            const u32 cur = p->current();
            for (u32 i = 0; i < 5; ++i) lines->ownPoints(p)[2 * i + cur] = vxAdd(p->mPos[cur], {0, 10, 0, 0});
        }
        cParticleGenerator* mGenerator = nullptr;
        ParticleRecord* mParticle = nullptr;
        u32 mInits = 0, mSteps = 0;
    };
    Owner owner;
    for (u8 kind : {u8{G::POINT_TRAIL}, u8{7}, u8{200}}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const bool custom = kind > G::POINT_MOVING_FIGURE;
        Lines g(kind, 0.0f);
        g.mpEffect = &owner;
        owner.mInits = owner.mSteps = 0;
        owner.mGenerator = nullptr;
        g.mParticle->mPos[g.mParticle->current()] = {4, 5, 6, 0};
        g.initPointBlock(g.mParticle, {});
        EXPECT_EQ(owner.mInits, custom ? 1u : 0u);
        if (custom) {
            EXPECT_EQ(owner.mGenerator, &g);
            EXPECT_EQ(owner.mParticle, g.mParticle);
        }
        EXPECT_FLOAT_EQ(g.point(4).y, 5.0f);
        if (!custom) owner.mGenerator = &g, owner.mParticle = g.mParticle;
        EXPECT_TRUE(g.step({1, 0, 0, 0}));
        EXPECT_TRUE(g.step({2, 0, 0, 0}));
        EXPECT_EQ(owner.mSteps, custom ? 2u : 0u);
        // The owner's figure, or the trail of the generator's own kind.
        for (u32 i = 0; i < 5; ++i) {
            EXPECT_FLOAT_EQ(g.point(i).x, custom ? 2.0f : i == 0 ? 2.0f : i == 1 ? 1.0f : 4.0f) << i;
            EXPECT_FLOAT_EQ(g.point(i).y, custom ? 10.0f : i < 2 ? 0.0f : 5.0f) << i;
        }
    }
    // The effect unit itself leaves an unknown kind's points where they are.
    uEffect plain;
    Lines g(9, 0.0f);
    g.mpEffect = &plain;
    g.mParticle->mPos[g.mParticle->current()] = {4, 5, 6, 0};
    g.initPointBlock(g.mParticle, {});
    EXPECT_TRUE(g.step({1, 0, 0, 0}));
    for (u32 i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(g.point(i).x, 4.0f) << i;
}

}  // namespace point_block_test
