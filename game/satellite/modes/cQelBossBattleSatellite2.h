#pragma once
// The station side of the boss battle: the main-game control posts the
// battle's requests (35 intro, 36 bets closed, 37 game start, 38 for each
// ball with 40 between two balls, 45 end of play, 47 result, 48 close
// result) and hands every ball's pocket to setAttack; the mode turns them
// into screen sequences, counts the attacks in its payout object and
// settles it at request 45. It reads the battle's state (the boss's hit
// points, the characters' attack counts, the boss-defeated flag) from the
// seat data and writes nothing to the link. Frame thread only.

#include "engine/scene/UnitLink.h"
#include "game/satellite/seat/cQelGameBaseSatellite.h"
#include "game/satellite/state/QelSatelliteNames.h"

class cQelBossBattleSatelliteUI2;
class cQelDataSatellite;
class cQelPayoutBossBattle;
class cQelSoundSatellite;

class cQelBossBattleSatellite2 : public cQelGameBaseSatellite {
    VX_DTI_DECLARE(cQelBossBattleSatellite2)

public:
    static constexpr u32 FLAG_SUSPENDED = 0x1;
    static constexpr s32 kIntroTitleFrames = 150;

    explicit cQelBossBattleSatellite2(s32 station = -1, cQelViewControl* view = nullptr);
    ~cQelBossBattleSatellite2() override;

    bool init() override;
    void update() override;
    void end() override;
    void suspend() override { mFlags |= FLAG_SUSPENDED; }

    // The pocket of a ball during the battle (0-3 one character, 4 none,
    // 5 all four; -1 ignored).
    void setAttack(s32 type);
    // The ball's pocket as the controls hand it to a mode: an attack here.
    void setResultPocket(s32 pocket) override { setAttack(pocket); }

    s32 getSubState() const { return static_cast<s32>(mSubState); }
    s32 getAttackType() const { return mAttackType; }
    bool isDefeated() const { return mDefeated != 0; }
    cQelPayoutBossBattle* getPayout() const { return mpPayout; }
    cQelBossBattleSatelliteUI2* getScreen() const { return mpScreen; }
    cUnit* getCamera() const { return mCamera.get(); }

protected:
    // The station's seat data (null without a game flow).
    virtual cQelDataSatellite* seat() const;
    // The screen the mode drives (its layouts are loaded by init).
    virtual cQelBossBattleSatelliteUI2* createScreen();
    // The payout object, bound to the station and its table read.
    virtual cQelPayoutBossBattle* createPayout();

private:
    // The steps the main game posts.
    enum class eStep : s32 {
        Intro = 35,
        RoundStart = 36,
        WaitScreen = 37,
        Ball = 38,
        NextBall = 40,
        EndOfPlay = 45,
        Result = 47,
        CloseResult = 48,
    };
    // What the intro, the ball and the result each do, frame by frame (the
    // three share the numbers; Done answers the step).
    enum class eSub : s32 {
        None = -1,
        BallWaitPocket = 0,
        ResultBase = 0,
        IntroTitle = 1,
        BallAttack = 1,
        IntroTitleHold = 2,
        BallGauge = 2,
        ResultPoint = 2,
        IntroTitleGone = 3,
        BallJudge = 3,
        ResultWin = 3,
        IntroWaitView = 4,
        BallJackpotIcon = 4,
        ResultValues = 4,
        IntroWaitScreen = 5,
        ResultHold = 5,
        BallShowBossResult = 6,
        BallBossResultHold = 7,
        BallBossResultGone = 8,
        Done = 11,
    };
    void onRequestChange(s32 request);
    void runIntro();
    void runBall();
    void runResult();
    void settlePayout();
    bool bossDefeated() const;
    bool screenAlive() const;

    u32 mFlags = 0;
    cQelViewControl* mpView;
    eSub mSubState = eSub::None;
    s32 mLastRequest = 0;
    s32 mAttackType = -1;
    s32 mResultCounter = 0;
    s32 mFrameCounter = 0;
    u8 mDefeated = 0;
    UnitLink mCamera;
    cQelBossBattleSatelliteUI2* mpScreen = nullptr;
    cQelPayoutBossBattle* mpPayout = nullptr;
    cQelSoundSatellite* mpSound = nullptr;
};
