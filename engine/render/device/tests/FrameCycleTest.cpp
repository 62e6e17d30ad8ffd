// The frame cycle of a whole render system: which list runs in which frame,
// the frame budget of mFrameSkip, the frame memories and the reset.

#include <algorithm>
#include <cstring>
#include <functional>
#include <thread>

#include "engine/app/sMain.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/scene/sScene.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/cUnit.h"
#include "engine/scene/sUnit.h"
#include "testing/FullRenderFixture.h"

using namespace rendertest;

namespace {

// A unit whose draw runs the test's function with the recorder.
class HookUnit : public cUnit {
public:
    void draw(cDraw* d) override {
        if (onDraw) onDraw(d);
    }
    std::function<void(cDraw*)> onDraw;
};

class FrameCycle : public FullRenderFixture {
protected:
    void SetUp() override {
        FullRenderFixture::SetUp();
        make();
        // The device reset that applies the creation's request is not part
        // of these tests.
        render->clearResetRequest();
        list = std::make_unique<ListBuilder>();
        // The unit tags one Draw of 100 + the frame counter in the common
        // section of every frame it draws in.
        unit = new HookUnit;
        unit->mDrawMode = 1;
        unit->setDrawView(0x3FFF);
        unit->onDraw = [this](cDraw* d) {
            if (d->mView != 13) return;
            d->tagCommand(list->draw(100 + render->getFrameCounter()));
        };
        ASSERT_TRUE(units.addUnit(0, unit, 0));
        getUnitLinkList().refreshAll();
        units.update();
        units.updatePassC();
        units.updatePassB();
    }

    void TearDown() override {
        if (device) device->setCallDelay(Call::Draw, 0);
        units.deleteAllUnits();
        delete render;
        render = nullptr;
        list.reset();
        FullRenderFixture::TearDown();
    }

    void frame() {
        render->beginFrame();
        render->update();
        render->endFrame();
    }

    // The vertex counts of the Draw calls since the last clearLog, with 0
    // standing for each present between them.
    std::vector<u32> drawsAndPresents() const {
        std::vector<u32> out;
        for (const CallRecord& r : device->callLog()) {
            if (r.call == Call::Draw) out.push_back(r.args[0]);
            if (r.call == Call::Present) out.push_back(0);
        }
        return out;
    }

    // Moves the clock by ms once a delayed device call has begun.
    std::thread advanceWhenDelayed(u32 ms) {
        return std::thread([this, ms] {
            ASSERT_TRUE(device->waitForDelayedCall(60000));
            clock.advanceMs(ms);
        });
    }

    // The first `n` bytes of a device buffer, through a staging copy.
    std::vector<u8> deviceBytes(platform::gpu::Buffer* buffer, u32 n) {
        using namespace platform::gpu;
        BufferDesc d;
        buffer->getDesc(&d);
        Buffer* staging = nullptr;
        EXPECT_EQ(device->createBuffer(BufferDesc{d.byteWidth, Usage::Staging, 0, kCpuRead}, nullptr, &staging),
                  Result::Ok);
        if (!staging) return {};
        Context* context = render->getDeviceContext();
        context->copyResource(staging, buffer);
        MappedSubresource m;
        EXPECT_EQ(context->map(staging, 0, MapType::Read, &m), Result::Ok);
        std::vector<u8> out(static_cast<const u8*>(m.data), static_cast<const u8*>(m.data) + n);
        context->unmap(staging, 0);
        staging->release();
        return out;
    }

    sUnit units{8, 32};
    HookUnit* unit = nullptr;
    std::unique_ptr<ListBuilder> list;
};

}  // namespace

TEST_F(FrameCycle, TheRenderingThreadRunsEachListOneFrameLater) {
    render->mParallelRendering = true;
    device->clearLog();
    frame();  // frame 1 records Draw 101; the thread runs the empty list
    frame();  // frame 2 runs 101
    frame();  // frame 3 runs 102
    EXPECT_EQ(drawsAndPresents(), (std::vector<u32>{0, 101, 0, 102, 0}));
    EXPECT_EQ(render->getPresentCount(), 3u);
    EXPECT_EQ(sRender::getFramesInFlight(), 2u);

    // Off: it takes effect at the next frame, which runs its own list; the
    // list frame 3 recorded under the other parity never runs.
    render->mParallelRendering = false;
    device->clearLog();
    frame();
    frame();
    EXPECT_EQ(drawsAndPresents(), (std::vector<u32>{104, 0, 105, 0}));
    EXPECT_EQ(sRender::getFramesInFlight(), 1u);

    // And on again: the frame thread has run the last list itself, so the
    // thread starts on the list before it once more.
    render->mParallelRendering = true;
    device->clearLog();
    frame();
    EXPECT_EQ(drawsAndPresents(), (std::vector<u32>{105, 0}));
}

TEST_F(FrameCycle, WithoutTheRenderingThreadEachFrameRunsItsOwnList) {
    render->mParallelRendering = false;
    device->clearLog();
    frame();
    frame();
    EXPECT_EQ(drawsAndPresents(), (std::vector<u32>{101, 0, 102, 0}));
    // Each list ends with ClearState; the sections record no device call.
    EXPECT_EQ(logged(Call::ClearState).size(), 2u);
}

TEST_F(FrameCycle, ALateListDropsThePresentOnlyWithFrameSkip) {
    sMain main;
    main.mFps = 30.0f;  // a budget of 33.3 ms
    render->mParallelRendering = true;
    frame();  // frame 1: the empty list, nothing measured
    EXPECT_FLOAT_EQ(render->getRenderFps(), 0.01f);

    // Without mFrameSkip a slow list is waited for, and the frame presents.
    device->setCallDelay(Call::Draw, 10);
    std::thread mover = advanceWhenDelayed(10);
    frame();  // frame 2 runs Draw 101 for 10 ms
    mover.join();
    EXPECT_EQ(render->getPresentCount(), 2u);
    EXPECT_FALSE(render->isFrameOpen());
    const f32 fps = render->getRenderFps();
    EXPECT_NEAR(fps, 100.0f, 0.5f);

    // With it, a list slower than the budget drops the present and keeps
    // the frame open.
    render->mFrameSkip = true;
    device->setCallDelay(Call::Draw, 50);
    mover = advanceWhenDelayed(40);
    frame();  // frame 3 runs Draw 102, 40 ms of 50 pass
    mover.join();
    EXPECT_EQ(render->getPresentCount(), 2u);
    EXPECT_TRUE(render->isFrameOpen());
    const u32 counter = render->getFrameCounter(), parity = render->getFrameParity();
    EXPECT_EQ(counter, 3u);

    // The next frame opens nothing new; its end sees the list done and
    // presents. The frame closed by its budget reads no GPU time.
    render->beginFrame();
    EXPECT_EQ(render->getFrameCounter(), counter);
    EXPECT_EQ(render->getFrameParity(), parity);
    render->update();
    mover = std::thread([this] { clock.advanceMs(20); });
    render->endFrame();
    mover.join();
    EXPECT_EQ(render->getPresentCount(), 3u);
    EXPECT_FALSE(render->isFrameOpen());
    EXPECT_EQ(render->getRenderFps(), fps);

    device->setCallDelay(Call::Draw, 0);
    frame();
    EXPECT_EQ(render->getPresentCount(), 4u);
    EXPECT_EQ(render->getFrameCounter(), 4u);
}

TEST_F(FrameCycle, WithoutAFrameRateThereIsNoBudget) {
    sMain main;
    main.mFps = 0.0f;
    render->mParallelRendering = true;
    render->mFrameSkip = true;
    frame();
    device->setCallDelay(Call::Draw, 50);
    std::thread mover = advanceWhenDelayed(50);
    frame();  // waits for the list as without mFrameSkip
    mover.join();
    EXPECT_EQ(render->getPresentCount(), 2u);
    EXPECT_FALSE(render->isFrameOpen());
}

TEST_F(FrameCycle, APendingResetRecordsNothingAndTheThreadSkipsItsList) {
    render->mParallelRendering = true;
    frame();
    EXPECT_NE(render->getListCount(render->getFrameParity()), 0u);
    render->requestReset(sRender::RESET_SCENE);
    device->clearLog();
    frame();  // frame 2: the thread signals done without running Draw 101
    EXPECT_EQ(drawsAndPresents(), (std::vector<u32>{0}));
    EXPECT_EQ(render->getListCount(render->getFrameParity()), 0u);  // this parity's list was never recorded
    render->clearResetRequest();
    frame();
    frame();
    EXPECT_EQ(logged(Call::Draw).size(), 1u);  // frame 4 runs what frame 3 recorded
}

TEST_F(FrameCycle, TheScenePaletteFrameBracketsEachFrame) {
    sScene scene;
    render->mParallelRendering = true;
    render->beginFrame();
    EXPECT_TRUE(scene.isPaletteFrameOpen());
    render->update();
    render->endFrame();
    EXPECT_FALSE(scene.isPaletteFrameOpen());
    EXPECT_EQ(scene.getPaletteFrames(), 1u);
}

TEST_F(FrameCycle, ResetClosesTheFrameAndForgetsBothLists) {
    render->mParallelRendering = true;
    frame();
    render->beginFrame();
    render->update();
    render->reset();
    EXPECT_FALSE(render->isFrameOpen());
    EXPECT_EQ(render->getListHead(0), nullptr);
    EXPECT_EQ(render->getListHead(1), nullptr);
    EXPECT_EQ(render->getListCount(0) + render->getListCount(1), 0u);
}

// ---- Frame memory ----

TEST_F(FrameCycle, ARequestEndingAtTheLimitFailsAndSoDoesEveryLaterOne) {
    render->mParallelRendering = false;
    render->beginFrame();
    render->update();
    const u32 size = render->getDrawBufferSize();
    const s32 used = render->getDrawBufferPt();
    ASSERT_GT(size, static_cast<u32>(used) + 64);
    void* last = render->allocFrameMemory(size - static_cast<u32>(used) - 1);
    EXPECT_NE(last, nullptr);
    EXPECT_TRUE(render->isFrameMemory(last));
    EXPECT_EQ(render->allocFrameMemory(1), nullptr);  // would end exactly at the limit
    EXPECT_EQ(render->allocFrameMemory(0), nullptr);
    // Failed requests keep the cursor growing: it never wraps into success.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(render->allocFrameMemory(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(render->allocFrameMemory(16), nullptr);
    EXPECT_EQ(render->getDrawBufferPt(), 0x7FFFFFFF);
    render->endFrame();
    EXPECT_FALSE(render->isFrameMemory(&size));

    // The same rules hold for vertices and indices.
    render->beginFrame();
    render->update();
    const u32 vertices = render->getTempVertexBufSize();
    EXPECT_NE(render->allocTempVertices(vertices - 1), nullptr);
    EXPECT_EQ(render->allocTempVertices(1), nullptr);
    const u32 indices = render->getTempIndexBufSize();
    u16* first = render->allocTempIndices(2);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(render->allocTempIndices(3), first + 2);
    EXPECT_EQ(render->allocTempIndices(indices - 5), nullptr);
    render->endFrame();
}

TEST_F(FrameCycle, TheDynamicBuffersUploadWhatTheFrameWroteAndNoMore) {
    // At the frame's end the dynamic buffers go up from their start to the
    // furthest their cursors reached: also past where the cursors went back
    // when the recording started, so that what was written before it still
    // arrives.
    render->mParallelRendering = false;
    struct Case {
        u32 early;  // vertex bytes taken before the recording starts
        u32 scene;  // vertex bytes the scene pass takes, and a tenth as many indices
    };
    for (const Case c : {Case{0, 1000}, Case{0x8000, 1000}, Case{100, 0x8000}}) {
        SCOPED_TRACE(testing::Message() << c.early << " early, " << c.scene << " in the scene");
        render->beginFrame();
        const u32 slot = render->getFrameCounter();
        std::vector<u8> early(c.early, 0xA5), scene(c.scene, 0x5A);
        std::vector<u16> indices(c.scene / 10);
        for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<u16>(i * 3 + 1);
        // A frame's buffers are empty when mapped: what is taken before the
        // recording starts lies at their start.
        // (An empty vector's data may be null, which memcpy must not get.)
        if (void* at = render->allocTempVertices(c.early)) std::copy(early.begin(), early.end(), static_cast<u8*>(at));
        const u32 earlyEnd = static_cast<u32>(render->getTempVertexBufPt());
        EXPECT_EQ(earlyEnd, c.early);
        unit->onDraw = [&](cDraw* d) {
            if (d->mView != 13) return;
            if (void* at = render->allocTempVertices(c.scene)) memcpy(at, scene.data(), c.scene);
            if (u16* at = render->allocTempIndices(static_cast<u32>(indices.size())))
                memcpy(at, indices.data(), indices.size() * 2);
        };
        render->update();
        const u32 vertexReach = std::max<u32>(earlyEnd, static_cast<u32>(render->getTempVertexBufPt()));
        const u32 indexBytes = static_cast<u32>(render->getTempIndexBufPt()) * 2;
        ASSERT_GE(vertexReach, c.scene);
        device->clearLog();
        render->endFrame();
        const std::vector<CallRecord> updates = logged(Call::UpdateSubresource);
        ASSERT_EQ(updates.size(), 2u);
        EXPECT_EQ(updates[0].args[2], vertexReach);
        EXPECT_EQ(updates[1].args[2], indexBytes);
        // The scene pass's bytes were the first of the frame's recording.
        EXPECT_EQ(deviceBytes(render->getDynamicVertexBuffer(slot)->getHandle(), c.scene), scene);
        const std::vector<u8> up = deviceBytes(render->getDynamicIndexBuffer(slot)->getHandle(), indexBytes);
        ASSERT_GE(up.size(), indices.size() * 2);
        EXPECT_EQ(memcmp(up.data(), indices.data(), indices.size() * 2), 0);
        EXPECT_EQ(device->misuseTotal(), 0u);
    }
}

TEST_F(FrameCycle, TheOverlayKeepsItsReserveWhenTheScenePassesUseEverything) {
    render->mParallelRendering = false;
    bool sceneFull = false;
    void* overlayBlock = nullptr;
    bool overlayOver = true;
    unit->onDraw = [&](cDraw* d) {
        if (d->mView == 13) {
            // The scene passes take vertices until none are left.
            while (render->allocTempVertices(4096)) {}
            sceneFull = render->allocTempVertices(1) == nullptr;
        } else if (d->mView == 12) {
            overlayBlock = render->allocTempVertices(sRender::kFrameReserve - 1);
            overlayOver = render->allocTempVertices(1) != nullptr;
        }
    };
    frame();
    EXPECT_TRUE(sceneFull);
    EXPECT_NE(overlayBlock, nullptr);
    EXPECT_FALSE(overlayOver);
    EXPECT_EQ(render->getTempVertexBufSize(), 0x30000u);
}

TEST_F(FrameCycle, ThePaletteCopyAndTheFramesRecordsNeverShareMemory) {
    // The palette takes its copy of the frame's rows when the frame begins,
    // before the scene passes record; what they record must not land on it,
    // or the copy written at the frame's end overwrites their records.
    sScene scene;
    const u32 handle = scene.allocPaletteRows(64);
    ASSERT_NE(handle, sScene::kPaletteNone);
    render->mParallelRendering = false;
    constexpr u32 kBlocks = 64, kBlockBytes = 1024;
    std::vector<u8*> blocks;
    unit->onDraw = [&](cDraw* d) {
        if (d->mView != 13) return;
        if (f32* rows = scene.getPaletteAddress(handle))
            for (u32 i = 0; i < 64 * 12; ++i) rows[i] = 1.0f;
        for (u32 i = 0; i < kBlocks; ++i)
            if (auto* b = static_cast<u8*>(render->allocFrameMemory(kBlockBytes))) {
                std::memset(b, 0xA5, kBlockBytes);
                blocks.push_back(b);
            }
    };
    render->beginFrame();
    ASSERT_TRUE(scene.isPaletteMapped());
    render->update();
    render->endFrame();
    ASSERT_EQ(blocks.size(), kBlocks);
    for (const u8* b : blocks)
        for (u32 i = 0; i < kBlockBytes; ++i) ASSERT_EQ(b[i], 0xA5) << "byte " << i << " of a block was overwritten";
    scene.freePaletteRows(handle);
}

TEST_F(FrameCycle, EightThreadsAllocatingAtOnceNeverOverlap) {
    render->mParallelRendering = false;
    render->beginFrame();
    render->update();
    constexpr int kThreads = 8;
    std::vector<std::vector<std::pair<uintptr_t, u32>>> taken(kThreads);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < kThreads) {}
            for (u32 i = 0;; ++i) {
                const u32 size = 16u * (1 + (i + static_cast<u32>(t)) % 7);
                void* p = render->allocFrameMemory(size);
                if (!p) break;
                taken[t].push_back({reinterpret_cast<uintptr_t>(p), size});
            }
        });
    for (std::thread& t : threads) t.join();
    std::vector<std::pair<uintptr_t, u32>> all;
    for (auto& v : taken) all.insert(all.end(), v.begin(), v.end());
    std::sort(all.begin(), all.end());
    ASSERT_GT(all.size(), 1000u);
    for (size_t i = 1; i < all.size(); ++i) ASSERT_GE(all[i].first, all[i - 1].first + all[i - 1].second);
    render->endFrame();
}

TEST_F(FrameCycle, TheGpuTimerGivesUpOnALostDeviceAndKeepsItsValue) {
    render->mParallelRendering = false;
    device->setCallDelay(Call::Draw, 10);
    std::thread mover = advanceWhenDelayed(10);
    frame();  // the frame thread runs Draw 101 for 10 ms
    mover.join();
    device->setCallDelay(Call::Draw, 0);
    const f32 fps = render->getRenderFps();
    EXPECT_NEAR(fps, 100.0f, 0.5f);

    // The device fails the disjoint query of a slower frame: the frame ends
    // without asking again, and the last measurement stays.
    device->setCallDelay(Call::Draw, 20);
    device->injectFailure(Call::GetData, 1, Result::DeviceRemoved);
    mover = advanceWhenDelayed(20);
    frame();
    mover.join();
    device->setCallDelay(Call::Draw, 0);
    EXPECT_EQ(render->getPresentCount(), 2u);
    EXPECT_EQ(render->getRenderFps(), fps);
}
