#pragma once
// The control of one of a station's three game units: it creates the unit's
// minigame (or the premiere game, or the selection) by the unit kind the
// seat keeps, changes minigames behind a wipe when the kind changes, turns
// the main game's round phases into the minigame's numbered steps and sets
// and reads the bits of its flag word. States: 0 load, 1 selection, 2
// minigame, 3 premiere game. A unit without a built-in minigame follows the
// phases on its own. Frame thread only.

#include "engine/scene/UnitLink.h"
#include "game/common/cQelGameControlBase.h"
#include "game/satellite/records/QelSeatSources.h"

class cQelMinigameBase;

class cQelMinigameUnitControl : public cQelGameControlBase, public QelSeatSources {
    VX_DTI_DECLARE(cQelMinigameUnitControl)

public:
    static constexpr s32 kHoldSubState = 45;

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
    s32 getState() const { return mState; }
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
    u16 stock() const;

    s32 mStation;
    s32 mUnit;
    u32 mKind = 0;
    cQelMinigameBase* mpGame = nullptr;
    UnitLink mWipe;
    s32 mState = 0;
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
};
