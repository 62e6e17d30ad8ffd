// The render system's frame cycle: frame memories and their allocators, the
// opening, recording and closing of a frame, the rendering thread, the GPU
// frame timer and the reset.

#include <cstdio>

#include "engine/app/sMain.h"
#include "engine/app/sSyncPoint.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/ImmediateContextGuard.h"
#include "engine/render/device/RenderHooks.h"
#include "engine/render/device/sRender.h"
#include "engine/render/primitive/sPrimitive.h"
#include "engine/render/scene/sScene.h"
#include "platform/gpu/Device.h"
#include "platform/sys/Event.h"
#include "platform/sys/Thread.h"

using platform::gpu::Result;

namespace {

// Polls of a GPU timer query that is not ready yet before the frame's
// measurement is given up (a lost device never answers).
constexpr u32 kTimerPolls = 1u << 20;

// A block of `n` at the cursor, or -1. The cursor keeps the request even
// when it fails, so every later request of the frame fails too; in 64 bits
// it cannot wrap round into success.
s64 bump(std::atomic<s64>& cursor, u32 n, u32 limit) {
    const s64 old = cursor.fetch_add(n, std::memory_order_relaxed);
    return old + static_cast<s64>(n) < static_cast<s64>(limit) ? old : -1;
}

}  // namespace

// ---- Allocators ----

void* sRender::allocFrameMemory(u32 bytes) {
    u8* region = mpDrawBuffer[mFrameParity & 1];
    if (!region) return nullptr;
    const s64 at = bump(mDrawBufferPt, bytes, mDrawBufferSize);
    return at < 0 ? nullptr : region + at;
}

void* sRender::allocTempVertices(u32 bytes) {
    u8* base = mpTempVertexMapped;
    if (!base) return nullptr;
    const s64 at = bump(mTempVertexBufPt, bytes, mTempVertexBufSize);
    return at < 0 ? nullptr : base + at;
}

u16* sRender::allocTempIndices(u32 count) {
    u16* base = mpTempIndexMapped;
    if (!base) return nullptr;
    const s64 at = bump(mTempIndexBufPt, count, mTempIndexBufSize);
    return at < 0 ? nullptr : base + at;
}

bool sRender::isFrameMemory(const void* address) const {
    const u8* p = static_cast<const u8*>(address);
    for (const u8* region : mpDrawBuffer)
        if (region && p >= region && p < region + mDrawBufferSize) return true;
    return false;
}

// ---- Frames ----

void sRender::advanceFrame() {
    ++mFrameCounter;
    sFramesInFlight.store(mParallelRendering ? 2 : 1, std::memory_order_release);
    sFrameNumber.store(mFrameCounter, std::memory_order_release);
    mFrameParity ^= 1;
    // The new parity's memory was last recorded two frames ago: the frame
    // takes it from its start.
    mDrawBufferPt.store(0, std::memory_order_relaxed);
    mDrawBufferFrameStart = 0;
}

void sRender::mapDynamicBuffers() {
    if (mMappedSlot >= 0) return;
    const u32 slot = mFrameCounter % kDynamicSlots;
    if (!mpTempVertexBuf[slot] || !mpTempIndexBuf[slot]) return;
    mpTempVertexMapped = static_cast<u8*>(mpTempVertexBuf[slot]->map(nDraw::Buffer::MAP_WRITE_DISCARD));
    mpTempIndexMapped = static_cast<u16*>(mpTempIndexBuf[slot]->map(nDraw::Buffer::MAP_WRITE_DISCARD));
    mMappedSlot = static_cast<s32>(slot);
    // A buffer mapped with discard is empty: the frame takes it from its
    // start (what the cursors held belongs to the slot of the last frame).
    mTempVertexBufPt.store(0, std::memory_order_relaxed);
    mTempIndexBufPt.store(0, std::memory_order_relaxed);
    mTempVertexHighWater = 0;
    mTempIndexHighWater = 0;
}

void sRender::noteDynamicHighWater() {
    const s64 v = mTempVertexBufPt.load(std::memory_order_relaxed), i = mTempIndexBufPt.load(std::memory_order_relaxed);
    if (v > mTempVertexHighWater) mTempVertexHighWater = v;
    if (i > mTempIndexHighWater) mTempIndexHighWater = i;
}

void sRender::unmapDynamicBuffers() {
    if (mMappedSlot < 0) return;
    const u32 slot = static_cast<u32>(mMappedSlot);
    noteDynamicHighWater();
    // A cursor past the end holds requests that failed: nothing was written
    // there.
    auto upTo = [](s64 reached, u32 size) { return reached <= 0 ? 0u : reached < s64{size} ? u32(reached) : size; };
    nDraw::VertexBuffer* vertices = mpTempVertexBuf[slot];
    nDraw::IndexBuffer* indices = mpTempIndexBuf[slot];
    if (mpTempVertexMapped) vertices->unmap(upTo(mTempVertexHighWater, vertices->getSize()));
    if (mpTempIndexMapped) indices->unmap(upTo(mTempIndexHighWater * 2, indices->getSize()));
    mpTempVertexMapped = nullptr;
    mpTempIndexMapped = nullptr;
    mMappedSlot = -1;
}

void sRender::beginFrame() {
    if (!mFullSystem) return;
    mFrameTimer.reset();
    sScene* scene = sScene::getInstance();
    if (scene) scene->clearFrameMarks();
    FramePhaseHook hook(5);
    // The last frame's present was dropped: its list is still in flight and
    // this frame records over the same parity.
    if (mFrameOpen) return;
    if (mGammaDirty) {
        mGammaDirty = false;
        applyGammaCurve(1.0f / mGamma);
    }
    advanceFrame();
    if (scene) scene->beginPaletteFrame();
    mDrawBufferFrameStart = mDrawBufferPt.load(std::memory_order_relaxed);
    mFrameOpen = 1;
    mRenderingThisFrame = mParallelRendering;
    // This frame's dynamic buffers are mapped before the rendering thread
    // starts, so that the map never waits behind the list in flight for the
    // context lock.
    mapDynamicBuffers();
    if (mRenderingThisFrame) {
        mpDoneEvent->reset();
        mpStartEvent->set();
    }
}

void sRender::update() {
    if (!mFullSystem || getResetRequest() != 0) return;
    const nRenderHooks::Units& units = nRenderHooks::units();
    const nRenderHooks::Cameras& camera = nRenderHooks::cameras();
    if (units.updateDrawCommandCache) units.updateDrawCommandCache();

    // The scene passes record within the limits less the reserve.
    const u32 fullVertices = mTempVertexBufSize, fullIndices = mTempIndexBufSize, fullCommands = mDrawBufferSize;
    mTempVertexBufSize = fullVertices > kFrameReserve ? fullVertices - kFrameReserve : 0;
    mTempIndexBufSize = fullIndices > kFrameReserve ? fullIndices - kFrameReserve : 0;
    mDrawBufferSize = fullCommands > kFrameReserve ? fullCommands - kFrameReserve : 0;
    noteDynamicHighWater();
    mTempVertexBufPt.store(0, std::memory_order_relaxed);
    mTempIndexBufPt.store(0, std::memory_order_relaxed);
    // What the frame took when it began (the palette's copies) stays: the
    // recording starts past it.
    mDrawBufferPt.store(mDrawBufferFrameStart, std::memory_order_relaxed);

    const u32 parity = mFrameParity & 1;
    mDraw.beginFrame(mpTags[parity], mpTags[parity] ? kTagsPerList : 0);
    if (sScene* scene = sScene::getInstance()) scene->setupSceneParams(&mDraw);

    mDraw.mSortWord &= 0x1Fu;
    mDraw.setRenderTargetSet(0, false);
    mDraw.mView = 13;
    mDraw.beginSection(1, "Common");
    if (units.draw) units.draw(&mDraw);
    mDraw.endSection();
    if (camera.drawViewports) camera.drawViewports(&mDraw, mpPrimaryScene, 0);

    // The reserve goes back to the overlay, the menus and the output.
    auto giveBack = [](std::atomic<s64>& cursor, u32 lowered) {
        if (cursor.load(std::memory_order_relaxed) > static_cast<s64>(lowered))
            cursor.store(lowered, std::memory_order_relaxed);
    };
    giveBack(mTempVertexBufPt, mTempVertexBufSize);
    giveBack(mTempIndexBufPt, mTempIndexBufSize);
    giveBack(mDrawBufferPt, mDrawBufferSize);
    mTempVertexBufSize = fullVertices;
    mTempIndexBufSize = fullIndices;
    mDrawBufferSize = fullCommands;

    mDraw.mSortWord &= 0x1Fu;
    mDraw.setRenderTargetSet(24, false);
    // The overlay and the menus draw into set 24's own target; the output
    // copies it into the scene's output texture below.
    bindOutputSet(&mDraw);
    const s32 screen[4] = {0, 0, static_cast<s32>(mScreenSize.w), static_cast<s32>(mScreenSize.h)};
    if (camera.clearOutsideViewports) camera.clearOutsideViewports(&mDraw, screen);
    mDraw.setViewport(screen);
    captureFrameCache(&mDraw);

    mDraw.beginSection(1, "Overlay");
    mDraw.mView = 12;
    if (units.draw) units.draw(&mDraw);
    mDraw.endSection();

    mDraw.beginSection(1, "SysMenu");
    primPushLayer(&mDraw, nullptr, 0, 1);
    primFlush(&mDraw, nullptr, 0);
    mDraw.endSection();

    mDraw.mSortWord |= ~0x1Fu;
    copySceneOutput(&mDraw);
    drawDisplayOutput(&mDraw, 0);
    for (u32 i = 1; i < mDisplayNum; ++i) {
        mDraw.beginSection(1, "SubDisplay");
        if (camera.drawViewports) camera.drawViewports(&mDraw, mpPrimaryScene, i);
        mDraw.endSection();
        bindOutputSet(&mDraw);
        copySceneOutput(&mDraw);
        drawDisplayOutput(&mDraw, i);
    }

    const u32 count = mDraw.finish();
    mListHead[parity] = mDraw.getTags();
    mListCount[parity] = count;
    mListTotal = mDraw.getTotalTagNum();
}

bool sRender::frameBudgetSpent() {
    // No frame rate, no budget: the frame waits as without mFrameSkip.
    const sMain* main = sMain::getInstance();
    const f32 fps = main ? main->mFps : 0.0f;
    if (!(fps > 0.0f)) return false;
    const f64 budgetMs = 1000.0 / static_cast<f64>(fps);
    while (budgetMs > static_cast<f64>(mFrameTimer.mElapsedTime) * 1000.0) {
        if (mpDoneEvent->wait(0)) {
            mFrameOpen = 0;
            return false;
        }
        mFrameTimer.update();
    }
    if (mpDoneEvent->wait(0)) {
        mFrameOpen = 0;
        return false;
    }
    return true;
}

void sRender::endFrame() {
    if (!mFullSystem) return;
    mFrameTimer.update();
    const bool threaded = mRenderingThisFrame;
    if (threaded && mFrameOpen && mFrameSkip && frameBudgetSpent()) return;
    sScene* scene = sScene::getInstance();
    if (!threaded) {
        unmapDynamicBuffers();
        if (scene) scene->endPaletteFrame();
    }
    finishFrame();
    present();
    if (threaded) {
        unmapDynamicBuffers();
        if (scene) scene->endPaletteFrame();
    }
    flushDeferredDeletes();
}

void sRender::finishFrame() {
    if (!mFrameOpen) return;
    if (!mRenderingThisFrame) {
        beginGpuTimer();
        executeCommandList();
        endGpuTimer();
    } else {
        mpDoneEvent->wait();
    }
    readGpuTimer();
    mFrameOpen = 0;
}

void sRender::present() {
    for (u32 i = 0; i < mDisplayNum; ++i)
        if (mDisplay[i].pSwapChain) mDisplay[i].pSwapChain->present(mPresentInterval, 0);
    presentExternalRegions();
    ++mPresentCount;
}

void sRender::reset() {
    if (mFrameOpen) {
        endFrame();
        // A dropped present leaves the frame open: its list is still in
        // flight and must end before anything it uses goes.
        finishFrame();
    }
    mListHead[0] = mListHead[1] = nullptr;
    mListCount[0] = mListCount[1] = 0;
    mListTotal = 0;
    deleteDeferred(true);
    flushDeferredDeletes();
}

// ---- Rendering thread ----

void sRender::renderThreadEntry(void* self) { static_cast<sRender*>(self)->renderThread(); }

void sRender::renderThread() {
    for (;;) {
        mpStartEvent->wait();
        if (mShutdown.load(std::memory_order_acquire)) return;
        if (getResetRequest() == 0) {
            beginGpuTimer();
            executeCommandList();
            endGpuTimer();
        }
        mpDoneEvent->set();
    }
}

// ---- GPU timer ----

void sRender::beginGpuTimer() {
    const u32 slot = mFrameCounter % kTimerSlots;
    GpuTimer& t = mTimer[slot];
    if (!t.pDisjoint || !t.pStart) return;
    ImmediateContextGuard lock;
    platform::gpu::Context* context = lock.lock();
    if (!context) return;
    context->begin(t.pDisjoint);
    lock.unlock();
    context = lock.lock();
    context->end(t.pStart);
}

void sRender::endGpuTimer() {
    const u32 slot = mFrameCounter % kTimerSlots;
    GpuTimer& t = mTimer[slot];
    if (!t.pDisjoint || !t.pEnd) return;
    ImmediateContextGuard lock;
    platform::gpu::Context* context = lock.lock();
    if (!context) return;
    context->end(t.pEnd);
    lock.unlock();
    context = lock.lock();
    context->end(t.pDisjoint);
    lock.unlock();
    context = lock.lock();
    context->flush();
    lock.unlock();
    mTimerFrame[slot] = mFrameCounter;
}

namespace {

// Polls a query until its data is there: false when the device fails it or
// keeps it from the caller for kTimerPolls polls.
bool pollQuery(platform::gpu::Query* query, void* data, u32 size) {
    for (u32 i = 0; i < kTimerPolls; ++i) {
        ImmediateContextGuard lock;
        platform::gpu::Context* context = lock.lock();
        if (!context) return false;
        const Result r = context->getData(query, data, size);
        lock.unlock();
        if (r == Result::Ok) return true;
        if (r != Result::NotReady) return false;
        if ((i & 63) == 63) platform::yieldThread();
    }
    return false;
}

}  // namespace

void sRender::readGpuTimer() {
    const u32 slot = mFrameCounter % kTimerSlots;
    GpuTimer& t = mTimer[slot];
    // Only a measurement of this frame is read (a list skipped for a reset
    // made none).
    if (!t.pDisjoint || mTimerFrame[slot] != mFrameCounter) return;
    mTimerFrame[slot] = ~0u;
    platform::gpu::TimestampDisjoint disjoint;
    if (!pollQuery(t.pDisjoint, &disjoint, sizeof disjoint) || disjoint.disjoint) return;
    u64 start = 0, end = 0;
    if (!pollQuery(t.pStart, &start, sizeof start) || !pollQuery(t.pEnd, &end, sizeof end)) return;
    if (end <= start) return;
    mGpuFrameTicks = end - start;
    mTimestampFrequency = disjoint.frequency;
}
