#pragma once
// The center's device facade: what the game flow, the modes, the roulette
// scene and the error dialog use of the playfield, over the mechanics state
// (sQelCenterMecha). Four devices: cKurun (the turntable: launching up to a
// count, the displayed angle, readiness, the stop sequence and the stirring
// schedule), cLucky (the lucky pocket cover), cLed (the lamps) and cMeter.
// It also maps the mechanics error to a row of the game error table and
// tells the error dialog when that row may be released.
//
// A singleton like the mechanics state: static services answer neutral
// values without an instance. sQelSerial calls readUpdate in the read phase
// and update in the system update. Frame thread only.

#include "engine/core/cSystem.h"

class cQelDataCenter;

class sQelCenterSerialInterface : public cSystem {
    VX_DTI_DECLARE(sQelCenterSerialInterface)

public:
    static constexpr u32 kErrorRows = 67;
    static constexpr u32 kErrorDelay = 10;

    class cKurun {
    public:
        static constexpr s32 kTurn = 2160;  // positions per turn (sixths of a degree)
        static constexpr f32 kAngleOffset = 101.0f;
        static constexpr u32 kReadyCountdown = 120;
        static constexpr u32 kStirPeriod = 540;
        static constexpr u32 kRunStir = 1800;

        // Each does nothing while the device is disabled, unless said.
        void launchUpTo(s32 n);
        void armLaunch();
        void requestOperation5();
        void stopNow();
        void requestStopSequence();
        void setSync(bool on) { mSync = on; }
        // (angle + 101 degrees) in radians, in [0, 2 pi); also while disabled.
        f32 getAngle() const;
        s32 getPocketAt(u32 i) const;  // also while disabled
        u32 getLaunchedCount() const;
        u32 getBallsInPockets() const;
        bool isIdle() const;
        void enableWatch();
        bool isAligned() const { return mAligned == 2; }
        void countLaunch(s32 n);
        void checkStirTotals();
        void stirNow();

        // The read update's watch; the per-frame position update (also while
        // disabled); the reset of the facade.
        void watch();
        void update();
        void reset();

        u8 mDisabled = 0;
        s32 mPhase = 6;
        u32 mPhaseUpdates = 0;
        s32 mLaunchTarget = 0;
        u8 mStopRequested = 0;
        u8 mWatchOn = 0;
        u32 mWatchCounter = 0;
        u8 mWatchRan = 0;
        u32 mReadyCountdown = kReadyCountdown;
        s32 mPosition = 0;
        f32 mAngle = 0.0f;
        f32 mAngleOffset = kAngleOffset;
        u8 mSync = 0;
        u8 mLatched[3] = {};
        s32 mCorrection = 0;
        u32 mCorrectionDelay = 0;
        u32 mFullLevelCounter = 0;
        s32 mAligned = 0;
        s32 mLaunchedTotal = 0;
        s32 mLaunchCount = 0;
        u32 mStirCountdown = 0;
        u8 mHoldA = 0, mHoldB = 0;

    private:
        void startStir();
        void takeSensor(u32 index, bool seen);
    };

    class cLucky {
    public:
        void start();
        void stop();
        bool isDone() const { return mDone; }
        bool isBusy() const;
        bool hasValue() const;

        u8 mDone = 0;
        u8 mDisabled = 0;
    };

    class cLed {
    public:
        void setPattern(s32 pattern, s32 p1, s32 p2, s32 p3);
        u8 mDisabled = 0;
    };

    class cMeter {
    public:
        cMeter();
        // One pulse when the meter is idle in mode 2; false otherwise.
        bool addPulse();
        bool isIdle() const;
    };

    sQelCenterSerialInterface();
    ~sQelCenterSerialInterface() override;

    static sQelCenterSerialInterface* getInstance() { return sInstance; }

    // Read phase: the turntable's watch, the error row and the start of the
    // stop sequence.
    void readUpdate();
    // System update: the turntable, then one step of the stop sequence.
    void update() override;
    // After an error has been released: the mechanics start over.
    void reset() override;

    static u32 getErrorRow();
    // The row of the code in the game error table; 0 for 0, 30000 and codes
    // not in the table.
    static u32 getErrorRowOf(u32 code);
    static u32 getErrorCodeOfRow(u32 row);
    static bool isErrorReleased();
    static void halt();
    // The mechanics are in their stopped state (halted).
    static bool isStopped();
    static bool isManual();
    static void setExtraBallMode(bool on);
    static void enableWatch();
    static bool isReadyForLucky();
    static bool areBoardsIdentified();
    // The board's version text once identified, else null.
    static const char* getBoard1Version();
    static const char* getBoard2Version();
    static bool isKurunArrived();
    static bool isKurunReady();
    // What the turntable's readiness waits on, in words, for a wait's log
    // line: the watch, the stop sequence's step, the mechanics' status.
    static void describeKurun(char* out, u32 size);

    // The operators' mechanics tests. Manual mode: the mechanics in their
    // test mode, the turntable, lucky and lamp devices disabled for the rest
    // of the run. Each command enters it first.
    void enterManual();
    void setCover(bool raised);
    void reinitialise();
    void setTurntableMotor(bool on);
    void setBallLifter(bool on, s32 balls);
    void setStirringTest(bool on);
    void setLifter(u32 n, bool raised);
    void setLampTest(s32 pattern);
    void allOff();
    static bool areLiftersLowered();
    static bool areLiftersRaised();

    // The stations' test channel, once per frame: the test command of the
    // station holding the center right (0 while a mechanics error is shown
    // or the mechanics settle) runs as a test item; the answer (the command
    // while it runs, the command + 100 once done) goes to common byte 32.
    // A command that has finished is not run again.
    static void runTestCommand(cQelDataCenter* data);
    // One update of test item `item`; the item result afterwards.
    s32 stepItem(s32 item);

    static cKurun* getKurun() { return sInstance ? sInstance->mpKurun : nullptr; }
    static cLucky* getLucky() { return sInstance ? sInstance->mpLucky : nullptr; }
    static cLed* getLed() { return sInstance ? sInstance->mpLed : nullptr; }
    static cMeter* getMeter() { return sInstance ? sInstance->mpMeter : nullptr; }

    cKurun* mpKurun;
    cLucky* mpLucky;
    cMeter* mpMeter;
    cLed* mpLed;
    // The stop sequence of the wheel after a game. A lucky device that holds
    // something (Mecha::hasLuckyValue) is raised to give its balls back and
    // then reported done, and the sequence waits for the game to start it
    // again; a device at rest is left alone and nothing waits for it.
    enum class StopStep : s32 {
        LaunchRest = 0,  // the balls still wanted are launched
        WaitLuckyIdle = 1,
        WaitBallsIn = 2,  // every wanted ball lies in a main pocket
        LowerLifters = 3,
        WaitLuckyTaken = 4,  // the game takes the lucky result
        StopWheel = 5,
        WaitStopped = 6,
    };
    u8 mStopRunning = 0;
    StopStep mStopStep = StopStep::LaunchRest;
    u32 mStopCounter = 0;
    u8 mManual = 0;
    u32 mErrorRow = 0;
    u32 mErrorDelay = 0;
    u32 mUnknownCode = 0;  // the last code outside the error table logged

    // Test items: the numbers the stations' test pages send (and get back,
    // plus 100 once done).
    enum TestItem : s32 {
        kItemNone = 0,
        kItemReinitialise = 1,
        kItemAllOffAndLamps = 2,
        kItemTurntableOn = 3,
        kItemTurntableOff = 4,
        kItemBallLifterOn = 5,
        kItemBallLifterOff = 6,
        kItemStirringOn = 7,
        kItemStirringOff = 8,
        kItemAllOff = 9,
        kItemCoverUp = 10,
        kItemCoverDown = 11,
        kItemLifter1Up = 12,
        kItemLifter1Down = 13,
        kItemLifter2Up = 14,
        kItemLifter2Down = 15,
        kItemLifter3Up = 16,
        kItemLifter3Down = 17,
        kItemLiftersUp = 18,
        kItemLiftersDown = 19,
        kItemClearCounts = 20,
        kItemLuckyTestFirst = 21,  // 21-30: the lucky test for 1-10 balls
        kItemLuckyTestLast = 30,
        kItemTimedLuckyTestFirst = 31,  // 31-40: the same with its timer
        kItemTimedLuckyTestLast = 40,
        kItemAllOn = 41,
        kItemAllOffAfterAllOn = 42,
        kItemAllOnCycled = 43,
        kItemBallLifterCycle = 44,
        kItemAllOffAfterCycle = 45,
        kItemLampsOff = 46,
        kItemLampTestA = 47,
        kItemLampTestB = 48,
        kItemLampTestC = 49,
        kItemClearLuckyQueued = 50,
    };
    // The sub-step of the running item: most act, then check; the ball
    // lifter cycle and the lucky test have steps of their own.
    enum class SubStep : s32 {
        Act = 0,
        Check = 1,
        // the ball lifter cycle
        WaitLifterOff = 1,
        WaitLifterOn = 2,
        WaitLifterDone = 3,
        WaitAllOff = 4,
        // the lucky test
        WaitLowered = 1,
        WaitRunning = 2,
        WaitLaunched = 3,
        WaitCounted = 4,
        WaitSettle = 5,
        WaitRaised = 6,
        WaitLuckyBalls = 7,
        WaitLuckyPause = 8,
        Lower = 9,
        WaitLiftersDown = 10,
        WaitLowerPause = 11,
        StopAll = 12,
        WaitStopAll = 13,
        Done = 14,
    };
    // Item 43's cycle once it is done.
    enum class CycleStep : s32 { WaitLifterOff = 0, Pause = 1, WaitLifterOn = 2 };
    static constexpr u32 kSensorCounters = 15;
    static constexpr u32 kPocketCounters = 21;
    static constexpr u32 kLuckyTestTimer = 1200;
    s32 mItemResult = 0;
    SubStep mSubStep = SubStep::Act;
    u32 mSensorCount[kSensorCounters] = {};
    u32 mLaunchedSnapshot = 0;
    u32 mBallsCounted = 0;
    u32 mLuckyBits = 0;
    u32 mCountdown = 0;
    u32 mLuckyTarget = 0;
    u32 mLuckyTimer = 0;
    u8 mLuckyTimed = 0;
    u32 mPocketCount[kPocketCounters] = {};
    u32 mCheckRepeats = 0;
    CycleStep mCycleStep = CycleStep::WaitLifterOff;

private:
    // The pocket events and sensor edges of this update.
    void countInputs();
    // One sub-step of an item; true once the item is done.
    bool runItem(s32 item);
    bool runLuckyTest();
    void cycleEntry();

    void stepStopSequence();
    bool readyCountdown();

    static sQelCenterSerialInterface* sInstance;
};
