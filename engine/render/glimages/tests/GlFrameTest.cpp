// Whole frames of the render system on the GL back end: the camera's
// background colour is the scene's clear, whatever the scene's HDR mode,
// and reaches the back buffer through the scene passes and the display
// output.
#include "testing/GlRenderFixture.h"

#include "engine/render/device/Scene.h"
#include "engine/scene/sCamera.h"

namespace gl_frame_test {

using namespace glrender;

namespace {

class GlFrame : public GlRenderFixture {};

}  // namespace

TEST_F(GlFrame, TheCamerasBackgroundColourIsTheScenesClear) {
    // HDR mode 1 keeps a range-compressed main target of eight-bit colour:
    // a colour of at most 1 is stored as itself.
    const struct {
        u32 hdr;
        bool shownAsIs;  // the display output shows the clear unchanged
    } cases[] = {{0, true}, {1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hdr);
        make(c.hdr);
        ASSERT_FALSE(HasFatalFailure());
        sCamera cameras;
        cameras.reset();
        cameras.mBGColor = 0xFF2040C0u;  // A B G R
        render->setScreenSize(sRender::Size{320, 180}, false, true);
        render->resetDevice();
        for (int i = 0; i < 2; ++i) frame();
        EXPECT_TRUE(noDriverError());
        nDraw::Scene* scene = render->getPrimaryScene();
        ASSERT_NE(scene, nullptr);
        ASSERT_NE(scene->mpMainTarget, nullptr);
        const Image main = readBack(scene->mpMainTarget->getHandle());
        ASSERT_EQ(main.width, 320u);
        EXPECT_TRUE(isColour(main, 160, 90, 0xC0, 0x40, 0x20, 255, 1));
        const Image shown = backBuffer();
        ASSERT_EQ(shown.width, 320u);
        if (c.shownAsIs) {
            EXPECT_TRUE(isColour(shown, 160, 90, 0xC0, 0x40, 0x20, 255, 2));
        }
        delete shader;
        shader = nullptr;
        delete render;
        render = nullptr;
    }
}

}  // namespace gl_frame_test
