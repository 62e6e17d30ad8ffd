#pragma once
// The station side of the emergency: the main-game control posts requests
// 64 to 70 as the center's codes arrive (64 and 66 end at once, 65 intro,
// 67 start countdown, 68 attacks on, 69 end, 70 result). Between 68 and 69
// every press of the attack button costs one credit, reported to the
// center through the seat's final-bet byte; at the result the station's
// win from the center is shown and credited through the payout object.
// Frame thread only.

#include "engine/scene/UnitLink.h"
#include "game/satellite/seat/cQelGameBaseSatellite.h"

class cQelDataSatellite;
class cQelPayoutEmergency;
class cUnit;

class cQelEmergencySatellite : public cQelGameBaseSatellite {
    VX_DTI_DECLARE(cQelEmergencySatellite)

public:
    static constexpr u32 kMoveLine = 13;
    static constexpr u32 kScreenLayer = 30;
    static constexpr s32 kRepeatGuard = 20;

    explicit cQelEmergencySatellite(s32 station = -1);
    ~cQelEmergencySatellite() override = default;

    bool init() override;
    void update() override;
    void end() override;
    void suspend() override { mSuspended = 1; }

    bool areAttacksActive() const { return mAttacksActive != 0; }
    cQelPayoutEmergency* getPayout() const { return mpPayout; }
    s32 getResultSubState() const { return static_cast<s32>(mResultSub); }
    u32 getWin() const { return mWin; }
    cUnit* getCall() const { return mCall.get(); }
    cUnit* getButton() const { return mButton.get(); }
    cUnit* getResultHit() const { return mResultHit.get(); }
    cUnit* getResultTotal() const { return mResultTotal.get(); }

protected:
    virtual cQelDataSatellite* seat() const;
    virtual cQelPayoutEmergency* createPayout();
    // Whether the attack area (86) of the station was touched this frame.
    virtual bool isAttackTouched() const;
    virtual void setTouchAreas(bool on);
    virtual void playEffect(s32 n);
    // The game timer: set up by the mode, its time given by the center.
    virtual cUnit* createTimer();
    virtual void openTimer(cUnit* timer);
    virtual void closeTimer(cUnit* timer);
    virtual void showTime(cUnit* timer, u32 seconds);

private:
    // The steps the main game posts.
    enum class eStep : s32 {
        Prepare = 64,
        Intro = 65,
        Wait = 66,
        StartCountdown = 67,
        Attack = 68,
        End = 69,
        Result = 70,
    };
    // The result: the verdict (good or bad), then the tally.
    enum class eResult : s32 {
        Judge = 0,
        ShowBase = 1,
        WaitBase = 2,
        ShowHits = 10,
        ShowWin = 20,
        ShowTotal = 30,
        HoldTotal = 40,
        CloseBase = 41,
        Settle = 42,
        Done = 100,
        ShowGood = 1000,
        WaitGoodOpen = 1001,
        HoldGood = 1002,
        WaitGoodGone = 1003,
        ShowBad = 2000,
        WaitBadOpen = 2001,
        HoldBad = 2002,
        WaitBadGone = 2003,
    };
    // The end of the attacks.
    enum class eEnd : s32 {
        CloseAttack = 0,
        ShowEndNotice = 10,
        WaitEndNotice = 11,
        Done = 100,
    };
    // The countdown to the start, by the center's byte A.
    enum class eCountdown : s32 {
        ShowCounter = 0,
        OpenTimer = 1,
        Three = 10,
        Two = 20,
        One = 30,
        WaitStartNotice = 40,
        Done = 100,
    };
    // The call and the attack window.
    enum class eIntro : s32 {
        ShowCall = 0,
        WaitDim = 10,
        ShowWindow = 11,
        Done = 100,
    };
    u32 layerBits() const;
    u64 groupMask() const;
    void handleAttackButton();
    void runIntro();
    void runStartCountdown();
    void runEnd();
    void runResult();
    bool counterDone();

    u8 mAttacksActive = 0;
    s32 mRepeatGuard = 0;
    u8 mSuspended = 0;
    cQelPayoutEmergency* mpPayout = nullptr;
    eResult mResultSub = eResult::Judge;
    s32 mResultCounter = 0;
    UnitLink mDim;
    eCountdown mCountdownSub = eCountdown::ShowCounter;
    UnitLink mCountdown;
    UnitLink mStartNotice;
    eEnd mEndSub = eEnd::CloseAttack;
    UnitLink mEndNotice;
    UnitLink mCall;
    UnitLink mWindow;
    eIntro mIntroSub = eIntro::ShowCall;
    UnitLink mButton;
    UnitLink mTimer;
    UnitLink mResultBase;
    UnitLink mResultHit;
    UnitLink mResultWin;
    UnitLink mResultTotal;
    u32 mWin = 0;
    UnitLink mVerdict;
};
