#pragma once
// The wind selection and weighting of a swaying object: which winds move it
// (a mask of wind bits and a wind group) and how strongly (a frequency
// factor and a weight). Embedded in the units that sway.

#include "engine/core/VxObject.h"

class cSwing : public VxObject {
    VX_DTI_DECLARE(cSwing)

public:
    void registerProperties(VxPropertyList* list) override;

    u32 mWindMask = 0xFFFFFFFFu;
    u32 mWindGroup = 1;
    f32 mFrequencyFactor = 1.0f;
    f32 mWeight = 1.0f;
};
