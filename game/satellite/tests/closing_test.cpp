// The closing-time announcement with the wall clock driven by the test:
// the business day and closing offsets, the countdown's states and
// displays, the closed screen, the medals refused at the closing time, and
// the version text.

#include <stdlib.h>

#include <gtest/gtest.h>

#include "engine/scene/sUnit.h"
#include "game/common/QelLinkCodec.h"
#include "game/common/cQelVersion.h"
#include "game/common/uExtGUICounter.h"
#include "game/common/uExtGUIInstantDisp.h"
#include "game/satellite/mechanics/sQelSatelliteMechaInterface.h"
#include "game/satellite/mechanics/sQelSerial.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"
#include "game/satellite/system/sQelClosingSystem.h"
#include "platform/time/LocalClock.h"
#include "testing/WidgetLayout.h"

namespace closing_test {

using Sate = sQelClosingSystem::cSate;

// 18:00 UTC of a day: 03:00 at UTC+9, the start of a business day.
constexpr s64 kDayStart = 86400LL * 20000 + 64800;

// Checks the closing-time announcement against a wall clock the tests set by hand. WallClock
// installs itself as the source of the local time, so its now field decides what the closing
// system sees. The first tests check the steps of the calculation by themselves: closing hour to
// offset in the business day, seconds left to state, state to minutes shown. The Closing fixture
// then sets the clock, runs frames and looks at the displays this produces on two seats.
struct WallClock {
    WallClock() {
        platform::installLocalClockSetter([](const platform::CalendarTime&, void*) { return false; },
                                          [](void* self) { return static_cast<WallClock*>(self)->now; }, this);
    }
    // The installed hook holds a pointer to this object, so it must be removed before the object
    // goes, or a later clock read would reach a dead one.
    ~WallClock() { platform::installLocalClockSetter(nullptr, nullptr, nullptr); }
    s64 now = kDayStart;
};

TEST(ClosingTime, BusinessDayAndStates) {
    struct Offset {
        u32 hour, minute;
        s64 offset;
    };
    // Offsets count from 03:00. Midnight is 21 hours on, 75600 s, and 12:30 is 34200 s; 03:00
    // itself gives the full day, 86400, and not 0.
    for (const Offset o : {Offset{3, 0, 86400}, Offset{3, 1, 60}, Offset{0, 0, 75600}, Offset{23, 0, 72000},
                           Offset{2, 59, 86340}, Offset{12, 30, 34200}}) {
        EXPECT_EQ(Sate::closingOffset(o.hour, o.minute), o.offset) << o.hour << ":" << o.minute;
    }
    EXPECT_EQ(Sate::elapsed(kDayStart, Sate::dayStart(kDayStart)), 0);
    // One second before 03:00 still belongs to the previous business day, as its last second.
    EXPECT_EQ(Sate::elapsed(kDayStart - 1, Sate::dayStart(kDayStart - 1)), 86399);
    struct Left {
        s64 seconds;
        u8 state;
    };
    // A boundary belongs to the later state: 3600 s is already 3, 3601 s still 2. From 600 s on
    // each started minute has its own state, 17 minus the minutes rounded up: 541 s counts as 10
    // minutes and gives 7, 540 s gives 8. At 0 and below it is 17.
    for (const Left l : {Left{3601, 2}, Left{3600, 3}, Left{2701, 3}, Left{2700, 4}, Left{1800, 5}, Left{900, 6},
                         Left{601, 6}, Left{600, 7}, Left{541, 7}, Left{540, 8}, Left{120, 15}, Left{61, 15},
                         Left{60, 16}, Left{1, 16}, Left{0, 17}, Left{-5, 17}}) {
        EXPECT_EQ(Sate::stateOf(l.seconds), l.state) << l.seconds;
    }
}

// The first announcement reaches as far back as its setting: each of the
// 60, 45, 30 and 15 minute displays shows only from a setting that large.
TEST(ClosingTime, TheMinutesEachStateShows) {
    struct Shown {
        u8 state;
        s32 first;
        u32 minutes;
    };
    // States 7 to 16 show 17 minus the state, so 7 shows 10 and 16 shows 1, even with a first
    // announcement of 0. A result of 0 means no display.
    for (const Shown c :
         {Shown{Sate::kStateEarly, 60, 0}, Shown{Sate::kStateSixty, 60, 60}, Shown{Sate::kStateSixty, 59, 0},
          Shown{Sate::kStateFortyFive, 45, 45}, Shown{Sate::kStateFortyFive, 44, 0}, Shown{Sate::kStateThirty, 30, 30},
          Shown{Sate::kStateThirty, 29, 0}, Shown{Sate::kStateFifteen, 15, 15}, Shown{Sate::kStateFifteen, 14, 0},
          Shown{7, 0, 10}, Shown{8, 0, 9}, Shown{16, 0, 1}, Shown{Sate::kStateClosed, 60, 0},
          Shown{Sate::kStateRead, 60, 0}}) {
        EXPECT_EQ(Sate::shownMinutes(c.state, c.first), c.minutes) << int(c.state) << " " << c.first;
    }
}

class Closing : public testing::Test {
protected:
    void SetUp() override {
        widget_test::LayoutDesc countdown;
        countdown.mParts = {"insmlt", "insnum_1", "insnum_2"};
        resources.put(Sate::kCountdownLayout, countdown);
        widget_test::LayoutDesc closed;
        closed.mParts = {"insanm"};
        resources.put(Sate::kClosedLayout, closed);
        u8* settings = common.getSettingsBlock();
        settings[qelLink::set::kClosingOn] = 1;
        settings[qelLink::set::kClosingHour] = 23;  // offset 72000 s
        settings[qelLink::set::kClosingMinute] = 0;
        settings[qelLink::set::kClosingValue] = 30;
        // Stations 2 and 3 become the seats at index 0 and 1; getSate takes the index,
        // isStationClosed the station number.
        closing.setupStations(2, 3);
        closing.setCommonData(&common);
        closing.enable();
    }
    // The clock at r seconds before closing, then n frames.
    void at(s64 secondsLeft, u32 n = 1) {
        // Closing is 72000 s into the day, so at(1800) sets the clock to 70200 s, which is 22:30.
        clock.now = kDayStart + 72000 - secondsLeft;
        frame(n);
    }
    // The clock stands still here, so frames measure how long a display stays, independently of
    // the time left. The closing system updates before the unit passes, as it decides which
    // displays exist.
    void frame(u32 n = 1) {
        for (u32 i = 0; i < n; ++i) {
            closing.update();
            units.update();
            units.updatePassB();
        }
    }
    const Sate& seat(u32 i) const { return *closing.getSate(i); }
    // Gives 0 when there is no count-down at all, so a missing display fails a comparison instead
    // of being dereferenced.
    u32 shown(u32 i) const {
        cUnit* u = seat(i).getCountdown();
        return u ? static_cast<uExtGUICounter*>(u)->getValue() : 0;
    }

    // Declared first, so the clock is in place before the other members are built and is removed
    // after they have gone.
    WallClock clock;
    sGUI gui{sGUI::Values{64, 4096, 4096, 1}};
    widget_test::Resources resources;
    sUnit units{16, 64};
    cQelDataCommonSatellite common;
    sQelClosingSystem closing;
};

TEST_F(Closing, CountsDownFromTheFirstAnnouncementToTheClosedScreen) {
    at(5000, 2);
    EXPECT_EQ(seat(0).getState(), 2);
    EXPECT_EQ(seat(0).getCountdown(), nullptr);
    at(3600);
    EXPECT_EQ(seat(0).getState(), 3);
    EXPECT_EQ(seat(0).getCountdown(), nullptr) << "no 60-minute display with a first announcement of 30";
    at(2700);
    EXPECT_EQ(seat(0).getCountdown(), nullptr);
    at(1800);
    EXPECT_EQ(shown(0), 30u);
    EXPECT_EQ(shown(1), 30u);
    EXPECT_EQ(static_cast<uExtGUICounter*>(seat(0).getCountdown())->getDrawView(), 0x20u);
    EXPECT_EQ(static_cast<uExtGUICounter*>(seat(1).getCountdown())->getDrawView(), 0x800u);
    // at(1800) already ran the first frame, so these complete 900 and the next one takes the
    // display away.
    frame(899);
    EXPECT_EQ(shown(0), 30u);
    frame(1);
    EXPECT_EQ(seat(0).getCountdown(), nullptr) << "shown for 900 frames";
    at(900);
    EXPECT_EQ(shown(0), 15u);
    at(600);
    EXPECT_EQ(shown(0), 10u);
    at(540);
    EXPECT_EQ(shown(0), 9u);
    // Well past 900 frames: the limit that ended the 30-minute display does not apply to the last
    // ten minutes.
    frame(2000);
    EXPECT_EQ(shown(0), 9u) << "the minute displays stay";
    at(60);
    EXPECT_EQ(shown(0), 1u);
    EXPECT_EQ(seat(0).getMinutesLeft(), 1u);
    at(0);
    EXPECT_TRUE(seat(0).isClosed());
    EXPECT_TRUE(closing.isStationClosed(3));
    EXPECT_EQ(seat(0).getCountdown(), nullptr);
    ASSERT_NE(seat(0).getClosedScreen(), nullptr);
    EXPECT_NE(static_cast<uExtGUIInstantDisp*>(seat(0).getClosedScreen())->getPart(), nullptr)
        << "the closed screen plays its layout's panel";
    // One day past closing, which is 23:00 of the next business day.
    at(-86400, 3);
    EXPECT_TRUE(seat(0).isClosed()) << "the closed screen stays";
    EXPECT_NE(seat(0).getClosedScreen(), nullptr);
}

TEST_F(Closing, AProgramStartedAfterTheClosingTimeIsClosedAtOnce) {
    // The very first update already finds the time past, so the closed screen cannot depend on a
    // count-down having run.
    at(-10, 2);
    EXPECT_TRUE(seat(0).isClosed());
    EXPECT_NE(seat(1).getClosedScreen(), nullptr);
}

TEST_F(Closing, SwitchedOffItStaysSilentAndStationsAboveFiveAreIgnored) {
    // Switched off after enable, so the setting has to be read from the block during updates and
    // not only at the start.
    common.getSettingsBlock()[qelLink::set::kClosingOn] = 0;
    at(0, 3);
    EXPECT_EQ(seat(0).getState(), 1);
    EXPECT_EQ(seat(0).getClosedScreen(), nullptr);
    sQelClosingSystem other;
    // Station 6 leaves its index empty, and station 1 keeps index 1 instead of moving up.
    other.setupStations(6, 1);
    EXPECT_EQ(other.getSate(0), nullptr);
    ASSERT_NE(other.getSate(1), nullptr);
    EXPECT_EQ(other.getSate(1)->getStation(), 1);
}

TEST_F(Closing, AtTheClosingTimeMedalsAreRefused) {
    // Both variables must be set before openBoards, so that the boards are looked for at these
    // paths and not at real ports.
    setenv("QEL_SERIAL_COM1", "/nonexistent/closing-test-com1", 1);
    setenv("QEL_SERIAL_COM2", "/nonexistent/closing-test-com2", 1);
    {
        nQelSatellite::sQelSerial serial;
        serial.openBoards();
        sQelSatelliteMechaInterface* mecha = serial.getMechaInterface();
        ASSERT_NE(mecha, nullptr);
        // The last minute still takes medals; they are refused only once no time is left. Nothing
        // here hands the interface to the closing system, which has to reach it by itself.
        at(60);
        EXPECT_FALSE(mecha->isMedalGameBlocked(0));
        EXPECT_FALSE(mecha->isMedalGameBlocked(1));
        at(0);
        EXPECT_TRUE(mecha->isMedalGameBlocked(0));
        EXPECT_TRUE(mecha->isMedalGameBlocked(1));
    }
    unsetenv("QEL_SERIAL_COM1");
    unsetenv("QEL_SERIAL_COM2");
}

TEST(Version, TheProgramsVersionText) { EXPECT_STREQ(cQelVersion::getVersionText(), "1.00H"); }

}  // namespace closing_test
