// The center's normal game drawn on OpenGL (llvmpipe, headless) with the
// built content, through the center's own camera (the view control's
// orthographic camera, 165 units high): the roulette's pockets round the
// wheel and the main stage's character outside them stand where the camera
// shows them, at a size that can be seen; the ball goes from the stack
// through the lifter and round the track into its pocket, and the cover
// hides the lucky pockets until it is raised. QEL_SCREEN_SHOT=<folder>
// keeps the pictures; the ball in its pocket is compared with its reference
// (QEL_GPU_REGENERATE=1 writes it). Skips where EGL offers no 4.5 context.

#include <cmath>
#include <cstdlib>
#include <cstring>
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
#include "game/center/roulette/uQelRouletteField.h"
#include "game/center/roulette/uQelRoulettePocket.h"
#include "game/center/screens/cQelViewControl.h"
#include "game/center/stage/cQelCenterMain.h"
#include "game/center/stage/uQelCenterMainChara.h"
#include "testing/GlRenderFixture.h"
#include "testing/PngImage.h"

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
    // Frames of the units alone, undrawn.
    void step(u32 frames) {
        for (u32 i = 0; i < frames; ++i) {
            units->update();
            units->updatePassC();
            units->updatePassB();
        }
    }
    // The pixels that differ between two pictures in a square round a
    // point of the stage.
    u32 changedNear(const Image& a, const Image& b, f32 x, f32 y, f32 z, u32 half) const {
        u32 px = 0, py = 0, n = 0;
        pixelOf(x, y, z, &px, &py);
        for (u32 v = py > half ? py - half : 0; v < std::min(kH, py + half); ++v)
            for (u32 u = px > half ? px - half : 0; u < std::min(kW, px + half); ++u)
                n += std::memcmp(a.at(u, v), b.at(u, v), 3) != 0;
        return n;
    }
    Image settle() {
        Image picture;
        for (int i = 0; i < 4; ++i) picture = drawFrame();
        EXPECT_TRUE(noDriverError());
        return picture;
    }
    void keepFile(const Image& picture, const char* name) {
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
    keepFile(picture, "center_wheel.png");
    const f32 z = roulette.getPocket(0)->mPos.z;
    for (u32 i = 0; i < cQelRoulette::kPockets; i += 3) {
        const f32 a = static_cast<f32>(i) * 20.0f * kVxDegToRad;
        EXPECT_GT(drawnNear(picture, 55.0f * std::cos(a), 55.0f * std::sin(a), z, 6), 100u) << "pocket " << i;
    }
    // The turntable's hub and the lucky pockets' cover fill the ring.
    EXPECT_EQ(drawnNear(picture, 0.0f, 0.0f, z, 20), 40u * 40u) << "the hub";
    // The character stands at radius 75 and reaches in towards the wheel.
    EXPECT_GT(drawnNear(picture, 70.0f, 0.0f, chara->mPos.z, 8), 100u) << "the stage character";
    roulette.end();
}

// The field as its devices tell it, the wheel still: one ball launched of
// five wanted rises in the lifter over the stack, rolls round the track,
// and once the devices say it lies in pocket 4 it settles there; the
// stack holds the balls still wanted. Each stage shows where the field
// says the ball is, against the same stage without it.
TEST_F(CenterStageGl, TheBallRisesRollsRoundAndLiesInItsPocket) {
    cQelRoulette roulette;
    ASSERT_TRUE(roulette.init());
    uQelRouletteField* field = roulette.getField();
    ASSERT_NE(field, nullptr);
    field->mReadDevices = false;
    uQelRouletteField::Devices& devices = field->mDevices;
    devices.mLaunchTarget = 5;
    const Image empty = settle();
    const f32 z = uQelRouletteField::kBallZ;
    EXPECT_EQ(field->mShownStack, 5u + uQelRouletteField::kStackReserve);

    devices.mLaunched = 1;
    step(uQelRouletteField::kLiftFrames / 2);
    const uQelRouletteField::Ball& ball = field->mBall[0];
    ASSERT_EQ(ball.mWay, uQelRouletteField::Way::Lift);
    EXPECT_EQ(field->mShownStack, 4u + uQelRouletteField::kStackReserve);
    Image picture = settle();
    keepFile(picture, "center_ball_lift.png");
    EXPECT_NEAR(ball.mX, uQelRouletteField::kStackX, 0.01f);
    EXPECT_GT(ball.mY, uQelRouletteField::kStackFoot);
    EXPECT_GT(changedNear(empty, picture, ball.mX, ball.mY, z, 6), 40u) << "the ball in the lifter";

    step(uQelRouletteField::kLiftFrames + uQelRouletteField::kRailFrames);
    ASSERT_EQ(ball.mWay, uQelRouletteField::Way::Track);
    picture = settle();
    keepFile(picture, "center_ball_track.png");
    EXPECT_NEAR(std::hypot(ball.mX, ball.mY), uQelRouletteField::kTrackRadius, 0.01f);
    EXPECT_GT(changedNear(empty, picture, ball.mX, ball.mY, z, 6), 40u) << "the ball on the track";

    devices.mInPockets = 1;
    devices.mPocket[0] = 4;
    step(uQelRouletteField::kSettleFrames + 1);
    ASSERT_EQ(ball.mWay, uQelRouletteField::Way::InPocket);
    picture = settle();
    keepFile(picture, "center_ball_pocket.png");
    f32 px = 0.0f, py = 0.0f;
    uQelRouletteField::pocketPlace(4, 0.0f, &px, &py);
    EXPECT_NEAR(ball.mX, px, 0.01f);
    EXPECT_NEAR(ball.mY, py, 0.01f);
    EXPECT_GT(changedNear(empty, picture, px, py, z, 6), 40u) << "the ball in pocket 4";
    EXPECT_TRUE(testing_image::matchesReference("center_ball_pocket", picture, 6, kW * kH / 200));
    roulette.end();
}

// Balls the devices put in the same pocket lie side by side, and a ball in
// a lucky pocket lies on the hub, turning with the wheel.
TEST_F(CenterStageGl, BallsInOnePocketLieSideBySideAndLuckyOnesOnTheHub) {
    cQelRoulette roulette;
    ASSERT_TRUE(roulette.init());
    uQelRouletteField* field = roulette.getField();
    ASSERT_NE(field, nullptr);
    field->mReadDevices = false;
    uQelRouletteField::Devices& devices = field->mDevices;
    devices.mWheelAngle = 0.5f;
    devices.mLaunched = devices.mInPockets = 3;
    devices.mPocket[0] = devices.mPocket[1] = 7;
    devices.mPocket[2] = 19;
    step(1);
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(field->mBall[i].mWay, uQelRouletteField::Way::InPocket) << i;
    const f32 apart = std::hypot(field->mBall[0].mX - field->mBall[1].mX, field->mBall[0].mY - field->mBall[1].mY);
    EXPECT_GE(apart, 2.0f * uQelRouletteField::kBallRadius - 0.01f);
    f32 lx = 0.0f, ly = 0.0f;
    uQelRouletteField::pocketPlace(19, 0.5f, &lx, &ly);
    EXPECT_NEAR(std::hypot(lx, ly), uQelRouletteField::kLuckyRadius, 0.01f);
    EXPECT_NEAR(field->mBall[2].mX, lx, 0.01f);
    EXPECT_NEAR(field->mBall[2].mY, ly, 0.01f);
    // A new game (no ball launched) takes every ball back to the stack.
    devices.mLaunched = devices.mInPockets = 0;
    step(1);
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(field->mBall[i].mWay, uQelRouletteField::Way::Stack) << i;
    roulette.end();
}

// The cover hides the lucky pockets while it is down; raised, they show.
TEST_F(CenterStageGl, TheCoverHidesTheLuckyPocketsUntilRaised) {
    cQelRoulette roulette;
    ASSERT_TRUE(roulette.init());
    uQelRouletteField* field = roulette.getField();
    ASSERT_NE(field, nullptr);
    field->mReadDevices = false;
    const Image covered = settle();
    field->mDevices.mCoverRaised = true;
    const Image open = settle();
    keepFile(open, "center_lucky_open.png");
    const f32 z = uQelRouletteField::kBallZ;
    for (s32 k = 18; k < 21; ++k) {
        f32 x = 0.0f, y = 0.0f;
        uQelRouletteField::pocketPlace(k, 0.0f, &x, &y);
        EXPECT_GT(changedNear(covered, open, x, y, z, 6), 60u) << "lucky pocket " << k;
    }
    roulette.end();
}

}  // namespace center_stage_gl
}  // namespace glrender
