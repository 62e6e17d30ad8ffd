#pragma once
// The render system: one per program, reached through getInstance() from
// every part of the renderer. It owns the graphics device and its immediate
// context, publishes the frame number that device objects are stamped
// with, and keeps the registries that let device objects outlive a device
// reset and die only once no command list in flight can use them:
//
//  - the resume list: buffers and textures whose device objects a reset
//    drops (releaseDeviceObjects) and re-creates (resume);
//  - the shared-texture table: named render targets of different groups
//    that share one device texture (nDraw::Texture pooled construction);
//  - the deferred-release queue: objects whose last reference went while a
//    command list in flight could still use them, deleted at the end of the
//    first frame above their last-use frame.
//
// The registries are bounded as the renderer has always sized them: a full
// resume list or texture table refuses the object (the caller is told and
// goes on without it), a full deferred queue spills into an overflow list
// that follows the same frame rule.
//
// The registries may be used from any thread; they are guarded by the
// system lock, which the render system always takes.

#include <atomic>
#include <string>
#include <vector>

#include "engine/core/cSystem.h"
#include "platform/gpu/Result.h"

namespace platform::gpu {
class Device;
class Context;
}  // namespace platform::gpu

namespace nDraw {
class Resource;
class Buffer;
class Texture;
}  // namespace nDraw

class sRender : public cSystem {
    VX_DTI_DECLARE(sRender)

public:
    static constexpr u32 kResumeListSize = 4096;
    static constexpr u32 kSharedTextureTableSize = 512;
    static constexpr u32 kDeferredQueueSize = 8192;

    // Creation flags.
    static constexpr u32 FLAG_VSYNC = 0x8;  // VSYNC on by default
    static constexpr u32 FLAG_NO_RENDERING_THREAD = 0x80;
    static constexpr u32 FLAG_NO_SRGB = 0x200;  // sRGB output off
    static constexpr u32 kDefaultFlags = 2;

    struct Size {
        u32 w;
        u32 h;
    };

    // No device yet; the screen is 1280 x 720 until one is opened. Becomes
    // the render system of the process.
    explicit sRender(u32 flags = kDefaultFlags);
    // Deletes every deferred object, gives back the table's references and
    // the device.
    ~sRender() override;
    sRender(const sRender&) = delete;
    sRender& operator=(const sRender&) = delete;

    static sRender* getInstance() { return sInstance.load(std::memory_order_acquire); }

    // ---- Device ----
    // Takes the device and its immediate context, one reference each, and
    // gives back those held before.
    void setDevice(platform::gpu::Device* device, platform::gpu::Context* context);
    platform::gpu::Device* getDevice() const { return mpDevice; }
    // Callers take ContextLock around each call on it.
    platform::gpu::Context* getDeviceContext() const { return mpContext; }
    // Ends the program over a failure it recognises, with the code's name
    // and the call's text; returns for success and for codes it does not know.
    static void checkResult(platform::gpu::Result result, const char* text);

    // ---- Frames ----
    // The current frame number and the frames a recorded list stays in
    // flight (2 with the rendering thread, else 1), as the last frame opened
    // published them.
    static u32 getFrameNumber() { return sFrameNumber.load(std::memory_order_acquire); }
    static u32 getFramesInFlight() { return sFramesInFlight.load(std::memory_order_acquire); }
    // The last frame in which a command recorded now can be executed.
    static s32 getLastUseFrame() { return static_cast<s32>(getFrameNumber() + getFramesInFlight()); }
    // Opens the next frame's numbers: counter + 1, published with the frames
    // in flight that mParallelRendering gives, and the parity flipped.
    void advanceFrame();
    u32 getFrameCounter() const { return mFrameCounter; }
    u32 getFrameParity() const { return mFrameParity; }

    // ---- Resume list ----
    // False when the list is full: the buffer stays off it, so a reset
    // leaves its device objects as they are.
    bool addResumeBuffer(nDraw::Buffer* buffer);
    // Keeps the order of the rest; nothing when absent.
    void removeResumeBuffer(nDraw::Buffer* buffer);
    u32 getResumeCount();
    // Entry i, or null past the end. Hold the system lock while walking.
    nDraw::Buffer* getResumeBuffer(u32 index);

    // ---- Shared textures ----
    // Registers the texture under its group and target name, taking one
    // reference on it, and returns a texture whose device memory it may
    // share, or null. *out (when given) is 0 when the texture was
    // registered and 1 when the table was full: then it is not registered,
    // no reference is taken and null is returned.
    nDraw::Texture* findSharedTexture(const char* group, const char* name, nDraw::Texture* texture, u32* out);
    // Removes the texture's entry (order kept); its reference is the
    // caller's to settle. Nothing when absent.
    void removeSharedTexture(nDraw::Texture* texture);
    u32 getSharedTextureCount();
    bool isSharedTexture(const nDraw::Texture* texture);

    // ---- Deferred release ----
    void deferRelease(nDraw::Resource* object);
    // Deletes every queued object whose last-use frame is below the current
    // frame number; the rest keep their order.
    void flushDeferredDeletes();
    // Queued objects, overflow included.
    u32 getDeferredCount();

    // ---- Resets ----
    // Deletes every queued object whatever its frame.
    void reset() override;
    // Before a device reset: every object of the resume list drops its
    // device objects and is marked pending.
    void releaseDeviceObjects();
    // After it: the pending objects re-create theirs, the shared textures
    // of the table first, so that those sharing them find them ready.
    void resume();

    u32 mCreationFlags;
    bool mParallelRendering = false;
    bool mSRGBEnable;
    // The render size, and the size of the display before a device exists.
    Size mScreenSize{1280, 720};
    Size mDisplaySize{1280, 720};

private:
    struct SharedTexture {
        std::string group;
        std::string name;
        nDraw::Texture* texture = nullptr;
    };

    // Takes out the queued objects that are due (all of them with `all`),
    // under the lock, and deletes them outside it.
    void deleteDeferred(bool all);

    static std::atomic<sRender*> sInstance;
    static std::atomic<u32> sFrameNumber;
    static std::atomic<u32> sFramesInFlight;

    platform::gpu::Device* mpDevice = nullptr;
    platform::gpu::Context* mpContext = nullptr;
    u32 mFrameParity = 0;
    u32 mFrameCounter = 0;

    nDraw::Resource* mDeferred[kDeferredQueueSize] = {};
    u32 mDeferredCount = 0;
    std::vector<nDraw::Resource*> mDeferredOverflow;

    SharedTexture mSharedTextures[kSharedTextureTableSize];
    u32 mSharedTextureCount = 0;

    nDraw::Buffer* mResumeList[kResumeListSize] = {};
    u32 mResumeCount = 0;
};
