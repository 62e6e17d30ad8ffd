#pragma once
// One cloud shape ("cld"): up to 16 textured puffs with their positions,
// velocities, sizes, atlas rectangles, orientations and timing, the jitter
// that varies each cloud, the fade and growth speeds, and the colours and
// sun-light factors for shading.
//
// File (little-endian, version 2): magic "CLUD", the header bytes, the
// puff tables, the jitter and shading fields (packed without alignment
// from byte 1136 on) and the texture's path, zero-terminated. Another magic
// or version, or a file that ends early, is refused and the fields keep
// their values (the texture reference is dropped). One thread.

#include <string>

#include "engine/core/cResource.h"
#include "engine/math/VxVector.h"

class rTexture;

class rCloud : public cResource {
    VX_DTI_DECLARE(rCloud)

public:
    static constexpr u32 kMagic = 0x44554C43;  // "CLUD"
    static constexpr u32 kVersion = 2;
    static constexpr u32 kMaxPuffs = 16;
    static constexpr u32 kPathOffset = 1206;
    static constexpr u32 kMaxPath = 258;
    static constexpr u32 kMaxFileSize = 0x10000;

    rCloud();
    ~rCloud() override;

    const char* getExtension() const override { return "cld"; }
    bool load(VxStream* stream) override;
    // False only when the stream refuses the bytes.
    bool save(VxStream* stream) override;

    rTexture* getCloudTexture() const { return mpCloudTexture; }
    // Takes a reference to the atlas (null: none) in place of the current one.
    void setCloudTexture(rTexture* texture);

    s16 mSeed = -1;
    u8 mBaseRate30 = 0;
    u8 mPuffNum = 0;
    u8 mOriented = 0;
    u8 mFlipFlags = 0;
    VxVector4 mPuffPos[kMaxPuffs] = {};
    VxVector4 mPuffVelocity[kMaxPuffs] = {};
    f32 mPuffSize[kMaxPuffs] = {};
    u16 mPuffTime[kMaxPuffs] = {};
    u16 mPuffRect[kMaxPuffs][4] = {};
    VxVector4 mPuffAngle[kMaxPuffs] = {};
    u32 mPuffRotOrder[kMaxPuffs] = {};
    f32 mPuffScale[kMaxPuffs];
    f32 mPosJitter = 0.0f;
    f32 mVelocityJitter = 0.0f;
    f32 mSizeJitter = 0.0f;
    u16 mTimeJitter = 0;
    f32 mReserved[3] = {};
    f32 mFadeSpeed = 1.0f;
    f32 mReserved2 = 1.0f;
    f32 mGrowSpeed = 1.0f;
    u32 mLifeTime = 7200;
    f32 mShadeRangeA = 10000.0f;
    f32 mShadeRangeB = -10000.0f;
    f32 mSunScale0 = 0.25f;
    f32 mSunScale1 = 0.125f;
    f32 mSunScale2 = 0.0625f;
    u32 mColorA = 0xFFFFFFFFu;  // bytes r, g, b, a from the lowest
    u32 mColorB = 0xFF808080u;

private:
    rTexture* mpCloudTexture = nullptr;
};
