// The center's stop and its maintenance watch, and the error log's start,
// through fake ports: what stops the center, which hold it raises, the
// silence, and the seven quiet frames that end a maintenance.

#include <gtest/gtest.h>

#include <vector>

#include "game/center/sQelErrorSystem.h"

namespace {

// Runs the error system one update per frame against a fake set of ports. Plain fields of the fake
// are the inputs a test sets, and its counters and vectors record the calls that come back. The
// fixture joins the two and switches the system on; a test then changes an input, runs some frames
// and checks the records. An input stays in force until the test changes it, so an error left set
// is seen again on every following frame.
struct Ports : sQelErrorSystem::cPorts {
    s32 mechanics = 0;
    bool link = true;
    s32 holder = -1;
    u16 cancel[6] = {};
    bool halted = false;
    u16 flags = 0;
    bool game = true;
    // Kept in the order raised, so one comparison checks which holds came, how many and in what
    // order.
    std::vector<u32> holds;
    u32 silenced = 0;
    u32 stopFlags = 0;
    bool inTest[6] = {};
    u32 maintenanceEnds = 0;
    std::vector<s32> logs;
    bool accept = true;

    s32 getMechanicsError() override { return mechanics; }
    bool clearMechanicsError(s32) override { return accept; }
    bool hasLinkData() override { return link; }
    u16 getCancelRequest(u32 s) override { return cancel[s]; }
    void setWordError(u32, u16) override {}
    void setCommonError(u16) override {}
    s32 getCenterMechanicsRightHolder() override { return holder; }
    void addErrorLog(s32 index) override { logs.push_back(index); }
    void showDialog(u32) override {}
    void killDialog() override {}
    bool isMechanicsStopped() override { return halted; }
    u16 getCommonFlags() override { return flags; }
    void raiseStopFlag() override { ++stopFlags; }
    bool holdGame(u32 n) override {
        if (game) holds.push_back(n);
        return game;
    }
    void silence() override { ++silenced; }
    // The bound is tested before the array is read, so a holder of -1, which turns into a huge
    // u32, answers false.
    bool isStationInTestMode(u32 s) override { return s < 6 && inTest[s]; }
    void endMaintenance() override { ++maintenanceEnds; }
};

class CenterStop : public ::testing::Test {
protected:
    // Puts the system in its running state; tests of an earlier phase clear a single flag again
    // afterwards.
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
    // Declared before the system, so it is built first and destroyed last, and the pointer given
    // to setPorts stays valid.
    Ports ports;
    sQelErrorSystem errors;
};

TEST_F(CenterStop, EachCauseRaisesItsHoldOnceAndSilencesTheCenter) {
    struct Case {
        const char* name;
        s32 mechanics;
        bool halted;
        u16 flags;
        std::vector<u32> holds;
        u8 byMecha, bySerial, byCommon;
    };
    // A mechanics error hides the halt and raises hold 0 alone, while the halt and the common flag
    // add up to two holds of 2. 0xFEFF is every bit but 0x100, which shows that no other flag
    // stops the center.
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
        // A new system for each case, since a stop left from the case before would keep the next
        // hold from being raised.
        sQelErrorSystem e;
        e.setPorts(&p);
        e.mActive = e.mLinked = e.mRunning = 1;
        e.update();
        // The causes are still set on this second update, so a hold raised per frame would show up
        // twice.
        e.update();
        const bool stopped = !c.holds.empty();
        EXPECT_EQ(e.isStopped(), stopped);
        EXPECT_EQ(p.holds, c.holds) << "raised once, never again";
        // Silence follows each hold but the stop flag goes up once per stop: holds {2, 2} give two
        // silences and one flag.
        EXPECT_EQ(p.silenced, c.holds.size());
        EXPECT_EQ(p.stopFlags, stopped ? 1u : 0u);
        EXPECT_EQ(e.mStoppedByMecha, c.byMecha);
        EXPECT_EQ(e.mStoppedBySerial, c.bySerial);
        EXPECT_EQ(e.mStoppedByCommon, c.byCommon);
    }
}

TEST_F(CenterStop, TheStopLastsAndNeedsTheLinkData) {
    errors.mLinked = 0;
    ports.mechanics = 11;
    frames(2);
    EXPECT_FALSE(errors.isStopped());
    errors.mLinked = 1;
    frames(1);
    EXPECT_TRUE(errors.isStopped());
    ports.mechanics = 0;
    // A second cause during the stop adds no hold of its own, so the list stays at the first 0.
    ports.halted = true;
    frames(5);
    EXPECT_TRUE(errors.isStopped()) << "never lifted";
    EXPECT_EQ(ports.holds, std::vector<u32>{0});
}

TEST_F(CenterStop, WithoutTheGameControlTheStopIsRecordedButNothingHeldOrSilenced) {
    ports.game = false;
    ports.halted = true;
    frames(1);
    // The refused hold suppresses only the silence; the stop itself and its flag do not depend on
    // it.
    EXPECT_TRUE(errors.isStopped());
    EXPECT_EQ(ports.silenced, 0u);
    EXPECT_EQ(ports.stopFlags, 1u);
}

TEST_F(CenterStop, TheWatchNeedsSevenQuietFramesInARow) {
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
    // Twelve quiet frames have passed by now, but only six since the error, so the next one is the
    // seventh.
    frames(6);
    EXPECT_EQ(ports.maintenanceEnds, 0u);
    frames(1);
    EXPECT_EQ(ports.maintenanceEnds, 1u);
    EXPECT_TRUE(errors.mWatchDone);
    ports.mechanics = 11;
    frames(1);
    ports.mechanics = 0;
    frames(20);
    EXPECT_EQ(ports.maintenanceEnds, 1u) << "once per run";
}

TEST_F(CenterStop, TheRightsHolderInTestModeKeepsTheWatchWaiting) {
    frames(5);
    EXPECT_FALSE(errors.mWatching) << "nothing to watch";
    ports.holder = 3;
    // No error and no stop here: a rights holder in test mode is enough to start the watch.
    ports.inTest[3] = true;
    frames(1);
    EXPECT_TRUE(errors.mWatching);
    EXPECT_EQ(errors.mWatchHolder, 3);
    frames(30);
    EXPECT_EQ(ports.maintenanceEnds, 0u);
    ports.inTest[3] = false;
    frames(6);
    EXPECT_EQ(ports.maintenanceEnds, 0u);
    // One frame back in test mode discards the six quiet ones, and a full seven are needed again.
    ports.inTest[3] = true;
    frames(1);
    ports.inTest[3] = false;
    frames(7);
    EXPECT_EQ(ports.maintenanceEnds, 1u);
}

TEST_F(CenterStop, TheWatchWaitsOutBoardAndNetworkErrorsAndTheBoot) {
    ports.holder = 0;
    errors.mRunning = 0;
    frames(20);
    EXPECT_EQ(ports.maintenanceEnds, 0u) << "not before the game runs";
    errors.mRunning = 1;
    errors.raiseError(51);  // a network row
    frames(20);
    EXPECT_FALSE(errors.mWatching);
    // The request comes from the rights holder itself, yet row 51 stays in the list, unlike row
    // 64, which a request removes.
    ports.cancel[0] = 51;
    frames(1);
    EXPECT_TRUE(errors.holdsError(51)) << "only marked handled: it still holds the watch";
    EXPECT_EQ(ports.maintenanceEnds, 0u);
}

TEST_F(CenterStop, AcknowledgingWaitsForTheRunningGame) {
    errors.mRunning = 0;
    errors.raiseError(64);
    // The request stays set through the boot, so the first running frame answers it without a new
    // one.
    ports.cancel[2] = 64;
    frames(3);
    EXPECT_TRUE(errors.holdsError(64));
    errors.mRunning = 1;
    frames(1);
    EXPECT_FALSE(errors.holdsError(64));
}

TEST_F(CenterStop, RowsRaisedBeforeTheLogStartsAreLoggedWhenItStarts) {
    errors.raiseError(64);
    ports.mechanics = 30;
    frames(10);
    EXPECT_TRUE(ports.logs.empty());
    errors.startLog();
    // Row 64 was raised directly and row 30 came from the mechanics on the first frame, so the log
    // keeps that order.
    EXPECT_EQ(ports.logs, (std::vector<s32>{64, 30}));
    errors.startLog();
    EXPECT_EQ(ports.logs.size(), 2u) << "enabled once";
    // A fresh minute from the start: raised again just under it, not logged.
    ports.mechanics = 0;
    // 3598 frames without the error and one with it make 3599, one short of the 3600 that a minute
    // takes at 60 frames a second.
    frames(3598);
    ports.mechanics = 30;
    frames(1);
    EXPECT_EQ(ports.logs.size(), 2u);
}

TEST_F(CenterStop, WithEveryLogPlaceTakenARowIsStillLogged) {
    errors.startLog();
    // Eleven distinct rows from the network (raised one after another).
    const u32 rows[] = {51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61};
    // No frame runs between the calls, so no logged row can age out and make room for a later one.
    for (u32 r : rows) errors.raiseError(r);
    EXPECT_EQ(ports.logs.size(), 11u);
}

}  // namespace
