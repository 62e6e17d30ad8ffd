// Light particles: every particle carries a point or spot light on the
// effect system's light line, written each frame from the particle and
// killed with it.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/effect/cParticleGeneratorLight.h"
#include "engine/effect/tests/particle_family_support.h"
#include "engine/effect/uSynchroLight.h"

namespace gen_light_test {

using namespace fxtest;

namespace {

using G = cParticleGeneratorLight;

// Values for one light parameter block, with defaults that describe a working point light. A test
// changes just the fields it is about and lightBlock() turns the result into bytes, so changing a
// default here shifts the expected numbers of tests that leave that field alone.
struct LightBlock {
    u8 modeByte = 0;  // block byte 0x40
    u32 colour = 0xFF204080u;
    f32 level = 127.0f;
    f32 start = 10.0f, end = 50.0f;
    f32 startStep = 0.0f, endStep = 0.0f;
    bool spot = false;
    f32 cone = 30.0f, coneStep = 0.0f;
    f32 spread = 10.0f, spreadStep = 0.0f;
    u32 shadow0 = 0x3F800000u, shadow1 = 0x40000000u;  // 1.0 and 2.0
};

// Writes the fields at the byte offsets the generator reads. The block has the spot size even for
// a point light; byte 0x45 alone tells the two kinds apart, so the spot fields are filled in
// either way.
Bytes lightBlock(const LightBlock& b) {
    Bytes p(G::kSpotParamBytes);
    put32(p, 0x08, 5);  // light group
    putF(p, 0x20, b.level);
    putF(p, 0x28, 1.0f);  // size
    p[0x40] = b.modeByte;
    p[0x45] = b.spot ? 1 : 0;
    // Both colour words get the same value, so the expected colour does not depend on which of
    // them a particle takes.
    put32(p, 0x48, b.colour);
    put32(p, 0x4C, b.colour);
    putF(p, 0x50, b.start);
    putF(p, 0x58, b.startStep);
    putF(p, 0x60, b.end);
    putF(p, 0x68, b.endStep);
    put32(p, 0x70, b.shadow0);
    put32(p, 0x74, b.shadow1);
    // Spot: cross axis +Z (4), rotation order 0, facing +Z (4).
    put16(p, 0x7C, 0x404);
    putF(p, 0xB0, b.cone);
    putF(p, 0xB8, b.coneStep);
    putF(p, 0xC0, b.spread);
    putF(p, 0xC8, b.spreadStep);
    return p;
}

class LightTest : public FamilyFixture {
protected:
    // Plays a single effect entry of kind 10 built from the block. The result is null when the
    // block is refused, so callers assert on it before stepping.
    uEffect* playLights(const LightBlock& b, u16 count = 1) {
        FamilyEntry s;
        s.kind = 10;
        s.count = count;
        s.run = 1;
        s.repeat = 1;
        return play(s, lightBlock(b));
    }
    // Every light unit on the light lines.
    std::vector<uLight*> lights() {
        // Walks both lines from the top through getNext(). Units that were killed but not yet
        // deleted are still included, so a test that needs live lights must check isActive() as
        // well. The pointers are a snapshot and can go stale at the next mUnits->update().
        std::vector<uLight*> out;
        for (u32 line : {30u, 31u})
            for (cUnit* u = mUnits->getLine(line)->getTop(); u; u = u->getNext())
                out.push_back(static_cast<uLight*>(u));
        return out;
    }
    static G* gen(uEffect* e) { return static_cast<G*>(e->getGenerators()); }
    // One effect step, then the unit passes that move the lights.
    void step(uEffect* e) {
        // The effect runs first so that its particles have written their lights before the unit
        // passes move them.
        frame(e);
        mUnits->update();
    }
};

TEST_F(LightTest, PointLightFollowsItsParticle) {
    LightBlock b;
    uEffect* e = playLights(b);
    ASSERT_NE(e, nullptr) << std::hex << mStartFlags << " " << mMissing;
    EXPECT_EQ(gen(e)->mDrawType, 53);
    for (int f = 0; f < 3; ++f) step(e);
    const auto ls = lights();
    ASSERT_EQ(ls.size(), 1u);
    ASSERT_EQ(ls[0]->getDTI(), &uSynchroPointLight::DTI);
    auto* l = static_cast<uSynchroPointLight*>(ls[0]);
    EXPECT_EQ(l->getMoveLine(), 30u);
    const auto* p = static_cast<const G::Particle*>(gen(e)->mpFirst);
    ASSERT_NE(p, nullptr);
    // The light sits between the particle's last two positions, by the frame fraction. With
    // heights 2 and 4 and a fraction of 0.5 it would be at 3.
    const f32 t = gen(e)->mFrameFraction;
    const VxVector4 a = p->mPos[p->previous()], c = p->mPos[p->current()];
    EXPECT_FLOAT_EQ(l->mPos.y, a.y + (c.y - a.y) * t);
    // Without movement both positions would be equal and the interpolation check above would hold
    // for any fraction.
    EXPECT_GT(c.y, 0.0f);  // it moved along +Y
    EXPECT_FLOAT_EQ(l->mStart, 10.0f);
    EXPECT_FLOAT_EQ(l->mEnd, 50.0f);
    EXPECT_EQ(l->mGroup, 5u);
    EXPECT_FLOAT_EQ(l->mShadowGroup0, 1.0f);
    EXPECT_FLOAT_EQ(l->mShadowGroup1, 2.0f);
    // Alpha 255 at level 127: the picked colour times 0.498.
    const f32 k = 255.0f * 127.0f / 65025.0f;
    // The lowest byte of the colour word goes to x, the next to y and the third to z. For x that
    // is 128 * 0.498, about 63.75. Alpha is already part of k, which is why w stays 0.
    EXPECT_NEAR(l->mColor.x, 0x80 * k, 1e-3f);
    EXPECT_NEAR(l->mColor.y, 0x40 * k, 1e-3f);
    EXPECT_NEAR(l->mColor.z, 0x20 * k, 1e-3f);
    EXPECT_EQ(l->mColor.w, 0.0f);
    EXPECT_EQ(l->getPriority(), e->mLightPriority);
    // The light follows the effect's visibility.
    EXPECT_EQ(l->getDrawView(), e->getViewMask());
    hide(e);
}

TEST_F(LightTest, ColourScalesWithLevelAndAlpha) {
    // Each channel is channel * alpha * level / 65025, where 65025 is 255 * 255. Full red at full
    // alpha therefore gives the level itself, 50 for level 50, while alpha 0x80 at level 100 gives
    // about 50.2.
    struct Case {
        u32 colour;
        f32 level;
        f32 red;
    } cases[] = {
        {0xFF0000FFu, 0.0f, 0.0f},
        {0xFF0000FFu, 50.0f, 255.0f * 255.0f * 50.0f / 65025.0f},
        {0xFF0000FFu, 100.0f, 255.0f * 255.0f * 100.0f / 65025.0f},
        {0x800000FFu, 100.0f, 255.0f * 128.0f * 100.0f / 65025.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        LightBlock b;
        b.colour = c.colour;
        b.level = c.level;
        uEffect* e = playLights(b);
        ASSERT_NE(e, nullptr);
        step(e);
        const auto* p = static_cast<const G::Particle*>(gen(e)->mpFirst);
        ASSERT_NE(p, nullptr);
        // Reads the particle's own current colour slot rather than the light, so no blending
        // between frames enters the result.
        EXPECT_NEAR(p->mLightColor[p->current()].x, c.red, 1e-2f);
        hide(e);
        e->kill();
        mUnits->update();
    }
}

TEST_F(LightTest, ModeByteChoosesModeAttributeAndBalance) {
    // Bit 0x10 selects mode 1 with balance 1. Bit 0x02 changes the attribute from 0x48 to 0x42
    // only while 0x10 is clear; the 0x12 row pins down that 0x10 wins when both are set.
    struct Case {
        u8 byte;
        u8 mode;
        u32 attr;
        f32 balance;
    } cases[] = {{0x00, 0, 0x48, 0.0f}, {0x02, 0, 0x42, 0.0f}, {0x10, 1, 0x48, 1.0f}, {0x12, 1, 0x48, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.byte);
        LightBlock b;
        b.modeByte = c.byte;
        uEffect* e = playLights(b);
        ASSERT_NE(e, nullptr);
        step(e);
        const auto* p = static_cast<const G::Particle*>(gen(e)->mpFirst);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->mLightMode, c.mode);
        EXPECT_EQ(p->mLightAttr, c.attr);
        EXPECT_EQ(p->mLightBalance, c.balance);
        const auto ls = lights();
        ASSERT_EQ(ls.size(), 1u);
        EXPECT_EQ(ls[0]->mMode, c.mode);
        EXPECT_EQ(ls[0]->getAttr(), c.attr);
        hide(e);
        e->kill();
        // A killed light needs further updates before it leaves its line, and the next case
        // expects to find exactly one light.
        for (int f = 0; f < 3; ++f) mUnits->update();
        EXPECT_TRUE(lights().empty());
    }
}

// An end radius below the start is raised to one unit past it: start 40 and end 20 come out as 40
// and 41.
TEST_F(LightTest, EndRadiusStaysAboveStart) {
    LightBlock b;
    b.start = 40.0f;
    b.end = 20.0f;
    uEffect* e = playLights(b);
    ASSERT_NE(e, nullptr);
    step(e);
    const auto ls = lights();
    ASSERT_EQ(ls.size(), 1u);
    auto* l = static_cast<uSynchroPointLight*>(ls[0]);
    EXPECT_FLOAT_EQ(l->mStart, 40.0f);
    EXPECT_FLOAT_EQ(l->mEnd, 41.0f);
    hide(e);
}

TEST_F(LightTest, ShrinkingRadiiEndTheParticleAndItsLight) {
    LightBlock b;
    b.start = 3.0f;
    b.end = 3.0f;
    b.startStep = b.endStep = -1.0f;
    uEffect* e = playLights(b);
    ASSERT_NE(e, nullptr);
    step(e);
    ASSERT_EQ(lights().size(), 1u);
    // Kept for its address only. The unit may be deleted by the time of the last check, so it is
    // compared and never dereferenced.
    cUnit* light = lights()[0];
    // Both radii lose 1 per step from 3, so six more steps are ample. The loop stops as soon as
    // the particle is gone, so that gen(e) is not used after the effect has been deleted too.
    for (int f = 0; f < 6 && gen(e)->mpFirst; ++f) step(e);
    EXPECT_EQ(gen(e)->mpFirst, nullptr);
    // Killed with its particle, then deleted by the unit system, as is the
    // one-shot effect, which has nothing left to play.
    for (int f = 0; f < 3; ++f) mUnits->update();
    for (uLight* l : lights()) EXPECT_NE(l, light);
}

TEST_F(LightTest, SpotAnglesStayWithinHalfATurn) {
    // The angles are held at the limits and do not wrap: 170 + 25 would be 195 and stays at 180,
    // 10 - 25 would be -15 and stays at 0.
    struct Case {
        f32 cone, step;
        f32 expect;
    } cases[] = {{170.0f, 25.0f, 180.0f}, {10.0f, -25.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        LightBlock b;
        b.spot = true;
        // Cone and spread share the same start and step, so one expected value serves for both.
        b.cone = b.spread = c.cone;
        b.coneStep = b.spreadStep = c.step;
        uEffect* e = playLights(b);
        ASSERT_NE(e, nullptr);
        for (int f = 0; f < 6; ++f) step(e);
        const auto ls = lights();
        ASSERT_EQ(ls.size(), 1u);
        ASSERT_EQ(ls[0]->getDTI(), &uSynchroSpotLight::DTI);
        auto* l = static_cast<uSynchroSpotLight*>(ls[0]);
        EXPECT_FLOAT_EQ(l->mCone, c.expect);
        EXPECT_FLOAT_EQ(l->mSpread, c.expect);
        EXPECT_FLOAT_EQ(l->mFalloff, 1.0f);
        // The +Z axis faced along the motion (+Y).
        EXPECT_NEAR(l->mDir.x, 0.0f, 1e-5f);
        EXPECT_NEAR(l->mDir.y, 1.0f, 1e-5f);
        EXPECT_NEAR(l->mDir.z, 0.0f, 1e-5f);
        hide(e);
        e->kill();
        for (int f = 0; f < 3; ++f) mUnits->update();
    }
}

TEST_F(LightTest, ShadowKindEightAsksForNoShadow) {
    for (u32 kind : {2u, 8u}) {
        SCOPED_TRACE(kind);
        LightBlock b;
        uEffect* e = playLights(b);
        ASSERT_NE(e, nullptr);
        // Set before the first step, because the light's request is checked after just one. Kind 2
        // switches the shadow on and is passed through as the slot; kind 8 leaves both at 0.
        e->setCullingGroup(kind);
        step(e);
        const auto ls = lights();
        ASSERT_EQ(ls.size(), 1u);
        const auto& r = static_cast<uSynchroPointLight*>(ls[0])->mRequest;
        EXPECT_EQ(r.mShadowOn, kind != 8 ? 1u : 0u);
        EXPECT_EQ(r.mShadowSlot, kind != 8 ? kind : 0u);
        hide(e);
        e->kill();
        for (int f = 0; f < 3; ++f) mUnits->update();
    }
}

// The light's light set is the effect list's shared volume, at the
// effect's position, with the list's volume group as its kind; without a
// volume its parts are off.
TEST_F(LightTest, LightSetFromTheEffectsVolume) {
    for (bool shared : {true, false}) {
        SCOPED_TRACE(shared);
        // Must be set before the effect is played. The 3 shifted up by 20 bits is the volume group
        // that comes back as mKind.
        mListFlagWord = 0x100 | (shared ? rEffectList::FLAG_SHARED_VOLUME : 0u) | (3u << 20);
        mSharedVolume = Bytes(rEffectList::kVolumeBlockSize);
        // The block is filled in both rounds, so the shared flag alone decides the outcome. The
        // type word asks for a sphere and a value but no segment, hence mSegmentOn is 0 either
        // way; the 2.0 ends up in mSphere.w and the 0.5 in mPoint.w.
        put32(mSharedVolume, 0, cParticleGenerator::VOLUME_SPHERE | cParticleGenerator::VOLUME_VALUE);
        putF(mSharedVolume, 4, 2.0f);
        putF(mSharedVolume, 32, 0.5f);
        uEffect* e = playLights(LightBlock{});
        ASSERT_NE(e, nullptr);
        step(e);
        const auto ls = lights();
        ASSERT_EQ(ls.size(), 1u);
        const SynchroLightSet& set = static_cast<uSynchroPointLight*>(ls[0])->mRequest.mLightSet;
        EXPECT_EQ(set.mSegmentOn, 0u);
        if (shared) {
            EXPECT_EQ(set.mSphereOn, 1u);
            EXPECT_EQ(set.mPointOn, 1u);
            EXPECT_EQ(set.mKind, 3u);
            EXPECT_FLOAT_EQ(set.mSphere.x, e->mPos.x);
            EXPECT_FLOAT_EQ(set.mSphere.w, 2.0f);
            EXPECT_FLOAT_EQ(set.mPoint.w, 0.5f);
        } else {
            EXPECT_EQ(set.mSphereOn | set.mPointOn, 0u);
        }
        hide(e);
        e->kill();
        for (int f = 0; f < 3; ++f) mUnits->update();
    }
}

TEST_F(LightTest, EventModeUsesTheSecondLightLine) {
    LightBlock b;
    uEffect* e = playLights(b);
    ASSERT_NE(e, nullptr);
    // The flag has to be in place before the first step, which creates the light on its line.
    // lights() searches both lines, so the getMoveLine() check is what tells them apart.
    e->mModeFlags |= uEffect::MODE_EVENT;
    step(e);
    const auto ls = lights();
    ASSERT_EQ(ls.size(), 1u);
    EXPECT_EQ(ls[0]->getMoveLine(), 31u);
    hide(e);
}

TEST_F(LightTest, LightKilledByOthersIsMadeAgain) {
    LightBlock b;
    uEffect* e = playLights(b);
    ASSERT_NE(e, nullptr);
    step(e);
    ASSERT_EQ(lights().size(), 1u);
    cUnit* first = lights()[0];
    first->kill();
    step(e);
    // The killed light may still be on the line beside its replacement, so active lights are
    // counted instead of the list size.
    u32 live = 0;
    for (uLight* l : lights())
        if (l->isActive()) ++live;
    EXPECT_EQ(live, 1u);
    EXPECT_TRUE(gen(e)->isAttachedUnitAlive(gen(e)->mpFirst));
    EXPECT_NE(gen(e)->attachedUnit(gen(e)->mpFirst), first);
    hide(e);
}

// A dying unit is no longer the particle's: the alive test drops its link,
// and a release leaves a dying unit alone; a live unit is killed by the
// release and its link dropped.
TEST_F(LightTest, AttachedUnitLinksByTheUnitsState) {
    LightBlock b;
    uEffect* e = playLights(b);
    ASSERT_NE(e, nullptr);
    step(e);
    ParticleRecord* p = gen(e)->mpFirst;
    ASSERT_NE(p, nullptr);
    cUnit* unit = gen(e)->attachedUnit(p);
    ASSERT_NE(unit, nullptr);
    unit->kill();
    // This has to come before isAttachedUnitAlive(), which is not a pure query: it clears the link
    // when the unit is dying, and the release would then have nothing to leave alone.
    gen(e)->releaseAttachedUnit(p);
    EXPECT_EQ(gen(e)->attachedUnit(p), unit) << "a dying unit stays linked through a release";
    EXPECT_FALSE(gen(e)->isAttachedUnitAlive(p));
    EXPECT_EQ(gen(e)->attachedUnit(p), nullptr) << "the alive test drops the link";

    // With the link cleared, the same particle is given a new light on its next step.
    step(e);
    cUnit* fresh = gen(e)->attachedUnit(p);
    ASSERT_NE(fresh, nullptr);
    ASSERT_TRUE(fresh->isActive());
    gen(e)->releaseAttachedUnit(p);
    EXPECT_EQ(fresh->getState(), u32{cUnit::STATE_DYING});
    EXPECT_EQ(gen(e)->attachedUnit(p), nullptr);
    hide(e);
}

TEST_F(LightTest, LightDiesWithItsEffectUnit) {
    LightBlock b;
    uEffect* e = playLights(b);
    ASSERT_NE(e, nullptr);
    step(e);
    ASSERT_EQ(lights().size(), 1u);
    uLight* l = lights()[0];
    // The effect unit is taken away without its generator being asked.
    e->kill();
    // Run by hand so that the light's own pass is seen to notice the dead effect; no unit update
    // has happened since the kill, so the pointer is still valid.
    l->movePassB();
    EXPECT_EQ(l->getState(), cUnit::STATE_DYING);
    for (int f = 0; f < 3; ++f) mUnits->update();
    EXPECT_TRUE(lights().empty());
}

TEST_F(LightTest, BlockTooShortForItsKindIsRefused) {
    FamilyEntry s;
    s.kind = 10;
    LightBlock b;
    b.spot = true;
    Bytes cut = lightBlock(b);
    // Four bytes short of the spot size is enough for play() to return null. The point block below
    // is held to its own limit, kPointParamBytes.
    cut.resize(G::kSpotParamBytes - 4);
    EXPECT_EQ(play(s, cut), nullptr);
    b.spot = false;
    cut = lightBlock(b);
    cut.resize(G::kPointParamBytes - 4);
    EXPECT_EQ(play(s, cut), nullptr);
}

}  // namespace

}  // namespace gen_light_test
