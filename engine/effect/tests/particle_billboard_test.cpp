// Billboard particles end to end: an effect list built here with one
// billboard entry, played by an effect unit stepped frame by frame at the
// list's own rate, its particles' count, ages, positions and colours read
// back, and its quads recorded through the primitive system and executed
// on the null device. Also the pool, schedule, thinning and fade pieces of
// the generator base that the billboard runs on.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "engine/core/sResource.h"
#include "engine/effect/LinkLines.h"
#include "engine/effect/ParticleDrawOps.h"
#include "engine/effect/ParticleTrack.h"
#include "engine/effect/StrandKernels.h"
#include "engine/effect/cParticleGeneratorBillboard.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/effect/tests/particle_family_support.h"
#include "engine/render/texture/rTexture.h"
#include "testing/TempTree.h"

using namespace fxtest;

namespace {

// The parts of a billboard entry that the cases change.
struct ListDesc {
    u16 capacity = 16;
    u16 count = 1;
    u16 repeat = 2;
    u16 run = 3;
    u16 pause = 2;
    u32 options = 0;
    u32 appear = 1;  // fade in 0, hold 3, fade out 2
    u32 schedule = 0;
    u32 lite = 0;
    f32 speed = 1.0f;
    u8 shape = 0;
    u16 batch = 0;
    u32 type = 0;  // 20: the sized form
    f32 widthSpeed = 0.0f;
    u32 drawFlags = 1;
    // The fade switch and the fade settings block (at +0x1C0 of the
    // particle block, or none when fadeAt is 0).
    bool fadeSwitch = false;
    u16 fadeAt = 0x1C0;
    u32 fadeFlags = 0;
    f32 nearStart = 0.0f, nearEnd = 4.0f;
    // The base axis kind of the motion (2: +Y, 3: -Y) and, when the
    // restitution is not negative, a floor half a unit below the frame
    // that bounces the particles with a report.
    u32 axis = 2;
    f32 restitution = -1.0f;
};

class BillboardTest : public FamilyFixture {
protected:
    Bytes billboardList(const ListDesc& s) {
        EflBuilder b(1, 1);
        Bytes emitter(192);
        put32(emitter, 0, ~0u);
        put32(emitter, 4, ~0u);
        put32(emitter, 8, s.options);
        put16(emitter, 0x0C, s.capacity);
        emitter[15] = 1;
        put32(emitter, 16, 7);  // the seed
        put16(emitter, 0x48, s.count);
        put16(emitter, 0x4C, s.repeat);
        put16(emitter, 0x50, s.run);
        put16(emitter, 0x54, s.pause);
        putF(emitter, 0x40, 1.0f);  // emitter scale
        for (u32 at : {0x88u, 0x90u, 0x98u}) putF(emitter, at, 1.0f);  // shape scale
        emitter[0x78] = s.shape;
        putF(emitter, 0x60, 4.0f);  // box half size along X
        put16(emitter, 0xA0, s.batch);
        Bytes p(0x200);
        put32(p, 4, s.drawFlags);  // 1: a depth key per quad
        if (s.fadeSwitch) put16(p, 2, 1);
        put16(p, 0x3E, s.fadeAt);
        put32(p, 0x1C0, s.fadeFlags);
        putF(p, 0x1C0 + 16, s.nearStart);
        putF(p, 0x1C0 + 20, s.nearEnd);
        putF(p, 0x1C0 + 24, 100.0f);  // far start and end
        putF(p, 0x1C0 + 28, 200.0f);
        put32(p, 0x0C, 5);
        p[3] = 6;  // blend kind
        putF(p, 0x20, 1.0f);  // vertex value
        putF(p, 0x28, 2.0f);  // size
        put32(p, 0x48, 0xFF204060u);
        put32(p, 0x4C, 0xFF204060u);
        putText(p, 112, "fx\\tex");
        putText(p, 304, "fx\\anim");
        putF(p, 0x178, 0.25f);  // spin
        putF(p, 0x190, 1.0f);  // no spin damping
        putF(p, 0x180, 2.0f);  // extra value
        putF(p, 0x188, 0.5f);  // and its speed
        if (s.type == 20) {
            putF(p, 0x180, 300.0f);  // width
            putF(p, 0x188, s.widthSpeed);
            putF(p, 0x190, 40.0f);  // height
            putF(p, 0x1A0, 0.5f);  // pivot fractions
            putF(p, 0x1A4, 0.25f);
        }
        Bytes c(20);
        put16(c, 4, 3);  // hold
        put16(c, 8, 2);  // fade out
        Bytes d(0x50);
        put32(d, 4, s.axis << 4);
        putF(d, 0x28, s.speed);
        putF(d, 0x40, 1.0f);  // speed factor per step
        if (s.restitution >= 0.0f) {
            d.resize(0x124);
            put16(d, 6, 0x100);
            put32(d, 0x100, 0x4000u | 0x2000u);  // floor plane, bounces reported
            putF(d, 0x110, s.restitution);
            put16(d, 0x118, 3);  // bounces
            putF(d, 0x120, -0.5f);
        }
        const u32 e = b.block(emitter), pb = b.block(p), cb = b.block(c), db = b.block(d);
        b.entry(0, word(e, 0), word(pb, s.type), word(cb, (s.appear << 4) | s.schedule), word(db, 2) | (s.lite << 4));
        return b.file(0x100, 60.0f);
    }

    // An effect unit at (0, 0, 0.5) in the unit manager, its list built.
    uEffect* play(const ListDesc& s) {
        rEffectList* l = list(billboardList(s));
        EXPECT_EQ(l->getEntry(0)->mMissingFlags & rEffectList::kIncompleteMask, 0u);
        auto* e = new uEffect();
        e->setDrawMode(1);
        for (f32& t : e->mTransparency) t = 1.0f;
        EXPECT_TRUE(mUnits->addUnit(0, e, 0));
        EXPECT_TRUE(e->startFree(l, ~0u, ~0u, {0, 0, 0, 1}, {0, 0, 0.5f, 0}, 0));
        // The unit manager makes it active (and steps nothing without a
        // main system's frame time).
        mUnits->update();
        EXPECT_EQ(e->getState(), cUnit::STATE_ACTIVE);
        return e;
    }
    // One game frame of the effect: the move pass, then the last pass.
    static void frame(uEffect* e) {
        e->move();
        e->movePassC();
        e->movePassB();
    }
    static cBillboardGeneratorBase* billboard(uEffect* e) {
        return static_cast<cBillboardGeneratorBase*>(e->getGenerators());
    }
    static std::vector<const cParticleGeneratorBillboard::Particle*> live(const cParticleGenerator* g) {
        std::vector<const cParticleGeneratorBillboard::Particle*> out;
        for (const ParticleRecord* p = g->mpFirst; p; p = p->mpNext)
            out.push_back(static_cast<const cParticleGeneratorBillboard::Particle*>(p));
        return out;
    }
};

// Births at steps 1-3 and 6-8 (runs of three, a pause of two, two runs);
// each particle holds for three steps and fades over two: alive after its
// birth step and the three after. The last death ends the generator and
// the effect.
TEST_F(BillboardTest, RunsPausesAndFadesOverTheSteps) {
    uEffect* e = play(ListDesc{});
    cBillboardGeneratorBase* g = billboard(e);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(std::string(g->getDTI()->getName()), "cParticleGeneratorBillboard");
    const u32 expected[] = {1, 2, 3, 3, 2, 2, 2, 3, 3, 2, 1};
    for (u32 step = 1; step <= 11; ++step) {
        SCOPED_TRACE(step);
        frame(e);
        ASSERT_EQ(e->mFrameSteps, 1u);
        const auto ps = live(g);
        ASSERT_EQ(ps.size(), expected[step - 1]);
        EXPECT_EQ(g->mLiveCount, expected[step - 1]);
        // Oldest first; each rises one unit a step from the emitter, and
        // spins and raises its extra value from its birth step on.
        for (const auto* p : ps) {
            const VxVector4& at = p->mPos[p->current()];
            EXPECT_FLOAT_EQ(at.y, static_cast<f32>(p->mAge)) << p->mSerial;
            EXPECT_FLOAT_EQ(at.x, 0.0f);
            EXPECT_FLOAT_EQ(at.z, 0.5f);
            EXPECT_FLOAT_EQ(p->mPos[p->previous()].y, static_cast<f32>(p->mAge - 1));
            // Full alpha while held, half on the first fade step.
            const u32 alpha = p->mColor[p->current()] >> 24;
            EXPECT_EQ(alpha, p->mAge == 4 ? 0x7Fu : 0xFFu) << p->mSerial;
            EXPECT_EQ(p->mColor[p->current()] & 0xFFFFFFu, 0x204060u);
            EXPECT_FLOAT_EQ(p->mQuadRow[p->current()][0], 2.0f);
            EXPECT_EQ(p->mDrawState, 6u << 5);  // the block's blend kind
            EXPECT_FLOAT_EQ(p->mQuadRow[p->current()][1], 0.25f * static_cast<f32>(p->mAge));
            EXPECT_FLOAT_EQ(p->mQuadRow[p->current()][2], 2.0f + 0.5f * static_cast<f32>(p->mAge));
        }
    }
    EXPECT_EQ(g->mSpawned, 6u);
    EXPECT_EQ(g->mCycles, 6u);
    EXPECT_EQ(g->mEmitState, 5u);
    frame(e);
    EXPECT_EQ(e->getState(), cUnit::STATE_DYING);
}

TEST_F(BillboardTest, QuadsAreRecordedAndDrawnOnTheDevice) {
    ListDesc s;
    s.count = 2;
    uEffect* e = play(s);
    frame(e);
    frame(e);
    cBillboardGeneratorBase* g = billboard(e);
    ASSERT_EQ(g->mLiveCount, 4u);
    ASSERT_EQ(e->mTimeInterpolationRate, 0.0f);
    const Frame f = drawFrame(0);
    EXPECT_EQ(g->getDrawnNum(), 4u);
    // Four strips of four vertices, one batch.
    EXPECT_EQ(f.indices(), 4u * 5u);
    ASSERT_EQ(f.draws.size(), 1u);
    const std::vector<u8> v = vertexBytes(f.draws[0], 16);
    ASSERT_EQ(v.size(), 16u * 32u);
    // Every quad: four vertices at one centre, the corners of a 32 x 16
    // rectangle, the size 2 in 8.8, the extra value and the vertex value.
    u32 ages[2] = {};
    for (u32 q = 0; q < 4; ++q) {
        const u8* quad = v.data() + q * 128;
        f32 centre[3];
        std::memcpy(centre, quad, 12);
        for (u32 k = 0; k < 4; ++k) {
            const u8* vx = quad + k * 32;
            f32 pos[3];
            std::memcpy(pos, vx, 12);
            EXPECT_EQ(std::memcmp(pos, centre, 12), 0);
            EXPECT_EQ(readLE32(vx + 12), 0xFF204060u);
            const u16 uv[4][2] = {{0, 0}, {32, 0}, {0, 16}, {32, 16}};
            EXPECT_EQ(readLE16(vx + 16), uv[k][0]);
            EXPECT_EQ(readLE16(vx + 18), uv[k][1]);
            EXPECT_EQ(readLE16(vx + 20), 5u + 0x8000u);
            EXPECT_EQ(readLE16(vx + 22), 256u);
            EXPECT_EQ(readLE16(vx + 24), 512u);
            const s8 corner[4][2] = {{-4, 2}, {4, 2}, {-4, -2}, {4, -2}};
            EXPECT_EQ(static_cast<s8>(vx[28]), corner[k][0]);
            EXPECT_EQ(static_cast<s8>(vx[29]), corner[k][1]);
            EXPECT_EQ(static_cast<s8>(vx[31]), -128);
        }
        EXPECT_FLOAT_EQ(centre[2], 0.5f);
        // Whole steps leave the effect's blend fraction at 0: a quad shows
        // its particle's previous step (one and two steps old: y 0 and 1).
        const u32 y = static_cast<u32>(centre[1]);
        ASSERT_TRUE(y == 0 || y == 1);
        ++ages[y];
        EXPECT_EQ(quad[30], static_cast<u8>((2.0f + 0.5f * static_cast<f32>(y)) * 16.0f));
        EXPECT_EQ(readLE16(quad + 26), static_cast<u16>(static_cast<s32>(0.25f * static_cast<f32>(y) * 651.8986f)));
    }
    EXPECT_EQ(ages[0], 2u);
    EXPECT_EQ(ages[1], 2u);
    // Half a step: positions halfway between the two steps.
    e->mTimeInterpolationRate = 0.5f;
    e->mTimeInterpolationFix = 128;
    g->preStep();
    const Frame half = drawFrame(0);
    ASSERT_EQ(half.draws.size(), 1u);
    const std::vector<u8> hv = vertexBytes(half.draws[0], 16);
    ASSERT_EQ(hv.size(), 16u * 32u);
    for (u32 q = 0; q < 4; ++q) {
        f32 y;
        std::memcpy(&y, hv.data() + q * 128 + 4, 4);
        EXPECT_TRUE(y == 0.5f || y == 1.5f) << y;
    }
    // A transparent effect draws nothing.
    for (f32& t : e->mTransparency) t = 0.001f;
    EXPECT_TRUE(drawFrame(0).of(Call::DrawIndexed).empty());
}

TEST_F(BillboardTest, BirthsSpreadOverTheEmitterShape) {
    ListDesc s;
    s.count = 3;
    s.shape = 1;
    s.batch = 2;
    s.speed = 0.0f;
    uEffect* e = play(s);
    frame(e);
    std::vector<f32> xs;
    for (const auto* p : live(billboard(e))) xs.push_back(p->mPos[p->current()].x);
    EXPECT_EQ(xs, (std::vector<f32>{-4.0f, 0.0f, 4.0f}));
}

TEST_F(BillboardTest, ABounceDampsTheSpinByTheRestitution) {
    struct Case {
        const char* name;
        f32 restitution;
        f32 spins[3];  // the angle's change in the three steps after the bounce
    } cases[] = {
        {"no floor", -1.0f, {0.25f, 0.25f, 0.25f}},
        {"half back from the floor, once", 0.5f, {0.125f, 0.125f, 0.125f}},
        {"stopped dead", 0.0f, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListDesc s;
        s.count = 1;
        s.run = 1;
        s.repeat = 1;
        s.axis = 3;  // down, through the floor in the birth frame's step
        s.restitution = c.restitution;
        uEffect* e = play(s);
        frame(e);
        const auto* p = live(billboard(e)).at(0);
        f32 angle = p->mQuadRow[p->current()][1];
        for (f32 spin : c.spins) {
            frame(e);
            const f32 now = p->mQuadRow[p->current()][1];
            EXPECT_NEAR(now - angle, spin, 1e-6f);
            angle = now;
        }
        for (f32& t : e->mTransparency) t = 0.0f;
    }
}

TEST_F(BillboardTest, SizedQuadsCarryTheirWidthHeightAndPivot) {
    ListDesc s;
    s.type = 20;
    s.widthSpeed = -100.0f;
    uEffect* e = play(s);
    auto* g = static_cast<cParticleGeneratorSizeBillboard*>(e->getGenerators());
    EXPECT_EQ(std::string(g->getDTI()->getName()), "cParticleGeneratorSizeBillboard");
    frame(e);
    const auto* p = static_cast<const cParticleGeneratorSizeBillboard::SizeParticle*>(g->mpFirst);
    ASSERT_NE(p, nullptr);
    // Born at 300 wide and stepped once: 200; the pivot follows.
    EXPECT_FLOAT_EQ(p->mSizeRow[p->current()][2], 200.0f);
    EXPECT_FLOAT_EQ(p->mSizeRow[p->current()][0], 100.0f);
    EXPECT_FLOAT_EQ(p->mSizeRow[p->current()][3], 40.0f);
    EXPECT_FLOAT_EQ(p->mSizeRow[p->current()][1], 10.0f);
    // The draw shows the previous step: 300 wide, corners -150 and +150
    // (in sixteenths of a unit).
    const Frame f = drawFrame(0);
    ASSERT_EQ(f.draws.size(), 1u);
    const std::vector<u8> v = vertexBytes(f.draws[0], 4);
    ASSERT_EQ(v.size(), 128u);
    EXPECT_EQ(static_cast<s16>(readLE16(v.data() + 26)), -150 * 16);
    EXPECT_EQ(static_cast<s16>(readLE16(v.data() + 32 + 26)), 150 * 16);
    EXPECT_EQ(static_cast<s16>(readLE16(v.data() + 28)), 20 * 16);
    EXPECT_EQ(static_cast<s16>(readLE16(v.data() + 64 + 28)), -20 * 16);
    EXPECT_EQ(static_cast<s16>(readLE16(v.data() + 30)), -128);
    // Two more steps drive the width through 100 to 0: the first particle
    // dies when its width reaches 0.
    frame(e);
    const u16 first = p->mSerial;
    frame(e);
    for (const ParticleRecord* r = g->mpFirst; r; r = r->mpNext) EXPECT_NE(r->mSerial, first);
}

TEST_F(BillboardTest, SizedPivotMode) {
    ListDesc s;
    s.type = 20;
    s.drawFlags = 1 | (1u << 16);
    uEffect* e = play(s);
    frame(e);
    const Frame f = drawFrame(0);
    ASSERT_EQ(f.draws.size(), 1u);
    const std::vector<u8> v = vertexBytes(f.draws[0], 4);
    ASSERT_EQ(v.size(), 128u);
    // Pivot (150, 10) of 300 x 40: left -150, right 150, top 10, bottom -30.
    EXPECT_EQ(static_cast<s16>(readLE16(v.data() + 26)), -150 * 16);
    EXPECT_EQ(static_cast<s16>(readLE16(v.data() + 32 + 26)), 150 * 16);
    EXPECT_EQ(static_cast<s16>(readLE16(v.data() + 28)), 10 * 16);
    EXPECT_EQ(static_cast<s16>(readLE16(v.data() + 64 + 28)), -30 * 16);
}

TEST_F(BillboardTest, FullPoolAndTheLiteForm) {
    ListDesc s;
    s.capacity = 3;
    s.count = 2;
    s.run = 10;
    uEffect* e = play(s);
    cBillboardGeneratorBase* g = billboard(e);
    frame(e);
    frame(e);  // four due, three slots
    EXPECT_EQ(g->mLiveCount, 3u);
    EXPECT_EQ(g->mSpawned, 3u);
    EXPECT_EQ(g->mCycles, 2u);

    s.lite = 1;
    uEffect* lite = play(s);
    auto* lg = billboard(lite);
    EXPECT_EQ(std::string(lg->getDTI()->getName()), "cParticleGeneratorLiteBillboard");
    frame(lite);
    const auto* p = static_cast<const cParticleGeneratorBillboard::Particle*>(lg->mpFirst);
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->mQuadRow[p->current()][2], 1.0f);  // no extra value of its own
}

TEST_F(BillboardTest, StopCutsWithTheOptionAndLoopRestarts) {
    // A finished effect stops emitting; with the cut option the held
    // particles go straight to their fade.
    ListDesc s;
    s.options = cParticleGenerator::OPTION_CUT_ON_STOP;
    s.run = 10;
    uEffect* e = play(s);
    cBillboardGeneratorBase* g = billboard(e);
    frame(e);
    frame(e);
    e->finish();
    frame(e);
    EXPECT_EQ(g->mEmitState, 5u);
    EXPECT_EQ(g->mSpawned, 2u);
    for (const auto* p : live(g)) EXPECT_EQ(p->mColor[p->current()] >> 24, 0xFFu);
    frame(e);  // fading: counter 1 of 2
    for (const auto* p : live(g)) EXPECT_EQ(p->mColor[p->current()] >> 24, 0x7Fu);
    frame(e);
    EXPECT_EQ(g->mLiveCount, 0u);
    frame(e);
    EXPECT_EQ(e->getState(), cUnit::STATE_DYING);

    // One-shot with the loop option: one particle, the restart delay (0),
    // then the next.
    ListDesc one;
    one.schedule = 1;
    one.options = cParticleGenerator::OPTION_LOOP;
    uEffect* o = play(one);
    cBillboardGeneratorBase* og = billboard(o);
    const u32 spawned[] = {1, 1, 2, 2, 3};
    for (u32 step = 0; step < 5; ++step) {
        frame(o);
        EXPECT_EQ(og->mSpawned, spawned[step]) << step;
    }
}

// ---- Pieces of the generator base ----

class TestPool : public cParticleGenerator {
public:
    TestPool(u16 capacity) {
        mMaxCount = capacity;
        EXPECT_TRUE(setupPool(sizeof(ParticleRecord), 0));
        EXPECT_TRUE(allocatePool());
    }
};

TEST(ParticlePoolTest, TakeAndReleaseKeepBothLists) {
    TestPool g(3);
    ParticleRecord* a = g.takeParticle(10);
    ParticleRecord* b = g.takeParticle(11);
    ParticleRecord* c = g.takeParticle(12);
    EXPECT_EQ(g.takeParticle(13), nullptr);
    EXPECT_EQ(a->mIndex, 0u);
    EXPECT_EQ(c->mIndex, 2u);
    EXPECT_EQ(b->mSerial, 11u);
    EXPECT_EQ(a->mBufferSelect, ParticleRecord::SELECT_PREVIOUS | ParticleRecord::SELECT_DRAWN);
    EXPECT_EQ(g.releaseParticle(b), c);
    EXPECT_EQ(a->mpNext, c);
    EXPECT_EQ(c->mpPrev, a);
    EXPECT_EQ(g.mpFreeFirst, b);
    EXPECT_EQ(g.releaseParticle(c), nullptr);
    EXPECT_EQ(g.mpLast, a);
    EXPECT_EQ(g.releaseParticle(a), nullptr);
    EXPECT_EQ(g.mpFirst, nullptr);
    EXPECT_EQ(g.mpLast, nullptr);
    EXPECT_EQ(g.mpFreeLast, a);
    // Released records come back in release order.
    EXPECT_EQ(g.takeParticle(0), b);
    EXPECT_EQ(g.takeParticle(0), c);
    EXPECT_EQ(g.takeParticle(0), a);
}

TEST(ParticlePoolTest, PoolSizesAndRecordStrides) {
    cParticleGenerator::DTI.getName();
    TestPool g(4);
    EXPECT_FALSE(g.setupPool(0, 0));
    g.mMode = (2u << 16) | (7u << 12);  // damped motion, four-key appear
    ASSERT_TRUE(g.setupPool(1, 1));
    EXPECT_EQ(g.mRecordSize, 16u);
    EXPECT_EQ(g.mRecordStride, 32u);
    EXPECT_EQ(g.mMotionStride, 96u);
    EXPECT_EQ(g.mAppearStride, 48u);
    EXPECT_EQ(g.mMotionOffset, 4u * 32u);
    EXPECT_EQ(g.mAppearOffset, 4u * 32u + 4u * 96u);
    EXPECT_EQ(g.mPoolSize, 4u * (32u + 96u + 48u));
}

// The motion record bytes by particle kind, and the point-block bytes by
// point count, point kind and link layout.
TEST(ParticlePoolTest, RecordAndTrailBufferSizes) {
    const u16 records[16] = {64, 112, 96, 144, 112, 144, 128, 64, 160, 0, 0, 0, 0, 0, 0, 0};
    for (u32 kind = 0; kind < 16; ++kind) EXPECT_EQ(particleRecordSize(kind), records[kind]) << kind;
    const u32 link = (u32{sizeof(LinkLines::LinkRecord)} + 15u) & ~15u;
    struct Case {
        u32 count, type, subKind, bytes;
    } cases[] = {
        {0, 1, 0, 0},
        {0, 5, 0, 0},
        {0, 9, 0, 0},
        {4, 0, 0, 192},  // three arrays
        {4, 9, 0, 192},
        {4, 1, 0, 224},  // two arrays and the figure's 96
        {4, 2, 0, 240},  // three arrays and the chain's 48
        {4, 3, 0, 128 + strandRecordBytes(4)},
        {4, 4, 0, 192},  // two arrays and the swing's 64
        {4, 5, 0, link},
        {4, 5, 3, link},
        {4, 5, 4, 0},
        {4, 6, 0, 336},  // three arrays and the moving figure's 144
        {1, 6, 0, 192},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cParticleGenerator::trailBufferSize(c.count, c.type, c.subKind), c.bytes)
            << c.count << " " << c.type << " " << c.subKind;
}

TEST(ParticlePoolTest, EmitShapes) {
    TestPool g(1);
    // A box row of four spreads over five points and wraps.
    const f32 box[6] = {4, 0, 0, 0, 0, 0};
    const f32 xs[] = {-4, -2, 0, 2, 4, -4};
    for (u32 i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(g.computeEmitShapeOffset(i, 1, 4, box).x, xs[i]) << i;
    // A ring of four about Z: the quarter angles, no repeat of the seam.
    const f32 ring[6] = {3, 0, 3, 0, 0, 0};
    const f32 rx[] = {3, 0, -3, 0}, ry[] = {0, 3, 0, -3};
    for (u32 i = 0; i < 4; ++i) {
        const VxVector4 o = g.computeEmitShapeOffset(i, 6, 4, ring);
        EXPECT_NEAR(o.x, rx[i], 1e-5f) << i;
        EXPECT_NEAR(o.y, ry[i], 1e-5f) << i;
        EXPECT_EQ(o.z, 0.0f);
    }
    // Without extras every sphere point lies on the ellipsoid of the radii.
    const f32 sphere[6] = {2, 0, 3, 0, 4, 0};
    for (u32 i = 0; i < 20; ++i) {
        const VxVector4 o = g.computeEmitShapeOffset(i, 7, 0, sphere);
        EXPECT_NEAR(o.x * o.x / 4.0f + o.y * o.y / 9.0f + o.z * o.z / 16.0f, 1.0f, 2e-3f) << i;
    }
    // Kinds without a shape, and the shape scale.
    EXPECT_EQ(g.computeEmitShapeOffset(0, 9, 4, box).x, 0.0f);
    g.mShapeScale = {0.5f, 1, 1, 0};
    EXPECT_FLOAT_EQ(g.computeEmitShapeOffset(0, 1, 4, box).x, -2.0f);
}

TEST(ParticlePoolTest, CurveEnvelope) {
    TestPool g(1);
    auto block = [](bool loop) {
        Bytes c(40);
        putF(c, 4, 0.25f);
        putF(c, 8, 0.5f);
        put32(c, 12, loop ? 1u : 0u);
        for (u32 k = 0; k < 3; ++k) putF(c, 16 + 4 * k, 1.0f);  // y3 = 0
        put16(c, 32, 4);  // cycle
        put16(c, 36, 2);  // fade-out
        return c;
    };
    g.mMode = (7u << 12) | cParticleGenerator::MODE_HOLD;
    // Without the loop: full until the curve's end, dead at its 0.
    Bytes plain = block(false);
    g.mpSubParam = plain.data();
    cParticleGenerator::AppearCurve a{};
    g.initAppearCurve(&a);
    EXPECT_EQ(a.mAlpha, 1.0f);
    EXPECT_TRUE(g.stepAppearCurve(&a));
    EXPECT_TRUE(g.stepAppearCurve(&a));
    EXPECT_TRUE(g.stepAppearCurve(&a));
    EXPECT_FALSE(g.stepAppearCurve(&a));  // phase 4 of 4: y3 = 0
    // Looping: the phase wraps and the particle lives on, until the hold
    // ends: then a fade over two steps.
    Bytes loop = block(true);
    g.mpSubParam = loop.data();
    g.initAppearCurve(&a);
    for (int i = 0; i < 9; ++i) EXPECT_TRUE(g.stepAppearCurve(&a)) << i;
    EXPECT_EQ(a.mPhase, 1u);
    g.mMode &= ~cParticleGenerator::MODE_HOLD;
    EXPECT_TRUE(g.stepAppearCurve(&a));
    EXPECT_FLOAT_EQ(a.mAlpha, 0.5f);
    EXPECT_FALSE(g.stepAppearCurve(&a));
}

// Life kinds 3 and 4: the alpha follows a scalar track at the particle's
// age (evaluated each step, or once at birth), and fades out over block
// C's frames once the particle stops holding.
TEST(ParticlePoolTest, TrackEnvelope) {
    TestPool g(1);
    // A track at +16 of the particle block: 0.5 at age 0 to `last` at 4.
    auto particleBlock = [](u32 header, f32 last) {
        Bytes b(48);
        put32(b, 16, header | 2u);
        putF(b, 24, 0.5f);
        put32(b, 32, 4);
        putF(b, 36, last);
        return b;
    };
    Bytes c(8);
    put16(c, 0, 2);  // fade-out over two frames
    put32(c, 4, 16);
    g.mpSubParam = c.data();
    struct Case {
        const char* name;
        u32 header;
        f32 last;
        f32 alphas[4];  // at birth and ages 2, 4 and 6 while holding (-1: the track's own value)
        u32 deadAt;  // the age of the step that ends it (0: none of these)
    } cases[] = {
        {"live track", 0, 1.0f, {0.5f, 0.75f, 1.0f, 1.0f}, 0},
        {"evaluated at birth only", ParticleTrack::EVALUATE_ONCE, 1.0f, {0.5f, 0.5f, 0.5f, 0.5f}, 0},
        {"ends at 0: dead at its last key", 0, 0.0f, {0.5f, 0.25f, 0.0f, 0.0f}, 4},
        {"a looping track lives on", ParticleTrack::LOOP, 0.0f, {0.5f, -1.0f, -1.0f, -1.0f}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Bytes P = particleBlock(k.header, k.last);
        g.mpParticleParam = P.data();
        g.mpBodyEnd = P.data() + P.size();
        g.mMode = (3u << 12) | cParticleGenerator::MODE_HOLD;
        ParticleRecord p{};
        cParticleGenerator::AppearTrack a{};
        g.initAppearTrack(&p, &a);
        EXPECT_FLOAT_EQ(a.mAlpha, k.alphas[0]);
        for (u32 i = 1; i < 4; ++i) {
            p.mAge = 2 * i;
            const bool alive = g.stepAppearTrack(&p, &a);
            EXPECT_EQ(alive, p.mAge != k.deadAt) << p.mAge;
            if (!alive) break;
            const f32 want =
                k.alphas[i] >= 0.0f ? k.alphas[i] : ParticleTrack::evaluateScalarTrack(P.data() + 16, p.mAge, 0.0f);
            EXPECT_FLOAT_EQ(a.mAlpha, want) << p.mAge;
        }
    }
    // Stopping: half the track's value, then dead.
    Bytes P = particleBlock(0, 1.0f);
    g.mpParticleParam = P.data();
    g.mpBodyEnd = P.data() + P.size();
    ParticleRecord p{};
    cParticleGenerator::AppearTrack a{};
    g.initAppearTrack(&p, &a);
    g.mMode &= ~cParticleGenerator::MODE_HOLD;
    p.mAge = 4;
    EXPECT_TRUE(g.stepAppearTrack(&p, &a));
    EXPECT_FLOAT_EQ(a.mAlpha, 0.5f);
    EXPECT_FALSE(g.stepAppearTrack(&p, &a));
    // Without a track: alpha 0, and dead at the first step.
    put32(c, 4, 0);
    g.mMode |= cParticleGenerator::MODE_HOLD;
    g.initAppearTrack(&p, &a);
    EXPECT_EQ(a.mAlpha, 0.0f);
    EXPECT_FALSE(g.stepAppearTrack(&p, &a));
}

TEST(ParticlePoolTest, QualityThinning) {
    struct Case {
        u8 quality;
        std::vector<u32> due, out;
    } cases[] = {
        {0, {1, 1, 1, 1}, {1, 0, 0, 1}}, {0, {6, 6, 6}, {1, 3, 1}}, {1, {3, 3}, {1, 2}},
        {1, {1, 1, 1}, {1, 0, 1}},       {2, {5, 0}, {5, 0}},
    };
    for (const Case& c : cases) {
        TestPool g(1);
        g.mQuality = c.quality;
        for (size_t i = 0; i < c.due.size(); ++i)
            EXPECT_EQ(g.thinEmitCount(c.due[i]), c.out[i]) << int(c.quality) << " step " << i;
    }
}

TEST(ParticlePoolTest, StartColourPicksAndAppearFade) {
    TestPool g(1);
    g.mStartColorRange[0] = 0xFF000000u;
    g.mStartColorRange[1] = 0xFFFFFFFFu;
    EXPECT_EQ(g.pickEmitColor(), 0xFF000000u);  // mode 0: the low colour
    g.mDrawFlags = 0x20;
    for (int i = 0; i < 20; ++i) {
        const u32 c = g.pickEmitColor();
        EXPECT_TRUE(c == 0xFF000000u || c == 0xFFFFFFFFu);
    }
    g.mDrawFlags = 0x1;
    const u32 mixed = g.pickEmitColor();
    EXPECT_EQ(mixed & 0xFF, (mixed >> 8) & 0xFF);  // one weight for all
    EXPECT_EQ(cParticleGenerator::applyAppearFade(0x80123456u, 0.5f), 0x40123456u);
    EXPECT_EQ(cParticleGenerator::applyAppearFade(0x80123456u, 3.0f), 0xFF123456u);
}

TEST(ParticlePoolTest, FadeEnvelope) {
    TestPool g(1);
    Bytes c(20);
    put16(c, 0, 3);  // fade in 3
    g.mpSubParam = c.data();
    g.mMode = 1u << 12;
    cParticleGenerator::AppearFade a{};
    g.initAppearFade(&a);
    std::vector<f32> alphas{a.mAlpha};
    while (g.stepAppearFade(&a)) alphas.push_back(a.mAlpha);
    // 0.25, 0.5, 0.75, 1, then no hold and no fade-out.
    EXPECT_EQ(alphas, (std::vector<f32>{0.25f, 0.5f, 0.75f, 1.0f}));
    // All zero: fade-out with counter 1, dead on the next step.
    Bytes zero(20);
    g.mpSubParam = zero.data();
    g.initAppearFade(&a);
    EXPECT_EQ(a.mState, 3u);
    EXPECT_EQ(a.mCounter, 1u);
    EXPECT_FALSE(g.stepAppearFade(&a));
    // Held until stopped: stays until the hold is taken off.
    g.mMode |= cParticleGenerator::MODE_HOLD;
    g.initAppearFade(&a);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(g.stepAppearFade(&a));
    g.mMode &= ~cParticleGenerator::MODE_HOLD;
    EXPECT_TRUE(g.stepAppearFade(&a));  // no fade-out: this step's alpha once more
    EXPECT_FALSE(g.stepAppearFade(&a));
}

}  // namespace

namespace {

// The continuous schedule over a manager block of its own: runs, pauses,
// repeats and the run-length progressions.
class ScheduleTest : public ::testing::Test {
protected:
    struct Block {
        u16 count = 1, repeat = 0, run = 0, runRange = 0, pause = 0;
        f32 progression = 0.0f;
    };
    void SetUp() override { mFx = std::make_unique<sEffect>(); }
    // Steps until `steps` are done; answers the emitting run lengths seen.
    std::vector<u32> runs(const Block& b, u32 steps) {
        mBlock.assign(192, 0);
        put16(mBlock, 0x48, b.count);
        put16(mBlock, 0x4C, b.repeat);
        put16(mBlock, 0x50, b.run);
        put16(mBlock, 0x52, b.runRange);
        put16(mBlock, 0x54, b.pause);
        putF(mBlock, 0x58, b.progression);
        TestPool g(1);
        g.mpManagerParam = mBlock.data();
        g.resetEmission();
        std::vector<u32> out;
        u32 run = 0;
        for (u32 i = 0; i < steps; ++i) {
            if (g.scheduleContinuous()) {
                ++run;
            } else if (run) {
                out.push_back(run);
                run = 0;
            }
            // A pause of 0 joins runs: count the run ends by state.
            if (g.mEmitState == 2 && run) {
                out.push_back(run);
                run = 0;
            }
        }
        mState = g.mEmitState;
        mEnded = (g.mRunFlags & cParticleGenerator::RUN_END) != 0;
        return out;
    }
    std::unique_ptr<sEffect> mFx;
    Bytes mBlock;
    u8 mState = 0;
    bool mEnded = false;
};

TEST_F(ScheduleTest, RunsRepeatsAndProgressions) {
    // Three steps, a pause of two, three more, then the end.
    EXPECT_EQ(runs({1, 2, 3, 0, 2, 0.0f}, 12), (std::vector<u32>{3, 3}));
    EXPECT_EQ(mState, 5u);
    EXPECT_TRUE(mEnded);
    // Progression 1 over base 2, range 3: 2, 3, 4, 5, 5.
    EXPECT_EQ(runs({1, 0, 2, 3, 0, 1.0f}, 19), (std::vector<u32>{2, 3, 4, 5, 5}));
    // Progression -1: 5, 4, 3, 2, 2.
    EXPECT_EQ(runs({1, 0, 2, 3, 0, -1.0f}, 16), (std::vector<u32>{5, 4, 3, 2, 2}));
    EXPECT_FALSE(mEnded);
}

TEST_F(ScheduleTest, ARunLengthOfZeroWrapsTheCounter) {
    const std::vector<u32> r = runs({1, 0, 0, 0, 0, 0.0f}, 70000);
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.front(), 65536u);
}

}  // namespace

namespace billboard_fade_test {

// The alpha byte of a quad's colour whose particle is `distance` from the
// eye, with a distance fade rising from 0 at the near start to 1 at the near
// end: the fade factor in 1/256 steps times the pass alpha (256), then the
// colour's alpha (255) times that.
u32 fadedAlpha(f32 distance, f32 nearStart, f32 nearEnd) {
    const f32 factor = distance <= nearStart ? 0.0f
        : distance >= nearEnd                ? 1.0f
                                             : (distance - nearStart) / (nearEnd - nearStart);
    const u32 fade = (256u * static_cast<u32>(factor * 256.0f)) >> 8;
    return (255u * fade) >> 8;
}

f32 distanceFrom(const f32 eye[3], const u8* vertex) {
    f32 p[3];
    std::memcpy(p, vertex, 12);
    const f32 d[3] = {p[0] - eye[0], p[1] - eye[1], p[2] - eye[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

}  // namespace billboard_fade_test

// The faded quads of both forms: one fade for the frame (the effect's
// position, 0.5 from the eye), one per particle (bit 2), or nothing without
// the fade settings block; the light form draws plain quads whatever its
// fade switch.
TEST_F(BillboardTest, FadedQuadsTakeTheFadeOfTheFrameOrOfEachParticle) {
    using billboard_fade_test::distanceFrom;
    using billboard_fade_test::fadedAlpha;
    constexpr u32 kDistance = 1u << 29, kPerParticle = 1u << 2;
    struct Case {
        const char* name;
        u32 type;
        u32 lite;
        u32 fadeFlags;
        u16 fadeAt;
        f32 nearStart;
        bool perParticle;  // expected: each quad by its own distance
        bool plain;  // expected: no fade at all
        u32 quads;
    };
    const Case cases[] = {
        {"frame fade", 0, 0, kDistance, 0x1C0, 0.0f, false, false, 2},
        {"per particle", 0, 0, kDistance | kPerParticle, 0x1C0, 0.0f, true, false, 2},
        {"sized, per particle", 20, 0, kDistance | kPerParticle, 0x1C0, 0.0f, true, false, 2},
        {"sized, frame fade", 20, 0, kDistance, 0x1C0, 0.0f, false, false, 2},
        // Nearer than the near start: the frame fades out and nothing draws.
        {"frame faded out", 0, 0, kDistance, 0x1C0, 1.0f, false, false, 0},
        {"per particle, the nearest out", 0, 0, kDistance | kPerParticle, 0x1C0, 1.0f, true, false, 1},
        {"no settings block", 0, 0, kDistance, 0, 0.0f, false, false, 0},
        {"light form", 0, 1, kDistance, 0x1C0, 0.0f, false, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListDesc s;
        s.count = 1;
        s.type = c.type;
        s.lite = c.lite;
        s.fadeSwitch = true;
        s.fadeFlags = c.fadeFlags;
        s.fadeAt = c.fadeAt;
        s.nearStart = c.nearStart;
        uEffect* e = play(s);
        frame(e);
        frame(e);
        auto* g = static_cast<cBillboardGeneratorBase*>(e->getGenerators());
        ASSERT_EQ(g->mLiveCount, 2u);
        const Frame f = drawFrame(0, e);
        EXPECT_EQ(g->getDrawnNum(), c.quads);
        if (c.quads == 0) {
            EXPECT_TRUE(f.of(Call::DrawIndexed).empty());
            continue;
        }
        ASSERT_EQ(f.draws.size(), 1u);
        const std::vector<u8> v = vertexBytes(f.draws[0], 4 * c.quads);
        ASSERT_EQ(v.size(), 128u * c.quads);
        const f32* eye = draw->getEyePosition();
        // The effect stands at (0, 0, 0.5).
        const f32 framePosition[3] = {0.0f, 0.0f, 0.5f};
        u8 frameVertex[12];
        std::memcpy(frameVertex, framePosition, 12);
        const f32 frameDistance = distanceFrom(eye, frameVertex);
        for (u32 q = 0; q < c.quads; ++q) {
            const u8* quad = v.data() + q * 128;
            const u32 alpha = readLE32(quad + 12) >> 24;
            const u32 want = c.plain ? 255u
                : c.perParticle      ? fadedAlpha(distanceFrom(eye, quad), c.nearStart, 4.0f)
                                     : fadedAlpha(frameDistance, c.nearStart, 4.0f);
            EXPECT_EQ(alpha, want) << "quad " << q;
            EXPECT_EQ(readLE32(quad + 12) & 0xFFFFFFu, 0x204060u);
        }
    }
}

// The quad's texture rectangle is the pattern nearest the blended pattern
// position, in the particle's own pattern row: with blending off the
// position truncated, with it on rounded to the nearer of the two steps'
// patterns; both forms.
TEST_F(BillboardTest, QuadsTakeThePatternOfTheirRowNearestTheBlendedPosition) {
    // Row 0: one 32 x 16 frame; row 1: frames (16, 8) 64 x 32 and (48, 24)
    // 16 x 64.
    Bytes anim(136);
    put32(anim, 0, 64);
    put16(anim, 4, 1);
    put32(anim, 32, 88);
    put16(anim, 36, 2);
    put16(anim, 64 + 4, 32);
    put16(anim, 64 + 6, 16);
    const u16 frames[2][4] = {{16, 8, 64, 32}, {48, 24, 16, 64}};
    for (u32 i = 0; i < 2; ++i)
        for (u32 k = 0; k < 4; ++k) put16(anim, 88 + 24 * i + 2 * k, frames[i][k]);
    ASSERT_TRUE(mTree.write("nativeDX11/fx/anim.ean", str(eanFile(anim, 0, 0))));
    struct Case {
        u32 type;
        u16 flags;  // pattern flags: bit 0 blend
        f32 previous, current;
        f32 blend;  // the effect's fraction between the steps
        u32 frame;  // expected frame of row 1
    };
    const Case cases[] = {
        {0, 0, 1.9f, 1.9f, 0.0f, 1},  // truncated: 1
        {0, 0, 0.6f, 0.6f, 0.0f, 0},  // truncated: 0
        {0, 1, 0.0f, 1.0f, 0.75f, 1},  // blended to 0.75: rounds to 1
        {0, 1, 0.0f, 1.0f, 0.25f, 0},  // 0.25: rounds to 0
        {20, 0, 1.2f, 1.2f, 0.0f, 1}, {20, 1, 0.0f, 1.0f, 0.75f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " flags " << c.flags << " at " << c.blend);
        ListDesc s;
        s.type = c.type;
        uEffect* e = play(s);
        frame(e);
        auto* g = static_cast<cBillboardGeneratorBase*>(e->getGenerators());
        ParticleRecord* r = g->mpFirst;
        ASSERT_NE(r, nullptr);
        ParticleDraw::PatternState state{c.flags, 1, 2, 1, 0.0f, 0.0f};
        if (c.type == 20) {
            auto* p = static_cast<cParticleGeneratorSizeBillboard::SizeParticle*>(r);
            std::memcpy(p->mPatternState, &state, sizeof state);
            p->mPatternPos[p->previous()] = c.previous;
            p->mPatternPos[p->current()] = c.current;
        } else {
            auto* p = static_cast<cParticleGeneratorBillboard::Particle*>(r);
            std::memcpy(p->mPatternState, &state, sizeof state);
            p->mQuadRow[p->previous()][3] = c.previous;
            p->mQuadRow[p->current()][3] = c.current;
        }
        e->mTimeInterpolationRate = c.blend;
        e->mTimeInterpolationFix = static_cast<u32>(c.blend * 256.0f);
        g->preStep();
        const Frame f = drawFrame(0, e);
        ASSERT_EQ(f.draws.size(), 1u);
        const std::vector<u8> v = vertexBytes(f.draws[0], 4);
        ASSERT_EQ(v.size(), 128u);
        const u16* want = frames[c.frame];
        // Top left and bottom right corners: the frame's origin and far
        // corner in texels.
        EXPECT_EQ(readLE16(v.data() + 16), want[0]);
        EXPECT_EQ(readLE16(v.data() + 18), want[1]);
        EXPECT_EQ(readLE16(v.data() + 96 + 16), want[0] + want[2]);
        EXPECT_EQ(readLE16(v.data() + 96 + 18), want[1] + want[3]);
    }
}
