#pragma once
// The state of the center's playfield machinery, made from the two board
// objects: the turntable's status from board 1's KR reports and its
// operations sent as KR lines when the status allows, the stirring device,
// the lucky lifters and pocket cover, the lamp pattern, the meter, the
// watch for launched balls that never arrive and for balls that arrive
// unlaunched, and one current error code.
//
// A singleton: the first object made is the instance, and the services are
// static functions that answer a neutral value (0, false, -1 or 255;
// isSettling true) while there is no instance or no board object. The
// owner of the boards (sQelSerial) calls update in the read phase, apply in
// the system update and step in the write phase. Frame thread only.

#include "engine/core/cSystem.h"

class cQelCenterRs232cApp;

class sQelCenterMecha : public cSystem {
    VX_DTI_DECLARE(sQelCenterMecha)

public:
    static constexpr s32 kFullLevel = 12;
    static constexpr u32 kSettleDone = 510;
    static constexpr u32 kStuckUpdates = 10800;
    static constexpr u32 kAutoStopUpdates = 360;
    static constexpr u32 kNoError = 0, kNoticeCode = 30000;
    static constexpr u32 kCom1Error = 5102, kCom2Error = 5103, kStackError = 2400;

    sQelCenterMecha();
    ~sQelCenterMecha() override;

    static sQelCenterMecha* getInstance() { return sInstance; }

    // The boards this state watches and drives (board 1 on COM1, board 2 on
    // COM2); both must outlive it, or be taken back with null.
    void setBoards(cQelCenterRs232cApp* board1, cQelCenterRs232cApp* board2);

    // The system update: the mailbox's operation becomes the requested one,
    // and a pending speed level goes out as KS (1, level).
    void update() override { apply(); }
    void apply();
    // The board-watching pass (read phase) and the command pass (write phase).
    static void updateBoards();
    static void step();

    static void resetAll();
    // On the next board pass the boards are told their error codes again
    // and the local checks start over.
    static void requestRefresh();
    static u32 getErrorCode();
    static u32 getBoardErrorCode();
    static bool isSettling();
    static void resetSettleCounter();

    // Lucky lifters (0-2) and the pocket cover.
    static bool isLuckyBusy();
    // The lucky device holds something the game takes back once the wheel
    // has stopped: the board reports a lifter or the cover raised, or a ball
    // lies on a lucky lifter. The device at rest (0x100) holds nothing.
    static bool hasLuckyValue();
    static bool isCoverLowered();
    static bool isCoverRaised();
    static bool isLifterLowered(u32 n);
    static bool isLifterRaised(u32 n);
    static void lowerAllLifters();
    static void raiseAllLifters();
    static void lowerLifter(u32 n);
    static void raiseLifter(u32 n);
    static void lowerCover();
    static void raiseCover();

    static s32 getTurntableLevel();
    static s32 getFullLevel() { return kFullLevel; }
    static u32 getLaunchedCount();
    static u32 getBallsInPockets();
    static u32 getExtraBallSnapshot();
    static void takeExtraBallSnapshot();
    static void setExtraBallMode(bool on);
    // Pocket of history entry i (0-20), -1 past the history.
    static s32 getPocketAt(u32 i);
    // The next queued pocket event, 255 when none.
    static u8 nextPocketEvent();
    static void clearPocketQueue();
    // Clears board 2's lucky-queued bits of the mask (bit n: lucky pocket
    // n + 1 may be counted again).
    static void clearLuckyQueued(u32 mask);

    // The turntable's status, derived from the state its board reports.
    enum class Status : s32 {
        Idle = 0,
        Starting = 1,
        Stirring = 2,
        Stopping = 3,
        ReadyToLaunch = 4,
        Launched = 5,
        ExtraBalls = 6,  // launched, and the extra balls lie in the pockets
        BoardError = 7,
        Unknown = 8,
        TestEntered = 9,
        TestReady = 10,
        TestBusy = 11,
    };
    // The states the turntable's board reports in its test mode.
    enum : s32 {
        kBoardTestEntered = 11,
        kBoardTestReady = 12,
        kBoardTestReset = 13,
        kBoardMotorOn = 14,
        kBoardMotorOff = 15,
        kBoardLifterOn = 16,
        kBoardLifterOff = 17,
    };
    static Status getStatus();
    static bool isLaunchReady();
    static s32 getLaunchTarget();

    static void requestOperation1();
    static void requestStart();
    static void requestStop();
    static void requestLaunch(s32 n);
    static void requestOperation5();
    static void requestInitialise();

    static void setTestMode(bool on);
    static bool isTestMode();
    static bool isTestEntered();
    static void setTurntableMotorTest(bool on);
    static void setBallLifterTest(bool on, s32 balls);
    static void clearTestOutputs();
    static bool isTurntableMotorOn();
    static bool isBallLifterOn();
    static bool isStirringActive();

    static void setLampPattern(s32 pattern, s32 p1, s32 p2, s32 p3);
    static void setStirring(bool on);
    static bool isStirring();
    static bool isSensorA();
    static bool isSensorB();
    static bool isSensorC();
    static void halt();
    static bool isHalted();

    static void addMeterPulses(u32 n);
    static u32 getMeterBacklog();
    static u32 getMeterCounted();
    static bool isMeterMode2();
    static void setMeterMode(bool on);

    static cQelCenterRs232cApp* getBoard1();
    static cQelCenterRs232cApp* getBoard2();

    // Fields, in groups (see the services above for their use).
    u8 mHalt = 0;
    // Turntable
    Status mStatus = Status::Idle;
    s32 mRequestedOp = 0, mRequestedArg = 0;
    s32 mLastOp = 0, mLastArg = 0;
    s32 mBoardState = 0;
    u32 mBallsLaunched = 0;
    u32 mBoardError = 0;
    u32 mTestWanted = 0, mTestCurrent = 0;  // bit 0 turntable motor, bit 1 ball lifter
    u8 mTestMode = 0;
    s32 mTestEntered = 0;
    s32 mTestArg = 0;
    u8 mGameStarted = 0;
    u8 mAdvanced = 0;
    u32 mAutoStopCounter = 0;
    // Operation mailbox
    s32 mPendingOp = 0, mPendingArg = 0;
    u8 mOpPending = 0;
    u8 mSpeedPending = 0;
    s32 mSpeedLevel = 0;
    u32 mBallsInPockets = 0;
    // Lucky device (KX)
    u8 mLuckyRefresh = 0;
    s32 mLuckyMode = 0;
    u8 mLuckyConfirmed = 0;
    u32 mLuckyWanted = 0, mLuckyReported = 0;
    // Lamps (LX)
    s32 mLampSent = 0, mLampWanted = 0;
    s32 mLampParamSent[3] = {}, mLampParamWanted[3] = {};
    u32 mMeterCountdown = 0;
    // Stirring (KM)
    u8 mStirEnabled = 0;
    // The stirring motor: switched on, then half cycles by its sensor.
    enum class StirState : s32 { Start, TurnOn, FirstHalf, SecondHalf };
    StirState mStirState = StirState::Start;
    u32 mStirCounter = 0;
    // Errors
    u8 mResendRequested = 0;
    u32 mBoard1Code = 0, mBoard2Code = 0, mLocalCode = 0;
    u8 mLink1Failed = 0, mLink2Failed = 0;
    u8 mIdentified = 0;
    u8 mBoard1Wrong = 0, mBoard2Wrong = 0, mBoard2Fault = 0;
    u32 mSettleCounter = 0;
    u32 mResendCount = 0;
    u8 mStuck = 0;
    u32 mStuckCounter = 0;
    // The board's launch count has been seen at 0 since this program
    // started: the balls it counts are launches of this program. Until then
    // it may be the count of a program that ran before on the same board,
    // whose balls went into that program's pockets.
    u8 mOwnCount = 0;
    u8 mUnexpected = 0;
    u8 mUnexpectedPocket = 0;
    u8 mSensorA = 0, mSensorB = 0, mSensorC = 0;

private:
    // The instance when both boards are there, else null.
    static sQelCenterMecha* live();
    void watchBoards();
    void command();
    void sendTurntable(s32 op, s32 arg);
    void sendErrorNotice();
    void answersAgain(int board, cQelCenterRs232cApp& b);
    void deriveStatus(s32 state, s32 arg);
    void stepStirring();
    void stepSettle();
    void requestOp(s32 op, s32 arg);
    u32 extraBalls() const;

    static sQelCenterMecha* sInstance;
    cQelCenterRs232cApp* mpBoard1 = nullptr;
    cQelCenterRs232cApp* mpBoard2 = nullptr;
};
