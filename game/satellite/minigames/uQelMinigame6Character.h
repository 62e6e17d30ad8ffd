#pragma once
// The four characters of minigame 6, one per lane: they jump to pop the
// balloons above them, fall back, leave and come back, take a hurt fall
// from a Barbo balloon in fever time and strike the final pose of a game.
// Motions are numbers of each character's list; one that is not loaded
// counts as ended. Frame thread only.

#include "engine/math/VxVector.h"
#include "game/common/uQelModel.h"

class uQelMinigame6Character : public uQelModel {
    VX_DTI_DECLARE(uQelMinigame6Character)

public:
    enum State : s32 {
        STATE_IDLE = 0,
        STATE_RISING = 1,
        STATE_FALLING = 2,
        STATE_LANDED = 3,
        STATE_LEAVING = 4,
        STATE_BACK = 5,
        STATE_HURT = 6,
        STATE_HURT_FALLING = 7,
        STATE_POSE0 = 9,
        STATE_POSE0_HOLD = 10,
        STATE_POSE1 = 11,
        STATE_POSE1_HOLD = 12,
        STATE_POSE1_END = 13,
        STATE_POSE2 = 14,
        STATE_POSE2_HOLD = 15,
        STATE_POSE2_END = 16
    };
    enum Role : s32 {
        ROLE_LEAVE,
        ROLE_RETURN,
        ROLE_IDLE,
        ROLE_JUMP,
        ROLE_IDLE_A,
        ROLE_IDLE_B,
        ROLE_FALL,
        ROLE_LANDING,
        ROLE_SELECTED,
        ROLE_HURT,
        ROLE_HURT_FALL,
        ROLE_HURT_LANDING,
        ROLE_POSE,
        ROLE_POSE_HOLD,
        ROLE_MIDDLE_A,
        ROLE_MIDDLE_B,
        ROLE_WIN_A,
        ROLE_WIN_B
    };
    static constexpr f32 kJumpSpeed = 12.0f;
    static constexpr f32 kGravity = 0.9f;
    static constexpr s32 kPoseFrames = 15;
    // The collision radius when the model gives none.
    static constexpr f32 kRadius = 10.0f;

    uQelMinigame6Character() = default;
    void move() override;

    void jump();
    void hurt(bool flag);
    void setPose(s32 pose);
    void playIdle() { playRole(ROLE_IDLE); }
    void playSelected() { playRole(ROLE_SELECTED); }
    void playFeverEnd() { playRole(ROLE_IDLE_A); }
    bool isSelectedMotion() const { return mCurrentMotion == motionOf(ROLE_SELECTED); }
    VxVector4 getCollisionCentre() const;
    f32 getRadius() const;
    // The current motion has ended (or none is loaded).
    virtual bool isMotionEnd() const;

    s32 getState() const { return mActionState; }
    bool isInAir() const { return mActionState == STATE_RISING || mActionState == STATE_FALLING; }
    bool isHurt() const { return mHurt; }
    s32 getCurrentMotion() const { return mCurrentMotion; }
    s32 getCharacterNumber() const { return mNumber; }
    // The motion number of a role in this character's list.
    virtual s32 motionOf(s32 role) const;

    f32 mVelocity = 0.0f;
    f32 mHomeX = 0.0f;
    s32 mPoseCount = 0;

protected:
    bool loadModel(const char* modelPath, const char* motionPath);
    void playRole(s32 role);
    void fallStep(s32 landingRole, s32 next);

    s32 mActionState = STATE_IDLE;
    bool mHurt = false;
    s32 mNumber = 1;
    s32 mCurrentMotion = -1;
    bool mMotionPlaying = false;
};

#define QEL_MINIGAME6_CHARACTER(Class, Number)                                                                         \
    class Class : public uQelMinigame6Character {                                                                      \
        VX_DTI_DECLARE(Class)                                                                                          \
                                                                                                                       \
    public:                                                                                                            \
        Class() { mNumber = Number; }                                                                                  \
        void startup() override;                                                                                       \
        s32 motionOf(s32 role) const override;                                                                         \
    };
QEL_MINIGAME6_CHARACTER(uQelMinigame6Tobin, 0)
QEL_MINIGAME6_CHARACTER(uQelMinigame6Garvo, 1)
QEL_MINIGAME6_CHARACTER(uQelMinigame6Selka, 2)
QEL_MINIGAME6_CHARACTER(uQelMinigame6Rumbo, 3)
#undef QEL_MINIGAME6_CHARACTER

// The character of a number (0-3), null for any other.
uQelMinigame6Character* createMinigame6Character(s32 number);
