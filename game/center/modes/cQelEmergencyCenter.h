#pragma once
// The center's emergency sea battle against the Murk and, in its lucky
// role, the lucky challenge: the mode object of both games' controls.
//
// Sea battle (states kOpening to kResult): the opening, one reaction per roulette ball
// (the ship of the ball's pocket kind shoots, the Murk loses 2 of its life
// per ship), the perfect notice, the ink attack, and the station battle in
// which every attack press a satellite reports becomes a shell of that
// station's cannon; the payout system's hit lottery decides whether it is
// effective (1 of the Murk's life, 3 points of the station's score). The
// Murk's life, the defeated flag, the battle's seconds and count-down and
// the stations' scores travel to the satellites in the center data.
// Lucky challenge (states kLuckyPrepare to kLuckyResults): the counters of pocket kinds, the lucky
// pocket and the winners' call.
//
// The units on the screen (Murk, ships, gauge, notices, displays, cannon
// models, wipe, timelines) are reached through a scene object. Its defaults
// stand in for units without content: every show is over at once, ships
// arrive and hit at once, the gauge keeps its life as numbers, so the game
// runs to its end while nothing draws. Frame thread only.

#include <vector>

#include "game/common/cQelGameBase.h"

class cQelDataCenter;
class cQelEmergencyCenterClear;
class cQelLuckySoundQueue;
class cQelRoulette;
class cQelSoundCenter;
class cUnit;
class VxRandom;

class cQelEmergencyCenter : public cQelGameBase {
    VX_DTI_DECLARE(cQelEmergencyCenter)

public:
    // The states the controls post (the sea battle's, then the lucky
    // challenge's); the numbers are the game controls' steps.
    static constexpr s32 kOpening = 55, kField = 56, kStartNotice = 57, kBall = 58, kRevival = 59, kBallCleared = 60,
                         kSpare = 61, kPerfectNotice = 62, kInk = 63, kBattleIntro = 64, kFinalCall = 65, kCannons = 66,
                         kCountdown = 67, kBattle = 68, kEndNotice = 69, kResult = 70;
    static constexpr s32 kLuckyPrepare = 72, kLuckyTitle = 73, kLuckyPockets = 74, kLuckyRules = 75, kLuckyBetTime = 76,
                         kLuckyBetClosed = 77, kLuckyOpen = 78, kLuckyStart = 79, kLuckyBall = 80,
                         kLuckyBallCleared = 81, kLuckyClose = 84, kLuckyResults = 85;
    // No state entered yet (the base's idle state): the next one posted starts afresh.
    static constexpr s32 kNoState = 0;
    // What the object plays: the sea battle, or the lucky challenge of an
    // object the lucky control made for its own game.
    static constexpr s32 kVariantSeaBattle = 0, kVariantLucky = 1;

    // The phase of the state being played. Every state starts in Enter
    // and ends in Finish; each has its own phases between.
    enum class Phase : s32 {
        Enter = -1,
        Finish = 15,
        // the opening
        WaitEntry = 1,
        WaitShips = 2,
        ShowRule = 3,
        WaitOpeningVoice = 4,
        // one ball (also the lucky challenge's ball: BallReact, WaitComment)
        WaitBallKind = 0,
        BallReact = 1,
        ShipsAttack = 2,
        WaitShipsHit = 3,
        Damage = 4,
        WaitMurk = 5,
        MurkDefeated = 6,
        DefeatWipe = 7,
        ClearNotice = 8,
        WaitBallLines = 11,
        WaitComment = 2,
        // the lucky challenge's bet time
        BetClosed = 1,
        // the ink attack
        InkAttack = 9,
        WaitInk = 10,
        WaitInkLines = 11,
        // the battle intro
        IntroWipe = 1,
        IntroWaitCover = 2,
        IntroUncover = 3,
        IntroWaitWipe = 4,
        // the final call
        FinalCallLine = 1,
        WaitFinalCall = 2,
        FinalCallWaitVoice = 3,
        WaitLuckyDevice = 4,
        // the cannons
        StartCannons = 1,
        WaitCannons = 2,
        CreateButtons = 3,
        StartButtons = 4,
        CreateTimers = 5,
        OpenTimers = 6,
        WaitTimersOpen = 7,
        // the count-down
        OpenCounters = 1,
        CountThree = 2,
        CountTwo = 3,
        CountOne = 4,
        OpenStart = 5,
        WaitStartOpen = 6,
        CloseStart = 7,
        CreateScores = 8,
        TurnScores = 9,
        // the station battle, by the Murk's life
        BattleStart = 1,
        BattleFull = 2,
        BattlePinch = 3,
        BattleLast = 4,
        CloseTimers = 5,
        WaitTimersClosed = 6,
        // the end notice
        OpenEnd = 1,
        WaitEndOpen = 2,
        CloseEnd = 3,
        WaitEndClosed = 4,
        WaitShells = 5,
        // the result: won (the cannons retreat) or defeated
        WaitRetreat = 2,
        DefeatWaitMurk = 2,
        DefeatStartWipe = 3,
        DefeatWaitCover = 4,
        DefeatUncover = 5,
        DefeatWaitWipe = 6,
        DefeatLastLine = 7,
        DefeatWaitLines = 8,
    };
    // A cannon's life: it slides in, fires, and retreats.
    enum class CannonPhase : s32 {
        Idle = 0,
        Show = 10,
        Rise = 11,
        Ready = 20,
        Fire = 21,
        WaitFired = 22,
        Reload = 23,
        Retreat = 30,
        Retreated = 31,
    };

    static constexpr u32 kStations = 6;
    static constexpr u32 kShips = 4;
    static constexpr u64 kGroupSeaBattle = 0x400000;
    static constexpr u64 kGroupLucky = 0x800000;
    // The draw layer of every unit of the mode (the unit's view mask): the
    // bit of viewport 2, which the sea battle's view and the lucky
    // challenge's show.
    static constexpr s32 kLayer = 4;
    static constexpr s32 kFullLife = 24;
    static constexpr u32 kBattleSeconds = 20;
    // Per station: the cannon's angle around the wheel and the turn of its
    // displays, in degrees.
    static constexpr s32 kCannonAngle[kStations] = {126, 180, 234, 306, 0, 54};
    static constexpr s32 kCannonColourPart[kStations] = {1, 3, 6, 2, 4, 5};
    static constexpr s32 kDisplayTurn[kStations] = {144, 90, 36, 324, 270, 216};
    // What the lucky challenge's balls decided, as its end notice says it:
    // the character whose counter reached 3 (0-3), several of them, a miss
    // that ended it, or the balls played out (the second version).
    enum LuckyOutcome : s32 {
        LUCKY_KIND_0 = 0,
        LUCKY_SEVERAL = 4,
        LUCKY_MISS = 5,
        LUCKY_PLAYED = 6,
    };

    // Displays that come in pairs, one for each side of the screen.
    enum Pair : u32 { PAIR_TIMERS = 0, PAIR_COUNTERS, PAIR_START, PAIR_END, kPairs };

    // The units of the event on the screen. Every query answers "over" or
    // "ready" unless the scene knows better.
    class Scene {
    public:
        virtual ~Scene() = default;
        // Once at the end of every frame of the mode.
        virtual void update() {}
        // Everything the scene still holds is killed (the mode's end).
        virtual void killAll();

        // The Murk.
        virtual void createMurk() {}
        virtual void killMurk() {}
        virtual void murkAppear() {}
        virtual bool isMurkReady() const { return true; }
        virtual bool isMurkPinch() const { return mPinch; }
        virtual void murkEnterPinch() { mPinch = true; }
        virtual void murkHitReaction() {}
        virtual void murkStartInk() {}
        virtual bool isMurkInkMoment() const { return false; }
        virtual void murkStartDefeat() {}
        virtual bool isMurkDefeatOver() const { return true; }
        virtual void murkRequestBattleMove() {}
        virtual void murkSetBattleStance(bool) {}

        // The opening timeline: its frame rounded, whether it has played
        // out, and the next sound cue of its sound track (number and play
        // type), acknowledged by taking it.
        virtual void createOpening(u64) {}
        virtual void startOpening() {}
        virtual s32 getOpeningFrame() const { return 0; }
        virtual bool isOpeningDone() const { return true; }
        virtual bool takeOpeningCue(s32*, s32*) { return false; }
        virtual void killOpening() {}
        // The looping ending timeline.
        virtual void startEndingTimeline(u64) {}

        // The four battle ships (index = pocket kind).
        virtual void createShip(u32 i);
        virtual void killShips();
        virtual bool hasShip(u32 i) const { return i < kShips && mShip[i] >= 0; }
        virtual bool hasShipArrived(u32 i) const { return hasShip(i) && mShip[i] != 0; }
        virtual bool isShipIdle(u32 i) const { return hasShip(i) && mShip[i] == 1; }
        virtual bool hasShipHit(u32 i) const { return hasShip(i) && mShip[i] == 2; }
        virtual void shipAttack(u32 i) {
            if (hasShip(i)) mShip[i] = 2;
        }
        virtual void shipSetIdle(u32 i) {
            if (hasShip(i)) mShip[i] = 1;
        }

        // The life gauge: by default its life and full life as numbers.
        virtual void createGauge(s32 life, s32 full) {
            mLife = life;
            mFull = full;
        }
        virtual void gaugeDamage(s32 n);
        virtual s32 getGaugeLife() const { return mLife; }
        virtual s32 getGaugeFull() const { return mFull; }
        virtual void hideGauge() {}

        // Notices and displays of the sea battle.
        virtual void showEntry() {}
        virtual bool isEntryAlive() const { return false; }
        virtual void showRule() {}
        virtual void showClearNotice() {}
        virtual void killClearNotice() {}
        // The notice of a battle the Murk survived, in the clear notice's
        // place; settled once it has stood long enough to be read.
        virtual void showLostNotice() {}
        virtual bool isLostNoticeSettled() const { return true; }
        virtual void showStartNotice() {}
        virtual bool isStartNoticeAlive() const { return false; }
        virtual void killStartNotice() {}
        virtual void showPerfectNotice() {}
        virtual void killPerfectNotice() {}
        virtual void showInk() {}
        virtual bool isInkAlive() const { return false; }
        virtual void startWipe(s32) {}
        virtual bool isWipeCovering() const { return true; }
        virtual void uncoverWipe() {}
        virtual bool isWipeDone() const { return true; }
        virtual void showFinalCall() {}
        virtual bool isFinalCallPlaying() const { return false; }
        virtual void killFinalCall() {}
        virtual void createAttackButtons() {}
        // Turns the ready buttons; true when all six were ready (their
        // playback then starts).
        virtual bool startAttackButtons() { return true; }
        virtual void killAttackButtons() {}

        // The pairs of displays: timers, count-down counters, START, END.
        virtual void createPair(Pair p) { mPair[p] = 1; }
        virtual bool isPairReady(Pair p) const { return mPair[p] != 0; }
        virtual void openPair(Pair p) { mPair[p] = 2; }
        virtual bool isPairOpen(Pair p) const { return mPair[p] == 2; }
        virtual void closePair(Pair p) { mPair[p] = 3; }
        virtual bool isPairClosed(Pair p) const { return mPair[p] != 2; }
        virtual void killPair(Pair p) { mPair[p] = 0; }
        virtual void setCounterValue(s32) {}
        // The battle's counting timer (the top one; the bottom one shows
        // what it counts): started, its shown seconds, its time-out.
        virtual void startTimer() {}
        virtual u32 getTimerSeconds() const { return 0; }
        virtual bool isTimerOut() const { return true; }

        // The six station score displays.
        virtual void createScores() {
            for (u8& s : mScore) s = 1;
        }
        // Turns the ready ones; true when all six were ready.
        virtual bool turnScores() { return true; }
        virtual bool isScoreOpen(u32 s) const { return s < kStations && mScore[s] == 2; }
        virtual void openScore(u32 s) {
            if (s < kStations) mScore[s] = 2;
        }
        // A digit style of 0 leaves the style as it is.
        virtual void showScore(u32, u32, u32) {}
        virtual void closeScore(u32 s) {
            if (s < kStations) mScore[s] = 0;
        }
        virtual void killScore(u32 s) {
            if (s < kStations) mScore[s] = 0;
        }
        // Present and not closed.
        virtual bool isScoreShown(u32 s) const { return s < kStations && mScore[s] != 0; }

        // The station cannons' models (placed on their angle at a radius).
        virtual void createCannon(u32, s32) {}
        virtual void killCannon(u32) {}
        virtual void showCannon(u32) {}
        virtual void placeCannon(u32, f32) {}
        virtual void playCannonMotion(u32, s32) {}
        virtual f32 getCannonMotionFrame(u32) const { return 7.0f; }
        virtual bool isCannonMotionEnd(u32) const { return true; }
        // The world (x, y) of a joint of the cannon model; false without it.
        virtual bool getCannonJoint(u32, u32, f32*, f32*) const { return false; }
        virtual void onShellLaunched(u32) {}
        virtual void onShellMoved(u32, f32, f32, f32) {}
        virtual void onShellLanded(u32, f32, f32, bool) {}

        // The lucky challenge's title, bet times and centre-pocket display.
        virtual void createTitle() { mTitle = 1; }
        virtual void closeTitle() { mTitle = 0; }
        virtual void killTitle() { mTitle = 0; }
        virtual bool isTitleAlive() const { return mTitle != 0; }
        virtual bool isTitleSettled() const { return true; }
        virtual void createBetTime(u32 s) {
            if (s < kStations) mBetTime[s] = 1;
        }
        virtual void closeBetTimes() {
            for (u8& b : mBetTime) b = 0;
        }
        virtual bool isBetTimeAlive(u32 s) const { return s < kStations && mBetTime[s] != 0; }
        virtual void createLuckyPocket() { mLuckyPocket = 1; }
        virtual bool hasLuckyPocket() const { return mLuckyPocket != 0; }
        virtual void closeLuckyPocket() { mLuckyPocket = 0; }
        // The lucky challenge's end: what its balls decided (a
        // LuckyOutcome) and the stations that won.
        virtual void showLuckyResult(s32, const bool (&)[kStations]) {}

        // The clear parade's units; null while they cannot be made.
        virtual cUnit* spawnParadeUnit(s32, f32, s32, u64) { return nullptr; }
        virtual cUnit* spawnFireworks(s32, u64) { return nullptr; }

    protected:
        bool mPinch = false;
        s32 mShip[kShips] = {-1, -1, -1, -1};  // -1 none, 1 idle, 2 hit
        s32 mLife = 0;
        s32 mFull = 0;
        u8 mPair[kPairs] = {};
        u8 mScore[kStations] = {};
        u8 mTitle = 0;
        u8 mBetTime[kStations] = {};
        u8 mLuckyPocket = 0;
    };

    // The hit lottery and the lucky device; by default the center's payout
    // system and mechanics.
    class Devices {
    public:
        virtual ~Devices() = default;
        virtual bool drawHit(u32 life);
        virtual bool isLuckyBusy() const;
        // The main system's frame pause.
        virtual bool isFramePaused() const;
    };

    class cQelShell;

    // A station's cannon: slides in, fires its queued shells one after the
    // other at frame 7 of its fire motion, and retreats at the end.
    class cQelCannon : public VxObject {
        VX_DTI_DECLARE(cQelCannon)

    public:
        cQelCannon() = default;
        ~cQelCannon() override;
        void setup(u32 station, Scene* scene);
        void update();
        void addShell(cQelShell* shell) { mShells.push_back(shell); }
        bool hasShells() const { return !mShells.empty(); }
        // The world (x, y) of the cannon's muzzle joint.
        void getJoint(u32 joint, f32* x, f32* y) const;

        s32 mStation = -1;
        std::vector<cQelShell*> mShells;
        s32 mHitCount = 0;
        u8 mStarted = 0;
        s32 mCountdown = 0;
        u8 mFiring = 0;
        CannonPhase mPhase = CannonPhase::Idle;
        u8 mRetreat = 0;
        s32 mRetreatCount = 0;
        f32 mRadius = 105.0f;
        Scene* mpScene = nullptr;
        cQelSoundCenter* mpSound = nullptr;
    };

    // One shot of a station: effective or not by the lottery at its
    // creation; it flies to the centre and lands.
    class cQelShell : public VxObject {
        VX_DTI_DECLARE(cQelShell)

    public:
        cQelShell() = default;
        ~cQelShell() override = default;
        void launch(const cQelCannon& cannon);
        void fly();

        s32 mStation = -1;
        u8 mEffective = 0;
        f32 mVel[4] = {};
        f32 mPos[3] = {};
        u8 mReady = 1;
        u8 mInFlight = 0;
        u8 mFinished = 0;
        Scene* mpScene = nullptr;
        cQelSoundCenter* mpSound = nullptr;
    };

    explicit cQelEmergencyCenter(cQelRoulette* roulette = nullptr, cQelDataCenter* data = nullptr);
    ~cQelEmergencyCenter() override;

    void setScene(Scene* scene) { mpScene = scene ? scene : &mNeutralScene; }
    void setDevices(Devices* devices) { mpDevices = devices ? devices : &mDefaultDevices; }
    void setSound(cQelSoundCenter* sound) { mpSound = sound; }
    void setRandom(VxRandom* random) { mpRandom = random; }
    Scene* getScene() const { return mpScene; }

    void reset();
    bool init() override;
    void update() override;
    void end() override;

    // The control's calls: the ball number before each ball, the ball's
    // pocket kind once it has settled (-1 ignored), and taking the result.
    void setBallNumber(s32 n) { mBallNo = n; }
    void setBallKind(s32 kind);
    void clearBallKind() {
        mLastResult = mResult;
        mResult = -1;
    }
    // A won sea battle handed on to the lucky challenge.
    void switchToLucky() {
        clearEventNotices();
        mLucky = 1;
    }
    void clearEventNotices();
    // Lucky challenge version 1: a counter has reached 3.
    bool isLuckyDone() const;
    // The lucky control's names for the ball's number, its result, taking
    // the result after the ball, and the end of version 1.
    void setBallNo(s32 n) { setBallNumber(n); }
    void onBallResult(s32 kind) { setBallKind(kind); }
    void takeResult() { clearBallKind(); }
    bool isLuckyCountReached() const { return isLuckyDone(); }
    // The bet time is over: the bet-time displays close.
    void closeBetMarkers();
    // One frame of the station attacks; true while a cannon holds shells.
    bool processStationAttacks();

    // Set by the lucky control on an object it creates for its own game
    // (kVariantLucky) and on one it takes over.
    u32 mLucky = 0;
    cQelRoulette* mpRoulette;
    cQelDataCenter* mpData;
    s32 mVariant = kVariantSeaBattle;
    Phase mPhase = Phase::Enter;
    s32 mLastState = kNoState;
    s32 mWaitFrames = 0;
    s32 mFrameCount = 0;
    s32 mPhaseCount = 0;
    s32 mEntryFrames = 0;
    u32 mPrevLife = 0;
    u32 mStartLife = 0;
    s32 mBallNo = 0;
    s32 mResult = -1;
    s32 mLastResult = -1;
    cQelEmergencyCenterClear* mpClear = nullptr;
    u32 mLuckyCount[4] = {};
    s32 mLuckySeven = 0;
    cQelLuckySoundQueue* mpVoice = nullptr;
    s32 mCountFrames = 0;
    u8 mShotsTaken[kStations] = {};
    cQelCannon* mpCannon[kStations] = {};
    u8 mHitsTaken[kStations] = {};
    u8 mAttacksAfterBattle = 0;
    u8 mPocketsShown = 0;

private:
    cQelSoundCenter* sound() const;
    VxRandom& random() const;
    u64 groups() const { return mVariant == kVariantLucky ? kGroupLucky : kGroupSeaBattle; }
    s32 life() const;
    void setLife(s32 v);
    bool isDefeated() const;
    void setDefeated();
    void finish();
    void sceneVoice(s32 n);
    void commonVoice(s32 n);
    void pause(s32 seconds);
    bool voiceEmpty() const;
    bool commonVoiceIdle(s32 n) const;
    void sceneSe(s32 n);
    void stopSceneSe(s32 n);
    void bgm(s32 n);
    void stopBgm();
    void showPockets(bool on);
    s32 luckyVersion() const;

    void enterState();
    void stepOpening();
    void stepBall();
    void ballWaitForNumber();
    void shipHit(u32 i);
    void stepInk();
    void startEnding();
    void stepBattleIntro();
    void stepFinalCall();
    void stepCannons();
    void stepCountdown();
    void stepBattle();
    void stepEndNotice();
    void stepResult();
    void stepResultDefeat();
    void deleteCannons();

    void enterLucky();
    void stepLuckyTitle();
    void stepLuckyStart();
    void stepLuckyBall();
    void luckyBallComment();
    void luckyGeneralComment();
    void luckyWinners();

    Scene mNeutralScene;
    // The scene of units the mode makes for itself when none is given and
    // a unit system runs.
    Scene* mpOwnScene = nullptr;
    Devices mDefaultDevices;
    Scene* mpScene = &mNeutralScene;
    Devices* mpDevices = &mDefaultDevices;
    cQelSoundCenter* mpSound = nullptr;
    VxRandom* mpRandom = nullptr;
};
