#pragma once
// The haze filter: one screen pass over the scene colour that lays a
// scrolling 3D noise over it within a depth band and a height band. The
// haze's source is the scene depth or a texture (inverted on request); the
// noise offset drifts like the noise fog's and follows the camera.
//
// move runs on the unit's move line, draw in the unit manager's draw pass
// with the thread's context.

#include "engine/postfx/uNoiseFogFilter.h"
#include "engine/scene/uFilter.h"

class uHazeFilter : public uFilter {
    VX_DTI_DECLARE(uHazeFilter)

public:
    static constexpr u32 kScreenPassTechnique = 0x316ADA8Bu;
    static constexpr u32 OBJ_INPUT_A = 790, OBJ_INPUT_B = 792, OBJ_INPUT_C = 811, OBJ_NOISE = 793;
    static constexpr u32 OBJ_PASS_VARIANT = 1196, OBJ_PARAM = 677, OBJ_BLEND = 371;

    uHazeFilter();
    ~uHazeFilter() override;

    void registerProperties(VxPropertyList* list) override;
    void move() override;
    void draw(cDraw* draw) override;

    uNoiseFogFilter::Drift mDrift;
    f32 mSpeed = 0.005f;
    f32 mNoiseTexScale = 1.0f;
    f32 mMoveScale = 0.0f;
    f32 mHazeScale = 0.05f;
    cResource* mpVolumeNoiseTexture = nullptr;
    cResource* mpHazeSrc = nullptr;
    bool mInvSrc = false;
    bool mSrcZ = false;
    f32 mDepthStart = 1000.0f;
    f32 mDepthEnd = 30000.0f;
    f32 mHeightStart = 100.0f;
    f32 mHeightEnd = 0.0f;
};
