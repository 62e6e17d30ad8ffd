// A screen's panel shown through a scene picture, in whole frames of the
// render system on the GL back end (llvmpipe, headless), as a seat's window
// shows its lucky challenge: the layout unit draws in a viewport whose scene
// renders into a scene texture, a view on the seat's screen shows that
// texture through its mask, and both scenes are HDR mode 1 scenes with
// sRGB-encoded targets. The window shows the layout's colours encoded once,
// (c / 255)^(1 / 2.2), as the panel drawn straight onto the screen does.
// QEL_SCREEN_SHOT=<folder> keeps the picture.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/rArchive.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/sGUI.h"
#include "engine/gui/uGUI.h"
#include "engine/render/device/Scene.h"
#include "engine/render/primitive/sPrimitive.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/sUnit.h"
#include "game/common/uQelViewSubScene.h"
#include "testing/GlRenderFixture.h"

namespace glrender {
namespace view_sub_scene_panel_gl {

constexpr u32 kScreenW = 1280, kScreenH = 720;
// The scene picture's size and where the view shows it (the lucky
// challenge's rectangle on a seat's screen).
constexpr u32 kPictureW = 1280, kPictureH = 512;
constexpr s32 kViewTop = 208;

class ViewSubScenePanelGl : public GlRenderFixture {
protected:
    void TearDown() override {
        if (units) units->deleteAllUnits();
        delete units;
        delete cameras;
        delete primitives;
        delete gui;
        if (picture) picture->release();
        if (mask) mask->release();
        if (archive) archive->release();
        GlRenderFixture::TearDown();
    }

    sGUI* gui = nullptr;
    cResource* archive = nullptr;
    sPrimitive* primitives = nullptr;
    sCamera* cameras = nullptr;
    sUnit* units = nullptr;
    rRenderTargetTexture* picture = nullptr;
    rTexture* mask = nullptr;
};

u8 encodedOnce(u8 c) { return static_cast<u8>(std::lround(std::pow(c / 255.0, 1.0 / 2.2) * 255.0)); }

TEST_F(ViewSubScenePanelGl, APanelInASceneTextureShowsItsLayoutColourEncodedOnce) {
    make(1);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(render->mSRGBEnable);
    render->setScreenSize(sRender::Size{kScreenW, kScreenH}, false, true);
    render->resetDevice();
    gui = new sGUI(sGUI::Values{4096, 0xC0000, 0x10000, 1});
    archive = resources->getResource(&rArchive::DTI, "arch\\st\\system", sResource::REQ_LOAD_NOW);
    ASSERT_NE(archive, nullptr);
    primitives = new sPrimitive(0x10000, 256 * nPrim::kTagSize);
    cameras = new sCamera;
    cameras->reset();
    cameras->mBGColor = 0xFF000000u;
    units = new sUnit(2, 16);

    // The scene picture, as the content's view textures are made, and the
    // white mask the view control fills.
    picture = new rRenderTargetTexture;
    ASSERT_TRUE(picture->setPath("view\\lucky_test_BM"));
    ASSERT_TRUE(picture->createTarget(1, kPictureW, kPictureH, 1, 7, false));
    const std::vector<u8> white(16 * 16 * 4, 0xFF);
    mask = new rTexture();
    mask->setTexture(new nDraw::Texture(16, 16, 1, 1, 7, 0, 0, nullptr, white.data()));
    sCamera::Viewport& into = cameras->getViewport(1);
    into.mVisible = true;
    into.mMode = 1;
    into.mRegion = {0, 0, static_cast<s32>(kPictureW), static_cast<s32>(kPictureH)};
    into.setSceneTexture(picture, kPictureW, kPictureH);

    // The layout draws only in the picture's viewport.
    cResource* layout = resources->getResource(&rGUI::DTI, "st\\adv\\gui\\boot_kestro", sResource::REQ_LOOKUP);
    ASSERT_NE(layout, nullptr);
    auto* screen = new uGUI();
    screen->setResource(static_cast<rGUI*>(layout));
    layout->release();
    screen->mPos = {0.0f, 0.0f, 0.0f, 0.0f};
    screen->setPlay(1);
    screen->setDrawView(1u << 1);
    ASSERT_TRUE(units->addUnit(0, screen, 0));
    cGUIInstance* found = screen->findNamedInstance("insanm");
    auto* part = found ? found->as<cGUIInstAnimation>() : nullptr;
    ASSERT_NE(part, nullptr);
    part->setVisible(true);
    part->setSequence(1);
    // The view on the screen's viewport.
    auto* view = new uQelViewSubScene();
    view->setTextures(mask, picture);
    view->setDrawView(1u << 0);
    view->setPosition(0, kViewTop);
    view->setSize(static_cast<s32>(kPictureW), static_cast<s32>(kPictureH));
    ASSERT_TRUE(units->addUnit(1, view, 0));

    for (int i = 0; i < 4; ++i) {
        render->beginFrame();
        gui->beginFrame();
        units->update();
        units->updatePassC();
        units->updatePassB();
        cameras->update();
        primitives->beginFrame();
        render->update();
        gui->endFrame();
        render->endFrame();
    }
    EXPECT_TRUE(noDriverError());
    ASSERT_EQ(render->getPrimaryScene()->getHDRMode(), 1);
    ASSERT_NE(into.getTextureScene(), nullptr);
    EXPECT_EQ(into.getTextureScene()->getHDRMode(), 1);
    const Image shown = backBuffer();
    ASSERT_EQ(shown.width, kScreenW);
    if (const char* folder = std::getenv("QEL_SCREEN_SHOT"))
        writePng(std::string(folder) + "/view_sub_scene_panel.png", shown);
    // The layout's band (30, 60, 120) and its ground (14, 22, 44), in the
    // view's rectangle; the screen's own clear above it.
    EXPECT_TRUE(isColour(shown, 100, kViewTop + 300, encodedOnce(30), encodedOnce(60), encodedOnce(120), 255, 3));
    EXPECT_TRUE(isColour(shown, 100, kViewTop + 100, encodedOnce(14), encodedOnce(22), encodedOnce(44), 255, 3));
    EXPECT_TRUE(isColour(shown, 100, 100, 0, 0, 0, 255, 2));
}

}  // namespace view_sub_scene_panel_gl
}  // namespace glrender
