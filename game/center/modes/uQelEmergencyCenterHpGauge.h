#pragma once
// The Murk's life gauge on the center display: two halves (turned by 90 and
// 270 degrees), each a bar, the life and the full life as numbers (the
// life's turned 12 degrees further, so that it stands beside the full
// life's) and a frame display. Hits lower the life; the numbers turn red at
// once when the life reaches half of the full life, the bar after 60
// frames. Its life is
// kept whether or not its layouts are there. Frame thread only.

#include "engine/scene/UnitLink.h"
#include "engine/scene/cUnit.h"

class uExtGUICounterPlus;
class uExtGUIInstantDisp;
class uQelGUIMultiDisp;

class uQelEmergencyCenterHpGauge : public cUnit {
    VX_DTI_DECLARE(uQelEmergencyCenterHpGauge)

public:
    enum State : s32 { STATE_IDLE = 0, STATE_OPENING = 1, STATE_HIT = 3, STATE_HIDING = 4 };
    struct Half {
        UnitLink mBar, mLife, mFull, mFrame;
    };

    uQelEmergencyCenterHpGauge() = default;
    ~uQelEmergencyCenterHpGauge() override;
    void startup() override;
    void move() override;

    void setLife(s32 life, s32 full) {
        mLife = life;
        mFull = full;
    }
    // Only while the life is above 0; the life stops at 0.
    void damage(s32 n);
    void hide();
    s32 getLife() const { return mLife; }
    s32 getFullLife() const { return mFull; }
    s32 half() const { return mFull / 2; }

    Half mHalf[2];
    s32 mState = STATE_IDLE;
    s32 mColourDelay = 0;
    s32 mLife = 20;
    s32 mFull = 20;

private:
    void setLifeDisplay(s32 life);
    void setNumberLook(uExtGUICounterPlus* c, s32 value) const;
    f32 percent(s32 life) const;
    void setBarLook(u32 h, s32 sequence) const;
    uExtGUIInstantDisp* bar(u32 h) const;
    uExtGUICounterPlus* number(u32 h, bool full) const;
    uQelGUIMultiDisp* frameOf(u32 h) const;
};
