#pragma once
// A first-generation grass field in a scene. It registers with the grass
// system, keeps the field's fade range up to date every frame, lets an
// optional wind field sway the grass by sampling the wind at the corners
// of every cluster once a second (the shaders blend between the earlier and
// the newer samples over the following second), and holds a point-map
// reference while its shading mode draws it into the point map.
//
// The grass system must exist before a field is made. move and movePassC
// run on the unit passes; move writes into the resource's clusters and
// settings, so two fields sharing a resource and a wind write the same
// buffers.

#include "engine/math/VxCurve.h"
#include "engine/math/VxVector.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/cUnit.h"
#include "engine/world/rGrass.h"

class cDraw;
class cGrassVisibleList;
class cResource;
class uWind;

class uGrass : public cUnit {
    VX_DTI_DECLARE(uGrass)

public:
    uGrass() : uGrass(nullptr) {}
    // Draw mode 1; registers with the grass system; shading mode 1.
    explicit uGrass(rGrass* grass);
    ~uGrass() override;

    void registerProperties(VxPropertyList* list) override;
    // Takes the point map when the shading mode uses it.
    void startup() override;
    // Fade range, wind phase and the corner wind samples.
    void move() override;
    // Follows the shading mode's point-map use.
    void movePassC() override;
    // The field's offset becomes the new origin (not added up).
    void shiftOrigin(const VxVector4& offset, const VxVector4& origin) override;
    // The visible clusters of the field, in the main pass or, for a field
    // that does not use the point map, in the shadow pass.
    void draw(cDraw* draw) override;
    // The blades as points into the grass system's point map (for the
    // grass receivers).
    void drawPointMap(cDraw* draw);

    // The share of a cluster's blades drawn at a camera distance: the
    // visible share without popping; with it, the share fading from the
    // fade begin to the fade end, times keep, at most the visible share.
    static f32 clusterShare(f32 distance, f32 fadeBegin, f32 fadeEnd, f32 visible, bool popping, f32 keep);
    // A setting's blade range of a cluster: the first vertex and the index
    // count for a share of the setting's width.
    static void bladeRange(u32 vertexCount, u32 indexCount, u32 verticesPerBlade, u32 indicesPerBlade, f32 begin,
                           f32 width, f32 share, u32* firstVertex, u32* indices);
    // The flat blade quad of a setting: axis (words 0-2) and four corners
    // with their weights (words 4-19).
    void flatBladeQuad(const cDraw* draw, const rGrass::cSetting& setting, f32 out[20]) const;

    rGrass* getGrass() const { return mpGrass; }
    void setGrass(rGrass* grass);
    cResource* getDetailNormalMap() const { return mpDetailNormalMap; }
    void setDetailNormalMap(cResource* texture);
    uWind* getWind() const;
    void setWind(uWind* wind);
    // Stores the mode; modes 0-3 set the four derived flags.
    void setShaderMode(u32 mode);
    u32 getShaderMode() const { return mShaderMode; }

    f32 mFadeBeginDistance = 3000.0f;
    f32 mFadeEndDistance = 300000.0f;
    f32 mNearClipDistance = 100.0f;
    f32 mVisiblePercent = 1.0f;
    VxHermiteCurve mHorizontalReduction;
    u32 mMaxLightNum = 4;
    u32 mLightGroup = 1;
    u32 mWindGroup = 1;
    f32 mFadeBias = 0.0f;
    f32 mFadeScale = 0.0f;
    f32 mFadeBegin = 0.0f;
    f32 mFadeEnd = 0.0f;
    f32 AmbientOcclusionScale = 1.0f;
    f32 AmbientOcclusionOffset = 0.06f;
    f32 LightMapScale = 1.0f;
    f32 LightMapOffset = 0.0f;
    f32 mWindPhase = 0.0f;
    f32 mWindBlend = 0.0f;
    f32 mPhase = 1.0f;
    f32 mPhaseAccum = 0.0f;
    f32 mWindTime = 0.0f;
    bool mFixedBillboardEnable = true;
    bool mBillboardSwingEnable = false;
    bool mModeFlagA = true;
    bool mHoldPointMap = false;
    bool mUsePointMap = true;
    bool mModeFlagB = true;
    bool mModeFlagC = true;
    bool mForcedFade = false;
    bool mPoppingGrass = false;
    bool mSH = false;
    bool mUVSwitchEnable = false;
    f32 mAlphaTestThreshold = 0.5f;
    f32 mDetailNormalFactor = 1.0f;
    f32 mDetailNormalWrap = 1.0f;
    u32 mPCFType = 0;
    u32 mCurveMode = 0;
    u32 mBillboardPattern = 4;
    VxVector4 mOriginShift{0.0f, 0.0f, 0.0f, 0.0f};

private:
    // The visible clusters for the current view.
    void setSharedState(cDraw* draw) const;
    void drawMainPass(cDraw* draw, const cGrassVisibleList& list) const;
    void drawShadowPass(cDraw* draw, const cGrassVisibleList& list) const;
    void drawClusters(const cGrassVisibleList& list, cDraw* draw, u32 targetSet, u32 sortBase, f32 begin, f32 width,
                      bool lights) const;
    void drawPointMapClusters(const cGrassVisibleList& list, cDraw* draw, u32 sortBase, f32 begin, f32 width) const;
    void writeBladeBlock(cDraw* draw, const rGrass::cSetting& setting) const;
    // Samples the wind at the four ground corners of every cluster.
    void sampleWind(uWind* wind);
    cResource* getGrassProperty() const;
    void setGrassProperty(cResource* const* grass);
    void setDetailNormalProperty(cResource* const* texture) { setDetailNormalMap(texture ? *texture : nullptr); }
    u32 getMaxLightNum() const { return mMaxLightNum; }
    void setMaxLightNum(u32 n) { mMaxLightNum = n; }

    rGrass* mpGrass = nullptr;
    cResource* mpDetailNormalMap = nullptr;
    UnitLink mWindLink;  // mpWind
    u32 mShaderMode = 1;
};
