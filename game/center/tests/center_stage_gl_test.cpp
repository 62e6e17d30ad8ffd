// The center's normal game drawn on OpenGL (llvmpipe, headless) with the
// built content, through the center's own camera (the view control's
// orthographic camera, 165 units high): the roulette's pockets round the
// wheel and the main stage's character outside them stand where the camera
// shows them, at a size that can be seen. QEL_SCREEN_SHOT=<folder> keeps
// the pictures. Skips where EGL offers no 4.5 context.

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/rArchive.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/render/device/CommandList.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/scene/sScene.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uCamera.h"
#include "game/center/roulette/cQelRoulette.h"
#include "game/center/roulette/uQelRoulettePocket.h"
#include "game/center/screens/cQelViewControl.h"
#include "game/center/stage/cQelCenterMain.h"
#include "game/center/stage/uQelCenterMainChara.h"
#include "testing/GlRenderFixture.h"

namespace glrender {
namespace center_stage_gl {

constexpr u32 kW = 640, kH = 360;
constexpr int kGrey = 64;  // the clear colour: what nothing drawn leaves

class CenterStageGl : public GlRenderFixture {
protected:
    void SetUp() override {
        GlRenderFixture::SetUp();
        if (IsSkipped()) return;
        make();
        ASSERT_FALSE(HasFatalFailure());
        for (const char* path : {"arch\\ct\\chr_pc", "arch\\ct\\roulette"}) {
            cResource* a = resources->getResource(&rArchive::DTI, path, sResource::REQ_LOAD_NOW);
            ASSERT_NE(a, nullptr) << path << " is not built";
            archives.push_back(a);
        }
        scene = std::make_unique<sScene>();
        units = sUnit::create<sUnit>();
        colour = new nDraw::Texture(kW, kH, 1, 1, 7, 2, 0, nullptr, nullptr);
        depth = new nDraw::Texture(kW, kH, 1, 1, 15, 5, 0, nullptr, nullptr);
        // The center's camera as the game flow makes it; the camera system
        // gives it the aspect of the center's 1280 x 720 viewport.
        views.start();
        camera = views.getCamera();
        ASSERT_NE(camera, nullptr);
        camera->mAspect = 1280.0f / 720.0f;
    }
    void TearDown() override {
        if (units) units->deleteAllUnits();
        units.reset();
        scene.reset();
        if (colour) colour->release();
        if (depth) depth->release();
        for (cResource* a : archives) a->release();
        GlRenderFixture::TearDown();
    }

    // One frame of viewport 0 through the center's camera, the target
    // cleared to grey first.
    Image drawFrame() {
        render->beginFrame();
        units->update();
        units->updatePassC();
        units->updatePassB();
        scene->update();
        auto draw = std::make_unique<cDraw>();
        draw->beginFrame(tags.data(), static_cast<u32>(tags.size()));
        draw->setRenderTarget(colour->getRenderTargetView(0), depth->getDepthStencilView(0), 0);
        const s32 viewport[4] = {0, 0, static_cast<s32>(kW), static_cast<s32>(kH)};
        camera->getViewMatrix(&view);
        camera->getProjectionMatrix(&projection);
        draw->setView(view, projection, viewport, 100.0f);
        draw->mSortWord = 0;
        const f32 grey[4] = {kGrey / 255.0f, kGrey / 255.0f, kGrey / 255.0f, 1.0f};
        draw->clear(0x3F, grey, 1.0f, 0);
        draw->mDrawModeAny = 1;
        draw->mView = 0;
        units->draw(draw.get());
        EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u) << "a draw found no program";
        const u32 n = draw->finish();
        render->endFrame();
        render->executeList(draw->getTags(), n);
        return readBack(colour->getHandle());
    }
    Image settle() {
        Image picture;
        for (int i = 0; i < 4; ++i) picture = drawFrame();
        EXPECT_TRUE(noDriverError());
        return picture;
    }
    void keep(const Image& picture, const char* name) {
        writePng(tree.root() + "/" + name, picture);
        if (const char* folder = std::getenv("QEL_SCREEN_SHOT")) writePng(std::string(folder) + "/" + name, picture);
    }
    // Where a point of the stage lands in the picture (row 0 at the top).
    void pixelOf(f32 x, f32 y, f32 z, u32* px, u32* py) const {
        const VxMatrix m = vxMul(view, projection);
        f32 c[4];
        for (int j = 0; j < 4; ++j) c[j] = x * m.m[0][j] + y * m.m[1][j] + z * m.m[2][j] + m.m[3][j];
        *px = static_cast<u32>((c[0] / c[3] + 1.0f) * 0.5f * kW);
        *py = static_cast<u32>((1.0f - c[1] / c[3]) * 0.5f * kH);
    }
    // The pixels other than the clear colour in a square round a point.
    u32 drawnNear(const Image& picture, f32 x, f32 y, f32 z, u32 half) const {
        u32 px = 0, py = 0, n = 0;
        pixelOf(x, y, z, &px, &py);
        for (u32 v = py > half ? py - half : 0; v < std::min(kH, py + half); ++v)
            for (u32 u = px > half ? px - half : 0; u < std::min(kW, px + half); ++u) {
                const u8* p = picture.at(u, v);
                n += p[0] != kGrey || p[1] != kGrey || p[2] != kGrey;
            }
        return n;
    }

    std::vector<cResource*> archives;
    std::unique_ptr<sScene> scene;
    std::unique_ptr<sUnit> units;
    nDraw::Texture* colour = nullptr;
    nDraw::Texture* depth = nullptr;
    nQelCenter::cQelViewControl views;
    uCamera* camera = nullptr;
    VxMatrix view = vxIdentity(), projection = vxIdentity();
    std::vector<nDraw::CommandTag> tags = std::vector<nDraw::CommandTag>(4096);
};

// The wheel's eighteen pockets, every twenty degrees at radius 55, and the
// stage's character at radius 75 beside pocket 0: each covers a patch of
// the picture a player can see, and the wheel's hub stays clear.
TEST_F(CenterStageGl, ThePocketsAndTheStageCharacterStandRoundTheWheel) {
    cQelRoulette roulette;
    ASSERT_TRUE(roulette.init());
    ASSERT_NE(roulette.getPocket(0), nullptr);
    auto* chara = new uQelCenterMainTobin();
    chara->setDrawView(1);
    ASSERT_TRUE(units->addUnit(cQelCenterMain::kMoveLineModel, chara, cQelCenterMain::kGroup));
    const Image picture = settle();
    keep(picture, "center_wheel.png");
    const f32 z = roulette.getPocket(0)->mPos.z;
    for (u32 i = 0; i < cQelRoulette::kPockets; i += 3) {
        const f32 a = static_cast<f32>(i) * 20.0f * kVxDegToRad;
        EXPECT_GT(drawnNear(picture, 55.0f * std::cos(a), 55.0f * std::sin(a), z, 6), 100u) << "pocket " << i;
    }
    EXPECT_EQ(drawnNear(picture, 0.0f, 0.0f, z, 20), 0u) << "the hub";
    // The character stands at radius 75 and reaches in towards the wheel.
    EXPECT_GT(drawnNear(picture, 70.0f, 0.0f, chara->mPos.z, 8), 100u) << "the stage character";
    roulette.end();
}

}  // namespace center_stage_gl
}  // namespace glrender
