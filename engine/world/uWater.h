#pragma once
// A body of water: a horizontal surface (a grid the unit builds itself, or
// a model) displaced by four directional waves and two scrolling detail
// layers, with reflection, refraction, caustics, fog seen through the
// surface, ripples, bubbles and received shadows. Every setting is a
// property; the setters of the settings that own textures create or
// release them at once.
//
// Moves in the unit move line (world matrix, box, scrolling offsets, wave
// phases, ripple slots, camera side, wave surfaces); takes no lock.

#include <bit>

#include "engine/animation/cSwing.h"
#include "engine/math/VxVector.h"
#include "engine/scene/cUnit.h"

class cDraw;
class cResource;
namespace nDraw {
class Scene;
class Texture;
class VertexBuffer;
class IndexBuffer;
}  // namespace nDraw

class uWater : public cUnit {
    VX_DTI_DECLARE(uWater)

public:
    struct Vec2 {
        f32 x;
        f32 y;
    };

    // A fade value: the frame of an animation sequence and how it advances.
    struct FadeValue {
        u16 flags;  // bit 0 running, bit 1 loop, bit 2 backwards, bit 3 stop at the end
        u16 sequence;
        u16 frameCount;
        u16 lastFrame;
        f32 value;
        f32 step;
    };
    static constexpr u16 FADE_RUN = 0x1, FADE_LOOP = 0x2, FADE_BACK = 0x4, FADE_STOP = 0x8;
    // Advances the value by its step; false when a sequence that stops at
    // its end has passed it.
    static bool stepFadeValue(FadeValue* fade);

    // One ripple slot: active while its animation is set.
    struct Ripple {
        FadeValue fade;
        f32 x, z;
        f32 velocityX, velocityZ;
        f32 halfWidth;
        f32 strength;
        f32 halfDepth;
        f32 halfWidthRate, strengthRate, halfDepthRate;
        f32 frameRate;
        cResource* animation;

        void update(f32 dt);
    };

    // Shader-package keys: the wave, caustics, water-fog and surface fog
    // blocks and the caustics input.
    static constexpr u32 OBJ_WAVE = 3950, OBJ_CAUSTICS = 3951, OBJ_WATER_FOG = 3952, OBJ_FOG = 3953;
    static constexpr u32 OBJ_CAUSTICS_TEXTURE = 3954;

    // ---- Drawing: shader-package keys ----
    // The water program (passes: 0 surface, 1 depth and mask, 2 light-space
    // shadow, 3 ripple heights, 4 bubble-map step, 5 coloured quad), the
    // screen filter program and the shadow receive program.
    static constexpr u32 kWaterShader = 0x2D87EAB0u;
    static constexpr u32 kFilterShader = 0x316ADA8Bu;
    static constexpr u32 kReceiveShader = 0x66F2AA95u;
    enum : u32 {
        PASS_SURFACE = 0,
        PASS_DEPTH = 1,
        PASS_SHADOW = 2,
        PASS_RIPPLE = 3,
        PASS_BUBBLE_MAP = 4,
        PASS_COLOUR_QUAD = 5
    };
    static constexpr u32 kGridFormat = 0x4052104Bu, kColourQuadFormat = 0x7FA75002u;
    static constexpr u32 kBlurFormat = 0x43DAD008u, kRippleFormat = 0xC463C04Cu;
    static constexpr u32 kRippleVertexStride = 24;
    // Constant blocks.
    static constexpr u32 OBJ_WORLD = 353, OBJ_FILTER = 510, OBJ_RIPPLE_MIP = 452, OBJ_PLACE = 697, OBJ_DETAIL = 698,
                         OBJ_BUBBLE = 701, OBJ_SHADOW_FOG = 702, OBJ_CASCADE = 702, OBJ_RIPPLE = 703, OBJ_SURFACE = 704,
                         OBJ_SWITCH = 3830;
    // Textures.
    static constexpr u32 TEX_REFLECTION = 3050, TEX_REFLECTION_CUBE = 3051, TEX_REFRACTION = 3052,
                         TEX_SCENE_DEPTH = 3053, TEX_DETAIL = 3054, TEX_DETAIL2 = 3055, TEX_CAUSTICS = 3056,
                         TEX_BUBBLE = 3057, TEX_BUBBLE2 = 3058, TEX_BUBBLE_MASK = 3059, TEX_SHADOW = 3060,
                         TEX_RIPPLE = 3061, TEX_WAVE_SURFACE = 3062, TEX_SOURCE = 790;
    // Switch slots and the entries the draw selects (entry, selection
    // word).
    struct Entry {
        u32 index, word;
    };
    static constexpr u32 SLOT_MESH = 2254, SLOT_SHAPE = 2256, SLOT_DETAIL_COORD = 2261, SLOT_RIPPLE = 2264,
                         SLOT_DETAIL = 2267, SLOT_REFLECT = 2274, SLOT_REFRACT = 2276, SLOT_BUBBLE_COORD = 2279,
                         SLOT_BUBBLE_MAP = 2283, SLOT_BUBBLE = 2285, SLOT_SHADOW = 2289, SLOT_VOLUME = 2291,
                         SLOT_SWAY = 2293, SLOT_WIND = 1146, SLOT_VARIANT = 1196, SLOT_FILTER_KIND = 1194,
                         SLOT_SAMPLER = 511, SLOT_SCENE_CLIP = 1461, SLOT_WEIGHTS = 1245, SLOT_LIGHT_A = 1327,
                         SLOT_LIGHT_B = 1325, SLOT_RECEIVE_A = 1700, SLOT_RECEIVE_B = 1662, SLOT_RECEIVE_KIND = 1703;
    static constexpr Entry kMeshModel{2255, 0x56ECA8CFu}, kShapeModel{2257, 0x4D5088D1u},
        kDetailCoordMesh{2262, 0xAC6E28D6u}, kDetailCoordWorld{2263, 0xAD3A88D7u}, kRippleScreen{2265, 0x2AFC08D9u},
        kRippleNone{2266, 0xCD8ED8DAu}, kDetailOne{2268, 0x61D5B8DCu}, kDetailTwo{2269, 0x3FBF48DDu},
        kCausticsPass{2273, 0xF44688E1u}, kReflectCube{2275, 0xD7AE58E3u}, kRefractScene{2277, 0x820738E5u},
        kRefractOcean{2278, 0x29FB78E6u}, kBubbleCoordBox{2280, 0xB6C728E8u}, kBubbleCoordWorld{2281, 0xF42AF8E9u},
        kBubbleMapOn{2284, 0xC11588ECu}, kBubbleTwo{2286, 0xD63BE8EEu}, kBubbleAdd{2287, 0x080CD8EFu},
        kBubbleMasked{2288, 0x5EE558F0u}, kShadowNone{2290, 0x39EC58F2u}, kVolumeNone{2292, 0x2D4798F4u},
        kSwayWind{2295, 0xE82258F7u}, kSwayBubble{2296, 0x35BBE8F8u}, kWindOff{1147, 0xFD9F647Bu},
        kSceneClip{2301, 0xDAC778FDu}, kRippleNormal{2312, 0x148DF908u}, kBlurAcross{1893, 0xF83FF765u},
        kBlurDown{1894, 0x0BE9C766u}, kWeightsRigid{1246, 0xD3D374DEu}, kReceiveOn{2304, 0x6710C900u},
        kReceiveCascades{2305, 0x9A9FB901u}, kReceiveSingle{2306, 0x281F1902u}, kReceiveSoft{2307, 0x0229B903u};
    static constexpr u32 kSamplerDefault = 360, kMipDownSample = 0xE8A143ECu;
    // State objects.
    static constexpr u32 OBJ_BLEND_SCREEN = 371, OBJ_BLEND_SURFACE = 374, OBJ_BLEND_CAUSTICS = 380,
                         OBJ_BLEND_MASK = 394, OBJ_DEPTH_SCREEN = 422, OBJ_DEPTH_TEST = 423, OBJ_DEPTH_TEST_ONLY = 425,
                         OBJ_RASTER_SCREEN = 431, OBJ_RASTER_SURFACE = 447;
    // The scene shadow's inputs: its map, kind block and receive block.
    static constexpr u32 OBJ_SHADOW_MAP = 3489, OBJ_SHADOW_KIND = 584, OBJ_SHADOW_RECEIVE = 591;
    static constexpr f32 kViewParam = 100.0f;

    static constexpr const char* kDefaultEnvMap = "system\\texture\\DefaultCube_CM";
    static constexpr u32 kVertexStride = 16;
    static constexpr u32 kWaveSurfaceSize = 128;

    uWater();
    ~uWater() override;

    void registerProperties(VxPropertyList* list) override;
    void startup() override;
    void move() override;
    void shiftOrigin(const VxVector4& offset, const VxVector4& second) override;

    // Rebuilds the grid mesh buffers.
    void createMesh();
    // Creates the ripple map, its height map and, in projection mode 0, its
    // temporary height map (releases nothing).
    void createRippleMaps();

    // ---- Shader input ----
    // The four waves and the grid cell size.
    void setWaveConstants(cDraw* draw) const;
    // Caustics set 1 (below, when enabled) or 0 and any other (above; set 0
    // only when enabled). A set switched off writes nothing and puts the
    // caustics input back at its default.
    void setCausticsConstants(cDraw* draw, u32 set) const;
    // The caustics and fog of the far side of the surface from the camera.
    void setWaterFogConstants(cDraw* draw) const;
    // The water fog (flag not 0) or the air fog for the surface's own fog;
    // a fog colour with zero alpha resets the scene's fog switches first.
    void setFogConstants(cDraw* draw, u32 flag) const;

    // ---- Drawing ----
    // The unit's draw: the bubble-map step in the views that run it, else
    // the surface with its off-screen passes.
    void draw(cDraw* draw) override;
    // The mesh (the grid, or the model) with the program the caller chose.
    void drawMesh(cDraw* draw);
    void drawGridMesh(cDraw* draw);
    // The caustics of the far side over the scene.
    void drawCaustics(cDraw* draw);
    // The scene mirrored in the surface into the reflection map, and seen
    // through it into the refraction map.
    void drawReflection(cDraw* draw);
    void drawRefraction(cDraw* draw);
    // The surface's depth (view moved by the clip offset) into `target`.
    void drawWaterDepth(cDraw* draw, nDraw::Texture* target, const VxMatrix& view, const VxMatrix& projection,
                        const s32 viewport[4]);
    // A separable 5-tap Gaussian over the current viewport of the map.
    void blurMap(cDraw* draw, nDraw::Texture* map);
    // The ripple sprites into the ripple maps.
    void drawRipples(cDraw* draw);
    // The scene's shadow projected onto the surface, into the shadow map.
    void drawShadow(cDraw* draw);

    // The view matrix of the camera mirrored in the plane y = height.
    static VxMatrix reflectedView(const VxMatrix& inverseView, f32 height);
    // The five normalised weights of a Gaussian of deviation sigma.
    static void blurWeights(f32 sigma, f32 out[5]);
    // The ripple sprites' vertices for this frame; the vertex count.
    u32 buildRippleQuads();
    // The ripple map's projection: from above the ripple centre (mode 0) or
    // the draw's own view-projection.
    VxMatrix rippleProjection(const cDraw* draw) const;

    // ---- Accessors ----
    bool getDynamicReflection() const { return mDynamicReflection; }
    void setDynamicReflection(bool on);
    bool getDynamicRefraction() const { return mDynamicRefraction; }
    void setDynamicRefraction(bool on);
    bool getRippleEnable() const { return mRippleEnable; }
    void setRippleEnable(bool on);
    bool getShadowReceiveEnable() const { return mShadowReceiveEnable; }
    void setShadowReceiveEnable(bool on);
    u32 getResolution() const { return mResolution; }
    void setResolution(u32 resolution);
    u32 getRippleMapSize() const { return mRippleMapSize; }
    void setRippleMapSize(u32 size);
    u32 getRippleProjectionMode() const { return mRippleProjectionMode; }
    void setRippleProjectionMode(u32 mode);
    cResource* getModel() const { return mpModel; }
    void setModel(cResource* const* model);
    u32 getMeshDivX() const { return mMeshDivX; }
    void setMeshDivX(u32 div);
    u32 getMeshDivZ() const { return mMeshDivZ; }
    void setMeshDivZ(u32 div);
    u32 getRippleNum() const { return mRippleNum; }
    void setRippleNum(u32 count);
    f32 getBubbleMaskThreshold() const { return mBubbleMaskThreshold; }
    void setBubbleMaskThreshold(f32 threshold);
    Vec2 getBubbleOffset() const { return mBubbleOffset; }
    void setBubbleOffset(const Vec2& v) { mBubbleOffset = v; }
    Vec2 getBubbleOffsetSpeed() const { return mBubbleOffsetSpeed; }
    void setBubbleOffsetSpeed(const Vec2& v) { mBubbleOffsetSpeed = v; }
    Vec2 getMaskingBubbleOffset() const { return mMaskingBubbleOffset; }
    void setMaskingBubbleOffset(const Vec2& v) { mMaskingBubbleOffset = v; }
    Vec2 getMaskingBubbleOffsetSpeed() const { return mMaskingBubbleOffsetSpeed; }
    void setMaskingBubbleOffsetSpeed(const Vec2& v) { mMaskingBubbleOffsetSpeed = v; }

    // The scaled screen size of the reflection and refraction targets.
    void scaledScreenSize(u32* width, u32* height) const;

    // ---- Properties ----
    bool mDynamicReflection = false;
    bool mDynamicRefraction = false;
    bool mRippleEnable = false;
    bool mBubbleEnable = false;
    bool mAboveCausticsEnable = false;
    bool mBelowCausticsEnable = false;
    bool mShadowReceiveEnable = false;
    u32 mResolution = 1;
    bool mBlurEnable = false;
    f32 mBlurDispersion = 5.0f;
    u32 mRippleMapSize = 512;
    bool mAutoFog = true;
    u32 mPlace = 0;
    f32 mReflectionClipOffset = 0.0f;
    f32 mRefractionClipOffset = 0.0f;
    bool mVolumeBlendEnable = true;
    bool mWaterMaskEnable = true;
    VxVector4 mPos = {0.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 mAngle = {0.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 mScale = {1.0f, 1.0f, 1.0f, 0.0f};
    cResource* mpModel = nullptr;
    u32 mMeshDivX = 10;
    u32 mMeshDivZ = 10;
    VxVector4 mWaveDir = {0.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 mWaveHeight = {20.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 mWaveSpeed = {0.1f, 0.1f, 0.1f, 0.1f};
    VxVector4 mWaveScale = {1000.0f, 1.0f, 1.0f, 1.0f};
    bool mWindEnable = false;
    u32 mMaxWindNum = 0;
    cSwing mSwing;
    bool mOceanWaveEnable = false;
    f32 mOceanWaveFactor = std::bit_cast<f32>(0xBEBBBBBDu);
    u32 mDetailCoordinate = 0;
    f32 mDetailHeight = 1.0f;
    Vec2 mDetailSpeed = {0.0f, 0.0f};
    f32 mDetailScale = 100.0f;
    f32 mDetailHeight2 = 0.33f;
    Vec2 mDetailSpeed2 = {0.0f, 0.0f};
    f32 mDetailScale2 = 77.0f;
    f32 mFluctuationStart = 0.0f;
    f32 mFluctuationEnd = 0.0001f;
    f32 mReflectionScale = 0.0f;
    f32 mRefractionScale = 0.0f;
    f32 mFluctuationBase = 16.0f;
    f32 mAboveFresnelExp = 0.87f;
    f32 mAboveFresnelBias = 0.0f;
    f32 mAboveFresnelFactor = 1.0f;
    f32 mBelowFresnelExp = 0.87f;
    f32 mBelowFresnelBias = 0.0f;
    f32 mBelowFresnelFactor = 1.0f;
    u32 mWaterFogColor = 0xFFFFF59Au;
    u32 mAirFogColor = 0xFF808080u;
    f32 mWaterFogStart = 0.0f;
    f32 mWaterFogEnd = 1000.0f;
    f32 mAirFogStart = 100000.0f;
    f32 mAirFogEnd = 150000.0f;
    u32 mShadowFogColor = 0xFF807B4Du;
    u32 mReflectionColor = 0xFFFFFFFFu;
    bool mLightingEnable = false;
    u32 mMaxLightNum = 8;
    u32 mLightGroup = 1;
    f32 mLightSpecularShininess = 100.0f;
    VxVector4 mAboveCausticsColor = {1.0f, 1.0f, 1.0f, 1.0f};
    VxVector4 mAboveCausticsDir = {0.0f, 1.0f, 0.0f, 0.0f};
    f32 mAboveCausticsScale = 100.0f;
    f32 mAboveCausticsRange = 1000.0f;
    f32 mAboveCausticsIncStart = 0.0f;
    f32 mAboveCausticsIncEnd = 50.0f;
    f32 mAboveCausticsDecStart = 1000.0f;
    f32 mAboveCausticsDecEnd = 1500.0f;
    VxVector4 mBelowCausticsColor = {1.0f, 1.0f, 1.0f, 1.0f};
    VxVector4 mBelowCausticsDir = {-0.0f, -1.0f, -0.0f, 0.0f};
    f32 mBelowCausticsScale = 100.0f;
    f32 mBelowCausticsRange = 1000.0f;
    f32 mBelowCausticsIncStart = 0.0f;
    f32 mBelowCausticsIncEnd = 50.0f;
    f32 mBelowCausticsDecStart = 1000.0f;
    f32 mBelowCausticsDecEnd = 1500.0f;
    u32 mRippleProjectionMode = 1;
    VxVector4 mRippleCenter = {0.0f, 0.0f, 0.0f, 0.0f};
    f32 mRippleHeight = 64.0f;
    f32 mRippleScale = 5000.0f;
    f32 mRippleDetailScale = 1.0f;
    u32 mRippleNum = 0;
    u32 mBubbleMode = 0;
    u32 mBubbleCoordinate = 0;
    Vec2 mBubbleScale = {100.0f, 500.0f};
    Vec2 mBubblePhase = {100.0f, 100.0f};
    f32 mBubbleStart = 0.0f;
    f32 mBubbleEnd = 50.0f;
    Vec2 mBubbleOffset = {0.0f, 0.0f};
    Vec2 mBubbleOffsetSpeed = {0.0f, 0.0f};
    Vec2 mMaskingBubbleOffset = {0.0f, 0.0f};
    Vec2 mMaskingBubbleOffsetSpeed = {0.0f, 0.0f};
    VxVector4 mBubbleDir = {1.0f, 0.0f, 0.0f, 0.0f};
    f32 mBubbleMaskOffset = 0.0f;
    f32 mBubbleMaskScale = 5000.0f;
    f32 mBubbleMaskThreshold = 0.0f;
    bool mBubbleMapEnable = false;
    f32 mBubbleMaskBlendFactor = 0.985f;
    cResource* mpDetailMap = nullptr;
    cResource* mpDetailMap2 = nullptr;
    cResource* mpEnvMap = nullptr;
    cResource* mpCausticsTexture = nullptr;
    cResource* mpRippleAnimationTexture = nullptr;
    cResource* mpBubbleTexture = nullptr;
    cResource* mpBubbleTexture2 = nullptr;
    cResource* mpBubbleMaskTexture = nullptr;
    nDraw::Texture* mpWaveSurface[2] = {nullptr, nullptr};
    nDraw::Texture* mpReflectionMap = nullptr;
    nDraw::Texture* mpRefractionMap = nullptr;
    nDraw::Texture* mpWaterDepth = nullptr;
    nDraw::Texture* mpRippleMap = nullptr;
    nDraw::Texture* mpRippleHeightMap = nullptr;
    nDraw::Texture* mpShadowMap = nullptr;
    nDraw::Texture* mpTempShadowMap = nullptr;
    nDraw::Texture* mpTempCascadeShadowMap = nullptr;
    cResource* mpTestAnimation = nullptr;

    // ---- Derived state ----
    VxMatrix mWorldMatrix = vxIdentity();
    VxVector4 mBoundingBox[2];
    VxVector4 mWavePhase = {0.0f, 0.0f, 0.0f, 0.0f};
    Vec2 mDetailOffset = {0.0f, 0.0f};
    Vec2 mDetailOffset2 = {0.0f, 0.0f};
    f32 mBubbleMaskThresholdScale = 1.0f;
    f32 mBubbleMaskThresholdBias = -0.0f;
    Ripple* mpRipple = nullptr;  // preceded by its count word
    u8* mpRippleVertices = nullptr;
    u16* mpRippleIndices = nullptr;
    nDraw::VertexBuffer* mpMeshVertexBuffer = nullptr;
    nDraw::IndexBuffer* mpMeshIndexBuffer = nullptr;
    u8 mWaveSurfaceReady = 0;
    u32 mWaveSurfaceIndex = 0;
    nDraw::Texture* mpRippleHeightTempMap = nullptr;
    nDraw::Texture* mpShadowDepth = nullptr;
    nDraw::Texture* mpTempShadowCopy = nullptr;
    nDraw::Texture* mpFilterTempMap = nullptr;
    nDraw::Texture* mpDepthStencil = nullptr;

private:
    void releaseMesh();
    void releaseRippleMaps();
    void releaseRippleSlots();
    void setWindOptions(cDraw* draw);
    void writeWorldBlock(cDraw* draw) const;
    void writeBubbleBlock(cDraw* draw, bool clipForm) const;
    // Whether the current colour target is this water's own reflection or
    // refraction map (the water is then inside its own pass).
    bool drawsIntoOwnMap(const cDraw* draw) const;
    void surfaceDraw(cDraw* draw);
    // Steps of surfaceDraw.
    void drawSceneCopy(cDraw* draw, nDraw::Texture* sceneCopy);
    void writeSurfaceConstants(cDraw* draw, bool ripples);
    void drawWaterMask(cDraw* draw, nDraw::Scene* view);
    void bubbleMapStep(cDraw* draw);
    void drawModelMesh(cDraw* draw, cResource* model);
    void createSharedTargets();
    void releaseSharedTargets();
    nDraw::Texture* createOwn(u32 width, u32 height, u32 levels, u32 format) const;
    nDraw::Texture* createShared(const char* name, u32 width, u32 height, u32 format, s32 usage) const;
};
