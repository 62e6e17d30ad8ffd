// The relays of the event game types' controls, with modes of the test's
// own that answer every step at once: the jackpot challenge's early end, the
// lamps by win and station, the jackpot wait's betting, the premium game's
// wait on the center's byte A and the lucky challenge's next ball.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "game/satellite/station/cQelModeControlSatellite.h"
#include "game/satellite/tests/StationSeat.h"

using namespace qelLink;

namespace {

// The steps go into static lists because the creator lambda makes the probe and the tests read the
// lists by class, not through an instance. They outlive each mode, so whoever compares them must
// clear them first, as SetUp does.
struct ModeControlsProbe : cQelGameBaseSatellite {
    explicit ModeControlsProbe(s32 station) : cQelGameBaseSatellite(station) {}
    void update() override {
        // State 0 is idle. Without this return, frames with nothing to do would be logged too and
        // break the exact list comparisons.
        if (getState() == 0) return;
        sSteps.push_back(getState());
        resetStep();
    }
    u32 getWinAmount() const override { return sWin; }
    // Negative marks put the hook calls into the same list as the steps, so a test also checks
    // their order: {106, -1, 107, 108} means betting closed after step 106 and before step 107.
    void closeBetting() override { sSteps.push_back(-1); }
    void setJackpotWon() override { sSteps.push_back(-2); }
    void setResultPocket(s32 pocket) override { sPockets.push_back(pocket); }
    static inline std::vector<s32> sSteps;
    static inline std::vector<s32> sPockets;
    static inline u32 sWin = 0;
};

// Records the lamps a control asks for. A call with a following lamp adds two entries and one with
// a negative following adds one, so an index into mLamps counts entries, not calls.
template <class Control>
struct Lamps : Control {
    explicit Lamps(s32 station) : Control(station) {}
    void setLamp(s32 pattern, s32 following) override {
        mLamps.push_back(pattern);
        if (following >= 0) mLamps.push_back(following);
    }
    void setUnitGroup(bool) override {}
    std::vector<s32> mLamps;
};

struct ModeControlsLucky : cQelLuckyChallengeControlSatellite {
    explicit ModeControlsLucky(s32 station) : cQelLuckyChallengeControlSatellite(station, nullptr) {}
    void setLamp(s32, s32) override {}
};

class ModeControls : public ::testing::Test {
protected:
    using B = cQelGameBaseSatellite;
    void SetUp() override {
        // The range includes both ends. setCreator hands back the previous creator, which TearDown
        // puts in place again so that later tests don't get the probe.
        for (u32 k = B::MODE_JP_CHALLENGE; k <= B::MODE_LUCKY_2; ++k)
            mOld[k] = B::setCreator(static_cast<B::eModeKind>(k),
                                    [](const B::cCreateArgs& a) -> B* { return new ModeControlsProbe(a.mStation); });
        ModeControlsProbe::sSteps.clear();
        ModeControlsProbe::sPockets.clear();
        ModeControlsProbe::sWin = 0;
    }
    void TearDown() override {
        for (u32 k = B::MODE_JP_CHALLENGE; k <= B::MODE_LUCKY_2; ++k)
            B::setCreator(static_cast<B::eModeKind>(k), mOld[k]);
    }
    void start(cQelModeControlSatellite& c) {
        c.setDataSources(&seat, &common);
        c.init();
        ASSERT_TRUE(c.isReady());
        c.setEndRequest(true);
        c.update();
    }
    // Plays the center: puts each code into this station's phase byte and gives the control a few
    // frames to answer. Only the control is updated here, so the probe's steps come from the
    // control driving it.
    void codes(cQelModeControlSatellite& c, std::initializer_list<u8> list, u32 frames = 3) {
        for (u8 v : list) {
            mCommon[com::kPhases + kStation] = v;
            for (u32 i = 0; i < frames; ++i) c.update();
        }
    }
    // The phase the control reports back. In these tests it is one less than the last code
    // answered (42 after code 43), except that code 1 is answered with 1.
    u8 phase() const { return mBlock[blk::kPhase]; }

    static constexpr u32 kStation = 3;
    B::Creator mOld[B::MODE_KIND_COUNT] = {};
    // Must stay above the pointers and references below: members are initialized in declaration
    // order, and these take their addresses from mSeat.
    StationSeat mSeat{kStation};
    u8* mSettings = mSeat.settings;
    u8* mCommon = mSeat.common;
    u8* mBlock = mSeat.block;
    cQelDataSatellite& seat = mSeat.seat;
    cQelDataCommonSatellite& common = mSeat.commonData;
};

TEST_F(ModeControls, AJackpotChallengeEndedEarlyGoesThroughTheLastSteps) {
    Lamps<cQelJpChallengeControlSatellite> c(kStation);
    start(c);
    codes(c, {34, 35, 36, 37, 38, 40, 41, 42, 43});
    EXPECT_EQ(c.getSubState(), 21);
    EXPECT_EQ(phase(), 42);
    // Code 39 comes after 43 in place of 44, and the steps jump from 96 to 102; 97 to 101 never
    // appear.
    codes(c, {39, 50, 51, 52});
    EXPECT_EQ(ModeControlsProbe::sSteps, (std::vector<s32>{89, 90, 91, 92, 93, 94, 95, 96, 102, 103, 104, 105}));
    EXPECT_EQ(phase(), 51);
    EXPECT_TRUE(c.isEnding());
    EXPECT_NE(std::find(c.mLamps.begin(), c.mLamps.end(), 63), c.mLamps.end());  // 60 + station 3
    codes(c, {1});
    EXPECT_TRUE(c.isEnded());
    EXPECT_EQ(phase(), 1);
}

TEST_F(ModeControls, AJackpotChallengeResultLampFollowsTheWin) {
    // A win of 499 against 500 pins the lower bound of lamp 8 as inclusive. No win at all has its
    // own lamp, 12, apart from the 7 of a small win.
    const std::pair<u32, s32> rows[] = {{0, 12}, {500, 8}, {1000, 9}, {5000, 10}, {499, 7}};
    for (auto [win, lamp] : rows) {
        ModeControlsProbe::sWin = win;
        Lamps<cQelJpChallengeControlSatellite> c(kStation);
        start(c);
        codes(c, {34, 35, 36, 37, 38, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49});
        EXPECT_EQ(phase(), 48) << win;
        EXPECT_EQ(c.mLamps.back(), lamp) << win;
        c.end();
    }
}

TEST_F(ModeControls, TheJackpotWaitClosesItsBettingAtCode40) {
    Lamps<cQelJpWaitControlSatellite> c(kStation);
    start(c);
    codes(c, {34, 35, 36, 37, 38, 40});
    EXPECT_EQ(ModeControlsProbe::sSteps, (std::vector<s32>{106, -1}));
    EXPECT_EQ(phase(), 39);
    // Nine more codes add only steps 107 and 108 and no second -1, so the betting is closed once.
    codes(c, {41, 42, 43, 44, 45, 46, 47, 48, 49});
    EXPECT_EQ(phase(), 48);
    EXPECT_EQ(ModeControlsProbe::sSteps, (std::vector<s32>{106, -1, 107, 108}));
}

TEST_F(ModeControls, ThePremiumGameHoldsWhileTheCentersByteAIsSet) {
    Lamps<cQelPremiumGameControlSatellite> c(kStation);
    start(c);
    mCommon[com::kCenterByteA] = 2;
    codes(c, {54, 55});
    EXPECT_EQ(c.getState(), 4);
    // Ten more frames on the same code show that the hold does not run out by itself; the codes
    // after the byte is cleared bring the remaining steps.
    codes(c, {55}, 10);
    EXPECT_EQ(c.getState(), 4);
    mCommon[com::kCenterByteA] = 0;
    codes(c, {56, 57, 58, 59, 1});
    EXPECT_TRUE(c.isEnded());
    EXPECT_EQ(ModeControlsProbe::sSteps, (std::vector<s32>{109, 110, 111, 112}));
    EXPECT_EQ(c.mLamps[1], 26);  // station 3
}

// A ball in a lucky pocket (kind 7) in the second challenge has no notice:
// the control answers it at once and goes on to the next ball alike.
TEST_F(ModeControls, TheLuckyChallengeLoopsToTheNextBallOnCode68) {
    const std::pair<u32, u8> cases[] = {{0, 2}, {2, 2}, {3, 2}, {1, 2}, {0, 7}, {2, 7}};
    for (auto [kind, pocket] : cases) {
        // The kind sits in the flags from bit 11 up: kind 3 is written as 0x1800. The whole word
        // is overwritten, so nothing is left of the previous case.
        wr16(mCommon, com::kFlags, kind << 11);
        ModeControlsLucky c(kStation);
        start(c);
        EXPECT_EQ(c.getMode() != nullptr, true);
        // Drops what start() and the previous case logged, so the list below begins with the first
        // code's step.
        ModeControlsProbe::sSteps.clear();
        codes(c, {74, 75, 76, 77, 61, 62, 63, 64, 65});
        // The low four bits carry the pocket: 0xF7 reaches the mode as pocket 7. Entry and count
        // must be in place before code 66 is played.
        mCommon[com::kEntryList] = u8(0xF0 | pocket);  // one ball
        mCommon[com::kEntryCount] = 1;
        codes(c, {66});
        EXPECT_EQ(phase(), 65) << kind;
        codes(c, {68});
        EXPECT_EQ(phase(), 67) << kind;
        EXPECT_EQ(c.getState(), 4) << kind;
        EXPECT_EQ(c.getSubState(), 21) << kind;
        EXPECT_EQ(ModeControlsProbe::sSteps, (std::vector<s32>{72, 73, 74, 75, 76, 78, 79, 80, 81})) << kind;
        c.end();
    }
    // The pockets are not cleared between cases, so six cases leave six entries: one result each,
    // in the order of the table.
    EXPECT_EQ(ModeControlsProbe::sPockets, (std::vector<s32>{2, 2, 2, 2, 7, 7}));
}

}  // namespace
