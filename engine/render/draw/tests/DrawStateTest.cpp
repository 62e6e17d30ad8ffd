// The drawing state: shared blocks, the resolve and its failure, clears and
// copies run through the executor, shader objects, the extra depth passes
// and multi-pass objects, and parallel recorders giving the calls of one.

#include <cstring>

#include "engine/app/sMain.h"
#include "engine/core/VxAllocator.h"
#include "engine/render/device/Query.h"
#include "testing/DrawFixture.h"

using namespace drawtest;

namespace {

class DrawState : public DrawFixture {};

size_t countCalls(const std::vector<CallRecord>& log, Call call) {
    size_t n = 0;
    for (const CallRecord& r : log) n += r.call == call;
    return n;
}

}  // namespace

// Equality here is of block pointers, not contents: a resolve that finds nothing changed must hand
// the second record the blocks of the first. The second half makes a resolve fail inside a batch
// and checks that only that batch is lost.
TEST_F(DrawState, EqualBatchesShareTheirBlocksAndAFailedResolveDropsItsBatch) {
    basicState(*draw, colourTexture(), nullptr);
    batch(*draw);
    draw->setTechnique(technique, 1);  // asks for a resolve; nothing differs
    batch(*draw);
    ASSERT_EQ(draw->getTagNum(), 2u);
    const nDraw::DrawBlocks* a = recordAt(0);
    const nDraw::DrawBlocks* b = recordAt(1);
    EXPECT_NE(a->renderState, nullptr);
    EXPECT_NE(a->resources, nullptr);
    EXPECT_EQ(a->renderState, b->renderState);
    EXPECT_EQ(a->outputMerger, b->outputMerger);
    EXPECT_EQ(a->resources, b->resources);
    EXPECT_EQ(a->vertices, b->vertices);
    // The vertex block can stay shared because only the start moves: the second batch begins after
    // the first one's three vertices.
    EXPECT_EQ(static_cast<const nDraw::DrawRecord*>(static_cast<const void*>(b))->start, 3u);

    // A technique pass without a combination.
    draw->setTechnique(technique, 5);
    draw->commitState();
    EXPECT_EQ(draw->getStatus() & cDraw::STATUS_BATCH_FAILED, cDraw::STATUS_BATCH_FAILED);
    EXPECT_NE(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
    EXPECT_EQ(draw->allocVertexData(3, 28), nullptr);
    // A non-null start value shows that the failed call itself sets the pointer to null.
    u16* indices = reinterpret_cast<u16*>(1);
    EXPECT_EQ(draw->allocVertexDataFormat(0, 3, 3, 28, &indices), nullptr);
    EXPECT_EQ(indices, nullptr);
    draw->endDraw();
    EXPECT_EQ(draw->getStatus(), 0u);
    EXPECT_EQ(draw->getTagNum(), 2u);

    // Executed, the two draws give two draw calls.
    draw->setTechnique(technique, 1);
    u16* idx = nullptr;
    draw->commitState();
    // Four vertices and six indices make this batch indexed, so the log should hold one indexed
    // draw beside the two plain ones, and nothing for the failed batch.
    void* v = draw->allocVertexDataFormat(0, 4, 6, 28, &idx);
    draw->endDraw();
    ASSERT_NE(v, nullptr);
    ASSERT_NE(idx, nullptr);
    const u32 n = draw->finish();
    const std::vector<CallRecord> log = execute(draw->getTags(), n);
    EXPECT_EQ(countCalls(log, Call::Draw), 2u);
    EXPECT_EQ(countCalls(log, Call::DrawIndexed), 1u);
    EXPECT_EQ(device->misuseTotal(), 0u);
}

// A clear record carries both the flags for a device clear and a ready quad, and which of them
// runs is settled at execution. A viewport over the whole target gives a device clear; a smaller
// one gives the quad, since a device clear would reach past the viewport.
TEST_F(DrawState, ClearsPickTheirBlendStateAndFallBackToTheQuadUnderASmallViewport) {
    nDraw::Texture* target = colourTexture();
    nDraw::Texture* depth = depthTexture();
    const f32 colour[4] = {1, 0, 0, 1};
    for (const bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "whole target" : "smaller viewport");
        newFrame();
        basicState(*draw, target, depth);
        // Covers the left half of the 64 by 64 target.
        if (!whole) draw->setViewport(0, 0, 0, 32, 64);
        const nDraw::OutputMergerBlock before = draw->getState().outputMerger;
        draw->clear(0x30, colour, 1.0f, 7);
        ASSERT_EQ(draw->getTagNum(), 1u);
        const auto* c = static_cast<const nDraw::ClearRecord*>(draw->getTags()[0].record);
        ASSERT_EQ(nDraw::commandKind(c->header), nDraw::CMD_CLEAR);
        EXPECT_EQ(c->flags, 0x30u);
        ASSERT_NE(c->quad, nullptr);
        const nDraw::OutputMergerBlock* om = c->quad->outputMerger;
        ASSERT_NE(om->blend, nullptr);
        // The flags hold no colour bit, so the quad must not write any of the four targets.
        for (u32 i = 0; i < 4; ++i) EXPECT_EQ(om->blend->mDesc.writeMask[i], 0u);
        EXPECT_EQ(om->depthStencil->mDesc.depth & 0x43, 0x43u);  // depth and stencil written
        // The quad writes the clear's stencil value through the stencil reference, held in the low
        // byte.
        EXPECT_EQ(om->stateWord & 0xFF, 7u);
        // The state is back as it was.
        EXPECT_EQ(draw->getState().outputMerger.blend, before.blend);
        EXPECT_EQ(draw->getState().formats[0], format);
        const std::vector<CallRecord> log = execute(draw->getTags(), draw->finish());
        EXPECT_EQ(countCalls(log, Call::ClearDepth), whole ? 1u : 0u);
        EXPECT_EQ(countCalls(log, Call::ClearTarget), 0u);
        EXPECT_EQ(countCalls(log, Call::Draw), whole ? 0u : 1u);
    }
    // Outside the viewport: one clear per strip.
    newFrame();
    basicState(*draw, target, depth);
    // The viewport touches the top edge, so there is no top strip. The others span y 60-64 at the
    // bottom, x 0-8 on the left and x 56-64 on the right.
    draw->setViewport(0, 8, 0, 56, 60);
    draw->clearOutsideViewport(1, colour, 1.0f, 0);
    ASSERT_EQ(draw->getTagNum(), 3u);  // bottom, left, right
    // Each strip is set as the viewport of its own quad, so the caller's viewport has to come back
    // afterwards.
    EXPECT_EQ(draw->getState().renderState.viewport[0][0], 8);
    const auto* bottom = static_cast<const nDraw::ClearRecord*>(draw->getTags()[0].record);
    EXPECT_EQ(bottom->quad->renderState->viewport[0][1], 60);
}

// A depth or stencil clear of part of a target draws its quad through the
// clear's depth-stencil state, with or without colour targets bound; a
// whole-target clear stays a device clear.
TEST_F(DrawState, ADepthOrStencilClearOfPartOfATargetDrawsItsQuad) {
    nDraw::Texture* target = colourTexture();
    nDraw::Texture* depth = depthTexture();
    const f32 colour[4] = {0, 0, 0, 0};
    // In flags, 0x1 is colour target 0, 0x10 depth and 0x20 stencil. With whole set, the viewport
    // is left over the full target.
    struct Case {
        u32 flags;
        bool withColour;
        bool whole;
    };
    const Case cases[] = {
        {0x10, false, false}, {0x20, false, false}, {0x30, false, false}, {0x30, true, false},
        {0x31, true, false},  {0x30, false, true},  {0x10, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << (c.withColour ? " with colour" : " depth alone")
                                        << (c.whole ? " whole" : " part"));
        newFrame();
        basicState(*draw, c.withColour ? target : nullptr, depth);
        if (!c.whole) draw->setViewport(0, 8, 8, 40, 48);
        draw->clear(c.flags, colour, 0.5f, 9);
        ASSERT_EQ(draw->getTagNum(), 1u);
        EXPECT_EQ(draw->getStatus() & cDraw::STATUS_BATCH_FAILED, 0u);
        const auto* rec = static_cast<const nDraw::ClearRecord*>(draw->getTags()[0].record);
        ASSERT_EQ(nDraw::commandKind(rec->header), nDraw::CMD_CLEAR);
        // The quad is recorded for whole-target clears too, so its depth-stencil state can be
        // checked in every case.
        ASSERT_NE(rec->quad, nullptr);
        const nDraw::DepthStencilState* ds = rec->quad->outputMerger->depthStencil;
        ASSERT_NE(ds, nullptr);
        // Bits 0 and 1 together mean that depth is tested and written; 0x40 turns stencil on.
        const bool depthWritten = (ds->mDesc.depth & 0x3) == 0x3;
        const bool stencilWritten = (ds->mDesc.depth & 0x40) != 0;
        EXPECT_EQ(depthWritten, (c.flags & 0x10) != 0);
        EXPECT_EQ(stencilWritten, (c.flags & 0x20) != 0);
        // Without the stencil bit the reference is 0 and the 9 passed in is ignored.
        EXPECT_EQ(rec->quad->outputMerger->stateWord & 0xFF, (c.flags & 0x20) ? 9u : 0u);
        const std::vector<CallRecord> log = execute(draw->getTags(), draw->finish());
        EXPECT_EQ(device->misuseTotal(), 0u);
        // Depth and stencil go in one device clear, so 0x30 over the whole target still counts 1.
        EXPECT_EQ(countCalls(log, Call::ClearDepth), c.whole ? 1u : 0u);
        EXPECT_EQ(countCalls(log, Call::Draw), c.whole ? 0u : 1u);
    }
}

TEST_F(DrawState, ACopyOntoTheTextureItReadsRecordsNothing) {
    nDraw::Texture* target = colourTexture();
    nDraw::Texture* other = colourTexture();
    nDraw::Texture* depth = depthTexture();
    basicState(*draw, target, depth);
    const s32 box[4] = {0, 0, 16, 16}, point[2] = {4, 4};
    // The destination is the bound colour target itself, so the copy would read and write one
    // texture.
    draw->copyTargetRect(box, point, target, 0, 0);
    // Source 4 is the depth target, which is again the destination.
    draw->copyTargetRect(box, point, depth, 4, 0);
    // Left equals right, so the box has no width. The destination is another texture, which leaves
    // the empty box as the only reason to record nothing.
    const s32 empty[4] = {5, 0, 5, 16};
    draw->copyTargetRect(empty, point, other, 0, 0);
    EXPECT_EQ(draw->getTagNum(), 0u);
    draw->copyTargetToTexture(other, 0, 0);
    ASSERT_EQ(draw->getTagNum(), 1u);
    const auto* c = static_cast<const nDraw::CopyRecord*>(draw->getTags()[0].record);
    ASSERT_EQ(nDraw::commandKind(c->header), nDraw::CMD_COPY);
    EXPECT_EQ(c->dest, other);
    // Without a box the copy covers the whole 64 by 64 target.
    EXPECT_EQ(c->rect[2], 64);
    EXPECT_EQ(c->quad->outputMerger->blend, reinterpret_cast<nDraw::BlendState*>(draw->getBinding(371).mValue));
    const std::vector<CallRecord> log = execute(draw->getTags(), draw->finish());
    EXPECT_EQ(countCalls(log, Call::CopySubresourceRegion), 1u);
}

namespace {

// A shader object of a number of passes; each extra pass binds `slot` to
// the functions of its list and may change the technique pass.
struct PassObject : nDraw::ShaderObject {
    // The value beginShaderObject returns: 0 makes the recorder skip the batches, and above 1 the
    // recorded draws are replayed for the remaining passes.
    u32 passes = 0;
    u32 slot = 0;
    // Indexed by the number beginExtraPass is given, which is 0 for the first extra pass. A 0
    // entry or an index past the end binds nothing.
    std::vector<u32> passFunctions;
    // Each begun pass is logged, so a test can tell a pass that bound nothing from one that never
    // began.
    std::vector<u32> begun;
    u32 beginShaderObject(cDraw*, u32) override { return passes; }
    bool beginExtraPass(cDraw* d, u32 pass) override {
        begun.push_back(pass);
        if (pass < passFunctions.size() && passFunctions[pass]) d->setFunction(slot, passFunctions[pass]);
        return true;
    }
    void endExtraPass(cDraw*, u32) override {}
};

// One that draws each extra pass inside a section of its own, opened when
// the pass begins and closed when it ends.
struct SectionPassObject : PassObject {
    bool beginExtraPass(cDraw* d, u32 pass) override {
        // Opened before the base class binds its function, so that change happens inside the
        // section.
        d->beginSection(1, "pass");
        return PassObject::beginExtraPass(d, pass);
    }
    // Without this the section depth would grow by one for each extra pass.
    void endExtraPass(cDraw* d, u32) override { d->endSection(); }
};

}  // namespace

TEST_F(DrawState, AShaderObjectWithoutPassesRecordsNothing) {
    basicState(*draw, colourTexture(), nullptr);
    PassObject none;
    // The status set here lasts beyond a batch: both draws of the next one are thrown away, and
    // recording resumes only after endShaderObject.
    draw->setShaderObject(&none);
    EXPECT_EQ(draw->getStatus(), cDraw::STATUS_NO_PASS);
    batch(*draw, 2);
    EXPECT_EQ(draw->getTagNum(), 0u);
    draw->endShaderObject();
    EXPECT_EQ(draw->getStatus(), 0u);
    batch(*draw);
    EXPECT_EQ(draw->getTagNum(), 1u);
}

namespace {

// The clear technique's pass 0 has no combination of its own: the test
// adds one whose items are the objects it watches, so that each
// resource-binding record shows their bound values.
class MultiPass : public DrawState {
protected:
    void SetUp() override {
        DrawState::SetUp();
        // A failed ASSERT in the base set-up returns only from that method, so it has to be
        // checked before the shader is used here.
        if (HasFatalFailure()) return;
        // Function slots and functions of the package.
        slotA = 1035;
        slotB = 1043;
        fnX = shader->getObjectId(1036);
        fnY = shader->getObjectId(1037);
        fnZ = shader->getObjectId(1038);
        shader->setDynamicShaderLoading(true);
        std::vector<sShader2::Binding> bindings(shader->getDefaults(), shader->getDefaults() + sShader2::kMaxObjects);
        const u32 selectors[4] = {format, 0, 0, 0};
        VxAllocator* allocator = sShader2::DTI.getAllocator();
        ASSERT_NE(allocator, nullptr);
        // Without a colour target and with one of encoding 0.
        for (const u32 encode : {13u, 0u}) {
            u32 fnv = 0, crc = 0;
            // Technique, bindings, selectors and encode must match what the recorder resolves
            // with. Otherwise the draws would look up another key and fail for want of a
            // combination.
            ASSERT_TRUE(shader->computeShaderKey(technique, 0, bindings.data(), selectors, encode, &fnv, &crc));
            // The combination and its item list share one allocation; the 16 extra bytes have room
            // for four items, of which two are used.
            auto* block = static_cast<u8*>(allocator->alloc(sizeof(sShader2::Combination) + 16, 16));
            auto* c = reinterpret_cast<sShader2::Combination*>(block);
            *c = sShader2::Combination{};
            auto* items = reinterpret_cast<u32*>(block + sizeof(sShader2::Combination));
            // boundOf relies on this order: slot A is value 0 of a record's resources and slot B
            // value 1.
            items[0] = slotA;
            items[1] = slotB;
            c->mpItems = items;
            c->mItemNum = 2;
            ASSERT_TRUE(shader->addCombination(c, sShader2::CACHE_COMBINATION, fnv, crc));
        }
        basicState(*draw, nullptr, nullptr);
        draw->setTechnique(technique, 0);
    }

    // The bound values of the two slots a record was drawn with.
    std::pair<uintptr_t, uintptr_t> boundOf(const nDraw::CommandTag& t) const {
        const auto* r = static_cast<const nDraw::DrawBlocks*>(t.record)->resources;
        return {r->values()[0], r->values()[1]};
    }
    // The low 12 bits of an object id are its index. The default value found there is what a slot
    // holds once the function is set on it.
    uintptr_t valueOf(u32 function) const { return shader->getDefaults()[function & 0xFFF].mValue; }
    // What a slot holds as long as no function has been set on it; slots are plain indices and
    // need no mask.
    uintptr_t own(u32 slot) const { return shader->getDefaults()[slot].mValue; }

    u32 slotA = 0, slotB = 0, fnX = 0, fnY = 0, fnZ = 0;
};

}  // namespace

// The draws are recorded once for the first pass, and endShaderObject replays them for each extra
// pass. A replayed draw must see the state it was recorded with plus the pass's own change, and
// the recorder must end in the state the caller left, not that of the last pass.
TEST_F(MultiPass, EveryCopyCarriesItsDrawsStatePlusItsPassAndTheEndStateStays) {
    for (const u32 passes : {2u, 3u}) {
        SCOPED_TRACE(passes);
        newFrame();
        basicState(*draw, nullptr, nullptr);
        draw->setTechnique(technique, 0);
        PassObject object;
        object.passes = passes;
        object.slot = slotB;
        object.passFunctions = {fnZ, 0};  // pass 1 changes B, pass 2 nothing
        draw->setShaderObject(&object);
        ASSERT_EQ(draw->getStatus(), cDraw::STATUS_MULTI_PASS);
        // Draw 0: A own, B own. Draw 1: A = X. Draw 2 (a batch of its own):
        // A = Y, B = Y.
        draw->commitState();
        draw->allocVertexData(3, 28);
        // Set while the first batch is open but already resolved, so draw 0 keeps A's own value
        // and the next commitState picks up X.
        draw->setFunction(slotA, fnX);
        draw->endDraw();
        draw->commitState();
        draw->allocVertexData(3, 28);
        draw->endDraw();
        draw->setFunction(slotA, fnY);
        draw->setFunction(slotB, fnY);
        batch(*draw);
        draw->endShaderObject();
        // The first pass is the recording itself, so only the others are begun.
        EXPECT_EQ(object.begun.size(), passes - 1);
        const std::pair<uintptr_t, uintptr_t> source[3] = {
            {own(slotA), own(slotB)}, {valueOf(fnX), own(slotB)}, {valueOf(fnY), valueOf(fnY)}};
        // With three passes there are nine tags: 0-2 for the first pass, 3-5 for pass 1 and 6-8
        // for pass 2.
        ASSERT_EQ(draw->getTagNum(), 3 * passes);
        for (u32 d = 0; d < 3; ++d) {
            EXPECT_EQ(boundOf(draw->getTags()[d]), source[d]) << d;
            // Pass 1: B bound to Z on every copy.
            EXPECT_EQ(boundOf(draw->getTags()[3 + d]), std::make_pair(source[d].first, valueOf(fnZ))) << d;
            // Pass 2 binds nothing, so B must be back at each draw's own value; a Z left over from
            // pass 1 would show here.
            if (passes == 3) {
                EXPECT_EQ(boundOf(draw->getTags()[6 + d]), source[d]) << d;
            }
        }
        // A draw after the object sees the end state.
        batch(*draw);
        // B is Y, as the caller set it, and not the Z bound during the replay.
        EXPECT_EQ(boundOf(draw->getTags()[3 * passes]), std::make_pair(valueOf(fnY), valueOf(fnY)));
        EXPECT_EQ(draw->getStatus(), 0u);
    }
}

TEST_F(MultiPass, PassesThatOpenASectionCloseItInsideTheReplay) {
    SectionPassObject object;
    object.passes = 3;
    object.slot = slotB;
    object.passFunctions = {fnZ, 0};
    // Taken before the object starts, so a section left open or closed twice shows as a
    // difference.
    const u32 depth = draw->getSectionDepth();
    draw->setShaderObject(&object);
    batch(*draw);
    draw->endShaderObject();
    EXPECT_EQ(object.begun.size(), 2u);
    // One draw in each of three passes; the sections the passes open must not change this count.
    EXPECT_EQ(draw->getTagNum(), 3u);
    EXPECT_EQ(draw->getSectionDepth(), depth);
    // The state after the object is the one it ended with.
    batch(*draw);
    EXPECT_EQ(boundOf(draw->getTags()[3]), std::make_pair(own(slotA), own(slotB)));
}

// A draw in set 12 that writes depth can be recorded up to three times: itself, a back-face copy
// in set 2 and a depth duplicate in set 3, both aimed at the main depth target. Bind flag 0x1 asks
// for the duplicate and 0x40 for the back-face copy.
TEST_F(MultiPass, DepthWritingDrawsGetDuplicateAndBackFacePasses) {
    nDraw::Texture* target = colourTexture();
    nDraw::Texture* depth = depthTexture();
    nDraw::Texture* mainColour = colourTexture();
    nDraw::Texture* mainDepth = depthTexture();
    // Bits 0 and 1 are depth test and write; the comparison starts at bit 2, where 1 is less.
    nDraw::DepthStencilState* writes = depthState(0x3 | 1u << 2);
    for (const u32 flags : {0x1u, 0x40u, 0x41u}) {
        SCOPED_TRACE(flags);
        newFrame();
        basicState(*draw, target, depth);
        draw->setTechnique(technique, 0);
        // The main targets differ from the bound ones, so the checks can tell which pair a
        // duplicate uses.
        draw->setMainTargets(mainColour->getRenderTargetView(0), mainDepth->getDepthStencilView(0));
        draw->setDepthStencilState(writes);
        draw->setBindFlags(flags);
        draw->mSortWord = 12 | 100 << 5;
        // The part of the bias from bit 5 up is added to the priority: 100 + 40 = 140 in the key.
        draw->setDrawBias(25 | 40 << 5);
        batch(*draw);
        const u32 own = draw->getTags()[0].key;
        EXPECT_EQ(own, 12u << 27 | 140);
        u32 at = 1;
        if (flags & 0x40) {
            const nDraw::CommandTag& t = draw->getTags()[at++];
            // Only the set changes; the low 27 bits, and with them the order among the draws, stay
            // the same.
            EXPECT_EQ(t.key, 2u << 27 | (own & 0x7FFFFFF));
            const auto* d = static_cast<const nDraw::DrawBlocks*>(t.record);
            EXPECT_EQ(d->outputMerger->stateWord & nDraw::OM_RASTER_VARIANT, nDraw::OM_RASTER_VARIANT);
            EXPECT_EQ(d->renderState->depth, mainDepth->getDepthStencilView(0));
        }
        if (flags & 0x1) {
            const nDraw::CommandTag& t = draw->getTags()[at++];
            // Shifting the key right by 5 moves the source set into bits 22-26, so duplicates are
            // ordered by source set first. Here 140 >> 5 is 4, and the bias of 40 makes it 44 in
            // the low bits.
            EXPECT_EQ(t.key, 3u << 27 | (((40u) + (own >> 5)) & 0x7FFFFFF));
            const auto* d = static_cast<const nDraw::DrawBlocks*>(t.record);
            EXPECT_EQ(d->renderState->depth, mainDepth->getDepthStencilView(0));
            EXPECT_EQ(d->renderState->colour[0], mainColour->getRenderTargetView(0));
            EXPECT_EQ(d->outputMerger->blend, reinterpret_cast<nDraw::BlendState*>(draw->getBinding(385).mValue));
            EXPECT_EQ(d->outputMerger->stateWord & nDraw::OM_RASTER_VARIANT, 0u);
        }
        EXPECT_EQ(draw->getTagNum(), at);
    }
    // No duplicate: another set, a state that does not write depth, or the
    // duplicates switched off for the view.
    newFrame();
    basicState(*draw, target, depth);
    draw->setTechnique(technique, 0);
    draw->setMainTargets(mainColour->getRenderTargetView(0), mainDepth->getDepthStencilView(0));
    draw->setBindFlags(0x1);
    draw->setDepthStencilState(writes);
    // Each of the three batches leaves one condition unmet and keeps the others, so each gives its
    // own tag and no more. Set 11 is the first; a state without the depth-write bit and the
    // cleared view status bit follow.
    draw->mSortWord = 11;
    batch(*draw);
    draw->mSortWord = 12;
    draw->setDepthStencilState(depthState(0x1));
    batch(*draw);
    draw->setDepthStencilState(writes);
    draw->editState().viewStatus &= ~cDraw::VIEW_DEPTH_DUPLICATES;
    batch(*draw);
    EXPECT_EQ(draw->getTagNum(), 3u);
}

TEST_F(MultiPass, TheDepthDuplicatesOfOpaqueBatchesGoWhereNothingElseSeesThePrePass) {
    // A section with the pre-pass's own passes (its depth clear, the depth
    // copy after it), batch A drawn opaque into the main targets in set 12,
    // batch B as the case draws it, and what the case adds.
    enum Extra { NONE, READER, NESTED_GREATER, NESTED_OPAQUE, COPY_BOUND, QUERY, OTHER_TARGET, LATE_GREATER };
    enum Second { OPAQUE, BLENDED, STENCIL, LESS, ALPHA_TEST, BLEND_LEFT_AS_IT_IS };
    // The rows show two kinds of obstacle. Stencil, a light-set command, a nested greater test, a
    // bound copy, a query or another colour target depends on the pre-pass depth as a whole, so
    // the copy and both duplicates stay. Blending, a less test or an alpha test concerns batch B
    // alone, so B's duplicate stays while A's and the copy go.
    const struct {
        const char* what;
        Second second;
        Extra extra;
        bool dropped;  // the copy and A's duplicate
        bool secondDropped;  // B's duplicate
    } cases[] = {
        {"both opaque", OPAQUE, NONE, true, true},
        {"B blended", BLENDED, NONE, true, false},
        {"B with stencil", STENCIL, NONE, false, false},
        {"B tested less", LESS, NONE, true, false},
        {"B alpha-tested", ALPHA_TEST, NONE, true, false},
        {"B's blend left to the draws before it", BLEND_LEFT_AS_IT_IS, NONE, true, false},
        {"a draw in a light set", OPAQUE, READER, false, false},
        {"a section tested greater in the main pass", OPAQUE, NESTED_GREATER, false, false},
        {"a section drawn opaque in the main pass", OPAQUE, NESTED_OPAQUE, true, true},
        {"the copy bound", OPAQUE, COPY_BOUND, false, false},
        {"a query", OPAQUE, QUERY, false, false},
        {"another colour target over the main depth", OPAQUE, OTHER_TARGET, false, false},
        {"tested greater after the main pass", OPAQUE, LATE_GREATER, true, true},
    };
    nDraw::Texture* mainColour = colourTexture();
    nDraw::Texture* mainDepth = depthTexture();
    nDraw::Texture* other = colourTexture();
    nDraw::Texture* depthCopy = colourTexture();
    auto blendOf = [this](u32 mode) {
        auto* b = new nDraw::BlendState(nDraw::BlendState::Desc{mode, 0, {15, 15, 15, 15, 15, 15, 15, 15}});
        owned.push_back(b);
        return b;
    };
    nDraw::BlendState* opaque = blendOf(0x200);
    nDraw::BlendState* additive = blendOf(0x20202);
    // Depth tested less or equal (less, greater) and written; with stencil.
    nDraw::DepthStencilState* lessEqual = depthState(0x3 | 3u << 2);
    nDraw::DepthStencilState* less = depthState(0x3 | 1u << 2);
    nDraw::DepthStencilState* greater = depthState(0x3 | 4u << 2);
    // The same comparison as lessEqual with stencil turned on (0x40) and its two eight-bit fields
    // filled, so stencil is the only difference under test.
    nDraw::DepthStencilState* stencil = depthState(0x3 | 3u << 2 | 0x40 | 0xFFu << 7 | 0xFFu << 15);
    // Sets targets, flags and depth state anew for each batch. Within a set the priority gives the
    // order: A is drawn at 10, B at 20 and a nested batch at 30.
    auto mainBatch = [&](u32 priority, nDraw::BlendState* blend, nDraw::DepthStencilState* ds, u32 set = 12) {
        basicState(*draw, mainColour, mainDepth);
        draw->setTechnique(technique, 0);
        draw->setMainTargets(mainColour->getRenderTargetView(0), mainDepth->getDepthStencilView(0));
        draw->setBindFlags(cDraw::BIND_DEPTH_DUPLICATE);
        draw->setBlendState(blend);
        draw->setDepthStencilState(ds);
        draw->mSortWord = set | priority << 5;
        batch(*draw);
    };
    // The records built here are tagged and inspected but not executed, so a header and flags are
    // enough.
    nDraw::ClearRecord clear{};
    clear.header = nDraw::commandHeader(nDraw::CMD_CLEAR);
    clear.flags = nDraw::CLEAR_DEPTH | nDraw::CLEAR_STENCIL;
    nDraw::CopyRecord copy{};
    copy.header = nDraw::commandHeader(nDraw::CMD_COPY);
    nDraw::ClearRecord lightClear{};
    lightClear.header = nDraw::commandHeader(nDraw::CMD_CLEAR);
    lightClear.flags = 0xF;
    nDraw::QueryRecord query{};
    query.header = nDraw::commandHeader(nDraw::CMD_QUERY);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        newFrame();
        draw->beginSection(1, "Scene");
        // own to ownEnd marks the pre-pass's own commands, and copyFirst to ownEnd the copy among
        // them. These are tag indices, so each has to be read between the tagCommand calls it
        // separates.
        const u32 own = draw->getTagNum();
        draw->tagCommand(&clear, 3u << 27);
        const u32 copyFirst = draw->getTagNum();
        // Set 5 with the largest priority sorts after the depth duplicates in set 3, so the copy
        // would hold their depth.
        draw->tagCommand(&copy, 5u << 27 | 0x7FFFFFF);
        const u32 ownEnd = draw->getTagNum();
        nDraw::Texture* const copies[2] = {depthCopy, nullptr};
        // Asked for before the main batches are recorded. The outcome is read from the section
        // record after endSection, since commands recorded in between can still rule the drop out.
        ASSERT_TRUE(draw->dropOpaquePrepass(own, ownEnd, copyFirst, ownEnd, copies, 2));
        mainBatch(10, opaque, lessEqual);
        // Saved after batch A, so that restoring it takes the test bit of batch B away again. The
        // two bits added on restoring make the next batch select its shader anew.
        const u32 saved = draw->getState().shaderKey;
        if (c.second == ALPHA_TEST) draw->editState().shaderKey |= cDraw::KEY_ROP_TEST;
        mainBatch(20,
                  c.second == BLENDED                   ? additive
                      : c.second == BLEND_LEFT_AS_IT_IS ? nullptr
                                                        : opaque,
                  c.second == STENCIL    ? stencil
                      : c.second == LESS ? less
                                         : lessEqual);
        draw->editState().shaderKey = saved | cDraw::KEY_CONSTANTS | cDraw::KEY_SELECTION;
        if (c.extra == READER) draw->tagCommand(&lightClear, 6u << 27);
        if (c.extra == NESTED_GREATER || c.extra == NESTED_OPAQUE) {
            // The nested section is placed in set 12 at priority 30. mainBatch overwrites
            // mSortWord, so it has to be set again before endSection.
            draw->mSortWord = 12 | 30u << 5;
            draw->beginSection(1, "Units");
            mainBatch(30, opaque, c.extra == NESTED_GREATER ? greater : lessEqual);
            draw->mSortWord = 12 | 30u << 5;
            draw->endSection();
        }
        // No command is recorded here; the bound mark on the copy's texture must be enough to keep
        // the copy.
        if (c.extra == COPY_BOUND) depthCopy->noteBound();
        // Priority 40 in set 12 puts the query inside the main pass, after A and B.
        if (c.extra == QUERY) draw->tagCommand(&query, 12u << 27 | 40u);
        if (c.extra == OTHER_TARGET) {
            basicState(*draw, other, mainDepth);
            draw->setTechnique(technique, 0);
            draw->setDepthStencilState(lessEqual);
            draw->mSortWord = 13;
            batch(*draw);
        }
        // Set 17 sorts after set 12, when the main pass has already written its depth with or
        // without the duplicates.
        if (c.extra == LATE_GREATER) mainBatch(50, opaque, greater, 17);
        draw->mSortWord = 0;
        ASSERT_EQ(draw->endSection(), c.extra == NESTED_GREATER || c.extra == NESTED_OPAQUE ? 1 : 0);
        const auto* section = static_cast<const nDraw::SectionRecord*>(draw->getTags()[draw->getTagNum() - 1].record);
        ASSERT_EQ(nDraw::commandKind(section->header), nDraw::CMD_SECTION);
        // Each batch of the section's main pass (A, then B) is tagged just
        // before its duplicate (set 3), run as nothing once dropped.
        std::vector<bool> kept;
        bool copied = false;
        for (u32 i = 0; i < section->count; ++i) {
            const nDraw::CommandTag& t = section->tags[i];
            // A dropped command loses its record, so the copy is found by its address only when it
            // was kept.
            if (t.record == &copy) copied = true;
            if ((t.key >> 27) != 12 || !t.record || i + 1 >= section->count) continue;
            // Kinds past the draws, here the query and the nested section, also carry set 12 but
            // have no duplicate behind them.
            if (nDraw::commandKind(*static_cast<const u32*>(t.record)) > nDraw::CMD_DRAW_INDEXED_INSTANCED) continue;
            ASSERT_EQ(section->tags[i + 1].key >> 27, 3u);
            kept.push_back(section->tags[i + 1].record != nullptr);
        }
        ASSERT_EQ(kept.size(), 2u);
        EXPECT_EQ(!kept[0], c.dropped);
        EXPECT_EQ(!copied, c.dropped);
        EXPECT_EQ(!kept[1], c.secondDropped);
        EXPECT_EQ(section->tags[0].record, &clear) << "the pre-pass's own clear stays";
    }
}

TEST_F(MultiPass, AFullStateChangeLogDropsTheExtraPasses) {
    PassObject object;
    object.passes = 2;
    object.slot = slotB;
    draw->setShaderObject(&object);
    batch(*draw);
    // Makes one change more than the log's size. X and Y alternate so that each call really
    // changes slot A.
    for (u32 i = 0; i <= cDraw::kLogSize; ++i) draw->setFunction(slotA, i & 1 ? fnX : fnY);
    batch(*draw);
    const u32 before = draw->getDroppedNum();
    draw->endShaderObject();
    // The two batches of the first pass stay. Only the replay is given up: it counts as one drop,
    // and no extra pass is begun.
    EXPECT_EQ(draw->getTagNum(), 2u);
    EXPECT_EQ(draw->getDroppedNum(), before + 1);
    EXPECT_TRUE(object.begun.empty());
}

namespace {

// The same units on one recorder and on sixteen forked ones.
class Parallel : public DrawState {
protected:
    // Unit i: its own priority, blend factor and stencil reference.
    void drawUnit(cDraw& d, u32 i) {
        // Seven priorities serve 200 units, so units 0, 7 and 14 share one. The result therefore
        // also depends on the order given to equal keys.
        d.mSortWord = 12 | (i % 7) << 5;
        // The factor carries the unit's number, so a draw run with another unit's state shows up
        // in the log.
        d.setBlendFactor(0xFF000000u | i);
        d.setStencilRef(i & 3);
        d.commitState();
        auto* r = static_cast<nDraw::DrawRecord*>(d.allocCommand(sizeof(nDraw::DrawRecord)));
        ASSERT_NE(r, nullptr);
        *r = nDraw::DrawRecord{};
        r->header = nDraw::commandHeader(nDraw::CMD_DRAW);
        r->count = 3;
        r->start = i;
        EXPECT_TRUE(d.recordDraw(r));
        d.endDraw();
    }
    std::vector<CallRecord> frame(bool parallel) {
        newFrame();
        basicState(*draw, target, nullptr);
        batch(*draw, 0);  // the blocks every unit starts from
        draw->beginSection(1, "Units");
        if (!parallel) {
            for (u32 i = 0; i < kUnits; ++i) drawUnit(*draw, i);
        } else {
            auto workers = std::make_unique<cDraw[]>(16);
            cDraw::fork(*draw, workers.get(), 16);
            // Each recorder gets a run of neighbouring units: 0-12 go to the first and 13-24 to
            // the second. Joined in that order, the runs give the sequence of the single recorder.
            for (u32 i = 0; i < kUnits; ++i) drawUnit(workers[i * 16 / kUnits], i);
            // Joined before the section closes, so that the units recorded on the workers belong
            // to it.
            cDraw::join(*draw, workers.get(), 16);
        }
        draw->endSection();
        std::vector<CallRecord> log = execute(draw->getTags(), draw->finish());
        for (CallRecord& r : log) r.sequence = 0;
        return log;
    }
    static constexpr u32 kUnits = 200;
    nDraw::Texture* target = nullptr;
};

// Objects are compared by address, which works because both frames draw to the same target. The
// sequence number is not compared.
bool sameLog(const std::vector<CallRecord>& a, const std::vector<CallRecord>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].call != b[i].call || a[i].object != b[i].object ||
            std::memcmp(a[i].args, b[i].args, sizeof a[i].args) != 0)
            return false;
    return true;
}

}  // namespace

TEST_F(Parallel, SixteenForkedRecordersGiveTheCallsOfOne) {
    target = colourTexture();
    const std::vector<CallRecord> one = frame(false);
    const std::vector<CallRecord> sixteen = frame(true);
    // The batch of 0 draws ahead of the section adds no draw call of its own.
    EXPECT_EQ(countCalls(one, Call::Draw), kUnits);
    EXPECT_TRUE(sameLog(one, sixteen));
    EXPECT_EQ(device->misuseTotal(), 0u);
}

TEST_F(DrawState, QueriesAndCommandCacheCaptures) {
    auto* query = new nDraw::OcclusionQuery();
    owned.push_back(query);
    basicState(*draw, colourTexture(), nullptr);
    draw->beginQuery(query);
    batch(*draw);
    draw->endQuery(query);
    EXPECT_EQ(query->getRefFrame(), sRender::getLastUseFrame());
    // The two query marks are commands of their own around the draw: tag 0 begins the query and
    // tag 2 ends it.
    ASSERT_EQ(draw->getTagNum(), 3u);
    const auto* begin = static_cast<const nDraw::QueryRecord*>(draw->getTags()[0].record);
    const auto* end = static_cast<const nDraw::QueryRecord*>(draw->getTags()[2].record);
    EXPECT_EQ(nDraw::commandKind(begin->header), nDraw::CMD_QUERY);
    EXPECT_EQ(begin->mark, 0u);
    EXPECT_EQ(end->mark, 1u);
    EXPECT_EQ(end->query, query);
    const std::vector<CallRecord> log = execute(draw->getTags(), draw->finish());
    EXPECT_EQ(countCalls(log, Call::Begin), 1u);
    EXPECT_EQ(countCalls(log, Call::End), 1u);

    // A capture takes its commands out of the list; one with a failed fetch
    // gives nothing.
    newFrame();
    basicState(*draw, colourTexture(), nullptr);
    batch(*draw);
    draw->beginCommandCache();
    batch(*draw, 2);
    u32 count = 0;
    const nDraw::CommandTag* captured = draw->endCommandCache(&count);
    EXPECT_EQ(count, 2u);
    ASSERT_NE(captured, nullptr);
    EXPECT_EQ(nDraw::commandKind(*static_cast<const u32*>(captured[1].record)), nDraw::CMD_DRAW);
    // Only the batch recorded before the capture is left; the two captured draws are gone from the
    // list.
    EXPECT_EQ(draw->getTagNum(), 1u);
    draw->beginCommandCache();
    batch(*draw);
    // Pass 5 has no combination, so the second batch fails in the middle of the capture.
    draw->setTechnique(technique, 5);
    batch(*draw);
    EXPECT_EQ(draw->endCommandCache(&count), nullptr);
    // The count still reports the one draw recorded before the failure, so a caller must go by the
    // null pointer.
    EXPECT_EQ(count, 1u);
    draw->beginCommandCache();
    // A capture without commands returns null as well, with a count of 0.
    EXPECT_EQ(draw->endCommandCache(&count), nullptr);
    EXPECT_EQ(count, 0u);
}
