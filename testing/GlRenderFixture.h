#pragma once
// The whole render system over the OpenGL back end on llvmpipe, headless:
// the device comes from the GL back end (a swap chain without a window,
// whose back buffer keeps the picture), the engine's built shader package
// is loaded, and frames run on the calling thread. Tests skip where EGL
// cannot make a 4.5 context.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/VxRegistry.h"
#include "engine/core/sResource.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/sRender.h"
#include "engine/render/shader/sShader2.h"
#include "platform/gpu/gl/GlDevice.h"
#include "platform/time/Clock.h"
#include "testing/PngImage.h"
#include "testing/TempTree.h"

namespace glrender {

using namespace platform::gpu;
using namespace testing_image;

// Level 0 of a device texture read back through a staging copy.
inline Image readBackTexture(Device* device, Context* context, Texture* texture) {
    Image image;
    TextureDesc d;
    texture->getDesc(&d);
    TextureDesc sd = d;
    sd.usage = Usage::Staging;
    sd.bindFlags = 0;
    sd.cpuAccess = kCpuRead;
    sd.mipLevels = 1;
    sd.sampleCount = 1;
    Texture* staging = nullptr;
    EXPECT_EQ(device->createTexture(sd, nullptr, &staging), Result::Ok);
    if (!staging) return image;
    context->copySubresourceRegion(staging, 0, 0, 0, 0, texture, 0, nullptr);
    MappedSubresource m;
    if (context->map(staging, 0, MapType::Read, &m) == Result::Ok) {
        image.width = d.width;
        image.height = d.height;
        image.rgba.resize(static_cast<size_t>(d.width) * d.height * 4);
        for (u32 y = 0; y < d.height; ++y)
            std::memcpy(&image.rgba[static_cast<size_t>(y) * d.width * 4],
                        static_cast<const u8*>(m.data) + static_cast<size_t>(y) * m.rowPitch, d.width * 4);
        context->unmap(staging, 0);
    }
    staging->release();
    return image;
}

class GlRenderFixture : public ::testing::Test {
protected:
    // A first device shows whether EGL offers a 4.5 context here.
    static bool glAvailable() {
        static const bool available = [] {
            const FeatureLevel level = FeatureLevel::Level11_0;
            GlDevice* device = nullptr;
            Context* context = nullptr;
            if (GlDevice::create(&level, 1, nullptr, &device, &context, nullptr) != Result::Ok) return false;
            context->release();
            device->release();
            return true;
        }();
        return available;
    }

    static Result createGl(const FeatureLevel* levels, u32 count, const SwapChainDesc* desc, Device** device,
                           Context** context, SwapChain** chain) {
        GlDevice* made = nullptr;
        const Result r = GlDevice::create(levels, count, desc, &made, context, chain);
        // A test draws with a few of the package's programs: the driver
        // links those only, as the draws first bind them.
        if (made) made->linkOnFirstUse(true);
        *device = made;
        sDevice = made;
        return r;
    }

    void SetUp() override {
        if (!glAvailable()) GTEST_SKIP() << "no EGL OpenGL 4.5 context here (scripts/test installs Mesa)";
        platform::installClock(&clock);
        mPathBefore = VxRegistry::getInstance().getPath();
        VxRegistry::getInstance().setPath(VxRegistry::PATH_EXPLICIT, (tree.root() + "/config.ini").c_str(), 0);
        source.create = &GlRenderFixture::createGl;
        sRender::setDeviceSource(&source);
        resources = new sResource();
        resources->setRootDirectory(QEL_CONTENT_ROOT);
    }

    void TearDown() override {
        if (!resources) return;
        delete shader;
        shader = nullptr;
        delete render;
        render = nullptr;
        sRender::setDeviceSource(nullptr);
        delete resources;
        resources = nullptr;
        sDevice = nullptr;
        VxRegistry::getInstance().setPath(VxRegistry::PATH_EXPLICIT, mPathBefore.c_str(), 0);
        platform::installClock(nullptr);
    }

    // The render system (HDR mode `hdr`, no anti-aliasing) and the shader
    // system with the root package.
    void make(u32 hdr = 0) {
        render =
            new sRender(sRender::kDefaultFlags | sRender::FLAG_NO_RENDERING_THREAD, sRender::kDefaultCommandMemory,
                        sRender::kDefaultCommandMemory, 0x100000, 0x100000, hdr, 0, sRender::kDefaultSceneAttribute);
        device = sDevice;
        shader = new sShader2(sShader2::kDefaultPath, true);
        ASSERT_NE(shader->getPackage(), nullptr) << "no shader package under " << QEL_CONTENT_ROOT;
    }

    // The driver's first error since the last look (Ok: none).
    ::testing::AssertionResult noDriverError() {
        std::string message;
        const Result r = device->takeError(&message);
        if (r == Result::Ok) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "driver error: " << message;
    }

    // Level 0 of a device texture read back through a staging copy.
    // What a texture holds once the copies a frame's list kept for the next
    // are made, as a map of the texture would see it.
    Image readBack(Texture* texture) {
        render->settleDeferredCopies();
        return readBackTexture(device, render->getDeviceContext(), texture);
    }

    // Display `index`'s back buffer as the last present left it.
    Image backBuffer(u32 index = 0) {
        Texture* back = nullptr;
        SwapChain* chain = render->getDisplay(index).pSwapChain;
        if (!chain || chain->getBuffer(0, &back) != Result::Ok || !back) return Image{};
        Image image = readBack(back);
        back->release();
        return image;
    }

    // One whole frame: open, record, execute and present.
    void frame() {
        render->beginFrame();
        render->update();
        render->endFrame();
    }

    // A picture kept as <name>.png in the test's tree, and in
    // $QEL_SCREEN_SHOT when that names a folder.
    void keep(const Image& picture, const char* name) {
        const std::string file = std::string(name) + ".png";
        writePng(tree.root() + "/" + file, picture);
        if (const char* folder = std::getenv("QEL_SCREEN_SHOT")) writePng(std::string(folder) + "/" + file, picture);
    }
    // Kept, and compared with its reference (QEL_GPU_REGENERATE=1 writes it).
    void expectReference(const char* name, const Image& picture) {
        keep(picture, name);
        EXPECT_TRUE(testing_image::matchesReference(name, picture, 6, picture.width * picture.height / 200));
    }

    static inline GlDevice* sDevice = nullptr;

    platform::ManualClock clock{1000000};
    testing_fs::TempTree tree;
    sRender::DeviceSource source;
    sResource* resources = nullptr;
    sRender* render = nullptr;
    sShader2* shader = nullptr;
    GlDevice* device = nullptr;

private:
    std::string mPathBefore;
};

}  // namespace glrender
