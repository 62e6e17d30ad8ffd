#pragma once
// The center's side of the jackpot chance: the pocket sheet (every numbered
// pocket a ball reaches is lit; all eighteen win the jackpot), the three
// chances of ten balls with the bonus balls of the special pockets, and the
// staging of the states kTitle to kResultGet that its control requests one after the
// other. What the stations see goes only through the common block: pockets
// left (byte 34), balls left (35), bonus stock (36) and the won flag.
//
// The staging (stage, boss, wheel overlay, notices, cuts, effects, wipe) is
// reached through a scene object. A mode given none makes its own when it
// starts: cQelJpCenterStaging, with the event's units. The scene base's
// defaults finish every presentation at once, so what the staging leaves
// out (or a test's scene) lets the logic run without drawing. The wheel,
// the center pocket and the lamps are reached through a device object that
// forwards to the center's serial interface. Frame thread only.

#include "game/common/cQelGameBase.h"

class cQelDataCenter;
class cQelRoulette;
class cQelSoundCenter;
class cQelSoundQueue;
class VxRandom;

class cQelJpCenter : public cQelGameBase {
    VX_DTI_DECLARE(cQelJpCenter)

public:
    // The states the jackpot control posts, in their order; the others
    // are done at once.
    static constexpr s32 kTitle = 89, kNavigation = 90, kLevels = 91, kResetCounts = 92, kOpening = 93, kStart = 94,
                         kFirstChance = 95, kSecondChance = 96, kCenterPocket = 97, kFinalAttack = 98,
                         kThirdChance = 99, kFailedEnd = 100, kJackpot = 102, kResult = 103, kClosingCut = 104,
                         kResultGet = 105;
    // No state posted (the base's idle state).
    static constexpr s32 kNone = 0;

    // The step of the state being played: every state starts at Enter;
    // a chance that wins the jackpot goes through Won to WonResult, and
    // Done waits for the voices before the state ends.
    enum class Step : s32 {
        Enter = 0,
        Won = 2,
        WonStar = 3,
        WonResult = 4,
        Done = 11,
        // the opening
        OpeningCut = 1,
        StageHit = 2,
        WaitBossHit = 3,
        ShowPockets = 4,
        WaitPocketsOpen = 5,
        WaitPocketVoices = 6,
        Lottery = 7,
        WaitLottery = 8,
        // the chances
        WaitBossIdle = 1,
        BonusBalls = 1,
        ThirdOver = 5,
        // the center pocket and the final attack
        WaitBossGrown = 1,
        CenterNotice = 2,
        WaitCenterPocket = 3,
        WaitFinalAttack = 1,
        // the failed end
        ReleaseCenterPocket = 1,
        WaitCenterReleased = 2,
        WaitWipeCovered = 3,
        WaitWipeOpen = 4,
        WaitJpFinish = 5,
        // the jackpot
        CloseGetJp = 1,
        WaitGetJp = 2,
        // the result
        ReleaseLucky = 1,
        WaitLuckyReleased = 2,
        WaitCall = 3,
        CloseResult = 4,
        ClosingCut = 5,
        WaitClosed = 6,
    };
    // The announcer's call of the result.
    enum class CallStep : s32 { WaitQueue = 0, Drum = 1, DrumEnd = 2, CallWinner = 3, WaitCall = 4, Called = 99 };

    // The playfield as the mode uses it; by default the center's serial
    // interface (neutral answers while it does not exist).
    class Devices {
    public:
        virtual ~Devices() = default;
        virtual u32 getLaunchedCount() const;
        virtual u32 getBallsInPockets() const;
        virtual s32 getPocketAt(u32 i) const;
        virtual void launchUpTo(s32 n);
        virtual void setSync(bool on);
        virtual void stirNow();
        virtual void requestStopSequence();
        virtual bool isKurunArrived() const;
        virtual bool isKurunReady() const;
        virtual void luckyStart();
        virtual void luckyStop();
        virtual bool isLuckyDone() const;
        virtual bool isLuckyBusy() const;
        virtual bool luckyHasValue() const;
        virtual void setLamp(s32 pattern, s32 p1, s32 p2, s32 p3);
    };

    // The staging of the event. Every query answers "finished" by default.
    class Scene {
    public:
        virtual ~Scene() = default;
        // The event's units: made when the mode starts, run every frame
        // (before the state's step), gone when it ends.
        virtual void begin(cQelDataCenter*) {}
        virtual void update() {}
        virtual void finish() {}
        // Cut player.
        virtual void playCut(s32) {}
        virtual bool isCutDone() const { return true; }
        virtual s32 getCutFrame() const { return 1000; }
        virtual void playFinalAttack() {}
        virtual void killBackgrounds() {}
        virtual void playResultBackground() {}
        // Stage and boss.
        virtual void setLightOn(bool) {}
        virtual void stageBuild() {}
        virtual void stageHitNext() {}
        virtual void stageBreakAll() {}
        virtual void stageClear() {}
        virtual void stageStartGame() {}
        virtual void bossHurt() {}
        virtual void bossShrink() {}
        virtual void bossFinal() {}
        virtual void bossBig() {}
        virtual void bossDefeat() {}
        virtual void setLaughPause(bool) {}
        virtual bool isBossHitting() const { return false; }
        virtual bool isBossIdle() const { return true; }
        virtual bool isBossGrown() const { return true; }
        // Stage effects.
        virtual void playEffect(s32) {}
        virtual void killEffect() {}
        virtual void playLed(s32) {}
        virtual void killLed() {}
        virtual void playWall() { mWall = true; }
        virtual void showWall(bool) {}
        virtual void killWall() { mWall = false; }
        virtual bool isWallActive() const { return mWall; }
        virtual void playStarBegin() {}
        virtual void killStar() {}
        // Wheel overlay.
        virtual void setStationRank(u32, s32) {}
        virtual void setStationAmount(u32, s32) {}
        virtual void lightPocket(s32) {}
        virtual void showStations() {}
        virtual void showDim(s32) {}
        virtual void fadeDim() {}
        virtual void showPockets() {}
        virtual void showBlackout() {}
        virtual bool isAnyPocketOpen() const { return true; }
        virtual void setStationsVisible(bool) {}
        virtual void fadePockets() {}
        virtual void fadeBlackout() {}
        virtual void fadeStations() {}
        virtual void showGetStar() {}
        virtual void fadeGetStar() {}
        // Notice layer and notices; `notice` shows or replaces one of the
        // ball-shot (with its ball count), center-pocket and add-ball
        // notices.
        enum Notice : s32 { NOTICE_BALL_SHOT = 0, NOTICE_CENTER_POCKET = 1, NOTICE_ADD_BALL = 2 };
        virtual void showNotice(s32, s32) {}
        virtual void killNotice(s32) {}
        virtual bool isNoticeAlive(s32) const { return false; }
        virtual void noticeStationRank(u32, s32) {}
        virtual void showTitle() {}
        virtual bool isTitleDone() const { return true; }
        virtual void showNavi() {}
        virtual void showTitleSub() {}
        virtual void hideTitleSub() {}
        virtual void armLevels() {}
        virtual void showJpLevels() {}
        virtual void showStart() {}
        virtual bool isStartGone() const { return true; }
        virtual void noticeStationsVisible(bool) {}
        virtual void noticeFadeStations() {}
        virtual void showResultBad() {}
        virtual void showJpFinish() {}
        virtual bool isJpFinishDone() const { return true; }
        virtual void showGetJp() {}
        virtual void closeGetJp() {}
        virtual bool isGetJpDone() const { return true; }
        virtual void showResultJp() {}
        virtual void closeResultJp() {}
        virtual void showResultGet() {}
        // Wipe of the failed end.
        virtual void openWipe() {}
        virtual bool isWipeCovered() const { return true; }
        virtual void wipeOut() {}
        virtual bool isWipeDone() const { return true; }
        virtual void killWipe() {}

    protected:
        bool mWall = false;
    };

    // The game control's form: its data object (the common block and the
    // station blocks); scene, devices, sound and random default to the
    // neutral scene, the serial interface, the global sound object and the
    // program's generator. Ownership of scene and devices stays with the
    // caller.
    explicit cQelJpCenter(cQelRoulette* roulette = nullptr, cQelDataCenter* data = nullptr);
    ~cQelJpCenter() override;

    // A mode given no scene stages the event with its own units when it
    // starts (cQelJpCenterStaging).
    void setScene(Scene* scene) { mpScene = scene ? scene : &mNeutralScene; }
    Scene* getScene() const { return mpScene; }
    void setDevices(Devices* devices) { mpDevices = devices ? devices : &mDefaultDevices; }
    void setSound(cQelSoundCenter* sound) { mpSound = sound; }
    void setRandom(VxRandom* random) { mpRandom = random; }

    // The operator's log names each phase of the event a player sees as
    // the mode enters it ("cQelJpCenter: first chance", ...): the center
    // waits at each phase until every station has answered, so that on a
    // slow cabinet the log says what the screen is showing now. A logger
    // given here takes the phase's name instead (null: the log again).
    using PhaseLogger = void (*)(const char* phase);
    static void setPhaseLogger(PhaseLogger logger);
    // The phase name of a state, null for a state without one.
    static const char* phaseName(s32 state);

    bool init() override;
    void update() override;
    void end() override;

    // Pockets lit so far.
    s32 countLitPockets() const;
    // The taking-part station with the highest amount (the lower number on
    // a tie); station 0 and amount -1 when none takes part.
    void findBest(s32& station, s32& amount) const;
    // Flips the side first when stations sit on both sides.
    s32 nextSide();
    cQelSoundQueue* getVoiceQueue() const { return mpVoiceQueue; }

    cQelRoulette* mpRoulette;
    cQelDataCenter* mpData;
    Step mStep = Step::Enter;
    s32 mLastState = kNone;
    s32 mBallLimit = 30;
    s32 mBallTarget = 0;
    s32 mResultsSeen = 0;
    s32 mBonusStock = 0;
    s32 mSpecialHits = 0;
    s32 mBossHits = 0;
    s32 mStepFrames = 0;
    s32 mBgmChange = 0;
    s32 mBgmChangeFrames = 0;
    s32 mSide = 0;
    u8 mBothSides = 0;
    u8 mLit[18] = {};
    u8 mTakesPart[6] = {};
    s32 mRank[6] = {-1, -1, -1, -1, -1, -1};
    s32 mAmount[6] = {};
    u32 mBallsHeard = 0;
    // The ball feeding starts at kFeedStart; the bursts count on from it.
    static constexpr s32 kFeedStart = 0;
    s32 mFeedStep = kFeedStart;
    s32 mFeedWait = 0;
    s32 mFed = 0;
    u8 mReach = 0;
    s32 mNextBonus = 0;
    s32 mSpecialOrder[3] = {-1, -1, -1};
    s32 mSpecialLamp[3] = {};
    CallStep mCallStep = CallStep::WaitQueue;
    s32 mCallFrames = 0;
    s32 mCallCount = 0;
    s32 mOpeningCut = 0;

private:
    cQelSoundCenter* sound() const;
    u32 next();
    void setCommon(u32 offset, u8 value);
    u8 getCommon(u32 offset) const;
    void requestBgmChange(s32 k);
    void stopBgm(s32 frames);
    void playSe(s32 n);
    void lamp(s32 pattern) { mpDevices->setLamp(pattern, 0, 0, 0); }
    void specialLamps() { mpDevices->setLamp(55, mSpecialLamp[0], mSpecialLamp[1], mSpecialLamp[2]); }
    void light(s32 pocket);
    bool scanBallResults();
    void feedBursts(s32 first, s32 second, s32 third, s32 pause);
    void feedOneByOne();
    void openingLottery();
    void wonPresentation();
    void chanceEntry(s32 led, s32 balls);

    void enter(s32 state);
    void run(s32 state);
    void runOpening();
    void runFirstChance();
    void runSecondChance();
    void runCenterPocket();
    void runFinalAttack();
    void runThirdChance();
    void runFailedEnd();
    void runJackpot();
    void runResult();

    Scene mNeutralScene;
    Devices mDefaultDevices;
    Scene* mpScene = &mNeutralScene;
    Scene* mpOwnScene = nullptr;
    Devices* mpDevices = &mDefaultDevices;
    cQelSoundCenter* mpSound = nullptr;
    VxRandom* mpRandom = nullptr;
    cQelSoundQueue* mpVoiceQueue = nullptr;
};
