#pragma once
// Setting the machine's wall clock from a calendar date in local time.
// Moving a machine's clock is off unless platform.ini switches it on
// (section [time], key set_local_clock; QEL_TIME_SET_LOCAL_CLOCK over it), so
// tests, CI and developer machines keep their clocks; without the right to
// set the clock (CAP_SYS_TIME) it fails. A setter installed in its place
// (tests) receives every request instead. Any thread.

#include <stdint.h>

namespace platform {

struct CalendarTime {
    int32_t year = 2000;  // e.g. 2026
    int32_t month = 1;  // 1-12
    int32_t day = 1;  // 1-31
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
};

// True when the clock was set. Refuses a date that is no calendar date.
bool setLocalClock(const CalendarTime& time);

// The seconds since 1970 now on the wall clock (whole seconds).
int64_t wallClockSeconds();

// Puts setter in place of the machine's clock (null restores it); the
// setter answers for the request. A reader of the wall clock may go with it
// (null keeps the machine's).
using LocalClockSetter = bool (*)(const CalendarTime& time, void* context);
using WallClockReader = int64_t (*)(void* context);
void installLocalClockSetter(LocalClockSetter setter, WallClockReader reader, void* context);

}  // namespace platform
