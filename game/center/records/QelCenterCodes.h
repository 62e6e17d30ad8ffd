#pragma once
// The small conversions of the center record's packed forms: 32-bit times,
// the value lists of the settings (a setting is stored as its position in a
// fixed list; a value outside the list takes the list's fallback code, and
// a code outside the list restores the fallback value), and the clamps and
// cuts of fields narrower than the record's.

#include "engine/base/VxTypes.h"

namespace QelCenterCodes {

// 2000-01-01 00:00 at UTC+9, in seconds since 1970-01-01 00:00 UTC.
constexpr s64 kTime32Epoch = 946652400;

// A calendar time as seconds since the epoch above; a time at or before
// the epoch, or zero, gives 0 (no time). Later than 32 bits can hold: the
// largest count.
u32 toTime32(s64 time);
// 0 gives 0, any other count the calendar time.
s64 fromTime32(u32 value);

// One value list.
struct CodeList {
    const s32* mValues;
    u32 mCount;
    u32 mFallbackCode;  // the code of the value in brackets
};

u32 encode(const CodeList& list, s32 value);
s32 decode(const CodeList& list, u32 code);

extern const CodeList kBetTime;  // 20 .. 60 in fives [20]
extern const CodeList kMaxCredits;  // 1000 .. 99999 [10000]
extern const CodeList kMaxPayout;  // 400, 500, 1000, 10000 [1000]
extern const CodeList kClosingHour;  // 0 .. 23 [0]
extern const CodeList kClosingLead;  // 15, 30, 45, 60 [30]
extern const CodeList kStationValueA;  // 5, 10, 20, 50 [10]
extern const CodeList kStationValueB;  // 10, 20, 30 [20]
extern const CodeList kStationValueC;  // 5000, 10000 .. 100000, 500000 [500000]

// Maximum bet: 100 .. 1000 in hundreds as value / 100 [1000].
u32 encodeMaxBet(s32 bet);
s32 decodeMaxBet(u32 code);
// Closing minute: 0 .. 59 as minute / 5 [0]; a code past 11 restores 0.
u32 encodeClosingMinute(s32 minute);
s32 decodeClosingMinute(u32 code);

// A counter into `bits` bits: negative gives 0, above the field's maximum
// the maximum.
u32 clampBits(s64 value, u32 bits);
// An identifier or code into `bits` bits: its low bits.
constexpr u32 cutBits(s64 value, u32 bits) { return static_cast<u32>(static_cast<u64>(value) & ((1ull << bits) - 1)); }

}  // namespace QelCenterCodes
