/*
 * Defines the camera's class record; its move is inline in the class.
 */
#include "game/satellite/minigames/uMinigame4Camera.h"

VX_DTI_DEFINE(uMinigame4Camera, uMotionCamera, 0);
