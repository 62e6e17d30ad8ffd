#pragma once
// The chromatic aberration filter: lens colour fringing. The scene colour
// is sampled with a radial offset per channel that grows towards the edge,
// softened from a three-level blurred mip chain of the scene; an optional
// distortion texture modulates the offsets and optional tone curves (baked
// each frame into a lookup texture) recolour the result. The textures are
// made once by the constructor at the render size of that moment. Draw
// pass only.

#include "engine/math/VxCurve.h"
#include "engine/scene/uFilter.h"

class cResource;
namespace nDraw {
class Texture;
}

class uChromaticAberrationFilter : public uFilter {
    VX_DTI_DECLARE(uChromaticAberrationFilter)

public:
    static constexpr u32 kScreenPassTechnique = 0x316ADA8Bu;
    static constexpr u32 OBJ_SOURCE = 790, OBJ_TONE_MAP = 909, OBJ_DISTORTION = 846, OBJ_BLOCK = 693;
    static constexpr u32 OBJ_PASS_VARIANT = 1196, OBJ_DISTORTION_VARIANT = 2156, OBJ_SAMPLER = 511;
    static constexpr u32 OBJ_BLEND = 371, kToneSet = 20;

    uChromaticAberrationFilter();
    ~uChromaticAberrationFilter() override;

    void registerProperties(VxPropertyList* list) override;
    void draw(cDraw* draw) override;

    f32 mDistortion = -1.0f;
    f32 mSoftness = 0.0f;
    f32 mScaler = 1.0f;
    f32 mFocusBegin = 1000.0f;
    f32 mFocusEnd = 100.0f;
    bool mUseMask = false;
    cResource* mpDistortionTexture = nullptr;
    bool mToneCurve = false;
    u32 mSampleCount = 2;
    VxHermiteCurve mToneCurveR, mToneCurveG, mToneCurveB;
    nDraw::Texture* mpToneMap = nullptr;
    nDraw::Texture* mpTexture = nullptr;
    nDraw::Texture* mpTempTexture[2] = {};
};
