#pragma once
// The small screens of the lucky challenge at a station: title, cancel,
// congratulation, rule, bet rule, lose and win telops, and the result unit of the second
// version that reveals its panels one after another. The mode creates each
// with the seat's draw view and groups and adds it to its move line; the
// screen loads its layout in startup, runs its own timing and kills itself
// when done, so the mode watches its link (or reads its counter or flag).
// A screen whose layout is not resident ends in its first move.
//
// Frame thread only.

#include "engine/scene/UnitLink.h"
#include "engine/scene/cUnit.h"
#include "game/common/uExtGUICounter.h"
#include "game/common/uExtGUIInstantDisp.h"
#include "game/common/uQelGUISize.h"

// An instant display that reports when it has been shown, its animation
// played and a number of frames passed.
class uExtGUIInstantDispHold : public uExtGUIInstantDisp {
    VX_DTI_DECLARE(uExtGUIInstantDispHold)

public:
    uExtGUIInstantDispHold() = default;
    void move() override;
    bool isHoldDone() const { return mHoldDone != 0; }
    void setHoldFrames(f32 frames) { mHoldFrames = frames; }

protected:
    u8 mHoldDone = 0;
    f32 mElapsed = 0.0f;
    f32 mHoldFrames = 0.0f;
};

// Counts its shown frames; the mode closes it; dies once closed.
class uQelLuckyChallengeSatelliteTitle : public uExtGUIInstantDisp {
    VX_DTI_DECLARE(uQelLuckyChallengeSatelliteTitle)

public:
    void startup() override;
    void move() override;
    u32 getShownFrames() const { return mShownFrames; }

protected:
    u32 mShownFrames = 0;
};

// Closes after 90 shown frames; dies once closed.
class uQelLuckyChallengeSatelliteCancel : public uQelLuckyChallengeSatelliteTitle {
    VX_DTI_DECLARE(uQelLuckyChallengeSatelliteCancel)

public:
    static constexpr u32 kShowFrames = 90;
    void startup() override;
    void move() override;
};

// Plays once; dies as soon as its layout no longer plays.
class uQelLuckyChallengeSatelliteClear : public uExtGUIInstantDisp {
    VX_DTI_DECLARE(uQelLuckyChallengeSatelliteClear)

public:
    void startup() override;
    void move() override;
};

// Two pages of 210 shown frames each, then closes; dies once closed.
class uQelLuckyChallengeSatellite2Rule : public uQelLuckyChallengeSatelliteTitle {
    VX_DTI_DECLARE(uQelLuckyChallengeSatellite2Rule)

public:
    static constexpr u32 kPageFrames = 210;
    void startup() override;
    void move() override;
    bool isSecondPage() const { return mSecondPage != 0; }

protected:
    virtual const char* getLayoutPath() const { return "st\\rlt\\lucky\\gui\\v2_rule"; }
    u8 mSecondPage = 0;
};

class uQelLuckyChallengeSatelliteRule : public uQelLuckyChallengeSatellite2Rule {
    VX_DTI_DECLARE(uQelLuckyChallengeSatelliteRule)

protected:
    const char* getLayoutPath() const override { return "st\\rlt\\lucky\\gui\\rule"; }
};

// The mode closes it once shown and kills it once closed.
class uQelLuckyChallengeSatellite2Lose : public uExtGUIInstantDispHold {
    VX_DTI_DECLARE(uQelLuckyChallengeSatellite2Lose)

public:
    void startup() override;
    void move() override;
};

// The bet rule of the second version: shown, its animation played and 45
// frames passed, it reports its hold done.
class uQelLuckyChallengeSatellite2ExplainBet : public uExtGUIInstantDispHold {
    VX_DTI_DECLARE(uQelLuckyChallengeSatellite2ExplainBet)

public:
    static constexpr f32 kHoldFrames = 45.0f;
    void startup() override;
    void move() override;
};

// The medals won, on one to six digits by their count; closes after 60
// shown frames and dies once closed.
class uQelLuckyChallengeSatelliteWin : public uExtGUICounter {
    VX_DTI_DECLARE(uQelLuckyChallengeSatelliteWin)

public:
    static constexpr u32 kShowFrames = 60;
    void startup() override;
    void move() override;
    // The value shown (up to six digits), before or after the start.
    void setWin(u32 medals);
    u32 getShownFrames() const { return mShownFrames; }
    static s32 digitsOf(u32 value);

protected:
    u32 mShownFrames = 0;
};

// The result of the second version: base, then the rate, bet, hit and total
// panels one after another (or the no-bet panel), done flag, close, death.
class uQelLuckyChallengeSatellite2Result : public cUnit {
    VX_DTI_DECLARE(uQelLuckyChallengeSatellite2Result)

public:
    static constexpr u32 kNone = 4;
    enum ePanel : u32 { PANEL_RATE, PANEL_BET, PANEL_HITS, PANEL_TOTAL, PANEL_NO_BET, PANELS };

    uQelLuckyChallengeSatellite2Result() = default;
    ~uQelLuckyChallengeSatellite2Result() override;
    void startup() override;
    void move() override;

    void setValues(s32 station, u32 character, u32 rate, u32 bet, u32 hits, u32 win);
    bool isDone() const { return mDone != 0; }
    s32 getStep() const { return static_cast<s32>(mStep); }
    uExtGUIInstantDisp* getBase() const;
    cUnit* getPanel(ePanel panel) const { return panel < PANELS ? mPanels[panel].get() : nullptr; }

protected:
    // The panels revealed in turn, the hold, the close.
    enum class eStep : s32 {
        WaitBase = 0,
        RevealBet = 1,
        RevealHits = 2,
        RevealTotal = 3,
        ShowWin = 4,
        Hold = 5,
        WaitClosed = 6,
        Done = 7,
    };
    // Lucky bank sound and common sound of the station.
    virtual void requestLuckySe(s32 number);
    virtual void requestSe(s32 number);

    s32 mStation = 0;
    u32 mCharacter = kNone;
    eStep mStep = eStep::WaitBase;
    u32 mRate = 0;
    u32 mBet = 0;
    u32 mHits = 0;
    u32 mWin = 0;
    u8 mDone = 0;
    f32 mTimer = 0.0f;
    UnitLink mBase;
    UnitLink mPanels[PANELS];
};

// The goal telop of the first version: counts the frames its layout plays
// and closes after 60; dies once closed.
class uQelLuckyChallengeSatelliteGoal : public uQelGUIInstantDispSize {
    VX_DTI_DECLARE(uQelLuckyChallengeSatelliteGoal)

public:
    static constexpr u32 kShowFrames = 60;
    void startup() override;
    void move() override;

protected:
    u32 mFrames = 0;
};

// The result of the first version: base, then the chest, coin and total
// panels one after another (or the no-bet panel), done flag, close, death.
class uQelLuckyChallengeSatelliteResult : public cUnit {
    VX_DTI_DECLARE(uQelLuckyChallengeSatelliteResult)

public:
    enum ePanel : u32 { PANEL_CHEST, PANEL_COIN, PANEL_TOTAL, PANEL_NO_BET, PANELS };

    uQelLuckyChallengeSatelliteResult() = default;
    ~uQelLuckyChallengeSatelliteResult() override;
    void startup() override;
    void move() override;

    void setValues(s32 station, u32 chestWin, u32 coinWin, u32 totalBet);
    bool isDone() const { return mDone != 0; }
    s32 getStep() const { return static_cast<s32>(mStep); }
    u32 getTotalWin() const { return mTotalWin; }
    cUnit* getPanel(ePanel panel) const { return panel < PANELS ? mPanels[panel].get() : nullptr; }

protected:
    // The panels revealed in turn, the hold, the close.
    enum class eStep : s32 {
        WaitBase = 0,
        RevealCoin = 1,
        RevealTotal = 2,
        Hold = 3,
        WaitClosed = 4,
        Done = 5,
    };
    virtual void requestLuckySe(s32 number);
    virtual void requestSe(s32 number);
    void startPanel(ePanel panel);

    eStep mStep = eStep::WaitBase;
    u32 mFrames = 0;
    u32 mTotalWin = 0;
    u32 mChestWin = 0;
    u32 mCoinWin = 0;
    u32 mTotalBet = 0;
    s32 mStation = 0;
    u8 mDone = 0;
    UnitLink mBase;
    UnitLink mPanels[PANELS];
};
