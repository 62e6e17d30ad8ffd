// The 2D effect unit: entry masks and record sizing, the emitter block,
// start failures, the time step and life, the end rules, events and the
// distance fade.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/effect/rEffect2D.h"
#include "engine/effect/tests/effect_support.h"
#include "engine/effect/uEffect2D.h"
#include "engine/scene/uCoord.h"

namespace fx2d_unit_test {

using namespace fxtest;

namespace {

// Tests fill this by position, so the member order matters: {1, 2, 5, 3, 0, 2} is group 1,
// material 2, count 5, kind 3, envMode 0 and motionMode 2. An empty {} takes the defaults, a kind
// 3 entry that starts without any textures.
struct Entry {
    u32 group = 1, material = 1, count = 4;
    u32 kind = 3;
    u32 envMode = 0, motionMode = 0;
    u16 bursts = 0;  // 0: emit forever
};

// An effect whose entries emit one particle a step that lives as long as
// its envelope (none: for ever).
Bytes e2d(const std::vector<Entry>& entries, u16 flags = 0, const f32 fade[4] = nullptr) {
    // The settings and the table of four words per entry are sized first because the blocks are
    // appended behind them: with three entries the first header lies at 448 + 48 = 496.
    Bytes data(448 + 16 * entries.size());
    put16(data, 2, flags);
    // Distinct non-zero settings, which MasksPickTheEntriesAndTheBlockHoldsTheirPools reads back
    // from the unit; change both together.
    put32(data, 4, 9);  // draw priority
    put32(data, 8, 0x11223344u);
    data[29] = 77;
    if (fade)
        for (u32 i = 0; i < 4; ++i) putF(data, 48 + 4 * i, fade[i]);
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        Bytes h(112);
        put32(h, 0, e.group);
        put32(h, 4, e.material);
        put32(h, 8, e.count);
        put32(h, 12, 5);
        put16(h, 32, 1);  // one birth a step
        put16(h, 36, e.bursts);
        put16(h, 40, 1);
        // Each offset is the size of the data just before its block is appended, so it has to be
        // taken ahead of the cat.
        const u32 hb = static_cast<u32>(data.size());
        data = cat(data, h);
        const u32 kb = static_cast<u32>(data.size());
        // 370 bytes reach just past bytes 368 and 369, the pair that KindExtraSizes fills for the
        // kinds other than 3.
        data = cat(data, Bytes(370));
        const u32 eb = static_cast<u32>(data.size());
        data = cat(data, Bytes(48));
        const u32 mb = static_cast<u32>(data.size());
        data = cat(data, Bytes(64));
        // The block's offset sits above the low 8 bits, which hold the kind or mode: a header at
        // 496 (0x1F0) with 1 gives 0x1F001. Offsets count from the start of data, not of the file,
        // as the 32-byte file header is only put in front at the end.
        put32(data, 448 + 16 * i, (hb << 8) | 1);
        put32(data, 452 + 16 * i, (kb << 8) | e.kind);
        put32(data, 456 + 16 * i, (eb << 8) | e.envMode);
        put32(data, 460 + 16 * i, (mb << 8) | e.motionMode);
    }
    Bytes f(32);
    put32(f, 0, rEffect2D::kMagic);
    put32(f, 4, rEffect2D::kVersion);
    put32(f, 8, static_cast<u32>(data.size()));
    put32(f, 12, static_cast<u32>(entries.size()));
    putF(f, 16, 60.0f);
    return cat(f, data);
}

// Owns what the tests create, so they can work with raw pointers; these stay valid when the
// vectors grow, and a unit that has ended can still be asked for its state.
class Fx2dUnitTest : public ::testing::Test {
protected:
    rEffect2D* load(const Bytes& file) {
        auto r = std::make_unique<rEffect2D>();
        // An EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a
        // value; a failed load is reported and the resource is still returned.
        EXPECT_TRUE(r->load(Stream(file)));
        mResources.push_back(std::move(r));
        return mResources.back().get();
    }
    uEffect2D* unit() {
        mUnits.push_back(std::make_unique<uEffect2D>());
        return mUnits.back().get();
    }
    std::vector<std::unique_ptr<uEffect2D>> mUnits;  // released before the resources
    std::vector<std::unique_ptr<rEffect2D>> mResources;

    // Members are destroyed in reverse order of declaration, which would free the resources ahead
    // of the units that were given them. Clearing by hand puts the units first.
    void TearDown() override {
        mUnits.clear();
        mResources.clear();
    }
};

// Sizes come out as multiples of 16. For kind 1 a count of 0 needs nothing, and the first byte
// makes no difference (1 and 0 both give 80). Kind 4 goes by the word at 280 instead: 7 gives 32
// bytes, 0 gives none.
TEST_F(Fx2dUnitTest, KindExtraSizes) {
    struct Case {
        u32 kind;
        u8 c, n;
        u32 word280;
        u32 want;
    } cases[] = {
        {0, 1, 3, 0, 0},  {1, 1, 3, 0, 80}, {2, 2, 3, 0, 64}, {1, 0, 3, 0, 80},  // 24*3 = 72 -> 80
        {2, 5, 1, 0, 32}, {1, 1, 0, 0, 0},  {3, 1, 2, 0, 64}, {4, 0, 0, 7, 32}, {4, 0, 0, 0, 0}, {5, 1, 3, 1, 0},
    };
    for (const Case& c : cases) {
        Bytes p(400);
        // Kind 3 keeps its pair of bytes at 80, not at 368.
        const u32 at = c.kind == 3 ? 80 : 368;
        p[at] = c.c;
        p[at + 1] = c.n;
        put32(p, 280, c.word280);
        EXPECT_EQ(uEffect2D::getKindExtraSize(c.kind, p.data()), c.want)
            << c.kind << " " << int(c.c) << " " << int(c.n);
    }
    EXPECT_EQ(uEffect2D::getKindExtraSize(1, nullptr), 0u);
}

TEST_F(Fx2dUnitTest, MasksPickTheEntriesAndTheBlockHoldsTheirPools) {
    rEffect2D* fx = load(e2d({{1, 1, 4, 3, 1, 1}, {2, 1, 3, 3, 7, 0}, {1, 2, 5, 3, 0, 2}}));
    uEffect2D* u = unit();
    u->mGroupFlag = 1;  // entry 1 left out by its group, entry 2 by nothing
    u->setResource(fx);
    ASSERT_TRUE(u->isStarted());
    EXPECT_EQ(u->mGeneratorNum, 2);
    EXPECT_EQ(u->mGeneratorMoveNum, 2);
    u32 count = 0, size = 0;
    ASSERT_TRUE(u->getEntrySize(0, &count, &size));
    EXPECT_EQ(count, 4u);
    // Both chosen entries are kind 3 with zeroed blocks, so their sizes differ by mode alone:
    // envelope 1 with motion 1 takes 208 bytes, envelope 0 with motion 2 takes 192.
    EXPECT_EQ(size, 128u + 16u + 64u);
    ASSERT_TRUE(u->getEntrySize(1, &count, &size));
    EXPECT_EQ(size, 128u + 48u + 16u);
    const u32 emitters = (2 * sizeof(cEffect2DEmitter) + 15) & ~15u;
    // The emitter array is rounded up to 16 bytes, then come 4 x 208 = 832 and 5 x 192 = 960 bytes
    // of pools.
    EXPECT_EQ(u->mGeneratorBuffSize, emitters + 4 * 208 + 5 * 192);
    // Pools follow the emitters, one after the other, each on 16 bytes.
    EXPECT_EQ(u->getEmitter(1)->mpPool, u->getEmitter(0)->mpPool + 4 * 208);
    // The second emitter is entry 2 of the file but order 1 in the unit, as skipped entries leave
    // no gap among the emitters.
    EXPECT_EQ(u->getEmitter(1)->mEntryNo, 2);
    EXPECT_EQ(u->getEmitter(1)->mOrder, 1);
    // The settings reach the unit.
    EXPECT_EQ(u->mDrawPriority, 9u);
    EXPECT_EQ(u->mRTBaseMapColor, 0x11223344u);
    EXPECT_EQ(u->mRTMaskMapAlpha, 77u);
    EXPECT_EQ(u->getDrawPath(), 1u);
    EXPECT_EQ(u->mTargetSet, 17);
}

TEST_F(Fx2dUnitTest, StartFailuresSetTheirBitAndEndTheUnit) {
    struct Case {
        const char* name;
        Bytes file;
        u32 group;
        u16 bit;
    };
    Entry sprite;
    sprite.kind = 0;  // a sprite without textures is not ready
    Entry tooBig;
    tooBig.kind = 6;
    const Case cases[] = {
        {"masked out", e2d({{}}), 2, uEffect2D::MODE_ERROR_NO_DATA},
        {"unknown kind", e2d({tooBig}), 1, uEffect2D::MODE_ERROR_NO_DATA},
        {"entry not ready", e2d({sprite}), 1, uEffect2D::MODE_ERROR_SETUP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uEffect2D* u = unit();
        u->mGroupFlag = c.group;
        // The start is tried inside setResource, so the mask has to be set before it and the error
        // bit can be read straight after.
        u->setResource(load(c.file));
        EXPECT_FALSE(u->isStarted());
        EXPECT_TRUE(u->mModeFlags & c.bit);
        EXPECT_EQ(u->mGeneratorNum, 0);
        u->move();  // the failed start ends it
        EXPECT_EQ(u->getState(), cUnit::STATE_DYING);
    }
    uEffect2D* none = unit();
    none->setResource(nullptr);
    EXPECT_TRUE(none->mModeFlags & uEffect2D::MODE_ERROR_NO_DATA);
}

TEST_F(Fx2dUnitTest, SchedulerModeStartsOnTheNextMoveAndSleepsAtTheEnd) {
    uEffect2D* u = unit();
    // Has to be set before the resource, which would otherwise start the unit at once.
    u->mModeFlags |= uEffect2D::MODE_SCHEDULER;
    u->setResource(load(e2d({{}})));
    EXPECT_FALSE(u->isStarted());
    u->move();
    EXPECT_TRUE(u->isStarted());
    u->mLifeFrame = u->mLifeCount = 2;
    u->setEndType(1);
    u->update();  // first frame: one step
    EXPECT_FALSE(u->isSleep());
    u->update();
    EXPECT_TRUE(u->isSleep());
    // The same end type 1 kills a unit without the scheduler flag, as EndRules shows.
    EXPECT_NE(u->getState(), cUnit::STATE_DYING);
}

TEST_F(Fx2dUnitTest, FirstFramePreRollsAndLaterFramesFollowTheRate) {
    uEffect2D* u = unit();
    u->mLoopFrame = 3;
    u->setResource(load(e2d({{1, 1, 16}})));
    u->update();
    // The first update runs all mLoopFrame steps at once; with one birth a step and no envelope,
    // three particles are alive after it.
    EXPECT_EQ(u->mFrameSteps, 3);
    EXPECT_EQ(u->mTimer, 3u);
    EXPECT_EQ(u->getEmitter(0)->mLiveCount, 3);
    // Fractions of a step carry over: the first update at this rate reaches 0.5 and takes no step,
    // the second reaches 1.0 and takes one.
    u->mDeltaTimeCoef = 0.5f;
    u->update();
    EXPECT_EQ(u->mFrameSteps, 0);
    u->update();
    EXPECT_EQ(u->mFrameSteps, 1);
    EXPECT_EQ(u->mTimer, 4u);
    // The owner drives the timer.
    u->mModeFlags |= uEffect2D::MODE_TIMER_CONTROL;
    // Two updates are needed here: at rate 0.5 a single one would leave the timer alone even
    // without the flag.
    u->update();
    u->update();
    EXPECT_EQ(u->mTimer, 4u);
    // A restart returns to the first frame with empty pools.
    u->restart();
    EXPECT_TRUE(u->mModeFlags & uEffect2D::MODE_FIRST_FRAME);
    EXPECT_EQ(u->getEmitter(0)->mpLiveHead, nullptr);
    EXPECT_EQ(u->mTimer, 0u);
}

TEST_F(Fx2dUnitTest, EndRules) {
    // End type 0 stops the emitters; with a finite envelope the particles
    // die out and the unit ends when no emitter is left.
    struct Case {
        u32 endType;
        bool endsAtLife;
    } cases[] = {{0, false}, {1, true}, {2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endType);
        uEffect2D* u = unit();
        u->setEndType(c.endType);
        u->mLifeFrame = u->mLifeCount = 2;
        u->setResource(load(e2d({{}})));
        u->update();
        EXPECT_EQ(u->getState(), cUnit::STATE_NEW);
        u->update();
        // The life of 2 runs out on this second update. With end type 0 the emitter finishes, but
        // the entry has no envelope, so its particle lives on and the unit does not end yet.
        EXPECT_EQ(u->getState() == cUnit::STATE_DYING, c.endsAtLife);
        if (c.endType == 0) {
            EXPECT_TRUE(u->getEmitter(0)->mState & cEffect2DEmitter::STATE_FINISHED);
        }
    }
}

TEST_F(Fx2dUnitTest, ParentIsFollowedUntilItEnds) {
    for (u32 endType : {0u, 1u}) {
        SCOPED_TRACE(endType);
        // The parent is gone after each pass while the unit lives until TearDown, so the update
        // after kill() must drop the link. The matrices are brought up to date by hand, as no unit
        // manager runs here.
        uCoord parent;
        parent.mPos = {4, 5, 6, 0};
        parent.updateLocalMatrix();
        parent.updateWorldMatrix();
        uEffect2D* u = unit();
        u->setEndType(endType);
        u->attachParent(&parent);
        EXPECT_TRUE(u->mModeFlags & uEffect2D::MODE_WORLD_POS);
        u->setResource(load(e2d({{}})));
        u->update();
        EXPECT_EQ(u->mPos.x, 4.0f);
        EXPECT_EQ(u->mPos.z, 6.0f);
        parent.kill();
        u->update();
        EXPECT_EQ(u->getParent(), nullptr);
        EXPECT_EQ(u->mPos.y, 5.0f);  // stays where it was
        EXPECT_EQ(u->getState() == cUnit::STATE_DYING, endType == 1);
        EXPECT_EQ((u->getEmitter(0)->mState & cEffect2DEmitter::STATE_FINISHED) != 0, endType == 0);
    }
}

TEST_F(Fx2dUnitTest, ParticleHooksAddTheEmitterOrigin) {
    uEffect2D* u = unit();
    u->mScreenPos[0] = 100;
    u->mScreenPos[1] = 50;
    u->setResource(load(e2d({{}})));
    // Gives birth to the particle that mpLiveHead points at below.
    u->update();
    cEffect2DEmitter& e = *u->getEmitter(0);
    cEffect2DParticle& p = *e.mpLiveHead;
    const f32 start[2] = {1, 2}, second[2] = {7, 8};
    f32 extra[4];
    u->placeNewParticle(e, p, extra, start, second);
    // Both position buffers get the same place, (101, 52), so a new particle starts with no
    // movement between its previous and current position.
    for (u32 b = 0; b < 2; ++b) {
        EXPECT_EQ(p.mPosition[b][0], e.mEmitterPos[0] + 1);
        EXPECT_EQ(p.mPosition[b][1], e.mEmitterPos[1] + 2);
    }
    // The second pair goes to the front of extra and the start pair behind it, so extra[3] is
    // start[1].
    EXPECT_EQ(extra[0], 7.0f);
    EXPECT_EQ(extra[3], 2.0f);
    const f32 source[4] = {0, 0, 3, 4};
    // The offset is read from elements 2 and 3 of the source, and only the current buffer moves: x
    // becomes 103 while the previous one stays at 101.
    EXPECT_TRUE(u->moveParticleTo(e, p, source));
    EXPECT_EQ(p.mPosition[p.current()][0], e.mEmitterPos[0] + 3);
    EXPECT_EQ(p.mPosition[p.previous()][0], e.mEmitterPos[0] + 1);
    // The header's offset (10, -4 in the emitter tests) is 0 here.
    EXPECT_EQ(e.mEmitterPos[0], 100.0f);
}

TEST_F(Fx2dUnitTest, ClearReturnsToTheCreatedState) {
    uEffect2D* u = unit();
    // Settings that differ from a new unit's, so the checks below can tell that clear() put them
    // back; mask 3 still lets the group 1 entry start.
    u->mGroupFlag = 3;
    u->setKillNo(4);
    u->setResource(load(e2d({{}})));
    ASSERT_TRUE(u->isStarted());
    u->clear();
    EXPECT_FALSE(u->isStarted());
    EXPECT_EQ(u->getResource(), nullptr);
    EXPECT_EQ(u->mGeneratorNum, 0);
    EXPECT_EQ(u->getKillNo(), 0u);
    EXPECT_EQ(u->mGroupFlag, 0xFFFFFFFFu);
    EXPECT_STREQ(u->getName(), "uEffect2D");
}

TEST_F(Fx2dUnitTest, DistanceFade) {
    // Alpha rises from 10 to 20, holds to 30 and falls to 50. At the rate of 0.5 full is 128, so
    // 15 gives (15 - 10) / 10 x 128 = 64 and 40 gives (50 - 40) / 20 x 128 = 64. Flag bit 0 turns
    // the fade on; 0x400 makes the near ramp and 0x800 the far ramp a plain cut to 0.
    const f32 fade[4] = {10, 20, 30, 50};
    struct Case {
        u16 flags;
        f32 d;
        s32 want;
    } cases[] = {
        {0, 0, 128}, {1, 10, 0}, {1, 15, 64},    {1, 20, 128},   {1, 30, 128},
        {1, 40, 64}, {1, 50, 0}, {0x401, 15, 0}, {0x801, 40, 0}, {0x801, 25, 128},
    };
    for (const Case& c : cases) {
        uEffect2D* u = unit();
        u->mAlphaRate = 0.5f;
        u->setResource(load(e2d({{}}, c.flags, fade)));
        EXPECT_EQ(u->fadeAt(c.d), c.want) << c.flags << " at " << c.d;
    }
}

}  // namespace

}  // namespace fx2d_unit_test
