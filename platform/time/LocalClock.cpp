/*
 * Sets and reads the wall clock, through installed functions if there are any and through the
 * system otherwise. A new time is checked as a calendar date first, and the system's clock is
 * changed only if a setting allows it.
 */
#include "platform/time/LocalClock.h"

#include <time.h>

#include <mutex>

#include "platform/ini/PlatformSettings.h"

namespace platform {

namespace {

// Guards the two functions and their context, so a call cannot pair a function with another one's
// context.
std::mutex gMutex;
LocalClockSetter gSetter = nullptr;
WallClockReader gReader = nullptr;
void* gContext = nullptr;

bool isCalendarTime(const CalendarTime& t) {
    static const int32_t kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (t.year < 1970 || t.year > 9999 || t.month < 1 || t.month > 12 || t.day < 1) return false;
    const bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
    // The table holds 29 for February, cut to 28 outside leap years: 2000 is one, 2100 is not.
    const int32_t days = t.month == 2 && !leap ? 28 : kDays[t.month - 1];
    return t.day <= days && t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 && t.second >= 0 &&
        t.second < 60;
}

}  // namespace

bool setLocalClock(const CalendarTime& time) {
    if (!isCalendarTime(time)) return false;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        // Called with the lock held, so the setter must not call back into this file's public
        // functions, which would deadlock.
        if (gSetter) return gSetter(time, gContext);
    }
    if (!ini::platformSettingBool("time", "set_local_clock", false)) return false;
    struct tm local = {};
    // struct tm counts years from 1900 and months from 0, so March 2024 becomes 124 and 2.
    local.tm_year = time.year - 1900;
    local.tm_mon = time.month - 1;
    local.tm_mday = time.day;
    local.tm_hour = time.hour;
    local.tm_min = time.minute;
    local.tm_sec = time.second;
    // Lets mktime() work out whether daylight saving time applies on that date.
    local.tm_isdst = -1;
    const time_t seconds = mktime(&local);
    if (seconds == static_cast<time_t>(-1)) return false;
    struct timespec ts = {};
    ts.tv_sec = seconds;
    // Fails with EPERM without CAP_SYS_TIME.
    return clock_settime(CLOCK_REALTIME, &ts) == 0;
}

int64_t wallClockSeconds() {
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (gReader) return gReader(gContext);
    }
    return static_cast<int64_t>(::time(nullptr));
}

void installLocalClockSetter(LocalClockSetter setter, WallClockReader reader, void* context) {
    std::lock_guard<std::mutex> lock(gMutex);
    gSetter = setter;
    gReader = reader;
    gContext = context;
}

}  // namespace platform
