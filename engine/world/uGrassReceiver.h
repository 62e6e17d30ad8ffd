#pragma once
// Renders the grass system's point map: a square colour and depth target
// into which the grass fields draw themselves from above, so that other
// passes can sample where grass stands. While any grass field needs the
// point map, the receiver opens a "draw point map" section in the draw
// passes of section kind bit 0, prepares the targets and constants, and has
// every such field draw itself into it.
//
// The grass system must exist before a receiver is made. movePassC runs on
// the frame thread; draw on a draw worker, reading the grass list unlocked.

#include "engine/scene/cUnit.h"

class uGrassReceiver : public cUnit {
    VX_DTI_DECLARE(uGrassReceiver)

public:
    static constexpr u32 OBJ_POINT_MAP_BLOCK = 749;
    static constexpr u32 OBJ_DEPTH_STATE = 423;

    // Draw mode 0x105; holds one point-map reference for its life.
    uGrassReceiver();
    ~uGrassReceiver() override;

    // Whether a live, displayed grass field drawn in the shadow or point-map
    // sections needs the point map this frame.
    void movePassC() override;
    void draw(cDraw* draw) override;

    bool mPointMapNeeded = false;
};
