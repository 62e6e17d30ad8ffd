#pragma once
// The dice board game of one seat: a course of 100 squares in four areas
// and a goal area, on which the piece moves by dice throws. The dice
// control creates it when the main game starts, steps its loading until it
// is ready, then calls its frame, posts requests to it (take a turn, start
// the fortress event, show the fortress result, start the goal event, start
// the start event: cQelDiceGameBase::eRequest) and reads its event status.
// Everything that must survive a restart lives in the seat's data, so a
// game created again resumes where it stood.
//
// The fortress and goal sequences (uQelDiceSchTower and its result,
// uQelDiceSchStage05) and the notices between turns are reached through
// protected operations. Without a unit manager no scene is made: each step
// passes at once, and the fortress battle lasts until the boss has
// appeared. Frame thread only.

#include "game/satellite/dice/cQelDiceGameBase.h"
#include "game/satellite/dice/uQelDiceMobTobin.h"

class cQelArchive;
class cQelDataSatellite;
class cQelDiceActionControl;
class cQelDiceCamera;
class cQelDiceStage;
class cQelDiceStageLoader;
class cQelPayoutDicegame;
class cQelSoundDicegame;
class uQelWipeBase;

class cQelDiceGame : public cQelDiceGameBase {
    VX_DTI_DECLARE(cQelDiceGame)

public:
    enum eStatus : s32 {
        STATUS_NONE = 0,
        STATUS_TURN = 1,
        STATUS_FORTRESS_PENDING = 2,
        STATUS_FORTRESS_BATTLE = 3,
        STATUS_FORTRESS_RESULT = 4,
        STATUS_GOAL = 5,
        STATUS_GOAL_EVENT = 6,
        STATUS_START = 7,
        STATUS_START_EVENT = 8,
    };
    // The steps of loading, which init() walks until the game is ready.
    enum class LoadState : s32 {
        REQUEST_COMMON = 0,
        WAIT_COMMON = 1,
        READ_COURSE = 2,
        REQUEST_AREA = 3,
        WAIT_AREA = 4,
        BUILD_FIRST_STAGE = 5,
        DONE = 6,
    };
    // The steps of the game's own sequence: the stage of the current area,
    // the hand-over to the next area's stage, the goal area and the
    // fortress. Their numbers are what the "Control State" property shows.
    enum class MainState : s32 {
        CREATE = 0,
        REQUEST_STAGE = 1,
        WAIT_STAGE_ARCHIVE = 2,
        CREATE_STAGE = 3,
        WAIT_STAGE = 4,
        PLAY = 5,
        CREATE_NEXT_PIECE = 6,
        WAIT_NEXT_ARCHIVE = 7,
        CREATE_NEXT_STAGE = 8,
        WAIT_NEXT_STAGE = 9,
        SWITCH_STAGE = 10,
        FORTRESS_UNCOVER = 11,
        FORTRESS_WAIT_CLEAR = 12,
        GOAL_COVER = 20,
        GOAL_WAIT_COVERED = 21,
        GOAL_CREATE = 22,
        GOAL_WAIT_CAMERA = 23,
        GOAL_WAIT_CLEAR = 24,
        GOAL_PLAY = 25,
        GOAL_OVER = 26,
        FORTRESS_COVER = 30,
        FORTRESS_WAIT_COVERED = 31,
        FORTRESS_CREATE = 32,
        FORTRESS_WAIT_CAMERA = 33,
        FORTRESS_WAIT_CLEAR_ENTRY = 34,
        FORTRESS_REQUEST_STAGE = 35,
        FORTRESS_WAIT_DECISION = 36,
        FORTRESS_BATTLE = 37,
        FORTRESS_COUNT = 38,
        RESULT_WAIT_READY = 39,
        RESULT_WAIT_SHOW = 40,
        RESULT_WAIT_END = 41,
        LEAVE_COVER = 50,
        LEAVE_WAIT_COVERED = 51,
    };
    // What the game does for the request it took: idle waits for one, the
    // others wait until the request's sequence is over.
    enum class EventState : s32 {
        IDLE = 0,
        TURN = 1,
        FORTRESS = 2,
        FORTRESS_RESULT = 3,
        GOAL = 4,
        START = 5,
    };
    static constexpr const char* kCoursePath = "st\\sugo\\prog\\course01";

    // Makes the dice control create this game (MODE_DICE_GAME); returns
    // the creator it replaced. Not done at start-up: the game ends the
    // program without its board files, models and timelines, which the
    // resource set does not hold yet.
    static Creator install();

    explicit cQelDiceGame(s32 station = 0);
    ~cQelDiceGame() override;
    void registerProperties(VxPropertyList* list) override;

    bool init() override;
    void update() override;
    void suspend() override { mPaused = 1; }
    void resume() override { mPaused = 0; }

    bool isFortressPending() const override { return mStatus == STATUS_FORTRESS_PENDING; }
    bool isFortressBattle() const override { return mStatus == STATUS_FORTRESS_BATTLE; }
    bool isFortressResult() const override { return mStatus == STATUS_FORTRESS_RESULT; }
    bool isGoalReached() const override { return mStatus == STATUS_GOAL; }
    bool isOnStartSquare() const override { return mStatus == STATUS_START; }
    void requestExtraNotice() override;
    void requestBossWaitNotice() override;
    void cancelNotices() override;
    void passToFortressScheduler(s32 value) override;
    void setBossAppeared() override;

    s32 getStatus() const { return mStatus; }
    MainState getMainState() const { return mMainState; }
    LoadState getLoadState() const { return mLoadState; }
    EventState getEventState() const { return mEventState; }
    s32 getPosition() const { return mPosition; }
    s32 getArea() const { return mArea; }
    s32 getCurrentSlot() const { return mSlot; }
    bool isPaused() const { return mPaused != 0; }
    bool isReady() const { return mReady != 0; }
    s32 getFortressKind() const { return mFortressKind; }
    s32 getFortressPosition() const { return mFortressPos; }
    bool isFortressResume() const { return mFortressResume != 0; }
    uQelDiceMobTobin* getPiece() const;
    cQelDiceStageLoader* getLoader(s32 slot) const { return slot == 0 || slot == 1 ? mpLoader[slot] : nullptr; }
    cQelDiceActionControl* getActionControl() const { return mpAction; }
    cQelDiceCamera* getCamera() const { return mpCamera; }

    // The area (0-3) of a square by the course's area counts.
    static s32 areaOf(s32 square, const u32 areas[4]);

protected:
    // Everything the game creates or asks of other parts of the program.
    virtual cQelPayoutDicegame* createPayout();
    virtual cQelSoundDicegame* createSound();
    virtual uQelDiceMobTobin* createPiece();
    virtual cQelArchive* requestArchiveList(const char* name);
    virtual bool isArchiveLoaded(cQelArchive* list);
    virtual uQelWipeBase* createWipe(s32 type, bool goal);
    virtual bool isWipeCovered();
    virtual bool isWipeClear();
    virtual void uncover();
    // The seat's fortress pool starts again for a new battle.
    virtual void prepareFortress();
    // The fortress sequence: its scene, its decision, the battle, the
    // counts (0 the boss's, 1 the player's), the info screen's prize, and the
    // result scene. Without a scene each step passes at once.
    virtual void createFortressScheduler();
    virtual bool hasFortressCamera();
    virtual bool isFortressDecided();
    virtual bool isFortressBattleOver();
    virtual s32 getFortressCount(s32 which);
    virtual s32 takeFortressPrize();
    virtual void releaseFortressScheduler();
    virtual void createResultScheduler(s32 outcome, s32 prize);
    virtual bool isResultReady();
    virtual void proceedResult();
    virtual bool isResultFinished();
    virtual void releaseResultScheduler();
    // The goal area's timeline.
    virtual void createGoalScheduler();
    // The goal scene's camera, once it has one, renders the seat's view.
    virtual bool hasGoalCamera();
    virtual bool isGoalFinished();
    // The notices between turns.
    virtual cUnit* createExtraNotice();
    virtual cUnit* createBossWaitNotice();
    virtual bool isNoticeFinished(cUnit* notice);

    cQelDataSatellite* seat() const;

private:
    void mainStep();
    void stepCourse(cQelDataSatellite* s, uQelDiceMobTobin* piece, cQelDiceStageLoader* loader, cQelDiceStage* stage);
    void stepNextStage(uQelDiceMobTobin* piece, cQelDiceStage* stage);
    void stepGoal(uQelDiceMobTobin* piece);
    void stepFortress(cQelDataSatellite* s, uQelDiceMobTobin* piece);
    void stepFortressResult(uQelDiceMobTobin* piece);
    void requestStepMachine();
    void notices();
    void startStatusAtLoad(s32 kind, s32 event);
    void setFortressFromSquare(s32 event);
    void writeRemaining();
    s32 nextSlot() const { return mSlot ^ 1; }
    void deleteLoader(s32 slot);
    void killWipe();

    MainState mMainState = MainState::CREATE;
    LoadState mLoadState = LoadState::REQUEST_COMMON;
    u32 mView;
    u8 mReady = 0;
    EventState mEventState = EventState::IDLE;
    s32 mStatus = STATUS_NONE;
    u8 mExtraRequest = 0, mExtraCancel = 0, mBossWaitRequest = 0, mBossWaitCancel = 0;
    u8 mBossEnd = 0;
    u8 mFortressEnd = 0;
    u8 mFortressResultShow = 0;
    u8 mFortressResume = 0;
    u8 mFortressExecute = 0;
    s32 mFortressKind = 0;
    u8 mFortressPos = 0;
    s32 mFortressValue = 0;
    s32 mPosition = 0;
    s32 mArea = 0;
    s32 mSlot = 0;
    uQelDiceMobTobin::Snapshot mSnapshot;
    u8 mNextRequested = 0;
    u8 mPaused = 0;
    u8 mBossAppeared = 0;
    cQelDiceActionControl* mpAction = nullptr;
    cQelDiceCamera* mpCamera = nullptr;
    cQelDiceStageLoader* mpLoader[2] = {};
    UnitLink mPiece[2];
    UnitLink mWipe;
    UnitLink mGoal;
    UnitLink mTower;
    UnitLink mResult;
    UnitLink mInfoScreen;
    cQelSoundDicegame* mpSound = nullptr;
    cQelPayoutDicegame* mpPayout = nullptr;
    UnitLink mExtraNotice;
    UnitLink mBossWaitNotice;
    cQelArchive* mpCommonArchive = nullptr;
    cQelArchive* mpAreaArchive = nullptr;
    cQelArchive* mpArea5Archive = nullptr;
    cQelArchive* mpSpareArchive = nullptr;
    u32 mAreas[4] = {25, 25, 25, 25};
    s32 mPanelId[100] = {};
    s32 mPanelEv[100] = {};
    u8 mForcedArea = 0, mAreaChoiceValid = 0;
    s32 mChosenArea = 0;
};
