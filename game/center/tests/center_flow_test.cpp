// The center's game flow against a fake wall clock and clock setter, the
// manual performance counter and the mechanics facade standing for the
// boards: the boot states in order, the volumes, the clock check, the board
// port error, the day change with the dice-map draws, the bet time of the
// day, the running state's overruns and both ways out, and the views.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "engine/scene/sCamera.h"
#include "engine/scene/sUnit.h"
#include "game/center/flow/sQelSystem.h"
#include "game/center/mechanics/sQelCenterMecha.h"
#include "game/center/mechanics/sQelCenterSerialInterface.h"
#include "game/center/roulette/QelDiceMap.h"
#include "game/center/screens/cQelViewControl.h"
#include "game/center/sound/cQelSoundCenter.h"
#include "game/center/state/cQelDataCenter.h"
#include "game/center/system/cQelNetwork2Center.h"
#include "game/center/system/sQelErrorSystem.h"
#include "game/common/cQelArchive.h"
#include "game/common/sExtArchiveManager.h"
#include "game/common/uExtGUIInstantDisp.h"
#include "platform/time/Clock.h"
#include "platform/time/LocalClock.h"
#include "testing/WidgetLayout.h"

namespace {
using State = sQelSystem::State;

// 2026-03-10 (a Tuesday) 12:00 UTC.
constexpr s64 kNoon = 1773144000;

// The wall clock the flow reads and sets. A set is recorded in sets but leaves now alone, so a
// test that wants the time to move writes now itself; allowSet is the answer the setter gives.
struct FakeClock {
    s64 now = kNoon;
    bool allowSet = true;
    std::vector<platform::CalendarTime> sets;
};
FakeClock gClock;

// Records the call before answering, so a refused set still shows up in sets and a test can tell
// "refused" from "never asked".
bool fakeSet(const platform::CalendarTime& t, void*) {
    gClock.sets.push_back(t);
    return gClock.allowSet;
}
s64 fakeRead(void*) { return gClock.now; }

// Each draw of the fixture's flow gets this same value: 0 lands in the first usable table entry,
// while 0xFFFFFFF0 lies past the sum of a table whose weights stay clearly under 100 %.
u32 gFixedRandom = 0;
u32 fixedRandom() { return gFixedRandom; }

// The table the source hands out whatever name it is asked for. SetUp does not clear it, so a test
// that depends on the drawn map fills it before the link data boot.
QelDiceMap::Table gTable;
bool tableSource(const char*, QelDiceMap::Table& out) {
    out = gTable;
    return true;
}

// Keeps the entries in the order given, which matters because a draw adds up the weights from the
// front. The list must fit mEntry, as no bound is checked here.
QelDiceMap::Table tableOf(std::initializer_list<QelDiceMap::Entry> entries) {
    QelDiceMap::Table t;
    for (const auto& e : entries) t.mEntry[t.mCount++] = e;
    return t;
}

class CenterFlow : public testing::Test {
protected:
    // UTC makes the local calendar fields equal the UTC constants used in the tests; without tzset
    // the C library could keep the zone it read earlier. The manual clock makes measured time
    // stand still until a test advances it.
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        gClock = FakeClock{};
        platform::installLocalClockSetter(&fakeSet, &fakeRead, nullptr);
        platform::installClock(&clock);
        flow.setRandomSource(&fixedRandom);
        flow.setDiceMapSource(&tableSource);
    }
    // The manual clock is a member of the fixture, so it is taken out before the fixture is
    // destroyed; otherwise the platform would keep a pointer to a dead object.
    void TearDown() override {
        platform::installClock(nullptr);
        platform::installLocalClockSetter(nullptr, nullptr, nullptr);
    }

    // Steps until the state leaves `from`, at most `bound` frames.
    void stepFrom(State from, int bound = 1000) {
        // The bound turns a stuck state into a failed expectation in the caller instead of an
        // endless loop. Nothing is reported here, so the caller has to check the state it arrived
        // in.
        for (int i = 0; i < bound && flow.getState() == from; ++i) flow.update();
    }

    u8* data() { return flow.centerBytes(); }

    // Nothing passes errors and io to the flow, yet it acts on both. Declared before it, they
    // exist when it is constructed and are destroyed after it.
    platform::ManualClock clock;
    sQelErrorSystem errors;
    sQelCenterSerialInterface io;
    sQelSystem flow;
};

TEST_F(CenterFlow, BootsThroughEveryStateToRunningWithThePortErrorAndNoLink) {
    io.mErrorRow = 62;
    flow.activate();
    std::vector<State> seen{flow.getState()};
    // A state is noted when it differs from the last one noted, so one that lasts many frames
    // appears once. The frame bound makes a stuck boot fail on the list comparison.
    for (int i = 0; i < 400 && flow.getState() != State::Running; ++i) {
        flow.update();
        if (flow.getState() != seen.back()) seen.push_back(flow.getState());
        // The extra update runs the volume state itself, so the defaults can be read before a
        // later state replaces them. The state it leads to is noted here, because the loop's next
        // update would already move past it.
        if (flow.getState() == State::SetVolumes) {
            flow.update();
            seen.push_back(flow.getState());
            for (u32 v = 0; v < 6; ++v) EXPECT_FLOAT_EQ(flow.mVolume[v], 0.5f) << v;
            for (u32 v = 6; v < 9; ++v) EXPECT_FLOAT_EQ(flow.mVolume[v], 0.6f) << v;
        }
    }
    const std::vector<State> expected{
        State::StartUp,    State::SetVolumes,   State::LoadBootArchive, State::WaitBootArchive, State::StartView,
        State::StartLinks, State::WaitBoards,   State::StartLink,       State::LinkData,        State::LogoClosing,
        State::LogoClosed, State::TitleOpening, State::TitleOpened,     State::LoadScenes,      State::WaitMechanics,
        State::WaitTitle,  State::TitleClosing, State::EnableDialogs,   State::StartGame,       State::WaitFirstGame,
        State::Running};
    EXPECT_EQ(seen, expected);
    EXPECT_STREQ(flow.mBoardVersion[0], "error");
    EXPECT_STREQ(flow.mBoardVersion[1], "error");
    EXPECT_TRUE(flow.getCommonFlags() & sQelSystem::kFlagBooted);
    EXPECT_TRUE(flow.mGameControlReady);
    EXPECT_TRUE(errors.mActive && errors.mDialogEnabled && errors.mRunning);
}

TEST_F(CenterFlow, TheTitleHoldsTheBootFor120Frames) {
    io.mErrorRow = 5;  // a mechanics error: no first movement
    flow.activate();
    flow.mState = State::TitleOpened;
    flow.update();  // 42, countdown 120
    int frames = 0;
    // Starts in LoadScenes: the first update moves to WaitMechanics, then 120 updates run the
    // countdown out, giving 121. With a mechanics error set, no wait for a first movement is mixed
    // into that number.
    while (flow.getState() != State::TitleClosing && frames < 500) {
        flow.update();
        ++frames;
    }
    EXPECT_EQ(frames, 1 + 120);  // 42 -> 43 and then the countdown
}

TEST_F(CenterFlow, ASystemErrorKeepsTheFlowOnTheErrorScreen) {
    flow.activate();
    errors.raiseError(51);
    flow.mState = State::EnableDialogs;
    flow.update();
    EXPECT_EQ(flow.getState(), State::SystemError);
    // A second update shows that the error state holds; the flow does not slip on to the dialogs a
    // frame later.
    flow.update();
    EXPECT_EQ(flow.getState(), State::SystemError);
}

TEST_F(CenterFlow, VolumesComeFromTheCenterDataScaledByATenth) {
    // The bytes 1 to 9 become the volumes 0.1 to 0.9, replacing the defaults set early in the
    // boot. The comparison allows a small error because a tenth has no exact binary form.
    for (u32 i = 0; i < 9; ++i) data()[sQelSystem::kVolumeOffset + i] = static_cast<u8>(i + 1);
    flow.activate();
    flow.mState = State::WaitVersions;  // no link: nothing to wait for
    flow.update();
    EXPECT_EQ(flow.getState(), State::LogoClosing);
    for (u32 i = 0; i < 9; ++i) EXPECT_NEAR(flow.mVolume[i], 0.1f * static_cast<f32>(i + 1), 1e-6f) << i;
}

TEST_F(CenterFlow, AClockBefore2000RaisesError64AndSetsTheClockTo2000) {
    for (bool allowed : {true, false}) {
        SCOPED_TRACE(allowed);
        // The last second before the limit; 946684800, tried at the end, is the first one
        // accepted. The state is forced to StartLinks because that is where the clock is checked.
        gClock.now = 946684799;  // 1999-12-31 23:59:59
        gClock.allowSet = allowed;
        gClock.sets.clear();
        flow.activate();
        flow.mState = State::StartLinks;
        flow.update();
        EXPECT_TRUE(errors.holdsError(64));
        ASSERT_EQ(gClock.sets.size(), 1u);
        const platform::CalendarTime& t = gClock.sets[0];
        // Packs the date into one number: 2000 * 10000 + 1 * 100 + 1 = 20000101.
        EXPECT_EQ(t.year * 10000 + t.month * 100 + t.day, 20000101);
        EXPECT_EQ(t.hour + t.minute + t.second, 0);
        EXPECT_EQ(flow.getState(), State::WaitBoards);  // a refused setter only reports
    }
    // The fake setter never moved the clock, so the valid time is put in by hand, and the recorded
    // sets are cleared so that an empty list proves no new call.
    gClock.now = 946684800;
    gClock.sets.clear();
    flow.mState = State::StartLinks;
    flow.update();
    EXPECT_TRUE(gClock.sets.empty());
}

// A flow with a numbered link. With it, LinkData creates the data center and goes on to
// LoadRecords; without a link, or with a failed one, the same state goes straight to LogoClosing.
class CenterFlowLink : public CenterFlow {
protected:
    void SetUp() override {
        CenterFlow::SetUp();
        flow.createLink();
        flow.getLink()->mNumbered = 1;
        flow.activate();
    }
    // The time of the last day change is held as 8 bytes at 0x10 of the center data. It is copied
    // with memcpy because the data is a plain byte array with no promise of alignment.
    void setLastDay(s64 t) { memcpy(data() + 0x10, &t, 8); }
    s64 lastDay() {
        s64 t;
        memcpy(&t, data() + 0x10, 8);
        return t;
    }
    // A single update does all the work of this state: the day change, the map draws and today's
    // bet time. Everything a test wants to feed in must be written before the call, and the data
    // center exists only after it. A failed ASSERT leaves this helper, not the calling test.
    void bootLinkData() {
        flow.mState = State::LinkData;
        flow.update();
        ASSERT_EQ(flow.getState(), State::LoadRecords);
        ASSERT_NE(flow.getDataCenter(), nullptr);
    }
};

TEST_F(CenterFlowLink, ADayBeginsAt1800Utc) {
    const s64 day = 1773100800;  // 2026-03-10 00:00 UTC
    struct Case {
        s64 last, now;
        bool changes;
    } cases[] = {
        {day + 17 * 3600 + 59 * 60, day + 18 * 3600 + 60, true},  // 17:59 and 18:01
        {day + 12 * 3600, day + 17 * 3600 + 59 * 60, false},
        {day + 18 * 3600 + 60, day + 86400 + 17 * 3600, false},
    };
    // In the first case both times share a calendar date but 18:00 lies between them, so the day
    // changes. In the third the date changes but no 18:00 is crossed, so it does not. The stored
    // time moves to now only on a change.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        setLastDay(c.last);
        gClock.now = c.now;
        flow.mDayChanged = 0;
        bootLinkData();
        EXPECT_EQ(flow.mDayChanged != 0, c.changes);
        EXPECT_EQ(lastDay(), c.changes ? c.now : c.last);
        // Each case needs a fresh boot, since the previous one has already created the data center
        // and left the flow in LoadRecords.
        flow.reset();
        flow.activate();
    }
}

TEST_F(CenterFlowLink, APortErrorSkipsTheDayChange) {
    io.mErrorRow = 63;
    // Three days back would be a day change in any other boot. With the port error the stored time
    // stays as it was, so the change is still due at a later boot.
    setLastDay(kNoon - 3 * 86400);
    bootLinkData();
    EXPECT_EQ(flow.mDayChanged, 0);
    EXPECT_EQ(lastDay(), kNoon - 3 * 86400);
    EXPECT_TRUE(errors.mLinked);
}

TEST_F(CenterFlowLink, TheDailyDrawKeepsMap99AndFallsBackTo67) {
    setLastDay(kNoon - 86400);
    for (u32 s = 0; s < 6; ++s) data()[sQelSystem::kDiceMaps + s] = static_cast<u8>(s == 2 ? 99 : 5);
    data()[0x920 + 16 * 1] = 7;
    // The weights add up to 80 %, which is 0xCCCCCCCC of the 32-bit range, so a draw of 0xFFFFFFF0
    // hits no entry and falls back to 67. The station holding 99 is not drawn at all, and the 7
    // planted at 0x920 + 16 must be cleared by the day change.
    gTable = tableOf({{10, 50}, {0, 100}, {20, 30}});  // 80 % in all
    gFixedRandom = 0xFFFFFFF0u;  // past every sum
    bootLinkData();
    for (u32 s = 0; s < 6; ++s) EXPECT_EQ(data()[sQelSystem::kDiceMaps + s], s == 2 ? 99 : 67) << s;
    EXPECT_EQ(data()[0x920 + 16 * 1], 0);
}

// The day change does not depend on the tables: it is still flagged, and the maps keep their old
// values instead of taking the fallback.
TEST_F(CenterFlowLink, WithoutTablesTheDayChangesAndEveryMapStays) {
    flow.setDiceMapSource(nullptr);
    setLastDay(kNoon - 86400);
    for (u32 s = 0; s < 6; ++s) data()[sQelSystem::kDiceMaps + s] = 5;
    bootLinkData();
    EXPECT_EQ(flow.mDayChanged, 1);
    for (u32 s = 0; s < 6; ++s) EXPECT_EQ(data()[sQelSystem::kDiceMaps + s], 5) << s;
}

TEST_F(CenterFlowLink, TodaysBetTimeComesFromTheWeekdayWhenItsSwitchIsOn) {
    // kNoon is a Tuesday (weekday 2).
    data()[sQelSystem::kDefaultBetTime] = 4;
    // The weekdays hold 10 to 16 counted from Sunday, so Tuesday, index 2, gives 12. The last day
    // equals now, which shows that today's bet time is set even when no day change happens.
    for (u32 d = 0; d < 7; ++d) data()[sQelSystem::kWeekdayBetTimes + d] = static_cast<u8>(10 + d);
    setLastDay(kNoon);
    data()[sQelSystem::kWeekdaySwitch] = 1;
    bootLinkData();
    EXPECT_EQ(data()[sQelSystem::kTodayBetTime], 12);
    data()[sQelSystem::kWeekdaySwitch] = 0;
    flow.setTodayBetTime(2);
    EXPECT_EQ(data()[sQelSystem::kTodayBetTime], 4);
    data()[sQelSystem::kWeekdaySwitch] = 1;
    // Weekday 7 lies past the seven entries and must not be read as one. The expected 4 is both
    // the default and the value already there.
    flow.setTodayBetTime(7);
    EXPECT_EQ(data()[sQelSystem::kTodayBetTime], 4);
}

TEST_F(CenterFlowLink, EachFrameRunsTheTestCommandOfTheRightsHolder) {
    sQelCenterMecha mecha;  // without boards
    // Marks the mechanics as settled, since this test runs no frames of theirs that would count up
    // to it.
    mecha.mSettleCounter = sQelCenterMecha::kSettleDone;
    bootLinkData();
    const u32 holder = 4;
    memcpy(data() + offsetof(cQelCenterRecord, mMechaRightHolder), &holder,
           4);  // the center right's holder as the records give it
    // The block can be filled only after the link data boot has made the data center.
    // onStationBlock is called once the bytes are in place, and the following update acts on the
    // command: 47 comes back as 147 in the common data and asks for lamp 62.
    u8* block = flow.getDataCenter()->getStation(holder)->mpBlock;
    block[0] = static_cast<u8>(holder);
    block[0x2F] = 47;  // lamp test of lucky pocket 1
    flow.getDataCenter()->onStationBlock(holder);
    flow.update();
    EXPECT_EQ(flow.getDataCenter()->getCommon()[32], 147);
    EXPECT_EQ(mecha.mLampWanted, 62);
}

TEST_F(CenterFlowLink, AStoppedLinkSkipsTheLinkData) {
    flow.getLink()->mFailed = 1;
    flow.mState = State::LinkData;
    flow.update();
    EXPECT_EQ(flow.getState(), State::LogoClosing);
    EXPECT_EQ(flow.getDataCenter(), nullptr);
}

// The bytes are a 4-byte count, lowest byte first, then a map and a weight for each entry, so a
// count of 2 needs 4 + 2 * 2 = 8 bytes. For the count 0xFFFFFFFF the same sum done in 32 bits
// would wrap to 2 and seem to fit in the 6 bytes given.
TEST(DiceMap, ParseChecksTheCountAndEveryWeightAgainstTheBytes) {
    struct Case {
        std::vector<u8> bytes;
        bool ok;
        u32 count;
    } cases[] = {
        {{}, false, 0},
        {{0, 0, 0}, false, 0},
        {{0, 0, 0, 0}, true, 0},
        {{2, 0, 0, 0, 1, 50, 2, 50}, true, 2},
        {{2, 0, 0, 0, 1, 50, 2}, false, 0},  // the count runs past the bytes
        {{1, 0, 0, 0, 1, 101}, false, 0},  // a weight above 100
        {{0xFF, 0xFF, 0xFF, 0xFF, 1, 1}, false, 0},
        {{1, 0, 0, 0, 1, 100, 9, 9}, true, 1},  // bytes past the table are left
    };
    for (const Case& c : cases) {
        QelDiceMap::Table t;
        // A stale count beforehand shows that a failed parse empties the table rather than leaving
        // the old count standing.
        t.mCount = 5;
        EXPECT_EQ(QelDiceMap::parse(c.bytes.data(), static_cast<u32>(c.bytes.size()), t), c.ok) << c.bytes.size();
        EXPECT_EQ(t.mCount, c.count);
    }
}

TEST(DiceMap, DrawFollowsTheWeightsAndSkipsMapsOutside1To99) {
    // Maps 100 and 0 are skipped together with their weights, so the sums are 25 and 50 %. Table
    // maps count from 1 and the result from 0: map 5 gives 4 and map 7 gives 6, while the fallback
    // 3 is returned unchanged.
    const QelDiceMap::Table t = tableOf({{5, 25}, {100, 50}, {0, 50}, {7, 25}});
    // A quarter is 0x3FFFFFFF, and a draw equal to a sum already belongs to the next entry. Each
    // share is rounded down before it is added, so 2 * quarter is past the end, although 50 %
    // taken at once would be one higher.
    const u32 quarter = static_cast<u32>(25ull * 0xFFFFFFFFull / 100);
    EXPECT_EQ(QelDiceMap::draw(t, 0, 0), 4);
    EXPECT_EQ(QelDiceMap::draw(t, quarter - 1, 0), 4);
    EXPECT_EQ(QelDiceMap::draw(t, quarter, 0), 6);
    EXPECT_EQ(QelDiceMap::draw(t, 2 * quarter, 3), 3);  // past 50 %: the fallback
}

TEST_F(CenterFlow, TheResetDrawHandlesEveryStationAndFallsBackTo0) {
    // Unlike the daily draw, the reset draw also replaces a 99. A draw past the 50 % ends in 0; a
    // draw of 0 takes map 10, stored counting from 0 as 9.
    for (u32 s = 0; s < 6; ++s) data()[sQelSystem::kDiceMaps + s] = 99;
    gFixedRandom = 0xFFFFFFF0u;
    flow.drawResetDiceMaps(tableOf({{10, 50}}));
    for (u32 s = 0; s < 6; ++s) EXPECT_EQ(data()[sQelSystem::kDiceMaps + s], 0) << s;
    gFixedRandom = 0;
    flow.drawResetDiceMaps(tableOf({{10, 50}}));
    for (u32 s = 0; s < 6; ++s) EXPECT_EQ(data()[sQelSystem::kDiceMaps + s], 9) << s;
}

TEST_F(CenterFlow, AFrameOver18MsCountsAnOverrun) {
    const u64 perMs = platform::performanceFrequency() / 1000;
    struct Case {
        u64 ticks;
        u32 count;
    } cases[] = {{18 * perMs, 0}, {18 * perMs + perMs / 10, 1}, {17 * perMs, 1}, {40 * perMs, 2}};
    // The count adds up over the cases: exactly 18 ms is still in time, 18.1 ms counts, 17 ms adds
    // nothing, and 40 ms adds one, not one for each 18 ms it spans.
    flow.activate();
    flow.mState = State::Running;
    // The first case is measured from this point, so its frame lasts exactly the ticks advanced in
    // the loop.
    flow.mFrameTimerStart = platform::performanceCounter();
    for (const Case& c : cases) {
        clock.advanceTicks(c.ticks);
        flow.update();
        EXPECT_EQ(flow.mCenterData.mInspectionValue, c.count) << c.ticks;
        u32 mirrored;
        memcpy(&mirrored, flow.mCommon + sQelSystem::kCommonOverrun, 4);
        EXPECT_EQ(mirrored, c.count == 0 ? 0u : c.count);
    }
    EXPECT_EQ(flow.getState(), State::Running);
}

TEST_F(CenterFlow, RequestExitNeedsBit6AndBeatsAClockChange) {
    flow.activate();
    flow.mState = State::Running;
    // Without the flag the request is dropped, not kept for later, so it has to be made again once
    // the flag is set.
    flow.requestExit();
    EXPECT_EQ(flow.mExitRequested, 0);
    flow.setCommonFlags(sQelSystem::kFlagExitAllowed);
    flow.requestExit();
    // Both requests are pending in the same update. The exit is taken, and the empty list of sets
    // shows that the clock was not touched on the way.
    flow.requestClockChange(kNoon + 3600);
    flow.update();
    EXPECT_EQ(flow.getState(), State::Exiting);
    EXPECT_TRUE(gClock.sets.empty());
    // Starts at 1 for the update that entered Exiting. That state then takes 600 updates and
    // ExitFinal another 60, 661 in all.
    int frames = 1;
    while (flow.getState() == State::Exiting) {
        flow.update();
        ++frames;
    }
    EXPECT_EQ(flow.getState(), State::ExitFinal);
    EXPECT_EQ(frames, 1 + 600);
    EXPECT_TRUE(flow.getCommonFlags() & sQelSystem::kFlagClosing);
    while (flow.getState() == State::ExitFinal) {
        flow.update();
        ++frames;
    }
    EXPECT_EQ(flow.getState(), State::Exited);
    EXPECT_EQ(frames, 1 + 600 + 60);
}

TEST_F(CenterFlow, AClockChangeSetsTheClockAndEndsThroughState400) {
    flow.activate();
    flow.mState = State::Running;
    flow.requestClockChange(kNoon + 3600);
    flow.update();
    EXPECT_EQ(flow.getState(), State::ClockChanging);
    EXPECT_TRUE(flow.getCommonFlags() & sQelSystem::kFlagClockChange);
    ASSERT_EQ(gClock.sets.size(), 1u);
    // One hour after noon, in the fixture's UTC zone, is 13:00.
    EXPECT_EQ(gClock.sets[0].hour, 13);
    // Each call returns at once if the flow is not in the named state, so a skipped or stuck state
    // shows up in the final check.
    stepFrom(State::ClockChanging);
    stepFrom(State::ClockFinal);
    EXPECT_EQ(flow.getState(), State::ClockChanged);
}

TEST(CenterViewControl, ViewsSelectTheirViewports) {
    // Views 3 and 4 share viewport 2. The later checks follow the same table: view 5 shows
    // viewport 3 and view 2 shows viewport 1.
    const u32 expected[7] = {0, 4, 1, 2, 2, 3, 5};
    for (u32 v = 0; v < 7; ++v) EXPECT_EQ(cQelViewControl::viewportOf(v), expected[v]) << v;
    sUnit units(16, 32);
    sCamera cameras;
    cQelViewControl view;
    view.start();
    ASSERT_NE(view.getCamera(), nullptr);
    EXPECT_EQ(cameras.getViewportCamera(0), view.getCamera());
    EXPECT_EQ(cameras.mBGColor, 0xFF000000u);
    // A request is only noted and takes effect at the next update. The camera then moves to the
    // new viewport, and the old one is hidden and left without a camera.
    view.requestView5();
    EXPECT_FALSE(view.isView5());
    view.update();
    EXPECT_TRUE(view.isView5());
    EXPECT_TRUE(cameras.getViewport(3).mVisible);
    EXPECT_FALSE(cameras.getViewport(0).mVisible);
    EXPECT_EQ(cameras.getViewportCamera(3), view.getCamera());
    EXPECT_EQ(cameras.getViewportCamera(0), nullptr);
    view.requestView2();
    view.update();
    EXPECT_TRUE(view.isView2());
    EXPECT_TRUE(cameras.getViewport(1).mVisible);
    // Deletes the units while the view and the cameras still exist. units is declared first and so
    // destroyed last; left to its destructor, the units would outlive both.
    units.deleteAllUnits();
}

}  // namespace

namespace {

// Runs the archive manager's frames until nothing is pending; without a
// resource system each frame finishes one archive.
void finishArchives(sExtArchiveManager& manager) {
    while (manager.getPendingCount() > 0) manager.update();
}

}  // namespace

namespace center_flow_title {
// The sounds asked for, each with the bank set chosen when it was asked.
class TitleSound : public cQelSoundCenter {
public:
    // Replaces the playing of the sound, so nothing is heard. The bank set is read at the moment
    // of the call, because it can be changed afterwards.
    void playSe(s32 n) override { mPlayed.push_back({n, getBankSet()}); }
    std::vector<std::pair<s32, s32>> mPlayed;
};
}  // namespace center_flow_title

TEST_F(CenterFlow, TheBootAndTheTitleWaitForTheirArchiveLists) {
    sExtArchiveManager archives;  // nothing loads while its frames do not run
    center_flow_title::TitleSound sound;
    // A flow of its own, constructed after the archive manager and the sound; the fixture's flow
    // was made before either existed and is not updated here.
    sQelSystem held;
    held.setDiceMapSource(&tableSource);
    io.mErrorRow = 5;  // a mechanics error: no first movement
    held.activate();
    // More frames than the states before the wait need, so still being in WaitBootArchive means
    // the flow is held there.
    for (int i = 0; i < 20; ++i) held.update();
    EXPECT_EQ(held.getState(), State::WaitBootArchive);
    finishArchives(archives);
    held.update();
    EXPECT_EQ(held.getState(), State::StartView);

    held.mState = State::LoadScenes;
    held.update();
    std::vector<std::string> names;
    for (const cQelArchive* list : held.getArchiveLists()) names.push_back(list->getDTI()->getName());
    const std::vector<std::string> expected{
        "cQelArchiveSystemCenter", "cQelArchiveCenter",        "cQelArchiveNormalCenter",    "cQelArchiveBossCenter",
        "cQelArchiveJpCenter",     "cQelArchivePremiumCenter", "cQelArchiveEmergencyCenter", "cQelArchiveLuckyCenter"};
    EXPECT_EQ(names, expected);
    // The title's count runs out, the lists still load: the boot waits.
    for (int i = 0; i < 300; ++i) held.update();
    EXPECT_EQ(held.getState(), State::WaitTitle);
    EXPECT_FALSE(held.getCommonFlags() & sQelSystem::kFlagBooted);
    // The 300 frames above outlast the title's 120, so the lists are the last thing waited for and
    // one update after they finish is enough.
    finishArchives(archives);
    held.update();
    EXPECT_EQ(held.getState(), State::TitleClosing);
    // The title's closing sound, from the common banks the lists brought.
    EXPECT_EQ(sound.mPlayed, (std::vector<std::pair<s32, s32>>{{0, 0}}));
    // Nineteen archives: those several lists name are held once.
    EXPECT_EQ(archives.getLoadedCount(), 19u);
    // The reset gives up the flow's lists, and with them the archives they held: 19 loaded before,
    // none after.
    held.reset();
    EXPECT_TRUE(held.getArchiveLists().empty());
    EXPECT_EQ(archives.getLoadedCount(), 0u);
}

namespace {

// The boot screens on their line: the logo from the view's start until the
// link data are in, then the title until the boot is over, each opening
// and closing before the flow goes on; the title's rotor turns.
class CenterBootScreens : public CenterFlow {
protected:
    sUnit units{16, 32};
    sGUI gui{sGUI::Values{64, 4096, 4096, 1}};
    widget_test::Resources resources;
    // The screens run as units, so they are deleted here, while the gui and the resources are
    // still alive, and before the base fixture takes the clocks out.
    void TearDown() override {
        units.deleteAllUnits();
        CenterFlow::TearDown();
    }
    void put() {
        widget_test::LayoutDesc d;
        d.mParts = {"insanm"};
        resources.put(sQelSystem::kLogoLayout, d);
        resources.put(sQelSystem::kTitleLayout, d);
    }
    // "-" stands both for no display and for a display without a layout, so a boot that shows
    // nothing never changes the value.
    std::string screen() const {
        const uExtGUIInstantDisp* s = flow.getLogo();
        return s && s->getResource() ? s->getResource()->getPath() : "-";
    }
};

TEST_F(CenterBootScreens, TheLogoThenTheTitleThenTheRunningGame) {
    // Without the layouts first: the boot goes on without screens.
    for (bool present : {false, true}) {
        // The run without layouts has to come first, since the layouts stay in the resources once
        // put there.
        if (present) put();
        io.mErrorRow = 62;
        flow.reset();
        flow.activate();
        std::vector<std::pair<State, std::string>> seen;
        std::string last = "-";
        for (int i = 0; i < 1000 && flow.getState() != State::Running; ++i) {
            flow.update();
            // The flow waits for each screen to open and close, and those animations advance in
            // the unit passes. Without them in the loop the boot would stand still at the first
            // screen.
            units.update();
            units.updatePassB();
            getUnitLinkList().refreshAll();
            if (screen() != last) {
                last = screen();
                seen.emplace_back(flow.getState(), last);
            }
        }
        ASSERT_EQ(flow.getState(), State::Running) << present;
        using P = std::pair<State, std::string>;
        // The logo goes away by TitleOpening and the title appears a state later, so the two are
        // never up together. Without layouts the list must be empty: the boot still reaches
        // Running, but no screen was ever seen.
        const std::vector<P> expected = present
            ? std::vector<P>{P{State::StartLinks, sQelSystem::kLogoLayout}, P{State::TitleOpening, "-"},
                             P{State::TitleOpened, sQelSystem::kTitleLayout}, P{State::EnableDialogs, "-"}}
            : std::vector<P>{};
        EXPECT_EQ(seen, expected) << present;
    }
}

}  // namespace
