/*
 * Moves an effect in a straight line from one point to another, holds it there, then finishes it.
 * setFlight prepares the path, start makes it visible, and move advances it one step per frame.
 */
#include "game/satellite/minigames/uQelDiceChanceFlight.h"

#include "engine/effect/rEffectList.h"
#include "game/satellite/seat/QelSeatUnits.h"

uQelDiceChanceFlight::~uQelDiceChanceFlight() = default;

void uQelDiceChanceFlight::startup() {
    uEffect::startup();
    // Without its effect list the flight still runs and reports its arrival.
    if (rEffectList* list = qelLookUp<rEffectList>("eff\\cmn\\efl\\ef_c_line05_nm")) {
        setEffectList(list);
        list->release();
    }
}

void uQelDiceChanceFlight::setFlight(const VxVector4& from, const VxVector4& to, s32 steps, s32 hold) {
    mFrom = from;
    mTo = to;
    mSteps = steps;
    mStep = 0;
    mHold = hold;
    mArrived = 0;
    mStopped = 0;
    mPos = from;
    // A flight already started stays visible and runs the new path from its beginning.
    if (!mActive) setDisplaySwitch(false);
}

void uQelDiceChanceFlight::start() {
    setDisplaySwitch(true);
    mActive = 1;
}

void uQelDiceChanceFlight::move() {
    uEffect::move();
    if (!mActive || mStopped) return;
    if (mStep < mSteps) {
        ++mStep;
        // With 10 steps t runs from 0.1 to 1, while z takes the target's value from the first
        // step. Zero steps skip this division and arrive at once.
        const f32 t = static_cast<f32>(mStep) / static_cast<f32>(mSteps);
        mPos = VxVector4{mFrom.x + (mTo.x - mFrom.x) * t, mFrom.y + (mTo.y - mFrom.y) * t, mTo.z, 0.0f};
        if (mStep == mSteps) mArrived = 1;
        return;
    }
    mArrived = 1;
    mPos = mTo;
    // A hold of 3 stops on the third frame after the last step; a hold of 0 stops on the first.
    if (mHold > 0 && --mHold > 0) return;
    mStopped = 1;
    finish();
}
