#pragma once
// The game control of one player station: it follows the center's code for
// the station, decides which game type runs there, changes between game
// types behind a wipe, answers the center with the station's phase, keeps
// the attract screens of an empty station, carries out the suspensions that
// the error system and the mechanics ask for and steps its sub-controls and
// the current mode control in a fixed order. Frame thread only.
//
// Game types: 1 main game, 3 lucky challenge, 4 boss battle (inside the main
// game), 5 jackpot challenge, 6 jackpot wait, 7 premium game, 9 standby main
// game. States: 0 idle, 1 change of game, 2 settle, 3 main game, 4 lucky
// challenge, 5 jackpot challenge, 6 jackpot wait, 7 premium game, 9 interrupt.

#include "engine/scene/UnitLink.h"
#include "game/common/cQelGameControlBase.h"
#include "game/satellite/mechanics/cQelMechaSeat.h"
#include "game/satellite/records/QelSeatSources.h"
#include "game/satellite/state/QelSatelliteNames.h"
#include "game/satellite/station/cQelStationEventLog.h"

class cQelArchive;
class cQelBeginnerModeControl;
class cQelBossBattleControlSatellite2;
class cQelCashEntryControl;
class cQelCockpitSatellite;
class cQelDiceControl;
class cQelGameControlMiniGameChange;
class cQelGameSelectControl;
class cQelMainGameControlSatellite;
class cQelModeControlSatellite;

class cQelGameControlSatellite : public cQelGameControlBase, public QelSeatSources, public cQelMechaSeat {
    VX_DTI_DECLARE(cQelGameControlSatellite)

public:
    enum eState : s32 {
        STATE_IDLE = 0,
        STATE_CHANGE = 1,
        STATE_SETTLE = 2,
        STATE_MAIN = 3,
        STATE_LUCKY = 4,
        STATE_JP = 5,
        STATE_JP_WAIT = 6,
        STATE_PREMIUM = 7,
        STATE_INTERRUPT = 9
    };
    // The game types the center decides, as it sends them.
    enum class eGameType : s32 {
        None = 0,
        Main = 1,
        Lucky = 3,
        BossBattle = 4,
        JpChallenge = 5,
        JpWait = 6,
        Premium = 7,
        Settle = 9,
    };
    // The same numbers where they are kept and compared as the center's.
    static constexpr s32 kTypeNone = static_cast<s32>(eGameType::None);
    static constexpr s32 kTypeMain = static_cast<s32>(eGameType::Main);
    static constexpr s32 kTypeLucky = static_cast<s32>(eGameType::Lucky);
    static constexpr s32 kTypeBoss = static_cast<s32>(eGameType::BossBattle);
    static constexpr s32 kTypeJpChallenge = static_cast<s32>(eGameType::JpChallenge);
    static constexpr s32 kTypeJpWait = static_cast<s32>(eGameType::JpWait);
    static constexpr s32 kTypePremium = static_cast<s32>(eGameType::Premium);
    static constexpr s32 kTypeSettle = static_cast<s32>(eGameType::Settle);
    // The suspend reasons in the order of their bytes, and their codes.
    enum eReason : u32 { REASON_2, REASON_1, REASON_4, REASON_5, REASON_3, REASON_COUNT };
    enum eArchive : u32 {
        ARC_MINIGAME1,
        ARC_MINIGAME2,
        ARC_MINIGAME3,
        ARC_MINIGAME4,
        ARC_MINIGAME5,
        ARC_MINIGAME6,
        ARC_CASH1,
        ARC_BOSS,
        ARC_JP,
        ARC_JP_WAIT,
        ARC_PREMIUM,
        ARC_LUCKY,
        ARC_COUNT
    };
    static constexpr u32 kStockFrames = 150;
    // Frames a change of game (or the start before it, or the interrupt's
    // return to the settlement) may stand on one step that waits for a
    // screen, a load or a control before the station's log tells what it
    // waits for: half a minute at the station's 30 frames a second.
    static constexpr u32 kLongStepFrames = 900;

    cQelGameControlSatellite() : cQelGameControlSatellite(0) {}
    explicit cQelGameControlSatellite(s32 station, cQelViewControl* view = nullptr,
                                      cQelCockpitSatellite* cockpit = nullptr);
    ~cQelGameControlSatellite() override;

    // ---- The control's operations ----
    void init() override;
    void update() override;
    void end() override;
    void suspend() override;
    void resume() override;
    virtual void raiseSuspendReason2() { raiseReason(REASON_2); }
    virtual void raiseSuspendReason1() { raiseReason(REASON_1); }
    virtual void raiseSuspendReason4() { raiseReason(REASON_4); }
    virtual void raiseSuspendReason5() { raiseReason(REASON_5); }
    virtual void raiseSuspendReason3() { raiseReason(REASON_3); }
    virtual void clearSuspendReason2() { clearReason(REASON_2); }
    virtual void clearSuspendReason1() { clearReason(REASON_1); }
    virtual void clearSuspendReason4() { clearReason(REASON_4); }
    virtual void clearSuspendReason5() { clearReason(REASON_5); }
    virtual void clearSuspendReason3() { clearReason(REASON_3); }

    // Raised by the game flow right after init.
    void start() { mStarted = true; }
    bool isFirstChangeDone() const { return !mFirstChangePending; }
    bool isSeatEmpty() const;
    void decideNextGame();

    // ---- What the game flow, the error system and the mechanics call ----
    // reset is init, requestStart is start; the flow waits for isReady (the
    // first change of game is done) before it runs.
    virtual void reset() { init(); }
    virtual void requestStart() { start(); }
    virtual bool isReady() const { return isFirstChangeDone(); }
    virtual void stop() { mStarted = false; }
    // The error system's holds: errors are reason 2, the test mode reason
    // 1, the adjustment reason 4, the center's reset reason 5 (released
    // once the center's maintenance is over); the mechanics' attendant call
    // is reason 3.
    virtual void holdForError() { raiseSuspendReason2(); }
    virtual void holdForTestMode() { raiseSuspendReason1(); }
    virtual void holdForAdjust() { raiseSuspendReason4(); }
    virtual void holdForReset() { raiseSuspendReason5(); }
    // The mechanics hold the station with reason 3 while its hopper pays
    // and while its attendant call runs; the reason is cleared once neither
    // holds it.
    void holdForAttendant() override {
        mAttendant = true;
        raiseSuspendReason3();
    }
    void holdForPayout() override {
        mPayoutHold = true;
        raiseSuspendReason3();
    }
    virtual void releaseError() { clearSuspendReason2(); }
    virtual void releaseTestMode() { clearSuspendReason1(); }
    virtual void releaseAdjust() { clearSuspendReason4(); }
    virtual void releaseReset() { clearSuspendReason5(); }
    void releaseAttendant() override {
        mAttendant = false;
        if (!mPayoutHold) clearSuspendReason3();
    }
    void releasePayout() override {
        mPayoutHold = false;
        if (!mAttendant) clearSuspendReason3();
    }
    bool isHeldForPayout() const { return mPayoutHold; }
    bool isHeldForAttendant() const { return mAttendant; }
    // Writes what the station's log has not yet told (a bet, a win since
    // its frame) before the mechanics log medals counted into the credit,
    // so that the log's lines come in the order the credit changed.
    void logEvents() override { mEventLog.observe(*this); }
    bool isReasonSet(eReason reason) const { return reason < REASON_COUNT && mReason[reason]; }
    bool isPaused() const;
    bool isStarted() const { return mStarted; }

    // ---- Attract screens ----
    void showInsertAnnouncement();
    void hideInsertAnnouncement();
    void showEcoScreen();
    void showStockScreen();

    // ---- Change of game (state 1) and its factory ----
    void changeGame();
    void createModeControl(s32 gameType);
    static s32 getWipeType(s32 current, s32 next);
    void loadArchives(s32 gameType);
    void releaseArchives(s32 current, s32 next);
    bool areArchivesLoaded() const;
    void requestView(s32 gameType);
    bool isViewReady(s32 gameType) const;
    void endOldObjects(s32 current, s32 next);
    void prepareUnitSlots();

    // ---- Phase acknowledgement ----
    // The station phase that answers a center code; -1 for none.
    static s32 getAcknowledgement(u32 centerCode);
    void mirrorPhase();

    // ---- The stock screen's digits ----
    // The sequence of digit part 0-5 (units first) for a value: 10000 plus
    // the digit, or 10010 (blank) above the highest non-zero digit.
    static s32 getStockDigitSequence(u32 value, u32 digit);

    // ---- State ----
    s32 getStation() const { return mStation; }
    cQelCockpitSatellite* getCockpit() const { return mpCockpit; }
    s32 getState() const { return mState; }
    s32 getSubState() const { return static_cast<s32>(mSubState); }
    s32 getCurrentGameType() const { return mCurrentGameType; }
    s32 getSuspendReasonCode() const { return mReasonCode; }
    bool isChangeBusy() const { return mChangeBusy; }
    bool isPhaseMirroring() const { return mPhaseMirroring; }
    bool isWaitingForPlayer() const { return mWaitingForPlayer; }
    bool isTouched() const { return mTouched; }
    bool isBossHere() const { return mBossHere; }
    bool isBossElsewhere() const { return mBossElsewhere; }
    bool isSpecialFive() const { return mSpecialFive; }
    bool isLuckyElsewhere() const { return mLuckyElsewhere; }
    bool isPremiumElsewhere() const { return mPremiumElsewhere; }
    bool isJackpotElsewhere() const { return mJackpotElsewhere; }
    u32 getFrameCounter() const { return mFrameCounter; }
    cQelGameControlBase* getModeControl() const { return mpModeControl; }
    cQelMainGameControlSatellite* getMainGameControl() const;
    cQelDiceControl* getDiceControl() const { return mpDiceControl; }
    cQelGameSelectControl* getGameSelectControl() const { return mpGameSelect; }
    cQelCashEntryControl* getCashEntryControl() const { return mpCashEntry; }
    cQelBeginnerModeControl* getBeginnerControl() const { return mpBeginner; }
    cQelBossBattleControlSatellite2* getBossBattleControl() const { return mpBossBattle; }
    cQelGameControlMiniGameChange* getMiniGameChange() const { return mpMiniGameChange; }
    cQelArchive* getArchive(eArchive a) const { return a < ARC_COUNT ? mpArchive[a] : nullptr; }
    cUnit* getStockScreen() const { return mStockScreen.get(); }

protected:
    // ---- Where the station meets screens and devices ----
    // A wipe of the type covering the station's screen.
    virtual void showWipe(s32 type, bool interrupt);
    virtual bool isWipeCovered() const;
    virtual void startWipeOut();
    virtual bool isWipeClear() const;
    virtual void killWipe();
    // The station's lamp pattern (-1 leaves the following pattern).
    virtual void setLampPattern(s32 pattern, s32 following);
    // The station's hopper payout enable, kept by the mechanics.
    virtual void setHopperPayoutEnabled(bool on);
    // The station's full-screen and touch-blocking touch areas.
    virtual void setFullScreenArea(bool on);
    virtual void setTouchBlockArea(bool on);
    virtual bool isFullScreenTouched() const;
    // The cockpit's part of a change of game.
    virtual void setupCockpit(s32 gameType);
    virtual bool isCockpitIdle() const;
    virtual void hideCockpitBetButtons();
    virtual void resetCockpitParts();
    virtual void requestBallCounterOpen();
    virtual void requestBallCounterClose();
    // Asks the GUI system to compact its block lists at its next frame.
    virtual void requestGuiCompaction();
    // Creates the archive list of a class name (null when unknown).
    virtual cQelArchive* createArchive(const char* className);
    virtual cQelMainGameControlSatellite* createMainGameControl();
    virtual cQelModeControlSatellite* createSpecialControl(s32 gameType);
    virtual cQelDiceControl* createDiceControl();
    // The wait notice of the interrupt: shown, and told to close.
    virtual void showWaitNotice();
    virtual void closeWaitNotice();

    s32 mLampPattern = -1;
    bool mHopperEnabled = true;

private:
    void raiseReason(eReason reason);
    void clearReason(eReason reason);
    bool anyReason() const;
    void checkSuspension();
    void checkPlayerArrival();
    void placePremiereGame();
    // The seat's stakes back to its credit, logged.
    void returnStock();
    void updateIdle();
    void updateSettle();
    void updateMain();
    void updateSpecial();
    void updateInterrupt();
    void finishChange();
    void setPhase(u32 phase);
    void clearGameUnitBets();
    void copyStationSetting();
    void deleteModeControl();
    void deleteDiceControl();
    void endBossMode();
    bool controlsReady() const;
    void setLinkFlag(u32 mask, bool on);
    bool testLinkFlag(u32 mask) const;
    u32 slotKind(u32 slot) const;
    u32 slotAtPosition(u32 position) const;
    void setGameUnitGroup(bool on);
    // Logs, once a hold, a step of the change sequences that has stood for
    // kLongStepFrames, with what it waits for.
    void watchStep();
    bool watchesStep() const;

    s32 mStation;
    cQelViewControl* mpView;
    cQelCockpitSatellite* mpCockpit;
    // The steps within a state; Start begins every state, WaitEnding and
    // WaitEnded end the main game and the special modes alike.
    enum class eSub : s32 {
        Start = 0,
        ChangeMainWipe = 1,
        ChangeMainWipeCovered = 2,
        ChangeWaitMainLoaded = 3,
        ChangeWaitMainControls = 4,
        ChangeWaitMainWipeClear = 5,
        ChangeStartBoss = 6,
        ChangeWaitDiceEnded = 7,
        ChangeShowWipe = 8,
        IdleStockShown = 9,
        IdleChange = 10,
        ChangeWipeCovered = 11,
        ChangeWaitLoaded = 12,
        ChangeWaitControls = 13,
        ChangeWaitWipeClear = 14,
        WaitEnding = 15,
        WaitEnded = 16,
        SettleWaitEndCode = 17,
        SettleDecide = 18,
        SettleWaitUnitsHolding = 19,
        InterruptWaitSuspended = 20,
        InterruptWaitResume = 21,
        InterruptStockShown = 22,
        InterruptShowWipe = 23,
        InterruptWipeCovered = 24,
        InterruptWaitLoaded = 25,
        InterruptWaitControls = 26,
        InterruptWaitWipeClear = 27,
    };
    s32 mState = 0;
    eSub mSubState = eSub::Start;
    s32 mCurrentGameType = 0;
    UnitLink mWipe;
    cQelGameControlBase* mpModeControl = nullptr;
    cQelDiceControl* mpDiceControl = nullptr;
    cQelGameSelectControl* mpGameSelect = nullptr;
    cQelCashEntryControl* mpCashEntry = nullptr;
    cQelBeginnerModeControl* mpBeginner = nullptr;
    // The operator's log of the station's game events.
    cQelStationEventLog mEventLog;
    cQelBossBattleControlSatellite2* mpBossBattle = nullptr;
    cQelGameControlMiniGameChange* mpMiniGameChange = nullptr;
    cQelArchive* mpArchive[ARC_COUNT] = {};
    UnitLink mWaitNotice;
    UnitLink mAnnouncement;
    UnitLink mEcoScreen;
    UnitLink mStockScreen;
    u32 mFrameCounter = 0;
    bool mStarted = false;
    bool mChangeBusy = false;
    bool mPhaseMirroring = false;
    bool mBossHere = false;
    bool mBossElsewhere = false;
    bool mSpecialFive = false;
    bool mLuckyElsewhere = false;
    bool mPremiumElsewhere = false;
    bool mJackpotElsewhere = false;
    bool mWaitingForPlayer = true;
    bool mTouched = false;
    bool mFirstChangePending = true;
    bool mReason[REASON_COUNT] = {};
    s32 mReasonCode = 0;
    bool mAttendant = false;
    bool mPayoutHold = false;
    bool mWaitNoticeShown = false;
    s32 mHeldState = -1;
    eSub mHeldSubState = eSub::Start;
    u32 mHeldFrames = 0;
};
