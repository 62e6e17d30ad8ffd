#pragma once
// The lamp board's catalogue of 67 lamp patterns (numbers 0 to 66). A
// pattern gives each of a seat's nine lamp channels a step table and a mode
// (steps, or fades between steps). A step table is a list of steps in
// ascending start time, the first at 0 ms, closed by an end marker: its
// time is the pattern's period and the top byte of its colour word the loop
// byte (0 restart from the beginning, 0xFF play once, k restart at the
// start time of step k).
//
// The tables are built once, on the first call of get(), and only read
// after that: any thread.

#include "engine/base/VxTypes.h"

struct sQelLedStep {
    u32 mTime;  // ms from the pattern start; the end marker's is the period
    u32 mColour;  // 0x00RRGGBB; the end marker's top byte is the loop byte
};

class cQelLedPatterns {
public:
    static constexpr s32 kCount = 67;
    static constexpr u32 kSeatChannels = 9;
    static constexpr u32 kLoopOnce = 0xFF;
    enum eMode : u32 { MODE_STEP = 0, MODE_FADE = 1 };

    struct Channel {
        const sQelLedStep* mpSteps = nullptr;
        u32 mCount = 0;  // steps with the end marker
        u32 mMode = MODE_STEP;
    };
    struct Pattern {
        Channel mChannel[kSeatChannels];
    };

    // The pattern of the number; null outside 0 to 66.
    static const Pattern* get(s32 number);
    // Whether the pattern plays once (its channels end with the loop byte 0xFF).
    static bool isOneShot(s32 number);
    // The pattern's period in ms (0 outside the catalogue).
    static u32 getPeriod(s32 number);
};
