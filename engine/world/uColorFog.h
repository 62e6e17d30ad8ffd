#pragma once
// Fog kinds: distance fog with a constant colour or a colour from curves
// (uColorFog), and daylight fog after an outdoor light-scattering model
// (uLightScatteringFog). Their move passes prepare the constant blocks and
// shader switches that the draws only read. A fog reaches the picture per
// object (writeFogParameters sets it on the draw context before an object
// draw) or as a screen pass over the finished scene colour (draw).

#include "engine/math/VxCurve.h"
#include "engine/scene/uFog.h"

// The draw-state slots of the fog inputs and switches, and its programs.
namespace nFogSlots {
constexpr u32 OBJ_FOG_PARAMS = 611, OBJ_SCATTER_PARAMS = 612, OBJ_CURVE = 613;
constexpr u32 OBJ_FOG_TABLE = 918, OBJ_FOG_LOOKUP = 919, OBJ_HEIGHT_MAP = 920, OBJ_FRONT_DEPTH = 921,
              OBJ_BACK_DEPTH = 922, OBJ_FRONT_COPY = 923, OBJ_BACK_COPY = 924;
constexpr u32 OBJ_SCENE_COLOUR = 790, OBJ_SCENE_DEPTH = 792;
// Switches; each slot's own entry is its neutral or no-fog variant.
constexpr u32 OBJ_COLOUR = 1222, OBJ_COLOUR_PAIR = 1229, OBJ_HEIGHT = 1205, OBJ_HEIGHT_PAIR = 1206, OBJ_DISTANCE = 1214,
              OBJ_DIFFUSE = 1202, kDiffuseBlend = 1203;
constexpr u32 kScatterColour = 0x7A3C14D5u, kScatterColourPair = 0x4E91B4D6u;
// Blend presets: composing (the shader mixes the copy), blended, the first
// scattering pass, and one write mask a fog-table channel.
constexpr u32 OBJ_BLEND_COMPOSE = 371, OBJ_BLEND_BLENDED = 3009, OBJ_BLEND_FIRST = 608, OBJ_BLEND_CHANNEL0 = 3005;
constexpr u32 OBJ_DEPTH = 422, OBJ_RASTER = 431;
constexpr u32 kFogTableTechnique = 0x2C17EAB2u, kScreenFogTechnique = 0x51D0FAB3u, kScatterTechnique = 0x93A4CAB4u;
}  // namespace nFogSlots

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
