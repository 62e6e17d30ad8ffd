// The center's areas: the game area that starts and ends the center's game
// flow, and the loading area that makes the nine center lists and then
// passes on to the game area.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backup_test_support.h"
#include "engine/scene/sArea.h"
#include "game/center/aQelArchiveCenter.h"
#include "game/center/aQelCenter.h"
#include "game/center/sQelBackup.h"
#include "game/center/sQelSystem.h"

namespace {

std::vector<std::string> gListsMade;
int gListsAlive = 0;

}  // namespace

// Stand-ins for the center's archive lists: they note that they were made.
#define CENTER_TEST_LIST(Class)                                                                                        \
    class Class##Double : public VxObject {                                                                            \
        VX_DTI_DECLARE(Class##Double)                                                                                  \
    public:                                                                                                            \
        Class##Double() {                                                                                              \
            gListsMade.push_back(#Class);                                                                              \
            ++gListsAlive;                                                                                             \
        }                                                                                                              \
        ~Class##Double() override { --gListsAlive; }                                                                   \
    };                                                                                                                 \
    VX_DTI_DEFINE_NAMED(Class##Double, #Class, VxObject, 0)

CENTER_TEST_LIST(cQelArchiveSystemCenter);
CENTER_TEST_LIST(cQelArchiveCenter);
CENTER_TEST_LIST(cQelArchiveBossCenter);
CENTER_TEST_LIST(cQelArchiveEmergencyCenter);
CENTER_TEST_LIST(cQelArchiveJpCenter);
CENTER_TEST_LIST(cQelArchiveLuckyCenter);
CENTER_TEST_LIST(cQelArchiveNormalCenter);
CENTER_TEST_LIST(cQelArchivePremiumCenter);
CENTER_TEST_LIST(cQelArchiveRouletteCenter);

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
    EXPECT_EQ(system.getState(), sQelSystem::kStateStartUp);

    system.mActive = 0;
    system.mState = 42;
    area.start();
    EXPECT_TRUE(system.isActive());
    EXPECT_EQ(system.getState(), 42);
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
    EXPECT_EQ(system.getState(), 0);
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
    gListsMade.clear();
    gListsAlive = 0;
    sArea areas;
    ASSERT_NE(areas.findNode(&aQelArchiveCenter::DTI), nullptr);
    ASSERT_NE(areas.findNode(&aQelCenter::DTI), nullptr);
    ASSERT_TRUE(areas.changeArea(&aQelArchiveCenter::DTI));
    auto* loading = static_cast<aQelArchiveCenter*>(areas.getTopArea());

    areas.update();  // the lists are made
    EXPECT_EQ(gListsMade.size(), 9u);
    EXPECT_EQ(gListsAlive, 9);
    EXPECT_EQ(loading->getListCount(), 9u);
    EXPECT_TRUE(loading->hasMadeLists());
    EXPECT_FALSE(loading->mInit);

    sQelSystem system;
    for (int frame = 0; frame < 8 && !areas.getTopArea()->getDTI()->isKindOf(&aQelCenter::DTI); ++frame) areas.update();
    ASSERT_TRUE(areas.getTopArea()->getDTI()->isKindOf(&aQelCenter::DTI));
    EXPECT_EQ(gListsAlive, 0);
    std::vector<std::string> expected(aQelArchiveCenter::kListNames, aQelArchiveCenter::kListNames + 9);
    EXPECT_EQ(gListsMade, expected);

    // The center area becomes ready and starts the game flow.
    for (int frame = 0; frame < 4 && !areas.getTopArea()->isStarted(); ++frame) areas.update();
    EXPECT_TRUE(areas.getTopArea()->isStarted());
    EXPECT_EQ(system.getState(), sQelSystem::kStateStartUp);
    areas.reset();
    EXPECT_FALSE(system.isActive());
}

}  // namespace
