// The satellite's game flow stepped frame by frame, with every call it
// makes on the board, the link, the error system, the displays and the
// seats' services recorded and steered by the test.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/rArchive.h"
#include "engine/core/sResource.h"
#include "engine/gui/rGUIWriter.h"
#include "engine/scene/sUnit.h"
#include "game/common/QelLinkCodec.h"
#include "game/common/cQelArchive.h"
#include "game/common/sExtArchiveManager.h"
#include "game/common/uExtGUIInstantDisp.h"
#include "game/satellite/flow/sQelSystem.h"
#include "game/satellite/seat/cQelCockpitSatellite.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/station/cQelGameControlSatellite.h"
#include "game/satellite/system/sQelClosingSystem.h"
#include "game/satellite/system/sQelErrorSystem.h"
#include "game/satellite/testmode/sQelTestSatellite.h"
#include "testing/TempTree.h"
#include "tools/view_content/ViewContent.h"

namespace {

// All values travel as doubles, so the formats must use %f conversions even for whole numbers:
// fmt("sounds %.0f", 1) gives "sounds 1". Arguments the format does not use are ignored, and the
// text is cut at 127 characters.
std::string fmt(const char* f, double a = 0, double b = 0, double c = 0, double d = 0) {
    char buf[128];
    std::snprintf(buf, sizeof buf, f, a, b, c, d);
    return buf;
}

// A layout with no parts: a display on it opens and closes in one step.
rGUI* emptyLayout() {
    // The writer's bytes for an empty layout are loaded back as a real resource. The caller owns
    // the one reference of the result and must be ready for null when loading fails.
    rGUIWriter w;
    const std::vector<u8> bytes = w.build();
    auto* layout = new rGUI();
    if (!layout->loadFromMemory(bytes.data(), static_cast<u32>(bytes.size()))) {
        delete layout;
        return nullptr;
    }
    return layout;
}

// A display that opens and closes only when the test lets it; the test
// steps it in place of the unit system.
class SlowDisplay : public uExtGUIInstantDisp {
public:
    // The settle flag is held by address, so one field of the flow steers both displays at once.
    // That field must outlive them.
    SlowDisplay(const char* layout, bool now, const bool* settle) : mLayout(layout), mLoadNow(now), mpSettle(settle) {
        rGUI* r = emptyLayout();  // made with one reference, which the display takes over
        if (!r) return;
        setResource(r);
        // This gives back the reference the layout was made with. It may come only after
        // setResource, since released earlier the layout would be gone before the display holds
        // it.
        r->release();
    }
    // While the flag is down the base step is left out, so the display stays in whatever stage it
    // had reached, opening or closing.
    void move() override {
        if (*mpSettle) uExtGUIInstantDisp::move();
    }
    std::string mLayout;
    bool mLoadNow;
    const bool* mpSettle;
};

// A game control that stays busy until the test lets it start.
class SlowControl : public cQelGameControlSatellite {
public:
    SlowControl(u32 station, cQelCockpitSatellite* cockpit, const bool* ready)
        : cQelGameControlSatellite(static_cast<s32>(station), nullptr, cockpit), mpReady(ready) {}
    // Both answers are needed: the flag can hold the control back, but raising it does not make a
    // control ready that is not so by itself.
    bool isReady() const override { return *mpReady && cQelGameControlSatellite::isReady(); }
    const bool* mpReady;
};

// The flow with its calls recorded: the board, link and error answers are
// the test's fields.
class Flow : public sQelSystem {
public:
    // One line for each recorded call, in the order made; the order checks below compare positions
    // in it.
    std::vector<std::string> log;
    bool debugger = false;
    bool boardReady = true;
    u16 dip = 0;
    std::string version = "ABCDEFG";
    bool held[2] = {};
    bool boardError[6] = {};
    bool linkFailed = false;
    bool versionsRead = true;
    // Null leaves the archive manager without its frames, which is how a test keeps the archive
    // lists loading.
    sExtArchiveManager* archiveFrames = nullptr;
    bool displaysSettle = true;
    bool controlsReady = true;
    u8 keyPc = 0, keyButtons = 0;
    std::string keyBoard;
    // The link and record group steps are counted here rather than logged, because they recur
    // frame after frame and would swamp the order of the other calls.
    int exits = 0, linkSteps = 0, groupSteps = 0;
    std::vector<SlowDisplay*> displays;  // alive only until killed

    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // One frame: the archive manager's step, when the test runs one, and the flow's.
    void frame() {
        // The archives and displays step before the flow, so whatever settles in this frame is
        // already visible to the update that ends it.
        if (archiveFrames) archiveFrames->update();
        for (u32 i = 0; i < 2; ++i)
            if (uExtGUIInstantDisp* d = getBootDisplay(i)) d->move();
        update();
    }
    // Steps until the state is reached (or the bound runs out); the frames taken.
    int runTo(s32 state, int bound = 1000) {
        // Gives 0 when the flow already stands in the state, and the bound when it never gets
        // there, so a check on the frame count fails instead of hanging.
        int n = 0;
        while (getState() != state && n < bound) {
            frame();
            ++n;
        }
        return n;
    }
    // Writes the whole 16-bit word, so a bit left out of the value is cleared: after 0x80, writing
    // 0x240 would drop bit 7.
    void setFlags(u16 flags) { qelLink::wr16(getCommonBlock(), kFlagsOffset, flags); }
    bool has(const std::string& entry) const {
        for (const std::string& e : log)
            if (e == entry) return true;
        return false;
    }
    size_t indexOf(const std::string& entry) const {
        for (size_t i = 0; i < log.size(); ++i)
            if (log[i] == entry) return i;
        // A missing entry gets a position past the last real one, so EXPECT_LT fails when the call
        // that should come first was not made.
        return log.size();
    }

protected:
    bool isDebuggerAttached() const override { return debugger; }
    void selectDisplayMode(const char* name) override { log.push_back(std::string("mode ") + name); }
    void setFrameRate(f32 fps) override { log.push_back(fmt("fps %.0f", fps)); }
    void switchToFullScreen() override { log.push_back("fullscreen"); }
    // fmt takes four numbers, so the fifth is formatted apart and appended: station 0, group 3
    // reads "volume 0 3 0.6 0.6 0.6".
    void setVolume(u32 station, u32 group, f32 a, f32 b, f32 c) override {
        log.push_back(fmt("volume %.0f %.0f %.1f %.1f", station, group, a, b) + fmt(" %.1f", c));
    }
    void loadStationSounds(u32 station) override { log.push_back(fmt("sounds %.0f", station)); }
    // The call is recorded and then passed on, so the flow works with its real archive lists and
    // has to wait for them.
    cQelArchive* createArchiveList(const char* name) override {
        log.push_back(std::string("archive ") + name);
        return sQelSystem::createArchiveList(name);
    }
    uExtGUIInstantDisp* createDisplay(const char* layout, bool now) override {
        log.push_back(std::string("display ") + layout);
        auto* d = new SlowDisplay(layout, now, &displaysSettle);
        displays.push_back(d);
        return d;
    }
    void openBoards() override { log.push_back("open boards"); }
    void startMechanics() override { log.push_back("start mechanics"); }
    bool isBoardReady() const override { return boardReady; }
    u16 getDipSwitches() const override { return dip; }
    const char* getMechaVersion() const override { return version.c_str(); }
    // Masking with 1 keeps the index inside the two entries, whether a seat index or a station
    // number comes in.
    bool isTestReturnHeld(u32 seat) const override { return held[seat & 1]; }
    void initMechanics(u32 a, u32 b) override { log.push_back(fmt("init mechanics %.0f %.0f", a, b)); }
    void enableMechanics(cQelGameControlSatellite* a, cQelGameControlSatellite* b) override {
        log.push_back(a && b ? "enable mechanics" : "enable mechanics without seats");
    }
    // The range is checked before the array is read; a station from 6 up has no error.
    bool hasBoardError(u32 station) const override { return station < 6 && boardError[station]; }
    void enableErrors() override { log.push_back("enable errors"); }
    void setupErrorSeats(u32 a, u32 b) override { log.push_back(fmt("error seats %.0f %.0f", a, b)); }
    void enableErrorLink(u32 s) override { log.push_back(fmt("error link %.0f", s)); }
    void showErrorScreen(u32 s) override { log.push_back(fmt("error screen %.0f", s)); }
    void showErrorScreenAll(u32 s) override { log.push_back(fmt("error screen all %.0f", s)); }
    void startErrorLog(u32 s) override { log.push_back(fmt("error log %.0f", s)); }
    // Three texts, so that setting one seat alone can pass neither for setting both nor for
    // clearing both.
    void setErrorListeners(cQelGameControlSatellite* a, cQelGameControlSatellite* b) override {
        log.push_back(a && b ? "error listeners" : (!a && !b ? "error listeners cleared" : "error listeners half"));
    }
    // Reports success without opening anything, so the flow goes on as if joined; failures come
    // from linkFailed and boardError.
    bool startLink() override {
        log.push_back("link start");
        return true;
    }
    void leaveLink() override { log.push_back("link leave"); }
    // The board text is copied at this moment, so the tests see what the flow held when it set the
    // key and not what it may hold later.
    void setSessionKey(u8 pc, u8 buttons) override {
        keyPc = pc;
        keyButtons = buttons;
        keyBoard = getBoardVersion();
        log.push_back("session key");
    }
    bool hasLinkFailed() const override { return linkFailed; }
    bool areVersionsRead() const override { return versionsRead; }
    void updateLink() override { ++linkSteps; }
    void updateRecordGroups() override { ++groupSteps; }
    cQelNetworkSharedMemory* getLinkMemory() const override { return nullptr; }
    void loadPayoutCommon() override { log.push_back("payout common"); }
    cQelGameControlSatellite* createGameControl(u32 station, cQelCockpitSatellite* cockpit) override {
        log.push_back(fmt("game control %.0f", station));
        return new SlowControl(station, cockpit, &controlsReady);
    }
    void setupGestures() override { log.push_back("gestures"); }
    void releaseGestures() override { log.push_back("gestures released"); }
    void setupTestSystem(u32 a, u32 b) override { log.push_back(fmt("test system %.0f %.0f", a, b)); }
    void setupClosingSystem(u32 a, u32 b) override { log.push_back(fmt("closing system %.0f %.0f", a, b)); }
    // Counted instead of carried out, so a test can go on stepping and see that the exit is not
    // asked for twice.
    void requestExit() override {
        ++exits;
        log.push_back("exit");
    }
};

// The states the flow passes through, in order, each once.
std::vector<s32> walk(Flow& flow, s32 until, int bound = 2000) {
    std::vector<s32> states;
    // start() leaves a flow that is under way alone, so calling walk again goes on from where the
    // flow stands, and the list then begins with that state.
    flow.start();
    states.push_back(flow.getState());
    for (int i = 0; i < bound && flow.getState() != until; ++i) {
        flow.frame();
        // The state is looked at once a frame. Only a change from the last entry is added, so a
        // long wait in one state gives a single entry.
        if (flow.getState() != states.back()) states.push_back(flow.getState());
    }
    return states;
}

TEST(GameFlow, BootsThroughTheJoinToPlayWithEachCallAndWait) {
    Flow flow;
    // Bit 7 is set before the start, so the title ends on its frame count alone and the walk
    // cannot stick in 43.
    flow.setFlags(0x80);
    std::vector<s32> states = walk(flow, 200);
    EXPECT_EQ(states, (std::vector<s32>{10, 11, 12, 13, 20, 21, 22, 23, 24,  30,  31, 32,
                                        33, 40, 41, 42, 43, 44, 45, 50, 100, 101, 200}));
    const auto& log = flow.log;
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "mode 1280x720");
    EXPECT_EQ(log[1], "fps 30");
    // The volume tables: A then B, groups 0-2 with 0.6 / 0 / 0.6, then 3 and 4 all 0.6.
    std::vector<std::string> volumes;
    // rfind with position 0 looks at the start of the entry alone, which makes it a prefix test.
    for (const std::string& e : log)
        if (e.rfind("volume", 0) == 0) volumes.push_back(e);
    std::vector<std::string> expected;
    for (int station : {0, 1}) {
        for (int g = 0; g < 3; ++g) expected.push_back(fmt("volume %.0f %.0f 0.6 0.0", station, g) + " 0.6");
        for (int g = 3; g < 5; ++g) expected.push_back(fmt("volume %.0f %.0f 0.6 0.6", station, g) + " 0.6");
    }
    EXPECT_EQ(volumes, expected);
    // The archive lists: the system's first, then the title's in order.
    std::vector<std::string> archives;
    for (const cQelArchive* list : flow.getArchiveLists()) archives.push_back(list->getDTI()->getName());
    EXPECT_EQ(archives,
              (std::vector<std::string>{"cQelArchiveSystem",
                                        "cQelArchiveSatellite",
                                        "cQelArchiveMiniGame1",
                                        "cQelArchiveMiniGame2",
                                        "cQelArchiveMiniGame3",
                                        "cQelArchiveMiniGame4",
                                        "cQelArchiveMiniGame5",
                                        "cQelArchiveMiniGame6",
                                        "cQelArchiveCash1",
                                        "cQelArchiveDiceCommon",
                                        "cQelArchiveDiceMap1Area1",
                                        "cQelArchiveDiceMap1Area2",
                                        "cQelArchiveDiceMap1Area3",
                                        "cQelArchiveDiceMap1Area4",
                                        "cQelArchiveDiceMap1Area5",
                                        "cQelArchiveBoss",
                                        "cQelArchiveJp",
                                        "cQelArchiveJpWait",
                                        "cQelArchivePremium",
                                        "cQelArchiveLucky"}));
    // The boards open after the system archives, the mechanics start after the logo.
    EXPECT_LT(flow.indexOf("archive cQelArchiveSystem"), flow.indexOf("open boards"));
    // Each of these pairs fixes one order that other steps rely on; a step moved in the flow shows
    // up here even when the list of states stays the same.
    EXPECT_LT(flow.indexOf("open boards"), flow.indexOf("display st\\adv\\gui\\boot_kestro"));
    EXPECT_LT(flow.indexOf("fullscreen"), flow.indexOf("enable errors"));
    EXPECT_LT(flow.indexOf("enable errors"), flow.indexOf("start mechanics"));
    EXPECT_LT(flow.indexOf("error seats 0 1"), flow.indexOf("init mechanics 0 1"));
    EXPECT_LT(flow.indexOf("link start"), flow.indexOf("session key"));
    EXPECT_LT(flow.indexOf("error link 1"), flow.indexOf("sounds 0"));
    EXPECT_LT(flow.indexOf("payout common"), flow.indexOf("game control 0"));
    EXPECT_LT(flow.indexOf("game control 0"), flow.indexOf("game control 1"));
    // These calls are checked for having been made, with no order among them beyond the one tested
    // next, so they may be rearranged without breaking this test.
    for (const char* e :
         {"gestures", "error listeners", "enable mechanics", "test system 0 1", "error screen 0", "error screen 1",
          "error screen all 0", "error screen all 1", "error log 0", "error log 1", "closing system 0 1"})
        EXPECT_TRUE(flow.has(e)) << e;
    EXPECT_LT(flow.indexOf("gestures"), flow.indexOf("closing system 0 1"));
    EXPECT_TRUE(flow.isGameRunning());
    EXPECT_TRUE(flow.areSeatsReady());
    EXPECT_EQ(flow.exits, 0);
    // Four displays: the logo's two and the title's two, with their masks.
    ASSERT_EQ(flow.displays.size(), 4u);
    // The flow has let go of its displays by now. The recorded pointers may be stale, so their
    // number is all that is read from them here.
    EXPECT_EQ(flow.getBootDisplay(0), nullptr);
    EXPECT_EQ(flow.getBootDisplay(1), nullptr);
}

TEST(GameFlow, DisplaysCarryTheirViewMasksGroupsLineAndLayer) {
    // With a unit system present a killed display stays as a dying unit, which the last check
    // reads. Declared before the flow, it also outlives it.
    sUnit units(8, 32);
    Flow flow;
    walk(flow, 21);
    // The cast holds because createDisplay makes nothing but SlowDisplay. The display is fetched
    // anew at each call, since the pair at state 41 is not the pair at 21.
    auto slow = [&](u32 i) { return static_cast<const SlowDisplay*>(flow.getBootDisplay(i)); };
    for (u32 i = 0; i < 2; ++i) {
        const SlowDisplay* d = slow(i);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->mLayout, "st\\adv\\gui\\boot_kestro");
        EXPECT_TRUE(d->mLoadNow);
        // The two seats differ in their view bit, 5 for the first and 11 for the second, and in
        // their unit group; line, layer and priority are the same for both.
        EXPECT_EQ(d->getDrawView(), i == 0 ? 0x20u : 0x800u);
        EXPECT_EQ(d->getUnitGroup(), i == 0 ? 0x160000u : 0x2A0000u);
        EXPECT_EQ(d->getMoveLine(), 6u);
        EXPECT_EQ(d->getScreenLayer(), 60u);
        EXPECT_EQ(d->getPriority(), 0u);
        // Either stage is right: with an empty layout the opening takes a single step, so the
        // display may already be open when it is looked at.
        EXPECT_TRUE(d->isOpening() || d->isOpen());
    }
    walk(flow, 41);
    for (u32 i = 0; i < 2; ++i) {
        ASSERT_NE(slow(i), nullptr);
        EXPECT_EQ(slow(i)->mLayout, "st\\adv\\gui\\boot_title");
        // The title's layout is not loaded on the spot as the logo's is; it has to be among the
        // loaded resources when the display is made.
        EXPECT_FALSE(slow(i)->mLoadNow);
        EXPECT_EQ(slow(i)->getDrawView(), i == 0 ? 0x20u : 0x800u);
    }
    // The logo's displays were killed through the unit system.
    EXPECT_EQ(flow.displays[0]->getState(), cUnit::STATE_DYING);
}

TEST(GameFlow, TheBootWaitIsNinetyFramesAndTheTitleSixty) {
    Flow flow;
    // walk stops on the frame that enters 22, before any of the wait is counted, so all 90 frames
    // can still be read.
    walk(flow, 22);
    EXPECT_EQ(flow.getWait(), 90u);
    EXPECT_EQ(flow.runTo(23), 91);  // 90 counted down, then the step on
    walk(flow, 43);
    flow.setFlags(0x80);  // the center's bit is there from the start
    // 43 is entered with 60 left; the title ends on the frame that counts the last one.
    EXPECT_EQ(flow.runTo(44), 60);
}

// Each wait is tried both ways: with its event held back the flow must stand still for a number of
// frames, and once the event comes the next walk must get through. One flow serves the whole test,
// since walk goes on from the state reached.
TEST(GameFlow, WaitsHoldUntilTheirEventsAndNoLonger) {
    Flow flow;
    sExtArchiveManager archives;  // nothing loads while its frames do not run
    walk(flow, 13);
    flow.frames(50);
    EXPECT_EQ(flow.getState(), 13);
    EXPECT_FALSE(flow.has("open boards"));
    flow.archiveFrames = &archives;  // from here the manager runs every frame
    // The displays are held before the flow gets to 21. Left free, they would open in one step and
    // there would be no wait to look at.
    flow.displaysSettle = false;
    walk(flow, 21);
    flow.frames(20);
    EXPECT_EQ(flow.getState(), 21);
    flow.displaysSettle = true;
    flow.boardReady = false;
    walk(flow, 24);
    flow.frames(20);
    EXPECT_EQ(flow.getState(), 24);
    // The common data is made on leaving 24, so while the board is silent there is none yet.
    EXPECT_EQ(flow.getDataCommon(), nullptr);
    flow.boardReady = true;
    flow.versionsRead = false;
    walk(flow, 31);
    flow.frames(20);
    EXPECT_EQ(flow.getState(), 31);
    EXPECT_EQ(flow.linkSteps, 20);  // the link steps every frame once 30 has started it
    flow.versionsRead = true;
    flow.controlsReady = false;
    // With bit 7 up the title cannot hold the walk, which leaves the game controls as the one
    // thing that 101 waits for.
    flow.setFlags(0x80);
    walk(flow, 101);
    flow.frames(20);
    EXPECT_EQ(flow.getState(), 101);
    EXPECT_FALSE(flow.areSeatsReady());
    flow.controlsReady = true;
    // A single frame is enough, because readiness is asked for anew in each frame spent in 101.
    flow.frames(1);
    EXPECT_EQ(flow.getState(), 200);
}

// Stations that do not become ready leave, once after half a minute of
// frames, a line each in the log with the state and step they stand on;
// nothing before, nothing again after.
TEST(GameFlow, StationsNotReadyTellOnceWhereTheyStand) {
    Flow flow;
    // The controls are held back from the start, so the flow comes to rest in 101 and its count of
    // waiting frames begins there.
    flow.controlsReady = false;
    flow.setFlags(0x80);
    walk(flow, 101);
    ASSERT_EQ(flow.getState(), 101);
    // Capturing begins after the walk, so the lines written while booting are not searched.
    testing::internal::CaptureStdout();
    // Two frames short of the limit, 898 of the 900, stays on the silent side whichever way the
    // frame that entered 101 is counted.
    flow.frames(static_cast<int>(sQelSystem::kSeatsWaitReport) - 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("not ready"), std::string::npos);
    testing::internal::CaptureStdout();
    // Twice the limit goes well past the first report and would bring out a second one if the
    // count began again.
    flow.frames(static_cast<int>(sQelSystem::kSeatsWaitReport) * 2);
    const std::string log = testing::internal::GetCapturedStdout();
    for (const char* station : {"0", "1"}) {
        const std::string head = std::string("sQelSystem: station ") + station + " not ready after 900 frames (";
        const size_t at = log.find(head);
        ASSERT_NE(at, std::string::npos) << log;
        // The first and the last match being the same place means that the line was written
        // exactly once.
        EXPECT_EQ(at, log.rfind(head)) << log;
        // Its own change is over: the settlement waits for the center.
        EXPECT_NE(log.find(" s): state 2 step 17, game 9\n", at), std::string::npos) << log;
    }
    EXPECT_EQ(flow.getState(), 101);
    flow.controlsReady = true;
    flow.frames(1);
    EXPECT_EQ(flow.getState(), 200);
}

TEST(GameFlow, StationsKeyAndButtonByteFollowTheBoard) {
    // Bits 1 and 2 of the switches give the PC number less one, held at 3 at most, and the
    // stations follow as twice that and one more: 0x4 gives PC 3 with stations 4 and 5, and 0x6
    // gives the same. In 0xFFF9 just those two bits are clear, so it counts as PC 1.
    struct Case {
        u16 dip;
        u8 pc;
        u32 a, b;
    } cases[] = {{0x0, 1, 0, 1}, {0x2, 2, 2, 3}, {0x4, 3, 4, 5}, {0x6, 3, 4, 5}, {0xFFF9, 1, 0, 1}};
    for (const Case& c : cases) {
        Flow flow;
        flow.dip = c.dip;
        walk(flow, 31);
        SCOPED_TRACE(c.dip);
        EXPECT_EQ(flow.keyPc, c.pc);
        EXPECT_EQ(flow.getStationA(), c.a);
        EXPECT_EQ(flow.getStationB(), c.b);
        // The settings block keeps the switch word unmasked: 0xFFF9 comes back whole, although two
        // of its bits choose the PC.
        EXPECT_EQ(qelLink::rd32(flow.getSettingsBlock(), 0), c.dip);
        EXPECT_EQ(flow.getDataCommon()->getPcNumber(), c.pc);
        EXPECT_EQ(flow.getStationBlock(0)[0], c.a);
        EXPECT_EQ(flow.getStationBlock(1)[0], c.b);
        EXPECT_EQ(flow.getDataSatellite(c.a)->getStation(), c.a);
        EXPECT_EQ(flow.getDataSatellite(c.b)->getStation(), c.b);
        EXPECT_TRUE(flow.has(fmt("init mechanics %.0f %.0f", c.a, c.b)));
    }
    // The key takes at most five characters of the board's version, so "ABCDEFG" becomes "ABCDE"
    // and shorter texts stay as they are. The button byte has 0x01 for the first seat and 0x10 for
    // the second, together 0x11.
    struct Key {
        std::string version, expected;
        bool held0, held1;
        u8 buttons;
    } keys[] = {{"ABCDEFG", "ABCDE", true, true, 0x11},
                {"ABC", "ABC", false, false, 0x00},
                {"", "", true, false, 0x01},
                {"12345", "12345", false, true, 0x10}};
    for (const Key& k : keys) {
        Flow flow;
        flow.version = k.version;
        flow.held[0] = k.held0;
        flow.held[1] = k.held1;
        walk(flow, 31);
        SCOPED_TRACE(k.version);
        EXPECT_EQ(flow.keyBoard, k.expected);
        EXPECT_EQ(flow.keyButtons, k.buttons);
    }
}

TEST(GameFlow, FullScreenOnlyWithoutADebugger) {
    for (bool debugger : {false, true}) {
        Flow flow;
        flow.debugger = debugger;
        // State 22 lies behind the point where full screen is switched on, so a missing entry
        // means it was left out and not that it is still to come.
        walk(flow, 22);
        EXPECT_EQ(flow.has("fullscreen"), !debugger);
    }
}

TEST(GameFlow, TheCentersFlagBitsEndTheProgramOnlyAfterAReset) {
    // Each case: flags set one after the other while running; the state reached and whether it ends.
    struct Case {
        const char* name;
        // Each value replaces the whole word, so the later ones repeat the bits that are to stay:
        // 0xC0 is bits 7 and 6, and 0x2C0 adds bit 9.
        std::vector<u16> flags;
        // Where the flow ends up after the countdown: 302 by way of bit 6, 402 by way of bit 8, or
        // still 200 when no reset came.
        s32 state;
        bool exits;
    } cases[] = {
        {"nothing", {0x80}, 200, false},
        {"9 alone", {0x280}, 200, false},
        {"6 then 9", {0xC0, 0x2C0}, 302, true},
        {"8 then 9", {0x180, 0x380}, 402, true},
        {"6 and 8 at once, then 9", {0x1C0, 0x3C0}, 302, true},
        {"9 before 6", {0x280, 0x2C0}, 302, true},
        {"every bit", {0xFFFF}, 302, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Flow flow;
        flow.setFlags(0x80);
        walk(flow, 200);
        // The first reset state seen, 300 or 400, or 0 while none was. The countdown is the state
        // after it and the end the one after that.
        s32 reset = 0;
        for (u16 f : c.flags) {
            // One frame for each value moves the flow one step at most. In "6 then 9", 0xC0 leads
            // to 300 and 0x2C0 to 301; in "9 before 6", 0x280 leaves it in 200, because bit 9
            // counts for nothing there, and 0x2C0 leads to 300.
            flow.setFlags(f);
            flow.frames(1);
            if (!reset && (flow.getState() == 300 || flow.getState() == 400)) reset = flow.getState();
        }
        // A reset state reached on the last frame reads bit 9 on the next.
        if (flow.getState() == 300 || flow.getState() == 400) flow.frames(1);
        if (c.exits) {
            // The countdown runs whole: 60 frames, then the exit.
            EXPECT_EQ(flow.getState(), reset + 1);
            EXPECT_EQ(flow.getExitCountdown(), 60u);
            EXPECT_FALSE(flow.isGameRunning());
            // Sixty frames bring the countdown to its end without the exit; the frame after them
            // asks for it.
            flow.frames(60);
            EXPECT_EQ(flow.exits, 0);
            flow.frames(1);
            EXPECT_EQ(flow.exits, 1);
        } else {
            flow.frames(200);
            EXPECT_TRUE(flow.isGameRunning());
        }
        // More frames after the end must neither move the flow nor ask for the exit a second time.
        flow.frames(100);
        EXPECT_EQ(flow.getState(), c.state);
        EXPECT_EQ(flow.exits, c.exits ? 1 : 0);
    }
}

TEST(GameFlow, TheTitleWaitsForBitSevenAndAtLeastSixtyFrames) {
    for (int late : {0, 30, 200}) {
        SCOPED_TRACE(late);
        Flow flow;
        // The walk is made without bit 7, so the flow enters 43 with its whole wait left and
        // nothing yet to end it.
        walk(flow, 43);
        int frames = 0;
        for (; frames < 1000 && flow.getState() == 43; ++frames) {
            // The bit comes up just before the update with this index, counted from 0.
            if (frames == late) flow.setFlags(0x80);
            flow.update();
        }
        // A bit that comes within the count has to wait for it, so 0 and 30 both take 60 frames.
        // With 200, updates 0 to 199 pass without it and the next one ends the title, which makes
        // 201.
        EXPECT_EQ(frames, late < 60 ? 60 : late + 1);
    }
}

TEST(GameFlow, ABoardErrorSkipsTheNetworkAndStopsOnBothErrorScreens) {
    // An error on either station alone must send both down this path.
    for (u32 errorStation : {0u, 1u}) {
        Flow flow;
        flow.boardError[errorStation] = true;
        std::vector<s32> states = walk(flow, 51);
        // From 24 the flow goes straight to 32, leaving out 30 and 31 where the link is started
        // and the versions are awaited, and it ends in 51 instead of going on to 100.
        EXPECT_EQ(states,
                  (std::vector<s32>{10, 11, 12, 13, 20, 21, 22, 23, 24, 32, 33, 40, 41, 42, 43, 44, 45, 50, 51}));
        // The text stands in the place of the version, although the board here would answer
        // "ABCDEFG".
        EXPECT_STREQ(flow.getBoardVersion(), "error");
        EXPECT_EQ(flow.getDataSatellite(0), nullptr);
        EXPECT_EQ(flow.getDataSatellite(1), nullptr);
        EXPECT_EQ(flow.getDataCommon(), nullptr);
        EXPECT_EQ(flow.getSharedMemoryAccess(), nullptr);
        EXPECT_FALSE(flow.isLinkStarted());
        EXPECT_FALSE(flow.has("link start"));
        EXPECT_EQ(flow.linkSteps, 0);
        for (const char* e :
             {"error link 0", "error link 1", "sounds 0", "sounds 1", "error screen 0", "error screen 1"})
            EXPECT_TRUE(flow.has(e)) << e;
        EXPECT_FALSE(flow.has("payout common"));
        // The PC did not join, so there is no session to leave.
        EXPECT_FALSE(flow.has("link leave"));
        // 51 is a final state: with the error still up, no number of waiting frames leads on from
        // it.
        flow.frames(300);
        EXPECT_EQ(flow.getState(), 51);
    }
}

// A board error that comes up after the join (the board silent for a while
// around the title's end) ends the title without the center's bit and
// stops on the error screens; the PC leaves the session, so that the center
// answers for its stations instead of waiting for them.
TEST(GameFlow, ABoardErrorAfterTheJoinLeavesTheSessionAndStopsInFiftyOne) {
    for (u32 station : {0u, 1u}) {
        SCOPED_TRACE(station);
        Flow flow;
        walk(flow, 43);
        // A hundred frames are more than the title's own sixty, so from here on it is the missing
        // bit alone that holds 43.
        flow.frames(100);
        ASSERT_TRUE(flow.isLinkStarted());
        ASSERT_NE(flow.getDataSatellite(0), nullptr);
        ASSERT_EQ(flow.getState(), 43) << "the title waits for the center's bit";
        flow.boardError[station] = true;
        EXPECT_EQ(walk(flow, 51).back(), 51) << "the title ends without the center's bit";
        // The session is left after the error screens have been put up, not when the error is
        // first noticed.
        EXPECT_LT(flow.indexOf("error screen 1"), flow.indexOf("link leave"));
        EXPECT_FALSE(flow.isLinkStarted());
        EXPECT_FALSE(flow.has("payout common"));
        // The count is taken in 51, so any link step made in the frames after it would show.
        const int steps = flow.linkSteps;
        flow.frames(300);
        EXPECT_EQ(flow.getState(), 51);
        EXPECT_EQ(flow.linkSteps, steps) << "the link is no longer stepped";
        flow.releaseStationObjects();
        EXPECT_EQ(flow.getState(), 0);
    }
}

TEST(GameFlow, ALinkFailureInTheJoinClosesTheLogoAndStopsInFiftyOne) {
    Flow flow;
    // With the versions unread the flow stays in 31, so the failure strikes in the middle of the
    // join.
    flow.versionsRead = false;
    walk(flow, 31);
    flow.frames(10);
    flow.linkFailed = true;
    flow.boardError[0] = flow.boardError[1] = true;  // raised by the link on both stations
    std::vector<s32> states = walk(flow, 51);
    // The walk begins in 31, where the flow already stood, and takes the same way to 51 as an
    // error found before the join.
    EXPECT_EQ(states, (std::vector<s32>{31, 32, 33, 40, 41, 42, 43, 44, 45, 50, 51}));
    EXPECT_EQ(flow.getGameControl(0), nullptr);
    // The seat data exists here, unlike after an error found before the join, but the join did not
    // complete and the flag stays down.
    EXPECT_FALSE(flow.getDataSatellite(0)->testLinkFlag(1));
}

TEST(GameFlow, TheAccessorsAreEmptyUntilTheirStates) {
    Flow flow;
    flow.start();
    for (int i = 0; i < 1000 && flow.getState() != 24; ++i) {
        flow.frame();
        // Asked after each frame, including the one that enters 24, so data made too early in any
        // of the boot states would be caught.
        EXPECT_EQ(flow.getDataSatellite(0), nullptr);
        EXPECT_EQ(flow.getDataCommon(), nullptr);
    }
    flow.frame();
    ASSERT_EQ(flow.getState(), 30);
    // The shared memory access comes one frame after the seat data: it is still missing on
    // entering 30 and there after the next frame.
    EXPECT_EQ(flow.getSharedMemoryAccess(), nullptr);
    // Seat data is found by the lowest bit of the number given, so 3 and 1 lead to the second seat
    // and 2 and 0 to the first. Callers may pass a station number or a seat index.
    EXPECT_EQ(flow.getDataSatellite(3), flow.getDataSatellite(1));
    EXPECT_EQ(flow.getDataSatellite(2), flow.getDataSatellite(0));
    EXPECT_NE(flow.getDataSatellite(0), flow.getDataSatellite(1));
    EXPECT_NE(flow.getDataCommon(), nullptr);
    flow.frame();
    EXPECT_NE(flow.getSharedMemoryAccess(), nullptr);
    EXPECT_TRUE(flow.getDataSatellite(1)->testLinkFlag(1) || flow.getState() == 31);
    EXPECT_EQ(flow.getView(0, 0), nullptr);
    EXPECT_FALSE(flow.isMemberPresent(1));
}

TEST(GameFlow, ReleasingInAnyStateLeavesNothingAndStartsAgain) {
    for (s32 state : {0, 10, 13, 21, 24, 31, 41, 44, 51, 101, 200, 301, 402}) {
        SCOPED_TRACE(state);
        Flow flow;
        // 51 is reached by way of a board error; without one the walk would go on into play.
        if (state == 51) flow.boardError[0] = true;
        flow.setFlags(0x80);
        if (state != 0) walk(flow, state == 301 ? 300 : state == 402 ? 400 : state);
        if (state == 301) {
            flow.setFlags(0x2C0);
            flow.frames(1);
        }
        if (state == 402) {
            flow.setFlags(0);
        }
        flow.releaseStationObjects();
        EXPECT_EQ(flow.getState(), 0);
        EXPECT_FALSE(flow.isActive());
        EXPECT_FALSE(flow.isGameRunning());
        EXPECT_FALSE(flow.isLinkStarted());
        EXPECT_FALSE(flow.areSeatsReady());
        EXPECT_TRUE(flow.getArchiveLists().empty());
        EXPECT_EQ(flow.getBootDisplay(0), nullptr);
        EXPECT_EQ(flow.getBootDisplay(1), nullptr);
        EXPECT_EQ(flow.getDataSatellite(0), nullptr);
        EXPECT_EQ(flow.getDataCommon(), nullptr);
        EXPECT_EQ(flow.getSharedMemoryAccess(), nullptr);
        EXPECT_EQ(flow.getGameControl(1), nullptr);
        EXPECT_EQ(flow.getCockpit(0), nullptr);
        EXPECT_EQ(flow.getSeatListener(0), nullptr);
        // Both are expected even for state 0, where neither listeners nor gestures were set: the
        // release makes these calls whatever the flow had got to.
        EXPECT_TRUE(flow.has("error listeners cleared"));
        EXPECT_TRUE(flow.has("gestures released"));
        // An inactive flow does nothing.
        flow.frames(5);
        EXPECT_EQ(flow.getState(), 0);
        // The second run gets ordinary conditions again. With the error left up it would end in
        // 51, and the flag word may have been changed above.
        flow.boardError[0] = false;
        flow.setFlags(0x80);
        walk(flow, 200);
        EXPECT_EQ(flow.getState(), 200);
    }
}

TEST(GameFlow, StartKeepsAFlowUnderWayAndTheDestructorTakesItAllDown) {
    auto flow = std::make_unique<Flow>();
    // The flow makes itself known as the instance on construction and must take itself back on
    // destruction, which the last line checks.
    EXPECT_EQ(sQelSystem::getInstance(), flow.get());
    walk(*flow, 41);
    // A second start must change nothing; starting over would bring the flow back to 10 and make
    // its objects twice.
    flow->start();
    EXPECT_EQ(flow->getState(), 41);
    flow->setFlags(0x80);
    walk(*flow, 200);
    flow.reset();  // the sanitizer build finds any object left over
    EXPECT_EQ(sQelSystem::getInstance(), nullptr);
}

TEST(GameFlow, TheBlocksStartWithTheirInitialValues) {
    Flow flow;
    // The expected blocks are zeroed and then filled by the link codec's own functions, so a
    // changed initial value needs no change here.
    u8 settings[sQelSystem::kSettingsSize] = {};
    u8 common[sQelSystem::kCommonSize] = {};
    u8 word[sQelSystem::kWordSize] = {};
    u8 block[sQelSystem::kBlockSize] = {};
    qelLink::initSettingsBlock(settings);
    qelLink::resetCommonBlock(common);
    qelLink::initStationWord(word);
    qelLink::resetStationBlock(block);
    // Whole blocks are compared, so bytes that the initial functions leave alone must be zero in
    // the flow's blocks too.
    EXPECT_EQ(0, std::memcmp(flow.getSettingsBlock(), settings, sizeof settings));
    EXPECT_EQ(0, std::memcmp(flow.getCommonBlock(), common, sizeof common));
    for (u32 seat = 0; seat < 2; ++seat) {
        EXPECT_EQ(0, std::memcmp(flow.getStationWord(seat), word, sizeof word));
        EXPECT_EQ(0, std::memcmp(flow.getStationBlock(seat), block, sizeof block));
    }
    EXPECT_EQ(flow.getState(), 0);
    EXPECT_FALSE(flow.isActive());
    // Frames without a start must leave the flow in state 0.
    flow.frames(3);
    EXPECT_EQ(flow.getState(), 0);
}

}  // namespace

namespace {

// The flow as the program has it (only the exit caught), on the board-error
// path: no seat data, no common data, and every call on the way takes that.
class PlainFlow : public sQelSystem {
public:
    int exits = 0;

protected:
    void requestExit() override { ++exits; }
};

// The mechanics board reports its fault (row 60) before any seat exists.
class BoardFaultPorts : public sQelErrorSystem::cPorts {
public:
    bool hasMechanics() override { return true; }
    s32 getComErrorNumber(u32) override { return 60; }
};

// What the program has around the flow: the boot layouts in the resource
// folder and a unit system whose passes step the displays.
class Surroundings {
public:
    Surroundings() {
        // The root is set before anything is loaded, because the names used below are found
        // beneath it.
        mResources.setRootDirectory(mTree.root().c_str());
        rGUIWriter w;
        const std::vector<u8> bytes = w.build();
        for (const char* name : {"boot_kestro", "boot_title"}) {
            const std::string file = std::string("st/adv/gui/") + name + ".gui";
            EXPECT_TRUE(mTree.write("nativeDX11/" + file, std::string(bytes.begin(), bytes.end())));
            EXPECT_TRUE(mTree.write("resource/" + file, std::string(bytes.begin(), bytes.end())));
        }
        // The title is taken from the loaded resources: load it as the
        // archives would.
        mTitle = mResources.getResource(&rGUI::DTI, "st\\adv\\gui\\boot_title", sResource::REQ_LOAD_NOW);
        // The reference is kept until the destructor, so the title stays loaded for as long as the
        // flow may look for it.
        EXPECT_NE(mTitle, nullptr);
        // The view control takes its textures from the loaded view archive.
        std::vector<u8> views;
        std::string error;
        // The view archive is built in memory and written to the temporary tree, so the test needs
        // none of the game's own data.
        EXPECT_TRUE(view_content::buildArchive(&views, &error)) << error;
        EXPECT_TRUE(mTree.write("nativeDX11/arch/st/view_ctrl.arc", std::string(views.begin(), views.end())));
        mViews = mResources.getResource(&rArchive::DTI, "arch\\st\\view_ctrl", sResource::REQ_LOAD_NOW);
        EXPECT_NE(mViews, nullptr);
    }
    ~Surroundings() {
        // The units go first, while the resources that their displays use are still held.
        mUnits.deleteAllUnits();
        // A failed load is reported by an EXPECT, which does not stop the test, so the pointer may
        // still be null here.
        if (mTitle) mTitle->release();
        if (mViews) mViews->release();
    }
    // Here the unit passes step the displays after the flow's update, whereas Flow::frame steps
    // them itself before it.
    void frame(sQelSystem& flow) {
        flow.update();
        mUnits.update();
        mUnits.updatePassB();
    }

private:
    // The order of the members matters: they are destroyed from the last to the first, so the unit
    // system goes before the resources and the folder on disk goes last.
    testing_fs::TempTree mTree;
    sResource mResources;
    cResource* mTitle = nullptr;
    cResource* mViews = nullptr;
    sUnit mUnits{8, 32};
};

TEST(GameFlow, TheBoardErrorPathRunsWithoutAnySeat) {
    sQelErrorSystem errors;
    BoardFaultPorts ports;
    // The ports are set before the flow starts, so the fault is there from the first time the
    // error system asks.
    errors.setPorts(&ports);
    Surroundings around;
    PlainFlow flow;
    // The link object is made on purpose: it shows that the link stays unstarted because of the
    // board error and not for want of one.
    flow.createViewAndLink();
    ASSERT_NE(flow.getLink(), nullptr);
    // With all bits up the flow must still end in 51, so on this path the center's flags lead
    // neither to play nor to a reset.
    qelLink::wr16(flow.getCommonBlock(), sQelSystem::kFlagsOffset, 0xFFFF);
    flow.start();
    for (int i = 0; i < 2000 && flow.getState() != 51; ++i) around.frame(flow);
    ASSERT_EQ(flow.getState(), 51);
    EXPECT_TRUE(errors.isEnabled());
    for (u32 seat = 0; seat < 2; ++seat) {
        EXPECT_EQ(errors.getSeatStation(seat), static_cast<s32>(seat));  // set up by the first screen
        // The recorded flow above shows that the link call is made on this path too; with no seat
        // data it is expected to leave the link disabled.
        EXPECT_FALSE(errors.isLinkEnabled(seat));
        EXPECT_TRUE(errors.isScreenShown(seat));
        EXPECT_EQ(flow.getDataSatellite(seat), nullptr);
    }
    EXPECT_EQ(flow.getDataCommon(), nullptr);
    EXPECT_FALSE(flow.isLinkStarted());
    EXPECT_EQ(flow.exits, 0);
    flow.releaseStationObjects();
    EXPECT_EQ(flow.getState(), 0);
    EXPECT_EQ(errors.getListener(0), nullptr);
}

}  // namespace

namespace {

// Without a link the join fails at once and play begins all the same.
class ReadyFlow : public PlainFlow {
protected:
    bool isBoardReady() const override { return true; }
    // Switch value 2 makes this PC 2 with stations 2 and 3. The numbers differ from the seat
    // indices 0 and 1, so a system given the wrong one of the two is noticed.
    u16 getDipSwitches() const override { return 2; }
};

TEST(GameFlow, PlayBeginsWithTheTestClosingAndErrorSystemsSetForTheStations) {
    // The three systems are declared before the flow and so outlive it, which lets the flow still
    // reach them while it is taken down.
    sQelErrorSystem errors;
    sQelTestSatellite test;
    sQelClosingSystem closing;
    Surroundings around;
    // createViewAndLink is not called for this flow, so it has no link to start.
    ReadyFlow flow;
    qelLink::wr16(flow.getCommonBlock(), sQelSystem::kFlagsOffset, 0x80);
    flow.start();
    // The bound ends the loop when play is never reached, and the check after it then shows the
    // state the flow stuck in.
    for (int i = 0; i < 2000 && flow.getState() != 200; ++i) around.frame(flow);
    ASSERT_EQ(flow.getState(), 200);
    EXPECT_EQ(test.getStation(0), 2u);
    EXPECT_EQ(test.getStation(1), 3u);
    // The same view bits as the boot displays carry, the first seat's and then the second's.
    EXPECT_EQ(test.getViewMask(0), 0x20u);
    EXPECT_EQ(test.getViewMask(1), 0x800u);
    EXPECT_TRUE(test.isEnabled());
    EXPECT_EQ(closing.getStation(1), 3u);
    EXPECT_TRUE(closing.isEnabled());
    EXPECT_EQ(errors.getSeatStation(0), 2);
    // Each seat's errors go to that seat's own game control, so swapped listeners would fail here.
    EXPECT_EQ(errors.getListener(0), flow.getGameControl(0));
    EXPECT_EQ(errors.getListener(1), flow.getGameControl(1));
    for (u32 seat = 0; seat < 2; ++seat) {
        EXPECT_TRUE(errors.isScreenAllShown(seat));
        EXPECT_TRUE(errors.isLogStarted(seat));
        EXPECT_NE(flow.getCockpit(seat)->getHelp(), nullptr);
        EXPECT_TRUE(flow.getCockpit(seat)->isOpened());  // the first change of game set it up
        EXPECT_TRUE(flow.getGameControl(seat)->isStarted());
        // getSeat gives the station number here, 2 and 3, and not the seat index.
        EXPECT_EQ(flow.getCockpit(seat)->getSeat(), 2u + seat);
    }
}

}  // namespace
