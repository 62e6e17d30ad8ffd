#pragma once
// The announcer's queue of the sea battle and the lucky challenge: up to 40
// voice lines of the common or the scene's voice bank and pauses of whole
// seconds, played one after the other; a line starts only when the one
// before it has finished. Consumed entries are not reused until the queue
// has run empty. Frame thread only.

#include "engine/core/VxObject.h"

class cQelSoundCenter;

class cQelLuckySoundQueue : public VxObject {
    VX_DTI_DECLARE(cQelLuckySoundQueue)

public:
    static constexpr u32 kEntries = 40;
    // Kinds of an entry: a voice of the common bank, or of the scene's bank
    // (the two scene kinds behave alike).
    static constexpr s32 kCommon = 0;
    static constexpr s32 kScene = 1;
    static constexpr s32 kSceneAlt = 2;

    struct Entry {
        s32 request;  // -1 for a pause
        s32 frames;
        s32 kind;
    };

    // The sound object is looked up on every use when none is given.
    explicit cQelLuckySoundQueue(cQelSoundCenter* sound = nullptr) : mpSound(sound) {}
    ~cQelLuckySoundQueue() override = default;

    // A new, empty queue (its entries are left as they are).
    static cQelLuckySoundQueue* create(cQelSoundCenter* sound = nullptr);

    // Appends a voice, or a pause of the given seconds for request -1; an
    // entry pushed into an idle queue starts at once. Dropped when full.
    void push(s32 request, s32 seconds, s32 kind);
    // One frame: counts the pause or waits for the voice, then moves on.
    void update();
    bool isEmpty() const { return mCount == 0; }

    Entry mEntry[kEntries];
    u32 mCount = 0;
    u32 mCurrent = 0;
    s32 mWaitLeft = 0;

private:
    cQelSoundCenter* sound() const;
    void start(const Entry& e);
    bool isIdle(const Entry& e) const;

    cQelSoundCenter* mpSound;
};
