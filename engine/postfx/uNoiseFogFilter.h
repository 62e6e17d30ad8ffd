#pragma once
// The noise fog filter: a parameter unit that carries noise fog settings
// and animates the offset of its 3D noise every frame (the drift along
// mDirection, plus the camera's motion since the last drawn frame, wrapped
// within -1..1). The haze and volume-noise filters animate theirs the same
// way. It draws nothing of its own. Frame thread.

#include "engine/math/VxVector.h"
#include "engine/scene/uFilter.h"

class cResource;
namespace nDraw {
class Texture;
}

class uNoiseFogFilter : public uFilter {
    VX_DTI_DECLARE(uNoiseFogFilter)

public:
    static constexpr const char* kVolumeNoisePath = "system\\filter\\VolumeNoise_LIN";

    // The noise offset and the eye positions it follows.
    struct Drift {
        VxVector4 mUVWOffset = {0.0f, 0.0f, 0.0f, 0.0f};
        VxVector4 mDirection = {0.0f, 0.0f, 1.0f, 0.0f};
        VxVector4 mPrevEye = {0.0f, 0.0f, 0.0f, 0.0f};
        VxVector4 mEye = {0.0f, 0.0f, 0.0f, 0.0f};
        // One frame's step over dt.
        void advance(f32 speed, f32 moveScale, f32 dt);
    };

    uNoiseFogFilter();
    ~uNoiseFogFilter() override;

    void registerProperties(VxPropertyList* list) override;
    void move() override;

    // The noise texture resource (one reference), null when it cannot be
    // had; its device texture.
    static cResource* loadVolumeNoise();
    static nDraw::Texture* deviceTexture(cResource* resource);

    VxVector4 mColor = {1.0f, 1.0f, 1.0f, 1.0f};
    Drift mDrift;
    f32 mSpeed = 0.001f;
    f32 mTexScale = 0.4f;
    f32 mBias = 0.0f;
    f32 mMoveScale = 1.0f;
    f32 mDepthStart = 1000.0f;
    f32 mDepthEnd = 30000.0f;
    f32 mHeightStart = 100.0f;
    f32 mHeightEnd = 0.0f;
    cResource* mpVolumeNoiseTexture = nullptr;
};
