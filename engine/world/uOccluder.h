#pragma once
// One occluder quad in a scene. The unit registers with the occluder
// system for its whole life and does no per-frame work: the system reads
// its corners when it builds a view's info, while the unit's status bit 14
// is set. A unit the full system refuses ends itself at once.
//
// Threads: made and ended where units are (the system takes its lock).

#include "engine/math/VxVector.h"
#include "engine/scene/cUnit.h"

class uOccluder : public cUnit {
    VX_DTI_DECLARE(uOccluder)

public:
    uOccluder();
    ~uOccluder() override;

    void registerProperties(VxPropertyList* list) override;
    // Makes the quad planar: the fourth corner moves along the unit normal
    // of the first three onto their plane. Collinear first corners give no
    // normal and leave the quad as it is.
    void fitting();

    // The corners, in order around the quad, in the coordinates the
    // system's transform applies to.
    VxVector4 mQuad[4] = {{100, 100, 0, 0}, {-100, 100, 0, 0}, {-100, -100, 0, 0}, {100, -100, 0, 0}};
};
