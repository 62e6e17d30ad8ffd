#pragma once
// The 2D effect kind tests' fixture: one entry built from blocks laid out
// as Effect2DKinds.h describes, its emitter set up over a pool, and a
// pattern table of 16 x 8 frames for the textured kinds.

#include <gtest/gtest.h>

#include <vector>

#include "engine/effect/Effect2DKinds.h"
#include "engine/effect/cEffect2DEmitter.h"
#include "engine/effect/rEffect2D.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/effect/tests/effect_support.h"
#include "engine/render/texture/rTexture.h"

namespace fx2dkind {

using namespace fxtest;
using namespace Effect2DKindBlock;

constexpr u32 kColourA = 0x80402010u, kColourB = 0xFF000000u;

// One entry: the kind block (with any shape block after it, at +kindBytes)
// and the four modes; the test edits the blocks before building.
struct Entry {
    u32 kind = 0;
    u32 envMode = 0, motionMode = 0;
    Bytes header = Bytes(112);
    Bytes kindBlock = Bytes(440);
    Bytes shape;  // appended after the kind block; its offset goes to the strip fields
    Bytes env = Bytes(48);
    Bytes motion = Bytes(64);

    Entry() {
        put32(header, 12, 7);  // seed
        putF(kindBlock, 40, 1.0f);  // intensity 1
        putF(kindBlock, 48, 1.0f);  // scale 1
        put32(kindBlock, 32, kColourA);
        put32(kindBlock, 36, kColourB);
    }
    // Strip kinds: points, shape mode and subdivisions.
    void strip(u32 points, u32 mode, u32 subdivisions = 0) {
        const u32 s = stripFieldsAt(kind);
        put16(kindBlock, s + S_WORD, static_cast<u16>(mode | subdivisions << 4 | points << 8));
    }
    Bytes build() const {
        Bytes data(448 + 16);
        const u32 hb = static_cast<u32>(data.size());
        data = cat(data, header);
        const u32 kb = static_cast<u32>(data.size());
        Bytes k = kindBlock;
        if (!shape.empty() && stripFieldsAt(kind))
            put32(k, stripFieldsAt(kind) + S_SHAPE_BLOCK, static_cast<u32>(k.size()));
        data = cat(cat(data, k), shape);
        const u32 eb = static_cast<u32>(data.size());
        data = cat(data, env);
        const u32 mb = static_cast<u32>(data.size());
        data = cat(data, motion);
        put32(data, 448, word(hb, 0));
        put32(data, 452, word(kb, kind));
        put32(data, 456, word(eb, envMode));
        put32(data, 460, word(mb, motionMode));
        Bytes f(32);
        put32(f, 0, rEffect2D::kMagic);
        put32(f, 4, rEffect2D::kVersion);
        put32(f, 8, static_cast<u32>(data.size()));
        put32(f, 12, 1);
        putF(f, 16, 60.0f);
        return cat(f, data);
    }
};

// A pattern table of one row of `frames` 16 x 8 frames.
inline Bytes animFile(u32 frames) {
    Bytes anim(32 + 24 * frames);
    put32(anim, 0, 32);
    put16(anim, 4, static_cast<u16>(frames));
    put16(anim, 28, 16);
    put16(anim, 30, 8);
    for (u32 i = 0; i < frames; ++i) {
        put16(anim, 32 + 24 * i, static_cast<u16>(16 * i));
        put16(anim, 32 + 24 * i + 4, 16);
        put16(anim, 32 + 24 * i + 6, 8);
    }
    return eanFile(anim, 0, 0);
}

class Fx2dKindTest : public ::testing::Test {
protected:
    static constexpr u32 kStride = 512;
    // Loads the entry and sets its emitter up; the textured kinds get the
    // pattern table and the fixture's textures, lent to the entry's slot
    // until the next start or the end of the test.
    bool start(const Entry& entry, u32 kindArea = 256) {
        detach();
        if (!mFx.load(Stream(entry.build()))) return false;
        if (entry.kind == 4) {
            // No model: every particle draws part 0.
            const_cast<rEffect2D::EntryResources&>(mFx.getEntries()[0]).mMissingFlags = 0;
        }
        if (entry.kind <= 2) {
            if (!mAnim.load(Stream(animFile(4)))) return false;
            auto& slot = const_cast<rEffect2D::EntryResources&>(mFx.getEntries()[0]);
            slot.mMissingFlags = 0;
            slot.mpResource = &mAnim;
            slot.mpTexture[0] = &mTexture[0];
            slot.mpTexture[1] = &mTexture[1];
        }
        mPool.assign(size_t{4} * kStride, 0);
        mOwner.mScreenPos[0] = 100.0f;
        mOwner.mScreenPos[1] = 50.0f;
        mE = cEffect2DEmitter{};
        mE.initEmitterPool(&mOwner, 4, kStride, mPool.data());
        return mE.setupEmitter(&mFx, 0, 0, kindArea);
    }
    void detach() {
        if (!mFx.getEntries() || mFx.getEntryCount() == 0) return;
        auto& slot = const_cast<rEffect2D::EntryResources&>(mFx.getEntries()[0]);
        slot.mpResource = nullptr;
        for (rTexture*& t : slot.mpTexture) t = nullptr;
    }
    void TearDown() override { detach(); }
    cEffect2DParticle* born() {
        cEffect2DParticle* p = mE.allocParticle(0);
        mE.birthParticle(*p);
        return p;
    }
    // One step of the loop for one particle: buffers swapped, then the
    // kind's update.
    bool step(cEffect2DParticle* p) {
        p->mStatus ^= cEffect2DParticle::STATUS_CURRENT | cEffect2DParticle::STATUS_PREVIOUS;
        p->mPosition[p->current()][0] = p->mPosition[p->previous()][0];
        p->mPosition[p->current()][1] = p->mPosition[p->previous()][1];
        ++p->mAge;
        p->mStatus &= ~cEffect2DParticle::STATUS_STEP_MASK;
        return mE.stepParticle(*p);
    }
    template <class T>
    T& fields(cEffect2DParticle* p) {
        return *kindFields<T>(*p);
    }
    rEffect2D mFx;
    rEffectAnim mAnim;
    rTexture mTexture[2];
    Effect2DOwner mOwner;
    std::vector<u8> mPool;
    cEffect2DEmitter mE;
};

// Motion mode 2 moving `speed` a step along x, without damping.
inline Bytes straightMotion(f32 speed) {
    Bytes m(64);
    putF(m, 8, speed);
    putF(m, 48, 1.0f);
    return m;
}

}  // namespace fx2dkind
