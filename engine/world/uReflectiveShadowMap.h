#pragma once
// One bounce of indirect diffuse light cast by one directional light. Each
// main scene view, the unit renders the scene a second time from the light
// into a reflective shadow map (two colour buffers and a depth buffer,
// mMapSize texels square) whose orthographic light view is fitted around
// the camera's frustum, then gathers light from the map into the scene's
// light accumulation at a reduced resolution (G-buffer reduction, gather,
// two blurs, upsampling). It follows a uInfiniteLight for direction and
// colour. Move passes on the frame thread; draw on a recording thread,
// which runs the unit draw pass again for the map on the same recorder.

#include "engine/math/VxVector.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/cUnit.h"

namespace nDraw {
class Texture;
}

class uReflectiveShadowMap : public cUnit {
    VX_DTI_DECLARE(uReflectiveShadowMap)

public:
    static constexpr u32 kMapFormat = 7, kDepthFormat = 15, kReducedFormat = 2;
    static constexpr u32 kMapSection = 0x4000;
    static constexpr u32 OBJ_SHADOW_LIGHT = 583;
    // The indirect lighting pass.
    static constexpr u32 kTechnique = 0x085F0A98u;
    static constexpr u32 kQuadFormat = 0xA0978041u;
    static constexpr u32 OBJ_BLOCK = 627, OBJ_GBUFFER = 887, OBJ_DEPTH = 792, OBJ_MAP0 = 890, OBJ_MAP1 = 891,
                         OBJ_DIFFUSE = 892, OBJ_REDUCED_GBUFFER = 841, OBJ_LIGHT_SWITCH = 1766, OBJ_GATHER = 1785;
    static constexpr u32 OBJ_RASTER = 431, OBJ_DEPTH_STATE = 422, OBJ_BLEND_PLAIN = 371;
    static constexpr u32 kBlockWords = 49;

    // The light's view of one frame.
    struct LightView {
        VxMatrix view;
        VxMatrix projection;
        s32 viewport[4] = {0, 0, 0, 0};
    };

    uReflectiveShadowMap();
    // Releases the six textures.
    ~uReflectiveShadowMap() override;

    void registerProperties(VxPropertyList* list) override;
    // Follows the target light.
    void movePassB() override;
    // Creates the textures that are missing.
    void movePassC() override;
    // The map pass and the indirect lighting pass, in main scene sections.
    void draw(cDraw* draw) override;

    // The light view fitted around the camera frustum of the recorder's
    // current view (the record's viewport is kept).
    void fitLightView(const VxMatrix& cameraView, const VxMatrix& cameraProjection, LightView* out) const;
    void recordMapPass(cDraw* draw, const LightView& light);
    void recordIndirectLighting(cDraw* draw, const LightView& light);
    // Fills the indirect lighting block (kBlockWords floats).
    void writeIndirectBlock(f32* block, const LightView& light) const;

    // The reduction ratio by mReductionRatio: 1/4, 1/5, 1/6, 1/8 (1/4 else).
    static f32 reductionRatio(u32 setting);
    // The scene's light-accumulation blend object for its two mode words.
    static u32 accumulationBlend(s32 count, s32 mode);

    u32 getMapSize() const { return mMapSize; }
    // Rounded up to a multiple of 32; a change releases the map textures.
    void setMapSize(u32 size);
    u32 getReductionRatio() const { return mReductionRatio; }
    // A change releases the reduced textures.
    void setReductionRatio(u32 ratio);
    cUnit* getTargetLight() const { return mpTargetLight.get(); }
    void setTargetLight(cUnit* unit) { mpTargetLight = unit; }
    bool hasAllTextures() const;

    nDraw::Texture* mRSMBuffer0 = nullptr;
    nDraw::Texture* mRSMBuffer1 = nullptr;
    nDraw::Texture* mRSMDepth = nullptr;
    nDraw::Texture* mGBufferReduction = nullptr;
    nDraw::Texture* mDiffuseBufferReduction = nullptr;
    nDraw::Texture* mWorkBufferReduction = nullptr;
    f32 mViewDistance = 6000.0f;
    f32 mBackwardViewDistance = 2000.0f;
    VxVector4 mLightDir{0.0f, 1.0f, 0.0f, 0.0f};
    VxVector4 mLightColor{1.0f, 1.0f, 1.0f, 0.0f};
    bool mTargetLightEnable = false;
    bool mIndirectLighting = true;
    f32 mGatherSize = 10.0f;
    f32 mGatherStep = 1.0f;
    u32 mGatherType = 0;
    f32 mDistanceBias = 50.0f;
    f32 mLightingIntensity = 10000.0f;
    f32 mBlurFactorDepth = 0.4f;
    f32 mBlurFactorNormal = 2.0f;
    u32 mBlurSize = 1;
    f32 mUpsamplingFactorDepth = 1.0f;
    f32 mUpsamplingFactorNormal = 4.0f;
    u32 mUpsamplingType = 0;
    f32 mHalfInverseRatio = 2.0f;

private:
    VxObject* getBuffer0() const;
    VxObject* getBuffer1() const;
    VxObject* getGBufferReduction() const;
    VxObject* getDiffuseReduction() const;
    void screenQuad(cDraw* draw, u32 pass, u32 blend);

    u32 mMapSize = 128;
    UnitLink mpTargetLight;
    u32 mReductionRatio = 0;
};
