#pragma once
// The control of one of a station's three game units: it creates the unit's
// minigame (or the premiere game, or the selection) by the unit kind the
// seat keeps, changes minigames behind a wipe when the kind changes, turns
// the main game's round phases into the minigame's steps (cQelMinigameBase::
// Step) and sets and reads the bits of its flag word. States: load,
// selection, minigame, premiere game. A unit without a built-in minigame
// follows the phases on its own. Frame thread only.

#include "engine/scene/UnitLink.h"
#include "game/common/cQelGameControlBase.h"
#include "game/satellite/records/QelSeatSources.h"

class cQelMinigameBase;

class cQelMinigameUnitControl : public cQelGameControlBase, public QelSeatSources {
    VX_DTI_DECLARE(cQelMinigameUnitControl)

public:
    // What the unit runs.
    enum class State : s32 { LOAD = 0, SELECTION = 1, MINIGAME = 2, PREMIERE = 3 };
    // The sub-states of each state. They share one number with the hold,
    // which saves and restores it, and the premiere game's balls count
    // through theirs, so they are numbered constants.
    enum LoadStep : s32 {
        LOAD_BEGIN = 0,
        LOAD_WAIT_WIPE_CLOSED = 2,
        LOAD_CREATE = 3,
        LOAD_WAIT_PREPARED = 4,
        LOAD_WAIT_WIPE_OPENED = 5,
        LOAD_ENTER = 6,
    };
    enum PlayStep : s32 {
        PLAY_WAIT_END_REQUEST = 0,
        PLAY_WAIT_BET_TIME = 1,
        PLAY_AFTER_POCKET = 6,
        PLAY_BET_TIME = 10,
        PLAY_CLOSE_BETS = 11,
        PLAY_WAIT_START = 12,
        PLAY_STARTING = 13,
        PLAY_WAIT_BALL = 14,
        PLAY_BALL = 15,
        PLAY_WAIT_ACCEPTED = 16,
        PLAY_WAIT_APPLIED = 17,
        PLAY_WAIT_POCKET_DONE = 18,
        PLAY_WAIT_NEXT_READY = 19,
        PLAY_NEXT_BALL = 20,
        PLAY_COUNT_WIN = 21,
        PLAY_WAIT_WIN_PHASE = 22,
        PLAY_SHOW_WIN = 23,
        PLAY_WAIT_CLOSE_PHASE = 24,
        PLAY_CLOSING = 25,
        PLAY_WAIT_CLOSED_PHASE = 26,
        PLAY_CLOSED = 27,
        PLAY_OVER = 28,
        PLAY_LATE = 29,
    };
    enum PremiereStep : s32 {
        PREMIERE_BEGIN = 0,
        PREMIERE_WAIT_BET_TIME = 1,
        PREMIERE_START = 30,
        PREMIERE_WAIT_STARTED = 31,
        PREMIERE_WAIT_FIRST_BALL = 32,
        PREMIERE_BALL_1 = 33,
        PREMIERE_POCKET_1 = 34,
        PREMIERE_WAIT_BALL_2 = 36,
        PREMIERE_BALL_2 = 37,
        PREMIERE_POCKET_2 = 38,
        PREMIERE_WAIT_BALL_3 = 40,
        PREMIERE_BALL_3 = 41,
        PREMIERE_POCKET_3 = 42,
        PREMIERE_RESULT = 43,
        PREMIERE_WAIT_END = 44,
    };
    static constexpr s32 kHoldSubState = 45;
    // Set on suspend; no state handler serves it.
    static constexpr s32 kSuspendedSubState = 46;
    // A wait for the minigame's step (its end or its pocket flags) that has
    // lasted this many frames (two minutes, far longer than any of its
    // scenes) is ended by the unit: the minigame's step is ended, the flags
    // count as raised, and the operator's log names the game, the step and
    // the sub-state. A game that never ends a step so costs the round that
    // long for each step instead of holding every station for good.
    static constexpr u32 kLongStepFrames = 3600;

    cQelMinigameUnitControl() : cQelMinigameUnitControl(0, 0) {}
    cQelMinigameUnitControl(s32 station, s32 unit, cQelDataSatellite* seat = nullptr);
    ~cQelMinigameUnitControl() override;

    void update() override;
    void end() override;
    void suspend() override { mSuspendRequest = true; }

    // Written by the main game.
    void setRoundPhase(s32 phase) { mRoundPhase = phase; }
    void setLastPocket(s32 pocket) { mLastPocket = pocket; }
    void setParticipating(bool on) { mParticipating = on; }
    void setHighlight(bool on) { mHighlight = on; }
    void setNewRound() { mNewRound = true; }
    void setPendingKind(u32 kind) { mPendingKind = kind; }
    void setBallsLaunched(u32 n) { mLaunched = n; }
    void setBallsLanded(u32 n) { mLanded = n; }
    void setBallNumber(u32 n) { mBallNumber = n; }

    // Read by the main game.
    // The state's number (State), as the main game control reads it.
    s32 getState() const { return static_cast<s32>(mState); }
    s32 getSubState() const { return mSubState; }
    u32 getKind() const { return mKind; }
    u32 getPendingKind() const { return mPendingKind; }
    bool isHolding() const { return mSubState == kHoldSubState; }
    bool isBetOpen() const { return mBetOpen; }
    bool isBetReady() const { return mBetReady; }
    bool isBetClosed() const { return mBetClosed; }
    bool isResultShown() const { return mResultShown; }
    bool hasBet() const { return mHasBet; }
    bool isPocketDone() const { return mPocketDone; }
    bool isPocketHandled() const { return mPocketHandled; }
    bool isWinCounted() const { return mWinCounted; }
    bool isWinShown() const { return mWinShown; }
    bool isClosing() const { return mClosing; }
    bool isClosed() const { return mClosed; }
    cQelMinigameBase* getMinigame() const { return mpGame; }
    // The tapped byte of the minigame change tracker, for the flag word.
    void setChangePressed(bool on);
    // Whether the minigame asks for the all re-bet (every unit must).
    bool isBetShownByGame() const;

protected:
    // The unit's wipe, shown over the unit while the minigame changes.
    virtual void startWipe();
    virtual bool isWipeClosed() const;
    virtual void openWipe();
    virtual bool isWipeOpened() const;
    virtual void killWipe();

private:
    void load();
    void selection();
    void minigame();
    void stepBets(s32 phase);
    void stepBalls(s32 phase, bool highlightKind);
    void stepEnd(s32 phase);
    void premiere();
    void createGame();
    void destroyGame();
    bool idle() const;
    void post(s32 step);
    bool flag(u32 bit) const;
    void setFlag(u32 bit, bool on);
    void setNumber(s32 value);
    void hold();
    void clearRoundFlags();
    void watchStep();
    bool waitsForGame() const;
    u16 stock() const;

    s32 mStation;
    s32 mUnit;
    u32 mKind = 0;
    cQelMinigameBase* mpGame = nullptr;
    UnitLink mWipe;
    State mState = State::LOAD;
    s32 mSubState = 0;
    s32 mSavedSubState = 0;
    s32 mRoundPhase = 0;
    s32 mLastPocket = -1;
    bool mFirstRound = true;
    bool mPrepared = false;
    bool mChangeRequested = false;
    bool mRemoved = false;
    bool mHasBet = false;
    bool mWithoutBet = false;
    bool mPremiereStarted = false;
    bool mPlayClosed = false;
    bool mParticipating = true;
    bool mBetOpen = false;
    bool mBetReady = false;
    bool mBetClosed = false;
    bool mResultShown = false;
    bool mHighlight = false;
    bool mPocketDone = false;
    bool mPocketHandled = false;
    bool mPocketSeen = false;
    bool mWinCounted = false;
    bool mWinShown = false;
    bool mClosing = false;
    bool mClosed = false;
    bool mNewRound = false;
    bool mPhase6Seen = false;
    u32 mPendingKind = 0;
    u32 mLaunched = 0;
    u32 mLanded = 0;
    u32 mBallNumber = 0;
    // The step posted last; the wait for the minigame: the sub-state and
    // the step, and for how many frames they have stood.
    s32 mPostedStep = 0;
    s32 mHeldSubState = -1;
    s32 mHeldStep = 0;
    u32 mHeldFrames = 0;
};
