#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/app/sMain.h"
#include "engine/core/VxAllocator.h"
#include "engine/render/primitive/sPrimitive.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uCamera.h"
#include "testing/DrawFixture.h"

using namespace drawtest;

namespace {

// Draws are told apart by their index counts (vertex count + 1 for
// strips), so each test record gets its own vertex count.
class PrimFlush : public DrawFixture {
protected:
    void SetUp() override {
        DrawFixture::SetUp();
        vertices.assign(64 * 32 * 64, 0);
        target = colourTexture();
        basicState(*draw, target, nullptr);
    }

    // The quad patches' programs have a tessellation stage: the shader
    // system takes them from their cache files, which the tree then holds.
    void useShaderCaches() {
        const std::filesystem::path caches = std::filesystem::path(QEL_CONTENT_NATIVE) / "sc" / "DX11" / "root";
        for (const auto& entry : std::filesystem::directory_iterator(caches))
            ASSERT_TRUE(tree.write("nativeDX11/sc/DX11/root/" + entry.path().filename().string(),
                                   readFile(entry.path().string())));
        shader->setDynamicShaderLoading(true);
    }

    // A kind-11 record of n vertices with the given key and flags.
    nPrim::Record rec(u32 key, u32 n, u32 flags = 0, u32 kind = 11, u32 indices = 0) {
        nPrim::Record r{};
        initPrimDrawRecord(&r, kind, 0, flags, key, nullptr, nullptr, vertices.data(), 0, n, indices);
        return r;
    }
    static void push(cPrim* c, const nPrim::Record& r) { ASSERT_EQ(pushDrawCommands(&c->mTagList, &r, 1), 0u); }

    // The index counts and keys of the draws recorded since `from`.
    static std::vector<u32> counts(const cDraw& d, u32 from = 0) {
        std::vector<u32> out;
        for (u32 i = from; i < d.getTagNum(); ++i)
            out.push_back(static_cast<const nDraw::DrawRecord*>(d.getTags()[i].record)->count);
        return out;
    }
    static std::vector<u32> keys(const cDraw& d) {
        std::vector<u32> out;
        for (u32 i = 0; i < d.getTagNum(); ++i) out.push_back(d.getTags()[i].key);
        return out;
    }

    std::vector<u8> vertices;
    nDraw::Texture* target = nullptr;
};

struct FailingAllocator : VxAllocator {
    void* alloc(u32, u32, u32, u32) override { return nullptr; }
    void free(void*) override {}
    u32 getSize(const void*) override { return 0; }
};

}  // namespace

TEST_F(PrimFlush, OneRecorderBatchesCompatibleNeighbours) {
    sPrimitive prim(0x100000, 1000 * nPrim::kTagSize);
    prim.beginFrame();
    ASSERT_EQ(primPushLayer(draw.get(), nullptr, 0, 1), 0u);
    cPrim* c = prim.beginContext(draw.get(), 17, nullptr);
    ASSERT_NE(c, nullptr);
    const u32 far = makePrimSortKey(17, 400, 0), near = makePrimSortKey(17, 100, 0);
    push(c, rec(near, 3));
    push(c, rec(far, 4));
    push(c, rec(far | 1, 5));  // same depth bucket: joins the batch
    push(c, rec(near, 6, 1u << 6));  // other flags: a batch of its own
    push(c, rec(makePrimSortKey(17, 100 + 16, 0), 7));  // another depth bucket
    ASSERT_EQ(primFlush(draw.get(), nullptr, 0), 0u);
    // Farthest first: {5, 4}, then 7, then 3, then the flagged 6.
    EXPECT_EQ(counts(*draw), (std::vector<u32>{6 + 5, 8, 4, 7}));
    EXPECT_EQ(c->mLayerDepth, 0u);
    EXPECT_EQ(primFlush(draw.get(), nullptr, 0), 10u);
}

TEST_F(PrimFlush, BatchLimitsTargetSetsAndDroppedRecords) {
    sPrimitive prim(0x100000, 1000 * nPrim::kTagSize);
    prim.beginFrame();
    ASSERT_EQ(primPushLayer(draw.get(), nullptr, 0, 1), 0u);
    cPrim* c = prim.beginContext(draw.get(), 17, nullptr);
    const u32 key = makePrimSortKey(17, 10, 0);
    useShaderCaches();
    push(c, rec(key, 70000));  // past the 16-bit indices: dropped
    push(c, rec(key, 8, 0, 19, 11));  // not whole quads: dropped
    push(c, rec(key, 8, 0, 20, 12));
    push(c, rec(key, 8, 1u << 21));  // drawn in set 21
    ASSERT_EQ(primFlush(draw.get(), nullptr, 0), 0u);
    EXPECT_EQ(counts(*draw), (std::vector<u32>{12, 9}));
    EXPECT_EQ(prim.getDroppedNum(), 2u);
    ASSERT_EQ(draw->getTagNum(), 2u);
    EXPECT_EQ(draw->getTags()[0].key >> 27, 17u);
    EXPECT_EQ(draw->getTags()[1].key >> 27, 21u);
    // The coarser depth part: (32766 - 10) << 12 divided by 16, chunk 0.
    EXPECT_EQ(draw->getTags()[1].key & 0x7FFFFFFu, (32756u << 12) >> 4 & 0x7FF000u);
    // A dropped record between two that batch together stays out of the
    // batch's vertices (it would overrun the batch's memory).
    const u32 from = draw->getTagNum();
    ASSERT_EQ(primPushLayer(draw.get(), nullptr, 0, 1), 0u);
    c = prim.beginContext(draw.get(), 17, nullptr);
    push(c, rec(key, 3));
    push(c, rec(key, 70000));
    push(c, rec(key, 5));
    ASSERT_EQ(primFlush(draw.get(), nullptr, 0), 0u);
    EXPECT_EQ(counts(*draw, from), (std::vector<u32>{4 + 6}));
    EXPECT_EQ(prim.getDroppedNum(), 3u);
}

TEST_F(PrimFlush, NothingDrawnStillPops) {
    sPrimitive prim(0x100000, 1000 * nPrim::kTagSize);
    prim.beginFrame();
    FailingAllocator failing;
    for (u32 mode = 0; mode < 2; ++mode) {
        ASSERT_EQ(primPushLayer(draw.get(), nullptr, 0, 1), 0u);
        cPrim* c = prim.beginContext(draw.get(), 17, nullptr);
        push(c, rec(makePrimSortKey(17, 10, 0), 4));
        if (mode == 0)
            prim.mDrawPrimitive = false;
        else
            prim.setTempAllocator(&failing);
        EXPECT_EQ(primFlush(draw.get(), nullptr, 0), 0u);
        EXPECT_EQ(draw->getTagNum(), 0u);
        // Without geometry the batch's state is still chosen.
        if (mode == 0) {
            EXPECT_EQ(draw->getState().techniqueWord & 0xFFF, 2735u);
        }
        EXPECT_EQ(c->mLayerDepth, 0u);
        EXPECT_EQ(c->mTagList.getTotal(), 0u);
    }
}

TEST_F(PrimFlush, ParallelMergeChunksAndJobThreads) {
    // Contexts 0-7 record; equal keys across contexts put the higher
    // context first, and within one context the recording order holds.
    nPrim::ParamSet params[24] = {};
    auto run = [&](u32 threads, u32 workers) {
        sMain main;
        main.mCPULogicalProcessorNum = 8;
        main.setJobThreadNum(threads);
        main.mFps = 0.0f;
        main.waitFrame();
        newFrame();
        basicState(*draw, target, nullptr);
        sPrimitive prim(0x100000, 8000 * nPrim::kTagSize);
        prim.beginFrame();
        std::vector<cDraw> rec8(workers);
        cDraw::fork(*draw, rec8.data(), workers);
        EXPECT_EQ(primPushLayer(draw.get(), rec8.data(), workers, 1), 0u);
        const u32 contexts = threads < 8 ? threads : 8;
        for (u32 k = 0; k < contexts; ++k) {
            cPrim* c = prim.getContext(k);
            for (u32 i = 0; i < 3; ++i) {
                // Parameter sets of their own keep every record a batch.
                nPrim::Record r = rec(makePrimSortKey(17, static_cast<s32>(100 * (i % 2)), 0), 1 + k * 4 + i);
                r.mpParams = &params[k * 3 + i];
                push(c, r);
            }
        }
        EXPECT_EQ(primFlush(draw.get(), rec8.data(), workers), 0u);
        cDraw::join(*draw, rec8.data(), workers);
        const u32 n = draw->finish();
        std::vector<u32> out;
        for (u32 i = 0; i < n; ++i)
            out.push_back(static_cast<const nDraw::DrawRecord*>(draw->getTags()[i].record)->count);
        return out;
    };
    const std::vector<u32> one = run(1, 1);
    EXPECT_EQ(one, (std::vector<u32>{2 + 1, 1 + 1, 3 + 1}));
    const std::vector<u32> eight = run(8, 8);
    ASSERT_EQ(eight.size(), 24u);
    // Depth 100 of every context first (context 7 down to 0), then depth 0.
    std::vector<u32> expect;
    for (u32 k = 8; k-- > 0;) expect.push_back(k * 4 + 2 + 1);
    for (u32 k = 8; k-- > 0;) {
        expect.push_back(k * 4 + 1 + 1);
        expect.push_back(k * 4 + 3 + 1);
    }
    EXPECT_EQ(eight, expect);
    // Eight threads drawing on three worker recorders give the same list.
    EXPECT_EQ(run(8, 3), expect);
}

TEST_F(PrimFlush, LargeLayersOnAnyNumberOfRecordersKeepEveryDrawInOrder) {
    // Layers long enough for the contexts' full sort and for a merge in
    // pieces, with repeated depths, one context recording per job thread:
    // every draw comes out, greatest key first, of equal keys the higher
    // context's, each context's in recording order, whether each job thread
    // has a worker recorder or there are fewer (or more) recorders than job
    // threads.
    auto run = [&](u32 threads, u32 workers, u32 perContext, std::vector<u32>* expect) {
        sMain main;
        main.mCPULogicalProcessorNum = 8;
        main.setJobThreadNum(threads);
        main.mFps = 0.0f;
        main.waitFrame();
        newFrame();
        basicState(*draw, target, nullptr);
        const u32 contexts = main.getJobThreadNum();
        sPrimitive prim(0x100000, (contexts * perContext + 64) * nPrim::kTagSize);
        prim.beginFrame();
        std::vector<nPrim::ParamSet> params(contexts * perContext);
        // Each record draws a point strip of its own vertex, its number in
        // the first word.
        vertices.assign(size_t{contexts} * perContext * nPrim::kVertexSize, 0);
        std::vector<cDraw> recorders(workers);
        cDraw::fork(*draw, recorders.data(), workers);
        EXPECT_EQ(primPushLayer(draw.get(), recorders.data(), workers, 1), 0u);
        struct Placed {
            u32 key, context, id;
        };
        std::vector<Placed> placed;
        u32 seed = 7;
        for (u32 k = 0; k < contexts; ++k) {
            cPrim* c = prim.getContext(k);
            for (u32 i = 0; i < perContext; ++i) {
                seed = seed * 1103515245u + 12345u;
                const u32 key = makePrimSortKey(17, static_cast<s32>(16 * (seed >> 16 & 31)), 0);
                const u32 id = k * perContext + i;
                u8* own = vertices.data() + size_t{id} * nPrim::kVertexSize;
                std::memcpy(own, &id, sizeof id);
                nPrim::Record r{};
                initPrimDrawRecord(&r, 11, 0, 0, key, nullptr, nullptr, own, 0, 1, 0);
                r.mpParams = &params[id];  // a batch of its own
                push(c, r);
                placed.push_back({key, k, id});
            }
        }
        std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
            return a.key != b.key ? a.key > b.key : a.context > b.context;
        });
        expect->clear();
        for (const Placed& p : placed) expect->push_back(p.id);
        EXPECT_EQ(primFlush(draw.get(), recorders.data(), workers), 0u);
        cDraw::join(*draw, recorders.data(), workers);
        const u32 n = draw->finish();
        std::vector<u32> out;
        for (u32 i = 0; i < n; ++i) {
            const auto* d = static_cast<const nDraw::DrawRecord*>(draw->getTags()[i].record);
            u32 id = ~0u;
            std::memcpy(&id,
                        render->getMappedVertices() + d->vertices->offsets[0] +
                            static_cast<size_t>(d->base) * nPrim::kVertexSize,
                        sizeof id);
            out.push_back(id);
        }
        return out;
    };
    struct Case {
        u32 threads, workers, perContext;
    };
    for (const Case c : {Case{3, 3, 50}, Case{8, 8, 50}, Case{8, 3, 50}, Case{3, 8, 50}, Case{1, 4, 50},
                         Case{3, 3, 3000}, Case{8, 3, 1100}, Case{3, 8, 3000}, Case{1, 8, 9000}}) {
        std::vector<u32> expect;
        const std::vector<u32> out = run(c.threads, c.workers, c.perContext, &expect);
        EXPECT_EQ(out.size(), expect.size()) << c.threads << " threads, " << c.workers << " recorders";
        EXPECT_TRUE(out == expect) << c.threads << " threads, " << c.workers << " recorders";
    }
}

namespace {

// A unit that records one strip into the primitive context of the recorder
// it draws into.
class StripUnit : public cUnit {
public:
    explicit StripUnit(const u8* vertices) : mpVertices(vertices) {}
    void draw(cDraw* d) override {
        sPrimitive* p = sPrimitive::getInstance();
        cPrim* c = p ? p->beginContext(d, 17, nullptr) : nullptr;
        if (!c) return;
        nPrim::Record r{};
        initPrimDrawRecord(&r, 11, 0, 0, makePrimSortKey(17, 100, 0), nullptr, nullptr, mpVertices, 0, 4, 0);
        pushDrawCommands(&c->mTagList, &r, 1);
    }
    const u8* mpVertices;
};

class FixedCamera : public uCamera {
public:
    VxMatrix* getViewMatrix(VxMatrix* out) override {
        *out = vxIdentity();
        return out;
    }
    VxMatrix* getProjectionMatrix(VxMatrix* out) override {
        *out = vxIdentity();
        return out;
    }
};

}  // namespace

// A primitive recorded by a unit while a camera viewport is drawn is drawn
// in that view: its strip state clips to the scissor rectangle, which is the
// viewport's, and the draw runs on the device.
TEST_F(PrimFlush, AUnitsPrimitiveIsDrawnInItsViewWithinTheViewport) {
    sPrimitive prim(0x100000, 1000 * nPrim::kTagSize);
    prim.beginFrame();
    nDraw::Texture* screen = colourTexture(1280, 720);
    basicState(*draw, screen, nullptr, 1280, 720);
    sUnit units(4, 32);
    auto* unit = new StripUnit(vertices.data());
    unit->mDrawMode = 1;
    unit->setDrawView(0x3FFF);
    ASSERT_TRUE(units.addUnit(0, unit, 0));
    units.update();  // active
    sCamera cameras;
    FixedCamera camera;
    auto& v0 = cameras.getViewport(0);
    v0.setCamera(&camera);
    v0.mMode = 4;
    cameras.update();
    cameras.drawViewports(draw.get(), nullptr, 0);
    EXPECT_EQ(prim.getContext(0)->mLayerDepth, 0u);  // the view's layer is flushed

    const s32* viewport = draw->getState().renderState.viewport[0];
    // The view's section holds the strip's draw.
    ASSERT_EQ(draw->getTagNum(), 1u);
    const auto* view = static_cast<const nDraw::SectionRecord*>(draw->getTags()[0].record);
    ASSERT_EQ(nDraw::commandKind(view->header), nDraw::CMD_SECTION);
    const nDraw::DrawRecord* strip = nullptr;
    for (u32 i = 0; i < view->count; ++i) {
        const auto* r = static_cast<const nDraw::DrawRecord*>(view->tags[i].record);
        if (r && nDraw::commandKind(r->header) == nDraw::CMD_DRAW_INDEXED) strip = r;
    }
    ASSERT_NE(strip, nullptr);
    const nDraw::RenderStateBlock* rs = strip->renderState;
    ASSERT_EQ(rs->scissorCount, 1u);
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_EQ(rs->scissor[0][i], viewport[i]) << i;
        EXPECT_EQ(rs->scissor[0][i], rs->viewport[0][i]) << i;
        EXPECT_EQ(rs->halfScissor[i], viewport[i] / 2) << i;
    }
    EXPECT_NE(strip->outputMerger->rasterizer->mDesc.mode & 0x100, 0u);  // the scissor test is on
    const std::vector<CallRecord> log = execute(draw->getTags(), draw->finish());
    size_t drawn = 0, scissors = 0;
    for (const CallRecord& r : log) {
        drawn += r.call == Call::DrawIndexed;
        scissors += r.call == Call::SetScissorRects && r.args[0] == 1;
    }
    EXPECT_EQ(drawn, 1u);
    EXPECT_GE(scissors, 1u);
    EXPECT_EQ(device->misuseTotal(), 0u);
}
