#pragma once
// The main game of a station, round after round, paced by the center's codes
// for the station: the bet time on the three game units and the boss bet,
// the balls one by one (a pocket-in notice each, the pocket handed to the
// units, the boss bet and the boss battle), the emergency, the total win and
// the settlement, then the next round. It owns the three unit controls, the
// swap control, the total-win display and the boss bet, and drives the dice
// control, the boss battle mode and the emergency mode. Frame thread only.
//
// States: 0 wait for start, 1 bet time, 2 game start, 3 ball loop, 4 next
// ball, 5 emergency, 6 lucky get and achievement, 7 a round run by another
// mode, 8 settlement, 9 next round, 10 late bet, 11 suspended.

#include "engine/scene/UnitLink.h"
#include "game/common/cQelGameControlBase.h"
#include "game/satellite/records/QelSeatSources.h"
#include "game/satellite/state/QelSatelliteNames.h"

class cQelBeginnerModeControl;
class cQelBossBattleControlSatellite2;
class cQelCockpitSatellite;
class cQelDiceControl;
class cQelDraskBet;
class cQelGameBaseSatellite;
class cQelGameControlMiniGameChange;
class cQelGameControlSwapMinigame;
class cQelGameControlTotalWin;
class cQelGameSelectControl;
class cQelMinigameUnitControl;

class cQelMainGameControlSatellite : public cQelGameControlBase, public QelSeatSources {
    VX_DTI_DECLARE(cQelMainGameControlSatellite)

public:
    enum eEndKind : s32 {
        END_NONE,
        END_BOSS_HERE,
        END_BOSS_ELSEWHERE,
        END_SPECIAL_FIVE,
        END_LUCKY_ELSEWHERE,
        END_PREMIUM_ELSEWHERE,
        END_JACKPOT_ELSEWHERE
    };
    static constexpr u32 kUnits = 3;

    cQelMainGameControlSatellite()
        : cQelMainGameControlSatellite(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) {}
    cQelMainGameControlSatellite(s32 station, cQelDiceControl* dice, cQelBossBattleControlSatellite2* boss,
                                 cQelViewControl* view, cQelCockpitSatellite* cockpit,
                                 cQelGameControlMiniGameChange* change, cQelGameSelectControl* select,
                                 cQelBeginnerModeControl* beginner);
    ~cQelMainGameControlSatellite() override;

    void init() override;
    void update() override;
    void end() override;
    void suspend() override { mSuspendRequest = true; }
    void resume() override { mResumeRequest = true; }

    // ---- For the station game control ----
    void setDiceControl(cQelDiceControl* dice) { mpDice = dice; }
    void setFirstChangePending(bool on) { mFirstChangePending = on; }
    void setEndKind(eEndKind kind) { mEndKind = kind; }
    eEndKind getEndKind() const { return mEndKind; }
    void setPlayerArrived(bool on) { mPlayerArrived = on; }
    bool isPlayerArrived() const { return mPlayerArrived; }
    void setSeatEmpty(bool on) { mSeatEmpty = on; }
    void setWaitingForPlayer(bool on) { mWaitingForPlayer = on; }
    void setLeaveForSpecialMode(bool on) { mLeaveForSpecial = on; }
    bool isLeaveForSpecialMode() const { return mLeaveForSpecial; }
    bool isSpectator() const { return mSpectator; }
    bool isLateBet() const { return mLateBet; }
    bool isHold() const { return mHold; }
    bool isPendingHold() const { return mPendingHold; }
    void acknowledgeHold() {
        if (!mPendingHold) return;
        mPendingHold = false;
        mHold = true;
    }
    bool hasPendingCarry() const { return mStockPresent || mPremiereCopy; }
    bool areAllUnitsHolding() const;
    // Brings a game-unit slot to the main view.
    void requestSwapTo(u32 slot);

    // ---- State ----
    // The part of the round (the hundreds of the step) and the step's number.
    s32 getState() const { return static_cast<s32>(mStep) / 100; }
    s32 getSubState() const { return static_cast<s32>(mStep) % 100; }
    s32 getRoundPhase() const { return mRoundPhase; }
    // The round's pattern, which the lamps take again after the dice's.
    s32 getLampToRestore() const { return mLampToRestore; }
    s32 getLastPocket() const { return mLastPocket; }
    u32 getBallsProcessed() const { return mProcessed; }
    u32 getRoundWin() const { return mRoundWin; }
    bool isWaitTelopShown() const { return mWaitTelopShown; }
    cQelMinigameUnitControl* getUnit(u32 i) const { return i < kUnits ? mpUnit[i] : nullptr; }
    cQelDraskBet* getBossBet() const { return mpBossBet; }
    cQelGameControlTotalWin* getTotalWin() const { return mpTotalWin; }
    // The lamp of a round win (7-10, 12 for none).
    static s32 winLamp(u32 roundWin);

protected:
    // ---- Where the main game meets the cabinet and the cockpit ----
    virtual void setLamp(s32 pattern, s32 following);
    // The seat's hopper payout mode, kept by the mechanics.
    virtual void setHopperPayoutAllowed(bool on);
    // The seat's end-of-play check, done by the mechanics: the attendant
    // called when the free credit has reached the credit limit, and the
    // medal selector's fault looked at.
    virtual void requestEndOfPlayCheck();
    virtual void markRoundStart() {}
    virtual void showBetButtons();
    virtual void hideBetButtons();
    virtual void armAllRebet();
    virtual void playVoice(s32 voice) { (void)voice; }
    virtual bool isVoicePlaying(s32 voice) const {
        (void)voice;
        return false;
    }
    virtual bool isFullScreenTouched() const;
    virtual void setFullScreenArea(bool on);
    virtual void setUnitGroup(bool on);
    // Notices: shown (false when absent), and whether one is gone.
    virtual void showNotice(UnitLink& link, s32 kind);
    virtual bool isNoticeGone(const UnitLink& link) const { return link.get() == nullptr; }
    virtual void closeNotice(UnitLink& link);
    virtual void showPocketNotice(s32 pocket);
    virtual bool isPocketNoticeFinished() const;
    virtual cQelMinigameUnitControl* createUnit(u32 index);

    s32 mLamp = -1;
    bool mHopperAllowed = true;

    enum eNotice : s32 {
        NOTICE_BET_TIME,
        NOTICE_GAME_START,
        NOTICE_ACHIEVEMENT,
        NOTICE_LUCKY_GET,
        NOTICE_WAIT_FULL,
        NOTICE_WAIT_MIDDLE
    };

private:
    // The ball relay: the center's codes of each ball in turn.
    enum class eRelay : s32 {
        WaitGameStart = 0,
        WaitLaunch = 1,
        WaitLanding = 2,
        WaitNextBall = 3,
    };
    // The parts of the round, in order.
    enum class ePart : s32 {
        Idle = 0,
        Betting = 1,
        Result = 2,
        Ball = 3,
        BallDone = 4,
        Emergency = 5,
        LuckyGet = 6,
        WaitOthers = 7,
        Settle = 8,
        End = 9,
        LateBet = 10,
        Suspended = 11,
    };
    // The steps: the part times 100 plus the step's number, which runs on
    // through the round.
    enum class eStep : s32 {
        WaitUnitsReady = 0,
        WaitEndRequest = 1,
        WaitRoundStart = 102,
        WaitDiceDecided = 103,
        OpenBetTime = 104,
        WaitBossBeforeBet = 105,
        BetTimeShown = 106,
        WaitBetNoticeGone = 107,
        WaitBetsReady = 108,
        BetTimeFirstFrame = 109,
        BetTime = 110,
        WaitBetsClosed = 111,
        WaitBossPrepared = 112,  // 1.2's wait for the boss battle's mode
        WaitResultCode = 213,
        WaitResultShown = 214,
        WaitGameStartCode = 215,
        WaitGameStartNotice = 216,
        WaitLaunch = 317,
        WaitLanding = 318,
        WaitPocketNotice = 319,
        WaitPocketDone = 320,
        NextBallOrEnd = 321,
        WaitPocketHandled = 422,
        Emergency = 523,
        WaitAchievementNotice = 640,
        WaitLuckyGetNotice = 641,
        WaitLuckyEndCode = 642,
        WaitOthersEnd = 743,
        WaitWinsCounted = 844,
        WinCountDelay = 845,
        WaitBossWinShown = 846,
        ShowTotalWin = 847,
        WaitTotalWinShown = 848,
        WaitSettleCode = 849,
        ShowWins = 850,
        WaitUnitsClosing = 851,
        WaitUnitsClosed = 852,
        WaitEndCode = 953,
        HoldAfterRound = 954,
        TailDelay = 955,
        WaitHold = 956,
        WaitUnitsRestart = 957,
        LateEntry = 1058,
        WaitPendingKinds = 1059,
        LateBetOpen = 1060,
        LateBetFrame1 = 1061,
        LateBetFrame2 = 1062,
        LateBetWaitEnd = 1063,
        LateWaitHold = 1064,
        LateWaitRoundStart = 1065,
        Suspended = 1166,
        LeftForSpecial = 1167,
    };
    // The center's codes of a jackpot game elsewhere that the relay acts on.
    enum class eJpCode : u32 {
        Intro = 34,
        JackpotWon = 39,
        BetsClosed = 40,
        FirstPlayDone = 42,
        SecondPlay = 43,
        SecondPlayDone = 46,
        LastPlay = 47,
        PlayEnd = 48,
        WinnerLamp = 50,
        Payout = 51,
    };
    ePart part() const { return static_cast<ePart>(static_cast<s32>(mStep) / 100); }
    void go(eStep step) { mStep = step; }
    void stepSuspension();
    void stepPlayerArrived();
    void stepBallRelay();
    void stepState();
    void stepIdle();
    void stepBetting();
    void stepResult();
    void stepBall();
    void stepBallDone();
    void stepEmergency();
    void stepLuckyGet();
    void stepWaitOthers();
    void stepSettle();
    void stepEnd();
    void stepLateBet();
    void stepSuspended();
    void stepEndKindRelay();
    void stepSpectatorRelay();
    void setRoundPhase(s32 phase);
    bool isCode(u32 code) const;
    void setPhase(u32 phase);
    void lamp(s32 pattern, s32 following = -1);
    void endOfPlay();
    void tail();
    void nextBallOrEnd();
    void decideParticipation();
    void startEmergency();
    bool bossIdle() const;
    bool bossBetIdle() const;
    // Posts the battle's intro once its mode exists and is prepared.
    void startBossIntro();
    void postBoss(s32 step);
    void postBossBet(s32 step);
    bool unitsAll(bool (cQelMinigameUnitControl::*test)() const, bool onlyWithBetResult) const;
    bool anyUnitBet() const;
    bool bossHere() const { return mEndKind == END_BOSS_HERE; }
    cQelGameBaseSatellite* bossMode() const;
    void showWaitTelop();

    s32 mStation;
    cQelDiceControl* mpDice;
    cQelBossBattleControlSatellite2* mpBoss;
    cQelViewControl* mpView;
    cQelCockpitSatellite* mpCockpit;
    cQelGameControlMiniGameChange* mpChange;
    cQelGameSelectControl* mpSelect;
    cQelBeginnerModeControl* mpBeginner;
    cQelGameControlSwapMinigame* mpSwap = nullptr;
    cQelGameControlTotalWin* mpTotalWin = nullptr;
    cQelMinigameUnitControl* mpUnit[kUnits] = {};
    cQelDraskBet* mpBossBet = nullptr;
    cQelGameBaseSatellite* mpEmergency = nullptr;
    UnitLink mBetTimeNotice;
    UnitLink mGameStartNotice;
    UnitLink mPocketNotice;
    UnitLink mAchievementNotice;
    UnitLink mLuckyGetNotice;
    UnitLink mWaitFull;
    UnitLink mWaitMiddle;
    UnitLink mSpare;
    UnitLink mBetTimer;
    UnitLink mBetTimeOnly;
    s32 mRoundPhase = 0;
    s32 mLastPocket = -1;
    eStep mStep = eStep::WaitUnitsReady;
    u32 mFrame = 0;
    s32 mBetTimeSeen = -1;
    bool mPendingHold = false;
    bool mHold = false;
    eEndKind mEndKind = END_NONE;
    bool mSpectator = false;
    bool mWaitTelopShown = false;
    bool mPlayerArrived = false;
    bool mWaitingForPlayer = false;
    bool mSeatEmpty = false;
    bool mLateBet = false;
    bool mDiceReset = false;
    bool mLeaveForSpecial = false;
    bool mPremiereCopy = false;
    eRelay mRelayStep = eRelay::WaitGameStart;
    u32 mLaunched = 0;
    u32 mLanded = 0;
    u32 mProcessed = 0;
    bool mRelayLamp = false;
    bool mLamp53Done = false;
    s32 mLampToRestore = 1;
    u32 mRoundWin = 0;
    bool mStockPresent = false;
    bool mEmergencyParticipation = false;
    bool mFirstChangePending = false;
    bool mSettlementReported = false;
    bool mEmergencyPrepared = false;
};
