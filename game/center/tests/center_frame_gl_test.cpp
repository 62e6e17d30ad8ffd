// The center's normal game in whole frames of the render system on OpenGL
// (llvmpipe, headless), set up as QelCenter sets it up: the render system
// of the program's table (HDR mode 1, its scene attribute), the camera
// system with the view control's viewports on the center's 1024 x 768
// screen, the roulette and the stage character, drawn through the scene
// passes and the display output into the back buffer. What the unit pass
// draws must reach the screen the player sees. QEL_SCREEN_SHOT=<folder>
// keeps the picture. Skips where EGL offers no 4.5 context.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/rArchive.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/render/device/Scene.h"
#include "engine/render/scene/sScene.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uCamera.h"
#include "game/center/roulette/cQelRoulette.h"
#include "game/center/roulette/uQelRoulettePocket.h"
#include "game/center/screens/cQelViewControl.h"
#include "game/center/stage/cQelCenterMain.h"
#include "game/center/stage/uQelCenterMainChara.h"
#include "testing/GlRenderFixture.h"

namespace glrender {
namespace center_frame_gl {

constexpr u32 kW = 1024, kH = 768;

class CenterFrameGl : public GlRenderFixture {
protected:
    void SetUp() override {
        GlRenderFixture::SetUp();
        if (IsSkipped()) return;
        // The program's render system (its system table's arguments).
        render = new sRender(sRender::kDefaultFlags | sRender::FLAG_NO_RENDERING_THREAD, sRender::kDefaultCommandMemory,
                             sRender::kDefaultCommandMemory, 0x100000, 0x100000, 1, 0, sRender::kDefaultSceneAttribute);
        device = sDevice;
        shader = new sShader2(sShader2::kDefaultPath, true);
        ASSERT_NE(shader->getPackage(), nullptr);
        render->setScreenSize(sRender::Size{kW, kH}, false, true);
        render->resetDevice();
        for (const char* path : {"arch\\ct\\chr_pc", "arch\\ct\\roulette", "arch\\ct\\normal"}) {
            cResource* a = resources->getResource(&rArchive::DTI, path, sResource::REQ_LOAD_NOW);
            ASSERT_NE(a, nullptr) << path << " is not built";
            archives.push_back(a);
        }
        scene = std::make_unique<sScene>();
        cameras = std::make_unique<sCamera>();
        units = sUnit::create<sUnit>();
        views.start();
        ASSERT_NE(views.getCamera(), nullptr);
    }
    void TearDown() override {
        if (units) units->deleteAllUnits();
        units.reset();
        cameras.reset();
        scene.reset();
        for (cResource* a : archives) a->release();
        GlRenderFixture::TearDown();
    }

    // Whole frames as the program's frame runs them; the back buffer after.
    Image settle(int frames = 4) {
        for (int i = 0; i < frames; ++i) {
            units->update();
            units->updatePassC();
            units->updatePassB();
            scene->update();
            cameras->update();
            frame();
        }
        EXPECT_TRUE(noDriverError());
        return backBuffer();
    }
    // Where a point of the stage lands on the screen (row 0 at the top).
    void pixelOf(f32 x, f32 y, f32 z, u32* px, u32* py) const {
        VxMatrix view = vxIdentity(), projection = vxIdentity();
        views.getCamera()->getViewMatrix(&view);
        views.getCamera()->getProjectionMatrix(&projection);
        const VxMatrix m = vxMul(view, projection);
        f32 c[4];
        for (int j = 0; j < 4; ++j) c[j] = x * m.m[0][j] + y * m.m[1][j] + z * m.m[2][j] + m.m[3][j];
        *px = static_cast<u32>((c[0] / c[3] + 1.0f) * 0.5f * kW);
        *py = static_cast<u32>((1.0f - c[1] / c[3]) * 0.5f * kH);
    }
    // The pixels other than the camera's black background in a square
    // round a point.
    u32 drawnNear(const Image& picture, f32 x, f32 y, f32 z, u32 half) const {
        u32 px = 0, py = 0, n = 0;
        pixelOf(x, y, z, &px, &py);
        for (u32 v = py > half ? py - half : 0; v < std::min(kH, py + half); ++v)
            for (u32 u = px > half ? px - half : 0; u < std::min(kW, px + half); ++u) {
                const u8* p = picture.at(u, v);
                n += p[0] > 8 || p[1] > 8 || p[2] > 8;
            }
        return n;
    }

    void keepFile(const Image& picture, const char* name) {
        writePng(tree.root() + "/" + name, picture);
        if (const char* folder = std::getenv("QEL_SCREEN_SHOT")) writePng(std::string(folder) + "/" + name, picture);
    }
    // The pixels that differ between two pictures in a square round a
    // point of the stage.
    u32 changedNear(const Image& a, const Image& b, f32 x, f32 y, f32 z, u32 half) const {
        u32 px = 0, py = 0, n = 0;
        pixelOf(x, y, z, &px, &py);
        for (u32 v = py > half ? py - half : 0; v < std::min(kH, py + half); ++v)
            for (u32 u = px > half ? px - half : 0; u < std::min(kW, px + half); ++u) {
                const u8 *p = a.at(u, v), *q = b.at(u, v);
                n += p[0] != q[0] || p[1] != q[1] || p[2] != q[2];
            }
        return n;
    }

    std::vector<cResource*> archives;
    std::unique_ptr<sScene> scene;
    std::unique_ptr<sCamera> cameras;
    std::unique_ptr<sUnit> units;
    nQelCenter::cQelViewControl views;
};

// The wheel's pockets and the stage character show on the center's screen,
// where the view control's camera puts them, on the black background; the
// turntable's hub with the lucky pockets' cover fills the ring.
TEST_F(CenterFrameGl, TheWheelAndTheStageCharacterReachTheScreen) {
    cQelRoulette roulette;
    ASSERT_TRUE(roulette.init());
    ASSERT_NE(roulette.getPocket(0), nullptr);
    auto* chara = new uQelCenterMainTobin();
    chara->setDrawView(1);
    ASSERT_TRUE(units->addUnit(cQelCenterMain::kMoveLineModel, chara, cQelCenterMain::kGroup));
    const Image picture = settle();
    ASSERT_EQ(picture.width, kW);
    ASSERT_EQ(picture.height, kH);
    keepFile(picture, "center_frame.png");
    const f32 z = roulette.getPocket(0)->mPos.z;
    for (u32 i = 0; i < cQelRoulette::kPockets; i += 3) {
        const f32 a = static_cast<f32>(i) * 20.0f * kVxDegToRad;
        EXPECT_GT(drawnNear(picture, 55.0f * std::cos(a), 55.0f * std::sin(a), z, 8), 100u) << "pocket " << i;
    }
    EXPECT_EQ(drawnNear(picture, 0.0f, 0.0f, z, 30), 60u * 60u) << "the hub";
    EXPECT_GT(drawnNear(picture, 70.0f, 0.0f, chara->mPos.z, 10), 100u) << "the stage character";
    roulette.end();
}

// The normal game's stage: its backdrop fills the screen behind the wheel,
// the windmill's sails turn at the top left and the crowd moves at the foot
// of the screen, from frame to frame of the looping timelines.
TEST_F(CenterFrameGl, TheStagesBackdropWindmillAndCrowdMove) {
    cQelRoulette roulette;
    ASSERT_TRUE(roulette.init());
    cQelCenterMain stage(&roulette);
    ASSERT_TRUE(stage.init());
    auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            stage.update();
            units->update();
            units->updatePassC();
            units->updatePassB();
            scene->update();
            cameras->update();
            frame();
        }
        EXPECT_TRUE(noDriverError());
        return backBuffer();
    };
    const Image first = run(6);
    const Image later = run(40);
    ASSERT_EQ(first.width, kW);
    keepFile(first, "center_stage_first.png");
    keepFile(later, "center_stage_later.png");
    // The backdrop: no corner of the screen is left black.
    for (const auto& corner : {std::pair{10u, 10u}, {kW - 10, 10u}, {10u, kH - 10}, {kW - 10, kH - 10}}) {
        const u8* p = later.at(corner.first, corner.second);
        EXPECT_GT(p[0] + p[1] + p[2], 24) << corner.first << "," << corner.second;
    }
    // The wheel stands in front of the backdrop: a pocket is not the sky
    // at the wheel's hub.
    u32 px = 0, py = 0, hx = 0, hy = 0;
    pixelOf(55.0f, 0.0f, roulette.getPocket(0)->mPos.z, &px, &py);
    pixelOf(0.0f, 0.0f, roulette.getPocket(0)->mPos.z, &hx, &hy);
    EXPECT_NE(std::memcmp(later.at(px, py), later.at(hx, hy), 3), 0) << "pocket 0 is hidden";
    // The windmill's sails round their hub, and the crowd at the foot.
    EXPECT_GT(changedNear(first, later, -88.0f, 45.0f, -14999.0f, 30), 20u) << "the windmill";
    EXPECT_GT(changedNear(first, later, -92.0f, -74.0f, -12000.0f, 30), 20u) << "the crowd at the left";
    EXPECT_GT(changedNear(first, later, 88.0f, -76.0f, -12000.0f, 30), 20u) << "the crowd at the right";
    stage.end();
    roulette.end();
}

}  // namespace center_frame_gl
}  // namespace glrender
