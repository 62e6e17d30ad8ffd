// Chains: an effect whose list names a next list starts it in a new unit
// on finish, on keep-hold-off or after a countdown, placed where it is,
// once per start and only below the effect system's depth limit.

#include <gtest/gtest.h>

#include "engine/effect/tests/effect_units_support.h"

namespace fxtest {
namespace {

// Keeps the units it chains to; its lists' generators are the test ones.
class ChainProbe : public uTestEffect {
public:
    uEffect* createChainEffect() override {
        uEffect* e = uTestEffect::createChainEffect();
        mChained.push_back(e);
        return e;
    }
    std::vector<uEffect*> mChained;
};

class SimpleFxChainTest : public EffectUnitFixture {
protected:
    // A one-entry list chaining to "fx\next" with the trigger, countdown
    // and placement word given; the next list is a one-entry list too.
    rEffectList* chained(u16 trigger, u16 countdown, u16 placement = 0x1006) {
        EflBuilder next(1, 1);
        next.entry(0, word(next.emitter(), 0), 11, 0, 0);
        file("fx\\next", "efl", next.file());
        EflBuilder b(1, 1);
        b.entry(0, word(b.emitter(), 0), 11, 0, 0);
        b.chain("fx\\next", trigger, countdown);
        const u32 at = static_cast<u32>(b.mOption) + 16 + 72;
        put16(b.body(), at, static_cast<u16>((placement & 0xF0FFu) | (trigger << 8)));
        return list(b.file());
    }
    ChainProbe* probe() {
        auto* e = new ChainProbe();
        mEffects.push_back(e);
        EXPECT_TRUE(mUnits->addUnit(0, e, 0));
        return e;
    }
};

TEST_F(SimpleFxChainTest, FinishStartsTheNextListOnce) {
    ChainProbe* e = probe();
    e->mPos = vxVector(1, 2, 3);
    ASSERT_TRUE(e->start(chained(1, 0), ~0u, ~0u));
    e->setKillNo(42);
    e->finish();
    ASSERT_EQ(e->mChained.size(), 1u);
    uEffect* c = e->mChained[0];
    EXPECT_EQ(c->getEffectList(), e->getEffectList()->getNextList());
    EXPECT_EQ(c->mPos.x, 1.0f);
    EXPECT_EQ(c->mPos.z, 3.0f);
    EXPECT_EQ(c->getKillNo(), 42u);
    EXPECT_EQ(c->getMoveLine(), e->getMoveLine());
    e->finish();
    EXPECT_EQ(e->mChained.size(), 1u);  // fired once
}

TEST_F(SimpleFxChainTest, DepthLimitStopsTheChain) {
    ChainProbe* e = probe();
    ASSERT_TRUE(e->start(chained(2, 0), ~0u, ~0u));
    e->mChainDepth = static_cast<u8>(mFx->mChildUnitLevel);
    EXPECT_FALSE(e->canChain());
    e->keepHoldOff();
    EXPECT_TRUE(e->mChained.empty());
    EXPECT_EQ(e->mChainTrigger >> 12, 0u);  // cleared all the same

    uEffect deeper;
    deeper.setChainDepth(e);
    EXPECT_EQ(deeper.mChainDepth, mFx->mChildUnitLevel + 1);
}

TEST_F(SimpleFxChainTest, CountdownFiresWithThePreRoll) {
    // Three effect frames a game frame.
    struct Case {
        u16 countdown;
        size_t chained;
        u16 left;
        u16 loopFrame;
    };
    const Case cases[] = {{1, 1, 1, 3}, {5, 0, 2, 0}};
    for (const Case& k : cases) {
        ChainProbe* e = probe();
        ASSERT_TRUE(e->start(chained(3, k.countdown), ~0u, ~0u));
        // The first frame runs the loop frames, later ones the rate.
        e->mLoopFrame = 3;
        e->mDeltaTimeCoef = 3.0f;
        for (int n = 0; n < 3 && e->mFrameSteps == 0; ++n) frame(e);
        ASSERT_EQ(e->mFrameSteps, 3u);
        ASSERT_EQ(e->mChained.size(), k.chained) << k.countdown;
        if (k.chained)
            EXPECT_EQ(e->mChained[0]->mLoopFrame, k.loopFrame);
        else
            EXPECT_EQ(e->mChainCountdown, k.left);
    }
}

TEST_F(SimpleFxChainTest, ChildStartsUnderItsMaster) {
    ChainProbe* master = probe();
    ASSERT_TRUE(master->start(chained(0, 0), ~0u, ~0u));
    const struct {
        f32 fraction;
        u32 fixed;
    } cases[] = {{0.5f, 128}, {0.0f, 0}, {1.0f, 256}, {-1.0f, 0}};
    for (const auto& c : cases) {
        ChainProbe* child = probe();
        ASSERT_TRUE(child->startAsChild(master->getEffectList(), 0x3, 0x5, master, 3, c.fraction));
        EXPECT_EQ(child->mpMasterEffect, master);
        EXPECT_EQ(child->mChildIndex, 3);
        EXPECT_EQ(child->mGroupFlag, 0x3u);
        EXPECT_EQ(child->mChainTrigger & 0xFFFu, c.fixed) << c.fraction;
    }
}

}  // namespace
}  // namespace fxtest
