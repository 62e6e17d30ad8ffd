// The station's lucky challenge as its view shows it, drawn on OpenGL
// (llvmpipe, headless) with the built content: the whole mode (its stage,
// characters, chests, coins, camera and screens, with the cockpit) stepped
// as the relay steps it, each frame drawn through the mode's own camera
// into the challenge's view (1280 x 512) as the odd station's view. A
// player must see the sea and the ship under the title, the chests on the
// sea floor under the rule and the bets, a chest rising on its hit and the
// ship again under the result: a camera that looks at nothing or a scene
// that is not in the content leaves the view black. QEL_SCREEN_SHOT=<folder>
// keeps the pictures; each is compared with its reference
// (QEL_GPU_REGENERATE=1 writes them). Skips where EGL offers no 4.5 context.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/rArchive.h"
#include "engine/gui/sGUI.h"
#include "engine/gui/uScheduler.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/scene/sScene.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uCamera.h"
#include "game/common/QelLinkCodec.h"
#include "game/satellite/modes/cQelLuckyChallengeSatellite.h"
#include "game/satellite/modes/cQelLuckyChallengeSatellite2.h"
#include "game/satellite/modes/cQelLuckyChallengeSatellite2Cockpit.h"
#include "game/satellite/modes/cQelLuckyChallengeSatelliteCockpit.h"
#include "game/satellite/modes/uQelLuckyChallengeStage.h"
#include "game/satellite/records/cQelPayoutGames.h"
#include "game/satellite/tests/PayoutTestSupport.h"
#include "game/satellite/tests/SeatTestSupport.h"
#include "testing/GlRenderFixture.h"

namespace glrender {
namespace lucky_stage {

// The challenge's view: the size of its render target and of its layouts.
constexpr u32 kW = 1280, kH = 512;
// The odd station draws the challenge with view bit 0x80.
constexpr u8 kView = 7;
// At most this many frames for a step of the challenge to end.
constexpr u32 kStepLimit = 1500;
// A seen view: at most this share of it (percent) is left black.
constexpr u32 kMostBlack = 10;
// Frames after a hit's rise for its chest to come to rest, and more.
constexpr u32 kRiseFrames = 90;

// A cockpit with the seat data of the test, no sounds, and the touch of the
// next frame.
template <class Cockpit>
class Touched : public Cockpit {
public:
    ~Touched() override { this->releaseUnits(); }
    cQelDataSatellite* getData() const override { return mpData; }
    void requestSe(s32) override {}
    void requestLuckySe(s32) override {}
    void stopLuckySe(s32) override {}
    void setBetKeys(bool on) override { mKeys = on; }
    bool isKeyPressed(u32 key) const override { return mKeys && key == mPressed; }

    cQelDataSatellite* mpData = nullptr;
    bool mKeys = false;
    u32 mPressed = 0;
};

// A mode with the test's seat, no sounds, and its camera shown.
template <class Mode, class Cockpit>
class Staged : public Mode {
public:
    explicit Staged(cQelDataSatellite* data) : Mode(1), mpData(data) {}
    ~Staged() override { this->end(); }
    cQelDataSatellite* getData() const override { return mpData; }
    void requestLuckySe(s32) override {}
    void stopLuckySe(s32) override {}
    void requestSe(s32) override {}
    void loadSoundBank() override {}
    Cockpit* createCockpit() override {
        auto* cockpit = new Touched<Cockpit>();
        cockpit->mpData = mpData;
        mpTouched = cockpit;
        return cockpit;
    }
    // Whether every unit the stage's scheduler has made stands on the odd
    // seat's view alone.
    bool stageOnSeatView() const {
        cUnit* unit = this->mStage.get();
        auto* stage = unit ? unit->template as<uScheduler>() : nullptr;
        for (u32 i = 0; stage && i < stage->getUnitTrackNum(); ++i)
            if (cUnit* track = stage->getTrackObject(i); track && track->getDrawView() != 0x80u) return false;
        return true;
    }
    uCamera* camera() const {
        cUnit* unit = this->mCamera.get();
        return unit ? unit->template as<uCamera>() : nullptr;
    }

    cQelDataSatellite* mpData;
    Touched<Cockpit>* mpTouched = nullptr;
};

class V1 : public Staged<cQelLuckyChallengeSatellite, cQelLuckyChallengeSatelliteCockpit> {
public:
    using Staged::Staged;

protected:
    // Coins from twice the bet.
    void preparePayout() override {
        if (mpPayout) setupLuckyPayout(*mpPayout, 1, 2.0f);
    }
};
using V2 = Staged<cQelLuckyChallengeSatellite2, cQelLuckyChallengeSatellite2Cockpit>;

class LuckyStageGl : public GlRenderFixture {
protected:
    void SetUp() override {
        GlRenderFixture::SetUp();
        if (IsSkipped()) return;
        make();
        ASSERT_FALSE(HasFatalFailure());
        gui = new sGUI(sGUI::Values{4096, 0xC0000, 0x10000, 1});
        // The lists the challenge loads, the system's first (its font).
        for (const char* path :
             {"arch\\st\\system", "arch\\st\\chr_pc", "arch\\st\\lucky_cmn", "arch\\st\\lucky", "arch\\st\\wipe"}) {
            cResource* a = resources->getResource(&rArchive::DTI, path, sResource::REQ_LOAD_NOW);
            if (!a && std::string(path) == "arch\\st\\wipe") continue;  // no wipe: none waited for
            ASSERT_NE(a, nullptr) << path << " is not built";
            archives.push_back(a);
        }
        scene = std::make_unique<sScene>();
        units = sUnit::create<sUnit>();
        colour = new nDraw::Texture(kW, kH, 1, 1, 7, 2, 0, nullptr, nullptr);
        depth = new nDraw::Texture(kW, kH, 1, 1, 15, 5, 0, nullptr, nullptr);
        qelLink::wr16(seat.mCommon.getSettingsBlock(), qelLink::set::kBetStep + 2, 10);
        data->resetBetStep();
        data->addCredit(5000);
    }
    void TearDown() override {
        mode.reset();
        if (units) units->deleteAllUnits();
        units.reset();
        scene.reset();
        if (colour) colour->release();
        if (depth) depth->release();
        delete gui;
        for (cResource* a : archives) a->release();
        GlRenderFixture::TearDown();
    }

    // One frame of the mode, then its view through its camera, cleared to
    // black first.
    Image frame() {
        render->beginFrame();
        gui->beginFrame();
        if (mode) mode->update();
        units->update();
        units->updatePassC();
        units->updatePassB();
        scene->update();
        // A unit of the stage drawn into another view would show in the
        // other seat's pictures.
        if (mOnSeatView) {
            EXPECT_TRUE(mOnSeatView()) << "a unit of the stage stands on another view";
        }
        auto draw = std::make_unique<cDraw>();
        draw->beginFrame(tags.data(), static_cast<u32>(tags.size()));
        draw->setRenderTarget(colour->getRenderTargetView(0), depth->getDepthStencilView(0), 0);
        const s32 viewport[4] = {0, 0, static_cast<s32>(kW), static_cast<s32>(kH)};
        VxMatrix view = vxIdentity(), projection = vxIdentity();
        if (uCamera* camera = mCamera ? mCamera() : nullptr) {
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
        draw->mView = kView;
        units->draw(draw.get());
        EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u) << "a draw found no program";
        const u32 n = draw->finish();
        gui->endFrame();
        render->endFrame();
        render->executeList(draw->getTags(), n);
        return readBack(colour->getHandle());
    }
    template <class F>
    Image until(F done, u32 limit = kStepLimit) {
        Image picture = frame();
        for (u32 n = 0; n < limit && !done(); ++n) picture = frame();
        EXPECT_TRUE(done()) << "not within " << limit << " frames";
        return picture;
    }
    // The frames of a settling screen; the last picture.
    Image settle(u32 frames) {
        Image picture = frame();
        for (u32 n = 1; n < frames; ++n) picture = frame();
        return picture;
    }
    // Posts the step and runs it to its end; the last picture.
    Image run(s32 step) {
        EXPECT_TRUE(mode->requestStep(step)) << step;
        return until([&] { return mode->isIdle(); });
    }
    // The share of the picture left black, in percent.
    static u32 blackPercent(const Image& picture) {
        u64 n = 0;
        for (u32 y = 0; y < picture.height; ++y)
            for (u32 x = 0; x < picture.width; ++x) {
                const u8* c = picture.at(x, y);
                n += c[0] < 8 && c[1] < 8 && c[2] < 8;
            }
        return static_cast<u32>(n * 100 / (static_cast<u64>(picture.width) * picture.height));
    }
    // Pixels in the chests' red-brown (their colour 0.6, 0.3 shaded).
    static u32 chestPixels(const Image& picture, u32 x0 = 0, u32 y0 = 0, u32 x1 = kW, u32 y1 = kH) {
        u32 n = 0;
        for (u32 y = y0; y < y1; ++y)
            for (u32 x = x0; x < x1; ++x) {
                const u8* c = picture.at(x, y);
                n += c[0] > 70 && c[0] > c[1] + 40 && c[0] > c[2] + 10;
            }
        return n;
    }
    void expectSeen(const Image& picture, const char* what) {
        EXPECT_LE(blackPercent(picture), kMostBlack) << what << ": the view is black";
    }

    seat_test::Seat seat;
    cQelDataSatellite* data = seat.mpData;
    std::unique_ptr<cQelLuckyChallengeBaseSatellite> mode;
    std::function<uCamera*()> mCamera;
    std::function<bool()> mOnSeatView;
    sGUI* gui = nullptr;
    std::vector<cResource*> archives;
    std::unique_ptr<sScene> scene;
    std::unique_ptr<sUnit> units;
    nDraw::Texture* colour = nullptr;
    nDraw::Texture* depth = nullptr;
    std::vector<nDraw::CommandTag> tags = std::vector<nDraw::CommandTag>(16384);
};

// The first version: the ship under the title, the dive to the chests, the
// rule and the bets over the chests on the floor, Tobin's chest rising on
// his hit, and the ship again under the result.
TEST_F(LuckyStageGl, FirstVersionShowsTheShipTheChestsAndTheResult) {
    auto* v1 = new V1(data);
    mode.reset(v1);
    mCamera = [v1] { return v1->camera(); };
    mOnSeatView = [v1] { return v1->stageOnSeatView(); };
    ASSERT_TRUE(v1->init());
    run(72);
    EXPECT_TRUE(mode->requestStep(73));
    const Image title = until([&] { return v1->getScreen(V1::SCR_TITLE) != nullptr; }, 60);
    const Image titled = settle(40);
    (void)title;
    EXPECT_TRUE(noDriverError());
    expectSeen(titled, "the title");
    expectReference("lucky_stage_v1_title", titled);
    until([&] { return mode->isIdle(); });
    run(74);
    EXPECT_TRUE(mode->requestStep(75));
    const Image rule = until([&] { return v1->getScreen(V1::SCR_RULE) != nullptr; });
    expectSeen(rule, "the rule");
    EXPECT_GT(chestPixels(rule), 400u) << "no chest on the floor under the rule";
    keep(rule, "lucky_stage_v1_rule");
    until([&] { return mode->isIdle(); });

    ASSERT_TRUE(mode->requestStep(76));
    settle(30);
    for (const u32 key : {64u, 64u, 66u}) {  // Tobin twice, Selka
        v1->mpTouched->mPressed = key;
        frame();
        v1->mpTouched->mPressed = 0;
        frame();
    }
    const Image bets = settle(30);
    EXPECT_EQ(v1->getCockpit()->getBet(0), 20u);
    EXPECT_EQ(v1->getCockpit()->getBet(2), 10u);
    expectSeen(bets, "the bets");
    expectReference("lucky_stage_v1_bets", bets);
    mode->endBetTime();
    until([&] { return mode->isIdle(); });
    run(78);
    run(79);

    ASSERT_TRUE(mode->requestStep(80));
    frame();
    mode->setResultPocket(0);  // Tobin's hit
    until([&] { return mode->isIdle(); });
    ASSERT_NE(v1->getChest(0), nullptr);
    EXPECT_EQ(v1->getChest(0)->getHits(), 1u);
    const Image hit = settle(kRiseFrames);
    expectSeen(hit, "the hit");
    EXPECT_GT(chestPixels(hit), 200u) << "Tobin's risen chest is not seen";
    expectReference("lucky_stage_v1_hit", hit);
    run(81);

    EXPECT_TRUE(mode->requestStep(85));
    const Image result = until([&] { return v1->getScreen(V1::SCR_RESULT) != nullptr; });
    const Image shown = settle(60);
    (void)result;
    expectSeen(shown, "the result");
    expectReference("lucky_stage_v1_result", shown);
    until([&] { return mode->isIdle(); });
    EXPECT_TRUE(noDriverError());
}

// The second version stays above the water: the ship and the characters on
// its deck under the title, the bets and the result.
TEST_F(LuckyStageGl, SecondVersionShowsTheCharactersOnTheDeck) {
    auto* v2 = new V2(data);
    mode.reset(v2);
    mCamera = [v2] { return v2->camera(); };
    mOnSeatView = [v2] { return v2->stageOnSeatView(); };
    ASSERT_TRUE(v2->init());
    run(72);
    EXPECT_TRUE(mode->requestStep(73));
    const Image title = settle(40);
    expectSeen(title, "the title");
    keep(title, "lucky_stage_v2_title");
    until([&] { return mode->isIdle(); });
    run(74);
    run(75);
    ASSERT_TRUE(mode->requestStep(76));
    settle(30);
    v2->mpTouched->mPressed = 65;  // Garvo
    frame();
    v2->mpTouched->mPressed = 0;
    const Image bets = settle(30);
    expectSeen(bets, "the bets");
    expectReference("lucky_stage_v2_bets", bets);
    EXPECT_TRUE(noDriverError());
}

}  // namespace lucky_stage
}  // namespace glrender
