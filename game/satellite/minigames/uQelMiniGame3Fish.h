#pragma once
// Minigame 3's fish units: launched from a spot's float, they fly to the
// angler's footing, land once and report it. A Fint (plain, big or giant)
// bounces once and slides away under the water; a die bounces and stacks
// up on the dice of the same catch. Durations are in frame-delta units.
// Frame thread only.

#include "engine/scene/UnitLink.h"
#include "game/common/uQelModel.h"

class rEffectList;

class uQelMiniGame3FishBase : public uQelModel {
    VX_DTI_DECLARE(uQelMiniGame3FishBase)

public:
    uQelMiniGame3FishBase() = default;
    ~uQelMiniGame3FishBase() override;

    void startup() override;

    // Each take answers true once, for the first query after the event.
    virtual bool isLanded() const { return mLanded != 0; }
    virtual bool takeLandedPlain() { return false; }
    virtual bool takeLandedBig() { return false; }
    virtual bool takeLandedGiant() { return false; }
    virtual bool takeLandedDie() { return false; }
    virtual bool takeFirstBounce() { return false; }
    virtual void dropAttachedEffect() { mAttached = nullptr; }

    // The lists are held with a reference each.
    void setEffects(rEffectList* hit, rEffectList* trail);
    bool isShown() const { return (getFlags() & FLAG_DISPLAY) != 0; }

    VxVector4 mHome{};
    VxVector4 mTarget{};
    f32 mVelocityY = 0.0f;
    f32 mDelay = 0.0f;
    u8 mLanded = 0;
    u8 mLandedEvent = 0;
    s32 mSize = 0;
    s32 mStackIndex = 0;
    s32 mShowCountdown = 3;
    u32 mDrawMode = 0;

protected:
    // The shared aim of Fint and dice: off to the side of the footing, low
    // under the water, turned to the player.
    void aim();
    // Rises and falls; false while the launch waits.
    bool fly();
    void flyAcross();
    void stepShow();
    void spawnHit(f32 height);
    void unitVectorToTarget(f32 length);
    static f32 frameRate();

    rEffectList* mpHit = nullptr;
    rEffectList* mpTrail = nullptr;
    UnitLink mTrailUnit;
    UnitLink mAttached;
    VxVector4 mSlide{};
    // The flight: across to the target, then (a fish) bounced once, or (a die)
    // sliding after it landed, until it settles on its face.
    enum class Phase : u8 { Flying, Bounced, Sliding, Settled };
    Phase mPhase = Phase::Flying;
    f32 mElapsed = 0.0f;
    s32 mSettle = 0;
    u8 mOnce = 0;
};

class uQelMiniGame3FishFint : public uQelMiniGame3FishBase {
    VX_DTI_DECLARE(uQelMiniGame3FishFint)

public:
    uQelMiniGame3FishFint() = default;
    ~uQelMiniGame3FishFint() override;
    void startup() override;
    void move() override;
    bool takeLandedPlain() override { return take(0); }
    bool takeLandedBig() override { return take(1); }
    bool takeLandedGiant() override { return take(2); }
    bool takeFirstBounce() override;

private:
    bool take(s32 size);
};

class uQelMiniGame3FishDice : public uQelMiniGame3FishBase {
    VX_DTI_DECLARE(uQelMiniGame3FishDice)

public:
    uQelMiniGame3FishDice() = default;
    ~uQelMiniGame3FishDice() override;
    void startup() override;
    void move() override;
    bool takeLandedDie() override;
    void dropAttachedEffect() override;
    // Where a die of the stack index comes to rest.
    static f32 restHeight(s32 stackIndex) { return static_cast<f32>(stackIndex) * 8.6f + 4.3f; }
};
