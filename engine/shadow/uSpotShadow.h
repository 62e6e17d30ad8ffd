#pragma once
// The shadows of local lights: a spot shadow renders one perspective view
// along the light's cone, a point shadow the six faces of a cube around the
// light. Both can follow their light unit and be managed by the shadow
// system, which ranks them, lends them maps and queries the light volume
// they embed. The move on the unit's move line; the draw in the draw pass.

#include "engine/scene/uShadow.h"
#include "engine/shadow/cLightVolume.h"

class uSpotShadow : public uShadow {
    VX_DTI_DECLARE(uSpotShadow)

public:
    // Registers with the shadow system; leaves it when gone.
    uSpotShadow();
    ~uSpotShadow() override;
    void registerProperties(VxPropertyList* list) override;
    // Follows the target spot light and rebuilds the light volume.
    void movePassB() override;
    // Draws the occlusion query of a managed shadow.
    void draw(cDraw* draw) override;
    // The sphere through the apex and the rim of the cone.
    bool getBoundingSphere(VxVector4* sphere) override;
    const cLightVolumeShape* getVolumeShape() const override { return mManagedType ? &mVolume : nullptr; }

    VxVector4 mLightPos = {0.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 mLightDir = {0.0f, 0.0f, 1.0f, 0.0f};
    f32 mLightCone = 45.0f;
    f32 mLightSpread = 15.0f;
    f32 mNearClipDistance = 16.0f;

private:
    cLightVolumeCone mVolume;
};

class uPointShadow : public uShadow {
    VX_DTI_DECLARE(uPointShadow)

public:
    uPointShadow();
    ~uPointShadow() override;
    void registerProperties(VxPropertyList* list) override;
    // Follows the target point light and rebuilds the light volume.
    void movePassB() override;
    void draw(cDraw* draw) override;
    // The light's reach.
    bool getBoundingSphere(VxVector4* sphere) override;
    const cLightVolumeShape* getVolumeShape() const override { return mManagedType ? &mVolume : nullptr; }

    VxVector4 mLightPos = {0.0f, 0.0f, 0.0f, 0.0f};
    f32 mShadowDistanceBias = 0.0f;
    f32 mNearClipDistance = 16.0f;

private:
    cLightVolumeSphere mVolume;
};
