#pragma once
// The blur filter: the colour target of its set reduced to half size,
// blurred with a five-tap separable Gaussian a chosen number of times and
// drawn back over the target with one of eleven blend states and a colour.
// Type 2 shapes the reduction with up to four world-space spheres; a
// stencil ID limits the composite to stencilled pixels.
//
// draw runs in the unit manager's draw pass with the thread's context.

#include "engine/math/VxVector.h"
#include "engine/scene/uFilter.h"

namespace nDraw {
class Texture;
}

class uBlurFilter : public uFilter {
    VX_DTI_DECLARE(uBlurFilter)

public:
    static constexpr u32 kTaps = 5;
    static constexpr u32 kSpheres = 4;
    static constexpr u32 kBlendStates = 11;
    static constexpr u32 kScreenPassTechnique = 0x316ADA8Bu;
    static constexpr u32 OBJ_INPUT_A = 790, OBJ_INPUT_B = 792, OBJ_INPUT_C = 811, OBJ_INPUT_SAMPLER = 511;
    static constexpr u32 OBJ_SAMPLER_BLUR = 361, OBJ_DOWN_SWITCH = 1194, OBJ_PASS_VARIANT = 1196;
    static constexpr u32 OBJ_BLUR = 510, OBJ_SPHERES = 691, OBJ_SPHERE_DISTANCE = 2150, OBJ_SPHERE_ALPHA = 2152;
    static constexpr u32 OBJ_BLEND = 371, OBJ_DEPTH = 422, OBJ_RASTER = 431, OBJ_DEPTH_STENCIL = 509;
    // The blend state of each mBlendStateType.
    static constexpr u32 kBlendObjects[kBlendStates] = {371, 374, 380, 397, 378, 402, 414, 413, 377, 381, 398};

    uBlurFilter();
    ~uBlurFilter() override;

    void registerProperties(VxPropertyList* list) override;
    void draw(cDraw* draw) override;
    // Type 2: the sphere block and the mask variants; answers the spheres
    // written.
    u32 writeSphereMask(cDraw* draw);
    // The composite's colour: one byte a channel, red lowest.
    u32 colourWord() const;

    u32 mType = 1;
    VxVector4 mColor = {1.0f, 1.0f, 1.0f, 1.0f};
    u32 mBlurCount = 1;
    f32 mBlurParam = 1.79f;
    nDraw::Texture* mpTempTexture[2] = {};
    u32 mBlendStateType = 1;
    f32 mNearDistance = 0.0f;
    f32 mAttenuation = 1.0f;
    VxVector4 mSpheres[kSpheres] = {};
    s32 mStencilID = -1;
    bool mUseAlphaMask = false;
};
