#pragma once
// The jackpot announcer's queue: voice lines of the scene's or the common
// voice bank played one after the other, with pauses of whole seconds
// between them. A line starts only when the previous one has finished. The
// queue does not reuse consumed entries until it has run empty. Frame
// thread only.

#include "engine/core/VxObject.h"

class cQelSoundCenter;

class cQelSoundQueue : public VxObject {
    VX_DTI_DECLARE(cQelSoundQueue)

public:
    static constexpr u32 kEntries = 50;

    struct Entry {
        s32 voice;  // -1 for a pause
        s32 frames;
        u8 common;
    };

    // The sound object is looked up on every use when none is given.
    explicit cQelSoundQueue(cQelSoundCenter* sound = nullptr);
    ~cQelSoundQueue() override = default;

    // Appends a voice (or a pause of the given seconds for voice -1); a
    // voice pushed into an idle queue starts at once. Dropped when full.
    void push(s32 voice, s32 seconds, bool common);
    void pushVoice(s32 voice) { push(voice, 0, false); }
    void pushCommon(s32 voice) { push(voice, 0, true); }
    void pushPause(s32 seconds) { push(-1, seconds, false); }
    // One frame: counts the pause or waits for the voice, then moves on.
    void update();
    // Keeps only the line playing now; never stops a voice.
    void cut();
    bool isEmpty() const { return mUsed == 0; }
    // The current entry is a voice that has not finished.
    bool isHeadPlaying() const;

    Entry mEntries[kEntries];
    u32 mUsed = 0;
    u32 mHead = 0;
    s32 mFrames = 0;

private:
    cQelSoundCenter* sound() const;
    void start(const Entry& e);
    bool isFinished(const Entry& e) const;

    cQelSoundCenter* mpSound;
};
