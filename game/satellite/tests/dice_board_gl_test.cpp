// The dice board as a seat's dice view shows it, drawn on OpenGL (llvmpipe,
// headless) with the built content: the game loaded at a square of the
// first area, through the camera the seat renders with (1280 x 552), the
// squares round the piece, the piece on its square, then the die thrown
// above it. QEL_SCREEN_SHOT=<folder> keeps the pictures; each is compared
// with its reference (QEL_GPU_REGENERATE=1 writes them). Skips where EGL
// offers no 4.5 context.

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/rArchive.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/scene/sScene.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uCamera.h"
#include "engine/scene/uCoord.h"
#include "game/satellite/dice/QelDiceSeat.h"
#include "game/satellite/dice/cQelDiceCamera.h"
#include "game/satellite/dice/cQelDiceCourse.h"
#include "game/satellite/dice/cQelDiceGame.h"
#include "game/satellite/dice/uQelDiceDice.h"
#include "game/satellite/dice/uQelDiceMobTobin.h"
#include "game/satellite/records/cQelPayoutGames.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "testing/GlRenderFixture.h"

namespace glrender {
namespace dice_board {

// The seat's dice view.
constexpr u32 kW = 1280, kH = 552;
// The colour the target is cleared to: what nothing drawn leaves.
constexpr int kClear = 0;
// At most this many frames for a step of the turn to come.
constexpr u32 kLimit = 600;

// The piece as the board has it, without sounds or screens (they need the
// sound and GUI systems, which these pictures leave out).
class BoardPiece : public uQelDiceMobTobin {
protected:
    void playSound(u32) override {}
    void requestVoice(s32) override {}
    cUnit* createScreen(eScreen) override { return nullptr; }
};

// The game with its archives loaded beforehand by the test, no sound, no
// wipes.
class BoardGame : public cQelDiceGame {
public:
    using cQelDiceGame::cQelDiceGame;

protected:
    cQelPayoutDicegame* createPayout() override { return new cQelPayoutDicegame(); }
    cQelSoundDicegame* createSound() override { return nullptr; }
    uQelDiceMobTobin* createPiece() override {
        auto* p = new BoardPiece();
        p->setup(QelDiceSeat::viewOf(mStation), mStation, getCamera(), getActionControl(), nullptr, nullptr);
        sUnit::getInstance()->addUnit(12, p, QelDiceSeat::groupsOf(mStation));
        return p;
    }
    cQelArchive* requestArchiveList(const char*) override { return nullptr; }
    uQelWipeBase* createWipe(s32, bool) override { return nullptr; }
    void uncover() override {}
};

class DiceBoardGl : public GlRenderFixture {
protected:
    void SetUp() override {
        GlRenderFixture::SetUp();
        if (IsSkipped()) return;
        make();
        ASSERT_FALSE(HasFatalFailure());
        for (const char* path : {"arch\\st\\mini_select", "arch\\st\\chr_pc", "arch\\st\\dice_cmn",
                                 "arch\\st\\dice_fortress", "arch\\st\\dice_map1_area1", "arch\\st\\dice_map1_area2",
                                 "arch\\st\\dice_map1_area3", "arch\\st\\dice_map1_area4"}) {
            cResource* a = resources->getResource(&rArchive::DTI, path, sResource::REQ_LOAD_NOW);
            ASSERT_NE(a, nullptr) << path << " is not built";
            archives.push_back(a);
        }
        QelDiceSeat::setOverride(&seat, &seat);
        scene = std::make_unique<sScene>();
        units = sUnit::create<sUnit>();
        colour = new nDraw::Texture(kW, kH, 1, 1, 7, 2, 0, nullptr, nullptr);
        depth = new nDraw::Texture(kW, kH, 1, 1, 15, 5, 0, nullptr, nullptr);
    }
    void TearDown() override {
        game.reset();
        if (units) units->deleteAllUnits();
        units.reset();
        scene.reset();
        QelDiceSeat::setOverride(nullptr, nullptr);
        if (colour) colour->release();
        if (depth) depth->release();
        for (cResource* a : archives) a->release();
        GlRenderFixture::TearDown();
    }

    // The game of station 0 loaded at the square and shown.
    bool load(s32 square) {
        seat.setBoardPosition(static_cast<u8>(square));
        game = std::make_unique<BoardGame>(0);
        for (u32 n = 0; n < kLimit; ++n) {
            if (game->init()) return true;
            step();
        }
        return false;
    }
    void step() {
        units->update();
        units->updatePassC();
        units->updatePassB();
        scene->update();
    }
    // One frame of the game, then the seat's view through the camera that
    // renders it, the target cleared first.
    Image drawFrame() {
        render->beginFrame();
        if (game) game->update();
        step();
        auto draw = std::make_unique<cDraw>();
        draw->beginFrame(tags.data(), static_cast<u32>(tags.size()));
        draw->setRenderTarget(colour->getRenderTargetView(0), depth->getDepthStencilView(0), 0);
        const s32 viewport[4] = {0, 0, static_cast<s32>(kW), static_cast<s32>(kH)};
        cUnit* current = game && game->getCamera() ? game->getCamera()->getCurrent() : nullptr;
        auto* camera = current ? current->as<uCamera>() : nullptr;
        if (camera) {
            camera->mAspect = static_cast<f32>(kW) / kH;
            camera->getViewMatrix(&view);
            camera->getProjectionMatrix(&projection);
        }
        draw->setView(view, projection, viewport, 100.0f);
        draw->mSortWord = 0;
        const f32 clear[4] = {kClear / 255.0f, kClear / 255.0f, kClear / 255.0f, 1.0f};
        draw->clear(0x3F, clear, 1.0f, 0);
        draw->mDrawModeAny = 1;
        draw->mView = 0;  // view bit 1: station 0's
        units->draw(draw.get());
        EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u) << "a draw found no program";
        const u32 n = draw->finish();
        render->endFrame();
        render->executeList(draw->getTags(), n);
        return readBack(colour->getHandle());
    }
    template <class F>
    bool drawUntil(F done, Image& picture) {
        for (u32 f = 0; f < kLimit; ++f) {
            picture = drawFrame();
            if (done()) return true;
        }
        return false;
    }
    // Where a point of the board lands in the picture (row 0 at the top);
    // false behind the camera.
    bool pixelOf(const VxVector4& p, s32* px, s32* py) const {
        const VxMatrix m = vxMul(view, projection);
        f32 c[4];
        for (int j = 0; j < 4; ++j) c[j] = p.x * m.m[0][j] + p.y * m.m[1][j] + p.z * m.m[2][j] + m.m[3][j];
        if (c[3] <= 0.0f) return false;
        *px = static_cast<s32>((c[0] / c[3] + 1.0f) * 0.5f * kW);
        *py = static_cast<s32>((1.0f - c[1] / c[3]) * 0.5f * kH);
        return true;
    }
    // The pixels in a square round a point that `take` takes.
    template <class F>
    u32 countNear(const Image& picture, const VxVector4& p, s32 half, F take) const {
        s32 px = 0, py = 0;
        if (!pixelOf(p, &px, &py)) return 0;
        u32 n = 0;
        for (s32 y = std::max(0, py - half); y < std::min<s32>(kH, py + half); ++y)
            for (s32 x = std::max(0, px - half); x < std::min<s32>(kW, px + half); ++x)
                n += take(picture.at(static_cast<u32>(x), static_cast<u32>(y)), x, y);
        return n;
    }
    // The share of the picture other than the clear colour, in percent.
    static u32 coveredPercent(const Image& picture) {
        u64 n = 0;
        for (u32 y = 0; y < picture.height; ++y)
            for (u32 x = 0; x < picture.width; ++x) {
                const u8* c = picture.at(x, y);
                n += c[0] != kClear || c[1] != kClear || c[2] != kClear;
            }
        return static_cast<u32>(n * 100 / (static_cast<u64>(picture.width) * picture.height));
    }

    cQelDataSatellite seat;
    std::unique_ptr<BoardGame> game;
    std::vector<cResource*> archives;
    std::unique_ptr<sScene> scene;
    std::unique_ptr<sUnit> units;
    nDraw::Texture* colour = nullptr;
    nDraw::Texture* depth = nullptr;
    VxMatrix view = vxIdentity(), projection = vxIdentity();
    std::vector<nDraw::CommandTag> tags = std::vector<nDraw::CommandTag>(8192);
};

// Where the piece and the die stand: a point at the middle of their
// models, which stand on their root joints (the die hangs on its middle).
VxVector4 middleOf(cUnit* unit, f32 up) {
    uCoord* c = unit ? unit->as<uCoord>() : nullptr;
    const VxMatrix* m = c ? c->getWorldMatrix(-1) : nullptr;
    return m ? vxVector(m->m[3][0], m->m[3][1] + up, m->m[3][2]) : vxVector(0, 0, 0);
}

// The piece's blue coat, a square's pale face.
bool coat(const u8* c) { return c[0] < 90 && c[2] > 90 && c[2] > c[0] + 40; }
bool squareFace(const u8* c) { return c[0] > 190 && c[1] > 180 && c[2] < 170; }

// A turn as the seat sees it: the piece on its square of the first area
// with the squares ahead of it on a field (nothing of the view left at the
// clear colour), the die thrown above it, then the piece on the square the
// count took it to.
TEST_F(DiceBoardGl, TheBoardThePieceAndTheThrownDieShowInTheSeatsView) {
    ASSERT_TRUE(load(3));
    uQelDiceMobTobin* piece = game->getPiece();
    ASSERT_NE(piece, nullptr);
    const cQelDiceCourse* course = piece->getCourse();
    ASSERT_NE(course, nullptr);
    Image idle;
    for (int f = 0; f < 30; ++f) idle = drawFrame();
    EXPECT_TRUE(noDriverError());
    EXPECT_GT(coveredPercent(idle), 97u) << "the board and its field fill the view";
    auto ofCoat = [](const u8* c, s32, s32) { return coat(c) ? 1u : 0u; };
    auto ofFace = [](const u8* c, s32, s32) { return squareFace(c) ? 1u : 0u; };
    EXPECT_GT(countNear(idle, middleOf(piece, 8), 12, ofCoat), 200u) << "the piece on its square";
    for (s32 ahead = 4; ahead <= 5; ++ahead)
        EXPECT_GT(countNear(idle, course->getPosition(ahead), 8, ofFace), 100u) << "square " << ahead;
    expectReference("dice_board_idle", idle);

    // The die rolls above the piece until the piece jumps and hits it.
    ASSERT_TRUE(piece->request(uQelDiceMobTobin::REQUEST_THROW, 4));
    Image picture;
    ASSERT_TRUE(drawUntil([&] { return piece->getDie() != nullptr; }, picture));
    for (int f = 0; f < 8; ++f) picture = drawFrame();
    ASSERT_NE(piece->getDie(), nullptr);
    auto changed = [&](const u8* c, s32 x, s32 y) {
        const u8* before = idle.at(static_cast<u32>(x), static_cast<u32>(y));
        return std::abs(c[0] - before[0]) + std::abs(c[1] - before[1]) + std::abs(c[2] - before[2]) > 60 ? 1u : 0u;
    };
    EXPECT_GT(countNear(picture, middleOf(piece->getDie(), 0), 10, changed), 150u) << "the die above the piece";
    expectReference("dice_board_throw", picture);

    ASSERT_TRUE(drawUntil([&] { return piece->getSquare() == 7 && piece->isIdle(); }, picture));
    for (int f = 0; f < 30; ++f) picture = drawFrame();
    EXPECT_EQ(piece->getDie(), nullptr) << "the die has gone once the piece walks";
    EXPECT_GT(countNear(picture, middleOf(piece, 8), 12, ofCoat), 200u) << "the piece on the square it walked to";
    expectReference("dice_board_moved", picture);
}

// Wherever the piece stands, the squares round it and their field fill the
// seat's view: the plain squares' patches of meadow round the path and the
// wide field of the lucky and fortress squares reach its edges, the
// farthest square from either included.
TEST_F(DiceBoardGl, TheFieldFillsTheViewOnEverySquare) {
    for (s32 square : {3, 17, 29, 41, 55, 67, 80, 93}) {
        ASSERT_TRUE(load(square)) << "square " << square;
        Image picture;
        for (int f = 0; f < 20; ++f) picture = drawFrame();
        EXPECT_GT(coveredPercent(picture), 97u) << "square " << square;
        if (square == 41) keep(picture, "dice_board_square41");
        game.reset();
        units->deleteAllUnits();
    }
}

}  // namespace dice_board
}  // namespace glrender
