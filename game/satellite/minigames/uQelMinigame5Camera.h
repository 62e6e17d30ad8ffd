#pragma once
// Minigame 5's camera: it plays the game's camera list and, each time the
// party passes a door, slides one room (280 units) along -z over 60 frames
// so that the next room comes into view. Frame thread only.

#include "engine/scene/uMotionCamera.h"

class uQelMinigame5Camera : public uMotionCamera {
    VX_DTI_DECLARE(uQelMinigame5Camera)

public:
    static constexpr f32 kRoomLength = 280.0f;
    static constexpr f32 kSlideFrames = 60.0f;
    enum { SLIDE_IDLE = 0, SLIDE_RUNNING = 1, SLIDE_DONE = 5 };

    uQelMinigame5Camera();
    // Takes the camera list when it is loaded (without it the camera stays
    // a fixed one); the first cut plays and repeats.
    void startup() override;
    void move() override;

    void startSlide();
    bool isSliding() const { return mSlideState != SLIDE_IDLE && mSlideState != SLIDE_DONE; }
    // One frame of the slide (the move runs it after the camera's own step).
    void stepSlide();

    VxVector4 mSlideFrom = {0.0f, 0.0f, 40.0f, 0.0f};
    VxVector4 mSlideTo = {0.0f, 0.0f, 0.0f, 0.0f};
    f32 mSlideFrames = 0.0f;
    f32 mSlideTime = 0.0f;
    s32 mSlideState = SLIDE_IDLE;
};
