// Filter particles with their own fade axes: when the particle block's
// fade block asks for a fade per particle, every particle keeps the block's
// axis turned into the world, refreshed each step, and its requests carry
// that axis (blended over the frame) with the block's angles and side
// bits. Requests are made only while the generator's culling test is on.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/effect/ParticleFade.h"
#include "engine/effect/cParticleGeneratorFilter.h"
#include "engine/effect/tests/particle_family_support.h"
#include "engine/postfx/uBloomFilter.h"
#include "engine/postfx/uColorCorrectFilter.h"
#include "engine/postfx/uGodRaysFilter.h"
#include "engine/postfx/uMultiFilter.h"
#include "engine/postfx/uRadialBlurFilter.h"

namespace gen_filter_fade_test {

using namespace fxtest;

namespace {

using G = cParticleGeneratorFilter;

constexpr u32 kFadeAt = G::kParamBytes;
constexpr f32 kInner = 0.2f, kOuter = 0.8f, kFloor = 0.1f;

// A filter block of the kind with a fade block after it; `flags` is the
// fade block's flag word (bit 2 a fade per particle, bit 16 both sides,
// bit 28 keep the smaller side); its axis is +X (axis kind 0, unturned).
Bytes fadeBlock(u8 kind, u32 flags) {
    Bytes p(G::kParamBytes + 48);
    putF(p, 0x28, 1.0f);
    p[0x40] = kind;
    put16(p, 0x3E, static_cast<u16>(kFadeAt));
    put32(p, kFadeAt, flags);
    putF(p, kFadeAt + 0x20, kInner);
    putF(p, kFadeAt + 0x24, kOuter);
    putF(p, kFadeAt + 0x28, kFloor);
    return p;
}

constexpr u32 kPerParticle = ParticleFade::FLAG_PER_PARTICLE;
constexpr u32 kSides = ParticleFade::FLAG_TWO_SIDED | ParticleFade::FLAG_KEEP_SMALLER;

class FilterFadeTest : public FamilyFixture {
protected:
    uEffect* playFilter(const Bytes& p) {
        FamilyEntry s;
        s.kind = 9;
        s.run = 1;
        s.repeat = 1;
        s.motion = 0;
        return play(s, p);
    }
    static G* gen(uEffect* e) { return static_cast<G*>(e->getGenerators()); }
    uMultiFilter* unit(u32 kind) { return mFx->getFilterGroup(kind).mpUnits[0]; }
    template <class P>
    const P* lastParam(u32 kind) {
        uMultiFilter* u = unit(kind);
        if (!u || u->mEntry == 0) return nullptr;
        return static_cast<const P*>(u->getParam(u->mEntry - 1));
    }
    // The one particle's fade axis set to distinct copies; answers the axis
    // a request made at blend fraction t carries.
    static VxVector4 setFadeAxis(G* g, f32 t) {
        ParticleRecord* p = g->mpFirst;
        G::FadeRecord* r = g->fadeRecordOf(p);
        r->mWorld[p->previous()] = {0, 0, 2, 0};
        r->mWorld[p->current()] = {0, 0, 4, 0};
        g->mFrameFraction = t;
        return {0, 0, 2 + 2 * t, 0};
    }
};

TEST_F(FilterFadeTest, ParticlesKeepTheBlockAxisInTheWorldAndRefreshIt) {
    uEffect* e = playFilter(fadeBlock(G::BLOOM, kPerParticle));
    ASSERT_NE(e, nullptr);
    G* g = gen(e);
    frame(e);
    ASSERT_TRUE(g->hasFadeRecords());
    ParticleRecord* p = g->mpFirst;
    ASSERT_NE(p, nullptr);
    G::FadeRecord* r = g->fadeRecordOf(p);
    EXPECT_FLOAT_EQ(r->mLocal.x, 1.0f);
    // Turn the emitter a quarter about Z: the next step's current copy
    // follows, the local axis stays.
    const f32 h = std::sqrt(0.5f);
    e->mQuat = {0, 0, h, h};
    frame(e);
    ASSERT_EQ(g->mpFirst, p);
    EXPECT_FLOAT_EQ(r->mLocal.x, 1.0f);
    EXPECT_NEAR(r->mWorld[p->current()].x, 0.0f, 1e-5f);
    EXPECT_NEAR(r->mWorld[p->current()].y, 1.0f, 1e-5f);
    EXPECT_EQ(r->mWorld[p->current()].w, 0.0f);
}

TEST_F(FilterFadeTest, WithoutAFadePerParticleThePoolKeepsNoRecords) {
    for (bool withBlock : {false, true}) {
        SCOPED_TRACE(withBlock);
        Bytes block = fadeBlock(G::BLOOM, 0);
        if (!withBlock) put16(block, 0x3E, 0);
        uEffect* e = playFilter(block);
        ASSERT_NE(e, nullptr);
        G* g = gen(e);
        frame(e);
        EXPECT_FALSE(g->hasFadeRecords());
        const auto* q = lastParam<uBloomFilter::Param>(sEffect::FilterGroup::BLOOM);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->mAngleFadeEnable, 0);
        hide(e);
    }
}

TEST_F(FilterFadeTest, BlurThatFollowsTheParticleCarriesItsFade) {
    struct Case {
        u8 mode;
        u32 flags;
        bool wantFade;
    } cases[] = {
        {1, kPerParticle, true},
        {2, kPerParticle | kSides, true},
        {0, kPerParticle, false},  // a screen-centred blur has no particle axis
        {3, kPerParticle | kSides, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.mode} << " " << c.flags);
        Bytes block = fadeBlock(G::BLUR, c.flags);
        block[0x62] = c.mode;
        uEffect* e = playFilter(block);
        ASSERT_NE(e, nullptr);
        G* g = gen(e);
        frame(e);
        ASSERT_NE(g->mpFirst, nullptr);
        const VxVector4 axis = setFadeAxis(g, 0.25f);
        g->postMove();
        const auto* q = lastParam<uRadialBlurFilter::Param>(sEffect::FilterGroup::BLUR);
        ASSERT_NE(q, nullptr);
        const bool sides = (c.flags & kSides) != 0;
        EXPECT_EQ(q->has(uRadialBlurFilter::FLAG_ANGLE_FADE), c.wantFade);
        EXPECT_EQ(q->has(uRadialBlurFilter::FLAG_ANGLE_TWO_SIDED), c.wantFade && sides);
        EXPECT_EQ(q->has(uRadialBlurFilter::FLAG_ANGLE_TAKE_LOWER), c.wantFade && sides);
        if (c.wantFade) {
            EXPECT_FLOAT_EQ(q->mFadeAxis.z, axis.z);
            EXPECT_FLOAT_EQ(q->mInnerAngle, kInner);
            EXPECT_FLOAT_EQ(q->mOuterAngle, kOuter);
            EXPECT_FLOAT_EQ(q->mAngleFadeMin, kFloor);
        }
        hide(e);
    }
}

TEST_F(FilterFadeTest, ColourBloomAndFollowingRaysCarryTheFade) {
    for (u8 kind : {G::COLOR_CORRECT, G::BLOOM, G::GOD_RAYS}) {
        for (bool sides : {false, true}) {
            SCOPED_TRACE(testing::Message() << int{kind} << " sides " << sides);
            Bytes block = fadeBlock(kind, kPerParticle | (sides ? kSides : 0u));
            block[0xA1] = 1;  // the rays follow the particle
            uEffect* e = playFilter(block);
            ASSERT_NE(e, nullptr);
            G* g = gen(e);
            frame(e);
            ASSERT_NE(g->mpFirst, nullptr);
            const VxVector4 axis = setFadeAxis(g, 0.5f);
            g->postMove();
            if (kind == G::COLOR_CORRECT) {
                const auto* q = lastParam<uColorCorrectFilter::Param>(sEffect::FilterGroup::COLOR_CORRECT);
                ASSERT_NE(q, nullptr);
                EXPECT_TRUE(q->mAngleFadeEnable);
                EXPECT_EQ(q->mAngleFadeTwoSided, sides);
                EXPECT_EQ(q->mAngleFadeTakeLower, sides);
                EXPECT_FLOAT_EQ(q->mFadeAxis.z, axis.z);
                EXPECT_FLOAT_EQ(q->mOuterAngle, kOuter);
            } else if (kind == G::BLOOM) {
                const auto* q = lastParam<uBloomFilter::Param>(sEffect::FilterGroup::BLOOM);
                ASSERT_NE(q, nullptr);
                EXPECT_EQ(q->mAngleFadeEnable, 1);
                EXPECT_EQ(q->mAngleFadeTwoSided, sides ? 1 : 0);
                EXPECT_FLOAT_EQ(q->mFadeAxis.z, axis.z);
                EXPECT_FLOAT_EQ(q->mAngleFadeMin, kFloor);
            } else {
                const auto* q = lastParam<uGodRaysFilter::Param>(sEffect::FilterGroup::GOD_RAYS);
                ASSERT_NE(q, nullptr);
                EXPECT_TRUE(q->has(uGodRaysFilter::FLAG_ANGLE_FADE));
                EXPECT_EQ(q->has(uGodRaysFilter::FLAG_ANGLE_TWO_SIDED), sides);
                EXPECT_EQ(q->has(uGodRaysFilter::FLAG_ANGLE_TAKE_LOWER), sides);
                EXPECT_FLOAT_EQ(q->mFadeDirection.z, axis.z);
                EXPECT_FLOAT_EQ(q->mFadeInnerAngle, kInner);
            }
            hide(e);
        }
    }
}

TEST_F(FilterFadeTest, RaysWithAFixedDirectionIgnoreTheParticleFade) {
    Bytes block = fadeBlock(G::GOD_RAYS, kPerParticle);
    block[0xA1] = 0;
    uEffect* e = playFilter(block);
    ASSERT_NE(e, nullptr);
    G* g = gen(e);
    frame(e);
    const auto* q = lastParam<uGodRaysFilter::Param>(sEffect::FilterGroup::GOD_RAYS);
    ASSERT_NE(q, nullptr);
    EXPECT_FALSE(q->has(uGodRaysFilter::FLAG_ANGLE_FADE));
    EXPECT_TRUE(g->hasFadeRecords());
}

TEST_F(FilterFadeTest, NoRequestsWhileTheCullingTestIsOff) {
    uEffect* e = playFilter(fadeBlock(G::BLOOM, 0));
    ASSERT_NE(e, nullptr);
    G* g = gen(e);
    g->mStateFlags &= ~G::STATE_CULLING;
    frame(e);
    ASSERT_NE(g->mpFirst, nullptr);  // the particles keep living
    EXPECT_EQ(unit(sEffect::FilterGroup::BLOOM), nullptr);
    g->mStateFlags |= G::STATE_CULLING;
    frame(e);
    EXPECT_NE(lastParam<uBloomFilter::Param>(sEffect::FilterGroup::BLOOM), nullptr);
}

}  // namespace

}  // namespace gen_filter_fade_test
