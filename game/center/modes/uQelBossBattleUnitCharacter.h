#pragma once
// One of the four player characters of the boss battle on the center
// display (0 Tobin, 1 Garvo, 2 Selka, 3 Rumbo). The mode gives it actions
// (stand, walk behind its leader, attack, victory, miss reaction, entrance,
// spread) and waits for its done bit. Its attack is where the boss loses
// life: the character writes the new life into the common block and tells
// the boss and the screen layer about the hit.
//
// Frame thread only.

#include "game/center/modes/uQelBossBattleUnitBase.h"

class cQelBossBattleCenterUI;
class uQelBossBattleUnitSorri;
class rModel;
class rMotionList;

class uQelBossBattleUnitCharacter : public uQelBossBattleUnitBase {
    VX_DTI_DECLARE(uQelBossBattleUnitCharacter)

public:
    enum Action : s32 { A_STAND, A_WALK, A_ATTACK, A_VICTORY, A_MISS, A_ENTRANCE, A_SPREAD };

    uQelBossBattleUnitCharacter(s32 index = 0, uQelBossBattleUnitSorri* boss = nullptr,
                                uQelBossBattleUnitBase* leader = nullptr, cQelBossBattleCenterUI* ui = nullptr,
                                bool direction = false);
    ~uQelBossBattleUnitCharacter() override;

    void startup() override;
    void move() override;
    void kill() override;

    void setAction(s32 action, bool chain, u32 level, u32 total);
    void setVictory();
    void setMissReaction();
    // The motion number of a column (0-12) for this character.
    s32 motionOf(s32 column) const;
    cUnit* getModel() const { return mModel.get(); }

    s32 mIndex;
    s32 mMotion = -1;
    UnitLink mModel;
    uQelBossBattleUnitSorri* mpBoss;
    uQelBossBattleUnitBase* mpLeader;
    cQelBossBattleCenterUI* mpUi;
    f32 mVelocity = 0.0f;
    s32 mWait = 0;
    f32 mAttackStart = 0.0f;
    f32 mAttackOffset = 0.0f;
    f32 mStepTarget = 0.0f;
    f32 mTailTarget = 0.0f;
    s32 mStepFrames = 0;
    f32 mMotionSpeed = 0.9f;
    u8 mAttacking = 0;
    u8 mLevel = 0;
    u8 mTotal = 0;
    f32 mTilt = 90.0f;
    u8 mFaceCamera = 0;
    u8 mCounting = 0;
    s32 mCountWait = 0;
    s32 mCountNo = 0;
    f32 mHitAngle = 0.0f;

private:
    // The phases of the actions that run in steps (in mActionPhase, which
    // every action starts at kPhaseStart).
    enum : s32 {
        kPhaseStart = 0,
        kPhaseDone = 10,
        // the entrance: the jump in (kPhaseStart rising, kEntranceFall), the
        // landing motion, then following the one in front
        kEntranceFall = 1,
        kEntranceLanded = 2,
        kEntranceFollow = 3,
        // the attack: to the boss, the jump, the strike, the hit, and back
        kAttackJump = 1,
        kAttackStrike = 2,
        kAttackWaitStrike = 3,
        kAttackHit = 4,
        kAttackJumpBack = 5,
        kAttackWalkBack = 6,
        kAttackWaitHitShown = 7,
        // a reaction: two motions one after the other
        kReactionSecond = 1,
    };
    void enterAction(s32 action) override;
    void step();
    void column(s32 c);
    void footstep(s32 every);
    void follow();
    void jump();
    bool approach(f32 target, f32 step);
    void stepAttack();
    void stepReaction(s32 first, s32 second);
    void stepEntrance();
    void hit();
    void countHits();
    void placeModel();
    void landingSe() { playSe(mIndex == 2 ? 38 : 37); }

    rModel* mpModelRes = nullptr;
    rMotionList* mpMotionRes = nullptr;
};

// The scene effect that goes with a shown hit number 1-4 (-1 above).
s32 qelBossHitSe(s32 number);
