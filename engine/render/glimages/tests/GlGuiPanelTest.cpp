// A screen's panel drawn in whole frames of the render system on the GL
// back end, as a station's window shows it: the layout unit (the boot
// screen of the built system archive) takes part in the viewport's scene
// draw, into the HDR mode 1 scene's sRGB-encoded targets, and the back
// buffer shows the layout's colours encoded once, (c / 255)^(1 / 2.2).
// QEL_SCREEN_SHOT=<folder> keeps the picture.
#include "testing/GlRenderFixture.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/core/rArchive.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/sGUI.h"
#include "engine/gui/uGUI.h"
#include "engine/render/device/Scene.h"
#include "engine/render/primitive/sPrimitive.h"
#include "engine/render/scene/sScene.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/sUnit.h"

namespace gl_gui_panel_test {

using namespace glrender;

class GlGuiPanel : public GlRenderFixture {
protected:
    void TearDown() override {
        if (units) units->deleteAllUnits();
        delete units;
        delete cameras;
        delete scene;
        delete primitives;
        delete gui;
        if (archive) archive->release();
        GlRenderFixture::TearDown();
    }

    sGUI* gui = nullptr;
    cResource* archive = nullptr;
    sPrimitive* primitives = nullptr;
    sCamera* cameras = nullptr;
    sScene* scene = nullptr;
    sUnit* units = nullptr;
};

u8 encodedOnce(u8 c) { return static_cast<u8>(std::lround(std::pow(c / 255.0, 1.0 / 2.2) * 255.0)); }

TEST_F(GlGuiPanel, APanelShowsItsLayoutColourEncodedOnce) {
    constexpr u32 kW = 1280, kH = 720;
    make(1);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(render->mSRGBEnable);
    render->setScreenSize(sRender::Size{kW, kH}, false, true);
    render->resetDevice();
    gui = new sGUI(sGUI::Values{4096, 0xC0000, 0x10000, 1});
    archive = resources->getResource(&rArchive::DTI, "arch\\st\\system", sResource::REQ_LOAD_NOW);
    ASSERT_NE(archive, nullptr);
    primitives = new sPrimitive(0x10000, 256 * nPrim::kTagSize);
    scene = new sScene;
    cameras = new sCamera;
    cameras->reset();
    cameras->mBGColor = 0xFF000000u;
    units = new sUnit(2, 16);
    cResource* layout = resources->getResource(&rGUI::DTI, "st\\adv\\gui\\boot_kestro", sResource::REQ_LOOKUP);
    ASSERT_NE(layout, nullptr);
    auto* screen = new uGUI();
    screen->setResource(static_cast<rGUI*>(layout));
    layout->release();
    screen->mPos = {0.0f, 0.0f, 0.0f, 0.0f};
    screen->setPlay(1);
    screen->setDrawView(1);  // the first viewport's
    ASSERT_TRUE(units->addUnit(0, screen, 0));
    // Its part shown as a screen that has opened shows it.
    cGUIInstance* found = screen->findNamedInstance("insanm");
    auto* part = found ? found->as<cGUIInstAnimation>() : nullptr;
    ASSERT_NE(part, nullptr);
    part->setVisible(true);
    part->setSequence(1);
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
    const Image shown = backBuffer();
    ASSERT_EQ(shown.width, kW);
    if (const char* folder = std::getenv("QEL_SCREEN_SHOT"))
        writePng(std::string(folder) + "/gui_panel_hdr1.png", shown);
    // The band (30, 60, 120) across the middle, the ground (14, 22, 44)
    // above and below it.
    EXPECT_TRUE(isColour(shown, 100, 300, encodedOnce(30), encodedOnce(60), encodedOnce(120), 255, 3));
    EXPECT_TRUE(isColour(shown, 100, 100, encodedOnce(14), encodedOnce(22), encodedOnce(44), 255, 3));
    EXPECT_TRUE(isColour(shown, 1200, 650, encodedOnce(14), encodedOnce(22), encodedOnce(44), 255, 3));
}

}  // namespace gl_gui_panel_test
