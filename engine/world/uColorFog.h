#pragma once
// Fog kinds: distance fog with a constant colour or a colour from curves
// (uColorFog), and daylight fog after an outdoor light-scattering model
// (uLightScatteringFog). Their move passes prepare the constant blocks and
// shader switches that the draws only read. A fog reaches the picture per
// object (writeFogParameters sets it on the draw context before an object
// draw) or as a screen pass over the finished scene colour (draw).

#include "engine/math/VxCurve.h"
#include "engine/render/draw/FogSlots.h"
#include "engine/world/uFog.h"

class uColorFog : public uFog {
    VX_DTI_DECLARE(uColorFog)

public:
    static constexpr u32 kShaderColorNoFog = 0x055e34c6;
    static constexpr u32 kShaderDistanceNone = 0x25f1b4be;
    static constexpr u32 kFogTableWidth = 256;

    // Creates the fog table (left null when that fails).
    uColorFog();
    ~uColorFog() override;

    void registerProperties(VxPropertyList* list) override;
    // The shared block, then the colour, distance and switch choices.
    void movePassB() override;
    // The fog table (when a curve feeds it) and the screen pass.
    void draw(cDraw* draw) override;
    // Per-object fog for the following draw, when the fog applies to it.
    uintptr_t writeFogParameters(cDraw* draw) override;

    nDraw::Texture* getFogTable() const { return mpFogTable; }

    s32 mDistanceType = 0;
    bool mRangeBase = false;
    f32 mDensity = 1.0f;
    f32 mExponentDensity = 15.0f;
    f32 mStart = 1000.0f;
    f32 mEnd = 30000.0f;
    bool mDiffuseBlend = false;
    f32 mDiffuseBlendFactor = 1.0f;
    VxHermiteCurve mCurve = rampCurve();
    s32 mFogColorType = 0;
    VxHermiteCurve mRCurve = rampCurve();
    VxHermiteCurve mGCurve = rampCurve();
    VxHermiteCurve mBCurve = rampCurve();
    VxVector4 mColor{1.0f, 1.0f, 1.0f, 0.0f};
    u32 mShaderDistance = kShaderDistanceNone;

private:
    static VxHermiteCurve rampCurve() { return {{0, 1, 1, 1, 1, 1, 1, 1}, {0, 1, 1, 1, 1, 1, 1, 1}}; }
    VxObject* getFogTableProperty() const;

    nDraw::Texture* mpFogTable = nullptr;
};

class uLightScatteringFog : public uFog {
    VX_DTI_DECLARE(uLightScatteringFog)

public:
    void registerProperties(VxPropertyList* list) override;
    // The shared block, then the scattering block s0 to s4.
    void movePassB() override;
    // The screen pass: one composing pass, or two blended ones.
    void draw(cDraw* draw) override;
    uintptr_t writeFogParameters(cDraw* draw) override;

    VxVector4 mRaylieghScattering{24.0f, 20.0f, 14.0f, 0.0f};
    VxVector4 mMeiScattering{100.0f, 100.0f, 100.0f, 0.0f};
    f32 mMeiDirective = 0.0f;
    f32 mDensity = 1.0f;
    VxVector4 mSunColor{15.0f, 15.0f, 15.0f, 0.0f};
    VxVector4 mSunDir{0.0f, 1.0f, 0.0f, 0.0f};
    VxVector4 mScatterParams[5] = {};
};
