#pragma once
// The figures of the desert pitfall's board: the four playable characters
// and the boss's son, which share one base (walking between the column
// switch and the row switch, the jump onto a switch and the reactions), and
// the dice and the switches, which reuse the base for their model. Motions
// are numbers of each class's motion list; a motion that is not loaded
// counts as ended, so the figures' steps go on without their models. Frame
// thread only.

#include "engine/math/VxVector.h"
#include "engine/scene/UnitLink.h"
#include "game/common/uQelModel.h"

class cQelMiniGameSound;
class VxRandom;

class uQelMinigame4Character : public uQelModel {
    VX_DTI_DECLARE(uQelMinigame4Character)

public:
    static constexpr f32 kTurnStep = 0.19198622f;
    static constexpr f32 kWalkStep = 2.0f;
    enum Role : s32 {
        ROLE_IDLE,
        ROLE_TURN,
        ROLE_WALK,
        ROLE_TAKE_OFF,
        ROLE_AIR,
        ROLE_LANDING,
        ROLE_AFTER_LANDING,
        ROLE_WATCH,
        ROLE_HINT,
        ROLE_CHEER1,
        ROLE_CHEER2,
        ROLE_FAIR1,
        ROLE_FAIR2,
        ROLE_APPEAR,
        ROLE_LANDED,
        ROLE_JR_AFTER_LANDING,
        ROLE_STARTLED,
        ROLE_TAUNT,
        ROLE_FALL
    };
    // Walking states: leaving home to the corner, then to the row switch;
    // back to the corner, then home. A walk starts at its first state.
    enum Walk : s32 { WALK_NONE = 0, WALK_RETURN = 1, WALK_RETURN_HOME = 2, WALK_LEAVE = 3, WALK_TO_ROW = 4 };
    // The actions: the jump on the switch (turn, take-off, air, fall,
    // landing, turn back) and the reactions.
    enum Action : s32 {
        ACTION_NONE = 0,
        ACTION_JUMP = 1,
        ACTION_TURN = 2,
        ACTION_RISE = 3,
        ACTION_AIR = 4,
        ACTION_FALL = 5,
        ACTION_LANDING = 6,
        ACTION_AFTER_LANDING = 7,
        ACTION_TURN_BACK = 8,
        ACTION_HINT = 9,
        ACTION_CHEER = 10,
        ACTION_CHEER_END = 11,
        ACTION_FAIR = 12,
        ACTION_FAIR_END = 13,
        ACTION_POOR = 14,
        ACTION_POOR_END = 15,
    };

    uQelMinigame4Character() = default;
    ~uQelMinigame4Character() override = default;

    void move() override;

    void setPlaces(const VxVector4& home, const VxVector4& rowPlace, const VxVector4& corner);
    // Model and motion list by path; false when either is not loaded.
    bool loadModel(const char* modelPath, const char* motionPath);
    void setSound(cQelMiniGameSound* sound) { mpSound = sound; }
    void walk(s32 type);
    void jump();
    void playHint() { mAction = ACTION_HINT; }
    void playCheer() { mAction = ACTION_CHEER; }
    void playFairResult() { mAction = ACTION_FAIR; }
    void playPoorResult() { mAction = ACTION_POOR; }
    void playWatch() { playRole(ROLE_WATCH); }
    void returnHome();
    bool isIdle() const { return mAction == ACTION_NONE; }
    bool hasLanded() const { return mAction == ACTION_NONE || mAction >= ACTION_LANDING; }
    bool isWalking() const { return mMoveState != WALK_NONE; }
    bool isAtRowSwitch() const { return mPos.z == mRowPlace.z; }
    // The current motion has ended (or none is loaded).
    virtual bool isMotionEnd() const;

    s32 getKind() const { return mKind; }
    s32 getAction() const { return mAction; }
    s32 getMoveState() const { return mMoveState; }
    f32 getYaw() const { return mYaw; }
    s32 getCurrentMotion() const { return mCurrentMotion; }
    const VxVector4& getHome() const { return mHome; }
    const VxVector4& getRowPlace() const { return mRowPlace; }

    f32 mJumpSpeed = 0.0f;

protected:
    // The motion number of a role in this class's list.
    virtual s32 motionOf(s32 role) const;
    void playRole(s32 role);
    void setYaw(f32 yaw);
    void stepWalk();
    void stepAction();
    // A footstep: Selka's own sound, the others' shared one.
    void playFootstep();

    VxVector4 mHome{};
    VxVector4 mRowPlace{};
    VxVector4 mCorner{-86.0f, 30.0f, 85.0f, 0.0f};
    s32 mMoveState = WALK_NONE;
    s32 mAction = ACTION_NONE;
    cQelMiniGameSound* mpSound = nullptr;
    s32 mStepCount = 0;
    s32 mKind = -1;
    f32 mYaw = 0.0f;
    s32 mCurrentMotion = -1;
    bool mMotionPlaying = false;
};

// The four playable characters: their models and motion numbers.
#define QEL_MINIGAME4_CHARACTER(Class, Kind)                                                                           \
    class Class : public uQelMinigame4Character {                                                                      \
        VX_DTI_DECLARE(Class)                                                                                          \
                                                                                                                       \
    public:                                                                                                            \
        Class() { mKind = Kind; }                                                                                      \
        void startup() override;                                                                                       \
                                                                                                                       \
    protected:                                                                                                         \
        s32 motionOf(s32 role) const override;                                                                         \
    };
QEL_MINIGAME4_CHARACTER(uQelMinigame4Tobin, 0)
QEL_MINIGAME4_CHARACTER(uQelMinigame4Garvo, 1)
QEL_MINIGAME4_CHARACTER(uQelMinigame4Selka, 2)
QEL_MINIGAME4_CHARACTER(uQelMinigame4Rumbo, 3)
#undef QEL_MINIGAME4_CHARACTER

// The character of a kind (0-3), null for any other.
uQelMinigame4Character* createMinigame4Character(s32 kind);

// The boss's son: drops onto a tile from above, reacts to the switches and
// falls with his tile.
class uQelMinigame4DraskJr : public uQelMinigame4Character {
    VX_DTI_DECLARE(uQelMinigame4DraskJr)

public:
    static constexpr f32 kDropHeight = 100.0f;
    static constexpr f32 kPitDepth = -220.0f;

    uQelMinigame4DraskJr() = default;
    void startup() override;
    void move() override;

    void land(s32 tile, const VxVector4& position);
    void fall();
    void startle(u32 drawn);
    void taunt() { playRole(ROLE_TAUNT); }
    // The boss's son: dropping onto a tile, landing, settled; falling into
    // the pit, gone.
    enum JrState : s32 {
        JR_NONE = 0,
        JR_DROP = 1,
        JR_LANDED = 2,
        JR_AFTER_LANDING = 3,
        JR_SETTLED = 4,
        JR_FALL = 5,
        JR_GONE = 6
    };
    bool isSettled() const { return mJrState == JR_SETTLED; }
    bool hasArrived() const { return mJrState > JR_DROP; }
    s32 getJrState() const { return mJrState; }
    s32 getTile() const { return mTile; }

protected:
    s32 motionOf(s32 role) const override;

private:
    VxVector4 mLandPos{};
    f32 mFallSpeed = 0.0f;
    s32 mJrState = JR_NONE;
    s32 mTile = -1;
    s32 mStartled = 7;
};

// A die on one of the four places of a tile: falls onto its place, spins.
class uQelMinigame4Dice : public uQelMinigame4Character {
    VX_DTI_DECLARE(uQelMinigame4Dice)

public:
    explicit uQelMinigame4Dice(s32 kind = 0) : mDiceKind(kind) {}
    ~uQelMinigame4Dice() override;
    void startup() override;
    void move() override;

    void setPlace(s32 tile, s32 place, const VxVector4& position);
    void setEffect(cUnit* effect) { mEffect = effect; }
    s32 getDiceKind() const { return mDiceKind; }
    s32 getTile() const { return mTile; }
    s32 getPlace() const { return mPlace; }
    // Not placed yet, falling onto its place, standing there; getDiceState()
    // gives the number.
    enum eDiceState : s32 { DICE_UNPLACED = 0, DICE_FALLING = 1, DICE_STANDING = 2 };
    s32 getDiceState() const { return mDiceState; }
    const VxVector4& getTarget() const { return mTarget; }
    // The parts the model shows: every part for the ten-dice, else the
    // single die's faces of the kind.
    u32 getPartMask() const { return mDiceKind == 2 ? 0xFFFFFFFFu : mDiceKind == 1 ? 0x5u : 0x9u; }

private:
    s32 mTile = -1;
    s32 mPlace = 0;
    VxVector4 mTarget{};
    s32 mDiceKind;
    s32 mDiceState = DICE_UNPLACED;
    f32 mFallSpeed = 0.0f;
    UnitLink mEffect;
    f32 mSpin = 0.0f;
};

// A switch of a line: lit, unlit or blinking (15 frames each way).
class uQelMinigameSwitch : public uQelMinigame4Character {
    VX_DTI_DECLARE(uQelMinigameSwitch)

public:
    static constexpr s32 kBlinkFrames = 15;
    uQelMinigameSwitch() = default;
    void startup() override;
    void move() override;

    void startBlink();
    void setUnlit();
    void setLit();
    bool isLit() const { return mLit != 0; }
    bool isBlinking() const { return mBlinking != 0; }

private:
    void applyLit(bool on);
    u8 mBlinking = 0;
    s32 mBlinkCount = 0;
    u8 mLit = 1;
};
