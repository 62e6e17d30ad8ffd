// Light-shaft particles: chains of camera-facing quads along each
// particle's axis, or one light-shaft unit a particle in unit mode.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/effect/ParticleFade.h"
#include "engine/effect/cParticleGeneratorLightShaft.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/tests/particle_family_support.h"
#include "engine/effect/uSynchroLightShaft.h"
#include "engine/math/VxConstants.h"
#include "engine/render/primitive/cPrim.h"

namespace gen_light_shaft_test {

using namespace fxtest;

namespace {

using G = cParticleGeneratorLightShaft;

struct ShaftDesc {
    bool unit = false;
    bool faded = false;
    u16 patternFlags = 0;
    f32 patternStep = 0.0f;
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
    put16(p, 0x50, d.patternFlags);
    putF(p, 0x58, d.patternStep);
    if (d.faded) p[2] |= 1;
    return p;
}

// The block with extra sub-blocks behind it: the fade settings block (its
// flags) and the material block.
constexpr u32 kFadeAt = G::kParamBytes, kMaterialAt = G::kParamBytes + 48;
Bytes withSubBlocks(Bytes p, u32 fadeFlags) {
    p.resize(kMaterialAt + 0x1C);
    put16(p, 0x3E, static_cast<u16>(kFadeAt));
    put32(p, kFadeAt, fadeFlags);
    put16(p, 0x3C, static_cast<u16>(kMaterialAt));
    put32(p, kMaterialAt + 4, 0x11223344u);
    putF(p, kMaterialAt + 8, 0.25f);
    putF(p, kMaterialAt + 12, 0.75f);
    for (u32 k = 0; k < 8; ++k) p[kMaterialAt + 16 + k] = static_cast<u8>(0xA0 + k);
    put32(p, kMaterialAt + 24, 0x55667788u);
    return p;
}

class LightShaftGenTest : public FamilyFixture {
protected:
    uEffect* playShafts(const ShaftDesc& d, f32 speed = 0.0f) { return playBlock(shaftBlock(d), speed); }
    uEffect* playBlock(const Bytes& block, f32 speed = 0.0f) {
        FamilyEntry s;
        s.kind = 21;
        s.run = 1;
        s.repeat = 1;
        s.speed = speed;
        return play(s, block);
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

TEST_F(LightShaftGenTest, QuadsShowThePatternFrameTheParticleHasReached) {
    // Playing, looping, unblended: half a frame a step (two steps a frame)
    // through the fixture's two frames, the second 32 texels to the right
    // of the first; the unblended draw shows the frame of the previous
    // step's position.
    ShaftDesc d;
    d.patternFlags = 0x1 | 0x2 | 0x2000;
    d.patternStep = 0.5f;
    uEffect* e = playShafts(d);
    ASSERT_NE(e, nullptr);
    bool seen[2] = {false, false};
    for (int k = 0; k < 3; ++k) {
        frame(e);
        showCurrentStep(e);
        const auto* p = static_cast<const G::Particle*>(gen(e)->mpFirst);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->mPatternState.mPatternCount, 2u);
        const u32 at = static_cast<u32>(p->mPatternPos[p->previous()]);
        ASSERT_LT(at, 2u);
        seen[at] = true;
        const Frame f = drawFrame(0);
        ASSERT_FALSE(f.draws.empty());
        const std::vector<u8> v = vertexBytes(f.draws[0], 4);
        ASSERT_EQ(v.size(), 4u * 32u);
        EXPECT_EQ(readLE16(v.data() + 16), 32u * at) << k;
        EXPECT_EQ(readLE16(v.data() + 32 + 16), 32u * at + 32u) << k;
    }
    EXPECT_TRUE(seen[0] && seen[1]) << "the pattern does not step";
    hide(e);
}

TEST_F(LightShaftGenTest, PatternThatReportsItsEndEndsTheShaft) {
    ShaftDesc d;
    d.patternFlags = 0x1 | 0x8;
    d.patternStep = 1.0f;
    uEffect* e = playShafts(d);
    ASSERT_NE(e, nullptr);
    frame(e);
    ASSERT_EQ(gen(e)->mLiveCount, 1u);
    for (int k = 0; k < 4 && gen(e)->mLiveCount; ++k) frame(e);
    EXPECT_EQ(gen(e)->mLiveCount, 0u);
    hide(e);
}

TEST_F(LightShaftGenTest, FadedDrawsAreRefusedWhileTheOcclusionSwitchIsOff) {
    // A settings block that hands the shaders the particle position and
    // fades nothing.
    ShaftDesc d;
    d.faded = true;
    uEffect* e = playBlock(withSubBlocks(shaftBlock(d), ParticleFade::FLAG_POSITION));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(gen(e)->mDrawType, 38);
    frame(e);
    showCurrentStep(e);
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        mFx->mOcclusionParticleDraw = on;
        drawFrame(0);
        EXPECT_EQ(gen(e)->mDrawnNum, on ? 2u : 0u);
    }
    hide(e);
}

TEST_F(LightShaftGenTest, DrawParametersGoIntoTheContextWithTheKey) {
    Bytes block = withSubBlocks(shaftBlock(ShaftDesc{}), 0);
    put32(block, 8, 0x5A);  // the emitter value
    put32(block, 4, 1);  // a key per primitive
    uEffect* e = playBlock(block);
    ASSERT_NE(e, nullptr);
    frame(e);
    G* g = gen(e);
    primitives();
    newFrame();
    basicState(*draw, mTarget, nullptr);
    ASSERT_EQ(primPushLayer(draw.get(), nullptr, 0, 1), 0u);
    cPrim* c = sPrimitive::getInstance()->beginContext(draw.get(), 17, g);
    ASSERT_NE(c, nullptr);
    c->mParams = {};
    EXPECT_EQ(g->writeDrawParams(draw.get(), c), 0x7FFF);
    const auto* m = static_cast<const u8*>(c->mParams.mParam[G::kMaterialRecordSlot]);
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(readLEF32(m), 0.25f);
    EXPECT_FLOAT_EQ(readLEF32(m + 4), 0.75f);
    EXPECT_EQ(readLE32(m + 8), 0x11223344u);
    for (u32 k = 0; k < 8; ++k) EXPECT_EQ(m[12 + k], 0xA0 + k);
    EXPECT_EQ(readLE32(m + 20), 0x55667788u);
    const auto* at = static_cast<const u8*>(c->mParams.mParam[G::kEmitterRecordSlot]);
    ASSERT_NE(at, nullptr);
    EXPECT_FLOAT_EQ(readLEF32(at), g->mScaledMatrix.m[3][0]);
    EXPECT_FLOAT_EQ(readLEF32(at + 8), g->mScaledMatrix.m[3][2]);
    EXPECT_EQ(readLE32(at + 12), 0x5Au);
    // An effect that omits its entries' extras hands no emitter value.
    c->mParams = {};
    e->mModeFlags |= uEffect::MODE_TEXTURE_OMIT;
    g->writeDrawParams(draw.get(), c);
    EXPECT_EQ(c->mParams.mParam[G::kEmitterRecordSlot], nullptr);
    EXPECT_NE(c->mParams.mParam[G::kMaterialRecordSlot], nullptr);
    e->mModeFlags &= ~uEffect::MODE_TEXTURE_OMIT;
    EXPECT_EQ(primFlush(draw.get(), nullptr, 0), 0u);
    hide(e);
}

TEST_F(LightShaftGenTest, DepthKeyOfTheDraw) {
    // The identity view looks down -Z; the emitter stands 100 ahead.
    struct Case {
        const char* what;
        u32 drawFlags;
        u8 blendKind;
        u16 fixedKey;
        bool sortBack;  // bit 17 of +24, the sort distance 10
        s32 bias;  // the effect's, in whole keys
        s32 key;
    } cases[] = {
        {"one a primitive", 1, 3, 0, false, 0, 0x7FFF},
        {"blend kind 3", 0, 3, 0, false, 0, 32766},
        {"fixed", 2, 0, 1234, false, 40, 1234},
        {"view depth", 0, 0, 0, false, 0, 100},
        {"less the bias", 0, 0, 0, false, 5, 95},
        {"bias past 0", 0, 0, 0, false, 200, 0},
        {"moved back along the view", 0, 0, 0, true, 0, 110},
        {"the effect's position", 0x100, 0, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes block = shaftBlock(ShaftDesc{});
        put32(block, 4, c.drawFlags);
        block[1] = c.blendKind;
        put16(block, 20, c.fixedKey);
        putF(block, 16, 10.0f);
        put32(block, 24, c.sortBack ? 1u << 17 : 0u);
        uEffect* e = playBlock(block);
        ASSERT_NE(e, nullptr);
        e->mDrawDepthBias = c.bias << 12;
        frame(e);
        G* g = gen(e);
        g->mScaledMatrix.m[3][0] = g->mScaledMatrix.m[3][1] = 0.0f;
        g->mScaledMatrix.m[3][2] = -100.0f;
        primitives();
        newFrame();
        basicState(*draw, mTarget, nullptr);
        const VxMatrix id = vxIdentity();
        const s32 viewport[4] = {0, 0, 64, 64};
        draw->setView(id, id, viewport, 0.0f);
        ASSERT_EQ(primPushLayer(draw.get(), nullptr, 0, 1), 0u);
        cPrim* ctx = sPrimitive::getInstance()->beginContext(draw.get(), 17, g);
        ASSERT_NE(ctx, nullptr);
        EXPECT_EQ(g->writeDrawParams(draw.get(), ctx), c.key);
        EXPECT_EQ(primFlush(draw.get(), nullptr, 0), 0u);
        hide(e);
        e->kill();
        mUnits->update();
    }
}

}  // namespace

namespace {

// A fade of each shaft by the angle between the view and the shaft's own
// fade axis: the settings' axis turns with the particle (its start
// rotation), not with the emitter, at birth and at every step after it.
// The eye looks along +Z from (0, 0, -20) at shafts standing at the origin.
TEST_F(LightShaftGenTest, PerParticleFadeAxesTurnWithTheirShafts) {
    struct Case {
        const char* name;
        f32 turnX;
        bool drawn;
    };
    const Case cases[] = {{"the axis away from the eye", 0.0f, false}, {"turned toward the eye", kVxPi, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ShaftDesc d;
        d.faded = true;
        Bytes p = withSubBlocks(shaftBlock(d), ParticleFade::FLAG_PER_PARTICLE | ParticleFade::FLAG_ANGLE);
        p[kFadeAt + 1] |= 0x40;  // the axis kind +Z, unturned
        putF(p, kFadeAt + 32, 0.5f);  // full within 0.5 rad, none beyond 1
        putF(p, kFadeAt + 36, 1.0f);
        putF(p, 0x170, k.turnX);
        uEffect* e = playBlock(p);
        ASSERT_NE(e, nullptr);
        G* g = gen(e);
        ASSERT_TRUE(g->hasFadeRecords());
        frame(e);
        const auto* s = static_cast<const G::Particle*>(g->mpFirst);
        ASSERT_NE(s, nullptr);
        const cParticleGenerator::FadeRecord* r = g->fadeRecordOf(s);
        EXPECT_FLOAT_EQ(r->mLocal.z, 1.0f);
        for (u32 slot = 0; slot < 2; ++slot) {
            EXPECT_NEAR(r->mWorld[slot].z, k.turnX == 0.0f ? 1.0f : -1.0f, 1e-5f) << slot;
            EXPECT_NEAR(r->mWorld[slot].y, 0.0f, 1e-5f) << slot;
        }

        showCurrentStep(e);
        primitives();
        newFrame();
        basicState(*draw, mTarget, nullptr);
        VxMatrix view = vxIdentity(), projection = vxIdentity();
        view.m[3][2] = 20.0f;
        projection.m[2][2] = 1.0f / 40.0f;
        const s32 viewport[4] = {0, 0, 64, 64};
        draw->setView(view, projection, viewport, 1.0f);
        ASSERT_EQ(primPushLayer(draw.get(), nullptr, 0, 1), 0u);
        g->draw(draw.get(), 256, nullptr);
        EXPECT_EQ(g->mDrawnNum, k.drawn ? 2u : 0u);
        EXPECT_EQ(primFlush(draw.get(), nullptr, 0), 0u);
        hide(e);
    }
}

// A shaft that spins: its fade record's current copy follows the turned
// frame at every step, while the record's local axis stays.
TEST_F(LightShaftGenTest, FadeRecordsFollowASpinningShaft) {
    ShaftDesc d;
    d.faded = true;
    Bytes p = withSubBlocks(shaftBlock(d), ParticleFade::FLAG_PER_PARTICLE);
    p[kFadeAt + 1] |= 0x40;  // the axis kind +Z, unturned
    putF(p, 0x188, kVxPi / 2.0f);  // a quarter turn about X each step
    uEffect* e = playBlock(p);
    ASSERT_NE(e, nullptr);
    G* g = gen(e);
    frame(e);
    for (u32 step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        frame(e);
        const auto* s = static_cast<const G::Particle*>(g->mpFirst);
        ASSERT_NE(s, nullptr);
        const VxMatrix m = g->shaftOrientation(*s);
        const cParticleGenerator::FadeRecord* r = g->fadeRecordOf(s);
        const VxVector4& w = r->mWorld[s->current()];
        EXPECT_NEAR(w.x, m.m[2][0], 1e-5f);
        EXPECT_NEAR(w.y, m.m[2][1], 1e-5f);
        EXPECT_NEAR(w.z, m.m[2][2], 1e-5f);
        EXPECT_FLOAT_EQ(r->mLocal.z, 1.0f);
    }
    const auto* s = static_cast<const G::Particle*>(g->mpFirst);
    EXPECT_GT(std::abs(s->mRotation[s->current()].x), 1.0f) << "the shaft turned";
    hide(e);
}

}  // namespace

namespace {

// The update of a frame without steps re-places the shafts and turns both
// direction copies of every shaft to its motion direction, normalised.
TEST_F(LightShaftGenTest, UpdateWithoutStepsTakesTheMotionDirection) {
    ShaftDesc d;
    uEffect* e = playShafts(d, 2.0f);
    ASSERT_NE(e, nullptr);
    G* g = gen(e);
    frame(e);
    auto* s = static_cast<G::Particle*>(g->mpFirst);
    ASSERT_NE(s, nullptr);
    // With its particles stepping.
    g->mRunFlags |= cParticleGenerator::RUN_RUNNING;
    s->mDirection[0] = s->mDirection[1] = {5, 6, 7, 0};
    g->updateChildGenerator();
    const ParticleMotion* m = g->motionOf(s);
    ASSERT_NE(m, nullptr);
    const VxVector4 unit = cParticleGenerator::unitOrSame(m->mDir);
    EXPECT_NEAR(vxLength3(unit), 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(cParticleGenerator::unitOrSame({0, 0, 1e-8f, 3}).z, 1e-8f) << "too short: as it is";
    EXPECT_FLOAT_EQ(cParticleGenerator::unitOrSame({0, 0, 1e-8f, 3}).w, 0.0f);
    for (u32 slot = 0; slot < 2; ++slot) {
        EXPECT_FLOAT_EQ(s->mDirection[slot].x, unit.x) << slot;
        EXPECT_FLOAT_EQ(s->mDirection[slot].y, unit.y) << slot;
        EXPECT_FLOAT_EQ(s->mDirection[slot].z, unit.z) << slot;
    }
    // A generator that no longer steps its particles leaves their
    // directions.
    g->mRunFlags &= ~cParticleGenerator::RUN_RUNNING;
    s->mDirection[0] = {5, 6, 7, 0};
    g->alignToMotion<G::Particle>();
    EXPECT_FLOAT_EQ(s->mDirection[0].x, 5.0f);
    hide(e);
}

}  // namespace

namespace {

// An effect that tints what its shafts hand it and counts the calls.
struct TintingShaftEffect : uEffect {
    void adjustParticleColors(cParticleGenerator*, u32* colours, u32 count, s32* value) override {
        ++mCalls;
        for (u32 k = 0; k < count; ++k) colours[k] = 0xFF0000FFu;
        *value = 77;
    }
    u32 mCalls = 0;
};

// With the entry's owner-colour bits (particle block word +0x18, bits 0-3)
// the effect's colour hook gets every shaft's colour and level at birth,
// into both slots, and after every step; without them it is never asked.
TEST_F(LightShaftGenTest, TheOwnersColourHookTintsTheShafts) {
    for (u32 hook : {1u, 0u}) {
        SCOPED_TRACE(hook);
        ShaftDesc d;
        Bytes p = shaftBlock(d);
        put32(p, 0x18, hook);
        FamilyEntry s;
        s.kind = 21;
        s.run = 1;
        s.repeat = 1;
        rEffectList* l = list(familyList(s, p));
        auto* e = new TintingShaftEffect();
        e->setDrawMode(1);
        ASSERT_TRUE(mUnits->addUnit(0, e, 0));
        ASSERT_TRUE(e->startFree(l, ~0u, ~0u, {0, 0, 0, 1}, {0, 0, 0, 0}, 0));
        mUnits->update();
        frame(e);
        const auto* shaft = static_cast<const G::Particle*>(e->getGenerators()->mpFirst);
        ASSERT_NE(shaft, nullptr);
        const u32 afterBirth = e->mCalls;
        frame(e);
        if (!hook) {
            EXPECT_EQ(e->mCalls, 0u);
            EXPECT_EQ(shaft->mColor[shaft->current()], 0xFF336699u);
        } else {
            EXPECT_GE(afterBirth, 1u);
            EXPECT_GT(e->mCalls, afterBirth) << "asked again after the step";
            for (u32 slot = 0; slot < 2; ++slot) {
                EXPECT_EQ(shaft->mColor[slot], 0xFF0000FFu) << slot;
                EXPECT_EQ(shaft->mVertexValue[slot], 77) << slot;
            }
        }
        hide(e);
    }
}

}  // namespace

}  // namespace gen_light_shaft_test
