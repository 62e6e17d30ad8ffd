#pragma once
// One physically based sky: from the time of day, the observer's latitude,
// the season and the rSky settings it computes every frame the directions
// of sun, moon and star sphere, the extinction coefficients of air
// (Rayleigh), haze (Mie) and a cloud layer, and the constant blocks of the
// sky and sky-fog shaders (double-buffered: the recorded list reads last
// frame's block while this frame's is written). It answers colour queries
// (sun, moon and ambient colour at a height) for the weather unit. Runs on
// the threads of the unit passes.

#include "engine/math/VxVector.h"
#include "engine/scene/cUnit.h"

class cDraw;
class cResource;
class rSky;
class rStarCatalog;
class rTexture;
class uSkyFog;
namespace nDraw {
class Texture;
class VertexBuffer;
class IndexBuffer;
}  // namespace nDraw

class uSky : public cUnit {
    VX_DTI_DECLARE(uSky)

public:
    static constexpr u32 kSkyBlockFloats = 44;
    static constexpr u32 kFogBlockFloats = 28;
    static constexpr u32 kDepthMapSide = 256;
    static constexpr u32 kStarrySkyTexels = 128;
    static constexpr u32 kDayMs = 86400000;
    static constexpr const char* kDefaultStarTexture = "sample\\sky\\star";

    // Depth maps of the given size (the class record makes 256 x 256).
    uSky(u32 depthWidth = kDepthMapSide, u32 depthHeight = kDepthMapSide);
    ~uSky() override;

    void registerProperties(VxPropertyList* list) override;
    // Takes the default star sprite when none is set, builds the sky grid,
    // the scatter maps and the star buffers.
    void startup() override;
    // Records the frame's passes: depth maps (when dirty), scatter maps,
    // dome, stars, sun and moon. Nothing without a resource.
    void draw(cDraw* draw) override;
    // The frame update: block flip, directions, coefficients and blocks.
    void move() override;

    // Queries (heights in centimetres, directions unit vectors).
    VxVector4 getTransmittance(f32 height, const VxVector4& direction) const;
    VxVector4 getSunColor(f32 height) const;
    VxVector4 getMoonColor(f32 height) const;
    VxVector4 getAmbientColor(f32 height, f32 factor) const;
    // Optical depth from the 2-D point p along the unit direction v over
    // length, for the planet radius and scale height (metres).
    f32 getOpticalDepth(const f32 p[2], const f32 v[2], f32 length, f32 radius, f32 scaleHeight) const;
    // The sky's rotation for a north axis (0 +Z, 1 -Z, 2 +X, 3 -X; others
    // mirror z).
    static VxMatrix northMatrix(u32 axis);

    // (Re)creates the three scatter maps, the temporary cloud texture and
    // the clip-space grid of mDivX x mDivY vertices (a strip with
    // degenerate joins between rows).
    void rebuildGrid();
    // (Re)creates the star buffers: the catalogue's stars when there is one
    // (mStarNum cut to its count), otherwise mStarNum random stars drawn
    // from mStarRandomSeed.
    void rebuildStars();
    // Linear RGB of a star of colour temperature t (K) and luminance y.
    static VxVector4 getStarColor(f32 t, f32 y);

    // Shader parameters of the sky and fog constant blocks.
    static constexpr u32 kSkyBlockObject = 777, kFogBlockObject = 778;
    // The current block made the value of its parameter, unless it is.
    void bindSkyConstants(cDraw* draw) const;
    void bindFogConstants(cDraw* draw) const;

    // Shader package entries the passes select.
    static constexpr u32 kSkyTechnique = 0xE530BABEu, kDepthTechnique = 0xA583BA86u, kBlurTechnique = 0x316ADA8Bu;
    static constexpr u32 kPassScatter = 0, kPassDome = 1, kPassSun = 2, kPassMoon = 3, kPassStars = 4,
                         kPassStarryColour = 5;
    static constexpr u32 kGridFormat = 0xCE69F065u, kStarFormat = 0x13845067u, kDiscFormat = 0x9821B066u;
    static constexpr u32 kSkySet = 14;
    // Switches and the variants bound to them, with their key words.
    static constexpr u32 kSwitchDepth = 997, kRayleighDepth = 0xA0F, kMieDepth = 0xA10;
    static constexpr u32 kRayleighDepthKey = 0x550B8A0Fu, kMieDepthKey = 0xDCB83A10u;
    static constexpr u32 kSwitchScatter = 2590, kScatterRayleigh = 0xA1F, kScatterMie = 0xA20, kScatterCloud = 0xA21;
    static constexpr u32 kScatterRayleighKey = 0x97392A1Fu, kScatterMieKey = 0xB6831A20u,
                         kScatterCloudKey = 0x7EA7DA21u;
    static constexpr u32 kSwitchPhase = 2594, kPhaseRayleigh = 0xA23, kPhaseMie = 0xA24, kPhaseCloud = 0xA25;
    static constexpr u32 kPhaseRayleighKey = 0xAB1BEA23u, kPhaseMieKey = 0x6DE34A24u, kPhaseCloudKey = 0xF3777A25u;
    static constexpr u32 kSwitchHorizon = 2598, kHorizonCorrected = 0xA28, kHorizonPlain = 0xA27;
    static constexpr u32 kHorizonCorrectedKey = 0x788E0A28u, kHorizonPlainKey = 0xF6A45A27u;
    static constexpr u32 kSwitchBlurKernel = 1194, kSwitchBlurPass = 1196, kBlurAcross = 0x765, kBlurDown = 0x766;
    static constexpr u32 kBlurAcrossKey = 0xF83FF765u, kBlurDownKey = 0x0BE9C766u;
    // Textures and constant blocks.
    static constexpr u32 kTexRayleighDepth = 972, kTexMieDepth = 973, kTexRayleighScatter = 974, kTexMieScatter = 975,
                         kTexCloudScatter = 976, kTexStarryColour = 977, kTexSource = 790;
    static constexpr u32 kDiscBlock = 779, kStarBlock = 780, kStarryBlock = 781, kBlurBlock = 510;

    // Indices of the dome's strip: 2 mDivX + (mDivY - 2)(2 mDivX + 2).
    u32 domeIndexCount() const;
    // The moon's halo factor q at the current time.
    f32 getMoonHalo() const;
    // Whether the cloud layer is drawn (thickness and scattering set).
    bool cloudLayerOn() const;

    u32 getDivX() const { return mDivX; }
    u32 getDivY() const { return mDivY; }
    u32 getStarNum() const { return mStarNum; }
    u32 getStarRandomSeed() const { return mStarRandomSeed; }
    // Each rebuilds what depends on it.
    void setDivX(u32 n);
    void setDivY(u32 n);
    void setStarNum(u32 n);
    void setStarRandomSeed(u32 seed);
    bool getUseFog() const { return mUseFog; }
    // On: creates the fog unit on FogUnitLine unless a live one exists;
    // off: kills it.
    void setUseFog(bool on);
    u32 getFogUnitLine() const { return mFogUnitLine; }
    // Moves the fog unit (when fog is on) to a new one on the new line.
    void setFogUnitLine(u32 line);
    // The fog unit while it is new or active, else null.
    uSkyFog* getFogUnit() const;
    // Called by the fog unit when it is deleted.
    void forgetFogUnit(const uSkyFog* fog);

    const VxVector4& getSunDirection() const { return mSunDirection; }
    const VxVector4& getMoonDirection() const { return mMoonDirection; }
    const VxMatrix& getStarMatrix() const { return mStarMatrix; }
    const VxMatrix& getSunMatrix() const { return mSunMatrix; }
    const VxMatrix& getMoonMatrix() const { return mMoonMatrix; }
    const f32* getSkyBlock() const { return mSkyBlock[mBlockIndex]; }
    const f32* getFogBlock() const { return mFogBlock[mBlockIndex]; }
    u32 getBlockIndex() const { return mBlockIndex; }
    bool isDepthMapDirty() const { return mDepthMapDirty; }
    const VxVector4& getRayleigh() const { return mBetaR; }
    const VxVector4& getMie() const { return mBetaM; }
    f32 getCloudCoefficient() const { return mBetaC; }

    u8 getHour() const { return static_cast<u8>(mTime / 3600000u); }
    u8 getMinute() const { return static_cast<u8>((mTime / 60000u) % 60u); }
    u8 getSecond() const { return static_cast<u8>((mTime / 1000u) % 60u); }
    void setHour(u8 h);
    void setMinute(u8 m);
    void setSecond(u8 s);
    rSky* getResource() const { return mpResource; }
    void setResource(rSky* sky);
    rTexture* getStarTexture() const { return mpStarTexture; }
    // Takes a reference to the sprite and releases the old one.
    void setStarTexture(rTexture* texture);
    rStarCatalog* getStarCatalog() const { return mpStarCatalog; }
    void setStarCatalog(rStarCatalog* catalog);
    nDraw::Texture* getRayleighDepthMap() const { return mpRayleighDepthMap; }
    nDraw::Texture* getMieDepthMap() const { return mpMieDepthMap; }
    nDraw::Texture* getRayleighScatterMap() const { return mpRayleighScatterMap; }
    nDraw::Texture* getMieScatterMap() const { return mpMieScatterMap; }
    nDraw::Texture* getCloudScatterMap() const { return mpCloudScatterMap; }
    nDraw::Texture* getTempCloudTexture() const { return mpTempCloudTexture; }
    nDraw::Texture* getStarryColourTexture() const { return mpStarrySkyColorTexture; }
    nDraw::VertexBuffer* getGridVertexBuffer() const { return mpGridVertexBuffer; }
    nDraw::IndexBuffer* getGridIndexBuffer() const { return mpGridIndexBuffer; }
    nDraw::VertexBuffer* getStarVertexBuffer() const { return mpStarVertexBuffer; }
    nDraw::IndexBuffer* getStarIndexBuffer() const { return mpStarIndexBuffer; }

    VxVector4 mMieScattering;
    f32 mMieDensity = 1.0f;
    f32 mEccentricity = 0.4f;
    f32 mCloudScattering = 0.0f;
    f32 mCloudEccentricity = 0.4f;
    f32 mCloudiness = 0.0f;
    f32 mCloudThickness = 0.0f;
    f32 mCloudHeight = 1000.0f;
    f32 mHeightOffset = 0.0f;
    u32 mLoopCount = 20;
    u32 mPreComputeLoopCount = 50;
    u32 mNorthAxis = 0;
    u32 mTime = 0;
    u32 mFogUnitLine = 9;
    bool mUseFog = false;
    VxVector4 mFogSunColorScale{2.0f, 2.0f, 2.0f, 0.0f};
    f32 mFogRayleighScale = 2.0f;
    f32 mFogMieScale = 2.0f;
    u32 mSubScenePriority = 32768;
    u32 mStarRandomSeed = 0x12345678u;
    u32 mStarNum = 1000;
    f32 mStarSize = 2.0f;
    f32 mStarIntensity = 1.0f;
    f32 mStarrySkyIntensity = 1.0f;
    f32 mTwinkleAmplitude = 0.5f;
    bool mMoonEnable = false;
    u32 mDivX = 32;
    u32 mDivY = 32;
    bool mCorrectHorizon = true;

private:
    void setTime(u32 h, u32 m, u32 s);
    void fillBlocks();
    cResource* getResourceProperty() const;
    void setResourceProperty(cResource* const* r);
    cResource* getStarCatalogProperty() const;
    void setStarCatalogProperty(cResource* const* r);
    cResource* getStarTextureProperty() const;
    void setStarTextureProperty(cResource* const* r);
    VxObject* getRayleighDepthProperty() const;
    VxObject* getMieDepthProperty() const;
    VxObject* getStarryTextureProperty() const;
    void attachStarCatalog(rStarCatalog* catalog);
    void bindHorizonSwitch(cDraw* draw) const;
    void drawDepthMaps(cDraw* draw);
    void drawScatterMaps(cDraw* draw);
    void drawDome(cDraw* draw);
    void drawStars(cDraw* draw);
    void drawSun(cDraw* draw);
    void drawMoon(cDraw* draw);
    void drawDisc(cDraw* draw, u32 pass, nDraw::Texture* texture, const VxVector4& p);
    void createFogUnit();
    void killFogUnit();

    alignas(16) f32 mSkyBlock[2][kSkyBlockFloats] = {};
    alignas(16) f32 mFogBlock[2][kFogBlockFloats] = {};
    rSky* mpResource = nullptr;
    nDraw::Texture* mpRayleighDepthMap = nullptr;
    nDraw::Texture* mpMieDepthMap = nullptr;
    bool mDepthMapDirty = true;
    VxMatrix mStarMatrix = vxIdentity();
    VxVector4 mSunDirection{0.0f, 1.0f, 0.0f, 0.0f};
    VxMatrix mSunMatrix = vxIdentity();
    VxVector4 mBetaR{1.0f, 1.0f, 1.0f, 0.0f};
    VxVector4 mBetaM{1.0f, 1.0f, 1.0f, 0.0f};
    f32 mBetaC = 1.0f;
    f32 mCachedAtmosphere[5] = {};
    u32 mBlockIndex = 0;
    rTexture* mpStarTexture = nullptr;
    rStarCatalog* mpStarCatalog = nullptr;
    nDraw::Texture* mpStarrySkyColorTexture = nullptr;
    VxVector4 mMoonDirection{0.0f, 0.0f, 1.0f, 0.0f};
    VxMatrix mMoonMatrix = vxIdentity();
    nDraw::Texture* mpRayleighScatterMap = nullptr;
    nDraw::Texture* mpMieScatterMap = nullptr;
    nDraw::Texture* mpCloudScatterMap = nullptr;
    nDraw::Texture* mpTempCloudTexture = nullptr;
    nDraw::VertexBuffer* mpGridVertexBuffer = nullptr;
    nDraw::IndexBuffer* mpGridIndexBuffer = nullptr;
    nDraw::VertexBuffer* mpStarVertexBuffer = nullptr;
    nDraw::IndexBuffer* mpStarIndexBuffer = nullptr;
    // Cleared by the fog unit's destructor, so never left dangling.
    uSkyFog* mpFogUnit = nullptr;
};
