#pragma once
// Fog units as the scene system sees them, and what every fog kind shares:
// the height fog (a layer between two heights, optionally modulated by a
// height map), the fog volume (a shape from an implicit surface or a model,
// placed by position, rotation and scale), the fog constant block and the
// height-fog shader switches. The class-mask word is tested against a
// draw's class mask, and writeFogParameters sets the fog on one draw.
// Fields on the frame thread (move passes); the draw-side operations only
// read them on the recording threads.

#include "engine/math/VxVector.h"
#include "engine/scene/cUnit.h"

class cDraw;
class cResource;
class rTexture;
class rModel;
class rImplicitSurface;
namespace nDraw {
class Texture;
class DepthStencilView;
}  // namespace nDraw

class uFog : public cUnit {
    VX_DTI_DECLARE(uFog)

public:
    // Shader-switch keys of the height fog.
    static constexpr u32 kShaderHeightNone = 0x4a0dc4b5;
    static constexpr u32 kShaderHeightPairNone = 0xd683e4b6;
    static constexpr u32 kShaderHeightKind1 = 0x805264b7;
    static constexpr u32 kShaderHeightKind2 = 0xe05f34b8;
    static constexpr u32 kShaderHeightVolumeNoShape = 0x8a91e4b9;
    static constexpr u32 kShaderHeightVolumeHigh = 0x1b2264bc;
    static constexpr u32 kShaderHeightVolume = 0xab9514ba;

    // The volume: its depth textures (one float channel each), the shape's
    // depth program and vertex format, the copy program (pass 0 front, 1
    // back), and the depth-stencil and rasterizer presets of its passes.
    static constexpr u32 kVolumeTextureFormat = 14;
    static constexpr u32 kVolumeDepthTechnique = 0x3F1A2DD5;
    static constexpr u32 kVolumeCopyTechnique = 0x3F1A3DD6;
    static constexpr u32 kVolumeVertexFormat = 0x6B2E1DD4;
    static constexpr u32 OBJ_VOLUME_FRONT_DEPTH = 3543, OBJ_VOLUME_BACK_DEPTH = 3544, OBJ_VOLUME_RASTER = 3545;
    static constexpr u32 OBJ_WORLD = 353;
    static constexpr u32 kVolumeTarget = 1;

    // Registers with the scene system; leaves it when gone.
    uFog();
    ~uFog() override;

    void registerProperties(VxPropertyList* list) override;
    // Rebuilds the volume's world matrix.
    void move() override;
    // Rebuilds the fog constant block and the height switches.
    void movePassB() override;
    // Releases the volume textures the settings no longer need, and makes
    // those volume fog with a shape needs, at the render system's screen
    // size (again when that size changed).
    void movePassC() override;
    // Kind 5, value 0.
    void getSortKey(u32* sortClass, u32* sortValue) override;
    // Writes the fog's parameters; the value handed back to the caller.
    virtual uintptr_t writeFogParameters(cDraw* draw);

    // Makes the volume textures the settings need at width x height (again
    // when their size differs); false when one could not be made.
    bool prepareVolumeTextures(u32 width, u32 height);
    // The shape's back and front depths into the volume textures, for volume
    // fog with a shape whose front texture exists.
    void drawVolumeDepth(cDraw* draw) const;
    // The shape with the depth program: the implicit surface when there is
    // one, else the model.
    void drawShape(cDraw* draw) const;
    // A strip over the target whose coordinates read rect over size.
    static void drawRectQuad(cDraw* draw, const s32 rect[4], const s32 size[2]);

    bool hasShape() const { return mpImplicitSurface != nullptr || mpModel != nullptr; }
    void setHeightMap(rTexture* texture);
    void setImplicitSurface(rImplicitSurface* surface);
    void setModel(rModel* model);
    rTexture* getHeightMap() const { return mpHeightMap; }
    rImplicitSurface* getImplicitSurface() const { return mpImplicitSurface; }
    rModel* getModel() const { return mpModel; }

    u32 mClassMask = 0xFFFFFFFFu;  // the draw kinds the fog applies to

    s32 mRenderType = 0;  // 0 per object; 1 screen pass into set 16; 2 screen pass into set 21
    s32 mHeightType = 0;  // 0 none, 1 and 2 height fog, 3 volume fog
    bool mLegacyMode = false;
    f32 mHeightStart = 100.0f;
    f32 mHeightEnd = 0.0f;
    f32 mHeightDensity = 1.0f;
    VxVector4 mHeightColor{1.0f, 1.0f, 1.0f, 0.0f};
    f32 mHeightSlopeBias = 0.5f;
    f32 mUVScale = 1.0f;
    f32 mUVOffset[2] = {0.0f, 0.0f};
    VxVector4 mPos{0.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 mScale{1.0f, 1.0f, 1.0f, 0.0f};
    VxVector4 mQuat{0.0f, 0.0f, 0.0f, 1.0f};
    bool mUseHighPrecisionModel = false;

    // c0 to c4 of the fog constant block.
    VxVector4 mFogParams[5] = {};
    u32 mShaderColor = 0x16c024c7;
    u32 mShaderColor2 = 0x5095a4cf;
    u32 mShaderHeight = kShaderHeightNone;
    u32 mShaderHeight2 = kShaderHeightPairNone;
    VxMatrix mWorld = vxIdentity();
    // Volume textures, owned: the nearest and farthest depth of the shape
    // per pixel and their copies, which the fog programs read.
    nDraw::Texture* mpFrontDepth = nullptr;
    nDraw::Texture* mpBackDepth = nullptr;
    nDraw::Texture* mpFrontDepthCopy = nullptr;
    nDraw::Texture* mpBackDepthCopy = nullptr;

private:
    void drawVolumePass(cDraw* draw, nDraw::Texture* target, nDraw::Texture* copy, nDraw::DepthStencilView* depth,
                        bool back) const;
    cResource* getHeightMapProperty() const;
    void setHeightMapProperty(cResource* const* resource);
    cResource* getImplicitSurfaceProperty() const;
    void setImplicitSurfaceProperty(cResource* const* resource);
    cResource* getModelProperty() const;
    void setModelProperty(cResource* const* resource);

    rTexture* mpHeightMap = nullptr;
    rImplicitSurface* mpImplicitSurface = nullptr;
    rModel* mpModel = nullptr;
};
