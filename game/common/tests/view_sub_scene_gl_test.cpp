// A scene picture on a seat's screen, drawn on OpenGL (llvmpipe, headless)
// with the engine's shader package: a render target filled with a known
// colour is shown through a view on a screen under an orthographic camera;
// the rectangle lands on its pixels, the mask's alpha cuts the picture and
// the black flag darkens it. Skips where EGL offers no 4.5 context.

#include <memory>
#include <vector>

#include "engine/math/VxMatrixOps.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/primitive/sPrimitive.h"
#include "engine/render/texture/rTexture.h"
#include "game/common/uQelViewSubScene.h"
#include "testing/GlRenderFixture.h"

namespace glrender {
namespace view_sub_scene_gl {

constexpr u32 kScreenW = 128, kScreenH = 72;
// The view's rectangle on the screen.
constexpr s32 kViewLeft = 32, kViewTop = 16, kViewWidth = 64, kViewHeight = 40;

class ViewSubSceneGl : public GlRenderFixture {
protected:
    void SetUp() override {
        GlRenderFixture::SetUp();
        if (IsSkipped()) return;
        make();
        ASSERT_FALSE(HasFatalFailure());
        screen = new nDraw::Texture(kScreenW, kScreenH, 1, 1, 7, 2, 0, nullptr, nullptr);
        picture = new rTexture();
        picture->setTexture(new nDraw::Texture(32, 32, 1, 1, 7, 2, 0, nullptr, nullptr));
        // Opaque on the left half, clear on the right.
        const u8 texels[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 255, 255, 255, 0};
        mask = new rTexture();
        mask->setTexture(new nDraw::Texture(4, 1, 1, 1, 7, 0, 0, nullptr, texels));
        ASSERT_NE(screen->getHandle(), nullptr);
        ASSERT_NE(picture->getTexture()->getHandle(), nullptr);
        ASSERT_NE(mask->getTexture()->getHandle(), nullptr);
        tags.assign(4096, nDraw::CommandTag{});
    }

    void TearDown() override {
        if (screen) screen->release();
        if (picture) picture->release();
        if (mask) mask->release();
        GlRenderFixture::TearDown();
    }

    // One frame: the picture filled with its colour, then the screen cleared
    // to grey and the view drawn on it through the primitive system.
    Image drawFrame(uQelViewSubScene* view) {
        render->beginFrame();
        auto draw = std::make_unique<cDraw>();
        draw->beginFrame(tags.data(), static_cast<u32>(tags.size()));
        const f32 red[4] = {200 / 255.0f, 40 / 255.0f, 40 / 255.0f, 1.0f};
        draw->mSortWord = 0;
        draw->setRenderTarget(picture->getTexture()->getRenderTargetView(0), nullptr, 0);
        const s32 pictureViewport[4] = {0, 0, 32, 32};
        draw->setView(vxIdentity(), vxIdentity(), pictureViewport, 0.0f);
        draw->clear(0xF, red, 1.0f, 0);

        draw->setRenderTarget(screen->getRenderTargetView(0), nullptr, 0);
        const s32 viewport[4] = {0, 0, static_cast<s32>(kScreenW), static_cast<s32>(kScreenH)};
        // The seat's camera: orthographic, looking down the z axis.
        const VxMatrix camera = matrixLookAt(vxVector(0.0f, 0.0f, -700.0f, 1.0f), vxVector(0.0f, 0.0f, 0.0f, 1.0f),
                                             vxVector(0.0f, 1.0f, 0.0f, 0.0f));
        draw->setView(camera, matrixOrthographic(300.0f, 170.0f, 1.0f, 10000.0f), viewport, 0.0f);
        const f32 grey[4] = {0.25f, 0.25f, 0.25f, 1.0f};
        // The clears sort before every primitive of the frame.
        draw->mSortWord = 0;
        draw->clear(0xF, grey, 1.0f, 0);
        sPrimitive prim(0x10000, 64 * nPrim::kTagSize);
        prim.beginFrame();
        EXPECT_EQ(primPushLayer(draw.get(), nullptr, 0, 1), 0u);
        view->draw(draw.get());
        EXPECT_EQ(primFlush(draw.get(), nullptr, 0), 0u);
        EXPECT_EQ(prim.getDroppedNum(), 0u);
        EXPECT_EQ(draw->getStatus() & cDraw::STATUS_BATCH_FAILED, 0u);
        const u32 n = draw->finish();
        render->endFrame();
        render->executeList(draw->getTags(), n);
        return readBack(screen->getHandle());
    }

    nDraw::Texture* screen = nullptr;
    rTexture* picture = nullptr;
    rTexture* mask = nullptr;
    std::vector<nDraw::CommandTag> tags;
};

TEST_F(ViewSubSceneGl, ThePictureFillsItsRectangleThroughTheMask) {
    struct Case {
        const char* what;
        bool masked, black;
        int left[3], right[3];
    };
    const Case cases[] = {
        {"plain", false, false, {200, 40, 40}, {200, 40, 40}},
        {"masked", true, false, {200, 40, 40}, {64, 64, 64}},
        {"black", true, true, {25, 5, 5}, {64, 64, 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uQelViewSubScene view;
        view.setTextures(c.masked ? mask : nullptr, picture);
        view.setBlack(c.black);
        view.setPosition(kViewLeft, kViewTop);
        view.setSize(kViewWidth, kViewHeight);
        const Image image = drawFrame(&view);
        EXPECT_TRUE(noDriverError());
        ASSERT_EQ(image.width, kScreenW);
        // Inside the rectangle, on the mask's opaque and clear texels.
        EXPECT_TRUE(isColour(image, kViewLeft + 8, kViewTop + 20, c.left[0], c.left[1], c.left[2], 255, 2));
        EXPECT_TRUE(isColour(image, kViewLeft + 56, kViewTop + 20, c.right[0], c.right[1], c.right[2], 255, 2));
        // Its corners' pixels are in, the ones beside them out.
        EXPECT_TRUE(isColour(image, kViewLeft, kViewTop, c.left[0], c.left[1], c.left[2], 255, 2));
        EXPECT_TRUE(isColour(image, kViewLeft - 1, kViewTop, 64, 64, 64, 255));
        EXPECT_TRUE(isColour(image, kViewLeft, kViewTop - 1, 64, 64, 64, 255));
        EXPECT_TRUE(isColour(image, kViewLeft, kViewTop + kViewHeight - 1, c.left[0], c.left[1], c.left[2], 255, 2));
        EXPECT_TRUE(isColour(image, kViewLeft, kViewTop + kViewHeight, 64, 64, 64, 255));
        EXPECT_TRUE(isColour(image, kViewLeft + kViewWidth, kViewTop + 20, 64, 64, 64, 255));
        view.setTextures(nullptr, nullptr);
    }
}

}  // namespace view_sub_scene_gl
}  // namespace glrender
