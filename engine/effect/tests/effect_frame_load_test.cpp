// A full frame load of effects: 500 effect units playing lists of eight
// generator kinds, moved on the main system's job threads (a parallel move
// line) and drawn through the primitive system, whose flush runs on the
// job threads too, for a bounded number of frames on the manual clock.
// Every effect steps and draws each frame and no generator holds more
// particles than its pool.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "engine/effect/cParticleGenerator.h"
#include "engine/effect/tests/particle_family_support.h"
#include "engine/effect/uEffect.h"
#include "testing/EffectLoadKinds.h"
#include "testing/PacedMain.h"

namespace effect_frame_load_test {

using namespace fxtest;

using effect_load::kKinds;
constexpr u32 kEffects = 500, kFrames = 24, kCapacity = 8, kJobThreads = 4;

// The head every block shares: a depth key per quad, the size and the
// colour (both words).
void head(Bytes& p, f32 size) {
    p[3] = 6;
    put32(p, 4, 1);
    putF(p, 0x20, 1.0f);
    putF(p, 0x28, size);
    put32(p, 0x48, 0xFFFFFFFFu);
    put32(p, 0x4C, 0xFFFFFFFFu);
}

// A particle block of the kind, textured by the family fixture's texture
// and pattern table but for the plain lines.
Bytes particleBlock(u32 kind) {
    Bytes p(0x300);
    head(p, 0.1f);
    FamilyFixture::paths(p, kind != 4 && kind != 14);
    effect_load::writeKindSettings(p.data(), kind);
    return p;
}

class EffectFrameLoadTest : public FamilyFixture {
protected:
    // Live particles of every generator of the effect (its list walked,
    // and its count); sets `overran` when a generator holds more than its
    // pool or its count is not its list.
    static u32 live(const uEffect* e, bool* overran) {
        u32 n = 0;
        for (const cParticleGenerator* g = e->getGenerators(); g; g = g->mpNext) {
            u32 k = 0;
            for (const ParticleRecord* p = g->mpFirst; p; p = p->mpNext) ++k;
            if (k > g->mMaxCount || k != g->mLiveCount) *overran = true;
            n += k;
        }
        return n;
    }
    // How far the effect's particles have risen (they move along +Y every
    // step): a step of the effect moves it.
    static f32 rise(const uEffect* e) {
        f32 y = 0.0f;
        for (const cParticleGenerator* g = e->getGenerators(); g; g = g->mpNext)
            for (const ParticleRecord* p = g->mpFirst; p; p = p->mpNext) y += p->mPos[p->current()].y;
        return y;
    }
};

TEST_F(EffectFrameLoadTest, FiveHundredEffectsOfEightKindsStepAndDrawEveryFrameOnTheJobThreads) {
    ManualClockScope clock;
    auto main = std::make_unique<PacedMain>(clock.clock());
    main->mCPULogicalProcessorNum = 8;
    main->setJobThreadNum(kJobThreads);
    main->setFrameWait(true);  // frames of one step each, the clock moved by the waits
    main->waitFrame();
    ASSERT_EQ(main->getFrameJobThreadNum(), kJobThreads);
    // Room for the frame's records on every thread's share.
    mPrim = std::make_unique<sPrimitive>(0x800000, 32768 * nPrim::kTagSize);
    sPrimitive* prim = mPrim.get();
    prim->mParallelFlush = true;
    lendEntryTexture();
    mFx->allocWorkBuffer(0x10000);
    mUnits->getLine(0)->setParallel(true);

    std::vector<uEffect*> effects;
    std::vector<u32> kindOf;
    for (u32 i = 0; i < kEffects; ++i) {
        const u32 kind = kKinds[i % kKinds.size()];
        FamilyEntry s;
        s.kind = kind;
        s.capacity = kCapacity;
        s.count = 2;  // more than the pool of eight takes by the fifth step
        s.speed = 0.01f * static_cast<f32>(1 + i % 7);
        uEffect* e = play(s, particleBlock(kind));
        ASSERT_NE(e, nullptr) << "kind " << kind << std::hex << " flags " << mStartFlags << " missing " << mMissing;
        effects.push_back(e);
        kindOf.push_back(kind);
    }

    std::vector<u32> steps(kEffects, 0), draws(kEffects, 0);
    std::vector<cDraw> workers(kJobThreads);
    for (u32 frame = 0; frame < kFrames; ++frame) {
        SCOPED_TRACE(frame);
        main->waitFrame();
        ASSERT_FLOAT_EQ(main->mDeltaTime, 1.0f);
        mFx->update();
        std::vector<f32> before(kEffects);
        for (u32 i = 0; i < kEffects; ++i) before[i] = rise(effects[i]);
        mUnits->update();
        mUnits->updatePassC();
        mUnits->updatePassB();
        for (u32 i = 0; i < kEffects; ++i)
            if (effects[i]->mFrameSteps == 1 && rise(effects[i]) > before[i]) ++steps[i];

        newFrame();
        prim->beginFrame();
        basicState(*draw, mTarget, nullptr);
        cDraw::fork(*draw, workers.data(), kJobThreads);
        ASSERT_EQ(primPushLayer(draw.get(), workers.data(), kJobThreads, 1), 0u);
        cPrim* c = prim->getContext(draw->getWorkerIndex());
        for (u32 i = 0; i < kEffects; ++i) {
            const u32 records = c->mTagList.getTotal();
            effects[i]->draw(draw.get());
            if (c->mTagList.getTotal() != records) ++draws[i];
        }
        ASSERT_EQ(primFlush(draw.get(), workers.data(), kJobThreads), 0u);
        EXPECT_EQ(prim->getDroppedNum(), 0u);
        cDraw::join(*draw, workers.data(), kJobThreads);
        execute(draw->getTags(), draw->getTagNum());
    }

    bool overran = false;
    for (u32 i = 0; i < kEffects; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(steps[i], kFrames) << "kind " << kindOf[i];
        EXPECT_EQ(draws[i], kFrames) << "kind " << kindOf[i];
        EXPECT_GT(live(effects[i], &overran), 0u) << "kind " << kindOf[i];
    }
    EXPECT_FALSE(overran) << "a generator holds more particles than its pool";
    mUnits.reset();
    main.reset();
}

}  // namespace effect_frame_load_test
