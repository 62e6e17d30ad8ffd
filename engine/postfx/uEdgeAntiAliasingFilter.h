#pragma once
// The edge anti-aliasing filter: geometry edges found by a shader object
// (from a copy of the scene colour and the scene depth) and blended across
// by a program, in one screen pass. By default it runs in render-target set
// 18 after everything else there, on colour slot 0 of set 17; otherwise in
// set 14 at its priority. It can show the edge weights instead. Draw pass
// only.

#include "engine/scene/uFilter.h"

namespace nDraw {
class Texture;
}

class uEdgeAntiAliasingFilter : public uFilter {
    VX_DTI_DECLARE(uEdgeAntiAliasingFilter)

public:
    static constexpr u32 OBJ_SOURCE = 790, OBJ_DEPTH_INPUT = 792, OBJ_EDGE = 2125, OBJ_BLOCK = 686;
    static constexpr u32 OBJ_PASS_VARIANT = 1196, OBJ_DOWN_SWITCH = 1194, OBJ_BLEND = 371;
    static constexpr u32 kScreenPassTechnique = 0x316ADA8Bu;
    static constexpr u32 kLastSortValue = 0x7FFFFFF;

    uEdgeAntiAliasingFilter();
    ~uEdgeAntiAliasingFilter() override;

    void registerProperties(VxPropertyList* list) override;
    void draw(cDraw* draw) override;

    s32 mEdgeDetectionType = 0;
    s32 mAntiAliasingType = 0;
    f32 mDepthFactor = 4.0f;
    f32 mDepthMinimum = 0.00001f;
    f32 mSamplingFactor = 0.5f;
    nDraw::Texture* mpTempTexture = nullptr;
    bool mEnableTransparent = true;
    bool mCheckEdgeWeight = false;

private:
    // The viewport region of the copy set's colour slot 0 into its copy
    // texture.
    void copyToSetTexture(cDraw* draw, u32 set) const;
};
