#pragma once
// Minigame 3's fish shadows under a spot: plain Fint shadows that wander
// or circle (one with an item look), and the giant shadow that bobs at a
// spot or passes through the scene. When told to bite they dive. States:
// 0 wander, 1 and 2 circle, 3 still, 4 bob, 5 pass, 6 bite. Frame thread
// only.

#include "engine/scene/UnitLink.h"
#include "game/common/uQelModel.h"

class uQelMiniGame3ShadowFish : public uQelModel {
    VX_DTI_DECLARE(uQelMiniGame3ShadowFish)

public:
    uQelMiniGame3ShadowFish() = default;
    ~uQelMiniGame3ShadowFish() override;

    void startup() override;
    virtual void setAngle(f32 degrees) { (void)degrees; }
    virtual bool isReady() const { return true; }

    // The 4096-step sine of the shadows' movement (cosine a quarter ahead).
    static f32 tableSin(f32 radians);
    static f32 tableCos(f32 radians);

    // How a shadow moves: one Fint wanders, two or three circle, the item
    // Fint, the giant waiting and turning, and the dive of a caught one.
    enum eState : s32 {
        STATE_WANDER = 0,
        STATE_CIRCLE_TWO = 1,
        STATE_CIRCLE_THREE = 2,
        STATE_ITEM = 3,
        STATE_GIANT_WAIT = 4,
        STATE_GIANT_TURN = 5,
        STATE_DIVE = 6,
    };
    s32 mState = STATE_WANDER;
    VxVector4 mCentre{};
    s32 mShowCountdown = 3;
    u32 mDrawMode = 0;

protected:
    void stepShow();
};

class uQelMiniGame3ShadowFint : public uQelMiniGame3ShadowFish {
    VX_DTI_DECLARE(uQelMiniGame3ShadowFint)

public:
    uQelMiniGame3ShadowFint() = default;
    ~uQelMiniGame3ShadowFint() override;
    void startup() override;
    void move() override;
    void setAngle(f32 degrees) override { mAngle = degrees; }

    f32 mAngle = 0.0f;
    f32 mArriveDistance = 0.04f;
    f32 mElapsed = 0.0f;
    VxVector4 mWanderTarget{};
    u8 mItem = 0;

private:
    f32 mStartScale = 0.8f;
    UnitLink mItemEffect;
};

class uQelMiniGame3ShadowBigFint : public uQelMiniGame3ShadowFish {
    VX_DTI_DECLARE(uQelMiniGame3ShadowBigFint)

public:
    uQelMiniGame3ShadowBigFint();
    ~uQelMiniGame3ShadowBigFint() override;
    void startup() override;
    void move() override;
    // The passing shadow heads along the base heading; the argument is not
    // used.
    void setAngle(f32) override { mBaseHeading = -90.0f; }
    // At a spot: dived to its depth; passing: gone past the scene's edge.
    bool isReady() const override;

    f32 mBaseHeading = 0.0f;
    f32 mHeading = 0.0f;
    f32 mHeadingLimit = 0.0f;
    f32 mHeadingRate = -0.1f;
    // Crossing the screen, or the giant's wait below the surface until it dives.
    enum class Phase : u8 { Crossing, Giant };
    Phase mPhase = Phase::Crossing;
    u8 mRising = 0;
};
