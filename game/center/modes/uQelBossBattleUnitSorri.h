#pragma once
// The boss of the boss battle on the center display: a long creature, a
// head and eight body segments, walking round the stage's circle. It comes
// in at the start, reacts to every hit (a hit effect, a short swell of its
// body and the loss of segments as its life drops), turns into its rage
// form at half life, and at the end either collapses (life 0) or runs away.
//
// Frame thread only.

#include "game/center/modes/uQelBossBattleUnitBase.h"

class uQelBossBattleUnitSorri : public uQelBossBattleUnitBase {
    VX_DTI_DECLARE(uQelBossBattleUnitSorri)

public:
    enum Action : s32 {
        A_STAND,
        A_WALK,
        A_HIT,
        A_RAGE,
        A_STAND_RAGE,
        A_WALK_RAGE,
        A_HIT_RAGE,
        A_LEAVE,
        A_DEFEAT,
        A_ENTRANCE
    };
    static constexpr s32 kSegments = 8;

    explicit uQelBossBattleUnitSorri(bool direction = false);
    ~uQelBossBattleUnitSorri() override;

    void startup() override;
    void move() override;
    void kill() override;
    f32 getTailOffset() const override;
    f32 getTailAngle() const override;

    void setAction(s32 n) { mRequestedAction = n; }
    void startRage();
    void defeat();
    void leave();
    void setChainFinish(bool on) { mChainFinish = on ? 1 : 0; }
    bool isIdle() const { return mAction == A_STAND || mAction == A_STAND_RAGE; }
    void onHit(u32 level);
    // Segments kept at a life: 8 from 19 up, 7 from 13, 6 from 7, 5 from 1, 4 at 0.
    static s32 segmentsForLife(u32 life);

    struct Part {
        f32 mRadius = 0.0f;
        f32 mPrevRadius = 0.0f;
        f32 mAngle = 0.0f;
        f32 mPrevAngle = 0.0f;
        f32 mTilt = 0.0f;
    };

    s32 mPose = -1;
    UnitLink mHead;
    UnitLink mSegment[kSegments];
    rEffectList* mpEffectList[7] = {};
    UnitLink mHeadEffect;
    UnitLink mSegmentEffect[kSegments];
    UnitLink mHitEffect;
    UnitLink mRageAura;
    f32 mLeaveRadius = 0.0f;
    f32 mLeaveAngle = 0.0f;
    f32 mHeadTilt = 0.0f;
    f32 mSegmentOffset = 7.7463884f;
    f32 mSegmentSpacing = 10.129893f;
    s32 mPartsOut = 0;
    Part mPart[kSegments];
    f32 mSwellFrame = 0.0f;
    f32 mSwell = 1.0f;
    f32 mDefeatWait = 0.0f;
    f32 mLastStepFrame = 0.0f;
    s32 mLeaveVoice = 0;
    // The boss's last lines as it leaves.
    enum class LeaveVoice : s32 { Idle, WaitOpening, WaitLowLife, Farewell, WaitFarewell };
    LeaveVoice mLeaveVoiceState = LeaveVoice::Idle;
    s32 mSegmentCount = kSegments;
    s32 mLossWait = 0;
    u8 mChainFinish = 1;
    s32 mSegmentTarget = kSegments;
    enum Look : s32 { LOOK_NORMAL, LOOK_RAGE, LOOK_GONE };
    s32 mLook = LOOK_NORMAL;

private:
    // The phases of the actions that run in steps (in mActionPhase, which
    // every action starts at kPhaseStart).
    enum : s32 {
        kPhaseStart = 0,
        kPhaseDone = 10,
        kDigestLoseSegment = 1,
        kDigestWaitSegmentGone = 2,
        kEntranceCircle = 1,
        kEntranceParts = 2,
        kDefeatFall = 1,
        kDefeatWaitEffect = 2,
        kLeaveWaitVoices = 1,
    };
    void enterAction(s32 action) override;
    void step();
    void pose(s32 m, bool force);
    void stand(s32 m);
    void look(Look l);
    bool digest();
    void placePart(cUnit* model, f32 angle, f32 radius, f32 f, f32 tilt);
    void placeBody();
    f32 bodyAngle(s32 k) const;
    s32 headMotionFrame() const { return static_cast<s32>(getMotionFrame(mHead.get())); }
    // The effect of list `list` on the head and on every segment.
    void effectOnAll(s32 list);
    // Kills the effects and the models.
    void killParts();
    void stepEntrance();
    void stepDefeat();
    void stepLeave();
    void runLeaveVoice();
    void playVoice(s32 n);
    bool isVoiceDone(s32 n) const;

    cResource* mpModelRes[3] = {};
    cResource* mpMotionRes[2] = {};
};
