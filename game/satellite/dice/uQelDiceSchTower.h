#pragma once
// The fortress event of the dice board. uQelDiceSchTower plays the scene at
// a fortress square: at a medal fortress it pays 25 medals; at the battle
// fortress the player picks one of four lanes, the boss draws one of the
// other three, and the balls of the main game that fall into each side's
// pocket are counted until the boss has appeared in the main game. The
// picks are kept in seat flags 105-110, so a game created again resumes
// the duel. uQelDiceSchTowerResult then plays the outcome and pays the
// prize of a win. Each drives a second timeline whose frame is the event's
// clock.
//
// The duel screens (pick, decide, info: uQelDiceGuiTower.h) and the
// notices are reached through protected operations. Without a unit manager
// no screen is made, and each step passes at once with lane 0 and no
// counts. Frame thread only.

#include "engine/gui/uScheduler.h"
#include "engine/scene/UnitLink.h"

class cQelDataSatellite;
class cQelPayoutDicegame;
class cQelSoundDicegame;

class uQelDiceSchTower : public uScheduler {
    VX_DTI_DECLARE(uQelDiceSchTower)

public:
    static constexpr const char* kScenePath = "st\\sugo\\event\\toride\\bg\\sch\\toride_bg";
    static constexpr const char* kBattleClock = "st\\sugo\\event\\toride\\sch\\base00";
    static constexpr const char* kMedalClock = "st\\sugo\\event\\toride\\sch\\base01";
    static constexpr s32 kMedals = 25;

    struct Setup {
        u32 mView;
        s32 mStation;
        s32 mKind;  // 1 battle, 0 medals
        bool mResume;
        s32 mBasePrize;
        u8 mFortressPos;  // 0: seat flag 101, 1: 102
        cQelSoundDicegame* mpSound;
        cQelPayoutDicegame* mpPayout;
    };

    ~uQelDiceSchTower() override;
    void setup(const Setup& s);
    void startup() override;
    void move() override;
    void release();

    bool isDecided() const { return mDecided != 0; }
    bool isBattleOver() const { return mBossAppeared != 0; }
    void setBossAppeared() { mBossAppeared = 1; }
    cUnit* getCamera() const { return mCamera.get(); }
    // The clock's tracks are taken (the first move): a camera not found by
    // then is not in the timeline.
    bool hasClaimedTracks() const { return mState != State::CLAIM_TRACKS; }
    // Side 1 the player's, 0 the boss's; 0 once the info screen is taken.
    s32 getCount(s32 side);
    // The info screen's prize; the screen (null when there is none) passes
    // to the caller, who kills it.
    s32 takeInfoScreen(cUnit** screen);
    void passToInfoScreen(s32 value);
    // The fortress's steps: the title, then either the prize of an empty
    // fortress or the duel (the player's lane, the boss's lane), then the
    // wait for the main game's boss.
    enum class State : s32 {
        CLAIM_TRACKS = 0,
        START = 1,
        WAIT_TITLE = 2,
        TITLE_SHOWN = 3,
        PRIZE_NOTICE = 10,
        PRIZE_WAIT_NOTICE = 11,
        PRIZE_WAIT_FRAME = 12,
        PRIZE_WAIT_END = 13,
        PRIZE_OVER = 14,
        DUEL_INFO = 20,
        DUEL_PICK = 21,
        DUEL_WAIT_PICK = 22,
        DUEL_WAIT_PICK_CLOSED = 23,
        DUEL_BOSS_LANE = 24,
        DUEL_WAIT_DECIDE = 25,
        DUEL_WAIT_ROULETTE = 26,
        DUEL_SHOW_DECISION = 27,
        DUEL_WAIT_DECIDE_CLOSED = 28,
        WAIT_BOSS = 29,
        BOSS_APPEARED = 30,
        BOSS_WAIT = 31,
        OVER = 32,
    };
    State getState() const { return mState; }
    s32 getPlayerLane() const { return mPlayerLane; }
    s32 getBossLane() const { return mBossLane; }
    bool wasPickedByTouch() const { return mPickedByTouch != 0; }

    // The boss's lane for the player's: one of the other three, by the
    // draw mod 3 in increasing order; 0 for a lane outside 0-3.
    static s32 bossLaneFor(s32 playerLane, u32 draw);
    // A lane from three seat flags (7: none).
    static s32 laneFromFlags(const cQelDataSatellite* seat, u32 first);

protected:
    virtual uScheduler* createClock(const char* path);
    virtual s32 clockFrame() const;
    virtual void setClockFrame(s32 frame);
    virtual void playSound(s32 id);
    virtual void stopSound(s32 id);
    virtual void requestSe(s32 se);
    virtual u32 drawRandom();
    virtual cQelDataSatellite* seat() const;
    // The title banner; over once its animation has ended.
    virtual cUnit* createTitle();
    virtual bool isTitleOver(cUnit* title);
    virtual cUnit* createMedalNotice(s32 medals);
    virtual bool isNoticeFinished(cUnit* notice);
    // The duel screens; without one each of its steps passes at once
    // (lane 0, no counts).
    virtual void createInfoScreen();
    virtual void infoSetPlayerLane(s32 lane);
    virtual void infoSetBossLane(s32 lane);
    virtual bool infoRouletteDone();
    virtual void infoShowCounts();
    virtual void infoFreeze();
    virtual s32 infoCount(s32 side);
    virtual s32 infoPrize();
    virtual void infoNavigation(s32 value);
    virtual void releaseInfoScreen();
    virtual void createPickScreen();
    virtual bool pickDecided();
    virtual s32 pickLane();
    virtual bool pickTouched();
    virtual bool pickFinished();
    virtual void createDecideScreen();
    virtual bool decideStarted();
    virtual void decideShowDecision();
    virtual void decideRequestClose();
    virtual bool decideFinished();
    virtual void killDuelScreens();

    u8 mInfo = 0;
    s32 mBasePrize = 0;

private:
    void pay();
    void stepOpening(cQelDataSatellite* s, uScheduler* clock, s32 t);
    void stepPrize(s32 t);
    void stepDuel(s32 t);
    void stepBoss(cQelDataSatellite* s);
    u32 mView = 0;
    s32 mStation = -1;
    s32 mKind = 0;
    u8 mResume = 0;
    u8 mDecided = 0;
    u8 mBossAppeared = 0;
    u8 mPickedByTouch = 0;
    State mState = State::CLAIM_TRACKS;
    f32 mTimer = 0.0f;
    s32 mCheered = 0;
    u8 mFortressPos = 0;
    s32 mPlayerLane = -1;
    s32 mBossLane = -1;
    UnitLink mClock;
    UnitLink mCamera;
    UnitLink mNotice;
    UnitLink mTitle;
    UnitLink mInfoScreen;
    UnitLink mPick;
    UnitLink mDecide;
    cQelSoundDicegame* mpSound = nullptr;
    cQelPayoutDicegame* mpPayout = nullptr;
};

class uQelDiceSchTowerResult : public uScheduler {
    VX_DTI_DECLARE(uQelDiceSchTowerResult)

public:
    static constexpr const char* kWinClock = "st\\sugo\\event\\toride\\sch\\win";
    static constexpr const char* kDrawClock = "st\\sugo\\event\\toride\\sch\\draw";

    struct Setup {
        u32 mView;
        s32 mStation;
        s32 mOutcome;  // 0 lost, 1 draw, 2 won
        s32 mPrize;
        u8 mFortressPos;
        cQelSoundDicegame* mpSound;
        cQelPayoutDicegame* mpPayout;
    };

    ~uQelDiceSchTowerResult() override;
    void setup(const Setup& s);
    void startup() override;
    void move() override;
    void release();
    void proceed();

    bool isReady() const { return mReady != 0; }
    bool isFinished() const { return mFinished != 0; }
    cUnit* getCamera() const { return mCamera.get(); }
    // The result's steps: the win's speech and prize, or the loss's or
    // draw's speech, then the end of the clock.
    enum class State : s32 {
        CLAIM_TRACKS = 0,
        CLAIM_CAMERA = 1,
        WAIT_GO_ON = 2,
        WIN_SPEECH = 10,
        WIN_WAIT_SPEECH_OPEN = 11,
        WIN_SPEECH_SHOWN = 12,
        WIN_WAIT_SPEECH_CLOSED = 13,
        WIN_PRIZE = 14,
        WIN_WAIT_PRIZE = 15,
        OTHER_SPEECH = 20,
        OTHER_WAIT_SPEECH_OPEN = 21,
        OTHER_SPEECH_SHOWN = 22,
        OTHER_WAIT_SPEECH_CLOSED = 23,
        WAIT_CLOCK_END = 30,
        OVER = 31,
    };
    State getState() const { return mState; }

protected:
    virtual uScheduler* createClock(const char* path);
    virtual s32 clockFrame() const;
    virtual bool isClockAtEnd() const;
    virtual void playSound(s32 id);
    virtual void stopSound(s32 id);
    virtual void requestVoice(s32 voice);
    virtual cQelDataSatellite* seat() const;
    // The speech of the outcome (0 the win's, 1 the loss's, 2 the draw's).
    virtual cUnit* createSpeech(s32 which);
    virtual bool isSpeechOpen(cUnit* speech);
    virtual bool isSpeechClosed(cUnit* speech);
    virtual void closeSpeech(cUnit* speech);
    virtual cUnit* createMedalNotice(s32 medals);
    virtual bool isNoticeFinished(cUnit* notice);

private:
    void cue(s32 at, s32 index, s32 sound);
    void markUsed();
    u32 mView = 0;
    s32 mStation = 0;
    s32 mOutcome = 0;
    s32 mPrize = 0;
    u8 mReady = 0, mGoOn = 0, mFinished = 0;
    State mState = State::CLAIM_TRACKS;
    f32 mTimer = 0.0f;
    s32 mCue[3] = {};
    u8 mFortressPos = 0;
    UnitLink mClock;
    UnitLink mCamera;
    UnitLink mNotice;
    UnitLink mSpeech;
    cQelSoundDicegame* mpSound = nullptr;
    cQelPayoutDicegame* mpPayout = nullptr;
};
