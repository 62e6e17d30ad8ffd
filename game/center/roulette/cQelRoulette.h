#pragma once
// The center's on-screen model of the physical roulette wheel: eighteen
// pocket models turning with the real wheel and showing each pocket's
// current kind, driven by numbered commands of the mode protocol
// (cQelGameBase): the idle show between balls, the productions, the ball-in
// of the ball the game control read from the mechanics, revivals, the
// chase, the boss generation and the pocket sweeps. Commands that mean
// nothing to the roulette complete at once.
//
// The roulette never decides where the ball fell: the game control hands
// the pocket over (setBallIn, setBallKind). It reads the wheel angle from
// the center mechanics and the pocket kinds, the pending event, the boss
// counts and common flag bit 3 from the center link data.
//
// The center game control creates it when the archives of a game are
// loaded and deletes it at the next change of game. Frame thread only.

#include "engine/scene/UnitLink.h"
#include "game/common/cQelGameBase.h"

class cCamera;
class cQelDataCenter;
class rEffectList;
class rModel;
class rMotionList;
class rScheduler;
class uQelRouletteBallIn;
class uQelRouletteDraskGeneration;
class uQelRouletteField;
class uQelRoulettePocket;

class cQelRoulette : public cQelGameBase {
    VX_DTI_DECLARE(cQelRoulette)

public:
    static constexpr u32 kPockets = 18;
    static constexpr u32 kQueue = 3;
    static constexpr u32 kRevivals = 8, kProductions = 18, kEffects = 9;
    static constexpr s32 kNoVoice = 493;
    static constexpr u32 kMoveLine = 12;
    static constexpr u64 kGroup = 0x40000;

    // The commands of the game controls the roulette plays; every other one
    // completes at once.
    static constexpr s32 kNone = 0, kIdleShow = 2, kProductionShow = 3, kNormalBallIn = 7, kNormalRevival = 9,
                         kChase = 10, kNormalBossGeneration = 12, kBossCounts = 36, kBossBallIn = 38, kBossRevival = 39,
                         kBossCountsChanged = 40, kBossBattleGeneration = 41, kBossLeaves = 45, kEmergencyBallIn = 58,
                         kEmergencyRevival = 59, kEmergencyBossGeneration = 61, kLuckySweep = 74, kLuckyOpen = 78,
                         kLuckyBallIn = 80, kLuckyBossGeneration = 82;

    // The steps of the command being played, numbered on across the
    // commands.
    enum class Step : s32 {
        Idle = 0,
        // the idle show between balls
        IdleWait = 1,
        IdlePattern = 2,
        IdleLastPattern = 3,
        IdleSweep = 4,
        // the ball-in
        BallInStart = 5,
        WaitBall = 6,
        BallInFlip = 7,
        BallInHold = 8,
        BallInRestore = 9,
        BallInPlain = 10,
        WaitBurst = 11,
        SweepBeforeBall = 12,
        // the boss generation
        BossKill = 13,
        BossMake = 14,
        WaitBossBurst = 15,
        BossDone = 16,
        // a revival
        RevivalWaitDim = 17,
        RevivalStart = 18,
        RevivalTimeline = 19,
        RevivalFlip = 20,
        RevivalVoice = 21,
        RevivalEnd = 22,
        // the chase
        ChaseStart = 23,
        ChaseTimeline = 24,
        ChaseSecondLine = 25,
        ChaseEnd = 26,
    };
    // The steps of a production and of the idle show's event.
    enum class ProductionStep : u32 {
        Start = 0,
        // the idle show's event
        EventStart = 0,
        EventTimeline = 1,
        EventEnd = 2,
        EventOver = 3,
        // the big pockets (kind 7)
        BigPockets = 1,
        WaitWipeOut = 2,
        WaitBigVoice = 3,
        // the other productions
        WaitDim = 1,
        WaitTimeline = 2,
        WaitFailVoice = 3,
        WaitFlip = 4,
        ResultVoice = 5,
        ClosingVoice = 6,
    };

    // The link data of the game flow when data is null.
    explicit cQelRoulette(cQelDataCenter* data = nullptr);
    ~cQelRoulette() override;

    // Loads the pocket model, its motions, the effect lists and the
    // timelines and creates the pockets; a resource that cannot be loaded
    // ends the program.
    bool init() override;
    void update() override;
    // Releases the resources and kills every unit the roulette made.
    void end() override;

    void setBallIn(s32 pocket, s32 target, bool flag);
    void setBallKind(s32 kind) { mBallKind = kind; }
    void clearBallPocket() { mBallPocket = -1; }
    void resetBallIn();
    void endIdleShow();
    void setBossTakesPocket(bool on) { mBossTakesPocket = on; }
    void requestSweep() { mSweepRequest = true; }
    bool isSweepDone() const { return !mSweepRequest; }
    bool isDraskGenerated() const { return mDraskGenerated; }
    void refreshPocketKinds();
    void setPocketsFromData(bool force);
    void setPocketsVisible(bool on);
    void playPocketsEmergency();
    void hidePocketAttackPoints();
    void showPocketAttackPoints();
    void restoreNormalPockets();
    // Game type 9 is stored as 1.
    void setGameType(s32 type) { mGameType = type == 9 ? 1 : type; }
    // The pocket under an angle of the wheel, in degrees (the lower index
    // on a border).
    s32 pocketUnder(f32 degrees) const;
    bool isAnyPocketChanging() const;
    uQelRoulettePocket* getPocket(u32 i) const;
    uQelRouletteBallIn* getBallIn() const;
    uQelRouletteField* getField() const;
    uQelRouletteDraskGeneration* getDraskGeneration() const;

    s32 mLastState = 0;
    Step mStep = Step::Idle;
    s32 mBallPocket = -1;
    s32 mTargetPocket = -1;
    s32 mBallKind = -1;
    s32 mPattern = 0;
    s32 mEventKind = 0;
    s32 mProductionKind = 0;
    s32 mProductionCount = 0;
    s32 mBallQueue[kQueue] = {-1, -1, -1};
    s32 mVoiceNo = kNoVoice;
    u32 mCounter = 0;
    u32 mDimFrames = 0;
    bool mDraskGenerated = false;
    UnitLink mBallIn;
    // The playfield round the pockets: hub, lucky pockets, cover, stack and balls.
    UnitLink mField;
    UnitLink mDraskGeneration;
    UnitLink mPocket[kPockets];
    UnitLink mRevival;
    rScheduler* mpRevival[kRevivals] = {};
    UnitLink mWipe;
    UnitLink mProduction;
    rScheduler* mpProduction[kProductions] = {};
    rEffectList* mpPocketEffect[kEffects] = {};
    UnitLink mDim;
    // The viewport a timeline's camera took over (-1: none) and the camera
    // it showed before (weak: that camera may die while the timeline
    // plays), the timeline's sound track and the sound number and play
    // type it last asked for.
    s32 mSavedViewport = -1;
    UnitLink mSavedCamera;
    UnitLink mSoundTrack;
    s32 mTrackSound = -1;
    s32 mTrackPlayType = 0;
    u32 mSweepFrame = 0;
    u32 mSweepIndex = 0;
    ProductionStep mProductionStep = ProductionStep::Start;
    bool mBossTakesPocket = false;
    bool mSweepRequest = false;
    bool mBigPockets = false;
    s32 mGameType = 0;
    u32 mBossCount[4] = {};
    // Wheel angle read this frame, radians.
    f32 mWheelAngle = 0.0f;

private:
    void enter(s32 command);
    void run(s32 command);
    void complete();
    void popQueue();
    bool flagB() const;
    f32 uniform() const;
    u32 randomBit() const;
    void playSe(s32 n) const;
    void showBallIn(s32 kind, f32 angle);
    void startBallInCycle(s32 mode);
    void closeBallInWindow();
    bool isBallInWindowGone() const;
    void playVoice(s32 n);
    bool isVoiceDone(s32 n) const;
    void forEachPocket(void (*fn)(uQelRoulettePocket*, void*), void* arg) const;
    void flipAll(s32 kind, bool force, s32 except);
    void flipFromData(bool force);
    // The sweep: true when done.
    bool sweep();
    // The idle light patterns: true when the pattern is done.
    bool runPattern(s32 pattern);
    void showBossCounts(bool sound);
    // A timeline plays once; its camera track takes over the viewport until
    // the timeline ends or the camera is given back, and its sound track
    // is relayed to the sound object.
    void startTimeline(UnitLink& link, rScheduler* timeline, u32 viewport = 0);
    void endTimeline(UnitLink& link);
    void giveCameraBack();
    void relayTrackSound();
    bool isTimelineEnd(const UnitLink& link) const;
    void killUnit(UnitLink& link);
    void openDim(s32 kind);
    bool isDimShown() const;
    void closeDim();

    void runIdleShow();
    bool runIdleEvent();
    void runProduction();
    void runBallIn(s32 command);
    void runQueuedBallIn();
    void runRevival(s32 command);
    void runChase();
    void runBossGeneration();

    cQelDataCenter* mpData;
    rModel* mpModel = nullptr;
    rMotionList* mpMotions = nullptr;
};
