#pragma once
// The premium game's six station characters on the center display: each
// throws when its station shoots; its hit comes at a fixed frame of the
// throw and it returns to its idle motion when the throw has played out.
// Without its model a throw still passes its hit frame. Frame thread only.

#include "game/common/uQelModel.h"

class uQelPremiumCenterChara : public uQelModel {
    VX_DTI_DECLARE(uQelPremiumCenterChara)

public:
    enum Phase : s32 { PHASE_NONE = 0, PHASE_THROWING = 1, PHASE_DONE = 2 };

    void startup() override;
    void move() override;

    virtual s32 getIdleMotion() const = 0;
    virtual s32 getActionMotion() const { return 71; }
    virtual s32 getHitFrame() const { return 22; }

    void startAction();
    bool isActive() const { return mActive != 0; }
    bool isActionDone() const { return mPhase == PHASE_DONE; }
    bool isHitFrame() const { return mFrameCount == getHitFrame(); }
    void resetAction() {
        mActive = 0;
        mPhase = PHASE_NONE;
    }

    s32 mActive = 0;
    s32 mPhase = PHASE_NONE;
    s32 mFrameCount = 0;
    f32 mStandHeight = 75.0f;

protected:
    uQelPremiumCenterChara() = default;
    virtual const char* modelPath() const = 0;
    virtual const char* motionPath() const = 0;
};

#define QEL_PREMIUM_CHARA(Class, Name, Idle)                                                                           \
    class Class : public uQelPremiumCenterChara {                                                                      \
        VX_DTI_DECLARE(Class)                                                                                          \
                                                                                                                       \
    public:                                                                                                            \
        s32 getIdleMotion() const override { return Idle; }                                                            \
                                                                                                                       \
    protected:                                                                                                         \
        const char* modelPath() const override { return "chr\\pc\\" Name "\\mod\\" Name "_m3"; }                       \
        const char* motionPath() const override { return "chr\\pc\\" Name "\\mot_60fps\\" Name "_m3_60f"; }            \
    };

QEL_PREMIUM_CHARA(uQelPremiumCenterTobin, "tobin", 32)
QEL_PREMIUM_CHARA(uQelPremiumCenterSelka, "selka", 32)
QEL_PREMIUM_CHARA(uQelPremiumCenterRumbo, "rumbo", 31)
QEL_PREMIUM_CHARA(uQelPremiumCenterGarvo, "garvo", 32)
QEL_PREMIUM_CHARA(uQelPremiumCenterFenna, "fenna", 19)
QEL_PREMIUM_CHARA(uQelPremiumCenterPollo, "pollo", 20)

#undef QEL_PREMIUM_CHARA
