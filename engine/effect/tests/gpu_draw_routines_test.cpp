// The GPU particle draw routines on a recorder over the null device with the
// built shader package: answers, target sets and sort keys, states, blocks
// and the recorded draws.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/effect/sGpuParticle.h"
#include "engine/render/device/Buffer.h"
#include "testing/DrawFixture.h"

namespace {

using Emitter = cGpuParticleEmitter;

// Runs emitter batches through a recording draw context and reads back what a submit left behind:
// the answer, the slot's state, the packed sort word, the bound blocks and the recorded draws.
// Pooled kinds go through begin, add and submit on a slot, while the infinite kind skips the begin
// and draws from a buffer it owns. SetUp opens a particle frame because batches take their memory
// from the frame's buffers. The sort word and bindings show the latest submit, whereas draws()
// gathers everything recorded so far, so its size grows across submits.
class GpuParticleDrawTest : public drawtest::DrawFixture {
protected:
    void SetUp() override {
        DrawFixture::SetUp();
        basicState(*draw, colourTexture(), nullptr);
        const VxMatrix id = vxIdentity();
        const s32 viewport[4] = {0, 0, 64, 64};
        draw->setView(id, id, viewport, 0.0f);
        // A third of each size becomes temporary memory and two thirds go to each of the two
        // shared buffers: 65536 and 131072 bytes for vertices here. A 16-particle billboard slot
        // reserves 2048 bytes, so many batches fit in one frame.
        mSystem = new sGpuParticle(0x30000, 0x3000);
        mSystem->beginFrame();
    }
    void TearDown() override {
        // The system goes before the base fixture, the reverse of the order in SetUp.
        delete mSystem;
        DrawFixture::TearDown();
    }

    // A particle record at view depth `depth` (the identity view looks down
    // -Z).
    static void record(u8 out[32], f32 depth) {
        std::memset(out, 0, 32);
        const f32 p[3] = {0.0f, 0.0f, -depth};
        std::memcpy(out, p, sizeof p);
    }
    // An open billboard slot holding n particles, the first at `depth`.
    Emitter* filled(u32 n, f32 depth = 10.0f) {
        // The slot takes 16 records, so n must not exceed that: the answers of addInstance are not
        // checked below.
        Emitter* e = mSystem->createEmitter(16);
        // EXPECT, since the ASSERT macros cannot be used in a function that returns a value.
        EXPECT_EQ(e->beginBatch(draw.get()), 0u);
        u8 r[32];
        for (u32 k = 0; k < n; ++k) {
            record(r, depth);
            e->addInstance(draw.get(), r);
        }
        return e;
    }
    // The draws recorded so far.
    std::vector<const nDraw::DrawRecord*> draws() const {
        std::vector<const nDraw::DrawRecord*> out;
        for (u32 i = 0; i < draw->getTagNum(); ++i) {
            const auto* r = static_cast<const nDraw::DrawRecord*>(draw->getTags()[i].record);
            // The command kind sits in bits 16 to 19 of the header. A tag may have no record; it
            // gets 0xF instead, so the header is not read through null.
            const u32 kind = r ? (r->header >> 16 & 0xF) : 0xF;
            if (kind == nDraw::CMD_DRAW || kind == nDraw::CMD_DRAW_INDEXED) out.push_back(r);
        }
        return out;
    }
    // The sort word packs the target set in bits 0 to 4, the identity in bits 5 to 16 and the sort
    // value in the top 15 bits. Set 5 at depth 300 with an all-ones identity is 300 << 17 | 0xFFF
    // << 5 | 5.
    u32 set() const { return draw->mSortWord & 0x1F; }
    u32 sortValue() const { return draw->mSortWord >> 17; }
    u32 identityBits() const { return draw->mSortWord >> 5 & 0xFFF; }
    // The low 12 bits of the found word index both the context's bindings and the shader's
    // defaults.
    u32 blockIndex(const char* name) const { return shader->findObjectByName(name) & 0xFFF; }
    const f32* block(const char* name) const {
        // The binding holds the block's address, so read it after the submit under test and before
        // another one can rebind it.
        return reinterpret_cast<const f32*>(draw->getBinding(blockIndex(name)).mValue);
    }

    sGpuParticle* mSystem = nullptr;
};

TEST_F(GpuParticleDrawTest, AnswersAndCounts) {
    Emitter* e = filled(3);
    EXPECT_EQ(e->submitBatch(draw.get(), 17, 0, 0, 0, 100), Emitter::DRAW_NOTHING);
    // A refused submit must leave the slot open, or the next call could not draw the same records.
    EXPECT_EQ(e->submitBatch(draw.get(), 17, 5, 0, 0, -1), Emitter::DRAW_NEGATIVE_SORT);
    EXPECT_EQ(e->mSlot[0].mState, Emitter::STATE_OPEN);
    // Five particles are asked for but the slot holds three, so the draw is cut to 3.
    ASSERT_EQ(e->submitBatch(draw.get(), 17, 5, 0, 0, 100), Emitter::DRAW_OK);
    EXPECT_EQ(e->mSlot[0].mDrawnCount, 3u);
    EXPECT_EQ(e->mSlot[0].mState, Emitter::STATE_IDLE);
    EXPECT_NE(e->mSlot[0].mpTempVertex, nullptr);  // kept for a further batch
    EXPECT_EQ(e->submitBatch(draw.get(), 17, 5, 0, 0, 100), Emitter::DRAW_NOT_OPEN);

    const auto d = draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0]->count, 3u);
    EXPECT_EQ(d[0]->start, 0u);
    // The batch's records reached the shared buffer.
    const nDraw::VertexBindingBlock& v = draw->getState().unitVertices;
    EXPECT_EQ(v.buffers[0], mSystem->getBufferPool()->currentVertexBuffer());
    EXPECT_EQ(v.strides[0], 32u);

    // A second batch of the frame reuses the temporary block.
    const u32 tempUsed = mSystem->getBufferPool()->mTempVBUsed;
    ASSERT_EQ(e->beginBatch(draw.get()), 0u);
    EXPECT_EQ(mSystem->getBufferPool()->mTempVBUsed, tempUsed);
    // The begin reserves a new range of the shared buffer, but the binding still shows the first
    // batch until the submit.
    EXPECT_EQ(draw->getState().unitVertices.offsets[0], 0u);
    u8 r[32];
    record(r, 1.0f);
    e->addInstance(draw.get(), r);
    ASSERT_EQ(e->submitBatch(draw.get(), 17, 1, 0, 0, 100), Emitter::DRAW_OK);
    // The first batch reserved its full capacity, 16 particles of 128 bytes, and not just the 3
    // drawn, so the second starts at byte 2048.
    EXPECT_EQ(draw->getState().unitVertices.offsets[0], 16u * 128u);
    mSystem->endFrame();
    // Drawn counts add up over the batches of a frame: 3 + 1.
    EXPECT_EQ(mSystem->mContextDrawNum, 4u);
}

// With the switch off a submit still answers DRAW_OK, so that answer alone does not prove that a
// draw was recorded. The batch is not consumed either: the slot keeps its two records and, being
// open, would refuse another begin.
TEST_F(GpuParticleDrawTest, DrawingSwitchedOffKeepsTheSlotOpen) {
    Emitter* e = filled(2);
    mSystem->mDrawParticle = false;
    EXPECT_EQ(e->submitBatch(draw.get(), 17, 2, 0, 0, 100), Emitter::DRAW_OK);
    EXPECT_EQ(e->mSlot[0].mState, Emitter::STATE_OPEN);
    EXPECT_EQ(e->mSlot[0].mCount, 2u);
    EXPECT_TRUE(draws().empty());
}

TEST_F(GpuParticleDrawTest, TargetSetAndSortKey) {
    mSystem->mAutoReduction = true;
    struct Case {
        s32 set;
        f32 depth;
        s32 sort;
        u32 flags0;
        u32 flags1;
        u32 wantSet;
        u32 wantValue;
        // True where the identity field must read 0xFFF instead of the emitter's identity: the set
        // 5 cases whose key comes from the depth.
        bool allOnes;
    };
    // A sort value of 0x7FFF asks for a key made from the view depth: set 17 counts down from
    // 0x7FFF, so depth 50 gives 32717, and set 5 takes the depth as it is. With a value of the
    // generator's own, that value and not the depth decides on the reduction: both such cases lie
    // at depth 50, yet only 0x7FC0, 63 below the top, moves to set 19, while 0x1000 is far beyond
    // the default distance of 100.
    const Case cases[] = {
        // Near enough for the reduction: set 19.
        {17, 50.0f, 0x7FFF, 0, 0, 19, 0x7FFF - 50, false},
        {17, 150.0f, 0x7FFF, 0, 0, 17, 0x7FFF - 150, false},
        // Not eligible: a blend mode other than 0 and 1, or bit 1.
        {17, 50.0f, 0x7FFF, 2u << 5, 0, 17, 0x7FFF - 50, false},
        {17, 50.0f, 0x7FFF, 0, 2, 17, 0x7FFF - 50, false},
        // The generator's own sort value.
        {17, 50.0f, 0x7FC0, 0, 0, 19, 0x7FC0, false},
        {17, 50.0f, 0x1000, 0, 0, 17, 0x1000, false},
        // Other sets key on the depth itself.
        {5, 300.0f, 0x7FFF, 0, 0, 5, 300, true},
        {5, 300.0f, 0x0123, 0, 0, 5, 0x0123, false},
        // Behind the camera: depth 0.
        {5, -20.0f, 0x7FFF, 0, 0, 5, 0, true},
    };
    for (const Case& c : cases) {
        Emitter* e = filled(1, c.depth);
        ASSERT_EQ(e->submitBatch(draw.get(), c.set, 1, c.flags0, c.flags1, c.sort), 0u) << c.set << " " << c.depth;
        EXPECT_EQ(set(), c.wantSet) << c.depth << " " << c.sort;
        EXPECT_EQ(sortValue(), c.wantValue) << c.depth << " " << c.sort;
        EXPECT_EQ(identityBits(), c.allOnes ? 0xFFFu : e->identity()) << c.depth << " " << c.sort;
        mSystem->releaseEmitter(e);
    }
}

TEST_F(GpuParticleDrawTest, BlendEntryByModeAndPassKind) {
    struct Case {
        u32 mode;
        bool passKind;
        u32 entry;
    };
    // With the pass kind, mode 16 takes entry 33 while 17 and 20 take entry 1. Without it mode 5
    // takes the entry of its own number and 40 ends at entry 1.
    const Case cases[] = {{20, true, 1}, {16, true, 33}, {17, true, 1}, {5, false, 5}, {40, false, 1}};
    for (const Case& c : cases) {
        draw->mDrawModeAny = c.passKind ? 3 : 1;
        Emitter* e = filled(1);
        ASSERT_EQ(e->submitBatch(draw.get(), 17, 1, c.mode << 5, 0, 10), 0u);
        const auto* want =
            reinterpret_cast<nDraw::BlendState*>(draw->getBinding(mSystem->mBlendState.mKey[c.entry] & 0xFFF).mValue);
        // Checked first, because a missing state on both sides would make the comparison below
        // pass.
        ASSERT_NE(want, nullptr) << c.entry;
        EXPECT_EQ(draw->getState().outputMerger.blend, want) << c.mode;
        mSystem->releaseEmitter(e);
    }
}

TEST_F(GpuParticleDrawTest, AlphaTestFromTheClip) {
    Emitter* e = filled(1);
    ASSERT_EQ(e->submitBatch(draw.get(), 17, 1, 0, 0, 10), 0u);
    u32 key = draw->getState().shaderKey;
    EXPECT_NE(key & cDraw::KEY_ROP_TEST, 0u);
    EXPECT_EQ(key >> 3 & 0xFF, 4u);
    // Bits 11 to 18 carry the clip as a byte: the default 0.01 is about 2.55 of 255, cut to 2.
    EXPECT_EQ(key >> 11 & 0xFF, 2u);

    mSystem->mAlphaClip = 0.0f;
    // The submit above left the slot idle, so seeing the new clip in the key takes another whole
    // batch.
    ASSERT_EQ(e->beginBatch(draw.get()), 0u);
    u8 r[32];
    record(r, 5.0f);
    e->addInstance(draw.get(), r);
    ASSERT_EQ(e->submitBatch(draw.get(), 17, 1, 0, 0, 10), 0u);
    key = draw->getState().shaderKey;
    EXPECT_EQ(key & cDraw::KEY_ROP_TEST, 0u);
    EXPECT_EQ(key >> 3 & 0xFF, 7u);
    EXPECT_EQ(key >> 11 & 0xFF, 0u);
}

TEST_F(GpuParticleDrawTest, BlocksCarryTheSettingsAndColourAdjustment) {
    Emitter* e = filled(1);
    e->mSlot[0].mColorMode = -3;
    e->mSlot[0].mColorParam0 = 0.25f;
    // 0x3F800000 is the bit pattern of 1.0f. Read back as 1.0 it shows that the word is copied
    // unconverted, while the integer 3 passed to setup arrives converted, as 3.0.
    const u32 params[2] = {0x3F800000u, 7};
    e->setup(draw.get(), nullptr, params, 1, 2, 3);
    // Bit 29 of the second flag word swaps the colour adjustment: the usual binding then holds the
    // default value of the second block.
    ASSERT_EQ(e->submitBatch(draw.get(), 17, 1, 0, 1u << 29, 10), 0u);
    const f32* fade = block("CBGpuParticleFade");
    ASSERT_NE(fade, nullptr);
    EXPECT_FLOAT_EQ(fade[0], 256.0f);
    EXPECT_FLOAT_EQ(fade[3], 2048.0f);
    const f32* colour = block("CBGpuParticleColor");
    ASSERT_NE(colour, nullptr);
    EXPECT_FLOAT_EQ(colour[0], 0.2126f);
    EXPECT_FLOAT_EQ(colour[4], 0.25f);
    EXPECT_FLOAT_EQ(colour[6], -3.0f);
    const u32 adjust = blockIndex("GpuParticleColorAdjust");
    EXPECT_EQ(draw->getBinding(adjust).mValue, shader->getDefaults()[blockIndex("GpuParticleColorAdjust2")].mValue);
    const f32* texture = block("CBGpuParticleTexture");
    ASSERT_NE(texture, nullptr);
    EXPECT_FLOAT_EQ(texture[0], 0.0f);  // no texture
    EXPECT_FLOAT_EQ(texture[4], 1.0f);  // the word as stored
    EXPECT_FLOAT_EQ(texture[8], 3.0f);
}

TEST_F(GpuParticleDrawTest, PointLineAndPolylineDraws) {
    u8 r[32];
    record(r, 10.0f);
    auto* point = mSystem->createPointEmitter(4);
    ASSERT_EQ(point->beginBatch(draw.get()), 0u);
    point->addInstance(draw.get(), r);
    point->addInstance(draw.get(), r);
    // Nine asked, two held: the point kind cuts the count as the billboard does.
    ASSERT_EQ(point->submitBatch(draw.get(), 17, 9, 0, 0, 10), 0u);

    auto* line = mSystem->createLineEmitter(4);
    ASSERT_EQ(line->beginBatch(draw.get()), 0u);
    line->pushSegment(draw.get(), r, r);
    line->pushSegment(draw.get(), r, r);
    ASSERT_EQ(line->submitBatch(draw.get(), 17, 2, 0, 0, 10), 0u);

    auto* poly = mSystem->createPolylineEmitter(4);
    EXPECT_EQ(poly->submitBatch(draw.get(), 17, 0, 0, 0, 10), 1u);  // nothing written
    ASSERT_EQ(poly->beginBatch(draw.get()), 0u);
    Emitter::ThreadSlot& s = poly->mSlot[0];
    auto& strip = poly->stripOf(draw.get());
    // The strip is written by hand through the slot's write pointers, so the test must also set
    // the vertex, index and particle counts that the pushes would otherwise keep.
    for (u32 k = 0; k < 4; ++k) std::memcpy(s.mpWrite + k * 32, r, 32);
    const u16 idx[5] = {0, 1, 2, 3, 0xFFFF};
    std::memcpy(s.mpIndexWrite, idx, sizeof idx);
    strip.mVertexCount = 4;
    strip.mIndexCount = 5;
    s.mCount = 2;
    // A requested count of 0 does not stop a polyline; its draw takes the strip's five indices,
    // the closing 0xFFFF included.
    ASSERT_EQ(poly->submitBatch(draw.get(), 17, 0, 0, 0, 10), 0u);
    EXPECT_EQ(strip.mIndexCount, 0u);
    EXPECT_EQ(strip.mVertexCapacity, 0u);
    // The reservation for 4 particles is 4 * 4 + 1024 = 1040 bytes, and the write pointer now
    // stands behind it, so stepping back by that much finds the batch's first index.
    EXPECT_EQ(std::memcmp(mSystem->getBufferPool()->mpIBWrite - (4 * 4 + 1024), idx, sizeof idx), 0);

    const auto d = draws();
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0]->count, 2u);
    EXPECT_EQ(d[1]->count, 4u);  // two vertices a segment
    EXPECT_EQ(d[2]->header >> 16 & 0xF, u32{nDraw::CMD_DRAW_INDEXED});
    EXPECT_EQ(d[2]->count, 5u);
    // The slot keeps a byte offset and the draw counts 16-bit indices, hence the half.
    EXPECT_EQ(d[2]->start, s.mIndexOffset / 2);
    EXPECT_EQ(draw->getState().unitVertices.indexBuffer, mSystem->getBufferPool()->currentIndexBuffer());
    // Points as a point list, segments as a line list, the polyline's
    // sections as a triangle strip (the recorder's primitive codes).
    const u32 codes[3] = {0, 1, 4};
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(nDraw::primitiveCode(d[i]->resources->shaderKey), codes[i]) << i;
}

// A slot reserves 128 bytes a particle, room for four records, yet the draw has one point per
// particle.
TEST_F(GpuParticleDrawTest, BillboardsAreAPointList) {
    Emitter* e = filled(2);
    ASSERT_EQ(e->submitBatch(draw.get(), 17, 2, 0, 0, 10), 0u);
    const auto d = draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(nDraw::primitiveCode(d[0]->resources->shaderKey), 0u);
}

TEST_F(GpuParticleDrawTest, InfiniteDrawsItsSeedsFromItsOwnBuffer) {
    cGpuParticleEmitterInfinite* e = mSystem->createInfiniteEmitter(600);
    EXPECT_EQ(e->submitBatch(draw.get(), 17, 10, 0, 0, 10), Emitter::DRAW_NOTHING);
    cGpuParticleEmitterInfinite::Seed seed{{0, 1, 0}, 0xFFFFFFFFu, 60, 0, 0, 0, 0, 0, 0.0f, 0};
    for (u32 k = 0; k < 500; ++k) ASSERT_EQ(e->pushSeed(seed), 0u);
    // The emitter's matrix gives the depth here: a Z of -40 is 40 in front of the camera, which
    // set 5 uses as its sort value.
    e->mMatrix.m[3][2] = -40.0f;
    ASSERT_EQ(e->submitBatch(draw.get(), 5, 800, 0, 0, 0x7FFF), 0u);
    EXPECT_FALSE(e->mpStaticBuffer->hasCpuCopy());  // uploaded
    EXPECT_EQ(sortValue(), 40u);
    const f32* keys = block("CBGpuParticleKeys");
    ASSERT_NE(keys, nullptr);
    // The matrix leads the block, so m[3][2] is float 3 * 4 + 2 = 14.
    EXPECT_FLOAT_EQ(keys[14], -40.0f);
    EXPECT_FLOAT_EQ(keys[21], 100.0f);  // second position key
    EXPECT_FLOAT_EQ(keys[32], 180.0f);
    const auto d = draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0]->count, 500u);
    EXPECT_EQ(draw->getState().unitVertices.buffers[0], e->mpStaticBuffer->mpBuffer);

    // Drawn again every frame from the same buffer.
    mSystem->endFrame();
    mSystem->beginFrame();
    // No begin and no new seeds are needed in the second frame; the range starts at seed 100 and
    // takes 50.
    ASSERT_EQ(e->drawRange(draw.get(), 17, 100, 50, 0, 0, 10), 0u);
    ASSERT_EQ(draws().size(), 2u);
    EXPECT_EQ(draws()[1]->start, 100u);
    EXPECT_EQ(draws()[1]->count, 50u);
}

TEST_F(GpuParticleDrawTest, RecordedBatchesRunOnTheDevice) {
    constexpr u32 kFailed = cDraw::STATUS_BATCH_FAILED | cDraw::STATUS_NO_PASS;
    Emitter* e = filled(3);
    ASSERT_EQ(e->submitBatch(draw.get(), 17, 3, 0, 0, 10), 0u);
    EXPECT_EQ(draw->getStatus() & kFailed, 0u);
    cGpuParticleEmitterInfinite* inf = mSystem->createInfiniteEmitter(8);
    cGpuParticleEmitterInfinite::Seed seed{{0, 1, 0}, 0xFFFFFFFFu, 60, 0, 0, 0, 0, 0, 0.0f, 0};
    for (u32 k = 0; k < 5; ++k) inf->pushSeed(seed);
    ASSERT_EQ(inf->submitBatch(draw.get(), 17, 5, 0, 0, 10), 0u);
    EXPECT_EQ(draw->getStatus() & kFailed, 0u);
    // The frame's buffers are unmapped before the list runs.
    mSystem->endFrame();
    std::vector<u32> drawn;
    // Runs the recorded tags and keeps the first argument of the Draw calls, the count, in
    // submission order: 3 billboards, then 5 seeds.
    for (const auto& c : execute(draw->getTags(), draw->getTagNum()))
        if (c.call == platform::gpu::Call::Draw) drawn.push_back(static_cast<u32>(c.args[0]));
    EXPECT_EQ(drawn, (std::vector<u32>{3, 5}));
}

}  // namespace
