#pragma once
// The player of one lamp channel: it plays a channel's step table of the
// lamp pattern catalogue by time and holds the colour to show. Belongs to
// the lamp board's worker (tests drive it directly).

#include "game/satellite/mechanics/cQelLedPatterns.h"

struct cQelLedChannel {
    u32 mStepCount = 0;  // 0: the channel is idle (black)
    u32 mLoop = 0;  // the end marker's loop byte
    const sQelLedStep* mpSteps = nullptr;
    u32 mMode = cQelLedPatterns::MODE_STEP;
    u16 mStepIndex = 0;  // stays 0: the step is found by time
    u32 mElapsed = 0;  // ms
    u8 mColour[4] = {0, 0, 0, 0xFF};  // red, green, blue, 0xFF

    // Starts the channel's table of a pattern from its beginning.
    void setup(const cQelLedPatterns::Channel& channel);
    // Moves the channel on by d ms and takes its colour.
    void step(u32 d);
    bool isIdle() const { return mStepCount == 0; }
    // The colour as 0x00RRGGBB.
    u32 getColour() const;
    void setColour(u32 rgb);
};
