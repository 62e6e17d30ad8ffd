/*
 * Creates device buffers by usage type and gives the CPU access to them through map and unmap. A
 * map takes one of three ways: directly onto the device buffer, through a CPU block, or through a
 * staging copy. The unmap tells them apart by what the map left behind: a staging pointer,
 * mpShadow, or neither. mMapOpen is set only once a map has succeeded, and it guards both calls.
 * VertexBuffer and IndexBuffer hold the device pointers and pass them to the shared code in
 * Buffer.
 */
#include "engine/render/device/Buffer.h"

#include "engine/core/VxAllocator.h"
#include "engine/core/VxMemory.h"
#include "engine/core/VxPropertyList.h"
#include "engine/render/device/ImmediateContextGuard.h"
#include "engine/render/device/sRender.h"
#include "platform/gpu/Device.h"

VX_DTI_DEFINE_NAMED(nDraw::Buffer, "nDraw::Buffer", nDraw::Resource, 0);
VX_DTI_DEFINE_NAMED(nDraw::VertexBuffer, "nDraw::VertexBuffer", nDraw::Buffer, 0);
VX_DTI_DEFINE_NAMED(nDraw::IndexBuffer, "nDraw::IndexBuffer", nDraw::Buffer, 0);

namespace gpu = platform::gpu;

namespace nDraw {

namespace {

// The engine's general-purpose category: scratch and CPU-side blocks.
constexpr u32 kGlobalCategory = 1;

}  // namespace

// ---- Buffer ----

Buffer::Buffer(s32 usageType) : UsageType(usageType) {
    // The flag records whether the render system took the buffer on its list; without a render
    // system it stays 0.
    if (needsResume(usageType)) {
        sRender* render = sRender::getInstance();
        if (render && render->addResumeBuffer(this)) mResumeRegistered = 1;
    }
}

Buffer::~Buffer() {
    // Frees the CPU block of a write-only map that was still open; its contents are not uploaded.
    freeShadow(mpShadow);
    mpShadow = nullptr;
    if (needsResume(UsageType))
        if (sRender* render = sRender::getInstance()) render->removeResumeBuffer(this);
}

void Buffer::registerProperties(VxPropertyList* list) {
    Resource::registerProperties(list);
    list->addMember<VX_TYPE_S32>(this, "UsageType", &UsageType);
}

void Buffer::releaseDeviceObjects() {}

void Buffer::resume() {
    if (needsResume(UsageType)) mResumeRegistered = 1;
}

// type is written only when the answer is true. A dynamic buffer refuses a read-write map, which
// sends the caller to the staging copy, while staging and read-back types ignore the mode and map
// for reading and writing.
bool Buffer::mapModeFor(u32 mode, gpu::MapType* type) const {
    switch (UsageType) {
        case USAGE_DYNAMIC:
            if (mode == MAP_WRITE_DISCARD) {
                *type = gpu::MapType::WriteDiscard;
                return true;
            }
            if (mode == MAP_WRITE_NO_OVERWRITE) {
                *type = gpu::MapType::WriteNoOverwrite;
                return true;
            }
            return false;
        case USAGE_STAGING:
        case USAGE_READBACK: *type = gpu::MapType::ReadWrite; return true;
        default: return false;
    }
}

// Copies the source's description, so size and format match as a whole-resource copy needs, and
// changes just the usage, bind flags and CPU access. Bind flags are cleared because D3D11 rejects
// a staging resource that has any. The caller owns the returned reference.
gpu::Resource* Buffer::createStagingResource(gpu::Resource* resource) {
    gpu::Device* dev = renderDevice();
    if (!resource || !dev) return nullptr;
    gpu::Resource* staging = nullptr;
    if (resource->kind() == gpu::ResourceKind::Buffer) {
        gpu::BufferDesc desc;
        static_cast<gpu::Buffer*>(resource)->getDesc(&desc);
        desc.usage = gpu::Usage::Staging;
        desc.bindFlags = 0;
        desc.cpuAccess = gpu::kCpuRead | gpu::kCpuWrite;
        gpu::Buffer* buffer = nullptr;
        sRender::checkResult(dev->createBuffer(desc, nullptr, &buffer),
                             "IRender->getDevice()->CreateBuffer(&desc,NULL,&pbuf)Buffer::createStagingResource() "
                             "CreateBuffer");
        staging = buffer;
    } else if (resource->kind() == gpu::ResourceKind::Texture) {
        gpu::TextureDesc desc;
        static_cast<gpu::Texture*>(resource)->getDesc(&desc);
        const char* text = nullptr;
        // The dimension chooses only the text that goes with the result check; the creation call
        // is the same for the three kinds. An unknown dimension gives null before anything is
        // created.
        switch (desc.dimension) {
            case gpu::TextureDimension::Texture1D:
                text = "IRender->getDevice()->CreateTexture1D(&desc,NULL,&ptex)Buffer::createStagingResource() "
                       "CreateTexture1D";
                break;
            case gpu::TextureDimension::Texture2D:
                text = "IRender->getDevice()->CreateTexture2D(&desc,NULL,&ptex)Buffer::createStagingResource() "
                       "CreateTexture2D";
                break;
            case gpu::TextureDimension::Texture3D:
                text = "IRender->getDevice()->CreateTexture3D(&desc,NULL,&ptex)Buffer::createStagingResource() "
                       "CreateTexture3D";
                break;
            default: return nullptr;
        }
        desc.usage = gpu::Usage::Staging;
        desc.bindFlags = 0;
        desc.cpuAccess = gpu::kCpuRead | gpu::kCpuWrite;
        gpu::Texture* texture = nullptr;
        sRender::checkResult(dev->createTexture(desc, nullptr, &texture), text);
        staging = texture;
    }
    if (!staging) return nullptr;
    // The copy goes through the immediate context, which D3D11 lets one thread use at a time, so
    // it needs the guard; creating the resource on the device above does not.
    ImmediateContextGuard lock;
    if (gpu::Context* context = lock.lock()) context->copyResource(staging, resource);
    lock.unlock();
    return staging;
}

void* Buffer::allocShadow(u64 size) {
    // The allocator takes a 32-bit size, so a larger one is refused and not cut down: 0x100000010
    // would otherwise yield a 16-byte block.
    if (size == 0 || size > 0xFFFFFFFFu) return nullptr;
    VxAllocator* allocator = getCategoryAllocator(kGlobalCategory);
    return allocator ? allocator->alloc(static_cast<u32>(size), 16) : nullptr;
}

void Buffer::freeShadow(void* block) {
    if (!block) return;
    // Must name the same category as allocShadow, since the block goes back to the allocator it
    // came from.
    if (VxAllocator* allocator = getCategoryAllocator(kGlobalCategory)) allocator->free(block);
}

// Reads mSize and UsageType, so create sets mSize before calling. Types other than staging and
// dynamic, read-back included, become default-usage memory without CPU access, which is why their
// maps need a CPU block or a staging copy.
gpu::Buffer* Buffer::createDeviceBuffer(u32 bindFlags, u32 staticBindFlags, const void* data, const char* text) {
    gpu::Device* dev = renderDevice();
    if (mSize == 0 || !dev) return nullptr;
    gpu::BufferDesc desc;
    desc.byteWidth = mSize;
    if (UsageType == USAGE_STAGING) {
        desc.usage = gpu::Usage::Staging;
        desc.bindFlags = 0;
        desc.cpuAccess = gpu::kCpuRead | gpu::kCpuWrite;
    } else if (UsageType == USAGE_DYNAMIC) {
        desc.usage = gpu::Usage::Dynamic;
        desc.bindFlags = bindFlags;
        desc.cpuAccess = gpu::kCpuWrite;
    } else {
        desc.usage = gpu::Usage::Default;
        desc.bindFlags = staticBindFlags;
        desc.cpuAccess = 0;
    }
    gpu::SubresourceData initial{data, mSize, mSize};
    gpu::Buffer* buffer = nullptr;
    // Without data the initial pointer must be null as a whole; a filled description with a null
    // data pointer is not the same thing to the device.
    sRender::checkResult(dev->createBuffer(desc, data ? &initial : nullptr, &buffer), text);
    return buffer;
}

void* Buffer::mapDeviceBuffer(gpu::Buffer* device, gpu::Buffer** staging, u32 mode, const MapTexts& texts) {
    // A second map is refused because the buffer has room for one staging pointer and one CPU
    // block, and the first would be lost.
    if (!device || mMapOpen) return nullptr;
    gpu::MapType type;
    gpu::Buffer* target = device;
    const char* text = texts.direct;
    // A read-back buffer has no staging copy of its own: it goes the staging way.
    if (!mapModeFor(mode, &type) || UsageType == USAGE_READBACK) {
        // Discarding means that the old contents are not needed, so no copy from the device is
        // made. The block starts uninitialised: the caller must fill every byte it later reports
        // as written.
        if (mode == MAP_WRITE_DISCARD) {
            mpShadow = allocShadow(mSize);
            if (!mpShadow) return nullptr;
            mMapOpen = 1;
            return mpShadow;
        }
        *staging = static_cast<gpu::Buffer*>(createStagingResource(device));
        if (!*staging) return nullptr;
        target = *staging;
        type = gpu::MapType::ReadWrite;
        text = texts.staging;
    }
    gpu::MappedSubresource mapped;
    gpu::Result result = gpu::Result::Fail;
    ImmediateContextGuard lock;
    gpu::Context* context = lock.lock();
    if (context) result = context->map(target, 0, type, &mapped);
    // The guard is dropped before the result is checked, so error handling does not run while
    // holding the context.
    lock.unlock();
    if (context) sRender::checkResult(result, text);
    // On failure the staging copy is released and its pointer cleared. mMapOpen is still 0, so a
    // following unmap does nothing and a later map can try again.
    if (!context || !gpu::succeeded(result) || !mapped.data) {
        if (*staging) {
            (*staging)->release();
            *staging = nullptr;
        }
        return nullptr;
    }
    mMapOpen = 1;
    return mapped.data;
}

void Buffer::unmapDeviceBuffer(gpu::Buffer* device, gpu::Buffer** staging, u32 written) {
    if (!mMapOpen) return;
    mMapOpen = 0;
    ImmediateContextGuard lock;
    // The staging copy must be unmapped before the device may copy from it. The whole buffer is
    // copied back whatever written says, even if the caller only read.
    if (*staging) {
        if (gpu::Context* context = lock.lock()) context->unmap(*staging, 0);
        lock.unlock();
        if (gpu::Context* context = lock.lock()) context->copyResource(device, *staging);
        lock.unlock();
        (*staging)->release();
        *staging = nullptr;
    } else if (mpShadow) {
        // Clamped so that the update stays inside both the block and the buffer. For a buffer of
        // 1024 bytes, 256 uploads the first 256, 0 uploads nothing, and 5000 becomes 1024 and
        // takes the whole-buffer update.
        const u32 bytes = written < mSize ? written : mSize;
        if (bytes == mSize) {
            if (gpu::Context* context = lock.lock())
                context->updateSubresource(device, 0, nullptr, mpShadow, mSize, mSize);
        } else if (bytes > 0) {
            // The box's end is exclusive, so it covers bytes 0 to bytes - 1; a buffer counts as
            // one row and one slice, hence the 1s.
            const gpu::Box range{0, 0, 0, bytes, 1, 1};
            if (gpu::Context* context = lock.lock())
                context->updateSubresource(device, 0, &range, mpShadow, bytes, bytes);
        }
        lock.unlock();
        freeShadow(mpShadow);
        mpShadow = nullptr;
    } else {
        // A direct map wrote into device-visible memory, so there is nothing to upload.
        if (gpu::Context* context = lock.lock()) context->unmap(device, 0);
        lock.unlock();
    }
}

// ---- VertexBuffer ----

VertexBuffer::VertexBuffer(u32 size, s32 usageType, const void* initialData) : Buffer(usageType) {
    create(size, initialData);
}

VertexBuffer::~VertexBuffer() {
    if (mpStagingBuffer) mpStagingBuffer->release();
    if (mpVertexBuffer) mpVertexBuffer->release();
}

void VertexBuffer::create(u32 size, const void* initialData) {
    // An open map is closed first, while mSize and the device pointer still describe the old
    // buffer: the unmap uploads by that size and releases the staging copy.
    if (mMapOpen) unmap();
    if (mpVertexBuffer) mpVertexBuffer->release();
    mSize = size;
    // No reference is lost here: a staging copy exists only while a map is open, and that was
    // closed above.
    mpStagingBuffer = nullptr;
    // Default-usage vertex buffers can also be read as shader resources; dynamic ones get the
    // vertex binding alone. A size of 0 leaves the pointer null, and later maps then answer null.
    mpVertexBuffer = createDeviceBuffer(
        gpu::kBindVertexBuffer, gpu::kBindVertexBuffer | gpu::kBindShaderResource, initialData,
        "IRender->getDevice()->CreateBuffer(&desc,pinitvalues? &data : NULL,&mpVertexBuffer)VertexBuffer::create() "
        "CreateBuffer");
}

void* VertexBuffer::map(u32 mode) {
    static constexpr MapTexts kTexts{
        "IRender->getDeviceContext()->Map(mpVertexBuffer,0,dmap,0,&mapped)VertexBuffer::map() Map dmap",
        "IRender->getDeviceContext()->Map(mpStagingBuffer,0,D3D11_MAP_READ_WRITE,0,&mapped)VertexBuffer::map() Map "
        "D3D11_MAP_READ_WRITE"};
    return mapDeviceBuffer(mpVertexBuffer, &mpStagingBuffer, mode, kTexts);
}

// Passing mSize marks the whole buffer as written, so a CPU block must have been filled
// completely.
void VertexBuffer::unmap() { unmapDeviceBuffer(mpVertexBuffer, &mpStagingBuffer, mSize); }

void VertexBuffer::unmap(u32 written) { unmapDeviceBuffer(mpVertexBuffer, &mpStagingBuffer, written); }

// ---- IndexBuffer ----

IndexBuffer::IndexBuffer(u32 size, s32 usageType, const void* initialData) : Buffer(usageType) {
    create(size, initialData);
}

IndexBuffer::~IndexBuffer() {
    if (mpStagingBuffer) mpStagingBuffer->release();
    if (mpIndexBuffer) mpIndexBuffer->release();
}

// Follows the same order as VertexBuffer::create: close the map, release the old buffer, then set
// the new size that createDeviceBuffer reads.
void IndexBuffer::create(u32 size, const void* initialData) {
    if (mMapOpen) unmap();
    if (mpIndexBuffer) mpIndexBuffer->release();
    mSize = size;
    mpStagingBuffer = nullptr;
    mpIndexBuffer = createDeviceBuffer(
        gpu::kBindIndexBuffer, gpu::kBindIndexBuffer, initialData,
        "IRender->getDevice()->CreateBuffer(&desc,pinitvalues? &data : NULL,&mpIndexBuffer)IndexBuffer::create() "
        "CreateBuffer");
}

void* IndexBuffer::map(u32 mode) {
    static constexpr MapTexts kTexts{
        "IRender->getDeviceContext()->Map(mpIndexBuffer,0,dmap,0,&mapped)IndexBuffer::map() dmap",
        "IRender->getDeviceContext()->Map(mpStagingBuffer,0,D3D11_MAP_READ_WRITE,0,&mapped)IndexBuffer::map() "
        "D3D11_MAP_READ_WRITE"};
    return mapDeviceBuffer(mpIndexBuffer, &mpStagingBuffer, mode, kTexts);
}

void IndexBuffer::unmap() { unmapDeviceBuffer(mpIndexBuffer, &mpStagingBuffer, mSize); }

// The count matters only after a write-only map that used a CPU block; the direct and staging ways
// ignore it.
void IndexBuffer::unmap(u32 written) { unmapDeviceBuffer(mpIndexBuffer, &mpStagingBuffer, written); }

}  // namespace nDraw
