#pragma once
// A render system over a null device for each test, and helpers to read the
// device's call log and the bytes of device objects.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/VxAllocator.h"
#include "engine/core/VxMemory.h"
#include "engine/render/device/sRender.h"
#include "platform/gpu/Format.h"
#include "platform/gpu/NullDevice.h"

namespace rendertest {

using namespace platform::gpu;

class RenderFixture : public ::testing::Test {
protected:
    virtual NullConfig config() { return defaultNullConfig(); }

    void SetUp() override {
        ASSERT_EQ(NullDevice::create(config(), nullptr, 0, nullptr, &device, &context, nullptr), Result::Ok);
        render = new sRender();
        render->setDevice(device, context);
        device->clearLog();
    }

    void TearDown() override {
        delete render;
        context->release();
        // Every device object the test made was given back.
        EXPECT_EQ(device->liveObjects(), 0u);
        EXPECT_EQ(device->misuseTotal(), 0u);
        device->release();
    }

    // Opens the next frame and closes it: the deferred objects whose frames
    // have passed go.
    void runFrame() {
        render->advanceFrame();
        render->flushDeferredDeletes();
    }

    // The calls logged since the last clearLog, in order, without the
    // release and add-ref records.
    std::vector<Call> calls() const {
        std::vector<Call> out;
        for (const CallRecord& r : device->callLog())
            if (r.call != Call::AddRef) out.push_back(r.call);
        return out;
    }

    // The bytes of a buffer, through a staging copy made on the device.
    std::vector<uint8_t> bufferBytes(Buffer* buffer) {
        BufferDesc d;
        buffer->getDesc(&d);
        BufferDesc s{d.byteWidth, Usage::Staging, 0, kCpuRead};
        Buffer* staging = nullptr;
        EXPECT_EQ(device->createBuffer(s, nullptr, &staging), Result::Ok);
        if (!staging) return {};
        context->copyResource(staging, buffer);
        MappedSubresource m;
        EXPECT_EQ(context->map(staging, 0, MapType::Read, &m), Result::Ok);
        std::vector<uint8_t> out(static_cast<const uint8_t*>(m.data),
                                 static_cast<const uint8_t*>(m.data) + d.byteWidth);
        context->unmap(staging, 0);
        staging->release();
        return out;
    }

    // The bytes of one subresource of a texture, rows (and slices) packed tight.
    std::vector<uint8_t> textureBytes(Texture* texture, uint32_t sub) {
        TextureDesc d;
        texture->getDesc(&d);
        TextureDesc s = d;
        s.usage = Usage::Staging;
        s.bindFlags = 0;
        s.cpuAccess = kCpuRead;
        Texture* staging = nullptr;
        EXPECT_EQ(device->createTexture(s, nullptr, &staging), Result::Ok);
        if (!staging) return {};
        context->copyResource(staging, texture);
        MappedSubresource m;
        EXPECT_EQ(context->map(staging, sub, MapType::Read, &m), Result::Ok);
        const uint32_t level = sub % d.mipLevels;
        const uint32_t w = d.width >> level ? d.width >> level : 1;
        const uint32_t h = d.height >> level ? d.height >> level : 1;
        const uint32_t depth =
            d.dimension == TextureDimension::Texture3D ? (d.depth >> level ? d.depth >> level : 1) : 1;
        const uint32_t rowBytes = formatRowBytes(d.format, w), rows = formatRows(d.format, h);
        std::vector<uint8_t> out;
        for (uint32_t z = 0; z < depth; ++z)
            for (uint32_t y = 0; y < rows; ++y) {
                const uint8_t* row = static_cast<const uint8_t*>(m.data) + z * m.depthPitch + y * m.rowPitch;
                out.insert(out.end(), row, row + rowBytes);
            }
        context->unmap(staging, sub);
        staging->release();
        return out;
    }

    NullDevice* device = nullptr;
    Context* context = nullptr;
    sRender* render = nullptr;
};

// Distinct bytes for each position and seed.
inline std::vector<uint8_t> pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> b(size);
    for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(seed * 31 + i * 7 + (i >> 8));
    return b;
}

// An allocator that refuses every request, put in place of a category's
// allocator for the life of the object.
class RefusingAllocator : public VxAllocator {
public:
    explicit RefusingAllocator(u32 category) : mCategory(category), mSaved(getCategoryAllocator(category)) {
        setCategoryAllocator(category, this);
    }
    ~RefusingAllocator() override { setCategoryAllocator(mCategory, mSaved); }

    using VxAllocator::alloc;
    void* alloc(u32, u32, u32, u32) override {
        ++refused;
        return nullptr;
    }
    void free(void*) override {}
    u32 getSize(const void*) override { return 0; }

    u32 refused = 0;

private:
    u32 mCategory;
    VxAllocator* mSaved;
};

}  // namespace rendertest
