#pragma once
// The center announcer's queue: up to eight common voices, by number,
// played one after the other through the center sound object, optionally
// after a start delay. The game control and its sub-controls each run one
// and fill it from the voice lotteries. Frame thread only.

#include "engine/base/VxTypes.h"

class cQelSoundCenter;

class cQelCenterVoiceQueue {
public:
    static constexpr u32 kEntries = 8;
    enum State : s32 { STATE_IDLE = 0, STATE_DELAYING = 1, STATE_PLAYING = 2 };

    cQelCenterVoiceQueue() { clear(); }

    // State, index, timer and delay 0, every entry empty (-1).
    void clear();
    // One frame: starts, delays and advances the voices.
    void run(cQelSoundCenter* sound);
    // Nothing playing and nothing waiting to be played.
    bool isIdle() const;
    // The first empty entry, kEntries when none is empty.
    u32 firstEmpty() const;
    // Writes a number at the entry (entries beyond the queue are dropped).
    void set(u32 i, s32 number) {
        if (i < kEntries) mVoice[i] = number;
    }

    s32 mState;
    u32 mIndex;
    u32 mTimer;
    s32 mVoice[kEntries];
    u32 mDelay;
};
