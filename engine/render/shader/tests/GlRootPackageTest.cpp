// The engine's own shader package on the OpenGL back end: the shader system
// loads the root package as the program does at start, and the driver
// compiles and links every program in it.
#include <gtest/gtest.h>

#include "engine/core/sResource.h"
#include "engine/render/device/sRender.h"
#include "engine/render/shader/rShaderPackage.h"
#include "engine/render/shader/sShader2.h"
#include "platform/gpu/gl/GlDevice.h"

using namespace platform::gpu;

TEST(GlRootPackage, EveryProgramCompilesAndLinksInTheDriver) {
    const FeatureLevel level = FeatureLevel::Level11_0;
    GlDevice* device = nullptr;
    Context* context = nullptr;
    if (GlDevice::create(&level, 1, nullptr, &device, &context, nullptr) == Result::Unsupported)
        GTEST_SKIP() << "no EGL OpenGL 4.5 context here (scripts/test installs Mesa)";
    ASSERT_NE(device, nullptr);
    // Every program linked as it is made, so that each one's link is tried.
    device->linkOnFirstUse(false);
    {
        sResource resources;
        resources.setRootDirectory(QEL_CONTENT_ROOT);
        sRender render;
        render.setDevice(device, context);
        {
            sShader2 shader(sShader2::kDefaultPath, true);
            const rShaderPackage* root = shader.getPackageSlot(0);
            ASSERT_NE(root, nullptr) << "no root package under " << QEL_CONTENT_ROOT;
            const GlStats stats = device->stats();
            EXPECT_EQ(stats.programsRefused, 0u);
            EXPECT_GT(stats.programsLinked, 0u);
            EXPECT_EQ(stats.programsLinked,
                      0u + root->VertexShaderNum + root->PixelShaderNum + root->GeometryShaderNum);
            std::string message;
            EXPECT_EQ(device->takeError(&message), Result::Ok) << message;
        }
        render.setDevice(nullptr, nullptr);
    }
    context->release();
    device->release();
}
