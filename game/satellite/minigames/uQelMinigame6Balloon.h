#pragma once
// The balloons of minigame 6 and the icon that a popped balloon sends on
// its way. A balloon drifts left and wraps back to the right of its row
// (a kept one reappears there after it was popped), pops with its hit
// effect, shrinks away, and tells the game its kind: -1 an empty place,
// 0 a character balloon (gold without a character), 1 fever, 2 Mystro,
// 3 rainbow, 4 Barbo, 5 dice. Models are looked up, never loaded; one that
// is missing leaves the balloon undrawn. Frame thread only.

#include "engine/math/VxVector.h"
#include "engine/model/uModel.h"
#include "engine/scene/UnitLink.h"

class rEffectList;

class uQelMinigame6Balloon : public uModel {
    VX_DTI_DECLARE(uQelMinigame6Balloon)

public:
    enum Kind : s32 {
        KIND_NONE = -1,
        KIND_CHARA = 0,
        KIND_FEVER = 1,
        KIND_MYSTRO = 2,
        KIND_RAINBOW = 3,
        KIND_BARBO = 4,
        KIND_DICE = 5
    };
    static constexpr f32 kWrapLeft = -150.0f;
    static constexpr f32 kSpacing = 20.0f;
    // The collision radius when the model gives none.
    static constexpr f32 kRadius = 10.0f;

    uQelMinigame6Balloon() = default;
    ~uQelMinigame6Balloon() override;

    void startup() override;
    void move() override;

    virtual s32 getCharacter() const { return -1; }
    virtual s32 getKind() const { return KIND_NONE; }
    virtual s32 getMotion() const { return 0; }
    f32 getRadius() const;

    enum eMoveState : s32 { MOVE_STILL = 0, MOVE_DRIFT = 1, MOVE_SHRINK = 2 };
    void startDrift(s32 wrapCount) {
        mMoveState = MOVE_DRIFT;
        mWrapCount = wrapCount;
    }
    void hide();
    // Plays the hit effect, hides the balloon; one not kept is killed.
    void pop();
    void shrink() { mMoveState = MOVE_SHRINK; }
    bool isPopped() const { return mPopped; }
    bool isVisible() const { return !mPopped && getDraw(); }
    bool hasWrapped() const { return mWrapped; }

    s32 mMoveState = MOVE_STILL;
    s32 mWrapCount = 0;
    rEffectList* mpHitEffect = nullptr;
    bool mPopped = false;
    bool mKeep = false;
    f32 mSpeed = 0.75f;
    bool mWrapped = false;

protected:
    virtual const char* getModelPath() const { return nullptr; }
    virtual const char* getMotionPath() const { return "st\\mini\\mini6\\mot\\balloon\\balloon"; }
    // The per-kind step before the common one.
    virtual void moveKind() {}
    // Shows the model parts of the balloon's look.
    virtual void applyParts() {}
    void showParts(u64 parts);
};

class uQelMinigame6CharaBalloon : public uQelMinigame6Balloon {
    VX_DTI_DECLARE(uQelMinigame6CharaBalloon)

public:
    void startup() override;
    s32 getCharacter() const override { return mCharacter; }
    s32 getKind() const override { return KIND_CHARA; }
    void setGold() {
        mCharacter = -1;
        mScale = {0.75f, 0.75f, 0.75f, 0.0f};
        applyParts();
    }
    bool isGold() const { return mCharacter == -1; }
    // A character is drawn when the balloon starts (unless it is gold).
    s32 mCharacter = 0;
    s32 mFrameCount = 0;

protected:
    const char* getModelPath() const override { return "st\\mini\\mini6\\mod\\balloon\\char\\balloon_char"; }
    void moveKind() override;
    void applyParts() override;
};

class uQelMinigame6FeverBalloon : public uQelMinigame6Balloon {
    VX_DTI_DECLARE(uQelMinigame6FeverBalloon)

public:
    s32 getKind() const override { return KIND_FEVER; }
    s32 getMotion() const override { return 1; }
    void setColour(s32 colour) {
        mColour = colour;
        applyParts();
    }
    s32 mColour = 0;
    s32 mFrameCount = 0;

protected:
    const char* getModelPath() const override { return "st\\mini\\mini6\\mod\\balloon\\gold\\balloon_gold"; }
    void moveKind() override;
    void applyParts() override;
};

class uQelMinigame6MystroBalloon : public uQelMinigame6Balloon {
    VX_DTI_DECLARE(uQelMinigame6MystroBalloon)

public:
    s32 getKind() const override { return KIND_MYSTRO; }
    s32 getMotion() const override { return 2; }

protected:
    const char* getModelPath() const override { return "st\\mini\\mini6\\mod\\balloon\\mystro\\balloon_mystro"; }
};

class uQelMinigame6RainbowBalloon : public uQelMinigame6Balloon {
    VX_DTI_DECLARE(uQelMinigame6RainbowBalloon)

public:
    s32 getKind() const override { return KIND_RAINBOW; }
    s32 getMotion() const override { return 3; }

protected:
    const char* getModelPath() const override { return "st\\mini\\mini6\\mod\\balloon\\rainbow\\balloon_rainbow"; }
};

class uQelMinigame6BarboBalloon : public uQelMinigame6Balloon {
    VX_DTI_DECLARE(uQelMinigame6BarboBalloon)

public:
    s32 getKind() const override { return KIND_BARBO; }
    s32 getMotion() const override { return 4; }

protected:
    const char* getModelPath() const override { return "st\\mini\\mini6\\mod\\balloon\\barbo\\balloon_barbo"; }
};

class uQelMinigame6DiceBalloon : public uQelMinigame6Balloon {
    VX_DTI_DECLARE(uQelMinigame6DiceBalloon)

public:
    ~uQelMinigame6DiceBalloon() override;
    void startup() override;
    s32 getKind() const override { return KIND_DICE; }
    VxVector4 mRotation{35.0f, 0.0f, 0.0f, 0.0f};
    UnitLink mEffect;

protected:
    const char* getModelPath() const override { return "chr\\obj\\dice01\\mod\\dice01"; }
    const char* getMotionPath() const override { return "chr\\obj\\dice01\\mot\\dice01"; }
    void moveKind() override;
    void applyParts() override { showParts(0x9u); }
};

// The icon of a popped balloon: flies from the balloon to a character
// (values 1-4) or to a fever stock slot (5-9) in 20 frames.
class uQelMinigame6Icon : public uModel {
    VX_DTI_DECLARE(uQelMinigame6Icon)

public:
    uQelMinigame6Icon() = default;
    ~uQelMinigame6Icon() override;
    void startup() override;
    void move() override;

    void setValue(s32 value) { mValue = value; }
    s32 getValue() const { return mValue; }
    // Waiting at the balloon, flying, arrived.
    enum class Flight : u8 { Waiting, Flying, Arrived };
    void startFlight() { mFlight = Flight::Flying; }
    bool hasArrived() const { return mFlight == Flight::Arrived; }
    // The model part of the icon's value.
    static u32 partOf(s32 value);

    VxVector4 mStart{};
    VxVector4 mTarget{};
    s32 mValue = 0;
    f32 mProgress = 0.0f;
    Flight mFlight = Flight::Waiting;
    UnitLink mTrail;
};
