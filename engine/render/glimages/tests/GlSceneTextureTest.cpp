// A viewport that draws into a scene texture, in whole frames of the render
// system on the GL back end: what a unit draws in that viewport shows on the
// screen where a screen quad shows the texture, in the same frame, and
// nowhere else.
#include "testing/GlRenderFixture.h"

#include <functional>

#include "engine/render/device/Scene.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/primitive/sPrimitive.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/sUnit.h"

namespace gl_scene_texture_test {

using namespace glrender;

// A 32-byte primitive vertex: position, colour, texture coordinates times
// 4096, the shading word and the level (signed 16-bit), eight spare bytes.
struct PrimVertex {
    f32 x, y, z;
    u8 rgba[4];
    s16 u, v, shading, level;
    u8 spare[8];
};
static_assert(sizeof(PrimVertex) == nPrim::kVertexSize);

// A screen quad over a rectangle (pixels of its view's viewport) showing a
// texture whole, drawn in the views of `views`.
class QuadUnit : public cUnit {
public:
    QuadUnit(u32 views, VxRect rect, std::function<nDraw::Texture*()> texture)
        : mRect(rect), mTexture(std::move(texture)) {
        mDrawMode = 1;
        setDrawView(views);
    }

    void draw(cDraw* d) override {
        sPrimitive* primitives = sPrimitive::getInstance();
        nDraw::Texture* texture = mTexture();
        if (!primitives || !texture) return;
        cPrim* c = primitives->beginContext(d, 17, this);
        ASSERT_NE(c, nullptr);
        const nPrim::StateEntry entry{2u, {texture, nullptr, nullptr, nullptr}};
        u32 index = findPrimStateEntry(&c->mStateWindow, entry);
        if (!index) index = addPrimStateEntry(&c->mStateWindow, entry);
        ASSERT_NE(index, 0u);
        const f32 xs[2] = {static_cast<f32>(mRect.left), static_cast<f32>(mRect.right)};
        const f32 ys[2] = {static_cast<f32>(mRect.top), static_cast<f32>(mRect.bottom)};
        for (u32 k = 0; k < 4; ++k)
            mVertices[k] = {
                xs[k & 1], ys[k >> 1], 0.5f, {255, 255, 255, 255}, s16((k & 1) * 4096), s16((k >> 1) * 4096), 0, 0, {}};
        nPrim::Record r{};
        initPrimDrawRecord(&r, 11, (index & 0x3FFu) << 16, 1u << 3, makePrimSortKey(17, 100, 0), nullptr, nullptr,
                           mVertices, 0, 4, 0);
        EXPECT_EQ(pushDrawCommands(&c->mTagList, &r, 1), 0u);
    }

private:
    VxRect mRect;
    std::function<nDraw::Texture*()> mTexture;
    PrimVertex mVertices[4] = {};
};

class GlSceneTexture : public GlRenderFixture {
protected:
    static constexpr u32 kWidth = 320, kHeight = 180;
    // The texture's left half is drawn red; the screen shows the texture
    // twice its size at (160, 100).
    static constexpr VxRect kRedInTexture = {0, 0, 32, 32};
    static constexpr VxRect kShown = {160, 100, 288, 164};

    void TearDown() override {
        delete units;
        delete cameras;
        delete primitives;
        delete texture;
        if (red) red->release();
        GlRenderFixture::TearDown();
    }

    void build(u32 hdr) {
        make(hdr);
        ASSERT_FALSE(HasFatalFailure());
        render->setScreenSize(sRender::Size{kWidth, kHeight}, false, true);
        render->resetDevice();
        primitives = new sPrimitive(0x10000, 256 * nPrim::kTagSize);
        cameras = new sCamera;
        units = new sUnit(2, 16);
        cameras->reset();
        // Opaque blue (A B G R): channels of 0 and 1 read the same in any
        // colour space.
        cameras->mBGColor = 0xFFFF0000u;
        std::vector<u8> texels(4 * 4 * 4);
        for (u32 i = 0; i < 16; ++i) {
            texels[i * 4 + 0] = 255;
            texels[i * 4 + 3] = 255;
        }
        red = new nDraw::Texture(4, 4, 1, 1, 7, 0, 0, nullptr, texels.data());
        texture = new rRenderTargetTexture;
        ASSERT_TRUE(texture->setPath("view\\picture_BM"));
        ASSERT_TRUE(texture->createTarget(1, 64, 32, 1, 7, false));
        sCamera::Viewport& v = cameras->getViewport(1);
        v.mVisible = true;
        v.mMode = 1;
        v.mRegion = {0, 0, 64, 32};
        v.setSceneTexture(texture, 64, 32);
        // Drawn in view 1 (the texture's), and in view 0 (the screen's).
        ASSERT_TRUE(units->addUnit(0, new QuadUnit(1u << 1, kRedInTexture, [this] { return red; }), 0));
        ASSERT_TRUE(units->addUnit(1, new QuadUnit(1u << 0, kShown, [this] { return texture->getTexture(); }), 0));
        units->update();
        cameras->update();
    }

    void frameWithPrimitives() {
        primitives->beginFrame();
        frame();
    }

    sPrimitive* primitives = nullptr;
    sCamera* cameras = nullptr;
    sUnit* units = nullptr;
    nDraw::Texture* red = nullptr;
    rRenderTargetTexture* texture = nullptr;
};

using gl_scene_texture_test::GlSceneTexture;

TEST_F(GlSceneTexture, AUnitDrawnInTheTexturesViewportShowsWhereTheScreenShowsTheTexture) {
    build(0);
    ASSERT_FALSE(HasFatalFailure());
    // One frame: the texture's viewport is drawn before the screen's, which
    // samples what it drew.
    frameWithPrimitives();
    EXPECT_TRUE(noDriverError());
    const Image shown = backBuffer();
    ASSERT_EQ(shown.width, kWidth);
    // In the shown quad: the red the texture's unit drew, and the texture
    // scene's clear (the camera's background) beside it.
    EXPECT_TRUE(isColour(shown, 192, 132, 255, 0, 0, 255, 2));
    EXPECT_TRUE(isColour(shown, 256, 132, 0, 0, 255, 255, 2));
    // The texture's unit drew nothing onto the screen itself.
    EXPECT_TRUE(isColour(shown, 16, 16, 0, 0, 255, 255, 2));
    EXPECT_TRUE(isColour(shown, 100, 50, 0, 0, 255, 255, 2));
    EXPECT_TRUE(matchesReference("gl_scene_texture_shown", shown));
}

}  // namespace gl_scene_texture_test
