// The command-list executor, read through the device's call log: which
// calls each record and block gives, and which the state caching skips.

#include "RenderFixture.h"
#include "engine/render/device/Query.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/TextureView.h"
#include "testing/FullRenderFixture.h"

#include <array>
#include <cstring>
#include <string>
#include <utility>

using namespace rendertest;
using gputest::pixelBlob;
using gputest::Ref;
using gputest::vertexBlob;

namespace {

// Fixture for tests that build a command list by hand, run it through executeList and compare the
// calls the device logged with the ones expected. The records come from ListBuilder, but a record
// runs only once its tag is in list->tags, so a test can make its records up front and line them
// up differently for each case. The helpers build the quads, copies and draws that several tests
// share. The log is emptied before a run, so what logged() and count() answer belongs to the
// latest run and must be read before the next. Textures are released by the tests, while shader
// combinations made by drawReading live until TearDown.
class Executor : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        list = std::make_unique<ListBuilder>();
        index = new nDraw::IndexBuffer(256, 0, nullptr);
        list->vertices->indexBuffer = index;
    }
    // Takes things down users first: the combinations name the shaders, and the list's vertex
    // block points at the index buffer, so both go before what they refer to. The base's TearDown
    // comes last, after the objects made here have been released.
    void TearDown() override {
        combinations.clear();
        // The fixture's members outlive TearDown, so the shaders are released by hand here.
        // Setting p to null leaves no pointer to a shader that has already been given back.
        for (Ref<Shader>& shader : readingShaders)
            if (shader.p) shader.p->release(), shader.p = nullptr;
        list.reset();
        index->release();
        RenderFixture::TearDown();
    }

    // Runs the builder's list and answers the calls it made.
    std::vector<Call> run() {
        // Emptying the log first drops the calls made while building textures and shaders, so the
        // vector returned starts with the list's own first call. The list is run without the frame
        // argument, as one on its own, so its last copy is made before the run ends.
        device->clearLog();
        render->executeList(list->tags.data(), static_cast<u32>(list->tags.size()));
        EXPECT_EQ(device->misuseTotal(), 0u);
        return calls();
    }
    // Answers copies of the records in the order they were made, so a caller can keep them after
    // the log is cleared.
    std::vector<CallRecord> logged(Call call) const {
        std::vector<CallRecord> out;
        for (const CallRecord& r : device->callLog())
            if (r.call == call) out.push_back(r);
        return out;
    }
    size_t count(Call call) const { return logged(call).size(); }

    // The textures the copy tests copy between: 64 x 64 targets, a depth
    // target and a destination for each.
    struct CopyTextures {
        // Filled by the member initialisers and released by the destructor, so declaring one in a
        // test is enough. plain and depth are made so that a target view or a depth view can be
        // taken from them, and dest and depthDest are what the copies write. The copy records hold
        // bare pointers to these, so a list using them must not be run after the struct has gone.
        nDraw::Texture* plain = new nDraw::Texture(64, 64, 1, 1, 7, 2, 0, nullptr, nullptr);
        nDraw::Texture* depth = new nDraw::Texture(64, 64, 1, 1, 15, 5, 0x80, nullptr, nullptr);
        nDraw::Texture* dest = new nDraw::Texture(64, 64, 1, 1, 7, 0, 0, nullptr, nullptr);
        nDraw::Texture* depthDest = new nDraw::Texture(64, 64, 1, 1, 15, 0, 0x80, nullptr, nullptr);
        ~CopyTextures() {
            for (nDraw::Texture* t : {plain, depth, dest, depthDest}) t->release();
        }
    };

    // A copy record from slot `slot` of a quad whose targets are `source`'s
    // (its depth for slots 4-7); one into a target (kCopyIntoTarget) copies
    // `to` into `into`.
    nDraw::CopyRecord* copyRecord(nDraw::Texture* source, nDraw::Texture* to, u32 slot,
                                  std::array<s32, 4> rect = {0, 0, 64, 64}, nDraw::Texture* into = nullptr) {
        // The copy finds its source through its quad's render state, not in a field of its own.
        // The quad isn't put in the list; it is reached through the copy record, and the caller
        // adds that record itself.
        nDraw::RenderStateBlock* q = list->newRenderState(64, 64);
        // The source may be null when the slot is kCopyIntoTarget, so it is touched only for slots
        // 0 to 7. Slot 0 gives the source's colour view, slot 4 leaves the colour empty and sets
        // the depth view below, and kCopyIntoTarget gives the view of the texture written to.
        q->colour[0] = slot < 4 ? source->getRenderTargetView(0) : into ? into->getRenderTargetView(0) : nullptr;
        // The low part of targetWord is the number of colour targets, so a quad with depth alone
        // has 0 here.
        q->targetWord = q->colour[0] ? 1 : 0;
        q->depth = slot >= 4 && slot < 8 ? source->getDepthStencilView(0) : nullptr;
        nDraw::DrawRecord* quad = list->draw(4);
        quad->renderState = q;
        auto* c = list->record<nDraw::CopyRecord>();
        *c = nDraw::CopyRecord{nDraw::commandHeader(nDraw::CMD_COPY), to, 0, slot,
                               {rect[0], rect[1], rect[2], rect[3]},  0,  0, quad};
        return c;
    }

    // A draw whose pixel stage reads `texture` at unit 0, into `target`
    // when one is given.
    nDraw::DrawRecord* drawReading(nDraw::Texture* texture, nDraw::Texture* target = nullptr) {
        // The two shaders are made on first use and shared by later calls in the same test, so
        // draws from this helper differ in their texture and target but not in their programs.
        if (!readingShaders[0]) {
            const std::vector<uint8_t> vsBlob = vertexBlob({}), psBlob = pixelBlob();
            EXPECT_EQ(device->createShader(ShaderStage::Vertex, vsBlob.data(), vsBlob.size(), readingShaders[0].out()),
                      Result::Ok);
            EXPECT_EQ(device->createShader(ShaderStage::Pixel, psBlob.data(), psBlob.size(), readingShaders[1].out()),
                      Result::Ok);
        }
        // Each draw gets a combination of its own, and the resource record keeps a plain pointer
        // to it. It is moved into combinations below so that it lives as long as the list may be
        // run; moving the unique_ptr doesn't move the object it owns.
        auto c = std::make_unique<nDraw::ShaderCombination>();
        c->programs[0] = readingShaders[0];
        c->programs[1] = readingShaders[1];
        c->bindingWords = kReadingWords;
        c->stageDescriptor[1] = 1 | (1u << 16);
        c->items = kReadingItems;
        c->itemCount = 1;
        nDraw::DrawRecord* d = list->draw(3);
        // The texture goes in as a plain integer, the value for the single item of kReadingItems.
        // No reference is taken here, so the caller keeps the texture alive.
        d->resources = list->newResources(c.get(), {reinterpret_cast<uintptr_t>(texture)});
        if (target) d->renderState = into(target);
        combinations.push_back(std::move(c));
        return d;
    }
    // A render state drawing into `target`.
    nDraw::RenderStateBlock* into(nDraw::Texture* target) {
        nDraw::RenderStateBlock* q = list->newRenderState(64, 64);
        q->colour[0] = target->getRenderTargetView(0);
        q->targetWord = 1;
        return q;
    }
    nDraw::DrawRecord* drawInto(nDraw::Texture* target) {
        nDraw::DrawRecord* d = list->draw(3);
        d->renderState = into(target);
        return d;
    }

    std::unique_ptr<ListBuilder> list;
    nDraw::IndexBuffer* index = nullptr;
    static constexpr u32 kReadingItems[1] = {40};
    // The item number 40 is the one in kReadingItems and the last argument is the unit, 0. Both
    // arrays are static, so the pointers to them in the combinations stay good.
    static constexpr u32 kReadingWords[1] = {nDraw::makeBindingWord(0, 40, 0)};
    Ref<Shader> readingShaders[2];
    std::vector<std::unique_ptr<nDraw::ShaderCombination>> combinations;
};

}  // namespace

TEST_F(Executor, AnEmptyListIssuesOnlyClearState) {
    EXPECT_EQ(run(), std::vector<Call>{Call::ClearState});
    device->clearLog();
    // A null list is treated as empty even with a count of 5, so the count alone must not lead the
    // executor to read tags.
    render->executeList(nullptr, 5);
    EXPECT_EQ(calls(), std::vector<Call>{Call::ClearState});
}

TEST_F(Executor, UnchangedBlocksSetNothing) {
    list->add(list->draw(3));
    list->add(list->draw(6));
    const std::vector<Call> c = run();
    // The first draw sets its state; the second only draws.
    ASSERT_GE(c.size(), 4u);
    // Two draws side by side at the end of the log show that nothing was set between them. The
    // size check above keeps these unsigned subtractions from wrapping on a short log. The counts
    // below then show that the state was sent once, by the first draw.
    EXPECT_EQ(c[c.size() - 3], Call::Draw);
    EXPECT_EQ(c[c.size() - 2], Call::Draw);
    EXPECT_EQ(c.back(), Call::ClearState);
    EXPECT_EQ(count(Call::SetDepthStencilState), 1u);
    EXPECT_EQ(count(Call::SetRasterizerState), 1u);
    EXPECT_EQ(count(Call::SetVertexBuffers), 1u);
    EXPECT_EQ(count(Call::SetTopology), 1u);
}

TEST_F(Executor, ConsecutiveIndexedDrawsJoinedByAStripCutMerge) {
    // Two draws can become one when exactly one index lies between them, the strip cut. Indices
    // 0-9 and 11-20 with the cut at 10 make one draw of 10 + 1 + 10 = 21 from 0. With the second
    // starting at 10 there is no room for a cut, so both draws stay.
    struct Case {
        const char* name;
        bool connect;
        u32 secondStart;
        bool between;  // a query record between the two
        std::vector<std::pair<u32, u32>> expected;  // (count, start) of each DrawIndexed
    };
    const Case cases[] = {
        {"0-9 and 11-20", true, 11, false, {{21, 0}}},
        {"second at 10", true, 10, false, {{10, 0}, {10, 10}}},
        {"a record between", true, 11, true, {{10, 0}, {10, 11}}},
        {"connecting off", false, 11, false, {{10, 0}, {10, 11}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list->tags.clear();
        render->mConnectDrawCall = c.connect;
        list->add(list->draw(10, 0, nDraw::CMD_DRAW_INDEXED));
        if (c.between) {
            // The query record names no query, so it is there just to stand between the draws.
            // Even so it ends the run of draws that may be joined.
            auto* q = list->record<nDraw::QueryRecord>();
            *q = nDraw::QueryRecord{nDraw::commandHeader(nDraw::CMD_QUERY), 0, nullptr};
            list->add(q);
        }
        list->add(list->draw(10, c.secondStart, nDraw::CMD_DRAW_INDEXED));
        run();
        const std::vector<CallRecord> draws = logged(Call::DrawIndexed);
        ASSERT_EQ(draws.size(), c.expected.size());
        for (size_t i = 0; i < draws.size(); ++i) {
            // DrawIndexed logs its index count first and its start second, the same order as the
            // pairs in expected.
            EXPECT_EQ(draws[i].args[0], c.expected[i].first);
            EXPECT_EQ(draws[i].args[1], c.expected[i].second);
        }
    }
    render->mConnectDrawCall = true;
}

TEST_F(Executor, AClearCoveringTheTargetClearsByViewElseDrawsItsQuad) {
    nDraw::Texture* target = new nDraw::Texture(64, 64, 1, 1, 7, 2, 0, nullptr, nullptr);
    nDraw::Texture* depth = new nDraw::Texture(64, 64, 1, 1, 15, 5, 0, nullptr, nullptr);
    // byView is true when the rectangle in force covers the whole 64 x 64 target. With
    // TARGET_HALF_RESOLUTION set that rectangle is halfViewport, otherwise viewport[0]. The two
    // half resolution cases give the rectangles opposite sizes, so reading the wrong one would
    // turn both results round.
    struct Case {
        const char* name;
        s32 viewport[4];
        bool half;
        s32 halfViewport[4];
        bool byView;
    };
    const Case cases[] = {
        {"whole target", {0, 0, 64, 64}, false, {0, 0, 0, 0}, true},
        {"smaller viewport", {0, 0, 32, 64}, false, {0, 0, 0, 0}, false},
        {"half resolution, whole", {0, 0, 32, 32}, true, {0, 0, 64, 64}, true},
        {"half resolution, part", {0, 0, 64, 64}, true, {0, 0, 32, 32}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list->tags.clear();
        nDraw::RenderStateBlock* q = list->newRenderState(64, 64);
        q->colour[0] = target->getRenderTargetView(0);
        q->depth = depth->getDepthStencilView(0);
        // The word carries the count of colour targets, 1, together with flag bits, so the half
        // resolution flag is joined on with an or and doesn't replace the count.
        q->targetWord = 1 | (c.half ? nDraw::TARGET_HALF_RESOLUTION : 0);
        std::memcpy(q->viewport[0], c.viewport, sizeof c.viewport);
        std::memcpy(q->halfViewport, c.halfViewport, sizeof c.halfViewport);
        nDraw::DrawRecord* quad = list->draw(4);
        quad->renderState = q;
        auto* clear = list->record<nDraw::ClearRecord>();
        *clear = nDraw::ClearRecord{
            nDraw::commandHeader(nDraw::CMD_CLEAR), 0x1 | nDraw::CLEAR_DEPTH, 1.0f, 0, {0, 0, 0, 1}, quad};
        list->add(clear);
        run();
        // The record asks for colour 0 and depth, so a clear by view makes one call for each.
        // Otherwise the quad is drawn once and clears both, and neither clear call may show up.
        EXPECT_EQ(count(Call::ClearTarget), c.byView ? 1u : 0u);
        EXPECT_EQ(count(Call::ClearDepth), c.byView ? 1u : 0u);
        EXPECT_EQ(count(Call::Draw), c.byView ? 0u : 1u);
        // A clear by view binds no target.
        EXPECT_EQ(count(Call::SetRenderTargets), c.byView ? 0u : 2u);
    }
    target->release();
    depth->release();
}

// A whole copy after which nothing of its frame's list uses its destination
// or writes its source waits for the next list: that list makes it before
// anything else, or leaves it out when it first writes the destination over
// whole itself. A list run on its own, a map of either texture, or the
// settle asked for make it at once; a reset lets it go.
TEST_F(Executor, ACopyNothingAfterItUsesWaitsForTheNextList) {
    CopyTextures t;
    // Runs the tags as they stand and answers how many copies were made during that run. With
    // asFrame true a copy may be left waiting for the next list; with false it is made before the
    // list ends. A copy made counts for the run that makes it, not for the list that recorded it.
    auto copies = [&](bool asFrame) {
        device->clearLog();
        render->executeList(list->tags.data(), static_cast<u32>(list->tags.size()), asFrame);
        return count(Call::CopySubresourceRegion);
    };
    const u64 unseen = render->getUnseenCopies();
    nDraw::CopyRecord* colour = copyRecord(t.plain, t.dest, 0);
    nDraw::CopyRecord* depth = copyRecord(t.depth, t.depthDest, 4);

    // Waits; the next frame's same copy waits in turn and the first is left
    // out; a list reading the destination makes the second first.
    list->add(colour);
    EXPECT_EQ(copies(true), 0u);
    EXPECT_EQ(copies(true), 0u);
    // The first frame's copy was still waiting when the second frame wrote the same destination
    // over whole, so it is counted as unseen. The second frame's copy is now the one that waits,
    // and the reading list below has to make it.
    EXPECT_EQ(render->getUnseenCopies(), unseen + 1);
    list->tags.clear();
    list->add(drawReading(t.dest));
    EXPECT_EQ(copies(false), 1u);
    const std::vector<CallRecord>& log = device->callLog();
    // The size of the log stands for not found yet, so each index keeps the first call of its
    // kind. A copy that was never made would leave copyAt at the end and fail the comparison.
    size_t copyAt = log.size(), drawAt = log.size();
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i].call == Call::CopySubresourceRegion && copyAt == log.size()) copyAt = i;
        if (log[i].call == Call::Draw && drawAt == log.size()) drawAt = i;
    }
    EXPECT_LT(copyAt, drawAt);

    // Made where it stands: its destination read after it (while its source
    // is drawn into), or its source drawn into after it.
    list->tags.clear();
    list->add(colour);
    list->add(drawReading(t.dest, t.plain));
    EXPECT_EQ(copies(true), 1u);
    list->tags.clear();
    list->add(colour);
    // The copy has to take the source's contents from before this draw, so it can't be put off
    // past it and is made in its place even in a frame's list.
    list->add(drawInto(t.plain));
    EXPECT_EQ(copies(true), 1u);
    EXPECT_EQ(copies(false), 1u);  // the same list again, with nothing waiting

    // Depth waits too; the settle makes it, and so does a map of the source.
    list->tags.clear();
    list->add(depth);
    EXPECT_EQ(copies(true), 0u);
    device->clearLog();
    render->settleDeferredCopies();
    // The log was cleared after the list ran, so this one copy comes from the settle and not from
    // the run.
    EXPECT_EQ(count(Call::CopySubresourceRegion), 1u);
    list->tags.clear();
    list->add(colour);
    EXPECT_EQ(copies(true), 0u);
    device->clearLog();
    // The map would let the caller change the source, so the waiting copy has to be made from the
    // old contents first. At least one copy is asked for, so any further copy the map makes for
    // itself doesn't fail the check.
    t.plain->map(0, nDraw::Buffer::MAP_READ_WRITE, nullptr);
    t.plain->unmap(0);
    EXPECT_GE(count(Call::CopySubresourceRegion), 1u);
    // Leaves nothing waiting, so that the copy dropped below is the one recorded by the next run.
    render->settleDeferredCopies();

    // A reset lets what waits go.
    EXPECT_EQ(copies(true), 0u);
    render->dropDeferredCopies();
    list->tags.clear();
    list->add(drawReading(t.dest));
    // The same reading list made one copy near the top of this test, when a copy was waiting. Here
    // the reset has dropped it, so the draw runs without one.
    EXPECT_EQ(copies(false), 0u);
}

TEST_F(Executor, CopiesRunOnceWhenRepeatedAtOnceAndResolveOrCopyByTheirSource) {
    CopyTextures t;
    nDraw::Texture* multi = new nDraw::Texture(64, 64, 1, 1, 7, 2, 0x200, nullptr, nullptr);
    nDraw::CopyRecord* a = copyRecord(t.plain, t.dest, 0);
    list->add(a);
    // This is a second record with equal fields, not the first one added again, so the repeat
    // isn't recognised by the record's address.
    list->add(copyRecord(t.plain, t.dest, 0));
    run();
    EXPECT_EQ(count(Call::CopySubresourceRegion), 1u);

    // Not right after it, the same copy runs again (a draw into its source
    // reading the destination between; without one the first would be left
    // out, below).
    list->tags.clear();
    list->add(a);
    // This draw needs the first copy's result and changes the source, so neither copy can stand
    // for the other and both are made.
    list->add(drawReading(t.dest, t.plain));
    list->add(a);
    run();
    EXPECT_EQ(count(Call::CopySubresourceRegion), 2u);

    list->tags.clear();
    // The choice between the two calls follows the source texture: the one made with 0x200 is
    // resolved, while the plain one above, with the same destination and slot, was copied.
    list->add(copyRecord(multi, t.dest, 0));
    run();
    EXPECT_EQ(count(Call::ResolveSubresource), 1u);
    EXPECT_EQ(count(Call::CopySubresourceRegion), 0u);

    list->tags.clear();
    list->add(copyRecord(t.depth, t.depthDest, 4));
    run();
    EXPECT_EQ(count(Call::CopySubresourceRegion), 1u);
    multi->release();
}

TEST_F(Executor, ACopyNothingReadsBeforeACopyOverItWholeIsLeftOut) {
    CopyTextures t;
    nDraw::Texture* other = new nDraw::Texture(64, 64, 1, 1, 7, 2, 0, nullptr, nullptr);
    nDraw::Texture* small = new nDraw::Texture(32, 32, 1, 1, 7, 2, 0, nullptr, nullptr);
    nDraw::Texture* dest = t.dest;
    // Rectangles are left, top, right, bottom. A copy with part writes a quarter of the 64 x 64
    // destination, so it can't make an earlier whole copy needless, while a whole copy after it
    // does make the part needless.
    const std::array<s32, 4> whole{0, 0, 64, 64}, part{0, 0, 32, 32};
    nDraw::CopyRecord* wholeCopy = copyRecord(t.plain, dest, 0, whole);
    nDraw::CopyRecord* fromOther = copyRecord(other, dest, 0, whole);
    nDraw::CopyRecord* partCopy = copyRecord(other, dest, 0, part);
    nDraw::CopyRecord* depthCopy = copyRecord(t.depth, t.depthDest, 4, whole);
    nDraw::CopyRecord* smallCopy = copyRecord(small, dest, 0, part);
    nDraw::CopyRecord* readBack = copyRecord(nullptr, dest, nDraw::kCopyIntoTarget, whole, other);
    // A copy with no quad runs nothing, and the flags of the copies after it
    // stay theirs.
    auto* nothing = list->record<nDraw::CopyRecord>();
    *nothing = *wholeCopy;
    // The quad leads to the source, so without it there is nothing to copy from. The record still
    // has the copy kind and takes a place in the list, which is why the case using it puts two of
    // them ahead of the real copies.
    nothing->quad = nullptr;
    nDraw::SectionRecord section{nDraw::commandHeader(nDraw::CMD_SECTION), "S", nullptr, 0};
    // The section holds wholeCopy alone. Its case checks that a copy inside a section is matched
    // against one that follows after the section has ended. Both the record and its tag array are
    // locals and live until the test returns.
    nDraw::CommandTag inSection[1] = {{0, wholeCopy}};
    section.tags = inSection;
    section.count = 1;

    // A copy is left out when its destination is written over whole before anything needs it. A
    // read in between doesn't need it as long as the source is unchanged, since the read can go to
    // the source. So a draw reading dest leaves 1 copy, but the same draw writing into plain makes
    // it 2.
    struct Case {
        const char* name;
        std::vector<const void*> records;
        size_t copies;  // made
    };
    const Case cases[] = {
        {"a draw reading nothing between", {wholeCopy, list->draw(3), fromOther}, 1},
        {"the destination read between", {wholeCopy, drawReading(dest, t.plain), fromOther}, 2},
        {"its source read in its place between", {wholeCopy, drawReading(dest), fromOther}, 1},
        {"read only after the second", {wholeCopy, fromOther, drawReading(dest)}, 1},
        {"the last copy of the list", {list->draw(3), wholeCopy}, 1},
        {"a part written over", {wholeCopy, partCopy}, 2},
        {"a part, then the whole", {partCopy, list->draw(3), wholeCopy}, 1},
        {"from a smaller source", {wholeCopy, smallCopy}, 2},
        {"copied from into a target", {wholeCopy, drawInto(t.plain), readBack, fromOther}, 3},
        {"its source copied into a target in its place", {wholeCopy, readBack, fromOther}, 2},
        {"in a section, then again after it", {&section, list->draw(3), fromOther}, 1},
        {"depth twice", {depthCopy, list->draw(3), depthCopy}, 1},
        {"three times over", {wholeCopy, list->draw(3), fromOther, list->draw(3), wholeCopy}, 1},
        {"after one that runs nothing", {nothing, nothing, wholeCopy, drawReading(dest, t.plain), fromOther}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list->tags.clear();
        for (const void* r : c.records) list->tags.push_back(nDraw::CommandTag{0, r});
        const u64 before = render->getUnseenCopies();
        run();
        EXPECT_EQ(count(Call::CopySubresourceRegion), c.copies);
        // Every copy written is either made or counted as left out.
        size_t written = 0;
        // The section counts as one, for the copy inside it, and is tested first because its own
        // kind isn't CMD_COPY. The record without a quad counts as none. Three copies over each
        // other give 1 made and 2 left out, which is the 3 written.
        for (const void* r : c.records)
            written +=
                r == &section || (r != nothing && nDraw::commandKind(*static_cast<const u32*>(r)) == nDraw::CMD_COPY);
        EXPECT_EQ(c.copies + (render->getUnseenCopies() - before), written);
    }
    other->release();
    small->release();
}

TEST_F(Executor, AWholeCopysDestinationIsReadFromItsSourceUntilEitherIsWritten) {
    CopyTextures t;
    nDraw::Texture* other = new nDraw::Texture(64, 64, 1, 1, 7, 2, 0, nullptr, nullptr);
    nDraw::Texture* target = new nDraw::Texture(64, 64, 1, 1, 7, 2, 0, nullptr, nullptr);
    nDraw::Texture* dest = t.dest;
    nDraw::CopyRecord* colour = copyRecord(t.plain, dest, 0);
    nDraw::CopyRecord* fromOther = copyRecord(other, dest, 0);
    nDraw::CopyRecord* part = copyRecord(t.plain, dest, 0, {0, 0, 32, 32});
    nDraw::CopyRecord* depth = copyRecord(t.depth, t.depthDest, 4);
    nDraw::CopyRecord* readBack = copyRecord(nullptr, dest, nDraw::kCopyIntoTarget, {0, 0, 64, 64}, target);
    nDraw::DrawRecord* reading = drawReading(dest, target);
    nDraw::DrawRecord* readingDepth = drawReading(t.depthDest, target);
    auto* clear = list->record<nDraw::ClearRecord>();
    nDraw::DrawRecord* clearQuad = list->draw(4);
    clearQuad->renderState = into(t.plain);
    *clear = nDraw::ClearRecord{nDraw::commandHeader(nDraw::CMD_CLEAR), 0x1, 1.0f, 0, {0, 0, 0, 1}, clearQuad};
    const std::pair<const nDraw::Texture*, char> names[] = {
        {t.plain, 'P'}, {dest, 'd'}, {other, 'O'}, {t.depthDest, 'z'}, {t.depth, 'Z'}};
    // Turns an object id from the log into the letter of its texture, so that a run can be
    // compared as a short string. A texture without a colour handle is looked up by its depth one.
    // An id outside the table gives a question mark, which matches no expected string.
    auto nameOf = [&](u32 id) {
        for (const auto& [texture, name] : names) {
            const platform::gpu::Texture* handle =
                texture->getHandle() ? texture->getHandle() : texture->getDepthStencil();
            if (device->objectId(handle) == id) return name;
        }
        return '?';
    };

    // After a whole colour copy a read of d is given P until either texture is written. Once the
    // source changes the copy has to be made and reads go back to d. Part and depth copies are not
    // read through in this way, so they give d and z with one copy made.
    struct Case {
        const char* name;
        std::vector<const void*> records;
        const char* reads;  // what unit 0 of the pixel stage is given, in turn
        size_t copies;  // made by the list, as a frame's
    };
    const Case cases[] = {
        {"read after it", {colour, reading}, "P", 0},
        {"the source drawn into between", {colour, drawInto(t.plain), reading}, "d", 1},
        {"read while drawing into the source", {colour, drawReading(dest, t.plain)}, "d", 1},
        {"the source cleared between", {colour, clear, reading}, "d", 1},
        {"the destination copied over between", {colour, fromOther, reading}, "O", 0},
        {"a part copied", {part, reading}, "d", 1},
        {"depth", {depth, readingDepth}, "z", 1},
        // The same bindings again once the forward has begun or ended.
        {"read before and after it", {reading, colour, reading}, "dP", 0},
        {"read, then the source drawn into", {colour, reading, drawInto(t.plain), reading}, "Pd", 1},
        {"read, then the source cleared", {colour, reading, clear, reading}, "Pd", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list->tags.clear();
        for (const void* r : c.records) list->tags.push_back(nDraw::CommandTag{0, r});
        device->clearLog();
        render->executeList(list->tags.data(), static_cast<u32>(list->tags.size()), true);
        EXPECT_EQ(device->misuseTotal(), 0u);
        std::string reads;
        // Picks out the single-view binds at unit 0 of the pixel stage. Wider calls that clear a
        // run of units have another count, and a null view has id 0, so neither adds a letter.
        for (const CallRecord& r : device->callLog())
            if (r.call == Call::SetShaderViews && r.args[0] == 1 && r.args[1] == 0 && r.args[2] == 1 && r.args[3])
                reads += nameOf(r.args[3]);
        EXPECT_EQ(reads, c.reads);
        EXPECT_EQ(count(Call::CopySubresourceRegion), c.copies);
        // A copy left waiting would be settled or counted in the next case, so it is dropped here.
        render->dropDeferredCopies();
    }

    // A copy into a target takes the source too.
    list->tags.clear();
    list->add(colour);
    list->add(readBack);
    run();
    const std::vector<CallRecord> made = logged(Call::CopySubresourceRegion);
    ASSERT_EQ(made.size(), 2u);  // the read-back, then the settled copy
    EXPECT_EQ(nameOf(made[0].args[2]), 'P');
    // But not into that source itself: the copy is made first.
    list->tags.clear();
    list->add(colour);
    // Here the target is the copy's own source, and reading from plain while writing to it is no
    // copy at all. So the first copy is made from P in its place, and the copy back then reads
    // from d.
    list->add(copyRecord(nullptr, dest, nDraw::kCopyIntoTarget, {0, 0, 64, 64}, t.plain));
    run();
    const std::vector<CallRecord> back = logged(Call::CopySubresourceRegion);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(nameOf(back[0].args[2]), 'P');
    EXPECT_EQ(nameOf(back[1].args[2]), 'd');
    other->release();
    target->release();
}

TEST_F(Executor, NewTargetsUnbindTheTexturesFirstAndFewerTargetsRebind) {
    nDraw::Texture* a = new nDraw::Texture(64, 64, 1, 1, 7, 2, 0, nullptr, nullptr);
    nDraw::Texture* b = new nDraw::Texture(64, 64, 1, 1, 7, 2, 0, nullptr, nullptr);
    // The two blocks share their colour views and differ in the count. The second draw must bind
    // one target although its block still holds a view in colour[1], so the count decides and not
    // which pointers are set.
    nDraw::RenderStateBlock* two = list->newRenderState(64, 64);
    two->colour[0] = a->getRenderTargetView(0);
    two->colour[1] = b->getRenderTargetView(0);
    two->targetWord = 2;
    nDraw::RenderStateBlock* one = list->newRenderState(64, 64);
    one->colour[0] = a->getRenderTargetView(0);
    one->colour[1] = b->getRenderTargetView(0);  // left over in the block, past its count
    one->targetWord = 1;
    nDraw::DrawRecord* first = list->draw(3);
    first->renderState = two;
    nDraw::DrawRecord* second = list->draw(3);
    second->renderState = one;
    list->add(first);
    list->add(second);
    run();
    const std::vector<CallRecord> log = device->callLog();
    std::vector<std::pair<Call, u32>> binds;
    // Keeps the count of each bind: the number of targets for SetRenderTargets and the number of
    // views for SetShaderViews, which stand at different places in the arguments.
    for (const CallRecord& r : log)
        if (r.call == Call::SetShaderViews || r.call == Call::SetRenderTargets)
            binds.push_back({r.call, r.call == Call::SetRenderTargets ? r.args[0] : r.args[2]});
    // Both draws give the same four steps: two calls that clear 16 views, no targets, then the new
    // targets. The order matters because a texture must not still be bound for reading when it
    // becomes a target. Dropping from two targets to one goes through the same steps.
    const std::vector<std::pair<Call, u32>> expected = {
        {Call::SetShaderViews, 16},  {Call::SetShaderViews, 16},  {Call::SetRenderTargets, 0},
        {Call::SetRenderTargets, 2}, {Call::SetShaderViews, 16},  {Call::SetShaderViews, 16},
        {Call::SetRenderTargets, 0}, {Call::SetRenderTargets, 1},
    };
    EXPECT_EQ(binds, expected);
    a->release();
    b->release();
}

TEST_F(Executor, ViewportsAreClampedToTheTargetAndInvertedOnesEmpty) {
    // Blocks whose rectangles clamp alike send nothing new.
    struct Case {
        s32 first[4];
        s32 second[4];
        size_t calls;
    };
    const Case cases[] = {
        {{0, 0, 64, 64}, {-10, -5, 100, 80}, 1},
        {{50, 0, 10, 64}, {30, 0, 20, 64}, 1},  // both inverted in x: empty
        {{0, 0, 64, 64}, {0, 0, 32, 64}, 2},
    };
    for (const Case& c : cases) {
        list->tags.clear();
        nDraw::RenderStateBlock* a = list->newRenderState(64, 64);
        nDraw::RenderStateBlock* b = list->newRenderState(64, 64);
        std::memcpy(a->viewport[0], c.first, sizeof c.first);
        std::memcpy(b->viewport[0], c.second, sizeof c.second);
        nDraw::DrawRecord* d1 = list->draw(3);
        d1->renderState = a;
        nDraw::DrawRecord* d2 = list->draw(3);
        d2->renderState = b;
        list->add(d1);
        list->add(d2);
        run();
        EXPECT_EQ(count(Call::SetViewports), c.calls) << c.first[0] << " " << c.second[0];
    }
}

TEST_F(Executor, TessellationAndPixelStageChoice) {
    const std::vector<uint8_t> vsBlob = vertexBlob({});
    const std::vector<uint8_t> psBlob = pixelBlob();
    Ref<Shader> vs, ps;
    ASSERT_EQ(device->createShader(ShaderStage::Vertex, vsBlob.data(), vsBlob.size(), vs.out()), Result::Ok);
    ASSERT_EQ(device->createShader(ShaderStage::Pixel, psBlob.data(), psBlob.size(), ps.out()), Result::Ok);
    platform::shader::Reflection hr;
    hr.stage = platform::shader::Stage::Hull;
    hr.glsl = "void main() {}";
    std::vector<uint8_t> hsBlob;
    platform::shader::writeBlob(hr, &hsBlob);
    Ref<Shader> hs;
    ASSERT_EQ(device->createShader(ShaderStage::Hull, hsBlob.data(), hsBlob.size(), hs.out()), Result::Ok);
    nDraw::ShaderCombination hull{};
    // In a combination program 0 is the vertex shader, 1 the pixel, 2 the geometry and 3 the hull
    // shader.
    hull.programs[0] = vs;
    hull.programs[3] = hs;
    nDraw::ResourceBindingRecord* triangles = list->newResources(&hull, {}, 3);
    nDraw::DrawRecord* d = list->draw(3);
    d->resources = triangles;
    list->add(d);
    // The same list is run at both levels. At 5 the hull shader makes it a patch list, where
    // PatchList1 + 2 means three control points, the 3 given to newResources. At 4 the hull shader
    // is passed over and triangles are drawn. The loop ends on 4, so the cases below run at that
    // level.
    for (s32 level : {5, 4}) {
        render->mFeatureLevel = level;
        run();
        const std::vector<CallRecord> t = logged(Call::SetTopology);
        ASSERT_EQ(t.size(), 1u);
        EXPECT_EQ(t[0].args[0],
                  static_cast<u32>(level == 5 ? Topology::PatchList1 : Topology::TriangleList) +
                      (level == 5 ? 2u : 0u));
    }
    list->tags.clear();

    nDraw::Texture* target = new nDraw::Texture(64, 64, 1, 1, 7, 2, 0, nullptr, nullptr);
    nDraw::BlendState::Desc silent{0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
    nDraw::BlendState::Desc writes{0, 0, {0xF, 0xF, 0xF, 0xF, 0xF, 0xF, 0xF, 0xF}};
    nDraw::BlendState* noWrites = new nDraw::BlendState(silent);
    nDraw::BlendState* allWrites = new nDraw::BlendState(writes);
    // The pixel shader is bound when something can come of it: colour reaching a target, a depth
    // output or a discard. A write mask of 0 on every target counts as no colour, but a missing
    // blend state counts as writing, so the shader stays bound there.
    struct Case {
        const char* name;
        bool colour;
        nDraw::BlendState* blend;
        u32 outputFlags;
        bool pixelBound;
    };
    const Case cases[] = {
        {"depth only", false, allWrites, 0, false},
        {"depth only, writes depth", false, allWrites, nDraw::ShaderCombination::OUTPUT_DEPTH, true},
        {"depth only, discards", false, allWrites, nDraw::ShaderCombination::OUTPUT_DISCARD, true},
        {"colour written", true, allWrites, 0, true},
        {"colour masked off", true, noWrites, 0, false},
        {"colour and no blend state", true, nullptr, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list->tags.clear();
        nDraw::ShaderCombination* combo = new nDraw::ShaderCombination{};
        combo->programs[0] = vs;
        combo->programs[1] = ps;
        combo->outputFlags = c.outputFlags;
        nDraw::RenderStateBlock* rs = list->newRenderState(64, 64);
        if (c.colour) {
            rs->colour[0] = target->getRenderTargetView(0);
            rs->targetWord = 1;
        }
        nDraw::OutputMergerBlock* om = list->newOutputMerger();
        om->blend = c.blend;
        nDraw::DrawRecord* draw = list->draw(3);
        draw->renderState = rs;
        draw->outputMerger = om;
        draw->resources = list->newResources(combo);
        list->add(draw);
        run();
        size_t pixel = 0;
        // SetShader logs the stage first, so binds for the other stages are passed over.
        for (const CallRecord& r : logged(Call::SetShader))
            if (r.args[0] == static_cast<u32>(ShaderStage::Pixel)) ++pixel;
        EXPECT_EQ(pixel, c.pixelBound ? 1u : 0u);
        // The resource record still points at the combination, but the tags are cleared before the
        // next run, so it isn't reached again.
        delete combo;
    }
    target->release();
    noWrites->release();
    allWrites->release();
}

TEST_F(Executor, ConstantsUploadOnlyWhenTheirAddressChanges) {
    BufferDesc desc{4096, Usage::Default, kBindConstantBuffer, 0};
    Ref<Buffer> cb;
    ASSERT_EQ(device->createBuffer(desc, nullptr, cb.out()), Result::Ok);
    std::vector<Buffer*> table(4096, nullptr);
    // The table is indexed by item number, so entry 7 is the buffer that item 7 in the binding
    // word leads to.
    table[7] = cb;
    render->setConstantBufferTable(table.data());
    const std::vector<uint8_t> vsBlob = vertexBlob({});
    Ref<Shader> vs;
    ASSERT_EQ(device->createShader(ShaderStage::Vertex, vsBlob.data(), vsBlob.size(), vs.out()), Result::Ok);
    // The alignment keeps the low four bits of both addresses clear, so a | 3 changes nothing but
    // bits the executor ignores.
    alignas(16) static u8 dataA[4096], dataB[4096];
    const u32 items[1] = {7};
    const u32 words[1] = {nDraw::makeBindingWord(0, 7, 2)};
    nDraw::ShaderCombination c{};
    c.programs[0] = vs;
    c.bindingWords = words;
    c.stageDescriptor[0] = 1 | (1u << 24);
    c.items = items;
    c.itemCount = 1;
    const uintptr_t a = reinterpret_cast<uintptr_t>(dataA), b = reinterpret_cast<uintptr_t>(dataB);
    // Three records: A, A again (its low bits differ), B.
    for (uintptr_t value : {a, a | 3, b}) {
        nDraw::DrawRecord* d = list->draw(3);
        d->resources = list->newResources(&c, {value});
        list->add(d);
    }
    run();
    // The second record has the same address once its low bits are masked, so A and B give two
    // uploads. The contents aren't compared: the arrays hold the same bytes and B is still
    // uploaded. All three go into one buffer at one slot, hence the single bind.
    EXPECT_EQ(count(Call::UpdateSubresource), 2u);
    EXPECT_EQ(count(Call::SetConstantBuffers), 1u);
    EXPECT_EQ(count(Call::SetTopology), 3u);  // every new record sets it
    // The renderer was given a pointer into the local vector, so it is taken back before the
    // vector goes.
    render->setConstantBufferTable(nullptr);
}

TEST_F(Executor, SectionsNestAndThoseDeeperThanTheStackAreSkipped) {
    // Sections nested 300 deep, each holding one Draw and the next section.
    constexpr u32 kDepth = 300;
    // Both vectors get their full size here because the records point into them; growing them
    // later would leave those pointers stale. It also lets section i take the address of section i
    // + 1 before that one is filled in.
    std::vector<std::array<nDraw::CommandTag, 2>> levels(kDepth);
    std::vector<nDraw::SectionRecord> sections(kDepth);
    for (u32 i = 0; i < kDepth; ++i) {
        levels[i][0] = nDraw::CommandTag{0, list->draw(i + 1)};
        levels[i][1] = nDraw::CommandTag{0, i + 1 < kDepth ? &sections[i + 1] : nullptr};
        sections[i] = nDraw::SectionRecord{nDraw::commandHeader(nDraw::CMD_SECTION), "S", levels[i].data(),
                                           i + 1 < kDepth ? 2u : 1u};
    }
    list->add(&sections[0]);
    const u64 skippedBefore = render->getSkippedSections();
    run();
    // The root list is level 0: 255 sections fit, their draws run.
    EXPECT_EQ(count(Call::Draw), sRender::kExecStackDepth - 1);
    EXPECT_EQ(render->getSkippedSections() - skippedBefore, 1u);
}

TEST_F(Executor, QueryRecordsMarkTheirQueries) {
    nDraw::Query* query = new nDraw::Query(0);
    auto* begin = list->record<nDraw::QueryRecord>();
    *begin = nDraw::QueryRecord{nDraw::commandHeader(nDraw::CMD_QUERY), 0, query};
    auto* end = list->record<nDraw::QueryRecord>();
    *end = nDraw::QueryRecord{nDraw::commandHeader(nDraw::CMD_QUERY), 1, query};
    auto* empty = list->record<nDraw::QueryRecord>();
    *empty = nDraw::QueryRecord{nDraw::commandHeader(nDraw::CMD_EMPTY), 0, nullptr};
    list->add(begin);
    list->add(empty);
    list->add(end);
    // The field after the header chooses the call, 0 for Begin and 1 for End. The empty record
    // between them gives no call, and without a draw no state is set, so nothing but the closing
    // ClearState follows.
    EXPECT_EQ(run(), (std::vector<Call>{Call::Begin, Call::End, Call::ClearState}));
    query->release();
}

TEST_F(Executor, ANullTextureUnbindsItsUnitOnceAndLeavesNoViewBehind) {
    // Five draws at unit 5 of one stage: T, T again, null, null again, and
    // a last null one whose colour target is T itself. The device sees a
    // bind for T, an unbind for the first null and nothing for the repeats;
    // when T becomes a target no stage still reads it (the null device
    // reports a view left bound to a texture being drawn into).
    const std::vector<uint8_t> vsBlob = vertexBlob({}), psBlob = pixelBlob();
    platform::shader::Reflection gr;
    gr.stage = platform::shader::Stage::Geometry;
    gr.glsl = "void main() {}";
    std::vector<uint8_t> gsBlob;
    platform::shader::writeBlob(gr, &gsBlob);
    Ref<Shader> vs, ps, gs;
    ASSERT_EQ(device->createShader(ShaderStage::Vertex, vsBlob.data(), vsBlob.size(), vs.out()), Result::Ok);
    ASSERT_EQ(device->createShader(ShaderStage::Pixel, psBlob.data(), psBlob.size(), ps.out()), Result::Ok);
    ASSERT_EQ(device->createShader(ShaderStage::Geometry, gsBlob.data(), gsBlob.size(), gs.out()), Result::Ok);

    nDraw::Texture* texture = new nDraw::Texture(64, 64, 1, 1, 7, 2, 0, nullptr, nullptr);
    nDraw::Texture* other = new nDraw::Texture(64, 64, 1, 1, 7, 2, 0, nullptr, nullptr);
    // Without a view T would bind the same null as the later draws, and the sequence below would
    // no longer tell them apart.
    ASSERT_NE(texture->getShaderView(), nullptr);
    nDraw::RenderStateBlock* intoOther = list->newRenderState(64, 64);
    intoOther->colour[0] = other->getRenderTargetView(0);
    intoOther->targetWord = 1;
    nDraw::RenderStateBlock* intoTexture = list->newRenderState(64, 64);
    intoTexture->colour[0] = texture->getRenderTargetView(0);
    intoTexture->targetWord = 1;

    const u32 items[1] = {40};
    const u32 words[1] = {nDraw::makeBindingWord(0, 40, 5)};
    for (const u32 stage : {0u, 1u, 2u}) {
        SCOPED_TRACE(stage);
        list->tags.clear();
        nDraw::ShaderCombination c{};
        c.programs[0] = vs;
        c.programs[1] = ps;
        // The geometry shader joins only for the stage that reads through it, so the other two
        // passes run with vertex and pixel shaders alone.
        if (stage == 2) c.programs[2] = gs;
        c.bindingWords = words;
        c.stageDescriptor[stage] = 1 | (1u << 16);
        c.items = items;
        c.itemCount = 1;
        const uintptr_t t = reinterpret_cast<uintptr_t>(texture);
        const std::pair<uintptr_t, nDraw::RenderStateBlock*> draws[] = {
            {t, intoOther}, {t, intoOther}, {0, intoOther}, {0, intoOther}, {0, intoTexture}};
        for (const auto& [value, target] : draws) {
            nDraw::DrawRecord* d = list->draw(3);
            d->renderState = target;
            d->resources = list->newResources(&c, {value});
            list->add(d);
        }
        run();
        std::string seen;
        for (const CallRecord& r : device->callLog()) {
            if (r.call == Call::Draw) seen += 'D';
            // Unit 5 with a count of 1 picks out the binds made for the item itself and leaves out
            // the wide clears made when the targets change.
            if (r.call == Call::SetShaderViews && r.args[0] == stage && r.args[1] == 5 && r.args[2] == 1) seen += 'V';
        }
        // Read draw by draw: V D for T, D for T again, V D for the first null, D for the second,
        // and D for the last. The change of target before the last draw doesn't bring the null
        // bind back.
        EXPECT_EQ(seen, "VDDVDDD");
        EXPECT_EQ(device->misuseCount(Misuse::TargetAndShaderView), 0u);
    }
    texture->release();
    other->release();
}
