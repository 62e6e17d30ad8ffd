// The center's games in whole frames of the program itself: its main
// system over the program's own system table on OpenGL (llvmpipe, headless),
// every system made, set up and stepped as QelCenter makes, sets up and
// steps them (the shell's reset before each frame, all fourteen frame
// steps), the game flow's own view control, and the center's game control
// bringing up the roulette and the stage of the normal game and of the
// jackpot challenge (a station holds an entry). What the unit pass draws
// must reach the back buffer the player sees, the stage of each game behind
// its panels. QEL_SCREEN_SHOT=<folder> keeps the pictures; the jackpot's is
// compared with its reference (QEL_GPU_REGENERATE=1 writes it). Skips where
// EGL offers no 4.5 context.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/VxRegistry.h"
#include "engine/core/rArchive.h"
#include "engine/core/sResource.h"
#include "engine/render/device/sRender.h"
#include "engine/scene/sUnit.h"
#include "game/center/control/cQelCommonGameControlCenter.h"
#include "game/center/control/cQelGameControlCenter.h"
#include "game/center/flow/sQelSystem.h"
#include "game/center/modes/cQelJpCenter.h"
#include "game/center/modes/cQelJpChallengeControlCenter.h"
#include "game/center/modes/cQelPremiumCenter.h"
#include "game/center/modes/cQelPremiumGameControlCenter.h"
#include "game/center/roulette/cQelRoulette.h"
#include "game/center/roulette/uQelRouletteField.h"
#include "game/center/screens/cQelViewControl.h"
#include "game/center/screens/uQelCenterNotice.h"
#include "game/center/sound/cQelSoundCenter.h"
#include "game/center/stage/cQelSatelliteGameManager.h"
#include "game/center/tests/CenterGameHarness.h"
#include "game/center/tests/CenterProgramGlFixture.h"
#include "game/center/tests/JpWheelFake.h"
#include "game/common/cQelArchive.h"
#include "game/common/sQelMain.h"
#include "game/common/sQelRender.h"
#include "game/common/uExtGUIInstantDisp.h"
#include "testing/GlRenderFixture.h"
#include "testing/ScopedEnv.h"
#include "testing/TempTree.h"

namespace center_program_gl {

using namespace platform::gpu;
using testing_image::Image;

using center_program_gl_test::kH;
using center_program_gl_test::kW;

class CenterProgramGl : public center_program_gl_test::CenterProgramGlFixture {
protected:
    // A game over the program's frames once the flow rests with the game's
    // archives loaded: `begin` makes it, `step` runs it before each frame,
    // `look` says after the frame whether a picture is to be taken and
    // whether the run goes on, `end` ends it before the archives go.
    enum class Look { GoOn, Take, TakeAndStop };
    struct Game {
        std::function<void(sQelSystem&)> begin;
        std::function<void()> step;
        std::function<Look()> look;
        std::function<void()> end;
    };
    // The pictures taken; the run must come to its last one within `limit`
    // frames.
    std::vector<Image> programUntil(bool loadNow, const Game& game, int limit);
    // The center's game control over six stations from its start, until
    // `shown` tells (after a frame) that the picture is to be taken.
    using Shown = std::function<bool(cQelGameControlCenter&)>;
    Image gameUntil(bool loadNow, center_game_test::Blocks& blocks, const Shown& shown, int limit);
    Image normalGame(bool loadNow);
    static void countBelowStrip(const Image& picture, u32* black, u32* green, u32* all);
};

// The program's table, its flow up to the boot logo (which makes the view
// control and its camera), then the center's game control from its start to
// the normal game over six stations that answer every command; the picture
// of the back buffer once the game has run a moment. `loadNow` loads the
// roulette's and the stage's archives at once beforehand, as the render
// tests do; without it they come only through the title's archive lists
// (queued loads), as in the running program.
std::vector<Image> CenterProgramGl::programUntil(bool loadNow, const Game& game, int limit) {
    sQelMain main;
    main.setFrameWait(false);
    // Every frame is one step of the game's time, however long llvmpipe
    // takes to draw it (a faster frame waits for its time): the pictures do
    // not depend on the machine's pace.
    main.mMaxFps = 60.0f;
    main.mDeltaTimeLimite = 1.0f;
    auto* render = static_cast<sQelRender*>(main.getSystem("sQelRender"));
    if (!render) return {};
    run(main, 3);
    std::vector<cResource*> held;
    if (loadNow)
        for (const char* path : {"arch\\ct\\chr_pc", "arch\\ct\\roulette", "arch\\ct\\normal"})
            if (cResource* a = sResource::getInstance()->getResource(&rArchive::DTI, path, sResource::REQ_LOAD_NOW))
                held.push_back(a);
    // The shell's settings give the center its 1024 x 768 screen.
    EXPECT_TRUE(render->selectDisplayMode("1024x768"));
    sQelSystem* flow = sQelSystem::getInstance();
    std::vector<Image> pictures;
    for (int f = 0;
         flow && f < 600 && !(flow->getViewControl() && flow->getViewControl()->getCamera() && flow->getLogo()); ++f)
        run(main, 1);
    if (flow && flow->getViewControl() && flow->getViewControl()->getCamera() && flow->getLogo()) {
        // Without boards and satellites the flow waits at its logo: the logo
        // goes and the flow rests; the game control takes over as it does
        // once the title has closed, with the lists the title loads.
        flow->getLogo()->kill();
        flow->cleanUp();
        std::vector<cQelArchive*> lists;
        for (const char* list :
             {"cQelArchiveCenter", "cQelArchiveNormalCenter", "cQelArchiveBossCenter", "cQelArchiveJpCenter",
              "cQelArchivePremiumCenter", "cQelArchiveEmergencyCenter", "cQelArchiveLuckyCenter"})
            requestArchiveList(lists, createArchiveList(list));
        for (int f = 0; f < 3000 && !areArchiveListsLoaded(lists); ++f) run(main, 1);
        EXPECT_TRUE(areArchiveListsLoaded(lists));
        game.begin(*flow);
        bool done = false;
        for (int f = 0; f < limit && !done; ++f) {
            game.step();
            // The flow at rest still takes the views the games ask for, as
            // its update does while it runs.
            flow->getViewControl()->update();
            run(main, 1);
            const Look look = game.look();
            if (look != Look::GoOn) pictures.push_back(backBufferOf(render));
            done = look == Look::TakeAndStop;
        }
        EXPECT_TRUE(done) << "the game never came to its last picture";
        game.end();
        releaseArchiveLists(lists);
    }
    for (cResource* a : held) a->release();
    return pictures;
}

Image CenterProgramGl::gameUntil(bool loadNow, center_game_test::Blocks& blocks, const Shown& shown, int limit) {
    center_game_test::Stations stations(blocks);
    std::unique_ptr<center_game_test::ScriptedDevices> devices;
    std::unique_ptr<cQelGameControlCenter> control;
    Game game;
    game.begin = [&](sQelSystem& flow) {
        devices = std::make_unique<center_game_test::ScriptedDevices>();
        control = std::make_unique<cQelGameControlCenter>(flow.getViewControl(), &blocks.data);
        control->init();
        control->allowStart();
    };
    game.step = [&] {
        stations.step();
        control->update();
    };
    game.look = [&] { return shown(*control) ? Look::TakeAndStop : Look::GoOn; };
    game.end = [&] {
        control->end();
        control.reset();
        devices.reset();
    };
    std::vector<Image> pictures = programUntil(loadNow, game, limit);
    return pictures.empty() ? Image{} : pictures.back();
}

Image CenterProgramGl::normalGame(bool loadNow) {
    center_game_test::Blocks blocks;
    int frames = 0;
    return gameUntil(
        loadNow, blocks,
        [&](cQelGameControlCenter& control) {
            return control.mState == cQelGameControlCenter::State::Normal && ++frames > 30;
        },
        2030);
}

// Below the cockpit strip: the pixels left at the camera's black, and those
// that carry green.
void CenterProgramGl::countBelowStrip(const Image& picture, u32* black, u32* green, u32* all) {
    *black = *green = *all = 0;
    for (u32 y = 40; y < picture.height; ++y)
        for (u32 x = 0; x < picture.width; ++x) {
            const u8* p = picture.at(x, y);
            ++*all;
            *black += p[0] <= 8 && p[1] <= 8 && p[2] <= 8;
            *green += p[1] > 64;
        }
}

// The stage's backdrop fills the screen under the strip and the content
// tool's shapes show their colours, red from u and green from v.
TEST_F(CenterProgramGl, TheNormalGameFillsTheScreenInItsColours) {
    const Image picture = normalGame(true);
    ASSERT_EQ(picture.width, kW);
    ASSERT_EQ(picture.height, kH);
    if (const char* folder = std::getenv("QEL_SCREEN_SHOT"))
        testing_image::writePng(std::string(folder) + "/center_program.png", picture);
    u32 black = 0, green = 0, all = 0;
    countBelowStrip(picture, &black, &green, &all);
    EXPECT_LT(black, all / 20);
    EXPECT_GT(green, all / 2);
}

// The same with the archives only from the title's lists, as the running
// program has them: the lists load their archives queued, members in
// parallel, and each model stands before its materials in its archive; the
// models must still find their materials, not the shader system's null
// material (with it, the screen stays black under the strip).
TEST_F(CenterProgramGl, TheNormalGameFillsTheScreenWithItsArchivesFromTheLists) {
    const Image picture = normalGame(false);
    ASSERT_EQ(picture.width, kW);
    if (const char* folder = std::getenv("QEL_SCREEN_SHOT"))
        testing_image::writePng(std::string(folder) + "/center_program_lists.png", picture);
    u32 black = 0, green = 0, all = 0;
    countBelowStrip(picture, &black, &green, &all);
    EXPECT_LT(black, all / 20);
}

// A station's bets of the round in its block: its three unit bets and its
// boss bet.
void placeBets(center_game_test::Blocks& blocks, u32 station, const u16 (&unit)[3], u16 boss) {
    u8* b = blocks.blocks + 152 * station;
    for (u32 i = 0; i < 3; ++i)
        b[0x48 + 2 * i] = static_cast<u8>(unit[i]), b[0x49 + 2 * i] = static_cast<u8>(unit[i] >> 8);
    b[0x60] = static_cast<u8>(boss);
    b[0x61] = static_cast<u8>(boss >> 8);
}

// The normal game's common control, null in any other game.
cQelCommonGameControlCenter* commonOf(cQelGameControlCenter& control) {
    cQelGameControlBase* c = control.getControl();
    return c && c->isKindOf(&cQelCommonGameControlCenter::DTI) ? static_cast<cQelCommonGameControlCenter*>(c) : nullptr;
}

// The round's panel: through the bet time the game number beside each of
// the two timers; once the bets are closed each station's bet (its unit
// bets and its boss bet together) in a tag turned to it beyond the
// pockets once the START notice has gone, a station that is not there
// without one.
TEST_F(CenterProgramGl, TheRoundsPanelShowsTheGameNumberThenEachStationsBet) {
    center_game_test::Blocks blocks;
    placeBets(blocks, 0, {10, 20, 0}, 5);
    placeBets(blocks, 2, {300, 0, 0}, 0);
    placeBets(blocks, 5, {1, 1, 1}, 1200);
    blocks.record().mSettingsCopy.mTodayBetTime = 15;
    center_game_test::Stations stations(blocks);
    center_game_test::QuietSound sound;
    std::unique_ptr<center_game_test::ScriptedDevices> devices;
    std::unique_ptr<cQelGameControlCenter> control;
    int gameFrames = 0, betFrames = 0;
    auto shown = [](const UnitLink& link) {
        cUnit* u = link.get();
        auto* d = u ? u->as<uExtGUIInstantDisp>() : nullptr;
        return d && d->isOpen();
    };
    Game game;
    game.begin = [&](sQelSystem& flow) {
        devices = std::make_unique<center_game_test::ScriptedDevices>();
        control = std::make_unique<cQelGameControlCenter>(flow.getViewControl(), &blocks.data);
        control->init();
        control->allowStart();
    };
    game.step = [&] {
        stations.step();
        control->update();
    };
    game.look = [&] {
        cQelCommonGameControlCenter* round = commonOf(*control);
        if (!round) return Look::GoOn;
        // The bet time's voices end at once.
        round->mLottery.mpSound = &sound;
        if (shown(round->mRound.mGame[0]) && shown(round->mRound.mGame[1]) && ++gameFrames == 30) return Look::Take;
        if (shown(round->mRound.mBet[0]) && ++betFrames == 200) return Look::TakeAndStop;
        return Look::GoOn;
    };
    game.end = [&] {
        control->end();
        control.reset();
        devices.reset();
    };
    const std::vector<Image> pictures = programUntil(true, game, 4000);
    if (const char* folder = std::getenv("QEL_SCREEN_SHOT"))
        for (size_t i = 0; i < pictures.size(); ++i)
            testing_image::writePng(std::string(folder) +
                                        (i ? "/center_program_round_bets.png" : "/center_program_round_game.png"),
                                    pictures[i]);
    ASSERT_EQ(pictures.size(), 2u) << "the round's panel was never shown";
    EXPECT_TRUE(testing_image::matchesReference("center_program_round_game", pictures[0], 6, kW * kH / 200));
    EXPECT_TRUE(testing_image::matchesReference("center_program_round_bets", pictures[1], 6, kW * kH / 200));
}

// The cabinet's coin meter in the screen's top right corner, below the
// cockpit strip and clear of the stations' panels, shows what it counted:
// twelve coins' pulses that the board reports driven stand on its six
// wheels, white on its dark panel.
TEST_F(CenterProgramGl, TheCoinMeterShowsThePulsesItCountedInTheTopRightCorner) {
    center_game_test::Blocks blocks;
    int frames = 0;
    const Image picture = gameUntil(
        true, blocks,
        [&](cQelGameControlCenter& control) {
            cQelCommonGameControlCenter* round = commonOf(control);
            uQelRouletteField* field = round && round->mpRoulette ? round->mpRoulette->getField() : nullptr;
            if (!field || !field->mMeter.get()) return false;
            // The devices as they stand, the board's count of twelve.
            if (frames == 0) field->mReadDevices = false, field->mDevices.mMeterCounted = 12;
            return ++frames > 30;
        },
        2030);
    ASSERT_EQ(picture.width, kW);
    if (const char* folder = std::getenv("QEL_SCREEN_SHOT"))
        testing_image::writePng(std::string(folder) + "/center_program_meter.png", picture);
    u32 white = 0, panel = 0;
    for (u32 y = 44; y < 88; ++y)
        for (u32 x = 764; x < 1014; ++x) {
            const u8* p = picture.at(x, y);
            white += p[0] > 200 && p[1] > 200 && p[2] > 200;
            panel += std::abs(p[0] - 110) <= 6 && std::abs(p[1] - 110) <= 6 && std::abs(p[2] - 119) <= 6;
        }
    EXPECT_GT(panel, 250u * 44 / 2) << "the meter's panel is not drawn";
    EXPECT_GT(white, 400u) << "its label and wheels are not drawn";
    EXPECT_TRUE(testing_image::matchesReference("center_program_meter", picture, 6, kW * kH / 200));
}

// A station that holds a jackpot entry: its rank and amount in its block's
// rights word.
void reserveJackpot(center_game_test::Blocks& blocks, u32 station, u32 rank, u32 amount) {
    const u32 rights = rank << 20 | amount;
    for (u32 i = 0; i < 4; ++i) blocks.blocks[152 * station + 60 + i] = static_cast<u8>(rights >> (8 * i));
}

// The jackpot mode of the running challenge, null in any other game.
cQelJpCenter* jackpotOf(cQelGameControlCenter& control) {
    cQelGameControlBase* c = control.getControl();
    auto* jp =
        c && c->isKindOf(&cQelJpChallengeControlCenter::DTI) ? static_cast<cQelJpChallengeControlCenter*>(c) : nullptr;
    return jp ? jp->mpMode : nullptr;
}

// The jackpot challenge in a suite of its own (a game in the program's
// whole frames takes its time under llvmpipe).
class CenterJackpotProgramGl : public CenterProgramGl {};

// The jackpot challenge of ST2, in its first chance: its stage (seen from
// above through the event's own camera, the sea round it filling the
// screen) behind the station's call and the wheel overlay.
TEST_F(CenterJackpotProgramGl, TheChallengeDrawsItsStageBehindItsPanels) {
    center_game_test::Blocks blocks;
    reserveJackpot(blocks, 1, 2, 5000);
    jp_test::JpWheelFake wheel;
    center_game_test::QuietSound sound;
    int frames = 0;
    const Image picture = gameUntil(
        true, blocks,
        [&](cQelGameControlCenter& control) {
            cQelJpCenter* mode = jackpotOf(control);
            if (!mode) return false;
            if (wheel.mpMode != mode) {
                wheel.mpMode = mode;
                wheel.mHoldLaunch = true;
                mode->setDevices(&wheel);
                mode->setSound(&sound);
            }
            return mode->mLastState >= 95 && ++frames > 30;
        },
        6000);
    ASSERT_EQ(picture.width, kW);
    if (const char* folder = std::getenv("QEL_SCREEN_SHOT"))
        testing_image::writePng(std::string(folder) + "/center_program_jackpot.png", picture);
    u32 black = 0, green = 0, all = 0;
    countBelowStrip(picture, &black, &green, &all);
    EXPECT_LT(black, all / 20) << "the stage is not drawn";
    EXPECT_TRUE(testing_image::matchesReference("center_program_jackpot", picture, 6, kW * kH / 200));
}

// The pixels of the picture in the jackpot's panel colour (150, 120, 30;
// sRGB-encoded as drawn, about 200, 181, 96), one in 16 looked at.
u32 panelColoured(const Image& picture) {
    u32 n = 0;
    for (u32 y = 40; y < picture.height; y += 4)
        for (u32 x = 0; x < picture.width; x += 4) {
            const u8* p = picture.at(x, y);
            n += p[0] > 150 && p[1] > 130 && p[2] < 120;
        }
    return n;
}

// The phases of the challenge as the operator's log names them, each as
// the mode enters it; the frame the name is written at.
struct PhaseLog {
    static inline std::vector<std::string> names;
    static void log(const char* phase) { names.emplace_back(phase); }
};

// Before and between its phases the center waits until every station has
// answered, the screen showing the sea and what stays of the phase before:
// on a slow cabinet (the windowed one under llvmpipe, a few frames a
// second) those waits last many seconds, and when a phase is on the screen
// is known from the log's line for it. A moment after each line
// the screen shows that phase: the title, the stations called with their
// levels, the pocket ring of the first chance.
TEST_F(CenterJackpotProgramGl, TheScreenShowsEachPhaseTheLogNames) {
    center_game_test::Blocks blocks;
    reserveJackpot(blocks, 1, 2, 5000);
    jp_test::JpWheelFake wheel;
    center_game_test::QuietSound sound;
    center_game_test::Stations stations(blocks);
    std::unique_ptr<center_game_test::ScriptedDevices> devices;
    std::unique_ptr<cQelGameControlCenter> control;
    PhaseLog::names.clear();
    cQelJpCenter::setPhaseLogger(&PhaseLog::log);
    // The phases pictured, each the frames after its line.
    const struct {
        const char* phase;
        int after;
    } kShots[] = {{"title", 30}, {"the stations' levels", 60}, {"first chance", 30}};
    size_t shot = 0;
    int since = -1;
    Game game;
    game.begin = [&](sQelSystem& flow) {
        devices = std::make_unique<center_game_test::ScriptedDevices>();
        control = std::make_unique<cQelGameControlCenter>(flow.getViewControl(), &blocks.data);
        control->init();
        control->allowStart();
    };
    game.step = [&] {
        stations.step();
        control->update();
    };
    game.look = [&] {
        cQelJpCenter* mode = jackpotOf(*control);
        if (!mode) return Look::GoOn;
        if (wheel.mpMode != mode) {
            wheel.mpMode = mode;
            wheel.mHoldLaunch = true;
            mode->setDevices(&wheel);
            mode->setSound(&sound);
        }
        if (shot >= std::size(kShots)) return Look::GoOn;
        if (since < 0 && !PhaseLog::names.empty() && PhaseLog::names.back() == kShots[shot].phase) since = 0;
        if (since < 0 || ++since < kShots[shot].after) return Look::GoOn;
        since = -1;
        return ++shot == std::size(kShots) ? Look::TakeAndStop : Look::Take;
    };
    game.end = [&] {
        control->end();
        control.reset();
        devices.reset();
    };
    const std::vector<Image> pictures = programUntil(true, game, 6000);
    cQelJpCenter::setPhaseLogger(nullptr);
    const std::vector<std::string> expected = {"title", "the stations called", "the stations' levels", "opening",
                                               "start", "first chance"};
    EXPECT_EQ(PhaseLog::names, expected);
    ASSERT_EQ(pictures.size(), std::size(kShots)) << "a phase was never logged";
    static const char* const kNames[] = {"center_program_jackpot_title", "center_program_jackpot_call",
                                         "center_program_jackpot_first"};
    if (const char* folder = std::getenv("QEL_SCREEN_SHOT"))
        for (size_t i = 0; i < pictures.size(); ++i)
            testing_image::writePng(std::string(folder) + "/" + kNames[i] + ".png", pictures[i]);
    for (size_t i = 0; i < pictures.size(); ++i)
        EXPECT_GT(panelColoured(pictures[i]), 1000u) << kNames[i] << ": no panel of the phase";
    // The first chance's ring is the challenge's own reference.
    for (size_t i = 0; i < 2; ++i)
        EXPECT_TRUE(testing_image::matchesReference(kNames[i], pictures[i], 6, kW * kH / 200)) << kNames[i];
}

// The pixels of the picture in the layout colour of the center's START and
// END notices (150, 90, 20), as drawn: sRGB-encoded.
u32 noticeColoured(const Image& picture) {
    u32 n = 0;
    for (u32 y = 0; y < picture.height; ++y)
        for (u32 x = 0; x < picture.width; ++x) {
            const u8* p = picture.at(x, y);
            n += std::abs(p[0] - 202) <= 6 && std::abs(p[1] - 160) <= 6 && std::abs(p[2] - 79) <= 6;
        }
    return n;
}

// The premium game in a suite of its own.
class CenterPremiumProgramGl : public CenterProgramGl {};

// The premium game's START notice, turned to both sides of the wheel, is
// up once the count-down is over and goes after its second on the
// screen: two seconds into the play the game shows its stage, the star and
// the congratulations, the rule buttons and the timers, without it.
TEST_F(CenterPremiumProgramGl, TheStartNoticeGoesOnceShownAndThePlayGoesOnWithoutIt) {
    center_game_test::Blocks blocks;
    blocks.common[1] = 0x3F;
    center_game_test::Stations stations(blocks);
    cQelSatelliteGameManager manager{&blocks.data};
    center_game_test::BareRoulette roulette{&blocks.data};
    std::unique_ptr<center_game_test::ScriptedDevices> devices;
    std::unique_ptr<cQelPremiumGameControlCenter> control;
    int played = 0;
    bool startSeen = false;
    Game game;
    game.begin = [&](sQelSystem& flow) {
        devices = std::make_unique<center_game_test::ScriptedDevices>();
        control = std::make_unique<cQelPremiumGameControlCenter>(&roulette, &manager, flow.getViewControl());
        control->init();
        control->setEndRequest(true);
    };
    game.step = [&] {
        stations.step();
        control->update();
        manager.update();
    };
    game.look = [&] {
        cQelPremiumCenter* mode = control->mpMode;
        if (!mode) return Look::GoOn;
        // The START notice with both its copies shown a moment.
        if (!startSeen && mode->mLastState == cQelPremiumCenter::kPlay) {
            sUnit* units = sUnit::getInstance();
            for (u32 line = 0; units && line < units->getLineCount() && !startSeen; ++line)
                for (cUnit* u = units->getLine(line)->getTop(); u && !startSeen; u = u->getNext())
                    if (auto* start = u->isActive() ? u->as<uQelCenterNoticeStart>() : nullptr)
                        startSeen = start->bothOpen() && start->mShownFrames >= 20;
            if (startSeen) return Look::Take;
        }
        if (mode->mLastState == cQelPremiumCenter::kPlay && ++played == 120) return Look::TakeAndStop;
        return Look::GoOn;
    };
    game.end = [&] {
        control->end();
        control.reset();
        devices.reset();
    };
    const std::vector<Image> pictures = programUntil(true, game, 6000);
    ASSERT_EQ(pictures.size(), 2u) << "the START notice was never shown";
    if (const char* folder = std::getenv("QEL_SCREEN_SHOT")) {
        testing_image::writePng(std::string(folder) + "/center_program_premium_start.png", pictures[0]);
        testing_image::writePng(std::string(folder) + "/center_program_premium.png", pictures[1]);
    }
    // Two copies of a 340 x 120 panel, less their lettering.
    EXPECT_GT(noticeColoured(pictures[0]), 2u * 340 * 120 / 2) << "START is not drawn";
    EXPECT_LT(noticeColoured(pictures[1]), 200u) << "START is still up";
    EXPECT_TRUE(testing_image::matchesReference("center_program_premium", pictures[1], 6, kW * kH / 200));
}

}  // namespace center_program_gl
