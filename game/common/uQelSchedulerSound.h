#pragma once
// A unit class for the timeline schedulers: it carries a sound number and
// a play type as properties and does nothing itself. It is registered so
// that a scheduler can create it by name and set the two values through
// its property list. Whoever plays its cues keeps the pair last played on
// it: a cue is new while the pair differs from that one, until it is
// acknowledged.
//
// Frame thread only.

#include "engine/scene/cUnit.h"

class uQelSchedulerSound : public cUnit {
    VX_DTI_DECLARE(uQelSchedulerSound)

public:
    // mPlayType: what the scheduler's track asks of the sound (a stored
    // property value).
    static constexpr s32 PLAY = 0;
    static constexpr s32 STOP = 1;

    uQelSchedulerSound() = default;
    void registerProperties(VxPropertyList* list) override;

    // The pair differs from the one last played.
    bool hasNewCue() const { return mSoundId != mLastSoundId || mPlayType != mLastPlayType; }
    // The pair as it stands is the one last played.
    void acknowledge() {
        mLastSoundId = mSoundId;
        mLastPlayType = mPlayType;
    }

    s32 mSoundId = -1;
    s32 mPlayType = PLAY;
    // The pair last played: at first the one a new track holds, which asks
    // for nothing.
    s32 mLastSoundId = -1;
    s32 mLastPlayType = PLAY;
};
