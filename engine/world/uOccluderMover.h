#pragma once
// A transform unit whose world matrix becomes the transform the occluder
// system applies to every occluder corner (unit and resource quads alike),
// so a whole set of occluders moves, or is carried by a parent, as one.
// Ending it puts the identity back.
//
// Threads: the unit passes (the second one writes the transform before
// the draw pass reads it).

#include "engine/scene/uCoord.h"

class uOccluderMover : public uCoord {
    VX_DTI_DECLARE(uOccluderMover)

public:
    uOccluderMover() = default;
    ~uOccluderMover() override;

    // Rebuilds the local and world matrices and hands the world matrix to
    // the occluder system.
    void movePassB() override;
};
