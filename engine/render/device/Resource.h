#pragma once
// Base of every object that owns device memory or a device state.
//
// A resource is reference counted and starts with one reference. Its
// deletion waits for the command lists that may still use it: a recorder
// that records a command referring to it stamps mRefFrame with the last
// frame that can execute the command (sRender::getLastUseFrame), and the
// last release deletes the object at once only when that frame is already
// below the current one; otherwise sRender deletes it at the end of the
// first frame above it.
//
// A negative count means the object is being destroyed: addRef then fails,
// so a holder that found the object in a shared table must look again.

#include <atomic>

#include "engine/core/VxObject.h"

namespace platform::gpu {
class Device;
}

namespace nDraw {

class Resource : public VxObject {
    VX_DTI_DECLARE(Resource)

public:
    static constexpr s32 kDestroyedCount = -1000;

    Resource() = default;
    ~Resource() override = default;
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    void registerProperties(VxPropertyList* list) override;

    // Drops one reference; the last one deletes the object now or when its
    // frames have passed.
    virtual void release();

    // One more reference; false (count unchanged) while the object is being
    // destroyed.
    bool addRef();
    // One reference fewer, without deleting; the new count.
    s32 dropRef() { return RefCount.fetch_sub(1, std::memory_order_acq_rel) - 1; }
    // Marks the object as being destroyed when its count is `expected`.
    bool tryMarkDestroyed(s32 expected);
    s32 getRefCount() const { return RefCount.load(std::memory_order_acquire); }

    s32 getRefFrame() const { return mRefFrame.load(std::memory_order_relaxed); }
    void setRefFrame(s32 frame) { mRefFrame.store(frame, std::memory_order_relaxed); }
    // Stamps the object as used by a command recorded now.
    void markUsed();

    // mCRC = CRC-32 (reflected 0xEDB88320, register started at all ones, no
    // final inversion) of the block: fed as 32-bit words, most significant
    // byte first, when the length is a multiple of 4, else byte by byte.
    void updateCRC(const void* block, u32 length);

    // Identity of the object's description (state objects: a CRC of it).
    u32 mCRC = 0;

protected:
    // The render system's device, or null while there is none.
    static platform::gpu::Device* renderDevice();
    // The end of a last release: deleted now when no list in flight can use
    // the object, else handed to the render system.
    void destroyWhenUnused();

private:
    std::atomic<s32> mRefFrame{-1};
    std::atomic<s32> RefCount{1};
};

}  // namespace nDraw
