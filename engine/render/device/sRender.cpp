#include "engine/render/device/sRender.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/VxErrorHandler.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/Texture.h"
#include "platform/gpu/Device.h"

VX_DTI_DEFINE(sRender, cSystem, 0);

std::atomic<sRender*> sRender::sInstance{nullptr};
std::atomic<u32> sRender::sFrameNumber{0};
std::atomic<u32> sRender::sFramesInFlight{1};

using platform::gpu::Result;

sRender::sRender(u32 flags) : mCreationFlags(flags), mSRGBEnable((flags & FLAG_NO_SRGB) == 0) {
    setLockAlways(true);
    mScreenSize = mDisplaySize;
    sFrameNumber.store(0, std::memory_order_release);
    sFramesInFlight.store(1, std::memory_order_release);
    sInstance.store(this, std::memory_order_release);
}

sRender::~sRender() {
    deleteDeferred(true);
    // The table's references: a texture whose only holder is the table goes
    // now; one still held elsewhere goes with its last holder.
    for (;;) {
        nDraw::Texture* texture = nullptr;
        {
            VxSystemLock::Guard guard(getLock());
            if (mSharedTextureCount == 0) break;
            texture = mSharedTextures[--mSharedTextureCount].texture;
            mSharedTextures[mSharedTextureCount] = SharedTexture{};
        }
        if (texture->tryMarkDestroyed(1)) delete texture;
    }
    deleteDeferred(true);
    setDevice(nullptr, nullptr);
    sRender* self = this;
    sInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

// ---- Device ----

void sRender::setDevice(platform::gpu::Device* device, platform::gpu::Context* context) {
    if (device) device->addRef();
    if (context) context->addRef();
    if (mpContext) mpContext->release();
    if (mpDevice) mpDevice->release();
    mpDevice = device;
    mpContext = context;
}

void sRender::checkResult(Result result, const char* text) {
    if (!text) text = "";
    switch (result) {
        case Result::OutOfMemory: VxErrorHandler::fatal("ERR08 : Memory overrun.(%s)", text);
        case Result::Unsupported:
        case Result::InvalidCall:
        case Result::LegacyInvalidCall: VxErrorHandler::fatal("ERR09 : Unsupported function.");
        case Result::Fail:
        case Result::InvalidArg:
        case Result::TooManyStateObjects:
        case Result::FileNotFound:
        case Result::NotFound:
        case Result::MoreData:
        case Result::DeviceRemoved:
        case Result::DeviceHung:
        case Result::DeviceReset:
        case Result::WasStillDrawing:
        case Result::DriverInternalError:
        case Result::Nonexclusive: VxErrorHandler::fatal("%s : %s", platform::gpu::resultName(result), text);
        default: return;
    }
}

// ---- Frames ----

void sRender::advanceFrame() {
    ++mFrameCounter;
    sFramesInFlight.store(mParallelRendering ? 2 : 1, std::memory_order_release);
    sFrameNumber.store(mFrameCounter, std::memory_order_release);
    mFrameParity ^= 1;
}

// ---- Resume list ----

bool sRender::addResumeBuffer(nDraw::Buffer* buffer) {
    if (!buffer) return false;
    VxSystemLock::Guard guard(getLock());
    if (mResumeCount >= kResumeListSize) {
        std::fprintf(stderr, "sRender: the resume list is full (%u objects); an object of class %s is left off it\n",
                     kResumeListSize, buffer->getDTI()->getName());
        return false;
    }
    mResumeList[mResumeCount++] = buffer;
    return true;
}

void sRender::removeResumeBuffer(nDraw::Buffer* buffer) {
    VxSystemLock::Guard guard(getLock());
    for (u32 i = 0; i < mResumeCount; ++i) {
        if (mResumeList[i] != buffer) continue;
        std::copy(mResumeList + i + 1, mResumeList + mResumeCount, mResumeList + i);
        mResumeList[--mResumeCount] = nullptr;
        return;
    }
}

u32 sRender::getResumeCount() {
    VxSystemLock::Guard guard(getLock());
    return mResumeCount;
}

nDraw::Buffer* sRender::getResumeBuffer(u32 index) {
    VxSystemLock::Guard guard(getLock());
    return index < mResumeCount ? mResumeList[index] : nullptr;
}

// ---- Shared textures ----

namespace {

// The texture whose device memory a texture uses: its shared source, or
// itself.
const nDraw::Texture* memoryOf(const nDraw::Texture* t) { return t->getSource() ? t->getSource() : t; }

}  // namespace

nDraw::Texture* sRender::findSharedTexture(const char* group, const char* name, nDraw::Texture* texture, u32* out) {
    if (!group) group = "";
    if (!name) name = "";
    VxSystemLock::Guard guard(getLock());
    if (mSharedTextureCount >= kSharedTextureTableSize || !texture) {
        if (texture)
            std::fprintf(stderr, "sRender: the shared-texture table is full (%u entries); %s %s is made on its own\n",
                         kSharedTextureTableSize, group, name);
        if (out) *out = 1;
        return nullptr;
    }
    nDraw::Texture* found = nullptr;
    for (u32 i = 0; i < mSharedTextureCount && !found; ++i) {
        const SharedTexture& e = mSharedTextures[i];
        if (e.texture->getRefCount() < 0 || !texture->isCompatible(e.texture)) continue;
        if (e.group == group) {
            if (e.name == name) found = e.texture;
            continue;
        }
        // Two targets of one group are live together, so they never share
        // memory: the candidate is refused when a texture of the asking
        // group already uses the candidate's memory.
        const nDraw::Texture* memory = memoryOf(e.texture);
        bool conflict = false;
        for (u32 j = 0; j < mSharedTextureCount && !conflict; ++j)
            conflict = mSharedTextures[j].group == group && memoryOf(mSharedTextures[j].texture) == memory;
        if (!conflict) found = e.texture;
    }
    SharedTexture& entry = mSharedTextures[mSharedTextureCount++];
    entry.group = group;
    entry.name = name;
    entry.texture = texture;
    texture->addRef();
    if (out) *out = 0;
    return found;
}

void sRender::removeSharedTexture(nDraw::Texture* texture) {
    VxSystemLock::Guard guard(getLock());
    for (u32 i = 0; i < mSharedTextureCount; ++i) {
        if (mSharedTextures[i].texture != texture) continue;
        for (u32 j = i + 1; j < mSharedTextureCount; ++j) mSharedTextures[j - 1] = std::move(mSharedTextures[j]);
        mSharedTextures[--mSharedTextureCount] = SharedTexture{};
        return;
    }
}

u32 sRender::getSharedTextureCount() {
    VxSystemLock::Guard guard(getLock());
    return mSharedTextureCount;
}

bool sRender::isSharedTexture(const nDraw::Texture* texture) {
    VxSystemLock::Guard guard(getLock());
    for (u32 i = 0; i < mSharedTextureCount; ++i)
        if (mSharedTextures[i].texture == texture) return true;
    return false;
}

// ---- Deferred release ----

void sRender::deferRelease(nDraw::Resource* object) {
    if (!object) return;
    VxSystemLock::Guard guard(getLock());
    if (mDeferredCount < kDeferredQueueSize && mDeferredOverflow.empty())
        mDeferred[mDeferredCount++] = object;
    else
        mDeferredOverflow.push_back(object);
}

void sRender::flushDeferredDeletes() { deleteDeferred(false); }

u32 sRender::getDeferredCount() {
    VxSystemLock::Guard guard(getLock());
    return mDeferredCount + static_cast<u32>(mDeferredOverflow.size());
}

void sRender::deleteDeferred(bool all) {
    // A destructor may release further objects, which may queue again: an
    // emptying pass goes on until nothing is left.
    std::vector<nDraw::Resource*> due;
    do {
        due.clear();
        {
            VxSystemLock::Guard guard(getLock());
            const s32 frame = static_cast<s32>(getFrameNumber());
            u32 kept = 0;
            for (u32 i = 0; i < mDeferredCount; ++i) {
                nDraw::Resource* o = mDeferred[i];
                if (all || o->getRefFrame() < frame)
                    due.push_back(o);
                else
                    mDeferred[kept++] = o;
            }
            size_t keptOver = 0;
            for (nDraw::Resource* o : mDeferredOverflow) {
                if (all || o->getRefFrame() < frame)
                    due.push_back(o);
                else
                    mDeferredOverflow[keptOver++] = o;
            }
            mDeferredOverflow.resize(keptOver);
            // The queue takes back the overflow's oldest entries, order kept.
            size_t moved = 0;
            while (kept < kDeferredQueueSize && moved < mDeferredOverflow.size())
                mDeferred[kept++] = mDeferredOverflow[moved++];
            mDeferredOverflow.erase(mDeferredOverflow.begin(),
                                    mDeferredOverflow.begin() + static_cast<std::ptrdiff_t>(moved));
            for (u32 i = kept; i < mDeferredCount; ++i) mDeferred[i] = nullptr;
            mDeferredCount = kept;
        }
        for (nDraw::Resource* o : due) delete o;
    } while (all && !due.empty());
}

// ---- Resets ----

void sRender::reset() { deleteDeferred(true); }

void sRender::releaseDeviceObjects() {
    reset();
    {
        VxSystemLock::Guard guard(getLock());
        for (u32 i = 0; i < mResumeCount; ++i) {
            mResumeList[i]->releaseDeviceObjects();
            mResumeList[i]->setResumePending(true);
        }
    }
    reset();
}

void sRender::resume() {
    VxSystemLock::Guard guard(getLock());
    for (int pass = 0; pass < 2; ++pass) {
        for (u32 i = 0; i < mResumeCount; ++i) {
            nDraw::Buffer* b = mResumeList[i];
            if (!b->isResumePending()) continue;
            if (pass == 0) {
                nDraw::Texture* t = b->as<nDraw::Texture>();
                if (!t || !isSharedTexture(t)) continue;
            }
            b->resume();
            b->setResumePending(false);
        }
    }
}
