// Setting the wall clock: off unless the platform settings switch it on, so
// a test run (as root too) never moves the machine's clock; an installed
// setter receives the requests.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <vector>

#include "platform/time/LocalClock.h"

namespace {

struct Fake {
    std::vector<platform::CalendarTime> set;
    bool answer = true;
    int64_t now = 1234;
};

bool fakeSet(const platform::CalendarTime& t, void* context) {
    auto* f = static_cast<Fake*>(context);
    f->set.push_back(t);
    return f->answer;
}

int64_t fakeNow(void* context) { return static_cast<Fake*>(context)->now; }

}  // namespace

TEST(LocalClockTest, OffUnlessSwitchedOnAndDatesChecked) {
    unsetenv("QEL_TIME_SET_LOCAL_CLOCK");
    platform::CalendarTime t;
    t.year = 2026;
    t.month = 12;
    t.day = 17;
    EXPECT_FALSE(platform::setLocalClock(t));  // not switched on: the clock stays

    Fake fake;
    platform::installLocalClockSetter(&fakeSet, &fakeNow, &fake);
    EXPECT_TRUE(platform::setLocalClock(t));
    EXPECT_EQ(platform::wallClockSeconds(), 1234);
    fake.answer = false;
    EXPECT_FALSE(platform::setLocalClock(t));
    // No calendar dates: refused before the setter.
    const platform::CalendarTime bad[] = {{2026, 2, 29, 0, 0, 0}, {2026, 13, 1, 0, 0, 0}, {2026, 1, 1, 24, 0, 0},
                                          {1969, 1, 1, 0, 0, 0},  {2026, 4, 31, 0, 0, 0}, {2026, 1, 0, 0, 0, 0}};
    for (const auto& b : bad) EXPECT_FALSE(platform::setLocalClock(b)) << b.year << "-" << b.month << "-" << b.day;
    EXPECT_EQ(fake.set.size(), 2u);
    const platform::CalendarTime leap{2024, 2, 29, 23, 59, 0};
    fake.answer = true;
    EXPECT_TRUE(platform::setLocalClock(leap));
    platform::installLocalClockSetter(nullptr, nullptr, nullptr);
    EXPECT_GT(platform::wallClockSeconds(), 1700000000);
}
