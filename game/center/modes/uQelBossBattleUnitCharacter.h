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
