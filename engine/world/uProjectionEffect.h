#pragma once
// An effect unit whose effect, besides being drawn normally, can be
// rendered from a virtual orthographic camera into a render-target texture
// that an owned projection texture unit then projects onto the scene. The
// same view (position, direction, up, size, near, far) drives the render
// and the projector. The owned projector is on no move line and is drawn
// only from this unit's draw. Settings and passes on the frame thread; draw
// on a recording thread.

#include "engine/effect/uEffect.h"

class uProjectionTexture;
namespace nDraw {
class Texture;
}

class uProjectionEffect : public uEffect {
    VX_DTI_DECLARE(uProjectionEffect)

public:
    static constexpr u32 kMipFunction = 0xE8A143ECu;

    uProjectionEffect();
    // Deletes the projector and drops both textures.
    ~uProjectionEffect() override;

    void registerProperties(VxPropertyList* list) override;
    // The effect's middle pass, then the computed view position.
    void movePassC() override;
    void draw(cDraw* draw) override;
    // The effect rendered into mpRTTexture from the view, and its mip chain.
    void renderToTexture(cDraw* draw);

    uProjectionTexture* getProjector() const { return mpProjector; }
    nDraw::Texture* getWorkTexture() const { return mpWorkTexture; }

    // The property accessors: each setter stores its field and forwards it
    // to the projector when there is one.
    bool getDrawEffect() const { return mDrawEffect; }
    void setDrawEffect(bool v) { mDrawEffect = v; }
    bool getDrawProjection() const { return mDrawProjection; }
    void setDrawProjection(bool v) { mDrawProjection = v; }
    bool getCalcViewPos() const { return mCalcViewPos; }
    void setCalcViewPos(bool v) { mCalcViewPos = v; }
    f32 getViewDirDist() const { return mViewDirDist; }
    void setViewDirDist(f32 v) { mViewDirDist = v; }
    const VxVector4& getViewOfs() const { return mViewOfs; }
    void setViewOfs(const VxVector4& v) { mViewOfs = vxVector(v.x, v.y, v.z); }
    f32 getViewWidth() const { return mViewWidth; }
    void setViewWidth(f32 v);
    f32 getViewHeight() const { return mViewHeight; }
    void setViewHeight(f32 v);
    f32 getViewNear() const { return mViewNear; }
    void setViewNear(f32 v);
    f32 getViewFar() const { return mViewFar; }
    void setViewFar(f32 v);
    cResource* getRTTexture() const { return mpRTTexture; }
    void setRTTexture(cResource* texture);
    void setRTTextureProperty(cResource* const* texture) { setRTTexture(texture ? *texture : nullptr); }
    const VxVector4& getViewPos() const { return mViewPos; }
    // Moves the projector only while mCalcViewPos is off.
    void setViewPos(const VxVector4& v);
    const VxVector4& getViewDir() const { return mViewDir; }
    // Normalised unless shorter than 1.1920929e-7 (then stored as given).
    void setViewDir(const VxVector4& v);
    const VxVector4& getViewUpVec() const { return mViewUpVec; }
    void setViewUpVec(const VxVector4& v);
    bool getProjectionTexture() const { return mpProjector != nullptr; }
    // True makes the projector (once) with the current settings; false
    // deletes it.
    void setProjectionTexture(bool on);
    u32 getDrawPass() const { return mDrawPass; }
    void setDrawPass(u32 v);
    u32 getBlendMode() const { return mBlendMode; }
    void setBlendMode(u32 v);
    u32 getProjectionMode() const { return mProjectionMode; }
    void setProjectionMode(u32 v);
    const VxVector4& getColor() const { return mColor; }
    void setColor(const VxVector4& v);
    f32 getFov() const { return mFov; }
    void setFov(f32 v);
    f32 getAspectRatio() const { return mAspectRatio; }
    void setAspectRatio(f32 v);
    f32 getUVWrap() const { return mUVWrap; }
    void setUVWrap(f32 v);
    f32 getFadeInEnd() const { return mFadeInEnd; }
    void setFadeInEnd(f32 v);
    f32 getFadeOutStart() const { return mFadeOutStart; }
    void setFadeOutStart(f32 v);

private:
    void releaseTextures();

    VxVector4 mViewPos{0.0f, 1000.0f, 0.0f, 0.0f};
    VxVector4 mViewOfs{0.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 mViewDir{0.0f, -0.5f, 0.5f, 0.0f};
    VxVector4 mViewUpVec{0.0f, 1.0f, 0.0f, 0.0f};
    f32 mViewWidth = 1000.0f;
    f32 mViewHeight = 1000.0f;
    f32 mViewNear = 10.0f;
    f32 mViewFar = 10000.0f;
    cResource* mpRTTexture = nullptr;
    nDraw::Texture* mpWorkTexture = nullptr;
    f32 mViewDirDist = 0.0f;
    bool mDrawEffect = true;
    bool mDrawProjection = true;
    bool mCalcViewPos = false;
    u8 mDrawPass = 22;
    u8 mBlendMode = 0;
    u8 mProjectionMode = 0;
    uProjectionTexture* mpProjector = nullptr;
    f32 mFov = 45.0f;
    f32 mAspectRatio = 1.0f;
    f32 mUVWrap = 1.0f;
    VxVector4 mColor{1.0f, 1.0f, 1.0f, 1.0f};
    f32 mFadeInEnd = 100.0f;
    f32 mFadeOutStart = 9900.0f;
};
