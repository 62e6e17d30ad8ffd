// Unit-generator children: a master in unit-generator mode spawns child
// effects by the list's unit schedule; each child plays the list's entries
// and follows its own particle, counts itself into its master, and
// finishes when its particle's generator is cut.

#include <gtest/gtest.h>

#include "engine/effect/cEffectUnitGenerator.h"
#include "engine/effect/tests/effect_units_support.h"

namespace fxtest {
namespace {

// Keeps the children it makes; the unit system owns them and the probe.
class MasterProbe : public uTestEffect {
public:
    uEffect* createChainEffect() override {
        uEffect* e = uTestEffect::createChainEffect();
        mChildren.push_back(e);
        return e;
    }
    std::vector<uEffect*> mChildren;
};

class UnitChildrenTest : public EffectUnitFixture {
protected:
    // A list of one test entry in unit-generator mode: schedule kind
    // `schedule`, `count` children per step for one step, moving along +Y
    // at `speed` per effect frame (move type 2).
    rEffectList* unitList(u32 schedule, u16 count, f32 speed, u32 options = 0x4) {
        EflBuilder b(1, 1);
        const u32 e = b.emitter();
        b.entry(0, word(e, 0), 11, 0, 0);
        Bytes emitter(192);
        put32(emitter, 0, ~0u);
        put32(emitter, 4, ~0u);
        put32(emitter, 8, options);
        put16(emitter, 0x0C, 8);
        put32(emitter, 16, 7);  // the seed
        put16(emitter, 0x48, count);
        put16(emitter, 0x4C, 1);  // one run
        put16(emitter, 0x50, 1);  // of one step
        Bytes move(0x50);
        put32(move, 4, 2u << 4);  // +Y
        putF(move, 0x28, speed);
        putF(move, 0x40, 1.0f);
        const u32 ue = b.block(emitter), um = b.block(move);
        return list(b.file(0x100 | schedule | (2u << 4), 60.0f, ue, um));
    }
    MasterProbe* master(rEffectList* l, const VxVector4& at) {
        auto* m = new MasterProbe();
        EXPECT_TRUE(mUnits->addUnit(0, m, 0));
        EXPECT_TRUE(m->startFree(l, ~0u, ~0u, {0, 0, 0, 1}, at, 0));
        return m;
    }
    // One frame of the master and its living children, pass by pass as the
    // unit system runs them (the children's line after the master's).
    static void frameAll(MasterProbe* m) {
        std::vector<uEffect*> units{m};
        for (uEffect* c : m->mChildren)
            if (c->isActive()) units.push_back(c);
        for (uEffect* u : units) u->move();
        for (uEffect* u : units) u->movePassC();
        for (uEffect* u : units) u->movePassB();
    }
    static cEffectUnitGenerator* unitGen(uEffect* e) {
        cParticleGenerator* g = e->getGenerators();
        return g && g->getDTI() == &cEffectUnitGenerator::DTI ? static_cast<cEffectUnitGenerator*>(g) : nullptr;
    }
};

TEST_F(UnitChildrenTest, StepSpawnsChildrenWithFractionsSerialsAndLoopFrames) {
    struct Case {
        u16 childLoop, steps, subStep, want;
    } cases[] = {
        {1, 3, 0, 3},  // 1 + (3 - 1 - 0)
        {0, 1, 0, 1},  // 0: the child keeps its own
        {599, 3, 0, 1},  // 601: refused
        {600, 2, 1, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.childLoop);
        MasterProbe* m = master(unitList(2, 3, 1.0f), {1, 2, 3, 0});
        ASSERT_TRUE(m->hasMode(uEffect::MODE_UNIT_GENERATOR));
        cEffectUnitGenerator* g = unitGen(m);
        ASSERT_NE(g, nullptr);
        m->mChildLoopFrame = c.childLoop;
        m->mFrameSteps = c.steps;
        m->mSubStep = c.subStep;
        m->mChildLifeFrame = 40;
        m->setKillNo(9);
        EXPECT_TRUE(g->step());
        ASSERT_EQ(m->mChildren.size(), 3u);
        for (u32 i = 0; i < 3; ++i) {
            uEffect* child = m->mChildren[i];
            EXPECT_EQ(child->mpMasterEffect, m);
            EXPECT_EQ(child->mChildIndex, static_cast<s32>(7 + i));  // seed + spawned
            EXPECT_EQ(child->mChainTrigger & 0xFFFu, (256u * i) / 3u);  // fractions 0, 1/3, 2/3
            EXPECT_EQ(child->getMoveLine(), m->getMoveLine() + 1);
            EXPECT_EQ(child->mLoopFrame, c.want);
            EXPECT_EQ(child->mLifeFrame, 40u);
            EXPECT_EQ(child->getKillNo(), 9u);
            EXPECT_EQ(child->mChainDepth, m->mChainDepth + 1);
            EXPECT_FALSE(child->hasMode(uEffect::MODE_UNIT_GENERATOR));
            EXPECT_NE(child->getGenerators(), nullptr);  // it plays the list's entries
            EXPECT_FLOAT_EQ(child->mPos.x, 1.0f);
        }
    }
}

TEST_F(UnitChildrenTest, NoChildrenAtTheDepthLimitButTheScheduleRuns) {
    MasterProbe* m = master(unitList(2, 2, 1.0f), {0, 0, 0, 0});
    cEffectUnitGenerator* g = unitGen(m);
    ASSERT_NE(g, nullptr);
    m->mChainDepth = static_cast<u8>(mFx->mChildUnitLevel);
    EXPECT_TRUE(g->step());
    EXPECT_TRUE(m->mChildren.empty());
    EXPECT_EQ(g->mStepCount, 1u);
}

TEST_F(UnitChildrenTest, ChildrenFollowTheirParticlesAndCountThemselvesIn) {
    // A master facing +Z along its axis kind 4: its children take their
    // particles' direction.
    auto* m = new MasterProbe();
    ASSERT_TRUE(mUnits->addUnit(0, m, 0));
    ASSERT_TRUE(m->startFreeWithDir(unitList(1, 1, 2.0f), ~0u, ~0u, {0, 0, 1, 0}, {1, 2, 3, 0}, 0, 4));
    for (int f = 0; f < 3 && m->mChildren.empty(); ++f) frameAll(m);
    ASSERT_EQ(m->mChildren.size(), 1u);  // one-shot: one child
    uEffect* child = m->mChildren[0];
    frameAll(m);
    frameAll(m);
    ASSERT_TRUE(child->hasMode(uEffect::MODE_CHILD_RUNNING));
    EXPECT_EQ(m->mChildCount, 1u);
    const VxVector4 before = child->mPos;
    const u32 steps = child->mFrameSteps;
    ASSERT_GT(steps, 0u);
    frameAll(m);
    // Along +Y at 2 a frame; the world matrix carries the position.
    EXPECT_FLOAT_EQ(child->mPos.y - before.y, 2.0f * static_cast<f32>(child->mFrameSteps));
    EXPECT_FLOAT_EQ(child->mPos.x, before.x);
    EXPECT_FLOAT_EQ(child->mPos.z, before.z);
    EXPECT_FLOAT_EQ(child->getWorldMatrixRef().m[3][1], child->mPos.y);
    EXPECT_FLOAT_EQ(child->mDir.y, 1.0f);
}

TEST_F(UnitChildrenTest, CutGeneratorFinishesChildrenAndTheMasterEndsAfterThem) {
    // Emitter options: full quality and cut on stop.
    MasterProbe* m = master(unitList(1, 1, 1.0f, 0x5), {0, 0, 0, 0});
    for (int f = 0; f < 3 && m->mChildren.empty(); ++f) frameAll(m);
    ASSERT_EQ(m->mChildren.size(), 1u);
    uEffect* child = m->mChildren[0];
    frameAll(m);
    ASSERT_TRUE(child->hasMode(uEffect::MODE_CHILD_RUNNING));
    auto* childGen = gen(child);
    ASSERT_NE(childGen, nullptr);
    EXPECT_FALSE(childGen->mFinished);
    m->finish();
    frameAll(m);
    EXPECT_TRUE(childGen->mFinished);
    EXPECT_FALSE(child->hasMode(uEffect::MODE_CHILD_RUNNING));
    // The child's generator dies, the child ends, and with no child left
    // the master's generator ends and the master with it.
    for (int f = 0; f < 8 && m->isActive(); ++f) frameAll(m);
    EXPECT_FALSE(child->isActive());
    EXPECT_FALSE(m->isActive());
}

TEST_F(UnitChildrenTest, ChildOfAKilledMasterIsKilled) {
    MasterProbe* m = master(unitList(1, 1, 1.0f), {0, 0, 0, 0});
    for (int f = 0; f < 3 && m->mChildren.empty(); ++f) frameAll(m);
    ASSERT_EQ(m->mChildren.size(), 1u);
    uEffect* child = m->mChildren[0];
    frameAll(m);
    ASSERT_TRUE(child->isActive());
    // The master changes its group serial: the child no longer belongs.
    m->mGroupSerial += 1;
    child->countChild();
    EXPECT_FALSE(child->isActive());
}

}  // namespace
}  // namespace fxtest
