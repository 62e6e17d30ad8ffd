#pragma once
// The player's piece on the dice board. It takes the actions of the action
// control one by one (throw a die and move, hit a block, stop at a
// fortress), walks, runs and jumps from square to square along the course's
// nodes, plays the area entries and ends, stops at fortresses, reaches the
// goal, and writes its square and the used blocks into the seat. At a
// stage change the driver hands its snapshot to the piece of the next
// stage, which carries a move on into the new area.
//
// Models, motions, sounds, the die, the screens and the stage are reached
// through protected operations that a test can steer; a screen that is not
// there counts as ready and finished. Frame thread only.

#include "engine/scene/UnitLink.h"
#include "game/satellite/dice/uQelDiceDice.h"
#include "game/satellite/dice/uQelMob.h"

class cQelDataSatellite;
class cQelDiceActionControl;
class cQelDiceCamera;
class cQelDiceCourse;
class cQelDiceStage;
class cQelPayoutDicegame;
class cQelSoundDicegame;

class uQelDiceMobTobin : public uQelMob {
    VX_DTI_DECLARE(uQelDiceMobTobin)

public:
    enum eMotionKind : s32 { KIND_IDLE = 0, KIND_TURN = 1, KIND_WALK = 2, KIND_RUN = 3, KIND_JUMP = 4, KIND_ANIM = 5 };
    enum eScreen : s32 { SCREEN_GOAL, SCREEN_CHECKPOINT, SCREEN_START, SCREEN_OPENING };
    static constexpr s32 kLastSquare = 99;
    static constexpr u32 kMoveLine = 12;
    static constexpr u32 kScreenLine = 13;
    // Motions: the low byte within a list, the high byte the list.
    static constexpr u32 kMotionStand = 39;
    static constexpr u32 kMotionRun = 74;
    static constexpr u32 kMotionWalk = 83;
    static constexpr u32 kMotionJumpUp = 42;
    static constexpr u32 kMotionJumpAir = 43;
    static constexpr u32 kMotionJumpLand = 44;
    static constexpr u32 kMotionThrow = 45;
    static constexpr u32 kMotionBlockReady = 31;
    static constexpr u32 kMotionTurn = 0x50;
    static constexpr u32 kMotionTurnFacing = 0x51;
    static constexpr s32 kNearGoalVoice = 27;

    struct Snapshot {
        u8 mMoved = 0;
        u8 mActionExecute = 0;
        s32 mSquare = 0;
        s32 mTarget = 0;
        u32 mLittleStars = 0;
        s32 mSteps = 0;
        s32 mRemaining = 0;
        s32 mMotionKind = KIND_IDLE;
        s32 mDiceId = -1;
        s32 mDiceIdFirst = -1;
    };

    uQelDiceMobTobin();
    ~uQelDiceMobTobin() override;
    void registerProperties(VxPropertyList* list) override;

    void setup(u32 view, s32 station, cQelDiceCamera* camera, cQelDiceActionControl* action, cQelSoundDicegame* sound,
               cQelPayoutDicegame* payout);
    void startup() override;
    void move() override;

    Snapshot getSnapshot() const;
    void setSnapshot(const Snapshot& s);
    void placeAt(s32 square, bool resetTarget);
    void clearWaitingForStage() { mWaitingForStage = 0; }
    void setCourse(cQelDiceCourse* course) { mpCourse = course; }
    cQelDiceCourse* getCourse() const { return mpCourse; }
    void setStage(cQelDiceStage* stage) { mpStage = stage; }

    s32 getSquare() const { return mSquare; }
    s32 getTarget() const { return mTarget; }
    s32 getRemaining() const { return mRemaining; }
    bool takeStageEnd() {
        const bool e = mStageEnd != 0;
        mStageEnd = 0;
        return e;
    }
    bool isStageEnd() const { return mStageEnd != 0; }
    bool isGoal() const { return mGoal != 0; }
    bool isStart() const { return mStart != 0; }
    bool isFortress() const { return mFortress != 0; }
    bool isBossWait() const { return mBossWait != 0; }
    bool isIdle() const { return mIdle != 0; }
    bool isWaitingForStage() const { return mWaitingForStage != 0; }
    bool hasIdleNotice() const { return mSquare != 0 && mIdleNotice != 0; }
    s32 getMotionKind() const { return mMotionKind; }
    u32 getMotionNo() const { return mMotion; }
    s32 getDiceId() const { return m_eDiceId; }
    s32 getDiceIdFirst() const { return m_eDiceIdFirst; }
    bool hasMedalsGot() const { return mMedalsGot != 0; }
    s32 getMedalCount() const { return mMedalCount; }
    uQelDiceDice* getDie() const { return static_cast<uQelDiceDice*>(mDie.get()); }

    void raiseGoalEvent() { mGoalEvent = 1; }
    void raiseStartEvent() { mStartEvent = 1; }
    void raiseFortressEvent() { mFortressEvent = 1; }

    // The debug request's ids (the last request is recorded; the action
    // commands record theirs the same way).
    enum eRequest : s32 {
        REQUEST_IDLE = 1,
        REQUEST_WALK_TO = 2,
        REQUEST_WALK = 3,
        REQUEST_FORWARD = 4,
        REQUEST_BACK = 5,
        REQUEST_PLACE = 6,
        REQUEST_TURN = 8,
        REQUEST_THROW = 9,
        REQUEST_AREA_END_1 = 11,
        REQUEST_AREA_END_2 = 13,
        REQUEST_AREA_END_3 = 16,
        REQUEST_GOAL = 18,
        REQUEST_BLOCK = 20,
        REQUEST_FORTRESS = 21,
    };
    // The debug request; refused unless idle. Ids outside 1-21 are only
    // recorded.
    bool request(s32 id, s32 param);

    // Tuning.
    f32 mRunSpeed = 3.5f;
    f32 mWalkSpeed = 2.0f;
    f32 mJumpHeight = 18.0f;
    f32 mGravity = 0.8f;
    f32 mJumpAirDelay = 10.0f;
    s32 mLandingTime = 6;
    f32 mTurnStep = 10.0f;  // degrees
    f32 mDieHeight = 30.0f;

protected:
    virtual void loadResources();
    virtual void changeMotion(u32 motion, f32 blend, f32 speed = 1.0f);
    virtual bool isMotionEnd();
    // Length in frames of the motion now playing.
    virtual f32 getMotionLength();
    virtual void playSound(u32 id);
    virtual void requestVoice(s32 voice);
    virtual uQelDiceDice* createDie(const uQelDiceDice::Setup& setup);
    virtual cUnit* createScreen(eScreen screen);
    virtual bool isScreenReady(cUnit* screen);
    virtual bool isScreenFinished(cUnit* screen);
    virtual void proceedScreen(cUnit* screen);
    virtual void closeScreen(cUnit* screen);
    virtual void sendStageEvent(s32 event);
    // A value of the engine's global generator.
    virtual u32 drawRandom();

    cQelDataSatellite* seat() const;

private:
    // The sub-steps of the piece's states; each state reads the one number
    // by its own names.
    enum eSub : s32 {
        SUB_START = 0,
        IDLE_WAIT = 0,
        IDLE_ANIMATION = 1,
        THROW_PREPARE = 0,
        THROW_WAIT = 1,
        THROW_JUMP = 2,
        THROW_GO_ON = 3,
        ENTRY_ARRIVE = 0,
        ENTRY_START_EVENT = 10,
        ENTRY_START_SHOWN = 11,
        ENTRY_START_SCREEN = 12,
        EVENT_PAUSE = 1,
        EVENT_MOVE = 2,
        EVENT_MOVING = 3,
        GOAL_STAND = 0,
        GOAL_WAIT = 1,
        GOAL_SCREEN = 2,
        GOAL_WAIT_SCREEN = 3,
        GOAL_WAIT_EVENT = 4,
        FORTRESS_SCREEN = 0,
        FORTRESS_WAIT_SCREEN = 1,
        FORTRESS_WAIT_EVENT = 2,
        FORTRESS_WAIT_CLOSED = 3,
        BLOCK_READY = 0,
        BLOCK_WAIT = 1,
        BLOCK_HIT = 2,
        BLOCK_WAIT_RESULT = 3,
    };
    // States.
    void stAreaEntry();
    void stIdle();
    void stThrow();
    void stStep();
    void stJump();
    void stAreaEnd();
    void stAnimatedEntry();
    void stStartEvent();
    void stEventStep();
    void stGoal();
    void stFortress();
    void stTurn();
    void stBlockHit();
    void stStopped();

    void setMotion(u32 motion, s32 kind, f32 blend = 10.0f, f32 speed = 1.0f);
    void enterIdle();
    void startThrow();
    void walkStart();
    void oneStep();
    void startJump(s32 next, bool extra);
    void arrive();
    void startAreaEnd(s32 kind);
    void startEventStep(s32 code);
    void endAnimatedMove();
    void startTurn(f32 degrees, bool fortress);
    void startBlockHit();
    void startFortress();
    void startGoal();
    void goalReached();
    void checkFortressFlag();
    void writeRemaining();
    void faceMoveAngle();
    void placeOnNode();
    bool isLastOfArea123(s32 square) const;
    s32 firstOfArea(s32 square) const;
    VxVector4 nodeOf(s32 square) const;
    f32 moveAngleOf(s32 square) const;
    f32 arriveAngleOf(s32 square) const;
    s32 panelIdOf(s32 square) const;
    s32 eventOf(s32 square) const;
    void killDie();
    // The shown screen has finished (or there is none): it is killed.
    bool takeFinishedScreen();
    cUnit* panelUnit() const;
    void setDieCounterVisible(bool on);
    void endTurn();
    void dispatch();

    u32 mView = 0;
    s32 mStation = 0;
    u8 mStageEnd = 0;
    s32 mSquare = 0;
    s32 mTarget = 0;
    u32 mLittleStars = 0;
    s32 m_eReqId = 0;
    s32 mParam = 0;
    u8 mBackward = 0;
    s32 mSteps = 0;
    s32 mRemaining = 0;
    s32 mMotionKind = KIND_IDLE;
    u8 mIdle = 0;
    s32 m_eDiceId = -1;
    s32 m_eDiceIdFirst = -1;
    s32 mMoveSteps = 0;
    f32 mTimer = 0.0f;
    u8 mWaitingForStage = 0;
    u8 mMoved = 0;
    u8 mActionExecute = 0;
    u8 mGoal = 0, mGoalEvent = 0, mStart = 0, mStartEvent = 0, mFortress = 0, mFortressEvent = 0;
    u8 mMedalsGot = 0;
    s32 mMedalCount = 0;
    u8 mNearGoalVoice = 0;
    u8 mIdleNotice = 0;
    u8 mBossWait = 0;
    s32 mBlockKind = -1;
    s32 mBlockMedals = -1;
    s32 mFortressParam[2] = {-1, -1};
    cQelDiceCamera* mpCamera = nullptr;
    cQelDiceActionControl* mpAction = nullptr;
    cQelDiceCourse* mpCourse = nullptr;
    cQelDiceStage* mpStage = nullptr;
    cQelSoundDicegame* mpSound = nullptr;
    cQelPayoutDicegame* mpPayout = nullptr;
    UnitLink mScreen;
    UnitLink mOpening;
    UnitLink mDie;

    // Working values of the states.
    u32 mMotion = kMotionStand;
    s32 mSub = SUB_START;
    s32 mStepFrames = 0;
    s32 mNext = 0;
    s32 mAreaEndKind = 0;
    s32 mEventCode = 0;
    f32 mGroundY = 0.0f;
    s32 mLanded = 0;
    u8 mTurnForFortress = 0;
    f32 mTurnGoal = 0.0f;
    u8 mSoundOnce = 0;
    u8 mBlockAnswered = 0;
    u8 mDiceIdDebug = 1;
    u8 mDebugRank = 0;
    s32 mDebugRankKind = 0;

    friend class uQelDiceMobTobinTest;
};
