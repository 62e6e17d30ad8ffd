#pragma once
// A null device with its context for each test, and small helpers.

#include "platform/gpu/Format.h"
#include "platform/gpu/NullDevice.h"
#include "platform/shader/ShaderBlob.h"

#include <gtest/gtest.h>
#include <string.h>

#include <vector>

namespace gputest {

using namespace platform::gpu;

// Holds one reference and gives it back at the end of the scope.
template <class T>
struct Ref {
    T* p = nullptr;
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() {
        if (p) p->release();
    }
    T** out() { return &p; }
    T* operator->() const { return p; }
    T* get() const { return p; }
    operator T*() const { return p; }
};

inline TextureDesc texture2D(uint32_t width, uint32_t height, Format format, uint32_t bind = kBindShaderResource) {
    TextureDesc d;
    d.width = width;
    d.height = height;
    d.format = format;
    d.bindFlags = bind;
    return d;
}

inline std::vector<uint8_t> vertexBlob(const std::vector<platform::shader::StageInput>& inputs) {
    platform::shader::Reflection r;
    r.stage = platform::shader::Stage::Vertex;
    r.inputs = inputs;
    r.glsl = "void main() {}";
    std::vector<uint8_t> blob;
    platform::shader::writeBlob(r, &blob);
    return blob;
}

inline std::vector<uint8_t> pixelBlob() {
    platform::shader::Reflection r;
    r.stage = platform::shader::Stage::Pixel;
    r.outputs = {{platform::shader::OutputKind::Colour, 0}};
    r.glsl = "void main() {}";
    std::vector<uint8_t> blob;
    platform::shader::writeBlob(r, &blob);
    return blob;
}

class NullFixture : public ::testing::Test {
protected:
    virtual NullConfig config() { return defaultNullConfig(); }

    void SetUp() override {
        ASSERT_EQ(NullDevice::create(config(), nullptr, 0, nullptr, &device, &context, nullptr), Result::Ok);
    }

    void TearDown() override {
        context->release();
        // Every object a test made was given back.
        EXPECT_EQ(device->liveObjects(), 0u);
        device->release();
    }

    uint64_t misuses(Misuse m) const { return device->misuseCount(m); }

    CallRecord last() const {
        CallRecord r;
        EXPECT_TRUE(device->lastCall(&r));
        return r;
    }

    // The bytes of a subresource, rows packed tight, through a staging copy.
    std::vector<uint8_t> readBack(Texture* texture, uint32_t sub) {
        TextureDesc d;
        texture->getDesc(&d);
        TextureDesc s = d;
        s.usage = Usage::Staging;
        s.bindFlags = 0;
        s.cpuAccess = kCpuRead;
        Ref<Texture> staging;
        EXPECT_EQ(device->createTexture(s, nullptr, staging.out()), Result::Ok);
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
        return out;
    }

    NullDevice* device = nullptr;
    Context* context = nullptr;
};

}  // namespace gputest
