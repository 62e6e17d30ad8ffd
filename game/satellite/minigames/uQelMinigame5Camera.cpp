/*
 * Moves the camera's offset in timed slides on top of the base camera's own step: startSlide fixes
 * both ends, and move then blends mOffsetPos between them.
 */
#include "game/satellite/minigames/uQelMinigame5Camera.h"

#include "engine/scene/rCameraList.h"
#include "game/satellite/seat/QelSeatUnits.h"

VX_DTI_DEFINE(uQelMinigame5Camera, uMotionCamera, 0);

uQelMinigame5Camera::uQelMinigame5Camera() { mOffsetPos = {0.0f, 0.0f, 40.0f, 0.0f}; }

void uQelMinigame5Camera::startup() {
    uMotionCamera::startup();
    if (rCameraList* list = qelLookUp<rCameraList>("st\\mini\\mini5\\cam\\base")) {
        setCameraList(list);
        list->release();
    }
    mCutRepeat = true;
    mCut = 0;
}

void uQelMinigame5Camera::move() {
    uMotionCamera::move();
    stepSlide();
}

// Start it once the last slide has ended: the goal is taken from the offset reached so far, so
// from z 40 it is -240.
void uQelMinigame5Camera::startSlide() {
    mSlideTime = 0.0f;
    mSlideFrames = kSlideFrames;
    mSlideFrom = mOffsetPos;
    mSlideTo = mOffsetPos;
    mSlideTo.z -= kRoomLength;
    mSlideState = SLIDE_RUNNING;
}

void uQelMinigame5Camera::stepSlide() {
    if (mSlideState != SLIDE_RUNNING) return;
    mSlideTime += mDeltaTime;
    f32 f = mSlideFrames > 0.0f ? mSlideTime / mSlideFrames : 1.0f;
    // At a delta time of 1, f is exactly 1 on frame 60 and SLIDE_DONE follows on frame 61.
    if (f > 1.0f) {
        f = 1.0f;
        mSlideState = SLIDE_DONE;
    }
    mOffsetPos.x = mSlideFrom.x + (mSlideTo.x - mSlideFrom.x) * f;
    mOffsetPos.y = mSlideFrom.y + (mSlideTo.y - mSlideFrom.y) * f;
    mOffsetPos.z = mSlideFrom.z + (mSlideTo.z - mSlideFrom.z) * f;
    mOffsetPos.w = mSlideFrom.w + (mSlideTo.w - mSlideFrom.w) * f;
}
