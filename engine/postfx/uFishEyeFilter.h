#pragma once
// The fish-eye filter: the scene colour of its pass bent by a barrel
// distortion of adjustable curvature, drawn from a copy of the target taken
// in the same pass. Draw pass only.

#include "engine/scene/uFilter.h"

class uFishEyeFilter : public uFilter {
    VX_DTI_DECLARE(uFishEyeFilter)

public:
    static constexpr u32 OBJ_SOURCE = 790, OBJ_DEPTH_INPUT = 792, OBJ_BLOCK = 668, OBJ_PASS_VARIANT = 1196;
    static constexpr u32 OBJ_BLEND = 371;
    static constexpr u32 kScreenPassTechnique = 0x316ADA8Bu;

    uFishEyeFilter() { mPriority = 4160; }

    void registerProperties(VxPropertyList* list) override;
    void draw(cDraw* draw) override;

    f32 mCurvature = 0.5f;
};
