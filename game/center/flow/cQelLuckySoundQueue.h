#pragma once
// The announcer's queue of the sea battle and the lucky challenge: up to 40
// voice lines of the common or the scene's voice bank and pauses of whole
// seconds, played one after the other; a line starts only when the one
// before it has finished. Frame thread only.

#include "game/center/flow/cQelSoundQueue.h"

class cQelLuckySoundQueue : public cQelSoundQueue {
    VX_DTI_DECLARE(cQelLuckySoundQueue)

public:
    static constexpr u32 kLuckyEntries = 40;

    explicit cQelLuckySoundQueue(cQelSoundCenter* sound = nullptr) : cQelSoundQueue(sound) {
        mCapacity = kLuckyEntries;
        mSceneBounded = false;
    }
    ~cQelLuckySoundQueue() override = default;

    // A new, empty queue.
    static cQelLuckySoundQueue* create(cQelSoundCenter* sound = nullptr) { return new cQelLuckySoundQueue(sound); }
    // Kind 0: a voice of the common bank; 1 and 2: of the scene's bank. A
    // request of -1 is a pause of the given seconds.
    void pushKind(s32 request, s32 seconds, s32 kind) { push(request, seconds, kind == 0); }
};
