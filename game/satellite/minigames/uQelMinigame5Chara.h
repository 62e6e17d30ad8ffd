#pragma once
// The party of minigame 5: four character models (Tobin, Garvo, Selka,
// Rumbo), each in front of one door of the room the party stands in. A
// character runs a small action machine: walk through the chosen door,
// walk to a shut or trapped door and react, move to a new door after a
// shuffle, the dice pose, give up. The manager makes the four and gives
// them their commands; the escape field decides. Without a model a
// character still walks (its motions count as ended at once). Frame thread
// only.

#include "engine/core/VxObject.h"
#include "engine/scene/UnitLink.h"
#include "game/common/uQelModel.h"

class cQelMiniGameSound;

class uQelMinigame5Chara : public uQelModel {
    VX_DTI_DECLARE(uQelMinigame5Chara)

public:
    enum {
        ACTION_IDLE = 0,
        ACTION_THROUGH = 2,
        ACTION_DOOR = 3,
        ACTION_SHUFFLE = 5,
        ACTION_DICE = 6,
        ACTION_GIVE_UP = 8,
        ACTION_GIVEN_UP = 9
    };
    enum { KIND_PASS = 0, KIND_STOP = 1, KIND_GOAL = 2, KIND_MECHA = 3 };
    static constexpr f32 kSpeed = 4.5f;
    static constexpr f32 kRoomLength = 280.0f;

    explicit uQelMinigame5Chara(s32 charaKind = 0);
    ~uQelMinigame5Chara() override;

    void startup() override;
    void move() override;
    // The motion number of a motion kind in this character's list (any
    // kind not in the table gives the stand motion).
    virtual u32 getMotionNo(s32 kind) const;

    void setAction(s32 action);
    // The door point of a shuffle and its door.
    void setTarget(const VxVector4& pos, s32 door);
    // The walk towards the chosen door point (set for every character by
    // the manager).
    void setWalkTarget(const VxVector4& point, s32 door, s32 kind, s32 roomSteps);
    // True once the character has covered its room step (with no room
    // steps: half of its way).
    bool isAtStep() const;
    void countStep() { --mRoomSteps; }
    void setFootsteps(bool on);
    bool isIdle() const { return mAction == ACTION_IDLE || mAction == ACTION_GIVEN_UP; }
    // One frame of the current action (run by move after the model's step).
    void stepAction();
    void setSound(cQelMiniGameSound* sound) { mpSound = sound; }
    // The footstep sound: 507 for Selka, 506 for the others.
    s32 getFootstepSound() const { return mCharaKind == 2 ? 507 : 506; }
    void playMotionKind(s32 kind);
    bool isMotionEnded();
    void face(f32 angleY);
    void facePoint(f32 x, f32 z);
    void addPassEffect(u32 view, u64 group);
    void clearPassEffect();

    s32 mAction = ACTION_IDLE;
    // The steps of an action: every action starts at ACTION_START; walking
    // through a door, reacting at one, the dice and giving up, and the
    // shuffle, each with its own names (tests read the number).
    enum eActionStep : s32 {
        ACTION_START = 0,
        THROUGH_WAIT = 0,
        THROUGH_TO_DOOR = 1,
        THROUGH_DOOR = 2,
        THROUGH_BACK = 3,
        THROUGH_ON = 4,
        DOOR_START = 0,
        DOOR_WALK = 1,
        DOOR_REACT = 2,
        DOOR_BACK = 3,
        MOTION_START = 0,
        MOTION_PLAYING = 1,
        SHUFFLE_START = 0,
        SHUFFLE_MOVING = 1,
    };
    s32 mActionStep = ACTION_START;
    s32 mCounter = 0;
    VxVector4 mStartPos = {};
    VxVector4 mTargetPos = {};
    VxVector4 mShuffleTarget = {};
    f32 mFinalZ = 0.0f;
    s32 mDoor = 0;
    s32 mTargetDoor = 0;
    s32 mTimer = 0;
    s32 mRoomSteps = 0;
    s32 mStepLength = -1;
    s32 mDoorKind = 0;
    u8 mUnused = 0;
    s32 mStartDelay = 0;
    u8 mbMoving = 0;
    UnitLink mPassEffect;
    s32 mCharaKind = 0;
    f32 mSpeed = kSpeed;
    cQelMiniGameSound* mpSound = nullptr;
    VxVector4 mThroughOffset = {};
    f32 mFacing = 0.0f;
    s32 mMotionKind = -1;
    u8 mFootsteps = 0;

private:
    f32 distanceTo(f32 x, f32 y, f32 z) const;
    // One step of mSpeed along the facing; true on arrival (within the
    // reach, or once the point lies behind the walker so that it cannot
    // walk past it for good).
    bool walkTo(f32 x, f32 y, f32 z, f32 reach);
    void snapTo(f32 x, f32 y, f32 z);
    void stepThrough();
    void stepDoor();
    void stepShuffle();
};

class uQelMinigame5Tobin : public uQelMinigame5Chara {
    VX_DTI_DECLARE(uQelMinigame5Tobin)

public:
    uQelMinigame5Tobin() : uQelMinigame5Chara(0) {}
};

class uQelMinigame5Garvo : public uQelMinigame5Chara {
    VX_DTI_DECLARE(uQelMinigame5Garvo)

public:
    uQelMinigame5Garvo() : uQelMinigame5Chara(1) {}
};

class uQelMinigame5Selka : public uQelMinigame5Chara {
    VX_DTI_DECLARE(uQelMinigame5Selka)

public:
    uQelMinigame5Selka() : uQelMinigame5Chara(2) {}
};

class uQelMinigame5Rumbo : public uQelMinigame5Chara {
    VX_DTI_DECLARE(uQelMinigame5Rumbo)

public:
    uQelMinigame5Rumbo() : uQelMinigame5Chara(3) {}
};

// The four characters of the party, index 0 Tobin, 1 Garvo, 2 Selka, 3
// Rumbo.
class cQelMinigame5CharaManager : public VxObject {
    VX_DTI_DECLARE(cQelMinigame5CharaManager)

public:
    cQelMinigame5CharaManager(s32 station = 0, s32 unitIndex = 0) : mStation(station), mUnitIndex(unitIndex) {}
    ~cQelMinigame5CharaManager() override;
    cQelMinigame5CharaManager(const cQelMinigame5CharaManager&) = delete;
    cQelMinigame5CharaManager& operator=(const cQelMinigame5CharaManager&) = delete;

    // Makes the four characters, each at the point of its door.
    void place(const s32 (&doorOfChara)[4], const VxVector4 (&doorPoints)[4]);
    void setSound(cQelMiniGameSound* sound);
    void setActionAll(s32 action);
    void setTargets(const VxVector4& point, s32 door, const s32 (&doorOfChara)[4], s32 kind, s32 roomSteps);
    bool isAllIdle() const;
    void resetStepCounters();
    void addPassEffect();
    void clearPassEffect();
    void setVisible(bool on);
    uQelMinigame5Chara* get(s32 i) const;

    s32 mStation;
    s32 mUnitIndex;
    UnitLink mChara[4];
};
