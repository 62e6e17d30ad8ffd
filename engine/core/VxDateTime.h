#pragma once
// Calendar time: a signed count of seconds since 1970-01-01 00:00 UTC, with
// its local-time fields in the zone the environment gives (TZ).

#include "engine/base/VxTypes.h"

class VxString;

class VxDateTime {
public:
    constexpr VxDateTime() = default;
    constexpr explicit VxDateTime(s64 time) : mTime(time) {}
    // The calendar time of a local date and time (month 1-12), taken as
    // standard time (daylight saving off).
    VxDateTime(s32 year, s32 month, s32 day, s32 hour, s32 minute, s32 second);

    s64 getTime() const { return mTime; }

    // Local-time fields: the year, the month (1-12), the day of the month,
    // the hour, the minute and the second.
    s32 getYear() const;
    s32 getMonth() const;
    s32 getDay() const;
    s32 getHour() const;
    s32 getMinute() const;
    s32 getSecond() const;

    s64 mTime = 0;
};

// Refreshes the process-wide local-time breakdown from a time; false, and
// the breakdown unchanged, when the time has no local-time form.
bool setCurrentDateTime(s64 time);

// Sets the output to the time as local time formatted with a strftime
// pattern (at most 255 characters) and returns it; the output is empty when
// the time has no local-time form.
VxString& formatLocalTime(s64 time, VxString& out, const char* pattern);
