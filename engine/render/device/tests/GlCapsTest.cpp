// The renderer's capabilities and option lists read from the GL back end
// on llvmpipe: its 4 samples per pixel, and no other count, come through.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/device/sRender.h"
#include "platform/gpu/gl/GlDevice.h"

using namespace platform::gpu;

TEST(GlCaps, AntiAliasListOffersWhatTheDriverRenders) {
    const FeatureLevel level = FeatureLevel::Level11_0;
    GlDevice* device = nullptr;
    Context* context = nullptr;
    if (GlDevice::create(&level, 1, nullptr, &device, &context, nullptr) == Result::Unsupported)
        GTEST_SKIP() << "no EGL OpenGL 4.5 context here (scripts/test installs Mesa)";
    ASSERT_NE(device, nullptr);
    const bool llvmpipe = device->renderer().find("llvmpipe") != std::string::npos;
    {
        sRender render;
        render.setDevice(device, context);
        render.createCaps();
        render.updateAntiAliasList();
        std::vector<std::string> names;
        for (u32 i = 0; i < render.getAntiAliasListCount(); ++i) names.push_back(render.getAntiAliasListName(i));
        if (llvmpipe) {
            EXPECT_EQ(names, (std::vector<std::string>{"NONE", "MSAA4X"}));
            // MSAA8X (3) is not offered, so asking for it changes nothing.
            render.setAntiAlias(3);
            EXPECT_EQ(render.getAntiAlias(), 0u);
            render.setAntiAlias(2);
            EXPECT_EQ(render.getAntiAlias(), 2u);
        } else {
            ASSERT_FALSE(names.empty());
            EXPECT_EQ(names[0], "NONE");
        }
        render.setDevice(nullptr, nullptr);
    }
    context->release();
    device->release();
}
