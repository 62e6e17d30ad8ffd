// The volume an adhesion particle's decal unit belongs to: the generator's
// own volume block placed and scaled by the emitter frame, or the list's
// shared block at the effect's position, handed to the unit every pass
// with the list's volume group; and the unit's link word.

#include <gtest/gtest.h>

#include "engine/effect/cParticleGeneratorPolygon.h"
#include "engine/effect/tests/particle_family_support.h"
#include "engine/effect/uSynchroAdhesion.h"

namespace gen_adhesion_volume_link_test {

using namespace fxtest;

namespace {

constexpr u32 kSphere = cParticleGenerator::VOLUME_SPHERE;
constexpr u32 kBox = cParticleGenerator::VOLUME_BOX;
constexpr u32 kValue = cParticleGenerator::VOLUME_VALUE;

// A volume block: radius 2, box (-1, -2, -3) to (1, 2, 3), value 0.5.
Bytes volumeBlock(u32 flags) {
    Bytes b(rEffectList::kVolumeBlockSize);
    put32(b, 0, flags);
    putF(b, 4, 2.0f);
    const f32 corners[6] = {-1, -2, -3, 1, 2, 3};
    for (u32 k = 0; k < 6; ++k) putF(b, 8 + 4 * k, corners[k]);
    putF(b, 32, 0.5f);
    return b;
}

Bytes adhesionBlock() {
    Bytes p(0x200);
    FamilyFixture::paths(p, false);
    p[3] = 6;
    put32(p, 4, 1);
    putF(p, 0x20, 1.0f);
    putF(p, 0x28, 1.0f);
    putF(p, 0x1FC, 2.0f);
    return p;
}

class AdhesionVolumeTest : public FamilyFixture {
protected:
    static FamilyEntry still() {
        FamilyEntry s;
        s.kind = 18;
        s.motion = 0;
        s.run = 1;
        s.repeat = 1;
        return s;
    }
    static cParticleGeneratorAdhesion* gen(uEffect* e) {
        return static_cast<cParticleGeneratorAdhesion*>(e->getGenerators());
    }
    // The effect played at (3, 0, 0) with particle scale 2, after one
    // frame; its particle's unit.
    uSynchroAdhesion* run(uEffect** out) {
        rEffectList* l = list(familyList(still(), adhesionBlock()));
        auto* e = new uEffect();
        e->setDrawMode(1);
        for (f32& t : e->mTransparency) t = 1.0f;
        EXPECT_TRUE(mUnits->addUnit(0, e, 0));
        e->mParticleScale = 2.0f;
        if (!e->startFree(l, ~0u, ~0u, {0, 0, 0, 1}, {3, 0, 0, 0}, 0)) return nullptr;
        mUnits->update();
        frame(e);
        *out = e;
        const ParticleRecord* p = gen(e)->mpFirst;
        return p ? gen(e)->getAdhesionUnit(p) : nullptr;
    }
};

void expectVec(const VxVector4& v, f32 x, f32 y, f32 z, f32 w) {
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
    EXPECT_NEAR(v.w, w, 1e-5f);
}

TEST_F(AdhesionVolumeTest, TheGeneratorsOwnVolumeFollowsTheEmitterFrame) {
    mListFlagWord = 0x100 | (5u << 20) | (0xAu << 28);
    mOwnVolume = volumeBlock(kSphere | kBox | kValue);
    uEffect* e = nullptr;
    uSynchroAdhesion* unit = run(&e);
    ASSERT_NE(unit, nullptr);
    const SynchroLightSet& v = unit->mVolume;
    EXPECT_EQ(v.mSphereOn, 1u);
    EXPECT_EQ(v.mSegmentOn, 1u);
    EXPECT_EQ(v.mPointOn, 1u);
    EXPECT_EQ(v.mKind, 5u);
    expectVec(v.mSphere, 3, 0, 0, 4);  // radius 2 at scale 2
    expectVec(v.mSegment[0], 1, -4, -6, 0);
    expectVec(v.mSegment[1], 5, 4, 6, 0);
    expectVec(v.mPoint, 3, 0, 0, 0.5f);  // the value is not scaled
    // The query itself: the list's bits 28-31 in the second byte.
    cParticleGenerator::VolumeInfo info;
    EXPECT_EQ(gen(e)->getVolumeInfo(&info), 0xA01u);
    EXPECT_EQ(info.mHasBox, 1u);
}

TEST_F(AdhesionVolumeTest, TheListsSharedVolumeTakesTheEffectsPosition) {
    // The shared block wins over the generator's own and is not scaled;
    // parts it does not fill stay off.
    mListFlagWord = 0x100 | rEffectList::FLAG_SHARED_VOLUME | (2u << 20);
    mOwnVolume = volumeBlock(kSphere);
    mSharedVolume = volumeBlock(kBox | kValue);
    uEffect* e = nullptr;
    uSynchroAdhesion* unit = run(&e);
    ASSERT_NE(unit, nullptr);
    const SynchroLightSet& v = unit->mVolume;
    EXPECT_EQ(v.mSphereOn, 0u);
    EXPECT_EQ(v.mSegmentOn, 1u);
    EXPECT_EQ(v.mPointOn, 1u);
    EXPECT_EQ(v.mKind, 2u);
    expectVec(v.mSegment[0], 2, -2, -3, 0);
    expectVec(v.mSegment[1], 4, 2, 3, 0);
    expectVec(v.mPoint, 3, 0, 0, 0.5f);
}

TEST_F(AdhesionVolumeTest, WithoutAVolumeTheUnitsPartsAreSwitchedOff) {
    const struct {
        const char* name;
        u32 flags;
        Bytes own, shared;
    } cases[] = {
        {"no block", 0x100, {}, {}},
        {"own block that fills nothing", 0x100, volumeBlock(0), {}},
        {"shared volume asked, none in the list", 0x100 | rEffectList::FLAG_SHARED_VOLUME, volumeBlock(kSphere), {}},
        {"shared block that fills nothing", 0x100 | rEffectList::FLAG_SHARED_VOLUME, {}, volumeBlock(1u << 23)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mListFlagWord = c.flags;
        mOwnVolume = c.own;
        mSharedVolume = c.shared;
        uEffect* e = nullptr;
        uSynchroAdhesion* unit = run(&e);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->mVolume.mSphereOn | unit->mVolume.mSegmentOn | unit->mVolume.mPointOn, 0u);
        // Parts left on from before are switched off by the next pass.
        unit->mVolume.mSphereOn = unit->mVolume.mSegmentOn = unit->mVolume.mPointOn = 1;
        frame(e);
        EXPECT_EQ(unit->mVolume.mSphereOn | unit->mVolume.mSegmentOn | unit->mVolume.mPointOn, 0u);
        cParticleGenerator::VolumeInfo info;
        EXPECT_EQ(gen(e)->getVolumeInfo(&info), 0u);
        hide(e);
        e->kill();
    }
}

TEST_F(AdhesionVolumeTest, TheUnitCarriesTheGeneratorsAttachedObjectWord) {
    uEffect* e = nullptr;
    uSynchroAdhesion* unit = run(&e);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->mLinkWord, gen(e)->mDrawStateFlags & 0x80u);
    // A unit made while the generator has its attached object carries it.
    unit->kill();
    mUnits->update();
    gen(e)->mDrawStateFlags |= 0x80u;
    frame(e);
    uSynchroAdhesion* again = gen(e)->getAdhesionUnit(gen(e)->mpFirst);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, unit);
    EXPECT_EQ(again->mLinkWord, 0x80u);
}

TEST_F(AdhesionVolumeTest, AListWhoseSharedVolumeLiesOutsideItsBodyIsRefused) {
    EflBuilder b(0, 1);
    b.block(volumeBlock(kSphere));
    const u32 size = static_cast<u32>(b.body().size());
    const struct {
        u32 offset;
        bool loads;
    } cases[] = {{0, true}, {size - rEffectList::kVolumeBlockSize, true}, {size - 4, false}, {0xFFFFFFF0u, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        b.mVolume = c.offset;
        rEffectList l;
        EXPECT_EQ(l.load(Stream(b.file(0x100 | rEffectList::FLAG_SHARED_VOLUME | (3u << 20)))), c.loads);
        if (!c.loads) continue;
        EXPECT_EQ(l.getVolumeBlock() != nullptr, c.offset != 0);
        // Saved and read back, the flag word and the block stay.
        rEffectList again;
        ASSERT_TRUE(again.load(Stream(saved(l))));
        EXPECT_EQ(again.getFlagWord(), l.getFlagWord());
        EXPECT_EQ(again.getFlagWord() & 0xFFF00000u, rEffectList::FLAG_SHARED_VOLUME | (3u << 20));
        EXPECT_EQ(again.getVolumeBlock() != nullptr, c.offset != 0);
    }
}

}  // namespace

}  // namespace gen_adhesion_volume_link_test
