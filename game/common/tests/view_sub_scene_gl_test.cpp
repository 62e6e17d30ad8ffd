// A scene picture on a seat's screen, drawn on OpenGL (llvmpipe, headless)
// with the engine's shader package: a render target filled with a known
// colour is shown through a view on a screen under an orthographic camera;
// the rectangle lands on its pixels, the mask's alpha cuts the picture and
// the black flag darkens it. Skips where EGL offers no 4.5 context.

#include <initializer_list>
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
    // to grey and the views drawn on it through the primitive system.
    Image drawFrame(uQelViewSubScene* view) { return drawFrame({view}); }
    Image drawFrame(std::initializer_list<uQelViewSubScene*> views) {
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
        for (uQelViewSubScene* view : views) view->draw(draw.get());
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

// The views' cuts leave the screen as drawing every view blended, whole,
// gives it: an opaque view drawn over another (the dice strip over a
// minigame view) hides its top rows, or all of it, or (not across its whole
// width) nothing. The picture under it is a pattern shown larger than it
// is, so that every pixel left samples between texels as it did.
TEST_F(ViewSubSceneGl, AViewUnderAnOpaqueOneLeavesTheScreenAsDrawnWhole) {
    constexpr u32 kPatternW = 16, kPatternH = 16;
    std::vector<u8> texels(kPatternW * kPatternH * 4);
    for (u32 y = 0; y < kPatternH; ++y)
        for (u32 x = 0; x < kPatternW; ++x) {
            u8* t = &texels[(y * kPatternW + x) * 4];
            t[0] = static_cast<u8>(x * 16 + y);
            t[1] = static_cast<u8>(y * 15);
            t[2] = static_cast<u8>((x ^ y) * 13);
            t[3] = 255;
        }
    auto* pattern = new rTexture();
    pattern->setTexture(new nDraw::Texture(kPatternW, kPatternH, 1, 1, 7, 0, 0, nullptr, texels.data()));
    const std::vector<u8> white(4 * 4 * 4, 0xFF);
    auto* whiteMask = new rTexture();
    whiteMask->setTexture(new nDraw::Texture(4, 4, 1, 1, 7, 0, 0, nullptr, white.data()));
    struct Case {
        const char* what;
        s32 overLeft, overHeight;
        u32 underRows;  // the rows the view under it is left
    };
    // The view under it is 40 rows: a cut after 10 of them is a whole word
    // (1024) of its texture coordinates.
    const Case cases[] = {
        {"its top rows hidden", 0, kViewTop + 10, 30},
        {"hidden whole", 0, kViewTop + kViewHeight, 0},
        {"not across its width", kViewLeft + 1, kViewTop + 10, kViewHeight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uQelViewSubScene over, under;
        over.setTextures(whiteMask, picture);
        over.setPosition(c.overLeft, 0);
        over.setSize(static_cast<s32>(kScreenW) - c.overLeft, c.overHeight);
        over.setDepth(100);
        under.setTextures(whiteMask, pattern);
        under.setPosition(kViewLeft, kViewTop);
        under.setSize(kViewWidth, kViewHeight);
        under.setDepth(200);
        const Image whole = drawFrame({&under, &over});
        for (uQelViewSubScene* v : {&over, &under}) v->setOpaque(true);
        under.setOver(&over);
        uQelViewSubScene::Quad q;
        EXPECT_EQ(under.drawView(nullptr, pattern, &q), c.underRows > 0);
        if (c.underRows > 0) {
            EXPECT_EQ(static_cast<u32>(q.mRect.bottom - q.mRect.top), c.underRows);
        }
        const Image cut = drawFrame({&under, &over});
        EXPECT_TRUE(noDriverError());
        ASSERT_EQ(cut.width, whole.width);
        ASSERT_EQ(cut.rgba.size(), whole.rgba.size());
        size_t differing = 0;
        for (size_t i = 0; i < cut.rgba.size(); ++i) differing += cut.rgba[i] != whole.rgba[i];
        EXPECT_EQ(differing, 0u);
        // The pattern shows below the view over it, the view's red over it.
        EXPECT_TRUE(isColour(cut, kViewLeft + 4, c.overHeight - 1, 200, 40, 40, 255, 2));
        if (c.underRows > 0) {
            EXPECT_FALSE(isColour(cut, kViewLeft + 4, kViewTop + kViewHeight - 2, 64, 64, 64, 255, 8));
        }
        for (uQelViewSubScene* v : {&over, &under}) v->setTextures(nullptr, nullptr);
    }
    pattern->release();
    whiteMask->release();
}

}  // namespace view_sub_scene_gl
}  // namespace glrender
