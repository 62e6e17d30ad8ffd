// The boss battle's timeline slots: which slots loop, the attack camera
// held at its start until it is asked for and held again at its end, the
// action gimmick dropped at its end, and the result stage.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gui/GUIBytes.h"
#include "engine/gui/rScheduler.h"
#include "engine/gui/uScheduler.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uOrthoCamera.h"
#include "game/center/modes/cQelBossBattleCenterScheduler.h"
#include "game/center/screens/cQelViewControl.h"

namespace {

// A timeline of `end` frames whose only tracks create units of the classes given.
rScheduler* timeline(u32 end, const std::vector<u32>& unitClasses) {
    const u32 n = static_cast<u32>(unitClasses.size());
    std::vector<u8> out(24 + 32 * n, 0);
    const u32 area = static_cast<u32>(out.size());
    const std::string name = "unit";
    out.push_back(0);
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
    nGUI::wr32(out.data(), rScheduler::kMagic);
    nGUI::wr16(out.data() + 4, 22);
    nGUI::wr16(out.data() + 6, static_cast<u16>(n));
    nGUI::wr32(out.data() + 12, end);
    nGUI::wr32(out.data() + 20, area);
    for (u32 i = 0; i < n; ++i) {
        u8* r = out.data() + 24 + 32 * i;
        r[0] = rScheduler::KIND_UNIT;
        nGUI::wr32(r + 4, 1);
        nGUI::wr32(r + 8, 1);
        nGUI::wr32(r + 12, unitClasses[i]);
    }
    auto* t = new rScheduler();
    if (!t->loadFromMemory(out.data(), static_cast<u32>(out.size()))) {
        t->release();
        return nullptr;
    }
    return t;
}

class BossTimelines : public ::testing::Test {
protected:
    void SetUp() override {
        units.initNames();
        for (u32 i = 0; i < cQelBossBattleCenterScheduler::kTimelines; ++i) {
            const bool camera = i == 6 || i == 7;
            s.mTimeline[i] =
                timeline(i == 3 ? 5 : 10, camera ? std::vector<u32>{uOrthoCamera::DTI.getId()} : std::vector<u32>{});
            ASSERT_NE(s.mTimeline[i], nullptr) << i;
        }
    }
    void TearDown() override { units.deleteAllUnits(); }
    void frame(u32 n = 1) {
        for (u32 i = 0; i < n; ++i) {
            getUnitLinkList().refreshAll();
            s.update();
            units.update();
        }
    }

    sUnit units{16, 64};
    cQelBossBattleCenterScheduler s;
};

TEST_F(BossTimelines, TheAttackCameraWaitsAtItsStartUntilAskedFor) {
    s.playCamera();  // nothing to release yet
    EXPECT_EQ(s.getSlot(4), nullptr);
    s.init();
    ASSERT_NE(s.getSlot(0), nullptr);
    EXPECT_TRUE(s.getSlot(0)->mLoop);
    s.playOpening();
    EXPECT_FALSE(s.isOpeningDone());
    frame(12);
    EXPECT_TRUE(s.isOpeningDone());

    EXPECT_EQ(s.playBattle(), 1u);
    uScheduler* camera = s.getSlot(4);
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(camera->mPause);  // held: its timeline has a camera
    EXPECT_TRUE(s.getSlot(5)->mLoop);
    EXPECT_TRUE(s.getSlot(2)->mLoop);
    frame(20);
    EXPECT_EQ(camera->mFrame, 0.0f);
    s.playCamera();
    frame(5);
    EXPECT_GT(camera->mFrame, 0.0f);
    frame(10);
    EXPECT_TRUE(camera->mPause);  // at its end: back to its start, held
    EXPECT_EQ(camera->mFrame, 0.0f);
}

// The battle's cameras show the screen through the viewport of the boss
// battle's view, the one the view control shows, not through a hidden one.
TEST_F(BossTimelines, TheBattlesCamerasShowThroughTheBossViewsViewport) {
    sCamera cameras;
    cQelViewControl view;
    view.start();
    view.requestView2();
    view.update();
    const u32 shown = cQelViewControl::viewportOf(2);
    ASSERT_NE(shown, 0u);
    s.init();
    EXPECT_EQ(s.playBattle(), 1u);
    uScheduler* idle = s.getSlot(5);
    ASSERT_NE(idle, nullptr);
    ASSERT_GT(idle->getUnitTrackNum(), 0u);
    cUnit* camera = idle->getTrackObject(0);
    ASSERT_NE(camera, nullptr);
    for (u32 v = 0; v < cQelViewControl::kViewports; ++v)
        EXPECT_EQ(cameras.getViewportCamera(v), v == shown ? camera : nullptr) << "viewport " << v;
}

TEST_F(BossTimelines, TheActionIsDroppedAtItsEndAndTheResultLoops) {
    s.init();
    s.playAction();
    ASSERT_NE(s.getSlot(3), nullptr);
    EXPECT_FALSE(s.getSlot(3)->mLoop);
    frame(8);
    EXPECT_EQ(s.getSlot(3), nullptr);
    s.playAction();
    s.playResult();
    frame();
    EXPECT_EQ(s.getSlot(3), nullptr);
    EXPECT_EQ(s.getSlot(0)->getScheduler(), s.getTimeline(4));
    EXPECT_EQ(s.getSlot(2)->getScheduler(), s.getTimeline(5));
    EXPECT_TRUE(s.getSlot(0)->mLoop && s.getSlot(2)->mLoop);
    // A timeline without a camera is not held.
    EXPECT_EQ(s.play(4, 0, false), 0u);
    EXPECT_FALSE(s.getSlot(4)->mPause);
}

}  // namespace
