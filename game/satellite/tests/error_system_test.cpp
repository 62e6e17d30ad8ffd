// The satellite's error rules: raising, display choice, cancelling,
// clearing, logging, the door and adjust states, the alarm and the holds on
// the game controls, driven frame by frame through fake ports.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/common/QelLinkCodec.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/station/cQelGameControlSatellite.h"
#include "game/satellite/system/sQelErrorSystem.h"

namespace {

using qelLink::wr16;

struct Ports : sQelErrorSystem::cPorts {
    cQelDataSatellite seat[2];
    cQelDataCommonSatellite common;
    bool mechanics = true;
    s32 hopper[2] = {}, coin[2] = {}, com1 = 0, com2 = 0;
    bool medal[2] = {}, door[2] = {}, adjust[2] = {}, cancel[2] = {};
    s32 rightHolder = -1;
    std::vector<std::pair<u32, s32>> logs;
    std::vector<sQelErrorSystem::cScreenDesc> screens;
    std::vector<std::string> notices;
    std::vector<u32> noticeCodes;
    bool screen[2] = {}, notice[2] = {}, row2[2] = {};
    std::vector<u32> counts;
    u32 alarms[2] = {}, stops[2] = {};
    std::vector<std::string> clears;
    bool errorShown[2] = {};

    cQelDataSatellite* getSeatData(u32 s) override { return &seat[s & 1]; }
    cQelDataCommonSatellite* getCommonData() override { return &common; }
    bool hasMechanics() override { return mechanics; }
    s32 getHopperErrorNumber(u32 s) override { return hopper[s & 1]; }
    bool isMedalErrorActive(u32 s) override { return medal[s & 1]; }
    s32 getCoinErrorNumber(u32 s) override { return coin[s & 1]; }
    s32 getComErrorNumber(u32) override { return com1; }
    s32 getLampErrorNumber(u32) override { return com2; }
    bool getDoorSwitch(u32 s) override { return door[s & 1]; }
    bool getAdjustSwitch(u32 s) override { return adjust[s & 1]; }
    bool isCancelPressed(u32 s) override { return cancel[s & 1]; }
    void clearHopperError(u32) override { clears.push_back("hopper"); }
    void clearMedalError(u32) override { clears.push_back("medal"); }
    void clearCoinError(u32) override { clears.push_back("coin"); }
    void setError(u32 s, bool on) override { errorShown[s & 1] = on; }
    s32 getCenterMechanicsRightHolder() override { return rightHolder; }
    void addErrorLog(u32 station, s32 index) override { logs.push_back({station, index}); }
    void createErrorScreen(const sQelErrorSystem::cScreenDesc& d) override {
        screens.push_back(d);
        screen[d.mStation & 1] = true;
    }
    void createNoticeDialog(u32 s, u32, u32, const char* text, u32 code) override {
        notices.push_back(text);
        noticeCodes.push_back(code);
        notice[s & 1] = true;
    }
    void killScreens(u32 s) override { screen[s & 1] = notice[s & 1] = false; }
    bool hasErrorScreen(u32 s) override { return screen[s & 1]; }
    bool hasNoticeDialog(u32 s) override { return notice[s & 1]; }
    void setErrorScreenCount(u32, u32 count) override { counts.push_back(count); }
    void setAreaRow2(u32 s, bool on) override { row2[s & 1] = on; }
    void requestAlarm(u32 s) override { ++alarms[s & 1]; }
    void stopSeatSounds(u32 s) override { ++stops[s & 1]; }

    void setWordError(u32 s, u16 index) { wr16(seat[s & 1].getStationWord(), qelLink::word::kError, index); }
    void setCommonError(u16 index) { wr16(common.getCommonBlock(), qelLink::com::kError, index); }
    void setCenterFlags(u16 flags) { wr16(common.getCommonBlock(), qelLink::com::kFlags, flags); }
};

struct Listener : cQelGameControlSatellite {
    std::vector<std::string> calls;
    void holdForError() override { calls.push_back("holdError"); }
    void releaseError() override { calls.push_back("releaseError"); }
    void holdForTestMode() override { calls.push_back("holdTest"); }
    void releaseTestMode() override { calls.push_back("releaseTest"); }
    void holdForAdjust() override { calls.push_back("holdAdjust"); }
    void releaseAdjust() override { calls.push_back("releaseAdjust"); }
    void holdForReset() override { calls.push_back("holdReset"); }
    void releaseReset() override { calls.push_back("releaseReset"); }
};

// A system of its own on its own ports, enabled, with seats for stations 0
// and 1.
struct Fresh {
    Fresh() {
        e.setPorts(&p);
        e.enable();
        e.setupSeats(0, 1);
    }
    Ports p;
    sQelErrorSystem e;
};

// Seats for stations 2 and 3 (PC 2), link ready, every display on, the log
// started and the listeners set: the state of a running satellite.
class ErrorSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        errors.setPorts(&ports);
        errors.enable();
        errors.setupSeats(2, 3);
        for (u32 s : {2u, 3u}) errors.enableLink(s);
        errors.setListeners(&listener[0], &listener[1]);
        for (u32 s : {2u, 3u}) {
            errors.showScreen(s);
            errors.showScreenAll(s);
            errors.startLog(s);
        }
    }
    void frames(u32 n) {
        for (u32 i = 0; i < n; ++i) errors.update();
    }

    Ports ports;
    Listener listener[2];
    sQelErrorSystem errors;
};

TEST_F(ErrorSystemTest, RaisesAreKeptPerSeatAndANetworkErrorOncePerDistinctIndexInARow) {
    struct Case {
        const char* name;
        std::vector<u32> raises;  // rows raised for station 2, in order
        u32 lastNetwork;
        std::vector<s32> logged;
    };
    const Case cases[] = {
        {"same network row twice", {54, 54}, 54, {54}},
        {"a different one between", {54, 55, 54}, 54, {54, 55}},
        {"row 0 and rows past the table do nothing", {0, 69, 400}, 0, {}},
        {"a board row is no network row", {60, 59}, 0, {60, 59}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ports p;
        sQelErrorSystem e;
        e.setPorts(&p);
        e.setupSeats(2, 3);
        e.startLog(2);
        for (u32 row : c.raises) e.raiseError(2, row);
        EXPECT_EQ(e.getNetworkError(2), c.lastNetwork);
        std::vector<s32> logged;
        for (auto& [station, index] : p.logs) {
            EXPECT_EQ(station, 2u);
            logged.push_back(index);
        }
        EXPECT_EQ(logged, c.logged);
        EXPECT_EQ(e.getNetworkError(3), 0u);
    }
    // A station that is not a seat is ignored.
    errors.raiseError(4, 54);
    EXPECT_EQ(errors.getNetworkError(4), 0u);
    EXPECT_FALSE(errors.holdsError(2, 54));
}

TEST_F(ErrorSystemTest, WithinALevelTheEarliestStaysShownAndTheNextMovesUp) {
    ports.hopper[0] = 5;  // HOPPER EMPTY OR JAM, level 128
    frames(1);
    ports.medal[0] = true;  // MEDAL SELECTOR, level 128
    frames(1);
    EXPECT_EQ(errors.getShownError(2), 5u);
    EXPECT_EQ(errors.getSate(2)->mErrors.find(1)->mOrder, 1u);
    ports.hopper[0] = 0;
    frames(1);
    EXPECT_EQ(errors.getShownError(2), 1u);
    EXPECT_EQ(errors.getSate(2)->mErrors.find(1)->mOrder, 0u);
    EXPECT_EQ(errors.getHopperError(2), 0u);
    EXPECT_EQ(errors.getMedalSelectorError(2), 1u);
    // The other seat saw none of it.
    EXPECT_EQ(errors.getShownError(3), 0u);
    EXPECT_TRUE(ports.errorShown[0]);
    EXPECT_FALSE(ports.errorShown[1]);
}

TEST_F(ErrorSystemTest, TheClockBatteryFromTheCenterGoesBeforeAHopperErrorUntilItIsCleared) {
    ports.hopper[0] = 2;
    frames(1);
    ASSERT_EQ(errors.getShownError(2), 2u);
    ports.setWordError(2, 64);
    frames(1);
    EXPECT_EQ(errors.getShownError(2), 64u);
    EXPECT_TRUE(errors.hasClockBatteryError(2));
    EXPECT_EQ(ports.screens.back().mCode, 5600u);
    ports.cancel[0] = true;  // the battery is cancelled by the center
    frames(1);
    ports.cancel[0] = false;
    EXPECT_EQ(ports.seat[0].getStationBlock()[qelLink::blk::kCancel], 64);
    EXPECT_TRUE(ports.clears.empty());
    ports.setWordError(2, 0);
    frames(1);
    EXPECT_EQ(errors.getShownError(2), 2u);
    EXPECT_FALSE(errors.hasClockBatteryError(2));
    EXPECT_EQ(ports.seat[0].getStationBlock()[qelLink::blk::kCancel], 0);
    // The battery held and released the game; the hopper error held it too.
    EXPECT_EQ(listener[0].calls, (std::vector<std::string>{"holdError", "holdError", "releaseError"}));
}

TEST_F(ErrorSystemTest, WhatTheStationWordAndTheCommonBlockLeaveBehind) {
    struct Case {
        const char* name;
        u16 first;
        bool keptAfterWordClears;
        s32 source;
    };
    const Case cases[] = {
        {"center-side error goes with the word", 11, false, cQelErrorList::SOURCE_CENTER},
        {"board error stays", 60, true, cQelErrorList::SOURCE_PLAIN},
        {"the center's board port goes with the word", 63, false, cQelErrorList::SOURCE_CENTER},
        {"network error goes when the common block has none", 55, false, cQelErrorList::SOURCE_PLAIN},
        {"clock battery goes", 64, false, cQelErrorList::SOURCE_PLAIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh f;
        Ports& p = f.p;
        sQelErrorSystem& e = f.e;
        e.enableLink(0);
        e.startLog(0);
        p.setWordError(0, c.first);
        e.update();
        ASSERT_TRUE(e.holdsError(0, c.first));
        EXPECT_EQ(e.getSate(0)->mErrors.find(c.first)->mSourceKind, c.source);
        p.setWordError(0, 0);
        e.update();
        EXPECT_EQ(e.holdsError(0, c.first), c.keptAfterWordClears);
        EXPECT_TRUE(p.logs.empty());  // the center logs its own
    }
    // The common block: a network row with its own source, held once.
    ports.setCommonError(56);
    frames(3);
    EXPECT_EQ(errors.getSate(2)->mErrors.find(56)->mSourceKind, cQelErrorList::SOURCE_NETWORK);
    EXPECT_EQ(errors.getSate(3)->mCommonError, 56);
    // A row past the table from the link is no error.
    ports.setWordError(3, 999);
    frames(1);
    EXPECT_EQ(errors.getShownError(3), 56u);
    EXPECT_EQ(errors.getBoardErrorIndex(3), 56u);
}

// Another PC's disconnect, which the center shows on every station while
// that PC is away: it goes once the center reports it in neither the word
// nor the common block, and with it the screen and its touch row; the
// seat's own link error stays.
TEST_F(ErrorSystemTest, AnotherPcsDisconnectGoesOnceTheCenterReportsItNoMore) {
    struct Step {
        u16 word, common;
        bool held;
    };
    struct Case {
        const char* name;
        bool raisedHere;  // the seat's own link raised the row too
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"the word first", false, {{57, 57, true}, {0, 57, true}, {0, 0, false}}},
        {"the common block first", false, {{57, 57, true}, {57, 0, true}, {0, 0, false}}},
        {"both at once", false, {{57, 57, true}, {0, 0, false}}},
        {"the word only", false, {{57, 0, true}, {0, 0, false}}},
        {"the word moves on to a center error", false, {{57, 57, true}, {20, 0, false}}},
        {"raised by the seat's own link", true, {{57, 57, true}, {0, 0, true}}},
        {"back again after it went", false, {{57, 57, true}, {0, 0, false}, {57, 57, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh f;
        f.e.enableLink(0);
        f.e.showScreen(0);
        f.e.showScreenAll(0);
        if (c.raisedHere) f.e.raiseError(0, 57);
        for (const Step& s : c.steps) {
            SCOPED_TRACE(::testing::Message() << "word " << s.word << ", common " << s.common);
            f.p.setWordError(0, s.word);
            f.p.setCommonError(s.common);
            f.e.update();
            EXPECT_EQ(f.e.holdsError(0, 57), s.held);
            if (s.word == 20) continue;
            EXPECT_EQ(f.e.getShownError(0), s.held ? 57u : 0u);
            EXPECT_EQ(f.p.screen[0], s.held);
            EXPECT_EQ(f.p.row2[0], s.held);  // the touches reach the game again
            EXPECT_EQ(f.p.seat[0].testLinkFlag(2), s.held);
        }
    }
}

TEST_F(ErrorSystemTest, ABallLifterErrorCountsFiveSecondsBeforeCancelGoesToTheCenter) {
    ports.setWordError(2, 11);  // BALL LIFTER MOVE ERROR, 5 s
    ports.cancel[0] = true;  // held down throughout
    frames(1);
    ASSERT_EQ(errors.getShownError(2), 11u);
    EXPECT_EQ(ports.screens.back().mCount, 5u);
    EXPECT_EQ(errors.getCenterError(2), 11u);
    std::vector<u32> seen;
    u32 frame = 1;
    while (ports.seat[0].getStationBlock()[qelLink::blk::kCancel] == 0 && frame < 400) {
        seen.push_back(errors.getErrorSeconds(2, 11));
        frames(1);
        ++frame;
    }
    // 5 s x 30 + 29 frames: the count reaches 0 in the 150th frame.
    EXPECT_EQ(frame, 150u);
    frames(1);  // the screen learns each new count in the frame after
    EXPECT_EQ(ports.counts, (std::vector<u32>{4, 3, 2, 1, 0}));
    EXPECT_EQ(seen.front(), 5u);
    EXPECT_EQ(errors.getSate(2)->mCancelIndex, 11);
    // The center clears it: the word goes to 0, the cancel field with it.
    ports.setWordError(2, 0);
    frames(1);
    EXPECT_EQ(errors.getShownError(2), 0u);
    EXPECT_EQ(ports.seat[0].getStationBlock()[qelLink::blk::kCancel], 0);
}

TEST_F(ErrorSystemTest, CancelReachesTheSourceOfTheError) {
    struct Case {
        const char* name;
        void (*raise)(Ports&);
        const char* cleared;
    };
    const Case cases[] = {
        {"hopper", [](Ports& p) { p.hopper[0] = 3; }, "hopper"},
        {"medal selector", [](Ports& p) { p.medal[0] = true; }, "medal"},
        {"coin selector", [](Ports& p) { p.coin[0] = 6; }, "coin"},
        {"board fault: nothing to clear", [](Ports& p) { p.com1 = 60; }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh f;
        Ports& p = f.p;
        sQelErrorSystem& e = f.e;
        e.showScreenAll(0);
        c.raise(p);
        e.update();
        p.cancel[0] = true;
        e.update();
        if (c.cleared)
            EXPECT_EQ(p.clears, std::vector<std::string>{c.cleared});
        else
            EXPECT_TRUE(p.clears.empty());
    }
    // No mechanics interface: no mechanics errors and no cancel.
    ports.mechanics = false;
    ports.hopper[0] = 3;
    ports.cancel[0] = true;
    frames(2);
    EXPECT_EQ(errors.getShownError(2), 0u);
    EXPECT_TRUE(ports.clears.empty());
}

TEST_F(ErrorSystemTest, TheLogFilterLogsAnErrorOnceWithinEighteenHundredFrames) {
    ports.hopper[0] = 2;
    frames(1);
    ports.hopper[0] = 0;
    frames(10);
    ports.hopper[0] = 2;
    frames(1);
    EXPECT_EQ(ports.logs.size(), 1u);
    ports.hopper[0] = 0;
    frames(1800);
    ports.hopper[0] = 2;
    frames(1);
    EXPECT_EQ(ports.logs.size(), 2u);

    // Before the log starts nothing is written; starting it writes what is
    // pending except center-side rows.
    Fresh f;
    Ports& p = f.p;
    sQelErrorSystem& e = f.e;
    e.raiseError(1, 51);
    e.raiseError(1, 12);  // center-side code, raised locally
    p.coin[1] = 6;
    e.update();
    EXPECT_TRUE(p.logs.empty());
    e.startLog(1);
    e.startLog(1);  // only the first call acts
    EXPECT_EQ(p.logs, (std::vector<std::pair<u32, s32>>{{1, 51}, {1, 6}}));
}

TEST_F(ErrorSystemTest, TenErrorsFillTheSeatAndAnEleventhIsStillLogged) {
    for (u32 row = 17; row < 27; ++row) errors.raiseError(2, row);
    errors.raiseError(2, 59);
    EXPECT_FALSE(errors.holdsError(2, 59));
    EXPECT_EQ(ports.logs.back(), (std::pair<u32, s32>{2, 59}));
    EXPECT_EQ(ports.logs.size(), 11u);
}

TEST_F(ErrorSystemTest, TheDoorStateOutlastsTheSwitchByEightyNineFrames) {
    ports.door[0] = true;
    frames(1);
    EXPECT_TRUE(errors.getSate(2)->mDoor);
    ASSERT_FALSE(ports.screens.empty());
    EXPECT_TRUE(ports.screens.back().mDoor);
    EXPECT_EQ(ports.screens.back().mIndex, 0);
    EXPECT_TRUE(ports.row2[0]);
    ports.door[0] = false;
    frames(89);
    EXPECT_TRUE(errors.getSate(2)->mDoor);
    frames(1);
    EXPECT_FALSE(errors.getSate(2)->mDoor);
    EXPECT_FALSE(ports.screen[0]);
    EXPECT_FALSE(ports.row2[0]);
    // A door screen is no error: no alarm.
    EXPECT_EQ(ports.alarms[0], 0u);
}

TEST_F(ErrorSystemTest, TheAlarmSoundsAtOnceThenEveryNinetyFramesAndStopsWithTheError) {
    ports.hopper[1] = 4;
    frames(1);
    EXPECT_EQ(ports.alarms[1], 1u);
    frames(89);
    EXPECT_EQ(ports.alarms[1], 1u);
    frames(1);
    EXPECT_EQ(ports.alarms[1], 2u);
    ports.hopper[1] = 0;
    frames(200);
    EXPECT_EQ(ports.alarms[1], 2u);
    EXPECT_EQ(ports.alarms[0], 0u);
}

TEST_F(ErrorSystemTest, TheSeatsTestModeHidesTheScreenWhileErrorsKeepComing) {
    ports.hopper[0] = 2;
    frames(1);
    ASSERT_TRUE(ports.screen[0]);
    ports.seat[0].setLinkFlag(4, true);
    frames(1);
    EXPECT_FALSE(ports.screen[0]);
    EXPECT_FALSE(errors.getSate(2)->mAlarm);
    ports.coin[0] = 6;
    frames(5);
    EXPECT_FALSE(ports.screen[0]);
    EXPECT_FALSE(ports.notice[0]);
    EXPECT_TRUE(errors.holdsError(2, 6));
    ports.seat[0].setLinkFlag(4, false);
    frames(1);
    EXPECT_TRUE(ports.screen[0]);
    EXPECT_EQ(ports.screens.back().mIndex, 2);
    EXPECT_TRUE(errors.getSate(2)->mAlarm);
    EXPECT_EQ(listener[0].calls, (std::vector<std::string>{"holdError", "holdTest", "releaseTest"}));
}

TEST_F(ErrorSystemTest, TheCentersGameResetShowsItsNoticeAndHoldsTheGameUntilTheMaintenanceIsOver) {
    ports.setCenterFlags(1u << 6);  // maintenance reset
    frames(1);
    ASSERT_EQ(ports.notices.size(), 2u);  // one per seat
    EXPECT_EQ(ports.notices[0], "GAME RESET FOR MACHINE MAINTENANCE");
    EXPECT_EQ(ports.noticeCodes[0], 9001u);  // the notice shows its code
    frames(1);
    EXPECT_TRUE(listener[0].calls.empty());  // nobody holds the right, no clock reset
    ports.setCenterFlags((1u << 6) | (1u << 8));
    frames(1);
    EXPECT_EQ(ports.notices.back(), "GAME RESET FOR CLOCK ADJUSTING");
    EXPECT_EQ(ports.noticeCodes.back(), 9000u);
    EXPECT_EQ(listener[0].calls, std::vector<std::string>{"holdReset"});
    frames(5);
    EXPECT_EQ(listener[0].calls, std::vector<std::string>{"holdReset"});
    EXPECT_GE(ports.stops[0], 1u);
    // The clock change ends the program; only the maintenance's end lets
    // the stations go on.
    ports.setCenterFlags(1u << 8);
    frames(3);
    EXPECT_EQ(listener[0].calls, std::vector<std::string>{"holdReset"});
}

// A center error held through the center's game reset: its hold lasts
// until the center's maintenance is over and the reset's bit goes, then
// the station plays on; a later reset holds it again.
TEST_F(ErrorSystemTest, TheGameResetsHoldsGoWhenTheCentersMaintenanceIsOver) {
    ports.setWordError(0, 7);  // TURN TABLE MOVE ERROR at the center
    ports.setCenterFlags(1u << 6);
    frames(2);
    EXPECT_EQ(listener[0].calls, std::vector<std::string>{"holdError"});
    ports.setWordError(0, 0);
    frames(3);
    EXPECT_EQ(listener[0].calls, std::vector<std::string>{"holdError"}) << "held while the reset lasts";
    ports.setCenterFlags(0);
    frames(2);
    EXPECT_EQ(listener[0].calls, (std::vector<std::string>{"holdError", "releaseError"}));
    EXPECT_FALSE(ports.notice[0]);
    ports.setCenterFlags(1u << 6);
    frames(1);
    EXPECT_TRUE(ports.notice[0]);
    EXPECT_EQ(ports.notices.back(), "GAME RESET FOR MACHINE MAINTENANCE");
}

TEST_F(ErrorSystemTest, MechanicsErrorsHoldTheGameAndAdjustHasItsOwnHold) {
    ports.coin[1] = 6;
    frames(1);
    EXPECT_EQ(ports.seat[1].getStationBlock()[qelLink::blk::kMechError], 6);
    EXPECT_TRUE(ports.seat[1].testLinkFlag(2));
    ports.coin[1] = 0;
    frames(1);
    EXPECT_FALSE(ports.seat[1].testLinkFlag(2));
    ports.adjust[1] = true;
    frames(1);
    EXPECT_TRUE(ports.seat[1].testLinkFlag(8));
    EXPECT_TRUE(ports.screens.back().mAdjust);
    EXPECT_EQ(errors.getSate(3)->mAlarm, 0);
    ports.adjust[1] = false;
    frames(1);
    EXPECT_EQ(listener[1].calls,
              (std::vector<std::string>{"holdError", "releaseError", "holdAdjust", "releaseAdjust"}));
    EXPECT_EQ(ports.stops[1], 2u);  // after each hold
}

TEST(ErrorSystemBoot, BoardErrorsBeforeAndAfterTheSeatsExist) {
    Ports p;
    sQelErrorSystem e;
    e.setPorts(&p);
    e.enable();
    EXPECT_FALSE(e.hasBoardError(4));
    p.com1 = 60;
    EXPECT_TRUE(e.hasBoardError(4));  // no seats yet: the board's own fault
    e.showScreen(4);  // not a seat, but the seats are set up: stations 0 and 1
    e.showScreen(0);
    e.showScreen(1);
    EXPECT_EQ(e.getSeatStation(0), 0);
    EXPECT_EQ(e.getSeatStation(1), 1);
    e.update();
    EXPECT_TRUE(e.hasBoardError(0));
    EXPECT_EQ(e.getShownError(0), 60u);  // the boot display shows board errors
    // Only board and network errors show while booting.
    p.hopper[0] = 2;
    p.com1 = 0;
    e.update();
    EXPECT_EQ(e.getShownError(0), 0u);
    EXPECT_TRUE(e.holdsError(0, 2));
    EXPECT_FALSE(e.hasBoardError(0));
    // Nothing runs before enable.
    sQelErrorSystem idle;
    idle.setPorts(&p);
    idle.setupSeats(0, 1);
    p.hopper[0] = 3;
    idle.update();
    EXPECT_FALSE(idle.holdsError(0, 3));
}

}  // namespace
