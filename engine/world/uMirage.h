#pragma once
// Heat haze: after the scene is drawn, the unit redraws the scene image
// through a full-screen pass that displaces it with animated volume noise
// inside a band of altitudes and a range of distances, optionally refracted
// through a refraction map that other units draw (the mirage section),
// optionally limited by the depth of a heat model and optionally blended by
// depth. Move on the frame thread; draw on a recording thread, which runs
// the unit draw pass again for the mirage section on the same recorder. The
// texture setters run on the thread that writes the property.

#include "engine/math/VxVector.h"
#include "engine/scene/cUnit.h"

class cResource;
namespace nDraw {
class Texture;
}

class uMirage : public cUnit {
    VX_DTI_DECLARE(uMirage)

public:
    static constexpr u32 kTechnique = 0xA401CAB9u;
    static constexpr u32 kQuadFormat = 0x02AA405Bu;
    static constexpr u32 kBlurFormat = 0x43DAD008u;
    static constexpr u32 kBlurTechnique = 0x316ADA8Bu;
    static constexpr u32 kMirageSection = 0x800;
    static constexpr const char* kNoisePath = "system\\filter\\VolumeNoise";
    static constexpr u32 OBJ_BAND = 759, OBJ_NOISE_BLOCK = 760, OBJ_REFRACT_BLOCK = 761, OBJ_DEPTH_BLOCK = 762;
    static constexpr u32 OBJ_DEPTH_SOURCE = 945, OBJ_SCENE = 946, OBJ_REFRACTION = 947, OBJ_NOISE = 948;
    static constexpr u32 OBJ_VARIANT_BASE = 2488, OBJ_REFRACT_MAP = 2490, OBJ_REFRACT = 2492, OBJ_NOISE_SWITCH = 2494,
                         OBJ_DEPTH_BLEND = 2496, OBJ_DEPTH_SWITCH = 2499, OBJ_PLANE_SWITCH = 1461;

    // Takes the volume noise texture (none without a resource system).
    uMirage();
    // Releases the five textures, the noise texture and the heat model.
    ~uMirage() override;

    void registerProperties(VxPropertyList* list) override;
    // Moves the noise offset.
    void move() override;
    // The auxiliary passes and the composite.
    void draw(cDraw* draw) override;

    // The auxiliary passes.
    void recordHeatDepth(cDraw* draw, u32 set, u32 order);
    void recordMirageSection(cDraw* draw, u32 set, u32 order);
    void blurRefractionMap(cDraw* draw, nDraw::Texture* source);

    // Each component above 1 becomes -1, below -1 becomes 1.
    static VxVector4 wrapOffset(const VxVector4& v);
    // The sort order of the composite: 32767 - mNear (clamped to 0-32767).
    u32 compositeOrder() const;
    // The destination's share of the recorder's viewport.
    static void scaledViewport(const cDraw* draw, const nDraw::Texture* dest, s32 out[4]);
    // Five normalised Gaussian weights of the taps -2 to 2.
    static void blurWeights(f32 sigma, f32 out[5]);
    // The heat model's world matrix: scale, rotations z, x, y, translation.
    VxMatrix heatModelMatrix() const;

    u32 getQuality() const { return mQuality; }
    void setQuality(u32 quality);
    u32 getType() const { return mType; }
    void setType(u32 type);
    cResource* getHeatModel() const { return mpHeatModel; }
    void setHeatModel(cResource* model);
    cResource* getNoiseTexture() const { return mpNoiseTexture; }
    void setNoiseTexture(cResource* texture);

    f32 mNear = 5000.0f;
    f32 mFar = 100000.0f;
    f32 mMinAltitude = -50.0f;
    f32 mMinThresholdAltitude = 50.0f;
    f32 mMaxThresholdAltitude = 450.0f;
    f32 mMaxAltitude = 500.0f;
    bool mNoise = true;
    VxVector4 mNoiseOffset{0.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 mNoiseDir{0.0f, -1.0f, 0.0f, 0.0f};
    VxVector4 mCurrentOffset{0.0f, 0.0f, 0.0f, 0.0f};
    f32 mNoiseSpeed = 0.005f;
    f32 mNoiseScale = 1.0f;
    f32 mBias = 0.02f;
    f32 mBlurDispersion = 5.0f;
    bool mRefraction = false;
    f32 mRefractConst = -0.05f;
    nDraw::Texture* mpRefractionMap = nullptr;
    nDraw::Texture* mMirageDepth = nullptr;
    nDraw::Texture* mPlaneBuffer = nullptr;
    nDraw::Texture* mBlurBuffer = nullptr;
    bool mDepthBlend = false;
    f32 mDepth = 200.0f;
    nDraw::Texture* mpHeatDepth = nullptr;
    f32 mHeatHeight = 100.0f;
    VxVector4 mHeatModelScl{1.0f, 1.0f, 1.0f, 0.0f};
    VxVector4 mHeatModelRot{0.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 mHeatModelPos{0.0f, 0.0f, 0.0f, 0.0f};
    bool mDebug = false;

private:
    void releaseTextures();
    void setHeatModelProperty(cResource* const* r) { setHeatModel(r ? *r : nullptr); }
    void setNoiseTextureProperty(cResource* const* r) { setNoiseTexture(r ? *r : nullptr); }
    VxObject* getRefractionMapProperty() const;
    VxObject* getHeatDepthProperty() const;
    void screenStates(cDraw* draw, u32 depthObject);

    cResource* mpNoiseTexture = nullptr;
    u32 mQuality = 0;
    u32 mType = 0;
    cResource* mpHeatModel = nullptr;
};
