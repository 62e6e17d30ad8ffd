#pragma once
// The engine's 4096-step sine table and its fast look-up.
//
// Entry i holds the single-precision sine of i * 2pi / 4096 (the angle taken
// as float(i) * 6.2831855f * 2^-12), so entry 1024 is 1 and one step is
// 2pi / 4096 radians. A second table of 4096 entries of 0.015625 (the square
// root of 1/4096) follows it.
//
// The table is constant-initialised: its values are computed at compile
// time, so it holds them before any static initialiser of any file runs and
// is read-only afterwards. fillSineTable writes the same values again.
//
// Look-up: scale the angle by 4096 / 2pi, add 1.5 * 2^23 in single precision
// so that the low bits of the sum's bit pattern hold the angle in table
// steps rounded to the nearest step, and mask with 4095 (add 1024 first for
// the cosine). Negative angles and angles beyond one turn wrap; the rounding
// holds while |angle| stays below about 6400 radians.

#include <bit>
#include <cstdint>

struct VxSinTable {
    static constexpr int kSize = 4096;
    static constexpr int kMask = kSize - 1;
    static constexpr int kQuarterTurn = 1024;
    static constexpr float kStepsPerRadian = 651.8986f;  // 4096 / 2pi
    static constexpr float kRoundingBias = 12582912.0f;  // 1.5 * 2^23

    float mSin[kSize];
    float mRootStep[kSize];  // 0.015625 each
};

extern constinit VxSinTable gSinTable;

// Writes both tables (the values they already hold from start-up).
void fillSineTable();

// Table index of the sine of an angle in radians.
inline int sinTableIndex(float radians) {
    const float biased = radians * VxSinTable::kStepsPerRadian + VxSinTable::kRoundingBias;
    return static_cast<int>(std::bit_cast<std::uint32_t>(biased) & VxSinTable::kMask);
}

// Table index of the cosine of an angle in radians.
inline int cosTableIndex(float radians) {
    const float biased = radians * VxSinTable::kStepsPerRadian + VxSinTable::kRoundingBias;
    return static_cast<int>((std::bit_cast<std::uint32_t>(biased) + VxSinTable::kQuarterTurn) & VxSinTable::kMask);
}

inline float tableSin(float radians) { return gSinTable.mSin[sinTableIndex(radians)]; }
inline float tableCos(float radians) { return gSinTable.mSin[cosTableIndex(radians)]; }
