#pragma once
// The Murk, the giant creature in the middle of the wheel, with the feet
// that rise from the water round it, and the smaller creatures that swim
// round the wheel in the clear parade. The mode steers the Murk through a
// few actions (appear, hit reaction, pinch, ink, defeat, battle stance);
// the feet, the spin and the swimming run by themselves. The ink and the
// defeat play their effects, each foot its splash. Without their models and
// effect lists (reported) the actions still come to their ends. Frame
// thread only.

#include "engine/scene/UnitLink.h"
#include "game/common/uQelModel.h"

class VxRandom;
class rEffectList;

class uQelEmergencyCenterMurkFoot : public uModel {
    VX_DTI_DECLARE(uQelEmergencyCenterMurkFoot)

public:
    uQelEmergencyCenterMurkFoot() = default;
    ~uQelEmergencyCenterMurkFoot() override;
    void setup(s32 delay, f32 radius, f32 angle, rEffectList* splash = nullptr) {
        mpSplashList = splash;
        mDelay = delay;
        mRadius = radius;
        mAngle = angle;
        mFinished = 0;
    }
    void startup() override;
    void move() override;
    bool hasAppeared() const { return mDelay < 0; }

    s32 mHold = 60;
    s32 mDelay = 0;
    f32 mRadius = 60.0f;
    f32 mAngle = 50.0f;
    u8 mFinished = 0;
    UnitLink mSplash;
    rEffectList* mpSplashList = nullptr;
    s32 mMotion = -1;

private:
    void play(s32 motion);
};

class uQelEmergencyCenterMurk : public uQelModel {
    VX_DTI_DECLARE(uQelEmergencyCenterMurk)

public:
    enum Action : s32 { ACTION_IDLE = 0, ACTION_REACT = 1, ACTION_INK_WINDUP = 2, ACTION_INK = 3, ACTION_DEFEAT = 5 };
    static constexpr u32 kWanderingFeet = 4;
    static constexpr u32 kBattleFeet = 6;
    static const f32 kBattleRadius[8];
    static const f32 kBattleAngle[32];
    struct FootEntry {
        s32 delay;
        f32 radius;
        f32 angle;
    };
    static const FootEntry kWanderingSets[10][4];
    // The held effect lists: the hit (held, not played), the defeat's
    // finish, the ink, the feet's splash.
    enum : u32 { LIST_HIT, LIST_FINISH, LIST_INK, LIST_SPLASH, kLists };
    static const char* const kListPath[kLists];
    // As the Murk is drawn: over the middle of the wheel (the lucky
    // pockets' cover stands at -1490), where the wheel would hide it, and
    // at a size that keeps it on the hub inside the ring of pockets (its
    // arms reach 43 of the model's units out, 34 as drawn, the hub's edge
    // 40), so that the pockets the balls fall in stay in sight round it.
    // Its feet rise from the water under the wheel.
    static constexpr f32 kDrawZ = -1488.0f;
    static constexpr f32 kDrawScale = 0.8f;

    // The battle feet's first countdowns are drawn from the generator.
    explicit uQelEmergencyCenterMurk(VxRandom* random = nullptr);
    ~uQelEmergencyCenterMurk() override;
    void startup() override;
    void move() override;

    void appear();
    bool isReady() const { return mAction == ACTION_IDLE; }
    bool isPinch() const { return mPinch != 0; }
    void enterPinch();
    void hitReaction();
    void startInk();
    bool isInkMoment();
    void startDefeat();
    // Every action starts at kActionStart. The defeat's steps: it sinks, is
    // gone, and the defeat is over a frame later.
    enum : s32 { kActionStart = 0, kDefeatSinking = 0, kDefeatGone, kDefeatOver };
    bool isDefeatOver() const { return mAction == ACTION_DEFEAT && mActionStep == kDefeatOver; }
    void requestBattleMove() { mBattleMove = 1; }
    void setBattleStance(bool on) { mBattleStance = on ? 1 : 0; }

    s32 mAction = ACTION_IDLE;
    s32 mActionStep = kActionStart;
    s32 mFootFrames = 0;
    f32 mSpin = 0.0f;
    u8 mPinch = 0;
    UnitLink mFoot[kWanderingFeet];
    u8 mBattleMove = 0;
    u8 mBattleStance = 0;
    UnitLink mBattleFoot[kBattleFeet];
    s32 mBattleCount[kBattleFeet] = {};
    s32 mMotion = -1;
    UnitLink mDefeatFx, mInkFx;
    rEffectList* mpList[kLists] = {};

private:
    VxRandom& random() const;
    void setAction(s32 a);
    void play(s32 motion, f32 blend = 10.0f);
    bool motionOver();
    f32 frame();
    bool isShown() const;
    uQelEmergencyCenterMurkFoot* newFoot(s32 delay, f32 radius, f32 angle);
    void stepBattleFeet();
    void stepWanderingFeet();

    VxRandom* mpRandom;
    u8 mHasModel = 0;
};

// A creature of the clear parade: swims in along x from -75 and circles the
// wheel at its radius (65 unless its creator gives another).
class uQelEmergencyCenterCreature : public uQelModel {
    VX_DTI_DECLARE(uQelEmergencyCenterCreature)

public:
    void startup() override;
    void move() override;

    s32 mAction = 0;
    s32 mActionStep = 0;
    s32 mShowFrames = 2;
    s32 mFrameCount = 0;
    f32 mCircleAngle = 0.0f;
    f32 mHeading = 0.0f;
    f32 mRadius = 65.0f;
    f32 mHeight = -7518.0f;
    s32 mMotion = -1;
    VxRandom* mpRandom = nullptr;

protected:
    uQelEmergencyCenterCreature() = default;
    virtual const char* modelPath() const = 0;
    virtual const char* motionPath() const = 0;
    virtual void stepCircling() {}
    void play(s32 motion);
    bool motionOver();
    VxRandom& random() const;
};

class uQelEmergencyCenterVarn : public uQelEmergencyCenterCreature {
    VX_DTI_DECLARE(uQelEmergencyCenterVarn)
    const char* modelPath() const override { return "chr\\npc\\varn\\varn_m2"; }
    const char* motionPath() const override { return "chr\\npc\\varn\\mot\\varn"; }
};

class uQelEmergencyCenterPelvo : public uQelEmergencyCenterCreature {
    VX_DTI_DECLARE(uQelEmergencyCenterPelvo)

public:
    uQelEmergencyCenterPelvo() { mHeight = -7515.0f; }

private:
    const char* modelPath() const override { return "chr\\npc\\pelvo\\pelvo_m2"; }
    const char* motionPath() const override { return "chr\\npc\\pelvo\\mot\\pelvo"; }
    void stepCircling() override;
};

class uQelEmergencyCenterFint : public uQelEmergencyCenterCreature {
    VX_DTI_DECLARE(uQelEmergencyCenterFint)
    const char* modelPath() const override { return "chr\\npc\\fint\\fint_m2"; }
    const char* motionPath() const override { return "chr\\npc\\fint\\mot\\fint"; }
    void stepCircling() override;
};
