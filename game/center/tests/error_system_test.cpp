// The center's error rules: one list for the whole center at 60 frames a
// second, the rows written for the satellites, their cancel requests, the
// log filter and the error dialog, the stop with its holds and silence, and
// the maintenance watch, through fake ports.

#include <gtest/gtest.h>

#include <vector>

#include "game/center/system/sQelErrorSystem.h"

namespace {

struct Ports : sQelErrorSystem::cPorts {
    s32 mechanics = 0;
    bool accept = true;
    std::vector<s32> clears;
    bool link = true;
    u16 cancel[6] = {};
    u16 word[6] = {};
    u16 common = 0;
    s32 holder = -1;
    std::vector<s32> logs;
    std::vector<u32> dialogs;
    bool dialog = false;

    s32 getMechanicsError() override { return mechanics; }
    bool clearMechanicsError(s32 index) override {
        clears.push_back(index);
        return accept;
    }
    bool hasLinkData() override { return link; }
    u16 getCancelRequest(u32 s) override { return cancel[s]; }
    void setWordError(u32 s, u16 index) override { word[s] = index; }
    void setCommonError(u16 index) override { common = index; }
    s32 getCenterMechanicsRightHolder() override { return holder; }
    void addErrorLog(s32 index) override { logs.push_back(index); }
    void showDialog(u32 code) override {
        dialogs.push_back(code);
        dialog = true;
    }
    void killDialog() override { dialog = false; }

    // The stop and the maintenance watch.
    bool halted = false;
    u16 flags = 0;
    bool game = true;
    std::vector<u32> holds;
    u32 silenced = 0;
    u32 stopFlags = 0;
    bool inTest[6] = {};
    u32 maintenanceEnds = 0;
    std::vector<u32> releases;
    u32 stopFlagsLowered = 0;
    bool isMechanicsStopped() override { return halted; }
    u16 getCommonFlags() override { return flags; }
    void raiseStopFlag() override { ++stopFlags; }
    bool holdGame(u32 n) override {
        if (game) holds.push_back(n);
        return game;
    }
    void silence() override { ++silenced; }
    bool isStationInTestMode(u32 s) override { return s < 6 && inTest[s]; }
    void endMaintenance() override { ++maintenanceEnds; }
    void releaseGame(u32 n) override { releases.push_back(n); }
    void lowerStopFlag() override { ++stopFlagsLowered; }
};

class CenterErrors : public ::testing::Test {
protected:
    void SetUp() override {
        errors.setPorts(&ports);
        errors.mActive = 1;
        errors.mLinked = 1;
        errors.mDialogEnabled = 1;
        errors.mRunning = 1;
    }
    void frames(u32 n) {
        for (u32 i = 0; i < n; ++i) errors.update();
    }
    Ports ports;
    sQelErrorSystem errors;
};

TEST_F(CenterErrors, RaisedRowsTakeTheirSourceByCodeClass) {
    struct Case {
        u32 row;
        s32 source;
    };
    const Case cases[] = {
        {54, cQelErrorList::SOURCE_NETWORK}, {20, cQelErrorList::SOURCE_CENTER},  // a main pocket
        {62, cQelErrorList::SOURCE_CENTER},  // the center's COM1
        {64, cQelErrorList::SOURCE_PLAIN},   {59, cQelErrorList::SOURCE_PLAIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        errors.raiseError(c.row);
        ASSERT_TRUE(errors.holdsError(c.row));
        EXPECT_EQ(errors.getErrors().find(static_cast<s32>(c.row))->mSourceKind, c.source);
    }
    errors.startLog();
    EXPECT_EQ(ports.logs, (std::vector<s32>{54, 20, 62, 64, 59}));  // center-side ones too
    errors.raiseError(54);  // the same network row again
    errors.raiseError(0);
    errors.raiseError(69);  // past the table
    EXPECT_EQ(ports.logs.size(), 5u);
    EXPECT_TRUE(errors.hasSystemError());
    EXPECT_FALSE(errors.holdsError(69));
}

TEST_F(CenterErrors, TheCountdownRunsAtSixtyFramesASecond) {
    errors.raiseError(11);  // 5 s
    EXPECT_EQ(errors.getErrors().find(11)->mCountdown, 5u * 60 + 59);
    EXPECT_EQ(errors.getErrorSeconds(11), 5u);
    frames(299);
    EXPECT_EQ(errors.getErrorSeconds(11), 1u);
    frames(1);
    EXPECT_EQ(errors.getErrorSeconds(11), 0u);
}

TEST_F(CenterErrors, TheShownRowGoesToEveryWordAndTheBootRowToTheCommonBlock) {
    ports.mechanics = 20;
    frames(1);
    for (u16 w : ports.word) EXPECT_EQ(w, 20);
    EXPECT_EQ(ports.common, 0);  // a pocket is no board error
    errors.raiseError(55);
    frames(1);
    for (u16 w : ports.word) EXPECT_EQ(w, 55);  // level 64 before 128
    EXPECT_EQ(ports.common, 55);
    // The mechanics' error changes: the old row goes.
    ports.mechanics = 21;
    frames(1);
    EXPECT_FALSE(errors.holdsError(20));
    EXPECT_TRUE(errors.holdsError(21));
    // Without the link nothing is written.
    errors.mLinked = 0;
    errors.raiseError(64);
    frames(1);
    EXPECT_EQ(ports.word[0], 55);
}

// A network error whose cause has gone (a lost PC back in the session)
// leaves the words and the common block; raised again later, it is taken.
TEST_F(CenterErrors, ANetworkRowClearedLeavesTheStationsAndMayBeRaisedAgain) {
    ports.mechanics = 20;
    errors.raiseError(58);
    errors.raiseError(57);
    frames(1);
    for (u16 w : ports.word) EXPECT_EQ(w, 58);
    errors.clearNetworkError(58);
    frames(1);
    for (u16 w : ports.word) EXPECT_EQ(w, 57);
    EXPECT_EQ(ports.common, 57);
    errors.clearNetworkError(57);
    frames(1);
    EXPECT_FALSE(errors.holdsError(57));
    for (u16 w : ports.word) EXPECT_EQ(w, 20);  // the pocket shows again
    EXPECT_EQ(ports.common, 0);
    EXPECT_EQ(errors.getLastNetworkError(), 0u);
    // The same PC lost again: a new loss, held and shown once more.
    errors.raiseError(57);
    frames(1);
    EXPECT_TRUE(errors.holdsError(57));
    for (u16 w : ports.word) EXPECT_EQ(w, 57);
    // Only network rows are cleared this way.
    errors.clearNetworkError(20);
    EXPECT_TRUE(errors.holdsError(20));
}

TEST_F(CenterErrors, CancelRequestsAreAnsweredForTheShownRowOnly) {
    // The clock battery goes at once, from any station.
    errors.raiseError(64);
    frames(1);
    ports.cancel[4] = 64;
    frames(1);
    EXPECT_FALSE(errors.holdsError(64));
    ports.cancel[4] = 0;

    // A mechanical error of the center is cleared on the board.
    ports.mechanics = 11;
    frames(1);
    ports.cancel[1] = 12;  // not the shown row
    frames(1);
    EXPECT_TRUE(ports.clears.empty());
    ports.holder = 2;  // station 2 holds the center-mechanics right
    ports.cancel[1] = 11;
    frames(1);
    EXPECT_TRUE(ports.clears.empty());
    ports.cancel[2] = 11;
    frames(1);
    EXPECT_EQ(ports.clears, std::vector<s32>{11});
    EXPECT_EQ(errors.getCancelledError(), 11u);
    ports.mechanics = 0;
    frames(1);
    EXPECT_EQ(errors.getCancelledError(), 0u);

    // Any other row is only marked.
    ports.holder = -1;
    ports.cancel[1] = ports.cancel[2] = 0;
    errors.raiseError(59);
    frames(1);
    ports.cancel[0] = 59;
    frames(1);
    EXPECT_TRUE(errors.holdsError(59));
    EXPECT_EQ(errors.getCancelledError(), 59u);
}

TEST_F(CenterErrors, TheLogFilterKeepsARowForThirtySixHundredFrames) {
    errors.startLog();
    ports.mechanics = 30;
    frames(1);
    ports.mechanics = 0;
    frames(100);
    ports.mechanics = 30;
    frames(1);
    EXPECT_EQ(ports.logs, std::vector<s32>{30});
    ports.mechanics = 0;
    frames(3600);
    ports.mechanics = 30;
    frames(1);
    EXPECT_EQ(ports.logs, (std::vector<s32>{30, 30}));
}

TEST_F(CenterErrors, TheDialogShowsBoardAndNetworkErrorsUntilTheGameRuns) {
    errors.mRunning = 0;
    errors.mDialogEnabled = 0;
    errors.raiseError(60);
    frames(1);
    EXPECT_FALSE(ports.dialog);
    errors.mDialogEnabled = 1;
    frames(1);
    EXPECT_TRUE(ports.dialog);
    EXPECT_EQ(ports.dialogs, std::vector<u32>{5100});
    EXPECT_EQ(ports.word[3], 60);  // while booting the words carry board errors only
    errors.raiseError(52);
    frames(1);
    EXPECT_EQ(ports.dialogs.back(), 5100u);  // the earlier of level 64 stays
    errors.mRunning = 1;
    frames(1);
    EXPECT_FALSE(ports.dialog);
    // Nothing runs before the system is active.
    sQelErrorSystem idle;
    Ports p;
    idle.setPorts(&p);
    p.mechanics = 20;
    idle.update();
    EXPECT_FALSE(idle.holdsError(20));
    EXPECT_TRUE(idle.hasMechaError());
}

TEST_F(CenterErrors, EachCauseRaisesItsHoldOnceAndSilencesTheCenter) {
    struct Case {
        const char* name;
        s32 mechanics;
        bool halted;
        u16 flags;
        std::vector<u32> holds;
        u8 byMecha, bySerial, byCommon;
    };
    const Case cases[] = {
        {"mechanics error", 11, false, 0, {0}, 1, 0, 0},
        {"mechanics halted", 0, true, 0, {2}, 0, 1, 0},
        {"mechanics error over the halt", 11, true, 0, {0}, 1, 0, 0},
        {"common flag bit 8", 0, false, 0x100, {2}, 0, 0, 1},
        {"halted and common flag", 0, true, 0x100, {2, 2}, 0, 1, 1},
        {"other common flags", 0, false, 0xFEFF, {}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ports p;
        p.mechanics = c.mechanics;
        p.halted = c.halted;
        p.flags = c.flags;
        sQelErrorSystem e;
        e.setPorts(&p);
        e.mActive = e.mLinked = e.mRunning = 1;
        e.update();
        e.update();
        const bool stopped = !c.holds.empty();
        EXPECT_EQ(e.isStopped(), stopped);
        EXPECT_EQ(p.holds, c.holds) << "raised once, never again";
        EXPECT_EQ(p.silenced, c.holds.size());
        EXPECT_EQ(p.stopFlags, stopped ? 1u : 0u);
        EXPECT_EQ(e.mStoppedByMecha, c.byMecha);
        EXPECT_EQ(e.mStoppedBySerial, c.bySerial);
        EXPECT_EQ(e.mStoppedByCommon, c.byCommon);
    }
}

TEST_F(CenterErrors, TheStopLastsAndNeedsTheLinkData) {
    errors.mLinked = 0;
    ports.mechanics = 11;
    frames(2);
    EXPECT_FALSE(errors.isStopped());
    errors.mLinked = 1;
    frames(1);
    EXPECT_TRUE(errors.isStopped());
    ports.mechanics = 0;
    ports.halted = true;
    frames(5);
    EXPECT_TRUE(errors.isStopped()) << "never lifted";
    EXPECT_EQ(ports.holds, std::vector<u32>{0});
}

TEST_F(CenterErrors, WithoutTheGameControlTheStopIsRecordedButNothingHeldOrSilenced) {
    ports.game = false;
    ports.halted = true;
    frames(1);
    EXPECT_TRUE(errors.isStopped());
    EXPECT_EQ(ports.silenced, 0u);
    EXPECT_EQ(ports.stopFlags, 1u);
}

TEST_F(CenterErrors, TheWatchNeedsSevenQuietFramesInARow) {
    ports.mechanics = 11;
    frames(1);  // stopped by the mechanics: the watch starts
    EXPECT_TRUE(errors.mWatching);
    frames(10);
    EXPECT_EQ(ports.maintenanceEnds, 0u) << "the error is still there";
    ports.mechanics = 0;
    frames(6);
    EXPECT_EQ(ports.maintenanceEnds, 0u);
    ports.mechanics = 3;  // one frame with an error: the count starts again
    frames(1);
    ports.mechanics = 0;
    frames(6);
    EXPECT_EQ(ports.maintenanceEnds, 0u);
    frames(1);
    EXPECT_EQ(ports.maintenanceEnds, 1u);
    EXPECT_TRUE(errors.mWatchDone);
    // The maintenance over, the stop is lifted: the hold cleared, the stop
    // bit lowered, and the program runs on.
    EXPECT_FALSE(errors.isStopped());
    EXPECT_EQ(ports.releases, std::vector<u32>{0});
    EXPECT_EQ(ports.stopFlagsLowered, 1u);
    frames(20);
    EXPECT_EQ(ports.maintenanceEnds, 1u) << "once for the stop";
    // A new mechanics error stops the game again, and its maintenance is
    // watched for as the first.
    ports.mechanics = 11;
    frames(1);
    EXPECT_TRUE(errors.isStopped());
    EXPECT_EQ(ports.holds, (std::vector<u32>{0, 0}));
    ports.mechanics = 0;
    frames(7);
    EXPECT_EQ(ports.maintenanceEnds, 2u);
    EXPECT_FALSE(errors.isStopped());
}

// A board port that fails before the game runs holds the boot on its error
// screen and stops nothing, so that the boot goes on once the board answers;
// while the game runs it stops the game as any mechanics error.
TEST_F(CenterErrors, ABoardPortAtTheBootStopsNothing) {
    errors.mRunning = 0;
    for (s32 row : {62, 63}) {
        ports.mechanics = row;
        frames(2);
        EXPECT_FALSE(errors.isStopped()) << row;
        EXPECT_TRUE(errors.hasSystemError()) << row;
    }
    ports.mechanics = 0;
    frames(1);
    EXPECT_FALSE(errors.hasSystemError());
    errors.mRunning = 1;
    ports.mechanics = 62;
    frames(1);
    EXPECT_TRUE(errors.isStopped());
    EXPECT_TRUE(errors.mStoppedByMecha);
}

TEST_F(CenterErrors, TheRightsHolderInTestModeKeepsTheWatchWaiting) {
    frames(5);
    EXPECT_FALSE(errors.mWatching) << "nothing to watch";
    ports.holder = 3;
    ports.inTest[3] = true;
    frames(1);
    EXPECT_TRUE(errors.mWatching);
    EXPECT_EQ(errors.mWatchHolder, 3);
    frames(30);
    EXPECT_EQ(ports.maintenanceEnds, 0u);
    ports.inTest[3] = false;
    frames(6);
    EXPECT_EQ(ports.maintenanceEnds, 0u);
    ports.inTest[3] = true;
    frames(1);
    ports.inTest[3] = false;
    frames(7);
    EXPECT_EQ(ports.maintenanceEnds, 1u);
}

TEST_F(CenterErrors, TheWatchWaitsOutBoardAndNetworkErrorsAndTheBoot) {
    ports.holder = 0;
    errors.mRunning = 0;
    frames(20);
    EXPECT_EQ(ports.maintenanceEnds, 0u) << "not before the game runs";
    errors.mRunning = 1;
    errors.raiseError(51);  // a network row
    frames(20);
    EXPECT_FALSE(errors.mWatching);
    ports.cancel[0] = 51;
    frames(1);
    EXPECT_TRUE(errors.holdsError(51)) << "only marked handled: it still holds the watch";
    EXPECT_EQ(ports.maintenanceEnds, 0u);
}

TEST_F(CenterErrors, AcknowledgingWaitsForTheRunningGame) {
    errors.mRunning = 0;
    errors.raiseError(64);
    ports.cancel[2] = 64;
    frames(3);
    EXPECT_TRUE(errors.holdsError(64));
    errors.mRunning = 1;
    frames(1);
    EXPECT_FALSE(errors.holdsError(64));
}

TEST_F(CenterErrors, RowsRaisedBeforeTheLogStartsAreLoggedWhenItStarts) {
    errors.raiseError(64);
    ports.mechanics = 30;
    frames(10);
    EXPECT_TRUE(ports.logs.empty());
    errors.startLog();
    EXPECT_EQ(ports.logs, (std::vector<s32>{64, 30}));
    errors.startLog();
    EXPECT_EQ(ports.logs.size(), 2u) << "enabled once";
    // A fresh minute from the start: raised again just under it, not logged.
    ports.mechanics = 0;
    frames(3598);
    ports.mechanics = 30;
    frames(1);
    EXPECT_EQ(ports.logs.size(), 2u);
}

TEST_F(CenterErrors, WithEveryLogPlaceTakenARowIsStillLogged) {
    errors.startLog();
    // Eleven distinct rows from the network (raised one after another).
    const u32 rows[] = {51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61};
    for (u32 r : rows) errors.raiseError(r);
    EXPECT_EQ(ports.logs.size(), 11u);
}

}  // namespace

namespace {

TEST_F(CenterErrors, TheFlowsStepsAndThePortErrorQuery) {
    errors.mDialogEnabled = errors.mRunning = 0;
    struct Case {
        s32 mechanics;
        bool port, mecha;
    };
    for (const Case c : {Case{0, false, false}, Case{62, true, false}, Case{63, true, false}, Case{5, false, true}}) {
        ports.mechanics = c.mechanics;
        EXPECT_EQ(errors.isCenterPortError(), c.port) << c.mechanics;
        EXPECT_EQ(errors.hasMechaError(), c.mecha) << c.mechanics;
    }
    errors.enableDialog();
    EXPECT_TRUE(errors.mDialogEnabled && !errors.mRunning);
    errors.startRunning();
    EXPECT_TRUE(errors.mDialogEnabled && errors.mRunning);
    EXPECT_FALSE(errors.isLogStarted());
    errors.enableLog();
    EXPECT_TRUE(errors.isLogStarted());
}

}  // namespace
