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
    // Walking states: 3 leaving home, 4 to the row switch, 1 back to the
    // corner, 2 home.
    enum Walk : s32 { WALK_RETURN = 1, WALK_LEAVE = 3 };

    uQelMinigame4Character() = default;
    ~uQelMinigame4Character() override = default;

    void move() override;

    void setPlaces(const VxVector4& home, const VxVector4& rowPlace, const VxVector4& corner);
    // Model and motion list by path; false when either is not loaded.
    bool loadModel(const char* modelPath, const char* motionPath);
    void setSound(cQelMiniGameSound* sound) { mpSound = sound; }
    void walk(s32 type);
    void jump();
    void playHint() { mAction = 9; }
    void playCheer() { mAction = 10; }
    void playFairResult() { mAction = 12; }
    void playPoorResult() { mAction = 14; }
    void playWatch() { playRole(ROLE_WATCH); }
    void returnHome();
    bool isIdle() const { return mAction == 0; }
    bool hasLanded() const { return mAction == 0 || mAction >= 6; }
    bool isWalking() const { return mMoveState != 0; }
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
    s32 mMoveState = 0;
    s32 mAction = 0;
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
    bool isSettled() const { return mJrState == 4; }
    bool hasArrived() const { return mJrState > 1; }
    s32 getJrState() const { return mJrState; }
    s32 getTile() const { return mTile; }

protected:
    s32 motionOf(s32 role) const override;

private:
    VxVector4 mLandPos{};
    f32 mFallSpeed = 0.0f;
    s32 mJrState = 0;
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
    s32 mDiceState = 0;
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
