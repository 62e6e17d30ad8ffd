#pragma once
// Runs the lucky challenge on the center (versions 1 and 2 by the pending
// event's kind): a preparation of the field, a bet time, then balls until
// a boss pocket, all lucky pockets done (version 1) or three balls
// (version 2), and the results. Its mode object is the emergency's in its
// lucky role, taken over from the emergency when the challenge follows it.
// Frame thread only.

#include "game/center/sound/cQelCenterVoiceQueue.h"
#include "game/center/stage/cQelCenterTimerPair.h"
#include "game/center/state/QelCenterNames.h"
#include "game/common/cQelGameControlBase.h"

class cQelAdditionalResultGroupCenter;
class cQelCenterGameServices;
class cQelDataCenter;
class cQelEmergencyCenter;
class cQelRoulette;
class cQelSatelliteGameManager;

class cQelLuckyChallengeControlCenter : public cQelGameControlBase {
    VX_DTI_DECLARE(cQelLuckyChallengeControlCenter)

public:
    enum class Phase : u32 {
        Starting,  // the mode object's start, retried
        WaitingForGo,  // the director's go
        Preparing,  // the field and the pocket kinds
        BetTime,  // the two timers count the bet time down
        Opening,  // the field opens for the balls
        Ball,  // one ball: the wheel, its pocket, its kind
        NextBall,  // the last ball cleared before the next
        Closing,  // the field closes
        Results,  // the winners and the lucky device
    };
    // Steps run on across the phases; the numbers are the order of the run.
    enum class Step : u32 {
        Starting = 0,
        WaitingForGo = 2,
        WaitWheelReady = 3,
        WaitFieldShown = 4,
        ShowPockets = 5,
        WaitPocketsShown = 6,
        SetPocketKinds = 7,
        WaitPocketKinds = 8,
        ShowBetField = 9,
        WaitBetField = 10,
        StartTimers = 11,
        WaitTimersShown = 12,
        StartCount = 13,
        WaitTimeOut = 15,
        WaitBetClosed = 16,
        EndWithoutBalls = 17,
        WaitEndWithoutBalls = 18,
        Open = 19,
        WaitOpened = 20,
        ShowFirstBall = 21,
        WaitFirstBallShown = 22,
        MoveWheel = 23,
        WaitBallIn = 24,
        WaitBallShown = 25,
        DecideNextBall = 26,
        ClearBall = 27,
        WaitBallCleared = 28,
        Close = 29,
        WaitClosed = 30,
        WaitLuckyDevice = 31,
        ShowResults = 32,
        WaitResultsShown = 33,
        WaitResultsDone = 34,
    };

    explicit cQelLuckyChallengeControlCenter(cQelRoulette* roulette = nullptr,
                                             cQelSatelliteGameManager* manager = nullptr,
                                             cQelViewControl* owner = nullptr)
        : mpRoulette(roulette), mpManager(manager), mpOwner(owner) {}
    ~cQelLuckyChallengeControlCenter() override;

    // Takes the emergency's mode object over and switches it to its lucky
    // role.
    void takeOver(cQelEmergencyCenter* mode);
    void init() override;
    void update() override;
    void end() override;
    void suspend() override;

    // The LED pattern of the lucky pockets hit so far (18-20 as bits 0-2)
    // with the one hit last.
    static s32 ledPatternOf(const u8 hit[3], s32 last);

    cQelRoulette* mpRoulette;
    cQelSatelliteGameManager* mpManager;
    cQelViewControl* mpOwner;
    cQelEmergencyCenter* mpMode = nullptr;
    cQelAdditionalResultGroupCenter* mpResults = nullptr;
    // Timer B counts the bet time, timer A shows it.
    cQelCenterTimerPair mTimers;
    Phase mPhase = Phase::Starting;
    Step mStep = Step::Starting;
    s32 mPocketKind = -1;
    s32 mPocket = -1;
    u32 mMoveNumber = 0;
    u32 mBall = 0;
    u32 mWaitFrames = 0;
    u8 mWheelReached = 0;
    u8 mTakenOver = 0;
    cQelCenterVoiceQueue mVoice;
    u8 mLuckyHit[3] = {};
    s32 mVersion = 1;
    u8 mLastShownTime = 0;

private:
    cQelDataCenter* data() const;
    bool allIn(u8 code) const;
    // The roulette and the mode told the command; a phase the log names
    // (see luckyPhaseName) is written as it begins.
    void both(s32 command);
    static void logPhase(const char* phase);
    bool bothDone() const;
    void runPreparing(cQelDataCenter* d, cQelCenterGameServices* dev);
    void setPocketKinds(cQelDataCenter* d, cQelCenterGameServices* dev);
    void runBetTime(cQelDataCenter* d, cQelCenterGameServices* dev);
    void runOpening(cQelDataCenter* d);
    void runBall(cQelDataCenter* d, cQelCenterGameServices* dev);
    void waitBallIn(cQelDataCenter* d, cQelCenterGameServices* dev);
    void runResults(cQelDataCenter* d, cQelCenterGameServices* dev);
};
