// Light-shaft particles: chains of camera-facing quads along each
// particle's axis, or one light-shaft unit a particle in unit mode.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/effect/cParticleGeneratorLightShaft.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/tests/particle_family_support.h"
#include "engine/effect/uSynchroLightShaft.h"

using namespace fxtest;

namespace {

using G = cParticleGeneratorLightShaft;

struct ShaftDesc {
    bool unit = false;
    u32 quads = 2;
    f32 nearDist = 0.0f, farDist = 10.0f;
    f32 nearSize = 4.0f, farSize = 8.0f;
    f32 farAlpha = 0.5f;
    f32 ease0 = 1.0f / 3.0f, ease1 = 2.0f / 3.0f;
    u8 patternRange = 0;
};

Bytes shaftBlock(const ShaftDesc& d) {
    Bytes p(G::kParamBytes);
    // The entry kind asks for a pattern table.
    FamilyFixture::paths(p, true);
    p[3] = 6;
    put32(p, 0x0C, 5);
    p[0x17] = d.patternRange;
    put32(p, 0x18, d.unit ? 0x10000u : 0u);
    putF(p, 0x20, 0.5f);  // level
    putF(p, 0x28, 1.0f);  // size
    put32(p, 0x48, 0xFF336699u);
    put32(p, 0x4C, 0xFF336699u);
    // Axis +Y (2), rotation order 0, no facing (6), the quad count.
    put32(p, 0x1A0, 2u | (6u << 8) | (d.quads << 16));
    putF(p, 0x1A4, 1.0f);
    putF(p, 0x1AC, d.farAlpha);
    putF(p, 0x1B0, d.nearDist);
    putF(p, 0x1B4, d.farDist);
    putF(p, 0x1B8, d.nearSize);
    putF(p, 0x1BC, d.farSize);
    putF(p, 0x1C0, d.ease0);
    putF(p, 0x1C4, d.ease1);
    return p;
}

class LightShaftGenTest : public FamilyFixture {
protected:
    uEffect* playShafts(const ShaftDesc& d, f32 speed = 0.0f) {
        FamilyEntry s;
        s.kind = 21;
        s.run = 1;
        s.repeat = 1;
        s.speed = speed;
        return play(s, shaftBlock(d));
    }
    static G* gen(uEffect* e) { return static_cast<G*>(e->getGenerators()); }
    std::vector<uSynchroLightShaft*> shafts() {
        std::vector<uSynchroLightShaft*> out;
        for (u32 line : {30u, 31u})
            for (cUnit* u = mUnits->getLine(line)->getTop(); u; u = u->getNext())
                out.push_back(static_cast<uSynchroLightShaft*>(u));
        return out;
    }
};

TEST_F(LightShaftGenTest, UnitModeFeedsOneShaftUnitAParticle) {
    ShaftDesc d;
    d.unit = true;
    d.nearDist = 2.0f;
    d.patternRange = 4;
    uEffect* e = playShafts(d, 1.0f);
    ASSERT_NE(e, nullptr) << std::hex << mStartFlags << " " << mMissing;
    EXPECT_EQ(gen(e)->mDrawType, 55);
    e->setCullingGroup(2);
    for (int f = 0; f < 3; ++f) {
        frame(e);
        mUnits->update();
    }
    const auto units = shafts();
    ASSERT_EQ(units.size(), 1u);
    uSynchroLightShaft* s = units[0];
    EXPECT_EQ(s->getMoveLine(), 30u);
    const auto* p = static_cast<const G::Particle*>(gen(e)->mpFirst);
    ASSERT_NE(p, nullptr);
    // No pattern is drawn for unit-mode particles.
    EXPECT_EQ(p->mPattern, 0u);
    const f32 t = gen(e)->mFrameFraction;
    const VxVector4 a = p->mPos[p->previous()], c = p->mPos[p->current()];
    EXPECT_FLOAT_EQ(s->mPosition.y, a.y + (c.y - a.y) * t);
    EXPECT_FLOAT_EQ(s->mLSNear, 2.0f);
    EXPECT_FLOAT_EQ(s->mLSFar, 10.0f);
    EXPECT_FLOAT_EQ(s->mLSFov, 4.0f);
    // Looking along the particle's +Y axis, far - near ahead.
    EXPECT_NEAR(s->mLookAt.y - s->mPosition.y, 8.0f, 1e-4f);
    EXPECT_NEAR(s->mLookAt.x - s->mPosition.x, 0.0f, 1e-4f);
    // Colour: bytes / 255 times the level (0.5 as 128 / 256).
    EXPECT_NEAR(s->mColor.x, 0x99 / 255.0f * 0.5f, 1e-5f);
    EXPECT_NEAR(s->mColor.z, 0x33 / 255.0f * 0.5f, 1e-5f);
    EXPECT_NEAR(s->mColor.w, 1.0f, 1e-6f);
    EXPECT_EQ(s->getDrawMode(), e->getDrawMode());
    // Culling group 8 switches the distance test off; another one uses the
    // effect system's distance for the group.
    EXPECT_EQ(s->mSynchro.mDistanceCulling, 1u);
    e->setCullingGroup(8);
    frame(e);
    EXPECT_EQ(s->mSynchro.mDistanceCulling, 0u);
    // Nothing is drawn in unit mode.
    showCurrentStep(e);
    drawFrame(0);
    EXPECT_EQ(gen(e)->mDrawnNum, 0u);
    // The shaft dies with its effect unit.
    e->kill();
    s->movePassB();
    EXPECT_EQ(s->getState(), cUnit::STATE_DYING);
}

TEST_F(LightShaftGenTest, TwoQuadsStandAtTheNearAndFarPoints) {
    ShaftDesc d;
    uEffect* e = playShafts(d);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(gen(e)->mDrawType, 14);
    frame(e);
    showCurrentStep(e);
    const Frame f = drawFrame(0);
    EXPECT_EQ(gen(e)->mDrawnNum, 2u);
    ASSERT_FALSE(f.draws.empty());
    const std::vector<u8> v = vertexBytes(f.draws[0], 4);
    ASSERT_EQ(v.size(), 4u * 32u);
    // The near quad: at the particle, half size 2, full alpha.
    f32 y;
    std::memcpy(&y, v.data() + 4, 4);
    const auto* p = static_cast<const G::Particle*>(gen(e)->mpFirst);
    EXPECT_FLOAT_EQ(y, p->mPos[p->current()].y);
    EXPECT_EQ(readLE32(v.data() + 12) >> 24, 0xFFu);
    EXPECT_EQ(static_cast<s16>(readLE16(v.data() + 26)), -2);
    EXPECT_EQ(static_cast<s16>(readLE16(v.data() + 28)), 2);
    EXPECT_EQ(readLE16(v.data() + 20), 5u + 0x8000u);
    if (f.draws.size() == 1) {
        // Merged: the far quad follows, 10 further, half size 4, alpha x 0.5.
        const std::vector<u8> w = vertexBytes(f.draws[0], 8);
        ASSERT_EQ(w.size(), 8u * 32u);
        std::memcpy(&y, w.data() + 128 + 4, 4);
        EXPECT_FLOAT_EQ(y, p->mPos[p->current()].y + 10.0f);
        EXPECT_EQ(readLE32(w.data() + 128 + 12) >> 24, 0x7Fu);
        EXPECT_EQ(static_cast<s16>(readLE16(w.data() + 128 + 26)), -4);
    }
    hide(e);
}

TEST_F(LightShaftGenTest, QuadsBindTheEntryTexture) {
    const nDraw::Texture* t = lendEntryTexture();
    uEffect* e = playShafts(ShaftDesc{});
    ASSERT_NE(e, nullptr);
    frame(e);
    showCurrentStep(e);
    const Frame f = drawFrame(0);
    ASSERT_FALSE(f.draws.empty());
    for (const nDraw::DrawRecord* r : f.draws) EXPECT_TRUE(binds(r, t));
}

TEST_F(LightShaftGenTest, EaseCurveSpacesTheQuads) {
    // Evenly with the control values 1/3 and 2/3; a quad count of 0 draws
    // nothing and 1 draws the near quad alone.
    for (u32 n : {0u, 1u, 5u}) {
        SCOPED_TRACE(n);
        ShaftDesc d;
        d.quads = n;
        d.farAlpha = 1.0f;
        uEffect* e = playShafts(d);
        ASSERT_NE(e, nullptr);
        frame(e);
        showCurrentStep(e);
        const Frame f = drawFrame(0);
        EXPECT_EQ(gen(e)->mDrawnNum, n);
        if (n == 5 && f.draws.size() == 1) {
            const std::vector<u8> v = vertexBytes(f.draws[0], 20);
            ASSERT_EQ(v.size(), 20u * 32u);
            const auto* p = static_cast<const G::Particle*>(gen(e)->mpFirst);
            for (u32 i = 0; i < 5; ++i) {
                f32 y;
                std::memcpy(&y, v.data() + 128 * i + 4, 4);
                EXPECT_NEAR(y, p->mPos[p->current()].y + 2.5f * static_cast<f32>(i), 1e-4f) << i;
            }
        }
        hide(e);
        e->kill();
        mUnits->update();
    }
}

TEST_F(LightShaftGenTest, StillParticleKeepsAZeroDirection) {
    uEffect* e = playShafts(ShaftDesc{}, 0.0f);
    ASSERT_NE(e, nullptr);
    frame(e);
    const auto* p = static_cast<const G::Particle*>(gen(e)->mpFirst);
    ASSERT_NE(p, nullptr);
    const VxVector4 d = p->mDirection[p->current()];
    EXPECT_EQ(d.x, 0.0f);
    EXPECT_EQ(d.y, 0.0f);
    EXPECT_EQ(d.z, 0.0f);
    hide(e);
}

}  // namespace
