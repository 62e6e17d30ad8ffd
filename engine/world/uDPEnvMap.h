#pragma once
// The dual-paraboloid environment map: every draw renders the upper and the
// lower hemisphere around a centre into two paraboloid maps, builds their
// mip chains and converts the pair into every face and level of the cube
// texture of a render-target texture resource.
//
// Moves in the unit move passes; draws on the thread of the draw context
// it is given, the nested hemisphere passes included.

#include "engine/math/VxVector.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/cUnit.h"

class cResource;
namespace nDraw {
class Scene;
class Texture;
}  // namespace nDraw

class uDPEnvMap : public cUnit {
    VX_DTI_DECLARE(uDPEnvMap)

public:
    static constexpr const char* kDefaultCube = "system\\texture\\KvEnvCube";
    // Shader-package keys: the conversion program and its block and inputs,
    // the hemisphere render parameters, the copy of the scene path (the
    // one-tap screen pass) and the cube quad format.
    static constexpr u32 kConvertTechnique = 0x7B31EF3Eu;
    static constexpr u32 OBJ_CONVERT_PARAMS = 3945;
    static constexpr u32 OBJ_PARABOLOID0 = 3946;
    static constexpr u32 OBJ_PARABOLOID1 = 3947;
    static constexpr u32 OBJ_RENDER_PARAMS = 3948;
    static constexpr u32 kMaps = 2;

    uDPEnvMap();
    ~uDPEnvMap() override;

    void registerProperties(VxPropertyList* list) override;
    void startup() override;
    void move() override;
    void movePassC() override;
    void draw(cDraw* draw) override;
    void shiftOrigin(const VxVector4& offset, const VxVector4& second) override;

    cResource* getCubeMap() const { return mpCubeMap; }
    void setCubeMap(cResource* const* resource);
    u32 getParaboloidMapSize() const { return mParaboloidMapSize; }
    // A new size rebuilds the maps and the scene.
    void setParaboloidMapSize(u32 size);
    bool getSceneEnable() const { return mSceneEnable; }
    void setSceneEnable(bool on);
    cUnit* getParent() const { return mParent.get(); }
    void setParent(cUnit* unit) { mParent = unit; }
    cUnit* getCamera() const { return mCamera.get(); }
    void setCamera(cUnit* unit) { mCamera = unit; }
    nDraw::Texture* getParaboloidMap(u32 i) const { return i < kMaps ? mpParaboloidMap[i] : nullptr; }
    nDraw::Scene* getScene() const { return mpScene; }
    const VxVector4& getRenderCenter() const { return mRenderCenter; }

    VxVector4 mCenterPos = {0.0f, 0.0f, 0.0f, 0.0f};
    f32 mNear = 1.0f;
    f32 mFar = 500000.0f;
    bool mFogEnable = false;
    u32 mMSAA = 0;
    u32 mParentNo = 0;

private:
    void createMaps();
    void createScene();
    void releaseMaps();
    void renderParaboloid(cDraw* draw, const VxVector4& direction, nDraw::Texture* map);
    void convertToCube(cDraw* draw);
    nDraw::Texture* getMapProperty(u32 i) const { return getParaboloidMap(i); }
    u32 getMapCountProperty() const { return kMaps; }

    UnitLink mParent;
    UnitLink mCamera;
    cResource* mpCubeMap = nullptr;
    nDraw::Texture* mpParaboloidMap[kMaps] = {};
    nDraw::Texture* mpTempMap = nullptr;
    nDraw::Texture* mpDepthStencil = nullptr;
    nDraw::Scene* mpScene = nullptr;
    u32 mParaboloidMapSize = 256;
    bool mSceneEnable = false;
    VxVector4 mRenderCenter = {0.0f, 0.0f, 0.0f, 0.0f};
};
