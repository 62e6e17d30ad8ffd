// The roulette's timelines against the camera system and the sound: a
// timeline's camera track takes over the viewport of its command (0 for a
// revival of the normal game, 1 for the boss battle's) until the timeline
// ends, or only for its first frame where the command gives the camera
// back at once (the chase); the camera shown before comes back at the end,
// or none when it died meanwhile. The sound track asks for its sound once
// per change of number or play type.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gui/rScheduler.h"
#include "engine/gui/rSchedulerWriter.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/uFreeCamera.h"
#include "game/center/roulette/cQelRoulette.h"
#include "game/center/sound/cQelSoundCenter.h"
#include "game/center/tests/CenterGameHarness.h"
#include "game/center/tests/CenterUnitFrames.h"
#include "game/common/uQelSchedulerSound.h"
#include "testing/TempTree.h"

namespace roulette_timelines_test {

using center_game_test::Blocks;

class SeLog : public cQelSoundCenter {
public:
    void playSe(s32 n) override { mSe.push_back(n); }
    // The unscaled form is told apart by its sign.
    void playSeUnscaled(s32 n) override { mSe.push_back(-n); }
    void playVoice(s32) override {}
    bool isVoiceDone(s32) const override { return true; }
    std::vector<s32> mSe;
};

constexpr u32 kTimelineFrames = 40;

// Every revival and production timeline of the roulette: a camera track and
// a sound track, 40 frames long.
class Timelines {
public:
    Timelines() {
        mResources.setRootDirectory(mTree.root().c_str());
        static const char* const kPaths[] = {
            "ct\\rlt\\revival_pocket\\sch\\revival_tobin_00",  "ct\\rlt\\revival_pocket\\sch\\revival_tobin_01",
            "ct\\rlt\\revival_pocket\\sch\\revival_garvo_00",  "ct\\rlt\\revival_pocket\\sch\\revival_garvo_01",
            "ct\\rlt\\revival_pocket\\sch\\revival_selka_00",  "ct\\rlt\\revival_pocket\\sch\\revival_selka_01",
            "ct\\rlt\\revival_pocket\\sch\\revival_rumbo_00",  "ct\\rlt\\revival_pocket\\sch\\revival_rumbo_01",
            "ct\\rlt\\nigiyakasi\\event_wendo\\sch\\wendo_00", "ct\\rlt\\nigiyakasi\\event_wendo\\sch\\wendo_01",
        };
        rSchedulerWriter w;
        w.mEndFrame = kTimelineFrames;
        rSchedulerWriter::TrackDesc camera;
        camera.mKind = rScheduler::KIND_UNIT;
        camera.mArg = 1;
        camera.mName = "camera";
        camera.mElement = uFreeCamera::DTI.getId();
        EXPECT_TRUE(w.addTrack(camera));
        rSchedulerWriter::TrackDesc sound = camera;
        sound.mName = "sound";
        sound.mElement = uQelSchedulerSound::DTI.getId();
        EXPECT_TRUE(w.addTrack(sound));
        std::vector<u8> bytes;
        EXPECT_TRUE(w.build(&bytes));
        const std::string data(bytes.begin(), bytes.end());
        for (const char* path : kPaths) {
            std::string file = path;
            for (char& c : file)
                if (c == '\\') c = '/';
            EXPECT_TRUE(mTree.write("nativeDX11/" + file + ".sdl", data));
            EXPECT_TRUE(mTree.write("resource/" + file + ".sdl", data));
        }
    }

private:
    testing_fs::TempTree mTree;
    sResource mResources;
};

struct RouletteTimelines : center_units_test::UnitFrames {
    sCamera cameras;
    Timelines timelines;
    SeLog sound;
    Blocks b;
    cQelRoulette roulette{&b.data};
    uFreeCamera* mine[2] = {};

    void SetUp() override {
        ASSERT_TRUE(roulette.init());
        for (u32 v = 0; v < 2; ++v) {
            mine[v] = new uFreeCamera();
            ASSERT_TRUE(units.addUnit(1, mine[v], 0));
            cameras.setViewportCamera(v, mine[v]);
        }
        frame();
    }
    void TearDown() override {
        roulette.end();
        center_units_test::UnitFrames::TearDown();
    }
    void step() {
        roulette.update();
        frame();
    }
    uScheduler* timeline(s32 command) const {
        return static_cast<uScheduler*>(
            (command == cQelRoulette::kChase ? roulette.mProduction : roulette.mRevival).get());
    }
};

TEST_F(RouletteTimelines, ATimelinesCameraTakesItsCommandsViewportUntilTheEnd) {
    const struct {
        s32 command;
        u32 viewport;
        bool keepsCamera;
    } cases[] = {
        {cQelRoulette::kBossRevival, 1, true},
        {cQelRoulette::kChase, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        roulette.setBallIn(2, 2, false);
        ASSERT_TRUE(roulette.requestStep(c.command));
        step();
        uScheduler* t = timeline(c.command);
        ASSERT_NE(t, nullptr);
        const u32 other = 1 - c.viewport;
        EXPECT_EQ(cameras.getViewportCamera(other), mine[other]);
        if (c.keepsCamera) {
            uCamera* shown = cameras.getViewportCamera(c.viewport);
            ASSERT_NE(shown, nullptr);
            EXPECT_NE(shown, mine[c.viewport]);
            EXPECT_EQ(shown, t->getTrackObject(0));
            while (timeline(c.command)) step();
        }
        EXPECT_EQ(cameras.getViewportCamera(c.viewport), mine[c.viewport]);
        for (int f = 0; f < 2000 && !roulette.isIdle(); ++f) step();
        EXPECT_TRUE(roulette.isIdle());
    }
}

TEST_F(RouletteTimelines, TheCameraShownBeforeIsNotBroughtBackOnceItHasDied) {
    roulette.setBallIn(2, 2, false);
    ASSERT_TRUE(roulette.requestStep(cQelRoulette::kBossRevival));
    step();
    ASSERT_NE(timeline(cQelRoulette::kBossRevival), nullptr);
    mine[1]->kill();
    while (timeline(cQelRoulette::kBossRevival)) step();
    EXPECT_EQ(cameras.getViewportCamera(1), nullptr);
}

TEST_F(RouletteTimelines, TheSoundTrackAsksOncePerChange) {
    sound.mSe.clear();
    roulette.setBallIn(2, 2, false);
    ASSERT_TRUE(roulette.requestStep(cQelRoulette::kBossRevival));
    step();
    auto* track = static_cast<uQelSchedulerSound*>(roulette.mSoundTrack.get());
    ASSERT_NE(track, nullptr);
    step();
    EXPECT_TRUE(sound.mSe.empty());  // number -1 asks for nothing
    track->mSoundId = 55;
    step();
    step();
    track->mSoundId = 56;
    step();
    track->mPlayType = 1;  // at the bank's own level
    step();
    track->mPlayType = 2;  // no such play type: nothing
    step();
    EXPECT_EQ(sound.mSe, std::vector<s32>({55, 56, -56}));
}

}  // namespace roulette_timelines_test
