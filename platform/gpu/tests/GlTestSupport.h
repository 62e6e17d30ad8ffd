/*
 * The fixture opens a device and its context before a test body runs and releases both afterwards,
 * so the body works with its own resources, draws and compares pixels. Shader text goes through
 * blob(), which pairs it with a hand-written reflection; the input and texture entries there have
 * to agree with the layout numbers in the text. The vertex structs at the end hold the fields
 * these programs read. A drawn texture comes back through readBack() as tightly packed bytes in
 * red, green, blue, alpha order.
 */
#pragma once
// What the GL back end's tests share: a device on llvmpipe (or a skip when
// EGL is missing), small programs as shader blobs and reading a texture
// back; the reference pictures are testing/PngImage.h's.

#include "platform/gpu/Device.h"
#include "platform/gpu/Format.h"
#include "platform/gpu/gl/GlDevice.h"
#include "platform/shader/ShaderBlob.h"
#include "testing/PngImage.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace gltest {

using namespace platform::gpu;

using namespace testing_image;

// A GL device for the test; null (and the test skipped) where EGL cannot
// make a 4.5 context.
struct GlFixture : ::testing::Test {
    GlDevice* device = nullptr;
    Context* context = nullptr;

    void SetUp() override {
        const FeatureLevel level = FeatureLevel::Level11_0;
        const Result r = GlDevice::create(&level, 1, nullptr, &device, &context, nullptr);
        // The skip returns from SetUp; googletest then leaves out the test body but still calls
        // TearDown.
        if (r == Result::Unsupported) GTEST_SKIP() << "no EGL OpenGL 4.5 context here (scripts/test installs Mesa)";
        ASSERT_EQ(r, Result::Ok);
    }
    // Also runs after a skipped or failed SetUp, so either pointer may still be null here.
    void TearDown() override {
        if (context) context->release();
        if (device) device->release();
    }

    template <class T>
    struct Owned {
        T* p = nullptr;
        // A holder local to a test body lets go of its object when the body ends, before TearDown
        // releases the context and the device.
        ~Owned() {
            if (p) p->release();
        }
        T* operator->() const { return p; }
        // Storing through this pointer does not release an object already held, so hand it over
        // while the holder is empty.
        T** out() { return &p; }
        operator T*() const { return p; }
    };

    // A 2D texture of RGBA8 texels (or the format given), optionally with data.
    Texture* texture(uint32_t w, uint32_t h, uint32_t bind, Format f = Format::Rgba8Unorm, uint32_t samples = 1,
                     const void* data = nullptr, uint32_t rowPitch = 0) {
        TextureDesc d;
        d.width = w;
        d.height = h;
        d.format = f;
        d.sampleCount = samples;
        d.bindFlags = bind;
        SubresourceData s;
        s.data = data;
        s.rowPitch = rowPitch ? rowPitch : formatRowBytes(f, w);
        Texture* t = nullptr;
        // An ASSERT cannot be used in a function that returns a value, so a failure is recorded
        // and the test goes on with t as the call left it. The caller releases the texture.
        EXPECT_EQ(device->createTexture(d, data ? &s : nullptr, &t), Result::Ok);
        return t;
    }

    // The texture's level 0 read back through a staging copy.
    Image readBack(Texture* t) {
        TextureDesc d;
        t->getDesc(&d);
        // Size and format stay those of the source because the copy below takes the whole level,
        // with no box.
        TextureDesc sd = d;
        sd.usage = Usage::Staging;
        sd.bindFlags = 0;
        sd.cpuAccess = kCpuRead;
        sd.mipLevels = 1;
        Texture* staging = nullptr;
        EXPECT_EQ(device->createTexture(sd, nullptr, &staging), Result::Ok);
        Image image;
        if (!staging) return image;
        context->copySubresourceRegion(staging, 0, 0, 0, 0, t, 0, nullptr);
        MappedSubresource m;
        EXPECT_EQ(context->map(staging, 0, MapType::Read, &m), Result::Ok);
        image.width = d.width;
        image.height = d.height;
        image.rgba.resize(static_cast<size_t>(d.width) * d.height * 4);
        // Mapped rows lie rowPitch bytes apart, which may be more than the picture's width * 4. At
        // width 3, row 1 goes to byte 12 of the image but is read from byte rowPitch. Four bytes a
        // texel are assumed whatever the format.
        for (uint32_t y = 0; y < d.height; ++y)
            memcpy(&image.rgba[static_cast<size_t>(y) * d.width * 4],
                   static_cast<const uint8_t*>(m.data) + y * m.rowPitch, d.width * 4);
        // Bytes 0 and 2 of each texel change places, so blue, green, red, alpha becomes the
        // image's order.
        if (d.format == Format::Bgra8Unorm)
            for (size_t i = 0; i < image.rgba.size(); i += 4) std::swap(image.rgba[i], image.rgba[i + 2]);
        context->unmap(staging, 0);
        staging->release();
        return image;
    }
};

// A shader blob of GLSL 450 text and its reflection.
inline std::vector<uint8_t> blob(platform::shader::Stage stage, const std::string& glsl,
                                 std::vector<platform::shader::StageInput> inputs = {},
                                 std::vector<platform::shader::TexturePair> pairs = {},
                                 std::vector<platform::shader::ConstantBlock> blocks = {}) {
    platform::shader::Reflection r;
    r.stage = stage;
    // GLSL wants the version line ahead of the code, so callers pass text without one.
    r.glsl = "#version 450 core\n" + glsl;
    r.inputs = std::move(inputs);
    r.texturePairs = std::move(pairs);
    r.constantBlocks = std::move(blocks);
    if (stage == platform::shader::Stage::Pixel) r.outputs.push_back({});
    std::vector<uint8_t> out;
    EXPECT_TRUE(platform::shader::writeBlob(r, &out));
    return out;
}

// Programs the tests draw with: a position and colour pass-through, and a
// position, texture coordinate and colour program that samples unit 0.
inline std::vector<uint8_t> colourVertexBlob() {
    // The last number of each input entry equals its location in the text: 0 for iPos, 1 for
    // iColour. With w at 1, positions are given directly in the -1 to 1 range.
    return blob(platform::shader::Stage::Vertex,
                "layout(location = 0) in vec2 iPos;\n"
                "layout(location = 1) in vec4 iColour;\n"
                "layout(location = 0) out vec4 vColour;\n"
                "void main() { gl_Position = vec4(iPos, 0.5, 1.0); vColour = iColour; }\n",
                {{"POSITION", 0, 0}, {"COLOR", 0, 1}});
}

inline std::vector<uint8_t> colourPixelBlob() {
    return blob(platform::shader::Stage::Pixel,
                "layout(location = 0) in vec4 vColour;\n"
                "layout(location = 0) out vec4 oColour;\n"
                "void main() { oColour = vColour; }\n");
}

inline std::vector<uint8_t> texturedVertexBlob() {
    return blob(platform::shader::Stage::Vertex,
                "layout(location = 0) in vec2 iPos;\n"
                "layout(location = 1) in vec2 iUv;\n"
                "layout(location = 2) in vec4 iColour;\n"
                "layout(location = 0) out vec2 vUv;\n"
                "layout(location = 1) out vec4 vColour;\n"
                "void main() { gl_Position = vec4(iPos, 0.5, 1.0); vUv = iUv; vColour = iColour; }\n",
                {{"POSITION", 0, 0}, {"TEXCOORD", 0, 1}, {"COLOR", 0, 2}});
}

// Takes vUv at location 0 and vColour at 1, as texturedVertexBlob() writes them;
// colourVertexBlob() has its colour at 0 and does not fit. A white vertex colour leaves the texel
// unchanged.
inline std::vector<uint8_t> texturedPixelBlob() {
    return blob(platform::shader::Stage::Pixel,
                "layout(binding = 0) uniform sampler2D tImage;\n"
                "layout(location = 0) in vec2 vUv;\n"
                "layout(location = 1) in vec4 vColour;\n"
                "layout(location = 0) out vec4 oColour;\n"
                "void main() { oColour = texture(tImage, vUv) * vColour; }\n",
                {}, {{"tImage", "sImage", 0}});
}

// The colour starts at byte 8 and a vertex takes 12 bytes.
struct ColourVertex {
    float x, y;
    uint8_t rgba[4];
};

// Texture coordinates start at byte 8, the colour at byte 16, and a vertex takes 20 bytes.
struct TexturedVertex {
    float x, y, u, v;
    uint8_t rgba[4];
};

}  // namespace gltest
