#pragma once
// The boss of the jackpot event on the center, standing on the jackpot
// stage: it laughs at the players, hits the stage wall between the chances
// (a piece breaks off), winces when a pocket lights, grows to a giant for
// the final attack and falls at the failed end. The stage sets an action;
// the boss plays its motions, sounds, scale and position frame by frame
// and falls back to another action by itself.
//
// Its actions are the Action values (the numbers its property shows).
// Frame thread only.

#include "engine/scene/UnitLink.h"
#include "game/center/modes/uQelJpCharaBase.h"

class cQelSoundCenter;
class rEffectList;

class uQelJpCenterGrumm : public uQelJpCharaBase {
    VX_DTI_DECLARE(uQelJpCenterGrumm)

public:
    // The boss's actions, kept in m_eActionState.
    enum Action : s32 {
        kActionNone = 0,
        kActionIdleSmall = 1,  // idle after shrinking
        kActionWallHit = 2,
        kActionShrink = 3,
        kActionLaugh = 4,  // the idle laugh
        kActionHurt = 5,
        kActionFall = 6,
        kActionFinal = 7,  // jump and grow
        kActionBig = 8,  // the big form
    };

    uQelJpCenterGrumm();
    ~uQelJpCenterGrumm() override;
    void registerProperties(VxPropertyList* list) override;
    void startup() override;
    void move() override;
    void kill() override;

    // False when the action refuses the change.
    bool setActionState(s32 n);
    void setTarget(s32 piece);
    bool isInAction(s32 n) const { return m_eActionState == n; }
    bool isCollapsePoint() const { return mCollapsePoint; }
    void setSound(cQelSoundCenter* sound) { mpSound = sound; }

    s32 m_eActionState = 0;
    s32 m_iActionStep = 0;
    f32 mFacing = 0.0f;
    f32 mGrowTime = 0.0f;
    bool m_bHugeEnd = false;
    bool m_bGameStart = false;
    bool m_bChangeBig = false;
    bool m_bAirWhoop = false;
    bool m_bLaughPause = false;
    bool mCollapsePoint = false;
    s32 mTargetPiece = 1;
    rEffectList* mpHitEffectList = nullptr;
    f32 mIdleTime = 0.0f;
    UnitLink mHitEffect;
    UnitLink mCompanion;

private:
    void se(s32 n);
    void stopSe(s32 n);
    void scaleAll(f32 s) { mScale = VxVector4{s, s, s, 0.0f}; }
    void step();
    void stepWallHit(f32 delta);
    void stepFinal(f32 delta);
    void stepBig(f32 delta);
    cQelSoundCenter* mpSound = nullptr;
};
