#pragma once
// Runs one ball game on the center: the normal game (kind 1, also during
// the title), the emergency sea battle (kind 2) and the boss battle
// (kind 4). It starts its mode object, waits for the director's go, runs
// the bet time, a production lottery, up to twenty balls on the physical
// wheel with the pocket-kind bookkeeping, revivals, the centre-pocket
// event, the emergency's lucky device and the results. Each step goes to
// the stations as the common block's command bytes and waits for their
// answers, and to the roulette and the mode object as numbered commands
// that both must complete.
//
// Created by the center game control at a change of game. Frame thread
// only.

#include "engine/scene/UnitLink.h"
#include "game/center/stage/cQelCenterRoundPanel.h"
#include "game/center/stage/cQelCenterTimerPair.h"
#include "game/center/stage/cQelCenterVoiceLottery.h"
#include "game/center/state/QelCenterNames.h"
#include "game/common/cQelGameControlBase.h"

class cQelAdditionalResultGroupCenter;
class cQelCenterGameServices;
class cQelDataCenter;
class cQelGameBase;
class cQelRoulette;
class cQelSatelliteGameManager;

class cQelCommonGameControlCenter : public cQelGameControlBase {
    VX_DTI_DECLARE(cQelCommonGameControlCenter)

public:
    static constexpr s32 kNormal = 1, kEmergency = 2, kBoss = 4;
    static constexpr u32 kStations = 6, kPockets = 18;
    // A step of the ball game that has stood this many frames (two minutes
    // at 60 frames a second, far longer than any ball, voice or scene of a
    // round) leaves a line in the operator's log naming what it waits for:
    // the roulette, the mode object, the voice queue and each station's
    // command, answer and ball count. A second line says when it went on.
    // The bet time's own count and the wait for the director's go are not
    // watched (their length is the operator's setting and the title's).
    static constexpr u32 kLongWaitFrames = 7200;

    enum class Phase : u32 {
        Starting,  // the mode object's start, retried
        WaitingForGo,  // the director's go
        BetTime,  // the bet time and the production lottery
        BeforeFirstBall,  // the field and the game's start
        Ball,  // one ball on the wheel and what its pocket gives
        AfterBall,  // the ball cleared before the next
        LuckyDevice,  // the emergency's lucky device
        AfterLastBall,  // the game's end after ball 20
        Results,
    };
    // Steps run on across the phases; the numbers are the order of the run.
    // The lucky device's exchanges are pairs of steps (command, answer)
    // from FirstExchange to LastExchange.
    enum class Step : u32 {
        Starting = 0,
        WaitingForGo = 2,
        StartBetTime = 3,
        WaitTimersShown = 4,
        BetVoice = 5,
        WaitEntries = 7,
        WaitLastSecond = 8,
        WaitTimeOut = 9,
        WaitBetClosed = 10,
        WaitProduction = 11,
        ShowField = 13,
        WaitFieldShown = 14,
        StartGame = 15,
        WaitGameStarted = 16,
        LaunchBall = 17,
        WaitBallIn = 18,
        WaitBallShown = 19,
        WaitRevival = 20,
        WaitChase = 21,
        DecideNextBall = 22,
        OpenCenterNotice = 23,
        StopLuckyDevice = 24,
        WaitLuckyStopped = 25,
        OpenBossNotice = 26,
        RestartLuckyDevice = 27,
        SweepPockets = 28,
        WaitReshot = 29,
        ClearBall = 30,
        WaitBallCleared = 31,
        StartLuckyDevice = 32,
        WaitLuckyDevice = 33,
        FirstExchange = 34,
        LuckyDeviceExchange = 37,
        LastExchange = 47,
        EndGame = 48,
        WaitGameEnded = 49,
        StartResults = 50,
        WaitResults = 51,
    };

    explicit cQelCommonGameControlCenter(s32 kind = kNormal, cQelRoulette* roulette = nullptr,
                                         cQelSatelliteGameManager* manager = nullptr, cQelViewControl* owner = nullptr);
    ~cQelCommonGameControlCenter() override;

    void init() override;
    void update() override;
    // Releases the results and the mode object (unless handed over).
    void end() override;
    // The abort: disables the kind's unit groups, aborts the mode object
    // and the roulette, says suspended and empties the voice queue.
    void suspend() override;

    cQelGameBase* getMode() const { return mpMode; }
    // The lucky challenge takes the emergency's mode object over: it is
    // then neither ended nor deleted here.
    cQelGameBase* handOverMode() {
        mModeHandedOver = true;
        return mpMode;
    }
    cQelCenterVoiceQueue& getVoice() { return mLottery.mVoice; }
    // The entries the game collected (the normal game's emergency draw).
    const u8* getEntries() const { return mEntry; }

    s32 mKind;
    cQelRoulette* mpRoulette;
    cQelSatelliteGameManager* mpManager;
    cQelViewControl* mpOwner;
    cQelGameBase* mpMode = nullptr;
    cQelAdditionalResultGroupCenter* mpResults = nullptr;
    // Timer B counts the bet time, timer A shows it.
    cQelCenterTimerPair mTimers;
    // The normal game's game number and stations' bets, on its view and
    // in its group.
    cQelCenterRoundPanel mRound;
    static constexpr u32 kRoundViews = 1;
    static constexpr u64 kRoundGroups = 0x80000;
    UnitLink mNotice;
    UnitLink mBossNotice;
    Phase mPhase = Phase::Starting;
    Step mStep = Step::Starting;
    s32 mProduction = -1;
    s32 mChaseBall = 0;
    s32 mPocket = -1;
    s32 mHitPocket = 0;
    u32 mMoveNumber = 0;
    u32 mBall = 0;
    u32 mWaitFrames = 0;
    u8 mTraceOn = 0;
    u32 mTraceFrames = 0;
    s32 mBossParam = 24;
    u8 mEntry[kStations] = {};
    u8 mWheelReached = 0;
    s32 mPocketTable[kPockets] = {};
    u8 mLastShownTime = 0;
    u8 mBetVoiceDone = 0;
    s32 mBallWait = 420;
    u8 mResultsTaken = 0;
    // The voice lotteries with the fields they read (pocket kind, kinds
    // seen, lucky device stopped) and the voice queue.
    cQelCenterVoiceLottery mLottery;

private:
    cQelDataCenter* data() const;
    cQelCenterGameServices* devices() const;
    bool allIn(u8 code) const;
    void both(s32 command);
    bool bothDone() const;
    void modeOnly(s32 command);
    bool modeDone() const;
    s32 pick(s32 normal, s32 emergency, s32 boss) const;
    bool anyEntry() const;
    void rotatePocketKinds();
    void setModeBall(u32 number);
    void setModeBallKind(s32 kind);
    void clearModeBallKind();
    void startBallMove(u32 move);
    void openNotice(UnitLink& link, const char* layout);
    void killNotice(UnitLink& link);

    void phaseBetTime();
    void phaseBeforeFirstBall();
    void phaseBall();
    bool launchBall(cQelDataCenter* d);
    void waitBallIn(cQelDataCenter* d);
    void afterBallShown(cQelDataCenter* d);
    void decideNextBall(cQelDataCenter* d);
    void runCenterPocket();
    void runBossPocket(cQelDataCenter* d);
    void phaseAfterBall();
    void phaseLuckyDevice();
    void phaseAfterLastBall();
    void phaseResults();
    bool isWatchedStep() const;
    void watchStep();
    void logWait() const;

    bool mModeHandedOver = false;
    u8 mResultsStarted = 0;
    // The step being watched and for how many frames it has stood.
    Phase mWatchedPhase = Phase::Starting;
    Step mWatchedStep = Step::Starting;
    u32 mStoodFrames = 0;
    bool mWaitLogged = false;
};
