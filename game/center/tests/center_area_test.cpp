// The center's areas: the game area that starts and ends the center's game
// flow, and the loading area that makes the nine center lists and then
// passes on to the game area.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backup_test_support.h"
#include "engine/scene/sArea.h"
#include "game/center/flow/aQelArchiveCenter.h"
#include "game/center/flow/aQelCenter.h"
#include "game/center/flow/sQelSystem.h"
#include "game/center/records/sQelBackup.h"
#include "game/common/sExtArchiveManager.h"

namespace {

TEST(CenterArea, IsReadyAnswersFalseOnceThenTrueWithAnEmptyList) {
    aQelCenter area;
    EXPECT_FALSE(area.isReady());
    EXPECT_TRUE(area.mReadyChecked);
    EXPECT_TRUE(area.isReady());
    EXPECT_TRUE(area.isReady());
}

TEST(CenterArea, StartSetsTheFirstStateOnlyFromIdle) {
    aQelCenter area;
    area.start();  // no game flow: nothing to start
    sQelSystem system;
    EXPECT_FALSE(system.isActive());
    area.start();
    EXPECT_TRUE(system.isActive());
    EXPECT_EQ(system.getState(), sQelSystem::State::StartUp);

    system.mActive = 0;
    system.mState = sQelSystem::State::LoadScenes;
    area.start();
    EXPECT_TRUE(system.isActive());
    EXPECT_EQ(system.getState(), sQelSystem::State::LoadScenes);
}

TEST(CenterArea, EndCleansTheFlowUpAndSavingStops) {
    platform::setBackupLogSink(&backup_test::quietLog);
    {
        auto area = std::make_unique<aQelCenter>();
        area->releaseResource();  // no system, no backup: nothing to clean
    }
    sQelBackup backup;
    sQelSystem system;
    aQelCenter area;
    area.start();
    backup.enableSave();
    area.releaseResource();
    EXPECT_FALSE(backup.isSaveEnabled());
    EXPECT_FALSE(system.isActive());
    EXPECT_EQ(system.getState(), sQelSystem::State::Off);
}

TEST(CenterArea, TheCenterAreaHangsUnderThePlainGameAreaWhenThereIsOne) {
    aQelCenter area;
    const VxDTI* game = VxDTI::findByName("aQelGame");
    EXPECT_EQ(area.getParentArea(), game ? game : &cArea::DTI);
}

TEST(CenterArchiveArea, NamesNineListsAndNothingAtTheTenth) {
    aQelArchiveCenter area;
    for (u32 i = 0; i < aQelArchiveCenter::kListCount; ++i) {
        const VxDTI* dti = area.getListClass(i);
        ASSERT_NE(dti, nullptr) << i;
        EXPECT_STREQ(dti->getName(), aQelArchiveCenter::kListNames[i]);
    }
    EXPECT_EQ(area.getListClass(9), nullptr);
    EXPECT_STREQ(aQelArchiveCenter::kListNames[0], "cQelArchiveSystemCenter");
    EXPECT_STREQ(aQelArchiveCenter::kListNames[8], "cQelArchiveRouletteCenter");
}

TEST(CenterArchiveArea, LoadsTheNineListsInOrderThenChangesToTheCenterArea) {
    sExtArchiveManager archives;
    sArea areas;
    ASSERT_NE(areas.findNode(&aQelArchiveCenter::DTI), nullptr);
    ASSERT_NE(areas.findNode(&aQelCenter::DTI), nullptr);
    ASSERT_TRUE(areas.changeArea(&aQelArchiveCenter::DTI));
    auto* loading = static_cast<aQelArchiveCenter*>(areas.getTopArea());

    areas.update();  // the lists are made and loaded
    ASSERT_EQ(loading->getListCount(), 9u);
    EXPECT_TRUE(loading->hasMadeLists());
    EXPECT_FALSE(loading->mInit);
    // The lists' archives are requested in list order, those several lists
    // name once: the first request of each is the first archive of the
    // system list, and all nineteen wait for the manager's frames.
    EXPECT_EQ(archives.getPendingCount(), 19u);
    EXPECT_STREQ(archives.getPending(0)->mName, "arch\\ct\\system");
    EXPECT_EQ(archives.find(archives.request("arch\\ct\\roulette"))->mRefCount, 3u);
    archives.release(archives.request("arch\\ct\\roulette"));  // pending: ignored, the owner stays

    // Nothing has loaded: the loading area waits.
    for (int frame = 0; frame < 5; ++frame) areas.update();
    EXPECT_EQ(areas.getTopArea(), loading);
    EXPECT_EQ(loading->getListCount(), 9u);

    sQelSystem system;
    for (int frame = 0; frame < 40 && !areas.getTopArea()->getDTI()->isKindOf(&aQelCenter::DTI); ++frame) {
        archives.update();
        areas.update();
    }
    ASSERT_TRUE(areas.getTopArea()->getDTI()->isKindOf(&aQelCenter::DTI));
    // Every list was let go; the archive the test asked for twice more keeps
    // those two owners, every other archive is gone.
    ASSERT_EQ(archives.getLoadedCount(), 1u);
    EXPECT_STREQ(archives.getLoaded(0)->mName, "arch\\ct\\roulette");
    EXPECT_EQ(archives.getLoaded(0)->mRefCount, 2u);

    // The center area becomes ready and starts the game flow.
    for (int frame = 0; frame < 4 && !areas.getTopArea()->isStarted(); ++frame) areas.update();
    EXPECT_TRUE(areas.getTopArea()->isStarted());
    EXPECT_EQ(system.getState(), sQelSystem::State::StartUp);
    areas.reset();
    EXPECT_FALSE(system.isActive());
}

}  // namespace
