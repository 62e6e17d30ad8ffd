#pragma once
// The TV noise filter: the picture made to look like an analogue signal —
// luminance and chroma noise from a noise texture, scan lines, a tiled mask,
// random sync shocks and a dark band rolling up the screen. move advances
// the random animation once a frame (the engine's shared generator); draw
// records the TV pass over a copy of the scene colour and the band.

#include "engine/math/VxVector.h"
#include "engine/scene/uFilter.h"

class cResource;
namespace nDraw {
class Texture;
}

class uTVNoiseFilter : public uFilter {
    VX_DTI_DECLARE(uTVNoiseFilter)

public:
    static constexpr u32 kTVTechnique = 0xF34E7AA5u;
    static constexpr u32 kScreenPassTechnique = 0x316ADA8Bu;
    static constexpr u32 kBandFormat = 0x30D3B007u;
    static constexpr u32 OBJ_SOURCE = 790, OBJ_NOISE = 907, OBJ_MASK = 908, OBJ_CLAMP = 510, OBJ_BLOCK = 667;
    static constexpr u32 OBJ_SAMPLER = 511, OBJ_BLEND = 371, OBJ_BLEND_BAND = 374, OBJ_PASS_VARIANT = 1196;
    static constexpr const char* kNoisePath = "system\\filter\\TVNoise_LIN";
    static constexpr const char* kMaskPath = "system\\filter\\TVMask_LIN";

    uTVNoiseFilter();
    ~uTVNoiseFilter() override;

    void registerProperties(VxPropertyList* list) override;
    void move() override;
    void draw(cDraw* draw) override;

    VxVector4 mNoisyUVOffset = {};
    bool mRandomUVOffset = true;
    f32 mNoisePower = 0.15f;
    f32 mNoisePowerCroma = 0.25f;
    f32 mScaleY = 1.0f;
    f32 mScaleCrCb = 0.25f;
    u32 mScanlineSize = 1;
    f32 mScanlineAlpha = 0.5f;
    cResource* mpTVNoiseTexture = nullptr;
    cResource* mpTVMaskTexture = nullptr;
    bool mEnableBlankScan = true;
    f32 mBlankPosition = 0.0f;
    f32 mBlankSpeed = 144.0f;
    u8 mBlankAlpha = 32;
    f32 mBlankSize = 360.0f;
    f32 mShockNoiseFreq = 0.0f;
    f32 mHSyncNoiseAmplitude = 0.0f;
    f32 mVSyncNoiseAmplitude = 0.0f;
    f32 mShockDetailReduction = 1.0f;
    f32 mHSyncBlankWidth = 0.2f;
    f32 mVSyncBlankWidth = 0.2f;
    VxVector4 mVSyncBlankColor = {};
    u32 mShockFrames = 0;
    f32 mShockHorizontal = 0.0f, mShockVertical = 0.0f;
    f32 mShockOffsetH = 0.0f, mShockOffsetV = 0.0f, mShockDetail = 0.0f, mShockSeed = 0.0f;
    nDraw::Texture* mpTempTexture = nullptr;
};
