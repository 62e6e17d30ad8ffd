#pragma once
// The viewer areas, for looking at models and screens: each sets up its
// camera on view 0, a viewport, the display mode and the frame rate. Ready
// at once; ending one kills every living unit.

#include "engine/scene/cArea.h"

class cUnit;

#define QEL_VIEWER_AREA(Name)                                                                                          \
    class Name : public cArea {                                                                                        \
        VX_DTI_DECLARE(Name)                                                                                           \
                                                                                                                       \
    public:                                                                                                            \
        Name() = default;                                                                                              \
        bool isReady() override { return true; }                                                                       \
        void start() override;                                                                                         \
        void releaseResource() override;                                                                               \
    };

// A free camera, the viewport as it is, "1280x720" at 30 frames.
QEL_VIEWER_AREA(aQelViewer)
// As aQelViewer, the camera at (0, 10, 50) looking at (0, 10, 0), and a
// hemisphere light on move line 2.
QEL_VIEWER_AREA(aQelViewerMotion)
// An orthographic camera over the satellite's whole screen.
QEL_VIEWER_AREA(aQelViewerSatelliteFull)
// A free camera over the dice view (1280 x 552).
QEL_VIEWER_AREA(aQelViewerSatelliteDice)
// A free camera over the minigame view (256, 208, 1024 x 720).
QEL_VIEWER_AREA(aQelViewerSatelliteMini)
// The lucky challenge's motion camera over (0, 208, 1280 x 720).
QEL_VIEWER_AREA(aQelViewerSatelliteLucky)
// An orthographic camera over the center's 1024 x 768 screen at 60 frames.
QEL_VIEWER_AREA(aQelViewerCenterFull)

// The plain game area: the base area's behaviour only.
class aQelGame : public cArea {
    VX_DTI_DECLARE(aQelGame)

public:
    aQelGame() = default;
};

#undef QEL_VIEWER_AREA

// A new unit of the class on the move line, without unit groups; null when
// it cannot be made or placed (it is then deleted again).
cUnit* addViewerUnit(const VxDTI* unitClass, u32 line);
