#pragma once
// The character who walks round the roulette wheel of the normal game's
// stage, from pocket to pocket, stands and idles there, and reacts to each
// ball: a win, a boss pocket, the boss's generation and showing, a perfect.
// The stage picks the next pocket whenever the character is ready.
//
// Modes: 0 idle, 1 walking, 2 arrived, 3 reacting, 4 waiting; the action
// within the mode numbers on across them (1-2 walking, 3 arriving, 4-10
// idle, 11 done, 12-15 the reactions). The four player characters differ
// only in their model, motions and motion numbers (Rumbo's are one lower
// in most roles).
//
// A model or motion list the resource set lacks is reported; the
// character then walks and acts without being seen, its motions counting
// as played out. Frame thread only.

#include "game/common/uQelModel.h"

class uQelCenterMainChara : public uQelModel {
    VX_DTI_DECLARE(uQelCenterMainChara)

public:
    enum Mode : s32 { MODE_IDLE = 0, MODE_WALK = 1, MODE_ARRIVED = 2, MODE_REACT = 3, MODE_WAIT = 4 };
    enum Action : s32 {
        ACT_WALK = 1,
        ACT_SLOW_WALK = 2,
        ACT_ARRIVE = 3,
        ACT_IDLE_FIRST = 4,
        ACT_IDLE_LAST = 10,
        ACT_DONE = 11,
        ACT_WIN = 12,
        ACT_BOSS_GENERATION = 13,
        ACT_BOSS_POCKET = 14,
        ACT_PERFECT = 15
    };
    static constexpr f32 kRadius = 75.0f;
    static constexpr f32 kDepth = -6000.0f;
    static constexpr u32 kStartMotion = 101;

    void startup() override;
    void move() override;

    void moveToPocket(s32 pocket);
    void reactWin();
    void reactBossPocket();
    void reactBossGeneration();
    void reactBossShown();
    void reactPerfect();
    bool isReady() const { return mWait == 0 && (mMode == MODE_IDLE || mMode >= MODE_WAIT); }

    // ---- Motion numbers by role ----
    virtual u32 motionWalk() const { return 56; }
    virtual u32 motionArrive() const { return 65; }
    // Idle actions 4-10.
    virtual u32 motionIdle(s32 action) const;
    virtual u32 motionWin() const { return 33; }
    virtual u32 motionBossShown() const { return 59; }
    virtual u32 motionBossPocket() const { return 57; }
    virtual const char* modelPath() const = 0;
    virtual const char* motionListPath() const = 0;

    // The motion last started (for what the stage and its tests watch).
    u32 getMotionNo() const { return mMotionNo; }

    s32 mMode = MODE_IDLE;
    s32 mAction = 0;
    s32 mPocket = 0;
    s32 mWait = 0;
    f32 mRadius = kRadius;
    f32 mAngle = 0.0f;
    f32 mTilt = 0.0f;
    f32 mSpeed = 0.0f;
    s32 mLayer = 0;

protected:
    uQelCenterMainChara() = default;

private:
    void play(u32 motion);
    bool motionOver();
    void faceFront();
    void walk();
    void arrive();
    void place();

    u32 mMotionNo = 0;
};

class uQelCenterMainTobin : public uQelCenterMainChara {
    VX_DTI_DECLARE(uQelCenterMainTobin)

public:
    const char* modelPath() const override { return "chr\\pc\\tobin\\mod\\tobin_m3"; }
    const char* motionListPath() const override { return "chr\\pc\\tobin\\mot_60fps\\tobin_m3_60f"; }
};

class uQelCenterMainGarvo : public uQelCenterMainChara {
    VX_DTI_DECLARE(uQelCenterMainGarvo)

public:
    const char* modelPath() const override { return "chr\\pc\\garvo\\mod\\garvo_m3"; }
    const char* motionListPath() const override { return "chr\\pc\\garvo\\mot_60fps\\garvo_m3_60f"; }
};

class uQelCenterMainSelka : public uQelCenterMainChara {
    VX_DTI_DECLARE(uQelCenterMainSelka)

public:
    const char* modelPath() const override { return "chr\\pc\\selka\\mod\\selka_m3"; }
    const char* motionListPath() const override { return "chr\\pc\\selka\\mot_60fps\\selka_m3_60f"; }
};

class uQelCenterMainRumbo : public uQelCenterMainChara {
    VX_DTI_DECLARE(uQelCenterMainRumbo)

public:
    const char* modelPath() const override { return "chr\\pc\\rumbo\\mod\\rumbo_m3"; }
    const char* motionListPath() const override { return "chr\\pc\\rumbo\\mot_60fps\\rumbo_m3_60f"; }
    u32 motionWalk() const override { return 55; }
    u32 motionArrive() const override { return 64; }
    u32 motionIdle(s32 action) const override;
    u32 motionWin() const override { return 32; }
    u32 motionBossShown() const override { return 58; }
    u32 motionBossPocket() const override { return 56; }
};
