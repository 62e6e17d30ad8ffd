#pragma once
// What the GL back end's tests share: a device on llvmpipe (or a skip when
// EGL is missing), small programs as shader blobs, reading a texture back,
// and reference pictures in PNG files under tests/data.
//
// QEL_GPU_REGENERATE=1 in the environment writes the pictures drawn as the
// new references instead of comparing with them.

#include "platform/gpu/Device.h"
#include "platform/gpu/Format.h"
#include "platform/gpu/gl/GlDevice.h"
#include "platform/shader/ShaderBlob.h"

#include <gtest/gtest.h>
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace gltest {

using namespace platform::gpu;

// An RGBA8 picture, row 0 on top.
struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* at(uint32_t x, uint32_t y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

inline bool writePng(const std::string& path, const Image& image) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, f);
        png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (uint32_t y = 0; y < image.height; ++y) png_write_row(png, const_cast<png_bytep>(image.at(0, y)));
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    fclose(f);
    return ok;
}

inline bool readPng(const std::string& path, Image* image) {
    png_image p;
    memset(&p, 0, sizeof p);
    p.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&p, path.c_str())) return false;
    p.format = PNG_FORMAT_RGBA;
    image->width = p.width;
    image->height = p.height;
    image->rgba.assign(PNG_IMAGE_SIZE(p), 0);
    const bool ok = png_image_finish_read(&p, nullptr, image->rgba.data(), 0, nullptr) != 0;
    png_image_free(&p);
    return ok;
}

inline std::string dataPath(const std::string& name) { return std::string(QEL_TEST_DATA_DIR) + "/" + name + ".png"; }

inline bool regenerating() {
    const char* v = getenv("QEL_GPU_REGENERATE");
    return v && *v && strcmp(v, "0") != 0;
}

// Compares with the reference: no channel further off than channelTolerance
// in more than maxDiffering pixels. Writes the reference when regenerating,
// and the picture drawn beside the build when it differs.
inline ::testing::AssertionResult matchesReference(const std::string& name, const Image& image,
                                                   int channelTolerance = 2, uint32_t maxDiffering = 0) {
    const std::string path = dataPath(name);
    if (regenerating()) {
        if (!writePng(path, image)) return ::testing::AssertionFailure() << "cannot write " << path;
        return ::testing::AssertionSuccess();
    }
    Image reference;
    if (!readPng(path, &reference))
        return ::testing::AssertionFailure() << "no reference " << path << " (QEL_GPU_REGENERATE=1 writes it)";
    if (reference.width != image.width || reference.height != image.height)
        return ::testing::AssertionFailure() << name << ": " << image.width << "x" << image.height
                                             << " drawn, reference " << reference.width << "x" << reference.height;
    uint32_t differing = 0, firstX = 0, firstY = 0;
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x) {
            const uint8_t *a = image.at(x, y), *b = reference.at(x, y);
            for (int c = 0; c < 4; ++c)
                if (abs(int(a[c]) - int(b[c])) > channelTolerance) {
                    if (differing == 0) firstX = x, firstY = y;
                    ++differing;
                    break;
                }
        }
    if (differing <= maxDiffering) return ::testing::AssertionSuccess();
    writePng(name + ".drawn.png", image);
    const uint8_t *a = image.at(firstX, firstY), *b = reference.at(firstX, firstY);
    return ::testing::AssertionFailure() << name << ": " << differing << " pixels differ (first at " << firstX << ","
                                         << firstY << ": " << int(a[0]) << "," << int(a[1]) << "," << int(a[2]) << ","
                                         << int(a[3]) << " against " << int(b[0]) << "," << int(b[1]) << ","
                                         << int(b[2]) << "," << int(b[3]) << "); drawn picture in " << name
                                         << ".drawn.png";
}

// A GL device for the test; null (and the test skipped) where EGL cannot
// make a 4.5 context.
struct GlFixture : ::testing::Test {
    GlDevice* device = nullptr;
    Context* context = nullptr;

    void SetUp() override {
        const FeatureLevel level = FeatureLevel::Level11_0;
        const Result r = GlDevice::create(&level, 1, nullptr, &device, &context, nullptr);
        if (r == Result::Unsupported) GTEST_SKIP() << "no EGL OpenGL 4.5 context here (scripts/test installs Mesa)";
        ASSERT_EQ(r, Result::Ok);
    }
    void TearDown() override {
        if (context) context->release();
        if (device) device->release();
    }

    template <class T>
    struct Owned {
        T* p = nullptr;
        ~Owned() {
            if (p) p->release();
        }
        T* operator->() const { return p; }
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
        EXPECT_EQ(device->createTexture(d, data ? &s : nullptr, &t), Result::Ok);
        return t;
    }

    // The texture's level 0 read back through a staging copy.
    Image readBack(Texture* t) {
        TextureDesc d;
        t->getDesc(&d);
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
        for (uint32_t y = 0; y < d.height; ++y)
            memcpy(&image.rgba[static_cast<size_t>(y) * d.width * 4],
                   static_cast<const uint8_t*>(m.data) + y * m.rowPitch, d.width * 4);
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

inline std::vector<uint8_t> texturedPixelBlob() {
    return blob(platform::shader::Stage::Pixel,
                "layout(binding = 0) uniform sampler2D tImage;\n"
                "layout(location = 0) in vec2 vUv;\n"
                "layout(location = 1) in vec4 vColour;\n"
                "layout(location = 0) out vec4 oColour;\n"
                "void main() { oColour = texture(tImage, vUv) * vColour; }\n",
                {}, {{"tImage", "sImage", 0}});
}

struct ColourVertex {
    float x, y;
    uint8_t rgba[4];
};

struct TexturedVertex {
    float x, y, u, v;
    uint8_t rgba[4];
};

}  // namespace gltest
