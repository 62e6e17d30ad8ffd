#pragma once
// Effects drawn end to end: a render system over the null device with the
// built shader package, a unit manager whose draw pass reaches the effect
// units, the effect system and a primitive system. The test generators
// record their strips through the primitive system; a frame pushes a
// primitive layer, runs the unit draw pass for a camera view, flushes the
// layer into the recorder and executes the list on the null device, whose
// call log the tests read.

#include <cstring>
#include <memory>
#include <vector>

#include "engine/effect/tests/effect_units_support.h"
#include "engine/render/device/ImmediateContextGuard.h"
#include "engine/render/primitive/sPrimitive.h"
#include "testing/DrawFixture.h"

namespace fxtest {

class EffectDrawFixture : public drawtest::DrawFixture {
protected:
    using CallRecord = platform::gpu::CallRecord;
    using Call = platform::gpu::Call;

    void SetUp() override {
        DrawFixture::SetUp();
        mUnits = sUnit::create<sUnit>();
        mFx = new sEffect();
        mTarget = colourTexture();
        basicState(*draw, mTarget, nullptr);
        draw->mDrawModeAny = 1;
        cTestGenerator::sLife = 0;
        cTestGenerator::sWorkSize = 0;
        cTestGenerator::sDraws = 0;
    }
    void TearDown() override {
        mUnits.reset();  // deletes the effect units
        for (rEffectList* l : mLists) delete l;
        mLists.clear();
        delete mFx;
        mPrim.reset();
        DrawFixture::TearDown();
    }

    // The primitive system; made after any main system, whose job threads
    // decide how its record storage is split.
    sPrimitive* primitives() {
        if (!mPrim) {
            mPrim = std::make_unique<sPrimitive>(0x100000, 4096 * nPrim::kTagSize);
            mPrim->beginFrame();
        }
        return mPrim.get();
    }

    rEffectList* list(const Bytes& file) {
        auto* l = new rEffectList();
        EXPECT_TRUE(l->load(Stream(file)));
        l->addRef();
        mLists.push_back(l);
        return l;
    }
    // A list of `entries` line entries on joint slot 0.
    rEffectList* lines(u32 entries) {
        EflBuilder b(static_cast<u16>(entries), 1);
        const u32 e = b.emitter();
        for (u32 i = 0; i < entries; ++i) b.entry(i, word(e, 0), 11, 0, 0);
        return list(b.file(0x100, 60.0f));
    }
    // An effect unit on move line 0 playing the list, moved once.
    uEffect* addEffect(rEffectList* l) {
        auto* e = new uTestEffect();
        e->setDrawMode(1);
        EXPECT_TRUE(mUnits->addUnit(0, e, 0));
        EXPECT_TRUE(e->setEffectList(l));
        mUnits->update();
        return e;
    }

    // What one frame left on the null device.
    struct Frame {
        std::vector<CallRecord> calls;
        std::vector<const nDraw::DrawRecord*> draws;  // the recorder's indexed draws
        std::vector<CallRecord> of(Call call) const {
            std::vector<CallRecord> out;
            for (const CallRecord& r : calls)
                if (r.call == call) out.push_back(r);
            return out;
        }
        // Indices drawn in all: five per strip of four (with its cut).
        u32 indices() const {
            u32 n = 0;
            for (const CallRecord& r : of(Call::DrawIndexed)) n += r.args[0];
            return n;
        }
    };

    // One frame for the camera view: the unit draw pass (or, for a view
    // the pass does not draw, the one unit's draw) between a pushed
    // primitive layer and its flush (on `workers` recorders when given),
    // then the list run on the null device.
    Frame drawFrame(u8 view, cUnit* only = nullptr, cDraw* workers = nullptr, u32 workerCount = 0) {
        primitives();
        newFrame();
        basicState(*draw, mTarget, nullptr);
        draw->mView = view;
        if (workers) cDraw::fork(*draw, workers, workerCount);
        EXPECT_EQ(primPushLayer(draw.get(), workers, workerCount, 1), 0u);
        if (only)
            only->draw(draw.get());
        else
            mUnits->draw(draw.get());
        EXPECT_EQ(primFlush(draw.get(), workers, workerCount), 0u);
        if (workers) cDraw::join(*draw, workers, workerCount);
        Frame f;
        for (u32 i = 0; i < draw->getTagNum(); ++i) {
            const auto* r = static_cast<const nDraw::DrawRecord*>(draw->getTags()[i].record);
            if (r && nDraw::commandKind(r->header) == nDraw::CMD_DRAW_INDEXED) f.draws.push_back(r);
        }
        f.calls = execute(draw->getTags(), draw->getTagNum());
        return f;
    }

    // The vertex bytes an executed indexed draw read: `count` vertices of
    // its first stream from its base vertex, copied back from the device.
    std::vector<u8> vertexBytes(const nDraw::DrawRecord* d, u32 count) {
        const nDraw::VertexBindingBlock* b = d->vertices;
        platform::gpu::Buffer* buffer = b && b->buffers[0] ? b->buffers[0]->getHandle() : nullptr;
        if (!buffer) return {};
        platform::gpu::BufferDesc desc;
        buffer->getDesc(&desc);
        platform::gpu::BufferDesc staging{desc.byteWidth, platform::gpu::Usage::Staging, 0, platform::gpu::kCpuRead};
        platform::gpu::Buffer* copy = nullptr;
        if (device->createBuffer(staging, nullptr, &copy) != platform::gpu::Result::Ok) return {};
        ImmediateContextGuard lock;
        platform::gpu::Context* ctx = lock.lock();
        ctx->copyResource(copy, buffer);
        platform::gpu::MappedSubresource m;
        std::vector<u8> out;
        if (ctx->map(copy, 0, platform::gpu::MapType::Read, &m) == platform::gpu::Result::Ok) {
            const size_t from = b->offsets[0] + static_cast<size_t>(d->base) * b->strides[0];
            const size_t bytes = size_t{count} * b->strides[0];
            if (from + bytes <= desc.byteWidth) {
                const u8* p = static_cast<const u8*>(m.data) + from;
                out.assign(p, p + bytes);
            }
            ctx->unmap(copy, 0);
        }
        copy->release();
        return out;
    }

    // The points of an executed line draw: the batch holds each point of a
    // line twice, once for each edge of its band; the first copy of each.
    std::vector<u8> linePointBytes(const nDraw::DrawRecord* d, u32 points) {
        const std::vector<u8> pairs = vertexBytes(d, 2 * points);
        std::vector<u8> out;
        for (size_t at = 0; at + 32 <= pairs.size(); at += 64) out.insert(out.end(), &pairs[at], &pairs[at] + 32);
        return out;
    }

    std::unique_ptr<sUnit> mUnits;
    sEffect* mFx = nullptr;
    std::unique_ptr<sPrimitive> mPrim;
    nDraw::Texture* mTarget = nullptr;
    std::vector<rEffectList*> mLists;
};

}  // namespace fxtest
