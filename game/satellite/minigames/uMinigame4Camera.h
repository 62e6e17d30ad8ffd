#pragma once
// The desert pitfall's camera: its list holds the overview (cut 0) and a
// close view of each tile (cuts 1-16). While mUpdatePose is set it plays
// its cut; the game clears it while it flies the camera between two cuts
// itself. Frame thread only.

#include "engine/scene/uMotionCamera.h"

class uMinigame4Camera : public uMotionCamera {
    VX_DTI_DECLARE(uMinigame4Camera)

public:
    uMinigame4Camera() = default;
    void move() override {
        if (mUpdatePose) uMotionCamera::move();
    }
    u8 mUpdatePose = 1;
};
