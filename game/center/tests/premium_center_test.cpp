// The premium game on the center: the count-down into the common block, the
// stations' shots through their handshakes with the prizes carried in their
// words, the game's end with shots still in play, and which pocket a throw
// hits.

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "engine/core/sResource.h"
#include "engine/gui/rScheduler.h"
#include "engine/gui/rSchedulerWriter.h"
#include "engine/gui/uScheduler.h"
#include "engine/scene/sUnit.h"
#include "game/center/modes/cQelPremiumCenter.h"
#include "game/center/modes/cQelPremiumCenterScene.h"
#include "game/center/modes/uQelPremiumCenterChara.h"
#include "game/center/screens/cQelViewControl.h"
#include "game/center/sound/cQelSoundCenter.h"
#include "game/center/tests/CenterGameHarness.h"
#include "game/common/uQelSchedulerSound.h"
#include "testing/TempTree.h"

using namespace center_game_test;

namespace {

class PremiumCenterSeLog : public cQelSoundCenter {
public:
    void playEventSe(s32 n) override { mSe.push_back(n); }
    void playBgm(s32) override {}
    void setBankSet(s32) override {}
    std::vector<s32> mSe;
};

class PremiumCenterPrizes : public cQelPremiumCenter::Devices {
public:
    f32 getWheelAngle() const override { return mAngle; }
    s32 drawPrize(u32 station) override {
        mDrawn.push_back(station);
        if (mScript.empty()) return -1;
        const s32 r = mScript.front();
        mScript.pop_front();
        return r;
    }
    f32 mAngle = 0.0f;
    std::deque<s32> mScript;
    std::vector<u32> mDrawn;
};

// Characters whose throws pass their hit frame and then hang in the air
// until the test releases them.
class HeldScene : public cQelPremiumCenter::Scene {
public:
    void update() override {
        for (u8& a : mAction) {
            if (a == 1)
                a = 2;  // the hit frame, for one frame
            else if (a == 2)
                a = 4;
            else if (a == 4 && mRelease)
                a = 3;  // done
        }
    }
    void playPocketHit(s32 p) override { mHits.push_back(p); }
    bool mRelease = false;
    std::vector<s32> mHits;
};

struct PremiumFixture : ::testing::Test {
    Blocks b;
    PremiumCenterSeLog sound;
    PremiumCenterPrizes devices;
    cQelPremiumCenter mode{nullptr, &b.data};
    u8* word(u32 s) { return b.words + 8 * s; }

    void SetUp() override {
        mode.setSound(&sound);
        mode.setDevices(&devices);
        ASSERT_TRUE(mode.init());
    }
    void shoot(u32 s, bool on) {
        b.blocks[152 * s + 1] = static_cast<u8>(on ? (b.blocks[152 * s + 1] | 1) : (b.blocks[152 * s + 1] & ~1));
    }
    bool runUntilIdle(int limit) {
        for (int f = 0; f < limit; ++f) {
            mode.update();
            if (mode.isIdle()) return true;
        }
        return false;
    }
};

TEST_F(PremiumFixture, TheCountDownWritesThreeTwoOneThenZeroWithASoundPerNumber) {
    ASSERT_TRUE(mode.requestStep(110));
    std::vector<u8> shown;
    for (int f = 0; f < 400 && !mode.isIdle(); ++f) {
        mode.update();
        if (shown.empty() || shown.back() != b.common[38]) shown.push_back(b.common[38]);
    }
    EXPECT_TRUE(mode.isIdle());
    EXPECT_EQ(shown, std::vector<u8>({3, 2, 1, 0}));
    EXPECT_EQ(sound.mSe, std::vector<s32>({0, 0, 0}));
}

TEST_F(PremiumFixture, AShotDrawsOnePrizeIntoTheStationWordAndIsHandledOnce) {
    struct Case {
        s32 prize;
        u8 coins, chests;
    } cases[] = {{0, 1, 0}, {8, 9, 0}, {9, 0, 1}, {-1, 0, 0}, {10, 0, 0}};
    for (const Case& c : cases) {
        Blocks blocks;
        cQelPremiumCenter m(nullptr, &blocks.data);
        m.setSound(&sound);
        m.setDevices(&devices);
        devices.mScript = {c.prize};
        devices.mDrawn.clear();
        ASSERT_TRUE(m.requestStep(111));
        blocks.blocks[152 * 2 + 1] |= 1;  // station 2 shoots
        for (int f = 0; f < 10; ++f) m.update();
        EXPECT_EQ(devices.mDrawn, std::vector<u32>({2})) << c.prize;
        EXPECT_EQ(blocks.words[8 * 2 + 2], c.coins) << c.prize;
        EXPECT_EQ(blocks.words[8 * 2 + 3], c.chests) << c.prize;
        EXPECT_FALSE(blocks.data.isHandshakePending(2));
        EXPECT_EQ(blocks.words[8 * 2 + 1] & 1, 1);  // acknowledged while the request is held
    }
}

TEST_F(PremiumFixture, AShotDuringAnActionWaitsAndAThrowEndingAfterTheGameKeepsItsShotPending) {
    HeldScene scene;
    mode.setScene(&scene);
    devices.mAngle = 216.0f * kVxDegToRad;  // pocket 0 faces station 0
    devices.mScript = {3, 3};
    ASSERT_TRUE(mode.requestStep(111));
    shoot(0, true);
    for (int f = 0; f < 3; ++f) mode.update();
    EXPECT_EQ(scene.mHits, std::vector<s32>({17}));
    shoot(0, false);
    for (int f = 0; f < 3; ++f) mode.update();
    shoot(0, true);  // a second request while the first throw is in the air
    for (int f = 0; f < 5; ++f) mode.update();
    EXPECT_EQ(devices.mDrawn.size(), 1u);
    EXPECT_EQ(word(0)[2], 4);
    mode.finishGame();
    scene.mRelease = true;
    EXPECT_TRUE(runUntilIdle(50));
    EXPECT_EQ(devices.mDrawn.size(), 1u);
    EXPECT_TRUE(b.data.isHandshakePending(0));  // reset at the end, not handled
}

TEST_F(PremiumFixture, TheCountNoticeShowsTheLastSecondsOfTheGameAndGoesAtTheEnd) {
    HeldScene scene;
    mode.setScene(&scene);
    ASSERT_TRUE(mode.requestStep(111));
    b.common[37] = 5;
    mode.update();
    EXPECT_FALSE(scene.isCountAlive());
    b.common[37] = 3;
    mode.update();
    EXPECT_TRUE(scene.isCountAlive());
    b.common[37] = 0;
    mode.update();
    EXPECT_EQ(scene.getCountNumber(), 0);
    EXPECT_EQ(sound.mSe.size(), 2u);
    mode.endTime();
    EXPECT_FALSE(scene.isCountAlive());
    EXPECT_TRUE(runUntilIdle(10));
}

TEST(PremiumPockets, TheThrowHitsTheFacingPocketsLowerNeighbour) {
    struct Case {
        f32 wheelDegrees;
        u32 station;
        s32 facing, hit;
    } cases[] = {
        {216.0f, 0, 0, 17},  // pocket 0 in front of station 0
        {0.0f, 0, 11, 10},  // 216 / 20 = 10.8: pocket 11 is within 10 degrees
        {0.0f, 3, 2, 1},  // 36 degrees: pocket 2 at 40
        {355.0f, 4, 5, 4},  // the window crosses the full turn
    };
    for (const Case& c : cases) {
        const f32 a = c.wheelDegrees * kVxDegToRad;
        EXPECT_EQ(cQelPremiumCenter::facingPocket(a, c.station), c.facing) << c.wheelDegrees;
        EXPECT_EQ(cQelPremiumCenter::hitPocket(a, c.station), c.hit) << c.wheelDegrees;
    }
}

}  // namespace

#include "game/center/flow/sQelSystem.h"
#include "game/center/modes/cQelPremiumCenterListener.h"
#include "game/center/system/cQelNetwork2Center.h"

namespace premium_listener_test {

cQelPremiumCenterListener* listenerOf(const cQelNetwork2Center* link, u32 station) {
    for (u32 list = 0; list < 16; ++list)
        for (u32 place = 0; place < 16; ++place)
            if (auto* l = dynamic_cast<cQelPremiumCenterListener*>(link->getStationListener(list, place));
                l && l->getStation() == station)
                return l;
    return nullptr;
}

// With the game flow's link the stations' blocks step their handshakes as
// they arrive, through one listener a station that the game's end removes.
TEST(PremiumListener, EachStationsBlockStepsItsHandshakeAndTheEndRemovesTheListeners) {
    Blocks b;
    sQelSystem flow;
    flow.createLink();
    cQelNetwork2Center* link = flow.getLink();
    ASSERT_NE(link, nullptr);
    cQelPremiumCenter mode{nullptr, &b.data};
    ASSERT_TRUE(mode.init());
    EXPECT_TRUE(mode.hasListeners());
    for (u32 s = 0; s < 6; ++s) {
        EXPECT_NE(listenerOf(link, s), nullptr) << s;
    }
    // A shot in station 2's block, told by its listener.
    b.blocks[152 * 2 + 1] |= 1;
    listenerOf(link, 2)->notify();
    EXPECT_TRUE(b.data.isHandshakePending(2));
    EXPECT_FALSE(b.data.isHandshakePending(1));
    mode.update();  // the mode itself steps nothing more
    mode.awardCoin(4, 2);
    mode.awardChest(2);
    mode.awardCoin(10, 2);  // no such tier
    EXPECT_EQ(b.words[8 * 2 + 2], 4);
    EXPECT_EQ(b.words[8 * 2 + 3], 1);
    mode.end();
    EXPECT_FALSE(mode.hasListeners());
    for (u32 s = 0; s < 6; ++s) EXPECT_EQ(listenerOf(link, s), nullptr) << s;
}

}  // namespace premium_listener_test

// The premium game's units are drawn in the viewport of the premium view,
// the only one the view control shows in the game: every unit the scene
// puts up, the game's looping timeline (its stage) among them, and every
// character stands on its own base, 75 from the middle at its station's
// angle (not all six on one spot).
TEST(PremiumSceneUnits, EveryUnitDrawsInThePremiumViewAndEachCharacterStandsAtItsStation) {
    // The game's timeline (its stage) in the resource set.
    testing_fs::TempTree tree;
    sResource resources;
    resources.setRootDirectory(tree.root().c_str());
    rSchedulerWriter writer;
    writer.mEndFrame = 600;
    std::vector<u8> bytes;
    ASSERT_TRUE(writer.build(&bytes));
    const std::string data(bytes.begin(), bytes.end());
    for (const char* folder : {"nativeDX11/", "resource/"})
        ASSERT_TRUE(tree.write(std::string(folder) + "st/jp/bg/premium/sch/premium_game.sdl", data));
    cResource* timeline =
        resources.getResource(&rScheduler::DTI, cQelPremiumCenterScene::kTimeline, sResource::REQ_LOAD_NOW);
    ASSERT_NE(timeline, nullptr);
    sUnit units{16, 64};
    {
        cQelPremiumCenterScene scene;
        scene.start();
        scene.showTitle();
        scene.showStart();
        scene.showEnd();
        scene.showCount(3);
        scene.openButtons();
        scene.showCoin(1, 2);
        scene.showChest(4);
        for (int f = 0; f < 3; ++f) {
            getUnitLinkList().refreshAll();
            units.update();
            units.updatePassB();
        }
        const u32 viewport = cQelViewControl::viewportOf(6);
        u32 seen = 0;
        for (u32 line = 0; line < units.getLineCount(); ++line)
            for (cUnit* u = units.getLine(line)->getTop(); u; u = u->getNext()) {
                if (!u->isActive()) continue;
                EXPECT_NE(u->getViewMask() & (1u << viewport), 0u) << u->getDTI()->getName() << " on line " << line;
                ++seen;
            }
        EXPECT_GE(seen, 6u + 6u + 18u + 1u);
        // The timeline runs looped for the whole game.
        auto* stage = scene.getTimeline() ? scene.getTimeline()->as<uScheduler>() : nullptr;
        ASSERT_NE(stage, nullptr);
        EXPECT_TRUE(stage->mLoop);
        EXPECT_FALSE(stage->mPause);
        for (u32 s = 0; s < cQelPremiumCenterScene::kStations; ++s) {
            auto* chara = static_cast<uCoord*>(scene.getCharacter(s));
            ASSERT_NE(chara, nullptr);
            const VxMatrix* m = chara->getWorldMatrix(-1);
            const f32 a = static_cast<f32>(cQelPremiumCenter::kStationAngle[s]) * kVxDegToRad;
            EXPECT_NEAR(m->m[3][0], 75.0f * std::sin(a), 0.01f) << "station " << s;
            EXPECT_NEAR(m->m[3][1], -75.0f * std::cos(a), 0.01f) << "station " << s;
        }
    }
    units.deleteAllUnits();
    timeline->release();
}

namespace premium_cue_test {

class CueLog : public cQelSoundCenter {
public:
    void playSe(s32 n) override { mCues.push_back("play " + std::to_string(n)); }
    void stopSe(s32 n) override { mCues.push_back("stop " + std::to_string(n)); }
    void playEventSe(s32) override {}
    void playBgm(s32) override {}
    void setBankSet(s32) override {}
    std::vector<std::string> mCues;
};

// The game's timeline with a sound track whose (number, play type) pair
// the timeline steps through, 60 frames looped.
void putCueTimeline(testing_fs::TempTree& tree, sResource& resources, std::vector<cResource*>* held) {
    rSchedulerWriter w;
    w.mEndFrame = 60;
    rSchedulerWriter::TrackDesc cue;
    cue.mKind = rScheduler::KIND_UNIT;
    cue.mArg = 12;
    cue.mName = "cue";
    cue.mElement = uQelSchedulerSound::DTI.getId();
    ASSERT_TRUE(w.addTrack(cue));
    auto steps = [](const char* property, std::initializer_list<std::pair<u32, s32>> keys) {
        rSchedulerWriter::TrackDesc t;
        t.mKind = rScheduler::KIND_S32;
        t.mArg = 0;  // the cue's track
        t.mName = property;
        for (auto [frame, value] : keys) {
            t.mKeys.push_back(frame);  // held until the next key
            for (u32 i = 0; i < 4; ++i) t.mValues.push_back(static_cast<u8>(static_cast<u32>(value) >> (8 * i)));
        }
        return t;
    };
    // Sound 7 from frame 10, stopped at 25; sound 9 from 30, under a play
    // type that names nothing from 35 to 40 (so it is played again at 40);
    // nothing from 45.
    ASSERT_TRUE(w.addTrack(steps("SoundId", {{0, -1}, {10, 7}, {30, 9}, {45, -1}})));
    ASSERT_TRUE(w.addTrack(steps("PlayType", {{0, 0}, {25, 1}, {30, 0}, {35, 2}, {40, 0}})));
    std::vector<u8> bytes;
    ASSERT_TRUE(w.build(&bytes));
    const std::string data(bytes.begin(), bytes.end());
    for (const char* folder : {"nativeDX11/", "resource/"})
        ASSERT_TRUE(tree.write(std::string(folder) + "st/jp/bg/premium/sch/premium_game.sdl", data));
    cResource* t = resources.getResource(&rScheduler::DTI, cQelPremiumCenterScene::kTimeline, sResource::REQ_LOAD_NOW);
    ASSERT_NE(t, nullptr);
    held->push_back(t);
}

// The mode plays the cue of the game's timeline once each time its pair
// changes: a common effect played or stopped, nothing for number -1 or
// another play type, no repeat while the pair holds, and again when the
// loop brings the pair back.
TEST(PremiumCues, EachChangeOfTheTimelinesCuePlaysOrStopsItsSoundOnce) {
    testing_fs::TempTree tree;
    sResource resources;
    resources.setRootDirectory(tree.root().c_str());
    std::vector<cResource*> held;
    putCueTimeline(tree, resources, &held);
    sUnit units{16, 64};
    {
        Blocks b;
        CueLog sound;
        cQelPremiumCenter mode{nullptr, &b.data};
        mode.setSound(&sound);
        ASSERT_TRUE(mode.init());
        for (int f = 0; f < 135; ++f) {
            mode.update();
            units.update();
            units.updatePassB();
            getUnitLinkList().refreshAll();
        }
        // Two turns of the loop and the start of a third.
        const std::vector<std::string> expected = {"play 7", "stop 7", "play 9", "play 9", "play 7",
                                                   "stop 7", "play 9", "play 9", "play 7"};
        EXPECT_EQ(sound.mCues, expected);
        mode.end();
    }
    units.deleteAllUnits();
    for (cResource* r : held) r->release();
}

}  // namespace premium_cue_test
