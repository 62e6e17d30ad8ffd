/*
 * Converts between second counts and local calendar fields through the C library. The field
 * getters share one cached breakdown, guarded by a mutex and recomputed when a different time is
 * asked for, while formatting converts into its own local fields.
 */
#include "engine/core/VxDateTime.h"

#include <mutex>
#include <time.h>

#include "engine/core/VxString.h"

namespace {
// The process-wide breakdown of the time last asked for. Accessors on any
// thread refresh and read it under its lock.
struct Breakdown {
    // Tells an unfilled breakdown from one for time 0, which the zeroed mTime would otherwise
    // match.
    bool mValid;
    s64 mTime;
    struct tm mFields;
};

constinit std::mutex sBreakdownLock;
constinit Breakdown sBreakdown{};

// Local time of a time, with the zone read again from the environment.
bool toLocal(s64 time, struct tm* out) {
    // Rejects times that a narrower time_t would truncate.
    if (time != static_cast<s64>(static_cast<time_t>(time))) return false;
    tzset();
    time_t t = static_cast<time_t>(time);
    return localtime_r(&t, out) != nullptr;
}

// The caller must hold sBreakdownLock. Converting into a local first leaves the breakdown intact
// on failure.
bool refreshLocked(s64 time) {
    struct tm fields {};
    if (!toLocal(time, &fields)) return false;
    sBreakdown.mFields = fields;
    sBreakdown.mTime = time;
    sBreakdown.mValid = true;
    return true;
}

template <class Field>
s32 readField(s64 time, Field field) {
    std::lock_guard<std::mutex> lock(sBreakdownLock);
    if (!sBreakdown.mValid || sBreakdown.mTime != time) refreshLocked(time);
    return field(sBreakdown.mFields);
}
}  // namespace

VxDateTime::VxDateTime(s32 year, s32 month, s32 day, s32 hour, s32 minute, s32 second) {
    struct tm fields {};
    // 2024 and month 3 are stored as 124 and 2. mktime carries out-of-range fields over, so
    // January 32 becomes February 1.
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_wday = 0;
    fields.tm_yday = 0;
    fields.tm_isdst = 0;
    mTime = static_cast<s64>(mktime(&fields));
}

bool setCurrentDateTime(s64 time) {
    std::lock_guard<std::mutex> lock(sBreakdownLock);
    // Converts even when the time is unchanged, so a new zone setting is picked up here, unlike in
    // readField.
    return refreshLocked(time);
}

s32 VxDateTime::getYear() const {
    return readField(mTime, [](const struct tm& f) { return f.tm_year + 1900; });
}
s32 VxDateTime::getMonth() const {
    return readField(mTime, [](const struct tm& f) { return f.tm_mon + 1; });
}
s32 VxDateTime::getDay() const {
    return readField(mTime, [](const struct tm& f) { return f.tm_mday; });
}
s32 VxDateTime::getHour() const {
    return readField(mTime, [](const struct tm& f) { return f.tm_hour; });
}
s32 VxDateTime::getMinute() const {
    return readField(mTime, [](const struct tm& f) { return f.tm_min; });
}
s32 VxDateTime::getSecond() const {
    return readField(mTime, [](const struct tm& f) { return f.tm_sec; });
}

VxString& formatLocalTime(s64 time, VxString& out, const char* pattern) {
    out.release();
    struct tm fields {};
    if (!pattern || !toLocal(time, &fields)) return out;
    char buffer[256];
    // strftime returns 0 when the text doesn't fit, leaving the buffer's contents unspecified.
    if (strftime(buffer, sizeof(buffer), pattern, &fields) == 0) buffer[0] = '\0';
    out.assign(buffer);
    return out;
}
