#pragma once
// A minigame slot's bet panel during the main game's bet time: up to four
// bet buttons (nom, the second button, rebet, win) that move medals from
// the seat's credit into the slot's stock within the limits, the block
// character that counts the stock up from the award queue, and the dice
// icons of the dice won, which the cockpit takes over. The variant (for
// minigame 4) has no block and hands dice over as a total.
//
// States: 0-2 opening, 10 taking bets, 20-23 closing, 30 finished.
// Frame thread only.

#include "engine/scene/UnitLink.h"
#include "engine/scene/cUnit.h"
#include "game/common/uExtGUIInstantDisp.h"

class cQelDataCommonSatellite;
class cQelDataSatellite;
class uExtGUIButton;
class uQelMinigameButton;

class uQelMinigameBetTime3 : public cUnit {
    VX_DTI_DECLARE(uQelMinigameBetTime3)

public:
    class uQelMiniGameTobinBlock;
    static constexpr u32 kMoveLine = 13;
    static constexpr u32 kScreenLayer = 10;
    static constexpr u32 kAwards = 5;
    static constexpr u32 kDiceIcons = 4;
    static constexpr u32 kMedalEffects = 10;

    enum Kind : s32 { BET_NOM = 1, BET_SECOND = 2, BET_WIN = 3 };

    struct Award {
        s32 mStock = 0;
        s32 mDice = 0;
        s32 mExtra = 0;
    };

    uQelMinigameBetTime3(s32 station, s32 unitIndex, void* owner, bool variant);
    ~uQelMinigameBetTime3() override;

    void startup() override;
    void move() override;

    // Once: no more bets; the touch area off, the buttons disabled, the
    // slot's win value cleared.
    void stopBets();
    void addAward(s32 stock, s32 dice, s32 extra);

    bool isShown() const { return mShown != 0; }
    bool isFinished() const { return mFinished != 0; }
    bool isStopped() const { return mStopped != 0; }
    bool isNomEnabled() const { return mNomEnabled != 0; }
    bool isReEnabled() const { return mReEnabled != 0; }
    bool isSecondEnabled() const { return mSecondEnabled != 0; }
    bool isWinEnabled() const { return mWinEnabled != 0; }
    bool isSecondMode() const { return mSecondMode != 0; }
    bool hasActiveEffect() const;
    // Whether a flying medal has started since the last call.
    bool takeNewEffect() {
        const bool any = mNewEffects != 0;
        mNewEffects = 0;
        return any;
    }
    bool isThresholdReached() const { return mThresholdReached != 0; }
    bool isBlockShown() const { return mBlockShown != 0; }
    bool isVariant() const { return mVariant != 0; }
    bool hasDiceToHand() const;
    s32 getDiceToHand() const;
    void consumeDice();

    // The panel's states: opening, taking bets, stopped and playing out
    // what is queued, closing.
    enum eState : s32 {
        STATE_OPEN = 0,
        STATE_WAIT_BASE = 1,
        STATE_WAIT_BLOCK = 2,
        STATE_BETS = 10,
        STATE_STOPPED = 20,
        STATE_HIDE = 21,
        STATE_CLOSE = 22,
        STATE_WAIT_CLOSED = 23,
        STATE_FINISHED = 30,
    };
    s32 getState() const { return mState; }
    s32 getNormalAmount() const { return mNormal; }
    s32 getSecondAmount() const { return mSecondAmount; }
    const Award& getAward(u32 i) const { return mAward[i < kAwards ? i : 0]; }
    s32 getDiceCount(u32 i) const { return i < kDiceIcons ? mDiceCount[i] : 0; }
    cUnit* getDiceIcon(u32 i) const { return i < kDiceIcons ? mDiceIcon[i].get() : nullptr; }
    cUnit* getMedalEffect(u32 i) const { return i < kMedalEffects ? mMedalEffect[i].get() : nullptr; }
    uQelMiniGameTobinBlock* getBlock() const;
    uQelMinigameButton* getNom() const;
    uQelMinigameButton* getSecond() const;
    uQelMinigameButton* getRe() const;
    uQelMinigameButton* getWin() const;
    // The nom button's look for a bet amount (0 for an amount it has none).
    static s32 nomLookOf(s32 amount);

    // The seat's data; when not given, the game flow's data of the station.
    void setSeatData(cQelDataSatellite* seat, cQelDataCommonSatellite* common) {
        mpSeat = seat;
        mpCommon = common;
    }
    // The station's values the panel reads from the common block: whether
    // it offers a second nom button, and the stock from which accepted bets
    // fly a medal.
    void setStationValues(bool secondButton, u32 threshold) {
        mSecondSetting = secondButton ? 1 : 0;
        mThreshold = threshold;
    }

protected:
    // Whether the seat's touch of this frame lies in the slot's bet area
    // (1 nom, 2 second, 3 rebet, 4 win) or on the seat's main button.
    virtual bool isTouched(u32 area) const;
    virtual bool isMainButton() const;
    virtual void playSe(s32 id);
    virtual void registerTouchArea(u32 set);
    // The flying medal of an accepted bet and the bonus effect of an award
    // (null while there is none to show).
    virtual cUnit* createMedalEffect(s32 kind);
    virtual cUnit* createBonusEffect(s32 value);

private:
    template <class T>
    T* addPart(UnitLink& link, const char* path, u32 priority, u32 layer = kScreenLayer);
    bool resolveData();
    void updateEnabled();
    void takeBets();
    bool bet(s32 amount, s32 kind, uQelMinigameButton* button);
    void showWinNotice();
    void playQueue();
    void playQueueVariant();
    void popAward();
    void showBalloon();
    bool hasWinNotice() const;
    bool hasDiceIcons() const;

    s32 mStation = 0;
    s32 mUnitIndex = 0;
    void* mpOwner = nullptr;
    s32 mState = STATE_OPEN;
    u8 mShown = 0;
    UnitLink mBase, mNom, mSecond, mRe, mWin, mLock, mBalloon, mMini6, mNotice, mNoticeEffect;
    UnitLink mMedalEffect[kMedalEffects];
    s32 mNormal = 0;
    s32 mRebet = 0;
    s32 mWinAmount = 0;
    s32 mSecondAmount = 0;
    u8 mVariant = 0;
    u8 mStopped = 0;
    u8 mSecondMode = 0;
    u8 mNomEnabled = 0;
    u8 mReEnabled = 0;
    u8 mSecondEnabled = 0;
    u8 mWinEnabled = 0;
    u8 mDiceShown = 0;
    u8 mFinished = 0;
    u8 mBlockShown = 0;
    u8 mThresholdReached = 0;
    u32 mNewEffects = 0;
    Award mAward[kAwards];
    UnitLink mBlock;
    UnitLink mDiceIcon[kDiceIcons];
    s32 mDiceCount[kDiceIcons] = {};
    UnitLink mBonus;
    s32 mBonusPending = 0;
    u8 mSecondSetting = 0;
    u32 mThreshold = 0;
    cQelDataSatellite* mpSeat = nullptr;
    cQelDataCommonSatellite* mpCommon = nullptr;
};

// The block character: shows a count's look, raises a one-frame finished
// pulse five frames after it is shown, and bounces into its next look.
class uQelMinigameBetTime3::uQelMiniGameTobinBlock : public uExtGUIInstantDisp {
    VX_DTI_DECLARE(uQelMiniGameTobinBlock)

public:
    uQelMiniGameTobinBlock() = default;
    void move() override;
    void show(s32 count);
    void setNextCount(s32 count);
    // The look of a count: 10020 below 10 ... 10025 from 500.
    static s32 lookOf(s32 count);
    bool isShowing() const { return mShown != 0; }
    bool isFinishedPulse() const { return mFinished != 0; }
    s32 getCurrent() const { return mCurrent; }
    s32 getNext() const { return mNext; }

private:
    s32 mCurrent = 10020;
    s32 mNext = 10020;
    u8 mShown = 0;
    s32 mCountdown = 0;
    u8 mFinished = 0;
    u8 mBounce = 0;
};
