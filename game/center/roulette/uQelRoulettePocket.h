#pragma once
// One of the eighteen pocket models of the center's roulette: it turns with
// the wheel, shows its kind through two groups of model parts (the standing
// kind, group A, and the kind it is changing to, group B), rises, sinks and
// spins in place, and plays its change, ball-in, revival and jump motions.
// A motion the model's motion list does not hold counts as ended at once,
// so the pocket's states also run without its resources.
//
// The roulette creates, moves and kills the pockets. Frame thread only.

#include "engine/model/uModel.h"
#include "engine/scene/UnitLink.h"

class rEffectList;

class uQelRoulettePocket : public uModel {
    VX_DTI_DECLARE(uQelRoulettePocket)

public:
    enum Move : s32 { MOVE_STILL = 0, MOVE_RISING = 1, MOVE_SINKING = 2, MOVE_SPINNING = 3 };
    enum Motion : s32 {
        MOT_REST = 0,
        MOT_CHANGE = 1,
        MOT_BALL_IN = 3,
        MOT_PANEL = 4,
        MOT_JUMP_HIGH = 5,
        MOT_JUMP = 6,
        MOT_BIG = 7,
        MOT_BALL_IN_2 = 8
    };
    static constexpr f32 kMaxLift = 15.0f;
    static constexpr f32 kDepth = 1500.0f;
    // The model's number parts: pocket i's number is part kNumberPart + i.
    static constexpr u32 kNumberPart = 20, kNumbers = 18;

    uQelRoulettePocket();
    ~uQelRoulettePocket() override;

    void startup() override;
    void move() override;
    // The end of the change motion: the kind shows in group A too, then the
    // rest motion.
    virtual void onChangeEnd();

    void setEffectLists(rEffectList* l0, rEffectList* l1, rEffectList* l2, rEffectList* l3);
    void setPanelEffectList(rEffectList* l4) { mpEffectList[4] = l4; }
    void setKindNow(s32 kind);
    void setKind(s32 kind, bool force);
    void playBallIn(bool second);
    bool isBallInEnd() const;
    void replayRest();
    void playRevive(bool effect);
    void playJump(bool high) { playMotion(high ? MOT_JUMP_HIGH : MOT_JUMP); }
    void playRest() { playMotion(MOT_REST); }
    void playEmergencyPanel();
    void raise() { mMove = MOVE_RISING; }
    void lower() { mMove = MOVE_SINKING; }
    void startSpin(bool forward);
    void makeBossPocket();
    // The boss's attack-point notice with the count of the pocket's kind
    // (counts of the kinds 0-3 in the order of the common block: count 1,
    // 0, 2, 3); kind 5 shows their sum, other kinds no notice.
    void showAttackPoint(u32 index, const u32 (&counts)[4]);
    void removeAttackPoint();
    void showRecovery();
    // The screen angle of the notices over the pocket, in degrees.
    f32 noticeAngle() const;
    void setVisible(bool on);
    void setBig(bool on) { mBig = on; }
    // All of the parts mask cleared but parts 0, 8 and 17.
    void resetPartsMask();
    // Shows the number of pocket `index` (0-17) and no other; any other
    // index shows none. The start-up shows the number of the pocket's base
    // angle.
    void setNumber(u32 index);

    bool isStill() const { return mMove == MOVE_STILL; }
    bool isBossPocket() const { return mKind == 4; }
    bool isKind5() const { return mKind == 5; }
    bool isChanging() const { return mMotion == MOT_CHANGE || mMotion == 2; }
    bool isBurstEnd() const { return mBurst.get() == nullptr; }
    bool isNotInMotion7() const { return mMotion != MOT_BIG; }
    s32 getKind() const { return mKind; }
    s32 getMotionNo() const { return mMotion; }
    bool isMotionEnd() const;

    // The part bit of a kind in group A (B = A + 9); 0 for other kinds.
    static u32 partOfKind(s32 kind);

    f32 mBaseAngle = 0.0f;
    f32 mWheelAngle = 0.0f;
    f32 mLift = 0.0f;
    f32 mSpinAngle = 0.0f;
    f32 mSpinSpeed = 3.0f;
    f32 mHeight = 0.0f;
    bool mBig = false;
    s32 mMove = MOVE_STILL;
    s32 mKind = -1;
    UnitLink mRecovery;
    UnitLink mAttackPoint;
    UnitLink mBurst;
    UnitLink mKindEffect;
    UnitLink mPanel;
    rEffectList* mpEffectList[5] = {};

private:
    void playMotion(s32 motion, bool blend = true);
    void setGroup(u32 first, s32 kind);
    cUnit* startEffect(u32 list);
    void killKindEffect();

    s32 mMotion = MOT_REST;
    u32 mMotionFrames = 0;
};
