#pragma once
// The center's side of the boss battle: the balls the wheel drops into its
// pockets become attacks of the four characters against the boss. The mode
// stages the battle on the center display (the boss and the characters,
// timelines, lamps, notices, gauges), speaks the announcer's lines, keeps
// the attack levels and (through the characters) the boss life in the
// common block, sets the defeated flag, and finishes each step the game
// control posts once it has been played:
//   kIntro, kStartNotice, kBall (one ball), kDepthReset, kPerfectNotice,
//   kBossLeaves; the other steps finish at once.
// Missing content is left out with a message; the battle runs to its end.
// Frame thread only.

#include "engine/scene/UnitLink.h"
#include "game/common/cQelGameBase.h"

class cQelBossBattleCenterScheduler;
class cQelBossBattleCenterUI;
class cQelDataCenter;
class cQelRoulette;
class cQelSoundCenter;
class rEffectList;
class uQelBossBattleUnitCharacter;
class uQelBossBattleUnitSorri;
class VxRandom;

class cQelBossBattleCenter : public cQelGameBase {
    VX_DTI_DECLARE(cQelBossBattleCenter)

public:
    enum : u32 { F_STOPPED = 1u << 0, F_INITIALISED = 1u << 1, F_DIRECTION = 1u << 2 };
    static constexpr s32 kStations = 6;
    // The steps of the game control this mode plays (the others finish at
    // once).
    static constexpr s32 kIntro = 35, kStartNotice = 37, kBall = 38, kDepthReset = 40, kPerfectNotice = 42,
                         kBossLeaves = 45;
    // No step posted (the base's idle state).
    static constexpr s32 kNone = 0;

    // The phase of the step being played; each step has its own, Finish
    // ends every one.
    enum class Phase : s32 {
        None = -1,
        Start = 0,
        // the intro
        WaitOpening = 0,
        WaitBoss = 1,
        FirstCharacter = 2,
        SecondCharacter = 3,
        ThirdCharacter = 4,
        ChallengeNotices = 5,
        WaitNotices = 6,
        // one ball
        WaitBallKind = 0,
        StartAttack = 1,
        Attack = 2,
        Recover = 3,
        RaiseLevels = 4,
        Rage = 5,
        Defeated = 6,
        ClearWipe = 7,
        ShowResult = 8,
        WaitWipeOut = 9,
        // the boss leaves
        WaitBossLeft = 0,
        WaitCharactersLeft = 1,
        Finish = 10,
    };
    // The announcer's lines of the step being played.
    enum class Voice : s32 {
        Idle = 0,
        // the intro
        Opening = 1,
        Battle = 2,
        WaitLine = 3,
        CallStations = 4,
        WaitStationCall = 5,
        Rules = 6,
        Encourage = 7,
        WaitLast = 8,
        // one ball; the result after a won battle calls the stations too
        ResultLine = 1,
        CallResultStations = 2,
        WaitResultStationCall = 3,
        Thanks = 4,
        WaitThanks = 5,
        BallLine = 10,
        WaitBallLine = 11,
        PocketDelay = 20,
        PocketLine = 21,
        WaitChain = 22,
        AttackLine = 30,
        WaitChainFinish = 31,
        RageLine = 40,
        WaitRageLine = 41,
        ClearLine = 50,
        WaitClearLine = 51,
    };

    // The data object defaults to the center game flow's.
    explicit cQelBossBattleCenter(cQelRoulette* roulette = nullptr, cQelDataCenter* data = nullptr);
    ~cQelBossBattleCenter() override;

    void setSound(cQelSoundCenter* sound) { mpSound = sound; }
    void setRandom(VxRandom* random) { mpRandom = random; }

    bool init() override;
    void update() override;
    void end() override;
    void suspend() override { mFlags |= F_STOPPED; }

    // The control's calls: the coming ball's number, the pocket kind of the
    // ball just decided (0-3 one character, 4 miss, 5 all four), the kind
    // cleared after the ball's end, and the end of the event.
    void setBallNumber(s32 n) { mBallNo = n; }
    void setBallKind(s32 kind) { onBallResult(kind); }
    void onBallResult(s32 kind);
    void clearBallKind() { mKind = -1; }
    void endResults() {
        mResultsEnded = 1;
        clearUi();
    }
    void clearUi();

    // The attack level (0-4) of character 0-3 in the common block.
    u32 getLevel(s32 character) const;
    void setLevel(s32 character, u32 level);
    u32 getLife() const;
    bool isCleared() const;
    // The ball-number voice of a ball (-1 beyond the table).
    static s32 ballVoiceOf(s32 ball);
    static s32 attackVoiceOf(s32 kind, u32 streak);
    static s32 finishVoiceOf(s32 kind);
    static s32 pocketVoiceOf(s32 kind);

    cQelRoulette* mpRoulette;
    cQelDataCenter* mpData;
    u32 mFlags = 0;
    Phase mPhase = Phase::None;
    s32 mLastStep = kNone;
    s32 mKind = -1;
    s32 mPrevKind = -1;
    s32 mBallNo = 0;
    u32 mPrevLife = 24;
    u32 mStreak = 0;
    u8 mAttackerBusy = 0;
    cQelBossBattleCenterScheduler* mpScheduler = nullptr;
    UnitLink mBoss;
    UnitLink mCharacter[4];
    UnitLink mCenterCharacter[4];
    s32 mCenterTarget[4] = {-1, -1, -1, -1};
    s32 mCenterCommanded[4] = {-1, -1, -1, -1};
    uQelBossBattleUnitCharacter* mpAttacker = nullptr;
    cQelBossBattleCenterUI* mpUi = nullptr;
    UnitLink mWipe;
    s32 mWaitFrames = 0;
    s32 mBgmNo = 0;
    s32 mVoiceFrames = 0;
    Voice mVoiceState = Voice::Idle;
    s32 mVoiceNo = 0;
    s32 mIntroFrames = 0;
    u8 mPerfectShown = 0;
    UnitLink mClearNotice;
    UnitLink mMissNotice;
    UnitLink mChallengeNotice[kStations];
    u8 mCallPending[kStations] = {};
    UnitLink mStationLamp[kStations];
    UnitLink mBossLamp[kStations];
    rEffectList* mpBossLampList = nullptr;
    u8 mResultsEnded = 0;

    uQelBossBattleUnitSorri* getBoss() const;
    uQelBossBattleUnitCharacter* getCharacter(s32 i) const;

protected:
    // The screen layer and the timelines; the defaults load their content.
    virtual cQelBossBattleCenterUI* createUi();
    virtual cQelBossBattleCenterScheduler* createScheduler();
    // The attract characters that walk round the wheel after a won battle
    // (character 0-3, start angle in degrees); none by default.
    virtual cUnit* createAttractCharacter(s32, s32) { return nullptr; }
    // Whether an attract character is ready for a new move, and the move.
    virtual bool isAttractReady(cUnit*) const { return true; }
    virtual void moveAttractTo(cUnit*, s32) {}

private:
    cQelSoundCenter* sound() const;
    u32 random();
    f32 randomFloat();
    bool takesPart(s32 station) const;
    void finish() { resetStep(); }
    void sceneSe(s32 n);
    void sceneVoice(s32 n);
    void commonVoice(s32 n);
    bool sceneVoiceDone(s32 n) const;
    bool commonVoiceDone(s32 n) const;
    void playBgm(s32 n);
    void stopBgm();

    void enter(s32 step);
    void run(s32 step);
    void runIntro();
    void runIntroVoice();
    void runBall();
    void runAttack(uQelBossBattleUnitSorri* boss, bool voiceIdle);
    void startClearWipe(bool voiceIdle);
    void showResult();
    void runBallVoice();
    void runLeave();
    void openingLine();
    bool startAttack();
    void resetPoses();
    void raiseLevels();
    void createLamps(UnitLink (&lamps)[kStations], rEffectList* list);
    void killLamps(UnitLink (&lamps)[kStations]);
    void walkAttractCharacters();
    bool allCharactersDone() const;
    bool callNextStation(Voice next);

    cQelSoundCenter* mpSound = nullptr;
    VxRandom* mpRandom = nullptr;
};
