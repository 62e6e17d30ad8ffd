#pragma once
// The volume noise filter: one screen pass over the scene colour and depth
// with the 3D noise texture, whose offset drifts like the noise fog's. Its
// colour, scale, bias, ease curve and depth centre go to the pass's
// constants, and its blend kind picks the blend state.
//
// move runs on the unit's move line, draw in the unit manager's draw pass
// with the thread's context.

#include "engine/math/VxCurve.h"
#include "engine/postfx/uNoiseFogFilter.h"
#include "engine/scene/uFilter.h"

class uVolumeNoiseFilter : public uFilter {
    VX_DTI_DECLARE(uVolumeNoiseFilter)

public:
    static constexpr u32 kTechnique = 0x6E3C2AAAu;
    static constexpr u32 OBJ_INPUT_A = 790, OBJ_INPUT_B = 792, OBJ_NOISE = 793, OBJ_PARAM = 677;
    static constexpr u32 kBlendStates = 11;
    static constexpr u32 kBlendObjects[kBlendStates] = {371, 374, 380, 397, 378, 402, 414, 413, 377, 381, 398};

    uVolumeNoiseFilter();
    ~uVolumeNoiseFilter() override;

    void registerProperties(VxPropertyList* list) override;
    void move() override;
    void draw(cDraw* draw) override;

    VxVector4 mColor = {1.0f, 1.0f, 1.0f, 1.0f};
    uNoiseFogFilter::Drift mDrift;
    f32 mSpeed = 0.001f;
    f32 mTexScale = 0.4f;
    f32 mBias = 0.0f;
    f32 mMoveScale = 0.0f;
    VxEaseCurve mEaseCurve = {0.0f, 0.0f};
    f32 mDepthCenter = 0.5f;
    u32 mBlendStateType = 2;
    cResource* mpVolumeNoiseTexture = nullptr;
};
