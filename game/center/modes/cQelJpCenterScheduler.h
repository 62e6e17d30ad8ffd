#pragma once
// The timelines of the jackpot event on the center: one numbered cut at a
// time (cameras, effects and sound cues), a background behind the cuts (the
// final attack or the result background) and the final attack's camera
// motion. A camera found in a timeline becomes the display's camera; the
// cut's sound cue becomes requests of the center's sound object.
//
// A timeline the resource set does not hold is left out with a message:
// its cut then counts as finished at once, so the event runs on. Frame
// thread only.

#include "engine/core/VxObject.h"
#include "engine/scene/UnitLink.h"
#include "game/common/uQelSchedulerSound.h"

class cQelSoundCenter;
class uScheduler;

class cQelJpCenterScheduler : public VxObject {
    VX_DTI_DECLARE(cQelJpCenterScheduler)

public:
    static constexpr u32 kCuts = 12;
    static constexpr u32 kLine = 5;

    cQelJpCenterScheduler() = default;
    ~cQelJpCenterScheduler() override = default;

    virtual void start() { playCut(1); }
    virtual void update();

    void playCut(s32 n);
    void playFinalAttack();
    void playResultBackground();
    void killBackgrounds();
    s32 getCutFrame() const;
    // False with no cut at all; true once the cut reached its length (or
    // could not be loaded).
    bool isCutFinished() const;
    void setSound(cQelSoundCenter* sound) { mpSound = sound; }
    static const char* cutPath(s32 n);

    UnitLink mBackground;
    UnitLink mCurrentCut;
    UnitLink mCameraMotion;
    UnitLink mSoundCue;
    // The cue's play type as the cut holds it: play or stop its sound.
    s32 mCueSound = -1;
    s32 mCueType = uQelSchedulerSound::PLAY;
    // A cut was asked for but its timeline is missing.
    bool mCutMissing = false;

private:
    // A timeline unit of the path on line 5, run once; null without it.
    uScheduler* startTimeline(const char* path, bool loop, bool searchTracks);
    cQelSoundCenter* sound() const;

    cQelSoundCenter* mpSound = nullptr;
};
