#pragma once
// An angler of minigame 3: casts, waits, strikes, reels in, reacts to the
// catch and shows its spot's level icon. The four characters differ only
// in their files, joints and motion numbers. States: 0 standing after bet
// time, 1 turning to the water, 2 casting and waiting, 3 strike (waiting
// for the bite), 4 reel start, 5 reeling, 6 hooked, 7 holding until the
// catch is complete, 8 reaction, 9 resting, 10 back to waiting, 11 missed,
// 12 turning back. Frame thread only.

#include "engine/scene/UnitLink.h"
#include "game/satellite/minigames/uQelMiniGame3Model.h"

class rGUI;
class uQelMiniGame3Rod;

class uQelMiniGame3Angler : public uQelMiniGame3Model {
    VX_DTI_DECLARE(uQelMiniGame3Angler)

public:
    enum Action {
        A_HIGH,
        A_HIGH_FOLLOW,
        A_IDLE,
        A_REEL,
        A_REEL_LOOP,
        A_CAST,
        A_WAIT,
        A_STRIKE,
        A_TENSION,
        A_TURN,
        A_CATCH,
        A_CATCH_FOLLOW,
        A_UNUSED_1,
        A_UNUSED_2,
        A_MISS,
        A_MISS_FOLLOW,
        ACTIONS
    };
    // What a character is made of.
    struct Character {
        s32 mNumber;
        const char* mModel;
        const char* mMotionList;
        s32 mHandJoint;
        s32 mAltHandJoint;
        s32 mHeadJoint;
        s32 mNameMessage;
        s32 mMotion[ACTIONS];
    };
    enum State : s32 {
        S_STANDING,
        S_TURNING,
        S_WAITING,
        S_STRIKE,
        S_REEL_START,
        S_REELING,
        S_HOOKED,
        S_HOLDING,
        S_REACTION,
        S_RESTING,
        S_BACK,
        S_MISSED,
        S_TURNING_BACK
    };
    // Where the level icon of each spot stands.
    static const f32 kIconPos[4][2];

    uQelMiniGame3Angler() = default;
    ~uQelMiniGame3Angler() override;

    void startup() override;
    void move() override;

    virtual const Character& character() const;
    bool isCharacter(s32 n) const { return character().mNumber == n; }
    s32 handJoint() const { return character().mHandJoint; }
    s32 altHandJoint() const { return character().mAltHandJoint; }
    s32 headJoint() const { return character().mHeadJoint; }
    s32 nameMessage() const { return character().mNameMessage; }
    s32 motionOf(Action a) const { return character().mMotion[a]; }

    void onRequest(s32 request, s32 chosen);
    bool catchDone(s32 grade);
    void showLevel(s32 kind, s32 count);
    void setHoldTime(f32 s) { mHoldTime = seconds(s); }
    void setIconLayout(rGUI* layout);
    bool isBusy() const { return !(mState == S_RESTING && mTimer <= 0.0f); }
    void detachAndTurnBack();
    void goHome() { mPos = mHome; }
    void setRodLevel(s32 level);
    void closeIcon();
    void lowReaction();
    void middleReaction();
    void highReaction();
    void missReaction();
    // The game tells the angler that its spot's shadows are ready.
    void stopWaiting() { mWaitBite = 0; }
    bool isWaitingForBite() const { return mWaitBite != 0; }
    bool isHooked() const { return mHooked != 0; }
    // Kills the icon, the rod's effects and the sweat effect.
    void releaseUnits();

    void setRod(uQelMiniGame3Rod* rod);
    uQelMiniGame3Rod* getRod() const;
    cUnit* getIcon() const { return mIcon.get(); }
    s32 getState() const { return mState; }
    s32 getAction() const { return mAction; }
    f32 getTimer() const { return mTimer; }
    s32 getLevel() const;
    bool isSweatShown() const;

    VxVector4 mHome{};
    s32 mSpot = 0;
    f32 mBaseAngle = 0.0f;
    f32 mAngle = 0.0f;

protected:
    void stepState();
    void turnTowards(f32 to);
    void setYaw(f32 degrees);
    void showSweat(bool on);
    void rodLetGo();

    s32 mState = S_STANDING;
    s32 mAction = 0;
    s32 mLevelKind = 0;
    s32 mLevelCount = 0;
    f32 mTimer = 0.0f;
    f32 mHoldTime = 100.0f;
    f32 mTurn = 0.0f;
    f32 mTurnRate = 1.0f / 30.0f;
    u8 mHooked = 0;
    u8 mWaitBite = 0;
    u8 mMiss = 0;
    u8 mGaveUp = 0;
    UnitLink mIcon;
    UnitLink mRod;
    rGUI* mpIconLayout = nullptr;
    UnitLink mSweat;
};

class uQelMiniGame3Tobin : public uQelMiniGame3Angler {
    VX_DTI_DECLARE(uQelMiniGame3Tobin)

public:
    const Character& character() const override;
};

class uQelMiniGame3Garvo : public uQelMiniGame3Angler {
    VX_DTI_DECLARE(uQelMiniGame3Garvo)

public:
    const Character& character() const override;
};

class uQelMiniGame3Selka : public uQelMiniGame3Angler {
    VX_DTI_DECLARE(uQelMiniGame3Selka)

public:
    const Character& character() const override;
};

class uQelMiniGame3Rumbo : public uQelMiniGame3Angler {
    VX_DTI_DECLARE(uQelMiniGame3Rumbo)

public:
    const Character& character() const override;
};
