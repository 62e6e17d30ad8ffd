#pragma once
// The main game of a station, round after round, paced by the center's
// codes. So far the round-end handshake with the station game control (the
// end request, ending and ended, the pending hold and the hold) and the
// bytes the station game control reads and writes; the rounds themselves
// (bet time, balls, units, settlement) come with the main game's own work.
// Frame thread only.

#include "game/common/cQelGameControlBase.h"
#include "game/satellite/QelSeatSources.h"

class cQelBeginnerModeControl;
class cQelBossBattleControlSatellite2;
class cQelCockpitSatellite;
class cQelDiceControl;
class cQelGameControlMiniGameChange;
class cQelGameSelectControl;
class cQelViewControl;

class cQelMainGameControlSatellite : public cQelGameControlBase, public QelSeatSources {
    VX_DTI_DECLARE(cQelMainGameControlSatellite)

public:
    enum eEndKind : s32 {
        END_NONE,
        END_BOSS_HERE,
        END_BOSS_ELSEWHERE,
        END_SPECIAL_FIVE,
        END_LUCKY_ELSEWHERE,
        END_PREMIUM_ELSEWHERE,
        END_JACKPOT_ELSEWHERE
    };

    cQelMainGameControlSatellite()
        : cQelMainGameControlSatellite(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) {}
    cQelMainGameControlSatellite(s32 station, cQelDiceControl* dice, cQelBossBattleControlSatellite2* boss,
                                 cQelViewControl* view, cQelCockpitSatellite* cockpit,
                                 cQelGameControlMiniGameChange* change, cQelGameSelectControl* select,
                                 cQelBeginnerModeControl* beginner);

    void init() override;
    void update() override;
    void suspend() override { mSuspendRequest = true; }
    void resume() override { mResumeRequest = true; }

    // For the station game control.
    void setDiceControl(cQelDiceControl* dice) { mpDice = dice; }
    void setFirstChangePending(bool on) { mFirstChangePending = on; }
    void setEndKind(eEndKind kind) { mEndKind = kind; }
    eEndKind getEndKind() const { return mEndKind; }
    void setPlayerArrived(bool on) { mPlayerArrived = on; }
    bool isPlayerArrived() const { return mPlayerArrived; }
    void setSeatEmpty(bool on) { mSeatEmpty = on; }
    void setWaitingForPlayer(bool on) { mWaitingForPlayer = on; }
    void setLeaveForSpecialMode(bool on) { mLeaveForSpecial = on; }
    bool isLeaveForSpecialMode() const { return mLeaveForSpecial; }
    bool isSpectator() const { return mSpectator; }
    bool isLateBet() const { return mLateBet; }
    bool isHold() const { return mHold; }
    bool isPendingHold() const { return mPendingHold; }
    // Moves the pending hold into the hold.
    void acknowledgeHold() {
        if (!mPendingHold) return;
        mPendingHold = false;
        mHold = true;
    }
    bool hasPendingCarry() const { return mStockPresent || mPremiereCopy; }
    bool areAllUnitsHolding() const { return true; }
    // Brings a game-unit slot to the main view (the swap control's request).
    void requestSwapTo(u32 slot) { mSwapRequest = static_cast<s32>(slot); }
    s32 getSwapRequest() const { return mSwapRequest; }
    s32 getState() const { return mState; }
    s32 getSubState() const { return mSubState; }

private:
    s32 mStation;
    cQelDiceControl* mpDice;
    cQelBossBattleControlSatellite2* mpBoss;
    cQelViewControl* mpView;
    cQelCockpitSatellite* mpCockpit;
    cQelGameControlMiniGameChange* mpChange;
    cQelGameSelectControl* mpSelect;
    cQelBeginnerModeControl* mpBeginner;
    s32 mState = 0;
    s32 mSubState = 0;
    bool mPendingHold = false;
    bool mHold = false;
    eEndKind mEndKind = END_NONE;
    bool mSpectator = false;
    bool mPlayerArrived = false;
    bool mWaitingForPlayer = false;
    bool mSeatEmpty = false;
    bool mLateBet = false;
    bool mLeaveForSpecial = false;
    bool mPremiereCopy = false;
    bool mStockPresent = false;
    bool mFirstChangePending = false;
    s32 mSwapRequest = -1;
};
