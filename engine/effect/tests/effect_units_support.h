#pragma once
// Test generators, a test multi-filter, a bone parent and a fixture with the
// effect system, for the effect unit tests.

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine/effect/cEffectEmitterRecord.h"
#include "engine/effect/cParticleGenerator.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/tests/effect_support.h"
#include "engine/effect/uEffect.h"
#include "engine/postfx/uMultiFilter.h"
#include "engine/render/draw/cDraw.h"
#include "engine/scene/sUnit.h"

namespace fxtest {

// A generator that lives a set number of steps (0: until finished; after
// finish it dies on its next step) and counts what the effect asks of it.
class cTestGenerator : public cParticleGenerator {
    VX_DTI_DECLARE(cTestGenerator)

public:
    static inline u32 sLife = 0;
    static inline u32 sWorkSize = 0;
    static inline std::atomic<u32> sDraws{0};
    static inline std::atomic<u32> sLastAlpha{0};
    // The ordinals in the order the effect drew them (kept while sKeepOrder
    // is set).
    static inline bool sKeepOrder = false;
    static inline std::mutex sOrderLock;
    static inline std::vector<u16> sDrawOrder;

    bool setup(uEffect* effect, u32 entry, u32 ordinal) override {
        mWorkSize = sWorkSize;
        return cParticleGenerator::setup(effect, entry, ordinal);
    }
    bool step() override {
        ++mSteps;
        if (mFinished || (sLife != 0 && mSteps >= sLife)) mFlags &= ~FLAG_ALIVE;
        return (mFlags & FLAG_ALIVE) != 0;
    }
    void requestStop(bool) override {
        mFinished = true;
        mFinishStep = mSteps;
    }
    void restart() override {
        cParticleGenerator::restart();
        mFinished = false;
        mSteps = 0;
    }
    void updateChildGenerator() override { ++mIdles; }
    // Fills the work block with the draw worker's number + 1 and, when
    // there is a primitive system, records one strip of four vertices at
    // its joint (see recordStrip).
    void draw(cDraw* draw, u32 alpha, void* work) override {
        sDraws.fetch_add(1);
        sLastAlpha.store(alpha);
        if (sKeepOrder) {
            std::lock_guard<std::mutex> lock(sOrderLock);
            sDrawOrder.push_back(mOrdinal);
        }
        if (work) std::memset(work, static_cast<int>(draw->getWorkerIndex() + 1), sWorkSize);
        recordStrip(draw, alpha);
    }
    // The strip: corners (x + i % 2, y + i / 2, z) around the joint's
    // position, colour bytes {ordinal, 255, 255, alpha (256 kept as 255)}.
    void recordStrip(cDraw* draw, u32 alpha);

    u32 mSteps = 0;
    u32 mIdles = 0;
    bool mFinished = false;
    u32 mFinishStep = 0;
};

// The doubles that the test effect builds for entry kinds 11 (the line
// double) and 22.
class cTestLineGenerator : public cTestGenerator {
    VX_DTI_DECLARE(cTestLineGenerator)
};
class cTestPointGenerator : public cTestGenerator {
    VX_DTI_DECLARE(cTestPointGenerator)
};

// An effect unit that builds the doubles for entry kinds 11 and 22, finds
// no class for kind 19 (a kind whose class is not registered), and makes
// its chained effects of its own kind.
class uTestEffect : public uEffect {
public:
    static constexpr u32 kUnregisteredKind = 19;
    const VxDTI* findGeneratorClass(u32 type, bool lite) override {
        if (type == 11) return &cTestLineGenerator::DTI;
        if (type == 22) return &cTestPointGenerator::DTI;
        if (type == kUnregisteredKind) return nullptr;
        return uEffect::findGeneratorClass(type, lite);
    }
    uEffect* createChainEffect() override { return new uTestEffect(); }
};

// A parent whose joint matrices are a table; joint numbers index it.
class uTestBones : public uCoord {
    VX_DTI_DECLARE(uTestBones)

public:
    const VxMatrix* getWorldMatrix(s32 number) override {
        if (number >= 0 && number < 4) return &mBones[number];
        return &mWorldMatrix;
    }
    void setWorld(const VxMatrix& m) { mWorldMatrix = m; }
    VxMatrix mBones[4] = {vxIdentity(), vxIdentity(), vxIdentity(), vxIdentity()};
    s32 mMirror[4] = {-1, -1, -1, -1};
};

class EffectUnitFixture : public ManagerFixture {
protected:
    void SetUp() override {
        ManagerFixture::SetUp();
        mUnits = sUnit::create<sUnit>();
        mFx = new sEffect();
        cTestGenerator::sLife = 0;
        cTestGenerator::sWorkSize = 0;
        cTestGenerator::sDraws = 0;
    }
    void TearDown() override {
        // The effects first, the unit system's with it, then the lists
        // they hold.
        for (uEffect* e : mEffects) delete e;
        mUnits.reset();
        for (rEffectList* l : mLists) delete l;
        delete mFx;
        uEffect::resetModelHooks();
        ManagerFixture::TearDown();
    }
    // A list of `entries` line entries (type 4) on joint slot 0 of `joints`.
    rEffectList* list(const Bytes& file) {
        auto* l = new rEffectList();
        EXPECT_TRUE(l->load(Stream(file)));
        l->addRef();  // the test's own reference
        mLists.push_back(l);
        return l;
    }
    Bytes lines(u32 entries, f32 fps = 60.0f) {
        EflBuilder b(static_cast<u16>(entries), 1);
        const u32 e = b.emitter();
        for (u32 i = 0; i < entries; ++i) b.entry(i, word(e, 0), 11, 0, 0);
        return b.file(0x100, fps);
    }
    uEffect* effect() {
        auto* e = new uTestEffect();
        mEffects.push_back(e);
        return e;
    }
    // The move pass, then the last pass, as a frame runs them.
    static void frame(uEffect* e) {
        e->move();
        e->movePassC();
        e->movePassB();
    }
    static cTestGenerator* gen(uEffect* e, u32 n = 0) {
        cParticleGenerator* g = e->getGenerators();
        while (g && n--) g = g->mpNext;
        return static_cast<cTestGenerator*>(g);
    }

    std::unique_ptr<sUnit> mUnits;
    sEffect* mFx = nullptr;
    std::vector<uEffect*> mEffects;
    std::vector<rEffectList*> mLists;
};

}  // namespace fxtest
