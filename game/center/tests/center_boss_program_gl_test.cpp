// The center's boss battle in whole frames of the program itself, on
// OpenGL (llvmpipe, headless): the main system over the program's own
// system table, every system stepped as QelCenter steps it, the game flow's
// view control, and the center's game control going from its start into
// the boss battle a station has won its way into. The battle's stage must
// fill the screen behind the ring, and its boss must be drawn, once the
// four characters have come in after it; the opening before lights the
// courtyard's torches, which are out by then. QEL_SCREEN_SHOT=<folder> keeps the
// picture; it is compared with its reference (QEL_GPU_REGENERATE=1 writes
// it). Skips where EGL offers no 4.5 context.

#include <gtest/gtest.h>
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
#include "game/center/control/cQelCommonGameControlCenter.h"
#include "game/center/control/cQelGameControlCenter.h"
#include "game/center/flow/sQelSystem.h"
#include "game/center/modes/cQelBossBattleCenter.h"
#include "game/center/screens/cQelViewControl.h"
#include "game/center/tests/CenterGameHarness.h"
#include "game/center/tests/CenterProgramGlFixture.h"
#include "game/common/cQelArchive.h"
#include "game/common/sQelMain.h"
#include "game/common/sQelRender.h"
#include "testing/GlRenderFixture.h"
#include "testing/ScopedEnv.h"
#include "testing/TempTree.h"

namespace center_boss_program_gl {

using namespace platform::gpu;
using testing_image::Image;

using center_program_gl_test::kH;
using center_program_gl_test::kW;

class CenterBossProgramGl : public center_program_gl_test::CenterProgramGlFixture {
protected:
    // The program's frames up to the boot logo (which makes the view
    // control and its camera); then, with the title's archive lists
    // loaded, the center's game control from its start over six stations
    // that answer every command, until `shown` tells after a frame that the
    // picture is to be taken (within `limit` frames).
    using Shown = std::function<bool(cQelGameControlCenter&)>;
    Image gameUntil(center_game_test::Blocks& blocks, const Shown& shown, int limit);
    // ST1 has won its way into the boss battle (its block's boss entry):
    // the picture `frames` frames after the first at which `from` holds.
    using From = std::function<bool(const cQelBossBattleCenter&)>;
    Image battleAfter(const From& from, int frames);
};

Image CenterBossProgramGl::gameUntil(center_game_test::Blocks& blocks, const Shown& shown, int limit) {
    sQelMain main;
    main.setFrameWait(false);
    // Every frame is one step of the game's time, however long llvmpipe
    // takes to draw it: the picture does not depend on the machine's pace.
    main.mMaxFps = 60.0f;
    main.mDeltaTimeLimite = 1.0f;
    auto* render = static_cast<sQelRender*>(main.getSystem("sQelRender"));
    if (!render) return {};
    run(main, 3);
    std::vector<cResource*> held;
    for (const char* path : {"arch\\ct\\chr_pc", "arch\\ct\\roulette", "arch\\ct\\normal", "arch\\ct\\boss"})
        if (cResource* a = sResource::getInstance()->getResource(&rArchive::DTI, path, sResource::REQ_LOAD_NOW))
            held.push_back(a);
    EXPECT_TRUE(render->selectDisplayMode("1024x768"));
    sQelSystem* flow = sQelSystem::getInstance();
    Image picture;
    auto atLogo = [&] { return flow->getViewControl() && flow->getViewControl()->getCamera() && flow->getLogo(); };
    for (int f = 0; flow && f < 600 && !atLogo(); ++f) run(main, 1);
    if (flow && atLogo()) {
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
        center_game_test::Stations stations(blocks);
        center_game_test::ScriptedDevices devices;
        cQelGameControlCenter control(flow->getViewControl(), &blocks.data);
        control.init();
        control.allowStart();
        bool done = false;
        for (int f = 0; f < limit && !done; ++f) {
            stations.step();
            control.update();
            // The flow at rest still takes the views the games ask for, as
            // its update does while it runs.
            flow->getViewControl()->update();
            run(main, 1);
            done = shown(control);
        }
        EXPECT_TRUE(done) << "the game never came to its picture";
        if (done) picture = backBufferOf(render);
        control.end();
        releaseArchiveLists(lists);
    }
    for (cResource* a : held) a->release();
    return picture;
}

// The boss battle's mode while the control plays it, null in any other
// game.
cQelBossBattleCenter* bossBattleOf(cQelGameControlCenter& control) {
    cQelGameControlBase* c = control.getControl();
    auto* common =
        c && c->isKindOf(&cQelCommonGameControlCenter::DTI) ? static_cast<cQelCommonGameControlCenter*>(c) : nullptr;
    cQelGameBase* mode = common ? common->getMode() : nullptr;
    return mode && mode->isKindOf(&cQelBossBattleCenter::DTI) ? static_cast<cQelBossBattleCenter*>(mode) : nullptr;
}

Image CenterBossProgramGl::battleAfter(const From& from, int frames) {
    center_game_test::Blocks blocks;
    blocks.blocks[1] |= 4;
    center_game_test::QuietSound sound;
    int counted = 0;
    return gameUntil(
        blocks,
        [&](cQelGameControlCenter& control) {
            cQelBossBattleCenter* mode = bossBattleOf(control);
            if (!mode) return false;
            mode->setSound(&sound);
            if (counted > 0 || from(*mode)) ++counted;
            return counted > frames;
        },
        3000);
}

// Below the cockpit strip: the pixels left at the clear colour's black.
u32 blackBelowStrip(const Image& picture, u32* all) {
    u32 black = 0;
    *all = 0;
    for (u32 y = 40; y < picture.height; ++y)
        for (u32 x = 0; x < picture.width; ++x) {
            const u8* p = picture.at(x, y);
            ++*all;
            black += p[0] <= 8 && p[1] <= 8 && p[2] <= 8;
        }
    return black;
}

// The pixels in the colours of the boss's calm body, its segments in two
// shades, as drawn (sRGB-encoded from the content's colour coordinates):
// the stage, the ring, the characters and the panels hold none of them.
u32 bossColoured(const Image& picture) {
    u32 n = 0;
    for (u32 y = 0; y < picture.height; ++y)
        for (u32 x = 0; x < picture.width; ++x) {
            const u8* p = picture.at(x, y);
            auto near = [&](int r, int g, int b) {
                return std::abs(p[0] - r) <= 6 && std::abs(p[1] - g) <= 6 && std::abs(p[2] - b) <= 6;
            };
            n += near(160, 225, 188) || near(145, 206, 188);
        }
    return n;
}

// The pixels in the colour of the courtyard's torches, as drawn, over the
// four towers in the screen's corners, where the torches burn (the boss's
// legs, in that colour too, stay nearer the ring).
u32 torchLit(const Image& picture) {
    u32 n = 0;
    for (const u32 cx : {54u, 970u})
        for (const u32 cy : {60u, 708u})
            for (u32 y = cy - 60; y < cy + 60 && y < picture.height; ++y)
                for (u32 x = cx - 54; x < cx + 54 && x < picture.width; ++x) {
                    const u8* p = picture.at(x, y);
                    n += std::abs(p[0] - 249) <= 6 && std::abs(p[1] - 230) <= 6 && std::abs(p[2] - 186) <= 6;
                }
    return n;
}

// The opening, some 230 frames in: the torches on the courtyard's four
// towers are lit as the boss comes near. The picture is kept under
// QEL_SCREEN_SHOT as center_program_boss_opening.png.
TEST_F(CenterBossProgramGl, TheOpeningLightsTheCourtyardsTorches) {
    const Image picture = battleAfter(
        [](const cQelBossBattleCenter& mode) {
            return mode.mLastStep == cQelBossBattleCenter::kIntro &&
                mode.mPhase == cQelBossBattleCenter::Phase::WaitOpening;
        },
        230);
    ASSERT_EQ(picture.width, kW);
    if (const char* folder = std::getenv("QEL_SCREEN_SHOT"))
        testing_image::writePng(std::string(folder) + "/center_program_boss_opening.png", picture);
    // Four torches of two crossed bars, each bar some 12 x 80 pixels.
    EXPECT_GT(torchLit(picture), 4u * 1200) << "the torches are not lit";
}

// ST1 has won its way into the boss battle (its block's boss entry): the
// center goes from its start into the battle. Once the boss has come in and
// the four characters after it, and the first ball is called, the battle's
// stage fills the screen behind the ring and the boss walks round it.
TEST_F(CenterBossProgramGl, TheBattleDrawsItsStageAndItsBossBehindTheRing) {
    const Image picture = battleAfter(
        [](const cQelBossBattleCenter& mode) {
            return mode.mLastStep == cQelBossBattleCenter::kIntro &&
                mode.mPhase >= cQelBossBattleCenter::Phase::WaitNotices;
        },
        30);
    ASSERT_EQ(picture.width, kW);
    ASSERT_EQ(picture.height, kH);
    if (const char* folder = std::getenv("QEL_SCREEN_SHOT"))
        testing_image::writePng(std::string(folder) + "/center_program_boss.png", picture);
    u32 all = 0;
    const u32 black = blackBelowStrip(picture, &all);
    EXPECT_LT(black, all / 20) << "the stage is not drawn";
    // Eight segments of some 90 x 60 pixels, less what the ring and the
    // panels hide.
    EXPECT_GT(bossColoured(picture), 8u * 90 * 60 / 3) << "the boss is not drawn";
    // The opening's torches went out with it.
    EXPECT_LT(torchLit(picture), 100u) << "the opening's torches still burn";
    EXPECT_TRUE(testing_image::matchesReference("center_program_boss", picture, 6, kW * kH / 200));
}

}  // namespace center_boss_program_gl
