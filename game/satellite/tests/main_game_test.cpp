// The main game of a station driven through a round by the center's codes,
// with unit controls that have no minigame of their own: the phases the
// station answers, the balls, the settlement and the next round's handshake.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "engine/scene/sUnit.h"
#include "game/common/uQelNotice.h"
#include "game/satellite/screens/uQelTelopBase.h"
#include "game/satellite/station/cQelMainGameControlSatellite.h"
#include "game/satellite/station/cQelMinigameUnitControl.h"
#include "game/satellite/tests/BuiltLayoutsSupport.h"
#include "game/satellite/tests/StationSeat.h"

using namespace qelLink;

namespace {

class Main : public cQelMainGameControlSatellite {
public:
    Main() : cQelMainGameControlSatellite(2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) {}
    void setLamp(s32 pattern, s32 following) override {
        mLamps.push_back(pattern);
        mFollowing.push_back(following);
    }
    void setFullScreenArea(bool on) override { mFullScreen = on; }
    void setUnitGroup(bool) override {}
    void requestEndOfPlayCheck() override { ++mEndOfPlayChecks; }
    std::vector<s32> mLamps;
    u32 mEndOfPlayChecks = 0;
    std::vector<s32> mFollowing;  // the pattern after each one-shot (-1 none)
    bool mFullScreen = false;
};

class MainGame : public ::testing::Test {
protected:
    void SetUp() override {
        main.setDataSources(&seat, &common);
        main.init();
        for (int i = 0; i < 10 && !main.isReady(); ++i) main.update();
        ASSERT_TRUE(main.isReady());
    }
    void code(u8 c) { mCommon[com::kPhases + 2] = c; }
    u8 phase() const { return mBlock[blk::kPhase]; }
    bool until(const std::function<bool()>& done, u32 max = 400) {
        for (u32 i = 0; i < max && !done(); ++i) main.update();
        return done();
    }
    bool at(s32 state, s32 sub) const { return main.getState() == state && main.getSubState() == sub; }
    // The ball history: entries, then empty places.
    void balls(const std::vector<u8>& pockets) {
        for (u32 i = 0; i < 10; ++i) mCommon[com::kEntryList + i] = 0xFF;
        for (u32 i = 0; i < pockets.size(); ++i) {
            u8& b = mCommon[com::kEntryList + i / 2];
            b = static_cast<u8>((i & 1) ? ((b & 0x0F) | pockets[i] << 4) : ((b & 0xF0) | pockets[i]));
        }
        mCommon[com::kEntryCount] = static_cast<u8>(pockets.size());
    }
    // From the end request to the balls of the round.
    void betTimeAndStart(bool bet) {
        main.setEndKind(cQelMainGameControlSatellite::END_NONE);
        main.setEndRequest(true);
        code(7);
        ASSERT_TRUE(until([&] { return at(1, 10); })) << main.getState() << "." << main.getSubState();
        EXPECT_EQ(phase(), 7);
        if (bet) {
            seat.addCredit(100);
            ASSERT_TRUE(seat.addUnitBet(0, 10));
        }
        code(8);
        ASSERT_TRUE(until([&] { return at(2, 13); }));
        EXPECT_EQ(phase(), 8);
        code(9);
        ASSERT_TRUE(until([&] { return at(2, 15); }));
        EXPECT_EQ(phase(), 9);
        code(10);
        ASSERT_TRUE(until([&] { return at(3, 17); }));
        EXPECT_EQ(phase(), 10);
    }
    // One ball: launched, landed in the pocket.
    void ball(const std::vector<u8>& history) {
        code(11);
        main.update();
        balls(history);
        code(12);
        main.update();
        EXPECT_EQ(phase(), 11);
        code(14);
        ASSERT_TRUE(until([&] { return main.getBallsProcessed() == history.size(); }));
    }
    StationSeat mSeat{2};
    u8* mSettings = mSeat.settings;
    u8* mCommon = mSeat.common;
    u8* mBlock = mSeat.block;
    cQelDataSatellite& seat = mSeat.seat;
    cQelDataCommonSatellite& common = mSeat.commonData;
    Main main;
};

TEST_F(MainGame, ARoundEndsAtTheFirstBallInPocketFourAndHandsOver) {
    betTimeAndStart(true);
    EXPECT_FALSE(main.isWaitTelopShown());
    ball({1});
    EXPECT_EQ(main.getLastPocket(), 1);
    ball({1, 4});
    EXPECT_EQ(main.getLastPocket(), 4);
    EXPECT_EQ(std::count(main.mLamps.begin(), main.mLamps.end(), 6), 1);
    ASSERT_TRUE(until([&] { return at(3, 21); }));
    EXPECT_EQ(main.mEndOfPlayChecks, 0u);
    code(24);
    ASSERT_TRUE(until([&] { return at(8, 49); }));
    EXPECT_EQ(phase(), 23);
    EXPECT_TRUE(main.isEnding());
    // The seat's end-of-play check, once.
    EXPECT_EQ(main.mEndOfPlayChecks, 1u);
    EXPECT_EQ(main.mLamps.back(), 12);  // no win
    code(25);
    ASSERT_TRUE(until([&] { return at(9, 53); }));
    EXPECT_EQ(phase(), 24);
    code(1);
    main.update();
    EXPECT_TRUE(at(9, 56));
    EXPECT_EQ(phase(), 1);
    EXPECT_TRUE(main.isEnded());
    EXPECT_TRUE(main.isPendingHold());
    main.acknowledgeHold();
    ASSERT_TRUE(until([&] { return at(0, 1); }));
    EXPECT_FALSE(main.isEndRequest());
    EXPECT_FALSE(main.isEnded());
}

TEST_F(MainGame, TwentyBallsEndARoundWithoutPocketFour) {
    betTimeAndStart(true);
    std::vector<u8> history;
    for (u32 i = 0; i < 20; ++i) {
        history.push_back(static_cast<u8>(i % 4 == 3 ? 5 : i % 4));
        ball(history);
    }
    ASSERT_TRUE(until([&] { return at(3, 21); }));
    EXPECT_EQ(main.getBallsProcessed(), 20u);
}

// The round's end after its twentieth ball at a station with a stake (center
// code 23) on the layouts the content tool built: the achievement banner,
// then the lucky challenge's notice, each shown and gone on its own, and
// the station answers the end (phase 22) and plays its results at code 24.
// A banner that stayed, or a notice that never opened, held the station in
// its last ball and the center's round with it.
class MainGameOnLayouts : public MainGame {
protected:
    bool run(const std::function<bool()>& done, u32 max) {
        for (u32 i = 0; i < max && !done(); ++i) {
            main.update();
            units.update();
            units.updatePassB();
        }
        return done();
    }
    // A unit of the class on the notices' move line that plays its layout
    // (a display: that has opened).
    bool shows(const VxDTI& dti) {
        for (cUnit* u = units.getLine(13)->getTop(); u; u = u->getNext()) {
            if (!u->isKindOf(&dti)) continue;
            auto* disp = u->as<uExtGUIInstantDisp>();
            if (disp ? disp->isOpen() : static_cast<uGUI*>(u)->isPlaying()) return true;
        }
        return false;
    }
    sUnit units{16, 64};
};

TEST_F(MainGameOnLayouts, TwentyBallsWithAStakeShowTheirNoticesAndEndTheRound) {
    betTimeAndStart(true);
    std::vector<u8> history;
    for (u32 i = 0; i < 20; ++i) {
        history.push_back(static_cast<u8>(i % 4 == 3 ? 5 : i % 4));
        ball(history);
    }
    ASSERT_TRUE(until([&] { return at(3, 21); }));
    // The notices' layouts from here on: the round's own ones stay unshown.
    BuiltLayouts layouts;
    ASSERT_TRUE(layouts.load("arch\\st\\mini_cmn")) << "arch\\st\\mini_cmn is not built";
    ASSERT_TRUE(layouts.load("arch\\st\\cmn_cockpit")) << "arch\\st\\cmn_cockpit is not built";
    code(23);
    bool banner = false, notice = false;
    const bool ended = run(
        [&] {
            banner = banner || shows(uQelNoticeAchievement::DTI);
            notice = notice || shows(uQelNoticeLuckyChallengeGet::DTI);
            return phase() == 22;
        },
        1800);
    EXPECT_TRUE(banner) << "no achievement banner";
    EXPECT_TRUE(notice) << "no lucky challenge notice";
    ASSERT_TRUE(ended) << "the station stands after its last ball, state " << main.getState() << "."
                       << main.getSubState();
    code(24);
    ASSERT_TRUE(run([&] { return at(8, 49); }, 400)) << main.getState() << "." << main.getSubState();
    EXPECT_EQ(phase(), 23);
    units.deleteAllUnits();
}

TEST_F(MainGame, AStationWithoutABetShowsTheWaitTelop) {
    betTimeAndStart(false);
    EXPECT_TRUE(main.isWaitTelopShown());
    EXPECT_TRUE(main.mFullScreen);
    for (u32 i = 0; i < 3; ++i) EXPECT_TRUE(main.getUnit(i) != nullptr);
}

TEST_F(MainGame, LeavingForASpecialModeGoesStraightToTheFinalHold) {
    main.setLeaveForSpecialMode(true);
    main.setEndRequest(true);
    main.update();
    EXPECT_TRUE(at(11, 67));
    EXPECT_EQ(main.getRoundPhase(), 13);
    for (int i = 0; i < 5; ++i) main.update();
    EXPECT_TRUE(main.areAllUnitsHolding());
}

TEST(MainGameLamps, RoundWinLamp) {
    const std::pair<u32, s32> rows[] = {{0, 12},  {1, 7},    {499, 7},  {500, 8},
                                        {999, 8}, {1000, 9}, {4999, 9}, {5000, 10}};
    for (auto [win, lamp] : rows) EXPECT_EQ(cQelMainGameControlSatellite::winLamp(win), lamp) << win;
}

// The lamps of the round's start (center code 7) and of its game start
// (code 10) by how the round ends and whether the seat waits for a player:
// a waiting seat gets a start's one-shot alone, or nothing in an ordinary
// round; the game start flashes, then plays the round's own pattern, which
// is also the one the lamps return to after the dice's.
TEST(MainGameLamps, TheRoundsLampsByEndKind) {
    using M = cQelMainGameControlSatellite;
    struct Lamps {
        std::vector<s32> lamps, following;
    };
    struct Row {
        M::eEndKind kind;
        bool waiting;
        Lamps roundStart;
        s32 restore;  // the round's pattern after the dice's lamp
        Lamps gameStart;
    };
    const Row rows[] = {
        {M::END_NONE, false, {{3}, {-1}}, 3, {{58}, {5}}},
        {M::END_NONE, true, {}, 1, {}},
        {M::END_BOSS_HERE, false, {{13}, {15}}, 1, {{58}, {14}}},
        {M::END_BOSS_HERE, true, {{13}, {-1}}, 1, {}},
        {M::END_BOSS_ELSEWHERE, false, {{13}, {3}}, 3, {{58}, {5}}},
        {M::END_BOSS_ELSEWHERE, true, {{13}, {-1}}, 3, {}},
        {M::END_SPECIAL_FIVE, false, {{50}, {51}}, 51, {{58}, {52}}},
        {M::END_SPECIAL_FIVE, true, {{50}, {-1}}, 51, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "end kind " << r.kind << (r.waiting ? ", waiting" : ""));
        StationSeat seat{2};
        Main main;
        main.setDataSources(&seat.seat, &seat.commonData);
        main.init();
        const auto until = [&](s32 state, s32 sub) {
            for (u32 i = 0; i < 400 && !(main.getState() == state && main.getSubState() == sub); ++i) main.update();
            return main.getState() == state && main.getSubState() == sub;
        };
        const auto lampsOf = [&](u8 code, s32 state, s32 sub) {
            main.mLamps.clear();
            main.mFollowing.clear();
            seat.common[com::kPhases + 2] = code;
            EXPECT_TRUE(until(state, sub)) << "code " << int(code);
            return Lamps{main.mLamps, main.mFollowing};
        };
        ASSERT_TRUE(until(0, 1));
        main.setWaitingForPlayer(r.waiting);
        main.setEndKind(r.kind);
        main.setEndRequest(true);
        ASSERT_TRUE(until(1, 2));
        const Lamps roundStart = lampsOf(7, 1, 10);
        EXPECT_EQ(roundStart.lamps, r.roundStart.lamps);
        EXPECT_EQ(roundStart.following, r.roundStart.following);
        EXPECT_EQ(main.getLampToRestore(), r.restore);
        lampsOf(8, 2, 13);
        lampsOf(9, 2, 15);
        const Lamps gameStart = lampsOf(10, 3, 17);
        EXPECT_EQ(gameStart.lamps, r.gameStart.lamps);
        EXPECT_EQ(gameStart.following, r.gameStart.following);
    }
}

}  // namespace
