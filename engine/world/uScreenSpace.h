#pragma once
// Renders the scene's units a second time through a camera of its own:
// into textures of its own (a picture it then shows as a textured quad on
// the screen, optionally smoothed with FXAA and with the depth copied into
// the alpha channel) or, without textures, straight into the scene targets.
// Which units it draws is chosen by their layer bits and draw mode. It can
// keep a copy of the scene's distortion source. Settings on the frame
// thread; draw on a recording thread (it calls the other units' draw).

#include "engine/core/VxArray.h"
#include "engine/math/VxVector.h"
#include "engine/render/primitive/cPrim.h"
#include "engine/scene/cUnit.h"

class cResource;
namespace nDraw {
class Texture;
}

class uScreenSpace : public cUnit {
    VX_DTI_DECLARE(uScreenSpace)

public:
    static constexpr u32 kNoTextures = 5;
    static constexpr u32 kFXAATechnique = 0x47BF2A88u;
    static constexpr u32 kCopyTechnique = 0xA583BA86u;
    static constexpr u32 kScreenFormat = 0xABEE5001u;
    static constexpr u32 OBJ_SOURCE = 790, OBJ_DEPTH = 792;
    // The side of the own textures by size index (0 for 5 and above).
    static u32 textureSide(u32 index);

    uScreenSpace();
    ~uScreenSpace() override;

    void registerProperties(VxPropertyList* list) override;
    // The own textures, unless a render-target resource was assigned first.
    void startup() override;
    void draw(cDraw* draw) override;

    virtual void setTextureSize(u32 index);
    virtual void releaseTextures();
    virtual void attachRenderTarget(cResource* resource);
    // The units of the drawing move lines that the view and mode choose,
    // this one excepted.
    virtual void drawScene(cDraw* draw);
    virtual void updateDistortionTexture(u32 width, u32 height);

    // The scene pass into the given targets (the scene's without them);
    // true when the unit's own targets were used.
    bool scenePass(cDraw* draw, nDraw::Texture* target, nDraw::Texture* depth);
    // The quad of the picture through the primitive system (false when
    // nothing was submitted).
    bool submitQuad(cDraw* draw, nDraw::Texture* texture);

    cResource* getRenderTarget() const { return mpRenderTarget; }
    void setRenderTarget(cResource* resource);
    u32 getTextureSize() const { return mTextureSize; }
    void setTextureSizeProperty(u32 index);
    bool getDistortionEnabled() const { return mDistortionEnabled; }
    void setDistortionEnabled(bool on);
    nDraw::Texture* getColorTarget() const { return mpColorTarget; }
    nDraw::Texture* getDepthTarget() const { return mpDepthTarget; }
    nDraw::Texture* getTempColor() const { return mpTempColor; }
    nDraw::Texture* getDistortionTex() const { return mpDistortionTex; }
    cUnit* getCamera() const { return mpCamera; }
    void setCamera(cUnit* unit) { mpCamera = unit; }

    VxVector4 mCameraPos{0.0f, 0.0f, -100.0f, 0.0f};
    VxVector4 mCameraUp{0.0f, 1.0f, 0.0f, 0.0f};
    VxVector4 mCameraTarget{0.0f, 0.0f, 0.0f, 0.0f};
    f32 mNearPlane = 1.0f;
    f32 mFarPlane = 1000.0f;
    f32 mFOV = 45.0f;
    u32 mSceneDrawMode = 1;
    u32 mSceneView = 128;
    u32 mClearColor = 0;  // r, g, b, a bytes from the lowest
    bool mDraw2D = true;
    bool mFXAA = false;
    nPrim::PrimVertex mPoints[4];
    u32 mAttribute = 12;
    s32 mDepth = 32767;
    u32 mPass = 23;
    u32 mPriority = 0;
    u32 mLayer = 0;
    bool mDepthToAlpha = false;

private:
    void setRenderTargetProperty(cResource* const* resource) { setRenderTarget(resource ? *resource : nullptr); }
    VxObject* getColorTargetProperty() const;
    VxObject* getDistortionProperty() const;

    cResource* mpRenderTarget = nullptr;
    nDraw::Texture* mpColorTarget = nullptr;
    nDraw::Texture* mpDepthTarget = nullptr;
    nDraw::Texture* mpTempColor = nullptr;
    nDraw::Texture* mpDistortionTex = nullptr;
    u32 mTextureSize = 2;
    bool mDistortionEnabled = false;
    VxArray mPointTable;
    cUnit* mpCamera = nullptr;
};
