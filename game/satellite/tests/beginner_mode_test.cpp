// The beginner guide of a station: the question, the bet guide and the paged
// guide, the pause while a special mode runs, and the close.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <utility>

#include "engine/core/rArchive.h"
#include "engine/core/sResource.h"
#include "engine/gui/sGUI.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/sUnit.h"
#include "game/satellite/station/cQelBeginnerModeControl.h"
#include "game/satellite/tests/StationSeat.h"

using namespace qelLink;

namespace {

// Stands in for the touch panel, the guide areas and the sound, so a test decides what is touched
// and can read the last area mode set.
class Guide : public cQelBeginnerModeControl {
public:
    Guide() : cQelBeginnerModeControl(4) {}
    bool isTouched(u32 row, u32 area) const override { return mTouch.count({row, area}) != 0; }
    void setGuideAreas(u32 mode) override { mMode = mode; }
    void playSe(s32) override {}
    std::set<std::pair<u32, u32>> mTouch;
    u32 mMode = 0;
};

class BeginnerMode : public ::testing::Test {
protected:
    void SetUp() override { guide.setDataSources(&seat, &common); }
    void frames(u32 n) {
        for (u32 i = 0; i < n; ++i) guide.update();
    }
    // The touch lasts exactly one update, so repeated calls count as separate presses.
    void touch(u32 row, u32 area) {
        guide.mTouch.insert({row, area});
        frames(1);
        guide.mTouch.clear();
    }
    // Start, the question up, the answer.
    void answer(bool yes) {
        // Row 7 holds the answers, area 81 for yes and 82 for no. The frame after the touch lets
        // the guide act on the answer. A failed assertion here leaves only this helper, and the
        // calling test runs on.
        guide.start();
        frames(7);
        ASSERT_EQ(guide.getScreen(), cQelBeginnerModeControl::SCREEN_QUESTION);
        touch(7, yes ? 81 : 82);
        frames(1);
    }
    // Must stay the first of these members: the references below bind to its parts, and members
    // are initialised in the order they are declared.
    StationSeat mSeat{4};
    u8* mSettings = mSeat.settings;
    u8* mCommon = mSeat.common;
    u8* mBlock = mSeat.block;
    cQelDataSatellite& seat = mSeat.seat;
    cQelDataCommonSatellite& common = mSeat.commonData;
    Guide guide;
};

TEST_F(BeginnerMode, DecliningLeavesTheGuideFlagClear) {
    answer(false);
    EXPECT_EQ(guide.getScreen(), cQelBeginnerModeControl::SCREEN_WAITING);
    EXPECT_TRUE(guide.isNotify());
    EXPECT_FALSE(seat.testLinkFlag(0x80));
    EXPECT_FALSE(seat.testLinkFlag(0x100));
}

// Link flag 0x80 is set while the guide is open. A second start is dropped, not kept for later:
// isStarted stays false and flag 0x100 stays clear.
TEST_F(BeginnerMode, AcceptingOpensTheBetGuideAndAStartMeanwhileDoesNothing) {
    answer(true);
    EXPECT_EQ(guide.getScreen(), cQelBeginnerModeControl::SCREEN_BET_GUIDE);
    EXPECT_TRUE(seat.testLinkFlag(0x80));
    EXPECT_EQ(guide.mMode, 1u);
    guide.start();
    EXPECT_FALSE(guide.isStarted());
    EXPECT_FALSE(seat.testLinkFlag(0x100));
}

TEST_F(BeginnerMode, TheBetPictureFollowsTheCreditRoom) {
    const u32 unit = common.getSettingValue(4);
    // The unit is unsigned, so unit - 1 below would wrap round if the setting were zero.
    ASSERT_GT(unit, 0u);
    seat.addCredit(unit);
    EXPECT_EQ(guide.chooseBetPicture(), 1);  // equal: enough
    // Empties the credit first, so that the next addCredit leaves exactly one less than the unit.
    ASSERT_TRUE(seat.clearCreditToPaid());
    seat.addCredit(unit - 1);
    // Below the unit, the picture depends on the unit itself: with a unit of 10 and a credit of 9
    // it is 10021. Units other than 5, 10 and 20 share 10023.
    const s32 expected = unit == 5 ? 10020 : unit == 10 ? 10021 : unit == 20 ? 10022 : 10023;
    EXPECT_EQ(guide.chooseBetPicture(), expected);
}

TEST_F(BeginnerMode, ThePagedGuideTurnsEvery240FramesAndPausesOutsideTheMainGame) {
    answer(true);
    frames(1);  // no bet guide wanted: the paged guide
    ASSERT_EQ(guide.getScreen(), cQelBeginnerModeControl::SCREEN_PAGED_GUIDE);
    EXPECT_EQ(guide.mMode, 2u);
    // Page 0 holds for 239 frames and the 240th turns it.
    frames(239);
    EXPECT_EQ(guide.getPage(), 0);
    frames(1);
    EXPECT_EQ(guide.getPage(), 1);
    touch(16, 83);
    EXPECT_EQ(guide.getPage(), 2);
    // From page 2 the six touches give 3, 4, 5, 6, 7 and then 0.
    for (int i = 0; i < 6; ++i) touch(16, 83);
    EXPECT_EQ(guide.getPage(), 0);  // after 7 comes 0
    guide.setInMainGame(false);
    frames(1);
    EXPECT_EQ(guide.getScreen(), cQelBeginnerModeControl::SCREEN_PAUSED);
    EXPECT_EQ(guide.mMode, 0u);
    // Set while the guide is paused, so the return to the main game opens the bet guide, not the
    // paged guide that was showing before.
    guide.setBetGuideWanted(true);
    guide.setInMainGame(true);
    frames(1);
    EXPECT_EQ(guide.getScreen(), cQelBeginnerModeControl::SCREEN_BET_GUIDE);
}

TEST_F(BeginnerMode, ClosingResetsTheGuide) {
    answer(true);
    // Without this the next update would move on to the paged guide, as in the test above, and the
    // touch would not meet the bet guide.
    guide.setBetGuideWanted(true);
    touch(16, 84);
    EXPECT_EQ(guide.getScreen(), cQelBeginnerModeControl::SCREEN_CLOSING);
    frames(2);
    EXPECT_EQ(guide.getScreen(), cQelBeginnerModeControl::SCREEN_WAITING);
    EXPECT_FALSE(seat.testLinkFlag(0x80));
    EXPECT_TRUE(guide.getChoice());  // kept by the reset
}

// The question from the built layouts: it comes up once its base and both
// buttons show, and takes the answer.
TEST(BeginnerQuestion, TheBuiltQuestionComesUpAndTakesAnAnswer) {
    sResource resources;
    resources.setRootDirectory(std::filesystem::path(QEL_SOUND_NATIVE).parent_path().c_str());
    cResource* archive = resources.getResource(&rArchive::DTI, "arch\\st\\cmn_attendant", sResource::REQ_LOAD_NOW);
    ASSERT_NE(archive, nullptr);
    {
        sGUI gui{sGUI::Values{64, 4096, 4096, 1}};
        sUnit units{16, 32};
        StationSeat seat{4};
        Guide guide;
        guide.setDataSources(&seat.seat, &seat.commonData);
        // The guide updates last, so it sees the state its screen's units reached in this same
        // frame.
        const auto frame = [&] {
            getUnitLinkList().refreshAll();
            units.update();
            units.updatePassB();
            guide.update();
        };
        guide.start();
        // The frame limit makes a question that never comes up fail the assertion below instead of
        // hanging the test.
        for (u32 i = 0; i < 60 && guide.getScreen() != cQelBeginnerModeControl::SCREEN_QUESTION; ++i) frame();
        ASSERT_EQ(guide.getScreen(), cQelBeginnerModeControl::SCREEN_QUESTION);
        guide.mTouch.insert({7, 82});
        frame();
        guide.mTouch.clear();
        for (u32 i = 0; i < 300 && guide.getScreen() != cQelBeginnerModeControl::SCREEN_WAITING; ++i) frame();
        EXPECT_EQ(guide.getScreen(), cQelBeginnerModeControl::SCREEN_WAITING);
        EXPECT_TRUE(guide.isNotify());
        guide.end();
        units.deleteAllUnits();
    }
    resources.releaseResource(archive);
}

}  // namespace
