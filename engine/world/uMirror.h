#pragma once
// A planar rectangular mirror. Each frame that the camera faces its front,
// it draws the scene as seen in the mirror (the camera reflected in the
// mirror plane, the frustum cut to the rectangle) into the texture of a
// render-target texture resource, optionally blurs it with a separable
// 9-tap Gaussian, and draws its rectangle into the scene sampling that
// texture through the reflection's view-projection. Every material that
// uses the same resource shows the reflection too.
//
// Moves in the unit move passes (textures made in movePassC); draws on the
// thread of the draw context it is given, the nested scene pass included.

#include "engine/math/VxVector.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/cUnit.h"

class cResource;
namespace nDraw {
class Texture;
}

class uMirror : public cUnit {
    VX_DTI_DECLARE(uMirror)

public:
    // Shader-package keys: the surface program and format, its depth state,
    // the texture projection block and the reflection input; the blur's
    // kernel block, source input, pass variant slot and its two entries.
    static constexpr u32 kSurfaceTechnique = 0x052FAAC2u;
    static constexpr u32 kSurfaceFormat = 0xA7D7DF6Du;
    static constexpr u32 OBJ_SURFACE_DEPTH = 2662;
    static constexpr u32 OBJ_TEX_PROJECTION = 3940;
    static constexpr u32 OBJ_MIRROR_TEXTURE = 3941;
    static constexpr u32 kBlurTechnique = 0x316ADA8Bu;
    static constexpr u32 OBJ_BLUR_KERNEL = 510;
    static constexpr u32 OBJ_BLUR_SOURCE = 790;
    static constexpr u32 OBJ_BLUR_VARIANT = 1196;
    static constexpr u32 kBlurAcross = 1893, kBlurAcrossKey = 0xF83FF765u;
    static constexpr u32 kBlurDown = 1894, kBlurDownKey = 0x0BE9C766u;
    static constexpr u32 kBlurPreset = 9;
    static constexpr u32 kSurfaceStride = 20;
    static constexpr const char* kDepthName = "Depth Stencil";

    uMirror();
    ~uMirror() override;

    void registerProperties(VxPropertyList* list) override;
    void move() override;
    void movePassC() override;
    void draw(cDraw* draw) override;
    // The state of the surface draw: its depth state and the strip.
    virtual void setSurfaceState(cDraw* draw);

    // ---- Property accessors ----
    // Width and height of the rectangle (a float2 property).
    struct Size2 {
        f32 width;
        f32 height;
    };

    VxVector4 getAngle() const;
    void setAngle(const VxVector4& angle);
    f32 getDrawDist() const { return mDrawDist; }
    void setDrawDist(f32 v) { mDrawDist = v; }
    u32 getClearColor() const { return mClearColor; }
    void setClearColor(u32 v) { mClearColor = v; }
    Size2 getRectSize() const { return mRectSize; }
    void setRectSize(const Size2& size) { mRectSize = size; }
    f32 getFar() const { return mFar; }
    // Values below 1 are stored as 1.
    void setFar(f32 v) { mFar = v < 1.0f ? 1.0f : v; }
    cResource* getRTTex() const { return mpRTTex; }
    // Takes a render-target texture resource (or one derived from it):
    // releases the previous one and marks the targets for rebuilding. Null
    // and resources of other classes change nothing.
    void setRTTex(cResource* const* resource);
    cUnit* getParent() const { return mParent.get(); }
    void setParent(cUnit* unit) { mParent = unit; }

    // ---- Derived state (for the draw and for tests) ----
    const VxMatrix& getWorldMatrix() const { return mWmat; }
    const VxMatrix& getReflection() const { return mReflection; }
    const VxVector4& getPlane() const { return mPlane; }
    const VxVector4& getWorldPos() const { return mWorldPos; }
    nDraw::Texture* getBlurTexture() const { return mpBlurTex; }
    nDraw::Texture* getDepthTexture() const { return mpDepthTex; }
    u32 getNormalElement() const { return mNormalElement; }
    bool hasNormalElement() const { return mHasNormal; }

    // The normalised 9-tap weights for a blur strength (exp(-k^2 / blur),
    // k = -4..4, divided by their sum).
    static void blurWeights(f32 blur, f32 weights[9]);
    // The reflected view's near distance: the smallest |z / w| of the
    // corners in that view, from 1000000, at least 1.
    static f32 nearDistance(const VxVector4 corners[4], const VxMatrix& view);
    // The four 20-byte surface vertices (position, normal word, half-float
    // texture coordinate) of corners C3, C2, C0, C1.
    static void writeSurfaceVertices(void* out, const VxVector4 corners[4], const VxVector4& plane, u32 normalElement,
                                     bool hasNormal);

    VxVector4 mPos = {0.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 mQuat = {0.0f, 0.0f, 0.0f, 1.0f};
    s32 mParentNo = -1;
    VxMatrix mReflection = vxIdentity();
    VxMatrix mWmat = vxIdentity();
    f32 mDrawDist = 4000000.0f;
    u32 mClearColor = 0xFF808080u;
    Size2 mRectSize = {100.0f, 100.0f};
    f32 mFar = 1000.0f;
    f32 mBlur = 0.0f;
    bool mDisp = false;
    u32 mMSAA = 0;

private:
    void updatePlane();
    void createTargets();
    void destroyTargets();
    void renderReflection(cDraw* draw);
    void blur(cDraw* draw, u32 width, u32 height);
    void writeBlurConstants(cDraw* draw, const f32 weights[9], u32 size);
    void drawSurface(cDraw* draw, const VxVector4 corners[4], nDraw::Texture* texture);

    UnitLink mParent;
    VxVector4 mWorldPos = {0.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 mPlane = {0.0f, 0.0f, 1.0f, 0.0f};
    u32 mNormalElement = 0;
    bool mHasNormal = false;
    cResource* mpRTTex = nullptr;
    nDraw::Texture* mpBlurTex = nullptr;
    nDraw::Texture* mpDepthTex = nullptr;
    bool mTargetsDirty = false;
};
