#pragma once
// The premiere game's camera: it looks at the stage from its home pose and
// can fly to one of the three treasure boxes (30 frames) and back (20
// frames). Frame thread only.

#include "engine/scene/uFreeCamera.h"

class uQelPremieregame1Camera : public uFreeCamera {
    VX_DTI_DECLARE(uQelPremieregame1Camera)

public:
    enum { ZOOM_IDLE = 0, ZOOM_TO_BOX = 1, ZOOM_BACK = 2 };

    uQelPremieregame1Camera() = default;
    void startup() override;
    void move() override;

    void zoomTo(s32 box);
    void zoomBack();
    // One frame of the flight (the move runs it before the camera's own
    // step).
    void stepZoom();
    void setHome();

    s32 mZoomMode = ZOOM_IDLE;
    s32 mZoomFrames = 0;
    s32 mZoomBox = -1;
};
