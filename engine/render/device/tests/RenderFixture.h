#pragma once
// A render system over the null device of the device's own test fixture,
// and helpers to read the call log and the bytes of device buffers.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/VxAllocator.h"
#include "engine/core/VxMemory.h"
#include "engine/render/device/sRender.h"
#include "testing/NullFixture.h"

namespace rendertest {

using namespace platform::gpu;

class RenderFixture : public gputest::NullFixture {
protected:
    void SetUp() override {
        gputest::NullFixture::SetUp();
        render = new sRender(sRender::kRegistriesOnly);
        render->setDevice(device, context);
        device->clearLog();
    }

    void TearDown() override {
        delete render;
        EXPECT_EQ(device->misuseTotal(), 0u);
        // Every device object the test made was given back.
        gputest::NullFixture::TearDown();
    }

    // Opens the next frame and closes it: the deferred objects whose frames
    // have passed go.
    void runFrame() {
        render->advanceFrame();
        render->flushDeferredDeletes();
    }

    // The calls logged since the last clearLog, in order, without the
    // add-ref records.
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
