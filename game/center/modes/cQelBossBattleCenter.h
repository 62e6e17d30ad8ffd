#pragma once
// The center's side of the boss battle: the balls the wheel drops into its
// pockets become attacks of the four characters against the boss. The mode
// stages the battle on the center display (the boss and the characters,
// timelines, lamps, notices, gauges), speaks the announcer's lines, keeps
// the attack levels and (through the characters) the boss life in the
// common block, sets the defeated flag, and finishes each step the game
// control posts once it has been played:
//   35 intro, 37 start notice, 38 one ball, 40 depth reset, 42 perfect
//   notice, 45 boss leaves; the other steps finish at once.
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
    s32 mPhase = -1;
    s32 mLastStep = 0;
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
    s32 mVoiceState = 0;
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
    bool callNextStation(s32 next);

    cQelSoundCenter* mpSound = nullptr;
    VxRandom* mpRandom = nullptr;
};
