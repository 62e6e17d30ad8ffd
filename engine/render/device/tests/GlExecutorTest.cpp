// The command-list executor on the GL back end (llvmpipe): what a pixel
// program reads from a texture unit that a draw leaves without a texture.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "engine/render/device/Texture.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/device/sRender.h"
#include "platform/gpu/gl/GlDevice.h"
#include "platform/shader/ShaderBlob.h"
#include "testing/FullRenderFixture.h"

using namespace platform::gpu;

namespace {

std::vector<uint8_t> glslBlob(platform::shader::Stage stage, const std::string& glsl,
                              std::vector<platform::shader::TexturePair> pairs = {}) {
    platform::shader::Reflection r;
    r.stage = stage;
    r.glsl = "#version 450 core\n" + glsl;
    r.texturePairs = std::move(pairs);
    if (stage == platform::shader::Stage::Pixel) r.outputs.push_back({});
    std::vector<uint8_t> out;
    EXPECT_TRUE(platform::shader::writeBlob(r, &out));
    return out;
}

class GlExecutor : public ::testing::Test {
protected:
    void SetUp() override {
        const FeatureLevel level = FeatureLevel::Level11_0;
        const Result r = GlDevice::create(&level, 1, nullptr, &device, &context, nullptr);
        if (r == Result::Unsupported) GTEST_SKIP() << "no EGL OpenGL 4.5 context here (scripts/test installs Mesa)";
        ASSERT_EQ(r, Result::Ok);
        render = new sRender(sRender::kRegistriesOnly);
        render->setDevice(device, context);
    }
    void TearDown() override {
        delete render;
        if (context) context->release();
        if (device) device->release();
    }

    // Pixel (x, y) of level 0 of a 2D RGBA8 texture, read through a staging copy.
    std::array<u8, 4> pixel(platform::gpu::Texture* texture, u32 x, u32 y) {
        TextureDesc d;
        texture->getDesc(&d);
        TextureDesc sd = d;
        sd.usage = Usage::Staging;
        sd.bindFlags = 0;
        sd.cpuAccess = kCpuRead;
        platform::gpu::Texture* staging = nullptr;
        std::array<u8, 4> out{};
        EXPECT_EQ(device->createTexture(sd, nullptr, &staging), Result::Ok);
        if (!staging) return out;
        context->copySubresourceRegion(staging, 0, 0, 0, 0, texture, 0, nullptr);
        MappedSubresource m;
        if (context->map(staging, 0, MapType::Read, &m) == Result::Ok) {
            std::memcpy(out.data(), static_cast<const u8*>(m.data) + static_cast<size_t>(y) * m.rowPitch + x * 4, 4);
            context->unmap(staging, 0);
        }
        staging->release();
        return out;
    }

    GlDevice* device = nullptr;
    Context* context = nullptr;
    sRender* render = nullptr;
};

}  // namespace

TEST_F(GlExecutor, AUnitLeftWithoutATextureReadsOpaqueBlackNotTheLastDrawsTexture) {
    // Two full-target draws into one target, both sampling unit 3: the
    // first with a red texture there, the second with none. The second must
    // read what an unbound unit reads, (0, 0, 0, 1), and not the red.
    Shader* vs = nullptr;
    Shader* ps = nullptr;
    const std::vector<uint8_t> vsBlob =
        glslBlob(platform::shader::Stage::Vertex,
                 // Two triangles over the target, one of each winding.
                 "const vec2 kCorners[6] = vec2[6](vec2(-1, -1), vec2(3, -1), "
                 "vec2(-1, 3), vec2(-1, -1), vec2(-1, 3), vec2(3, -1));\n"
                 "void main() { gl_Position = vec4(kCorners[gl_VertexID], 0.5, 1); }\n");
    const std::vector<uint8_t> psBlob = glslBlob(platform::shader::Stage::Pixel,
                                                 "layout(binding = 3) uniform sampler2D tImage;\n"
                                                 "layout(location = 0) out vec4 oColour;\n"
                                                 "void main() { oColour = texture(tImage, vec2(0.5)); }\n",
                                                 {{"tImage", "", 3}});
    ASSERT_EQ(device->createShader(ShaderStage::Vertex, vsBlob.data(), vsBlob.size(), &vs), Result::Ok);
    ASSERT_EQ(device->createShader(ShaderStage::Pixel, psBlob.data(), psBlob.size(), &ps), Result::Ok);

    std::vector<u8> red(4 * 4 * 4);
    for (size_t i = 0; i < red.size(); i += 4) {
        red[i] = 255;
        red[i + 3] = 255;
    }
    auto* image = new nDraw::Texture(4, 4, 1, 1, 7, nDraw::Buffer::USAGE_STATIC, 0, nullptr, red.data());
    auto* target = new nDraw::Texture(16, 16, 1, 1, 7, nDraw::Buffer::USAGE_RENDER_TARGET, 0, nullptr, nullptr);
    ASSERT_NE(image->getShaderView(), nullptr);
    ASSERT_NE(target->getHandle(), nullptr);

    {
        ListBuilder list;
        list.renderState = list.newRenderState(16, 16);
        list.renderState->colour[0] = target->getRenderTargetView(0);
        list.renderState->targetWord = 1;
        const u32 items[1] = {40};
        const u32 words[1] = {nDraw::makeBindingWord(0, 40, 3)};
        nDraw::ShaderCombination c{};
        c.programs[0] = vs;
        c.programs[1] = ps;
        c.bindingWords = words;
        c.stageDescriptor[1] = 1 | (1u << 16);
        c.items = items;
        c.itemCount = 1;
        nDraw::DrawRecord* withImage = list.draw(6);
        withImage->resources = list.newResources(&c, {reinterpret_cast<uintptr_t>(image)});
        nDraw::DrawRecord* without = list.draw(6);
        without->resources = list.newResources(&c, {0});

        list.add(withImage);
        render->executeList(list.tags.data(), static_cast<u32>(list.tags.size()));
        EXPECT_EQ(pixel(target->getHandle(), 8, 8), (std::array<u8, 4>{255, 0, 0, 255}));

        list.add(without);
        render->executeList(list.tags.data(), static_cast<u32>(list.tags.size()));
        EXPECT_EQ(pixel(target->getHandle(), 8, 8), (std::array<u8, 4>{0, 0, 0, 255}));
    }
    std::string message;
    EXPECT_EQ(device->takeError(&message), Result::Ok) << message;
    image->release();
    target->release();
    vs->release();
    ps->release();
}
