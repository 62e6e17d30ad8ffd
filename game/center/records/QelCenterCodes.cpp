/*
 * Turns settings, times and counters into the narrow codes of the packed record, and turns
 * settings and times back. Input that does not fit ends in a fallback or a limit, not an error, so
 * a round trip can change a value. A list's order is part of the stored form: moving a value
 * changes what codes already stored mean.
 */
#include "game/center/records/QelCenterCodes.h"

namespace QelCenterCodes {

u32 toTime32(s64 time) {
    if (time <= kTime32Epoch) return 0;
    const s64 count = time - kTime32Epoch;
    return count > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<u32>(count);
}

// The epoch itself does not survive the round trip: it is stored as 0, which means no time.
s64 fromTime32(u32 value) { return value == 0 ? 0 : static_cast<s64>(value) + kTime32Epoch; }

u32 encode(const CodeList& list, s32 value) {
    for (u32 i = 0; i < list.mCount; ++i)
        if (list.mValues[i] == value) return i;
    return list.mFallbackCode;
}

// The fallback code is used as an index without a check, so it must lie inside its list. For
// kMaxCredits, 3000 is stored as 4 and comes back as 10000.
s32 decode(const CodeList& list, u32 code) { return list.mValues[code < list.mCount ? code : list.mFallbackCode]; }

namespace {

constexpr s32 kBetTimeValues[] = {20, 25, 30, 35, 40, 45, 50, 55, 60};
constexpr s32 kMaxCreditsValues[] = {1000, 2000, 4000, 5000, 10000, 20000, 50000, 99999};
constexpr s32 kMaxPayoutValues[] = {400, 500, 1000, 10000};
constexpr s32 kClosingHourValues[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                      12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
constexpr s32 kClosingLeadValues[] = {15, 30, 45, 60};
constexpr s32 kStationValueAValues[] = {5, 10, 20, 50};
constexpr s32 kStationValueBValues[] = {10, 20, 30};
constexpr s32 kStationValueCValues[] = {5000,  10000, 20000, 30000, 40000,  50000,
                                        60000, 70000, 80000, 90000, 100000, 500000};

template <u32 N>
constexpr CodeList makeList(const s32 (&values)[N], u32 fallback) {
    return CodeList{values, N, fallback};
}

}  // namespace

const CodeList kBetTime = makeList(kBetTimeValues, 0);
const CodeList kMaxCredits = makeList(kMaxCreditsValues, 4);
const CodeList kMaxPayout = makeList(kMaxPayoutValues, 2);
const CodeList kClosingHour = makeList(kClosingHourValues, 0);
const CodeList kClosingLead = makeList(kClosingLeadValues, 1);
const CodeList kStationValueA = makeList(kStationValueAValues, 1);
const CodeList kStationValueB = makeList(kStationValueBValues, 1);
const CodeList kStationValueC = makeList(kStationValueCValues, 11);

// 300 gives 3; 250 is no full hundred and gives 10, which decodes to 1000.
u32 encodeMaxBet(s32 bet) { return bet >= 100 && bet <= 1000 && bet % 100 == 0 ? static_cast<u32>(bet / 100) : 10; }

s32 decodeMaxBet(u32 code) { return code >= 1 && code <= 10 ? static_cast<s32>(code * 100) : 1000; }

// The division drops the rest: 37 is stored as 7 and comes back as 35.
u32 encodeClosingMinute(s32 minute) { return minute >= 0 && minute <= 59 ? static_cast<u32>(minute / 5) : 0; }

s32 decodeClosingMinute(u32 code) { return code <= 11 ? static_cast<s32>(code * 5) : 0; }

u32 clampBits(s64 value, u32 bits) {
    // The shift is done in 64 bits so that a 32-bit field gets its maximum of 4294967295. The
    // result is a u32, so bits must not exceed 32. With 8 bits, 300 becomes 255.
    const s64 max = static_cast<s64>((1ull << bits) - 1);
    if (value < 0) return 0;
    return static_cast<u32>(value > max ? max : value);
}

}  // namespace QelCenterCodes
