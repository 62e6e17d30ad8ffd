#pragma once
// The dice-chance flight of a minigame's cockpit: a line effect that flies
// from the cockpit's dice display to where a die is put in the game, in a
// set number of steps of one frame each, waits there a few frames and
// stops. Hidden until it is started. Each cockpit that flies dice chances
// registers its own flight class on this base, which has no class record of
// its own and is never made alone. Frame thread only.

#include "engine/effect/uEffect.h"

class uQelDiceChanceFlight : public uEffect {
public:
    ~uQelDiceChanceFlight() override;

    void startup() override;
    void move() override;

    // The flight from one point to another in steps, then a hold of frames.
    void setFlight(const VxVector4& from, const VxVector4& to, s32 steps, s32 hold);
    // Shown, and flying from the next frame on.
    void start();
    bool hasArrived() const { return mArrived != 0; }
    bool isActive() const { return mActive != 0; }
    bool isStopped() const { return mStopped != 0; }

    VxVector4 mFrom{};
    VxVector4 mTo{};
    s32 mSteps = 0;
    s32 mStep = 0;
    s32 mHold = 0;
    u8 mArrived = 0;
    u8 mActive = 0;
    u8 mStopped = 0;
    f32 mFade = 0.1f;

protected:
    uQelDiceChanceFlight() = default;
};
