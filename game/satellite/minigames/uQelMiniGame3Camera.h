#pragma once
// Minigame 3's view camera: a default view, a close view per fishing spot,
// a wide view and a further view; it glides between views in a set time
// and can give a short vertical shake. Frame thread only.

#include "engine/scene/uFreeCamera.h"

class uQelMiniGame3Camera : public uFreeCamera {
    VX_DTI_DECLARE(uQelMiniGame3Camera)

public:
    static constexpr u32 kFishViews = 5;

    uQelMiniGame3Camera();
    ~uQelMiniGame3Camera() override;

    void registerProperties(VxPropertyList* list) override;
    void startup() override;
    void move() override;

    // A request of the game: 8 prepares the chosen spot's view (applied
    // when the spot bites), any other but 0 goes back to the default view.
    void onRequest(s32 request, s32 chosen);
    // Glides to the view asked for in m_uiZoomNo (nothing when applied).
    void applyZoom();
    void shake();
    bool isZooming() const { return mZooming != 0; }
    bool isShaking() const { return mShaking != 0; }
    u32 getAppliedView() const { return mApplied; }

    VxVector4 mDefaultPos{};
    VxVector4 mDefaultTarget{};
    VxVector4 mFromPos{}, mFromTarget{}, mToPos{}, mToTarget{};
    VxVector4 m_TreasurePos{20.0f, 15.0f, 0.0f, 0.0f};
    VxVector4 m_TreasureTarget{-230.0f, -15.0f, 0.0f, 0.0f};
    VxVector4 m_aFishPosArray[kFishViews];
    VxVector4 m_aFishTargetArray[kFishViews];
    u32 m_uiZoomNo = 0;
    f32 m_fZoomSec = 0.45f;

private:
    u32 mApplied = 0;
    f32 mProgress = 0.0f;
    f32 mRate = 2.2222223f;
    f32 mFactor = 1.0f / 60.0f;
    u8 mZooming = 0;
    u8 mShaking = 0;
    s32 mShakeSteps = 0;
    f32 mShakeTimer = 0.0f;
    bool mShakeEvent = false;
};
