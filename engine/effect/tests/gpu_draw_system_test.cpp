// The GPU particle system: pool sizes, reservations, the frame cycle, the
// emitter list and the emitters' slots, over the null device.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/effect/sGpuParticle.h"
#include "engine/render/device/Buffer.h"
#include "testing/DrawFixture.h"

namespace {

using Emitter = cGpuParticleEmitter;

// Checks the bookkeeping beneath the drawing: how a pool's memory is split, reserved and given
// back, and how slots and the emitter list change with it. A frame begin maps the current buffers,
// reservations then advance through them, and the frame end records the use, resets the slots and
// switches to the other buffer pair. Tests choose pool sizes that make the limits exact, and read
// the pool's and slots' fields directly.
class GpuParticleSystemTest : public drawtest::DrawFixture {
protected:
    void TearDown() override {
        delete mSystem;
        mSystem = nullptr;
        DrawFixture::TearDown();
    }
    // Call it once in a test: TearDown deletes only the system stored last.
    sGpuParticle* make(u32 v, u32 i) {
        mSystem = new sGpuParticle(v, i);
        return mSystem;
    }
    sGpuParticle* mSystem = nullptr;
};

TEST_F(GpuParticleSystemTest, MainSystemSizesSplitThePool) {
    sGpuParticle& s = *make(0x300000, 0x100000);
    // Of 3145728 bytes a third, 1048576, is temporary and two thirds are one shared buffer; the
    // total counts two such buffers. The index side splits the same way, rounded down.
    EXPECT_EQ(s.mVBSize, 2097152u);
    EXPECT_EQ(s.mIBSize, 699050u);
    EXPECT_EQ(s.mTotalVBSize, 4194304u);
    EXPECT_EQ(s.mTotalIBSize, 1398100u);
    EXPECT_EQ(s.mTempVBSize, 1048576u);
    EXPECT_EQ(s.mTempIBSize, 349525u);
    EXPECT_TRUE(s.mDrawParticle);
    EXPECT_FLOAT_EQ(s.mAlphaClip, 0.01f);
    EXPECT_EQ(s.mReductionDist, 100u);

    // Eight billboard slots of 1000 particles fit the temporary vertex
    // memory; the ninth fails and stays failed until the frame reset.
    s.beginFrame();
    Emitter* e[9];
    for (auto*& x : e) x = s.createEmitter(1000);
    // A slot of 1000 takes 128000 bytes. Eight make 1024000 of the 1048576 temporary bytes, and
    // the 24576 left cannot hold a ninth, although the shared buffer still has room.
    for (u32 k = 0; k < 8; ++k) ASSERT_EQ(e[k]->beginBatch(draw.get()), 0u) << k;
    EXPECT_EQ(s.getBufferPool()->mVBUsed, 8u * 128000u);
    EXPECT_EQ(s.getBufferPool()->mIBUsed, 8u * 10000u);
    EXPECT_EQ(s.getBufferPool()->mTempVBUsed, 8u * 128000u);
    EXPECT_EQ(e[8]->beginBatch(draw.get()), 1u);
    EXPECT_EQ(e[8]->mSlot[0].mState, Emitter::STATE_FAILED);
    EXPECT_EQ(e[8]->beginBatch(draw.get()), 1u);
    // An open slot refuses a second begin.
    EXPECT_EQ(e[0]->beginBatch(draw.get()), 1u);
    s.endFrame();
    EXPECT_EQ(e[8]->mSlot[0].mState, Emitter::STATE_IDLE);
}

TEST_F(GpuParticleSystemTest, ReservationsFitExactlyAndFailWithoutConsuming) {
    sGpuParticle& s = *make(300, 30);  // buffers 200 and 20, temporary 100 and 10
    s.beginFrame();
    // A value other than 0, so the check below shows that the offset was really written.
    u32 off = 7;
    ASSERT_NE(s.allocVertex(150, &off), nullptr);
    EXPECT_EQ(off, 0u);
    // 150 + 51 is one byte over the 200. The failure writes offset 0 but leaves the pool at 150,
    // so the remaining 50 can still be taken.
    EXPECT_EQ(s.allocVertex(51, &off), nullptr);
    EXPECT_EQ(off, 0u);
    EXPECT_EQ(s.getBufferPool()->mVBOffset, 150u);
    u8* at = s.allocVertex(50, &off);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(off, 150u);

    // A failed vertex side leaves the index outputs as they were.
    u8* v = nullptr;
    // A marker that is compared and never dereferenced.
    u8* ix = reinterpret_cast<u8*>(0x10);
    u32 vo = 1, io = 9;
    // The vertex buffer is full, so a single byte fails even though the index buffer is unused.
    // The vertex outputs are cleared.
    EXPECT_EQ(s.allocVertexIndex(&v, 1, &vo, &ix, 4, &io), 1u);
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(vo, 0u);
    EXPECT_EQ(ix, reinterpret_cast<u8*>(0x10));
    EXPECT_EQ(io, 9u);

    // Temporary memory: the exact rest, then nothing.
    u8* tv = nullptr;
    u8* ti = nullptr;
    EXPECT_EQ(s.allocTempVertexIndex(&tv, 100, &ti, 10), 0u);
    EXPECT_EQ(s.allocTempVertex(1), nullptr);
    EXPECT_EQ(s.getBufferPool()->mTempVBUsed, 100u);
    s.endFrame();
    EXPECT_EQ(s.mUsedVBSize, 200u);
    EXPECT_EQ(s.mUsedTempVBSize, 100u);
    EXPECT_EQ(s.mUsedTempIBSize, 10u);
}

TEST_F(GpuParticleSystemTest, BareSystemHasNoPool) {
    // Kept out of mSystem and deleted at the end of the test, so TearDown only deletes a null
    // pointer.
    auto* bare = new sGpuParticle();
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->getBufferPool(), nullptr);
    EXPECT_FALSE(bare->mDrawParticle);
    // Without a pool the frame calls must still be harmless, and reservations fail with the usual
    // null or 1.
    bare->beginFrame();
    u32 off = 3;
    EXPECT_EQ(bare->allocVertex(4, &off), nullptr);
    EXPECT_EQ(bare->allocTempVertex(4), nullptr);
    u8 *v, *i;
    u32 vo, io;
    EXPECT_EQ(bare->allocVertexIndex(&v, 4, &vo, &i, 4, &io), 1u);
    EXPECT_EQ(bare->allocTempVertexIndex(&v, 4, &i, 4), 1u);
    bare->endFrame();
    delete bare;
}

TEST_F(GpuParticleSystemTest, FrameEndCountsDrawsResetsSlotsAndSwitchesBuffers) {
    sGpuParticle& s = *make(0x3000, 0x300);
    cGpuParticleBufferPool* pool = s.getBufferPool();
    Emitter* a = s.createPointEmitter(4);
    // A pending capacity waits for the frame end, so the batch below still reserves for 4
    // particles.
    a->mPendingCapacity = 9;
    s.beginFrame();
    EXPECT_EQ(pool->mCurrentVB, 0u);
    EXPECT_TRUE(pool->mVBMapped[0]);
    // Counts are set by hand in two slots to show that the frame end sums over the slots: 3 + 2.
    a->mSlot[0].mDrawnCount = 3;
    a->mSlot[7].mDrawnCount = 2;
    ASSERT_EQ(a->beginBatch(draw.get()), 0u);
    s.endFrame();
    EXPECT_EQ(s.mContextDrawNum, 5u);
    // 4 points of 32 bytes. Use is counted from the reservation, though nothing was pushed or
    // submitted.
    EXPECT_EQ(s.mUsedVBSize, 128u);
    EXPECT_EQ(pool->mCurrentVB, 1u);
    EXPECT_EQ(pool->mCurrentIB, 1u);
    EXPECT_FALSE(pool->mVBMapped[0]);
    EXPECT_EQ(a->mCapacity, 9u);
    EXPECT_EQ(a->mPendingCapacity, 0u);
    for (const auto& slot : a->mSlot) {
        EXPECT_EQ(slot.mState, Emitter::STATE_IDLE);
        EXPECT_EQ(slot.mDrawnCount, 0u);
        EXPECT_EQ(slot.mpTempVertex, nullptr);
    }
    s.beginFrame();
    EXPECT_TRUE(pool->mVBMapped[1]);
    EXPECT_EQ(pool->mVBUsed, 0u);
    s.endFrame();
    // There are two buffers, so the second frame end returns to the first.
    EXPECT_EQ(pool->mCurrentVB, 0u);
}

TEST_F(GpuParticleSystemTest, EmitterListKeepsItsEnds) {
    sGpuParticle& s = *make(0x3000, 0x300);
    Emitter* a = s.createEmitter(1);
    Emitter* b = s.createLineEmitter(1);
    Emitter* c = s.createPolylineEmitter(1);
    EXPECT_EQ(s.mContextCount, 3u);
    EXPECT_EQ(s.getFirstEmitter(), a);
    EXPECT_EQ(s.getLastEmitter(), c);
    // Releases go middle, head, last, so that relinking both neighbours, moving the head and
    // emptying the list are each covered.
    s.releaseEmitter(b);
    EXPECT_EQ(a->mpNext, c);
    EXPECT_EQ(c->mpPrev, a);
    s.releaseEmitter(a);
    EXPECT_EQ(s.getFirstEmitter(), c);
    EXPECT_EQ(c->mpPrev, nullptr);
    s.releaseEmitter(c);
    EXPECT_EQ(s.getFirstEmitter(), nullptr);
    EXPECT_EQ(s.getLastEmitter(), nullptr);
    EXPECT_EQ(s.mContextCount, 0u);
    // Emitters still listed at the end are deleted with the system.
    s.createInfiniteEmitter(4);
    s.createPointEmitter(4);
}

TEST_F(GpuParticleSystemTest, PushesCopyRecordsPerKind) {
    sGpuParticle& s = *make(0x3000, 0x3000);
    s.beginFrame();
    u8 rec[32];
    for (u32 k = 0; k < 32; ++k) rec[k] = static_cast<u8>(k);

    Emitter* bb = s.createEmitter(2);
    EXPECT_EQ(bb->addInstance(draw.get(), rec), 1u);  // not open
    ASSERT_EQ(bb->beginBatch(draw.get()), 0u);
    EXPECT_EQ(bb->addInstance(draw.get(), rec), 0u);
    EXPECT_EQ(bb->addInstance(draw.get(), rec), 0u);
    EXPECT_EQ(bb->addInstance(draw.get(), rec), 1u);  // full
    u32 word = 0;
    std::memcpy(&word, bb->mSlot[0].mpTempVertex + 24, 4);
    // The push copies the record but overwrites the word at byte 24 with two 16-bit values of
    // -32767. Byte 20, before it, keeps the source value.
    EXPECT_EQ(word, 0x80018001u);
    EXPECT_EQ(bb->mSlot[0].mpTempVertex[20], 20u);

    auto* line = s.createLineEmitter(1);
    ASSERT_EQ(line->beginBatch(draw.get()), 0u);
    // A line takes its records in pairs through pushSegment, so the single push is refused even on
    // an open slot.
    EXPECT_EQ(line->addInstance(draw.get(), rec), 1u);
    EXPECT_EQ(line->pushSegment(draw.get(), rec, rec), 0u);
    EXPECT_EQ(line->pushSegment(draw.get(), rec, rec), 1u);
    EXPECT_EQ(line->mSlot[0].mCount, 1u);

    // The point and line kinds keep no set-up; the billboard stores it.
    const u32 params[2] = {5, 6};
    // The answer is 0 although nothing is stored, so success here does not mean that the
    // parameters were kept.
    EXPECT_EQ(line->setup(draw.get(), nullptr, params, 1, 2, 3), 0u);
    EXPECT_EQ(line->mSlot[0].mTextureValue[0], 0u);
    EXPECT_EQ(bb->setup(draw.get(), nullptr, params, 1, 2, 3), 0u);
    EXPECT_EQ(bb->mSlot[0].mTextureParam[1], 6u);
    EXPECT_EQ(bb->mSlot[0].mTextureValue[2], 3u);

    auto* poly = s.createPolylineEmitter(10);
    ASSERT_EQ(poly->beginBatch(draw.get()), 0u);
    // Two vertices a particle, and two indices a particle plus 512: 20 and 532 for a capacity of
    // 10.
    EXPECT_EQ(poly->stripOf(draw.get()).mVertexCapacity, 20u);
    EXPECT_EQ(poly->stripOf(draw.get()).mIndexCapacity, 532u);
    EXPECT_EQ(poly->addInstance(draw.get(), rec), 1u);
    s.endFrame();
}

TEST_F(GpuParticleSystemTest, InfiniteSeedsArePackedAndBounded) {
    sGpuParticle& s = *make(0x3000, 0x300);
    // The capacity is capped at 65535.
    EXPECT_EQ(s.createInfiniteEmitter(100000)->mCapacity, 65535u);
    cGpuParticleEmitterInfinite* e = s.createInfiniteEmitter(2);
    // This kind has no batches, so both the slot set-up and the begin are refused.
    EXPECT_EQ(e->setup(draw.get(), nullptr, nullptr, 0, 0, 0), 1u);
    EXPECT_EQ(e->beginBatch(draw.get()), 1u);

    cGpuParticleEmitterInfinite::Seed seed{{2.0f, -3.0f, 0.5f}, 0xAABBCCDDu, -7, 11, 12, 13, 14, 15, 0.0f, -2};
    u8 out[32];
    cGpuParticleEmitterInfinite::writeSeed(out, seed);
    s16 d[3];
    std::memcpy(d, out, 6);
    // Direction parts are limited to -1..1 and scaled by 32767: 2 becomes 32767, -3 becomes
    // -32767, and 0.5 gives 16383.5, cut to 16383.
    EXPECT_EQ(d[0], 32767);
    EXPECT_EQ(d[1], -32767);
    EXPECT_EQ(d[2], 16383);
    s16 life[2];
    std::memcpy(life, out + 12, 4);
    // Both halves hold half the life, rounded toward zero: -7 gives -3, not -4.
    EXPECT_EQ(life[0], -3);
    EXPECT_EQ(life[1], -3);
    EXPECT_EQ(out[20], 14u);
    EXPECT_EQ(out[21], 127u);  // angle 0: half of the byte range
    EXPECT_EQ(out[23], 15u);
    s16 last = 0;
    std::memcpy(&last, out + 26, 2);
    EXPECT_EQ(last, -2);

    cGpuParticleEmitterInfinite::Seed dead = seed;
    dead.mLife = 0;
    // A life of 0 is refused and takes no place; the two valid seeds after it still fit the
    // capacity of 2.
    EXPECT_EQ(e->pushSeed(dead), 1u);
    EXPECT_EQ(e->pushSeed(seed), 0u);
    EXPECT_EQ(e->pushSeed(seed), 0u);
    // A full buffer has its own answer, 4, and leaves the seed count alone.
    EXPECT_EQ(e->pushSeed(seed), 4u);
    EXPECT_EQ(e->mSeedCount, 2u);
    ASSERT_TRUE(e->mpStaticBuffer->hasCpuCopy());
    // The second seed lies 32 bytes in and matches what writeSeed packs.
    EXPECT_EQ(std::memcmp(e->mpStaticBuffer->mpCopy + 32, out, 32), 0);

    const f32 red[4] = {1, 0, 0, 0.5f};
    e->setKeyColor(3, red);
    EXPECT_FLOAT_EQ(e->mKeyColor[3][3], 0.5f);
    const f32 rect[4] = {0, 0, 0.5f, 0.5f};
    // The 4 by 2 pattern has 8 frames. A count of 5 is kept, 0 means all 8, and 20 is cut to 8.
    e->setTexture(nullptr, rect, 4, 2, 5);
    EXPECT_EQ(e->mPatternFrames, 5u);
    e->setTexture(nullptr, rect, 4, 2, 0);
    EXPECT_EQ(e->mPatternFrames, 8u);
    e->setTexture(nullptr, rect, 4, 2, 20);
    EXPECT_EQ(e->mPatternFrames, 8u);
}

}  // namespace
