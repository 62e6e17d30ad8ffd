#pragma once
// The colour fog filter: a parameter unit that carries colour fog settings
// (colour, depth and height ranges, density, ease curve, blend kind). It
// draws nothing of its own. Frame thread.

#include "engine/math/VxCurve.h"
#include "engine/math/VxVector.h"
#include "engine/scene/uFilter.h"

class uColorFogFilter : public uFilter {
    VX_DTI_DECLARE(uColorFogFilter)

public:
    uColorFogFilter();

    void registerProperties(VxPropertyList* list) override;

    u32 mType = 0;
    VxVector4 mColor = {1.0f, 1.0f, 1.0f, 1.0f};
    VxEaseCurve mEaseCurve = {0.0f, 0.0f};
    f32 mDensity = 0.0001f;
    f32 mDepthStart = 1000.0f;
    f32 mDepthEnd = 30000.0f;
    f32 mHeightStart = 100.0f;
    f32 mHeightEnd = 0.0f;
    u32 mBlendStateType = 2;
};
