#pragma once
// The controls of the station's event game types: lucky challenge (3),
// jackpot challenge (5), jackpot wait (6) and premium game (7). Each creates
// its mode in init and relays the center's progress to it: a step waits for
// a center code of the station, posts a step to the mode, waits where it
// must until the mode is idle again, answers a station phase and sets the
// seat's lamp. A suspension is carried out only together with an end
// request. A kind whose mode is not linked into the program (no creator
// registered) counts as prepared and idle, so the relay still answers the
// center. Frame thread only.

#include "engine/scene/UnitLink.h"
#include "game/common/cQelGameControlBase.h"
#include "game/satellite/records/QelSeatSources.h"
#include "game/satellite/seat/cQelGameBaseSatellite.h"

class cQelCockpitSatellite;

class cQelModeControlSatellite : public cQelGameControlBase, public QelSeatSources {
    VX_DTI_DECLARE(cQelModeControlSatellite)

public:
    ~cQelModeControlSatellite() override;

    void init() override;
    void update() override;
    void end() override { cQelGameBaseSatellite::destroy(mpMode); }
    void suspend() override { mSuspendRequest = true; }
    void resume() override { mResumeRequest = true; }

    cQelGameBaseSatellite* getMode() const { return mpMode; }
    s32 getStation() const { return mStation; }
    s32 getState() const { return mState; }
    s32 getSubState() const { return mSubState; }
    // The lamp of a win (12 for none, then 7-10 by size).
    static s32 winLamp(u32 win);

protected:
    cQelModeControlSatellite(s32 station, cQelGameBaseSatellite::eModeKind kind);

    // Where the controls meet the cabinet.
    virtual void setLamp(s32 pattern, s32 following);
    // The seat's hopper payout mode, kept by the mechanics.
    virtual void setHopperPayoutAllowed(bool on);
    virtual void setUnitGroup(bool on);

    // The states and sub-states of the jackpot relays; state Starting with
    // Prepare and Ready is every control's start. The sub-states run on
    // through the relay, in pairs where a code is answered once the mode is
    // idle; from Intro to PlayLast they follow the center's codes in turn.
    enum class eJpState : s32 {
        Starting = 0,
        Intro = 2,
        Betting = 3,
        Play = 4,
        EarlyEnd = 5,
        Result = 6,
        Settle = 7,
        Hold = 8,
    };
    enum class eJpSub : s32 {
        Prepare = 0,
        Ready = 1,
        Intro = 3,
        BetPhase1 = 4,
        BetCode1 = 5,
        BetPhase2 = 6,
        BetCode2 = 7,
        BetPhase3 = 8,
        BetCode3 = 9,
        BetPhase4 = 10,
        BetCode4 = 11,
        CloseBetPhase = 12,
        WaitBetClose = 13,
        WaitBetClosed = 14,
        Play = 15,
        PlayMiddle = 21,
        PlayLast = 28,
        WaitPlayEnd = 29,
        WaitPlayEndIdle = 30,
        WaitJackpotWin = 31,
        WaitJackpotWinIdle = 32,
        WaitWinnerLamp = 33,
        WaitWinnerLampIdle = 34,
        WaitJackpotPay = 35,
        WaitJackpotPayIdle = 36,
        WaitJackpotClose = 37,
        WaitJackpotCloseIdle = 38,
        WaitLoss = 39,
        WaitLossIdle = 40,
        WaitEndOfPlay = 41,
        Hold = 42,
        Suspended = 43,
    };

    // The state handler of the control.
    virtual void step() = 0;
    // Where the suspension leaves the control (state, sub-state).
    virtual void suspendedState() { go(eJpState::Hold, eJpSub::Suspended); }
    // Where the end request starts the play.
    virtual void startPlay() { go(eJpState::Intro, eJpSub::Intro); }
    // The mode's end has been reported to the center.
    virtual bool isModeReported() const { return mpMode && mpMode->isResultSent(); }

    bool code(u32 c) const;
    bool idle() const { return !mpMode || mpMode->isIdle(); }
    void post(s32 step) {
        if (mpMode) mpMode->requestStep(step);
    }
    void phase(u32 p);
    // Lamp a on even stations, b on odd ones.
    void lamp(s32 even, s32 odd, s32 following = -1) { setLamp((mStation & 1) ? odd : even, following); }
    // What the two jackpot relays share: the final hold's resume (state 8),
    // the lamps by the center's byte D during the play (3 gives 48 / 39, 0
    // gives lampAtZero) and the early end on code 39 while waiting in 21 or
    // 29. True when the frame's step is done with that.
    bool jackpotShared(s32 lampAtZero);
    // Center code 1 at the end of play: the seat flag or the reserved entry
    // by the center's mode byte, station phase 1, ended.
    bool endOfPlay();
    template <class State, class Sub>
    void go(State state, Sub sub) {
        mState = static_cast<s32>(state);
        mSubState = static_cast<s32>(sub);
    }
    template <class Sub>
    void goSub(Sub sub) {
        mSubState = static_cast<s32>(sub);
    }
    // The two kinds of relay step: on the center's code post the step (0:
    // none) and go on; once the mode is idle answer the phase and go on. A
    // state of kKeep keeps the state. True when the step was taken.
    static constexpr s32 kKeep = -1;
    template <class State, class Sub>
    bool onCode(u32 c, s32 step, State state, Sub sub) {
        return onCodeGo(c, step, static_cast<s32>(state), static_cast<s32>(sub));
    }
    template <class State, class Sub>
    bool onIdle(u32 answer, State state, Sub sub) {
        return onIdleGo(answer, static_cast<s32>(state), static_cast<s32>(sub));
    }
    bool onCodeGo(u32 c, s32 step, s32 state, s32 sub);
    bool onIdleGo(u32 answer, s32 state, s32 sub);

    s32 mStation;
    cQelGameBaseSatellite::eModeKind mKind;
    cQelGameBaseSatellite* mpMode = nullptr;
    s32 mState = 0;
    s32 mSubState = 0;
    s32 mLamp = -1;
    s32 mFollowingLamp = -1;
    bool mHopperAllowed = true;
};

class cQelJpChallengeControlSatellite : public cQelModeControlSatellite {
    VX_DTI_DECLARE(cQelJpChallengeControlSatellite)

public:
    explicit cQelJpChallengeControlSatellite(s32 station = 0)
        : cQelModeControlSatellite(station, cQelGameBaseSatellite::MODE_JP_CHALLENGE) {}
    void init() override;

protected:
    void step() override;

private:
    u8 mJackpotPockets = 0;
};

class cQelJpWaitControlSatellite : public cQelModeControlSatellite {
    VX_DTI_DECLARE(cQelJpWaitControlSatellite)

public:
    explicit cQelJpWaitControlSatellite(s32 station = 0)
        : cQelModeControlSatellite(station, cQelGameBaseSatellite::MODE_JP_WAIT) {}

protected:
    void step() override;
};

class cQelPremiumGameControlSatellite : public cQelModeControlSatellite {
    VX_DTI_DECLARE(cQelPremiumGameControlSatellite)

public:
    explicit cQelPremiumGameControlSatellite(s32 station = 0)
        : cQelModeControlSatellite(station, cQelGameBaseSatellite::MODE_PREMIUM) {}
    void init() override;

protected:
    void step() override;
    void suspendedState() override { go(ePremiumState::Hold, 0); }
    void startPlay() override { go(ePremiumState::WaitIntro, 0); }

private:
    // The premium relay has states only (sub-state 0).
    enum class ePremiumState : s32 {
        Starting = 0,
        WaitIntro = 1,
        IntroIdle = 2,
        WaitCountdown = 3,
        WaitCountdownEnd = 4,
        CountdownIdle = 5,
        WaitPlay = 6,
        WaitPlayEnd = 7,
        PlayEndIdle = 8,
        WaitResult = 9,
        ResultIdle = 10,
        WaitSettle = 13,
        SettleIdle = 14,
        WaitEndOfPlay = 15,
        Hold = 16,
    };
};

class cQelLuckyChallengeControlSatellite : public cQelModeControlSatellite {
    VX_DTI_DECLARE(cQelLuckyChallengeControlSatellite)

public:
    cQelLuckyChallengeControlSatellite() : cQelLuckyChallengeControlSatellite(0, nullptr) {}
    cQelLuckyChallengeControlSatellite(s32 station, cQelCockpitSatellite* cockpit);
    ~cQelLuckyChallengeControlSatellite() override;
    void init() override;
    void end() override;
    s32 getLastPocket() const { return mLastPocket; }

protected:
    void step() override;
    void suspendedState() override { go(eLuckyState::Hold, eLuckySub::Suspended); }
    void startPlay() override { go(eLuckyState::Intro, eLuckySub::WaitRule); }
    bool isModeReported() const override { return mpMode && mpMode->isEnd(); }
    virtual void showBetButtons();
    virtual void hideBetButtons();
    virtual bool isNoticeGone(const UnitLink& link) const { return link.get() == nullptr; }

private:
    // The lucky relay's states and sub-states; the sub-states run on
    // through the game.
    enum class eLuckyState : s32 {
        Starting = 0,
        Intro = 1,
        BetTime = 2,
        Start = 3,
        Play = 4,
        NextBall = 5,
        Result = 6,
        Hold = 7,
    };
    enum class eLuckySub : s32 {
        Prepare = 0,
        Ready = 1,
        WaitRule = 2,
        RuleIdle = 3,
        WaitIntro2 = 4,
        Intro2Idle = 5,
        WaitIntro3 = 6,
        Intro3Idle = 7,
        WaitIntro4 = 8,
        Intro4Idle = 9,
        WaitBetTime = 10,
        OpenBetTimer = 11,
        BetTimerFrame = 12,
        BetTime = 13,
        WaitBetClosed = 14,
        WaitStartOrEnd = 16,
        StartIdle = 17,
        WaitGameStart = 18,
        WaitGameStartNotice = 19,
        EndWithoutPlayIdle = 20,
        WaitLaunch = 21,
        WaitPocket = 22,
        ShowLuckyMessage = 23,
        LuckyMessageFrames = 24,
        PocketIdle = 25,
        WaitNextOrEnd = 26,
        NextBallIdle = 27,
        WaitGameEnd = 28,
        WaitGameEndNotice = 29,
        WaitResult = 30,
        ResultIdle = 31,
        WaitSettle = 32,
        SettleIdle = 33,
        WaitCloseIdle = 34,
        WaitEndOfPlay = 35,
        Suspended = 36,
        Resumed = 37,
    };
    void pocket();
    void stepIntro(s32 sub);
    void stepPlay(s32 sub);

    cQelCockpitSatellite* mpCockpit;
    UnitLink mBetTimeNotice;
    UnitLink mGameStartNotice;
    UnitLink mGameEndNotice;
    UnitLink mPocketNotice;
    UnitLink mAllMessage;
    UnitLink mLuckyMessage;
    UnitLink mBetTimer;
    s32 mLastPocket = -1;
    u32 mFrame = 0;
};
