#pragma once
// Spawns cloud units in a ring or a rotated rectangle, at a steady rate
// between Start and Stop or a batch on Preset, and is the shared
// environment of its clouds: wind, scale, draw distance, and the sun
// direction and colours they are shaded with (fed by the weather unit when
// embedded there). Frame thread (unit passes).

#include "engine/math/VxVector.h"
#include "engine/scene/cUnit.h"

class cResource;
class rCloud;
class uCloud;

class uCloudControl : public cUnit {
    VX_DTI_DECLARE(uCloudControl)

public:
    static constexpr u32 kShapes = 4;

    uCloudControl();
    ~uCloudControl() override;

    void registerProperties(VxPropertyList* list) override;
    // Timed spawning while running.
    void move() override;
    void shiftOrigin(const VxVector4& offset, const VxVector4& second) override;

    // "Start", "Stop" and "Preset".
    void start();
    void stop();
    void preset();
    // Places the cloud in the region, turns it and gives it a shape.
    void spawnCloud(uCloud* cloud);

    VxVector4 getCenter() const { return {mCenter.x, mCenter.y, mCenter.z, 0.0f}; }
    void setSunDirection(const VxVector4& v) { mSunDirection = {v.x, v.y, v.z, 0.0f}; }
    void setSunColor(const VxVector4& v) { mSunColor = {v.x, v.y, v.z, 0.0f}; }
    void setAmbientColor(u32 rgba) { mAmbientColor = rgba; }
    bool isRunning() const { return mRunning; }
    f32 getSpawnTimer() const { return mSpawnTimer; }
    // Takes a reference to a shape for entry i (null clears it).
    void setShape(u32 i, rCloud* cloud);
    rCloud* getShape(u32 i) const;

    u32 mMode = 0;  // 0 ring, otherwise rectangle
    VxVector4 mCenter{0.0f, 200000.0f, 0.0f, 0.0f};
    f32 mInnerRadius = 0.0f;
    f32 mOuterRadius = 2000000.0f;
    f32 mAxis0 = 2000000.0f;
    f32 mAxis1 = 2000000.0f;
    f32 mAxisAngle = 0.0f;
    f32 mThickness = 50000.0f;
    f32 mScale = 1.0f;
    f32 mFreq = 10.0f;  // seconds between spawns
    VxVector4 mWind{0.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 mSunDirection{0.0f, 1.0f, 0.0f, 0.0f};
    VxVector4 mSunColor{1.0f, 1.0f, 1.0f, 0.0f};
    u32 mAmbientColor = 0xFF000000u;
    f32 mAppearanceRatio[kShapes] = {1.0f, 1.0f, 1.0f, 1.0f};
    u32 mCloudLine = 10;
    f32 mPlaybackSpeed = 1.0f;
    f32 mFar = 1000000.0f;
    u32 mPresetNum = 100;
    u32 mPresetSkip = 1000;

private:
    // A new cloud of this control, placed and shaped; null when allocation fails.
    uCloud* newCloud();

    cResource* mpResourceArray[kShapes] = {};
    bool mRunning = false;
    f32 mSpawnTimer = 0.0f;
};
