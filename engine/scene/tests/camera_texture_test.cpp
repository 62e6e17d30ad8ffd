// Viewports that draw into a scene texture, in whole frames of the render
// system over the null device: which scene and targets their units draw
// into, what the texture shows, and what is given back when they let go.
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/sUnit.h"
#include "testing/FullRenderFixture.h"

namespace camera_texture_test {

// Notes, per draw, the view it is drawn in, the scene current there and the
// main colour target (set 17) that the units of that view draw into.
class TargetProbe : public cUnit {
public:
    struct Seen {
        u32 view;
        const nDraw::Scene* scene;
        const nDraw::Texture* main;
        u32 width, height;
    };

    TargetProbe() { mDrawMode = 1; }
    void draw(cDraw* d) override {
        d->setRenderTargetSet(17, false);
        const nDraw::RenderTargetView* c = d->getState().renderState.colour[0];
        mSeen.push_back(
            {d->mView, d->getScene(), c ? c->getTexture() : nullptr, c ? c->getWidth() : 0u, c ? c->getHeight() : 0u});
    }
    const Seen* in(u32 view) const {
        for (const Seen& s : mSeen)
            if (s.view == view) return &s;
        return nullptr;
    }

    std::vector<Seen> mSeen;
};

class CameraTextureTest : public rendertest::FullRenderFixture {
protected:
    void SetUp() override {
        FullRenderFixture::SetUp();
        make(sRender::kDefaultFlags | sRender::FLAG_NO_RENDERING_THREAD);
        render->setScreenSize(sRender::Size{320, 180}, false, true);
        render->resetDevice();
        cameras = new sCamera;
        units = new sUnit(2, 16);
        probe = new TargetProbe;
        ASSERT_TRUE(units->addUnit(0, probe, 0));
        units->update();
        cameras->reset();
        cameras->mBGColor = 0xFF0000FFu;
    }

    void TearDown() override {
        delete units;
        delete cameras;
        for (rRenderTargetTexture* t : textures) delete t;
        FullRenderFixture::TearDown();
    }

    rRenderTargetTexture* target(const char* path, u32 width, u32 height) {
        auto* texture = new rRenderTargetTexture;
        EXPECT_TRUE(texture->setPath(path));
        if (width) {
            EXPECT_TRUE(texture->createTarget(1, width, height, 1, 7, false));
        }
        textures.push_back(texture);
        return texture;
    }

    // Viewport i draws in texture mode into `texture` at its size.
    void textureViewport(u32 i, rRenderTargetTexture* texture, u32 width, u32 height) {
        sCamera::Viewport& v = cameras->getViewport(i);
        v.mVisible = true;
        v.mMode = 1;
        v.mRegion = {0, 0, static_cast<s32>(width), static_cast<s32>(height)};
        v.setSceneTexture(texture, width, height);
    }

    void frame() {
        probe->mSeen.clear();
        render->beginFrame();
        render->update();
        render->endFrame();
    }

    sCamera* cameras = nullptr;
    sUnit* units = nullptr;
    TargetProbe* probe = nullptr;
    std::vector<rRenderTargetTexture*> textures;
};

TEST_F(CameraTextureTest, TextureViewportDrawsIntoASceneOfItsOwnThatTheTextureShows) {
    nDraw::Scene* screen = render->getPrimaryScene();
    ASSERT_NE(screen, nullptr);
    rRenderTargetTexture* texture = target("view\\probe_BM", 64, 32);
    rRenderTargetTexture* sizeless = target("view\\sizeless_BM", 0, 0);
    textureViewport(1, texture, 64, 32);
    textureViewport(2, sizeless, 0, 0);
    cameras->update();
    frame();

    // The screen viewport draws over the renderer's scene; the texture
    // viewport over its own, at the texture's size; the one whose texture
    // has no size is not drawn at all.
    const nDraw::Scene* made = cameras->getViewport(1).getTextureScene();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(cameras->getViewport(2).getTextureScene(), nullptr);
    EXPECT_EQ(probe->in(2), nullptr);
    const TargetProbe::Seen* onScreen = probe->in(0);
    ASSERT_NE(onScreen, nullptr);
    EXPECT_EQ(onScreen->scene, screen);
    EXPECT_EQ(onScreen->main, screen->mpRTMainTarget);
    EXPECT_EQ(onScreen->width, 320u);
    const TargetProbe::Seen* inTexture = probe->in(1);
    ASSERT_NE(inTexture, nullptr);
    EXPECT_EQ(inTexture->scene, made);
    EXPECT_EQ(inTexture->main, made->mpRTMainTarget);
    EXPECT_EQ(inTexture->width, 64u);
    EXPECT_EQ(inTexture->height, 32u);
    // It takes the renderer's modes at a fixed size, with targets of plain
    // colour, and the camera's background as its clear, as the screen's
    // scene does.
    EXPECT_EQ(made->getFlags(),
              (screen->getFlags() & ~nDraw::Scene::FLAG_SCREEN_RELATIVE) | nDraw::Scene::FLAG_LINEAR_TARGETS);
    EXPECT_EQ(made->getHDRMode(), screen->getHDRMode());
    EXPECT_EQ(made->mClearColor, 0xFF0000FFu);
    EXPECT_EQ(screen->mClearColor, 0xFF0000FFu);
    // The texture shows the scene's output.
    EXPECT_EQ(texture->getTexture(), made->getSetResolve(24));

    // The next frame keeps the scene; a texture loaded again meanwhile shows
    // it again.
    ASSERT_TRUE(texture->createTarget(1, 64, 32, 1, 7, false));
    nDraw::Texture* reloaded = texture->getTexture();
    const s32 reloadedRefs = reloaded->getRefCount();
    frame();
    EXPECT_EQ(cameras->getViewport(1).getTextureScene(), made);
    EXPECT_EQ(texture->getTexture(), made->getSetResolve(24));
    ASSERT_NE(probe->in(1), nullptr);
    EXPECT_EQ(probe->in(1)->scene, made);

    // Letting go gives the texture its (last) own target back.
    cameras->getViewport(1).setSceneTexture(nullptr, 0, 0);
    EXPECT_EQ(cameras->getViewport(1).getTextureScene(), nullptr);
    EXPECT_EQ(texture->getTexture(), reloaded);
    EXPECT_EQ(reloaded->getRefCount(), reloadedRefs);
    EXPECT_EQ(texture->getRefCount(), 1);
}

TEST_F(CameraTextureTest, AnotherSizeTakesAnotherSceneAndTheResetLetsGo) {
    rRenderTargetTexture* texture = target("view\\other_BM", 32, 16);
    textureViewport(1, texture, 32, 16);
    frame();
    sCamera::Viewport& v = cameras->getViewport(1);
    ASSERT_NE(v.getTextureScene(), nullptr);
    EXPECT_EQ(v.getTextureScene()->mpRTMainTarget->getWidth(), 32u);
    // The same texture and size keep it.
    const nDraw::Scene* first = v.getTextureScene();
    v.setSceneTexture(texture, 32, 16);
    EXPECT_EQ(v.getTextureScene(), first);
    v.setSceneTexture(texture, 16, 16);
    EXPECT_EQ(v.getTextureScene(), nullptr);
    frame();
    ASSERT_NE(v.getTextureScene(), nullptr);
    EXPECT_EQ(v.getTextureScene()->mpRTMainTarget->getWidth(), 16u);
    ASSERT_NE(probe->in(1), nullptr);
    EXPECT_EQ(probe->in(1)->width, 16u);
    cameras->reset();
    EXPECT_EQ(v.getTextureScene(), nullptr);
    EXPECT_EQ(texture->getRefCount(), 1);
    ASSERT_NE(texture->getTexture(), nullptr);
    EXPECT_EQ(texture->getTexture()->getWidth(), 32u);
}

}  // namespace camera_texture_test
