#pragma once
// An effect list of one particle entry of a given generator kind, played by
// an effect unit at the list's own rate and drawn through the primitive
// system on the null device; the entry's particle block is given by the
// test. Shared by the polyline and polygon family tests.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/sResource.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/effect/tests/effect_draw_support.h"
#include "engine/render/texture/rTexture.h"
#include "testing/TempTree.h"

namespace fxtest {

struct FamilyEntry {
    u32 kind = 1;  // generator kind (low byte of the entry's second word)
    u32 lite = 0;  // upper four bits of the entry's twelfth byte
    u16 capacity = 8;
    u16 count = 1;
    u16 run = 0;  // 0: emit every step
    u16 repeat = 0;  // runs in all (0: no end)
    f32 speed = 1.0f;  // along +Y each step
    u32 appear = 0;
    u32 motion = 2;  // 0: the particles stay where they are born
};

class FamilyFixture : public EffectDrawFixture {
protected:
    void SetUp() override {
        EffectDrawFixture::SetUp();
        mManager = std::make_unique<sResource>();
        mManager->setRootDirectory(mTree.root().c_str());
        mTexture = mManager->createEntry(&rTexture::DTI, "fx\\tex", 0, 2);
        // Pattern row 0: two 32 x 16 frames side by side.
        Bytes anim(32 + 48);
        put32(anim, 0, 32);
        put16(anim, 4, 2);
        put16(anim, 32 + 4, 32);
        put16(anim, 32 + 6, 16);
        put16(anim, 56, 32);
        put16(anim, 56 + 4, 32);
        put16(anim, 56 + 6, 16);
        ASSERT_TRUE(mTree.write("nativeDX11/fx/anim.ean", str(eanFile(anim, 0, 0))));
        mFx->mEffectFpsEnable = true;
        mFx->mEffectFps = 60.0f;
    }
    void TearDown() override {
        mUnits.reset();
        for (rEffectList* l : mLists) delete l;
        mLists.clear();
        if (mTexture) mTexture->release();
        EffectDrawFixture::TearDown();
        mManager.reset();
    }

public:
    // The particle block's resource paths: the texture, and the pattern
    // table when `patterns` is set.
    static void paths(Bytes& p, bool patterns) {
        putText(p, 112, "fx\\tex");
        if (patterns) putText(p, 304, "fx\\anim");
    }

protected:
    static Bytes emitterBlock(const FamilyEntry& s) {
        Bytes emitter(192);
        put32(emitter, 0, ~0u);
        put32(emitter, 4, ~0u);
        put16(emitter, 0x0C, s.capacity);
        emitter[15] = 1;
        put32(emitter, 16, 7);  // the seed
        put16(emitter, 0x48, s.count);
        put16(emitter, 0x4C, s.repeat);
        put16(emitter, 0x50, s.run);
        putF(emitter, 0x40, 1.0f);
        for (u32 at : {0x88u, 0x90u, 0x98u}) putF(emitter, at, 1.0f);
        return emitter;
    }

    // The list file: one entry with the particle block p.
    Bytes familyList(const FamilyEntry& s, const Bytes& p) {
        EflBuilder b(1, 1);
        Bytes c(20);
        put16(c, 4, 100);  // hold
        Bytes d(0x50);
        put32(d, 4, 2u << 4);  // the base axis +Y
        putF(d, 0x28, s.speed);
        putF(d, 0x40, 1.0f);
        // The particle block last: the body ends where it does.
        const u32 e = b.block(emitterBlock(s)), cb = b.block(c), db = b.block(d);
        if (!mOwnVolume.empty()) put32(b.body(), e + cParticleGenerator::kVolumeOffsetField, b.block(mOwnVolume));
        if (!mSharedVolume.empty()) b.mVolume = b.block(mSharedVolume);
        const u32 pb = b.block(p);
        b.entry(0, word(e, 0), word(pb, s.kind), word(cb, s.appear << 4), word(db, s.motion) | (s.lite << 4));
        return b.file(mListFlagWord, 60.0f);
    }
    // What the next lists carry: the list's flag word, the generator's own
    // volume block and the list's shared one (none when empty).
    u32 mListFlagWord = 0x100;
    Bytes mOwnVolume, mSharedVolume;

    // An effect unit at the origin playing the list; null when it did not
    // start.
    uEffect* play(const FamilyEntry& s, const Bytes& p) {
        rEffectList* l = list(familyList(s, p));
        auto* e = new uEffect();
        e->setDrawMode(1);
        for (f32& t : e->mTransparency) t = 1.0f;
        EXPECT_TRUE(mUnits->addUnit(0, e, 0));
        if (!e->startFree(l, ~0u, ~0u, {0, 0, 0, 1}, {0, 0, 0, 0}, 0)) {
            mStartFlags = e->mModeFlags;
            mMissing = l->getEntry(0) ? l->getEntry(0)->mMissingFlags : ~0u;
            return nullptr;
        }
        mUnits->update();
        return e;
    }
    testing_fs::TempTree mTree;
    std::unique_ptr<sResource> mManager;
    cResource* mTexture = nullptr;
    u32 mStartFlags = 0, mMissing = 0;
    static void frame(uEffect* e) {
        e->move();
        e->movePassC();
        e->movePassB();
    }
    template <class P>
    static std::vector<const P*> live(const cParticleGenerator* g) {
        std::vector<const P*> out;
        for (const ParticleRecord* p = g->mpFirst; p; p = p->mpNext) out.push_back(static_cast<const P*>(p));
        return out;
    }
    // Gives the entry's texture resource a device texture (the resources
    // of the other tests hold none) and answers it.
    const nDraw::Texture* lendEntryTexture() {
        nDraw::Texture* t = colourTexture(16, 16);
        t->addRef();
        static_cast<rTexture*>(mTexture)->setTexture(t);
        return t;
    }
    // Whether a draw's program is handed the object among its bindings.
    static bool binds(const nDraw::DrawRecord* r, const void* object) {
        const auto* c = r && r->resources ? r->resources->combination : nullptr;
        for (u32 i = 0; c && i < c->itemCount; ++i)
            if (r->resources->values()[i] == reinterpret_cast<uintptr_t>(object)) return true;
        return false;
    }
    // The effect no longer drawn (the next case's effect stands alone).
    static void hide(uEffect* e) {
        for (f32& t : e->mTransparency) t = 0.0f;
    }
    // Draws show the particles' current step.
    static void showCurrentStep(uEffect* e) {
        e->mTimeInterpolationRate = 1.0f;
        e->mTimeInterpolationFix = 256;
        e->getGenerators()->preStep();
    }
};

}  // namespace fxtest
