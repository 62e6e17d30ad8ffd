#pragma once
// The tangent blur filter: the colour of render-target set 15 blurred along
// the directions of the scene's tangent buffer, in one pass after every
// other command of that set (it does not use mPass or mPriority). Draw pass
// only; it keeps nothing between frames.

#include "engine/scene/uFilter.h"

class uTangentBlurFilter : public uFilter {
    VX_DTI_DECLARE(uTangentBlurFilter)

public:
    static constexpr u32 kTechnique = 0x664DBAADu;
    static constexpr u32 OBJ_BLOCK = 694, OBJ_INPUT_A = 790, OBJ_TANGENT = 917;
    static constexpr u32 OBJ_BLEND = 371;
    static constexpr u32 kSet = 15, kLastSortValue = 0x7FFFFFF;

    uTangentBlurFilter() = default;

    void registerProperties(VxPropertyList* list) override;
    void draw(cDraw* draw) override;

    u32 mBlurType = 1;
    f32 mVelocityScale = 1.0f;
};
