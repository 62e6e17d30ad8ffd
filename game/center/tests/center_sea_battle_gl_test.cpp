// The center's sea battle and lucky challenge in whole frames of the program
// itself (its main system over the program's own system table on OpenGL,
// llvmpipe, headless), with the built content: the mode object made as its
// controls make it, in the view its control asks for, its states posted one
// after the other as the controls post them. Each phase must show its stage
// under the cockpit strip: the sea round the wheel, the ships and the Murk
// on it, the ending's sea behind the clear notice and the lucky challenge's
// title; and the opening over the roulette's own wheel, the Murk in sight
// over its middle and the ships big enough to be told apart. The program
// boots once and plays the runs one after the other, as it plays one event
// after another. QEL_SCREEN_SHOT=<folder> keeps the
// pictures; each is compared with its reference (QEL_GPU_REGENERATE=1
// writes them). Skips where EGL offers no 4.5 context.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/VxRandom.h"
#include "engine/core/VxRegistry.h"
#include "engine/core/rArchive.h"
#include "engine/core/sResource.h"
#include "engine/render/device/sRender.h"
#include "game/center/flow/sQelSystem.h"
#include "game/center/modes/cQelEmergencyCenter.h"
#include "game/center/modes/cQelEmergencyCenterScene.h"
#include "game/center/modes/uQelEmergencyCenterBattleShip.h"
#include "game/center/roulette/cQelRoulette.h"
#include "game/center/screens/cQelViewControl.h"
#include "game/center/tests/CenterGameHarness.h"
#include "game/center/tests/CenterProgramGlFixture.h"
#include "game/common/cQelArchive.h"
#include "game/common/sQelMain.h"
#include "game/common/sQelRender.h"
#include "testing/GlRenderFixture.h"
#include "testing/ScopedEnv.h"
#include "testing/TempTree.h"

namespace center_sea_battle_gl {

using namespace platform::gpu;
using testing_image::Image;
using Mode = cQelEmergencyCenter;

using center_program_gl_test::kH;
using center_program_gl_test::kW;

// One run of the mode: the states to post in order, each once the one
// before has finished; the pictures to take, each a number of frames into
// a state, or (`afterIt`) a number of frames after the mode has finished
// it, once the run has posted its last state.
struct Shot {
    s32 state;
    int frames;
    const char* name;
    bool afterIt = false;
    // The same frame drawn again without the Murk, and again without the
    // ships (their riders and wakes): what each of them adds to the
    // picture.
    bool apart = false;
};
// A shot's frame without the Murk and without the ships.
struct Apart {
    Image withoutMurk, withoutShips;
};
struct Script {
    s32 variant = Mode::kVariantSeaBattle;
    u8 life = Mode::kFullLife;
    std::vector<s32> states;
    std::vector<Shot> shots;
    // The view the mode's control asks for.
    void (cQelViewControl::*view)() = &cQelViewControl::requestView3;
    // What the run finds in the center data and the mode before its first
    // state (the stations' bets, the counters the balls have raised).
    std::function<void(center_game_test::Blocks&, Mode&)> prepare;
    // The shared generator's seed at the run's start (0: as the runs
    // before left it), so that what the Murk draws for its feet is the
    // same in whatever order the runs come.
    u32 seed = 0;
    // The roulette's wheel, its pockets and its field drawn under the
    // mode, as the game control's roulette draws them (else none).
    bool wheel = false;
};

// The lucky device at rest and every station shot a miss: without boards
// the center's mechanics would hold the lucky device busy for ever.
class SteadyDevices : public Mode::Devices {
public:
    bool drawHit(u32) override { return false; }
    bool isLuckyBusy() const override { return false; }
};

class CenterSeaBattleGl : public center_program_gl_test::CenterProgramGlFixture {
protected:
    // The program up to its rest after the boot logo, the event archives
    // loaded from the title's lists; false (with the failure told) where it
    // does not come there.
    bool boot();
    // The mode over the program's frames, its states posted in order. The
    // pictures in the order of the run's shots (fewer when the run did not
    // come to them in `limit` frames).
    // The frames of the shots drawn apart, in their order, into `apart`.
    std::vector<Image> play(const Script& script, int limit, std::vector<Apart>* apart = nullptr);
    void TearDown() override {
        if (!mLists.empty()) releaseArchiveLists(mLists);
        mLists.clear();
        mMain.reset();
        CenterProgramGlFixture::TearDown();
    }

    std::unique_ptr<sQelMain> mMain;
    sQelRender* mpRender = nullptr;
    sQelSystem* mpFlow = nullptr;
    std::vector<cQelArchive*> mLists;
};

bool CenterSeaBattleGl::boot() {
    mMain = std::make_unique<sQelMain>();
    sQelMain& main = *mMain;
    main.setFrameWait(false);
    // Every frame one step of the game's time, however long llvmpipe takes.
    main.mMaxFps = 60.0f;
    main.mDeltaTimeLimite = 1.0f;
    mpRender = static_cast<sQelRender*>(main.getSystem("sQelRender"));
    if (!mpRender) {
        ADD_FAILURE() << "the program has no renderer";
        return false;
    }
    run(main, 3);
    EXPECT_TRUE(mpRender->selectDisplayMode("1024x768"));
    sQelSystem* flow = sQelSystem::getInstance();
    for (int f = 0;
         flow && f < 600 && !(flow->getViewControl() && flow->getViewControl()->getCamera() && flow->getLogo()); ++f)
        run(main, 1);
    if (!flow || !flow->getViewControl() || !flow->getLogo()) {
        ADD_FAILURE() << "the program never showed its boot logo";
        return false;
    }
    flow->getLogo()->kill();
    flow->cleanUp();
    for (const char* list : {"cQelArchiveCenter", "cQelArchiveEmergencyCenter", "cQelArchiveLuckyCenter"})
        requestArchiveList(mLists, createArchiveList(list));
    for (int f = 0; f < 3000 && !areArchiveListsLoaded(mLists); ++f) run(main, 1);
    if (!areArchiveListsLoaded(mLists)) {
        ADD_FAILURE() << "the event archives never loaded";
        return false;
    }
    mpFlow = flow;
    return true;
}

// The Murk's or the ships' units (the ships' riders and wakes with them)
// drawn or left out.
void drawParts(cQelEmergencyCenterScene& scene, bool murk, bool ships, bool on) {
    if (cUnit* m = scene.getMurk(); murk && m) m->setDraw(on);
    for (u32 i = 0; ships && i < Mode::kShips; ++i)
        if (auto* ship = scene.getShip(i) ? scene.getShip(i)->as<uQelEmergencyCenterBattleShip>() : nullptr) {
            ship->setDraw(on);
            for (UnitLink* l : {&ship->mRider, &ship->mWake})
                if (cUnit* u = l->get()) u->setDraw(on);
        }
}

std::vector<Image> CenterSeaBattleGl::play(const Script& script, int limit, std::vector<Apart>* apart) {
    std::vector<Image> pictures;
    sQelMain& main = *mMain;
    // Every voice and sound played out at once (the null device's voices
    // never end), as the newest sound object the global one.
    center_game_test::QuietSound sound;
    center_game_test::Blocks blocks;
    blocks.common[1] = 0x3F;
    blocks.data.setSetupByte(script.life);
    std::unique_ptr<cQelRoulette> roulette;
    if (script.wheel)
        roulette = std::make_unique<cQelRoulette>(&blocks.data);
    else
        roulette = std::make_unique<center_game_test::BareRoulette>(&blocks.data);
    EXPECT_TRUE(roulette->init());
    SteadyDevices devices;
    if (script.seed) gRandom.seed(script.seed);
    auto mode = std::make_unique<Mode>(roulette.get(), &blocks.data);
    mode->setDevices(&devices);
    if (script.variant == Mode::kVariantLucky) mode->mLucky = 1;
    mode->mVariant = script.variant;
    mode->init();
    if (script.prepare) script.prepare(blocks, *mode);
    mode->update();
    cQelViewControl* view = mpFlow->getViewControl();
    (view->*script.view)();
    size_t next = 0;
    size_t shot = 0;
    int inState = 0;
    // Frames since the mode finished its last state, once posted (-1
    // before).
    int afterLast = -1;
    s32 posted = 0;
    for (int f = 0; f < limit && shot < script.shots.size(); ++f) {
        if (mode->getState() == Mode::kNoState && next < script.states.size()) {
            posted = script.states[next++];
            if (posted == Mode::kBall) mode->setBallNo(1);
            mode->requestStep(posted);
            inState = 0;
        }
        // A ball falls into a pocket of ship 0 a second into its state.
        if (posted == Mode::kBall && inState == 60) mode->onBallResult(0);
        mode->update();
        view->update();
        run(main, 1);
        ++inState;
        if (afterLast >= 0)
            ++afterLast;
        else if (next == script.states.size() && mode->getState() == Mode::kNoState)
            afterLast = 0;
        const Shot& want = script.shots[shot];
        if (posted == want.state && (want.afterIt ? afterLast == want.frames : inState == want.frames)) {
            // One more frame drawn with the units' passes held: the picture
            // shows the state the last moves left, however the frame's jobs
            // and the GL thread were scheduled against the moves.
            main.mPause = true;
            run(main, 1);
            pictures.push_back(backBufferOf(mpRender));
            auto* scene = dynamic_cast<cQelEmergencyCenterScene*>(mode->getScene());
            if (want.apart && apart && scene) {
                // Two frames each: the back buffer may show the frame
                // recorded the run before.
                Apart a;
                drawParts(*scene, true, false, false);
                run(main, 2);
                a.withoutMurk = backBufferOf(mpRender);
                drawParts(*scene, true, false, true);
                drawParts(*scene, false, true, false);
                run(main, 2);
                a.withoutShips = backBufferOf(mpRender);
                drawParts(*scene, false, true, true);
                apart->push_back(std::move(a));
            }
            main.mPause = false;
            ++shot;
        }
    }
    EXPECT_EQ(shot, script.shots.size()) << "the run came to " << shot << " of its pictures (state " << posted
                                         << ", phase " << static_cast<s32>(mode->mPhase) << ")";
    mode->end();
    mode.reset();
    roulette->end();
    roulette.reset();
    run(main, 2);
    return pictures;
}

// The share of the screen below the cockpit strip left at the camera's
// black.
f64 blackBelowStrip(const Image& picture) {
    u32 black = 0, all = 0;
    for (u32 y = 40; y < picture.height; ++y)
        for (u32 x = 0; x < picture.width; ++x) {
            const u8* p = picture.at(x, y);
            ++all;
            black += p[0] <= 8 && p[1] <= 8 && p[2] <= 8;
        }
    return all ? static_cast<f64>(black) / all : 1.0;
}

// Each picture taken against its own checks and reference.
void checkPictures(const Script& run, const std::vector<Image>& pictures) {
    EXPECT_EQ(pictures.size(), run.shots.size());
    for (size_t i = 0; i < pictures.size() && i < run.shots.size(); ++i) {
        const Image& picture = pictures[i];
        const std::string name = run.shots[i].name;
        if (picture.width != kW || picture.height != kH) {
            ADD_FAILURE() << name << ": " << picture.width << " x " << picture.height << " drawn";
            continue;
        }
        if (const char* folder = std::getenv("QEL_SCREEN_SHOT"))
            testing_image::writePng(std::string(folder) + "/" + name + ".png", picture);
        EXPECT_LT(blackBelowStrip(picture), 0.05) << name << ": the stage is not drawn";
        EXPECT_TRUE(testing_image::matchesReference(name, picture, 6, kW * kH / 200));
    }
}

// The sea battle won with its first ball (the Murk has the life of one
// ship's shot): the opening's sea round the wheel; the risen Murk with the
// four ships sailing in round it, far out still, once its call has gone;
// the ships on their circle round the Murk while the ball rolls; the
// ending's sea behind the clear notice once the Murk has gone.
Script seaBattleWon() {
    Script run;
    run.life = 2;
    run.states = {Mode::kOpening, Mode::kBall};
    run.shots = {{Mode::kOpening, 120, "center_sea_opening"},
                 {Mode::kOpening, 420, "center_sea_ships"},
                 {Mode::kBall, 30, "center_sea_ball"},
                 {Mode::kBall, 60, "center_sea_won", true}};
    return run;
}

// The station battle: the stations' cannons round the Murk on the sea,
// their attack buttons and the battle's timers, a second into the battle.
Script stationBattle() {
    Script run;
    run.states = {Mode::kOpening, Mode::kBattleIntro, Mode::kFinalCall,
                  Mode::kCannons, Mode::kCountdown,   Mode::kBattle};
    run.shots = {{Mode::kBattle, 60, "center_sea_station_battle"}};
    return run;
}

// The station battle lost: the time has run out with the Murk's life
// full, and its retreat is said to both sides of the wheel.
Script seaBattleLost() {
    Script run;
    run.states = {Mode::kOpening,   Mode::kBattleIntro, Mode::kFinalCall, Mode::kCannons,
                  Mode::kCountdown, Mode::kBattle,      Mode::kEndNotice, Mode::kResult};
    run.shots = {{Mode::kResult, 60, "center_sea_lost"}};
    run.seed = 4357;
    return run;
}

// The lucky challenge's end: Selka's pockets have taken three balls and ST2
// bet on Selka, so the center says that the challenge is over, what the
// balls decided and that ST2 won.
Script luckyResult() {
    Script run;
    run.variant = Mode::kVariantLucky;
    run.view = &cQelViewControl::requestView4;
    run.states = {Mode::kLuckyPrepare, Mode::kLuckyResults};
    run.prepare = [](center_game_test::Blocks& blocks, Mode& mode) {
        blocks.record().mStationModes[0] = 1;
        blocks.blocks[152 * 1 + 0x88 + 2 * 2] = 1;
        mode.mLuckyCount[2] = 3;
        mode.mResult = 2;
    };
    run.shots = {{Mode::kLuckyResults, 60, "center_lucky_result"}};
    run.seed = 4357;
    return run;
}

// A lucky challenge of its own: the ending's sea and the clear parade
// behind the challenge's title.
Script luckyChallenge() {
    Script run;
    run.variant = Mode::kVariantLucky;
    run.view = &cQelViewControl::requestView4;
    run.states = {Mode::kLuckyPrepare, Mode::kLuckyTitle};
    run.shots = {{Mode::kLuckyTitle, 120, "center_lucky_title"}};
    return run;
}

// Pixels of the screen that differ between two pictures of it (by more
// than a rounding), counted within `radius` units of the point (x, y) of
// the scene (the center's camera: 165 units across the height of the
// screen, the origin at its middle), or in the quarter of the screen that
// holds the point when `radius` is 0; the cockpit strip left out.
u32 changedPixels(const Image& a, const Image& b, f32 x, f32 y, f32 radius) {
    constexpr f32 kPixelsPerUnit = static_cast<f32>(kH) / 165.0f;
    const f32 cx = static_cast<f32>(kW) / 2.0f + x * kPixelsPerUnit;
    const f32 cy = static_cast<f32>(kH) / 2.0f - y * kPixelsPerUnit;
    const f32 reach = radius * kPixelsPerUnit;
    u32 changed = 0;
    for (u32 py = 40; py < a.height && py < b.height; ++py)
        for (u32 px = 0; px < a.width && px < b.width; ++px) {
            const f32 dx = static_cast<f32>(px) - cx, dy = static_cast<f32>(py) - cy;
            if (radius > 0.0f ? dx * dx + dy * dy > reach * reach
                              : (dx < 0.0f) != (x < 0.0f) || (dy < 0.0f) != (y > 0.0f))
                continue;
            const u8* p = a.at(px, py);
            const u8* q = b.at(px, py);
            changed += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 24;
        }
    return changed;
}

// The sea battle's opening over the wheel, as a player across the cabinet
// sees it a second and a half after the ships have set out: the Murk in
// the middle of the wheel, over it, and the four ships sailing in from the
// four corners of the sea towards the wheel, each big enough to be told as
// a ship there. What each adds to the frame is what it covers: the Murk a
// disc of 18 units' radius at least (the lucky cover it stands on is 31
// across its lid), every ship at least some 60 square units of its own
// quarter of the screen (a hull of a dozen units' length). The Murk rises
// under the wheel's hub where it covers nothing, and ships of a few units'
// length, would not.
TEST_F(CenterSeaBattleGl, TheOpeningShowsTheMurkOverTheWheelAndTheShipsSailingIn) {
    if (!boot()) return;
    Script run;
    run.wheel = true;
    run.states = {Mode::kOpening};
    run.shots = {{Mode::kOpening, 420, "center_sea_ships_wheel", false, true}};
    std::vector<Apart> apart;
    const std::vector<Image> pictures = play(run, 3000, &apart);
    checkPictures(run, pictures);
    ASSERT_EQ(pictures.size(), 1u);
    ASSERT_EQ(apart.size(), 1u);
    constexpr f32 kPixelsPerUnit = static_cast<f32>(kH) / 165.0f;
    constexpr f32 kArea = kPixelsPerUnit * kPixelsPerUnit;
    EXPECT_GT(changedPixels(pictures[0], apart[0].withoutMurk, 0.0f, 0.0f, 45.0f), 3.14f * 18.0f * 18.0f * kArea)
        << "the Murk is hidden in the middle of the wheel";
    // One ship in each quarter of the screen (they set out at 60, 150,
    // 240 and 330 degrees).
    for (const auto& corner :
         {std::pair{1.0f, 1.0f}, std::pair{-1.0f, 1.0f}, std::pair{-1.0f, -1.0f}, std::pair{1.0f, -1.0f}}) {
        SCOPED_TRACE("the ship in the quarter of (" + std::to_string(corner.first) + ", " +
                     std::to_string(corner.second) + ")");
        EXPECT_GT(changedPixels(pictures[0], apart[0].withoutShips, corner.first, corner.second, 0.0f), 60.0f * kArea);
    }
}

// The three runs one after the other in one program, each picture against
// its reference.
TEST_F(CenterSeaBattleGl, TheSeaBattleAndTheLuckyChallengeShowTheSeaInEachPhase) {
    if (!boot()) return;
    {
        SCOPED_TRACE("the sea battle won with its first ball");
        const Script run = seaBattleWon();
        checkPictures(run, play(run, 3000));
    }
    {
        SCOPED_TRACE("the station battle");
        const Script run = stationBattle();
        checkPictures(run, play(run, 8000));
    }
    {
        SCOPED_TRACE("the lucky challenge");
        const Script run = luckyChallenge();
        checkPictures(run, play(run, 3000));
    }
}

// The ends of the event that the won battle's picture leaves out, in one
// program: the battle lost at its time up, and the lucky challenge's
// result with its winner.
TEST_F(CenterSeaBattleGl, TheLostBattleAndTheLuckyChallengesResultAreSaidToBothSides) {
    if (!boot()) return;
    {
        SCOPED_TRACE("the station battle lost");
        const Script run = seaBattleLost();
        checkPictures(run, play(run, 8000));
    }
    {
        SCOPED_TRACE("the lucky challenge's result");
        const Script run = luckyResult();
        checkPictures(run, play(run, 3000));
    }
}

}  // namespace center_sea_battle_gl
