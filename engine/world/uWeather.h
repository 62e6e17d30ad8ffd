#pragma once
// One sky and four cloud controls in one unit, driving the scene's
// sunlight: every frame it moves the sky, feeds each control the sun
// direction and the sun and ambient colours at the control's height, moves
// the controls, and sets the directional and hemisphere lights it owns
// from the sky's colours. Frame thread (unit passes).

#include "engine/scene/UnitLink.h"
#include "engine/world/uCloudControl.h"
#include "engine/world/uSky.h"

class uInfiniteLight;
class uHemiSphereLight;

class uWeather : public cUnit {
    VX_DTI_DECLARE(uWeather)

public:
    static constexpr u32 kControls = 4;

    uWeather();
    ~uWeather() override;

    void registerProperties(VxPropertyList* list) override;
    // Creates the lights, starts the sky and the controls.
    void startup() override;
    void move() override;
    // The sky's passes (the controls draw nothing).
    void draw(cDraw* draw) override;

    u32 getLightUnitLine() const { return mLightUnitLine; }
    // Stores the line; after startup, replaces both lights by new ones on it.
    void setLightUnitLine(u32 line);

    uSky& getSky() { return mSky; }
    uCloudControl* getCloudUnit(u32 i) { return i < kControls ? &mControls[i] : nullptr; }
    u32 getCloudUnitCount() const { return kControls; }
    uInfiniteLight* getInfiniteLight() const;
    uHemiSphereLight* getHemiSphereLight() const;
    bool isStartupPending() const { return mStartupPending; }

    // The packed colour word of an ambient colour: bytes truncated, not
    // clamped (only the low 8 bits of each kept), alpha 255.
    static u32 packAmbient(const VxVector4& c);

    f32 mInfiniteLightScale = 1.0f;
    f32 mHemiSphereLightScale = 1.0f;
    f32 mCloudSunColorScale = 1.0f;
    f32 mCloudAmbientColorScale = 1.0f;

private:
    void createLights();
    void killLights();
    uSky* getSkyProperty() { return &mSky; }

    uSky mSky{uSky::kDepthMapSide, uSky::kDepthMapSide};
    uCloudControl mControls[kControls];
    UnitLink mInfiniteLight;
    UnitLink mHemiSphereLight;
    u32 mLightUnitLine = 8;
    bool mStartupPending = true;
};
