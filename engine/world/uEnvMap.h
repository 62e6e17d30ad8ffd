#pragma once
// The cube environment map: keeps the cube texture of a render-target
// texture resource up to date. Around a centre it renders the scene into
// the six faces, builds the lower mip levels with a rotated blur whose
// sharpness halves from level to level, and can spread that work over the
// draws of a cycle, cross-fading between the cubes finished in the two
// cycles before (a ring of three cubes).
//
// Moves in the unit move passes; draws on the thread of the draw context
// it is given, the nested face passes included.

#include "engine/math/VxVector.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/cUnit.h"

class cResource;
namespace nDraw {
class Scene;
class Texture;
}  // namespace nDraw

class uEnvMap : public cUnit {
    VX_DTI_DECLARE(uEnvMap)

public:
    static constexpr const char* kDefaultCube = "system\\texture\\KvEnvCube";
    static constexpr const char* kFaceName = "CubeMapFace";
    // Shader-package keys: the copy (the screen pass with a one-tap
    // kernel), the cube blur and cross-fade
    // program (pass 0 blur, pass 1 cross-fade), its quad format, parameter
    // block and cube inputs.
    static constexpr u32 kCopyTechnique = 0x316ADA8Bu;
    static constexpr u32 OBJ_COPY_KERNEL = 510;
    static constexpr u32 OBJ_COPY_VARIANT = 1196, kCopyVariant = 1893, kCopyVariantKey = 0xF83FF765u;
    static constexpr u32 kCubeTechnique = 0x6A2C1F3Du;
    static constexpr u32 kCubeFormat = 0x1D4C603Bu;
    static constexpr u32 OBJ_COPY_SOURCE = 790;
    static constexpr u32 OBJ_CUBE_PARAMS = 3942;
    static constexpr u32 OBJ_CUBE_SOURCE = 3943;
    static constexpr u32 OBJ_CUBE_NEWER = 3944;
    static constexpr u32 kRingSize = 3;

    // The work of one draw: faces to render and levels to blur.
    struct Plan {
        u32 faces;
        u32 levels;
    };

    uEnvMap();
    ~uEnvMap() override;

    void registerProperties(VxPropertyList* list) override;
    void startup() override;
    void move() override;
    void movePassC() override;
    void draw(cDraw* draw) override;
    void shiftOrigin(const VxVector4& offset, const VxVector4& second) override;

    // ---- Property accessors ----
    cResource* getCubeMap() const { return mpCubeMap; }
    // A new resource rebuilds every owned texture from its width and level
    // count, restarts the cycle and rebuilds the scene.
    void setCubeMap(cResource* const* resource);
    u32 getUpdateInterval() const { return mUpdateInterval; }
    // 0 is stored as 1; restarts the cycle.
    void setUpdateInterval(u32 n);
    bool getTimeSharedRendering() const { return mTimeSharedRendering; }
    void setTimeSharedRendering(bool on);
    bool getSceneEnable() const { return mSceneEnable; }
    void setSceneEnable(bool on);
    cUnit* getParent() const { return mParent.get(); }
    void setParent(cUnit* unit) { mParent = unit; }
    nDraw::Texture* getCubeMapFace() const { return mpCubeMapFace; }
    nDraw::Texture* getCubeMapSource(u32 i) const { return i < kRingSize ? mpCubeMapSource[i] : nullptr; }
    u32 getCubeMapSourceCount() const { return kRingSize; }
    nDraw::Scene* getScene() const { return mpScene; }

    // ---- Cycle state (for the draw and for tests) ----
    // The faces and levels this draw takes on, from the cycle's progress.
    Plan planWork(u32 levelCount) const;
    u32 getCycle() const { return mCycle; }
    u32 getFrameCounter() const { return mFrameCounter; }
    u32 getFramesPerCycle() const { return mFramesPerCycle; }
    u32 getFacesDone() const { return mFacesDone; }
    u32 getLevelsDone() const { return mLevelsDone; }
    const VxVector4& getRenderCenter() const { return mRenderCenter; }
    // Face f's quad: four vertices (top left, top right, bottom left,
    // bottom right) of clip x, y and the corner's cube direction.
    static void faceQuad(u32 face, f32 out[20]);
    // The blur spread for a lobe power (the power taken as at least 1).
    static f32 blurSpread(f32 power);

    VxVector4 mCenterPos = {0.0f, 0.0f, 0.0f, 0.0f};
    bool mCameraTarget = true;
    f32 mNear = 1.0f;
    f32 mFar = 500000.0f;
    u32 mBkColor = 0xFF000000u;
    bool mFogEnable = false;
    u32 mMSAA = 2;
    u32 mParentNo = 0;
    f32 mCubicBlurPow = 4096.0f;

private:
    void applyInterval(u32 n);
    void createScene();
    void destroyTextures();
    void latchCenter(const cDraw* draw);
    nDraw::Texture* workTarget() const;
    nDraw::Texture* result() const;
    void renderFace(cDraw* draw, u32 face, nDraw::Texture* target);
    void blurLevel(cDraw* draw, u32 level, f32 power, nDraw::Texture* target);
    void crossFade(cDraw* draw);
    void drawFaceQuad(cDraw* draw, u32 face);
    void copyInto(cDraw* draw, nDraw::Texture* target, u32 view, u32 size, nDraw::Texture* source);
    nDraw::Texture* getSourceProperty(u32 i) const { return getCubeMapSource(i); }
    u32 getSourceCountProperty() const { return kRingSize; }

    UnitLink mParent;
    cResource* mpCubeMap = nullptr;
    nDraw::Texture* mpCubeMapFace = nullptr;
    nDraw::Texture* mpCubeMapSource[kRingSize] = {};
    nDraw::Texture* mpFaceDepth = nullptr;
    nDraw::Scene* mpScene = nullptr;
    bool mTimeSharedRendering = false;
    bool mSceneEnable = false;
    u32 mUpdateInterval = 1;
    VxVector4 mRenderCenter = {0.0f, 0.0f, 0.0f, 0.0f};
    bool mStereoLatch = false;
    u32 mFramesPerCycle = 1;
    u32 mFrameCounter = 0;
    u32 mCycleHold = 0;
    u32 mCycle = 0;
    u32 mFacesDone = 0;
    u32 mLevelsDone = 0;
    bool mRelatchCenter = true;
};
