// The minigames' fields as a seat's minigame view shows them, drawn on
// OpenGL (llvmpipe, headless) with the built content: each game made as
// the slot's factory makes it, over the seat of the test, its bet time
// played and its play started; then its scene through the camera the game
// gives its viewport, and its screens over it. QEL_SCREEN_SHOT=<folder>
// keeps the pictures; each is compared with its reference
// (QEL_GPU_REGENERATE=1 writes them). Skips where EGL offers no 4.5
// context.

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/VxRandom.h"
#include "engine/core/rArchive.h"
#include "engine/gui/sGUI.h"
#include "engine/gui/uGUI.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/primitive/sPrimitive.h"
#include "engine/render/scene/sScene.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uCamera.h"
#include "game/common/rQelPayoutMinigame.h"
#include "game/satellite/minigames/cQelMiniGame3.h"
#include "game/satellite/minigames/cQelMiniGame3UI.h"
#include "game/satellite/minigames/cQelMinigame1.h"
#include "game/satellite/minigames/cQelMinigame1UI.h"
#include "game/satellite/minigames/cQelMinigame2.h"
#include "game/satellite/minigames/cQelMinigame2UI.h"
#include "game/satellite/minigames/cQelMinigame4.h"
#include "game/satellite/minigames/cQelMinigame4UI.h"
#include "game/satellite/minigames/cQelMinigame5.h"
#include "game/satellite/minigames/cQelMinigame5UI.h"
#include "game/satellite/minigames/cQelMinigame6.h"
#include "game/satellite/minigames/cQelMinigame6UI.h"
#include "game/satellite/minigames/cQelMinigameObject.h"
#include "game/satellite/records/cQelPayoutBase.h"
#include "game/satellite/records/cQelPayoutMinigame6.h"
#include "game/satellite/records/cQelPayoutMinigames.h"
#include "game/satellite/records/cQelPayoutSatellite.h"
#include "game/satellite/screens/cQelViewControl.h"
#include "game/satellite/tests/MinigameTestSupport.h"
#include "game/satellite/tests/PayoutTestSupport.h"
#include "testing/GlRenderFixture.h"

namespace glrender {
namespace minigame_fields {

// The seat's minigame view.
constexpr u32 kW = 768, kH = 512;
// The slot the games play in: station 0's unit slot 1.
constexpr s32 kStation = 0, kSlot = 1;

// A game as the slot's factory makes it, settling into the test's seat.
template <class Base, class Payout, class Table, s32 Station = kStation, s32 Slot = kSlot>
class OnSeat : public Base {
public:
    explicit OnSeat(cQelDataSatellite* seat) : Base(Station, Slot), mpTestSeat(seat) {}
    Payout* createPayout() override {
        auto* p = new Payout();
        Table table;
        p->setupWith(Station, Slot, table, false, 1000, 0);
        p->setSeatData(mpTestSeat);
        return p;
    }
    cQelDataSatellite* getSeat() const override { return mpTestSeat; }
    cQelDataSatellite* mpTestSeat;
};
using Minigame1 = OnSeat<cQelMinigame1, cQelPayoutMinigame1, rQelPayoutMinigame1>;
using Minigame2 = OnSeat<cQelMinigame2, cQelPayoutMinigame2, rQelPayoutMinigame2>;
using Minigame3 = OnSeat<cQelMiniGame3, cQelPayoutMinigame3, rQelPayoutMinigame3>;
using Minigame4 = OnSeat<cQelMinigame4, cQelPayoutMinigame4, rQelPayoutMinigame4>;
using Minigame5 = OnSeat<cQelMinigame5, cQelPayoutMinigame5, rQelPayoutMinigame5>;
using Minigame6 = OnSeat<cQelMinigame6, cQelPayoutMinigame6, rQelPayoutMinigame6>;

class MinigameFieldsGl : public GlRenderFixture {
protected:
    void SetUp() override {
        GlRenderFixture::SetUp();
        if (IsSkipped()) return;
        make(hdrMode());
        ASSERT_FALSE(HasFatalFailure());
        gui = new sGUI(sGUI::Values{4096, 0xC0000, 0x10000, 1});
        cameras = new sCamera;
        for (const char* path : {"arch\\st\\system", "arch\\st\\mini_select", "arch\\st\\payout", "arch\\st\\wipe",
                                 "arch\\st\\cmn_notice", "arch\\st\\cmn_cockpit", "arch\\st\\cmn_attendant",
                                 "arch\\st\\game_control", "arch\\st\\chr_pc", "arch\\st\\mini_cmn"}) {
            cResource* a = resources->getResource(&rArchive::DTI, path, sResource::REQ_LOAD_NOW);
            ASSERT_NE(a, nullptr) << path << " is not built";
            archives.push_back(a);
        }
        scene = std::make_unique<sScene>();
        units = sUnit::create<sUnit>();
        colour = new nDraw::Texture(kW, kH, 1, 1, 7, 2, 0, nullptr, nullptr);
        depth = new nDraw::Texture(kW, kH, 1, 1, 15, 5, 0, nullptr, nullptr);
        mData.mSeat->addCredit(1000);
        // The games draw their cards and fields at random: the same draws in
        // every run, whatever ran before.
        std::srand(1);
        gRandom.seed(1);
        cQelPayoutBase::sRandom.seed(1);
    }
    // The render system's HDR mode (the program's is 1).
    virtual u32 hdrMode() const { return 0; }

    void TearDown() override {
        if (release) release();
        if (units) units->deleteAllUnits();
        units.reset();
        scene.reset();
        if (colour) colour->release();
        if (depth) depth->release();
        delete cameras;
        delete gui;
        for (cResource* a : archives) a->release();
        archives.clear();
        GlRenderFixture::TearDown();
    }
    void loadArchive(const char* path) {
        cResource* a = resources->getResource(&rArchive::DTI, path, sResource::REQ_LOAD_NOW);
        ASSERT_NE(a, nullptr) << path << " is not built";
        archives.push_back(a);
    }

    // The screens shown hidden for a picture of the scene alone; the caller
    // shows them again once it is drawn.
    std::vector<cUnit*> hideScreens() {
        std::vector<cUnit*> hidden;
        for (u32 l = 0; l < units->getLineCount(); ++l)
            for (cUnit* u = units->getLine(l)->getTop(); u; u = u->getNext())
                if (u->isKindOf(&uGUI::DTI) && (u->getFlags() & cUnit::FLAG_DISPLAY)) {
                    u->setDisplaySwitch(false);
                    hidden.push_back(u);
                }
        return hidden;
    }

    // One frame of the game, then its scene through its viewport's camera
    // and its screens over it.
    Image drawFrame(bool sceneOnly = false) {
        if (stationFrame) return stationFrame(sceneOnly);
        render->beginFrame();
        gui->beginFrame();
        if (step) step();
        units->update();
        units->updatePassC();
        units->updatePassB();
        scene->update();
        const std::vector<cUnit*> hidden = sceneOnly ? hideScreens() : std::vector<cUnit*>{};
        auto draw = std::make_unique<cDraw>();
        draw->beginFrame(tags.data(), static_cast<u32>(tags.size()));
        draw->setRenderTarget(colour->getRenderTargetView(0), depth->getDepthStencilView(0), 0);
        const s32 viewport[4] = {0, 0, static_cast<s32>(kW), static_cast<s32>(kH)};
        VxMatrix view = vxIdentity(), projection = vxIdentity();
        if (uCamera* camera = cameras->getViewportCamera(2 + kSlot)) {
            camera->mAspect = static_cast<f32>(kW) / kH;
            camera->getViewMatrix(&view);
            camera->getProjectionMatrix(&projection);
        }
        draw->setView(view, projection, viewport, 100.0f);
        draw->mSortWord = 0;
        const f32 black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        draw->clear(0x3F, black, 1.0f, 0);
        draw->setTargetSize(kW, kH);
        draw->setViewport(0, 0, 0, kW, kH);
        draw->setViewportCount(1);
        draw->mDrawModeAny = 1;
        draw->mView = 3;  // the slot's view bit (0x4 << 1)
        units->draw(draw.get());
        EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u) << "a draw found no program";
        const u32 n = draw->finish();
        for (cUnit* u : hidden) u->setDisplaySwitch(true);
        gui->endFrame();
        render->endFrame();
        render->executeList(draw->getTags(), n);
        return readBack(colour->getHandle());
    }
    // The frame with the screens left out: the scene alone, to see what its
    // panels cover.
    Image drawScene() { return drawFrame(true); }
    template <class F>
    bool drawUntil(F done, Image& picture, u32 limit = 3000) {
        for (u32 f = 0; f < limit; ++f) {
            picture = drawFrame();
            if (done()) return true;
        }
        return false;
    }
    // The share of the picture that is not black, in percent.
    static u32 coveredPercent(const Image& picture) {
        u64 n = 0;
        for (u32 y = 0; y < picture.height; ++y)
            for (u32 x = 0; x < picture.width; ++x) {
                const u8* c = picture.at(x, y);
                n += c[0] > 8 || c[1] > 8 || c[2] > 8;
            }
        return static_cast<u32>(n * 100 / (static_cast<u64>(picture.width) * picture.height));
    }
    // The game the test plays: stepped before each frame, released and
    // deleted at the end.
    template <class G>
    G* own(G* game) {
        step = [game] { game->update(); };
        release = [this, game] {
            game->release();
            step = nullptr;
            units->update();
            delete game;
        };
        return game;
    }
    // A game's request asked and run until the game is idle again.
    template <class G>
    bool run(G& game, s32 request, Image& picture, u32 limit = 3000) {
        if (!game.requestStep(request)) return false;
        return drawUntil([&] { return game.getState() == 0; }, picture, limit);
    }
    // Bet time with a stake on the slot, then play started.
    template <class G>
    bool betAndStart(G& game, Image& picture) {
        if (!game.requestStep(2)) return false;
        for (int f = 0; f < 20; ++f) picture = drawFrame();
        if (!mData.mSeat->addUnitBet(kSlot, 20)) return false;
        for (int f = 0; f < 20; ++f) picture = drawFrame();
        game.setBetClosed();
        if (!drawUntil([&] { return game.getState() == 0; }, picture, 600)) return false;
        return run(game, 4, picture);
    }

    // The game of the archive made, its bet time played and its play
    // started, then `frames` frames more: the picture of its play.
    template <class G>
    Image playOf(const char* archive, u32 frames = 30) {
        loadArchive(archive);
        G* game = own(new G(mData.mSeat.get()));
        EXPECT_TRUE(game->init());
        if (game->getUI()) game->getUI()->setSeatData(mData.mSeat.get(), &mData.mCommon);
        Image picture;
        EXPECT_TRUE(betAndStart(*game, picture));
        for (u32 f = 0; f < frames; ++f) picture = drawFrame();
        EXPECT_TRUE(noDriverError());
        return picture;
    }

    sGUI* gui = nullptr;
    sCamera* cameras = nullptr;
    std::vector<cResource*> archives;
    std::unique_ptr<sScene> scene;
    std::unique_ptr<sUnit> units;
    nDraw::Texture* colour = nullptr;
    nDraw::Texture* depth = nullptr;
    std::vector<nDraw::CommandTag> tags = std::vector<nDraw::CommandTag>(16384);
    PayoutNoLink mLink;
    cQelPayoutSatellite mPayoutSystem{&mLink};
    MinigameSeat mData;
    std::function<void()> step;
    std::function<void()> release;
    // Set, a frame is drawn by it instead.
    std::function<Image(bool)> stationFrame;
};

// Minigame 1: its backdrop by day with the dark board the field of balls
// falls on, and the characters beside it.
TEST_F(MinigameFieldsGl, Minigame1ShowsItsBoardOverItsBackdrop) {
    keep(playOf<Minigame1>("arch\\st\\minigame1"), "minigame1_play");
    const Image scene = drawScene();
    EXPECT_GT(coveredPercent(scene), 97u) << "the backdrop fills the view";
    // The board under the field (220-548 x 110-438 of the view) is dark.
    const u8* board = scene.at(384, 274);
    EXPECT_LT(board[0] + board[1], 120) << "the board behind the balls";
    expectReference("minigame1_scene", scene);
}

// Minigame 2: the three by three balls of the card, each with its roll
// number as pips, on the card board over the backdrop.
TEST_F(MinigameFieldsGl, Minigame2ShowsItsCardOfBalls) {
    keep(playOf<Minigame2>("arch\\st\\minigame2"), "minigame2_play");
    const Image scene = drawScene();
    EXPECT_GT(coveredPercent(scene), 97u) << "the backdrop fills the view";
    // Each cell's ball stands where the card's grid puts it (the cells 109
    // pixels apart round the middle of the card): its pale face, between
    // its pips and its ring.
    for (s32 row = -1; row <= 1; ++row)
        for (s32 column = -1; column <= 1; ++column) {
            const u8* c = scene.at(static_cast<u32>(384 - 24 + 109 * column), static_cast<u32>(256 + 109 * row));
            EXPECT_GT(c[0] + c[1], 300) << "the ball of the cell at " << column << "," << row;
        }
    expectReference("minigame2_scene", scene);
}

// Minigame 3: the four anglers on their pier over the pond, their floats
// out on the water, the far bank and the sky beyond.
TEST_F(MinigameFieldsGl, Minigame3ShowsTheAnglersOverThePond) {
    keep(playOf<Minigame3>("arch\\st\\minigame3"), "minigame3_play");
    const Image scene = drawScene();
    EXPECT_GT(coveredPercent(scene), 97u) << "the pond and the sky fill the view";
    // The water across the middle of the view.
    u32 water = 0;
    for (u32 x = 0; x < kW; x += 8) {
        const u8* c = scene.at(x, 260);
        water += c[0] < 80 && c[1] > 90 && c[1] < 150;
    }
    EXPECT_GT(water, kW / 8 / 2) << "the water";
    expectReference("minigame3_scene", scene);
}
// Minigame 4: the four by four field of tiles in the desert, the switches
// beside it and the characters waiting behind, from the camera over the
// whole field.
TEST_F(MinigameFieldsGl, Minigame4ShowsItsFieldInTheDesert) {
    keep(playOf<Minigame4>("arch\\st\\minigame4"), "minigame4_play");
    const Image scene = drawScene();
    EXPECT_GT(coveredPercent(scene), 97u) << "the desert fills the view";
    // The field's tiles, pale sand stone, round the middle of the view.
    u32 tiles = 0;
    for (u32 y = 180; y < 380; y += 4)
        for (u32 x = 200; x < 560; x += 4) {
            const u8* c = scene.at(x, y);
            tiles += c[0] > 190 && c[1] > 150 && c[2] < 160;
        }
    EXPECT_GT(tiles, 2000u) << "the tiles of the field";
    expectReference("minigame4_scene", scene);
}

// Minigame 5: the four doors in the wall of the room, the floor before
// them.
TEST_F(MinigameFieldsGl, Minigame5ShowsItsFourDoors) {
    keep(playOf<Minigame5>("arch\\st\\minigame5"), "minigame5_play");
    const Image scene = drawScene();
    EXPECT_GT(coveredPercent(scene), 97u) << "the room fills the view";
    // Each door's panel, 48 units apart, across the middle of the view.
    for (u32 x : {232u, 334u, 436u, 538u}) {
        const u8* c = scene.at(x, 270);
        EXPECT_GT(c[0], c[1] + 40) << "the door at " << x << ": " << int(c[0]) << "," << int(c[1]) << "," << int(c[2]);
    }
    expectReference("minigame5_scene", scene);
}

// Minigame 6: the four characters on their clouds in the sky, each lane's
// stack of balloons over them.
TEST_F(MinigameFieldsGl, Minigame6ShowsTheLanesAndTheirBalloons) {
    loadArchive("arch\\st\\minigame6");
    Minigame6* game = own(new Minigame6(mData.mSeat.get()));
    ASSERT_TRUE(game->init());
    game->getUI()->setSeatData(mData.mSeat.get(), &mData.mCommon);
    Image picture;
    ASSERT_TRUE(betAndStart(*game, picture));
    // Stacks of every kind: a rainbow, a fever, gold and plain balloons.
    const s32 stacks[12] = {3, 2, 1, 2, 2, 2, 4, 1, 2, 2, 1, 2};
    for (s32 i = 0; i < 12; ++i) game->getPayout()->mStack[i] = stacks[i];
    game->buildStacks();
    for (int f = 0; f < 30; ++f) picture = drawFrame();
    EXPECT_TRUE(noDriverError());
    keep(picture, "minigame6_play");
    const Image scene = drawScene();
    EXPECT_GT(coveredPercent(scene), 97u) << "the sky fills the view";
    for (s32 lane = 0; lane < 4; ++lane)
        for (s32 row = 0; row < 3; ++row)
            EXPECT_NE(game->getStackBalloon(lane, row), nullptr) << "lane " << lane << ", row " << row;
    expectReference("minigame6_scene", scene);
}

// The field as the running program shows it: whole frames of the render
// system (HDR mode 1, as the program's), the seat's views made by the view
// control, the game's camera on its slot's viewport, which renders into the
// slot's scene texture, and the large view showing that texture on the
// seat's screen. The right seat's: its screen is the first display.
constexpr s32 kRightSeat = 1, kLargeSlot = 0;
constexpr u32 kScreenW = 1280, kScreenH = 720;
// The large view's place on the seat's screen.
constexpr u32 kViewX = 256, kViewY = 208;

class MinigameStationGl : public MinigameFieldsGl {
protected:
    u32 hdrMode() const override { return 1; }
    void SetUp() override {
        MinigameFieldsGl::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        render->setScreenSize(sRender::Size{kScreenW, kScreenH}, false, true);
        render->resetDevice();
        primitives = new sPrimitive(0x40000, 1024 * nPrim::kTagSize);
        loadArchive("arch\\st\\view_ctrl");
        views = std::make_unique<nQelSatellite::cQelViewControl>();
        views->prepare();
        views->requestMode1(kRightSeat & 1);
        stationFrame = [this](bool sceneOnly) { return frameOfStation(sceneOnly); };
        frameOfStation(false);
        ASSERT_TRUE(views->isMode1(kRightSeat & 1));
    }
    void TearDown() override {
        if (release) release();
        release = nullptr;
        stationFrame = nullptr;
        if (views) views->reset();
        views.reset();
        if (units) units->deleteAllUnits();
        delete primitives;
        primitives = nullptr;
        MinigameFieldsGl::TearDown();
    }
    Image frameOfStation(bool sceneOnly) {
        render->beginFrame();
        gui->beginFrame();
        if (step) step();
        views->update();
        units->update();
        units->updatePassC();
        units->updatePassB();
        scene->update();
        cameras->update();
        const std::vector<cUnit*> hidden = sceneOnly ? hideScreens() : std::vector<cUnit*>{};
        primitives->beginFrame();
        render->update();
        for (cUnit* u : hidden) u->setDisplaySwitch(true);
        gui->endFrame();
        render->endFrame();
        return backBuffer();
    }
    // The large view's part of the seat's screen.
    static Image largeView(const Image& screen) {
        Image view;
        view.width = 768;
        view.height = 512;
        view.rgba.resize(static_cast<size_t>(view.width) * view.height * 4);
        for (u32 y = 0; y < view.height && y + kViewY < screen.height; ++y)
            for (u32 x = 0; x < view.width && x + kViewX < screen.width; ++x)
                std::copy_n(screen.at(x + kViewX, y + kViewY), 4,
                            &view.rgba[(static_cast<size_t>(y) * view.width + x) * 4]);
        return view;
    }

    sPrimitive* primitives = nullptr;
    std::unique_ptr<nQelSatellite::cQelViewControl> views;
};

using StationMinigame1 = OnSeat<cQelMinigame1, cQelPayoutMinigame1, rQelPayoutMinigame1, kRightSeat, kLargeSlot>;
using StationMinigame3 = OnSeat<cQelMiniGame3, cQelPayoutMinigame3, rQelPayoutMinigame3, kRightSeat, kLargeSlot>;

TEST_F(MinigameStationGl, TheLargeViewShowsTheFieldTheGamePlaysOn) {
    const Image screen = playOf<StationMinigame1>("arch\\st\\minigame1");
    keep(screen, "station_minigame1_play");
    const Image scene = largeView(drawScene());
    EXPECT_GT(coveredPercent(scene), 90u) << "the field is not seen in the large view";
    expectReference("station_minigame1_scene", scene);
}

TEST_F(MinigameStationGl, TheLargeViewShowsThePondOfTheAnglers) {
    const Image screen = playOf<StationMinigame3>("arch\\st\\minigame3");
    keep(screen, "station_minigame3_play");
    const Image scene = largeView(drawScene());
    EXPECT_GT(coveredPercent(scene), 90u) << "the pond is not seen in the large view";
    expectReference("station_minigame3_scene", scene);
}

}  // namespace minigame_fields
}  // namespace glrender
