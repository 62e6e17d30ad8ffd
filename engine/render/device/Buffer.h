#pragma once
// Device objects with a usage type, and the vertex and index buffers.
//
// The usage type decides how the device object is made, mapped and
// re-created after a device reset:
//   0 static (device memory only)          3 staging (the CPU reads and writes it)
//   1 dynamic (the CPU writes every frame)  4 read-back (a permanent staging copy)
//   2 render target                         5 depth-stencil
// Types 1, 2 and 5 hold device memory that a reset re-creates: they stand on
// the render system's resume list for their lifetime.
//
// Map modes: 3 writes, discarding the old contents; 4 writes without
// overwriting data in use; anything else reads and writes. Dynamic
// resources map 3 and 4 directly; a write-only map (3) of device memory
// hands out a CPU block that the unmap uploads in one update (of the whole
// buffer, or of the bytes the caller says it wrote); every other
// map goes through a staging copy that the unmap copies back. One map is
// open at a time: a second map before the unmap answers null. A map that
// fails answers null and its unmap does nothing.

#include <stdint.h>

#include "engine/render/device/Resource.h"

namespace platform::gpu {
class Resource;
class Buffer;
enum class MapType : uint32_t;
}  // namespace platform::gpu

namespace nDraw {

class Buffer : public Resource {
    VX_DTI_DECLARE(Buffer)

public:
    // Usage types.
    static constexpr s32 USAGE_STATIC = 0;
    static constexpr s32 USAGE_DYNAMIC = 1;
    static constexpr s32 USAGE_RENDER_TARGET = 2;
    static constexpr s32 USAGE_STAGING = 3;
    static constexpr s32 USAGE_READBACK = 4;
    static constexpr s32 USAGE_DEPTH_STENCIL = 5;
    // Map modes.
    static constexpr u32 MAP_READ_WRITE = 0;
    static constexpr u32 MAP_WRITE_DISCARD = 3;
    static constexpr u32 MAP_WRITE_NO_OVERWRITE = 4;

    Buffer() : Buffer(USAGE_STATIC) {}
    explicit Buffer(s32 usageType);
    ~Buffer() override;

    void registerProperties(VxPropertyList* list) override;

    // Drops every device object before a device reset (nothing here).
    virtual void releaseDeviceObjects();
    // Re-creates them after it.
    virtual void resume();

    // The device map type of a map mode for this usage type; false when the
    // device cannot map the object directly (staging or CPU block path).
    bool mapModeFor(u32 mode, platform::gpu::MapType* type) const;

    // A staging copy of the resource (any buffer or texture) holding its
    // contents, with one reference; null when it cannot be made.
    static platform::gpu::Resource* createStagingResource(platform::gpu::Resource* resource);

    s32 getUsageType() const { return UsageType; }
    u32 getSize() const { return mSize; }
    bool isResumeRegistered() const { return mResumeRegistered != 0; }
    bool isResumePending() const { return mResumePending != 0; }
    void setResumePending(bool on) { mResumePending = on ? 1 : 0; }

    s32 UsageType;

protected:
    static bool needsResume(s32 usageType) {
        return usageType == USAGE_DYNAMIC || usageType == USAGE_RENDER_TARGET || usageType == USAGE_DEPTH_STENCIL;
    }
    // CPU blocks handed out by write-only maps; null when memory runs out.
    static void* allocShadow(u64 size);
    static void freeShadow(void* block);

    // The map and unmap of a device buffer, shared by the vertex and index
    // buffers; the texts name the caller's calls.
    struct MapTexts {
        const char* direct;
        const char* staging;
    };
    void* mapDeviceBuffer(platform::gpu::Buffer* device, platform::gpu::Buffer** staging, u32 mode,
                          const MapTexts& texts);
    // `written`: the bytes from the start of a write-only map's CPU block
    // that were written (the rest of the buffer is left as it was); the
    // whole buffer for any other map.
    void unmapDeviceBuffer(platform::gpu::Buffer* device, platform::gpu::Buffer** staging, u32 written);
    // A device buffer of mSize bytes with the bind flags the usage type gives.
    platform::gpu::Buffer* createDeviceBuffer(u32 bindFlags, u32 staticBindFlags, const void* data, const char* text);

    u32 mSize = 0;
    void* mpShadow = nullptr;
    u8 mResumeRegistered = 0;
    u8 mResumePending = 0;
    u8 mMapOpen = 0;
};

class VertexBuffer : public Buffer {
    VX_DTI_DECLARE(VertexBuffer)

public:
    // An empty buffer: no device buffer, maps answer null.
    VertexBuffer() = default;
    VertexBuffer(u32 size, s32 usageType, const void* initialData);
    ~VertexBuffer() override;

    // Makes the device buffer of `size` bytes, with the data when given (a
    // size of 0 makes none).
    void create(u32 size, const void* initialData);
    void* map(u32 mode);
    void unmap();
    // The same, when only the first `written` bytes of a write-only map
    // were written: only they are uploaded.
    void unmap(u32 written);

    platform::gpu::Buffer* getHandle() const { return mpVertexBuffer; }

    platform::gpu::Buffer* mpVertexBuffer = nullptr;
    platform::gpu::Buffer* mpStagingBuffer = nullptr;
};

class IndexBuffer : public Buffer {
    VX_DTI_DECLARE(IndexBuffer)

public:
    IndexBuffer() = default;
    IndexBuffer(u32 size, s32 usageType, const void* initialData);
    ~IndexBuffer() override;

    void create(u32 size, const void* initialData);
    void* map(u32 mode);
    void unmap();
    void unmap(u32 written);

    platform::gpu::Buffer* getHandle() const { return mpIndexBuffer; }

    platform::gpu::Buffer* mpIndexBuffer = nullptr;
    platform::gpu::Buffer* mpStagingBuffer = nullptr;
};

}  // namespace nDraw
