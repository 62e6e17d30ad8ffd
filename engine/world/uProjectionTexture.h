#pragma once
// A slide projector: a texture projected onto the scene from a projector
// camera (position, direction, up vector, orthographic or perspective).
// Every frame the unit draws the projector's volume (its eight corners as a
// box, or a full-screen pass when the viewer's near plane cuts into it)
// with the screen-pass program's projection variant, which maps the scene
// point under each pixel into the projector's texture and blends the
// tinted, faded texel into render-target set mDrawPass. The projector may
// follow a camera unit. uProjectionShadow and uProjectionEffect build on it.
// Settings and move on the frame thread; draw on a recording thread.

#include "engine/math/VxVector.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/cUnit.h"

class cResource;

class uProjectionTexture : public cUnit {
    VX_DTI_DECLARE(uProjectionTexture)

public:
    static constexpr u32 kTechnique = 0x316ADA8Bu;
    static constexpr u32 kVertexFormat = 0x30D3B007u;
    static constexpr u32 kVertexStride = 16;
    static constexpr u32 OBJ_BLOCK = 734, OBJ_BOUNDS = 510, OBJ_TEXTURE = 790, OBJ_DEPTH = 792;
    static constexpr u32 OBJ_SWITCH = 1194, OBJ_VARIANT = 1196, OBJ_CHANNEL = 2348;
    static constexpr u32 OBJ_DEPTH_STATE = 422, OBJ_RASTER_SCREEN = 431, OBJ_RASTER_BOX = 432;
    static constexpr u32 OBJ_BLEND = 374, OBJ_BLEND_SECOND = 380;
    // The strip of the box's six faces over its corners 0-7.
    static constexpr u16 kBoxIndices[18] = {4, 5, 6, 7, 2, 3, 0, 1, 1, 6, 6, 2, 4, 0, 5, 1, 7, 3};

    // Draws in sections of kind 1 only.
    uProjectionTexture();
    // Releases the texture.
    ~uProjectionTexture() override;

    void registerProperties(VxPropertyList* list) override;
    // Follows the camera unit, when one is set and alive.
    void move() override;
    void draw(cDraw* draw) override;

    // The projector's view x projection (row vectors).
    VxMatrix getViewProjection() const;
    // Block 734 and the three hooks; false without the texture or the
    // scene's read-only depth.
    bool setupDraw(cDraw* draw);
    // The fade-in and fade-out points as fractions of near to far.
    void fadeRange(f32* fadeIn, f32* fadeOut) const;

    // The hooks setupDraw calls, in this order.
    virtual void setDrawTarget(cDraw* draw);
    virtual void setBlendState(cDraw* draw);
    virtual void setShaderOption(cDraw* draw);

    void setCameraPos(const VxVector4& v) { mCameraPos = vxVector(v.x, v.y, v.z); }
    void setCameraDir(const VxVector4& v) { mCameraDir = vxVector(v.x, v.y, v.z); }
    void setUpVector(const VxVector4& v) { mUpVector = vxVector(v.x, v.y, v.z); }
    void setColor(const VxVector4& v) { mColor = v; }
    void setNear(f32 v) { mNear = v; }
    void setFar(f32 v) { mFar = v; }
    void setWidth(f32 v) { mWidth = v; }
    void setHeight(f32 v) { mHeight = v; }
    void setFov(f32 v) { mFov = v; }
    void setAspectRatio(f32 v) { mAspectRatio = v; }
    void setUVWrap(f32 v) { mUVWrap = v; }
    void setFadeInEnd(f32 v) { mFadeInEnd = v; }
    void setFadeOutStart(f32 v) { mFadeOutStart = v; }
    void setProjectionMode(u32 v) { mProjectionMode = v; }
    void setDrawPass(u32 v) { mDrawPass = v; }
    void setBlendMode(u32 v) { mBlendMode = v; }
    // Holds a reference on the new texture and drops the old one's.
    void setTexture(cResource* texture);
    cResource* getTexture() const { return mpTexture; }
    void setTextureProperty(cResource* const* texture) { setTexture(texture ? *texture : nullptr); }
    cUnit* getCamera() const { return mpCamera.get(); }
    void setCamera(cUnit* unit) { mpCamera = unit; }

    VxVector4 mColor{1.0f, 1.0f, 1.0f, 1.0f};
    u32 mDrawPass = 22;
    u32 mBlendMode = 0;
    u32 mProjectionMode = 0;  // 0 orthographic, else perspective
    f32 mNear = 10.0f;
    f32 mFar = 10000.0f;
    f32 mWidth = 1000.0f;
    f32 mHeight = 1000.0f;
    f32 mFov = 45.0f;  // degrees
    f32 mAspectRatio = 1.0f;
    f32 mFadeInEnd = 100.0f;
    f32 mFadeOutStart = 9900.0f;
    f32 mUVWrap = 1.0f;
    f32 mUVOffset[2] = {0.0f, 0.0f};
    VxVector4 mCameraPos{0.0f, 1000.0f, 0.0f, 0.0f};
    VxVector4 mCameraDir{0.0f, -0.5f, 0.5f, 0.0f};  // used as given
    VxVector4 mUpVector{0.0f, 1.0f, 0.0f, 0.0f};

private:
    cResource* mpTexture = nullptr;
    UnitLink mpCamera;
};
